// tarn ensemble end to end: members written from a table, run on a one-node Slurm cluster,
// through GNU parallel and here, resumed, and collected.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ensemble.h"
#include "png.h"
#include "results.h"
#include "study_inputs.h"
#include "study_writer.h"
#include "support/Child.h"
#include "support/TestFiles.h"
#include "ugrid.h"

using namespace tarn;
using namespace tarn::test;
namespace fs = std::filesystem;

namespace {

const std::string kRegression = TARN_SOURCE_DIR "/tests/batch/regression";
const char* const kResults[] = {"depths.out", "maxdepth.out",   "discharge.out", "velocity.out",
                                "hvmax.out",  "inundation.out", "wettimes.out",  "report.txt"};

using Outcome = ShellOutcome;
Outcome tarn_cmd(const ScratchDir& d, const std::string& args) {
  return shell(d, "'" TARN_PATH "' " + args);
}

// The text with the 19-character time stamps of the reports' calculation start and end
// lines blanked.
std::string without_stamps(std::string text) {
  for (const char* label : {"Calculation start : ", "Calculation end   : "})
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
      text.replace(at + 20, std::min<size_t>(19, text.size() - std::min(text.size(), at + 20)), 19,
                   '#');
  return text;
}

// Every result file of member folders A and B holds the same bytes, time stamps aside.
void expect_same_results(const ScratchDir& d, const std::string& a, const std::string& b) {
  for (const char* f : kResults) {
    const std::string x = d.read(a + "/" + f), y = d.read(b + "/" + f);
    EXPECT_FALSE(x.empty()) << a << "/" << f;
    EXPECT_TRUE(without_stamps(x) == without_stamps(y)) << a << " and " << b << ": " << f;
  }
}

// The 4-member table of the runs: the study as it is, rougher, made to fail, more inflow.
const char* const kTable =
    "member,man.1,man.2,inflow.1\n"
    "base,,,\n"
    "rough,0.12,0.2,\n"
    "broken,,,\n"
    "more,,,1.5\n";

// Prepares ENS from the study in D/valley (write_valley) and breaks member "broken" (its
// settings unreadable), as a member that fails on a node would.
void prepare_four(const ScratchDir& d, const std::string& ens) {
  d.write("table.csv", kTable);
  const Outcome p = tarn_cmd(d, "ensemble prepare valley table.csv " + ens);
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out, "4 members in " + d.file(ens) + "\n");
  d.write(ens + "/broken/settings.dat", "not a number\n");
}

