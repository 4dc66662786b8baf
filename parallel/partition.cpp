// The mesh split over processes (partition.h).
#include "partition.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Stop.h"

namespace tarn::parallel {

namespace {

[[noreturn]] void refuse(const std::string& what) {
  throw Stop(StopKind::Input, Channel::Messages, " " + what);
}

}  // namespace

void node_graph(int NN, int NE, Array2<const int> TRIAN, std::vector<int>& start,
                std::vector<int>& adjacent) {
  // each side of each triangle both ways, then each node's neighbours sorted, once each
  std::vector<int> count(static_cast<size_t>(NN) + 1, 0);
  for (int e = 1; e <= NE; ++e)
    for (int k = 1; k <= 3; ++k) count[static_cast<size_t>(TRIAN(k, e))] += 2;
  start.assign(static_cast<size_t>(NN) + 1, 0);
  for (int n = 1; n <= NN; ++n) start[static_cast<size_t>(n)] = start[n - 1] + count[n];
  std::vector<int> pairs(static_cast<size_t>(start[NN]));
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (int e = 1; e <= NE; ++e)
    for (int k = 1; k <= 3; ++k) {
      const int a = TRIAN(k, e) - 1;
      pairs[static_cast<size_t>(fill[a]++)] = TRIAN(k % 3 + 1, e) - 1;
      pairs[static_cast<size_t>(fill[a]++)] = TRIAN((k + 1) % 3 + 1, e) - 1;
    }
  adjacent.clear();
  adjacent.reserve(pairs.size() / 2);
  int from = 0;
  for (int n = 0; n < NN; ++n) {
    auto b = pairs.begin() + start[n], end = pairs.begin() + start[n + 1];
    std::sort(b, end);
    end = std::unique(b, end);
    start[n] = from;
    for (auto it = b; it != end; ++it)
      if (*it != n) adjacent.push_back(*it);  // a degenerate triangle joins a node to itself
    from = static_cast<int>(adjacent.size());
  }
  start[static_cast<size_t>(NN)] = from;
}

Partition partition_mesh(int NN, int NE, Array2<const int> TRIAN, int PARTS) {
  if (PARTS < 1) refuse("a study is split over 1 process or more, not " + std::to_string(PARTS));
  if (PARTS > NN)
    refuse("a study of " + std::to_string(NN) + " nodes cannot be split over " +
           std::to_string(PARTS) + " processes: at most one process per node");
  for (int e = 1; e <= NE; ++e)
    for (int k = 1; k <= 3; ++k)
      if (TRIAN(k, e) < 1 || TRIAN(k, e) > NN)
        refuse("triangle " + std::to_string(e) + " has vertex " + std::to_string(TRIAN(k, e)) +
               ", not a node of 1.." + std::to_string(NN));

  Partition P;
  std::vector<int> start, adjacent;
  node_graph(NN, NE, TRIAN, start, adjacent);
  P.owner = PARTS == 1 ? std::vector<int>(static_cast<size_t>(NN), 0)
                       : graph_parts(start, adjacent, PARTS);
  P.parts.resize(static_cast<size_t>(PARTS));
  for (int n = 1; n <= NN; ++n) P.parts[static_cast<size_t>(P.owner[n - 1])].owned.push_back(n);

  // rows: the parts' owned nodes one part after the other
  P.first_row.assign(static_cast<size_t>(PARTS) + 1, 0);
  P.row.assign(static_cast<size_t>(NN), 0);
  for (int p = 0; p < PARTS; ++p) {
    const std::vector<int>& owned = P.parts[static_cast<size_t>(p)].owned;
    P.first_row[p + 1] = P.first_row[p] + static_cast<int>(owned.size());
    for (size_t i = 0; i < owned.size(); ++i)
      P.row[static_cast<size_t>(owned[i] - 1)] = P.first_row[p] + static_cast<int>(i);
  }

  // the computing part of each triangle: the owner of two or three vertices, else the first's
  P.computer.assign(static_cast<size_t>(NE), 0);
  for (int e = 1; e <= NE; ++e) {
    const int a = P.owner[TRIAN(1, e) - 1], b = P.owner[TRIAN(2, e) - 1];
    const int c = P.owner[TRIAN(3, e) - 1];
    P.computer[static_cast<size_t>(e - 1)] = b == c ? b : a;
    P.parts[static_cast<size_t>(P.computer[e - 1])].triangles.push_back(e);
  }

  // ghosts of each part, sorted by owner then node; the local number of every node a part
  // holds (0 for the others), kept for one part at a time
  std::vector<int> local(static_cast<size_t>(NN), 0);
  for (int p = 0; p < PARTS; ++p) {
    Part& part = P.parts[static_cast<size_t>(p)];
    for (size_t i = 0; i < part.owned.size(); ++i)
      local[static_cast<size_t>(part.owned[i] - 1)] = static_cast<int>(i) + 1;
    for (int e : part.triangles)
      for (int k = 1; k <= 3; ++k) {
        const int n = TRIAN(k, e);
        if (P.owner[n - 1] != p && local[n - 1] == 0) {
          local[n - 1] = -1;  // seen
          part.ghosts.push_back(n);
        }
      }
    std::sort(part.ghosts.begin(), part.ghosts.end(), [&](int m, int n) {
      return std::pair(P.owner[m - 1], m) < std::pair(P.owner[n - 1], n);
    });
    const int owned = static_cast<int>(part.owned.size());
    for (size_t i = 0; i < part.ghosts.size(); ++i) {
      const int n = part.ghosts[i];
      local[static_cast<size_t>(n - 1)] = owned + static_cast<int>(i) + 1;
      const int q = P.owner[n - 1];
      if (part.receive.empty() || part.receive.back().part != q) part.receive.push_back({q, {}});
      part.receive.back().nodes.push_back(owned + static_cast<int>(i) + 1);
    }
    part.local_trian.reserve(3 * part.triangles.size());
    for (int e : part.triangles)
      for (int k = 1; k <= 3; ++k) part.local_trian.push_back(local[TRIAN(k, e) - 1]);
    for (int n : part.owned) local[static_cast<size_t>(n - 1)] = 0;
    for (int n : part.ghosts) local[static_cast<size_t>(n - 1)] = 0;
  }

  // what each part sends: its owned nodes that part q holds as ghosts, in q's order (by
  // node, since they share one owner); parts q in increasing order
  for (int q = 0; q < PARTS; ++q) {
    const Part& to = P.parts[static_cast<size_t>(q)];
    for (const HaloList& r : to.receive) {
      Part& from = P.parts[static_cast<size_t>(r.part)];
      HaloList s{q, {}};
      s.nodes.reserve(r.nodes.size());
      for (int L : r.nodes) {
        const int n = to.mesh_node(L);
        const auto at = std::lower_bound(from.owned.begin(), from.owned.end(), n);
        s.nodes.push_back(static_cast<int>(at - from.owned.begin()) + 1);
      }
      from.send.push_back(std::move(s));
    }
  }
  return P;
}

}  // namespace tarn::parallel
