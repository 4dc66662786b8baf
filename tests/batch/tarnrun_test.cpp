// tarnrun end to end: files and their layouts, console lines, stops and exit statuses,
// results of an earlier run left whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "Startup.h"
#include "TimeLoop.h"
#include "batch_driver.h"
#include "support/Child.h"
#include "support/StopScenarios.h"
#include "support/StudyFiles.h"

using namespace tarn;
using namespace tarn::test;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the tarnrun program in folder d; with interrupt set, sends it SIGINT once its
// time loop has begun. file_size_limit: bytes per file, as ulimit -f sets it.
Outcome run_program(const ScratchDir& d, long file_size_limit = -1, bool interrupt = false,
                    std::vector<std::string> env = {}) {
  Outcome o;
  {
    Child p({.dir = d.path(),
             .program = TARNRUN_PATH,
             .set_env = std::move(env),
             .out = "console.txt",
             .err = "errors.txt",
             .file_size_limit = file_size_limit});
    if (interrupt) {
      const bool looping = p.wait_for(
          [&] { return d.read("console.txt").find("Inizio simulazione") != std::string::npos; });
      EXPECT_TRUE(looping && !p.ended()) << "the run did not reach its time loop";
      p.signal(SIGINT);
    }
    EXPECT_TRUE(p.wait()) << "tarnrun did not end";
    o.status = p.exit_code();
  }
  o.out = d.read("console.txt");
  o.err = d.read("errors.txt");
  std::filesystem::remove(d.file("console.txt"));
  std::filesystem::remove(d.file("errors.txt"));
  return o;
}

// Runs the driver in-process with chosen capacities, in folder d.
Outcome run_library(const ScratchDir& d, const Capacities& caps = Capacities::batch()) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(d.path());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome o;
  o.status = run_batch(out, err, caps).status;
  std::filesystem::current_path(cwd);
  auto slurp = [](std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
  };
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

const std::regex kStamp(
    R"(Calculation (start :|end   :) [ 1-3][0-9]/[01][0-9]/[0-9]{4} [ 12][0-9]:[0-5][0-9]:[0-5][0-9])");

// A file of COUNT lines, each of the given width.
void expect_lines(const std::vector<std::string>& lines, size_t count, size_t width,
                  const char* file) {
  EXPECT_EQ(lines.size(), count) << file;
  for (size_t k = 0; k < lines.size(); ++k)
    EXPECT_EQ(lines[k].size(), width) << file << " line " << k + 1;
}

// The blank-separated fields of each line.
std::vector<std::vector<std::string>> fields(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : lines_of(text)) {
    std::istringstream in(l);
    rows.emplace_back();
    for (std::string f; in >> f;) rows.back().push_back(f);
  }
  return rows;
}

// A field's number (C conventions, E exponents).
double number(const std::string& f) {
  double v = 0;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == f.data() + f.size()) << "not a number: " << f;
  return v;
}

const std::string kRegression = TARN_SOURCE_DIR "/tests/batch/regression/";

// Runs tarnrun on a copy of the regression study in d; returns its exit status.
int run_regression_study(const ScratchDir& d, std::vector<std::string> env = {}) {
  for (const char* f : {"mesh.dat", "event.dat", "settings.dat", "stage.dat", "mymodel.run"})
    std::filesystem::copy_file(kRegression + f, d.file(f));
  return run_program(d, -1, false, std::move(env)).status;
}

}  // namespace