// Checks a run of prepare_four's ensemble: the broken member named and the exit status 1,
// the others done.
void expect_broken_named(const Outcome& r) {
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("member broken failed: status 1: Run stopped: settings.dat (settings "
                       "file), line 1, column 1: expected a real number (the duration TMAX), "
                       "found \"not\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("3 of 4 members done"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "tarn: 1 member failed: broken\n");
}

// The sums of the first wet times in member folders A and B over the triangles both flood.
std::pair<double, double> first_wet_sums(const std::string& a, const std::string& b) {
  const results::Statics x = results::read_statics(results::load_study(a));
  const results::Statics y = results::read_statics(results::load_study(b));
  std::pair<double, double> sums{0, 0};
  for (size_t e = 0; e < x.first_wet.size(); ++e)
    if (x.wet_time[e] > 0 && y.wet_time[e] > 0) {
      sums.first += x.first_wet[e];
      sums.second += y.first_wet[e];
    }
  return sums;
}

// A small valley, dry at the start, that a flood fills more or less far: 12 x 6 cells of
// 20 m falling 1 % downstream (+x) and 0.5 % up both sides from its middle line, two
// roughness classes (the middle strip and the sides), inflow at the upstream end of the
// middle line, a low imposed depth at its downstream end, a control section halfway.
void write_valley(const std::string& dir) {
  const int nx = 13, ny = 7;
  ImportedMesh m;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      m.add_node(20.0 * i, 20.0 * j, 10 - 0.2 * i + 0.1 * std::abs(j - 3));
  auto node = [&](int i, int j) { return j * nx + i; };
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      const int cls = (j == 2 || j == 3) ? 1 : 2;
      m.triangles.push_back({{node(i, j), node(i + 1, j), node(i + 1, j + 1)}, cls, 0});
      m.triangles.push_back({{node(i, j), node(i + 1, j + 1), node(i, j + 1)}, cls, 0});
    }
  std::vector<NodeGroup> inflow = {{{node(0, 3) + 1}, {{0, 600, 3600}, {0.5, 3, 3}}}};
  std::vector<NodeGroup> stage = {{{node(nx - 1, 3) + 1}, {{0, 3600}, {0.1, 0.1}}}};
  SettingsRecord st;
  st.duration = 1800;
  st.step = 10;
  st.output_interval = 30;
  st.output_mode = 2;
  st.manning = {0.03, 0.06};
  for (int j = ny - 1; j >= 0; --j) st.section.push_back(node(6, j) + 1);
  const int nodes = m.nodes(), triangles = static_cast<int>(m.triangles.size());
  const fs::path d(dir);
  fs::create_directories(d);
  write_file_atomically((d / "mesh.dat").string(), mesh_text(m), "mesh file");
  write_file_atomically((d / "event.dat").string(), groups_text(inflow), "event file");
  write_file_atomically((d / "stage.dat").string(), groups_text(stage), "stage file");
  write_file_atomically((d / "settings.dat").string(), settings_text(st, nodes, triangles),
                        "settings file");
  write_file_atomically((d / "mymodel.run").string(), run_file_text(default_study_names()),
                        "run file");
}

// Why the one-node Slurm cluster of the test fixture is not there, or empty.
std::string no_cluster() {
  const char* conf = std::getenv("SLURM_CONF");
  if (!conf) return "no one-node Slurm cluster: SLURM_CONF not set";
  const std::string state = fs::path(conf).parent_path().string();
  if (!fs::exists(state + "/unavailable") && fs::exists(conf)) return {};
  std::ifstream why(state + "/unavailable");
  std::string reason;
  std::getline(why, reason);
  return "no one-node Slurm cluster: " + reason;
}

}  // namespace

