#include <gtest/gtest.h>

#include <string>

#include "Stop.h"
#include "level_solve.h"

using namespace tarn;
using namespace tarn::parallel;

// A full nonsymmetric 3 x 3 system in the core's storage, split over 1, 2 and 3 parts: the
// parts' rows put together are the whole matrix, each entry once, in the partition's rows.
TEST(owned_rows, TogetherHoldTheWholeNonsymmetricMatrixInThePartitionsRows) {
  // row 1: columns 1, 2, 3; row 2: 2, 3; row 3: 3. AL(p) holds entry (JA(p), i).
  Array1<int> TOPOL{1, 4, 6, 7}, JA{1, 2, 3, 2, 3, 3};
  Array1<double> AU{11, 12, 13, 22, 23, 33}, AL{0, 21, 31, 0, 32, 0};
  const double dense[3][3] = {{11, 12, 13}, {21, 22, 23}, {31, 32, 33}};
  Array2<int> TRIAN{{1, 2, 3, 1, 0}};
  for (int parts = 1; parts <= 3; ++parts) {
    SCOPED_TRACE(std::to_string(parts) + " parts");
    const Partition P = partition_mesh(3, 1, TRIAN, parts);
    double got[3][3] = {};
    int entries = 0;
    for (int p = 0; p < parts; ++p) {
      const OwnedRows R = owned_rows(P, p, 3, TOPOL, JA, AU, AL);
      check_rows(R);
      EXPECT_EQ(R.first, P.first_row[p]);
      ASSERT_EQ(R.owned(), P.first_row[p + 1] - P.first_row[p]);
      for (int i = 0; i < R.owned(); ++i)
        for (int k = R.start[i]; k < R.start[i + 1]; ++k) {
          if (k > R.start[i]) {
            EXPECT_LT(R.column[k - 1], R.column[k]);
          }
          got[R.first + i][R.column[k]] += R.value[k];
          ++entries;
        }
    }
    EXPECT_EQ(entries, 9);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(got[P.row[i - 1]][P.row[j - 1]], dense[i - 1][j - 1]);
  }
}

TEST(check_rows, RefusesRowsTheDistributedMatrixCannotTake) {
  const OwnedRows good{
      .rows = 4, .first = 1, .start = {0, 2, 3}, .column = {0, 1, 3}, .value = {1, 2, 3}};
  EXPECT_NO_THROW(check_rows(good));
  const struct {
    OwnedRows rows;
    const char* text;
  } cases[] = {
      {{.rows = 4, .first = 1, .start = {}, .column = {}, .value = {}}, "do not start at entry 0"},
      {{.rows = 4, .first = 1, .start = {0, 2, 1}, .column = {0, 1}, .value = {1, 2}},
       "start before the row above them"},
      {{.rows = 4, .first = 1, .start = {0, 2, 3}, .column = {0, 1, 3}, .value = {1, 2}},
       "hold 3 columns and 2 values for 3 entries"},
      {{.rows = 4, .first = 3, .start = {0, 2, 3}, .column = {0, 1, 3}, .value = {1, 2, 3}},
       "are rows 3..4 of a system of 4"},
      {{.rows = 4, .first = 1, .start = {0, 2, 3}, .column = {0, 4, 3}, .value = {1, 2, 3}},
       "reach column 4 of a system of 4"},
  };
  for (const auto& c : cases) {
    try {
      check_rows(c.rows);
      ADD_FAILURE() << "no stop for " << c.text;
    } catch (const Stop& s) {
      EXPECT_EQ(s.lines().at(0).text, std::string(" the owned rows of the level system ") + c.text);
    }
  }
}
