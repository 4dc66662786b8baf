// The subcommands of tarn: each registers its options and its callback on the app it is
// given. A callback leaves the exit status in STATUS; a fault is thrown as a Stop.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <utility>

namespace tarn::tool {

void add_run(CLI::App& app, int& status);
void add_export(CLI::App& app, int& status);
void add_plot(CLI::App& app, int& status);
void add_report(CLI::App& app, int& status);
void add_import(CLI::App& app, int& status);
void add_new(CLI::App& app, int& status);
void add_check(CLI::App& app, int& status);
void add_ensemble(CLI::App& app, int& status);

// SIGINT and SIGTERM end tarn at once (the default action) unless the running subcommand
// takes them: then a signal is only recorded, and the subcommand calls check_signal() in
// its long loops, which stops (a Stop of kind Interrupted, exit status 128 + the signal)
// so that what it was writing is removed.
void take_signals();
// Stops when a signal came: " interrupted by signal N: WHAT".
void check_signal(const std::string& what);

// The study folder argument every subcommand takes (default: the current folder).
inline CLI::Option* add_study_dir(CLI::App& cmd, std::string& dir) {
  return cmd.add_option("DIR", dir,
                        "study folder holding mymodel.run (default: the current folder)");
}

// The help of --start, which dates the time axis of a UGRID file.
constexpr const char* START_HELP =
    "when the run starts, ISO 8601 (2024-01-05T06:00, optional :SS and Z or +HH:MM): the UGRID "
    "file's times become dates (default: seconds from the start)";

// --point X,Y as two numbers; a Stop saying what was expected.
std::pair<double, double> parse_point(const std::string& s);

// The help of --classes, the class bounds of the maps.
constexpr const char* CLASSES_HELP =
    "depth class bounds in metres, e.g. 0.1,0.5,1,2 (default: 0.05,0.15,0.3,0.5,1,1.5,2,3,5), or "
    "a classes file: lines 'depth|speed|hazard|arrival BOUNDS...' in m, m/s, m2/s and hours";

constexpr const char* SIZE_HELP =
    "the maps' paper: A4 or A3 (150 dots per inch, landscape or portrait as the mesh fits), or "
    "WIDTHxHEIGHT in pixels (default: A4)";
constexpr const char* HILLSHADE_HELP =
    "draw the dry ground flat grey, without the hillshade of the mesh's elevations";

}  // namespace tarn::tool
