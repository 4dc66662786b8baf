// The shared time loop.
#include "TimeLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "FixedFormat.h"
#include "Mesh.h"
#include "Section.h"
#include "Step.h"
#include "Velocity.h"

namespace tarn {

double hydrograph(Array2<const double> T, Array2<const double> V, int i, int COUNT, int OWN,
                  double TIME) {
  const int cap = static_cast<int>(T.extent2());
  for (int j = 1; j <= COUNT && j + 1 <= cap; ++j) {
    const double t1 = T(i, j), t2 = T(i, j + 1);
    if (t1 <= TIME && TIME <= t2) {
      if (t2 == t1) continue;  // a step in the hydrograph: no interval to divide by
      const double v1 = V(i, j), v2 = V(i, j + 1);
      return ((TIME - t1) * (v2 - v1)) / (t2 - t1) + v1;
    }
  }
  // outside the row's points: hold its first or last reachable value
  int last = OWN < COUNT + 1 ? OWN : COUNT + 1;
  if (last > cap) last = cap;
  if (last < 1) return 0.0;
  return TIME > T(i, last) ? V(i, last) : V(i, 1);
}

double mass_tolerance(double LEVEL_VOLUME) {
  const double scaled = 4096 * std::numeric_limits<double>::epsilon() * LEVEL_VOLUME;
  // levels that are not finite earn no allowance
  return scaled > MASS_TOLERANCE && std::isfinite(scaled) ? scaled : MASS_TOLERANCE;
}

bool mass_balance_holds(double VDIR, double VIN, double DVOL, double LEVEL_VOLUME) {
  return std::fabs(VDIR + VIN - DVOL) <= mass_tolerance(LEVEL_VOLUME);
}

namespace {
[[noreturn]] void reject(const std::string& settings_name, const std::string& text) {
  throw Stop(StopKind::Input, Channel::Messages, " " + settings_name + ": " + text);
}
}  // namespace

void output_interval(ModelState& s, const std::string& settings_name) {
  const int NSTEP = s.NSTEP;
  if (NSTEP <= 0) return;  // no step, no record
  if (s.MODOUT == 1) {
    for (int k = 1; k <= 24; ++k) {
      const double n = std::trunc(std::trunc(s.TMAX) / (k * 3600.0));
      s.NREC = n < 2147483647.0 ? static_cast<int>(n) : 2147483647;
      if (s.NREC <= 100) break;
    }
    if (s.NREC == 0) {
      s.NOUT = NSTEP;  // a run shorter than an hour: one record at the last step
    } else {
      s.NOUT = NSTEP / s.NREC;
      if (s.NOUT == 0) s.NOUT = 1;  // steps longer than an hour: a record every step
    }
  } else if (s.MODOUT == 2) {
    if (s.NOUT <= 0)
      reject(settings_name, "the output interval NOUT is " + std::to_string(s.NOUT) +
                                "; output mode 2 needs a positive number of steps");
    s.NREC = NSTEP / s.NOUT;
    if (s.NREC > 100) s.NREC = 100;
    s.NOUT = s.NREC == 0 ? NSTEP : NSTEP / s.NREC;
  } else if (s.NOUT <= 0) {
    reject(settings_name, "the output mode is " + std::to_string(s.MODOUT) +
                              " and the output interval NOUT is " + std::to_string(s.NOUT) +
                              "; expected mode 1 or 2, or a positive interval");
  }
  const long long records = NSTEP / s.NOUT;
  if (records > s.cap.LREC - 1)
    throw Stop(StopKind::Input, Channel::Messages,
               " " + settings_name + ": these settings store " + std::to_string(records) +
                   " output records, more than the " + std::to_string(s.cap.LREC - 1) +
                   " that fit: lengthen the output interval, or INCREASE LREC")
        .with_need({"LREC", records + 1});
}

void initial_state(ModelState& s, const std::string& settings_name) {
  if (!(s.DT > 0))
    reject(
        settings_name, "the time step DT must be positive (read " + [&] {
          std::string t;
          put_item(t, s.DT);
          return t;
        }() + ")");
  const double steps = std::trunc(s.TMAX / s.DT);
  if (!(steps < 2147483648.0))
    reject(settings_name, "TMAX / DT gives more time steps than can be counted");
  s.NSTEP = steps > 0 ? static_cast<int>(steps) : 0;
  s.TIME = 0;
  s.IREC = 1;
  s.KSTEP = 0;
  s.source_volume = 0;
  for (int i = 1; i <= s.NN; ++i) {
    s.HGT(i) = 0;
    s.HO(i) = s.HINIT(i) + s.Z(i);
    s.HN(i) = s.HO(i);
    s.RES(i) = 0;
  }
  for (int e = 1; e <= s.NE; ++e) {
    // mean initial depth over the mesh vertices
    const int p = s.TRIAN(1, e), q = s.TRIAN(2, e), r = s.TRIAN(3, e);
    const double hm = (s.HINIT(p) + s.HINIT(q) + s.HINIT(r)) / 3;
    s.PO(e) = hm * s.UO(e);
    s.QO(e) = hm * s.VO(e);
  }
  if (s.scheme == Scheme::Classic)
    SECTION_ELEMENTS(s.NE, s.TRIAN, s.NS, s.NSEZ > 0 ? s.NNS : 0, s.EL);
  else
    SECTION_LINE(s.NE, s.X, s.Y, s.TRIAN, s.NS, s.NSEZ > 0 ? s.NNS : 0, s.section);
  output_interval(s, settings_name);
  // The record tables hold as many records as the run stores: with the record index
  // fastest, a leading dimension of LREC would touch every page of the capacity.
  const int records = s.NSTEP > 0 ? s.NSTEP / s.NOUT : 0;
  const int lead = records > 0 ? records : 1;
  s.H = Array2<double>(s.H.data(), lead, s.cap.LN);
  s.QUIV1 = Array2<double>(s.QUIV1.data(), lead, s.cap.LE);
  s.QUIV2 = Array2<double>(s.QUIV2.data(), lead, s.cap.LE);
}

namespace {

// Steps 1-4 and the sources of a step that ends at TIME.
void start_at(ModelState& s, const LoopActions& act, double TIME) {
  const int NN = s.NN;
  // 1. largest depth at the start of the step
  s.HMAX = 0;
  for (int i = 1; i <= NN; ++i)
    if (s.HO(i) - s.Z(i) > s.HMAX) s.HMAX = s.HO(i) - s.Z(i);
  // 2. time
  s.TIME = TIME;
  // 3. inflows
  for (int i = 1; i <= s.NBN; ++i)
    s.FLUSSO_IN(i) = hydrograph(s.TFLOW, s.FLOW, i, s.NTF, s.inflow_points(i), s.TIME);
  // 4. imposed depths
  const int npd = static_cast<int>(s.NPD);
  for (int i = 1; i <= s.NDIR; ++i)
    s.HDIR(s.IDIR(i)) = hydrograph(s.TD, s.HD, i, npd, s.stage_points(i), s.TIME);
  // node sources of the step (rain net of losses)
  if (act.sources) act.sources(s);
}

// The mass balance of the step; a failed one stops the run.
void check_balance(ModelState& s, LoopStats& stats) {
  s.VDIR = 0;
  for (int i = 1; i <= s.NDIR; ++i) s.VDIR += s.RES(s.IDIR(i)) * s.DT;
  s.VIN = 0;
  for (int i = 1; i <= s.NBN; ++i) s.VIN += s.FLUSSO_IN(i) * s.DT;
  s.source_step = 0;
  for (double q : s.node_source) s.source_step += q * s.DT;
  s.source_volume += s.source_step;
  const double VIN = entering_volume(s);
  double level_volume = 0;
  s.DVOL = stored_volume_change(s, &level_volume);
  const double imbalance = std::fabs(s.VDIR + VIN - s.DVOL);
  if (imbalance > stats.max_imbalance) stats.max_imbalance = imbalance;
  const bool balanced =
      s.scheme == Scheme::Classic
          ? imbalance <= MASS_TOLERANCE  // a balance that is not a number fails too
          : mass_balance_holds(s.VDIR, VIN, s.DVOL, level_volume);
  if (!balanced)
    throw Stop(StopKind::MassBalance, Channel::Messages,
               list_line("BILANCIO DI MASSA NON SODDISFATTO"));
}

void node_maxima(ModelState& s) {
  for (int i = 1; i <= s.NN; ++i)
    if (s.HN(i) - s.Z(i) > s.HGT(i)) s.HGT(i) = s.HN(i) - s.Z(i);
}

void count_step(LoopStats& stats, double dt, double DT) {
  if (stats.steps == 0 || dt < stats.shortest_step) stats.shortest_step = dt;
  if (dt > stats.longest_step) stats.longest_step = dt;
  if (dt < DT) stats.time_below_dt += dt;
  ++stats.steps;
}

}  // namespace

void step_start(ModelState& s, const LoopActions& act) { start_at(s, act, s.TIME + s.DT); }

void step_solve(ModelState& s, LineSink& CON, LoopStats& stats) {
  // 5. assembly and solution
  int storage_solves = 0;
  const int passes = SOLVE_STEP(s, CON, &storage_solves);
  stats.storage_solves += storage_solves;
  if (storage_solves > stats.max_storage_solves) stats.max_storage_solves = storage_solves;
  stats.passes += passes;
  if (passes > stats.max_passes) stats.max_passes = passes;
}

void step_balance(ModelState& s, LoopStats& stats) {
  // 6. mass balance
  check_balance(s, stats);
  if (front_held_back(s, stats.front_free_dt)) ++stats.front_held_steps;
}

void step_records(ModelState& s) {
  const int NN = s.NN, NE = s.NE;
  // 7-11. records
  const bool output = s.KSTEP % s.NOUT == 0;
  const int r = s.IREC;
  s.QIN(r) = 0;
  s.QOUT(r) = 0;
  if (output) {
    for (int i = 1; i <= s.NBN; ++i) s.QIN(r) += s.FLUSSO_IN(i);
    s.QDIR(r) = 0;
    for (int i = 1; i <= s.NDIR; ++i) s.QDIR(r) += s.RES(s.IDIR(i));
  }
  s.QTOT = 0;
  for (int i = 1; i <= s.NBN; ++i) s.QTOT += s.FLUSSO_IN(i);
  const bool classic = s.scheme == Scheme::Classic;
  if (classic)
    IDROGRAMMI(s.X, s.Y, s.TRIAN, s.PO, s.QO, s.NSEZ, s.QS, s.NS, s.NNS, s.EL);
  else
    section_discharge(s.PO, s.QO, s.NSEZ, s.QS, s.section);
  if (output) {
    s.QSECT(r) = classic ? -0.5 * s.QS : s.QS;
    for (int i = 1; i <= NN; ++i)
      s.H(r, i) = classic ? s.HN(i) - s.Z(i) : held_depth(s.HN(i), s.Z(i));
    for (int e = 1; e <= NE; ++e) {
      if (classic)
        VETTORI(e, s.PO(e), s.QO(e), s.HN, s.TRIAN, s.ANG, s.VEC, s.Z);
      else
        held_velocity(e, s.PO(e), s.QO(e), s.HO, s.HN, s.TRIAN, s.TRIANZ, s.Z, s.ANG, s.VEC);
      s.QUIV1(r, e) = s.VEC(e);
      s.QUIV2(r, e) = -s.ANG(e);
    }
    s.IREC = s.IREC + 1;
  }
  // 12. node maxima
  node_maxima(s);
}

void step_end(ModelState& s) {
  // 14. new levels become old
  for (int i = 1; i <= s.NN; ++i) s.HO(i) = s.HN(i);
}

void time_step(ModelState& s, LineSink& CON, const LoopActions& act, LoopStats& stats) {
  if (act.before_step) act.before_step(s);
  step_start(s, act);
  step_solve(s, CON, stats);
  step_balance(s, stats);
  s.step_taken = s.DT;
  count_step(stats, s.DT, s.DT);
  step_records(s);
  // 13. the driver's action
  if (act.per_step) act.per_step(s);
  step_end(s);
}

namespace {

// Depth of vertex k of triangle e at the levels H: above its own ground, or above the
// crest for a vertex on an added node (never below zero there); in the default scheme
// never below zero at all.
inline double vertex_depth(const ModelState& s, Array1<const double> H, int k, int e) {
  const int n = s.TRIAN(k, e), m = NODO(k, s.TRIANZ, s.TRIAN, e);
  if (s.scheme != Scheme::Classic) return held_depth(H(n), s.Z(m));
  return m == n ? H(n) - s.Z(n) : crest_depth(H(n), s.Z(m));
}

// Manning's speed towards node V of the water in the triangles around node N that held
// water at the start of the step: the water that brings the front on from N to V. Each
// at its mean depth and the gradient of its water surface at the end of the step.
double feeding_speed(const ModelState& s, int N, int V) {
  const CouplingPlan& c = s.coupling;
  if (c.node_start.size() != static_cast<size_t>(s.NN) + 1) return 0;
  double fastest = 0;
  for (int t = c.node_start[static_cast<size_t>(N - 1)]; t < c.node_start[static_cast<size_t>(N)];
       ++t) {
    const int e = c.node_vertex[static_cast<size_t>(t)] / 3 + 1;
    const double n = s.MAN(s.TRIAN(4, e));
    if (!(n > 0)) continue;
    double start = 0, end = 0, L[3];
    for (int k = 1; k <= 3; ++k) {
      start += vertex_depth(s, s.HO, k, e) / 3;
      const double d = vertex_depth(s, s.HN, k, e);
      end += d / 3;
      L[k - 1] = d > 0 ? s.HN(s.TRIAN(k, e)) : s.Z(NODO(k, s.TRIANZ, s.TRIAN, e));
    }
    if (!(start > H_DRY) || !(end > 0)) continue;
    double gx = 0, gy = 0;
    const double half = 0.5 / s.AREA(e);
    for (int k = 0; k < 3; ++k) {
      const int nb = s.TRIAN((k + 1) % 3 + 1, e), nc = s.TRIAN((k + 2) % 3 + 1, e);
      gx += (s.Y(nb) - s.Y(nc)) * half * L[k];
      gy += (s.X(nc) - s.X(nb)) * half * L[k];
    }
    // the part of its speed that runs towards V, down the water surface
    const double fall = std::hypot(gx, gy);
    const double along = -(gx * (s.X(V) - s.X(N)) + gy * (s.Y(V) - s.Y(N))) /
                         (fall * std::hypot(s.X(V) - s.X(N), s.Y(V) - s.Y(N)));
    if (!(along > 0)) continue;
    fastest = std::max(fastest, along * std::cbrt(end * end) * std::sqrt(fall) / n);
  }
  return fastest;
}

}  // namespace

bool front_held_back(const ModelState& s, double& FREE_DT, double SHARE, bool behind) {
  constexpr double DRY = 0.001;  // depth (m) at or below which a vertex or triangle carries nothing
  constexpr double third = 0.3333333333333333;
  const bool classic = s.scheme == Scheme::Classic;
  bool held = false;
  for (int e = 1; e <= s.NE; ++e) {
    if (classic) {
      const double hm = vertex_depth(s, s.HO, 1, e) * third + vertex_depth(s, s.HO, 2, e) * third +
                        vertex_depth(s, s.HO, 3, e) * third;
      if (hm > DRY) continue;  // it carried water in the step: no front here
    }
    const double n = s.MAN(s.TRIAN(4, e));
    if (!(n > 0)) continue;
    for (int a = 1; a <= 3; ++a) {
      const double d = vertex_depth(s, s.HN, a, e);
      if (!(d > DRY)) continue;
      // the default scheme's sides carry water out of every vertex that held some at the
      // start: only one that was dry then could not pass water on
      if (!classic && vertex_depth(s, s.HO, a, e) > H_DRY) continue;
      const int u = s.TRIAN(a, e);
      for (int b = 1; b <= 3; ++b) {
        if (b == a || vertex_depth(s, s.HN, b, e) > 0) continue;
        const int v = s.TRIAN(b, e), g = NODO(b, s.TRIANZ, s.TRIAN, e);
        const double drop = s.HN(u) - s.Z(g);  // water surface at u over the ground at v
        if (!(drop > 0)) continue;
        // Manning's speed of the water at u running down to v through the triangle
        const double dist = std::hypot(s.X(v) - s.X(u), s.Y(v) - s.Y(u));
        const double speed = std::cbrt(d * d) * std::sqrt(drop / dist) / n;
        if (speed * s.DT > SHARE * dist) {
          held = true;
          if (SHARE * dist / speed < FREE_DT) FREE_DT = SHARE * dist / speed;
        }
        // the water behind it could have crossed the whole way
        const double behind_speed = behind ? feeding_speed(s, u, v) : 0.0;
        if (behind_speed * s.DT > dist) {
          held = true;
          if (dist / behind_speed < FREE_DT) FREE_DT = dist / behind_speed;
        }
      }
    }
  }
  return held;
}

std::string front_warning(const LoopStats& stats, int NSTEP, const std::string& hint, double DT) {
  if (stats.front_held_steps == 0) return {};
  // the free step rounded down: whole seconds, or two significant digits below 1 s
  auto rounded = [](double dt) {
    if (dt >= 1) return std::floor(dt);
    if (dt > 0) {
      const double unit = std::pow(10.0, std::floor(std::log10(dt)) - 1);
      return std::floor(dt / unit) * unit;
    }
    return dt;
  };
  std::string text = "Warning: the wet front was held back by the time step in ";
  put_item(text, stats.front_held_steps);
  text += " of ";
  if (stats.adaptive) {
    put_item(text, stats.steps);
    text += " steps, even at the smallest step of ";
    put_item(text, std::ldexp(DT, -stats.smallest_level));
    text += " s; a step of ";
  } else {
    put_item(text, NSTEP);
    text += " steps; a step of ";
  }
  put_item(text, rounded(stats.front_free_dt));
  text += " s or less would let it move freely";
  text += hint.empty() ? "." : "; " + hint + ".";
  return text;
}

int smallest_step_level(double DT, double dt_min) {
  if (!(dt_min > 0)) return 6;
  int k = 0;
  while (k < 30 && std::ldexp(DT, -(k + 1)) >= dt_min) ++k;
  return k;
}

namespace {

// An adaptive run makes a step again when the water at a newly wet vertex could have run
// more than this share of the way to its dry neighbour: a front held back by a step
// lags, and so, less, does one that moves nearly a triangle a step.
constexpr double FRONT_SHARE = 0.25;

// The state a step overwrites that the next try of it starts from.
struct StepMark {
  std::vector<double> PO, QO, DHDT;
  double source_volume = 0;
  void take(const ModelState& s) {
    PO.assign(&s.PO(1), &s.PO(1) + s.NE);
    QO.assign(&s.QO(1), &s.QO(1) + s.NE);
    DHDT.assign(&s.DHDT(1), &s.DHDT(1) + s.NN);
    source_volume = s.source_volume;
  }
  void give(ModelState& s) const {
    std::copy(PO.begin(), PO.end(), &s.PO(1));
    std::copy(QO.begin(), QO.end(), &s.QO(1));
    std::copy(DHDT.begin(), DHDT.end(), &s.DHDT(1));
    s.source_volume = source_volume;
  }
};

struct StepControl {
  int level = 0;  // the step is DT / 2^level
  int free = 0;   // steps made since the last that held the front back or changed the step
  StepMark mark;
};

// Step KSTEP of the settings in the steps of an adaptive run.
void adaptive_time_step(ModelState& s, LineSink& CON, const LoopActions& act, LoopStats& stats,
                        StepControl& c) {
  if (act.before_step) act.before_step(s);
  const double DT = s.DT, t0 = s.TIME;
  const int top = stats.smallest_level;
  const long long whole = 1LL << top;
  const double unit = std::ldexp(DT, -top);
  long long made = 0;  // the part of DT made, in units of DT / 2^top
  try {
    while (made < whole) {
      const long long size = 1LL << (top - c.level);
      const double dt = std::ldexp(DT, -c.level);
      const bool last = made + size == whole;
      const bool may_retry = c.level < top;
      if (may_retry) {
        c.mark.take(s);
        if (act.mark_sources) act.mark_sources();
      }
      s.DT = dt;
      // the last step ends where the fixed run's step ends
      start_at(s, act, last ? t0 + DT : t0 + unit * static_cast<double>(made + size));
      step_solve(s, CON, stats);
      check_balance(s, stats);
      double free_dt = std::numeric_limits<double>::infinity();
      const bool held = front_held_back(s, free_dt, may_retry ? FRONT_SHARE : 1.0, may_retry);
      if (held && may_retry) {
        c.mark.give(s);
        if (act.rewind_sources) act.rewind_sources();
        ++stats.rejected_steps;
        int next = c.level + 1;
        while (next < top && std::ldexp(DT, -next) > free_dt) ++next;
        c.level = next;
        c.free = 0;
        continue;
      }
      if (held) {
        ++stats.front_held_steps;
        if (free_dt < stats.front_free_dt) stats.front_free_dt = free_dt;
        c.free = 0;
      } else {
        ++c.free;
      }
      s.step_taken = dt;
      count_step(stats, dt, DT);
      made += size;
      if (last) {
        s.DT = DT;
        step_records(s);
        if (act.per_step) act.per_step(s);
      } else {
        node_maxima(s);
        if (act.sub_step) act.sub_step(s);
      }
      step_end(s);
      // a longer step starts where it would have started
      if (c.free >= act.adaptive.grow_after && c.level > 0 && made % (2 * size) == 0) {
        --c.level;
        c.free = 0;
      }
    }
  } catch (...) {
    s.DT = DT;
    throw;
  }
  s.DT = DT;
}

}  // namespace

LoopStats TIME_LOOP(ModelState& s, LineSink& CON, const LoopActions& act) {
  LoopStats stats;
  if (act.adaptive.on) {
    stats.adaptive = true;
    stats.smallest_level = smallest_step_level(s.DT, act.adaptive.dt_min);
    StepControl c;
    for (s.KSTEP = 1; s.KSTEP <= s.NSTEP; ++s.KSTEP) adaptive_time_step(s, CON, act, stats, c);
    return stats;
  }
  for (s.KSTEP = 1; s.KSTEP <= s.NSTEP; ++s.KSTEP) time_step(s, CON, act, stats);
  return stats;
}

}  // namespace tarn
