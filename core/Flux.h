// Discharge through the control section.
#pragma once

#include "Array.h"

namespace tarn {

// Lists, once at start-up, the triangles with a vertex among the section nodes NS, in
// the order of the section nodes and then of the triangles, each once. EL must hold NE
// entries. Returns their number.
int SECTION_ELEMENTS(int NE, Array2<const int> TRIAN, Array1<const int> NS, int NNS,
                     Array1<int> EL);

// QS = flux of the section through the median-dual cell boundaries of its nodes, over
// the NEL triangles of EL. Nothing is done when NSEZ <= 0.
void IDROGRAMMI(Array1<const double> X, Array1<const double> Y, Array2<const int> TRIAN,
                Array1<const double> PO, Array1<const double> QO, int NSEZ, double& QS,
                Array1<const int> NS, int NNS, Array1<const int> EL, int NEL);

}  // namespace tarn
