// Stand-in when the build has no PETSc: one process runs as before, and a solve over
// processes says what to install.
#include "Missing.h"
#include "level_solve.h"

namespace tarn::parallel {

bool available() { return false; }

Session::Session(int*, char***) {}
Session::~Session() = default;

struct LevelSolver::Impl {};

LevelSolver::LevelSolver(const OwnedRows&, const SolverChoice&) {
  built_without(Library::Petsc, "solve the level system over MPI processes");
}
LevelSolver::~LevelSolver() = default;
void LevelSolver::set_values(const OwnedRows&) {}
SolveReport LevelSolver::solve(const std::vector<double>&, std::vector<double>&) { return {}; }

}  // namespace tarn::parallel
