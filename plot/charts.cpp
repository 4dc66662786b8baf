// Result maps and line charts for reports.
#include "charts.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "Array.h"
#include "Numbers.h"
#include "Stop.h"
#include "classes.h"
#include "drawing.h"

namespace tarn::plot {

namespace {

constexpr const char* FONT_TITLE = "t'Arial'h24b";
constexpr const char* FONT_LABEL = "t'Arial'h16";
constexpr const char* FONT_SMALL = "t'Arial'h14";
constexpr int GRID = 0xE6E6E6;

void text(maps::Graphics& G, int x, int y, std::string_view s, const char* font,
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
  // p is the power of ten at or below v. For v = 925, p is 100, and 5 × 100 = 500 is the first
  // multiple tried that fits.
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= v) return m * p;
  return p;
}

std::string metres(double v) {
  // Lengths of 1000 m or more are written in kilometres, shorter ones in metres.
  return v >= 1000 ? num::shortest(v / 1000) + " km" : num::shortest(v) + " m";
}

}  // namespace

// Bounds are inclusive on both sides and the last matching class wins, so a value on a shared
// bound goes to the upper class. For example, 1.0 in probability_classes falls in both 0.8–1.0 and
// 1.0–infinity and becomes class 5, "all members". A value that is in no class, or NaN, gives -1.
int class_of(double v, const Classes& c) {
  int k = -1;
  for (size_t i = 0; i + 1 < c.bounds.size(); ++i)
    if (c.bounds[i] <= v && v <= c.bounds[i + 1]) k = static_cast<int>(i);
  return k;
}

Classes probability_classes() {
  Classes c;
  // The last bound is infinite, so any value of 1.0 or more falls in the final class.
  c.bounds = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0, std::numeric_limits<double>::infinity()};
  c.colours = viridis(6, true);
  c.labels = {"up to 20 %", "20 - 40 %", "40 - 60 %", "60 - 80 %", "80 - 100 %", "all members"};
  return c;
}

// A4 and A3 are fixed landscape sizes that layout may turn. WIDTHxHEIGHT, such as 1600x1200, gives
// w = 1600 and h = 1200 and is never turned. A missing x leaves h empty, which stops the run, as
// does any size outside 400x300 to 20000x20000.
Page parse_size(const std::string& text) {
  if (text == "A4" || text == "a4") return {1754, 1240, true};
  if (text == "A3" || text == "a3") return {2480, 1754, true};
  const size_t x = text.find_first_of("xX");
  const auto w = num::parse_integer(text.substr(0, x));
  const auto h = x == std::string::npos ? std::nullopt : num::parse_integer(text.substr(x + 1));
  if (!w || !h || *w < 400 || *h < 300 || *w > 20000 || *h > 20000)
    throw Stop(
        StopKind::Input, Channel::Messages,
        " --size " + text +
            ": expected A4, A3 or WIDTHxHEIGHT in pixels, at least 400x300 (e.g. 1600x1200)");
  return {static_cast<int>(*w), static_cast<int>(*h), false};
}

// Counts each triangle side with its two 0-based nodes ordered smaller first, so both directions
// count as one side. A side that belongs to a single triangle is on the boundary. The result is
// flat pairs of nodes in the map's key order.
std::vector<int> boundary_edges(const int* face_nodes, int faces) {
  std::map<std::pair<int, int>, int> count;
  for (int e = 0; e < faces; ++e)
    for (int k = 0; k < 3; ++k) {
      const int a = face_nodes[3 * e + k] - 1, b = face_nodes[3 * e + (k + 1) % 3] - 1;
      ++count[{std::min(a, b), std::max(a, b)}];
    }
  std::vector<int> v;
  for (const auto& [edge, n] : count)
    if (n == 1) {
      v.push_back(edge.first);
      v.push_back(edge.second);
    }
  return v;
}

