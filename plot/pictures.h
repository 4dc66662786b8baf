// The pictures of a finished study: maps of the maximum depth, of the depth of a record
// and of the flood hazard, hydrographs, and the series at a point of the mesh. Built
// from the values of the result files (formats/results.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "charts.h"
#include "classes.h"
#include "results.h"

namespace tarn::plot {

// Every map is classed by the bounds B of its quantity (classes.h).
Map max_depth_map(const results::Study& s, const results::Statics& st, const ClassBounds& b);
Map depth_map(const results::Study& s, const results::Record& r, const ClassBounds& b);
Map hazard_map(const results::Study& s, const std::vector<results::Record>& recs,
               const ClassBounds& b);
// The largest speed of every triangle wet in the run; the time it first got wet.
Map speed_map(const results::Study& s, const results::Statics& st, const ClassBounds& b);
Map arrival_map(const results::Study& s, const results::Statics& st, const ClassBounds& b);
// An ensemble's maps: node depths of an envelope in the depth classes, and the fraction
// of the members in which each triangle floods (never: grey).
Map envelope_map(const results::Study& s, const std::vector<double>& node_depth, std::string title,
                 const ClassBounds& b);
Map probability_map(const results::Study& s, const std::vector<double>& probability, int members);

// START: when the run started (Chart::start), or none.
Chart hydrograph_chart(const results::Series& q, std::optional<long long> start = {});

// Depth and level at a point over the records: linear inside the triangle holding it.
struct PointSeries {
  double x = 0, y = 0;
  int face = 0;  // 1-based
  std::vector<double> time, depth, level;
};
// Stops when the point lies in no triangle.
PointSeries point_series(const results::Study& s, const std::vector<results::Record>& recs,
                         double x, double y);
Chart point_chart(const PointSeries& p, bool level, std::optional<long long> start = {});

// "3600" as a time in hours for chart axes: seconds / 3600.
std::vector<double> hours(const std::vector<double>& seconds);

}  // namespace tarn::plot