TEST(Tarnrun, NormalRunFilesLayoutsAndConsole) {
  ScratchDir d;
  ChannelStudy st;  // 11 x 4 nodes, 60 triangles, 360 steps, 1 hourly record
  st.TMAX = 7200;
  st.write(d);
  write_earlier_results(d, batch_results());
  Outcome o = run_program(d);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "Normal program termination\n");
  EXPECT_EQ(o.out,
            " Caricamento dati....\n Inizio simulazione....\n Simulating:  50. %\n"
            " Simulating: 100. %\n Scrittura dei risultati...\n");

  auto report = lines_of(d.read("report.txt"));
  ASSERT_EQ(report.size(), 15u);
  EXPECT_EQ(report[0], " -----------------------------------------------------");
  EXPECT_EQ(report[1], " TARN Simulation                            Run Report");
  EXPECT_EQ(report[2], report[0]);
  EXPECT_EQ(report[3], "");
  EXPECT_EQ(report[4], "mesh.dat" + std::string(132, ' '));
  EXPECT_EQ(report[7].substr(0, 9), "stage.dat");
  EXPECT_TRUE(std::regex_match(report[8], kStamp)) << report[8];
  EXPECT_EQ(report[9], "");
  EXPECT_EQ(report[10], " Simulating:  50. %");
  EXPECT_EQ(report[11], " Simulating: 100. %");
  EXPECT_TRUE(std::regex_match(report[12], kStamp)) << report[12];
  EXPECT_EQ(report[12].substr(0, 20), "Calculation end   : ");
  EXPECT_EQ(report[13], "");
  EXPECT_EQ(report[14], " No simulation errors reported");

  auto depths = lines_of(d.read("depths.out"));
  expect_lines(depths, 44, 36 + 2 * 15, "depths");
  ASSERT_EQ(depths.size(), 44u);
  EXPECT_EQ(depths[11].substr(0, 36), "    12            0.0           10.0");
  expect_lines(lines_of(d.read("maxdepth.out")), 44, 66, "maxdepth");
  auto discharge = lines_of(d.read("discharge.out"));
  expect_lines(discharge, 2, 48, "discharge");
  ASSERT_EQ(discharge.size(), 2u);
  EXPECT_EQ(discharge[0].substr(0, 12), "    3600.000");
  EXPECT_EQ(discharge[1].substr(0, 24), "    7200.000       1.400");  // 2 + 5400 * (1 - 2) / 9000
  expect_lines(lines_of(d.read("velocity.out")), 60, 36 + 4 * 15, "velocity");
  for (const char* f : {"hvmax.out", "wettimes.out"}) {
    auto l = lines_of(d.read(f));
    ASSERT_GE(l.size(), 5u);
    if (std::string(f) == "hvmax.out") {
      EXPECT_EQ(l[1], " TARN Simulation Maximum water depth-velocity products");
      EXPECT_TRUE(std::regex_match(l[3], kStamp));
      expect_lines({l.begin() + 5, l.end()}, 60, 60, f);
    } else {
      expect_lines(l, 60, 60, f);
      // wet in every step: first wet at the end of step 1, last at the end of the run
      EXPECT_EQ(l[0].substr(36), "      10.000    7200.000");
    }
  }
  auto inundation = lines_of(d.read("inundation.out"));
  EXPECT_EQ(inundation[1], " TARN Simulation                     Inundation period");
  ASSERT_GE(inundation.size(), 5u);
  expect_lines({inundation.begin() + 5, inundation.end()}, 60, 48, "inundation");
  ASSERT_EQ(inundation.size(), 65u);
  EXPECT_EQ(inundation[5].substr(36), "    7200.000");
}

TEST(Tarnrun, ZeroRecordRun) {
  ScratchDir d;
  ChannelStudy st;
  st.TMAX = 5;  // shorter than one step
  st.write(d);
  Outcome o = run_program(d);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, " Caricamento dati....\n Inizio simulazione....\n Scrittura dei risultati...\n");
  expect_lines(lines_of(d.read("depths.out")), 44, 36, "depths");
  expect_lines(lines_of(d.read("velocity.out")), 60, 36, "velocity");
  EXPECT_EQ(d.read("discharge.out"), "");
  EXPECT_EQ(lines_of(d.read("maxdepth.out")).size(), 44u);
  auto wet = lines_of(d.read("wettimes.out"));
  ASSERT_EQ(wet.size(), 60u);
  EXPECT_EQ(wet[0].substr(36), "       0.000       0.000");
}

