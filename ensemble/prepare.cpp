// Preparing an ensemble folder, and reading it back.
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AtomicFile.h"
#include "Numbers.h"
#include "RunFiles.h"
#include "Stop.h"
#include "ensemble.h"
#include "results_fingerprint.h"
#include "scenario_table.h"
#include "study_inputs.h"

namespace tarn::ensemble {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& text) {
  throw Stop(StopKind::Input, Channel::Messages, " " + text);
}

// The base study with one member's changes.
StudyInputs member_inputs(const StudyInputs& base, const scenario::Table& t,
                          const scenario::Member& m) {
  StudyInputs s = base;
  for (const scenario::Change& c : m.changes) {
    const size_t i = static_cast<size_t>(c.index - 1);
    switch (c.kind) {
      case scenario::Kind::Manning:
        s.settings.manning[i] = c.value;
        break;
      case scenario::Kind::InflowScale:
        for (double& q : s.inflow[i].table.value) q *= c.value;
        break;
      case scenario::Kind::StageOffset:
        for (size_t j = 0; j < s.stage[i].table.value.size(); ++j) {
          double& h = s.stage[i].table.value[j];
          h += c.value;
          if (h < 0)
            fail(t.path + ", line " + std::to_string(m.line) + ", column " + c.column +
                 ": offset " + num::shortest(c.value) + " m makes depth " + std::to_string(j + 1) +
                 " of stage group " + std::to_string(c.index) + " negative (" + num::shortest(h) +
                 " m)");
        }
        break;
      case scenario::Kind::Step:
        s.settings.step = c.value;
        break;
      case scenario::Kind::Duration:
        s.settings.duration = c.value;
        break;
      case scenario::Kind::Adaptive:
      case scenario::Kind::StepMin:
        break;  // options of the member's run (run-options.txt)
    }
  }
  return s;
}

}  // namespace

Ensemble prepare(const std::string& base, const std::string& table_path, const std::string& out) {
  // everything is checked before anything is written
  const scenario::Table table = scenario::read_table(table_path);
  const StudyInputs study = read_study_inputs(base);
  scenario::check_against(
      table,
      {static_cast<int>(study.settings.manning.size()), static_cast<int>(study.inflow.size()),
       static_cast<int>(study.stage.size())},
      base);
  std::vector<StudyInputs> members;
  for (const scenario::Member& m : table.members) {
    for (const char* own :
         {"logs", "members.txt", "scenarios.csv", "summary.csv", "envelope.nc",
          "envelope-maxdepth.png", "envelope-meandepth.png", "envelope-probability.png"})
      if (m.name == own)
        fail(table.path + ", line " + std::to_string(m.line) + ", column member: \"" + m.name +
             "\" is a name the ensemble folder uses itself: choose another member name");
    members.push_back(member_inputs(study, table, m));
  }

  std::error_code ec;
  const fs::path target = fs::absolute(out).lexically_normal();
  if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec)))
    fail("the ensemble folder " + out + " exists and is not empty: choose a new folder");
  fs::create_directories(target.parent_path(), ec);
  std::string tmpl = target.string() + ".part-XXXXXX";
  if (!mkdtemp(tmpl.data()))
    throw Stop(StopKind::Io, Channel::Messages,
               " cannot create a folder beside " + out + ": " + std::strerror(errno));
  const fs::path part(tmpl);
  try {
    fs::permissions(part, fs::perms(0755));
    std::string list;
    for (size_t k = 0; k < members.size(); ++k) {
      const fs::path dir = part / table.members[k].name;
      fs::create_directory(dir);
      write_study_inputs(dir.string(), members[k]);
      const std::string options = scenario::run_options(table.members[k]);
      if (!options.empty()) {
        const std::string file = (dir / RUN_OPTIONS_FILE).string();
        write_atomically(file, options, file);
      }
      list += table.members[k].name + "\n";
    }
    fs::create_directory(part / "logs");
    std::ifstream in(table_path, std::ios::binary);
    const std::string scenarios = (part / "scenarios.csv").string(),
                      names = (part / "members.txt").string();
    write_atomically(scenarios, std::string(std::istreambuf_iterator<char>(in), {}), scenarios);
    write_atomically(names, list, names);
    if (fs::exists(target, ec)) fs::remove(target);
    fs::rename(part, target);
  } catch (const fs::filesystem_error& x) {
    fs::remove_all(part, ec);
    throw Stop(StopKind::Io, Channel::Messages,
               " cannot write the ensemble folder " + out + ": " + x.code().message());
  } catch (...) {
    fs::remove_all(part, ec);
    throw;
  }
  return open(target.string());
}

Ensemble open(const std::string& dir) {
  Ensemble e;
  std::error_code ec;
  e.dir = fs::absolute(dir).lexically_normal().string();
  while (e.dir.size() > 1 && e.dir.back() == '/') e.dir.pop_back();
  const std::string list = e.dir + "/members.txt";
  std::ifstream in(list, std::ios::binary);
  if (!in)
    fail("no ensemble in " + dir + ": " + list +
         " is missing (make one with tarn ensemble prepare)");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.find('/') != std::string::npos || line[0] == '.')
      fail(list + ", line " + std::to_string(n) + ": expected a member folder name, found \"" +
           line + "\"");
    e.members.push_back(line);
  }
  if (e.members.empty()) fail(list + ": expected one member name a line, found none");
  return e;
}

Status read_status(const std::string& member_dir) {
  Status s;
  std::ifstream in(member_dir + "/member-status.txt", std::ios::binary);
  std::string key, value;
  bool status = false;
  while (in >> key >> value) {
    if (key == "status") {
      const auto v = num::parse_integer(value);
      if (v) s.status = static_cast<int>(*v), status = true;
    } else if (key == "seconds") {
      const auto v = num::parse_double(value);
      if (v) s.seconds = *v;
    }
  }
  s.ran = status;
  return s;
}

bool done(const std::string& member_dir) {
  const Status s = read_status(member_dir);
  if (!s.ran || s.status != 0) return false;
  std::vector<std::string> names;
  try {
    INIT(names, 12, member_dir + "/mymodel.run");
  } catch (const Stop&) {
    return false;
  }
  std::error_code ec;
  for (size_t k = 4; k < 12; ++k) {
    const fs::path p(names[k]);
    if (!fs::exists(p.is_absolute() ? p : fs::path(member_dir) / p, ec)) return false;
  }
  return results::provenance(member_dir).state != results::Provenance::Stale;
}

}  // namespace tarn::ensemble
