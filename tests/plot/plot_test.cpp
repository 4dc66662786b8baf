// tarn plot end to end: pixels of the maps at known places, the colour bar, the CSV series
// against the result files, and points and times that are not there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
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
  // Where the study's maps are drawn on an A4 page.
  plot::Layout map_layout() const {
    plot::Map m;
    m.x = study.mesh.x.data();
    m.y = study.mesh.y.data();
    m.nodes = study.mesh.nodes;
    return plot::layout(m);
  }
  // Colour integer of the pixel at world point (X, Y) of a map picture.
  int colour_at(const QImage& img, double x, double y) const {
    const plot::Layout l = map_layout();
    return pixel::pixel_colour(img.pixel(static_cast<int>(l.px(x)), static_cast<int>(l.py(y))) &
                               0xFFFFFFu);
  }
  // ... at the centroid of triangle E (0-based).
  int colour_at_centroid(const QImage& img, int e) const {
    double cx = 0, cy = 0;
    for (int k = 0; k < 3; ++k) {
      const int n = study.mesh.face_nodes[static_cast<size_t>(3 * e + k)] - 1;
      cx += study.mesh.x[static_cast<size_t>(n)] / 3;
      cy += study.mesh.y[static_cast<size_t>(n)] / 3;
    }
    return colour_at(img, cx, cy);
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
// drawn in the colour of its value's fixed class, and both colour bars are the same. The
// first is drawn without hillshade (dry: flat grey), the second with it (dry: a grey).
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
    ASSERT_EQ(shell(d, "'" TARN_PATH "' plot " + dir + " " + dir + "-pics --quiet" +
                           (run == 0 ? " --no-hillshade" : ""))
                  .status,
              0);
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
      ASSERT_EQ(img.width(), map_layout().width) << p.file;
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
        const int got = colour_at_centroid(img, e);
        const bool grey = (got & 255) == (got >> 16) && (got & 255) == ((got >> 8) & 255) &&
                          (got & 255) >= 150 && (got & 255) <= 250;
        if (k >= 0)
          EXPECT_EQ(got, c.colours[static_cast<size_t>(k)]);
        else if (run == 0)
          EXPECT_EQ(got, plot::DRY);
        else
          EXPECT_TRUE(grey) << std::hex << got;
        if (::testing::Test::HasFailure()) {
          ADD_FAILURE() << dir << " " << p.file << " triangle " << e + 1 << " value " << v;
          return;
        }
      }
    }
    // the colour bar and the grey's swatch
    const plot::Layout l = map_layout();
    bars[run] =
        QImage(QString::fromStdString(d.file(dir + "-pics/maxdepth.png")))
            .copy(l.panel_x, l.panel_y, l.width - l.panel_x, static_cast<int>(360 * l.scale));
  }
  EXPECT_GT(deepest[1], deepest[0] + 0.05);  // the runs differ, their legends do not
  EXPECT_TRUE(bars[0] == bars[1]);
  // the outside of the mesh is white
  const QImage img(QString::fromStdString(d.file("study-pics/maxdepth.png")));
  EXPECT_EQ(pixel::pixel_colour(img.pixel(map_layout().x1 + 5, map_layout().y1 + 5) & 0xFFFFFFu),
            plot::WHITE);
}

