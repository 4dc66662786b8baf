// The mesh split over processes: the nodes each one owns, the triangles whose element laws
// it computes, its ghost nodes, its local numbering and the lists of its halo exchange.
#pragma once

#include <string>
#include <vector>

#include "Array.h"

namespace tarn::parallel {

// The nodes one part sends to or receives from another, as local numbers (1-based), in
// increasing mesh node number: the sender's list and the receiver's hold the same nodes in
// the same order.
struct HaloList {
  int part = 0;  // the other part (0-based)
  std::vector<int> nodes;
};

// One process's share. Local numbering: the owned nodes 1..owned.size() by increasing mesh
// number, then the ghosts by owning part and, within it, by increasing mesh number, so
// that what arrives from one part fills consecutive slots.
struct Part {
  std::vector<int> owned;         // mesh nodes owned, increasing
  std::vector<int> ghosts;        // mesh nodes of computed triangles owned elsewhere
  std::vector<int> triangles;     // mesh triangles whose element laws this part computes
  std::vector<int> local_trian;   // (3 x triangles.size()) their vertices in local numbers
  std::vector<HaloList> send;     // owned nodes others hold as ghosts, by increasing part
  std::vector<HaloList> receive;  // ghosts, by owning part (increasing)

  int local_nodes() const { return static_cast<int>(owned.size() + ghosts.size()); }
  // Mesh node of local node L (1..local_nodes()).
  int mesh_node(int L) const {
    const size_t i = static_cast<size_t>(L - 1);
    return i < owned.size() ? owned[i] : ghosts[i - owned.size()];
  }
};

struct Partition {
  std::vector<int> owner;     // (NN) part owning each node (0-based)
  std::vector<int> computer;  // (NE) part computing each triangle
  // Rows of the distributed system: part p owns rows first_row[p] .. first_row[p+1]-1
  // (0-based), its owned nodes in their local order; row[n-1] is the row of node n.
  std::vector<int> first_row, row;
  std::vector<Part> parts;
};

// Splits the NN nodes of the NE triangles TRIAN (vertices 1..3 of each, 1-based) over PARTS
// parts: the node graph (two nodes joined when a triangle has both) cut by METIS k-way with
// fixed options and seed, so the same mesh gives the same partition on every process and
// every run. A triangle is computed by the part owning two or three of its vertices, else
// by the owner of its first vertex: the terms of a triangle go into the rows of its
// vertices, so a part that owns most of them sends the fewest across and holds the fewest
// ghosts. Stops (an input stop) when PARTS is below 1 or above NN, or a vertex is not a
// node.
Partition partition_mesh(int NN, int NE, Array2<const int> TRIAN, int PARTS);

// The node graph as METIS takes it: row starts (NN + 1) and neighbours, 0-based, each
// node's neighbours increasing.
void node_graph(int NN, int NE, Array2<const int> TRIAN, std::vector<int>& start,
                std::vector<int>& adjacent);

// Part (0-based) of every node of the graph, cut into PARTS parts by METIS k-way; the one
// file that reaches METIS. Stops when METIS fails.
std::vector<int> graph_parts(const std::vector<int>& start, const std::vector<int>& adjacent,
                             int PARTS);

}  // namespace tarn::parallel
