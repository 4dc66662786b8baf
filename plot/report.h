// The run report: a few PDF pages an engineer attaches to a study note. The run's summary
// and inputs as tables, the maximum depth, hazard and arrival maps, the hydrographs, and
// the depth at chosen points, all from the result files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pictures.h"

namespace tarn::plot {

struct ReportInput {
  const results::Study* study = nullptr;
  const std::vector<results::Record>* records = nullptr;
  const results::Statics* statics = nullptr;
  const results::Series* series = nullptr;
  std::vector<PointSeries> points;
  ClassBounds bounds;
  double north = 0;
  std::string crs;  // empty: the local plane
  bool hillshade = true;
  std::optional<long long> start;  // Chart::start
};

// The figures of the summary table: name, value.
std::vector<std::pair<std::string, std::string>> summary_rows(const ReportInput& in);
// The inputs table.
std::vector<std::pair<std::string, std::string>> input_rows(const ReportInput& in);

// Within a PictureSession: writes the report to PATH (A4 landscape pages).
void write_report(const std::string& path, const ReportInput& in);

// Within a PictureSession: an ensemble's report at PATH, a table of its members under TITLE
// (HEADER and ROWS, as many pages as they take) and a page for each of MAPS.
void write_ensemble_report(const std::string& path, const std::string& title,
                           const std::vector<std::string>& header,
                           const std::vector<std::vector<std::string>>& rows,
                           const std::vector<Map>& maps);

}  // namespace tarn::plot
