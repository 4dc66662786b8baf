// Scenario table reader.
#include "scenario_table.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "CsvTable.h"
#include "Numbers.h"
#include "Stop.h"

namespace tarn::scenario {

namespace {

[[noreturn]] void bad(const std::string& path, int line, const std::string& text) {
  throw Stop(StopKind::Input, Channel::Messages,
             " " + path + ", line " + std::to_string(line) + ": " + text);
}

// A column header: its kind and index; false when unknown.
bool column_kind(const std::string& name, Kind& kind, int& index) {
  index = 0;
  if (name == "DT") return kind = Kind::Step, true;
  if (name == "duration") return kind = Kind::Duration, true;
  if (name == "adaptive") return kind = Kind::Adaptive, true;
  if (name == "dt_min") return kind = Kind::StepMin, true;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  const std::string stem = name.substr(0, dot);
  if (stem == "man")
    kind = Kind::Manning;
  else if (stem == "inflow")
    kind = Kind::InflowScale;
  else if (stem == "stage")
    kind = Kind::StageOffset;
  else
    return false;
  const auto n = num::parse_integer(name.substr(dot + 1));
  if (!n || *n < 1 || *n > 1000000 ||
      name.find_first_not_of("0123456789", dot + 1) != std::string::npos)
    return false;
  index = static_cast<int>(*n);
  return true;
}

bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 100 || s[0] == '.' || s[0] == '-') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-' || c == '.'))
      return false;
  return true;
}

const char* const EXPECTED_COLUMNS =
    "member (first), man.N, inflow.G, stage.G, DT, duration, adaptive or dt_min";

}  // namespace

std::string run_options(const Member& m) {
  bool adaptive = false;
  std::string dt_min;
  for (const Change& c : m.changes) {
    if (c.kind == Kind::Adaptive) adaptive = c.value == 1;
    if (c.kind == Kind::StepMin) dt_min = num::shortest(c.value);
  }
  if (!dt_min.empty()) return "--adaptive-step\n--dt-min\n" + dt_min + "\n";
  return adaptive ? "--adaptive-step\n" : "";
}

std::string default_name(int k, int count) {
  const int width = count > 999 ? static_cast<int>(std::to_string(count).size()) : 3;
  const std::string n = std::to_string(k);
  std::string name(1, 'm');
  if (static_cast<int>(n.size()) < width) name.append(static_cast<size_t>(width) - n.size(), '0');
  name += n;
  return name;
}

