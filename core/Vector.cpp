// Element velocity vectors: speed and direction of one triangle from its unit discharge.
#include "Vector.h"

#include <cmath>

namespace tarn {

// Writes VEC(e), the speed (m/s), and ANG(e), the direction in degrees clockwise from
// +y, from the unit discharge (P, Q) and the mean depth over the mesh vertices. A
// triangle whose mean depth is not positive gets 0 and 0.
void VETTORI(int e, double P, double Q, Array1<const double> HN, Array2<const int> TRIAN,
             Array1<double> ANG, Array1<double> VEC, Array1<const double> Z) {
  const int na = TRIAN(1, e);
  const int nb = TRIAN(2, e);
  const int nc = TRIAN(3, e);
  const double HM = ((HN(na) - Z(na)) + (HN(nb) - Z(nb)) + (HN(nc) - Z(nc))) / 3.0;
  if (!(HM > 0)) {  // dry, or not a number
    VEC(e) = 0.0;
    ANG(e) = 0.0;
    return;
  }
  const double U = P / HM;
  const double V = Q / HM;
  VEC(e) = std::sqrt(U * U + V * V);
  if (!(VEC(e) > 0)) {
    ANG(e) = 0.0;
    return;
  }
  const double K = DEG_PER_RAD;
  if (U > 0 && V > 0) {
    ANG(e) = std::atan(U / V) * K;
  } else if (U > 0 && V < 0) {
    ANG(e) = 180 - std::atan(std::fabs(U / V)) * K;
  } else if (U < 0 && V < 0) {
    ANG(e) = 180 + std::atan(U / V) * K;
  } else if (U < 0 && V > 0) {
    ANG(e) = 360 - std::atan(std::fabs(U / V)) * K;
  } else if (U > 0) {  // V == 0
    ANG(e) = 90;
  } else if (U < 0) {  // V == 0
    ANG(e) = 270;
  } else if (V > 0) {  // U == 0
    ANG(e) = 0;
  } else {  // U == 0, V < 0
    ANG(e) = 180;
  }
}

}  // namespace tarn
