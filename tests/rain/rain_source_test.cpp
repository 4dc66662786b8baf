// Rain on the mesh: the rain and loss files, the losses of a step, and whole runs that
// check the source against what must hold: rain on a closed basin is all stored, rain on
// a plane runs off at the rate it falls, losses take their share and no more.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TimeLoop.h"
#include "rain_input.h"
#include "rain_source.h"
#include "support/GridMesh.h"
#include "support/HeldVolume.h"
#include "support/Study.h"

using namespace tarn;
using namespace tarn::test;

namespace {

constexpr double MM_H = 1e-3 / 3600;  // m/s in one mm/h

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Stop& s) {
    return s.lines().back().text;
  }
  return "no stop";
}

rain::Hyetograph uniform(std::vector<double> t, std::vector<double> mm_h) {
  rain::Hyetograph h;
  h.name = "rain.csv";
  h.zones = {"rain"};
  h.time = std::move(t);
  h.intensity = {std::move(mm_h)};
  return h;
}

}  // namespace

// The rain depth of a step integrates the broken line exactly, holding the end values.
TEST(RainSeries, DepthOfAStep) {
  const RainSeries s = series_of(uniform({0, 600, 600, 1800}, {0, 60, 30, 30}));
  struct Case {
    double t0, t1, mm;
  } cases[] = {
      {0, 600, 5},       // ramp 0 -> 60 mm/h over 10 min
      {300, 600, 3.75},  // its second half
      {590, 610,
       30.0 * 20 / 3600 + 0.5 * (59 + 60) * 10 / 3600 - 30.0 * 10 / 3600},  // across the step
      {1800, 2400, 5},  // after the last row: 30 mm/h held
      {-600, 0, 0},     // before the first row: 0 held
  };
  for (const Case& c : cases)
    EXPECT_NEAR(s.depth(0, c.t0, c.t1), c.mm, 1e-12) << c.t0 << " " << c.t1;
}

// Every fault of a rain or loss file is one line naming the file and the line.
TEST(RainFiles, BadInputNamesFileAndLine) {
  struct Case {
    const char* text;
    const char* expected;
  } hyeto[] = {
      {"time_s,mm_h\n0,10\n600,20\n300,0\n",
       " rain.csv, line 4: time 300 s comes before the previous row's 600 s; times must not "
       "decrease"},
      {"time_s,mm_h\n0,10\n# comment\n600,-5\n",
       " rain.csv, line 4: negative intensity -5 mm/h in column 2; expected zero or more"},
      {"time_s,a,b\n0,10,5\n600,20\n",
       " rain.csv, line 3: expected 3 values (time and 2 intensities), found 2"},
      {"time_s,mm_h\n0,1O\n",
       " rain.csv, line 2: expected an intensity (mm/h) in column 2, found \"1O\""},
      {"time_s,mm_h\n",
       " rain.csv: no rows after the header; expected rows of time (s) and intensity (mm/h)"},
  };
  for (const Case& c : hyeto)
    EXPECT_EQ(message_of([&] { rain::parse_hyetograph(c.text, "rain.csv"); }), c.expected);
  const Case loss[] = {
      {"landuse,method\n",
       " losses.csv, line 1: expected a header whose first column is \"class\" (losses per "
       "roughness class) or \"zone\" (per rain zone)"},
      {"class,method\n1,sponge\n",
       " losses.csv, line 2: expected a loss method (none, constant, initial_continuing, "
       "green_ampt) in column 2, found \"sponge\""},
      {"class,method\n1,constant\n",
       " losses.csv, line 2: the method constant takes 1 values, found 0"},
      {"class,method\n1,constant,5\n1,none\n", " losses.csv, line 3: a second row for \"1\""},
      {"class,method\n1,green_ampt,110,10,1.5\n",
       " losses.csv, line 2: a porosity deficit above 1 (1.5)"},
  };
  for (const Case& c : loss)
    EXPECT_EQ(message_of([&] { rain::parse_loss_table(c.text, "losses.csv"); }), c.expected);
}

TEST(RainFiles, ZonesAndLossTable) {
  const rain::Hyetograph h =
      rain::parse_hyetograph("# storm\ntime_s , north,south\n0,10,0\n3600,10,5\n", "r.csv");
  EXPECT_EQ(h.zones, (std::vector<std::string>{"north", "south"}));
  EXPECT_EQ(h.intensity[1], (std::vector<double>{0, 5}));
  const rain::LossTable t = rain::parse_loss_table(
      "class,method,a,b,c\n1,constant,5,,\n2,initial_continuing,10,2.5\n*,green_ampt,110,10,0.3\n",
      "l.csv");
  EXPECT_EQ(t.of("1").method, rain::LossMethod::Constant);
  EXPECT_EQ(t.of("2").initial, 10);
  EXPECT_EQ(t.of("2").rate, 2.5);
  EXPECT_EQ(t.of("7").method, rain::LossMethod::GreenAmpt);  // the "*" row
}

