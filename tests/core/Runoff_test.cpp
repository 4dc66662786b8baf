// Thin sheets of rain running off, against answers that do not depend on the scheme's
// digits: a plane settles at rain times its area for any slope and step, the tilted
// V-catchment reaches its equilibrium outflow by 90 minutes without swings from node to
// node, and at every step the water held on the ground is the rain less what ran out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/Catchments.h"

using namespace tarn;
using namespace tarn::test;

// 50 mm/h for two hours on a 100 m plane (Manning 0.03): whatever the slope and the step,
// the outflow settles at the rain on the plane and holds there. The old element law
// swung from step to step on steep slopes (15 times the rain at slope 0.33 and DT 5 s).
TEST(Runoff, PlanesSettleAtRainTimesAreaForAnySlopeAndStep) {
  const double rain = 50e-3 / 3600;
  for (const double slope : {0.001, 0.02, 0.1, 0.33, 0.5})
    for (const double DT : {1.0, 5.0, 30.0, 60.0}) {
      SCOPED_TRACE(testing::Message() << "slope " << slope << ", DT " << DT);
      auto s = TiltedPlane{.slope = slope}.state(DT, 7200);
      const Runoff r = run_runoff(*s, uniform_rain(rain));
      const double settled = rain * mesh_area(*s);
      const size_t last_half_hour = static_cast<size_t>(1800 / DT);
      const auto [lo, hi] =
          std::minmax_element(r.outflow.end() - static_cast<long>(last_half_hour), r.outflow.end());
      EXPECT_GE(r.outflow.back() / settled, 0.97);
      EXPECT_LE((*hi - *lo) / settled, 0.05);
      EXPECT_NEAR(volume_held(*s) - r.held0, r.rain - r.out, 1e-6 * r.rain);
    }
}

// The tilted V-catchment (two 800 x 1000 m planes at 0.05 into a 20 m channel at 0.02,
// Manning 0.015 and 0.15, 10.8 mm/h for 90 min): rain times area is 4.86 m3/s, which a
// diffusive-wave model reaches by 90 min. At 90 min the sheet on the planes thickens
// smoothly downslope: neighbouring nodes differ by less than a fifth, away from the
// ridge and the planes' edges (where the sheet is thinner above and deeper along the wall
// at the outlet end, as it should be).
// At every step the water held is the rain less the outflow.
TEST(Runoff, VCatchmentReachesItsEquilibriumWithoutSwings) {
  for (const double DT : {5.0, 30.0}) {
    SCOPED_TRACE(testing::Message() << "DT " << DT);
    VCatchment v;
    auto s = v.state(DT, 10800);
    const int nx = static_cast<int>(v.xs.size());
    double at_90 = 0, worst_balance = 0, worst_neighbour = 0;
    const Runoff r = run_runoff(
        *s, uniform_rain(VCatchment::rain, 5400), [&](const ModelState& m, const Runoff& ro) {
          worst_balance =
              std::max(worst_balance, std::fabs(volume_held(m) - ro.held0 - (ro.rain - ro.out)));
          if (m.TIME != 5400) return;
          at_90 = ro.outflow.back();
          for (int j = 3; j < v.ny - 2; ++j)
            for (int i = 1; i < nx; ++i) {
              const double x = std::fabs(v.xs[static_cast<size_t>(i - 1)]),
                           x2 = std::fabs(v.xs[static_cast<size_t>(i)]);
              if (std::min(x, x2) <= 10 + 1e-9 || std::max(x, x2) > 810 - 160)
                continue;  // on the planes, off the ridge
              const int a = v.node(i, j), b = v.node(i + 1, j), c = v.node(i, j + 1);
              const double da = m.HN(a) - m.Z(a), db = m.HN(b) - m.Z(b), dc = m.HN(c) - m.Z(c);
              worst_neighbour = std::max({worst_neighbour, std::fabs(da - db) / std::max(da, db),
                                          std::fabs(da - dc) / std::max(da, dc)});
            }
        });
    EXPECT_NEAR(at_90, VCatchment::rain * VCatchment::area,
                0.03 * VCatchment::rain * VCatchment::area);
    EXPECT_LT(worst_neighbour, 0.2);
    EXPECT_LE(worst_balance, 1e-6 * r.rain);
    EXPECT_NEAR(r.rain, r.out + volume_held(*s) - r.held0, 0.01 * r.rain);  // at 180 min
  }
}

