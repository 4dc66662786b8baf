// Element geometry: centroids, signed areas, ground slopes; the orientation check.
#pragma once

#include "Array.h"

namespace tarn {

// For triangles 1..NE: XG, YG, AREA, IX, IY from the mesh vertices. A clockwise
// triangle stops the run with " TRIANGOLO ", its number, " ORARIO" and its area; a
// triangle of zero area stops it with a message naming the triangle and its vertices.
void GEO(int NE, Array2<const int> TRIAN, Array1<double> IX, Array1<double> IY,
         Array1<const double> X, Array1<const double> Y, Array1<const double> Z, Array1<double> XG,
         Array1<double> YG, Array1<double> AREA);

}  // namespace tarn
