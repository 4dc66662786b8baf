// Nonsymmetric systems over the symmetric pattern, for the default scheme's step: the
// incomplete LU factor without fill-in and BiCGStab preconditioned by it.
//
// A matrix is stored as two arrays parallel to JA: AU holds the diagonal and the upper
// triangle by rows (COEF3's layout), AL the lower triangle transposed, AL(p) at the
// position p of row i and column j > i holding entry (j, i). The factor has the same
// layout: FU the upper factor with its diagonal, FL the unit lower one.
#pragma once

#include <cmath>
#include <vector>

#include "Array.h"
#include "Plan.h"
#include "Stop.h"

namespace tarn {

// FU, FL = the incomplete LU factor of (AU, AL) on the pattern. A zero or undefined pivot
// is replaced by 1 (the preconditioner is then poorer there, the solve is not wrong).
// Returns the number of pivots replaced.
int ilu0(int NN, Array1<const int> TOPOL, Array1<const int> JA, Array1<const double> AU,
         Array1<const double> AL, Array1<double> FU, Array1<double> FL);

// Lays the factor FU, FL out in PLAN's order for its sweeps: packed_sweeps (Plan.h) then
// gives X = (L U)^-1 V.
void ilu0_pack(const ProductPlan& PLAN, Array1<const int> TOPOL, Array1<const double> FU,
               Array1<const double> FL);

// Y = A X, rows shared out between threads; each row sums its lower entries by
// increasing column, then its diagonal, then its upper entries in storage order.
void full_product(const ProductPlan& PLAN, int NN, Array1<const int> TOPOL, Array1<const int> JA,
                  Array1<const double> AU, Array1<const double> AL, Array1<double> Y,
                  Array1<const double> X);

// Work vectors of BICGSTAB, sized for NN nodes once.
struct KrylovWork {
  std::vector<double> r, rhat, p, v, s, t, phat, shat;
  std::vector<double> partial;  // partial sums of the chunks of a loop
  void size_for(int NN);
};

// When a solve may stop: every |residual| within 1e-12, or, with ROW given (NN bounds),
// every |residual| within its row's bound and the sum of the residuals of the rows not
// LEFT_OUT (NN flags; every row when null) within SUM.
struct SolveTolerance {
  const double* row = nullptr;
  const unsigned char* left_out = nullptr;
  double sum = HUGE_VAL;
};

// Solves A X = B from the X given, preconditioned by the factor FU, FL, until the
// residual is within STOP or MAXIT iterations; returns the iterations (each two products).
// Writes the solver message on CON when it did not converge.
int BICGSTAB(const ProductPlan& PLAN, int NN, Array1<const int> TOPOL, Array1<const int> JA,
             Array1<const double> AU, Array1<const double> AL, Array1<const double> FU,
             Array1<const double> FL, Array1<double> X, Array1<const double> B, KrylovWork& W,
             LineSink& CON, const SolveTolerance& STOP = {});

}  // namespace tarn