// The solve's tolerance in water (Held.h) against a solve to 1e-12 in every row, on the
// V-catchment at 30 s steps: the levels of every step keep within ten times the level
// tolerance and the outflow within 1e-6 of the rain on the catchment, in fewer passes.
TEST(Runoff, VCatchmentWithinTheSolversToleranceOfATightSolve) {
  std::vector<double> levels[2], outflow[2];
  long long passes[2] = {};
  for (int tight = 0; tight < 2; ++tight) {
    VCatchment v;
    auto s = v.state(30, 10800);
    s->held.tight_solve = tight == 1;
    const Runoff r = run_runoff(
        *s, uniform_rain(VCatchment::rain, 5400), [&](const ModelState& m, const Runoff&) {
          levels[tight].insert(levels[tight].end(), &m.HN(1), &m.HN(1) + m.NN);
        });
    outflow[tight] = r.outflow;
    passes[tight] = r.stats.passes;
  }
  ASSERT_EQ(levels[0].size(), levels[1].size());
  double worst = 0, worst_q = 0;
  for (size_t i = 0; i < levels[0].size(); ++i)
    worst = std::max(worst, std::fabs(levels[0][i] - levels[1][i]));
  for (size_t i = 0; i < outflow[0].size(); ++i)
    worst_q = std::max(worst_q, std::fabs(outflow[0][i] - outflow[1][i]));
  EXPECT_LE(worst, 10 * LEVEL_TOLERANCE);
  EXPECT_LE(worst_q, 1e-6 * VCatchment::rain * VCatchment::area);
  EXPECT_LT(passes[0], passes[1]);
}

// Rain on a ridge whose triangles all stand on crests (second elevations 1 to 2 m above
// the nodes' own ground, which lies below them): each node holds no water until the rain
// wets its crest, then holds a film above it, and the film runs off down both faces to
// the outlets at both ends, half to each; at every step the water held is the rain less
// the outflow, and an hour after the rain has stopped the ridge has shed it.
TEST(Runoff, RainOnACrestRunsOffDownBothFaces) {
  const GridSpec g{.nx = 5, .ny = 3, .dx = 10, .dy = 10};
  auto s = std::make_unique<ModelState>(Capacities::small(15, 16, 15));
  fill_grid(*s, g);  // first ground at 0
  s->NZ = s->NN;
  for (int n = 1; n <= s->NN; ++n) s->Z(s->NN + n) = 2.0 - 0.05 * std::fabs(s->X(n) - 20);
  s->NEZ = s->NE;
  for (int e = 1; e <= s->NE; ++e) {
    s->TRIAN(5, e) = e;
    for (int k = 1; k <= 3; ++k) s->TRIANZ(k, e) = s->NN + s->TRIAN(k, e);
  }
  s->NPD = 2;
  for (int j = 1; j <= g.ny; ++j) {
    TiltedPlane::add_outlet(*s, grid_node(g, 1, j));
    TiltedPlane::add_outlet(*s, grid_node(g, g.nx, j));
  }
  prepare_study(*s, {.TMAX = 5400, .DT = 10, .manning = 0.03});
  double film = 0, left = 0, right = 0, worst = 0;
  const Runoff r =
      run_runoff(*s, uniform_rain(50e-3 / 3600, 1800), [&](const ModelState& m, const Runoff& ro) {
        worst = std::max(worst, std::fabs(volume_held(m) - ro.held0 - (ro.rain - ro.out)));
        for (int i = 1; i <= m.NDIR; ++i)
          (m.X(m.IDIR(i)) == 0 ? left : right) -= m.RES(m.IDIR(i)) * m.DT;
        const int top = grid_node(g, 3, 2);
        if (m.TIME == 1800) film = m.HN(top) - m.Z(m.NN + top);
      });
  EXPECT_GT(film, 0.0);    // the rain stood on the crest
  EXPECT_LT(film, 0.005);  // as a film: 25 mm fell in all
  EXPECT_NEAR(left, right, 1e-6 * r.rain);
  EXPECT_LE(worst, 1e-6 * r.rain);
  EXPECT_LT(volume_held(*s), 0.05 * r.rain);
}
