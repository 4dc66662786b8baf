// Control-section discharge: SECTION_ELEMENTS and IDROGRAMMI.
#include "Flux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tarn;

namespace {

// Flux of section node na through its dual-cell segments inside triangle (na, nb, nc),
// added to S grouped as (S + first segment) + second segment.
double add_segments(double S, const Array1<double>& X, const Array1<double>& Y, int na, int nb,
                    int nc, double P, double Q) {
  const double xg = ((X(na) + X(nb)) + X(nc)) / 3.0;
  const double yg = ((Y(na) + Y(nb)) + Y(nc)) / 3.0;
  const double DX1 = std::fabs((X(na) + X(nb)) * 0.5 - xg);
  const double DY1 = std::fabs((Y(na) + Y(nb)) * 0.5 - yg);
  const double DX2 = std::fabs(xg - (X(na) + X(nc)) * 0.5);
  const double DY2 = std::fabs(yg - (Y(na) + Y(nc)) * 0.5);
  return (S + (P * DY1 - Q * DX1)) + (P * DY2 - Q * DX2);
}

// The unit right triangle (0,0), (1,0), (0,1) and an unused node 4.
struct UnitTriangle {
  Array1<double> X{0.0, 1.0, 0.0, 5.0};
  Array1<double> Y{0.0, 0.0, 1.0, 5.0};
  Array2<int> TRIAN{{1, 2, 3, 1, 0}};
  Array1<double> PO{1.0};
  Array1<double> QO{0.0};
  Array1<int> EL{0};

  double qs(std::vector<int> nodes, int NSEZ = 1, double QS = 42.0) {
    Array1<int> NS(static_cast<int64_t>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) NS(static_cast<int64_t>(i) + 1) = nodes[i];
    const int NNS = static_cast<int>(nodes.size());
    const int NEL = SECTION_ELEMENTS(1, TRIAN, NS, NNS, EL);
    IDROGRAMMI(X, Y, TRIAN, PO, QO, NSEZ, QS, NS, NNS, EL, NEL);
    return QS;
  }
};

// Strip of four triangles on six nodes, coordinates and discharges chosen so that a
// regrouped centroid, segment sum, node sum or list order changes the result bits.
//   4 --- 5 --- 6
//   | 2 / | 4 / |
//   | / 1 | / 3 |
//   1 --- 2 --- 3
struct Strip {
  Array1<double> X{-0.27, 10.38, 21.95, 1.38, 8.83, 18.16};
  Array1<double> Y{0.05, 1.55, -0.31, 9.68, 9.63, 11.64};
  Array2<int> TRIAN{{1, 2, 5, 1, 0}, {1, 5, 4, 1, 0}, {2, 3, 6, 1, 0}, {2, 6, 5, 1, 0}};
  Array1<double> PO{0.617, -0.549, -0.534, -0.264};
  Array1<double> QO{-0.567, -0.43, 0.924, -0.754};
};

}  // namespace

// Triangles are listed by section node, then by triangle number, each once.
TEST(SECTION_ELEMENTS, OrderAndUniqueness) {
  Strip s;
  struct Row {
    std::vector<int> ns;
    std::vector<int> el;
  };
  const Row rows[] = {
      {{5, 2}, {1, 2, 4, 3}},
      {{2, 5}, {1, 3, 4, 2}},
      {{5, 5}, {1, 2, 4}},
      {{3}, {3}},
      {{4, 1}, {2, 1}},
      {{}, {}},
      {{99}, {}},  // a node no triangle uses
  };
  for (const Row& row : rows) {
    Array1<int> NS(static_cast<int64_t>(row.ns.size()));
    for (size_t i = 0; i < row.ns.size(); ++i) NS(static_cast<int64_t>(i) + 1) = row.ns[i];
    Array1<int> EL{-1, -1, -1, -1};
    const int NEL = SECTION_ELEMENTS(4, s.TRIAN, NS, static_cast<int>(row.ns.size()), EL);
    std::vector<int> got;
    for (int i = 1; i <= NEL; ++i) got.push_back(EL(i));
    EXPECT_EQ(got, row.el);
    for (int i = NEL + 1; i <= 4; ++i) EXPECT_EQ(EL(i), -1);
  }
}

// The worked example: a section at the right-angle vertex passes half of a unit
// discharge along x as QS = 0.5, and of one along y as QS = -0.5.
TEST(IDROGRAMMI, UnitTriangleWorkedExample) {
  UnitTriangle t;
  EXPECT_EQ(t.qs({1}), add_segments(0.0, t.X, t.Y, 1, 2, 3, 1.0, 0.0));
  EXPECT_DOUBLE_EQ(t.qs({1}), 0.5);
  t.PO(1) = 0.0;
  t.QO(1) = 1.0;
  EXPECT_EQ(t.qs({1}), add_segments(0.0, t.X, t.Y, 1, 2, 3, 0.0, 1.0));
  EXPECT_DOUBLE_EQ(t.qs({1}), -0.5);
}

