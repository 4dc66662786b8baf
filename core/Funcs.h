// Element flow laws: FUNCT (wet/dry state, conductances and explicit terms of one
// triangle from the levels at the start of the step) and DERI (water-surface gradient
// from the new levels).
#pragma once

#include "Array.h"

namespace tarn {

void FUNCT(int& ICODE, Array1<const double> HO, int e, Array2<const int> TRIAN,
           Array2<const int> TRIANZ, Array1<const double> MAN, Array1<double> SHX,
           Array1<double> SHY, Array1<const double> X, Array1<const double> Y,
           Array1<const double> AREA, double& DHX, double& DHY, Array1<const double> PO,
           Array1<const double> QO, Array1<double> COSTX, Array1<double> COSTY, double DT,
           Array1<const double> Z, Array1<double> ELEMX, Array1<double> ELEMY, int NN,
           Array1<const double> DHDT, double COEFL, double HMAX);

void DERI(Array1<const double> HN, int e, Array2<const int> TRIAN, Array1<double> SHX,
          Array1<double> SHY, double& DHX, double& DHY, Array1<const double> X,
          Array1<const double> Y, Array1<const double> AREA, Array2<const int> TRIANZ, int NN,
          Array1<const double> Z);

}  // namespace tarn
