// A finished study as the outside formats see it: the mesh (read by the core's own
// readers), the record times, and the values of the result files engineers already have,
// read back from their fixed fields. The exports written during a run use the same
// values: every number goes through the text it is printed as (as_printed).
#pragma once

#include <string>
#include <vector>

namespace tarn::results {

// Mesh nodes and triangles (no added nodes: a second-level triangle shows on its mesh
// nodes).
struct Mesh {
  int nodes = 0, faces = 0;
  std::vector<double> x, y, z;  // (nodes) m
  std::vector<int> face_nodes;  // (3 * faces) 1-based node numbers, counter-clockwise
};

// One output record.
struct Record {
  double time = 0;                // s from the start of the run
  std::vector<double> depth;      // (nodes) m, as in the depth records
  std::vector<double> speed;      // (faces) m/s, as in the speed and direction records
  std::vector<double> direction;  // (faces) degrees clockwise from north (the file's value negated)
  // A run with rain: the rain fallen and the losses so far over each node's lumped area
  // ((nodes) mm); empty otherwise.
  std::vector<double> rain, losses;
};

// Values fixed for the whole run.
struct Statics {
  std::vector<double> max_depth, max_level;           // (nodes) m
  std::vector<double> max_speed, max_hv;              // (faces) m/s, m2/s
  std::vector<double> wet_time, first_wet, last_wet;  // (faces) s
};

// Discharge records.
struct Series {
  std::vector<double> time, inflow, outflow, section;  // s, m3/s
};

// The places of the inputs, which maps draw for context (0-based node and triangle numbers).
struct Places {
  std::vector<int> section;          // the control section's nodes, in order
  std::vector<int> inflow, imposed;  // nodes of the inflow hydrographs and imposed levels
  std::vector<int> crest;            // triangles on second elevations (embankment crests)
};

struct Study {
  std::string run_file;            // path of mymodel.run
  std::vector<std::string> files;  // the twelve names, relative to the study folder resolved
  Mesh mesh;
  Places places;
  std::vector<double> roughness;  // the roughness coefficient of each class
  std::vector<int> face_class;    // (faces) the roughness class of each triangle, 1-based
  double wet_depth = 0;           // the study's wet-depth threshold (m)
  double dt = 0;                  // time step (s)
  int steps_per_record = 0;       // NOUT
  int records = 0;                // records a complete run stores
  double record_time(int r) const { return r * dt * steps_per_record; }  // r = 1 ..
};

// Reads the run file and the mesh and settings of the study in DIR (the study is
// DIR/mymodel.run). A Stop on any fault, naming the file.
Study load_study(const std::string& dir);
// load_study for the readers of a run's results: first refuses results whose inputs
// changed since the run (results_fingerprint.h).
Study load_results(const std::string& dir);

// Dry for the exports: a depth below the wet-depth threshold, and never above zero.
inline bool dry(double depth, double wet_depth) { return !(depth > 0) || depth < wet_depth; }
// A triangle never wet in the run (its first and last wet times then mean nothing).
inline bool never_wet(double wet_time) { return !(wet_time > 0); }

// The result files of a finished run. Each checks the node or triangle numbers and the
// number of values, and stops with the file, the line and what was expected.
std::vector<Record> read_records(const Study& s);
Statics read_statics(const Study& s);
Series read_series(const Study& s);

// Mean depth of every triangle from node depths (never negative), as the flood map takes it.
std::vector<double> triangle_depths(const Mesh& mesh, const std::vector<double>& node_depth);
// Flood hazard of every triangle: its largest mean depth x (speed + 0.5) over the records
// (m2/s); -1 for a triangle never wet by the study's threshold.
std::vector<double> triangle_hazard(const Study& s, const std::vector<Record>& recs);

// V as it reads back from its field: Ew.d or Fw.d text parsed again.
double as_printed_E(double v, int w, int d);
double as_printed_F(double v, int w, int d);

// The velocity components of a speed and a direction clockwise from north.
inline void components(double speed, double direction, double& u, double& v);

}  // namespace tarn::results

#include <cmath>
inline void tarn::results::components(double speed, double direction, double& u, double& v) {
  const double a = direction * (3.14159265358979323846 / 180.0);
  u = speed * std::sin(a);
  v = speed * std::cos(a);
}
