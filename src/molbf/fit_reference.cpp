// Reference errors of a molecule in its full primitive fit basis.
//
// The best fit of a density with projections v onto functions of metric A is
// c = A^-1 v with error e = const - v^T A^-1 v / 2; the constant is dropped,
// so these values are what the contracted fits are compared with. The
// polarisation columns count with 1/6 (1/3 per field direction, times 1/2).
// The accumulated blocks feed the generalised eigenproblem that gives the
// initial contracted functions.
//
// Tests: tests/molbf/fit_reference_test.cpp (dense inverse, explicit block
// averages).
#include "molbf/fit_reference.hpp"

#include <cmath>
#include <vector>

#include "molbf/function_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

void mdf_DJm(double* errors, double** const* P, double** const* S, const double* const* C0, const double* A,
             const double* V, double w, double w1, const int32_t* elements, const int32_t* L, const int32_t* const* n,
             int natoms) {
  std::vector<const int32_t*> na(static_cast<size_t>(natoms > 0 ? natoms : 1));
  std::vector<int32_t> La(na.size());
  int64_t nf = 0;
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    La[static_cast<size_t>(a)] = L[z];
    na[static_cast<size_t>(a)] = n[z];
    for (int l = 0; l <= L[z]; ++l) nf += int64_t{2 * l + 1} * n[z][l];
  }
  const int m = static_cast<int>(nf);
  const int64_t np = nf * (nf + 1) / 2;
  double* work = arena_alloc<double>(np + nf * nf + nf + 4 * nf + 4 * nf + 1);
  double* Ap = work;
  double* U = Ap + np;
  double* lam = U + nf * nf;
  double* X = lam + nf;  // A^-1 V, 4 columns
  double* t = X + 4 * nf;
  for (int64_t i = 0; i < np; ++i) Ap[i] = A[i];
  diagm(Ap, U, lam, m);
  // X = U |lambda|^-1 U^T V column by column.
  for (int q = 0; q < 4; ++q) {
    const double* vq = V + q * nf;
    for (int k = 0; k < m; ++k) {
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += U[k * nf + i] * vq[i];
      t[k] = s / std::fabs(lam[k]);
    }
    double* xq = X + q * nf;
    for (int i = 0; i < m; ++i) {
      double s = 0.0;
      for (int k = 0; k < m; ++k) s += U[k * nf + i] * t[k];
      xq[i] = s;
    }
  }
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i < m; ++i) e[q] += V[q * nf + i] * X[q * nf + i];
  errors[0] = 0.5 * e[0];
  errors[1] = (e[1] + e[2] + e[3]) / 6.0;
  if (P != nullptr) {
    if (C0 != nullptr) {
      int64_t at = 0;
      for (int a = 0; a < natoms; ++a) {
        const int z = elements[a];
        for (int l = 0; l <= L[z]; ++l) {
          if (l == 0)
            for (int k = 0; k < n[z][0]; ++k) X[at + k] -= C0[z][k];
          at += int64_t{2 * l + 1} * n[z][l];
        }
      }
    }
    const double f = std::sqrt(w1 / 3.0);
    for (int64_t i = nf; i < 4 * nf; ++i) X[i] *= f;
    double* M = Ap;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = 0.0;
        for (int q = 0; q < 4; ++q) s += X[q * nf + i] * X[q * nf + j];
        M[packed_index(int64_t{i}, int64_t{j})] = s;
      }
    mbf_addln(P, M, na.data(), La.data(), elements, natoms, w);
  }
  if (S != nullptr) mbf_addln(S, A, na.data(), La.data(), elements, natoms, w);
  arena_free(work);
}

}  // namespace qv
