// The adaptive step: a fast front followed, record times kept, slow floods unchanged, and
// the balance of every step made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Step.h"
#include "TimeLoop.h"
#include "support/FastFront.h"
#include "support/GridMesh.h"
#include "support/Study.h"

namespace tarn {
namespace {

using test::fast_front_strip;
using test::wet_reach;

struct StripRun {
  std::unique_ptr<ModelState> s;
  LoopStats stats;
  std::vector<double> reach;    // wet reach at each step of the settings (m)
  std::vector<double> arrival;  // per node, the end of the first step that wet it past 1 cm
  std::vector<double> times;    // end of every step made (s)
  double inflow = 0;            // volume in through the inflows and imposed levels (m3)
  double start_volume = 0;
};

StripRun run(std::unique_ptr<ModelState> s, bool adaptive, double dt_min = 0) {
  StripRun r;
  r.s = std::move(s);
  r.start_volume = held_volume(*r.s, r.s->HO);
  LoopActions act;
  act.adaptive.on = adaptive;
  act.adaptive.dt_min = dt_min;
  r.arrival.assign(static_cast<size_t>(r.s->NN), -1);
  auto count = [&r](ModelState& x) {
    r.inflow += x.VDIR + entering_volume(x);
    r.times.push_back(x.TIME);
    for (int i = 1; i <= x.NN; ++i)
      if (r.arrival[static_cast<size_t>(i - 1)] < 0 && x.HN(i) - x.Z(i) > 0.01)
        r.arrival[static_cast<size_t>(i - 1)] = x.TIME;
  };
  act.sub_step = count;
  act.per_step = [&](ModelState& x) {
    count(x);
    r.reach.push_back(wet_reach(x, x.HN));
  };
  CaptureSink con;
  r.stats = TIME_LOOP(*r.s, con, act);
  return r;
}

// A front that runs at 1 m/s over 10 m triangles: a fixed 20 s step holds it to one
// triangle a step (0.5 m/s); the adaptive step from 20 s keeps up with a fixed 10 s run
// to within two triangles at every step of the settings, and no step it keeps holds the
// front back. Every step of the settings ends on its time.
TEST(AdaptiveStep, FastFrontRunsFreeAndStepsEndOnTheSettingsTimes) {
  const double DT = 20, TMAX = 1800;
  const StripRun fixed = run(fast_front_strip(2400, TMAX, DT), false);
  const StripRun half = run(fast_front_strip(2400, TMAX, DT / 2), false);
  const StripRun adaptive = run(fast_front_strip(2400, TMAX, DT), true);
  EXPECT_GT(fixed.stats.front_held_steps, 0);
  EXPECT_EQ(adaptive.stats.front_held_steps, 0);
  EXPECT_GT(adaptive.stats.rejected_steps, 0);
  EXPECT_GT(adaptive.stats.steps, fixed.stats.steps);
  EXPECT_GE(adaptive.stats.shortest_step, DT / 64);
  EXPECT_LE(adaptive.stats.longest_step, DT);
  ASSERT_EQ(fixed.reach.size(), adaptive.reach.size());
  ASSERT_EQ(half.reach.size(), 2 * adaptive.reach.size());
  for (size_t k = 0; k < fixed.reach.size(); ++k) {
    const double t = DT * static_cast<double>(k + 1);
    EXPECT_LE(fixed.reach[k], 0.5 * t + 10) << t;
    EXPECT_GE(adaptive.reach[k], half.reach[2 * k + 1] - 20) << t;
  }
  // the steps made end, step of the settings by step, where the fixed run's end
  std::vector<double> ends;
  for (size_t k = 0, j = 0; k < adaptive.times.size(); ++k) {
    EXPECT_GT(adaptive.times[k], k > 0 ? adaptive.times[k - 1] : 0.0);
    if (j < fixed.times.size() && adaptive.times[k] == fixed.times[j])
      ++j, ends.push_back(adaptive.times[k]);
  }
  EXPECT_EQ(ends, fixed.times);
  EXPECT_EQ(adaptive.s->TIME, fixed.s->TIME);
  EXPECT_EQ(adaptive.s->IREC, fixed.s->IREC);
  EXPECT_EQ(adaptive.s->DT, DT);
  // the water held at the end is the water held at the start and what came in
  const double end = held_volume(*adaptive.s, adaptive.s->HO);
  EXPECT_NEAR(end, adaptive.start_volume + adaptive.inflow, 1e-9 * adaptive.inflow);
  EXPECT_GT(adaptive.inflow, 1000.0);
}

// The 1 m/s front after an hour, against the analytic one: water behind the front
// carries its speed on into the triangles ahead, so a fixed 5 s step (the front a
// triangle every two steps) stays within 60 m, and the adaptive step from 20 s within
// 100 m. Both lagged by twice that while each triangle took up speed from rest.
TEST(AdaptiveStep, FrontKeepsUpWithTheAnalyticOne) {
  const double TMAX = 3600;
  const struct {
    double DT;
    bool adaptive;
    double lag;
  } cases[] = {{5, false, 60}, {20, true, 100}};
  for (const auto& c : cases) {
    const StripRun r = run(fast_front_strip(4000, TMAX, c.DT), c.adaptive);
    EXPECT_EQ(r.stats.front_held_steps, 0) << c.DT;
    EXPECT_LE(test::front_position(TMAX) - wet_reach(*r.s, r.s->HO), c.lag) << c.DT;
  }
}

// A flood whose fast phase is short: a front runs across the dry strip in its first hour,
// then the water rises slowly for half a day and falls for another. From a 60 s step the
// adaptive step gives the peaks within 2 cm and the arrival times within a record (10
// minutes) of a fixed run at the step the front needed, in a fifth of its steps, where
// the 60 s step alone is late by more than a record.
TEST(AdaptiveStep, ShortFastPhaseAsTheSmallStepInAFifthOfItsSteps) {
  const double DT = 60, TMAX = 86400;
  const std::vector<std::pair<double, double>> stage = {
      {0, 0}, {600, 1.0}, {43200, 1.5}, {86400, 0.5}};
  auto floodplain = [&](double dt) {  // rougher than the strip: a grassed floodplain
    auto s = fast_front_strip(1000, TMAX, dt, static_cast<int>(600 / dt), stage);
    s->MAN(1) = 0.04;
    return s;
  };
  const StripRun large = run(floodplain(DT), false);
  const StripRun adaptive = run(floodplain(DT), true);
  // the step the front needed: the adaptive run's shortest, with which it is never held
  const double small_dt = adaptive.stats.shortest_step;
  const StripRun small = run(floodplain(small_dt), false);
  EXPECT_GT(large.stats.front_held_steps, 0);
  EXPECT_EQ(small.stats.front_held_steps, 0);
  EXPECT_EQ(adaptive.stats.front_held_steps, 0);
  EXPECT_LE(5 * adaptive.stats.steps, small.stats.steps) << small_dt;
  const ModelState &a = *adaptive.s, &b = *small.s;
  double peak = 0, arrival = 0;
  for (int i = 1; i <= a.NN; ++i) {
    peak = std::fmax(peak, std::fabs(a.HGT(i) - b.HGT(i)));
    arrival = std::fmax(arrival, std::fabs(adaptive.arrival[static_cast<size_t>(i - 1)] -
                                           small.arrival[static_cast<size_t>(i - 1)]));
  }
  EXPECT_LE(peak, 0.02);
  EXPECT_LE(arrival, 600);
  // the large step alone is late
  double late = 0;
  for (int i = 1; i <= a.NN; ++i)
    late = std::fmax(late, large.arrival[static_cast<size_t>(i - 1)] -
                               small.arrival[static_cast<size_t>(i - 1)]);
  EXPECT_GT(late, 600);
}

// A flood whose front is never held back takes the fixed run's steps and gives its bytes.
TEST(AdaptiveStep, SlowFloodTakesTheFixedStepsBitForBit) {
  auto make = [] {
    auto s = std::make_unique<ModelState>(Capacities::small(200, 400));
    s->scheme = Scheme::Default;
    test::GridSpec g{.nx = 12, .ny = 4, .dx = 10, .dy = 10};
    test::fill_grid(*s, g, test::Plane{.z0 = 10, .sx = -0.001});
    test::steady_inflow(*s, {1, 13, 25, 37}, 2.0);
    test::steady_stage(*s, {12, 24, 36, 48}, 0.3);
    test::prepare_study(*s, {.TMAX = 1800, .DT = 30, .NOUT = 10, .MODOUT = 2},
                        [](int) { return 0.3; });
    return s;
  };
  const StripRun fixed = run(make(), false);
  const StripRun adaptive = run(make(), true);
  EXPECT_EQ(fixed.stats.front_held_steps, 0);
  EXPECT_EQ(adaptive.stats.steps, fixed.stats.steps);
  EXPECT_EQ(adaptive.stats.rejected_steps, 0);
  EXPECT_EQ(adaptive.stats.time_below_dt, 0.0);
  const ModelState &a = *adaptive.s, &b = *fixed.s;
  ASSERT_EQ(a.IREC, b.IREC);
  auto same = [](const double* x, const double* y, int n) {
    return std::memcmp(x, y, sizeof(double) * static_cast<size_t>(n)) == 0;
  };
  EXPECT_TRUE(same(&a.HO(1), &b.HO(1), a.NN));
  EXPECT_TRUE(same(&a.HGT(1), &b.HGT(1), a.NN));
  EXPECT_TRUE(same(&a.PO(1), &b.PO(1), a.NE));
  for (int r = 1; r < a.IREC; ++r) {
    EXPECT_EQ(a.QSECT(r), b.QSECT(r));
    for (int i = 1; i <= a.NN; ++i) ASSERT_EQ(a.H(r, i), b.H(r, i)) << r << " " << i;
  }
}

// The smallest step is the settings' step halved until the next half would fall below
// DT_MIN; DT / 64 when none is given.
TEST(AdaptiveStep, SmallestStepLevel) {
  struct Case {
    double DT, dt_min;
    int level;
  } cases[] = {{20, 0, 6},   {20, 20, 0},   {20, 30, 0},     {20, 10, 1},
               {20, 9.9, 1}, {20, 10.1, 0}, {20, 0.3125, 6}, {1, 1e-300, 30}};
  for (const Case& c : cases) EXPECT_EQ(smallest_step_level(c.DT, c.dt_min), c.level) << c.dt_min;
}

// The held-front warning names the way out, and an adaptive run's counts its own steps.
TEST(AdaptiveStep, WarningNamesTheOption) {
  LoopStats st;
  st.front_held_steps = 812;
  st.front_free_dt = 4.7;
  EXPECT_EQ(front_warning(st, 8640, "run with --adaptive-step to let the step follow the front"),
            "Warning: the wet front was held back by the time step in 812 of 8640 steps; a step "
            "of 4 s or less would let it move freely; run with --adaptive-step to let the step "
            "follow the front.");
  st.adaptive = true;
  st.steps = 20000;
  st.smallest_level = 6;
  st.front_free_dt = 0.21;
  EXPECT_EQ(front_warning(st, 8640, "lower --dt-min to let it", 20),
            "Warning: the wet front was held back by the time step in 812 of 20000 steps, even at "
            "the smallest step of 0.3125 s; a step of 0.21 s or less would let it move freely; "
            "lower --dt-min to let it.");
}

}  // namespace
}  // namespace tarn
