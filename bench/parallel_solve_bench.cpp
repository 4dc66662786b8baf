// The level system of a generated floodplain (1000 x 1000 nodes by default) solved over the
// processes of mpirun with PETSc: the partition, the distributed matrix's set-up, the solve's
// passes and seconds for each preconditioner, and on one process the core's own solve beside
// them. Every process makes the study and its first steps itself (the system is the last
// storage pass of the last step); only the parallel layer's work is timed. The sum of each
// solution's changes is printed in full, to compare runs.
//
//   mpirun -n 2 build/release/bench/parallel_solve_bench [NX NY [RTOL]]
//
// Run with TARN_THREADS=1: each process then uses one core, as the processes of a run do.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Ilu.h"
#include "PerfStudies.h"
#include "Step.h"
#include "TimeLoop.h"
#include "halo.h"
#include "level_solve.h"
#include "partition.h"
#include "support/GridMesh.h"
#include "support/Study.h"

namespace {

using namespace tarn;
using namespace tarn::parallel;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A 10 m grid falling 1/1000 along x, its upper third under water, 50 m3/s entering on the
// upstream edge and a level held at the downstream corners.
std::unique_ptr<ModelState> make_plain(int nx, int ny) {
  Capacities cap = Capacities::small(nx * ny, 2 * (nx - 1) * (ny - 1));
  cap.N1 = 12;
  cap.LX = cap.LN * cap.N1;
  cap.LBN = 16;
  auto s = std::make_unique<ModelState>(cap);
  const test::GridSpec g{.nx = nx, .ny = ny, .dx = 10, .dy = 10};
  test::fill_grid(*s, g, [](double x, double y) { return 10 - 0.001 * x + 0.0002 * y; });
  test::steady_inflow(*s, {1, 1 + nx, 1 + 2 * nx, 1 + 3 * nx}, 50.0);
  test::steady_stage(*s, {nx, nx * ny}, 0.5);
  test::prepare_study(*s, {.TMAX = 100, .DT = 20, .manning = 0.04}, [&](int i) {
    const double d = 10.3 - 0.001 * 10 * nx / 3.0 - s->Z(i);
    return s->X(i) < 10.0 * nx / 3 && d > 0 ? d : 0.0;
  });
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  Session session(&argc, &argv);
  const bool first = session.rank() == 0;
  const int nx = argc > 2 ? std::atoi(argv[1]) : 1000, ny = argc > 2 ? std::atoi(argv[2]) : 1000;
  const double rtol = argc > 3 ? std::atof(argv[3]) : 1e-9;
  if (nx < 2 || ny < 2) {
    if (first) std::fprintf(stderr, "usage: parallel_solve_bench [NX NY [RTOL]]\n");
    return 2;
  }
  auto t0 = Clock::now();
  auto s = make_plain(nx, ny);
  perf::QuietSink quiet;
  LoopStats stats;
  s->KSTEP = 1;
  time_step(*s, quiet, {}, stats);
  std::vector<double> base(static_cast<size_t>(s->NN));
  for (int i = 1; i <= s->NN; ++i) base[static_cast<size_t>(i - 1)] = s->HO(i);
  s->KSTEP = 2;
  time_step(*s, quiet, {}, stats);
  for (int i = 1; i <= s->NN; ++i) s->BOT(i) = s->TENOTI(i);
  IMPOSE_LEVELS(*s);
  for (int i = 1; i <= s->NDIR; ++i) base[s->IDIR(i) - 1] = s->HDIR(s->IDIR(i)) + s->Z(s->IDIR(i));
  Array1<const double> lower(s->held.lower.data(), static_cast<int64_t>(s->held.lower.size()));
  Array1<double> product(int64_t{s->NN});
  full_product(s->plan, s->NN, s->TOPOL, s->JA, s->COEF3, lower, product,
               Array1<const double>(base.data(), s->NN));
  std::vector<double> rhs(base.size());
  for (int i = 1; i <= s->NN; ++i) rhs[static_cast<size_t>(i - 1)] = s->BOT(i) - product(i);
  if (first)
    std::printf("%d x %d nodes (%d), %d triangles, %d processes: study and two steps %.1f s\n", nx,
                ny, s->NN, s->NE, session.size(), since(t0));

  t0 = Clock::now();
  const Partition P = partition_mesh(s->NN, s->NE, s->TRIAN, session.size());
  const double t_part = since(t0);
  const Part& part = P.parts[static_cast<size_t>(session.rank())];
  t0 = Clock::now();
  const OwnedRows A = owned_rows(P, session.rank(), s->NN, s->TOPOL, s->JA, s->COEF3, lower);
  const double t_rows = since(t0);
  std::vector<double> b;
  for (int n : part.owned) b.push_back(rhs[static_cast<size_t>(n - 1)]);
  const std::vector<double> ghosts(1, static_cast<double>(part.ghosts.size()));
  const double part_s = global_max(t_part), rows_s = global_max(t_rows);
  const double all_ghosts = global_sum(ghosts, 1);
  if (first)
    std::printf("partition %.2f s, owned rows %.2f s, ghosts %.0f in all\n", part_s, rows_s,
                all_ghosts);

  const struct {
    const char* krylov;
    const char* preconditioner;
  } choices[] = {{"bcgs", "bjacobi"}, {"gmres", "bjacobi"}, {"bcgs", "hypre"}, {"bcgs", "gamg"}};
  for (const auto& c : choices) {
    t0 = Clock::now();
    LevelSolver solver(A, {.krylov = c.krylov, .preconditioner = c.preconditioner, .rtol = rtol});
    const double t_setup = global_max(since(t0));
    std::vector<double> x(b.size(), 0.0);
    t0 = Clock::now();
    const SolveReport r = solver.solve(b, x);
    const double t_solve = global_max(since(t0));
    const double total = global_sum(x, x.size());  // the same from run to run at one N
    if (first)
      std::printf("%-6s %-8s set-up %7.3f s  solve %7.3f s  %4d passes  %s  sum %.17g\n", c.krylov,
                  c.preconditioner, t_setup, t_solve, r.passes, r.reason.c_str(), total);
  }
  if (session.size() == 1) {
    // the core's own: incomplete LU and BiCGStab to every residual within 1e-12
    Array1<double> FU(int64_t{s->NTERM}), FL(int64_t{s->NTERM}), X(int64_t{s->NN});
    KrylovWork work;
    work.size_for(s->NN);
    t0 = Clock::now();
    ilu0(s->NN, s->TOPOL, s->JA, s->COEF3, lower, FU, FL);
    const double t_factor = since(t0);
    t0 = Clock::now();
    const int passes = BICGSTAB(s->plan, s->NN, s->TOPOL, s->JA, s->COEF3, lower, FU, FL, X,
                                Array1<const double>(rhs.data(), s->NN), work, quiet);
    std::printf("core   ilu0     factor %7.3f s  solve %7.3f s  %4d passes\n", t_factor, since(t0),
                passes);
  }
  const double mb = global_max(perf::peak_memory_mb());
  if (first) std::printf("peak memory per process %.0f MB\n", mb);
  return 0;
}