TEST(Tarnrun, ProgressLinesOfADayInHourlyRecords) {
  ScratchDir d;
  ChannelStudy st;
  st.nx = 3, st.ny = 2;
  st.TMAX = 86400;
  st.write(d);
  Outcome o = run_program(d);
  EXPECT_EQ(o.status, 0);
  auto out = lines_of(o.out);
  ASSERT_EQ(out.size(), 27u);
  EXPECT_EQ(out[2], " Simulating:   4. %");
  EXPECT_EQ(out[3], " Simulating:   8. %");
  EXPECT_EQ(out[7], " Simulating:  25. %");
  EXPECT_EQ(out[25], " Simulating: 100. %");
  EXPECT_EQ(lines_of(d.read("discharge.out")).size(), 24u);
  EXPECT_EQ(lines_of(d.read("discharge.out"))[23].substr(0, 12), "   86400.000");
}

TEST(Tarnrun, StopsLeaveEarlierResultsWhole) {
  for (const StopScenario& c : stop_scenarios()) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    ChannelStudy().write(d);
    write_earlier_results(d, batch_results());
    Capacities caps = Capacities::batch();
    c.setup(d, caps);
    const std::string event_before = d.read("event.dat");
    Outcome o = run_library(d, caps);
    EXPECT_EQ(o.status, c.kind == StopKind::MassBalance ? 2 : 1);
    // the message where it belongs, its lines together and in order
    const std::string where = c.tarnrun_console ? o.out : d.read("report.txt");
    EXPECT_NE(("\n" + where).find("\n" + text_block(c.lines)), std::string::npos) << where;
    if (c.kind == StopKind::MassBalance) {
      EXPECT_NE(o.out.find("Calculation end   : "), std::string::npos) << o.out;
      EXPECT_EQ(o.err, "Run-time error\n");
    } else {
      std::string why;
      for (const std::string& l : c.lines)
        if (!l.empty() && l != " ") why = l;
      EXPECT_EQ(o.err, "Run stopped:" + why + "\n");
    }
    EXPECT_EQ(has_divergence_message(lines_of(o.out)), c.diverging_solve) << o.out;
    EXPECT_EQ(d.read("event.dat"), event_before);
    expect_earlier_results(d, batch_results());
  }
}

// A scheme the program does not know stops it before it reads anything, naming the
// variable: a mistyped TARN_SCHEME must not run the default scheme unnoticed.
TEST(Tarnrun, UnknownSchemeStopsTheRun) {
  ScratchDir d;
  ChannelStudy().write(d);
  const Outcome o = run_program(d, -1, false, {"TARN_SCHEME=clasic"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Run stopped: TARN_SCHEME is \"clasic\": expected classic or default\n");
  EXPECT_FALSE(d.exists("depths.out"));
}

TEST(Tarnrun, MissingRunFile) {
  ScratchDir d;
  Outcome o = run_program(d);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find(" cannot open the run file mymodel.run: No such file or directory"),
            std::string::npos);
  EXPECT_FALSE(d.exists("mymodel.run"));  // not created
}

TEST(Tarnrun, SameStudyTwiceGivesTheSameBytes) {
  ScratchDir d;
  ChannelStudy st;
  st.TMAX = 7200;
  st.write(d);
  ASSERT_EQ(run_program(d).status, 0);
  std::vector<std::string> first;
  auto names = ChannelStudy::names();
  auto without_stamps = [&](const std::string& f) {
    return std::regex_replace(d.read(f), kStamp, "STAMP");
  };
  for (int k = 4; k < 12; ++k) first.push_back(without_stamps(names[static_cast<size_t>(k)]));
  ASSERT_EQ(run_program(d).status, 0);
  for (int k = 4; k < 12; ++k)
    EXPECT_EQ(without_stamps(names[static_cast<size_t>(k)]), first[static_cast<size_t>(k - 4)])
        << names[static_cast<size_t>(k)];
}

