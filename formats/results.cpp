// Readers of the study and of its fixed-field result files.
#include "results.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "FixedFormat.h"
#include "Load.h"
#include "ModelState.h"
#include "Numbers.h"
#include "RunFiles.h"
#include "TimeLoop.h"
#include "results_fingerprint.h"

namespace tarn::results {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& text) {
  throw Stop(StopKind::Input, Channel::Messages, " " + text);
}

// A field of an E or F edit descriptor as a double: "0.123457E+01", "-1.5", and the
// three-digit exponent written without its letter ("0.123457+100").
std::optional<double> field_value(std::string_view f) {
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  if (f.find_first_of("Ee") == std::string_view::npos) {
    const size_t sign = f.find_first_of("+-", 1);
    if (sign != std::string_view::npos) {
      std::string t(f);
      t.insert(sign, 1, 'E');
      return num::parse_double(t);
    }
  }
  return num::parse_double(f);
}

// The lines of a result file, with its name for messages.
class FieldFile {
 public:
  FieldFile(std::string path, std::string role) : path_(std::move(path)), role_(std::move(role)) {
    in_.open(path_, std::ios::binary);
    if (!in_) fail("cannot read the " + role_ + " " + path_ + ": run the study first (tarn run)");
  }
  // Next line; false at the end of the file.
  bool next(std::string& line) {
    if (!std::getline(in_, line)) {
      if (in_.bad()) fail("cannot read the " + role_ + " " + path_);
      return false;
    }
    ++line_no_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  void skip(int n) {
    std::string l;
    for (int k = 0; k < n; ++k)
      if (!next(l)) expected("a header line");
  }
  [[noreturn]] void expected(const std::string& what) const {
    fail(role_ + " " + path_ + ", line " + std::to_string(line_no_ + 1) + ": expected " + what);
  }
  [[noreturn]] void bad_field(int col, int width, const std::string& what,
                              std::string_view found) const {
    fail(role_ + " " + path_ + ", line " + std::to_string(line_no_) + ", columns " +
         std::to_string(col + 1) + "-" + std::to_string(col + width) + ": expected " + what +
         ", found \"" + std::string(found) + "\"");
  }
  double number(const std::string& line, int col, int width, const std::string& what) const {
    const std::string_view f =
        std::string_view(line).substr(static_cast<size_t>(col), static_cast<size_t>(width));
    const auto v = field_value(f);
    if (!v) bad_field(col, width, what, f);
    return *v;
  }
  // The number that starts a line (node or triangle), which must be K.
  void lead(const std::string& line, int k, const char* what) const {
    const std::string_view f = std::string_view(line).substr(0, std::min<size_t>(6, line.size()));
    const auto v = num::parse_integer(f);
    if (line.size() < 36 || !v || *v != k)
      bad_field(0, 6, std::string(what) + " " + std::to_string(k), f);
  }
  // Values after the 36 lead columns, each WIDTH wide: their count.
  int value_count(const std::string& line, int width, int expected_count, const char* what) const {
    const size_t rest = line.size() - 36;
    if (rest % static_cast<size_t>(width) != 0 || static_cast<int>(rest / width) != expected_count)
      fail(role_ + " " + path_ + ", line " + std::to_string(line_no_) + ": expected " +
           std::to_string(expected_count) + " " + what + " of " + std::to_string(width) +
           " columns after column 36, found " + std::to_string(line.size()) + " columns");
    return expected_count;
  }
  void at_end() {
    std::string l;
    while (next(l))
      if (l.find_first_not_of(' ') != std::string::npos)
        fail(role_ + " " + path_ + ", line " + std::to_string(line_no_) +
             ": expected the end of the file");
  }

 private:
  std::string path_, role_;
  std::ifstream in_;
  int line_no_ = 0;
};

std::string resolve(const fs::path& dir, const std::string& name) {
  const fs::path p(name);
  return (p.is_absolute() ? p : dir / p).lexically_normal().string();
}

}  // namespace

double as_printed_E(double v, int w, int d) {
  std::string t;
  putE(t, v, w, d);
  const auto r = field_value(t);
  return r ? *r : v;
}

