// Element flow laws: FUNCT (state, conductances and explicit terms of one triangle at
// the start of the step) and DERI (water-surface gradient from the new levels).
#include "Funcs.h"

#include "Mesh.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

// Shape-function derivatives of vertex k and the level-weighted gradient sum over the
// three vertices; the vertex level is that of the mesh node, raised to the ground of
// its added node where that lies above.
inline void surface_gradient(Array1<const double> H, int e, Array2<const int> TRIAN,
                             Array2<const int> TRIANZ, int NN, Array1<const double> Z,
                             Array1<const double> X, Array1<const double> Y,
                             Array1<const double> AREA, Array1<double> SHX, Array1<double> SHY,
                             double& DHX, double& DHY) {
  DHX = 0.0;
  DHY = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const int kb = k % 3 + 1;
    const int kc = kb % 3 + 1;
    const int n = TRIAN(k, e);
    const int nb = TRIAN(kb, e);
    const int nc = TRIAN(kc, e);
    const int kz = NODO(k, TRIANZ, TRIAN, e);
    SHX(k) = (Y(nb) - Y(nc)) / AREA(e) * 0.5;
    SHY(k) = (X(nc) - X(nb)) / AREA(e) * 0.5;
    const double Hk = kz <= NN ? H(n) : std::max(H(n), Z(kz));
    DHX = DHX + SHX(k) * Hk;
    DHY = DHY + SHY(k) * Hk;
  }
}

}  // namespace

// Classifies triangle e (ICODE 1 wet, 2 dry, 3 wet with a vertex below its own ground)
// and, when wet, writes SHX, SHY, DHX, DHY from HO and entry e of ELEMX, ELEMY, COSTX,
// COSTY. A dry triangle writes nothing else and keeps its last wet coefficients.
void FUNCT(int& ICODE, Array1<const double> HO, int e, Array2<const int> TRIAN,
           Array2<const int> TRIANZ, Array1<const double> MAN, Array1<double> SHX,
           Array1<double> SHY, Array1<const double> X, Array1<const double> Y,
           Array1<const double> AREA, double& DHX, double& DHY, Array1<const double> PO,
           Array1<const double> QO, Array1<double> COSTX, Array1<double> COSTY, double DT,
           Array1<const double> Z, Array1<double> ELEMX, Array1<double> ELEMY, int NN,
           Array1<const double> DHDT, double COEFL, double HMAX) {
  // Mean depth; a vertex below the ground of its added node counts as dry.
  ICODE = 1;
  double HM = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const int n = TRIAN(k, e);
    const int kz = NODO(k, TRIANZ, TRIAN, e);
    double h;
    if (kz <= NN) {
      h = HO(n) - Z(n);  // may be negative
    } else if (HO(n) >= Z(kz)) {
      h = HO(n) - Z(kz);
    } else {
      ICODE = 3;
      h = 0.0;
    }
    HM = HM + h * 0.3333333333333333;
  }
  if (HM <= 0.001) {
    ICODE = 2;
    return;
  }

  // Manning friction of the old discharge.
  const double nM = MAN(TRIAN(4, e));
  const double P = PO(e);
  const double Q = QO(e);
  const double S = P * P + Q * Q;
  const double absq = S > 1e-20 ? std::sqrt(S) : 0.0;
  const double FR = absq * (nM * nM) / std::pow(HM, 3.3333332538604736);

  // Shape functions, gradient of the old levels, mean level rate.
  surface_gradient(HO, e, TRIAN, TRIANZ, NN, Z, X, Y, AREA, SHX, SHY, DHX, DHY);
  double GX = 0.0;
  for (int k = 1; k <= 3; ++k) GX = GX + DHDT(TRIAN(k, e)) / 3.0;

  // Semi-implicit momentum balance solved for the new discharge.
  const double A = 1 / (9.81 * HM * DT);
  ELEMX(e) = 1 / (A + FR);
  ELEMY(e) = ELEMX(e);
  COSTX(e) = P * ELEMX(e) / (9.81 * DT * HM);
  COSTY(e) = Q * ELEMY(e) / (9.81 * DT * HM);

  // Rising water: larger conductances, explicit terms unchanged.
  if (GX > 0) {
    const double F = 1 + COEFL * HMAX * GX / std::sqrt(P * P + Q * Q + 1e-8);
    ELEMX(e) = ELEMX(e) * F;
    ELEMY(e) = ELEMY(e) * F;
  }
}

// Water-surface gradient of triangle e from the new levels HN; writes SHX, SHY, DHX, DHY.
void DERI(Array1<const double> HN, int e, Array2<const int> TRIAN, Array1<double> SHX,
          Array1<double> SHY, double& DHX, double& DHY, Array1<const double> X,
          Array1<const double> Y, Array1<const double> AREA, Array2<const int> TRIANZ, int NN,
          Array1<const double> Z) {
  surface_gradient(HN, e, TRIAN, TRIANZ, NN, Z, X, Y, AREA, SHX, SHY, DHX, DHY);
}

}  // namespace tarn
