// Writes small studies as files (mesh, event, settings, stage, run file) for the
// programs' end-to-end tests.
#pragma once

#include <filesystem>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace tarn::test {

// A channel on a plane sloping towards +x: nx by ny nodes, dx apart, a steady inflow over
// the upstream nodes and an imposed depth over the downstream ones; a control section
// across the middle.
struct ChannelStudy {
  int nx = 11, ny = 4;
  double dx = 10, slope = 0.001;
  double Q = 2.0;      // inflow peak (m3/s)
  double stage = 0.3;  // imposed depth (m)
  double hinit = 0.3;  // initial depth (m)
  double TMAX = 3600, DT = 10;
  int NOUT = 0, MODOUT = 1;
  double HSOGLIA = 0.05;
  int classes = 1;         // roughness classes, dealt to the triangles in turn
  int inflow_points = 4;   // points of the inflow hydrograph (4: rise, peak, fall)
  int section_nodes = 12;  // nodes of the control section, at most ny
  std::string results_prefix = "";

  int node(int i, int j) const { return (j - 1) * nx + i; }

  std::string mesh() const {
    std::ostringstream f;
    f.imbue(std::locale::classic());
    f << nx * ny << " " << 2 * (nx - 1) * (ny - 1) << "\n";
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i)
        f << (i - 1) * dx << " " << (j - 1) * dx << " " << 10 - slope * (i - 1) * dx << " 0\n";
    for (int j = 1; j < ny; ++j)
      for (int i = 1; i < nx; ++i) {
        const int a = node(i, j), b = node(i + 1, j), c = node(i, j + 1), d = node(i + 1, j + 1);
        const int e = 2 * ((j - 1) * (nx - 1) + i) - 1, k1 = 1 + (e - 1) % classes,
                  k2 = 1 + e % classes;
        f << a << " " << b << " " << c << " " << k1 << " 0\n"
          << b << " " << d << " " << c << " " << k2 << " 0\n";
      }
    return f.str();
  }
  std::string event() const {
    std::ostringstream f;
    f.imbue(std::locale::classic());
    f << "1\n" << ny << " " << inflow_points << "\n";
    for (int j = 1; j <= ny; ++j) f << node(1, j) << " ";
    if (inflow_points == 4) {
      f << "\n0 " << Q << " " << Q << " " << Q / 2 << "\n0 600 1800 " << TMAX + 3600 << "\n";
      return f.str();
    }
    // a rise to Q and a fall over the run, one point every (TMAX + 3600) / (points - 1) s
    const int p = inflow_points;
    f << "\n";
    for (int k = 0; k < p; ++k)
      f << Q * (k < p / 2 ? double(k) / (p / 2) : 1.0 - 0.5 * (k - p / 2) / p) << " ";
    f << "\n";
    for (int k = 0; k < p; ++k) f << (TMAX + 3600) * k / (p - 1) << " ";
    f << "\n";
    return f.str();
  }
  std::string stage_file() const {
    std::ostringstream f;
    f.imbue(std::locale::classic());
    f << "1\n" << ny << " 2\n";
    for (int j = 1; j <= ny; ++j) f << node(nx, j) << " ";
    f << "\n" << stage << " " << stage << "\n0 " << TMAX + 3600 << "\n";
    return f.str();
  }
  std::string settings() const {
    std::ostringstream f;
    f.imbue(std::locale::classic());
    const int nns = ny < section_nodes ? ny : section_nodes;
    f << TMAX << " " << DT << " " << NOUT << " " << MODOUT << "\n" << classes;
    for (int k = 1; k <= classes; ++k) f << " " << 0.04 + 0.001 * (k - 1);
    f << "\n1\n" << nns << "\n";
    for (int j = 1; j <= nns; ++j) f << node(nx / 2 + 1, j) << " ";
    f << "\n" << HSOGLIA << "\n0.0\n";
    for (int i = 1; i <= nx * ny; ++i) f << hinit << "\n";
    for (int e = 1; e <= 2 * (nx - 1) * (ny - 1); ++e) f << "0 0\n";
    return f.str();
  }
  static std::vector<std::string> names() {
    return {"mesh.dat",   "event.dat",      "settings.dat",  "stage.dat",
            "depths.out", "maxdepth.out",   "discharge.out", "velocity.out",
            "hvmax.out",  "inundation.out", "wettimes.out",  "report.txt"};
  }
  // The study's files in D, in its subfolder SUB ("name/") when one is given.
  void write(const ScratchDir& d, const std::string& sub = "") const {
    d.write(sub + "mesh.dat", mesh());
    d.write(sub + "event.dat", event());
    d.write(sub + "settings.dat", settings());
    d.write(sub + "stage.dat", stage_file());
    std::string run;
    for (const std::string& n : names()) run += n + "\n";
    d.write(sub + "mymodel.run", run);
  }
};

// The result files of the windowed program (lines 5-8 of the run file) and of the console
// program (lines 5-11).
inline std::vector<std::string> window_results() {
  const auto n = ChannelStudy::names();
  return {n.begin() + 4, n.begin() + 8};
}
inline std::vector<std::string> batch_results() {
  const auto n = ChannelStudy::names();
  return {n.begin() + 4, n.begin() + 11};
}

// Results of an earlier run, and the check that a stopped run left them whole and left
// no temporary file behind.
inline void write_earlier_results(const ScratchDir& d, const std::vector<std::string>& files) {
  for (const std::string& f : files) d.write(f, "earlier results\n");
}
inline void expect_earlier_results(const ScratchDir& d, const std::vector<std::string>& files) {
  for (const std::string& f : files) EXPECT_EQ(d.read(f), "earlier results\n") << f;
  for (auto& e : std::filesystem::directory_iterator(d.path()))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos)
        << "left behind: " << e.path();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace tarn::test