// No section: QS keeps its value.
TEST(IDROGRAMMI, NoSectionLeavesQS) {
  UnitTriangle t;
  EXPECT_EQ(t.qs({1}, 0, 42.0), 42.0);
  EXPECT_EQ(t.qs({1}, -1, -3.5), -3.5);
  EXPECT_EQ(t.qs({1}, 2, 42.0), t.qs({1}, 1, 0.0));  // several lists: the same single run
}

// A node that no triangle uses adds nothing; a triangle with two section nodes
// contributes once for each, from that node's vertex.
TEST(IDROGRAMMI, SectionNodesCountPerVertex) {
  UnitTriangle t;
  const double one = t.qs({1});
  EXPECT_EQ(t.qs({1, 4}), one);
  EXPECT_EQ(t.qs({4}), 0.0);
  const double s2 = add_segments(0.0, t.X, t.Y, 2, 3, 1, 1.0, 0.0);
  EXPECT_EQ(t.qs({1, 2}), one + s2);
  EXPECT_DOUBLE_EQ(t.qs({1, 2}), 1.0);
  EXPECT_EQ(t.qs({2, 1}), s2 + one);
}

// Sums per section node over the list in its order, then over the nodes.
TEST(IDROGRAMMI, SumsPerNodeInListOrder) {
  Strip s;
  Array1<int> NS{5, 2};
  Array1<int> EL{0, 0, 0, 0};
  const int NEL = SECTION_ELEMENTS(4, s.TRIAN, NS, 2, EL);
  ASSERT_EQ(NEL, 4);
  double QS = 0.0;
  IDROGRAMMI(s.X, s.Y, s.TRIAN, s.PO, s.QO, 1, QS, NS, 2, EL, NEL);

  // Node 5 in triangles 1, 2, 4 (list order 1, 2, 4), node 2 in 1, 4, 3.
  double S5 = 0.0;
  S5 = add_segments(S5, s.X, s.Y, 5, 1, 2, s.PO(1), s.QO(1));
  S5 = add_segments(S5, s.X, s.Y, 5, 4, 1, s.PO(2), s.QO(2));
  S5 = add_segments(S5, s.X, s.Y, 5, 2, 6, s.PO(4), s.QO(4));
  double S2 = 0.0;
  S2 = add_segments(S2, s.X, s.Y, 2, 5, 1, s.PO(1), s.QO(1));
  S2 = add_segments(S2, s.X, s.Y, 2, 6, 5, s.PO(4), s.QO(4));
  S2 = add_segments(S2, s.X, s.Y, 2, 3, 6, s.PO(3), s.QO(3));
  EXPECT_EQ(QS, (0.0 + S5) + S2);
}

// A section node in a fan of 60 triangles (more than 50): under a uniform discharge the
// section passes PO times the total rise and fall of y around the node's dual cell, minus
// QO times that of x.
TEST(IDROGRAMMI, SectionTouchingSixtyTriangles) {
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
  for (int e = 1; e <= M; ++e) {
    PO(e) = 0.75;
    QO(e) = 0.5;
  }
  Array1<int> NS{M + 1};
  Array1<int> EL(M);
  const int NEL = SECTION_ELEMENTS(M, TRIAN, NS, 1, EL);
  ASSERT_EQ(NEL, M);
  for (int i = 1; i <= M; ++i) EXPECT_EQ(EL(i), i);
  double QS = 0.0;
  IDROGRAMMI(X, Y, TRIAN, PO, QO, 1, QS, NS, 1, EL, NEL);

  // Walk the dual cell: spoke midpoints at radius 1/2 alternate with centroids at
  // radius (2/3) cos(pi/M), halfway between the spokes.
  const double rc = 2.0 / 3.0 * std::cos(std::numbers::pi / M);
  double tx = 0.0, ty = 0.0;
  double px = 0.5, py = 0.0;
  for (int j = 1; j <= 2 * M; ++j) {
    const double a = std::numbers::pi * j / M;
    const double r = j % 2 == 0 ? 0.5 : rc;
    const double x = r * std::cos(a), y = r * std::sin(a);
    tx += std::fabs(x - px);
    ty += std::fabs(y - py);
    px = x;
    py = y;
  }
  EXPECT_NEAR(QS, 0.75 * ty - 0.5 * tx, 1e-12);
}
