// The level system distributed over processes and solved with PETSc: each process gives
// the rows it owns (Partition.first_row), all of them solve together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Array.h"
#include "partition.h"

namespace tarn::parallel {

// The rows a process owns, columns in the rows of the whole system (0-based).
struct OwnedRows {
  int rows = 0;             // rows of the whole system
  int first = 0;            // first owned row
  std::vector<int> start;   // (owned rows + 1) where each row's entries start
  std::vector<int> column;  // entries' columns, increasing within a row
  std::vector<double> value;
  int owned() const { return static_cast<int>(start.size()) - 1; }
};

// The rows part P owns of the nonsymmetric matrix the core stores over its symmetric
// pattern (Ilu.h: TOPOL, JA; AU the diagonal and upper triangle by rows, AL the lower one
// transposed), in the partition's numbering.
OwnedRows owned_rows(const Partition& PART, int P, int NN, Array1<const int> TOPOL,
                     Array1<const int> JA, Array1<const double> AU, Array1<const double> AL);

// Stops (an input stop) unless A's row starts begin at 0 and never decrease, its columns
// and values are as many as its last start says, each column is a row of the whole system
// and the owned rows lie within it.
void check_rows(const OwnedRows& A);

// How the system is solved: a PETSc Krylov method and preconditioner by their names
// ("bcgs", "gmres"; "bjacobi" with ILU(0) on each process's block, "gamg", "hypre"), until
// the residual's norm is within RTOL of the right-hand side's or within ATOL.
struct SolverChoice {
  std::string krylov = "bcgs";
  std::string preconditioner = "bjacobi";
  double rtol = 1e-10, atol = 1e-50;
  int max_passes = 10000;
};

struct SolveReport {
  int passes = 0;  // Krylov iterations
  bool converged = false;
  std::string reason;  // PETSc's name of why it stopped
};

// True when this build can solve over processes (PETSc, MPI and METIS were found).
bool available();

// The MPI and PETSc of the process, started once and ended at the end of main; every
// process of the run makes one before any other call of this layer.
class Session {
 public:
  Session(int* argc, char*** argv);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  int rank() const { return rank_; }
  int size() const { return size_; }

 private:
  int rank_ = 0, size_ = 1;
  bool own_mpi_ = false;
};

// The distributed matrix of one pattern (on every process of the run, collectively), its
// preconditioner remade whenever its values are.
class LevelSolver {
 public:
  explicit LevelSolver(const OwnedRows& A, const SolverChoice& how = {});
  ~LevelSolver();
  LevelSolver(const LevelSolver&) = delete;
  LevelSolver& operator=(const LevelSolver&) = delete;

  // New values on the same pattern (a new entry stops).
  void set_values(const OwnedRows& A);
  // Solves A X = B for the owned rows, from the X given.
  SolveReport solve(const std::vector<double>& B, std::vector<double>& X);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarn::parallel
