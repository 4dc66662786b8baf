#include "partition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "Stop.h"
#include "support/GridMesh.h"

using namespace tarn;
using namespace tarn::parallel;
using tarn::test::GridSpec;
using tarn::test::make_grid;

namespace {

// Every node owned once, every triangle computed once, ghosts exactly the vertices of
// computed triangles owned elsewhere, the local numbering and the rows consistent, and each
// send list the same nodes as the receive list it feeds.
void expect_consistent(const Partition& P, int NN, int NE, Array2<const int> TRIAN) {
  const int parts = static_cast<int>(P.parts.size());
  std::vector<int> owned_by(static_cast<size_t>(NN), -1), computed_by(static_cast<size_t>(NE), -1);
  std::set<int> rows;
  for (int p = 0; p < parts; ++p) {
    const Part& part = P.parts[static_cast<size_t>(p)];
    EXPECT_TRUE(std::is_sorted(part.owned.begin(), part.owned.end()));
    for (int n : part.owned) {
      EXPECT_EQ(owned_by[n - 1], -1) << "node " << n << " owned twice";
      owned_by[static_cast<size_t>(n - 1)] = p;
      EXPECT_EQ(P.owner[n - 1], p);
      EXPECT_TRUE(rows.insert(P.row[n - 1]).second);
      EXPECT_GE(P.row[n - 1], P.first_row[p]);
      EXPECT_LT(P.row[n - 1], P.first_row[p + 1]);
    }
    std::set<int> expected_ghosts;
    for (size_t t = 0; t < part.triangles.size(); ++t) {
      const int e = part.triangles[t];
      EXPECT_EQ(computed_by[e - 1], -1) << "triangle " << e << " computed twice";
      computed_by[static_cast<size_t>(e - 1)] = p;
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(part.mesh_node(part.local_trian[3 * t + k - 1]), TRIAN(k, e));
        if (P.owner[TRIAN(k, e) - 1] != p) expected_ghosts.insert(TRIAN(k, e));
      }
    }
    EXPECT_EQ(std::set<int>(part.ghosts.begin(), part.ghosts.end()), expected_ghosts);
    EXPECT_EQ(part.ghosts.size(), expected_ghosts.size());
    size_t received = 0;
    for (const HaloList& r : part.receive) {
      received += r.nodes.size();
      const Part& from = P.parts[static_cast<size_t>(r.part)];
      const auto s = std::find_if(from.send.begin(), from.send.end(),
                                  [&](const HaloList& l) { return l.part == p; });
      ASSERT_NE(s, from.send.end());
      ASSERT_EQ(s->nodes.size(), r.nodes.size());
      for (size_t i = 0; i < r.nodes.size(); ++i) {
        EXPECT_EQ(from.mesh_node(s->nodes[i]), part.mesh_node(r.nodes[i]));
        EXPECT_EQ(P.owner[part.mesh_node(r.nodes[i]) - 1], r.part);
      }
    }
    EXPECT_EQ(received, part.ghosts.size());
  }
  EXPECT_EQ(std::count(owned_by.begin(), owned_by.end(), -1), 0);
  EXPECT_EQ(std::count(computed_by.begin(), computed_by.end(), -1), 0);
  EXPECT_EQ(P.first_row.back(), NN);
}

std::string stop_text(int NN, int NE, Array2<const int> TRIAN, int parts) {
  try {
    partition_mesh(NN, NE, TRIAN, parts);
  } catch (const Stop& s) {
    EXPECT_EQ(s.kind(), StopKind::Input);
    return s.lines().at(0).text;
  }
  return "no stop";
}

}  // namespace

TEST(partition_mesh, SharesNodesAndTrianglesOnceWithGhostsAndMatchingHaloLists) {
  const struct {
    GridSpec grid;
    int parts;
  } cases[] = {
      {{.nx = 2, .ny = 2}, 1},  {{.nx = 2, .ny = 2}, 4},  {{.nx = 2, .ny = 40}, 3},
      {{.nx = 12, .ny = 9}, 2}, {{.nx = 12, .ny = 9}, 5}, {{.nx = 30, .ny = 30}, 7},
      {{.nx = 3, .ny = 3}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.grid.nx) + " x " + std::to_string(c.grid.ny) + " nodes, " +
                 std::to_string(c.parts) + " parts");
    const auto m = make_grid(c.grid);
    const Partition P = partition_mesh(m.n.NN, m.n.NE, m.TRIAN, c.parts);
    ASSERT_EQ(P.parts.size(), static_cast<size_t>(c.parts));
    expect_consistent(P, m.n.NN, m.n.NE, m.TRIAN);
    if (c.parts > 1 && m.n.NN >= 100) {
      // a cut worth the name: every part owns nodes, and few are ghosts
      size_t ghosts = 0;
      for (const Part& part : P.parts) {
        EXPECT_FALSE(part.owned.empty());
        ghosts += part.ghosts.size();
      }
      EXPECT_LT(ghosts, static_cast<size_t>(m.n.NN) / 2);
    }
  }
}

TEST(partition_mesh, OnePartHoldsEverythingWithoutGhosts) {
  const auto m = make_grid(GridSpec{.nx = 5, .ny = 4});
  const Partition P = partition_mesh(m.n.NN, m.n.NE, m.TRIAN, 1);
  ASSERT_EQ(P.parts.size(), 1u);
  const Part& part = P.parts[0];
  EXPECT_EQ(part.owned.size(), 20u);
  EXPECT_EQ(part.triangles.size(), 24u);
  EXPECT_TRUE(part.ghosts.empty());
  EXPECT_TRUE(part.send.empty() && part.receive.empty());
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(P.row[n - 1], n - 1);
}

TEST(partition_mesh, GivesTheSamePartitionEveryTime) {
  const auto m = make_grid(GridSpec{.nx = 40, .ny = 25});
  const Partition a = partition_mesh(m.n.NN, m.n.NE, m.TRIAN, 3);
  const Partition b = partition_mesh(m.n.NN, m.n.NE, m.TRIAN, 3);
  EXPECT_EQ(a.owner, b.owner);
  EXPECT_EQ(a.computer, b.computer);
  for (size_t p = 0; p < 3; ++p) EXPECT_EQ(a.parts[p].ghosts, b.parts[p].ghosts);
}

TEST(partition_mesh, ANodeOfNoTriangleIsStillOwned) {
  // node 5 stands apart
  Array2<int> TRIAN{{1, 2, 3, 1, 0}, {2, 4, 3, 1, 0}};
  for (int parts : {1, 2, 5}) {
    const Partition P = partition_mesh(5, 2, TRIAN, parts);
    expect_consistent(P, 5, 2, TRIAN);
  }
}

TEST(partition_mesh, RefusesPartCountsItCannotGiveAndVerticesThatAreNotNodes) {
  const auto m = make_grid(GridSpec{.nx = 3, .ny = 2});
  EXPECT_EQ(stop_text(6, m.n.NE, m.TRIAN, 0), " a study is split over 1 process or more, not 0");
  EXPECT_EQ(stop_text(6, m.n.NE, m.TRIAN, -2), " a study is split over 1 process or more, not -2");
  EXPECT_EQ(stop_text(6, m.n.NE, m.TRIAN, 7),
            " a study of 6 nodes cannot be split over 7 processes: at most one process per node");
  Array2<int> bad{{1, 2, 3, 1, 0}, {2, 9, 3, 1, 0}};
  EXPECT_EQ(stop_text(4, 2, bad, 2), " triangle 2 has vertex 9, not a node of 1..4");
}
