// The time loop both programs share: initial state, output interval, the steps with
// interpolated inflows and imposed levels, mass balance, records and node maxima.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ModelState.h"
#include "Stop.h"

namespace tarn {

constexpr double MASS_TOLERANCE = 1e-7;  // m3 per step, the least the balance allows

// Imbalance a step may show: MASS_TOLERANCE, or 4096 ulps of LEVEL_VOLUME (the volume
// under the new water surfaces measured from the datum, see stored_volume_change),
// whichever is larger. The solve resolves the levels to within a few ulps of the
// volumes its right-hand side holds, so round-off grows with the size of the study and
// the height of its water surfaces; measured, it stays below 250 ulps of LEVEL_VOLUME
// (300,000 nodes under 10 m of water at 1,500 m). A real fault (water fed to a node that
// no triangle stores it in, water made at a crest) is many orders above it.
double mass_tolerance(double LEVEL_VOLUME);

// The step's balance: true when |VDIR + VIN - DVOL| is within the tolerance above; a
// balance that is not a number fails.
bool mass_balance_holds(double VDIR, double VIN, double DVOL, double LEVEL_VOLUME);

// Volume that entered the mesh in the step just made: the point inflows VIN and, in a run
// with node sources, their volume (m3).
inline double entering_volume(const ModelState& s) {
  return s.node_source.empty() ? s.VIN : s.VIN + s.source_step;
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

// The adaptive step of a run: DT is the largest step. A step that held the wet front
// back, or nearly (the water at a newly wet vertex could have run a quarter of the way to
// its dry neighbour, or the water around it the whole way), is made again with half the
// step, or at once with the step that would not have, down to the smallest step DT / 2^k
// not below DT_MIN; after GROW_AFTER steps in which the front moved freely the step
// doubles, never beyond DT.
// The steps are DT / 2^k and part each step of the settings exactly, so that every step
// of the settings, and every record, ends at the time it ends at in a fixed run.
struct AdaptiveStep {
  bool on = false;
  double dt_min = 0;  // s; 0 or more than DT: DT / 64
  int grow_after = 16;
};

// Exponent k of the smallest step DT / 2^k of an adaptive run (0 to 30).
int smallest_step_level(double DT, double dt_min);

struct LoopActions {
  std::function<void(ModelState&)> before_step;  // at the start of step KSTEP
  // The driver's action after the records, at the end of step KSTEP (DT the settings'
  // step, step_taken the last step made).
  std::function<void(ModelState&)> per_step;
  // Fills s.node_source for the step that ends at TIME (DT long, HO its start levels);
  // optional.
  std::function<void(ModelState&)> sources;
  // An adaptive run: the steps, the driver's action after each step that ends inside a
  // step of the settings (DT and step_taken the step made, TIME its end), and the marks
  // of the state of the sources before a step that may be taken back, and its return.
  AdaptiveStep adaptive;
  std::function<void(ModelState&)> sub_step;
  std::function<void()> mark_sources, rewind_sources;
};

struct LoopStats {
  long long passes = 0;  // conjugate-gradient passes of all steps
  int max_passes = 0;
  double max_imbalance = 0;      // largest |VDIR + VIN - DVOL| (m3)
  long long storage_solves = 0;  // extra solves that settled the storage of crest vertices
  int max_storage_solves = 0;
  int front_held_steps = 0;  // steps in which the step held the wet front back
  double front_free_dt =
      std::numeric_limits<double>::infinity();  // largest step that would not (s)
  // The steps made: their number, those made again with a shorter step, the shortest and
  // longest, and the simulated time (s) spent in steps shorter than DT.
  long long steps = 0, rejected_steps = 0;
  double shortest_step = 0, longest_step = 0, time_below_dt = 0;
  bool adaptive = false;
  int smallest_level = 0;  // an adaptive run's smallest step: DT / 2^smallest_level
};

// The wet front moves at most one triangle per step: a triangle that is dry at the start
// of the step carries no water, whatever the levels around it. Looks, after the step, at
// every such triangle with a vertex u under water and a dry vertex v below the water
// surface at u: when water of the depth at u, running down to the ground at v at
// Manning's speed with the triangle's roughness, would have covered the distance within
// the step, v would have received water but could not. Returns true when that happened
// somewhere, and lowers FREE_DT to the step that would have let it move freely (distance
// over that speed).
// With SHARE below 1, water that could have covered that share of the distance counts.
// With BEHIND, a step in which the water that brought u its water (the triangles around
// u that held water at the start, at Manning's speed at their depth and gradient towards
// v) could have run the whole way to v also held the front back: the thin edge of a
// front moves with the water behind it.
bool front_held_back(const ModelState& s, double& FREE_DT, double SHARE = 1, bool behind = false);

// The end-of-run warning of a run whose front was held back, or an empty text:
// "Warning: the wet front was held back by the time step in 812 of 8640 steps; a step of
// 4 s or less would let it move freely." A HINT ends the sentence ("...freely; HINT.").
// An adaptive run's warning counts the steps held back at its smallest step, DT / 2^k.
std::string front_warning(const LoopStats& stats, int NSTEP, const std::string& hint = {},
                          double DT = 0);

// One step KSTEP (1..NSTEP) of the loop: before_step, then the phases below in their
// order with the driver's per_step before step_end. A failed mass balance stops the run.
void time_step(ModelState& s, LineSink& CON, const LoopActions& act, LoopStats& stats);

// The phases of a step, for the benchmarks that time them one by one.
// Steps 1-4: largest depth at the start, time, inflows, imposed depths; then the node
// sources of the step (act.sources).
void step_start(ModelState& s, const LoopActions& act);
// Step 5: SOLVE_STEP, its passes and storage solves counted in STATS.
void step_solve(ModelState& s, LineSink& CON, LoopStats& stats);
// Step 6: the mass balance (a failed one stops the run), then the front check.
void step_balance(ModelState& s, LoopStats& stats);
// Steps 7-12: the records of an output step, the section discharge, the node maxima.
void step_records(ModelState& s);
// Step 14: the new levels become the old.
void step_end(ModelState& s);

// Steps 1..NSTEP, each in the steps of ACT.adaptive when it is on.
LoopStats TIME_LOOP(ModelState& s, LineSink& CON, const LoopActions& act);

}  // namespace tarn