std::vector<double> hillshade(const double* x, const double* y, const double* z,
                              const int* face_nodes, int faces, double north) {
  const double pi = 3.14159265358979323846;
  // The light comes from an azimuth of 315 degrees less north, at an altitude of 45 degrees; (lx,
  // ly, lz) is the unit vector pointing towards it.
  const double az = (315 - north) * pi / 180, alt = 45 * pi / 180;  // from +y, clockwise
  const double lx = std::cos(alt) * std::sin(az), ly = std::cos(alt) * std::cos(az),
               lz = std::sin(alt);
  std::vector<double> shade(static_cast<size_t>(faces), 1.0);
  for (int e = 0; e < faces; ++e) {
    const int a = face_nodes[3 * e] - 1, b = face_nodes[3 * e + 1] - 1,
              c = face_nodes[3 * e + 2] - 1;
    // Heights are multiplied by 3 before the normal is taken, which steepens slopes and deepens
    // the shading.
    const double ux = x[b] - x[a], uy = y[b] - y[a], uz = 3 * (z[b] - z[a]);
    const double vx = x[c] - x[a], vy = y[c] - y[a], vz = 3 * (z[c] - z[a]);
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    // The normal is turned to point upward, so a triangle's shade does not depend on the order of
    // its vertices.
    if (nz < 0) nx = -nx, ny = -ny, nz = -nz;
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The shade is the cosine of the angle between the normal and the light, clamped at 0 for
    // faces turned away. A degenerate triangle, whose normal has zero length, keeps 1.0.
    if (n > 0) shade[static_cast<size_t>(e)] = std::max(0.0, (nx * lx + ny * ly + nz * lz) / n);
  }
  return shade;
}

Layout layout(const Map& m) {
  // The bounding box of all nodes. A zero extent is widened to 1 m so that the divisions below
  // stay finite, then 3 % of the larger extent is added as a margin on every side.
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (int i = 0; i < m.nodes; ++i) {
    xmin = std::min(xmin, m.x[i]);
    xmax = std::max(xmax, m.x[i]);
    ymin = std::min(ymin, m.y[i]);
    ymax = std::max(ymax, m.y[i]);
  }
  if (!(xmax > xmin)) xmax = xmin + 1;
  if (!(ymax > ymin)) ymax = ymin + 1;
  const double margin = 0.03 * std::max(xmax - xmin, ymax - ymin);
  xmin -= margin, xmax += margin, ymin -= margin, ymax += margin;
  // the frame's room on a page: the title above, tick labels left and below, the panel right
  auto room = [&](int w, int h, Layout& l) {
    l.width = w;
    l.height = h;
    // Sizes are scaled against a 1240-pixel shorter side, so A4 has s = 1.
    l.scale = std::min(w, h) / 1240.0;
    const double s = l.scale;
    // For A4 landscape, s = 1 and the panel is max(360, 385.9), so 385 pixels. The frame may then
    // span 110..1339 pixels across and 90..1180 down. k is the number of pixels per metre that
    // fits the data in both directions.
    const int panel = static_cast<int>(std::max(360 * s, 0.22 * w));
    const double ax1 = 110 * s, ay1 = 90 * s, ax2 = w - panel - 30 * s, ay2 = h - 60 * s;
    const double k = std::min((ax2 - ax1) / (xmax - xmin), (ay2 - ay1) / (ymax - ymin));
    l.x1 = static_cast<int>(ax1);
    l.y1 = static_cast<int>(ay1);
    // The frame is cut to the data's own shape, so one metre is the same number of pixels across
    // and down.
    l.x2 = l.x1 + static_cast<int>((xmax - xmin) * k);
    l.y2 = l.y1 + static_cast<int>((ymax - ymin) * k);
    // the world window spans the frame's pixels exactly
    const double mpp = 1 / k, cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
    l.world = {cx - mpp * (l.x2 - l.x1) / 2, cy - mpp * (l.y2 - l.y1) / 2,
               cx + mpp * (l.x2 - l.x1) / 2, cy + mpp * (l.y2 - l.y1) / 2};
    l.panel_x = l.x2 + static_cast<int>(40 * s);
    l.panel_y = l.y1;
    return k;
  };
  Layout a, b;
  const double ka = room(m.page.width, m.page.height, a);
  if (!m.page.turn) return a;
  // When the page may turn, both orientations are laid out and the one that draws the map at the
  // larger scale is kept; on a tie, the page stays unturned.
  return room(m.page.height, m.page.width, b) > ka ? b : a;
}

