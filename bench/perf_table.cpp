// The performance table, one line per run (tools/perf-table.sh runs them all):
//   perf_table step STUDY [--steps=N] [--bandwidth=GBS]   a study's step, split and timed
//   perf_table triad                                      streaming bandwidth, 1 and 2 threads
//   perf_table check STUDY [--steps=N]                    the timed step against the loop's
//   perf_table loop STUDY [--steps=N]                     the default scheme's whole steps
// STUDY is strip, 5k, 20k, 75k or flat; TARN_THREADS sets the threads of the step. Lines
// start with a tag (STEP, BOUND, PASS, FRONT, TRIAD, CHECK, LOOP, PEAK) and hold Markdown
// table rows after it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PerfStudies.h"
#include "Plan.h"
#include "Rout.h"
#include "Step.h"
#include "Threads.h"

namespace {

using namespace tarn;
using Clock = std::chrono::steady_clock;
using perf::QuietSink;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Milliseconds spent in each part of the steps timed.
struct Split {
  double laws = 0;    // element laws, assembly, imposed levels
  double factor = 0;  // incomplete factor
  double iter = 0;    // preconditioned start and conjugate-gradient passes
  double update = 0;  // new levels, discharges, rates, residuals
  double rest = 0;    // inflows and stages, mass balance, front check, records, maxima
  double total() const { return laws + factor + iter + update + rest; }
};

// One step KSTEP through the time loop's phases, the classic solve in its parts, each
// part timed. Returns the passes.
int timed_step(ModelState& s, LineSink& con, LoopStats& stats, Split& t) {
  static const LoopActions none;
  auto t0 = Clock::now();
  step_start(s, none);
  t.rest += ms_since(t0);

  t0 = Clock::now();
  classic_system(s);
  t.laws += ms_since(t0);
  t0 = Clock::now();
  classic_factor(s, con);
  t.factor += ms_since(t0);
  t0 = Clock::now();
  const int passes = classic_solve(s, con);
  t.iter += ms_since(t0);
  t0 = Clock::now();
  classic_update(s);
  t.update += ms_since(t0);

  t0 = Clock::now();
  step_balance(s, stats);
  step_records(s);
  step_end(s);
  t.rest += ms_since(t0);
  return passes;
}

const perf::StudySpec& spec_or_exit(const char* name) {
  const perf::StudySpec* spec = perf::find_study(name ? name : "");
  if (!spec) {
    std::fprintf(stderr, "perf_table: unknown study '%s'; expected strip, 5k, 20k, 75k or flat\n",
                 name ? name : "");
    std::exit(2);
  }
  return *spec;
}

std::unique_ptr<ModelState> study_or_exit(const char* name) {
  auto s = perf::make_study(spec_or_exit(name));
  for (int e = 1; e <= s->NE; ++e)
    if (s->TRIAN(5, e) != 0) {
      std::fprintf(stderr,
                   "perf_table: study '%s' has crest vertices; the timed step solves once\n", name);
      std::exit(2);
    }
  return s;
}

// Bytes one conjugate-gradient pass touches, counted from the arrays: NTERM stored
// entries of the upper triangle (8-byte values, 4-byte columns JA), NN rows (4-byte TOPOL),
// L = NTERM - NN entries past the diagonals, vectors of NN doubles.
struct PassBytes {
  double as_written;  // every loop of the pass streaming its arrays from memory
  double minimum;     // matrix once, factor twice, vectors in a fused schedule
};

PassBytes pass_bytes(double NN, double NTERM) {
  const double L = NTERM - NN;
  // product B = A P in row form: values and columns of the rows (12 NTERM), both row
  // starts (8 NN), the lower entries' positions and rows and their values again (16 L), P
  // read and B written (16 NN)
  const double product = 12 * NTERM + 16 * L + 24 * NN;
  // preconditioner: cleared result (8 NN); forward and backward sweeps, each the factor's
  // values and columns (12 NTERM) and TOPOL (4 NN), the result read and written (16 NN),
  // the right-hand side read in the forward one (8 NN)
  const double precond = 24 * NTERM + 56 * NN;
  // the vector loops: two dots over P, R, B (24), update of R and POTEN (48), dot of B and
  // the preconditioned residual (16), new direction (24), convergence test over R (8)
  const double vectors = 120 * NN;
  // the least a pass needs: matrix once (12 NTERM + 4 NN), factor in both sweeps
  // (24 NTERM + 8 NN), and 15 vector sweeps: the product with its two dots reads P and R
  // and writes B; the update with the forward sweep reads R, B, POTEN, P and writes R,
  // POTEN and the preconditioned residual T; the backward sweep with the last dot and the
  // new direction reads T, B, P and writes T and P
  return {product + precond + vectors, 36 * NTERM + 12 * NN + 120 * NN};
}

// Bytes of the rest of a step, roughly: assembly (COEF3 cleared and added to along the
// rows 28 NTERM, about 100 bytes of element arrays per triangle, node arrays 64 NN),
// factor (44 NTERM), new levels, discharges and residuals (12 NTERM + 16 L, 92 bytes per
// triangle, 72 NN), balance, front check, maxima and new-becomes-old (60 per triangle,
// 100 NN).
double rest_bytes(double NN, double NE, double NTERM) {
  const double L = NTERM - NN;
  return 84 * NTERM + 16 * L + 252 * NE + 236 * NN;
}

double arg_value(int argc, char** argv, const char* key, double fallback) {
  const size_t n = std::strlen(key);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], key, n) == 0 && argv[i][n] == '=') return std::atof(argv[i] + n + 1);
  return fallback;
}

