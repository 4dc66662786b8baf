// Fixed-field text output: Aw, Iw, Iw.m, Fw.d, Ew.d appended to a line buffer, and
// free-format list lines. Values round from their exact binary value, ties to even.
//
// A negative value that rounds to zero keeps its minus sign ("-0.000" in F6.3,
// "-0.000000E+00" is never produced: E fields of a nonzero value show its digits); a
// negative zero (-0.0) prints as zero without sign. NaN and infinities print as
// "NaN", "Inf"/"Infinity" right-aligned, or asterisks when the field is too narrow.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

namespace tarn {

void putA(std::string& out, std::string_view s, int w);
// m < 0: plain Iw; m >= 0: Iw.m, at least m digits (Iw.0 of zero is blank).
void putI(std::string& out, long long v, int w, int m = -1);
void putF(std::string& out, double v, int w, int d);
void putE(std::string& out, double v, int w, int d);

// Free-format items: integers in decimal, reals in their shortest exact form.
void put_item(std::string& out, std::string_view s);
void put_item(std::string& out, long long v);
void put_item(std::string& out, double v);
inline void put_item(std::string& out, const char* s) { put_item(out, std::string_view(s)); }
inline void put_item(std::string& out, const std::string& s) { put_item(out, std::string_view(s)); }
inline void put_item(std::string& out, int v) { put_item(out, static_cast<long long>(v)); }

// A list line: one blank, then the items separated by one blank.
template <class... Items>
std::string list_line(const Items&... items) {
  std::string out = " ";
  bool first = true;
  ((first ? void(first = false) : void(out += ' '), put_item(out, items)), ...);
  return out;
}

}  // namespace tarn
