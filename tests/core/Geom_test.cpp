// Element geometry and orientation.
#include "Geom.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"

using namespace tarn;

namespace {
struct Geo {
  Array1<double> IX{0, 0}, IY{0, 0}, XG{0, 0}, YG{0, 0}, AREA{0, 0};
  void run(int ne, const Array2<int>& T, const Array1<double>& X, const Array1<double>& Y,
           const Array1<double>& Z) {
    GEO(ne, T, IX, IY, X, Y, Z, XG, YG, AREA);
  }
};
}  // namespace

TEST(GEO, UnitTriangle) {
  Geo g;
  g.run(1, Array2<int>{{1, 2, 3, 1, 0}}, Array1<double>{0, 1, 0}, Array1<double>{0, 0, 1},
        Array1<double>{0, 1, 0});
  EXPECT_EQ(g.AREA(1), 0.5);
  EXPECT_EQ(g.XG(1), 1.0 / 3);
  EXPECT_EQ(g.YG(1), 1.0 / 3);
  EXPECT_EQ(g.IX(1), -1.0);
  EXPECT_EQ(g.IY(1), 0.0);
}

TEST(GEO, PlaneGroundSlope) {
  // z = 10 - 0.002 x on two triangles of a 100 m square
  Array1<double> X{0, 100, 100, 0}, Y{0, 0, 100, 100}, Z(4);
  for (int i = 1; i <= 4; ++i) Z(i) = 10 - 0.002 * X(i);
  Geo g;
  g.run(2, Array2<int>{{1, 2, 3, 1, 0}, {1, 3, 4, 1, 0}}, X, Y, Z);
  for (int e = 1; e <= 2; ++e) {
    EXPECT_NEAR(g.IX(e), 0.002, 1e-15);
    EXPECT_NEAR(g.IY(e), 0.0, 1e-15);
  }
}

TEST(GEO, ClockwiseStopsAtTheFirstOne) {
  Geo g;
  Stop st = test::expect_stop([&] {
    g.run(2, Array2<int>{{1, 2, 3, 1, 0}, {1, 3, 2, 1, 0}}, Array1<double>{0, 1, 0},
          Array1<double>{0, 0, 1}, Array1<double>{0, 0, 0});
  });
  ASSERT_EQ(st.lines().size(), 2u);
  EXPECT_EQ(st.lines()[0].text, "  TRIANGOLO  2  ORARIO");
  EXPECT_EQ(st.lines()[1].text, " -0.5");
  EXPECT_EQ(st.kind(), StopKind::Geometry);
  EXPECT_EQ(g.AREA(1), 0.5);  // the triangles before it have their geometry
}

TEST(GEO, ZeroAreaIsRejected) {
  Geo g;
  std::string msg = test::stop_text([&] {
    g.run(1, Array2<int>{{1, 2, 3, 1, 0}}, Array1<double>{0, 1, 2}, Array1<double>{0, 1, 2},
          Array1<double>{0, 0, 0});
  });
  EXPECT_EQ(msg, " triangle 1 has zero area: its vertices 1 2 3 lie on one line");
}
