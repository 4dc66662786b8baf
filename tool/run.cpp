// tarn run: runs a study as tarnrun does, with a progress bar, a summary at the end and
// exports written record by record.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BatchDriver.h"
#include "Commands.h"
#include "Crs.h"
#include "Observers.h"
#include "Progress.h"
#include "RecordSinks.h"
#include "Summary.h"

namespace tarn::tool {

namespace {

struct RunOptions {
  std::string dir = ".";
  std::string ugrid, vtu;
  int epsg = 0;
  bool ascii = false, quiet = false;
};

// The working folder for the length of a run: the run file's names are relative to it.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : back_(std::filesystem::current_path()) {
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (ec)
      throw Stop(StopKind::Input, Channel::Messages, " no study folder " + dir + ": " + ec.message());
  }
  ~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(back_, ec);
  }

 private:
  std::filesystem::path back_;
};

std::string absolute(const std::string& p) {
  return p.empty() ? p : std::filesystem::absolute(p).lexically_normal().string();
}

int run_study(const RunOptions& o) {
  take_signals();  // the run stops at the next step and replaces nothing
  std::error_code ec;
  if (!std::filesystem::is_directory(o.dir, ec))
    throw Stop(StopKind::Input, Channel::Messages, " no study folder " + o.dir);
  const std::string run_file = (std::filesystem::path(o.dir) / "mymodel.run").lexically_normal().string();
  if (!std::filesystem::exists(run_file, ec))
    throw Stop(StopKind::Input, Channel::Messages, " no study in " + o.dir + ": " + run_file + " is missing");
  const Progress::Mode mode = Progress::mode_for(stdout, o.quiet);
  Progress progress(stdout, mode, "Simulating");
  StepProgress steps(progress);
  SummaryObserver summary;
  ObserverList observers;
  observers.add(summary);
  std::unique_ptr<RunObserver> ugrid, vtu;
  const std::string ugrid_path = absolute(o.ugrid), vtu_dir = absolute(o.vtu);
  InFolder in(o.dir);
  if (!ugrid_path.empty()) {
    crs::check_epsg(o.epsg);
    ugrid = make_ugrid_sink(ugrid_path, o.epsg);
    observers.add(*ugrid);
  }
  if (!vtu_dir.empty()) {
    vtu = make_vtu_sink(vtu_dir, !o.ascii);
    observers.add(*vtu);
  }
  observers.add(steps);  // last: the bar reaches 100 % once everything is written

  RunHooks hooks;
  hooks.observer = &observers;
  hooks.console = &progress;
  hooks.progress_lines = false;
  const BatchRun run = run_batch(stdout, stderr, Capacities::batch(), "mymodel.run", hooks);
  if (run.status == EXIT_NORMAL && !o.quiet)
    for (const std::string& l : summary_lines(summary.summary())) progress.line(l);
  return run.status;
}

}  // namespace

void add_run(CLI::App& app, int& status) {
  auto o = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "run a study and write its result files (those of tarnrun)");
  add_study_dir(*cmd, o->dir);
  cmd->add_option("--ugrid", o->ugrid, "also write a UGRID NetCDF file, record by record");
  cmd->add_option("--vtu", o->vtu, "also write one VTU per record and a .pvd into this folder");
  cmd->add_option("--epsg", o->epsg, "coordinate reference system of the UGRID file (EPSG code)");
  cmd->add_flag("--ascii", o->ascii, "VTU data as text instead of compressed binary");
  cmd->add_flag("-q,--quiet", o->quiet, "no progress and no summary");
  cmd->footer(
      "Exit status: 0 normal end, 1 stopped (bad input, a capacity), 2 mass balance failed,\n"
      "3 a result could not be written, 128+n interrupted by signal n.\n"
      "While the run goes the UGRID file is FILE.part, renamed to FILE at the end.\n"
      "Examples:\n"
      "  tarn run                       # the study in the current folder\n"
      "  tarn run examples/valley --quiet\n"
      "  tarn run build/demo-run --ugrid flood.nc --vtu flood-vtu");
  cmd->callback([o, &status] { status = run_study(*o); });
}

}  // namespace tarn::tool
