// tarn ensemble: many scenarios of one study. prepare writes one study folder per row of
// a scenario table, run runs them here, through GNU parallel or as a Slurm job array,
// collect writes the summary and the envelope (UGRID and PNG maps).
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Numbers.h"
#include "Stop.h"
#include "commands.h"
#include "crs.h"
#include "ensemble.h"
#include "pictures.h"
#include "places.h"
#include "png.h"
#include "report.h"
#include "ugrid.h"

namespace tarn::tool {

namespace {

struct EnsembleCommand {
  std::string base, table, dir;
  std::string engine = "local";
  int jobs = 2;
  std::vector<std::string> sbatch, sshlogin;
  int epsg = 0;
  double north = 0;
  std::string classes;
  std::string size = "A4";
  bool no_hillshade = false;
  bool report = false;
  int index = 0;
  bool quiet = false;
};

[[noreturn]] void bad(const std::string& text) {
  throw Stop(StopKind::Input, Channel::Messages, " " + text);
}

// This program's own path: the members run with the same tarn.
std::string self_path() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) bad("cannot find the path of this tarn program (/proc/self/exe)");
  return std::string(buf, static_cast<size_t>(n));
}

int run(const EnsembleCommand& o) {
  ensemble::RunOptions r;
  if (o.engine == "local")
    r.engine = ensemble::Engine::Local;
  else if (o.engine == "parallel")
    r.engine = ensemble::Engine::Parallel;
  else if (o.engine == "slurm")
    r.engine = ensemble::Engine::Slurm;
  else
    bad("--engine " + o.engine + ": expected slurm, parallel or local");
  if (o.jobs < 1)
    bad("--jobs " + std::to_string(o.jobs) + ": expected 1 or more members at a time");
  if (!o.sshlogin.empty() && r.engine != ensemble::Engine::Parallel)
    bad("--sshlogin goes with --engine parallel");
  if (!o.sbatch.empty() && r.engine != ensemble::Engine::Slurm)
    bad("--sbatch goes with --engine slurm");
  r.jobs = o.jobs;
  r.sbatch_args = o.sbatch;
  r.sshlogins = o.sshlogin;
  r.tarn = self_path();
  const ensemble::Ensemble e = ensemble::open(o.dir);
  take_signals();  // a signal stops the members in hand (or cancels the Slurm job) and ends the run
  const ensemble::RunReport rep = ensemble::run(e, r, stdout);
  if (rep.failed.empty()) return 0;
  std::string names;
  for (size_t k : rep.failed) names += (names.empty() ? "" : ", ") + e.members[k];
  std::fprintf(stderr, "tarn: %zu member%s failed: %s\n", rep.failed.size(),
               rep.failed.size() == 1 ? "" : "s", names.c_str());
  return 1;
}

// One member, for the engines: by its line in members.txt, or by SLURM_ARRAY_TASK_ID.
int task(const EnsembleCommand& o) {
  const ensemble::Ensemble e = ensemble::open(o.dir);
  int k = o.index;
  if (k == 0) {
    const char* id = std::getenv("SLURM_ARRAY_TASK_ID");
    if (!id) bad("tarn ensemble task: give the member's number or set SLURM_ARRAY_TASK_ID");
    k = std::atoi(id);
  }
  if (k < 1 || k > static_cast<int>(e.members.size()))
    bad("member number " + std::to_string(k) + ": expected 1 to " +
        std::to_string(e.members.size()));
  take_signals();  // passed on to the member's run, whose status is then written
  return ensemble::run_member(e, static_cast<size_t>(k - 1), self_path());
}

