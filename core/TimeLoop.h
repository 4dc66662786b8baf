// The time loop both programs share: initial state, output interval, the steps with
// interpolated inflows and imposed levels, mass balance, records and node maxima.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "ModelState.h"
#include "Stop.h"

namespace tarn {

constexpr double MASS_TOLERANCE = 1e-7;  // m3 per step

// The mass balance of a step: |VDIR + VIN - DVOL| within the tolerance. An imbalance that
// is not a number fails.
inline bool mass_balance_holds(double VDIR, double VIN, double DVOL) {
  return std::fabs(VDIR + VIN - DVOL) <= MASS_TOLERANCE;
}

// Value of row i of a hydrograph table at TIME: linear between the first pair of points
// (j, j+1), j = 1..COUNT, that brackets TIME (zero-length intervals are skipped). A TIME
// outside the row's own points holds its first or last reachable value; a row without
// points gives 0.
double hydrograph(Array2<const double> T, Array2<const double> V, int i, int COUNT, int OWN,
                  double TIME);

// Output interval: sets NREC and NOUT from MODOUT, TMAX, NSTEP and NOUT as read. Rejects
// (with a message naming the settings file) settings that would need more than LREC - 1
// records or that give no usable interval.
void output_interval(ModelState& s, const std::string& settings_name);

// Initial state: NSTEP, TIME, IREC, levels, unit discharges, the section's triangles and
// the output interval. Rejects a time step that is not positive and a step count that
// does not fit.
void initial_state(ModelState& s, const std::string& settings_name);

struct LoopActions {
  std::function<void(ModelState&)> before_step;  // at the start of step KSTEP
  std::function<void(ModelState&)> per_step;     // the driver's action after the records
};

struct LoopStats {
  long long passes = 0;      // conjugate-gradient passes of all steps
  int max_passes = 0;
  double max_imbalance = 0;  // largest |VDIR + VIN - DVOL| (m3)
};

// One step KSTEP (1..NSTEP) of the loop. A failed mass balance stops the run.
void time_step(ModelState& s, LineSink& CON, const LoopActions& act, LoopStats& stats);

// Steps 1..NSTEP.
LoopStats TIME_LOOP(ModelState& s, LineSink& CON, const LoopActions& act);

}  // namespace tarn