Table parse_table(const std::string& text, const std::string& path) {
  Table t;
  t.path = path;
  std::vector<Kind> kinds;
  std::vector<int> indices;
  bool has_member = false, header_done = false;
  std::set<std::string> names;
  const csv::Table table = csv::read(text, path);
  // the line after the last, for a table that ends too soon
  const int end_line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                       (text.empty() || text.back() == '\n' ? 1 : 2);
  std::vector<std::pair<int, std::vector<std::string>>> rows;
  for (const csv::Row& row : table.rows) {
    const int line_no = row.line;
    const std::vector<std::string>& c = row.cells;
    if (!header_done) {
      header_done = true;
      t.header_line = line_no;
      for (size_t k = 0; k < c.size(); ++k) {
        const std::string& name = c[k];
        const std::string where = "column " + std::to_string(k + 1);
        if (name == "member") {
          if (k != 0) bad(path, line_no, where + ": the member column must come first");
          has_member = true;
        } else {
          Kind kind;
          int index;
          if (!column_kind(name, kind, index))
            bad(path, line_no,
                where + ": unknown column \"" + name + "\": expected " + EXPECTED_COLUMNS);
          kinds.push_back(kind);
          indices.push_back(index);
        }
        for (size_t j = 0; j < k; ++j)
          if (c[j] == name) bad(path, line_no, where + ": column \"" + name + "\" appears twice");
        t.columns.push_back(name);
      }
      continue;
    }
    if (c.size() != t.columns.size())
      bad(path, line_no,
          "expected " + std::to_string(t.columns.size()) + " cells (" +
              std::to_string(t.columns.size() - 1) + " " +
              table.separator_words(t.columns.size() - 1) + "), as in the header, found " +
              std::to_string(c.size()));
    for (size_t k = has_member ? 1 : 0; k < c.size(); ++k)
      (void)table.number(row, k);  // refuses a decimal comma
    rows.emplace_back(line_no, c);
  }
  if (!header_done)
    bad(path, end_line,
        "expected a header line naming the columns: " + std::string(EXPECTED_COLUMNS));
  if (rows.empty()) bad(path, end_line, "expected at least one member row after the header");

  const int count = static_cast<int>(rows.size());
  for (int r = 0; r < count; ++r) {
    const auto& [row_line, c] = rows[static_cast<size_t>(r)];
    Member m;
    m.line = row_line;
    const size_t first = has_member ? 1 : 0;
    m.name = has_member && !c[0].empty() ? c[0] : default_name(r + 1, count);
    if (!plain_name(m.name))
      bad(path, row_line,
          "column member: \"" + m.name +
              "\" is not a plain folder name: expected letters, digits, '_', '-' and '.', not "
              "starting with '.' or '-'");
    if (!names.insert(m.name).second)
      bad(path, row_line, "column member: member \"" + m.name + "\" appears twice");
    for (size_t k = first; k < c.size(); ++k) {
      if (c[k].empty()) continue;
      const std::string& col = t.columns[k];
      const Kind kind = kinds[k - first];
      const auto v = num::parse_double(c[k]);
      const std::string where = "column " + col + ": ";
      if (!v || !std::isfinite(*v))
        bad(path, row_line, where + "expected a number, found \"" + c[k] + "\"");
      switch (kind) {
        case Kind::Manning:
          if (!(*v > 0))
            bad(path, row_line,
                where + "roughness coefficient " + c[k] + ": expected a value above 0");
          break;
        case Kind::InflowScale:
          if (*v < 0) bad(path, row_line, where + "inflow factor " + c[k] + ": expected 0 or more");
          break;
        case Kind::Step:
          if (!(*v > 0))
            bad(path, row_line, where + "time step " + c[k] + ": expected a value above 0 s");
          break;
        case Kind::Duration:
          if (!(*v > 0))
            bad(path, row_line, where + "duration " + c[k] + ": expected a value above 0 s");
          break;
        case Kind::Adaptive:
          if (*v != 0 && *v != 1) bad(path, row_line, where + "expected 0 or 1, found " + c[k]);
          break;
        case Kind::StepMin:
          if (!(*v > 0))
            bad(path, row_line, where + "smallest step " + c[k] + ": expected a value above 0 s");
          break;
        case Kind::StageOffset:
          break;
      }
      m.changes.push_back({kind, indices[k - first], *v, col});
    }
    t.members.push_back(std::move(m));
  }
  return t;
}

Table read_table(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw Stop(StopKind::Input, Channel::Messages, " cannot read the scenario table " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_table(text.str(), path);
}

void check_against(const Table& t, const StudyShape& study, const std::string& study_name) {
  size_t k = 0;
  for (const std::string& col : t.columns) {
    ++k;
    Kind kind;
    int index;
    if (!column_kind(col, kind, index)) continue;
    auto lacks = [&](const char* what, int have) {
      bad(t.path, t.header_line,
          "column " + std::to_string(k) + " (" + col + "): the study " + study_name + " has " +
              std::to_string(have) + " " + what);
    };
    if (kind == Kind::Manning && index > study.classes) lacks("roughness classes", study.classes);
    if (kind == Kind::InflowScale && index > study.inflow_groups)
      lacks("inflow groups", study.inflow_groups);
    if (kind == Kind::StageOffset && index > study.stage_groups)
      lacks("stage groups", study.stage_groups);
  }
}

}  // namespace tarn::scenario
