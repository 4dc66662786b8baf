// tarnrun end to end: files and their layouts, console lines, stops and exit statuses,
// results of an earlier run left whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "BatchDriver.h"
#include "support/StudyFiles.h"

using namespace tarn;
using namespace tarn::test;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the tarnrun program in folder d; with interrupt_ms > 0, sends it SIGINT after
// that many milliseconds.
Outcome run_program(const ScratchDir& d, const std::string& prefix = "", int interrupt_ms = 0) {
  const std::string cmd = prefix + "cd '" + d.path() + "' && { '" TARNRUN_PATH
                          "' > console.txt 2> errors.txt & p=$!; echo $p > pid.txt; wait $p; }";
  std::thread killer;
  if (interrupt_ms > 0)
    killer = std::thread([&] {
      std::string pid;
      for (int k = 0; k < 500 && pid.empty(); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pid = d.read("pid.txt");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(interrupt_ms));
      if (!pid.empty()) kill(std::atoi(pid.c_str()), SIGINT);
    });
  Outcome o;
  const int rc = std::system(cmd.c_str());
  if (killer.joinable()) killer.join();
  std::filesystem::remove(d.file("pid.txt"));
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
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

const std::regex kStamp(R"(Calculation (start :|end   :) [ 1-3][0-9]/[01][0-9]/[0-9]{4} [ 12][0-9]:[0-5][0-9]:[0-5][0-9])");

// Every line of a file has the given width.
void expect_widths(const std::vector<std::string>& lines, size_t width, const char* file) {
  for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].size(), width) << file << " line " << k + 1;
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
  ASSERT_EQ(depths.size(), 44u);
  expect_widths(depths, 36 + 2 * 15, "depths");
  EXPECT_EQ(depths[11].substr(0, 36), "    12            0.0           10.0");
  expect_widths(lines_of(d.read("maxdepth.out")), 66, "maxdepth");
  auto discharge = lines_of(d.read("discharge.out"));
  ASSERT_EQ(discharge.size(), 2u);
  expect_widths(discharge, 48, "discharge");
  EXPECT_EQ(discharge[0].substr(0, 12), "    3600.000");
  EXPECT_EQ(discharge[1].substr(0, 24), "    7200.000       1.400");  // 2 + 5400 * (1 - 2) / 9000
  auto velocity = lines_of(d.read("velocity.out"));
  ASSERT_EQ(velocity.size(), 60u);
  expect_widths(velocity, 36 + 4 * 15, "velocity");
  for (const char* f : {"hvmax.out", "wettimes.out"}) {
    auto l = lines_of(d.read(f));
    ASSERT_GE(l.size(), 5u);
    if (std::string(f) == "hvmax.out") {
      EXPECT_EQ(l[1], " TARN Simulation Maximum water depth-velocity products");
      EXPECT_TRUE(std::regex_match(l[3], kStamp));
      EXPECT_EQ(l.size(), 65u);
      expect_widths({l.begin() + 5, l.end()}, 60, f);
    } else {
      EXPECT_EQ(l.size(), 60u);
      expect_widths(l, 60, f);
      // wet in every step: first wet at the end of step 1, last at the end of the run
      EXPECT_EQ(l[0].substr(36), "      10.000    7200.000");
    }
  }
  auto inundation = lines_of(d.read("inundation.out"));
  EXPECT_EQ(inundation[1], " TARN Simulation                     Inundation period");
  ASSERT_EQ(inundation.size(), 65u);
  expect_widths({inundation.begin() + 5, inundation.end()}, 48, "inundation");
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
  expect_widths(lines_of(d.read("depths.out")), 36, "depths");
  expect_widths(lines_of(d.read("velocity.out")), 36, "velocity");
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
  struct Case {
    const char* name;
    std::function<void(ScratchDir&, ChannelStudy&, Capacities&)> setup;
    int status;
    std::string out_has, report_has, err_has;
  };
  auto edit = [](ScratchDir& d, const char* file, const std::string& from, const std::string& to) {
    std::string t = d.read(file);
    size_t p = t.find(from);
    ASSERT_NE(p, std::string::npos) << from;
    d.write(file, t.replace(p, from.size(), to));
  };
  const std::vector<Case> cases = {
      {"nodes", [](ScratchDir&, ChannelStudy&, Capacities& c) { c.LN = 40; }, 1, "", "\n INCREASE LN\n", "Run stopped: INCREASE LN"},
      {"triangles", [](ScratchDir&, ChannelStudy&, Capacities& c) { c.LE = 59; }, 1, "", "\n INCREASE LE\n", ""},
      {"inflow rows", [](ScratchDir&, ChannelStudy&, Capacities& c) { c.LBN = 3; }, 1, "", "\n INCREASE LBN\n", ""},
      {"added nodes",
       [&](ScratchDir& d, ChannelStudy&, Capacities& c) {
         c.LNZ = 1;
         edit(d, "mesh.dat", "0 0 10 0\n", "0 0 10 11\n");
         edit(d, "mesh.dat", "0 10 10 0\n", "0 10 10 12\n");
       },
       1, "\n INCREASE LNZ\n", "", ""},
      {"matrix entries", [](ScratchDir&, ChannelStudy&, Capacities& c) { c.LX = 100; }, 1, "", "\n  INCREASE LX\n", ""},
      {"row blocks", [](ScratchDir&, ChannelStudy&, Capacities& c) { c.N1 = 3; }, 1, "  AUMENTARE N1 \n", "", ""},
      {"clockwise",
       [&](ScratchDir& d, ChannelStudy&, Capacities&) { edit(d, "mesh.dat", "2 13 12 1 0", "2 12 13 1 0"); },
       1, "", "\n  TRIANGOLO  2  ORARIO\n -50\n", ""},
      {"missing mesh",
       [](ScratchDir& d, ChannelStudy&, Capacities&) { std::filesystem::remove(d.file("mesh.dat")); },
       1, " cannot open the mesh file mesh.dat (stream 3): No such file or directory\n", "", ""},
      {"bad value",
       [&](ScratchDir& d, ChannelStudy&, Capacities&) { edit(d, "settings.dat", "1 0.04", "1 0.04x"); },
       1, "", " settings.dat (settings file, stream 5), line 2, column 3: expected a real number (roughness coefficient of class 1), found \"0.04x\"\n", ""},
      {"mass balance",
       [&](ScratchDir& d, ChannelStudy&, Capacities&) {
         // one more node that no triangle uses, fed by its own inflow group
         edit(d, "mesh.dat", "44 60", "45 60");
         edit(d, "mesh.dat", "100 30 9.9 0\n", "100 30 9.9 0\n200 200 9 0\n");
         edit(d, "settings.dat", "0.0\n0.3\n", "0.0\n0.3\n0.3\n");
         edit(d, "event.dat", "1\n4 4", "2\n1 2\n45\n1 1\n0 9999\n4 4");
       },
       2, "Calculation end   : ", "\n\n BILANCIO DI MASSA NON SODDISFATTO\n", "Run-time error\n"},
      {"result names an input",
       [&](ScratchDir& d, ChannelStudy&, Capacities&) {
         edit(d, "mymodel.run", "velocity.out", "./event.dat");
       },
       1, " mymodel.run, line 8: the velocity records file ./event.dat is the flood event file (line 2); a result must not overwrite it\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    ChannelStudy st;
    st.write(d);
    write_earlier_results(d, batch_results());
    const std::string event = d.read("event.dat");
    Capacities caps = Capacities::batch();
    c.setup(d, st, caps);
    if (caps.N1 != 35 && caps.LX == Capacities::batch().LX) caps.LX = caps.LN * caps.N1;
    const std::string event_before = d.read("event.dat");
    Outcome o = run_library(d, caps);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.out.find(c.out_has), std::string::npos) << o.out;
    EXPECT_NE(d.read("report.txt").find(c.report_has), std::string::npos) << d.read("report.txt");
    EXPECT_NE(o.err.find(c.err_has), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Normal program termination"), std::string::npos);
    EXPECT_EQ(d.read("event.dat"), event_before);
    expect_earlier_results(d, batch_results());
  }
}