TEST(Tarnrun, InterruptAndFullDiskLeaveEarlierResults) {
  {
    ScratchDir d;
    ChannelStudy st;
    st.nx = 60, st.ny = 40, st.TMAX = 86400 * 10, st.MODOUT = 2, st.NOUT = 100000;
    st.write(d);
    write_earlier_results(d, batch_results());
    Outcome o = run_program(d, -1, true);
    EXPECT_EQ(o.status, 128 + SIGINT);
    EXPECT_NE(d.read("report.txt").find(" run interrupted by signal 2"), std::string::npos);
    expect_earlier_results(d, batch_results());
  }
  // 2 KiB per file: the first result fails as it is written; 4 KiB: only the velocity
  // records (5.8 KiB) fail, when their buffer is flushed after the others are written
  for (long limit : {2048L, 4096L}) {
    SCOPED_TRACE(limit);
    ScratchDir d;
    ChannelStudy st;
    st.TMAX = 7200;
    st.write(d);
    write_earlier_results(d, batch_results());
    Outcome o = run_program(d, limit);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(d.read("report.txt").find("cannot write the"), std::string::npos)
        << d.read("report.txt");
    expect_earlier_results(d, batch_results());
  }
}

// A small study with a levee on second-level nodes, low along its downstream third, two
// roughness classes, a wet/dry front, a rising inflow and a stage hydrograph, against
// reference results read by a person and regenerated by tools/update-reference.sh: those
// of the default scheme (expected/) and of the classic one (classic/, TARN_SCHEME=classic).
// The comparison is exact apart from the time stamps: the arithmetic is fixed in order and
// free of contraction, so the same libm gives the same digits.
TEST(RegressionStudy, MatchesItsReference) {
  const std::pair<const char*, std::vector<std::string>> schemes[] = {
      {"expected/", {"TARN_SCHEME=default"}}, {"classic/", {"TARN_SCHEME=classic"}}};
  for (const auto& [folder, env] : schemes) {
    ScratchDir d;
    ASSERT_EQ(run_regression_study(d, env), 0) << folder;
    for (const char* f : {"depths.out", "maxdepth.out", "discharge.out", "velocity.out",
                          "hvmax.out", "inundation.out", "wettimes.out", "report.txt"}) {
      std::ifstream in(kRegression + folder + f, std::ios::binary);
      const std::string expected(std::istreambuf_iterator<char>(in), {});
      EXPECT_EQ(std::regex_replace(d.read(f), kStamp, "STAMP"),
                std::regex_replace(expected, kStamp, "STAMP"))
          << folder << f;
    }
  }
}

// The example valley under a steady inflow: once the flow has settled, the section across
// the valley (listed from the left bank to the right bank) records the inflow, and the
// imposed levels at the outlet pass it out.
TEST(Tarnrun, ExampleValleySectionRecordsTheSteadyInflow) {
  ScratchDir d;
  const std::string src = TARN_SOURCE_DIR "/examples/valley/";
  for (const char* f : {"valley.msh", "run.set", "mymodel.run"})
    std::filesystem::copy_file(src + f, d.file(f));
  d.write("flood.evt", "1\n4 2\n6 7 8 9\n200 200\n0 1e9\n");
  d.write("stage.bc", "1\n2 2\n3123 3124\n2.2 2.2\n0 1e9\n");
  std::string settings = d.read("run.set");
  settings.replace(0, settings.find('\n'), "10800. 10. 360 1");  // three hours
  d.write("run.set", settings);
  ASSERT_EQ(run_program(d).status, 0) << d.read("report.txt");
  std::istringstream last(lines_of(d.read("discharge.out")).back());
  double t, q_in, q_out, q_section;
  ASSERT_TRUE(last >> t >> q_in >> q_out >> q_section);
  EXPECT_EQ(t, 10800.0);
  EXPECT_EQ(q_in, 200.0);
  EXPECT_NEAR(q_out, 200.0, 0.01 * 200);
  EXPECT_NEAR(q_section, 200.0, 0.02 * 200);
}

// A front the step holds back is said on standard error before the end message; the
// result files are those of the same run without the warning's bookkeeping.
TEST(Tarnrun, HeldBackFrontIsWarnedAboutOnStandardError) {
  ScratchDir d;
  ChannelStudy st;
  st.slope = 0.02;
  st.hinit = 0.0;
  st.DT = 60;
  st.write(d);
  const Outcome o = run_program(d);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(std::regex_match(
      o.err, std::regex("Warning: the wet front was held back by the time step in "
                        "[0-9]+ of 60 steps; a step of [0-9.]+ s or less would let "
                        "it move freely\\.\nNormal program termination\n")))
      << o.err;
}

