// The parallel layer on the processes of mpirun (1, 2 and 3 in the suite): every process
// runs every test, each with its own part of the same partition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Ilu.h"
#include "Startup.h"
#include "halo.h"
#include "level_solve.h"
#include "partition.h"
#include "support/GridMesh.h"
#include "support/Study.h"

using namespace tarn;
using namespace tarn::parallel;
using namespace tarn::test;

namespace {

int rank = 0, processes = 1;

// A study's level system: the last storage pass of step STEPS of the default scheme, in
// the form the step solves it, the change from the levels at the step's start.
struct LevelSystem {
  std::unique_ptr<ModelState> s;
  std::vector<double> base, rhs;  // (NN) the levels the change is from, its right-hand side

  explicit LevelSystem(std::unique_ptr<ModelState> state, int STEPS) : s(std::move(state)) {
    ModelState& m = *s;
    CaptureSink quiet;
    LoopStats stats;
    base.resize(static_cast<size_t>(m.NN));
    for (m.KSTEP = 1; m.KSTEP <= STEPS; ++m.KSTEP) {
      for (int i = 1; i <= m.NN; ++i) base[static_cast<size_t>(i - 1)] = m.HO(i);
      time_step(m, quiet, {}, stats);
    }
    for (int i = 1; i <= m.NN; ++i) m.BOT(i) = m.TENOTI(i);
    IMPOSE_LEVELS(m);
    for (int i = 1; i <= m.NDIR; ++i) base[m.IDIR(i) - 1] = m.HDIR(m.IDIR(i)) + m.Z(m.IDIR(i));
    Array1<double> product(int64_t{m.NN});
    full_product(m.plan, m.NN, m.TOPOL, m.JA, m.COEF3, lower(), product,
                 Array1<const double>(base.data(), m.NN));
    rhs.resize(base.size());
    for (int i = 1; i <= m.NN; ++i) rhs[static_cast<size_t>(i - 1)] = m.BOT(i) - product(i);
  }
  Array1<const double> lower() const {
    return Array1<const double>(s->held.lower.data(), static_cast<int64_t>(s->held.lower.size()));
  }
  // The core's own solve, to every residual within 1e-12.
  std::vector<double> core_solve() const {
    const ModelState& m = *s;
    const int64_t NTERM = m.NTERM;
    Array1<double> FU(NTERM), FL(NTERM), X(int64_t{m.NN});
    ilu0(m.NN, m.TOPOL, m.JA, m.COEF3, lower(), FU, FL);
    KrylovWork work;
    work.size_for(m.NN);
    CaptureSink con;
    BICGSTAB(m.plan, m.NN, m.TOPOL, m.JA, m.COEF3, lower(), FU, FL, X,
             Array1<const double>(rhs.data(), m.NN), work, con);
    return std::vector<double>(X.data(), X.data() + m.NN);
  }
};

// A 30 x 20 grid on a slope, an inflow along its upper edge, a level held at two nodes of
// its lower one and water on part of it, at its fourth step: wet, dry and partly wet
// triangles and imposed rows.
const LevelSystem& strip() {
  static const LevelSystem one(
      [] {
        auto s = std::make_unique<ModelState>(Capacities::small(600, 1200));
        fill_grid(*s, GridSpec{.nx = 30, .ny = 20, .dx = 10, .dy = 10},
                  Plane{.z0 = 5.0, .sx = -0.002, .sy = 0.0005});
        steady_inflow(*s, {1, 31, 61, 91}, 2.0);
        steady_stage(*s, {30, 60}, 0.3);
        prepare_study(*s, {.TMAX = 600, .DT = 20, .manning = 0.04},
                      [&](int i) { return s->X(i) > 150 ? 0.2 + 0.001 * (i % 7) : 0.0; });
        return s;
      }(),
      4);
  return one;
}

// The regression study read from its files, at its first step.
const LevelSystem& regression() {
  static const LevelSystem one(
      [] {
        auto s = std::make_unique<ModelState>(Capacities::batch());
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(TARN_SOURCE_DIR "/tests/batch/regression");
        StreamTable streams;
        CaptureSink con;
        Startup how;
        how.open_results = false;
        start_up(*s, streams, con, how);
        std::filesystem::current_path(cwd);
        return s;
      }(),
      1);
  return one;
}

}  // namespace

