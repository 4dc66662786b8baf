// The console program's driver: loads a study, runs the time loop with the per-triangle
// statistics, writes the results and reports.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include "Capacities.h"
#include "TimeLoop.h"

namespace tarn {

// Exit statuses of tarnrun.
enum ExitStatus : int {
  EXIT_NORMAL = 0,
  EXIT_STOPPED = 1,       // bad input, a capacity exceeded, a clockwise triangle, a bad pattern
  EXIT_MASS_BALANCE = 2,  // "BILANCIO DI MASSA NON SODDISFATTO"
  EXIT_WRITE_FAILED = 3,  // a result file could not be written
  // an interrupt ends with 128 + the signal number, as shells report it
};

// Set by the signal handlers; the loop stops at the next step and nothing is replaced.
extern volatile std::sig_atomic_t interrupt_signal;

struct BatchRun {
  int status = EXIT_NORMAL;
  LoopStats stats;
  int NSTEP = 0, NN = 0, NE = 0;
};

// Runs the study named in RUNFILE (relative names resolve against the working
// directory). Console lines go to OUT, the final message to ERR.
BatchRun run_batch(std::FILE* out, std::FILE* err, const Capacities& caps = Capacities::batch(),
                   const std::string& RUNFILE = "mymodel.run");

}  // namespace tarn
