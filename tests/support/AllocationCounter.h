// Counts the allocations made through the global operator new while counting is on.
// Include in exactly one source file of a test program: it replaces operator new there.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace tarn::test {
inline std::atomic<bool> counting_allocations{false};
inline std::atomic<long> allocations{0};

// Allocations made while f runs.
template <class F>
long allocations_during(F&& f) {
  const long before = allocations.load();
  counting_allocations = true;
  f();
  counting_allocations = false;
  return allocations.load() - before;
}
}  // namespace tarn::test

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (tarn::test::counting_allocations.load(std::memory_order_relaxed))
    tarn::test::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
