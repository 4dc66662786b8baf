// The run report's pages.
#include "report.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "Numbers.h"
#include "png.h"

namespace tarn::plot {

namespace {

constexpr int PAGE_W = 1754, PAGE_H = 1240;

std::string hours_text(double seconds) { return num::fixed(seconds / 3600, 2) + " h"; }

// The largest value of V and its time.
std::pair<double, double> peak(const std::vector<double>& t, const std::vector<double>& v,
                               bool absolute) {
  double best = 0, when = 0;
  for (size_t k = 0; k < v.size(); ++k) {
    const double a = absolute ? std::fabs(v[k]) : v[k];
    if (a > best) best = a, when = t[k];
  }
  return {best, when};
}

// The volume of a recorded discharge from the start (0 at t = 0), by trapezoids.
double volume(const std::vector<double>& t, const std::vector<double>& q) {
  double v = 0, t0 = 0, q0 = 0;
  for (size_t k = 0; k < q.size(); ++k) {
    v += (t[k] - t0) * (q[k] + q0) / 2;
    t0 = t[k];
    q0 = q[k];
  }
  return v;
}

void text(maps::Graphics& G, int x, int y, const std::string& s, const char* font) {
  G.setfont(font);
  G.setcolorrgb(BLACK);
  G.moveto(x, y);
  G.outgtext(s);
}

// A table of two columns at Y, under TITLE; returns the y under it.
int table(maps::Graphics& G, int x, int y, const std::string& title,
          const std::vector<std::pair<std::string, std::string>>& rows) {
  text(G, x, y, title, "t'Arial'h30b");
  y += 50;
  const int w1 = 520, w2 = 900, h = 36;
  for (size_t k = 0; k < rows.size(); ++k) {
    if (k % 2 == 0) {
      G.setcolorrgb(0xF2F2F2);
      G.rectangle(3, x, y, x + w1 + w2, y + h - 1);
    }
    text(G, x + 10, y + 7, rows[k].first, "t'Arial'h21b");
    text(G, x + w1 + 10, y + 7, rows[k].second, "t'Arial'h21");
    y += h;
  }
  G.setcolorrgb(BLACK);
  G.rectangle(2, x, y - h * static_cast<int>(rows.size()), x + w1 + w2, y);
  return y + 40;
}

// The run report's lines after its last "Calculation end": what the run said at its end.
std::string run_said(const results::Study& s) {
  std::ifstream in(s.files[11]);
  std::string said;
  bool end = false;
  for (std::string l; std::getline(in, l);) {
    if (l.find("Calculation end") != std::string::npos) {
      end = true;
      said.clear();
      continue;
    }
    const size_t a = l.find_first_not_of(' ');
    if (end && a != std::string::npos) said += (said.empty() ? "" : "; ") + l.substr(a);
  }
  return said.empty() ? "no run report" : said;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> summary_rows(const ReportInput& in) {
  const results::Study& s = *in.study;
  const results::Series& q = *in.series;
  const results::Statics& st = *in.statics;
  std::vector<std::pair<std::string, std::string>> r;
  const TitleBlock block = max_depth_map(s, st, in.bounds).block;
  r.push_back({"Study", block.study});
  r.push_back({"Results written", block.run_date});
  r.push_back({"Scheme", "not recorded in the result files"});
  r.push_back({"Time step", num::shortest(s.dt) + " s, records every " +
                                num::shortest(s.record_time(1)) + " s"});
  r.push_back({"Duration", hours_text(s.record_time(s.records)) + " (" + num::integer(s.records) +
                               " records)"});
  const auto [qi, ti] = peak(q.time, q.inflow, false);
  const auto [qo, to] = peak(q.time, q.outflow, true);
  const auto [qs, ts] = peak(q.time, q.section, true);
  r.push_back({"Peak inflow", num::fixed(qi, 3) + " m3/s at " + hours_text(ti)});
  r.push_back({"Peak outflow (imposed levels)", num::fixed(qo, 3) + " m3/s at " + hours_text(to)});
  r.push_back({"Peak section discharge", num::fixed(qs, 3) + " m3/s at " + hours_text(ts)});
  int node = -1;
  for (size_t i = 0; i < st.max_depth.size(); ++i)
    if (node < 0 || st.max_depth[i] > st.max_depth[static_cast<size_t>(node)])
      node = static_cast<int>(i);
  if (node >= 0)
    r.push_back({"Largest depth", num::fixed(st.max_depth[static_cast<size_t>(node)], 3) +
                                      " m at node " + num::integer(node + 1) + " (" +
                                      num::fixed(s.mesh.x[static_cast<size_t>(node)], 1) + ", " +
                                      num::fixed(s.mesh.y[static_cast<size_t>(node)], 1) + ")"});
  double flooded = 0;
  const std::vector<double> he = results::triangle_depths(s.mesh, st.max_depth);
  for (int e = 0; e < s.mesh.faces; ++e) {
    if (!(he[static_cast<size_t>(e)] >= in.bounds.depth.front())) continue;
    const int* n = &s.mesh.face_nodes[static_cast<size_t>(3 * e)];
    const double x1 = s.mesh.x[n[0] - 1], y1 = s.mesh.y[n[0] - 1], x2 = s.mesh.x[n[1] - 1],
                 y2 = s.mesh.y[n[1] - 1], x3 = s.mesh.x[n[2] - 1], y3 = s.mesh.y[n[2] - 1];
    flooded += std::fabs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) / 2;
  }
  r.push_back({"Flooded area", num::fixed(flooded / 10000, 2) + " ha (largest mean depth " +
                                   num::shortest(in.bounds.depth.front()) + " m or more)"});
  r.push_back({"Inflow volume",
               num::fixed(volume(q.time, q.inflow), 0) + " m3 (recorded discharges, trapezoids)"});
  r.push_back(
      {"Outflow volume (imposed levels)", num::fixed(volume(q.time, q.outflow), 0) + " m3"});
  r.push_back({"Warnings", run_said(s)});
  return r;
}

std::vector<std::pair<std::string, std::string>> input_rows(const ReportInput& in) {
  const results::Study& s = *in.study;
  std::vector<std::pair<std::string, std::string>> r;
  r.push_back({"Mesh", num::integer(s.mesh.nodes) + " nodes, " + num::integer(s.mesh.faces) +
                           " triangles (" + s.files[0] + ")"});
  for (size_t c = 0; c < s.roughness.size(); ++c) {
    const long long n =
        std::count(s.face_class.begin(), s.face_class.end(), static_cast<int>(c + 1));
    r.push_back({"Roughness class " + num::integer(static_cast<long long>(c + 1)),
                 num::shortest(s.roughness[c]) + " on " + num::integer(n) + " triangles"});
  }
  r.push_back({"Inflow hydrographs", num::integer(static_cast<long long>(s.places.inflow.size())) +
                                         " nodes (" + s.files[1] + "; plotted on page 5)"});
  r.push_back({"Imposed levels", num::integer(static_cast<long long>(s.places.imposed.size())) +
                                     " nodes (" + s.files[3] + ")"});
  r.push_back({"Control section",
               num::integer(static_cast<long long>(s.places.section.size())) + " nodes"});
  r.push_back({"Embankment crests",
               num::integer(static_cast<long long>(s.places.crest.size())) + " triangles"});
  return r;
}

void write_report(const std::string& path, const ReportInput& in) {
  const results::Study& s = *in.study;
  PdfDocument doc(path);
  doc.page(PAGE_W, PAGE_H, [&](maps::Graphics& G) {
    G.setviewport(0, 0, PAGE_W - 1, PAGE_H - 1);
    G.setwindow(false, 0, 0, PAGE_W - 1, PAGE_H - 1);
    G.initializefonts();
    text(G, 80, 50, "Run report", "t'Arial'h40b");
    int y = table(G, 80, 130, "Summary", summary_rows(in));
    table(G, 80, y, "Inputs", input_rows(in));
  });
  auto map_page = [&](Map m) {
    m.north = in.north;
    if (!in.crs.empty()) m.block.crs = in.crs;
    if (!in.hillshade) m.shade.clear();
    m.page = {PAGE_W, PAGE_H, false};
    doc.page(PAGE_W, PAGE_H, [&](maps::Graphics& G) { draw_map(G, m); });
  };
  map_page(max_depth_map(s, *in.statics, in.bounds));
  map_page(hazard_map(s, *in.records, in.bounds));
  map_page(arrival_map(s, *in.statics, in.bounds));
  auto chart_page = [&](const Chart& c) {
    doc.page(
        PAGE_W, PAGE_H, [&](maps::Graphics& G) { draw_chart(G, c); }, CHART_WIDTH, CHART_HEIGHT);
  };
  chart_page(hydrograph_chart(*in.series, in.start));
  for (const PointSeries& p : in.points) chart_page(point_chart(p, false, in.start));
  doc.commit();
}

void write_ensemble_report(const std::string& path, const std::string& title,
                           const std::vector<std::string>& header,
                           const std::vector<std::vector<std::string>>& rows,
                           const std::vector<Map>& maps) {
  PdfDocument doc(path);
  const int per_page = 26, x = 80, w = PAGE_W - 160, h = 36;
  const int cols = std::max<int>(1, static_cast<int>(header.size()));
  for (size_t first = 0; first == 0 || first < rows.size(); first += per_page) {
    doc.page(PAGE_W, PAGE_H, [&](maps::Graphics& G) {
      G.setviewport(0, 0, PAGE_W - 1, PAGE_H - 1);
      G.setwindow(false, 0, 0, PAGE_W - 1, PAGE_H - 1);
      G.initializefonts();
      text(G, x, 50, title, "t'Arial'h40b");
      int y = 130;
      auto row = [&](const std::vector<std::string>& cells, const char* font, bool shade) {
        if (shade) {
          G.setcolorrgb(0xF2F2F2);
          G.rectangle(3, x, y, x + w, y + h - 1);
        }
        for (size_t c = 0; c < cells.size() && static_cast<int>(c) < cols; ++c)
          text(G, x + 10 + static_cast<int>(c) * w / cols, y + 7, cells[c], font);
        y += h;
      };
      row(header, "t'Arial'h21b", false);
      const size_t last = std::min(rows.size(), first + per_page);
      for (size_t k = first; k < last; ++k) row(rows[k], "t'Arial'h21", (k - first) % 2 == 0);
      G.setcolorrgb(BLACK);
      G.rectangle(2, x, 130, x + w, y);
    });
    if (rows.empty()) break;
  }
  for (Map m : maps) {
    m.page = {PAGE_W, PAGE_H, false};
    doc.page(PAGE_W, PAGE_H, [&](maps::Graphics& G) { draw_map(G, m); });
  }
  doc.commit();
}

}  // namespace tarn::plot
