// The shared time loop.
#include "TimeLoop.h"

#include <cmath>

#include "FixedFormat.h"
#include "Flux.h"
#include "Mesh.h"
#include "Step.h"
#include "Vector.h"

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
    reject(settings_name, "these settings store " + std::to_string(records) +
                              " output records, more than the " + std::to_string(s.cap.LREC - 1) +
                              " that fit: lengthen the output interval, or INCREASE LREC");
}

void initial_state(ModelState& s, const std::string& settings_name) {
  if (!(s.DT > 0))
    reject(settings_name, "the time step DT must be positive (read " + [&] {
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
  s.NEL = SECTION_ELEMENTS(s.NE, s.TRIAN, s.NS, s.NSEZ != 0 ? s.NNS : 0, s.EL);
  output_interval(s, settings_name);
  // The record tables hold as many records as the run stores: with the record index
  // fastest, a leading dimension of LREC would touch every page of the capacity.
  const int records = s.NSTEP > 0 ? s.NSTEP / s.NOUT : 0;
  const int lead = records > 0 ? records : 1;
  s.H = Array2<double>(s.H.data(), lead, s.cap.LN);
  s.QUIV1 = Array2<double>(s.QUIV1.data(), lead, s.cap.LE);
  s.QUIV2 = Array2<double>(s.QUIV2.data(), lead, s.cap.LE);
}

void time_step(ModelState& s, LineSink& CON, const LoopActions& act, LoopStats& stats) {
  const int NN = s.NN, NE = s.NE;
  if (act.before_step) act.before_step(s);

  // 1. largest depth at the start of the step
  s.HMAX = 0;
  for (int i = 1; i <= NN; ++i)
    if (s.HO(i) - s.Z(i) > s.HMAX) s.HMAX = s.HO(i) - s.Z(i);
  // 2. time
  s.TIME = s.TIME + s.DT;
  // 3. inflows
  for (int i = 1; i <= s.NBN; ++i)
    s.FLUSSO_IN(i) = hydrograph(s.TFLOW, s.FLOW, i, s.NTF, s.inflow_points(i), s.TIME);
  // 4. imposed depths
  const int npd = static_cast<int>(s.NPD);
  for (int i = 1; i <= s.NDIR; ++i)
    s.HDIR(s.IDIR(i)) = hydrograph(s.TD, s.HD, i, npd, s.stage_points(i), s.TIME);
  // 5. assembly and solution
  const int passes = SOLVE_STEP(s, CON);
  stats.passes += passes;
  if (passes > stats.max_passes) stats.max_passes = passes;

  // 6. mass balance
  s.VDIR = 0;
  for (int i = 1; i <= s.NDIR; ++i) s.VDIR += s.RES(s.IDIR(i)) * s.DT;
  s.VIN = 0;
  for (int i = 1; i <= s.NBN; ++i) s.VIN += s.FLUSSO_IN(i) * s.DT;
  s.DVOL = 0;
  for (int e = 1; e <= NE; ++e)
    for (int k = 1; k <= 3; ++k) {
      const int n = s.TRIAN(k, e), m = NODO(k, s.TRIANZ, s.TRIAN, e);
      if (wet_vertex(n, m, s.HO(n), s.Z(m))) s.DVOL += (s.HN(n) - s.HO(n)) * s.AREA(e) / 3;
    }
  const double imbalance = std::fabs(s.VDIR + s.VIN - s.DVOL);
  if (imbalance > stats.max_imbalance) stats.max_imbalance = imbalance;
  if (!mass_balance_holds(s.VDIR, s.VIN, s.DVOL))
    throw Stop(StopKind::MassBalance, Channel::Messages, list_line("BILANCIO DI MASSA NON SODDISFATTO"));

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
  IDROGRAMMI(s.X, s.Y, s.TRIAN, s.PO, s.QO, s.NSEZ, s.QS, s.NS, s.NNS, s.EL, s.NEL);
  if (output) {
    s.QSECT(r) = -0.5 * s.QS;
    for (int i = 1; i <= NN; ++i) s.H(r, i) = s.HN(i) - s.Z(i);
    for (int e = 1; e <= NE; ++e) {
      VETTORI(e, s.PO(e), s.QO(e), s.HN, s.TRIAN, s.ANG, s.VEC, s.Z);
      s.QUIV1(r, e) = s.VEC(e);
      s.QUIV2(r, e) = -s.ANG(e);
    }
    s.IREC = s.IREC + 1;
  }
  // 12. node maxima
  for (int i = 1; i <= NN; ++i)
    if (s.HN(i) - s.Z(i) > s.HGT(i)) s.HGT(i) = s.HN(i) - s.Z(i);
  // 13. the driver's action
  if (act.per_step) act.per_step(s);
  // 14. new levels become old
  for (int i = 1; i <= NN; ++i) s.HO(i) = s.HN(i);
}

LoopStats TIME_LOOP(ModelState& s, LineSink& CON, const LoopActions& act) {
  LoopStats stats;
  for (s.KSTEP = 1; s.KSTEP <= s.NSTEP; ++s.KSTEP) time_step(s, CON, act, stats);
  return stats;
}

}  // namespace tarn
