// tarn end to end: run against tarnrun, exports during and after a run, help, and bad use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/StudyFiles.h"
#include "support/TestFiles.h"

using namespace tarn::test;
namespace fs = std::filesystem;

namespace {

const std::string kRegression = TARN_SOURCE_DIR "/tests/batch/regression/";
const char* const kInputs[] = {"mesh.dat", "event.dat", "settings.dat", "stage.dat", "mymodel.run"};

using Outcome = ShellOutcome;

Outcome run_tarn(const ScratchDir& d, const std::string& args) {
  return shell(d, "'" TARN_PATH "' " + args);
}

// The regression study in SUB of D.
void copy_study(const ScratchDir& d, const std::string& sub) {
  fs::create_directories(d.file(sub));
  for (const char* f : kInputs) fs::copy_file(kRegression + f, d.file(sub + "/" + f));
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::regex kStamp(R"(Calculation (start :|end   :) [ 0-9/:]{19})");

// Temporary files in a folder tree (NAME.part-XXXXXX, left half-written).
int part_files(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".part-") != std::string::npos) ++n;
  return n;
}

}  // namespace

// tarn run writes what tarnrun writes, prints its summary, and its exports written record
// by record equal the exports made from the result files afterwards.
TEST(TarnRun, SameResultsAsTarnrunAndExportsEqualAfterTheRun) {
  ScratchDir d;
  copy_study(d, "a");
  copy_study(d, "b");
  ASSERT_EQ(shell(d, "cd a && '" TARNRUN_PATH "'").status, 0);
  const Outcome o =
      run_tarn(d, "run b --ugrid during.nc --start 2024-01-05T06:00 --vtu during-vtu");
  ASSERT_EQ(o.status, 0) << o.err;
  // the same bytes apart from the time stamps of the reports
  for (const std::string f : {"depths.out", "maxdepth.out", "discharge.out", "velocity.out",
                              "hvmax.out", "inundation.out", "wettimes.out", "report.txt"})
    EXPECT_TRUE(std::regex_replace(d.read("a/" + f), kStamp, "STAMP") ==
                std::regex_replace(d.read("b/" + f), kStamp, "STAMP"))
        << f;
  // not a terminal: plain progress lines, then the summary
  EXPECT_NE(o.out.find("Simulating: 50 %\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find('\r'), std::string::npos);
  for (const char* s : {"Run time:", "steps/s", "Peak inflow:       6.000 m3/s",
                        "Peak section Q:", "Largest depth:     0.600 m at node 18",
                        "Flooded area:", "Volume balance:"})
    EXPECT_NE(o.out.find(s), std::string::npos) << s << "\n" << o.out;

  ASSERT_EQ(run_tarn(d, "export ugrid b after.nc --start 2024-01-05T06:00").status, 0);
  EXPECT_EQ(d.read("during.nc"), d.read("after.nc"));
  ASSERT_EQ(run_tarn(d, "export vtu b after-vtu").status, 0);
  int files = 0;
  for (const auto& e : fs::directory_iterator(d.file("after-vtu"))) {
    ++files;
    EXPECT_EQ(slurp(e.path().string()), d.read("during-vtu/" + e.path().filename().string()))
        << e.path();
  }
  EXPECT_EQ(files, 7);  // six records and the collection
  EXPECT_EQ(part_files(d.path()), 0);

  // --quiet: nothing at all for a clean run (tarnrun's stage lines used to come through)
  const Outcome q = run_tarn(d, "run b --quiet");
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(q.err, "");
}

// A warning is a line of its own: under --quiet it is all tarn says, and on a terminal it
// never follows the progress bar on the bar's line.
TEST(TarnRun, WarningOnALineOfItsOwn) {
  ScratchDir d;
  ChannelStudy st;  // a front the step holds back
  st.slope = 0.02;
  st.hinit = 0.0;
  st.DT = 60;
  st.write(d);
  const Outcome q = run_tarn(d, "run . --quiet");
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(q.err.rfind("Warning: the wet front was held back by the time step", 0), 0u) << q.err;
  EXPECT_EQ(std::count(q.err.begin(), q.err.end(), '\n'), 1) << q.err;

  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "no script(1) to give tarn a terminal";
  // script(1) gives tarn a terminal and copies what it shows
  const Outcome t = shell(d, "/usr/bin/script -qec \"'" TARN_PATH "' run .\" /dev/null");
  EXPECT_EQ(t.status, 0) << t.out;
  ASSERT_NE(t.out.find("] 100 %"), std::string::npos) << "no progress bar:\n" << t.out;
  const size_t w = t.out.find("Warning: the wet front");
  ASSERT_NE(w, std::string::npos) << t.out;
  const std::string before = t.out.substr(0, w);
  EXPECT_TRUE(before.ends_with("\n") || before.ends_with("\r\033[K")) << before;
}

// tarn run --scheme classic runs what TARN_SCHEME=classic runs (the option wins over the
// variable); an unknown scheme is refused.
TEST(TarnRun, SchemeOptionAsTheEnvironmentsScheme) {
  ScratchDir d;
  copy_study(d, "a");
  copy_study(d, "b");
  ASSERT_EQ(shell(d, "cd a && TARN_SCHEME=classic '" TARNRUN_PATH "'").status, 0);
  ASSERT_EQ(shell(d, "TARN_SCHEME=bogus '" TARN_PATH "' run b --scheme classic --quiet").status, 0);
  for (const std::string f : {"depths.out", "maxdepth.out", "discharge.out", "velocity.out"})
    EXPECT_EQ(d.read("a/" + f), d.read("b/" + f)) << f;
  EXPECT_NE(run_tarn(d, "run b --scheme sound").status, 0);
}

// --adaptive-step: a front the settings' step holds back runs free, with the steps in the
// summary and the run report, with rain too; a flood whose front is never held back gives
// tarnrun's bytes. The fixed run's warning names the option; bad combinations are refused.
TEST(TarnRun, AdaptiveStep) {
  ScratchDir d;
  ChannelStudy st;
  st.slope = 0.02;
  st.hinit = 0.0;
  st.DT = 60;
  for (const char* sub : {"fixed/", "adaptive/", "rain/"}) {
    fs::create_directories(d.file(sub));
    st.write(d, sub);
  }
  const Outcome fixed = run_tarn(d, "run fixed --quiet");
  EXPECT_EQ(fixed.status, 0);
  EXPECT_NE(fixed.err.find("; run with --adaptive-step to let the step follow the front.\n"),
            std::string::npos)
      << fixed.err;
  const Outcome a = run_tarn(d, "run adaptive --adaptive-step --dt-min 0.5");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.err.find("Warning"), std::string::npos) << a.err;
  EXPECT_NE(a.out.find("Adaptive step:     "), std::string::npos) << a.out;
  EXPECT_NE(a.out.find(" % of the time below 60 s"), std::string::npos) << a.out;
  EXPECT_NE(d.read("adaptive/report.txt").find(" Steps: "), std::string::npos);
  d.write("storm.csv", "time,intensity\n0,0\n600,40\n1800,0\n");
  // the rain of the steps made again is counted once: as much falls as in the fixed run
  const Outcome rf = run_tarn(d, "run rain --rain storm.csv");
  const Outcome ra = run_tarn(d, "run rain --adaptive-step --rain storm.csv");
  ASSERT_EQ(ra.status, 0) << ra.err;
  auto rain_line = [](const std::string& out) {
    const size_t at = out.find("Rain:");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(',', at) - at);
  };
  EXPECT_NE(rain_line(rf.out), "");
  EXPECT_EQ(rain_line(ra.out), rain_line(rf.out));
  EXPECT_NE(ra.out.find(" made again shorter)"), std::string::npos) << ra.out;
  EXPECT_EQ(ra.out.find(" (0 made again shorter)"), std::string::npos) << ra.out;

  copy_study(d, "t");
  copy_study(d, "s");
  ASSERT_EQ(shell(d, "cd t && '" TARNRUN_PATH "'").status, 0);
  ASSERT_EQ(run_tarn(d, "run s --adaptive-step --quiet").status, 0);
  for (const std::string f : {"depths.out", "maxdepth.out", "discharge.out", "velocity.out",
                              "hvmax.out", "inundation.out", "wettimes.out"})
    EXPECT_TRUE(std::regex_replace(d.read("t/" + f), kStamp, "STAMP") ==
                std::regex_replace(d.read("s/" + f), kStamp, "STAMP"))
        << f;

  // refused before anything is written: the earlier run report stays
  const std::string report = d.read("s/report.txt");
  for (const char* bad :
       {"run s --dt-min 1", "run s --adaptive-step --dt-min 0",
        "run s --adaptive-step --dt-min nan", "run s --adaptive-step --scheme classic"}) {
    const Outcome o = run_tarn(d, bad);
    EXPECT_EQ(o.status, 1) << bad;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << bad << ": " << o.err;
    EXPECT_EQ(d.read("s/report.txt"), report) << bad;
  }
}