void pass_parts(ModelState& s, const char* name, int threads, double pass_ms, double bandwidth);

int run_step(int argc, char** argv) {
  const char* name = argc > 2 ? argv[2] : "";
  auto s = study_or_exit(name);
  const perf::StudySpec* spec = perf::find_study(name);
  const int steps = static_cast<int>(arg_value(argc, argv, "--steps", spec->steps));
  const double bandwidth = arg_value(argc, argv, "--bandwidth", 0);  // GB/s, 0: none
  QuietSink con;
  LoopStats stats;
  Split t;
  long long passes = 0;
  const int threads = thread_pool().threads();
  // two steps untimed before (the first touches the pages of the state's arrays) and one
  // after, which stores a record as every NOUT-th step of a run does, so that the peak
  // memory holds the record arrays
  const int warmup = 2;
  const int n = std::max(1, std::min(steps, s->NSTEP - warmup - 1));
  Split untimed;
  s->KSTEP = 0;
  for (int k = 1; k <= warmup; ++k) {
    ++s->KSTEP;
    timed_step(*s, con, stats, untimed);
  }
  for (int k = 1; k <= n; ++k) {
    ++s->KSTEP;
    passes += timed_step(*s, con, stats, t);
  }
  const double peak_steps = perf::peak_memory_mb();
  s->KSTEP = (s->KSTEP / s->NOUT + 1) * s->NOUT;
  timed_step(*s, con, stats, untimed);
  const double step = t.total() / n;
  const double outside = 100.0 * (t.total() - t.iter) / t.total();
  std::printf(
      "STEP | %s | %d | %d | %d of %d | %.3f | %.1f | %.3f | %.3f | %.3f | %.3f | %.3f | %.0f %% | "
      "%.0f | %.0f |",
      name, s->NN, threads, n, s->NSTEP, step, double(passes) / n, t.laws / n, t.factor / n,
      t.iter / n, t.update / n, t.rest / n, outside, peak_steps, perf::peak_memory_mb());
  std::printf("\n");
  if (std::strcmp(name, "strip") == 0)
    std::printf("FRONT | %s | %d | %.0f m below the inflow after %.0f s |\n", name, threads,
                perf::front_distance(*s), s->TIME);

  const PassBytes pb = pass_bytes(s->NN, s->NTERM);
  const double pass_ms = t.iter / static_cast<double>(passes);
  const double step_bytes = pb.minimum * double(passes) / n + rest_bytes(s->NN, s->NE, s->NTERM);
  std::printf("BOUND | %s | %d | %d | %.2f | %.2f | %.3f |", name, s->NTERM, threads,
              pb.as_written / 1e6, pb.minimum / 1e6, pass_ms);
  if (bandwidth > 0) {
    const double pass_bound = pb.minimum / (bandwidth * 1e6);  // ms
    const double step_bound = step_bytes / (bandwidth * 1e6);
    std::printf(" %.3f | %.2f | %.1f | %.2f | %.2f |\n", pass_bound, pass_ms / pass_bound,
                step_bytes / 1e6, step_bound, step / step_bound);
  } else {
    std::printf(" - | - | %.1f | - | - |\n", step_bytes / 1e6);
  }
  pass_parts(*s, name, threads, pass_ms, bandwidth);
  return 0;
}