// A step's loss never takes more than the water there; the initial loss is satisfied
// before the continuing loss starts.
TEST(StepLoss, TakesNoMoreThanIsThere) {
  rain::Loss ic{rain::LossMethod::InitialContinuing, 3.6, 2.0};  // 2 mm, then 3.6 mm/h
  double state = 0;
  EXPECT_DOUBLE_EQ(step_loss(ic, 0.0015, 100, state), 0.0015);    // all into the initial loss
  EXPECT_DOUBLE_EQ(step_loss(ic, 0.0015, 100, state), 0.0005);    // its last 0.5 mm
  EXPECT_DOUBLE_EQ(step_loss(ic, 0.0015, 100, state), 0.0001);    // then 3.6 mm/h x 100 s
  EXPECT_DOUBLE_EQ(step_loss(ic, 0.00002, 100, state), 0.00002);  // less water than the rate
  rain::Loss constant{rain::LossMethod::Constant, 36};
  EXPECT_DOUBLE_EQ(step_loss(constant, 0.0005, 100, state), 0.0005);
  EXPECT_EQ(step_loss(constant, 0.0, 100, state), 0.0);
  rain::Loss ga{rain::LossMethod::GreenAmpt};
  ga.suction = 110, ga.conductivity = 10, ga.deficit = 0.3;
  double F = 0.01;  // 10 mm infiltrated
  const double cap = step_loss(ga, 1.0, 60, F);
  // the rate at F is K (1 + P / F) = 10 mm/h x 4.3; over a minute a little less
  EXPECT_LT(cap, 43.0 * 60 * MM_H);
  EXPECT_GT(cap, 0.95 * 43.0 * 60 * MM_H);
}

namespace {

struct RainRun {
  std::vector<double> outflow;  // m3/s through the imposed levels at every step
  double area = 0;
  double first_ponded = -1;  // time a node first held water (s)
};

// A run of the state with the rain source; CHECK after each step.
template <class Check>
RainRun run_with_rain(ModelState& s, RainSource& rain, Check check) {
  RainRun r;
  r.area = mesh_area(s);
  LoopActions act;
  act.sources = [&](ModelState& m) { rain.fill(m); };
  act.per_step = [&](ModelState& m) {
    double out = 0;
    for (int i = 1; i <= m.NDIR; ++i) out -= m.RES(m.IDIR(i));
    r.outflow.push_back(out);
    if (r.first_ponded < 0)
      for (int i = 1; i <= m.NN; ++i)
        if (m.HN(i) - m.Z(i) > 1e-12) {
          r.first_ponded = m.TIME;
          break;
        }
    check(m);
  };
  CaptureSink con;
  TIME_LOOP(s, con, act);
  return r;
}

}  // namespace

// Rain on a closed, flat, watertight basin is all stored, at every step (so at every
// record), and the level stays flat.
TEST(RainRuns, ClosedBasinStoresAllTheRain) {
  auto s = std::make_unique<ModelState>(Capacities::small(200, 400));
  fill_grid(*s, GridSpec{.nx = 7, .ny = 5, .dx = 10, .dy = 7});
  prepare_study(*s, StudySettings{.TMAX = 3600, .DT = 10, .NOUT = 60, .MODOUT = 2});
  const RainSeries series = series_of(uniform({0, 900, 2400}, {0, 80, 10}));
  RainSource rain(series, {});
  int steps = 0;
  run_with_rain(*s, rain, [&](const ModelState& m) {
    ++steps;
    const double fallen = series.depth(0, 0, m.TIME) * 1e-3 * mesh_area(m);
    EXPECT_NEAR(volume_held(m), fallen, 1e-9 * fallen) << "t = " << m.TIME;
    EXPECT_NEAR(rain.rain_volume(), fallen, 1e-9 * fallen);
    double lo = m.HN(1), hi = m.HN(1);
    for (int i = 1; i <= m.NN; ++i) lo = std::min(lo, m.HN(i)), hi = std::max(hi, m.HN(i));
    // flat within 1e-9 of the depth, or within the tolerance the solve resolves levels to
    EXPECT_LE(hi - lo, 1e-9 * (hi - m.Z(1)) + LEVEL_TOLERANCE) << "t = " << m.TIME;
  });
  EXPECT_EQ(steps, 360);
}

