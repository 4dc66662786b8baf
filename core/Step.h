// One time step of the flow solver: assembly over the pattern, imposed levels, solution,
// discharge and rate updates, residuals.
#pragma once

#include "Array.h"
#include "ModelState.h"
#include "Stop.h"

namespace tarn {

// A vertex takes part in storage when it stands on its mesh node (m == n) or when the
// level of its mesh node reaches the ground of its added node; a comparison that cannot
// be decided counts as wet.
inline bool wet_vertex(int n, int m, double level, double ground) {
  return m == n || !(level < ground);
}

// Steps 1-3: clears COEF3, RES, BOT; element laws of every triangle, lumped storage of
// the wet vertices, stiffness of wet elements, explicit discharge of partly wet ones;
// point inflows.
void ASSEMBLE(ModelState& s);
// Step 4: saves the diagonal and right-hand side of every imposed row, then pins them.
void IMPOSE_LEVELS(ModelState& s);
// Steps 7-8: PO, QO from the new gradient of every triangle; DHDT.
void UPDATE_DISCHARGES(ModelState& s);
// Steps 9-10: restores the imposed rows; RES = COEF3 * HN - TENOTI.
void RESIDUALS(ModelState& s);

// The whole step from HO to HN, PO, QO, DHDT, RES. Returns the solver's passes.
int SOLVE_STEP(ModelState& s, LineSink& CON);

}  // namespace tarn