double as_printed_F(double v, int w, int d) {
  std::string t;
  putF(t, v, w, d);
  const auto r = field_value(t);
  return r ? *r : v;
}

Study load_study(const std::string& dir) {
  const fs::path folder = dir.empty() ? fs::path(".") : fs::path(dir);
  Study st;
  st.run_file = (folder / "mymodel.run").lexically_normal().string();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fail("no study folder " + folder.string());
  if (!fs::exists(st.run_file, ec))
    fail("no study in " + folder.string() + ": " + st.run_file + " is missing");

  // The core reads the mesh and settings through the names of the run file, which are
  // relative to the study folder.
  std::unique_ptr<ModelState> m;
  grow_to_fit(Capacities::batch(), [&](const Capacities& caps) {
    m = std::make_unique<ModelState>(caps);
    INIT(m->DATAFL, 12, st.run_file, false);  // tarn's messages: files by their role
    st.files.clear();
    for (const std::string& n : m->DATAFL) st.files.push_back(resolve(folder, n));
    m->DATAFL = st.files;
    StreamTable streams(false);
    open_inputs(streams, st.files, true);
    load_inputs(streams, *m);
    initial_state(*m, st.files[2]);
  });

  Mesh& g = st.mesh;
  g.nodes = m->NN;
  g.faces = m->NE;
  for (int i = 1; i <= m->NN; ++i) {
    g.x.push_back(m->X(i));
    g.y.push_back(m->Y(i));
    g.z.push_back(m->Z(i));
  }
  for (int e = 1; e <= m->NE; ++e)
    for (int k = 1; k <= 3; ++k) g.face_nodes.push_back(m->TRIAN(k, e));
  for (int i = 1; i <= m->NMAN; ++i) st.roughness.push_back(m->MAN(i));
  for (int e = 1; e <= m->NE; ++e) st.face_class.push_back(m->TRIAN(4, e));
  Places& p = st.places;
  for (int i = 1; i <= m->NNS; ++i) p.section.push_back(m->NS(i) - 1);
  for (int i = 1; i <= m->NBN; ++i) p.inflow.push_back(m->IFLUSSO_IN(i) - 1);
  for (int i = 1; i <= m->NDIR; ++i) p.imposed.push_back(m->IDIR(i) - 1);
  for (int e = 1; e <= m->NE; ++e)
    if (m->TRIAN(5, e) != 0) p.crest.push_back(e - 1);  // its column among the 2nd-level ones
  st.wet_depth = m->HSOGLIA;
  st.dt = m->DT;
  st.steps_per_record = m->NOUT;
  st.records = m->NOUT > 0 ? m->NSTEP / m->NOUT : 0;
  return st;
}

Study load_results(const std::string& dir) {
  refuse_stale_results(dir.empty() ? "." : dir);
  return load_study(dir);
}

std::vector<Record> read_records(const Study& s) {
  const int nrec = s.records;
  std::vector<Record> recs(static_cast<size_t>(nrec));
  for (int r = 0; r < nrec; ++r) {
    recs[static_cast<size_t>(r)].time = s.record_time(r + 1);
    recs[static_cast<size_t>(r)].depth.resize(static_cast<size_t>(s.mesh.nodes));
    recs[static_cast<size_t>(r)].speed.resize(static_cast<size_t>(s.mesh.faces));
    recs[static_cast<size_t>(r)].direction.resize(static_cast<size_t>(s.mesh.faces));
  }
  std::string line;
  FieldFile depths(s.files[4], "depth records");
  for (int i = 1; i <= s.mesh.nodes; ++i) {
    if (!depths.next(line)) depths.expected("the line of node " + std::to_string(i));
    depths.lead(line, i, "node");
    depths.value_count(line, 15, nrec, "depths");
    for (int r = 0; r < nrec; ++r)
      recs[static_cast<size_t>(r)].depth[static_cast<size_t>(i - 1)] =
          depths.number(line, 36 + 15 * r, 15, "a depth");
  }
  depths.at_end();
  FieldFile vel(s.files[7], "speed and direction records");
  for (int e = 1; e <= s.mesh.faces; ++e) {
    if (!vel.next(line)) vel.expected("the line of triangle " + std::to_string(e));
    vel.lead(line, e, "triangle");
    vel.value_count(line, 15, 2 * nrec, "values");
    for (int r = 0; r < nrec; ++r) {
      Record& rec = recs[static_cast<size_t>(r)];
      rec.speed[static_cast<size_t>(e - 1)] = vel.number(line, 36 + 30 * r, 15, "a speed");
      rec.direction[static_cast<size_t>(e - 1)] = -vel.number(line, 51 + 30 * r, 15, "a direction");
    }
  }
  vel.at_end();
  return recs;
}

