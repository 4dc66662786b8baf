// Rain inputs read from files: the hyetograph (time and intensity per zone, CSV), the
// loss table (a loss method per roughness class or per zone, CSV) and gridded rain
// (NetCDF with CF time, x, y and a rain rate). Every fault stops with one line naming the
// file, and the line where there is one.
#pragma once

#include <string>
#include <vector>

namespace tarn::rain {

// Rain intensity series sharing their times: one column per zone (one column: uniform).
struct Hyetograph {
  std::string name;                           // the file, for messages
  std::vector<std::string> zones;             // column names after the time column
  std::vector<double> time;                   // (rows) s, not decreasing
  std::vector<std::vector<double>> intensity; // (zones)(rows) mm/h, not negative
};

// The hyetograph CSV: '#' comment lines and blank lines skipped; a header line (the time
// column, then one name per zone); then rows of time in s and intensities in mm/h.
Hyetograph parse_hyetograph(const std::string& text, const std::string& name);
Hyetograph read_hyetograph(const std::string& path);

enum class LossMethod { None, Constant, InitialContinuing, GreenAmpt };

struct Loss {
  LossMethod method = LossMethod::None;
  double rate = 0;          // constant or continuing loss rate (mm/h)
  double initial = 0;       // initial loss (mm)
  double suction = 0;       // wetting-front suction head (mm)
  double conductivity = 0;  // saturated hydraulic conductivity (mm/h)
  double deficit = 0;       // porosity deficit: porosity less initial moisture (-)
};

// The loss table CSV: a header whose first name is "class" (rows keyed by roughness
// class) or "zone" (rows keyed by rain zone), then rows
//   KEY,none
//   KEY,constant,RATE_MM_H
//   KEY,initial_continuing,INITIAL_MM,CONTINUING_MM_H
//   KEY,green_ampt,SUCTION_MM,CONDUCTIVITY_MM_H,DEFICIT
// A key "*" sets the loss of every class or zone the table does not name.
struct LossTable {
  std::string name;              // the file, for messages
  bool by_zone = false;          // keys are zone names; else roughness classes
  std::vector<std::string> keys;
  std::vector<Loss> losses;      // (keys)
  Loss fallback;                 // of the "*" row, or none
  // The loss of KEY (a class number as text, or a zone name).
  const Loss& of(const std::string& key) const;
};

LossTable parse_loss_table(const std::string& text, const std::string& name);
LossTable read_loss_table(const std::string& path);

// Gridded rain: slices of a regular grid of cell centres x, y at times (s from the start
// of the run), rates in mm/h.
struct RainGrid {
  std::string name;
  std::vector<double> time;   // (slices) s, increasing
  std::vector<double> x, y;   // cell centres (m), each monotonic
  std::vector<double> rate;   // (slices)(y)(x) mm/h; NaN where missing
  // The index of the cell whose centre is nearest to (x, y) along each axis, or -1 when
  // the point lies more than half a cell outside the grid.
  long cell(double px, double py) const;
  double at(size_t slice, long cell) const { return rate[slice * x.size() * y.size() + static_cast<size_t>(cell)]; }
};

// Whether this build reads NetCDF.
bool grid_available();
// The NetCDF file PATH: its time axis (CF units "seconds|minutes|hours since ...", the
// first time taken as the start of the run), x and y axes (projection coordinates or
// named x/y) and the rain variable VARIABLE (or, when empty, the one variable over time,
// y, x). Rates in mm/h, mm/s, m/s or kg m-2 s-1 are turned into mm/h.
RainGrid read_rain_grid(const std::string& path, const std::string& variable);

}  // namespace tarn::rain
