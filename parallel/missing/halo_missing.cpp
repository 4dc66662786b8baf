// Stand-in when the build has no MPI: one process, whose part has no neighbour.
#include <cmath>

#include "Missing.h"
#include "halo.h"

namespace tarn::parallel {

namespace {
// With no MPI, a single process works only when its part has nothing to send or receive; any halo
// list stops the run.
void alone(const Part& part) {
  if (!part.send.empty() || !part.receive.empty())
    built_without(Library::Petsc, "exchange node values between MPI processes");
}
}  // namespace

void exchange_ghosts(const Part& part, std::vector<double>&) { alone(part); }
void add_to_owners(const Part& part, std::vector<double>&) { alone(part); }

// A compensated sum: c gathers the rounding lost in each addition. For 1e16, 1 and -1e16 in turn,
// the 1 is lost from s but kept in c, so the result is 1 and not 0.
double global_sum(const std::vector<double>& values, size_t count) {
  double s = 0.0, c = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double x = values[i], t = s + x;
    c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
  }
  return s + c;
}
// On one process, its own value is already the global value.
double global_max(double value) { return value; }
double global_min(double value) { return value; }
bool on_every_process(bool condition) { return condition; }

}  // namespace tarn::parallel
