// Rain on the mesh: each node receives the rain falling on its lumped area (one third of
// every triangle around it), less the losses of that area, as a volume rate added to the
// step's right-hand side (ModelState::node_source).
#pragma once

#include <string>
#include <vector>

#include "ModelState.h"
#include "rain_grid.h"
#include "rain_input.h"

namespace tarn {

// Intensity series sharing their times, one column per zone or grid cell (mm/h, linear in
// time between rows; before the first row and after the last one the end values hold, as
// in the inflow hydrographs).
struct RainSeries {
  std::vector<double> time;                // (rows) s, not decreasing
  std::vector<std::vector<double>> value;  // (columns)(rows) mm/h
  std::vector<std::string> names;          // (columns) zone names, for losses per zone
  // Rain depth of column C between T0 and T1 (mm).
  double depth(size_t c, double t0, double t1) const;
};

// The rain of a uniform or zoned hyetograph: the columns as they are.
RainSeries series_of(const rain::Hyetograph& h);

// The rain of a grid at the centroids (CX, CY) of the triangles: one column per cell
// that holds a centroid, COLUMN receiving the column of every triangle; a missing value
// is no rain. A centroid outside the grid stops with a line naming the file.
RainSeries series_of(const rain::RainGrid& g, const std::vector<double>& cx,
                     const std::vector<double>& cy, std::vector<int>& column);

// Loss of one third of a triangle in a step. SUPPLY is the water on the piece (the step's
// rain and the water standing at the node, m); STATE carries the piece's memory (the
// initial loss satisfied, or the cumulative infiltration of Green-Ampt, m). Returns the
// loss of the step (m), never more than SUPPLY.
double step_loss(const rain::Loss& loss, double supply, double DT, double& state);

class RainSource {
 public:
  // COLUMN gives the column of SERIES over every triangle (empty: column 0 everywhere).
  // LOSSES, when it has rows, gives the loss of each triangle by its roughness class or by
  // the name of its column (zone); a class or zone the table does not name loses nothing
  // unless the table has a "*" row.
  RainSource(RainSeries series, std::vector<int> column, rain::LossTable losses = {});

  // Sets s.node_source for the step that ends at s.TIME, from the levels HO.
  void fill(ModelState& s);

  // Keeps the state of the rain and the losses before a step that may be made again, and
  // goes back to it.
  void mark();
  void rewind();

  double rain_volume() const { return rain_volume_; }  // m3 fallen so far
  double loss_volume() const { return loss_volume_; }  // m3 lost so far
  // Cumulative rain and losses of each node over its lumped area (nodes) mm.
  std::vector<double> node_rain_mm(const ModelState& s) const;
  std::vector<double> node_loss_mm(const ModelState& s) const;

 private:
  void start(const ModelState& s);
  RainSeries series_;
  rain::LossTable table_;
  bool started_ = false;
  std::vector<int> column_;          // (NE)
  std::vector<rain::Loss> loss_;     // (NE)
  std::vector<double> state_;        // (3 NE) memory of each third of a triangle (m)
  std::vector<double> step_depth_;   // (columns) m
  std::vector<double> rain_, lost_;  // (NN) m3 so far
  double rain_volume_ = 0, loss_volume_ = 0;
  struct Marked {
    bool started = false;
    std::vector<double> state, rain, lost;
    double rain_volume = 0, loss_volume = 0;
  } marked_;
};

// The column of every triangle from the zone names of the triangles, or a Stop naming the rain file
// when a zone of ZONE_OF_TRIANGLE (from ZONES_FILE) has no column in it.
std::vector<int> columns_of_zones(const RainSeries& series, const std::string& rain_file,
                                  const std::vector<std::string>& zone_of_triangle,
                                  const std::string& zones_file);

}  // namespace tarn