// The study's places over the classes: the mesh boundary, the crest outline, the control
// section, the inflow and imposed-level nodes; and a page of the size asked for.
TEST_F(PlotTest, MapsDrawTheStudysPlacesOnThePageAsked) {
  ASSERT_EQ(shell(d, "'" TARN_PATH "' plot study pics --quiet").status, 0);
  const QImage img(QString::fromStdString(d.file("pics/maxdepth.png")));
  EXPECT_EQ(img.width(), 1754);
  EXPECT_EQ(img.height(), 1240);
  const results::Places& p = study.places;
  ASSERT_FALSE(p.section.empty());
  ASSERT_FALSE(p.inflow.empty());
  ASSERT_FALSE(p.imposed.empty());
  ASSERT_FALSE(p.crest.empty());
  auto x = [&](int n) { return study.mesh.x[static_cast<size_t>(n)]; };
  auto y = [&](int n) { return study.mesh.y[static_cast<size_t>(n)]; };
  const int a = p.section[0], b = p.section[1];
  EXPECT_EQ(colour_at(img, (x(a) + x(b)) / 2, (y(a) + y(b)) / 2), plot::SECTION);
  EXPECT_EQ(colour_at(img, x(p.inflow[0]), y(p.inflow[0])), plot::INFLOW);
  // an imposed-level node: a white square outlined
  EXPECT_EQ(colour_at(img, x(p.imposed[0]), y(p.imposed[0])), plot::WHITE);
  // the boundary: the left side of the rectangular mesh, between its corners
  double xmin = 1e300, ymin = 1e300, ymax = -1e300;
  for (int n = 0; n < study.mesh.nodes; ++n) xmin = std::min(xmin, x(n));
  for (int n = 0; n < study.mesh.nodes; ++n)
    if (x(n) == xmin) ymin = std::min(ymin, y(n)), ymax = std::max(ymax, y(n));
  EXPECT_EQ(colour_at(img, xmin, (ymin + ymax) / 2 + 3), plot::BOUNDARY);
  // a crest triangle's side on the crest's outline: the brown line
  const plot::Map crest = plot::max_depth_map(study, results::read_statics(study), {});
  int inner = -1;  // a side of the outline inside the mesh
  for (size_t k = 0; k + 1 < crest.crest.size(); k += 2) {
    bool outer = false;
    for (size_t j = 0; j + 1 < crest.boundary.size(); j += 2)
      outer |= crest.boundary[j] == crest.crest[k] && crest.boundary[j + 1] == crest.crest[k + 1];
    if (!outer) inner = static_cast<int>(k);
  }
  ASSERT_GE(inner, 0);
  const int c1 = crest.crest[static_cast<size_t>(inner)],
            c2 = crest.crest[static_cast<size_t>(inner) + 1];
  EXPECT_EQ(colour_at(img, (x(c1) + x(c2)) / 2, (y(c1) + y(c2)) / 2), plot::CREST);

  ASSERT_EQ(shell(d, "'" TARN_PATH "' plot study pics --quiet --size 1200x900").status, 0);
  const QImage small(QString::fromStdString(d.file("pics/hazard.png")));
  EXPECT_EQ(small.width(), 1200);
  EXPECT_EQ(small.height(), 900);
}

