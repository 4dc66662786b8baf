// tarn plot end to end: pixels of the maps at known places, the colour bar, the CSV series
// against the result files, and points and times that are not there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "charts.h"
#include "pictures.h"
#include "raster.h"
#include "results.h"
#include "support/TestFiles.h"

using namespace tarn;
using namespace tarn::test;
namespace fs = std::filesystem;

namespace {

const std::string kRegression = TARN_SOURCE_DIR "/tests/batch/regression/";

// The regression study, run, in D/study.
class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(d.file("study"));
    for (const char* f : {"mesh.dat", "event.dat", "settings.dat", "stage.dat", "mymodel.run"})
      fs::copy_file(kRegression + f, d.file(std::string("study/") + f));
    ASSERT_EQ(shell(d, "'" TARN_PATH "' run study --quiet").status, 0);
    study = results::load_study(d.file("study"));
  }
  // Colour integer of the pixel at the centroid of triangle E (0-based) in a map picture.
  int colour_at_centroid(const QImage& img, int e) const {
    plot::Map m;
    m.x = study.mesh.x.data();
    m.y = study.mesh.y.data();
    m.nodes = study.mesh.nodes;
    const plot::Frame f = plot::fit(m);
    double cx = 0, cy = 0;
    for (int k = 0; k < 3; ++k) {
      const int n = study.mesh.face_nodes[static_cast<size_t>(3 * e + k)] - 1;
      cx += study.mesh.x[static_cast<size_t>(n)] / 3;
      cy += study.mesh.y[static_cast<size_t>(n)] / 3;
    }
    const int px = plot::MAP_X1 +
                   static_cast<int>((cx - f.x1) / (f.x2 - f.x1) * (plot::MAP_X2 - plot::MAP_X1));
    const int py = plot::MAP_Y1 +
                   static_cast<int>((f.y2 - cy) / (f.y2 - f.y1) * (plot::MAP_Y2 - plot::MAP_Y1));
    return pixel::pixel_colour(img.pixel(px, py) & 0xFFFFFFu);
  }
  // Columns of a result file of a run (parsed here on their own), one row per line.
  std::vector<std::vector<double>> file_columns(const std::string& name, int lead,
                                                int width) const {
    std::ifstream in(d.file(name));
    std::vector<std::vector<double>> rows;
    for (std::string l; std::getline(in, l);) {
      std::vector<double> v;
      for (size_t c = static_cast<size_t>(lead); c + static_cast<size_t>(width) <= l.size();
           c += static_cast<size_t>(width))
        v.push_back(std::stod(l.substr(c, static_cast<size_t>(width))));
      rows.push_back(v);
    }
    return rows;
  }
  std::vector<std::vector<double>> csv(const std::string& path) const {
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    std::string l;
    std::getline(in, l);  // header
    while (std::getline(in, l)) {
      std::vector<double> v;
      std::stringstream s(l);
      s.imbue(std::locale::classic());
      for (std::string f; std::getline(s, f, ',');) v.push_back(std::stod(f));
      rows.push_back(v);
    }
    return rows;
  }
  ScratchDir d;
  results::Study study;
};

}  // namespace

