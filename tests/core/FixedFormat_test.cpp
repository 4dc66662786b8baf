// Fixed-field and list-line output.
#include "FixedFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarn;

namespace {
std::string F(double v, int w, int d) { std::string s; putF(s, v, w, d); return s; }
std::string E(double v, int w, int d) { std::string s; putE(s, v, w, d); return s; }
std::string I(long long v, int w, int m = -1) { std::string s; putI(s, v, w, m); return s; }
std::string A(std::string_view v, int w) { std::string s; putA(s, v, w); return s; }
}  // namespace

TEST(FixedFormat, EFields) {
  struct Case { double v; int w, d; const char* out; };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1.2345678, 15, 6, "   0.123457E+01"},   // the worked example
      {0.0, 15, 6, "   0.000000E+00"},
      {-0.0, 15, 6, "   0.000000E+00"},
      {0.0, 12, 4, "  0.0000E+00"},
      {-1.2345678, 15, 6, "  -0.123457E+01"},
      {1.0, 15, 6, "   0.100000E+01"},
      {9.9999996, 15, 6, "   0.100000E+02"},  // rounding carries into the exponent
      {0.00123, 12, 4, "  0.1230E-02"},
      {1.5e100, 15, 6, "   0.150000+101"},  // three exponent digits drop the letter
      {1.5e-100, 15, 6, "   0.150000E-99"},  // -99 still has two digits
      {1.5e-101, 15, 6, "   0.150000-100"},
      {2.5e-7, 15, 6, "   0.250000E-06"},
      {0.1234565, 15, 6, "   0.123456E+00"},  // exact binary value is below the tie
      {123.0, 11, 6, ".123000E+03"},         // too narrow: optional zero dropped
      {-123.0, 9, 6, "*********"},
      {std::nan(""), 15, 6, "            NaN"},
      {inf, 15, 6, "       Infinity"},
      {-inf, 12, 4, "   -Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(E(c.v, c.w, c.d), c.out) << c.v << " E" << c.w << "." << c.d;
}

TEST(FixedFormat, FFields) {
  struct Case { double v; int w, d; const char* out; };
  const Case cases[] = {
      {1500.5, 15, 1, "         1500.5"},
      {320.0, 15, 1, "          320.0"},
      {0.5, 12, 3, "       0.500"},
      {3600.0, 12, 3, "    3600.000"},
      {-2.25, 8, 1, "    -2.2"},      // ties to even on the exact value
      {2.35, 8, 1, "     2.4"},       // 2.35 is above the tie in binary
      {12.5, 4, 0, " 12."},           // the progress field rounds ties to even
      {13.5, 4, 0, " 14."},
      {4.1666667, 4, 0, "  4."},
      {100.0, 4, 0, "100."},
      {1000.0, 4, 0, "****"},
      {-0.0004, 8, 3, "  -0.000"},    // a negative value that rounds to zero keeps its sign
      {-0.0, 8, 3, "   0.000"},       // a negative zero does not
      {0.5, 4, 3, ".500"},            // optional zero dropped when narrow
      {1e20, 12, 3, "************"},
      {std::nan(""), 12, 3, "         NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(F(c.v, c.w, c.d), c.out) << c.v << " F" << c.w << "." << c.d;
}

TEST(FixedFormat, IntegerAndTextFields) {
  EXPECT_EQ(I(12, 5), "   12");
  EXPECT_EQ(I(-12, 4), " -12");
  EXPECT_EQ(I(12345, 4), "****");
  EXPECT_EQ(I(5, 2, 2), "05");
  EXPECT_EQ(I(2026, 4, 4), "2026");
  EXPECT_EQ(I(0, 3, 0), "   ");
  EXPECT_EQ(A("abc", 5), "abc  ");
  EXPECT_EQ(A("abcdef", 3), "abc");
}

TEST(FixedFormat, ListLines) {
  EXPECT_EQ(list_line("BILANCIO DI MASSA NON SODDISFATTO"), " BILANCIO DI MASSA NON SODDISFATTO");
  EXPECT_EQ(list_line(" TRIANGOLO ", 7, " ORARIO"), "  TRIANGOLO  7  ORARIO");
  EXPECT_EQ(list_line(-0.5), " -0.5");
  EXPECT_EQ(list_line(""), " ");
}