// Members are the base study with the row's values, nothing else: an unchanged value
// reads back as the very number of the base study.
TEST(EnsemblePrepare, MembersCarryTheirRowAndNothingElse) {
  ScratchDir d;
  d.write("t.csv",
          "member,man.1,man.2,inflow.1,stage.1,DT,duration\nsame,,,,,,\nchanged,0.07,0.09,1.5,0.1,"
          "5,1800\n");
  const Outcome p = tarn_cmd(d, "ensemble prepare '" + kRegression + "' t.csv ens");
  ASSERT_EQ(p.status, 0) << p.err;
  const StudyInputs base = read_study_inputs(kRegression);
  const StudyInputs same = read_study_inputs(d.file("ens/same"));
  const StudyInputs changed = read_study_inputs(d.file("ens/changed"));
  EXPECT_EQ(same.names, base.names);
  EXPECT_EQ(same.mesh, base.mesh);
  for (const StudyInputs* s : {&same, &changed}) {
    EXPECT_EQ(s->settings.initial_depth, base.settings.initial_depth);
    EXPECT_EQ(s->settings.section, base.settings.section);
    EXPECT_EQ(s->settings.wet_threshold, base.settings.wet_threshold);
    EXPECT_EQ(s->settings.output_interval, base.settings.output_interval);
    EXPECT_EQ(s->inflow[0].nodes, base.inflow[0].nodes);
    EXPECT_EQ(s->stage[0].table.time, base.stage[0].table.time);
  }
  EXPECT_EQ(same.settings.manning, base.settings.manning);
  EXPECT_EQ(same.inflow[0].table.value, base.inflow[0].table.value);
  EXPECT_EQ(same.stage[0].table.value, base.stage[0].table.value);
  EXPECT_EQ(same.settings.step, base.settings.step);
  EXPECT_EQ(changed.settings.manning, (std::vector<double>{0.07, 0.09}));
  EXPECT_EQ(changed.inflow[0].table.value, (std::vector<double>{0.75, 9, 9, 1.5}));
  EXPECT_EQ(changed.stage[0].table.value, (std::vector<double>{0.3 + 0.1, 0.6 + 0.1, 0.4 + 0.1}));
  EXPECT_EQ(changed.settings.step, 5);
  EXPECT_EQ(changed.settings.duration, 1800);
  EXPECT_EQ(d.read("ens/members.txt"), "same\nchanged\n");

  // refused before anything is written: the row and column named, no folder left
  const struct {
    const char* table;
    std::string message;
  } bad[] = {
      {"stage.1\n0.1\n-0.35\n",
       "tarn: t.csv, line 3, column stage.1: offset -0.35 m makes depth 1 of stage group 1 "
       "negative (-0.04999999999999999 m)\n"},
      {"man.3\n0.1\n", "tarn: t.csv, line 1: column 1 (man.3): the study " + kRegression +
                           " has 2 roughness classes\n"},
      {"member,man.1\na,0.1\nlogs,0.1\n",
       "tarn: t.csv, line 3, column member: \"logs\" is a name the ensemble folder uses itself: "
       "choose another member name\n"},
  };
  for (const auto& b : bad) {
    d.write("t.csv", b.table);
    const Outcome o = tarn_cmd(d, "ensemble prepare '" + kRegression + "' t.csv fresh");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, b.message);
  }
  d.write("t.csv", "man.1\n0.1\n");
  const Outcome o = tarn_cmd(d, "ensemble prepare '" + kRegression + "' t.csv ens");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "tarn: the ensemble folder ens exists and is not empty: choose a new folder\n");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(d.path())) entries += e.path().filename() != "t.csv";
  EXPECT_EQ(entries, 1);  // ens only
}

// The adaptive step is an option of a member's run, set by its row.
TEST(EnsembleRun, AdaptiveStepPerMember) {
  ScratchDir d;
  d.write("steps.csv", "member,adaptive,dt_min\nfixed,0,\nfollow,,0.5\n");
  ASSERT_EQ(tarn_cmd(d, "ensemble prepare '" + kRegression + "' steps.csv steps").status, 0);
  EXPECT_FALSE(fs::exists(d.file("steps/fixed/run-options.txt")));
  EXPECT_EQ(d.read("steps/follow/run-options.txt"), "--adaptive-step\n--dt-min\n0.5\n");
  const Outcome r = tarn_cmd(d, "ensemble run steps --engine local");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(d.read("steps/fixed/report.txt").find(" Steps: "), std::string::npos);
  EXPECT_NE(d.read("steps/follow/report.txt").find(" Steps: "), std::string::npos);
}