void draw_map(maps::Graphics& G, const Map& m) {
  const Layout L = layout(m);
  const double s = L.scale;
  auto font = [&](int px, bool bold = false) {
    // Font heights scale with the page but never fall below 8 pixels; bold fonts get the extra
    // "b".
    return "t'Arial'h" + num::integer(std::max(8L, std::lround(px * s))) + (bold ? "b" : "");
  };
  const std::string f_title = font(34, true), f_label = font(22), f_small = font(19),
                    f_bold = font(19, true);
  auto S = [&](double v) { return static_cast<int>(std::lround(v * s)); };
  const int W = L.width, H = L.height;
  G.setviewport(0, 0, W - 1, H - 1);
  fill(G, WHITE, 0, 0, W - 1, H - 1);
  text(G, L.x1, S(25), m.title, f_title.c_str());

  // triangles: dry ones grey (shaded), then class by class so that an inner bound goes up
  G.setviewport(L.x1, L.y1, L.x2, L.y2);
  // The window lists the top y as the upper world bound, so northings increase up the page.
  G.setwindow(true, L.world.x1, L.world.y2, L.world.x2, L.world.y1);
  double poly[6];
  auto corners = [&](int e) {
    for (int k = 0; k < 3; ++k) {
      const int n = m.face_nodes[3 * e + k] - 1;
      poly[2 * k] = m.x[n];
      poly[2 * k + 1] = m.y[n];
    }
  };
  // Without shading, dry triangles all take the one DRY colour set here.
  G.setcolorrgb(DRY);
  for (int e = 0; e < m.faces; ++e)
    if (m.face_class[static_cast<size_t>(e)] < 0) {
      if (!m.shade.empty()) {
        // The grey runs from 150 on faces in full shadow to 250 in full light; a shade of 0.5
        // gives 200.
        const int g = static_cast<int>(std::lround(150 + 100 * m.shade[static_cast<size_t>(e)]));
        G.setcolorrgb(maps::rgbtointeger(g, g, g));
      }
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

  // context, in page pixels
  G.setviewport(0, 0, W - 1, H - 1);
  // From here on, coordinates are page pixels, converted from metres by L.px and L.py.
  G.setwindow(false, 0, 0, W - 1, H - 1);
  // a line WIDTH pixels wide between nodes A and B: parallel lines one pixel apart
  auto wline = [&](int colour, int a, int b, int width) {
    const double xa = L.px(m.x[a]), ya = L.py(m.y[a]), xb = L.px(m.x[b]), yb = L.py(m.y[b]);
    // The length is floored at a tiny value so that two nodes at the same place do not divide by
    // zero; (nx, ny) is the unit normal to the line.
    const double len = std::max(std::hypot(xb - xa, yb - ya), 1e-9);
    const double nx = (ya - yb) / len, ny = (xb - xa) / len;
    for (int d = 0; d < width; ++d) {
      // Offsets are centred on the line: a width of 3 draws at -1, 0 and 1 pixel, a width of 2 at
      // -0.5 and 0.5.
      const double o = d - (width - 1) / 2.0;
      line(G, colour, xa + o * nx, ya + o * ny, xb + o * nx, yb + o * ny);
    }
  };
  auto marker = [&](int colour, double x, double y, bool square) {
    const double r = 7 * s;
    if (square) {
      // A square marker is filled white first, so whatever lies under it is hidden before its
      // coloured outline is drawn.
      fill(G, WHITE, static_cast<int>(x - r), static_cast<int>(y - r), static_cast<int>(x + r),
           static_cast<int>(y + r));
      G.setcolorrgb(colour);
      G.rectangle(2, static_cast<int>(x - r), static_cast<int>(y - r), static_cast<int>(x + r),
                  static_cast<int>(y + r));
    } else {
      const double tri[6] = {x, y - 1.2 * r, x - r, y + 0.8 * r, x + r, y + 0.8 * r};
      G.setcolorrgb(colour);
      G.polygon_w(3, tri, 3);
    }
  };
  // Crest and boundary hold separate pairs of nodes, stepped by two; the section is one polyline,
  // stepped by one.
  for (size_t k = 0; k + 1 < m.crest.size(); k += 2) wline(CREST, m.crest[k], m.crest[k + 1], S(3));
  for (size_t k = 0; k + 1 < m.boundary.size(); k += 2)
    wline(BOUNDARY, m.boundary[k], m.boundary[k + 1], 2);
  for (size_t k = 0; k + 1 < m.section.size(); ++k)
    wline(SECTION, m.section[k], m.section[k + 1], S(4));
  for (int n : m.imposed) marker(IMPOSED, L.px(m.x[n]), L.py(m.y[n]), true);
  for (int n : m.inflow) marker(INFLOW, L.px(m.x[n]), L.py(m.y[n]), false);

  // frame and its coordinate ticks
  G.setcolorrgb(BLACK);
  G.rectangle(2, L.x1, L.y1, L.x2, L.y2);
  auto metres_label = [](double v, double step) { return tick_label(v, step); };
  // About one x tick per 220 scaled pixels and one y tick per 160, with at least 3 requested on
  // each axis.
  const std::vector<double> xt = ticks(L.world.x1, L.world.x2, std::max(3, (L.x2 - L.x1) / S(220)));
  const std::vector<double> yt = ticks(L.world.y1, L.world.y2, std::max(3, (L.y2 - L.y1) / S(160)));
  // The tick step decides how many decimals the labels carry; a single tick falls back to a step
  // of 1.
  const double xs = xt.size() > 1 ? xt[1] - xt[0] : 1, ys = yt.size() > 1 ? yt[1] - yt[0] : 1;
  for (double v : xt) {
    const double p = L.px(v);
    line(G, BLACK, p, L.y2, p, L.y2 - S(10));
    line(G, BLACK, p, L.y1, p, L.y1 + S(10));
    const std::string t = metres_label(v, xs);
    text(G, static_cast<int>(p) - width_of(G, t, f_small.c_str()) / 2, L.y2 + S(6), t,
         f_small.c_str());
  }
  for (double v : yt) {
    const double p = L.py(v);
    line(G, BLACK, L.x1, p, L.x1 + S(10), p);
    line(G, BLACK, L.x2, p, L.x2 - S(10), p);
    const std::string t = metres_label(v, ys);
    text(G, L.x1 - S(8) - width_of(G, t, f_small.c_str()), static_cast<int>(p) - S(10), t,
         f_small.c_str());
  }

  // legend panel: the colour bar (the first class at the bottom), the grey, the context
  const int lx = L.panel_x, sw = S(36), sh = S(30);
  int y = L.panel_y;
  text(G, lx, y, m.legend_title, f_label.c_str());
  y += S(36);
  const int n = static_cast<int>(m.classes.colours.size());
  // Classes are drawn from the last to the first going down the page, so the first class ends up
  // at the bottom.
  for (int i = n - 1; i >= 0; --i, y += sh) {
    fill(G, m.classes.colours[static_cast<size_t>(i)], lx, y, lx + sw, y + sh - 1);
    G.setcolorrgb(BLACK);
    G.rectangle(2, lx, y, lx + sw, y + sh - 1);
    text(G, lx + sw + S(10), y + sh / 2 - S(11), m.classes.labels[static_cast<size_t>(i)],
         f_small.c_str());
  }
  y += S(10);
  fill(G, DRY, lx, y, lx + sw, y + sh - 1);
  G.setcolorrgb(BLACK);
  G.rectangle(2, lx, y, lx + sw, y + sh - 1);
  text(G, lx + sw + S(10), y + sh / 2 - S(11), m.grey_label, f_small.c_str());
  y += sh + S(14);
  auto entry = [&](const std::string& label, auto&& sample) {
    sample(lx, y + sh / 2, lx + sw);
    text(G, lx + sw + S(10), y + sh / 2 - S(11), label, f_small.c_str());
    y += sh;
  };
  auto hline = [&](int colour, int width) {
    // colour and width are copied into the returned lambda, because it is called after hline has
    // returned.
    return [&, colour, width](int a, int mid, int b) {
      for (int d = 0; d < width; ++d)
        line(G, colour, a, mid + d - width / 2, b, mid + d - width / 2);
    };
  };
  if (!m.boundary.empty()) entry("mesh boundary", hline(BOUNDARY, 2));
  if (!m.crest.empty()) entry("embankment crest", hline(CREST, 2));
  if (!m.section.empty()) entry("control section", hline(SECTION, S(4)));
  if (!m.inflow.empty())
    entry("inflow node", [&](int a, int mid, int b) { marker(INFLOW, (a + b) / 2.0, mid, false); });
  if (!m.imposed.empty())
    entry("imposed-level node",
          [&](int a, int mid, int b) { marker(IMPOSED, (a + b) / 2.0, mid, true); });

  // scale bar: a round length of at most a sixth of the panel's width... or 250 pixels
  y += S(20);
  const double mpp = (L.world.x2 - L.world.x1) / (L.x2 - L.x1);  // metres per pixel
  // The scale bar shows the metres covered by 250 scaled pixels, rounded down. At 3.7 m per pixel
  // and s = 1 that is 925 m, rounded to 500 m, and the bar is drawn lround(500 / 3.7) = 135 pixels
  // long.
  const double len = round_down(S(250) * mpp);
  const int px = static_cast<int>(std::lround(len / mpp));
  const std::string label = metres(len);
  text(G, lx, y, "Scale", f_label.c_str());
  const int sy = y + S(60);
  // The left half of the bar is black and the right half white, inside one outline.
  fill(G, BLACK, lx, sy, lx + px / 2, sy + S(9));
  fill(G, WHITE, lx + px / 2, sy, lx + px, sy + S(9));
  G.setcolorrgb(BLACK);
  G.rectangle(2, lx, sy, lx + px, sy + S(9));
  text(G, lx, sy - S(26), "0", f_small.c_str());
  text(G, lx + px - width_of(G, label, f_small.c_str()) / 2, sy - S(26), label, f_small.c_str());

  // north arrow right of the scale bar's title, turned by the direction of north from +y
  const double ax = lx + std::max(px, S(250)) + S(60), ay = y + S(35);
  const double a = m.north * 3.14159265358979323846 / 180;
  double arrow[6];
  const double shape[6] = {0, -26, -14, 21, 14, 21};  // tip, left and right corners, y down
  for (int k = 0; k < 3; ++k) {
    // The arrow shape is turned by north degrees. Since y points down the page, a positive angle
    // turns it clockwise on the page.
    arrow[2 * k] = ax + s * (shape[2 * k] * std::cos(a) - shape[2 * k + 1] * std::sin(a));
    arrow[2 * k + 1] = ay + s * (shape[2 * k] * std::sin(a) + shape[2 * k + 1] * std::cos(a));
  }
  G.setcolorrgb(BLACK);
  G.polygon_w(3, arrow, 3);
  text(G, static_cast<int>(ax) - width_of(G, "N", f_label.c_str()) / 2,
       static_cast<int>(ay) + S(30), "N", f_label.c_str());

  // title block: a box of labelled lines under the rest
  y = sy + S(70);
  const std::pair<const char*, const std::string*> lines[] = {{"Study", &m.block.study},
                                                              {"CRS", &m.block.crs},
                                                              {"Run", &m.block.run_date},
                                                              {"Record", &m.block.record}};
  const int lh = S(28), bw = std::max(W - lx - S(20), S(200));
  int rows = 0;
  // Only lines with a value are drawn. When all four are empty there is no box, and the map ends
  // here.
  for (const auto& l : lines) rows += !l.second->empty();
  if (rows == 0) return;
  G.setcolorrgb(BLACK);
  G.rectangle(2, lx, y, lx + bw, y + rows * lh + S(12));
  y += S(6);
  for (const auto& [name, value] : lines) {
    if (value->empty()) continue;
    text(G, lx + S(8), y, name, f_bold.c_str());
    text(G, lx + S(100), y, *value, f_small.c_str());
    y += lh;
  }
}

std::vector<double> ticks(double lo, double hi, int count) {
  if (!(hi > lo)) hi = lo + 1;
  // raw is the spacing that would give count intervals. The step is the smallest of 1, 2, 2.5, 5
  // or 10 times its power of ten that is at least raw. For 0..7 with a count of 3, raw is 2.33,
  // the step is 2.5, and the ticks are 0, 2.5 and 5.
  const double raw = (hi - lo) / std::max(count, 1);
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  double step = p;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * p >= raw) {
      step = m * p;
      break;
    }
  std::vector<double> t;
  // The small tolerances let ticks that fall on lo or hi survive rounding. A value within a
  // billionth of a step of zero is written as exactly 0.
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return t;
}

