// The scenario table of an ensemble: a CSV file (core/CsvTable.h: commas, semicolons
// or tabs) with one row per member and one column per value that changes. Columns:
// `member` (optional, first: the member's name and folder), `man.N` (roughness
// coefficient of class N), `inflow.G` (factor on the discharges of inflow group G),
// `stage.G` (metres added to the imposed depths of stage group G), `DT` (time step, s),
// `duration` (s), `adaptive` (1: the member runs with an adaptive step, 0: with the fixed
// one), `dt_min` (the adaptive step's smallest step, s; sets `adaptive`). An empty cell
// keeps the study's value. Blank lines and lines starting
// with # are skipped.
#pragma once

#include <string>
#include <vector>

namespace tarn::scenario {

enum class Kind { Manning, InflowScale, StageOffset, Step, Duration, Adaptive, StepMin };

// One value of a member.
struct Change {
  Kind kind;
  int index = 0;  // class or group (1-based); 0 for the others
  double value = 0;
  std::string column;  // the header name, for messages
};

struct Member {
  std::string name;  // folder name
  int line = 0;      // line of the table
  std::vector<Change> changes;
};

struct Table {
  std::string path;
  std::vector<std::string> columns;
  int header_line = 1;
  std::vector<Member> members;
};

// Reads and checks the table: known columns, numbers in every non-empty cell, positive
// roughness, step, duration and smallest step, a factor of 0 or more, adaptive 0 or 1, member names
// that are plain folder names, each once. A Stop names the file, the line and the column.
Table read_table(const std::string& path);
Table parse_table(const std::string& text, const std::string& path);

// What the study offers a table: its roughness classes and its groups.
struct StudyShape {
  int classes = 0, inflow_groups = 0, stage_groups = 0;
};
// Refuses a column naming a class or group the study lacks (the header line named).
void check_against(const Table& t, const StudyShape& study, const std::string& study_name);

// The options of `tarn run` that a member's changes ask for (the adaptive step), one
// argument a line: the text of the member folder's run-options.txt, empty for none.
std::string run_options(const Member& m);

// The default name of the k-th member (1-based) of N: m001, m002 ... (wider past 999).
std::string default_name(int k, int count);

}  // namespace tarn::scenario
