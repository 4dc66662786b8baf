// Result maps and line charts for reports.
#include "charts.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Array.h"
#include "Numbers.h"
#include "classes.h"
#include "drawing.h"

namespace tarn::plot {

namespace {

constexpr const char* FONT_TITLE = "t'Arial'h24b";
constexpr const char* FONT_LABEL = "t'Arial'h16";
constexpr const char* FONT_SMALL = "t'Arial'h14";
constexpr int GRID = 0xE6E6E6;

void text(maps::Graphics& G, int x, int y, const std::string& s, const char* font,
          int colour = BLACK) {
  G.initializefonts();
  G.setfont(font);
  G.setcolorrgb(colour);
  G.moveto(x, y);
  G.outgtext(s);
}

int width_of(maps::Graphics& G, const std::string& s, const char* font) {
  G.initializefonts();
  G.setfont(font);
  return G.text_width(s);
}

void fill(maps::Graphics& G, int colour, int x1, int y1, int x2, int y2) {
  G.setcolorrgb(colour);
  G.rectangle(3, x1, y1, x2, y2);
}

void line(maps::Graphics& G, int colour, double xa, double ya, double xb, double yb) {
  const double xy[4] = {xa, ya, xb, yb};
  G.setcolorrgb(colour);
  G.polygon_w(2, xy, 2);
}

// 1, 2 or 5 times a power of ten, at most V.
double round_down(double v) {
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= v) return m * p;
  return p;
}

std::string metres(double v) {
  return v >= 1000 ? num::shortest(v / 1000) + " km" : num::shortest(v) + " m";
}

}  // namespace

int class_of(double v, const Classes& c) {
  int k = -1;
  for (size_t i = 0; i + 1 < c.bounds.size(); ++i)
    if (c.bounds[i] <= v && v <= c.bounds[i + 1]) k = static_cast<int>(i);
  return k;
}

Classes probability_classes() {
  Classes c;
  c.bounds = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0, std::numeric_limits<double>::infinity()};
  c.colours = viridis(6, true);
  c.labels = {"up to 20 %", "20 - 40 %", "40 - 60 %", "60 - 80 %", "80 - 100 %", "all members"};
  return c;
}

Frame fit(const Map& m) {
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (int i = 0; i < m.nodes; ++i) {
    xmin = std::min(xmin, m.x[i]);
    xmax = std::max(xmax, m.x[i]);
    ymin = std::min(ymin, m.y[i]);
    ymax = std::max(ymax, m.y[i]);
  }
  if (!(xmax > xmin)) xmax = xmin + 1;
  if (!(ymax > ymin)) ymax = ymin + 1;
  // the same metres per pixel in x and y, with a margin of 2 %
  const double pw = MAP_X2 - MAP_X1, ph = MAP_Y2 - MAP_Y1;
  const double scale = std::max((xmax - xmin) / pw, (ymax - ymin) / ph) * 1.04;
  const double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
  return {cx - scale * pw / 2, cy - scale * ph / 2, cx + scale * pw / 2, cy + scale * ph / 2};
}

