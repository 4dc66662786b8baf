// The default scheme's element law.
#include "ElementLaw.h"

#include <algorithm>
#include <cmath>

#include "Held.h"
#include "Mesh.h"

namespace tarn {

namespace {

constexpr double g = 9.81;

// The momentum balance over the step along the flow at conveying depth h: A (q - p) =
// slope - b q^2, with A = 1 / (g h DT) (inertia), b = n2 / h^(10/3) (Manning friction), p
// the last step's discharge and slope the start gradient; q, its positive root, is the
// discharge the friction is taken on. Gives A and the conductance 1 / (A + b q).
struct Balance {
  double A, ELEM;
};
Balance balance(double h, double n, double p, double slope, double DT) {
  const double A = 1 / (g * h * DT);
  const double b = n * n / (h * h * h * std::cbrt(h));
  const double c = A * p + slope;
  const double q = c > 0 ? 2 * c / (A + std::sqrt(A * A + 4 * b * c)) : 0.0;
  return {A, 1 / (A + b * q)};
}

// Vertex grounds, held depths and levels raised to the ground where dry, of triangle e
// at the levels H.
void vertices(Array1<const double> H, Array2<const int> TRIAN, Array2<const int> TRIANZ,
              Array1<const double> Z, int e, double G[3], double D[3], double L[3]) {
  for (int k = 0; k < 3; ++k) {
    const int n = TRIAN(k + 1, e);
    G[k] = Z(NODO(k + 1, TRIANZ, TRIAN, e));
    D[k] = held_depth(H(n), G[k]);
    L[k] = D[k] > 0 ? H(n) : G[k];
  }
}

// Side m of a triangle joins its vertices I and J (the two other than m). Its coupling
// C is the linear element's -AREA grad N_i . grad N_j; where the angle at m is obtuse it
// is negative, would carry water from the lower vertex to the higher one, and is taken
// as 0 (the storage solve converges only on couplings that carry water downhill). UP is
// the vertex the water leaves at the levels L, DROP the fall along the side.
struct Side {
  int i, j, up;
  double c, drop;
};
Side side(int m, const double SHX[3], const double SHY[3], double AREA, const double D[3],
          const double L[3]) {
  Side sd;
  sd.i = (m + 1) % 3;
  sd.j = (m + 2) % 3;
  sd.c = -AREA * (SHX[sd.i] * SHX[sd.j] + SHY[sd.i] * SHY[sd.j]);
  if (sd.c < 0) sd.c = 0;
  sd.up = L[sd.i] > L[sd.j] ? sd.i : L[sd.i] < L[sd.j] ? sd.j : (D[sd.i] >= D[sd.j] ? sd.i : sd.j);
  sd.drop = std::fabs(L[sd.i] - L[sd.j]);
  return sd;
}

void shape(Array1<const double> X, Array1<const double> Y, Array2<const int> TRIAN, double AREA,
           int e, double SHX[3], double SHY[3]) {
  const double half = 0.5 / AREA;
  for (int k = 0; k < 3; ++k) {
    const int nb = TRIAN((k + 1) % 3 + 1, e), nc = TRIAN((k + 2) % 3 + 1, e);
    SHX[k] = (Y(nb) - Y(nc)) * half;
    SHY[k] = (X(nc) - X(nb)) * half;
  }
}

// Depth (m) every vertex of a triangle holds before the water its neighbours carry in
// counts in its speed. In thinner water friction sets the speed within a step; the
// inertia of faster water carried in there drains its vertices below their ground and
// the storage passes repeat, for no gain in the flow.
constexpr double CARRY_DEPTH = 0.03;

// The speed (MP, MQ) at depth AHEAD of the water triangle e holds by the end of the step:
// what it kept of its own, at (P0, Q0) and mean depth H, and what its neighbours' flow
// carried in across its sides, upwind, each at its own speed (at most the whole triangle
// replaced; across the boundary the water comes as the water here moves). Left at the kept
// water's speed where the carried water is not faster.
void carried_speed(const ModelState& s, int e, const double SHX[3], const double SHY[3], double h,
                   double ahead, double P0, double Q0, double& MP, double& MQ) {
  const int* across = s.held.across.data() + 3 * static_cast<size_t>(e - 1);
  double out = 0, in = 0, inP = 0, inQ = 0, inH = 0;  // shares of the triangle
  for (int m = 0; m < 3; ++m) {
    // side m, opposite vertex m, is -2 |AREA| grad N_m as its outward normal times its
    // length: water at unit discharge (P, Q) and depth d sweeps 2 DT (P, Q) . grad N_m / d
    // of the triangle's area in over the step
    const double leaving = -2 * (P0 * SHX[m] + Q0 * SHY[m]) * s.DT / h;
    if (leaving > 0) out += leaving;
    const int k = across[m];
    double Pk = P0, Qk = Q0, hk = h, entering = -leaving;
    if (k != 0) {
      hk = s.held.mean_depth[static_cast<size_t>(k - 1)];
      if (!(hk > H_DRY)) continue;
      Pk = s.PO(k);
      Qk = s.QO(k);
      entering = 2 * (Pk * SHX[m] + Qk * SHY[m]) * s.DT / hk;
    }
    if (entering > 0) {
      in += entering;
      inP += entering * Pk;
      inQ += entering * Qk;
      inH += entering * hk;
    }
  }
  const double kept = out < 1 ? 1 - out : 0.0, scale = in > 1 ? 1 / in : 1.0;
  const double mass = h * kept + inH * scale;
  if (!(mass > 0)) return;
  const double CP = ahead * (P0 * kept + inP * scale) / mass;
  const double CQ = ahead * (Q0 * kept + inQ * scale) / mass;
  if (CP * CP + CQ * CQ > MP * MP + MQ * MQ) MP = CP, MQ = CQ;
}

// The discharge (P, Q) the inertia of triangle e starts from, the last step's at first.
// D are its vertices' held depths at the start, N its roughness and SLOPE its water
// surface's gradient.
//
// Water keeps its speed, not its discharge: the speed of the water the triangle holds
// is taken at the depth it will stand at by the end of the step (at the last step's
// rates), and where the triangle holds CARRY_DEPTH at every vertex, that water includes
// what its neighbours carried in (carried_speed). Held at its own discharge, a rising
// flood and the water behind a front lag by the inertia of the water that came in at
// rest. The gain only ever hastens the triangle's own flow, along its own direction where
// it has one, and stops at the discharge friction lets the triangle convey at its
// gradient at no more than twice its depth.
void start_discharge(const ModelState& s, int e, const double D[3], const double SHX[3],
                     const double SHY[3], double n, double slope, double& P, double& Q) {
  const double h = (D[0] + D[1] + D[2]) / 3.0;
  if (!(h > H_DRY)) return;
  double ahead = 0;
  for (int k = 1; k <= 3; ++k) {
    const int v = s.TRIAN(k, e);
    ahead += held_depth(s.HO(v) + s.DT * s.DHDT(v), s.Z(NODO(k, s.TRIANZ, s.TRIAN, e)));
  }
  ahead /= 3;
  const double P0 = P, Q0 = Q, own = std::sqrt(P0 * P0 + Q0 * Q0);
  double MP = P0 * ahead / h, MQ = Q0 * ahead / h;
  if (std::min({D[0], D[1], D[2]}) >= CARRY_DEPTH &&
      s.held.mean_depth.size() == static_cast<size_t>(s.NE))
    carried_speed(s, e, SHX, SHY, h, ahead, P0, Q0, MP, MQ);
  const double moved = std::sqrt(MP * MP + MQ * MQ);
  if (!(moved > 0)) {
    P = Q = 0;
    return;
  }
  double p = moved;
  if (p > own && n > 0) {
    const double d = std::min(ahead, 2 * h);
    p = std::min(p, std::max(own, d * std::cbrt(d * d) * std::sqrt(slope) / n));
  }
  if (own > 0) {
    P = P0 * (p / own);
    Q = Q0 * (p / own);
  } else {
    P = MP * (p / moved);
    Q = MQ * (p / moved);
  }
}

}  // namespace

void element_law(const ModelState& s, int e, HeldTerms& T, double& ELEM, double& COSTX,
                 double& COSTY) {
  ELEM = COSTX = COSTY = 0;
  double G[3], D[3], L[3];
  vertices(s.HO, s.TRIAN, s.TRIANZ, s.Z, e, G, D, L);
  // a triangle dry in the last step too keeps its terms: nothing but its grounds
  const bool dry = !(D[0] > 0 || D[1] > 0 || D[2] > 0);
  if (dry && T.code == 2 && T.G[0] == G[0] && T.G[1] == G[1] && T.G[2] == G[2]) return;
  T = HeldTerms{};
  for (int k = 0; k < 3; ++k) T.G[k] = G[k];
  T.code = 2;
  if (dry) return;

  const double AREA = s.AREA(e);
  double SHX[3], SHY[3];
  shape(s.X, s.Y, s.TRIAN, AREA, e, SHX, SHY);
  double DHX = 0, DHY = 0, GX = 0;
  for (int k = 0; k < 3; ++k) {
    DHX += SHX[k] * L[k];
    DHY += SHY[k] * L[k];
    GX += s.DHDT(s.TRIAN(k + 1, e)) / 3.0;
  }
  const double n = s.MAN(s.TRIAN(4, e));
  const double slope = std::sqrt(DHX * DHX + DHY * DHY);
  double P = s.PO(e), Q = s.QO(e);
  start_discharge(s, e, D, SHX, SHY, n, slope, P, Q);
  const double p = std::sqrt(P * P + Q * Q);
  // rising water: larger conductances, explicit terms unchanged
  const double F =
      GX > 0 && s.COEFL != 0 ? 1 + s.COEFL * s.HMAX * GX / std::sqrt(P * P + Q * Q + 1e-8) : 1.0;

  // Each side conveys at its own depth. Over the step its discharge grows in proportion
  // to the depth at its upwind end (the secant through no water): exactly so where
  // inertia rules (a conductance g h DT), more slowly than friction has it (as h^(5/3)),
  // so that the part moved at the new depth is at least the part left at the start depth
  // and the step is stable for any DT; and a side never turns its discharge round as its
  // upwind vertex drains.
  double carry = 0;  // mean over the sides of A times the unenhanced conductance
  const double mean = (D[0] + D[1] + D[2]) / 3.0;
  double last_h = -1;  // over level water the sides share their depth, and their balance
  Balance bl{0, 0};
  for (int m = 0; m < 3; ++m) {
    const Side sd = side(m, SHX, SHY, AREA, D, L);
    double W;
    const double h = side_depth(D[sd.up], mean, sd.drop, W);
    T.UP[m] = sd.up;
    T.DUP[m] = D[sd.up];
    if (!(h > H_DRY)) continue;
    if (h != last_h) bl = balance(h, n, p, slope, s.DT);
    last_h = h;
    carry += bl.A * bl.ELEM / 3.0;
    ELEM += bl.ELEM * F / 3.0;
    if (sd.c == 0) continue;
    T.K[m] = bl.ELEM * F * sd.c;
    T.D[m] = T.K[m] * sd.drop * W / h;
    T.code = 1;
  }

  // Inertia: the last step's discharge carried over, explicitly. None where a vertex has
  // no side that conveys (water would be carried into or out of a vertex that passes none
  // on), and none out of a vertex that holds no water.
  for (int k = 0; k < 3; ++k)
    if (T.K[(k + 1) % 3] == 0 && T.K[(k + 2) % 3] == 0) carry = 0;
  COSTX = P * carry;
  COSTY = Q * carry;
  bool passes = true;
  for (int k = 0; k < 3; ++k) {
    T.E[k] = AREA * (SHX[k] * COSTX + SHY[k] * COSTY);
    if (T.E[k] < 0 && !(D[k] > 0)) passes = false;
  }
  if (!passes) T.E[0] = T.E[1] = T.E[2] = 0;
  if (T.E[0] != 0 || T.E[1] != 0 || T.E[2] != 0) T.code = 1;
}

}  // namespace tarn
