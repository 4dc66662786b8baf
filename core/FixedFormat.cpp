// Fixed-field text output (see FixedFormat.h).
#include "FixedFormat.h"

#include <cmath>
#include <cstdio>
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
  char buf[48];
  unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v;
  int n = std::snprintf(buf, sizeof buf, "%s%0*llu", v < 0 ? "-" : "", m > 0 ? m : 1, a);
  if (m == 0 && v == 0) n = 0;  // Iw.0 of zero is all blanks
  right(out, std::string_view(buf, static_cast<size_t>(n)), w);
}

void putF(std::string& out, double v, int w, int d) {
  if (non_finite(out, v, w)) return;
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.*f", d, v);
  std::string_view s(buf, static_cast<size_t>(n));
  if (v == 0.0 && std::signbit(v)) s.remove_prefix(1);  // -0.0 prints as zero
  if (d == 0) {
    // Fortran shows the point: "4." ; printf gives "4"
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
  // printf's d.ddde+XX with d significant digits gives 0.dddE(XX+1)
  char digits[400];
  int nd = 0;
  int e = 0;
  bool neg = false;
  if (v == 0.0) {
    for (; nd < d; ++nd) digits[nd] = '0';
  } else {
    char buf[420];
    std::snprintf(buf, sizeof buf, "%.*e", d > 0 ? d - 1 : 0, v);
    const char* p = buf;
    neg = *p == '-';
    if (neg) ++p;
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9' && nd < d) digits[nd++] = *p;
    e = std::atoi(p + 1) + 1;
  }
  char s[480];
  int n = 0;
  if (neg) s[n++] = '-';
  const int zero_at = n;
  s[n++] = '0';
  s[n++] = '.';
  std::memcpy(s + n, digits, static_cast<size_t>(nd));
  n += nd;
  const int ae = e < 0 ? -e : e;
  if (ae <= 99)
    n += std::snprintf(s + n, 8, "E%c%02d", e < 0 ? '-' : '+', ae);
  else
    n += std::snprintf(s + n, 8, "%c%03d", e < 0 ? '-' : '+', ae);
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
