// tarn run: runs a study as tarnrun does, with a progress bar, a summary at the end and
// exports written record by record.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "InFolder.h"
#include "Numbers.h"
#include "Scheme.h"
#include "Startup.h"
#include "batch_driver.h"
#include "commands.h"
#include "crs.h"
#include "observers.h"
#include "places.h"
#include "progress.h"
#include "rain_input.h"
#include "rain_source.h"
#include "rain_zones.h"
#include "record_sinks.h"
#include "results.h"
#include "results_fingerprint.h"
#include "summary.h"
#include "ugrid.h"

namespace tarn::tool {

namespace {

// Options of tarn run. An empty `ugrid` or `vtu` means that export is not written; an empty `rain`
// means a run without rain, and then the other rain options are refused.
struct RunOptions {
  std::string dir = ".";
  std::string ugrid, vtu;
  int epsg = 0;
  std::string start;  // --start as given
  bool ascii = false, quiet = false;
  std::string rain, rain_zones, losses, rain_variable;
  std::string scheme;  // empty: TARN_SCHEME's
  bool adaptive = false;
  double dt_min = 0;  // 0: DT / 64
};

// An empty path stays empty, so "not given" survives. Other paths are resolved against the current
// folder at the time of the call, before InFolder below moves the run into the study folder.
std::string absolute(const std::string& p) {
  return p.empty() ? p : std::filesystem::absolute(p).lexically_normal().string();
}

// Only the extension decides, case-sensitively: "rain.nc4" is a NetCDF grid, but "rain.Nc" is read
// as a CSV hyetograph.
bool netcdf_name(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".nc" || ext == ".nc4" || ext == ".NC";
}

// The rain of the run from its files, every one read and checked against the study's mesh
// before anything is written; empty without --rain.
std::unique_ptr<RainSource> rain_of(const RunOptions& o) {
  // Without --rain, any of the other rain options is an error rather than being silently ignored.
  if (o.rain.empty()) {
    if (!o.rain_zones.empty() || !o.losses.empty() || !o.rain_variable.empty())
      throw Stop(StopKind::Input, Channel::Messages,
                 " --rain-zones, --losses and --rain-variable need --rain FILE");
    return nullptr;
  }
  rain::LossTable losses;
  if (!o.losses.empty()) losses = rain::read_loss_table(o.losses);
  // A per-zone loss table needs zones. This is checked before the study's mesh is loaded.
  if (losses.by_zone && o.rain_zones.empty())
    throw Stop(StopKind::Input, Channel::Messages,
               " " + o.losses + ": losses per zone need --rain-zones");
  const results::Study study = results::load_study(o.dir);
  std::vector<double> cx, cy;  // triangle centroids
  const results::Mesh& m = study.mesh;
  // face_nodes holds three 1-based node numbers per triangle, hence the minus one. A triangle
  // whose nodes lie at x 0, 3 and 6 gets centroid x 3.
  for (int e = 0; e < m.faces; ++e) {
    double x = 0, y = 0;
    for (int k = 0; k < 3; ++k) {
      const size_t n = static_cast<size_t>(m.face_nodes[static_cast<size_t>(3 * e + k)] - 1);
      x += m.x[n];
      y += m.y[n];
    }
    cx.push_back(x / 3);
    cy.push_back(y / 3);
  }
  // Gridded rain takes its column for each triangle from its centroid, so zones and per-zone
  // losses are refused for it.
  if (netcdf_name(o.rain)) {
    if (!o.rain_zones.empty())
      throw Stop(StopKind::Input, Channel::Messages,
                 " " + o.rain + ": gridded rain takes no --rain-zones");
    if (losses.by_zone)
      throw Stop(StopKind::Input, Channel::Messages,
                 " " + o.losses + ": gridded rain has no zones; give losses per class");
    std::vector<int> column;
    RainSeries series = series_of(rain::read_rain_grid(o.rain, o.rain_variable), cx, cy, column);
    return std::make_unique<RainSource>(std::move(series), std::move(column), std::move(losses));
  }
  if (!o.rain_variable.empty())
    throw Stop(StopKind::Input, Channel::Messages,
               " --rain-variable names a variable of a NetCDF rain file, not of " + o.rain);
  RainSeries series = series_of(rain::read_hyetograph(o.rain));
  std::vector<int> column;
  if (!o.rain_zones.empty()) {
    column = columns_of_zones(series, o.rain, rain::zones_at(o.rain_zones, cx, cy), o.rain_zones);
  } else if (series.value.size() > 1) {
    throw Stop(StopKind::Input, Channel::Messages,
               " " + o.rain + ": " + std::to_string(series.value.size()) +
                   " intensity columns, one per zone: give the zones with --rain-zones");
  }
  return std::make_unique<RainSource>(std::move(series), std::move(column), std::move(losses));
}

int run_study(const RunOptions& o) {
  take_signals();  // the run stops at the next step and replaces nothing
  // --dt-min is refused on its own; the check uses 0 as "not given".
  if (o.dt_min != 0 && !o.adaptive)
    throw Stop(StopKind::Input, Channel::Messages,
               " --dt-min is the smallest step of --adaptive-step: give both");
  // refused before the run report is touched
  const Scheme scheme =
      o.scheme.empty() ? scheme_from_env() : scheme_from(o.scheme.c_str(), "--scheme");
  // These scheme and option checks all run before any file of the run is read or written.
  if (o.adaptive && scheme == Scheme::Classic)
    throw Stop(StopKind::Input, Channel::Messages,
               " --adaptive-step needs the default scheme: the classic scheme keeps the fixed "
               "step of its settings");
  if (!o.start.empty() && o.ugrid.empty())
    throw Stop(StopKind::Input, Channel::Messages,
               " --start dates the times of the UGRID file: it needs --ugrid FILE");
  ugrid::Options ugrid_options;
  ugrid_options.epsg = o.epsg;
  if (!o.start.empty()) ugrid_options.start = ugrid::parse_start(o.start);
  std::error_code ec;
  if (!std::filesystem::is_directory(o.dir, ec))
    throw Stop(StopKind::Input, Channel::Messages, " no study folder " + o.dir);
  // The run file's name is fixed: every study folder must hold mymodel.run.
  const std::string run_file =
      (std::filesystem::path(o.dir) / "mymodel.run").lexically_normal().string();
  if (!std::filesystem::exists(run_file, ec))
    throw Stop(StopKind::Input, Channel::Messages,
               " no study in " + o.dir + ": " + run_file + " is missing");
  // The rain files are read and checked before the progress bar and the sinks exist, so a bad rain
  // file stops the run before any output.
  const std::unique_ptr<RainSource> rain = rain_of(o);
  const Progress::Mode mode = Progress::mode_for(stdout, o.quiet);
  Progress progress(stdout, mode, "Simulating");
  StepProgress steps(progress);
  SummaryObserver summary;
  ObserverList observers;
  observers.add(summary);
  std::unique_ptr<RunObserver> ugrid, vtu;
  const std::string ugrid_path = absolute(o.ugrid), vtu_dir = absolute(o.vtu);
  std::vector<results::ExtraInput> extra;  // named in full: the run goes on in the study folder
  // Each rain input given is recorded by its role with its absolute path, for the fingerprint
  // written after a normal end.
  for (const auto& [role, path] :
       {std::pair{"rain", &o.rain}, std::pair{"rain-zones", &o.rain_zones},
        std::pair{"losses", &o.losses}})
    if (!path->empty()) extra.push_back({role, absolute(*path)});
  // After this line the code names the study as "." and "mymodel.run", so the command-line paths
  // were made absolute above.
  InFolder in(o.dir);  // the run file's names are relative to it
  if (!ugrid_path.empty()) {
    // The code is checked on its own first. Only a nonzero code is also checked against the mesh
    // coordinates and the study's first file.
    crs::check_epsg(o.epsg);
    if (o.epsg != 0) {
      const results::Study study = results::load_study(".");
      crs::check_epsg(o.epsg, study.mesh.x, study.mesh.y);
      check_epsg_of_mesh(o.epsg, study.files[0]);
    }
    // The sinks receive the rain source, which is null without --rain.
    ugrid = make_ugrid_sink(ugrid_path, ugrid_options, rain.get());
    observers.add(*ugrid);
  }
  if (!vtu_dir.empty()) {
    // VTU data is binary unless --ascii is given.
    vtu = make_vtu_sink(vtu_dir, !o.ascii, rain.get());
    observers.add(*vtu);
  }
  observers.add(steps);  // last: the bar reaches 100 % once everything is written

  RunHooks hooks;
  hooks.observer = &observers;
  hooks.console = &progress;
  hooks.progress_lines = false;
  // tarn's own words: the stages in English, nothing but faults and warnings when quiet,
  // the summary in place of tarnrun's end line, files named by their role
  hooks.lines = o.quiet ? RunLines{"", "", "", ""}
                        : RunLines{"Reading the study's files", "", "Writing the result files", ""};
  // Error lines go through the progress display to stderr rather than straight to the stream.
  hooks.error_line = [&progress](const std::string& text) { progress.note(stderr, text); };
  hooks.name_streams = false;
  hooks.whole_report = true;  // Ctrl-C leaves the earlier report
  // Rain fills the model state only when --rain was given; otherwise no source hook is set.
  if (rain) hooks.sources = [&rain](ModelState& s) { rain->fill(s); };
  hooks.scheme = scheme;
  hooks.adaptive.on = o.adaptive;
  hooks.adaptive.dt_min = o.dt_min;
  // The adaptive step can make a step again at half the size, so the rain source gets mark and
  // rewind hooks. These are set only when rain and --adaptive-step are both on.
  if (rain && o.adaptive) {
    hooks.mark_sources = [&rain] { rain->mark(); };
    hooks.rewind_sources = [&rain] { rain->rewind(); };
  }
  hooks.front_hint = o.adaptive ? "lower --dt-min to let it"
                                : "run with --adaptive-step to let the step follow the front";
  // capacities sized to the study: no limit but memory
  const Capacities caps = fit_capacities(Capacities::batch());
  const BatchRun run = run_batch(stdout, stderr, caps, "mymodel.run", hooks);
  if (rain) summary.set_rain(rain->rain_volume(), rain->loss_volume());
  // The summary's step line uses DT and the run's length NSTEP times DT.
  if (run.stats.adaptive)
    summary.set_steps(run.stats.steps,
                      "Adaptive step:     " + steps_line(run.stats, run.DT, run.NSTEP * run.DT));
  // The fingerprint and the summary follow only a normal end; any other status is returned
  // unchanged as the exit status.
  if (run.status == EXIT_NORMAL) results::write_fingerprint(".", extra);
  if (run.status == EXIT_NORMAL && !o.quiet)
    for (const std::string& l : summary_lines(summary.summary())) progress.line(l);
  return run.status;
}

}  // namespace

void add_run(CLI::App& app, int& status) {
  // Shared so the callback's copy keeps the options alive after add_run returns.
  auto o = std::make_shared<RunOptions>();
  CLI::App* cmd =
      app.add_subcommand("run", "run a study and write its result files (those of tarnrun)");
  add_study_dir(*cmd, o->dir);
  cmd->add_option("--ugrid", o->ugrid, "also write a UGRID NetCDF file, record by record");
  cmd->add_option("--vtu", o->vtu, "also write one VTU per record and a .pvd into this folder");
  cmd->add_option("--epsg", o->epsg, "coordinate reference system of the UGRID file (EPSG code)");
  cmd->add_option("--start", o->start, START_HELP);
  cmd->add_flag("--ascii", o->ascii, "VTU data as text instead of compressed binary");
  cmd->add_flag("-q,--quiet", o->quiet, "print nothing but faults and warnings");
  cmd->add_option(
      "--rain", o->rain,
      "rain on the mesh: a CSV hyetograph (time s, intensity mm/h; one column per zone) "
      "or a NetCDF rain grid (.nc)");
  cmd->add_option(
      "--rain-zones", o->rain_zones,
      "zone of each triangle by its centroid: a GeoTIFF of zone numbers or GeoJSON polygons "
      "with a \"zone\" property");
  cmd->add_option("--losses", o->losses, "loss table (CSV) per roughness class or per rain zone");
  cmd->add_option("--rain-variable", o->rain_variable,
                  "the rain-rate variable of a NetCDF rain grid");
  cmd->add_option(
         "--scheme", o->scheme,
         "default, or classic: the original arithmetic digit for digit, to re-run an archived "
         "study (default: TARN_SCHEME, else default)")
      ->check(CLI::IsMember({"default", "classic"}));
  cmd->add_flag("--adaptive-step", o->adaptive,
                "let the step follow the wet front: the settings' DT becomes the largest step, a "
                "step that held the front back is made again with half the step (default scheme)");
  cmd->add_option("--dt-min", o->dt_min,
                  "smallest step of --adaptive-step, s (default: DT / 64); the steps are DT / 2^k")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Accepts only finite values above 0, so "0", "-2", "inf" and "abc" are refused with
            // the message. CLI11 treats an empty returned string as valid.
            const std::optional<double> v = num::parse_double(text);
            return v && std::isfinite(*v) && *v > 0
                       ? std::string()
                       : "expected a step above 0 s, found \"" + text + "\"";
          },
          "S"));
  cmd->footer(
      "Exit status: 0 normal end, 1 stopped (a bad command line, bad input, a capacity),\n"
      "2 mass balance failed, 3 a result could not be written, 128+n interrupted by signal n\n"
      "(the earlier results and run report stay).\n"
      "While the run goes the UGRID file is FILE.part-XXXXXX, renamed to FILE at the end.\n"
      "Examples: in the repository's root after 'make demo'.\n"
      "  tarn run                       # the study in the current folder\n"
      "  tarn run examples/valley --quiet\n"
      "  tarn run examples/valley --adaptive-step   # the step follows the wet front\n"
      "  tarn run build/demo-run --ugrid flood.nc --start 2024-01-05T06:00 --vtu flood-vtu\n"
      "  tarn run examples/valley --rain examples/valley/storm-100y-6h.csv \\\n"
      "      --losses examples/valley/losses.csv\n"
      "See docs/rain.md for the rain and loss files.");
  // The run's own status, such as a mass-balance failure, becomes the command's status.
  cmd->callback([o, &status] { status = run_study(*o); });
}

}  // namespace tarn::tool