void draw_map(maps::Graphics& G, const Map& m) {
  G.setviewport(0, 0, MAP_WIDTH - 1, MAP_HEIGHT - 1);
  fill(G, WHITE, 0, 0, MAP_WIDTH - 1, MAP_HEIGHT - 1);
  text(G, MAP_X1, 20, m.title, FONT_TITLE);

  // triangles: dry ones grey, then class by class so that an inner bound goes up
  const Frame f = fit(m);
  G.setviewport(MAP_X1, MAP_Y1, MAP_X2, MAP_Y2);
  G.setwindow(true, f.x1, f.y2, f.x2, f.y1);
  double poly[6];
  auto corners = [&](int e) {
    for (int k = 0; k < 3; ++k) {
      const int n = m.face_nodes[3 * e + k] - 1;
      poly[2 * k] = m.x[n];
      poly[2 * k + 1] = m.y[n];
    }
  };
  G.setcolorrgb(DRY);
  for (int e = 0; e < m.faces; ++e)
    if (m.face_class[static_cast<size_t>(e)] < 0) {
      corners(e);
      G.polygon_w(3, poly, 3);
    }
  for (size_t c = 0; c < m.classes.colours.size(); ++c) {
    G.setcolorrgb(m.classes.colours[c]);
    for (int e = 0; e < m.faces; ++e)
      if (m.face_class[static_cast<size_t>(e)] == static_cast<int>(c)) {
        corners(e);
        G.polygon_w(3, poly, 3);
      }
  }
  G.setviewport(0, 0, MAP_WIDTH - 1, MAP_HEIGHT - 1);
  G.setcolorrgb(BLACK);
  G.rectangle(2, MAP_X1, MAP_Y1, MAP_X2, MAP_Y2);

  // colour bar: the first class at the bottom
  const int lx = 940, top = 110, sw = 30, sh = 36;
  text(G, lx, 75, m.legend_title, FONT_LABEL);
  const int n = static_cast<int>(m.classes.colours.size());
  for (int i = 0; i < n; ++i) {
    const int y = top + (n - 1 - i) * sh;
    fill(G, m.classes.colours[static_cast<size_t>(i)], lx, y, lx + sw, y + sh - 1);
    G.setcolorrgb(BLACK);
    G.rectangle(2, lx, y, lx + sw, y + sh - 1);
    text(G, lx + sw + 8, y + sh / 2 - 8, m.classes.labels[static_cast<size_t>(i)], FONT_SMALL);
  }
  const int dy = top + n * sh + 10;
  fill(G, DRY, lx, dy, lx + sw, dy + sh - 1);
  G.setcolorrgb(BLACK);
  G.rectangle(2, lx, dy, lx + sw, dy + sh - 1);
  text(G, lx + sw + 8, dy + sh / 2 - 8, m.grey_label, FONT_SMALL);

  // scale bar under the legend: a round length of at most 200 pixels
  const double mpp = (f.x2 - f.x1) / (MAP_X2 - MAP_X1);  // metres per pixel
  const double len = round_down(200 * mpp);
  const int px = static_cast<int>(std::lround(len / mpp));
  const int sx = lx, sy = MAP_Y2 - 20;
  const std::string label = metres(len);
  text(G, sx, sy - 44, "Scale", FONT_LABEL);
  fill(G, BLACK, sx, sy, sx + px / 2, sy + 8);
  fill(G, WHITE, sx + px / 2, sy, sx + px, sy + 8);
  G.setcolorrgb(BLACK);
  G.rectangle(2, sx, sy, sx + px, sy + 8);
  text(G, sx, sy - 22, "0", FONT_SMALL);
  text(G, sx + px - width_of(G, label, FONT_SMALL) / 2, sy - 22, label, FONT_SMALL);

  // north arrow, turned by the direction of north from +y, about its centre
  const double ax = MAP_X2 - 45, ay = MAP_Y1 + 45, a = m.north * 3.14159265358979323846 / 180;
  G.setwindow(false, 0, 0, MAP_WIDTH - 1, MAP_HEIGHT - 1);
  double arrow[6];
  const double shape[6] = {0, -22, -12, 18, 12, 18};  // tip, left and right corners, y down
  for (int k = 0; k < 3; ++k) {
    arrow[2 * k] = ax + shape[2 * k] * std::cos(a) - shape[2 * k + 1] * std::sin(a);
    arrow[2 * k + 1] = ay + shape[2 * k] * std::sin(a) + shape[2 * k + 1] * std::cos(a);
  }
  G.setcolorrgb(BLACK);
  G.polygon_w(3, arrow, 3);
  text(G, static_cast<int>(ax) - width_of(G, "N", FONT_LABEL) / 2, static_cast<int>(ay) + 26, "N",
       FONT_LABEL);
}

std::vector<double> ticks(double lo, double hi, int count) {
  if (!(hi > lo)) hi = lo + 1;
  const double raw = (hi - lo) / std::max(count, 1);
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  double step = p;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * p >= raw) {
      step = m * p;
      break;
    }
  std::vector<double> t;
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return t;
}

std::string tick_label(double v, double step) {
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-6)
    ++decimals;
  return num::fixed(v, decimals);
}

Axis value_axis(double lo, double hi, bool from_zero) {
  if (from_zero) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  if (!(hi > lo)) hi = lo + 1;
  Axis a;
  a.ticks = ticks(lo, hi, 6);
  const double step = a.ticks.size() > 1 ? a.ticks[1] - a.ticks[0] : hi - lo;
  const double slack = (hi - lo) / 20;
  a.lo = a.ticks.front() - lo < 1e-12 * step ? a.ticks.front()
         : a.ticks.front() - lo <= slack     ? lo
                                             : a.ticks.front() - step;
  a.hi = hi - a.ticks.back() < 1e-12 * step ? a.ticks.back()
         : hi - a.ticks.back() <= slack     ? hi
                                            : a.ticks.back() + step;
  if (a.lo < a.ticks.front() - step / 2) a.ticks.insert(a.ticks.begin(), a.lo);
  if (a.hi > a.ticks.back() + step / 2) a.ticks.push_back(a.hi);
  for (double v : a.ticks) a.labels.push_back(tick_label(v, step));
  return a;
}