// The exit statuses of tarnrun: a stopped run is 1 and leaves no export behind.
TEST(TarnRun, StoppedRunLeavesNoExport) {
  ScratchDir d;
  copy_study(d, "s");
  d.write("s/settings.dat", "bad\n");
  const Outcome o = run_tarn(d, "run s --ugrid x.nc --vtu xv");
  EXPECT_EQ(o.status, 1);
  EXPECT_FALSE(d.exists("x.nc"));
  EXPECT_EQ(part_files(d.path()), 0);
  EXPECT_FALSE(d.exists("xv/flood.pvd"));
}

TEST(Tarn, HelpAndVersion) {
  ScratchDir d;
  const Outcome h = run_tarn(d, "--help");
  EXPECT_EQ(h.status, 0);
  for (const char* s : {"run", "export", "Examples:"})
    EXPECT_NE(h.out.find(s), std::string::npos) << s;
  for (const char* sub : {"run", "export ugrid", "export vtu", "export raster", "plot", "report"}) {
    const Outcome s = run_tarn(d, std::string(sub) + " --help");
    EXPECT_EQ(s.status, 0) << sub;
    EXPECT_NE(s.out.find("Examples:"), std::string::npos) << sub;
  }
  const Outcome v = run_tarn(d, "--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("tarn ", 0), 0u) << v.out;
}

// Bad use: one clear line on standard error, a non-zero status, nothing half-written.
TEST(Tarn, BadUseIsOneClearLine) {
  ScratchDir d;
  copy_study(d, "fresh");  // never run: no results
  copy_study(d, "done");
  ASSERT_EQ(run_tarn(d, "run done --quiet").status, 0);
  copy_study(d, "broken");
  ASSERT_EQ(run_tarn(d, "run broken --quiet").status, 0);
  {
    std::string text = d.read("broken/depths.out");
    text.replace(text.find('\n') + 37, 15, "     **********");  // the first depth of node 2
    d.write("broken/depths.out", text);
  }
  d.write("afile", "x");
  struct Case {
    std::string args, message, output;
  } cases[] = {
      {"export ugrid nowhere out.nc", "no study folder nowhere", "out.nc"},
      {"export vtu . outv", "no study in .", "outv"},
      {"run . --vtu outv", "no study in .: mymodel.run is missing", "outv"},
      {"export ugrid fresh out.nc", "cannot read the depth records", "out.nc"},
      {"export vtu broken outv", "depth records", "outv"},
      {"export ugrid done afile/out.nc", "cannot write the UGRID file afile/out.nc",
       "afile/out.nc"},
      {"export vtu done afile/v", "cannot write the VTU file afile/v", "afile/v"},
      {"export ugrid done out.nc --epsg 5", "--epsg 5 is not an EPSG code", "out.nc"},
      {"run done --ugrid out.nc --epsg -3", "--epsg -3 is not an EPSG code", "out.nc"},
      {"export raster done out.tif --cell 5 --epsg 99999", "--epsg 99999 is not an EPSG code",
       "out.tif"},
      {"export raster done out.tif --cell 0", "the cell size must be a positive number", "out.tif"},
      {"export raster done afile/out.tif --cell 5", "cannot write the GeoTIFF afile/out.tif",
       "afile/out.tif"},
      {"export raster fresh out.tif --cell 5", "cannot read the maximum depths", "out.tif"},
      {"export ugrid", "required", ""},
      {"frobnicate", "subcommand", ""},
  };
  for (const Case& c : cases) {
    const Outcome o = run_tarn(d, c.args);
    EXPECT_NE(o.status, 0) << c.args;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
    if (!c.output.empty()) {  // a fault of ours, not of the command line: one line
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.args << "\n" << o.err;
      EXPECT_FALSE(d.exists(c.output)) << c.args;
    }
    EXPECT_EQ(part_files(d.path()), 0) << c.args;
  }
  // the broken file is named with its line and columns
  const Outcome o = run_tarn(d, "export ugrid broken out.nc");
  EXPECT_NE(o.err.find("depth records broken/depths.out, line 2, columns 37-51: expected a depth, "
                       "found \"     **********\""),
            std::string::npos)
      << o.err;
}

// Results know the inputs they came from: tarn run leaves a fingerprint, an unchanged study
// exports as before, an edited one is refused until it runs again, and results written
// since by tarnrun (no fingerprint of their own) are read as before.
TEST(TarnResults, FingerprintFollowsTheInputs) {
  ScratchDir d;
  copy_study(d, "s");
  ASSERT_EQ(run_tarn(d, "run s --quiet").status, 0);
  EXPECT_TRUE(d.exists("s/results.fingerprint"));
  const Outcome same = run_tarn(d, "export vtu s v1 --quiet");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "");

  const std::string settings = d.read("s/settings.dat");
  std::string rougher = settings;
  rougher.replace(rougher.find("0.035"), 5, "0.045");
  d.write("s/settings.dat", rougher);
  const Outcome stale = run_tarn(d, "export vtu s v2 --quiet");
  EXPECT_EQ(stale.status, 1);
  EXPECT_EQ(stale.err,
            "tarn: the results came from another settings.dat (changed since the run): run the "
            "study again\n");
  const Outcome check = run_tarn(d, "check s");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("another settings.dat"), std::string::npos) << check.out;

  // tarnrun's results of the edited study are not those fingerprinted: read as before
  ASSERT_EQ(shell(d, "cd s && '" TARNRUN_PATH "'").status, 0);
  const Outcome by_tarnrun = run_tarn(d, "export vtu s v3 --quiet");
  EXPECT_EQ(by_tarnrun.status, 0) << by_tarnrun.err;
  EXPECT_EQ(by_tarnrun.err, "");

  // run again by tarn run: fingerprinted anew
  d.write("s/settings.dat", settings);
  ASSERT_EQ(run_tarn(d, "run s --quiet").status, 0);
  EXPECT_EQ(run_tarn(d, "export vtu s v4 --quiet").status, 0);
  EXPECT_EQ(d.read("v1/flood_0003.vtu"), d.read("v4/flood_0003.vtu"));
}

