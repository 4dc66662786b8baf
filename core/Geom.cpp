// Element geometry.
#include "Geom.h"

#include <string>

#include "FixedFormat.h"
#include "Stop.h"

namespace tarn {

void GEO(int NE, Array2<const int> TRIAN, Array1<double> IX, Array1<double> IY,
         Array1<const double> X, Array1<const double> Y, Array1<const double> Z, Array1<double> XG,
         Array1<double> YG, Array1<double> AREA) {
  for (int e = 1; e <= NE; ++e) {
    const int p1 = TRIAN(1, e), p2 = TRIAN(2, e), p3 = TRIAN(3, e);
    const double x1 = X(p1), x2 = X(p2), x3 = X(p3);
    const double y1 = Y(p1), y2 = Y(p2), y3 = Y(p3);
    const double z1 = Z(p1), z2 = Z(p2), z3 = Z(p3);
    XG(e) = (x1 + x2 + x3) / 3;
    YG(e) = (y1 + y2 + y3) / 3;
    AREA(e) = 0.5 * ((x2 * y3 - y2 * x3) - (x1 * y3 - y1 * x3) + x1 * y2 - y1 * x2);
    if (AREA(e) < 0) {
      throw Stop(StopKind::Geometry, {{Channel::Messages, list_line(" TRIANGOLO ", e, " ORARIO")},
                                      {Channel::Messages, list_line(AREA(e))}});
    }
    if (!(AREA(e) > 0)) {
      // zero (or undefined) area: the shape functions below would divide by it
      throw Stop(StopKind::Geometry, Channel::Messages,
                 " triangle " + std::to_string(e) + " has zero area: its vertices " +
                     std::to_string(p1) + " " + std::to_string(p2) + " " + std::to_string(p3) +
                     " lie on one line");
    }
    const double A = AREA(e);
    const double b1 = (y2 - y3) * 0.5 / A, b2 = (y3 - y1) * 0.5 / A, b3 = (y1 - y2) * 0.5 / A;
    const double c1 = (x3 - x2) * 0.5 / A, c2 = (x1 - x3) * 0.5 / A, c3 = (x2 - x1) * 0.5 / A;
    IX(e) = -(z1 * b1 + z2 * b2 + z3 * b3);
    IY(e) = -(z1 * c1 + z2 * c2 + z3 * c3);
  }
}

}  // namespace tarn