TEST(Tarnrun, MissingRunFile) {
  ScratchDir d;
  Outcome o = run_program(d);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find(" cannot open the run file mymodel.run: No such file or directory"), std::string::npos);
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
  auto without_stamps = [&](const std::string& f) { return std::regex_replace(d.read(f), kStamp, "STAMP"); };
  for (int k = 4; k < 12; ++k) first.push_back(without_stamps(names[static_cast<size_t>(k)]));
  ASSERT_EQ(run_program(d).status, 0);
  for (int k = 4; k < 12; ++k)
    EXPECT_EQ(without_stamps(names[static_cast<size_t>(k)]), first[static_cast<size_t>(k - 4)]) << names[static_cast<size_t>(k)];
}

TEST(Tarnrun, InterruptAndFullDiskLeaveEarlierResults) {
  {
    ScratchDir d;
    ChannelStudy st;
    st.nx = 60, st.ny = 40, st.TMAX = 86400 * 10, st.MODOUT = 2, st.NOUT = 100000;
    st.write(d);
    write_earlier_results(d, batch_results());
    Outcome o = run_program(d, "", 500);
    EXPECT_EQ(o.status, 128 + SIGINT);
    EXPECT_NE(d.read("report.txt").find(" run interrupted by signal 2"), std::string::npos);
    expect_earlier_results(d, batch_results());
  }
  {
    ScratchDir d;
    ChannelStudy st;
    st.TMAX = 7200;
    st.write(d);
    write_earlier_results(d, batch_results());
    Outcome o = run_program(d, "ulimit -f 4; ");  // 4 KiB per file
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(d.read("report.txt").find("cannot write the"), std::string::npos) << d.read("report.txt");
    expect_earlier_results(d, batch_results());
  }
}

// A small study with a levee on second-level nodes, two roughness classes, a wet/dry
// front, a rising inflow and a stage hydrograph, against reference results checked by
// hand and regenerated by tools/update-reference.sh. The comparison is exact apart from
// the time stamps: the arithmetic is fixed in order and free of contraction, so the same
// libm gives the same digits.
TEST(Tarnrun, RegressionStudyMatchesItsReference) {
  ScratchDir d;
  const std::string src = TARN_SOURCE_DIR "/tests/batch/regression/";
  for (const char* f : {"mesh.dat", "event.dat", "settings.dat", "stage.dat", "mymodel.run"})
    std::filesystem::copy_file(src + f, d.file(f));
  ASSERT_EQ(run_program(d).status, 0);
  for (const char* f : {"depths.out", "maxdepth.out", "discharge.out", "velocity.out", "hvmax.out",
                        "inundation.out", "wettimes.out", "report.txt"}) {
    std::ifstream in(src + "expected/" + f, std::ios::binary);
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(std::regex_replace(d.read(f), kStamp, "STAMP"), std::regex_replace(expected, kStamp, "STAMP")) << f;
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
  EXPECT_TRUE(std::regex_match(o.err, std::regex("Warning: the wet front was held back by the time step in "
                                                 "[0-9]+ of 60 steps; a step of [0-9.]+ s or less would let "
                                                 "it move freely\\.\nNormal program termination\n")))
      << o.err;
}