Statics read_statics(const Study& s) {
  Statics st;
  std::string line;
  FieldFile maxima(s.files[5], "maximum depths");
  for (int i = 1; i <= s.mesh.nodes; ++i) {
    if (!maxima.next(line)) maxima.expected("the line of node " + std::to_string(i));
    maxima.lead(line, i, "node");
    maxima.value_count(line, 15, 2, "values");
    st.max_depth.push_back(maxima.number(line, 36, 15, "a depth"));
    st.max_level.push_back(maxima.number(line, 51, 15, "a level"));
  }
  maxima.at_end();
  FieldFile hv(s.files[8], "depth-velocity report");
  hv.skip(5);
  FieldFile wet(s.files[9], "inundation report");
  wet.skip(5);
  FieldFile times(s.files[10], "first and last wet times");
  for (int e = 1; e <= s.mesh.faces; ++e) {
    const std::string what = "the line of triangle " + std::to_string(e);
    if (!hv.next(line)) hv.expected(what);
    hv.lead(line, e, "triangle");
    hv.value_count(line, 12, 2, "values");
    st.max_speed.push_back(hv.number(line, 36, 12, "a speed"));
    st.max_hv.push_back(hv.number(line, 48, 12, "a depth-velocity product"));
    if (!wet.next(line)) wet.expected(what);
    wet.lead(line, e, "triangle");
    wet.value_count(line, 12, 1, "value");
    st.wet_time.push_back(wet.number(line, 36, 12, "a time"));
    if (!times.next(line)) times.expected(what);
    times.lead(line, e, "triangle");
    times.value_count(line, 12, 2, "values");
    st.first_wet.push_back(times.number(line, 36, 12, "a time"));
    st.last_wet.push_back(times.number(line, 48, 12, "a time"));
  }
  hv.at_end();
  wet.at_end();
  times.at_end();
  return st;
}

Series read_series(const Study& s) {
  Series q;
  std::string line;
  FieldFile f(s.files[6], "discharge records");
  for (int r = 1; r <= s.records; ++r) {
    if (!f.next(line) || line.size() != 48)
      f.expected("record " + std::to_string(r) + " of four 12-column values");
    q.time.push_back(f.number(line, 0, 12, "a time"));
    q.inflow.push_back(f.number(line, 12, 12, "a discharge"));
    q.outflow.push_back(f.number(line, 24, 12, "a discharge"));
    q.section.push_back(f.number(line, 36, 12, "a discharge"));
  }
  f.at_end();
  return q;
}

std::vector<double> triangle_depths(const Mesh& mesh, const std::vector<double>& node_depth) {
  std::vector<double> he(static_cast<size_t>(mesh.faces));
  for (size_t e = 0; e < he.size(); ++e) {
    double sum = 0;
    for (size_t k = 0; k < 3; ++k)
      sum += node_depth[static_cast<size_t>(mesh.face_nodes[3 * e + k] - 1)];
    he[e] = sum / 3 < 0 ? 0 : sum / 3;
  }
  return he;
}

std::vector<double> triangle_hazard(const Study& s, const std::vector<Record>& recs) {
  std::vector<double> hz(static_cast<size_t>(s.mesh.faces), -1.0);
  for (const Record& r : recs) {
    const std::vector<double> he = triangle_depths(s.mesh, r.depth);
    for (size_t e = 0; e < he.size(); ++e) {
      if (dry(he[e], s.wet_depth)) continue;
      hz[e] = std::max(hz[e], he[e] * (r.speed[e] + 0.5));
    }
  }
  return hz;
}

}  // namespace tarn::results