int collect(const EnsembleCommand& o) {
  namespace fs = std::filesystem;
  const plot::ClassBounds bounds =
      o.classes.empty() ? plot::ClassBounds() : plot::with_classes({}, o.classes);
  const plot::Page page = plot::parse_size(o.size);
  const ensemble::Ensemble e = ensemble::open(o.dir);
  const ensemble::Collected c = ensemble::collect(e);
  crs::check_epsg(o.epsg, c.study.mesh.x, c.study.mesh.y);
  check_epsg_of_mesh(o.epsg, c.study.files[0]);
  std::vector<std::string> written;
  auto out = [&](const std::string& name) {
    written.push_back((fs::path(e.dir) / name).string());
    return written.back();
  };
  ensemble::write_summary(out("summary.csv"), c);
  if (ugrid::available()) ensemble::write_envelope_ugrid(out("envelope.nc"), c, o.epsg);
  if (plot::pictures_available()) {
    const plot::PictureSession session;
    const std::string n = std::to_string(c.ok);
    std::vector<plot::Map> maps;
    auto map_png = [&](const std::string& name, plot::Map m) {
      m.north = o.north;
      m.page = page;
      if (o.epsg != 0) m.block.crs = "EPSG:" + std::to_string(o.epsg);
      if (o.no_hillshade) m.shade.clear();
      m.block.record = "over " + n + " members";
      const plot::Layout l = plot::layout(m);
      plot::save_png(out(name), l.width, l.height,
                     [&](maps::Graphics& G) { plot::draw_map(G, m); });
      maps.push_back(m);
    };
    map_png("envelope-maxdepth.png",
            plot::envelope_map(c.study, c.max_depth, "Largest maximum depth of " + n + " members",
                               bounds));
    map_png("envelope-meandepth.png",
            plot::envelope_map(c.study, c.mean_depth, "Mean maximum depth of " + n + " members",
                               bounds));
    map_png("envelope-probability.png", plot::probability_map(c.study, c.probability, c.ok));
    if (o.report) {
      std::vector<std::vector<std::string>> rows;
      for (const ensemble::MemberSummary& m : c.members)
        rows.push_back({m.name, m.status, m.ok ? num::fixed(m.peak_inflow, 3) : "",
                        m.ok ? num::fixed(m.peak_section, 3) : "",
                        m.ok ? num::fixed(m.max_depth, 3) : "",
                        m.ok ? num::fixed(m.flooded_area / 10000, 2) : ""});
      plot::write_ensemble_report(out("report.pdf"),
                                  "Ensemble of " + std::to_string(c.members.size()) + " members",
                                  {"member", "status", "peak inflow (m3/s)", "peak section (m3/s)",
                                   "largest depth (m)", "flooded area (ha)"},
                                  rows, maps);
    }
  }
  if (!o.quiet)
    for (const std::string& w : written) std::printf("%s\n", w.c_str());
  std::fflush(stdout);
  const int missing = static_cast<int>(c.members.size()) - c.ok;
  if (missing == 0) return 0;
  std::string names;
  for (const ensemble::MemberSummary& m : c.members)
    if (!m.ok) names += (names.empty() ? "" : ", ") + m.name;
  std::fprintf(stderr,
               "tarn: %d of %zu members have no results (%s): the envelope is over the other %d\n",
               missing, c.members.size(), names.c_str(), c.ok);
  return 1;
}

}  // namespace

