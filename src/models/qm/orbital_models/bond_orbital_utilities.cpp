// Orbital-set utilities: energies c^T F c with the order they give, a report
// of populations, overlaps, the Fock matrix over the set and bond indices,
// and the coupling masks from the squared norms of atom blocks of F or C
// (a flag needs the squared norm strictly above x^2).
// Tests: tests/models/qm/orbital_models/bond_orbital_utilities_test.cpp.
#include "models/qm/orbital_models/bond_orbital_utilities.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Squared norm of the block of the packed F between atoms A and B.
double block_norm2(const double* F, const int32_t* offsets, int A, int B) {
  double s = 0.0;
  for (int mu = offsets[A]; mu < offsets[A + 1]; ++mu)
    for (int nu = offsets[B]; nu < offsets[B + 1]; ++nu) {
      const double f = F[packed_index(mu, nu)];
      s += f * f;
    }
  return s;
}

}  // namespace

void qm_t_F_ord(const double* F, double* C, double* e, int N, int m) {
  std::vector<double> T(master ? int64_t{N} * m : 0);
  multiply(F, C, T.data(), N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (!master) return;
  for (int k = 0; k < m; ++k) e[k] = dot(C + int64_t{N} * k, T.data() + int64_t{N} * k, N);
  ordev(C, e, N, m, 1);
}

void qm_t_ECb_print(const double* F, const double* C, const int32_t* offsets, int natoms, int m, int flag) {
  const int N = offsets[natoms];
  const bool m0 = master != 0;
  std::vector<double> P(m0 ? int64_t{natoms} * m : 0), S(m0 ? packed_size(m) : 0), T(m0 ? int64_t{N} * m : 0),
      W(m0 ? packed_size(m) : 0), D(m0 ? packed_size(N) : 0), B(m0 ? packed_size(natoms - 1) : 0);
  if (m0) {
    std::printf("C:\n");
    prmat(C, N, m, 0);
    qm_pop(P.data(), C, offsets, natoms, m);
    std::printf("p:\n");
    prmat(P.data(), natoms, m, 0);
  }
  multiply(C, C, S.data(), m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(F, C, T.data(), N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, T.data(), W.data(), m, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    std::printf("S:\n");
    prmat(S.data(), m, 0, 0);
    std::printf("F:\n");
    prmat(W.data(), m, 0, 0);
  }
  if (flag == 0) {
    multiply(C, C, D.data(), N, m, N, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  } else {
    std::vector<double> U(m0 ? int64_t{m} * m : 0), ev(m), Si(m0 ? packed_size(m) : 0), X(m0 ? int64_t{N} * m : 0);
    diagonalize(S.data(), U.data(), ev.data(), m);
    if (m0)
      for (int k = 0; k < m; ++k) scale(U.data() + int64_t{m} * k, m, 1.0 / std::sqrt(ev[k]));
    multiply(U.data(), U.data(), Si.data(), m, m, m, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    multiply(C, Si.data(), X.data(), N, m, m, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(X.data(), C, D.data(), N, m, N, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  }
  if (m0) {
    qm_bond(B.data(), D.data(), nullptr, offsets, natoms);
    std::printf("bond:\n");
    prmat(B.data(), natoms - 1, 0, 0);
    std::fflush(stdout);
  }
}

void qm_t_iF(int32_t* M, const double* F, const int32_t* offsets, int natoms, double x) {
  for (int A = 0; A < natoms; ++A)
    for (int B = 0; B <= A; ++B) {
      const int32_t flag = A == B || block_norm2(F, offsets, A, B) > x * x;
      for (int mu = offsets[A]; mu < offsets[A + 1]; ++mu) M[int64_t{mu} * natoms + B] = flag;
      if (A != B)
        for (int nu = offsets[B]; nu < offsets[B + 1]; ++nu) M[int64_t{nu} * natoms + A] = flag;
    }
}

void qm_t_sF(double* T, const double* F, const int32_t* offsets, int natoms, double x) {
  const int N = offsets[natoms];
  for (int A = 0; A < natoms; ++A)
    for (int B = 0; B <= A; ++B) {
      const double flag = A == B || block_norm2(F, offsets, A, B) > x * x ? 1.0 : 0.0;
      for (int mu = offsets[A]; mu < offsets[A + 1]; ++mu)
        for (int nu = offsets[B]; nu < offsets[B + 1]; ++nu) {
          T[int64_t{mu} * N + nu] = flag;
          T[int64_t{nu} * N + mu] = flag;
        }
    }
}

void qm_t_sC(double* T, const double* C, const int32_t* offsets, int natoms, int m, double x) {
  const int N = offsets[natoms];
  for (int k = 0; k < m; ++k)
    for (int A = 0; A < natoms; ++A) {
      const double* c = C + int64_t{N} * k + offsets[A];
      const int n = offsets[A + 1] - offsets[A];
      clear(T + int64_t{N} * k + offsets[A], n, dot(c, c, n) > x * x ? 1.0 : 0.0);
    }
}

}  // namespace qv
