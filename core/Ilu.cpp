// Incomplete LU and BiCGStab over the symmetric pattern.
#include "Ilu.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Rout.h"
#include "Threads.h"

namespace tarn {

// Right-looking, in place: when row i is reached every update from the rows above it has
// been made; its column of L is divided by the pivot, and each pair of its entries j < m
// updates entries (j, m) and (m, j) where the pattern holds them (no fill-in).
int ilu0(int NN, Array1<const int> TOPOL, Array1<const int> JA, Array1<const double> AU,
         Array1<const double> AL, Array1<double> FU, Array1<double> FL) {
  const int NTERM = NN > 0 ? TOPOL(NN + 1) - 1 : 0;
  for (int p = 1; p <= NTERM; ++p) {
    FU(p) = AU(p);
    FL(p) = AL(p);
  }
  int replaced = 0;
  for (int i = 1; i <= NN; ++i) {
    const int kd = TOPOL(i), ke = TOPOL(i + 1) - 1;
    if (ke < kd) continue;  // a row without entries has no pivot
    if (!(FU(kd) != 0.0) || !std::isfinite(FU(kd))) {
      FU(kd) = 1.0;
      ++replaced;
    }
    const double piv = FU(kd);
    for (int k = kd + 1; k <= ke; ++k) FL(k) /= piv;
    for (int k = kd + 1; k <= ke; ++k) {
      const int j = JA(k);
      const double lji = FL(k), uij = FU(k);
      FU(TOPOL(j)) -= lji * uij;
      int e = TOPOL(j) + 1, q = k + 1;
      const int em = TOPOL(j + 1);
      while (e < em && q <= ke) {
        if (JA(e) < JA(q)) {
          ++e;
        } else if (JA(e) > JA(q)) {
          ++q;
        } else {
          FU(e) -= lji * FU(q);
          FL(e) -= FL(q) * uij;
          ++e;
          ++q;
        }
      }
    }
  }
  return replaced;
}

void ilu0_pack(const ProductPlan& P, Array1<const int> TOPOL, Array1<const double> FU,
               Array1<const double> FL) {
  size_t at = 0;
  for (size_t r = 0; r < P.forward_order.size(); ++r) {
    const int i = P.forward_order[r];
    for (int t = P.lower_start[i - 1]; t < P.lower_start[i]; ++t)
      P.fwd_val[at++] = FL(P.lower_pos[t - 1]);
    P.fwd_diag[r] = 1.0;  // L has a unit diagonal
  }
  at = 0;
  for (size_t r = 0; r < P.bwd_row.size(); ++r) {
    const int i = P.bwd_row[r];
    for (int k = TOPOL(i + 1) - 1; k > TOPOL(i); --k) P.bwd_val[at++] = FU(k);
    P.bwd_diag[r] = FU(TOPOL(i));
  }
}

void full_product(const ProductPlan& P, int NN, Array1<const int> TOPOL, Array1<const int> JA,
                  Array1<const double> AU, Array1<const double> AL, Array1<double> Y,
                  Array1<const double> X) {
  parallel_for(NN, [&](int64_t b, int64_t end) {
    for (int i = static_cast<int>(b) + 1; i <= end; ++i) {
      double S = 0.0;
      for (int t = P.lower_start[i - 1]; t < P.lower_start[i]; ++t)
        S += AL(P.lower_pos[t - 1]) * X(P.lower_row[t - 1]);
      const int kd = TOPOL(i), ke = TOPOL(i + 1) - 1;
      for (int k = kd; k <= ke; ++k) S += AU(k) * X(JA(k));
      Y(i) = S;
    }
  });
}

void KrylovWork::size_for(int NN) {
  const size_t n = NN > 0 ? static_cast<size_t>(NN) : 1;
  for (std::vector<double>* w : {&r, &rhat, &p, &v, &s, &t, &phat, &shat}) w->assign(n, 0.0);
  partial.reserve(4 * (n / 4096 + 1));
}

namespace {

constexpr int MAXIT = 200;
constexpr double TOL = 1e-12;
constexpr int64_t CHUNK = 4096;  // entries of one partial sum

// Loops over 1..NN whose body F(i, sums) may add into the NSUMS running sums: each chunk
// of CHUNK entries is summed in its order, on whichever thread takes it, and the chunks'
// sums are added in their order, so the sums are the same at any thread count. The
// chunks run in parallel when the loop is long enough to share out.
template <int NSUMS, class F>
std::array<double, NSUMS> chunked(int NN, std::vector<double>& partial, F&& f) {
  const int64_t chunks = (NN + CHUNK - 1) / CHUNK;
  partial.assign(static_cast<size_t>(chunks * NSUMS), 0.0);
  parallel_for(
      chunks,
      [&](int64_t b, int64_t e) {
        for (int64_t c = b; c < e; ++c) {
          std::array<double, NSUMS> sums{};
          const int64_t last = std::min<int64_t>(NN, (c + 1) * CHUNK);
          for (int64_t i = c * CHUNK + 1; i <= last; ++i) f(i, sums.data());
          for (int k = 0; k < NSUMS; ++k)
            partial[static_cast<size_t>(c * NSUMS + k)] = sums[static_cast<size_t>(k)];
        }
      },
      NN >= run_min_parallel() ? 1 : chunks + 1);
  std::array<double, NSUMS> total{};
  for (int64_t c = 0; c < chunks; ++c)
    for (int k = 0; k < NSUMS; ++k)
      total[static_cast<size_t>(k)] += partial[static_cast<size_t>(c * NSUMS + k)];
  return total;
}

Array1<double> view(std::vector<double>& v) {
  return Array1<double>(v.data(), static_cast<int64_t>(v.size()));
}

}  // namespace

// Preconditioned BiCGStab (van der Vorst), the residual kept by recurrence; a breakdown
// (a zero inner product) starts again from the true residual of the iterate in hand. The
// vector updates carry the inner products and the convergence test that follow them.
int BICGSTAB(const ProductPlan& PLAN, int NN, Array1<const int> TOPOL, Array1<const int> JA,
             Array1<const double> AU, Array1<const double> AL, Array1<const double> FU,
             Array1<const double> FL, Array1<double> X, Array1<const double> B, KrylovWork& W,
             LineSink& CON, const SolveTolerance& STOP) {
  auto r = view(W.r), rhat = view(W.rhat), p = view(W.p), v = view(W.v), s = view(W.s),
       t = view(W.t);
  auto phat = view(W.phat), shat = view(W.shat);
  // residuals not yet within 1e-12, and not yet within their row's bound; the sum of
  // those of the rows counted
  const double* row = STOP.row;
  const unsigned char* left_out = STOP.left_out;
  const auto add = [row, left_out](int64_t i, double x, double* S) {
    S[0] += std::fabs(x) <= TOL ? 0.0 : 1.0;
    if (!row) return;
    S[1] += std::fabs(x) <= row[i - 1] ? 0.0 : 1.0;
    S[2] += left_out && left_out[i - 1] ? 0.0 : x;
  };
  // every residual within 1e-12, or within its row's bound with the sum within its own
  // (a sum that is not a number is not)
  const auto done = [&](const double* S) {
    return S[0] == 0 || (row && S[1] == 0 && std::fabs(S[2]) <= STOP.sum);
  };
  double rho1 = 0;
  bool converged = false;
  auto restart = [&] {
    full_product(PLAN, NN, TOPOL, JA, AU, AL, r, X);
    const auto sums = chunked<4>(NN, W.partial, [&](int64_t i, double* S) {
      r(i) = B(i) - r(i);
      rhat(i) = r(i);
      p(i) = v(i) = 0.0;
      S[0] += rhat(i) * r(i);
      add(i, r(i), S + 1);
    });
    rho1 = sums[0];
    converged = done(sums.data() + 1);
  };
  ilu0_pack(PLAN, TOPOL, FU, FL);  // the factor in the sweeps' order, for every pass
  restart();
  int ITER = 0;
  double rho = 1, alpha = 1, omega = 1;
  int restarts = 0;
  while (!converged && ITER < MAXIT) {
    ++ITER;
    if (rho1 == 0.0 || !std::isfinite(rho1)) {
      if (++restarts > 3) break;
      restart();
      rho = alpha = omega = 1;
      continue;
    }
    const double beta = (rho1 / rho) * (alpha / omega);
    chunked<0>(NN, W.partial,
               [&](int64_t i, double*) { p(i) = r(i) + beta * (p(i) - omega * v(i)); });
    packed_sweeps(PLAN, phat, p);
    full_product(PLAN, NN, TOPOL, JA, AU, AL, v, phat);
    const double den =
        chunked<1>(NN, W.partial, [&](int64_t i, double* S) { S[0] += rhat(i) * v(i); })[0];
    if (den == 0.0 || !std::isfinite(den)) {
      if (++restarts > 3) break;
      restart();
      rho = alpha = omega = 1;
      continue;
    }
    alpha = rho1 / den;
    const auto s_over = chunked<3>(NN, W.partial, [&](int64_t i, double* S) {
      s(i) = r(i) - alpha * v(i);
      add(i, s(i), S);
    });
    if (done(s_over.data())) {
      chunked<0>(NN, W.partial, [&](int64_t i, double*) {
        X(i) += alpha * phat(i);
        r(i) = s(i);
      });
      converged = true;
      break;
    }
    packed_sweeps(PLAN, shat, s);
    full_product(PLAN, NN, TOPOL, JA, AU, AL, t, shat);
    const auto tts = chunked<2>(NN, W.partial, [&](int64_t i, double* S) {
      S[0] += t(i) * t(i);
      S[1] += t(i) * s(i);
    });
    omega = tts[0] > 0 ? tts[1] / tts[0] : 0.0;
    rho = rho1;
    const auto next = chunked<4>(NN, W.partial, [&](int64_t i, double* S) {
      X(i) += alpha * phat(i) + omega * shat(i);
      r(i) = s(i) - omega * t(i);
      S[0] += rhat(i) * r(i);
      add(i, r(i), S + 1);
    });
    rho1 = next[0];
    converged = done(next.data() + 1);
    if (!converged && (omega == 0.0 || !std::isfinite(omega))) {
      if (++restarts > 3) break;
      restart();
      rho = alpha = omega = 1;
    }
  }
  if (!converged) {
    double S = 0.0;
    for (int i = 0; i < NN; ++i) S += W.r[static_cast<size_t>(i)] * W.r[static_cast<size_t>(i)];
    solver_message(CON, ITER, NN > 0 ? std::sqrt(S / NN) : 0.0);
  }
  return ITER;
}

}  // namespace tarn
