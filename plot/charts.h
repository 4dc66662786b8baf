// Pictures for reports, drawn on the abstract canvas: a result map (triangles coloured by
// class, a colour bar, a scale bar, a north arrow and a title) and a line chart (axes
// with units, ticks, a legend). No Qt here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas.h"

namespace tarn::plot {

// Picture sizes (pixels).
constexpr int MAP_WIDTH = 1200, MAP_HEIGHT = 900;
constexpr int CHART_WIDTH = 1000, CHART_HEIGHT = 600;
// Map area within the map picture, corners included.
constexpr int MAP_X1 = 20, MAP_Y1 = 70, MAP_X2 = 919, MAP_Y2 = 879;

constexpr int WHITE = 16777215, BLACK = 0, DRY = 0xDCDCDC;  // DRY: light grey ground

// Classes of a map: class i covers bounds[i] .. bounds[i+1] and is drawn in colours[i]
// with labels[i] in the colour bar.
struct Classes {
  std::vector<double> bounds;
  std::vector<int> colours;
  std::vector<std::string> labels;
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
};

// The class of V: the highest interval holding it (an inner bound goes up), -1 below the
// first bound.
int class_of(double v, const Classes& c);

// Classes of a fraction of an ensemble's members: five of 20 % and all of them.
Classes probability_classes();

// The world window that fits the mesh into the map area undistorted, centred.
struct Frame {
  double x1, y1, x2, y2;  // world x1 .. x2 left to right, y2 top .. y1 bottom
};
Frame fit(const Map& m);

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