void add_ensemble(CLI::App& app, int& status) {
  auto o = std::make_shared<EnsembleCommand>();
  CLI::App* ens = app.add_subcommand(
      "ensemble",
      "many scenarios of one study: prepare, run (Slurm, GNU parallel or here), collect");
  ens->require_subcommand(1);
  ens->footer(
      "On a cluster the ensemble folder must be on a filesystem every node sees (shared\n"
      "scratch, NFS, Lustre...): the members are written, run and collected there.\n"
      "Examples: in the repository's root, on a cluster whose shared scratch is /scratch.\n"
      "  tarn ensemble prepare examples/valley examples/valley/ensemble.csv "
      "/scratch/$USER/valley-ens\n"
      "  tarn ensemble run /scratch/$USER/valley-ens --engine slurm --jobs 40 "
      "--sbatch=--partition=compute\n"
      "  tarn ensemble run /scratch/$USER/valley-ens --engine local --jobs 4   # on this machine\n"
      "  tarn ensemble collect /scratch/$USER/valley-ens");

  CLI::App* prep =
      ens->add_subcommand("prepare", "write one study folder per row of a scenario table");
  prep->add_option("BASE", o->base, "the study folder the members start from")->required();
  prep->add_option("TABLE", o->table, "the scenario table (CSV)")->required();
  prep->add_option("OUT", o->dir, "the ensemble folder to create (new or empty)")->required();
  prep->footer(
      "The table has a header and one row per member. Columns: member (optional, first: the\n"
      "member's name and folder; default m001, m002 ...), man.N (roughness coefficient of\n"
      "class N), inflow.G (factor on the discharges of inflow group G), stage.G (metres\n"
      "added to the imposed depths of stage group G), DT (time step, s), duration (s).\n"
      "An empty cell keeps the study's value. Example:\n"
      "  member,man.1,inflow.1,stage.1\n"
      "  base,,,\n"
      "  rough,0.05,1.2,0.3");
  prep->callback([o, &status] {
    const ensemble::Ensemble e = ensemble::prepare(o->base, o->table, o->dir);
    std::printf("%zu members in %s\n", e.members.size(), e.dir.c_str());
    status = 0;
  });

  CLI::App* run_cmd = ens->add_subcommand("run", "run the members that have no results yet");
  run_cmd->add_option("DIR", o->dir, "the ensemble folder")->required();
  run_cmd->add_option("--engine", o->engine, "slurm, parallel or local (default: local)");
  run_cmd->add_option("-j,--jobs", o->jobs, "members at a time (default: 2)");
  run_cmd
      ->add_option("--sbatch", o->sbatch,
                   "an option for sbatch, e.g. --sbatch=--partition=compute; repeatable")
      ->allow_extra_args(false);
  run_cmd
      ->add_option("--sshlogin", o->sshlogin,
                   "a machine for GNU parallel (its --sshlogin); repeatable")
      ->allow_extra_args(false);
  run_cmd->footer(
      "slurm: one job array, sbatch --wait --array=...%JOBS, each task running one member;\n"
      "parallel: GNU parallel with a job log in DIR/logs; local: JOBS runs of tarn at a time.\n"
      "Each member runs `tarn run --quiet` in its folder (output in its run.log). Members\n"
      "whose results are whole are skipped, so running again resumes. The ensemble folder\n"
      "must be on a filesystem every node sees. Exit status 1 when a member failed; the\n"
      "failed members are named.\n"
      "Examples: ens written by tarn ensemble prepare; node1 and node2 reached by ssh.\n"
      "  tarn ensemble run ens --engine slurm --jobs 40 --sbatch=--partition=compute "
      "--sbatch=--time=02:00:00\n"
      "  tarn ensemble run ens --engine parallel --jobs 8 --sshlogin 8/node1 --sshlogin 8/node2");
  run_cmd->callback([o, &status] { status = run(*o); });

  CLI::App* col =
      ens->add_subcommand("collect", "summary of the members and the envelope of their results");
  col->add_option("DIR", o->dir, "the ensemble folder")->required();
  col->add_option("--epsg", o->epsg, "coordinate reference system of the UGRID file (EPSG code)");
  col->add_option("--north", o->north,
                  "direction of north on the maps, degrees clockwise from +y (default: 0)");
  col->add_option("--classes", o->classes, CLASSES_HELP);
  col->add_option("--size", o->size, SIZE_HELP);
  col->add_flag("--no-hillshade", o->no_hillshade, HILLSHADE_HELP);
  col->add_flag("--report", o->report,
                "also report.pdf: a table of the members, the envelope and the probability map");
  col->add_flag("-q,--quiet", o->quiet, "do not list the files written");
  col->footer(
      "Writes into DIR: summary.csv (per member: status, run time, peak inflow, peak section\n"
      "discharge, largest depth, flooded area), envelope.nc (per node the largest and the\n"
      "mean of the members' maximum depths, per triangle the fraction of the members in\n"
      "which it floods), envelope-maxdepth.png, envelope-meandepth.png and\n"
      "envelope-probability.png. Exit status 1 when a member has no results (the envelope\n"
      "is over the others).");
  col->callback([o, &status] { status = collect(*o); });

  CLI::App* t = ens->add_subcommand("task", "run one member (used by the engines)");
  t->group("");  // hidden
  t->add_option("DIR", o->dir, "the ensemble folder")->required();
  t->add_option("N", o->index, "the member's line in members.txt (default: SLURM_ARRAY_TASK_ID)");
  t->callback([o, &status] { status = task(*o); });
}

}  // namespace tarn::tool