// tarn new over a study: refused without --force; with it the inputs are replaced and every
// result of the earlier inputs is removed, so no export reads them as the new study's.
TEST(TarnNew, ForceReplacesTheStudyAndRemovesItsResults) {
  ScratchDir d;
  copy_study(d, "s");
  ASSERT_EQ(run_tarn(d, "run s --quiet").status, 0);
  const std::string args =
      "new s --mesh s/mesh.dat --manning 1=0.035,2=0.06 --duration 1800 "
      "--step 10 --records 60";
  const Outcome refused = run_tarn(d, args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(d.read("s/settings.dat"), slurp(kRegression + "settings.dat"));

  const Outcome o = run_tarn(d, args + " --force");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Removed the results of the study replaced: depths.out"), std::string::npos)
      << o.out;
  for (const char* f : {"depths.out", "maxdepth.out", "discharge.out", "velocity.out", "hvmax.out",
                        "inundation.out", "wettimes.out", "report.txt", "results.fingerprint"})
    EXPECT_FALSE(d.exists(std::string("s/") + f)) << f;
  EXPECT_EQ(d.read("s/stage.dat"), " 0\n");  // no imposed level given
  const Outcome none = run_tarn(d, "export vtu s v --quiet");
  EXPECT_NE(none.err.find("cannot read the depth records s/depths.out: run the study first"),
            std::string::npos)
      << none.err;
  ASSERT_EQ(run_tarn(d, "run s --quiet").status, 0);
  const Outcome after = run_tarn(d, "export vtu s v --quiet");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(d.exists("v/flood_0003.vtu"));  // 180 steps, a record every 60
  EXPECT_FALSE(d.exists("v/flood_0004.vtu"));
}
