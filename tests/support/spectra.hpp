// Symmetric matrices with prescribed eigenvalues, A = Q diag(lambda) Q^T, and
// the two measures of an eigen-decomposition: |V^T V - 1| and the scaled
// residual. The eigenvalues are the independent reference: the eigenvalues
// of the rounded A differ from lambda by about n eps |A|.
//
// Q = H_12 ... H_1 S P, with S the discrete sine transform of order n
// (S(i, j) = sqrt(2 / (n + 1)) sin(pi (i + 1) (j + 1) / (n + 1)), symmetric
// and orthogonal), P a random signed permutation and H_r random Householder
// reflections: dense, every eigenvector spread over all components.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "numlib/numerics/mulmm.hpp"

namespace qv_test {

struct Spectrum {
  std::string name;
  std::vector<double> lambda;  // ascending
};

// The spectra the eigen-solver must resolve to working precision, for order
// n >= 40: exact zeros of multiplicity 6 (a singular overlap, rigid-body
// modes); six values between 1e-8 and 6e-8 beside values of order 1 (an
// overlap near linear dependence); tight clusters (groups of 8 values 1e-13
// apart, and one 5-fold value); a geometric spread over 1e-6 .. 1e6; and all
// of these at once.
inline std::vector<Spectrum> hard_spectra(int n, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Spectrum> out;
  auto sorted = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  std::vector<double> zeros(n);
  for (int k = 0; k < n; ++k) zeros[k] = k < 6 ? 0.0 : 0.5 + 2.5 * u(gen);
  out.push_back({"six exact zeros", sorted(zeros)});
  std::vector<double> small(n);
  for (int k = 0; k < n; ++k) small[k] = k < 6 ? (k + 1) * 1e-8 : 0.5 + 4.5 * u(gen);
  out.push_back({"six values near 1e-8", sorted(small)});
  std::vector<double> tight(n);
  for (int k = 0; k < n; ++k) tight[k] = k < 5 ? 1.5 : -2.0 + 0.5 * (k / 8) + 1e-13 * (k % 8);
  out.push_back({"tight clusters", sorted(tight)});
  std::vector<double> spread(n);
  for (int k = 0; k < n; ++k) spread[k] = std::pow(10.0, -6.0 + 12.0 * k / (n - 1));
  out.push_back({"spread 1e-6 .. 1e6", spread});
  std::vector<double> all(n);
  for (int k = 0; k < n; ++k) {
    if (k < 6)
      all[k] = 0.0;
    else if (k < 12)
      all[k] = (k - 5) * 1e-8;
    else if (k < 20)
      all[k] = 1.0 + 1e-13 * (k - 12);
    else
      all[k] = (u(gen) < 0.2 ? -1.0 : 1.0) * std::pow(10.0, -6.0 + 12.0 * u(gen));
  }
  out.push_back({"all at once", sorted(all)});
  return out;
}

// Q (n x n, column j at Q + j n) as described at the top.
inline std::vector<double> random_orthogonal(int n, uint64_t seed) {
  const int64_t nn = n;
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<int> perm(n);
  for (int j = 0; j < n; ++j) perm[j] = j;
  std::shuffle(perm.begin(), perm.end(), gen);
  std::vector<double> Q(nn * nn);
  const double c = std::sqrt(2.0 / (n + 1.0));
  for (int64_t j = 0; j < nn; ++j) {
    const double sign = g(gen) < 0.0 ? -1.0 : 1.0;
    const int64_t p = perm[j] + 1;
    for (int64_t i = 0; i < nn; ++i)
      Q[i + j * nn] = sign * c * std::sin(std::numbers::pi * double((i + 1) * p % (2 * (nn + 1))) / (n + 1.0));
  }
  std::vector<double> v(n);
  for (int r = 0; r < 12; ++r) {
    double vv = 0.0;
    for (auto& x : v) {
      x = g(gen);
      vv += x * x;
    }
    for (auto& x : v) x *= std::sqrt(2.0 / vv);
    for (int64_t j = 0; j < nn; ++j) {
      double s = 0.0;
      for (int64_t i = 0; i < nn; ++i) s += v[i] * Q[i + j * nn];
      for (int64_t i = 0; i < nn; ++i) Q[i + j * nn] -= s * v[i];
    }
  }
  return Q;
}

// A = Q diag(lambda) Q^T, packed (row k = A(k, 0 .. k) from k (k + 1) / 2).
inline std::vector<double> prescribed_matrix(const std::vector<double>& lambda, uint64_t seed) {
  const int n = static_cast<int>(lambda.size());
  const int64_t nn = n;
  const std::vector<double> Q = random_orthogonal(n, seed);
  std::vector<double> QL(nn * nn), A(nn * (nn + 1) / 2);
  for (int64_t j = 0; j < nn; ++j)
    for (int64_t i = 0; i < nn; ++i) QL[i + j * nn] = Q[i + j * nn] * lambda[j];
  qv::mulmm(QL.data(), Q.data(), A.data(), n, n, n, 1.0, 0.0, 1, -1, 0);
  return A;
}

struct EigenErrors {
  double orth;   // max |V^T V - 1| over the elements
  double resid;  // max_k |A v_k - w_k v_k| / |A| (2-norms, |A| = max |w_k|)
};

inline EigenErrors eigen_errors(const double* A, const double* V, const double* w, int n) {
  const int64_t nn = n;
  std::vector<double> F(nn * nn), G(nn * (nn + 1) / 2), R(nn * nn);
  for (int64_t i = 0; i < nn; ++i)
    for (int64_t j = 0; j <= i; ++j) F[i + j * nn] = F[j + i * nn] = A[i * (i + 1) / 2 + j];
  qv::mulmm(V, V, G.data(), n, n, n, 1.0, 0.0, -1, 1, 0);
  qv::mulmm(F.data(), V, R.data(), n, n, n, 1.0, 0.0, 1, 1, 1);
  EigenErrors err{0.0, 0.0};
  double norm = 1e-300;
  for (int64_t k = 0; k < nn; ++k) norm = std::max(norm, std::fabs(w[k]));
  for (int64_t k = 0; k < nn; ++k) {
    for (int64_t i = 0; i <= k; ++i) err.orth = std::max(err.orth, std::fabs(G[k * (k + 1) / 2 + i] - (i == k)));
    double r2 = 0.0;
    for (int64_t i = 0; i < nn; ++i) {
      const double r = R[i + k * nn] - w[k] * V[i + k * nn];
      r2 += r * r;
    }
    err.resid = std::max(err.resid, std::sqrt(r2) / norm);
  }
  return err;
}

}  // namespace qv_test
