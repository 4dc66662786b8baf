// Pictures of a finished study.
#include "pictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Numbers.h"
#include "Stop.h"

namespace tarn::plot {

namespace {

// Declared here because base_map uses it before its definition further down.
std::string time_text(double seconds);

// When the results were written: the depth records' time, UTC.
std::string run_date(const results::Study& s) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The modification time of s.files[4]; on any filesystem error the title block's date is left
  // empty.
  const fs::file_time_type t = fs::last_write_time(s.files[4], ec);
  if (ec) return "";
  const long long secs = std::chrono::duration_cast<std::chrono::seconds>(
                             fs::file_time_type::clock::to_sys(t).time_since_epoch())
                             .count();
  // Floor division keeps times before 1970 on the right day: secs = -1 gives days = -1 and sec =
  // 86399, printed as 23:59.
  const long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const std::chrono::year_month_day d{std::chrono::sys_days{std::chrono::days{days}}};
  const long long sec = secs - days * 86400;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d UTC", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()),
                static_cast<int>(sec / 3600), static_cast<int>(sec % 3600 / 60));
  return text;
}

// Fills in what every map shares; the Map points into s.mesh's arrays instead of holding them, so
// s must outlive the Map.
Map base_map(const results::Study& s, std::string title, std::string legend) {
  Map m;
  m.title = std::move(title);
  m.legend_title = std::move(legend);
  m.x = s.mesh.x.data();
  m.y = s.mesh.y.data();
  m.face_nodes = s.mesh.face_nodes.data();
  m.nodes = s.mesh.nodes;
  m.faces = s.mesh.faces;
  m.boundary = boundary_edges(m.face_nodes, m.faces);
  std::vector<int> crest;
  // The crest triangles' nodes are gathered into a face list of their own, so boundary_edges
  // returns the outline of the crest region rather than every side of each crest triangle.
  for (int e : s.places.crest)
    for (int k = 0; k < 3; ++k) crest.push_back(s.mesh.face_nodes[static_cast<size_t>(3 * e + k)]);
  m.crest = boundary_edges(crest.data(), static_cast<int>(crest.size() / 3));
  m.section = s.places.section;
  m.inflow = s.places.inflow;
  m.imposed = s.places.imposed;
  // Shaded with north 0, matching the Map's default north.
  m.shade = hillshade(m.x, m.y, s.mesh.z.data(), m.face_nodes, m.faces, 0);
  m.block.study = std::filesystem::absolute(s.run_file).parent_path().filename().string();
  m.block.crs = "none: local plane, metres";
  m.block.run_date = run_date(s);
  // With no records the record line stays empty.
  if (s.records > 0) m.block.record = "largest over 0 - " + time_text(s.record_time(s.records));
  return m;
}

Map classed(Map m, const std::vector<double>& values, Classes c) {
  m.classes = std::move(c);
  m.face_class.resize(values.size());
  // Each value gets its class through class_of, so a value below the first bound, including the -1
  // set by callers, gets -1 and is drawn grey.
  for (size_t e = 0; e < values.size(); ++e) m.face_class[e] = class_of(values[e], m.classes);
  return m;
}

// The triangles whose largest mean depth stays under the first depth bound: dry on the maps.
std::vector<bool> never_flooded(const results::Study& s, const results::Statics& st,
                                const ClassBounds& b) {
  const std::vector<double> he = results::triangle_depths(s.mesh, st.max_depth);
  std::vector<bool> dry(he.size());
  // Written as !(>=) so a NaN depth also counts as dry.
  for (size_t e = 0; e < he.size(); ++e) dry[e] = !(he[e] >= b.depth.front());
  return dry;
}

std::string time_text(double seconds) {
  // Whole hours print as "2 h", anything else in seconds: 5400 gives "5400 s".
  if (std::fmod(seconds, 3600) == 0) return num::shortest(seconds / 3600) + " h";
  return num::shortest(seconds) + " s";
}

}  // namespace

std::vector<double> hours(const std::vector<double>& seconds) {
  std::vector<double> h;
  for (double t : seconds) h.push_back(t / 3600);
  return h;
}

Map max_depth_map(const results::Study& s, const results::Statics& st, const ClassBounds& b) {
  return classed(base_map(s, "Maximum water depth", "Depth (m)"),
                 results::triangle_depths(s.mesh, st.max_depth), classes_of(Quantity::depth, b));
}

Map depth_map(const results::Study& s, const results::Record& r, const ClassBounds& b) {
  Map m = classed(base_map(s, "Water depth at " + time_text(r.time), "Depth (m)"),
                  results::triangle_depths(s.mesh, r.depth), classes_of(Quantity::depth, b));
  m.block.record = time_text(r.time);
  return m;
}

Map hazard_map(const results::Study& s, const std::vector<results::Record>& recs,
               const ClassBounds& b) {
  return classed(base_map(s, "Flood hazard: depth x (velocity + 0.5)", "Hazard (m2/s)"),
                 results::triangle_hazard(s, recs), classes_of(Quantity::hazard, b));
}

// A triangle whose largest depth stays under the first depth bound is set to -1 and drawn grey,
// whatever its speed; with the default bounds a triangle that reached only 0.04 m is grey.
Map speed_map(const results::Study& s, const results::Statics& st, const ClassBounds& b) {
  const std::vector<bool> dry = never_flooded(s, st, b);
  std::vector<double> v = st.max_speed;
  for (size_t e = 0; e < v.size(); ++e)
    if (dry[e]) v[e] = -1;
  return classed(base_map(s, "Maximum speed", "Speed (m/s)"), v, classes_of(Quantity::speed, b));
}

