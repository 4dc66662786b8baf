// The adaptive step against fixed ones, in one run: the 1 m/s front on a flat strip (its
// lag behind the analytic front after an hour) and a flood whose fast phase is short (its
// peak and arrival errors against the step the front needed), with their run times.
//
//   build/release/bench/front_table
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "TimeLoop.h"
#include "support/FastFront.h"

using namespace tarn;

namespace {

struct Outcome {
  std::unique_ptr<ModelState> s;
  LoopStats stats;
  double seconds = 0;
  std::vector<double> arrival;  // per node, the end of the first step past 1 cm (s)
};

Outcome run(std::unique_ptr<ModelState> s, bool adaptive) {
  Outcome o;
  o.s = std::move(s);
  o.arrival.assign(static_cast<size_t>(o.s->NN), -1);
  LoopActions act;
  act.adaptive.on = adaptive;
  auto arrive = [&o](ModelState& x) {
    for (int i = 1; i <= x.NN; ++i)
      if (o.arrival[static_cast<size_t>(i - 1)] < 0 && x.HN(i) - x.Z(i) > 0.01)
        o.arrival[static_cast<size_t>(i - 1)] = x.TIME;
  };
  act.per_step = arrive;
  act.sub_step = arrive;
  CaptureSink con;
  const auto t0 = std::chrono::steady_clock::now();
  o.stats = TIME_LOOP(*o.s, con, act);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return o;
}

}  // namespace

int main() {
  std::printf("| Strip, 1 m/s front, 1 h | steps | front lag (m) | held steps | run time (s) |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const auto& [label, DT, adaptive] :
       {std::tuple{"fixed 20 s", 20.0, false}, std::tuple{"fixed 1 s", 1.0, false},
        std::tuple{"adaptive from 20 s", 20.0, true}}) {
    const Outcome o = run(test::fast_front_strip(4000, 3600, DT), adaptive);
    std::printf("| %s | %lld | %.0f | %d | %.2f |\n", label, o.stats.steps,
                test::front_position(3600) - test::wet_reach(*o.s, o.s->HO),
                o.stats.front_held_steps, o.seconds);
  }
  const std::vector<std::pair<double, double>> stage = {
      {0, 0}, {600, 1.0}, {43200, 1.5}, {86400, 0.5}};
  auto floodplain = [&](double dt) {
    auto s = test::fast_front_strip(1000, 86400, dt, static_cast<int>(600 / dt), stage);
    s->MAN(1) = 0.04;
    return s;
  };
  const Outcome adaptive = run(floodplain(60), true);
  const double small_dt = adaptive.stats.shortest_step;
  const Outcome small = run(floodplain(small_dt), false);
  const Outcome large = run(floodplain(60), false);
  std::printf(
      "\n| Short fast phase, 1 day | steps | peak error (m) | arrival error (s) | run time (s) "
      "|\n");
  std::printf("|---|---|---|---|---|\n");
  for (const auto& [label, o] : {std::pair{"fixed 60 s", &large}, std::pair{"fixed small", &small},
                                 std::pair{"adaptive from 60 s", &adaptive}}) {
    double peak = 0, arrival = 0;
    for (int i = 1; i <= o->s->NN; ++i) {
      peak = std::fmax(peak, std::fabs(o->s->HGT(i) - small.s->HGT(i)));
      arrival = std::fmax(arrival, std::fabs(o->arrival[static_cast<size_t>(i - 1)] -
                                             small.arrival[static_cast<size_t>(i - 1)]));
    }
    std::printf("| %s | %lld | %.4f | %.0f | %.2f |\n", label, o->stats.steps, peak, arrival,
                o->seconds);
  }
  std::printf("\nThe small step is the adaptive run's shortest, %g s.\n", small_dt);
  return 0;
}
