// The default scheme's step: storage that is the water actually held, solved for by
// Newton's method on the broken line of every node's volume, with the element laws of
// ElementLaw.h and a nonsymmetric solve (incomplete LU, BiCGStab).
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "ElementLaw.h"
#include "Mesh.h"
#include "Rout.h"
#include "Step.h"
#include "Threads.h"
#include "TimeLoop.h"

namespace tarn {

namespace {

Array1<double> view(std::vector<double>& v) {
  return Array1<double>(v.data(), static_cast<int64_t>(v.size()));
}
Array1<const double> cview(const std::vector<double>& v) {
  return Array1<const double>(v.data(), static_cast<int64_t>(v.size()));
}

// The vertices of node n, by increasing triangle: f(e, k) with k = 0..2.
template <class F>
inline void each_vertex(const ModelState& s, int n, F&& f) {
  const int* start = s.coupling.node_start.data();
  const int* vertex = s.coupling.node_vertex.data();
  for (int t = start[n - 1]; t < start[n]; ++t) f(vertex[t] / 3 + 1, vertex[t] % 3);
}

}  // namespace

void held_plan(ModelState& s) {
  if (!s.plan.matches(s.NN, s.NTERM)) s.plan = make_product_plan(s.NN, s.NTERM, s.TOPOL, s.JA);
  if (!s.coupling.matches(s.NE, s.NN, s.NTERM))
    s.coupling = make_coupling_plan(s.NE, s.NN, s.NTERM, s.TRIAN, s.TOPOL, s.JA);
  if (s.plan.empty() || s.coupling.empty())
    throw Stop(
        StopKind::Pattern, Channel::Messages,
        " the sparse pattern holds a column twice in a row: the default scheme cannot solve on it");
  HeldWork& w = s.held;
  const size_t NN = static_cast<size_t>(s.NN);
  w.terms.assign(static_cast<size_t>(s.NE), HeldTerms{});
  for (std::vector<double>* v : {&w.lower, &w.factor}) v->assign(static_cast<size_t>(s.NTERM), 0.0);
  for (std::vector<double>* v : {&w.held_old, &w.iterate, &w.source, &w.held_at, &w.slope, &w.area,
                                 &w.base_rhs, &w.base_diag, &w.rate_old, &w.row_tol})
    v->assign(NN, 0.0);
  w.rate_old_dt = 0;
  w.isolated.assign(NN, 0);
  w.imposed.assign(NN, 0);
  w.crest.assign(NN, 0);
  w.lowest.assign(NN, 0.0);
  for (int n = 1; n <= s.NN; ++n) {
    const size_t i = static_cast<size_t>(n - 1);
    w.lowest[i] = s.Z(n);
    bool first = true;
    each_vertex(s, n, [&](int e, int k) {
      const int kz = NODO(k + 1, s.TRIANZ, s.TRIAN, e);
      w.area[i] += s.AREA(e) / 3.0;
      if (kz != n) w.crest[i] = 1;
      if (first || s.Z(kz) < w.lowest[i]) w.lowest[i] = s.Z(kz);
      first = false;
    });
  }
  // the triangle across each side, from the sides sorted by their two nodes (a side of
  // more than two triangles joins none)
  w.across.assign(3 * static_cast<size_t>(s.NE), 0);
  w.mean_depth.assign(static_cast<size_t>(s.NE), 0.0);
  std::vector<std::pair<std::pair<int, int>, int>> sides;
  sides.reserve(3 * static_cast<size_t>(s.NE));
  for (int e = 1; e <= s.NE; ++e)
    for (int m = 0; m < 3; ++m) {
      const int a = s.TRIAN((m + 1) % 3 + 1, e), b = s.TRIAN((m + 2) % 3 + 1, e);
      sides.push_back({{std::min(a, b), std::max(a, b)}, 3 * (e - 1) + m});
    }
  std::sort(sides.begin(), sides.end());
  for (size_t k = 0; k < sides.size();) {
    size_t end = k + 1;
    while (end < sides.size() && sides[end].first == sides[k].first) ++end;
    if (end == k + 2) {
      w.across[static_cast<size_t>(sides[k].second)] = sides[k + 1].second / 3 + 1;
      w.across[static_cast<size_t>(sides[k + 1].second)] = sides[k].second / 3 + 1;
    }
    k = end;
  }
  w.krylov.size_for(s.NN);
}

namespace {

// Volume held at node n at LEVEL (m3), and its rate of change with the level (m2): the
// lumped area of the vertices whose ground the level reaches.
inline void node_volume(const ModelState& s, int n, double level, double& V, double& P) {
  const size_t i = static_cast<size_t>(n - 1);
  if (!s.held.crest[i]) {
    const double a = s.held.area[i], z = s.Z(n);
    P = level >= z ? a : 0.0;
    V = level >= z ? a * (level - z) : 0.0;
    return;
  }
  V = P = 0;
  const HeldTerms* terms = s.held.terms.data();
  each_vertex(s, n, [&](int e, int k) {
    const double a3 = s.AREA(e) / 3.0, g = terms[e - 1].G[k];
    if (level >= g) {
      P += a3;
      V += a3 * (level - g);
    }
  });
}

// The level at which node n holds VOLUME: Newton's method from above on its convex
// volume line, exact once on the right piece. A node that holds nothing keeps LEVEL if
// no vertex holds water there, else stands at its lowest ground.
double level_holding(const ModelState& s, int n, double volume, double level) {
  const double area = s.held.area[static_cast<size_t>(n - 1)];
  double top = -HUGE_VAL, low = HUGE_VAL;
  const HeldTerms* terms = s.held.terms.data();
  each_vertex(s, n, [&](int e, int k) {
    top = std::max(top, terms[e - 1].G[k]);
    low = std::min(low, terms[e - 1].G[k]);
  });
  if (!(volume > 0) || !(area > 0)) return std::min(level, low);
  double H = top + volume / area;
  for (int it = 0; it < 64; ++it) {
    double V, P;
    node_volume(s, n, H, V, P);
    if (!(P > 0)) break;
    const double next = H - (V - volume) / P;
    if (!(next < H)) break;
    H = next;
  }
  return H;
}

// Element laws of every triangle, shared out between threads, into the step's terms; first
// the mean depth of every triangle, which its neighbours' laws read.
void held_laws(ModelState& s) {
  HeldTerms* terms = s.held.terms.data();
  double* mean = s.held.mean_depth.data();
  parallel_for(s.NE, [&](int64_t b, int64_t end) {
    for (int e = static_cast<int>(b) + 1; e <= end; ++e) {
      double sum = 0;
      for (int k = 1; k <= 3; ++k)
        sum += held_depth(s.HO(s.TRIAN(k, e)), s.Z(NODO(k, s.TRIANZ, s.TRIAN, e)));
      mean[e - 1] = sum / 3;
    }
  });
  parallel_for(s.NE, [&](int64_t b, int64_t end) {
    for (int e = static_cast<int>(b) + 1; e <= end; ++e) {
      element_law(s, e, terms[e - 1], s.ELEMX(e), s.COSTX(e), s.COSTY(e));
      s.ELEMY(e) = s.ELEMX(e);
    }
  });
}

// The step's flow terms and what each node holds at its start, node by node shared out
// between threads: each node adds into its own row (its diagonal and upper entries in
// COEF3, its lower entries into LOWER at the positions of the rows that store them) the
// terms of its vertices by increasing triangle, and into BASE_RHS the explicit ones, the
// point inflows and the sources; its diagonal is kept in BASE_DIAG, to which each storage
// pass adds its own storage. Also the volume held at the start, and whether any side
// conveys to or from the node.
void held_flow_terms(ModelState& s) {
  HeldWork& w = s.held;
  std::fill(&s.COEF3(1), &s.COEF3(1) + s.NTERM, 0.0);
  std::fill(w.lower.begin(), w.lower.end(), 0.0);
  double* U = &s.COEF3(1);
  double* L = w.lower.data();
  const HeldTerms* terms = w.terms.data();
  parallel_for(s.NN, [&](int64_t b, int64_t end) {
    for (int n = static_cast<int>(b) + 1; n <= end; ++n) {
      const size_t i = static_cast<size_t>(n - 1);
      node_volume(s, n, s.HO(n), w.held_at[i], w.slope[i]);
      w.held_old[i] = w.held_at[i];
      w.iterate[i] = s.HO(n);
      double rhs = w.source[i];
      bool conveys = false;
      const int diagonal = s.TOPOL(n);
      // entry (n, j) of the row of node n, stored at pos
      auto add = [&](int j, int pos, double v) {
        if (j == n)
          U[diagonal - 1] += v;
        else if (j > n)
          U[pos - 1] += v;
        else
          L[pos - 1] += v;
      };
      each_vertex(s, n, [&](int e, int k) {
        const HeldTerms& t = terms[e - 1];
        if (t.code != 1) return;
        rhs += t.E[k];
        const int kb = (k + 1) % 3, kc = (k + 2) % 3;
        const int* pk = s.coupling.at(k + 1, e);
        const int* pb = s.coupling.at(kb + 1, e);
        const int* pc = s.coupling.at(kc + 1, e);
        // the two sides of vertex k: to kb (side kc) and to kc (side kb), each at the
        // position of whichever row stores the pair
        const int partner[2] = {kb, kc}, side[2] = {kc, kb};
        const int pos[2] = {pk[1] != 0 ? pk[1] : pb[2], pk[2] != 0 ? pk[2] : pc[1]};
        for (int q = 0; q < 2; ++q) {
          const int m = side[q];
          if (t.K[m] == 0) continue;
          conveys = true;
          // out of n: K (H_n - H_j) + D (d_up' - DUP) when n is upwind, the opposite else
          U[diagonal - 1] += t.K[m];
          add(s.TRIAN(partner[q] + 1, e), pos[q], -t.K[m]);
          const int up = t.UP[m];
          const double sign = up == k ? 1.0 : -1.0;
          add(s.TRIAN(up + 1, e), pos[q], sign * t.D[m]);
          rhs += sign * t.D[m] * (t.DUP[m] + t.G[up]);
        }
      });
      w.isolated[i] = conveys ? 0 : 1;
      w.base_diag[i] = U[diagonal - 1];
      w.base_rhs[i] = rhs;
    }
  });
}

// The system of one storage pass: the step's flow terms, and the volume line of every node
// taken straight through the levels H: the volume held there (held_at) and its slope (m2)
// on the diagonal, and on the right-hand side the volume held at the start less the one
// held at H, plus the slope times H (the Newton step). A node no side conveys to or from
// holds its own water: its row gives the level at which it holds it.
void held_assemble(ModelState& s, Array1<const double> H) {
  const double DT = s.DT;
  HeldWork& w = s.held;
  parallel_for(s.NN, [&](int64_t b, int64_t end) {
    for (int n = static_cast<int>(b) + 1; n <= end; ++n) {
      const size_t i = static_cast<size_t>(n - 1);
      if (w.isolated[i]) {
        const double level = level_holding(s, n, w.held_old[i] + DT * w.base_rhs[i], H(n));
        const double diagonal = w.area[i] > 0 ? w.area[i] / DT : 1.0;  // a node of no triangle
        s.COEF3(s.TOPOL(n)) = diagonal;
        s.BOT(n) = diagonal * level;
        continue;
      }
      s.COEF3(s.TOPOL(n)) = w.base_diag[i] + w.slope[i] / DT;
      s.BOT(n) = w.base_rhs[i] + (w.held_old[i] - w.held_at[i] + w.slope[i] * H(n)) / DT;
    }
  });
}

// After a pass from the levels OLD to NEW: whether the volume line taken straight through
// OLD gives, at every node, the volume held at NEW, within the round-off of volumes
// reckoned from levels (true when no vertex crossed its ground); and the line of the next
// pass, through NEW.
bool storage_settled(ModelState& s, Array1<const double> OLD, Array1<const double> NEW) {
  HeldWork& w = s.held;
  std::atomic<bool> settled{true};
  parallel_for(s.NN, [&](int64_t b, int64_t end) {
    for (int n = static_cast<int>(b) + 1; n <= end; ++n) {
      const size_t i = static_cast<size_t>(n - 1);
      double V, P;
      node_volume(s, n, NEW(n), V, P);
      if (!w.isolated[i]) {
        const double line = w.held_at[i] + w.slope[i] * (NEW(n) - OLD(n));
        const double roundoff =
            64 * DBL_EPSILON * w.area[i] * (std::fabs(NEW(n)) + std::fabs(OLD(n)) + 1);
        if (!(std::fabs(V - line) <= roundoff)) settled.store(false, std::memory_order_relaxed);
      }
      w.held_at[i] = V;
      w.slope[i] = P;
    }
  });
  return settled.load(std::memory_order_relaxed);
}

// Unit discharges of the step: the one uniform discharge of each triangle that brings
// each of its vertices what the step's sides and explicit terms brought it.
void held_discharges(ModelState& s) {
  const HeldTerms* terms = s.held.terms.data();
  parallel_for(s.NE, [&](int64_t b, int64_t end) {
    for (int e = static_cast<int>(b) + 1; e <= end; ++e) {
      const HeldTerms& t = terms[e - 1];
      if (t.code != 1) {
        s.PO(e) = s.QO(e) = 0;
        continue;
      }
      double into[3] = {t.E[0], t.E[1], t.E[2]};
      for (int m = 0; m < 3; ++m) {
        if (t.K[m] == 0) continue;
        const int i = (m + 1) % 3, j = (m + 2) % 3, up = t.UP[m];
        const int nu = s.TRIAN(up + 1, e);
        double F = t.K[m] * (s.HN(s.TRIAN(i + 1, e)) - s.HN(s.TRIAN(j + 1, e)));  // from i to j
        F += (up == i ? 1.0 : -1.0) * t.D[m] * (s.HN(nu) - t.G[up] - t.DUP[m]);
        into[i] -= F;
        into[j] += F;
      }
      // AREA grad N_k . q = into[k] for k = 0, 1 (the third follows)
      double AX[2], AY[2];
      for (int k = 0; k < 2; ++k) {
        const int nb = s.TRIAN((k + 1) % 3 + 1, e), nc = s.TRIAN((k + 2) % 3 + 1, e);
        AX[k] = (s.Y(nb) - s.Y(nc)) * 0.5;
        AY[k] = (s.X(nc) - s.X(nb)) * 0.5;
      }
      const double det = AX[0] * AY[1] - AX[1] * AY[0];
      s.PO(e) = (into[0] * AY[1] - into[1] * AY[0]) / det;
      s.QO(e) = (AX[0] * into[1] - AX[1] * into[0]) / det;
    }
  });
}

// Restores the imposed rows; RES = A HN - TENOTI with the whole nonsymmetric matrix.
void held_residuals(ModelState& s) {
  for (int i = 1; i <= s.NDIR; ++i) {
    const int n = s.IDIR(i);
    s.TENOTI(n) = s.B(i);
    s.COEF3(s.TOPOL(n)) = s.COEF(i);
  }
  full_product(s.plan, s.NN, s.TOPOL, s.JA, s.COEF3, cview(s.held.lower), s.RES, s.HN);
  for (int i = 1; i <= s.NN; ++i) s.RES(i) = s.RES(i) - s.TENOTI(i);
}

}  // namespace

// Storage. A vertex holds a third of its triangle's area times the depth above the ground
// it stands on, and nothing below it, so the volume a node holds is a broken line in its
// level, flat while all its vertices are dry. The step solves for new levels at which the
// water each node gains is the change of the volume it holds: Newton's method on that
// line, each pass taking the storage of every node straight through its level of the
// pass, until no vertex changes side of its ground. The sides carry water only downhill
// and never out of a vertex that has none, so the system is an M-matrix and the passes
// settle from above without swinging (the iteration of Casulli and Zanolli). A node whose
// water drains away holds nothing and gives nothing: its level of the solve may fall
// below its ground, and is set to its ground once the step is made, its depth 0.
int held_step(ModelState& s, LineSink& CON, int* STORAGE_SOLVES) {
  if (!s.held.matches(s.NE, s.NN, s.NTERM) || !s.plan.matches(s.NN, s.NTERM) ||
      !s.coupling.matches(s.NE, s.NN, s.NTERM))
    held_plan(s);
  HeldWork& w = s.held;
  held_laws(s);

  // what the point inflows and sources bring each node
  if (s.node_source.empty())
    std::fill(w.source.begin(), w.source.end(), 0.0);
  else
    std::copy_n(s.node_source.begin(), s.NN, w.source.begin());
  for (int i = 1; i <= s.NBN; ++i)
    w.source[static_cast<size_t>(s.IFLUSSO_IN(i) - 1)] += s.FLUSSO_IN(i);
  held_flow_terms(s);
  // a node whose level is imposed exchanges what its volume line takes at that level
  for (int i = 1; i <= s.NDIR; ++i) w.isolated[static_cast<size_t>(s.IDIR(i) - 1)] = 0;

  Array1<double> iterate = view(w.iterate);
  // The first solve starts from the levels the last steps lead to: the parabola through
  // the last three levels when the last two steps were as long as this one, else the line
  // through the last two. It saves a fifth of the passes of a flood on a plain.
  const double curve = w.rate_old_dt == s.DT && s.step_taken == s.DT ? 1.0 : 0.0;
  // The solve's tolerance in water: LEVEL_TOLERANCE over each node's area, and in all
  // 1/256 of the balance tolerance (its volume from the start levels).
  SolveTolerance stop;
  if (!w.tight_solve) {
    double level_volume = 0;
    for (int i = 1; i <= s.NN; ++i) {
      const size_t k = static_cast<size_t>(i - 1);
      level_volume += std::fabs(s.HO(i)) * w.area[k];
      w.row_tol[k] = std::max(LEVEL_TOLERANCE * w.area[k] / s.DT, 1e-12);
    }
    // the imposed rows' residuals are not the step's water: what leaves there is reckoned
    // from the levels once solved
    std::fill(w.imposed.begin(), w.imposed.end(), 0);
    for (int i = 1; i <= s.NDIR; ++i) w.imposed[static_cast<size_t>(s.IDIR(i) - 1)] = 1;
    stop.row = w.row_tol.data();
    stop.left_out = w.imposed.data();
    stop.sum = mass_tolerance(level_volume) / 256 / s.DT;
  }
  int iter = 0, pass = 0;
  for (;;) {
    held_assemble(s, iterate);
    IMPOSE_LEVELS(s);
    // The solve is for the change from the levels of the pass (the imposed levels where
    // they are held): levels stand tens of metres above the datum, and the residual of a
    // product with them cannot fall below its round-off, while the change's can.
    Array1<double> base = s.WB, rhs = s.WR;
    for (int i = 1; i <= s.NN; ++i) {
      s.TENOTI(i) = s.BOT(i);
      base(i) = iterate(i);
    }
    for (int i = 1; i <= s.NDIR; ++i) base(s.IDIR(i)) = s.HDIR(s.IDIR(i)) + s.Z(s.IDIR(i));
    full_product(s.plan, s.NN, s.TOPOL, s.JA, s.COEF3, cview(w.lower), rhs, base);
    for (int i = 1; i <= s.NN; ++i) {
      rhs(i) = s.TENOTI(i) - rhs(i);
      const double rate = s.DHDT(i) + curve * (s.DHDT(i) - w.rate_old[static_cast<size_t>(i - 1)]);
      s.SOL(i) = pass == 0 ? s.HO(i) + s.DT * rate - base(i) : 0.0;
    }
    for (int i = 1; i <= s.NDIR; ++i) s.SOL(s.IDIR(i)) = 0.0;
    ilu0(s.NN, s.TOPOL, s.JA, s.COEF3, cview(w.lower), s.LRIGA, view(w.factor));
    iter += BICGSTAB(s.plan, s.NN, s.TOPOL, s.JA, s.COEF3, cview(w.lower), s.LRIGA, cview(w.factor),
                     s.SOL, rhs, w.krylov, CON, stop);
    for (int i = 1; i <= s.NN; ++i) s.HN(i) = base(i) + s.SOL(i);
    if (storage_settled(s, iterate, s.HN) || pass >= STORAGE_PASSES) break;
    for (int i = 1; i <= s.NN; ++i) iterate(i) = s.HN(i);
    ++pass;
  }
  if (STORAGE_SOLVES) *STORAGE_SOLVES = pass;
  held_residuals(s);
  held_discharges(s);
  // a drained node stands at its lowest ground
  for (int i = 1; i <= s.NN; ++i) {
    const double low = w.lowest[static_cast<size_t>(i - 1)];
    if (s.HN(i) < low) s.HN(i) = low;
    w.rate_old[static_cast<size_t>(i - 1)] = s.DHDT(i);
    s.DHDT(i) = (s.HN(i) - s.HO(i)) / s.DT;
  }
  w.rate_old_dt = s.step_taken;
  return iter;
}

}  // namespace tarn