std::string tick_label(double v, double step) {
  int decimals = 0;
  // Uses the fewest decimals, at most 6, that write the step exactly: 2.5 needs 1 and 0.25 needs
  // 2.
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
  // Each end is set to its outer tick when it lies on that tick, is kept when it lies within a
  // twentieth of the span of it, and otherwise moves one step out. For 0.3..9.7 the ticks are 2,
  // 4, 6 and 8; both gaps of 1.7 exceed the slack of 0.47, so the axis runs from 0 to 10.
  a.lo = a.ticks.front() - lo < 1e-12 * step ? a.ticks.front()
         : a.ticks.front() - lo <= slack     ? lo
                                             : a.ticks.front() - step;
  a.hi = hi - a.ticks.back() < 1e-12 * step ? a.ticks.back()
         : hi - a.ticks.back() <= slack     ? hi
                                            : a.ticks.back() + step;
  // An end that lies more than half a step beyond the outer tick becomes a tick itself, so 0 and
  // 10 are added in that example.
  if (a.lo < a.ticks.front() - step / 2) a.ticks.insert(a.ticks.begin(), a.lo);
  if (a.hi > a.ticks.back() + step / 2) a.ticks.push_back(a.hi);
  for (double v : a.ticks) a.labels.push_back(tick_label(v, step));
  return a;
}

