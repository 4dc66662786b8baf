// Control-section discharge: the section line cut into pieces (SECTION_LINE) and the
// discharge across it (IDROGRAMMI).
#include "Flux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "support/CutMesh.h"

using namespace tarn;
using tarn::test::Cut;
using tarn::test::CutMesh;

namespace {

double qs(int NE, const Array1<double>& X, const Array1<double>& Y, const Array2<int>& TRIAN,
          const Array1<double>& PO, const Array1<double>& QO, std::vector<int> nodes,
          int NSEZ = 1, double QS = 42.0) {
  Array1<int> NS(static_cast<int64_t>(nodes.size() > 0 ? nodes.size() : 1));
  for (size_t i = 0; i < nodes.size(); ++i) NS(static_cast<int64_t>(i) + 1) = nodes[i];
  SectionLine line;
  SECTION_LINE(NE, X, Y, TRIAN, NS, static_cast<int>(nodes.size()), line);
  IDROGRAMMI(PO, QO, NSEZ, QS, line);
  return QS;
}

// Every triangle of M carries the same unit discharge.
void uniform(const test::CutMesh& m, Array1<double>& PO, Array1<double>& QO, double p, double q) {
  PO = Array1<double>(int64_t{m.NE});
  QO = Array1<double>(int64_t{m.NE});
  for (int e = 1; e <= m.NE; ++e) PO(e) = p, QO(e) = q;
}

}  // namespace

// A uniform unit discharge (p, q) crosses any polyline from A to B inside the mesh as
// p (yA - yB) + q (xB - xA): pieces neither overlap nor leave gaps, whatever the mesh and
// whether consecutive nodes share an edge, run along edges or cut across triangles.
TEST(IDROGRAMMI, UniformFlowAcrossAnySectionLine) {
  for (Cut cut : {Cut::Rows, Cut::Alternating, Cut::Unstructured}) {
    const CutMesh m(9, 6, 10.0, cut);
    Array1<double> PO, QO;
    uniform(m, PO, QO, 0.8, -0.35);
    const std::vector<std::vector<int>> sections = {
        {m.node(5, 6), m.node(5, 5), m.node(5, 4), m.node(5, 3), m.node(5, 2), m.node(5, 1)},
        {m.node(5, 6), m.node(5, 1)},                              // no shared edge
        {m.node(2, 6), m.node(4, 3), m.node(8, 1)},                // across triangles
        {m.node(1, 1), m.node(2, 2), m.node(3, 3), m.node(4, 4)},  // along or across diagonals
        {m.node(1, 3), m.node(9, 3)},                              // along the flow rows
    };
    for (const auto& ns : sections) {
      const double ax = m.X(ns.front()), ay = m.Y(ns.front());
      const double bx = m.X(ns.back()), by = m.Y(ns.back());
      const double expected = 0.8 * (ay - by) + -0.35 * (bx - ax);
      EXPECT_NEAR(qs(m.NE, m.X, m.Y, m.TRIAN, PO, QO, ns), expected, 1e-12 * 100)
          << static_cast<int>(cut) << " from node " << ns.front() << " to " << ns.back();
    }
  }
}

// Sign: flow that crosses from the right of the walk to its left is positive, so a section
// listed from the left bank to the right bank records the downstream discharge with a plus
// sign in every direction of flow.
TEST(IDROGRAMMI, DownstreamIsPositiveFromLeftBankToRightBank) {
  const CutMesh m(5, 5, 10.0, Cut::Alternating);
  struct Case { double p, q; std::vector<int> left_to_right; };
  const Case cases[] = {
      {1, 0, {m.node(3, 5), m.node(3, 1)}},   // towards +x: the left bank is at +y
      {-1, 0, {m.node(3, 1), m.node(3, 5)}},  // towards -x
      {0, 1, {m.node(1, 3), m.node(5, 3)}},   // towards +y: the left bank is at -x
      {0, -1, {m.node(5, 3), m.node(1, 3)}},  // towards -y
  };
  for (const Case& c : cases) {
    Array1<double> PO, QO;
    uniform(m, PO, QO, c.p, c.q);
    EXPECT_NEAR(qs(m.NE, m.X, m.Y, m.TRIAN, PO, QO, c.left_to_right), 40.0, 1e-12);
    std::vector<int> reversed(c.left_to_right.rbegin(), c.left_to_right.rend());
    EXPECT_NEAR(qs(m.NE, m.X, m.Y, m.TRIAN, PO, QO, reversed), -40.0, 1e-12);
  }
}

