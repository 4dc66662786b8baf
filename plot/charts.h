// Pictures for reports, drawn on the abstract canvas: a result map (triangles coloured by
// class over a hillshade, the study's context, a frame with coordinate ticks, a colour bar,
// a scale bar, a north arrow, a title and a title block) and a line chart (axes with units,
// ticks, a legend). No Qt here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas.h"

namespace tarn::plot {

// Chart size (pixels).
constexpr int CHART_WIDTH = 1000, CHART_HEIGHT = 600;

constexpr int WHITE = 16777215, BLACK = 0, DRY = 0xDCDCDC;  // DRY: light grey ground
// Colours of the context drawn over the classes.
constexpr int BOUNDARY = 0x000000, CREST = 0x13458B, SECTION = 0x3C14DC, INFLOW = 0x0050E6,
              IMPOSED = 0x000000;

// The paper of a map picture (pixels): A4 and A3 at 150 dots per inch, turned to whichever of
// landscape and portrait shows the mesh larger; or WIDTHxHEIGHT as given.
struct Page {
  int width = 1754, height = 1240;
  bool turn = true;
};
// "A4", "A3" or "1600x1200" (--size); a Stop naming --size otherwise.
Page parse_size(const std::string& text);

// Classes of a map: class i covers bounds[i] .. bounds[i+1] and is drawn in colours[i]
// with labels[i] in the colour bar.
struct Classes {
  std::vector<double> bounds;
  std::vector<int> colours;
  std::vector<std::string> labels;
};

// The lines of the title block under the legend.
struct TitleBlock {
  std::string study;     // the study's folder
  std::string crs;       // "EPSG:32633", or the local plane
  std::string run_date;  // when the results were written, UTC
  std::string record;    // the record time the map shows, or the span of its maxima
};

struct Map {
  std::string title;
  std::string legend_title;   // "Depth (m)"
  const double* x = nullptr;  // (nodes) m
  const double* y = nullptr;
  const int* face_nodes = nullptr;  // (3 * faces) 1-based
  int nodes = 0, faces = 0;
  std::vector<int> face_class;     // (faces) 0-based class, -1: dry (drawn grey)
  std::string grey_label = "dry";  // the legend's name for the grey faces
  Classes classes;
  double north = 0;  // direction of north, degrees clockwise from +y
  Page page;
  TitleBlock block;
  // Context, each with a legend entry when there is one (0-based numbers): the outlines of
  // the mesh and of its crest triangles (node pairs), the control section's nodes in order,
  // and the inflow and imposed-level nodes.
  std::vector<int> boundary, crest, section, inflow, imposed;
  // (faces) hillshade of the ground of the grey triangles, 0 dark .. 1 lit; empty: flat grey.
  std::vector<double> shade;
};

// The class of V: the highest interval holding it (an inner bound goes up), -1 below the
// first bound.
int class_of(double v, const Classes& c);

// Classes of a fraction of an ensemble's members: five of 20 % and all of them.
Classes probability_classes();

// Node pairs (0-based) of the triangle sides that belong to one triangle only.
std::vector<int> boundary_edges(const int* face_nodes, int faces);
// Hillshade of every triangle from the slope of its ground: light from the north-west
// (map +y turned by NORTH), 45 degrees high, the relief exaggerated three times.
std::vector<double> hillshade(const double* x, const double* y, const double* z,
                              const int* face_nodes, int faces, double north);

struct Frame {
  double x1, y1, x2, y2;  // world x1 .. x2 left to right, y2 top .. y1 bottom
};
// Where a map picture puts things: the page, the frame fitted to the mesh's extent and a
// margin (the same metres per pixel in x and y) beside the legend panel.
struct Layout {
  int width = 0, height = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the frame in pixels, corners included
  Frame world;                         // the world window of the frame
  int panel_x = 0, panel_y = 0;        // upper left corner of the legend panel
  double scale = 1;                    // of the type and the marks: 1 on A4
  // Pixel of world point (X, Y), fractional.
  double px(double x) const { return x1 + (x - world.x1) / (world.x2 - world.x1) * (x2 - x1); }
  double py(double y) const { return y1 + (world.y2 - y) / (world.y2 - world.y1) * (y2 - y1); }
};
Layout layout(const Map& m);

void draw_map(maps::Graphics& G, const Map& m);

struct Series {
  std::string name;
  std::vector<double> x, y;
  int colour = 0;
};

struct Chart {
  std::string title, x_label, y_label;
  std::vector<Series> series;
  bool from_zero = true;  // the value axis includes 0
  // Seconds since 1970-01-01 00:00 UTC when the run started: x (hours from the start) is
  // labelled with UTC dates and times. None: x is labelled in hours.
  std::optional<long long> start;
};

// An axis: its ends and its labelled ticks.
struct Axis {
  double lo = 0, hi = 1;
  std::vector<double> ticks;
  std::vector<std::string> labels;
};
// The value axis of data LO .. HI (and 0 with FROM_ZERO): round ticks over the data, and ends
// on the ticks around them, but a value beyond the outer tick by less than a twentieth of the
// span (-0.13 m3/s under a peak of 100) ends the axis at the data instead of a whole step on.
Axis value_axis(double lo, double hi, bool from_zero);
// The time axis of hours LO .. HI: in hours; or with START, at round UTC times (10 minutes to
// a week apart) labelled "06:30", with the date on the first tick and the first of each day
// ("05 Jan 06:00"), or only the date ("05 Jan") a day or more apart.
Axis time_axis(double lo, double hi, std::optional<long long> start);
// "YYYY-MM-DD HH:MM:SS" (UTC) as seconds since 1970-01-01 00:00 UTC.
long long utc_seconds(const std::string& text);

void draw_chart(maps::Graphics& G, const Chart& c);

// Round tick values covering LO .. HI, about COUNT of them.
std::vector<double> ticks(double lo, double hi, int count);
// A tick value as text, with just the decimals its step needs.
std::string tick_label(double v, double step);

}  // namespace tarn::plot
