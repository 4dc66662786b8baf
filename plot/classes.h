// The classes of the result maps: fixed bounds an engineer recognises, or the user's own
// (--classes), the same on every map of a run or an ensemble and in the QGIS styles, and
// the palette they are drawn in.
#pragma once

#include <string>
#include <vector>

#include "charts.h"

namespace tarn::plot {

enum class Quantity { depth, speed, hazard, arrival };

// Lower bounds of the classes of each quantity, increasing; the last class is open above.
// A value below the first bound (a triangle dry, or never wet) is drawn grey.
struct ClassBounds {
  std::vector<double> depth = {0.05, 0.15, 0.3, 0.5, 1, 1.5, 2, 3, 5};  // m
  std::vector<double> speed = {0, 0.25, 0.5, 1, 1.5, 2, 3};             // m/s
  std::vector<double> hazard = {0, 0.75, 1.25, 2};                      // m2/s
  std::vector<double> arrival = {0, 0.5, 1, 2, 3, 6, 12, 24};           // h
  const std::vector<double>& of(Quantity q) const;
  std::vector<double>& of(Quantity q);
};

// "depth", "speed", "hazard", "arrival".
const char* quantity_name(Quantity q);
// The unit of the bounds: "m", "m/s", "m2/s", "h".
const char* quantity_unit(Quantity q);

// The classes drawn for Q: bounds (with +infinity closing the last), colours from the
// palette below, labels in the unit of the bounds.
Classes classes_of(Quantity q, const ClassBounds& b);

// N colours of the viridis colour map (perceptually ordered, legible in grey and to the
// colour blind), from dark purple to yellow; REVERSED: from yellow to dark purple.
// The anchors are the map's ten published samples viridis(10), #440154 .. #FDE725, from
// the table of its authors' definition (bids.github.io/colormap); N other than 10 is
// interpolated linearly between them.
std::vector<int> viridis(int n, bool reversed);

// --classes TEXT: "a,b,c" (increasing depth bounds in metres), or the name of a classes
// file: one line per quantity, its name and its increasing bounds in the unit above
// ("speed 0.5 1 2"), "#" starting a comment. B with those bounds replaced; a Stop naming
// the option or the file and line, and what was expected.
ClassBounds with_classes(ClassBounds b, const std::string& text);

}  // namespace tarn::plot
