// The level system solved with PETSc over the processes of the run; the one file that
// reaches PETSc.
#include "level_solve.h"

#include <mpi.h>
#include <petscksp.h>

#include <string>

#include "Stop.h"

namespace tarn::parallel {

namespace {

// Turns any nonzero PETSc status into an input stop that names the step and the status code, so a
// failed call ends the run with a message instead of being passed over.
void check(PetscErrorCode status, const char* what) {
  if (status != 0)
    throw Stop(StopKind::Input, Channel::Messages,
               std::string(" PETSc could not ") + what + " (error " + std::to_string(status) + ")");
}

}  // namespace

// This build has PETSc, so solving over processes is possible.
bool available() { return true; }

// Starts MPI only if nothing has started it yet; own_mpi_ records that, so the destructor ends
// only an MPI this session started.
Session::Session(int* argc, char*** argv) {
  int ready = 0;
  MPI_Initialized(&ready);
  if (!ready) {
    MPI_Init(argc, argv);
    own_mpi_ = true;
  }
  // our stops and the sanitizers report faults, not PETSc's handler
  check(PetscOptionsSetValue(nullptr, "-no_signal_handler", nullptr), "take its options");
  // The option is set before PETSc starts so that it is read when PETSc initialises.
  check(PetscInitializeNoArguments(), "start");
  // Rank and size are taken from the whole MPI world, the same communicator the solver uses.
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

// PETSc is ended before MPI because it runs on MPI.
Session::~Session() {
  PetscFinalize();
  if (own_mpi_) MPI_Finalize();
}

// The PETSc handles of one solver, null until made; the destructor frees the solver before the
// vectors and the matrix it was given, the reverse of the order they were made in.
struct LevelSolver::Impl {
  Mat A = nullptr;
  Vec b = nullptr, x = nullptr;
  KSP ksp = nullptr;
  ~Impl() {
    KSPDestroy(&ksp);
    VecDestroy(&x);
    VecDestroy(&b);
    MatDestroy(&A);
  }
};

// Each process passes m local rows and m local columns, with R.rows for the global size, so the
// vectors made from the matrix split the same way as the owned rows. Fixing the pattern makes any
// later set_values entry outside it a PETSc error, which check turns into a stop. A nonzero
// initial guess makes solve start from the X it is given, and KSPSetUp builds the preconditioner
// now.
LevelSolver::LevelSolver(const OwnedRows& R, const SolverChoice& how) : impl_(new Impl) {
  check_rows(R);
  Impl& s = *impl_;
  const PetscInt m = R.owned();
  check(MatCreateMPIAIJWithArrays(PETSC_COMM_WORLD, m, m, R.rows, R.rows, R.start.data(),
                                  R.column.data(), R.value.data(), &s.A),
        "make the distributed matrix");
  check(MatSetOption(s.A, MAT_NEW_NONZERO_LOCATION_ERR, PETSC_TRUE), "fix the matrix's pattern");
  check(MatCreateVecs(s.A, &s.x, &s.b), "make the distributed vectors");
  check(KSPCreate(PETSC_COMM_WORLD, &s.ksp), "make the solver");
  check(KSPSetOperators(s.ksp, s.A, s.A), "give the solver its matrix");
  check(KSPSetType(s.ksp, how.krylov.c_str()), ("use the Krylov method " + how.krylov).c_str());
  PC pc;
  check(KSPGetPC(s.ksp, &pc), "reach the preconditioner");
  check(PCSetType(pc, how.preconditioner.c_str()),
        ("use the preconditioner " + how.preconditioner).c_str());
  check(KSPSetTolerances(s.ksp, how.rtol, how.atol, PETSC_DEFAULT, how.max_passes),
        "take the tolerances");
  check(KSPSetInitialGuessNonzero(s.ksp, PETSC_TRUE), "start from the levels given");
  check(KSPSetUp(s.ksp), "set up the solver");
}

LevelSolver::~LevelSolver() = default;

// Replaces values row by row: local row i is global row R.first + i, and INSERT_VALUES overwrites.
// Assembly is collective, so every process must call this. Handing the operators to the solver
// again makes the next solve rebuild its preconditioner from the new values.
void LevelSolver::set_values(const OwnedRows& R) {
  check_rows(R);
  Impl& s = *impl_;
  for (int i = 0; i < R.owned(); ++i) {
    const PetscInt row = R.first + i, n = R.start[i + 1] - R.start[i];
    check(MatSetValues(s.A, 1, &row, n, R.column.data() + R.start[i], R.value.data() + R.start[i],
                       INSERT_VALUES),
          "take the matrix's values");
  }
  check(MatAssemblyBegin(s.A, MAT_FINAL_ASSEMBLY), "assemble the matrix");
  check(MatAssemblyEnd(s.A, MAT_FINAL_ASSEMBLY), "assemble the matrix");
  check(KSPSetOperators(s.ksp, s.A, s.A), "give the solver its matrix");
}

// Copies B into the right-hand side and X into the start vector, solves, then copies the solution
// back into X. Both vectors must hold exactly the owned rows, or the call stops.
SolveReport LevelSolver::solve(const std::vector<double>& B, std::vector<double>& X) {
  Impl& s = *impl_;
  PetscInt m = 0;
  check(VecGetLocalSize(s.b, &m), "size the vectors");
  if (B.size() != static_cast<size_t>(m) || X.size() != static_cast<size_t>(m))
    throw Stop(StopKind::Input, Channel::Messages,
               " the level solve was given " + std::to_string(B.size()) + " and " +
                   std::to_string(X.size()) + " values for " + std::to_string(m) + " owned rows");
  PetscScalar* v;
  check(VecGetArray(s.b, &v), "fill the right-hand side");
  for (PetscInt i = 0; i < m; ++i) v[i] = B[static_cast<size_t>(i)];
  check(VecRestoreArray(s.b, &v), "fill the right-hand side");
  check(VecGetArray(s.x, &v), "fill the start");
  for (PetscInt i = 0; i < m; ++i) v[i] = X[static_cast<size_t>(i)];
  check(VecRestoreArray(s.x, &v), "fill the start");
  check(KSPSolve(s.ksp, s.b, s.x), "solve the level system");
  const PetscScalar* r;
  check(VecGetArrayRead(s.x, &r), "read the solution");
  for (PetscInt i = 0; i < m; ++i) X[static_cast<size_t>(i)] = r[i];
  check(VecRestoreArrayRead(s.x, &r), "read the solution");
  SolveReport report;
  PetscInt passes = 0;
  KSPConvergedReason reason;
  check(KSPGetIterationNumber(s.ksp, &passes), "count its passes");
  check(KSPGetConvergedReason(s.ksp, &reason), "say why it stopped");
  report.passes = static_cast<int>(passes);
  // In PETSc's convention a positive reason means convergence and a negative one means divergence
  // or a failure.
  report.converged = reason > 0;
  report.reason = KSPConvergedReasons[reason];
  return report;
}

}  // namespace tarn::parallel
