// Class bounds, their palette and the classes file.
#include "classes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "Numbers.h"
#include "Stop.h"

namespace tarn::plot {

namespace {

// Every input error in this file ends here, as a Stop of kind Input on the Messages channel whose
// text starts with a space, so a failed parse never hands back a half-changed ClassBounds.
[[noreturn]] void bad(const std::string& text) {
  throw Stop(StopKind::Input, Channel::Messages, " " + text);
}

// Increasing numbers, or nothing.
bool increasing(const std::vector<double>& v) {
  // An empty list is refused, so a quantity always keeps at least one class; isfinite refuses NaN
  // and infinities, and !(v[i] > v[i-1]) also refuses equal neighbours, so "0.5,0.5,1" fails.
  if (v.empty()) return false;
  for (size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i]) || (i > 0 && !(v[i] > v[i - 1]))) return false;
  return true;
}

// Splits TEXT at SEPARATOR and parses each field with num::parse_double; a field that does not
// parse clears OK and still adds 0, so the caller sees the failure through OK rather than through
// a short vector.
std::vector<double> numbers(const std::string& text, char separator, bool& ok) {
  std::vector<double> v;
  ok = true;
  std::stringstream s(text);
  for (std::string f; std::getline(s, f, separator);) {
    // Runs of spaces give empty fields that are skipped; with commas an empty field, as in
    // "0.5,,1", is handed to parse_double like any other.
    if (separator == ' ' && f.empty()) continue;
    const auto x = num::parse_double(f);
    if (!x) ok = false;
    v.push_back(x ? *x : 0);
  }
  return v;
}

// Strips spaces only, not tabs, for echoing the bad rest of a line in an error; an all-space
// string gives "".
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The four quantities whose names a classes file line is matched against; q below points into this
// static array, so it stays valid after the loop.
constexpr Quantity ALL[] = {Quantity::depth, Quantity::speed, Quantity::hazard, Quantity::arrival};

}  // namespace

// arrival is returned after the switch so every path, even an enum value outside the four, yields
// a reference.
const std::vector<double>& ClassBounds::of(Quantity q) const {
  switch (q) {
    case Quantity::depth:
      return depth;
    case Quantity::speed:
      return speed;
    case Quantity::hazard:
      return hazard;
    case Quantity::arrival:
      break;
  }
  return arrival;
}

// Reuses the const overload; the reference names a member of this non-const object, so
// with_classes can replace one quantity's bounds through it.
std::vector<double>& ClassBounds::of(Quantity q) {
  return const_cast<std::vector<double>&>(static_cast<const ClassBounds&>(*this).of(q));
}

const char* quantity_name(Quantity q) {
  switch (q) {
    case Quantity::depth:
      return "depth";
    case Quantity::speed:
      return "speed";
    case Quantity::hazard:
      return "hazard";
    case Quantity::arrival:
      break;
  }
  return "arrival";
}

const char* quantity_unit(Quantity q) {
  switch (q) {
    case Quantity::depth:
      return "m";
    case Quantity::speed:
      return "m/s";
    case Quantity::hazard:
      return "m2/s";
    case Quantity::arrival:
      break;
  }
  return "h";
}

// N positions t spread evenly over 0 .. 9 along the ten anchors, each colour interpolated between
// anchor k and k+1; for n = 5, t = 2.25 gives k = 2, f = 0.25 and red 62 + 0.25 * (49 - 62) =
// 58.75, rounded to 59; n <= 0 gives no colours.
std::vector<int> viridis(int n, bool reversed) {
  // viridis(10): #440154 #482878 #3E4A89 #31688E #26828E #1F9E89 #35B779 #6DCD59 #B4DE2C #FDE725
  static constexpr int A[10][3] = {{68, 1, 84},    {72, 40, 120},  {62, 74, 137},  {49, 104, 142},
                                   {38, 130, 142}, {31, 158, 137}, {53, 183, 121}, {109, 205, 89},
                                   {180, 222, 44}, {253, 231, 37}};
  std::vector<int> c;
  for (int i = 0; i < n; ++i) {
    // The n > 1 test avoids dividing by zero; a single colour is anchor 0.
    const double t = n > 1 ? 9.0 * i / (n - 1) : 0;
    // At t = 9, k is held at 8 with f = 1, so the last colour is exactly anchor 9 and A[k + 1]
    // stays inside the table.
    const int k = std::min(static_cast<int>(t), 8);
    const double f = t - k;
    int rgb[3];
    for (int j = 0; j < 3; ++j)
      rgb[j] = static_cast<int>(std::lround(A[k][j] + f * (A[k + 1][j] - A[k][j])));
    c.push_back(maps::rgbtointeger(rgb[0], rgb[1], rgb[2]));
  }
  if (reversed) std::reverse(c.begin(), c.end());
  return c;
}