// The pass taken apart on the last step's system: the product B = A P and the two
// sweeps of the preconditioner timed alone (best of five rounds), the vector loops as the
// rest of the pass; each part's bound from its bytes as written.
void pass_parts(ModelState& s, const char* name, int threads, double pass_ms, double bandwidth) {
  if (!s.plan.matches(s.NN, s.NTERM)) return;
  const double NN = s.NN, NTERM = s.NTERM, L = NTERM - NN;
  const int reps = std::max(20, static_cast<int>(2e7 / NTERM));
  double product = 1e30, sweeps = 1e30;
  for (int round = 0; round < 5; ++round) {
    auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r)
      plan_product<false, true>(s.plan, s.WB, s.HN, s.TOPOL, s.JA, s.COEF3);
    product = std::min(product, ms_since(t0) / reps);
    t0 = Clock::now();
    for (int r = 0; r < reps; ++r) PRODME(s.SOL, s.TENOTI, s.NN, s.TOPOL, s.JA, s.LRIGA, &s.plan);
    sweeps = std::min(sweeps, ms_since(t0) / reps);
  }
  std::printf("PASS | %s | %d | %.3f | %.3f | %.3f |", name, threads, product, sweeps,
              pass_ms - product - sweeps);
  if (bandwidth > 0) {
    const double product_bound = (12 * NTERM + 16 * L + 24 * NN) / (bandwidth * 1e6);
    const double sweeps_bound = (24 * NTERM + 56 * NN) / (bandwidth * 1e6);
    std::printf(" %.3f | %.1f | %.3f | %.1f |\n", product_bound, product / product_bound,
                sweeps_bound, sweeps / sweeps_bound);
  } else {
    std::printf(" - | - | - | - |\n");
  }
}

// The timed step against the loop's own: both from the same study, the levels of every
// step compared bit for bit.
int run_check(int argc, char** argv) {
  const char* name = argc > 2 ? argv[2] : "";
  auto a = study_or_exit(name);
  auto b = study_or_exit(name);
  const int steps = static_cast<int>(arg_value(argc, argv, "--steps", 50));
  QuietSink con;
  Split t;
  LoopStats timed_stats, stats;
  LoopActions act;
  int differ = 0, k = 0;
  for (k = 1; k <= steps && k <= a->NSTEP; ++k) {
    a->KSTEP = b->KSTEP = k;
    timed_step(*a, con, timed_stats, t);
    time_step(*b, con, act, stats);
    if (std::memcmp(a->HO.data(), b->HO.data(), sizeof(double) * static_cast<size_t>(a->NN)) != 0)
      ++differ;
  }
  std::printf("CHECK | %s | %d steps | %s |\n", name, k - 1,
              differ ? "the timed step differs from the loop's" : "levels identical to the loop's");
  return differ ? 1 : 0;
}