// Along an edge the two triangles beside it share the length; on the mesh boundary its one
// triangle takes all of it; inside a triangle the part crossing it counts for it alone.
TEST(IDROGRAMMI, EachTriangleCountsForTheLengthItHolds) {
  //   3 ----- 4
  //   |  2  / |        triangle 1: (1, 2, 4), triangle 2: (1, 4, 3)
  //   |   /   |
  //   | /  1  |
  //   1 ----- 2
  Array1<double> X{0.0, 10.0, 0.0, 10.0}, Y{0.0, 0.0, 10.0, 10.0};
  Array2<int> TRIAN{{1, 2, 4, 1, 0}, {1, 4, 3, 1, 0}};
  Array1<double> PO{2.0, 5.0}, QO{0.0, 0.0};
  // the diagonal from 4 to 1, shared: its drop in y of 10 m, half from each side
  EXPECT_NEAR(qs(2, X, Y, TRIAN, PO, QO, {4, 1}), 0.5 * (2.0 + 5.0) * 10.0, 1e-12);
  // the boundary edge 2 -> ... 4 -> 2 belongs to triangle 1 alone
  EXPECT_NEAR(qs(2, X, Y, TRIAN, PO, QO, {4, 2}), 2.0 * 10.0, 1e-12);
  EXPECT_NEAR(qs(2, X, Y, TRIAN, PO, QO, {3, 1}), 5.0 * 10.0, 1e-12);
  // the vertical through x = 5 from the top to the bottom: 5 m in each triangle
  Array1<double> X5{0.0, 10.0, 0.0, 10.0, 5.0, 5.0}, Y5{0.0, 0.0, 10.0, 10.0, 10.0, 0.0};
  EXPECT_NEAR(qs(2, X5, Y5, TRIAN, PO, QO, {5, 6}), 5.0 * 2.0 + 5.0 * 5.0, 1e-12);
  // a section reaching out of the mesh counts only its part inside
  Array1<double> Xo{0.0, 10.0, 0.0, 10.0, 5.0, 5.0}, Yo{0.0, 0.0, 10.0, 10.0, 30.0, -20.0};
  EXPECT_NEAR(qs(2, Xo, Yo, TRIAN, PO, QO, {5, 6}), 5.0 * 2.0 + 5.0 * 5.0, 1e-12);
}

// No section leaves QS as it was; a single node or a repeated node is no line.
TEST(IDROGRAMMI, NoSectionLineLeavesQSOrGivesZero) {
  Array1<double> X{0.0, 1.0, 0.0}, Y{0.0, 0.0, 1.0};
  Array2<int> TRIAN{{1, 2, 3, 1, 0}};
  Array1<double> PO{1.0}, QO{1.0};
  EXPECT_EQ(qs(1, X, Y, TRIAN, PO, QO, {1, 2}, 0, 42.0), 42.0);
  EXPECT_EQ(qs(1, X, Y, TRIAN, PO, QO, {1, 2}, -1, -3.5), -3.5);
  EXPECT_EQ(qs(1, X, Y, TRIAN, PO, QO, {1}), 0.0);
  EXPECT_EQ(qs(1, X, Y, TRIAN, PO, QO, {2, 2}), 0.0);
  EXPECT_EQ(qs(1, X, Y, TRIAN, PO, QO, {}), 0.0);
}

// A node in a fan of sixty triangles: a section through it from one side of the fan to
// the other still sees a uniform discharge exactly.
TEST(IDROGRAMMI, SectionThroughAFanOfSixtyTriangles) {
  constexpr int M = 60;
  Array1<double> X(M + 1), Y(M + 1);
  for (int i = 1; i <= M; ++i) {
    X(i) = std::cos(2.0 * std::numbers::pi * (i - 1) / M);
    Y(i) = std::sin(2.0 * std::numbers::pi * (i - 1) / M);
  }
  X(M + 1) = 0.0;
  Y(M + 1) = 0.0;
  Array2<int> TRIAN(5, M);
  for (int i = 1; i <= M; ++i) {
    TRIAN(1, i) = M + 1;
    TRIAN(2, i) = i;
    TRIAN(3, i) = i % M + 1;
    TRIAN(4, i) = 1;
  }
  Array1<double> PO(M), QO(M);
  for (int e = 1; e <= M; ++e) PO(e) = 0.75, QO(e) = 0.5;
  // from node 16 (top) through the centre to node 46 (bottom)
  const double expected = 0.75 * (Y(16) - Y(46)) + 0.5 * (X(46) - X(16));
  EXPECT_NEAR(qs(M, X, Y, TRIAN, PO, QO, {16, M + 1, 46}), expected, 1e-12);
  EXPECT_NEAR(qs(M, X, Y, TRIAN, PO, QO, {16, 46}), expected, 1e-12);
}
