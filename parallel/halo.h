// Node arrays over the processes of a run: the owners' values copied to the ghosts that
// hold them, the ghosts' contributions added to their owners, and global reductions. Every
// process of the run calls each of them with its own part, collectively.
#pragma once

#include <vector>

#include "partition.h"

namespace tarn::parallel {

// VALUES (local nodes, local number - 1): each ghost takes its owner's value.
void exchange_ghosts(const Part& part, std::vector<double>& values);

// VALUES: each owned node adds what the parts holding it as a ghost hold there, in
// increasing order of those parts (the same sum on every run); the ghosts are then 0.
void add_to_owners(const Part& part, std::vector<double>& values);

// The sum over every process of its first COUNT values (its owned nodes), the same on every
// process and on every run with the same processes: each sums its own in order, compensated,
// and all sum those partial sums in process order.
double global_sum(const std::vector<double>& values, size_t count);

double global_max(double value);
double global_min(double value);
// True when CONDITION holds on every process.
bool on_every_process(bool condition);

}  // namespace tarn::parallel
