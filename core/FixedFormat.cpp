// Fixed-field text output (see FixedFormat.h).
#include "FixedFormat.h"

#include <cmath>
#include <cstring>

namespace tarn {

static void stars(std::string& out, int w) { out.append(static_cast<size_t>(w > 0 ? w : 0), '*'); }

static void right(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(out, w);
  out.append(static_cast<size_t>(w) - s.size(), ' ');
  out.append(s);
}

static bool non_finite(std::string& out, double v, int w) {
  if (std::isfinite(v)) return false;
  if (std::isnan(v)) {
    right(out, "NaN", w);
  } else {
    const char* s = v > 0 ? (w >= 8 ? "Infinity" : "Inf") : (w >= 9 ? "-Infinity" : "-Inf");
    right(out, s, w);
  }
  return true;
}

void putA(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) >= w) {
    out.append(s.substr(0, static_cast<size_t>(w)));
  } else {
    out.append(s);
    out.append(static_cast<size_t>(w) - s.size(), ' ');
  }
}

void putI(std::string& out, long long v, int w, int m) {
  // sign, then at least m digits (zero-padded)
  char digits[24];
  const unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v;
  const auto r = std::to_chars(digits, digits + sizeof digits, a);
  const size_t nd = static_cast<size_t>(r.ptr - digits);
  char buf[72];
  size_t n = 0;
  if (v < 0) buf[n++] = '-';
  const size_t want = m > 0 ? static_cast<size_t>(m < 48 ? m : 48) : 1;
  for (size_t k = nd; k < want; ++k) buf[n++] = '0';
  std::memcpy(buf + n, digits, nd);
  n += nd;
  if (m == 0 && v == 0) n = 0;  // Iw.0 of zero is all blanks
  right(out, std::string_view(buf, n), w);
}

// Fixed and scientific digits come from std::to_chars with a precision: exact, rounded
// from the binary value with ties to even, and independent of the C and C++ locales.
static constexpr size_t DIGITS_BUF = 512;  // 309 integer digits of the largest double, and more

void putF(std::string& out, double v, int w, int d) {
  if (non_finite(out, v, w)) return;
  char buf[DIGITS_BUF + 1];
  const auto r = std::to_chars(buf, buf + DIGITS_BUF, v, std::chars_format::fixed, d > 0 ? d : 0);
  if (r.ec != std::errc()) return stars(out, w);  // longer than any field
  size_t n = static_cast<size_t>(r.ptr - buf);
  std::string_view s(buf, n);
  if (v == 0.0 && std::signbit(v)) s.remove_prefix(1);  // -0.0 prints as zero
  if (d <= 0) {
    // the point is always shown: "4."
    buf[n] = '.';
    s = std::string_view(s.data(), s.size() + 1);
  }
  if (static_cast<int>(s.size()) > w) {
    // the zero before the point is optional when the field is narrow
    bool neg = s[0] == '-';
    std::string_view mag = neg ? s.substr(1) : s;
    if (mag.size() >= 2 && mag[0] == '0' && mag[1] == '.') {
      std::string t = neg ? "-" : "";
      t.append(mag.substr(1));
      return right(out, t, w);
    }
  }
  right(out, s, w);
}

void putE(std::string& out, double v, int w, int d) {
  if (non_finite(out, v, w)) return;
  // d.ddde+XX with d significant digits gives 0.dddE(XX+1)
  char digits[DIGITS_BUF];
  int nd = 0;
  int e = 0;
  bool neg = false;
  if (d < 0) d = 0;
  if (d > 400) d = 400;
  if (v == 0.0) {
    for (; nd < d; ++nd) digits[nd] = '0';
  } else {
    char buf[DIGITS_BUF];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, d > 0 ? d - 1 : 0);
    if (r.ec != std::errc()) return stars(out, w);
    const char* p = buf;
    neg = *p == '-';
    if (neg) ++p;
    for (; p < r.ptr && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9' && nd < d) digits[nd++] = *p;
    // exponent: e, sign, two or three digits
    const bool eneg = p + 1 < r.ptr && p[1] == '-';
    int x = 0;
    for (const char* q = p + 2; q < r.ptr; ++q) x = x * 10 + (*q - '0');
    e = (eneg ? -x : x) + 1;
  }
  char s[DIGITS_BUF + 16];
  int n = 0;
  if (neg) s[n++] = '-';
  const int zero_at = n;
  s[n++] = '0';
  s[n++] = '.';
  std::memcpy(s + n, digits, static_cast<size_t>(nd));
  n += nd;
  const int ae = e < 0 ? -e : e;
  if (ae <= 99) s[n++] = 'E';
  s[n++] = e < 0 ? '-' : '+';
  if (ae > 99) s[n++] = static_cast<char>('0' + ae / 100);
  s[n++] = static_cast<char>('0' + ae / 10 % 10);
  s[n++] = static_cast<char>('0' + ae % 10);
  std::string_view sv(s, static_cast<size_t>(n));
  if (n > w) {
    // drop the optional leading zero before giving up
    std::memmove(s + zero_at, s + zero_at + 1, static_cast<size_t>(n - zero_at - 1));
    sv = std::string_view(s, static_cast<size_t>(n - 1));
  }
  right(out, sv, w);
}

void put_item(std::string& out, std::string_view s) { out.append(s); }

void put_item(std::string& out, long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void put_item(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace tarn