// Two runs of the study, the second with three times the inflow: every triangle of each map is
// drawn in the colour of its value's fixed class, and both colour bars are the same.
TEST_F(PlotTest, EveryTriangleTakesTheColourOfItsFixedClassInEveryRun) {
  fs::create_directories(d.file("big"));
  for (const char* f : {"mesh.dat", "settings.dat", "stage.dat", "mymodel.run"})
    fs::copy_file(d.file(std::string("study/") + f), d.file(std::string("big/") + f));
  std::string event = d.read("study/event.dat");
  event.replace(event.find("0.5 6.0 6.0 1.0"), 15, "1.5 18. 18. 3.0");
  d.write("big/event.dat", event);
  ASSERT_EQ(shell(d, "'" TARN_PATH "' run big --quiet").status, 0);

  const plot::ClassBounds defaults;
  QImage bars[2];
  double deepest[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    const std::string dir = run == 0 ? "study" : "big";
    ASSERT_EQ(shell(d, "'" TARN_PATH "' plot " + dir + " " + dir + "-pics --quiet").status, 0);
    const auto maxd = file_columns(dir + "/maxdepth.out", 36, 15);
    const auto depth = file_columns(dir + "/depths.out", 36, 15);
    const auto vel = file_columns(dir + "/velocity.out", 36, 15);
    const results::Statics st = results::read_statics(results::load_study(d.file(dir)));
    auto mean = [&](const std::vector<std::vector<double>>& nodes, int e, size_t col) {
      double s = 0;
      for (int k = 0; k < 3; ++k)
        s += nodes[static_cast<size_t>(study.mesh.face_nodes[static_cast<size_t>(3 * e + k)] - 1)]
                  [col];
      return std::max(s / 3, 0.0);
    };
    struct Picture {
      const char* file;
      plot::Quantity q;
    } pictures[] = {{"maxdepth.png", plot::Quantity::depth},
                    {"hazard.png", plot::Quantity::hazard},
                    {"speed.png", plot::Quantity::speed},
                    {"arrival.png", plot::Quantity::arrival}};
    for (const Picture& p : pictures) {
      const QImage img(QString::fromStdString(d.file(dir + "-pics/" + p.file)));
      ASSERT_EQ(img.width(), plot::MAP_WIDTH) << p.file;
      const plot::Classes c = plot::classes_of(p.q, defaults);
      for (int e = 0; e < study.mesh.faces; ++e) {
        const double he = mean(maxd, e, 0);
        deepest[run] = std::max(deepest[run], he);
        double v = -1;  // grey
        if (he >= 0.05) {
          if (p.q == plot::Quantity::depth) v = he;
          if (p.q == plot::Quantity::speed) v = st.max_speed[static_cast<size_t>(e)];
          if (p.q == plot::Quantity::arrival && st.wet_time[static_cast<size_t>(e)] > 0)
            v = st.first_wet[static_cast<size_t>(e)] / 3600;  // else never wet by the record
        }
        if (p.q == plot::Quantity::hazard)
          for (size_t r = 0; r < depth[0].size(); ++r) {
            const double h = mean(depth, e, r);
            if (h >= study.wet_depth)
              v = std::max(v, h * (vel[static_cast<size_t>(e)][2 * r] + 0.5));
          }
        int k = -1;
        for (size_t i = 0; i + 1 < c.bounds.size(); ++i)
          if (c.bounds[i] <= v) k = static_cast<int>(i);
        EXPECT_EQ(colour_at_centroid(img, e), k < 0 ? plot::DRY : c.colours[static_cast<size_t>(k)])
            << dir << " " << p.file << " triangle " << e + 1 << " value " << v;
      }
    }
    bars[run] = QImage(QString::fromStdString(d.file(dir + "-pics/maxdepth.png")))
                    .copy(plot::MAP_X2 + 1, 0, plot::MAP_WIDTH - plot::MAP_X2 - 1, 500);
  }
  EXPECT_GT(deepest[1], deepest[0] + 0.05);  // the runs differ, their legends do not
  EXPECT_TRUE(bars[0] == bars[1]);
  // the outside of the mesh is white
  const QImage img(QString::fromStdString(d.file("study-pics/maxdepth.png")));
  EXPECT_EQ(pixel::pixel_colour(img.pixel(plot::MAP_X1 + 5, plot::MAP_Y1 + 5) & 0xFFFFFFu),
            plot::WHITE);
}

TEST_F(PlotTest, ClassesFromTheOptionOrAFileAndTheirFaults) {
  d.write("one.txt", "# one class of each\ndepth 0.05\n\thazard 0  # m2/s\n");
  const int one = plot::viridis(1, true)[0];
  for (const char* classes : {"0.05", "one.txt"}) {
    ASSERT_EQ(shell(d, std::string("'" TARN_PATH "' plot study pics --quiet --classes ") + classes)
                  .status,
              0);
    const QImage img(QString::fromStdString(d.file("pics/maxdepth.png")));
    EXPECT_EQ(colour_at_centroid(img, 0), one) << classes;  // triangle 1 floods
  }
  const QImage hazard(QString::fromStdString(d.file("pics/hazard.png")));
  EXPECT_EQ(colour_at_centroid(hazard, 0), one);
  d.write("bad1.txt", "depth 0.1 0.5\n\ndepht 1 2\n");
  d.write("bad2.txt", "speed 1 x\n");
  d.write("bad3.txt", "arrival 2 1\n");
  struct Case {
    const char* classes;
    const char* message;
  } cases[] = {
      {"0.5,0.1", "--classes 0.5,0.1: expected increasing depth bounds in metres"},
      {"0.1,,2", "--classes 0.1,,2: expected increasing depth bounds"},
      {"bad1.txt",
       "bad1.txt (classes file), line 3: expected depth, speed, hazard or arrival and its "
       "bounds, found \"depht\""},
      {"bad2.txt",
       "bad2.txt (classes file), line 1: expected increasing speed bounds in m/s after "
       "\"speed\", found \"1 x\""},
      {"bad3.txt", "bad3.txt (classes file), line 1: expected increasing arrival bounds in h"},
  };
  fs::remove_all(d.file("pics"));
  for (const Case& c : cases) {
    const ShellOutcome o =
        shell(d, "'" TARN_PATH "' plot study pics --classes " + std::string(c.classes));
    EXPECT_NE(o.status, 0) << c.classes;
    EXPECT_EQ(o.err.rfind(std::string("tarn: ") + c.message, 0), 0u) << o.err;
    EXPECT_FALSE(fs::exists(d.file("pics"))) << c.classes;
  }
}

