// Stand-in when the build has no METIS: cutting a mesh into parts says what to install.
#include "Missing.h"
#include "partition.h"

namespace tarn::parallel {

std::vector<int> graph_parts(const std::vector<int>&, const std::vector<int>&, int) {
  built_without(Library::Petsc, "run one study over MPI processes");
}

}  // namespace tarn::parallel
