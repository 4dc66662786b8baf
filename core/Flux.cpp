// Discharge through the control section.
#include "Flux.h"

#include <cmath>
#include <vector>

namespace tarn {

// Start-up only: lists in EL the triangles with a vertex among NS(1..NNS), by section
// node and then by triangle number, each once. Returns their number (at most NE).
int SECTION_ELEMENTS(int NE, Array2<const int> TRIAN, Array1<const int> NS, int NNS,
                     Array1<int> EL) {
  std::vector<char> listed(NE > 0 ? NE + 1 : 1, 0);
  int NEL = 0;
  for (int k = 1; k <= NNS; ++k) {
    for (int e = 1; e <= NE; ++e) {
      if (listed[e]) continue;
      for (int m = 1; m <= 3; ++m) {
        if (TRIAN(m, e) == NS(k)) {
          listed[e] = 1;
          EL(++NEL) = e;
          break;
        }
      }
    }
  }
  return NEL;
}

// QS = sum over the section nodes of PO |dy| - QO |dx| along the two segments (edge
// midpoint, centroid, edge midpoint) of the node's median-dual cell inside each of its
// triangles in EL(1..NEL). Leaves QS alone when NSEZ <= 0.
void IDROGRAMMI(Array1<const double> X, Array1<const double> Y, Array2<const int> TRIAN,
                Array1<const double> PO, Array1<const double> QO, int NSEZ, double& QS,
                Array1<const int> NS, int NNS, Array1<const int> EL, int NEL) {
  if (NSEZ <= 0) return;
  QS = 0.0;
  for (int k = 1; k <= NNS; ++k) {
    const int na = NS(k);
    double S = 0.0;
    for (int i = 1; i <= NEL; ++i) {
      const int e = EL(i);
      int m = 1;
      while (m <= 3 && TRIAN(m, e) != na) ++m;
      if (m > 3) continue;
      const int mb = m % 3 + 1;
      const int nb = TRIAN(mb, e);
      const int nc = TRIAN(mb % 3 + 1, e);
      const double xg = ((X(na) + X(nb)) + X(nc)) / 3.0;
      const double yg = ((Y(na) + Y(nb)) + Y(nc)) / 3.0;
      const double DX1 = std::fabs((X(na) + X(nb)) * 0.5 - xg);
      const double DY1 = std::fabs((Y(na) + Y(nb)) * 0.5 - yg);
      const double DX2 = std::fabs(xg - (X(na) + X(nc)) * 0.5);
      const double DY2 = std::fabs(yg - (Y(na) + Y(nc)) * 0.5);
      S = (S + (PO(e) * DY1 - QO(e) * DX1)) + (PO(e) * DY2 - QO(e) * DX2);
    }
    QS = QS + S;
  }
}

}  // namespace tarn