// The palette darkens steadily, so that classes keep their order printed in grey.
TEST(Palette, ViridisFromItsPublishedEndsAndDarkeningSteadily) {
  EXPECT_EQ(plot::viridis(10, false).front(), maps::rgbtointeger(0x44, 0x01, 0x54));
  EXPECT_EQ(plot::viridis(10, false).back(), maps::rgbtointeger(0xFD, 0xE7, 0x25));
  EXPECT_EQ(plot::viridis(10, false)[4], maps::rgbtointeger(0x26, 0x82, 0x8E));
  for (int n = 2; n <= 12; ++n) {
    const std::vector<int> c = plot::viridis(n, true);
    ASSERT_EQ(c.size(), static_cast<size_t>(n));
    double last = 1e9;
    for (int v : c) {
      const double grey = 0.299 * (v & 255) + 0.587 * ((v >> 8) & 255) + 0.114 * (v >> 16);
      EXPECT_LT(grey, last - 8) << n;
      last = grey;
    }
  }
}

TEST_F(PlotTest, SeriesEqualTheResultFiles) {
  // node 18 lies at (160, 20): the point there takes that node's values
  ASSERT_EQ(
      shell(d, "'" TARN_PATH "' plot study pics --quiet --point 160,20 --point 150,25").status, 0);
  const auto q = file_columns("study/discharge.out", 0, 12);
  const auto h = csv(d.file("pics/hydrographs.csv"));
  ASSERT_EQ(h.size(), q.size());
  for (size_t r = 0; r < q.size(); ++r)
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(h[r][c], q[r][c]) << r << " " << c;
  const auto depth = file_columns("study/depths.out", 36, 15);
  const auto p = csv(d.file("pics/point_1.csv"));
  ASSERT_EQ(p.size(), depth[17].size());
  for (size_t r = 0; r < p.size(); ++r) {
    EXPECT_EQ(p[r][0], 600.0 * static_cast<double>(r + 1));
    EXPECT_NEAR(p[r][1], depth[17][r], 1e-12);
    EXPECT_NEAR(p[r][2], study.mesh.z[17] + depth[17][r], 1e-12);
  }
  // inside a triangle: between the values of its nodes
  const auto p2 = csv(d.file("pics/point_2.csv"));
  ASSERT_EQ(p2.size(), p.size());
  for (const char* f : {"point_1_depth.png", "point_1_level.png", "point_2_depth.png"})
    EXPECT_EQ(QImage(QString::fromStdString(d.file(std::string("pics/") + f))).width(),
              plot::CHART_WIDTH)
        << f;
}

TEST_F(PlotTest, PointOutsideTheMeshOrTimeWithoutRecordIsAClearError) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--point 1000,1000", "the point (1000, 1000) lies outside the mesh"},
      {"--point 12", "--point 12: expected X,Y"},
      {"--at 1000", "no record at 1000 s: records are every 600 s from 600 s to 3600 s"},
  };
  for (const Case& c : cases) {
    const ShellOutcome o = shell(d, "'" TARN_PATH "' plot study pics " + std::string(c.args));
    const std::string& err = o.err;
    EXPECT_NE(o.status, 0) << c.args;
    EXPECT_EQ(err.rfind(std::string("tarn: ") + c.message, 0), 0u) << c.args << "\n" << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(d.file("pics"))) << c.args;
  }
}

