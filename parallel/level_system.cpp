// The owned rows of the core's level system (level_solve.h).
#include <algorithm>
#include <string>
#include <utility>

#include "Stop.h"
#include "level_solve.h"

namespace tarn::parallel {

// Every process walks the whole stored pattern but keeps only the rows it owns. The entry at
// position p of stored row i, column j, is AU(p) in row i at column row(j); when j differs from i,
// its mirror AL(p) is also added to row j at column row(i). Both columns are converted to the
// partition's row numbering.
OwnedRows owned_rows(const Partition& PART, int P, int NN, Array1<const int> TOPOL,
                     Array1<const int> JA, Array1<const double> AU, Array1<const double> AL) {
  const Part& part = PART.parts[static_cast<size_t>(P)];
  OwnedRows R;
  R.rows = NN;
  R.first = PART.first_row[static_cast<size_t>(P)];
  const int owned = static_cast<int>(part.owned.size());
  // entries of each owned row: its stored row, and the lower entries other rows store
  std::vector<std::vector<std::pair<int, double>>> rows(static_cast<size_t>(owned));
  // Maps mesh node n (1-based) to its index among this process's owned rows, or to -1 when another
  // process owns it.
  auto local_row = [&](int n) {
    const int r = PART.row[static_cast<size_t>(n - 1)] - R.first;
    return r >= 0 && r < owned ? r : -1;
  };
  for (int i = 1; i <= NN; ++i) {
    const int ri = local_row(i);
    for (int p = TOPOL(i); p < TOPOL(i + 1); ++p) {
      const int j = JA(p);
      if (ri >= 0) rows[ri].push_back({PART.row[j - 1], AU(p)});
      if (j == i) continue;
      const int rj = local_row(j);
      if (rj >= 0) rows[rj].push_back({PART.row[i - 1], AL(p)});
    }
  }
  R.start.assign(1, 0);
  for (auto& r : rows) {
    // Each row is sorted by column so that columns increase within a row, as OwnedRows requires;
    // the sort does not merge entries that share a column.
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [c, v] : r) {
      R.column.push_back(c);
      R.value.push_back(v);
    }
    R.start.push_back(static_cast<int>(R.column.size()));
  }
  return R;
}

// The checks run in order. An empty start is refused before start.back() is read. The owned range
// must fit within the system: for example, first 3 with 2 owned rows in a system of 4 rows fails,
// because 3 > 4 - 2.
void check_rows(const OwnedRows& A) {
  auto refuse = [](const std::string& what) {
    throw Stop(StopKind::Input, Channel::Messages, " the owned rows of the level system " + what);
  };
  if (A.start.empty() || A.start[0] != 0) refuse("do not start at entry 0");
  for (size_t i = 1; i < A.start.size(); ++i)
    if (A.start[i] < A.start[i - 1]) refuse("start before the row above them");
  const size_t entries = static_cast<size_t>(A.start.back());
  if (A.column.size() != entries || A.value.size() != entries)
    refuse("hold " + std::to_string(A.column.size()) + " columns and " +
           std::to_string(A.value.size()) + " values for " + std::to_string(entries) + " entries");
  if (A.rows < 0 || A.first < 0 || A.first > A.rows - A.owned())
    refuse("are rows " + std::to_string(A.first) + ".." + std::to_string(A.first + A.owned() - 1) +
           " of a system of " + std::to_string(A.rows));
  for (int c : A.column)
    if (c < 0 || c >= A.rows)
      refuse("reach column " + std::to_string(c) + " of a system of " + std::to_string(A.rows));
}

}  // namespace tarn::parallel
