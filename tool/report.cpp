// tarn report: the run report of a finished run as a PDF.
#include <memory>

#include "Missing.h"
#include "Numbers.h"
#include "Stop.h"
#include "commands.h"
#include "export.h"
#include "png.h"
#include "report.h"
#include "results.h"
#include "ugrid.h"

namespace tarn::tool {

namespace {

// Options of tarn report. An `epsg` of 0 writes no CRS into the ReportInput, and empty `classes`
// or `start` leave its defaults.
struct ReportCommand {
  StudyAndOutput where;
  std::vector<std::string> points;
  double north = 0;
  std::string classes, start;
  int epsg = 0;
  bool no_hillshade = false;
};

// Parses the options and points before checking for picture support, so bad input is reported
// first. Only then does it read the results and fill the ReportInput.
void report(const ReportCommand& o) {
  plot::ReportInput in;
  if (!o.classes.empty()) in.bounds = plot::with_classes({}, o.classes);
  if (!o.start.empty()) in.start = plot::utc_seconds(ugrid::parse_start(o.start));
  std::vector<std::pair<double, double>> points;
  for (const std::string& p : o.points) points.push_back(parse_point(p));
  if (!plot::pictures_available()) built_without(Library::Qt, "write the run report");
  const results::Study study = results::load_results(o.where.dir());
  const std::vector<results::Record> recs = results::read_records(study);
  const results::Statics statics = results::read_statics(study);
  const results::Series series = results::read_series(study);
  // The ReportInput keeps raw pointers to these locals, so it is valid only inside report;
  // write_report is called before they go out of scope.
  for (const auto& [x, y] : points) in.points.push_back(plot::point_series(study, recs, x, y));
  in.study = &study;
  in.records = &recs;
  in.statics = &statics;
  in.series = &series;
  in.north = o.north;
  if (o.epsg != 0) in.crs = "EPSG:" + num::integer(o.epsg);
  in.hillshade = !o.no_hillshade;
  // The picture session is held across write_report.
  const plot::PictureSession session;
  plot::write_report(o.where.out(), in);
}

}  // namespace

void add_report(CLI::App& app, int& status) {
  // Shared so the callback's copy keeps the options alive after add_report returns.
  auto o = std::make_shared<ReportCommand>();
  CLI::App* cmd = app.add_subcommand("report", "the run report of a finished run, as a PDF");
  add_study_and_output(*cmd, o->where, "the PDF file to write");
  cmd->add_option("--point", o->points, "a page of the depth at this point X,Y (m); repeatable");
  cmd->add_option("--north", o->north,
                  "direction of north on the maps, degrees clockwise from +y (default: 0)");
  cmd->add_option("--classes", o->classes, CLASSES_HELP);
  cmd->add_option("--start", o->start,
                  "when the run started, ISO 8601 (2024-01-05T06:00): the charts' times become "
                  "UTC dates");
  cmd->add_option("--epsg", o->epsg,
                  "the EPSG code of the study's coordinates, for the maps' title block");
  cmd->add_flag("--no-hillshade", o->no_hillshade, HILLSHADE_HELP);
  cmd->footer(
      "A4 landscape pages: the run's summary (peaks, largest depth, flooded area, volumes,\n"
      "the time step, what the run report said at its end) and its inputs as tables; the\n"
      "maximum depth, hazard and arrival maps; the hydrographs; the depth at each --point.\n"
      "Examples: in the repository's root after 'make demo'.\n"
      "  tarn report build/demo-run report.pdf --north 54 --point 2442.7,1481.3\n"
      "  tarn report build/demo-run report.pdf --classes 0.1,0.5,1,2 --start 2024-01-05T06:00");
  // Status becomes 0 only after report returns; failures leave as Stop exceptions.
  cmd->callback([o, &status] {
    report(*o);
    status = 0;
  });
}

}  // namespace tarn::tool