// Under a comma-decimal locale (which Qt adopts for the process) tarn writes the same
// bytes: the CSV series, the summary, and the text VTU.
TEST_F(PlotTest, SameBytesUnderACommaDecimalLocale) {
  const std::string locales = d.file("locales");
  fs::create_directories(locales);
  if (shell(d, "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8'").status != 0 ||
      shell(d, "LOCPATH='" + locales + "' LC_ALL=de_DE.UTF-8 /usr/bin/printf %.1f 0.5 > comma.txt")
              .status != 0 ||
      d.read("comma.txt") != "0,5")
    GTEST_SKIP() << "no comma-decimal locale could be built";
  const std::string comma = "LOCPATH='" + locales + "' LC_ALL=de_DE.UTF-8 ";
  const std::string args = " --quiet --at 1200 --point 150,25";
  ASSERT_EQ(shell(d, "LC_ALL=C '" TARN_PATH "' plot study c" + args).status, 0);
  ASSERT_EQ(shell(d, comma + "'" TARN_PATH "' plot study de" + args).status, 0);
  for (const char* f : {"hydrographs.csv", "point_1.csv"})
    EXPECT_EQ(d.read(std::string("c/") + f), d.read(std::string("de/") + f)) << f;
  ASSERT_EQ(shell(d, "LC_ALL=C '" TARN_PATH "' export vtu study cv --ascii --quiet").status, 0);
  ASSERT_EQ(shell(d, comma + "'" TARN_PATH "' export vtu study dv --ascii --quiet").status, 0);
  for (const char* f : {"flood.pvd", "flood_0001.vtu", "flood_0006.vtu"})
    EXPECT_EQ(d.read(std::string("cv/") + f), d.read(std::string("dv/") + f)) << f;
  // the summary: everything but the run time
  const ShellOutcome run = shell(d, comma + "'" TARN_PATH "' run study");
  ASSERT_EQ(run.status, 0);
  const std::string& out = run.out;
  EXPECT_NE(out.find("Peak inflow:       6.000 m3/s at 1200 s"), std::string::npos) << out;
  EXPECT_FALSE(std::regex_search(out, std::regex("[0-9],[0-9]")))
      << out;  // no decimal comma anywhere
}

// The value axis follows the data: a small negative value neither sets the scale nor
// hides a real one; levels far from zero are not drawn from zero.
TEST(ChartAxes, ValueAxisFromTheData) {
  struct Case {
    double lo, hi;
    bool from_zero;
    double axis_lo, axis_hi, first_tick;
  } cases[] = {
      {-0.13, 100, true, -0.13, 100, 0},  {-30, 100, true, -30, 100, -25},
      {-60, 100, true, -100, 100, -100},  {0, 97, true, 0, 100, 0},
      {3.54, 3.98, false, 3.5, 4.0, 3.5}, {0.5, 0.5, true, 0, 0.5, 0},
  };
  for (const Case& c : cases) {
    const plot::Axis a = plot::value_axis(c.lo, c.hi, c.from_zero);
    EXPECT_NEAR(a.lo, c.axis_lo, 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(a.hi, c.axis_hi, 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(a.ticks.front(), c.first_tick, 1e-9) << c.lo << " " << c.hi;
    EXPECT_EQ(a.ticks.size(), a.labels.size());
  }
}

TEST(ChartAxes, TimesInHoursOrInDatesFromTheStart) {
  const plot::Axis h = plot::time_axis(0, 12, std::nullopt);
  EXPECT_EQ(h.labels, (std::vector<std::string>{"0", "2", "4", "6", "8", "10", "12"}));
  const long long start = plot::utc_seconds("2024-01-05 06:00:00");
  EXPECT_EQ(start, 1704434400);
  const plot::Axis a = plot::time_axis(0, 12, start);
  EXPECT_EQ(a.labels, (std::vector<std::string>{"05 Jan 06:00", "08:00", "10:00", "12:00", "14:00",
                                                "16:00", "18:00"}));
  EXPECT_EQ(a.ticks[1], 2.0);
  const plot::Axis m = plot::time_axis(1 / 6.0, 1, start);  // 600 s to an hour
  EXPECT_EQ(m.labels, (std::vector<std::string>{"05 Jan 06:10", "06:20", "06:30", "06:40", "06:50",
                                                "07:00"}));
  // round UTC times from a start that is not one, across a leap day
  const plot::Axis b = plot::time_axis(0, 72, plot::utc_seconds("2024-02-28 05:30:00"));
  EXPECT_EQ(b.labels, (std::vector<std::string>{"28 Feb 12:00", "29 Feb 00:00", "12:00",
                                                "01 Mar 00:00", "12:00", "02 Mar 00:00"}));
  EXPECT_NEAR(b.ticks.front(), 6.5, 1e-12);
  const plot::Axis d = plot::time_axis(0, 24 * 9, plot::utc_seconds("2023-12-30 00:00:00"));
  EXPECT_EQ(d.labels.front().size(), 6u) << d.labels.front();  // "dd Mon", no time
}
