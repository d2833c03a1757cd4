// Fock-diagonalisation orbital models. The uncoupled first-order orbitals
// are c_i' = sum over p != i of c_p (c_p' Fx c_i) / (e_i - e_p); in the
// densities the mixings inside the closed set cancel, so a closed orbital
// mixes with the open and virtual ones (weight 2) and an open one with the
// closed and virtual ones through Fx + Fsx. The band energy's second
// derivative is 2 sum (c_a' Fx_k c_i)(c_a' Fx_l c_i) / (e_i - e_a).
// Tests: tests/models/qm/single_process/fock_diagonal_models_test.cpp
// (central differences of the eigen-densities and of the band energy).
#include "models/qm/single_process/fock_diagonal_models.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

void diagonalise(Vec& T, double* C, double* e, int n) {
  jacdiag(T.data(), C, e, n, 0);
  ordev(C, e, n, n, 1);
}

// P += w c c' over orbitals first .. first + count.
void add_density(double* P, const double* C, int first, int count, int n, double w) {
  for (int p = first; p < first + count; ++p)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) P[packed_index(i, j)] += w * C[int64_t{p} * n + i] * C[int64_t{p} * n + j];
}

void restricted_densities(double* P, double* Ds, const double* C, int na, int nb, int n) {
  const int nc = std::min(na, nb), ns = std::abs(na - nb);
  std::fill_n(P, packed_size(n), 0.0);
  std::fill_n(Ds, packed_size(n), 0.0);
  add_density(P, C, 0, nc, n, 2.0);
  add_density(P, C, nc, ns, n, 1.0);
  add_density(Ds, C, nc, ns, n, 1.0);
}

// c_p' M c_q for packed M.
double sandwich(const double* M, const double* cp, const double* cq, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    double x = 0.0;
    for (int j = 0; j < n; ++j) x += M[packed_index(i, j)] * cq[j];
    s += cp[i] * x;
  }
  return s;
}

}  // namespace

void qm_EF_1p(double* C, double* e, double* P, double* Ds, const double* F, int na, int nb, int n) {
  Vec T(F, F + packed_size(n));
  diagonalise(T, C, e, n);
  restricted_densities(P, Ds, C, na, nb, n);
}

void qm_DH_1p(double* P, double* Ds, const double* F, double* C, double* e, int na, int nb, int n) {
  qm_EF_1p(C, e, P, Ds, F, na, nb, n);
}

void qm_EH_1p(double* E, double* C, double* e, double* P, double* Ds, const double* H, double sigma,
              const double* R, int na, int nb, int n, int restricted) {
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  if (restricted) {
    const int nc = std::min(na, nb), ns = std::abs(na - nb);
    Vec T(H, H + np);
    if (R) {
      add_density(T.data(), R, nc + ns, n - nc - ns, n, 2.0 * sigma);
      add_density(T.data(), R, nc, ns, n, sigma);
    }
    diagonalise(T, C, e, n);
    for (int p = 0; p < na; ++p) *E += e[p];
    for (int p = 0; p < nb; ++p) *E += e[p];
    restricted_densities(P, Ds, C, na, nb, n);
    return;
  }
  Vec Ta(H, H + np), Tb(H, H + np);
  if (R) {
    add_density(Ta.data(), R, na, n - na, n, sigma);
    add_density(Tb.data(), R + nn, nb, n - nb, n, sigma);
    diagonalise(Ta, C, e, n);
    diagonalise(Tb, C + nn, e + n, n);
  } else {
    diagonalise(Ta, C, e, n);
    std::copy_n(C, nn, C + nn);
    std::copy_n(e, n, e + n);
  }
  for (int p = 0; p < na; ++p) *E += e[p];
  for (int p = 0; p < nb; ++p) *E += e[n + p];
  Vec Da(np, 0.0), Db(np, 0.0);
  add_density(Da.data(), C, 0, na, n, 1.0);
  add_density(Db.data(), C + nn, 0, nb, n, 1.0);
  for (int64_t p = 0; p < np; ++p) P[p] = Da[p] + Db[p], Ds[p] = Da[p] - Db[p];
}

void qm_DxH_1p(double* Px, const double* Fx, const double* Fsx, const double* C, const double* e, int na, int nb,
               int n) {
  const int nc = std::min(na, nb), ns = std::abs(na - nb);
  const int64_t np = packed_size(n);
  std::fill_n(Px, np, 0.0);
  Vec T(n);
  auto add_pair = [&](const double* c) {  // Px += T c' + c T'
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) Px[packed_index(i, j)] += T[i] * c[j] + c[i] * T[j];
  };
  for (int i = 0; i < nc; ++i) {
    const double* ci = C + int64_t{i} * n;
    std::fill(T.begin(), T.end(), 0.0);
    for (int p = nc; p < n; ++p) {
      const double* cp = C + int64_t{p} * n;
      const double u = 2.0 * sandwich(Fx, cp, ci, n) / (e[p] - e[i]);
      for (int k = 0; k < n; ++k) T[k] -= u * cp[k];
    }
    add_pair(ci);
  }
  if (ns == 0) return;
  Vec G(Fx, Fx + np);
  for (int64_t p = 0; p < np; ++p) G[p] += Fsx[p];
  for (int t = nc; t < nc + ns; ++t) {
    const double* ct = C + int64_t{t} * n;
    std::fill(T.begin(), T.end(), 0.0);
    for (int a = nc + ns; a < n; ++a) {
      const double* ca = C + int64_t{a} * n;
      const double x = sandwich(G.data(), ca, ct, n) / (e[a] - e[t]);
      for (int k = 0; k < n; ++k) T[k] -= x * ca[k];
    }
    for (int i = 0; i < nc; ++i) {
      const double* ci = C + int64_t{i} * n;
      const double z = sandwich(G.data(), ct, ci, n) / (e[t] - e[i]);
      for (int k = 0; k < n; ++k) T[k] += z * ci[k];
    }
    add_pair(ct);
  }
}

void qm_ExxH_1p(double* Hxx, const double* Fx, const double* C, const double* e, int n, int no, int K) {
  const int nv = n - no;
  if (K <= 0 || no <= 0 || nv <= 0) return;
  const int64_t np = packed_size(n);
  Vec X(static_cast<size_t>(K) * no * nv), Y(X.size());
  for (int k = 0; k < K; ++k)
    for (int i = 0; i < no; ++i)
      for (int a = no; a < n; ++a) {
        const double y = sandwich(Fx + k * np, C + int64_t{a} * n, C + int64_t{i} * n, n);
        const int64_t q = (int64_t{k} * no + i) * nv + (a - no);
        Y[q] = y, X[q] = y / (e[a] - e[i]);
      }
  const int64_t ov = int64_t{no} * nv;
  for (int k = 0; k < K; ++k)
    for (int l = 0; l <= k; ++l) {
      double s = 0.0;
      for (int64_t q = 0; q < ov; ++q) s += X[k * ov + q] * Y[l * ov + q];
      Hxx[packed_index(k, l)] += -2.0 * s;
    }
}

}  // namespace qv
