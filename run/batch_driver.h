// The console driver: loads a study, runs the time loop with the per-triangle statistics,
// writes the results and reports. tarnrun is this driver alone; tarn run adds hooks.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "Capacities.h"
#include "StopStatus.h"
#include "TimeLoop.h"
#include "reports.h"

namespace tarn {

struct BatchRun {
  int status = EXIT_NORMAL;
  LoopStats stats;
  int NSTEP = 0, NN = 0, NE = 0;
  double DT = 0;  // the settings' step
};

// What a caller adds to a run. Every hook is optional; a run without any is tarnrun's.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // After the initial state, before the first step.
  virtual void started(const ModelState&) {}
  // After every step, once its statistics are updated; at an output step the record is
  // stored as record IREC - 1.
  virtual void stepped(const ModelState&, const BatchStats&) {}
  // After every step of an adaptive run that ends inside a step of the settings (DT and
  // step_taken the step made, TIME its end).
  virtual void sub_stepped(const ModelState&) {}
  // After the result files and the run report are in place. A Stop thrown here ends the
  // run with its status (the result files stay).
  virtual void finished(const ModelState&, const BatchStats&) {}
  // The run stopped before its end: whatever the observer wrote half-way goes.
  virtual void abandoned() {}
};

// The driver's own console lines as the run passes its stages, and its last line on ERR
// at a normal end; an empty one is not written. tarnrun's by default.
struct RunLines {
  std::string loading = " Caricamento dati....";
  std::string starting = " Inizio simulazione....";
  std::string writing = " Scrittura dei risultati...";
  std::string normal_end = "Normal program termination";
};

struct RunHooks {
  RunObserver* observer = nullptr;
  LineSink* console = nullptr;  // console lines (default: OUT, flushed line by line)
  bool progress_lines = true;   // the " Simulating: ..." lines on the console
  RunLines lines;
  // The lines for ERR (a warning, why the run stopped, the normal end); default: to ERR.
  std::function<void(const std::string&)> error_line;
  // Messages name a file by its role and stream (tarnrun), or by its role alone.
  bool name_streams = true;
  // The run report goes to a temporary file, renamed into place when the run ends and
  // dropped when a signal stops it, so that an interrupted run leaves the earlier report;
  // else it is written in place as the run goes (tarnrun).
  bool whole_report = false;
  // Fills the node sources of each step (rain); none when empty (see LoopActions::sources).
  std::function<void(ModelState&)> sources;
  // The scheme of the run; without it, TARN_SCHEME's.
  std::optional<Scheme> scheme;
  // An adaptive step (default scheme only), and the marks of the sources' state before a
  // step that may be made again (see LoopActions).
  AdaptiveStep adaptive;
  std::function<void()> mark_sources, rewind_sources;
  // Ends the held-front warning ("...freely; HINT.").
  std::string front_hint;
};

// The steps of an adaptive run as one line of the run report and the summary:
// "812 (203 made again shorter), shortest 0.3125 s, longest 20 s, mean 4.433 s;
// 61.2 % of the time below 20 s".
std::string steps_line(const LoopStats& stats, double DT, double TMAX_RUN);

// Stops as the run would when its report REPORT cannot be written: a folder, a file or a
// folder without write permission (" cannot open the run report REPORT (stream 1): why",
// without the stream unless NAME_STREAMS). Writes nothing.
void check_report_target(const std::string& REPORT, bool name_streams);

// Runs the study named in RUNFILE (relative names resolve against the working
// directory). Console lines go to OUT, the final message to ERR.
BatchRun run_batch(std::FILE* out, std::FILE* err, const Capacities& caps = Capacities::batch(),
                   const std::string& RUNFILE = "mymodel.run", const RunHooks& hooks = {});

}  // namespace tarn
