// tarn: one command line for flood studies (run, export, plot), on the model core.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "StopStatus.h"
#include "batch_driver.h"
#include "commands.h"

namespace {

volatile std::sig_atomic_t signals_taken = 0;

void on_signal(int sig) {
  if (signals_taken) {
    tarn::interrupt_signal = sig;
    return;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// The message of a stop in one line, without the leading blank of list lines.
std::string one_line(const tarn::Stop& s) {
  const std::string why = tarn::stop_reason(s);
  const size_t first = why.find_first_not_of(' ');
  return first == std::string::npos ? "stopped" : why.substr(first);
}

// Edits (insertions, deletions, substitutions) that make A into B.
size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// ", did you mean NAME?" for the name of NAMES nearest to TYPED, when it is near enough to
// be a slip of the keyboard; else nothing.
std::string nearest(const std::string& typed, const std::vector<std::string>& names) {
  const std::string* best = nullptr;
  size_t best_distance = std::max<size_t>(2, typed.size() / 3) + 1;
  for (const std::string& n : names) {
    const size_t d = edit_distance(typed, n);
    if (d < best_distance) best = &n, best_distance = d;
  }
  return best ? ", did you mean " + *best + "?" : "";
}

// The option of CMD (or of the commands above it) called NAME ("--north", "-q").
const CLI::Option* option_named(const CLI::App* cmd, const std::string& name) {
  for (; cmd; cmd = cmd->get_parent())
    if (const CLI::Option* o = cmd->get_option_no_throw(name)) return o;
  return nullptr;
}

// "Usage: tarn plot [OPTIONS] [DIR] OUT".
std::string usage_line(const CLI::App* cmd, const std::string& path) {
  std::string u = "Usage: " + path + " [OPTIONS]";
  for (const CLI::Option* o :
       cmd->get_options([](const CLI::Option* o) { return o->get_positional(); }))
    u += " " + (o->get_required() ? o->get_name(true) : "[" + o->get_name(true) + "]");
  if (cmd->get_require_subcommand_min() > 0) u += " SUBCOMMAND";
  return u;
}

bool number_like(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

// What is wrong with a command line CLI11 refused, in one line: an unknown subcommand or
// option with the nearest valid one, or CLI11's own account; then the usage of the
// subcommand it was for.
std::string usage_error(const CLI::App& app, int argc, char** argv, const CLI::ParseError& e) {
  const CLI::App* cmd = &app;
  std::string path = app.get_name(), why;
  bool positionals = false;
  std::vector<std::string> given;  // the positional arguments of CMD
  for (int i = 1; i < argc && why.empty(); ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() > 1 && arg[0] == '-' && !number_like(arg)) {
      const std::string name = arg.substr(0, arg.find('='));
      const CLI::Option* o = option_named(cmd, name);
      if (!o) {
        std::vector<std::string> names;
        for (const CLI::Option* x : cmd->get_options()) {
          for (const std::string& l : x->get_lnames()) names.push_back("--" + l);
          for (const std::string& s : x->get_snames()) names.push_back("-" + s);
        }
        why = "unknown option " + name + nearest(name, names);
      } else if (o->get_items_expected_min() > 0 && name == arg &&
                 (i + 1 == argc || (argv[i + 1][0] == '-' && !number_like(argv[i + 1])))) {
        why = name + " needs a value";
      } else if (o->get_items_expected_min() > 0 && name == arg) {
        ++i;  // its value
      }
      continue;
    }
    if (!positionals) {
      const auto subs = cmd->get_subcommands([](const CLI::App*) { return true; });
      const auto sub = std::find_if(subs.begin(), subs.end(),
                                    [&](const CLI::App* s) { return s->check_name(arg); });
      if (sub != subs.end()) {
        cmd = *sub;
        path += " " + (*sub)->get_name();
        continue;
      }
      if (cmd->get_require_subcommand_min() > 0) {
        std::vector<std::string> names;
        for (const CLI::App* s : subs) names.push_back(s->get_name());
        why = "unknown subcommand " + arg + nearest(arg, names);
      }
    }
    positionals = true;
    given.push_back(arg);
  }
  if (why.empty()) {
    size_t room = 0;
    for (const CLI::Option* o :
         cmd->get_options([](const CLI::Option* o) { return o->get_positional(); }))
      room += static_cast<size_t>(std::max(o->get_items_expected_max(), 0));
    if (given.size() > room) why = "unexpected argument " + given[room];
  }
  if (why.empty()) why = e.what();
  std::replace(why.begin(), why.end(), '\n', ' ');
  return path + ": " + why + (why.back() == '?' ? " " : ". ") + usage_line(cmd, path);
}

}  // namespace

void tarn::tool::take_signals() { signals_taken = 1; }

void tarn::tool::check_signal(const std::string& what) {
  if (tarn::interrupt_signal)
    throw tarn::Stop(tarn::StopKind::Interrupted, tarn::Channel::Messages,
                     " interrupted by signal " +
                         std::to_string(static_cast<int>(tarn::interrupt_signal)) + ": " + what);
}

int main(int argc, char** argv) {
  tarn::take_interrupts(on_signal);

  CLI::App app{
      "tarn: runs two-dimensional flood studies and turns their results into files "
      "that QGIS and ParaView open, and into maps and hydrographs.",
      "tarn"};
  app.set_version_flag("--version", std::string("tarn ") + TARN_VERSION);
  app.require_subcommand(1);
  app.footer(
      "A study is a folder holding mymodel.run and the files it names.\n"
      "Examples: in the repository's root after 'make demo' (its study is build/demo-run).\n"
      "  tarn check build/demo-run\n"
      "  tarn run build/demo-run\n"
      "  tarn export ugrid build/demo-run flood.nc --start 2024-01-05T06:00\n"
      "  tarn export vtu build/demo-run flood-vtu\n"
      "  tarn plot build/demo-run pictures --at 25200 --point 2442.7,1481.3 --north 54\n"
      "  tarn ensemble prepare examples/valley examples/valley/ensemble.csv ens\n"
      "  tarn ensemble run ens --engine local --jobs 2\n"
      "A study from a DEM, in examples/valley/from-dem (docs/tutorial.md):\n"
      "  mkdir study\n"
      "  tarn import dem valley-dem.tif study/valley.msh --boundary boundary.geojson --size 45\n"
      "  tarn new study --mesh study/valley.msh --inflow 161.53,287.30,4:inflow.csv --manning "
      "1=0.04\n"
      "  tarn check study\n"
      "Exit status: 0 done, 1 a bad command line or bad input, 2 a failed mass balance,\n"
      "3 a file that could not be written, 128+n interrupted by signal n.\n"
      "Run 'tarn SUBCOMMAND --help' for the options of each.");
  int status = 0;
  tarn::tool::add_run(app, status);
  tarn::tool::add_export(app, status);
  tarn::tool::add_plot(app, status);
  tarn::tool::add_report(app, status);
  tarn::tool::add_import(app, status);
  tarn::tool::add_new(app, status);
  tarn::tool::add_check(app, status);
  tarn::tool::add_ensemble(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::fprintf(stderr, "%s\n", usage_error(app, argc, argv, e).c_str());
    return tarn::EXIT_STOPPED;
  } catch (const tarn::Stop& s) {
    std::fprintf(stderr, "tarn: %s\n", one_line(s).c_str());
    return tarn::exit_status(s);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarn: %s\n", e.what());
    return tarn::EXIT_STOPPED;
  }
  return status;
}
