// The split orthogonalisation for a basis given as three blocks, entered by
// every process: the eigenvectors of S_oo and of M come from the collective
// eigen-solver and every product from the collective multiply, so a large
// basis divides its work over the group; the scalings and checks run on the
// master, which alone holds the matrices. The transformation is that of
// am_S12_1p: R = S_oo^-1/2 = (U |e|^-1/4)(U |e|^-1/4)^T, Y = R S_ov,
// P = S_vv - Y^T Y, d_k = P_kk^-1/2, M = D P D, X_vv = D M^-1/2,
// X_vo = -R Y X_vv. A linearly dependent basis stops with the same lines.
//
// Tests: tests/models/am/am_split_distributed_test.cpp (the blocks of
// am_S12_1p on one and two processes, a block large enough to divide).
#include <cmath>
#include <vector>

#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kSplitSingular = 1e-10;

// A^-1/2 (full n x n into out) of the packed A (master), collectively.
void inverse_root_collective(double* out, const double* A, int n, const char* what) {
  std::vector<double> Ap, U, e;
  if (master) {
    Ap.assign(A, A + packed_size(n));
    U.assign(static_cast<size_t>(n) * n, 0.0);
    e.assign(n, 0.0);
  }
  diagonalize(master ? Ap.data() : nullptr, master ? U.data() : nullptr, master ? e.data() : nullptr, n);
  if (master)
    for (int k = 0; k < n; ++k) {
      if (std::abs(e[k]) < kSplitSingular)
        stopf(" AM basis: eigenvalue %.3e of %s below 1e-10 in magnitude (linearly dependent functions)\n", e[k], what);
      const double s = 1.0 / std::sqrt(std::sqrt(std::abs(e[k])));
      for (int i = 0; i < n; ++i) U[i + static_cast<size_t>(n) * k] *= s;
    }
  multiply(master ? U.data() : nullptr, master ? U.data() : nullptr, out, n, n, n, 1.0, 0.0, kStoreFull,
           kStoreTransposed, kStoreFull);
}

}  // namespace

void am_S12(double* Xoo, double* Xvo, double* Xvv, const double* Soo, const double* Svo, const double* Svv, int no,
            int nv) {
  inverse_root_collective(Xoo, Soo, no, "S_oo");
  if (nv == 0) return;
  const size_t ov = static_cast<size_t>(no) * nv;
  std::vector<double> Y(master ? ov : 0), B(master ? ov : 0), P(master ? packed_size(nv) : 0), d(master ? nv : 0);
  multiply(Xoo, Svo, Y.data(), no, no, nv, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  if (master) P.assign(Svv, Svv + packed_size(nv));
  multiply(Y.data(), Y.data(), P.data(), nv, no, nv, -1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(Xoo, Y.data(), B.data(), no, no, nv, -1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    for (int k = 0; k < nv; ++k) {
      const double pkk = P[packed_index(k, k)];
      if (!(pkk > kSplitSingular * Svv[packed_index(k, k)]))
        stopf(" AM basis: v function %d has no norm left outside the o space (P_kk = %.3e)\n", k + 1, pkk);
    }
    s12m(P.data(), d.data(), nv);
  }
  inverse_root_collective(Xvv, P.data(), nv, "the projected v overlap");
  if (master)
    for (int k = 0; k < nv; ++k)
      for (int i = 0; i < nv; ++i) Xvv[i + static_cast<size_t>(nv) * k] *= d[i];
  multiply(B.data(), Xvv, Xvo, no, nv, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
}

}  // namespace qv
