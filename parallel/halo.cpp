// Node arrays and reductions over MPI (halo.h).
#include "halo.h"

#include <mpi.h>

#include <cmath>

namespace tarn::parallel {

namespace {

constexpr int TO_GHOSTS = 701, TO_OWNERS = 702;

// Sends from the lists OUT and receives into the lists IN of VALUES, one message per list;
// the received values, list by list, are in the returned buffers.
std::vector<std::vector<double>> trade(const std::vector<HaloList>& out,
                                       const std::vector<HaloList>& in,
                                       const std::vector<double>& values, int tag) {
  std::vector<std::vector<double>> sent(out.size()), got(in.size());
  std::vector<MPI_Request> requests;
  requests.reserve(out.size() + in.size());
  for (size_t k = 0; k < in.size(); ++k) {
    got[k].resize(in[k].nodes.size());
    requests.emplace_back();
    MPI_Irecv(got[k].data(), static_cast<int>(got[k].size()), MPI_DOUBLE, in[k].part, tag,
              MPI_COMM_WORLD, &requests.back());
  }
  for (size_t k = 0; k < out.size(); ++k) {
    for (int L : out[k].nodes) sent[k].push_back(values[static_cast<size_t>(L - 1)]);
    requests.emplace_back();
    MPI_Isend(sent[k].data(), static_cast<int>(sent[k].size()), MPI_DOUBLE, out[k].part, tag,
              MPI_COMM_WORLD, &requests.back());
  }
  MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE);
  return got;
}

// s + x, the lost low part kept in c (Neumaier).
inline void add(double& s, double& c, double x) {
  const double t = s + x;
  c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
  s = t;
}

}  // namespace

void exchange_ghosts(const Part& part, std::vector<double>& values) {
  const auto got = trade(part.send, part.receive, values, TO_GHOSTS);
  for (size_t k = 0; k < got.size(); ++k)
    for (size_t i = 0; i < got[k].size(); ++i)
      values[static_cast<size_t>(part.receive[k].nodes[i] - 1)] = got[k][i];
}

void add_to_owners(const Part& part, std::vector<double>& values) {
  const auto got = trade(part.receive, part.send, values, TO_OWNERS);
  for (size_t k = 0; k < got.size(); ++k)  // parts in increasing order
    for (size_t i = 0; i < got[k].size(); ++i)
      values[static_cast<size_t>(part.send[k].nodes[i] - 1)] += got[k][i];
  for (size_t i = part.owned.size(); i < values.size(); ++i) values[i] = 0.0;
}

double global_sum(const std::vector<double>& values, size_t count) {
  double own[2] = {0.0, 0.0};
  for (size_t i = 0; i < count; ++i) add(own[0], own[1], values[i]);
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  std::vector<double> all(2 * static_cast<size_t>(size));
  MPI_Allgather(own, 2, MPI_DOUBLE, all.data(), 2, MPI_DOUBLE, MPI_COMM_WORLD);
  double s = 0.0, c = 0.0;
  for (int p = 0; p < size; ++p) {
    add(s, c, all[2 * static_cast<size_t>(p)]);
    add(s, c, all[2 * static_cast<size_t>(p) + 1]);
  }
  return s + c;
}

double global_max(double value) {
  double r = value;
  MPI_Allreduce(&value, &r, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  return r;
}

double global_min(double value) {
  double r = value;
  MPI_Allreduce(&value, &r, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
  return r;
}

bool on_every_process(bool condition) {
  int own = condition ? 1 : 0, all = own;
  MPI_Allreduce(&own, &all, 1, MPI_INT, MPI_LAND, MPI_COMM_WORLD);
  return all != 0;
}

}  // namespace tarn::parallel
