// Start orbitals of the scalar four-component Kohn-Sham SCF: the no-pair
// (upper) half of the one-electron Dirac problem with kinetic balance,
// F' = [X_L H_LL X_L, X_L H_LS X_S; X_S H_LS^T X_L, X_S H_SS X_S] in the
// symmetric orthonormal large/small basis X = S^-1/2 of each block, with
// C_L = X_L U_L, C_S = X_S U_S. The SCF renormalises its start itself.
// Test: tests/decks/dft/dft4_checks.py (the scalar SCF from it reaches the non-
// relativistic limit).
#include "dft/ks4/scalar_four_start.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "dft/ks4/records.hpp"
#include "dft/ks4/scalar_four_build.hpp"
#include "dft/ks4/scalar_four_scf.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

// Element (i, j) of a packed symmetric matrix.
double at_packed(const Vec& P, int i, int j) { return i <= j ? P[packed_size(j) + i] : P[packed_size(i) + j]; }

// X A Y (n x n each; X, Y packed symmetric, A full column-major).
Vec sandwich(const Vec& X, const Vec& A, const Vec& Y, int n) {
  Vec T(int64_t{n} * n, 0.0), R(int64_t{n} * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) {
      const double y = at_packed(Y, k, j);
      for (int i = 0; i < n; ++i) T[i + int64_t{n} * j] += A[i + int64_t{n} * k] * y;
    }
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) {
      const double t = T[k + int64_t{n} * j];
      for (int i = 0; i < n; ++i) R[i + int64_t{n} * j] += at_packed(X, i, k) * t;
    }
  return R;
}

Vec full(const double* P, int n) {
  Vec A(int64_t{n} * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) A[i + int64_t{n} * j] = i <= j ? P[packed_size(j) + i] : P[packed_size(i) + j];
  return A;
}

}  // namespace

void scf4_start(const rec::ScfSettings& scf, const FunctionalDescriptor& functional) {
  const int32_t n = scf.nbf, restricted = scf.restricted, na = scf.na, nb = scf.nb;
  if (master) {
    // The orbital files hold one coefficient block per orbital set (or
    // four-spinors): the separate large and small blocks of this model have
    // no form there, and no start reads them back.
    char path[rec::kNameBytes] = {};
    disk_read(rec::kScfSave, 0, path, sizeof path);
    path[sizeof path - 1] = '\0';
    if (path[0] != '\0')
      stopf(" theory DFT: \"$control save=%s\" keeps no scalar four-component orbitals (\"four\"=2 or 4); leave"
            " it out, or save four-spinors with \"four\"=3\n",
            path);
  }
  HDFs4a(scf, functional, 0, -1);
  const int64_t p = packed_size(n), nn = int64_t{n} * n, m = 2 * int64_t{n};
  Vec S(2 * p, 0.0), H(2 * p + nn, 0.0);
  if (master) {
    disk_read(ks4::kS, 0, S.data(), 8 * 2 * p);
    disk_read(ks4::kH0, 0, H.data(), 8 * (2 * p + nn));
  }
  Vec XL(S.begin(), S.begin() + p), XS(S.begin() + p, S.end());
  symorth(XL.data(), n);
  symorth(XS.data(), n);
  Vec F(packed_size(2 * n), 0.0), U(m * m, 0.0), w(m, 0.0);
  if (master) {
    const Vec LL = sandwich(XL, full(H.data(), n), XL, n), SS = sandwich(XS, full(H.data() + p, n), XS, n);
    const Vec LS = sandwich(XL, Vec(H.begin() + 2 * p, H.end()), XS, n);
    for (int j = 0; j < m; ++j)
      for (int i = 0; i <= j; ++i) {
        double v;
        if (j < n)
          v = LL[i + int64_t{n} * j];
        else if (i >= n)
          v = SS[(i - n) + int64_t{n} * (j - n)];
        else
          v = LS[i + int64_t{n} * (j - n)];
        F[packed_size(j) + i] = v;
      }
  }
  diagonalize(F.data(), U.data(), w.data(), static_cast<int>(m));
  if (!master) return;
  Vec C(2 * nn, 0.0);
  for (int k = 0; k < n; ++k) {
    const double* u = U.data() + (n + k) * m;
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < n; ++l) {
        C[i + int64_t{n} * k] += at_packed(XL, i, l) * u[l];
        C[nn + i + int64_t{n} * k] += at_packed(XS, i, l) * u[n + l];
      }
  }
  const bool closed = restricted != 0 && na == nb;
  for (int s = 0; s < (closed ? 1 : 2); ++s) {
    disk_write(s == 0 ? ks4::kCa : ks4::kCb, 0, C.data(), 8 * 2 * nn);
    disk_write(s == 0 ? ks4::kEa : ks4::kEb, 0, w.data() + n, 8 * int64_t{n});
  }
}

}  // namespace qv
