// Per-l block eigenproblems of the atomic function sets.
//
// A x = e S x is solved as (X A X) y = e y with X = S^(-1/2), x = X y; the
// natural functions of a density block D solve (S D S) x = n S x. Group
// rotations keep the span of each group (core, occupied, virtual) and only
// turn the functions inside it. Tested in
// tests/molbf/block_diagonalisation_test.cpp.
#include "molbf/block_diagonalisation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/process.hpp"
#include "runtime/arena.hpp"
#include "molbf/atomic_orthonormal.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/function_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using Dense = std::vector<double>;  // k x k, (i, j) at i + k j

Dense unpacked(const double* P, int k, double scale) {
  Dense F(static_cast<size_t>(k) * k);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) F[i + static_cast<size_t>(k) * j] = P[packed_index(i, j)] * scale;
  return F;
}

Dense product(const Dense& X, const Dense& Y, int k) {
  Dense Z(static_cast<size_t>(k) * k, 0.0);
  for (int j = 0; j < k; ++j)
    for (int q = 0; q < k; ++q)
      for (int i = 0; i < k; ++i) Z[i + static_cast<size_t>(k) * j] += X[i + static_cast<size_t>(k) * q] * Y[q + static_cast<size_t>(k) * j];
  return Z;
}

// Eigenpairs of the symmetric full k x k matrix F, ascending.
void eigen(const Dense& F, int k, Dense& V, std::vector<double>& w) {
  std::vector<double> P(static_cast<size_t>(packed_size(k)));
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j) P[static_cast<size_t>(packed_index(i, j))] = F[i + static_cast<size_t>(k) * j];
  V.assign(static_cast<size_t>(k) * k, 0.0);
  w.assign(static_cast<size_t>(k), 0.0);
  if (k > 0) diagm(P.data(), V.data(), w.data(), k);
}

void generalised(double* Cb, double* e, const double* Ab, const double* Sb, int k, double scale, int order) {
  std::vector<double> Sp(static_cast<size_t>(packed_size(k)));
  for (size_t i = 0; i < Sp.size(); ++i) Sp[i] = Sb[i] * scale;
  std::vector<double> Xp(Sp.size());
  mbf_invsqrt(Xp.data(), Sp.data(), k, false, "mbf_cdiag");
  const Dense X = unpacked(Xp.data(), k, 1.0);
  Dense Af = unpacked(Ab, k, scale);
  if (order == 1) {
    const Dense Sf = unpacked(Sp.data(), k, 1.0);
    Af = product(Sf, product(Af, Sf, k), k);
  }
  Dense V;
  std::vector<double> w;
  eigen(product(X, product(Af, X, k), k), k, V, w);
  const Dense Xv = product(X, V, k);
  for (int j = 0; j < k; ++j) {
    const int src = order == 1 ? k - 1 - j : j;
    const double* x = Xv.data() + static_cast<size_t>(k) * src;
    double big = 0.0;
    for (int q = 0; q < k; ++q)
      if (std::fabs(x[q]) > std::fabs(big)) big = x[q];
    const double sign = order == 1 && big < 0.0 ? -1.0 : 1.0;
    for (int q = 0; q < k; ++q) Cb[static_cast<size_t>(j) * k + q] = sign * x[q];
    if (e != nullptr) e[j] = w[static_cast<size_t>(src)];
  }
}

// Rows [r0, r0 + g) of the square block turned until the reference is
// diagonal on them.
void rotate_group(double* Cb, double* e, const Dense& Ac, int k, int r0, int g) {
  if (g <= 0) return;
  Dense G(static_cast<size_t>(g) * g);
  for (int i = 0; i < g; ++i)
    for (int j = 0; j < g; ++j) G[i + static_cast<size_t>(g) * j] = Ac[(r0 + i) + static_cast<size_t>(k) * (r0 + j)];
  Dense V;
  std::vector<double> w;
  eigen(G, g, V, w);
  std::vector<double> old(Cb + static_cast<size_t>(r0) * k, Cb + static_cast<size_t>(r0 + g) * k);
  for (int j = 0; j < g; ++j) {
    for (int q = 0; q < k; ++q) {
      double sum = 0.0;
      for (int i = 0; i < g; ++i) sum += V[i + static_cast<size_t>(g) * j] * old[static_cast<size_t>(i) * k + q];
      Cb[static_cast<size_t>(r0 + j) * k + q] = sum;
    }
    if (e != nullptr) e[r0 + j] = w[static_cast<size_t>(j)];
  }
}

}  // namespace

void mbf_cdiag(double** const* C, double** const* eps, double** const* A, double** const* S,
               const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* const* v,
               const int32_t* L, const double* W, int rows, int core, int order) {
  for (int r = 0; r < rows; ++r) {
    if (L[r] < 0) continue;
    const double scale = W != nullptr ? 1.0 / W[r] : 1.0;
    for (int l = 0; l <= L[r]; ++l) {
      const int k = n[r][l];
      if (k == 0) continue;
      double* e = eps != nullptr ? eps[r][l] : nullptr;
      if (S != nullptr && c == nullptr) {
        generalised(C[r][l], e, A[r][l], S[r][l], k, scale, order);
        continue;
      }
      // The reference in the current functions: C A C^T.
      const Dense Af = unpacked(A[r][l], k, scale);
      Dense Ac(static_cast<size_t>(k) * k, 0.0);
      const double* Cb = C[r][l];
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
          double sum = 0.0;
          for (int p = 0; p < k; ++p)
            for (int q = 0; q < k; ++q)
              sum += Cb[static_cast<size_t>(i) * k + p] * Af[p + static_cast<size_t>(k) * q] * Cb[static_cast<size_t>(j) * k + q];
          Ac[i + static_cast<size_t>(k) * j] = sum;
        }
      std::vector<int> groups;
      if (core != 0) {
        groups.push_back(c[r][l]);
        groups.push_back(o[r][l]);
      } else {
        groups.push_back(c[r][l] + o[r][l]);
      }
      if (v != nullptr) groups.push_back(v[r][l]);
      int used = 0;
      for (int g : groups) used += g;
      if (used > k) stopf("mbf_cdiag: row %d, l = %d: %d grouped functions of %d", r + 1, l, used, k);
      groups.push_back(k - used);
      int r0 = 0;
      for (int g : groups) {
        rotate_group(C[r][l], e, Ac, k, r0, std::min(g, k - r0));
        r0 += g;
        if (r0 >= k) break;
      }
    }
  }
}

void mbf_c1d(double** const* C, double** const* eps, const double* D, const double* S, const int32_t* const* n,
             const int32_t* L, int natoms) {
  double*** Dt = arena_alloc<double**>(natoms > 0 ? 2 * natoms : 1);
  double*** St = Dt + natoms;
  double** pointers = nullptr;
  double** unused = nullptr;
  mbf_clmem(Dt, &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(St, &unused, n, L, natoms, kMbfPacked);
  mbf_addln(Dt, D, n, L, nullptr, natoms, 1.0);
  mbf_addln(St, S, n, L, nullptr, natoms, 1.0);
  mbf_cdiag(C, eps, Dt, St, n, nullptr, nullptr, nullptr, L, nullptr, natoms, 0, 1);
  arena_free(Dt);
}

}  // namespace qv