// The default scheme's solve stops at a tolerance in water (Held.h): on the regression
// study its levels at every step and its peak depths keep within ten times the level
// tolerance (1 micrometre) of those of a solve to 1e-12 in every row, in fewer passes;
// every step balances (the loop stops at one that does not).
TEST(RegressionStudy, LevelsWithinTheSolversToleranceOfATightSolve) {
  ScratchDir d;
  for (const char* f : {"mesh.dat", "event.dat", "settings.dat", "stage.dat", "mymodel.run"})
    std::filesystem::copy_file(kRegression + f, d.file(f));
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(d.path());
  struct Run {
    std::vector<double> levels, peaks;  // HN of every step, HGT at the end
    LoopStats stats;
  };
  auto run = [](bool tight) {
    auto s = std::make_unique<ModelState>(Capacities::batch());
    StreamTable streams;
    CaptureSink con;
    Startup how;
    how.open_results = false;
    start_up(*s, streams, con, how);
    s->held.tight_solve = tight;
    Run r;
    LoopActions act;
    act.per_step = [&](ModelState& m) {
      r.levels.insert(r.levels.end(), &m.HN(1), &m.HN(1) + m.NN);
    };
    r.stats = TIME_LOOP(*s, con, act);
    r.peaks.assign(&s->HGT(1), &s->HGT(1) + s->NN);
    return r;
  };
  const Run tight = run(true), loose = run(false);
  std::filesystem::current_path(cwd);
  ASSERT_EQ(loose.levels.size(), tight.levels.size());
  double worst = 0, worst_peak = 0;
  for (size_t i = 0; i < tight.levels.size(); ++i)
    worst = std::max(worst, std::fabs(loose.levels[i] - tight.levels[i]));
  for (size_t i = 0; i < tight.peaks.size(); ++i)
    worst_peak = std::max(worst_peak, std::fabs(loose.peaks[i] - tight.peaks[i]));
  EXPECT_LE(worst, 10 * LEVEL_TOLERANCE);
  EXPECT_LE(worst_peak, 10 * LEVEL_TOLERANCE);
  EXPECT_LT(loose.stats.passes, tight.stats.passes);
}

// Checks of the same study that do not rest on the reference files.
TEST(RegressionStudy, InflowSeriesAndImposedDepthsAsDerivedByHand) {
  ScratchDir d;
  ASSERT_EQ(run_regression_study(d), 0);
  // a record every 60 steps of 10 s; the group's 0.5, 6, 6, 1 m3/s at 0, 1200, 1800,
  // 3600 s (shared by its two nodes, summed again in the record)
  const auto q = fields(d.read("discharge.out"));
  const std::vector<std::vector<std::string>> times_and_inflows = {
      {"600.000", "3.250"},  {"1200.000", "6.000"}, {"1800.000", "6.000"},
      {"2400.000", "4.333"}, {"3000.000", "2.667"}, {"3600.000", "1.000"}};
  ASSERT_EQ(q.size(), times_and_inflows.size());
  for (size_t r = 0; r < q.size(); ++r)
    EXPECT_EQ(std::vector<std::string>(q[r].begin(), q[r].begin() + 2), times_and_inflows[r])
        << "record " << r + 1;
  // nodes 9 and 18 hold 0.30, 0.60, 0.40 m at 0, 1800, 3600 s
  const std::vector<std::string> imposed = {"0.400000E+00", "0.500000E+00", "0.600000E+00",
                                            "0.533333E+00", "0.466667E+00", "0.400000E+00"};
  const auto depths = fields(d.read("depths.out"));
  const auto maxima = fields(d.read("maxdepth.out"));
  for (int node : {9, 18}) {
    SCOPED_TRACE(node);
    ASSERT_GE(depths.size(), 18u);
    EXPECT_EQ(std::vector<std::string>(depths[node - 1].begin() + 3, depths[node - 1].end()),
              imposed);
    EXPECT_EQ(maxima[node - 1][3], "0.600000E+00");
  }
}