namespace {

// A plane 100 m long and 10 m wide, sloping 0.01 along x, Manning 0.03, open at its low
// edge through an imposed depth of zero; 50 mm/h for 30 min.
struct RainPlane {
  double DT = 5;
  std::unique_ptr<ModelState> s;
  explicit RainPlane(double slope = 0.01, double dt = 5) {
    DT = dt;
    s = std::make_unique<ModelState>(Capacities::small(200, 400));
    const GridSpec g{.nx = 21, .ny = 3, .dx = 5, .dy = 5};
    fill_grid(*s, g, test::Plane{.z0 = 100 * slope, .sx = -slope});
    prepare_study(*s, StudySettings{.TMAX = 1800,
                                    .DT = DT,
                                    .NOUT = static_cast<int>(1800 / DT),
                                    .MODOUT = 2,
                                    .manning = 0.03,
                                    .HSOGLIA = 0.001});
    steady_stage(*s, {grid_node(g, 21, 1), grid_node(g, 21, 2), grid_node(g, 21, 3)}, 0.0);
  }
  RainRun run(rain::LossTable losses = {}) {
    RainSource rain(series_of(uniform({0, 1800}, {50, 50})), {}, std::move(losses));
    return run_with_rain(*s, rain, [](const ModelState&) {});
  }
};

// Time at which a kinematic wave on the plane reaches equilibrium (s), for a net rain of
// I m/s: L = alpha (I te)^(m-1) te ... from L = alpha I^(m-1) te^m, alpha = sqrt(S) / n.
double equilibrium_time(double L, double S, double n, double I) {
  const double alpha = std::sqrt(S) / n, m = 5.0 / 3.0;
  return std::pow(L / (alpha * std::pow(I, m - 1)), 1 / m);
}

}  // namespace

// At equilibrium the outflow is the rain on the plane; at the kinematic wave's time of
// equilibrium it has nearly risen there.
TEST(RainRuns, PlaneRunsOffAtTheRainRate) {
  RainPlane p;
  const RainRun r = p.run();
  const double rate = 50 * MM_H * r.area;
  EXPECT_NEAR(r.outflow.back(), rate, 0.01 * rate);
  const double te = equilibrium_time(100, 0.01, 0.03, 50 * MM_H);
  const double at_te = r.outflow[static_cast<size_t>(std::lround(te / p.DT)) - 1];
  EXPECT_NEAR(at_te, rate, 0.1 * rate) << "te = " << te << " s, ratio " << at_te / rate;
  std::printf("plane: equilibrium ratio %.5f, at te = %.0f s ratio %.4f\n", r.outflow.back() / rate,
              te, at_te / rate);
}

// A thin sheet on a steeper plane (0.03) settles: the outflow reaches the rain rate and
// stays there. (On 0.1 and steeper, sheets thinner than the 1 mm wet depth flicker
// between stored and flowing: see docs/rain.md.)
TEST(RainRuns, ThinSheetOnSteeperGroundSettles) {
  RainPlane p(0.03);
  RainSource rain(series_of(uniform({0, 1800}, {50, 50})), {});
  const RainRun r = run_with_rain(*p.s, rain, [](const ModelState&) {});
  const double rate = 50 * MM_H * r.area;
  double lo = rate * 10, hi = 0;
  for (size_t k = r.outflow.size() - 120; k < r.outflow.size(); ++k)  // the last 10 minutes
    lo = std::min(lo, r.outflow[k]), hi = std::max(hi, r.outflow[k]);
  EXPECT_NEAR(r.outflow.back(), rate, 0.01 * rate);
  EXPECT_LT(hi - lo, 0.01 * rate);
}

// A constant loss of half the intensity halves the equilibrium outflow.
TEST(RainRuns, ConstantLossOfHalfHalvesTheOutflow) {
  RainPlane p;
  const RainRun r =
      p.run(rain::parse_loss_table("class,method,rate\n1,constant,25\n", "losses.csv"));
  const double rate = 25 * MM_H * r.area;
  EXPECT_NEAR(r.outflow.back(), rate, 0.01 * rate);
}

// Green-Ampt on a dry soil under rain stronger than its conductivity: water first stands
// within one step of the analytic ponding time F_p / i, F_p = K P / (i - K).
TEST(RainRuns, GreenAmptPondsAtTheAnalyticTime) {
  auto s = std::make_unique<ModelState>(Capacities::small(50, 50));
  fill_grid(*s, GridSpec{.nx = 3, .ny = 3, .dx = 10, .dy = 10});
  const double DT = 5;
  prepare_study(*s, StudySettings{.TMAX = 1200, .DT = DT, .NOUT = 240, .MODOUT = 2});
  RainSource rain(
      series_of(uniform({0, 1e6}, {50, 50})), {},
      rain::parse_loss_table("class,method,suction,conductivity,deficit\n1,green_ampt,110,10,0.3\n",
                             "l.csv"));
  const RainRun r = run_with_rain(*s, rain, [](const ModelState&) {});
  const double i = 50, K = 10, P = 110 * 0.3;  // mm/h, mm/h, mm
  const double tp = K * P / (i - K) / i * 3600;
  EXPECT_NEAR(tp, 594, 1e-9);
  EXPECT_NEAR(r.first_ponded, tp, DT);
  std::printf("Green-Ampt: ponding at %.0f s, analytic %.1f s\n", r.first_ponded, tp);
}
