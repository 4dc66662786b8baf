// The summary printed at the end of a run: run time and speed, peak inflow and section
// discharge, the largest depth and where, the flooded area and the volume balance.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "batch_driver.h"

namespace tarn {

struct RunSummary {
  double seconds = 0;  // wall-clock run time (s)
  long long steps = 0;
  std::string steps_made;                          // an adaptive run's steps (steps_line)
  double peak_inflow = 0, peak_inflow_time = 0;    // largest recorded total inflow (m3/s, s)
  double peak_section = 0, peak_section_time = 0;  // largest recorded |section discharge|
  double max_depth = 0;                            // largest node depth of the run (m)
  int max_depth_node = 0;                          // 0 when no node was ever wet
  double max_depth_x = 0, max_depth_y = 0;
  double flooded_area = 0;      // area of the triangles wet at least once (m2)
  double volume_in = 0;         // inflow volume (m3)
  double volume_exchanged = 0;  // volume through the imposed-level nodes (m3, + into the mesh)
  double volume_stored = 0;     // change of stored volume (m3)
  // Default scheme: the volume held on the ground at the start and at the end (m3), never
  // negative; the classic scheme's summary gives the change of its stored volume instead.
  bool held = false;
  double held_start = 0, held_end = 0;
  double max_imbalance = 0;  // largest step imbalance (m3)
  // Rain (tarn run --rain): fallen, lost, and net of losses entering the mesh (m3).
  bool rain = false;
  double rain_volume = 0, loss_volume = 0, source_volume = 0;
};

// Collects the summary while a run goes.
class SummaryObserver : public RunObserver {
 public:
  void started(const ModelState& s) override;
  void stepped(const ModelState& s, const BatchStats& b) override;
  void sub_stepped(const ModelState& s) override { add_volumes(s); }
  void finished(const ModelState& s, const BatchStats& b) override;
  const RunSummary& summary() const { return sum_; }
  // The rain and losses of a run with rain (m3).
  void set_rain(double rain_volume, double loss_volume) {
    sum_.rain = true;
    sum_.rain_volume = rain_volume;
    sum_.loss_volume = loss_volume;
  }
  // The steps of an adaptive run.
  void set_steps(long long steps, const std::string& line) {
    sum_.steps = steps;
    sum_.steps_made = line;
  }

 private:
  void add_volumes(const ModelState& s);
  RunSummary sum_;
  std::chrono::steady_clock::time_point start_;
};

// The summary as lines of text (numbers in the C conventions).
std::vector<std::string> summary_lines(const RunSummary& s);

}  // namespace tarn