TEST(RegressionStudy, LeveeIsOvertoppedOnlyWhereItsCrestIsLow) {
  ScratchDir d;
  ASSERT_EQ(run_regression_study(d), 0);
  // landward nodes 28-45 behind the levee (nodes 19-27); its crest is low at nodes 25-27,
  // in front of landward nodes 34-36, which stand below the flood level
  const auto maxima = fields(d.read("maxdepth.out"));
  ASSERT_EQ(maxima.size(), 45u);
  for (int node = 28; node <= 45; ++node) {
    const double depth = number(maxima[node - 1][3]);
    if (node >= 34 && node <= 36)
      EXPECT_GT(depth, 0.1) << "node " << node << " behind the low crest stayed dry";
    else
      EXPECT_LT(depth, 1e-6) << "node " << node << " behind the high crest got water";
  }
}

// A channel under a steady inflow passes it on through its imposed levels and through its
// section (listed from the right bank to the left, so the downstream flow counts negative).
TEST(Tarnrun, SteadyChannelPassesItsInflowThroughTheImposedLevelsAndTheSection) {
  ScratchDir d;
  ChannelStudy st;
  st.TMAX = 2 * 3600;
  st.write(d);
  d.write("event.dat", "1\n4 2\n1 12 23 34\n2.0 2.0\n0 1e9\n");
  ASSERT_EQ(run_program(d).status, 0);
  const auto q = fields(d.read("discharge.out"));
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1][1], "2.000");
  EXPECT_NEAR(number(q[1][2]), 2.0, 0.0015);       // -QDIR: the outflow, in F12.3
  EXPECT_NEAR(number(q[1][3]), -2.0, 0.01 * 2.0);  // the section
}

namespace {

// Every file a run in d leaves besides its inputs, by name, time stamps masked, after
// tarnrun with TARN_THREADS set to `threads`.
std::map<std::string, std::string> results_with_threads(const ScratchDir& d, int threads) {
  {
    Child p({.dir = d.path(),
             .program = TARNRUN_PATH,
             .set_env = {"TARN_THREADS=" + std::to_string(threads), "TARN_MIN_PARALLEL=1000"},
             .out = "console.txt",
             .err = "errors.txt"});
    EXPECT_TRUE(p.wait()) << "tarnrun did not end";
    EXPECT_EQ(p.exit_code(), 0) << d.read("errors.txt");
  }
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(d.path())) {
    const std::string name = f.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".dat") continue;
    if (name == "mymodel.run") continue;
    files[name] = std::regex_replace(d.read(name), kStamp, "STAMP");
    std::filesystem::remove(f.path());
  }
  return files;
}

}  // namespace

// The rows and triangles shared out between threads give the same bytes in every file
// (time stamps aside), console and errors included, at 1, 2 and 3 threads: on the regression study
// and on a generated one large enough to be split (2,500 nodes, a dry plain flooding from both
// ends).
TEST(Tarnrun, SameResultBytesAtEveryThreadCount) {
  ScratchDir regression, generated;
  for (const char* f : {"mesh.dat", "event.dat", "settings.dat", "stage.dat", "mymodel.run"})
    std::filesystem::copy_file(kRegression + f, regression.file(f));
  ChannelStudy st;
  st.nx = 100;
  st.ny = 25;
  st.hinit = 0.0;
  st.TMAX = 1800;
  st.NOUT = 30;
  st.write(generated);
  for (const ScratchDir* d : {&regression, &generated}) {
    const auto one = results_with_threads(*d, 1);
    ASSERT_GE(one.size(), 10u);
    for (int threads : {2, 3}) {
      SCOPED_TRACE(threads);
      const auto got = results_with_threads(*d, threads);
      ASSERT_EQ(got.size(), one.size());
      for (const auto& [name, bytes] : one)
        EXPECT_TRUE(got.at(name) == bytes) << name << " differs";
    }
  }
}