long long utc_seconds(const std::string& text) {
  namespace c = std::chrono;
  int y = 1970, mo = 1, d = 1, h = 0, mi = 0, s = 0;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  const c::sys_days day{c::year(y) / c::month(static_cast<unsigned>(mo)) /
                        c::day(static_cast<unsigned>(d))};
  return static_cast<long long>(day.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
}

Axis time_axis(double lo, double hi, std::optional<long long> start) {
  if (!(hi > lo)) hi = lo + 1;
  Axis a{lo, hi, {}, {}};
  if (!start) {
    a.ticks = ticks(lo, hi, 8);
    const double step = a.ticks.size() > 1 ? a.ticks[1] - a.ticks[0] : 1;
    for (double v : a.ticks) a.labels.push_back(tick_label(v, step));
    return a;
  }
  long long step = 10080;  // minutes
  for (long long m : {10, 15, 30, 60, 120, 180, 360, 720, 1440, 2880, 4320, 10080})
    if ((hi - lo) * 60 / static_cast<double>(m) <= 7) {
      step = m;
      break;
    }
  step *= 60;  // seconds
  namespace c = std::chrono;
  static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long long t0 = *start + static_cast<long long>(std::ceil(lo * 3600 - 1e-6));
  long long last_day = LLONG_MIN;
  for (long long t = (t0 / step + (t0 % step > 0)) * step;
       static_cast<double>(t - *start) / 3600 <= hi + 1e-9; t += step) {
    a.ticks.push_back(static_cast<double>(t - *start) / 3600);
    const long long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const c::year_month_day ymd{c::sys_days{c::days{days}}};
    const int sec = static_cast<int>(t - days * 86400);
    char date[16], time[40];
    std::snprintf(date, sizeof date, "%02u %s", static_cast<unsigned>(ymd.day()),
                  MONTHS[static_cast<unsigned>(ymd.month()) - 1]);
    std::snprintf(time, sizeof time, "%02d:%02d", sec / 3600, sec % 3600 / 60);
    if (step >= 86400)
      a.labels.push_back(date);
    else if (days != last_day)
      a.labels.push_back(std::string(date) + " " + time);
    else
      a.labels.push_back(time);
    last_day = days;
  }
  return a;
}

void draw_chart(maps::Graphics& G, const Chart& c) {
  const int x1 = 100, y1 = 80, x2 = CHART_WIDTH - 30, y2 = CHART_HEIGHT - 80;
  G.setviewport(0, 0, CHART_WIDTH - 1, CHART_HEIGHT - 1);
  fill(G, WHITE, 0, 0, CHART_WIDTH - 1, CHART_HEIGHT - 1);
  text(G, x1, 10, c.title, FONT_TITLE);

  double xmin = 0, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const Series& s : c.series)
    for (size_t k = 0; k < s.x.size(); ++k) {
      xmin = std::min(xmin, s.x[k]);
      xmax = std::max(xmax, s.x[k]);
      ymin = std::min(ymin, s.y[k]);
      ymax = std::max(ymax, s.y[k]);
    }
  if (ymin > 1e299) ymin = ymax = 0;
  const Axis ya = value_axis(ymin, ymax, c.from_zero), xa = time_axis(xmin, xmax, c.start);
  xmin = xa.lo;
  xmax = xa.hi;
  ymin = ya.lo;
  ymax = ya.hi;

  auto X = [&](double v) { return x1 + (v - xmin) / (xmax - xmin) * (x2 - x1); };
  auto Y = [&](double v) { return y2 - (v - ymin) / (ymax - ymin) * (y2 - y1); };
  G.setwindow(false, 0, 0, CHART_WIDTH - 1, CHART_HEIGHT - 1);
  for (size_t k = 0; k < ya.ticks.size(); ++k) {
    const double v = ya.ticks[k];
    const std::string& s = ya.labels[k];
    line(G, GRID, x1, Y(v), x2, Y(v));
    text(G, x1 - 8 - width_of(G, s, FONT_SMALL), static_cast<int>(Y(v)) - 8, s, FONT_SMALL);
  }
  for (size_t k = 0; k < xa.ticks.size(); ++k) {
    const double v = xa.ticks[k];
    const std::string& s = xa.labels[k];
    line(G, GRID, X(v), y1, X(v), y2);
    const int w = width_of(G, s, FONT_SMALL);
    text(G, std::min(static_cast<int>(X(v)) - w / 2, CHART_WIDTH - 4 - w), y2 + 8, s, FONT_SMALL);
  }
  G.setcolorrgb(BLACK);
  G.rectangle(2, x1, y1, x2, y2);
  text(G, (x1 + x2) / 2 - width_of(G, c.x_label, FONT_LABEL) / 2, y2 + 34, c.x_label, FONT_LABEL);
  text(G, 10, y1 - 28, c.y_label, FONT_LABEL);

  // the series, two pixels wide
  for (const Series& s : c.series)
    for (size_t k = 0; k + 1 < s.x.size(); ++k)
      for (int d = 0; d < 2; ++d)
        line(G, s.colour, X(s.x[k]), Y(s.y[k]) + d, X(s.x[k + 1]), Y(s.y[k + 1]) + d);

  // legend, top right inside the plot
  int w = 0;
  for (const Series& s : c.series) w = std::max(w, width_of(G, s.name, FONT_SMALL));
  const int lx = x2 - w - 60, ly = y1 + 10, lh = 22;
  fill(G, WHITE, lx, ly, x2 - 10, ly + lh * static_cast<int>(c.series.size()) + 8);
  G.setcolorrgb(BLACK);
  G.rectangle(2, lx, ly, x2 - 10, ly + lh * static_cast<int>(c.series.size()) + 8);
  for (size_t k = 0; k < c.series.size(); ++k) {
    const int y = ly + 8 + lh * static_cast<int>(k);
    fill(G, c.series[k].colour, lx + 8, y + 7, lx + 36, y + 10);
    text(G, lx + 44, y, c.series[k].name, FONT_SMALL);
  }
}

}  // namespace tarn::plot