// The default scheme's steps as the time loop makes them (balance, front check and records
// included) from the first: ms per step, solver passes and extra storage solves per step,
// the largest imbalance; the flat plain's peak depths at its points.
int run_loop(int argc, char** argv) {
  const char* name = argc > 2 ? argv[2] : "";
  const perf::StudySpec& spec = spec_or_exit(name);
  auto s = perf::make_study(spec, Scheme::Default);
  const int steps = static_cast<int>(arg_value(argc, argv, "--steps", spec.steps));
  const int n = std::max(1, std::min(steps, s->NSTEP));
  QuietSink con;
  LoopStats stats;
  const LoopActions act;
  s->KSTEP = 0;
  const auto t0 = Clock::now();
  for (int k = 1; k <= n; ++k) {
    ++s->KSTEP;
    time_step(*s, con, act, stats);
  }
  const double ms = ms_since(t0);
  // the levels' bytes hashed (FNV-1a): equal when two builds give the same levels
  uint64_t hash = 1469598103934665603ull;
  const auto* byte = reinterpret_cast<const unsigned char*>(&s->HO(1));
  for (size_t k = 0; k < sizeof(double) * static_cast<size_t>(s->NN); ++k)
    hash = (hash ^ byte[k]) * 1099511628211ull;
  std::printf(
      "LOOP | %s | %d | %d | %d of %d | %.1f | %.3f | %.2f | %.3f | %d | %.2g | %016llx |\n", name,
      s->NN, thread_pool().threads(), n, s->NSTEP, ms, ms / n, double(stats.passes) / n,
      double(stats.storage_solves) / n, stats.max_passes, stats.max_imbalance,
      static_cast<unsigned long long>(hash));
  if (std::strcmp(name, "flat") == 0)
    for (const auto& p : perf::flat_points) {
      int best = 1;
      for (int i = 2; i <= s->NN; ++i)
        if (std::hypot(s->X(i) - p[0], s->Y(i) - p[1]) <
            std::hypot(s->X(best) - p[0], s->Y(best) - p[1]))
          best = i;
      std::printf("PEAK | %s | %.0f, %.0f | %.4f | %.4f |\n", name, p[0], p[1], s->HGT(best),
                  s->HO(best) - s->Z(best));
    }
  return 0;
}

// a = b + s c over n doubles, split between `threads` threads (STREAM's triad); best
// GB/s of `reps`, counting 24 bytes an element (two reads, one write).
double triad(int64_t n, int threads, int reps) {
  std::vector<double> a(static_cast<size_t>(n)), b(static_cast<size_t>(n), 1.0),
      c(static_cast<size_t>(n), 2.0);
  const double scalar = 3.0;
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    auto body = [&](int64_t lo, int64_t hi) {
      double* __restrict pa = a.data();
      const double* __restrict pb = b.data();
      const double* __restrict pc = c.data();
      for (int64_t i = lo; i < hi; ++i) pa[i] = pb[i] + scalar * pc[i];
    };
    const auto t0 = Clock::now();
    std::vector<std::thread> team;
    for (int k = 1; k < threads; ++k)
      team.emplace_back(body, n * k / threads, n * (k + 1) / threads);
    body(0, n / threads);
    for (auto& th : team) th.join();
    best = std::min(best, ms_since(t0));
  }
  volatile double sink = a[static_cast<size_t>(n / 2)];
  (void)sink;
  return 24.0 * static_cast<double>(n) / (best * 1e6);
}

int run_triad() {
  // 3 x 128 MB, far beyond the caches; and 3 x 8 MB, about what one pass of the 75k
  // study touches
  const struct {
    int64_t n;
    int reps;
    const char* what;
  } sizes[] = {{16 << 20, 6, "3 x 128 MB"}, {1 << 20, 60, "3 x 8 MB"}};
  for (const auto& z : sizes)
    for (int threads : {1, 2})
      std::printf("TRIAD | %s | %d | %.1f |\n", z.what, threads, triad(z.n, threads, z.reps));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "step") return run_step(argc, argv);
    if (mode == "check") return run_check(argc, argv);
    if (mode == "loop") return run_loop(argc, argv);
    if (mode == "triad") return run_triad();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "perf_table: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: perf_table step STUDY [--steps=N] [--bandwidth=GBS] | triad | check STUDY "
               "[--steps=N] | loop STUDY [--steps=N]\n");
  return 2;
}