Map arrival_map(const results::Study& s, const results::Statics& st, const ClassBounds& b) {
  const std::vector<bool> dry = never_flooded(s, st, b);
  std::vector<double> v(st.first_wet.size());
  for (size_t e = 0; e < v.size(); ++e)
    v[e] = dry[e] || results::never_wet(st.wet_time[e]) ? -1 : st.first_wet[e] / 3600;
  Map m = classed(base_map(s, "Arrival time of the flood", "Arrival (h)"), v,
                  classes_of(Quantity::arrival, b));
  m.block.record = "first wet, from the start of the run";
  m.grey_label = "never";
  return m;
}

Map envelope_map(const results::Study& s, const std::vector<double>& node_depth, std::string title,
                 const ClassBounds& b) {
  return classed(base_map(s, std::move(title), "Depth (m)"),
                 results::triangle_depths(s.mesh, node_depth), classes_of(Quantity::depth, b));
}

Map probability_map(const results::Study& s, const std::vector<double>& probability, int members) {
  std::vector<double> p = probability;
  // Zero, negative and NaN probabilities all become -1, shown grey with the label "none".
  for (double& v : p)
    if (!(v > 0)) v = -1;  // never flooded: grey
  Map m = classed(base_map(s, "Flood probability over " + num::integer(members) + " members",
                           "Members flooding it"),
                  p, probability_classes());
  m.grey_label = "none";
  return m;
}

Chart hydrograph_chart(const results::Series& q, std::optional<long long> start) {
  Chart c;
  c.title = "Hydrographs";
  c.x_label = start ? "Time (UTC)" : "Time (h)";
  c.start = start;
  c.y_label = "Discharge (m3/s)";
  // All three series share one time vector, converted from seconds to hours.
  const std::vector<double> t = hours(q.time);
  c.series.push_back({"Inflow", t, q.inflow, maps::rgbtointeger(0, 90, 200)});
  c.series.push_back(
      {"Outflow through imposed levels", t, q.outflow, maps::rgbtointeger(220, 60, 20)});
  c.series.push_back({"Section discharge", t, q.section, maps::rgbtointeger(20, 150, 60)});
  return c;
}

PointSeries point_series(const results::Study& s, const std::vector<results::Record>& recs,
                         double x, double y) {
  const results::Mesh& g = s.mesh;
  PointSeries p;
  p.x = x;
  p.y = y;
  double w[3] = {0, 0, 0};
  int n[3] = {0, 0, 0};
  // Triangles are searched in order and the first one holding the point wins; face numbers are
  // 1-based, so 0 means not yet found, and the loop stops at once, leaving w and n for the found
  // triangle.
  for (int e = 0; e < g.faces && p.face == 0; ++e) {
    for (int k = 0; k < 3; ++k) n[k] = g.face_nodes[static_cast<size_t>(3 * e + k)] - 1;
    const double x1 = g.x[n[0]], y1 = g.y[n[0]], x2 = g.x[n[1]], y2 = g.y[n[1]], x3 = g.x[n[2]],
                 y3 = g.y[n[2]];
    const double det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
    // Triangles with zero area are skipped because their weights are undefined.
    if (det == 0) continue;
    // Barycentric weights: for the triangle (0,0), (1,0), (0,1), det = 1 and the point (0.25,
    // 0.25) gets w = 0.5, 0.25, 0.25, all non-negative, so it lies inside.
    w[0] = ((y2 - y3) * (x - x3) + (x3 - x2) * (y - y3)) / det;
    w[1] = ((y3 - y1) * (x - x3) + (x1 - x3) * (y - y3)) / det;
    w[2] = 1 - w[0] - w[1];
    // The small negative tolerance lets a point on a shared side or a corner match despite
    // rounding.
    const double eps = -1e-12;
    if (w[0] >= eps && w[1] >= eps && w[2] >= eps) p.face = e + 1;
  }
  if (p.face == 0)
    throw Stop(
        StopKind::Input, Channel::Messages,
        " the point (" + num::shortest(x) + ", " + num::shortest(y) + ") lies outside the mesh");
  // Depth and level are interpolated with the same weights, level being ground plus depth at each
  // of the three nodes.
  for (const results::Record& r : recs) {
    double d = 0, l = 0;
    for (int k = 0; k < 3; ++k) {
      d += w[k] * r.depth[static_cast<size_t>(n[k])];
      l += w[k] * (g.z[static_cast<size_t>(n[k])] + r.depth[static_cast<size_t>(n[k])]);
    }
    p.time.push_back(r.time);
    p.depth.push_back(d);
    p.level.push_back(l);
  }
  return p;
}

Chart point_chart(const PointSeries& p, bool level, std::optional<long long> start) {
  Chart c;
  c.title = level ? "Water level at (" : "Water depth at (";
  c.title += num::shortest(p.x);
  c.title += ", ";
  c.title += num::shortest(p.y);
  c.title += ")";
  c.x_label = start ? "Time (UTC)" : "Time (h)";
  c.start = start;
  c.y_label = level ? "Level (m)" : "Depth (m)";
  // Level charts leave 0 off the value axis, since levels are elevations that can lie far from 0.
  c.from_zero = !level;
  c.series.push_back({level ? "Water level" : "Water depth", hours(p.time),
                      level ? p.level : p.depth, maps::rgbtointeger(0, 90, 200)});
  return c;
}

}  // namespace tarn::plot
