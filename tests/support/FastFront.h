// A front of known speed: a flat strip of 10 m triangles (Manning's n 0.01) whose upper
// end is held at the depth that drives the front at U m/s. Where friction balances the
// surface slope and the water moves at U everywhere behind the front, the depth is
// h(x, t) = (7/3 n^2 U^2 (U t - x))^(3/7), and at the upper end (x = 0) the depth held
// there rises as (7/3 n^2 U^3 t)^(3/7): 0.93 m after an hour at 1 m/s.
#pragma once

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "GridMesh.h"
#include "Study.h"

namespace tarn::test {

constexpr double FRONT_SPEED = 1.0;  // m/s
constexpr double FRONT_N = 0.01;

// Depth (m) of the analytic front's water at distance x and time t.
inline double front_depth(double x, double t) {
  const double run = FRONT_SPEED * t - x;
  if (!(run > 0)) return 0.0;
  return std::pow(7.0 / 3.0 * FRONT_N * FRONT_N * FRONT_SPEED * FRONT_SPEED * run, 3.0 / 7.0);
}

// Where the analytic front is 1 cm deep at time t (m).
inline double front_position(double t) {
  return FRONT_SPEED * t -
         std::pow(0.01, 7.0 / 3.0) / (7.0 / 3.0 * FRONT_N * FRONT_N * FRONT_SPEED * FRONT_SPEED);
}

// The strip, LENGTH m long and 20 m wide, run for TMAX s with the step DT; a record every
// NOUT steps (0: hourly). The upper end is held at STAGE, (time s, depth m) points, or
// without them at the analytic front's depth, a point a minute.
inline std::unique_ptr<ModelState> fast_front_strip(
    double length, double TMAX, double DT, int NOUT = 0,
    std::vector<std::pair<double, double>> stage = {}) {
  if (stage.empty())
    for (double t = 0; t < TMAX + 60; t += 60) stage.push_back({t, front_depth(0, t)});
  const int nx = static_cast<int>(length / 10) + 1;
  const int points = static_cast<int>(stage.size());
  Capacities cap = Capacities::small(3 * nx, 4 * nx);
  cap.LTD = points;
  cap.LREC = 400;
  auto s = std::make_unique<ModelState>(cap);
  s->scheme = Scheme::Default;
  GridSpec g{.nx = nx, .ny = 3, .dx = 10, .dy = 10};
  fill_grid(*s, g, Plane{});
  s->NDIR = 0;
  s->NPD = points;
  for (int j = 1; j <= 3; ++j) {
    const int r = ++s->NDIR;
    s->IDIR(r) = grid_node(g, 1, j);
    s->stage_points(r) = points;
    for (int k = 1; k <= points; ++k) {
      s->TD(r, k) = stage[static_cast<size_t>(k - 1)].first;
      s->HD(r, k) = stage[static_cast<size_t>(k - 1)].second;
    }
  }
  prepare_study(
      *s, {.TMAX = TMAX, .DT = DT, .NOUT = NOUT, .MODOUT = NOUT > 0 ? 2 : 1, .manning = FRONT_N});
  return s;
}

// Farthest distance from the upper end of a node wetter than 1 cm at the levels H (m).
inline double wet_reach(const ModelState& s, Array1<const double> H) {
  double far = 0;
  for (int i = 1; i <= s.NN; ++i)
    if (H(i) - s.Z(i) > 0.01) far = std::fmax(far, s.X(i));
  return far;
}

}  // namespace tarn::test
