// Ensembles: many scenarios of one study. An ensemble folder holds members.txt (the
// member names, one a line, in the table's order), scenarios.csv (the table it was
// prepared from), logs/ (the engines' logs) and one study folder per member, whose
// results are written beside its inputs. A member is done when its status file
// (member-status.txt) says it ended normally and every result file it names exists.
#pragma once

#include <string>
#include <vector>

#include "results.h"

namespace tarn::ensemble {

// A member's options of `tarn run` beyond --quiet, one argument a line (from its row of
// the scenario table); absent when it has none.
inline constexpr const char* RUN_OPTIONS_FILE = "run-options.txt";

struct Ensemble {
  std::string dir;                   // absolute
  std::vector<std::string> members;  // names, which are also the folder names
  std::string member_dir(size_t k) const { return dir + "/" + members[k]; }
  std::string logs() const { return dir + "/logs"; }
};

// Writes one study folder per row of TABLE from the study in BASE into OUT (which must
// not exist or be empty); nothing is written when a row or the study is refused.
// Returns the ensemble.
Ensemble prepare(const std::string& base, const std::string& table, const std::string& out);

// The ensemble prepared in DIR. A Stop when DIR holds none.
Ensemble open(const std::string& dir);

// How a member's last run ended.
struct Status {
  bool ran = false;    // a status file exists
  int status = -1;     // tarn run's exit status
  double seconds = 0;  // wall-clock time of the run (s)
};
Status read_status(const std::string& member_dir);
// Ended normally, every result file is there, and its inputs have not changed since.
bool done(const std::string& member_dir);

// Runs member K (0-based) with `TARN run --quiet` and its run options in its folder, its
// output in run.log,
// and writes its status file; returns the exit status.
int run_member(const Ensemble& e, size_t k, const std::string& tarn);

enum class Engine { Local, Parallel, Slurm };

struct RunOptions {
  Engine engine = Engine::Local;
  int jobs = 2;                          // members at a time
  std::vector<std::string> sbatch_args;  // passed to sbatch as given
  std::vector<std::string> sshlogins;    // GNU parallel --sshlogin
  std::string tarn;                      // path of the tarn program the members run with
};

// What a run of the ensemble did.
struct RunReport {
  std::vector<size_t> skipped;  // already done
  std::vector<size_t> ran, failed;
};

// Runs the members that are not done on the engine; lines about what happens go to OUT.
RunReport run(const Ensemble& e, const RunOptions& o, std::FILE* out);

// A member as the summary shows it.
struct MemberSummary {
  std::string name, status;  // "ok", "failed (status N)", "not run"
  bool ok = false;
  double seconds = 0, peak_inflow = 0, peak_section = 0, max_depth = 0, flooded_area = 0;
};

// The summary and the envelope over the members that ended normally.
struct Collected {
  std::vector<MemberSummary> members;
  int ok = 0;
  results::Study study;             // the first member that ended normally (its mesh)
  std::vector<double> max_depth;    // (nodes) largest maximum depth over the members (m)
  std::vector<double> mean_depth;   // (nodes) mean of the maximum depths (m)
  std::vector<double> probability;  // (faces) fraction of the members in which it floods
  // The scenario table's value columns and each member's cells (empty: the study's value),
  // from the scenarios.csv kept in the ensemble folder; empty when it is not there.
  std::vector<std::string> scenario_columns;
  std::vector<std::vector<std::string>> scenario_cells;  // (members) (columns)
};

// Reads every member's results. A Stop when no member has any.
Collected collect(const Ensemble& e);
void write_summary(const std::string& path, const Collected& c);
// Writes the envelope as a UGRID file (a build without netCDF stops with what to install).
void write_envelope_ugrid(const std::string& path, const Collected& c, int epsg);

}  // namespace tarn::ensemble
