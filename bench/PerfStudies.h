// Generated studies of the performance table: floodplains of about 5,000, 20,000 and
// 75,000 nodes with a wet/dry front, a narrow strip of 3,000 nodes dry at the start
// whose front runs down from a strong inflow at 1 s steps, and a flat plain flooded from
// dry through a 20 m breach. The table times the classic scheme's step phase by phase and
// the default scheme's whole step; step_bench times whole steps of either scheme. Also the
// peak memory.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ModelState.h"
#include "TimeLoop.h"
#include "support/GridMesh.h"
#include "support/Study.h"

namespace tarn::perf {

struct StudySpec {
  const char* name;
  int nx, ny;     // grid nodes
  double dx, DT;  // spacing (m), step (s)
  int steps;      // steps the table times
};

// The sizes of the table. The floodplains time fewer steps the larger they are; the strip
// all its 3,600 steps but three (its front, 2.9 km down at the end, is still moving).
inline const StudySpec* find_study(const std::string& name) {
  static const StudySpec specs[] = {
      {"strip", 6, 500, 10, 1, 3600},  {"5k", 100, 50, 10, 10, 500},
      {"20k", 200, 100, 10, 10, 200},  {"75k", 300, 250, 10, 10, 80},
      {"flat", 201, 101, 10, 20, 900},
  };
  for (const auto& s : specs)
    if (name == s.name) return &s;
  return nullptr;
}

// Messages of the timed steps go nowhere.
class QuietSink : public LineSink {
 public:
  void line(std::string_view) override {}
};

// A 10 m grid sloping 1/1000 towards +x with a gentle cross fall, half of it under water
// at the start, an inflow of 50 m3/s on the upstream edge; TMAX at 10 s steps (a day).
inline std::unique_ptr<ModelState> make_floodplain(int nx, int ny, double TMAX = 86400,
                                                   Scheme scheme = Scheme::Classic) {
  Capacities cap = Capacities::batch();
  cap.LE = 150000;  // a 300 x 250 grid has 148,902 triangles
  auto s = std::make_unique<ModelState>(cap);
  s->scheme = scheme;
  test::GridSpec g{.nx = nx, .ny = ny, .dx = 10, .dy = 10};
  test::fill_grid(*s, g,
                  [](double x, double y) { return 10 - 0.001 * x + 0.002 * std::abs(y - 250); });
  s->NBN = 0;
  for (int j = 1; j <= ny && s->NBN < 10; j += ny / 10 + 1) {
    ++s->NBN;
    s->IFLUSSO_IN(s->NBN) = test::grid_node(g, 1, j);
  }
  s->NTF = 2;
  for (int k = 1; k <= s->NBN; ++k) {
    s->inflow_points(k) = 2;
    s->TFLOW(k, 2) = 1e9;
    s->FLOW(k, 1) = s->FLOW(k, 2) = 5.0;
  }
  test::prepare_study(*s, {.TMAX = TMAX, .DT = 10}, [&](int i) {
    const double d = 10.8 - 0.001 * s->X(i) - s->Z(i);
    return d > 0 ? d : 0.0;
  });
  return s;
}

// A strip nx nodes wide and ny long (10 m spacing) falling 1/100 from its top row
// j = ny, dry at the start, 10 m3/s entering across the top row; an hour at 1 s steps.
inline std::unique_ptr<ModelState> make_strip(int nx, int ny, Scheme scheme = Scheme::Classic) {
  Capacities cap = Capacities::batch();
  auto s = std::make_unique<ModelState>(cap);
  s->scheme = scheme;
  test::GridSpec g{.nx = nx, .ny = ny, .dx = 10, .dy = 10};
  test::fill_grid(*s, g, [](double, double y) { return 0.01 * y; });
  s->NBN = 0;
  s->NTF = 2;
  for (int i = 1; i <= nx; ++i) {
    ++s->NBN;
    s->IFLUSSO_IN(s->NBN) = test::grid_node(g, i, ny);
    s->inflow_points(s->NBN) = 2;
    s->TFLOW(s->NBN, 2) = 1e9;
    s->FLOW(s->NBN, 1) = s->FLOW(s->NBN, 2) = 10.0 / nx;
  }
  test::prepare_study(*s, {.TMAX = 3600, .DT = 1});
  return s;
}

// A flat plain 2 km by 1 km at datum 0 (10 m grid, 20,301 nodes), Manning 0.05, dry at
// the start and closed all round; a breach's hydrograph (0 to 20 m3/s in the first hour,
// back to 0 at 5.5 h) enters on the 20 m at the middle of the short side x = 0. Five hours
// at 20 s steps.
inline std::unique_ptr<ModelState> make_flat_plain(Scheme scheme = Scheme::Default) {
  Capacities cap = Capacities::batch();
  auto s = std::make_unique<ModelState>(cap);
  s->scheme = scheme;
  test::GridSpec g{.nx = 201, .ny = 101, .dx = 10, .dy = 10};
  test::fill_grid(*s, g);
  // the 20 m line y = 490..510: a quarter, a half and a quarter of the flow
  const double share[3] = {0.25, 0.5, 0.25};
  const double times[3] = {0, 3600, 19800}, flows[3] = {0, 20, 0};
  s->NBN = 3;
  s->NTF = 3;
  for (int k = 1; k <= 3; ++k) {
    s->IFLUSSO_IN(k) = test::grid_node(g, 1, 49 + k);
    s->inflow_points(k) = 3;
    for (int p = 1; p <= 3; ++p) {
      s->TFLOW(k, p) = times[p - 1];
      s->FLOW(k, p) = share[k - 1] * flows[p - 1];
    }
  }
  test::prepare_study(*s, {.TMAX = 18000, .DT = 20, .manning = 0.05});
  return s;
}

// Points of the flat plain whose peak depth the table gives: along the axis from the
// breach, and two off it (x, y in m).
inline constexpr double flat_points[][2] = {{50, 500},  {100, 500}, {200, 500}, {400, 500},
                                            {700, 500}, {100, 600}, {300, 800}};

inline std::unique_ptr<ModelState> make_study(const StudySpec& spec,
                                              Scheme scheme = Scheme::Classic) {
  const std::string name = spec.name;
  if (name == "flat") return make_flat_plain(scheme);
  return name == "strip" ? make_strip(spec.nx, spec.ny, scheme)
                         : make_floodplain(spec.nx, spec.ny, 86400, scheme);
}

// Distance (m) of the farthest node wetter than 1 cm from the strip's top row.
inline double front_distance(const ModelState& s) {
  double top = 0, far = 0;
  for (int i = 1; i <= s.NN; ++i) top = std::fmax(top, s.Y(i));
  for (int i = 1; i <= s.NN; ++i)
    if (s.HO(i) - s.Z(i) > 0.01) far = std::fmax(far, top - s.Y(i));
  return far;
}

// Peak resident memory of this process so far (MB), from VmHWM; -1 when unreadable.
inline double peak_memory_mb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double mb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) mb = std::atof(line + 6) / 1024.0;  // kB
  std::fclose(f);
  return mb;
}

}  // namespace tarn::perf