TEST(LevelSolver, MatchesTheCoreSolveOnEveryProcessCountAndRepeatsItselfBitForBit) {
  const struct {
    const char* name;
    const LevelSystem& f;
  } studies[] = {{"strip", strip()}, {"regression study", regression()}};
  const struct {
    const char* krylov;
    const char* preconditioner;
  } choices[] = {{"bcgs", "bjacobi"}, {"gmres", "bjacobi"}, {"bcgs", "gamg"}, {"bcgs", "hypre"}};
  for (const auto& [name, f] : studies) {
    const ModelState& m = *f.s;
    const std::vector<double> expected = f.core_solve();
    const Partition P = partition_mesh(m.NN, m.NE, m.TRIAN, processes);
    const Part& part = P.parts[static_cast<size_t>(rank)];
    const OwnedRows A = owned_rows(P, rank, m.NN, m.TOPOL, m.JA, m.COEF3, f.lower());
    std::vector<double> b;
    for (int n : part.owned) b.push_back(f.rhs[static_cast<size_t>(n - 1)]);
    for (const auto& c : choices) {
      SCOPED_TRACE(std::string(name) + ", " + c.krylov + " with " + c.preconditioner);
      LevelSolver solver(A,
                         {.krylov = c.krylov, .preconditioner = c.preconditioner, .rtol = 1e-12});
      std::vector<double> x(b.size(), 0.0);
      const SolveReport r = solver.solve(b, x);
      EXPECT_TRUE(r.converged) << r.reason;
      double worst = 0, largest = 0;
      for (size_t i = 0; i < x.size(); ++i) {
        const double want = expected[static_cast<size_t>(part.owned[i] - 1)];
        worst = std::fmax(worst, std::fabs(x[i] - want));
        largest = std::fmax(largest, std::fabs(want));
      }
      worst = global_max(worst);
      largest = global_max(largest);
      EXPECT_LE(worst, 1e-8);
      EXPECT_GT(largest, 1e-3);  // the step moves the water
      if (rank == 0)
        std::printf("%s, %d processes, %s with %s: %d passes, %s, levels within %.1e m\n", name,
                    processes, c.krylov, c.preconditioner, r.passes, r.reason.c_str(), worst);
      // again, with its values given anew
      solver.set_values(A);
      std::vector<double> again(b.size(), 0.0);
      EXPECT_EQ(solver.solve(b, again).passes, r.passes);
      EXPECT_EQ(again, x);
    }
  }
}

TEST(LevelSolver, RefusesVectorsThatAreNotItsOwnedRows) {
  const LevelSystem& f = strip();
  const ModelState& m = *f.s;
  const Partition P = partition_mesh(m.NN, m.NE, m.TRIAN, processes);
  LevelSolver solver(owned_rows(P, rank, m.NN, m.TOPOL, m.JA, m.COEF3, f.lower()));
  std::vector<double> b(3), x(3);
  EXPECT_THROW(solver.solve(b, x), Stop);
}

TEST(Halo, GhostsTakeTheirOwnersValuesAndGiveBackTheirContributions) {
  const auto m = make_grid(GridSpec{.nx = 17, .ny = 11});
  const Partition P = partition_mesh(m.n.NN, m.n.NE, m.TRIAN, processes);
  const Part& part = P.parts[static_cast<size_t>(rank)];
  const size_t owned = part.owned.size(), local = static_cast<size_t>(part.local_nodes());
  std::vector<double> v(local, NAN);
  for (size_t i = 0; i < owned; ++i) v[i] = 1.5 * part.owned[i];
  exchange_ghosts(part, v);
  for (int L = 1; L <= part.local_nodes(); ++L) EXPECT_EQ(v[L - 1], 1.5 * part.mesh_node(L));

  // every holder adds 1: an owner ends with 1 + the number of parts that hold it as a ghost
  std::vector<double> ones(local, 1.0);
  add_to_owners(part, ones);
  std::vector<int> holders(static_cast<size_t>(m.n.NN), 1);
  for (const Part& other : P.parts)
    for (int n : other.ghosts) ++holders[static_cast<size_t>(n - 1)];
  for (size_t i = 0; i < owned; ++i) EXPECT_EQ(ones[i], holders[part.owned[i] - 1]);
  for (size_t i = owned; i < local; ++i) EXPECT_EQ(ones[i], 0.0);
}

TEST(Halo, GlobalSumIsTheWholeSumTheSameOnEveryProcessAndEveryCall) {
  const auto m = make_grid(GridSpec{.nx = 40, .ny = 30});
  const Partition P = partition_mesh(m.n.NN, m.n.NE, m.TRIAN, processes);
  const Part& part = P.parts[static_cast<size_t>(rank)];
  auto f = [](int n) { return 1e3 / n + std::sin(n) * 1e-3 - (n % 3 == 0 ? 7.1 : 0.0); };
  std::vector<double> v(static_cast<size_t>(part.local_nodes()), 1e300);  // ghosts left out
  for (size_t i = 0; i < part.owned.size(); ++i) v[i] = f(part.owned[i]);
  double whole = 0;
  for (int n = 1; n <= m.n.NN; ++n) whole += f(n);
  const double sum = global_sum(v, part.owned.size());
  EXPECT_NEAR(sum, whole, 1e-12 * std::fabs(whole));
  EXPECT_EQ(global_sum(v, part.owned.size()), sum);
  EXPECT_EQ(global_max(sum), global_min(sum));
  EXPECT_FALSE(on_every_process(rank + 1 < processes));  // false on the last
  EXPECT_TRUE(on_every_process(rank < processes));
}

int main(int argc, char** argv) {
  Session session(&argc, &argv);
  rank = session.rank();
  processes = session.size();
  ::testing::InitGoogleTest(&argc, argv);
  // one report, from the first process; the exit status of every process counts
  if (rank != 0) {
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
  }
  return RUN_ALL_TESTS();
}