// The example valley, L-shaped, on A4: the frame hugs the mesh's extent, and the dry ground
// shows its relief.
TEST_F(PlotTest, FrameFitsTheValleyAndTheGroundIsShaded) {
  const std::string valley = TARN_SOURCE_DIR "/examples/valley/";
  fs::create_directories(d.file("valley"));
  for (const char* f : {"valley.msh", "flood.evt", "stage.bc", "mymodel.run"})
    fs::copy_file(valley + f, d.file(std::string("valley/") + f));
  std::ifstream in(valley + "run.set", std::ios::binary);
  const std::string set((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(set.rfind("86400. 10. 360 1", 0), 0u);
  d.write("valley/run.set", "3600. 10. 180 1" + set.substr(16));  // an hour is enough
  ASSERT_EQ(shell(d, "'" TARN_PATH "' run valley --quiet").status, 0);
  ASSERT_EQ(shell(d, "'" TARN_PATH "' plot valley pics --quiet --north 54").status, 0);
  const results::Study v = results::load_study(d.file("valley"));
  plot::Map m;
  m.x = v.mesh.x.data();
  m.y = v.mesh.y.data();
  m.nodes = v.mesh.nodes;
  const plot::Layout l = plot::layout(m);
  const QImage img(QString::fromStdString(d.file("pics/maxdepth.png")));
  // the box of what is drawn inside the frame
  int bx1 = l.x2, by1 = l.y2, bx2 = l.x1, by2 = l.y1;
  std::set<int> greys;
  for (int py = l.y1 + 3; py < l.y2 - 2; ++py)
    for (int px = l.x1 + 3; px < l.x2 - 2; ++px) {
      const int c = pixel::pixel_colour(img.pixel(px, py) & 0xFFFFFFu);
      if (c == plot::WHITE) continue;
      bx1 = std::min(bx1, px), bx2 = std::max(bx2, px), by1 = std::min(by1, py),
      by2 = std::max(by2, py);
      if ((c & 255) == (c >> 16) && (c & 255) == ((c >> 8) & 255) && c != plot::BLACK)
        greys.insert(c & 255);
    }
  const double frame = double(l.x2 - l.x1) * (l.y2 - l.y1);
  const double blank = 1 - double(bx2 - bx1 + 1) * (by2 - by1 + 1) / frame;
  EXPECT_LT(blank, 0.30) << blank;
  EXPECT_GT(greys.size(), 20u);  // a relief, not one flat grey
}

// Vector pictures keep their text: the SVG parses as XML with the legend, the ticks and
// the title block as text elements; the PDF converts to pixels and its text reads back.
TEST_F(PlotTest, SvgAndPdfKeepTheirTextAsText) {
  ASSERT_EQ(
      shell(d, "'" TARN_PATH "' plot study pics --quiet --format svg,pdf --epsg 32633").status, 0);
  EXPECT_FALSE(fs::exists(d.file("pics/maxdepth.png")));
  QFile svg(QString::fromStdString(d.file("pics/maxdepth.svg")));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svg);
  std::vector<std::string> texts;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
      texts.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  for (const char* t : {"Maximum water depth", "Depth (m)", "0.05 - 0.15", "above 5", "dry",
                        "control section", "inflow node", "imposed-level node", "Study", "study",
                        "CRS", "EPSG:32633", "largest over 0 - 1 h", "0", "50", "150"})
    EXPECT_TRUE(has(texts, t)) << t;

  if (shell(d, "command -v pdftoppm && command -v pdftotext").status != 0)
    GTEST_SKIP() << "no pdftoppm or pdftotext (Debian: poppler-utils)";
  ASSERT_EQ(shell(d, "pdftoppm -r 30 -png pics/maxdepth.pdf page").status, 0);
  const QImage page(QString::fromStdString(d.file("page-1.png")));
  ASSERT_FALSE(page.isNull());
  EXPECT_NEAR(double(page.width()) / page.height(), 297.0 / 210, 0.02);  // A4 landscape
  for (const char* f : {"maxdepth", "hydrographs"}) {
    const ShellOutcome o = shell(d, std::string("pdftotext -layout pics/") + f + ".pdf -");
    ASSERT_EQ(o.status, 0) << f;
    const char* want[] = {"Maximum water depth", "0.05 - 0.15", "mesh boundary", "EPSG:32633"};
    const char* chart[] = {"Hydrographs", "Discharge (m3/s)", "Section discharge", "Time (h)"};
    for (const char* t : std::string(f) == "maxdepth" ? want : chart)
      EXPECT_NE(o.out.find(t), std::string::npos) << f << ": " << t << "\n" << o.out;
  }
}

// The run report: its pages convert, and its text holds the summary's figures from the
// result files, the inputs, the maps' legends and the charts.
TEST_F(PlotTest, ReportHoldsTheSummaryTheMapsAndTheCharts) {
  if (shell(d, "command -v pdftoppm && command -v pdftotext && command -v pdfinfo").status != 0)
    GTEST_SKIP() << "no pdftoppm, pdftotext or pdfinfo (Debian: poppler-utils)";
  ASSERT_EQ(shell(d, "'" TARN_PATH "' report study report.pdf --point 160,20 --epsg 32633").status,
            0);
  const ShellOutcome info = shell(d, "pdfinfo report.pdf");
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +6\\n"))) << info.out;
  ASSERT_EQ(shell(d, "pdftoppm -r 30 -png -f 1 -l 1 report.pdf first").status, 0);
  EXPECT_FALSE(QImage(QString::fromStdString(d.file("first-1.png"))).isNull());

  // the peaks of the discharge records, as the summary gives them
  const auto q = file_columns("study/discharge.out", 0, 12);
  double inflow = 0, at = 0, section = 0;
  for (const auto& r : q) {
    if (r[1] > inflow) inflow = r[1], at = r[0];
    section = std::max(section, std::fabs(r[3]));
  }
  char peak[64], sec[64];
  std::snprintf(peak, sizeof peak, "%.3f m3/s at %.2f h", inflow, at / 3600);
  std::snprintf(sec, sizeof sec, "%.3f m3/s", section);
  auto page = [&](int k) {
    return shell(d, "pdftotext -layout -f " + std::to_string(k) + " -l " + std::to_string(k) +
                        " report.pdf -")
        .out;
  };
  const std::string first = page(1);
  for (const std::string& t :
       {std::string("Peak inflow"), std::string(peak), std::string("Peak section discharge"),
        std::string(sec), std::string("Time step"), std::string("10 s"),
        std::string("Flooded area"), std::string("Mesh"), std::string("45 nodes, 64 triangles"),
        std::string("Roughness class 2"), std::string("Imposed levels")})
    EXPECT_NE(first.find(t), std::string::npos) << t << "\n" << first;
  const struct {
    int page;
    const char* text;
  } later[] = {{2, "Maximum water depth"},     {2, "0.05 - 0.15"}, {2, "EPSG:32633"},
               {3, "below 0.75 low"},          {4, "Arrival (h)"}, {5, "Section discharge"},
               {6, "Water depth at (160, 20)"}};
  for (const auto& l : later)
    EXPECT_NE(page(l.page).find(l.text), std::string::npos) << l.page << ": " << l.text;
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
      {"--size A5", "--size A5: expected A4, A3 or WIDTHxHEIGHT in pixels"},
      {"--size 1200x", "--size 1200x: expected A4, A3 or WIDTHxHEIGHT in pixels"},
      {"--format png,jpg", "--format png,jpg: expected png, svg or pdf"},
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
