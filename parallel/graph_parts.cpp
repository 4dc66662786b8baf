// The cut of the node graph into parts, by METIS.
#include <metis.h>

#include <string>

#include "Stop.h"
#include "partition.h"

namespace tarn::parallel {

std::vector<int> graph_parts(const std::vector<int>& start, const std::vector<int>& adjacent,
                             int PARTS) {
  idx_t nvtxs = static_cast<idx_t>(start.size()) - 1, ncon = 1, nparts = PARTS, cut = 0;
  std::vector<idx_t> xadj(start.begin(), start.end()), adjncy(adjacent.begin(), adjacent.end());
  std::vector<idx_t> part(static_cast<size_t>(nvtxs), 0);
  if (adjncy.empty()) {
    // no edge to cut: nodes dealt out in blocks of consecutive numbers
    for (idx_t i = 0; i < nvtxs; ++i) part[static_cast<size_t>(i)] = i * nparts / nvtxs;
    return std::vector<int>(part.begin(), part.end());
  }
  idx_t options[METIS_NOPTIONS];
  METIS_SetDefaultOptions(options);
  options[METIS_OPTION_NUMBERING] = 0;
  options[METIS_OPTION_SEED] = 1;  // the same cut on every process and every run
  const int status =
      METIS_PartGraphKway(&nvtxs, &ncon, xadj.data(), adjncy.data(), nullptr, nullptr, nullptr,
                          &nparts, nullptr, nullptr, options, &cut, part.data());
  if (status != METIS_OK)
    throw Stop(StopKind::Input, Channel::Messages,
               " the mesh could not be cut into " + std::to_string(PARTS) +
                   " parts (METIS status " + std::to_string(status) + ")");
  return std::vector<int>(part.begin(), part.end());
}

}  // namespace tarn::parallel
