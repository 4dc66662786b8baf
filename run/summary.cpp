// Run summary.
#include "summary.h"

#include <cmath>

#include "Numbers.h"
#include "Step.h"
#include "progress.h"

namespace tarn {

void SummaryObserver::started(const ModelState& s) {
  start_ = std::chrono::steady_clock::now();
  sum_.held = s.scheme != Scheme::Classic;
  if (sum_.held) sum_.held_start = held_volume(s, s.HO);
}

void SummaryObserver::stepped(const ModelState& s, const BatchStats&) {
  add_volumes(s);
  sum_.steps = s.KSTEP;
}

// the volumes of the step just balanced
void SummaryObserver::add_volumes(const ModelState& s) {
  sum_.volume_in += s.VIN;
  sum_.volume_exchanged += s.VDIR;
  sum_.volume_stored += s.DVOL;
  sum_.source_volume += s.source_step;
  const double imbalance = std::fabs(s.VDIR + entering_volume(s) - s.DVOL);
  if (imbalance > sum_.max_imbalance) sum_.max_imbalance = imbalance;
}

void SummaryObserver::finished(const ModelState& s, const BatchStats& b) {
  sum_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (sum_.held) sum_.held_end = held_volume(s, s.HN);
  for (int r = 1; r <= s.IREC - 1; ++r) {
    const double t = r * s.DT * s.NOUT;
    if (r == 1 || s.QIN(r) > sum_.peak_inflow) {
      sum_.peak_inflow = s.QIN(r);
      sum_.peak_inflow_time = t;
    }
    if (r == 1 || std::fabs(s.QSECT(r)) > std::fabs(sum_.peak_section)) {
      sum_.peak_section = s.QSECT(r);
      sum_.peak_section_time = t;
    }
  }
  for (int i = 1; i <= s.NN; ++i)
    if (s.HGT(i) > sum_.max_depth) {
      sum_.max_depth = s.HGT(i);
      sum_.max_depth_node = i;
      sum_.max_depth_x = s.X(i);
      sum_.max_depth_y = s.Y(i);
    }
  for (int e = 1; e <= s.NE; ++e)
    if (b.IBAGN(e) == 1) sum_.flooded_area += std::fabs(s.AREA(e));
}

std::vector<std::string> summary_lines(const RunSummary& s) {
  using num::fixed;
  std::vector<std::string> out;
  const double rate = s.seconds > 0 ? s.steps / s.seconds : 0;
  out.push_back("Run time:          " + fixed(s.seconds, 2) + " s, " + num::integer(s.steps) +
                " steps, " + fixed(rate, 1) + " steps/s");
  if (!s.steps_made.empty()) out.push_back(s.steps_made);
  out.push_back("Peak inflow:       " + fixed(s.peak_inflow, 3) + " m3/s at " +
                fixed(s.peak_inflow_time, 0) + " s");
  out.push_back("Peak section Q:    " + fixed(s.peak_section, 3) + " m3/s at " +
                fixed(s.peak_section_time, 0) + " s");
  if (s.max_depth_node > 0)
    out.push_back("Largest depth:     " + fixed(s.max_depth, 3) + " m at node " +
                  num::integer(s.max_depth_node) + " (" + fixed(s.max_depth_x, 1) + ", " +
                  fixed(s.max_depth_y, 1) + ")");
  else
    out.push_back("Largest depth:     0.000 m (no node was wet)");
  out.push_back("Flooded area:      " + fixed(s.flooded_area / 1e4, 2) + " ha (" +
                fixed(s.flooded_area, 0) + " m2)");
  if (s.rain) {
    const double ratio = s.rain_volume > 0 ? (s.rain_volume - s.loss_volume) / s.rain_volume : 0;
    out.push_back("Rain:              " + fixed(s.rain_volume, 1) + " m3, losses " +
                  fixed(s.loss_volume, 1) + " m3, runoff ratio " + fixed(ratio, 3));
  }
  out.push_back(
      "Volume balance:    in " + fixed(s.volume_in, 1) + " m3, " +
      (s.rain ? "rain net of losses " + fixed(s.source_volume, 1) + " m3, " : std::string()) +
      "imposed levels " + fixed(s.volume_exchanged, 1) + " m3, " +
      (s.held
           ? "held " + fixed(s.held_end, 1) + " m3 (" + fixed(s.held_start, 1) + " m3 at the start)"
           : "stored " + fixed(s.volume_stored, 1) + " m3") +
      ", largest step imbalance " + num::scientific(s.max_imbalance, 2) + " m3");
  return out;
}

}  // namespace tarn