// Appending +infinity makes bounds[i] .. bounds[i+1] defined for every class, the last included,
// so n bounds give n classes, n colours and n labels.
Classes classes_of(Quantity q, const ClassBounds& b) {
  const std::vector<double>& v = b.of(q);
  Classes c;
  c.bounds = v;
  c.bounds.push_back(std::numeric_limits<double>::infinity());
  const int n = static_cast<int>(v.size());
  // darker is deeper, faster, more hazardous and earlier
  c.colours = viridis(n, q != Quantity::arrival);
  // With the default speed bounds this gives "below 0.25", "0.25 - 0.5", ..., "above 3"; the
  // last-class test comes first, so a single bound of 0 gives "above 0" and v[1] is never read.
  for (int i = 0; i < n; ++i) {
    const std::string lo = num::shortest(v[static_cast<size_t>(i)]);
    if (i + 1 == n)
      c.labels.push_back("above " + lo);
    else if (i == 0 && v[0] == 0)
      c.labels.push_back("below " + num::shortest(v[1]));
    else
      c.labels.push_back(lo + " - " + num::shortest(v[static_cast<size_t>(i + 1)]));
  }
  // Words are added only when the hazard bounds equal the four defaults exactly, which also keeps
  // labels[0] .. labels[3] in range: "below 0.75 low", "0.75 - 1.25 moderate", "1.25 - 2
  // significant", "above 2 extreme".
  if (q == Quantity::hazard && v == ClassBounds().hazard) {
    const char* words[] = {" low", " moderate", " significant", " extreme"};
    for (size_t i = 0; i < 4; ++i) c.labels[i] += words[i];
  }
  return c;
}

ClassBounds with_classes(ClassBounds b, const std::string& text) {
  std::error_code ec;
  // The error_code form keeps a missing path from throwing: anything that is not a regular file is
  // read as a comma list and replaces only the depth bounds.
  if (!std::filesystem::is_regular_file(text, ec)) {
    bool ok = false;
    std::vector<double> v = numbers(text, ',', ok);
    if (!ok || !increasing(v))
      bad("--classes " + text +
          ": expected increasing depth bounds in metres separated by commas (e.g. --classes "
          "0.05,0.5,1,2) or the name of a classes file");
    b.depth = std::move(v);
    return b;
  }
  std::ifstream in(text);
  if (!in) bad("cannot read the classes file " + text);
  int line = 0;
  for (std::string l; std::getline(in, l);) {
    ++line;
    const std::string where = text + " (classes file), line " + num::integer(line) + ": ";
    // Everything from the first "#" on is dropped before splitting.
    l = l.substr(0, l.find('#'));
    // Tabs, carriage returns and commas become spaces, so "speed 0.5,1,2" and CRLF line endings
    // read like "speed 0.5 1 2".
    for (char& ch : l)
      if (ch == '\t' || ch == '\r' || ch == ',') ch = ' ';
    std::stringstream s(l);
    std::string name;
    // Blank and comment-only lines are skipped without error.
    if (!(s >> name)) continue;
    const Quantity* q = nullptr;
    for (const Quantity& k : ALL)
      if (name == quantity_name(k)) q = &k;
    if (!q)
      bad(where + "expected depth, speed, hazard or arrival and its bounds, found \"" + name +
          "\"");
    std::string rest;
    std::getline(s, rest);
    bool ok = false;
    std::vector<double> v = numbers(rest, ' ', ok);
    if (!ok || !increasing(v))
      bad(where + "expected increasing " + name + " bounds in " + quantity_unit(*q) + " after \"" +
          name + "\", found \"" + trimmed(rest) + "\"");
    // A later line for the same quantity replaces an earlier one; quantities the file never names
    // keep B's bounds.
    b.of(*q) = std::move(v);
  }
  return b;
}

}  // namespace tarn::plot