// One job array on the one-node cluster: the failed member named, the others' results as
// their parameters say, the base member's as a run of the base study.
TEST(EnsembleRun, SlurmArray) {
  if (const std::string why = no_cluster(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir d;
  write_valley(d.file("valley"));
  prepare_four(d, "ens");
  const Outcome r = tarn_cmd(d, "ensemble run ens --engine slurm --jobs 2 --sbatch=--time=10");
  expect_broken_named(r);
  EXPECT_TRUE(fs::exists(d.file("ens/logs/ensemble.sbatch")));
  // the rougher member floods more slowly: the triangles both flood are wet later
  const auto [rough, base] = first_wet_sums(d.file("ens/rough"), d.file("ens/base"));
  EXPECT_GT(rough, base * 1.2);
  // the member without changes gives the base study's results
  ASSERT_EQ(tarn_cmd(d, "run valley --quiet").status, 0);
  expect_same_results(d, "ens/base", "valley");
}

// Ctrl-C while the job array waits on the cluster cancels the array: no member is left
// queued to run later.
TEST(EnsembleRun, StoppedSlurmRunCancelsItsJob) {
  if (const std::string why = no_cluster(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir d;
  write_valley(d.file("valley"));
  d.write("t.csv", "member\na\nb\n");
  ASSERT_EQ(tarn_cmd(d, "ensemble prepare valley t.csv ens").status, 0);
  Child p({.dir = d.path(),
           .program = TARN_PATH,
           .args = {"ensemble", "run", "ens", "--engine", "slurm", "--sbatch=--begin=now+3600"},
           .out = "out.txt",
           .err = "err.txt"});
  std::string job;
  struct Cancel {  // whatever fails below, nothing stays queued (sbatch --wait would wait on it)
    const ScratchDir& d;
    const std::string& job;
    ~Cancel() {
      if (!job.empty()) shell(d, "scancel " + job + " 2>/dev/null");
    }
  } cancel{d, job};
  ASSERT_TRUE(p.wait_for([&] {
    const std::string out = d.read("out.txt");
    const size_t at = out.find("Slurm job ");
    if (at != std::string::npos && out.find(" submitted\n", at) != std::string::npos)
      job = out.substr(at + 10, out.find(' ', at + 10) - at - 10);
    return !job.empty();
  }));
  ASSERT_FALSE(job.empty()) << d.read("out.txt");
  p.signal(SIGINT);
  ASSERT_TRUE(p.wait());
  EXPECT_EQ(p.exit_code(), 130) << d.read("out.txt") << d.read("err.txt");
  EXPECT_NE(d.read("out.txt").find("Slurm job " + job + " cancelled\n"), std::string::npos)
      << d.read("out.txt");
  const Outcome q = shell(d, "squeue -h -t PENDING,RUNNING -j " + job + " 2>/dev/null");
  EXPECT_EQ(q.out, "") << "job " << job << " still queued";
}

// GNU parallel and the local engine give the same bytes; a failed member is named by
// both, and collect says which members the envelope lacks.
TEST(EnsembleRun, ParallelSameAsLocal) {
  if (std::system("command -v parallel > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "GNU parallel not installed";
  ScratchDir d;
  write_valley(d.file("valley"));
  prepare_four(d, "par");
  prepare_four(d, "loc");
  const Outcome p = tarn_cmd(d, "ensemble run par --engine parallel --jobs 2");
  expect_broken_named(p);
  EXPECT_TRUE(fs::exists(d.file("par/logs/parallel.joblog")));
  expect_broken_named(tarn_cmd(d, "ensemble run loc --engine local --jobs 2"));
  for (const char* m : {"base", "rough", "more"})
    expect_same_results(d, std::string("par/") + m, std::string("loc/") + m);

  const Outcome c = tarn_cmd(d, "ensemble collect loc --quiet");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(
      c.err.find(
          "tarn: 1 of 4 members have no results (broken): the envelope is over the other 3\n"),
      std::string::npos)
      << c.err;
  const std::string summary = d.read("loc/summary.csv");
  EXPECT_EQ(summary.substr(0, summary.find('\n')),
            "member,status,run_time_s,peak_inflow_m3s,peak_section_m3s,max_depth_m,flooded_area_m2,"
            "man.1,man.2,inflow.1");
  EXPECT_NE(summary.find("\nbroken,failed (status 1),"), std::string::npos) << summary;
  EXPECT_NE(summary.find(",0.12,0.2,\n"), std::string::npos)
      << summary;  // the rough member's scenario values
  EXPECT_NE(summary.find(",,,1.5\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nbase,ok,"), std::string::npos) << summary;
  EXPECT_NE(summary.find(",3,"), std::string::npos) << summary;    // the base member's peak inflow
  EXPECT_NE(summary.find(",4.5,"), std::string::npos) << summary;  // 1.5 times the inflow
}

// Running again runs only the members without whole results; collect's envelope is the
// largest and mean maximum depth of the members and the fraction flooding each triangle.
TEST(EnsembleRun, ResumeAndCollect) {
  ScratchDir d;
  write_valley(d.file("valley"));
  d.write("t.csv", "inflow.1\n1\n0.3\n1.5\n");
  ASSERT_EQ(tarn_cmd(d, "ensemble prepare valley t.csv ens").status, 0);
  const Outcome first = tarn_cmd(d, "ensemble run ens --jobs 3");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(first.out, "running 3 of 3 members, 3 at a time\n3 of 3 members done\n");

  const auto stamp = [&](const char* m) {
    return fs::last_write_time(d.file(std::string("ens/") + m + "/member-status.txt"));
  };
  const auto t1 = stamp("m001"), t3 = stamp("m003");
  fs::remove(d.file("ens/m002/wettimes.out"));
  const Outcome again = tarn_cmd(d, "ensemble run ens --jobs 3");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out,
            "running 1 of 3 members (2 have their results), 3 at a time\n3 of 3 members done\n");
  EXPECT_TRUE(d.exists("ens/m002/wettimes.out"));
  EXPECT_EQ(stamp("m001"), t1);
  EXPECT_EQ(stamp("m003"), t3);
  EXPECT_EQ(tarn_cmd(d, "ensemble run ens").out, "all 3 members have their results\n");

  const Outcome c = tarn_cmd(d, "ensemble collect ens");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find(d.file("ens/summary.csv")), std::string::npos);
  if (ugrid::available()) {
    EXPECT_EQ(d.read("ens/envelope.nc").substr(0, 3), "CDF");
  }
  if (plot::pictures_available()) {
    for (const char* png :
         {"envelope-maxdepth.png", "envelope-meandepth.png", "envelope-probability.png"})
      EXPECT_EQ(d.read(std::string("ens/") + png).substr(1, 3), "PNG") << png;
    // the report: the members' table, the envelope and the probability map as text
    ASSERT_EQ(tarn_cmd(d, "ensemble collect ens --report --quiet").status, 0);
    if (std::system("command -v pdftotext > /dev/null") == 0) {
      ASSERT_EQ(std::system(("pdftotext -layout '" + d.file("ens/report.pdf") + "' '" +
                             d.file("report.txt") + "'")
                                .c_str()),
                0);
      const std::string text = d.read("report.txt");
      for (const char* t : {"Ensemble of 3 members", "m002", "4.500", "largest depth (m)",
                            "Largest maximum depth of 3 members",
                            "Flood probability over 3 members", "0.05 - 0.15"})
        EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    }
  }
  const ensemble::Collected env = ensemble::collect(ensemble::open(d.file("ens")));
  ASSERT_EQ(env.ok, 3);
  std::vector<results::Statics> st;
  for (const char* m : {"m001", "m002", "m003"})
    st.push_back(results::read_statics(results::load_study(d.file(std::string("ens/") + m))));
  for (size_t i = 0; i < env.max_depth.size(); ++i) {
    EXPECT_EQ(env.max_depth[i],
              std::max({st[0].max_depth[i], st[1].max_depth[i], st[2].max_depth[i]}));
    EXPECT_DOUBLE_EQ(env.mean_depth[i],
                     (st[0].max_depth[i] + st[1].max_depth[i] + st[2].max_depth[i]) / 3);
  }
  int partly = 0;
  for (size_t e = 0; e < env.probability.size(); ++e) {
    const int n = (st[0].wet_time[e] > 0) + (st[1].wet_time[e] > 0) + (st[2].wet_time[e] > 0);
    EXPECT_EQ(env.probability[e], n / 3.0);
    partly += n == 1 || n == 2;
  }
  EXPECT_GT(partly, 0);  // the members differ in what they flood
  // more inflow floods more
  EXPECT_LT(env.members[1].flooded_area, env.members[0].flooded_area);
  EXPECT_LT(env.members[0].flooded_area, env.members[2].flooded_area);
  EXPECT_EQ(env.members[2].peak_inflow, 4.5);
}
