// UGRID-1.0 NetCDF output: the mesh topology, bed elevation, depth and water level on
// the nodes over time, velocity components on the faces over time, and the run's static
// results. Written through the netCDF C API; records can be appended one at a time, so
// a file grows while a run goes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "results.h"

namespace tarn::ugrid {

struct Options {
  int epsg = 0;       // coordinate reference system (EPSG code); 0: none
  bool rain = false;  // the records carry cumulative rain and losses per node
  // When the run started, "YYYY-MM-DD HH:MM:SS" UTC (parse_start); empty: not given, and the
  // time axis counts from a placeholder date.
  std::string start;
};

// The start of a run given as an ISO 8601 date and time (2024-01-05T06:00, optional :SS and
// Z or an offset +HH:MM) as Options::start takes it. A Stop naming --start and what was
// expected otherwise.
std::string parse_start(const std::string& text);

// Whether this build writes UGRID files (has netCDF).
bool available();

// The index QGIS gives the maximum water depth among the file's dataset groups, which it
// lists by name (with or without the rain datasets).
constexpr int QGIS_MAX_DEPTH_GROUP = 6;

// Fill value (_FillValue) where a value is undefined: the depth and level of a dry node, the
// velocity of a face without water, the wet times of a face never wet.
constexpr double FILL = -999.0;

// Writes a temporary file beside PATH (an AtomicFile) and renames it to PATH on commit();
// without commit the partial file is removed. Every netCDF failure is a Stop naming the
// file.
class Writer {
 public:
  Writer(std::string path, const results::Mesh& mesh, double wet_depth, const Options& options);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends one record; the file is synchronised so that readers see it.
  void add_record(const results::Record& r);
  void set_statics(const results::Statics& s);
  void commit();
  int records() const { return records_; }

  class File;  // the open netCDF file

 private:
  // Creates the temporary file and writes the definitions and the mesh.
  void define(const Options& options);
  std::string path_;
  std::optional<AtomicFile> out_;
  std::unique_ptr<File> file_;  // closed before out_ removes an unfinished file
  const results::Mesh& mesh_;
  double wet_depth_;
  bool rain_;
  int records_ = 0;
};

// Called after each record written with the records done and their total.
using RecordDone = std::function<void(int done, int total)>;

// The whole export of a finished study.
void write(const std::string& path, const results::Study& study, const Options& options,
           const RecordDone& done = {});

// A static field of write_fields: one value per node or per face.
struct Field {
  std::string name;  // variable name, e.g. "mesh2d_max_depth_max"
  std::string long_name, units;
  bool on_nodes = true;
  std::vector<double> values;  // (nodes or faces)
};

// A file of static fields on the mesh (with its bed elevation), written in full or not at
// all; TITLE is the global title.
void write_fields(const std::string& path, const results::Mesh& mesh,
                  const std::vector<Field>& fields, const Options& options,
                  const std::string& title);

}  // namespace tarn::ugrid