long long utc_seconds(const std::string& text) {
  namespace c = std::chrono;
  int y = 1970, mo = 1, d = 1, h = 0, mi = 0, s = 0;
  // Fields that fail to read keep their defaults of 1970-01-01 00:00:00. The result counts seconds
  // from that moment with no time zone applied, so "1970-01-02 01:00:00" gives 86400 + 3600 =
  // 90000.
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  const c::sys_days day{c::year(y) / c::month(static_cast<unsigned>(mo)) /
                        c::day(static_cast<unsigned>(d))};
  return static_cast<long long>(day.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
}

// lo and hi are hours from start. Without a start, the axis is plain numbers.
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
  // Takes the smallest step, in minutes, that gives at most 7 intervals, and a week beyond that. A
  // 10-hour span gives 600 / 60 = 10, which is too many, then 600 / 120 = 5, so the step is 2
  // hours.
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
  // The first tick is the first whole multiple of the step, counted from the epoch, at or after
  // lo. Ticks therefore fall on round clock times; the rounding works for both signs of t0 because
  // integer division truncates towards zero.
  for (long long t = (t0 / step + (t0 % step > 0)) * step;
       static_cast<double>(t - *start) / 3600 <= hi + 1e-9; t += step) {
    a.ticks.push_back(static_cast<double>(t - *start) / 3600);
    // Floor division, so a moment before the epoch belongs to the day it falls in.
    const long long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const c::year_month_day ymd{c::sys_days{c::days{days}}};
    const int sec = static_cast<int>(t - days * 86400);
    char date[16], time[40];
    std::snprintf(date, sizeof date, "%02u %s", static_cast<unsigned>(ymd.day()),
                  MONTHS[static_cast<unsigned>(ymd.month()) - 1]);
    std::snprintf(time, sizeof time, "%02d:%02d", sec / 3600, sec % 3600 / 60);
    // Day-or-longer steps show only the date. Shorter steps show the date at the first tick of
    // each new day and the clock time at the others.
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

  // xmin starts at 0, so the time axis always includes the start.
  double xmin = 0, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const Series& s : c.series)
    for (size_t k = 0; k < s.x.size(); ++k) {
      xmin = std::min(xmin, s.x[k]);
      xmax = std::max(xmax, s.x[k]);
      ymin = std::min(ymin, s.y[k]);
      ymax = std::max(ymax, s.y[k]);
    }
  // With no points, y is set to 0..0, which value_axis widens to a span of 1.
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
    // A label near the right edge is shifted left so that it ends at least 4 pixels inside the
    // image.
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
  // The legend box is sized to the widest series name.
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
