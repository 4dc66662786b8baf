// tarn plot: maps and charts of a finished run as PNG, SVG or PDF, and the charts' series
// as CSV.
#include <cmath>
#include <filesystem>
#include <memory>

#include "Missing.h"
#include "Numbers.h"
#include "Stop.h"
#include "commands.h"
#include "csv.h"
#include "export.h"
#include "pictures.h"
#include "png.h"
#include "results.h"
#include "ugrid.h"

namespace tarn::tool {

namespace {

// Options of tarn plot, filled by the command line before the callback runs. In `at` and `points`,
// each entry becomes one depth map or one point series. An `epsg` of 0 leaves the maps' coordinate
// system as the map builders set it. Empty `classes` and `start` mean the default class bounds and
// charts timed from the run's start.
struct PlotCommand {
  StudyAndOutput where;
  std::vector<double> at;
  std::vector<std::string> points;
  double north = 0;
  std::string classes;
  std::string start;  // --start as given
  std::string size = "A4";
  std::string format = "png";
  int epsg = 0;
  bool no_hillshade = false;
  bool quiet = false;
};

// Throws an input Stop, so callers such as record_at can end on a call to bad without a return
// statement.
[[noreturn]] void bad(const std::string& text) {
  throw Stop(StopKind::Input, Channel::Messages, " " + text);
}

// The record stored at time T (s).
const results::Record& record_at(const results::Study& s, const std::vector<results::Record>& recs,
                                 double t) {
  // Matches with a tolerance of 1e-9 times |t|, or 1e-9 s when |t| is below 1. For example, --at
  // 3600 accepts a stored time within 3.6e-6 s of 3600. The first record that matches wins.
  for (const results::Record& r : recs)
    if (std::fabs(r.time - t) <= 1e-9 * std::max(1.0, std::fabs(t))) return r;
  // An empty record list gets its own message, because the range message below reads recs.front()
  // and recs.back().
  if (recs.empty())
    bad("the run stored no record: there is no depth at " + num::shortest(t) + " s");
  bad("no record at " + num::shortest(t) + " s: records are every " +
      num::shortest(s.record_time(1)) + " s from " + num::shortest(recs.front().time) + " s to " +
      num::shortest(recs.back().time) + " s");
}

// Parses every option and loads the results before the output folder is created. Only then does it
// write the maps, the charts and the CSV files, in a fixed order.
void plot(const PlotCommand& o) {
  namespace fs = std::filesystem;
  // An empty --classes keeps the default ClassBounds; otherwise with_classes parses the text and
  // may stop on it.
  const plot::ClassBounds bounds =
      o.classes.empty() ? plot::ClassBounds() : plot::with_classes({}, o.classes);
  const plot::Page page = plot::parse_size(o.size);
  const std::vector<plot::Format> formats = plot::parse_formats(o.format);
  std::optional<long long> start;
  // Without --start, `start` stays empty and the chart builders receive no date.
  if (!o.start.empty()) start = plot::utc_seconds(ugrid::parse_start(o.start));
  const results::Study study = results::load_results(o.where.dir());
  std::vector<std::pair<double, double>> points;
  for (const std::string& p : o.points) points.push_back(parse_point(p));
  const std::vector<results::Record> recs = results::read_records(study);
  const results::Statics statics = results::read_statics(study);
  const results::Series series = results::read_series(study);
  // every point and time is checked before anything is written
  std::vector<plot::PointSeries> at_points;
  for (const auto& [x, y] : points) at_points.push_back(plot::point_series(study, recs, x, y));
  // These pointers point into recs, which lives until plot returns, so they stay valid for the
  // depth maps below.
  std::vector<const results::Record*> at_times;
  for (double t : o.at) at_times.push_back(&record_at(study, recs, t));

  // Held for the rest of plot, so every save_picture call below runs while the session exists.
  const plot::PictureSession session;
  const fs::path dir = o.where.out();
  std::error_code ec;
  // The error_code overload reports failure instead of throwing. A plain file at the path leaves
  // ec clear but fails is_directory, which gives the "not a folder" message.
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    throw Stop(StopKind::Io, Channel::Messages,
               " cannot write into " + dir.string() + ": " + (ec ? ec.message() : "not a folder"));
  // Every written file's path passes through here, so the printed list names exactly the files
  // written, in order, unless --quiet.
  auto out = [&](const std::string& name) {
    const std::string path = (dir / name).string();
    if (!o.quiet) std::printf("%s\n", path.c_str());
    return path;
  };
  // Takes the Map by value so it can set north, page, title-block CRS and hillshade on its own
  // copy. The layout is computed once and reused for each format: with --format png,pdf, maxdepth
  // gives maxdepth.png and then maxdepth.pdf.
  auto map_png = [&](const std::string& stem, plot::Map m) {
    m.north = o.north;
    m.page = page;
    if (o.epsg != 0) m.block.crs = "EPSG:" + num::integer(o.epsg);
    if (o.no_hillshade) m.shade.clear();
    const plot::Layout l = plot::layout(m);
    for (plot::Format f : formats)
      plot::save_picture(out(stem + "." + plot::extension(f)), f, l.width, l.height,
                         [&](maps::Graphics& G) { plot::draw_map(G, m); });
  };
  // Charts use the fixed CHART_WIDTH by CHART_HEIGHT size whatever --size says; only maps follow
  // the page.
  auto chart_png = [&](const std::string& stem, const plot::Chart& c) {
    for (plot::Format f : formats)
      plot::save_picture(out(stem + "." + plot::extension(f)), f, plot::CHART_WIDTH,
                         plot::CHART_HEIGHT, [&](maps::Graphics& G) { plot::draw_chart(G, c); });
  };

  map_png("maxdepth", plot::max_depth_map(study, statics, bounds));
  map_png("hazard", plot::hazard_map(study, recs, bounds));
  map_png("speed", plot::speed_map(study, statics, bounds));
  map_png("arrival", plot::arrival_map(study, statics, bounds));
  // The file name comes from the stored record's time, so --at 3600 gives depth_3600.png.
  for (const results::Record* r : at_times)
    map_png("depth_" + num::shortest(r->time), plot::depth_map(study, *r, bounds));
  chart_png("hydrographs", plot::hydrograph_chart(series, start));
  // The header names line up one to one with the four series vectors after them.
  csv::write(out("hydrographs.csv"), {"time_s", "inflow_m3s", "outflow_m3s", "section_m3s"},
             {series.time, series.inflow, series.outflow, series.section});
  for (size_t k = 0; k < at_points.size(); ++k) {
    const plot::PointSeries& p = at_points[k];
    // Points are numbered from 1 in command-line order, so the second --point writes
    // point_2_depth.png, point_2_level.png and point_2.csv.
    const std::string stem = "point_" + num::integer(static_cast<long long>(k + 1));
    // The boolean chooses depth (false) or level (true), matching the _depth and _level stems.
    chart_png(stem + "_depth", plot::point_chart(p, false, start));
    chart_png(stem + "_level", plot::point_chart(p, true, start));
    csv::write(out(stem + ".csv"), {"time_s", "depth_m", "level_m"}, {p.time, p.depth, p.level});
  }
  // Flushes the listed file names before the command returns.
  std::fflush(stdout);
}

}  // namespace

// Splits at the first comma: "250.5,1200" gives (250.5, 1200). Without a comma, y stays empty, so
// "250.5" is refused with the usage example.
std::pair<double, double> parse_point(const std::string& s) {
  const size_t comma = s.find(',');
  const auto x = num::parse_double(s.substr(0, comma));
  const auto y = comma == std::string::npos ? std::nullopt : num::parse_double(s.substr(comma + 1));
  if (!x || !y) bad("--point " + s + ": expected X,Y in metres, e.g. --point 250.5,1200");
  return {*x, *y};
}

void add_plot(CLI::App& app, int& status) {
  // The options live in a shared_ptr copied into the callback, so they outlive add_plot while the
  // parser fills them and the callback reads them.
  auto o = std::make_shared<PlotCommand>();
  CLI::App* cmd =
      app.add_subcommand("plot", "maps (PNG) and charts (PNG and CSV) of a finished run");
  add_study_and_output(*cmd, o->where, "the folder to write the pictures into");
  // With the comma delimiter, --at 3600,7200 fills `at` with two times.
  cmd->add_option("--at", o->at, "depth maps at these record times (s), e.g. --at 3600,7200")
      ->delimiter(',');
  cmd->add_option("--point", o->points, "depth and level series at this point X,Y (m); repeatable");
  cmd->add_option("--north", o->north,
                  "direction of north on the maps, degrees clockwise from +y (default: 0)");
  cmd->add_option("--classes", o->classes, CLASSES_HELP);
  cmd->add_option("--size", o->size, SIZE_HELP);
  cmd->add_option("--format", o->format,
                  "png, svg or pdf, or several separated by commas: the pictures' formats (SVG "
                  "and PDF keep their text as text; default: png)");
  cmd->add_option("--epsg", o->epsg,
                  "the EPSG code of the study's coordinates, for the maps' title block");
  cmd->add_flag("--no-hillshade", o->no_hillshade, HILLSHADE_HELP);
  cmd->add_option("--start", o->start,
                  "when the run started, ISO 8601 (2024-01-05T06:00, optional :SS and Z or "
                  "+HH:MM): the charts' times become UTC dates (default: hours from the start)");
  cmd->add_flag("-q,--quiet", o->quiet, "do not list the files written");
  cmd->footer(
      "Writes maxdepth.png, hazard.png (depth x (velocity + 0.5): below 0.75, to 1.25, to 2.0,\n"
      "above 2.0 m2/s), speed.png (largest speed), arrival.png (hours to the first wetting),\n"
      "depth_T.png for every --at T, hydrographs.png and .csv (inflow,\n"
      "outflow through imposed levels, section discharge), and for the k-th --point\n"
      "point_k_depth.png, point_k_level.png and point_k.csv (linear inside its triangle).\n"
      "Without a display Qt draws offscreen.\n"
      "Examples: in the repository's root after 'make demo'.\n"
      "  tarn plot build/demo-run pictures\n"
      "  tarn plot build/demo-run pictures --at 3600,7200 --point 2442.7,1481.3 --north 54");
  cmd->callback([o, &status] {
    // Without picture support, the same parsers plot uses run first, so a malformed option is
    // reported ahead of the missing-library message.
    if (!plot::pictures_available()) {
      for (const std::string& p : o->points) parse_point(p);
      if (!o->classes.empty()) plot::with_classes({}, o->classes);
      if (!o->start.empty()) ugrid::parse_start(o->start);
      plot::parse_size(o->size);
      plot::parse_formats(o->format);
      built_without(Library::Qt, "draw pictures");
    }
    plot(*o);
    // Reached only when plot returns; failures leave through Stop exceptions before status is set.
    status = 0;
  });
}

}  // namespace tarn::tool
