// Light 1-based array views over model storage, first index fastest.
// Bounds are checked only in checking builds (TARN_BOUNDS_CHECK).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <type_traits>

namespace tarn {

[[noreturn]] inline void array_bounds_fault(const char* what, int64_t i, int64_t n) {
  std::fprintf(stderr, "array index out of range: %s index %lld, extent %lld\n", what,
               static_cast<long long>(i), static_cast<long long>(n));
  std::abort();
}

// 1-based view of n values. A view built from a literal list or a size owns its
// storage (shared by copies), so tests can write Array1<int> JA{1, 2, 2}.
template <class T>
class Array1 {
 public:
  Array1() = default;
  Array1(T* data, int64_t n) : p_(data), n_(n) {}
  Array1(std::initializer_list<T> v)
      : own_(new T[v.size()]()), p_(own_.get()), n_(static_cast<int64_t>(v.size())) {
    int64_t k = 0;
    for (const T& x : v) p_[k++] = x;
  }
  explicit Array1(int64_t n) : own_(new T[n > 0 ? n : 1]()), p_(own_.get()), n_(n) {}
  // A read-only view of a writable one: Array1<const double> from Array1<double>.
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  Array1(const Array1<U>& o) : own_(o.owner()), p_(o.data()), n_(o.size()) {}

  T& operator()(int64_t i) const {
#ifdef TARN_BOUNDS_CHECK
    if (i < 1 || i > n_) array_bounds_fault("Array1", i, n_);
#endif
    return p_[i - 1];
  }
  int64_t size() const { return n_; }
  T* data() const { return p_; }
  const std::shared_ptr<T[]>& owner() const { return own_; }
  // View of entries first .. first+n-1 (1-based).
  Array1 slice(int64_t first, int64_t n) const { return Array1(p_ + (first - 1), n); }

 private:
  std::shared_ptr<T[]> own_;
  T* p_ = nullptr;
  int64_t n_ = 0;
};

// 1-based view of n1 x n2 values, first index fastest: A(i, j) is entry (i-1) + (j-1)*n1.
template <class T>
class Array2 {
 public:
  Array2() = default;
  Array2(T* data, int64_t n1, int64_t n2) : p_(data), n1_(n1), n2_(n2) {}
  Array2(int64_t n1, int64_t n2)
      : own_(new T[n1 * n2 > 0 ? n1 * n2 : 1]()), p_(own_.get()), n1_(n1), n2_(n2) {}
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  Array2(const Array2<U>& o) : own_(o.owner()), p_(o.data()), n1_(o.extent1()), n2_(o.extent2()) {}
  // Columns given as literal lists: Array2<int> T{{1,2,3,1,0},{2,4,3,1,0}}.
  Array2(std::initializer_list<std::initializer_list<T>> cols) {
    n2_ = static_cast<int64_t>(cols.size());
    n1_ = n2_ ? static_cast<int64_t>(cols.begin()->size()) : 0;
    own_.reset(new T[n1_ * n2_ > 0 ? n1_ * n2_ : 1]());
    p_ = own_.get();
    int64_t j = 0;
    for (const auto& c : cols) {
      int64_t i = 0;
      for (const T& x : c) {
        if (i < n1_) p_[i + j * n1_] = x;
        ++i;
      }
      ++j;
    }
  }

  T& operator()(int64_t i, int64_t j) const {
#ifdef TARN_BOUNDS_CHECK
    if (i < 1 || i > n1_) array_bounds_fault("Array2 first", i, n1_);
    if (j < 1 || j > n2_) array_bounds_fault("Array2 second", j, n2_);
#endif
    return p_[(i - 1) + (j - 1) * n1_];
  }
  int64_t extent1() const { return n1_; }
  int64_t extent2() const { return n2_; }
  T* data() const { return p_; }
  const std::shared_ptr<T[]>& owner() const { return own_; }

 private:
  std::shared_ptr<T[]> own_;
  T* p_ = nullptr;
  int64_t n1_ = 0;
  int64_t n2_ = 0;
};

}  // namespace tarn
