// The default scheme's element law: the discharge of a triangle over the step as a linear
// function of the new water levels, side by side, from the water the triangle holds.
#pragma once

#include "ModelState.h"

namespace tarn {

// The law of triangle e at the start of the step (levels HO, unit discharge PO, QO of
// the last step, rates DHDT, HMAX), into T (see HeldTerms). Also gives the triangle's
// own conductance and explicit terms at the mean depth of its sides (ELEM, COSTX, COSTY;
// all 0 for a dry triangle).
//
// The momentum balance is that of the classic law, inertia over the step and Manning
// friction, with three changes. The inertia starts from the last step's speed of the
// water at the depth it will stand at by the end of the step, with what its neighbours
// carried in across its sides where it holds 3 cm at every vertex, not from the last
// step's discharge (up to the discharge friction allows). Friction is taken on the discharge
// the step ends with at the start gradient (the positive root of the balance along the
// flow), not on the last step's: friction on the old discharge overshoots where friction
// rules (a thin sheet, a sheet just wetted with no discharge yet) and the discharge then
// swings from step to step; the steady state is the same. And the conveying depth at the
// upwind end of each side is implicit in the step through D: held at the start, the law
// moves water downslope explicitly, unstable once a step carries it further than a
// triangle.
void element_law(const ModelState& s, int e, HeldTerms& T, double& ELEM, double& COSTX,
                 double& COSTY);

}  // namespace tarn
