// Masked Fock powers: how far the powers of F, the terms of polynomial
// density expansions, reach over the molecule when each product is cut back
// to the atom pairs within the distance d0 (switching over d1).
// Tests: tests/decks/model_energies/orbital_bench_rows.py (masked and plain powers against
// products by hand, 1 and 2 processes).
#include "models/qm/orbital_models/fock_powers.hpp"

#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_t_Dn_test(const double* F, const double* xyz, const int32_t* offsets, const double* penalty,
                  const double* distance, int No, int natoms, int mode) {
  (void)penalty;
  const int N = offsets[natoms];
  const int64_t nn = packed_size(N);
  const double d0 = distance[0], d1 = distance[1];
  if (master) {
    std::printf("\n\n No = %d  N = %d\n", No, N);
    std::printf(" r = %10.6lf,%9.6lf\n", d0, d1);
  }
  std::vector<double> A(F, F + nn), W(nn, 1.0), z(packed_size(natoms)), C(int64_t{N} * N), e(N);
  diagonalize(A.data(), C.data(), e.data(), N);
  if (master) {
    std::printf("e:\n");
    prmat(e.data(), 1, N, 0);
    std::printf("C:\n");
    prmat(C.data(), N, N, 0);
    double E0 = 0.0;
    for (int i = 0; i < No; ++i) E0 += e[i];
    std::printf(" E0 = %15.8lf\n", E0);
    if (d0 > 0) {
      qm_n3_O1(z.data(), xyz, nullptr, natoms, d0, d1);
      std::printf("z:\n");
      prmat(z.data(), natoms, 0, 0);
      qm_n3_sO(W.data(), z.data(), offsets, 1, natoms);
    }
    std::fflush(stdout);
  }
  if (mode == 0) qm_t_Dn_test0(F, W.data(), N, 8);
}

void qm_t_Dn_test0(const double* F, const double* W, int N, int K) {
  if (K < 2) return;
  const int64_t nn = packed_size(N);
  std::vector<double> T;
  if (master) T.assign(F, F + nn);
  std::vector<double> next(master ? nn : 0);
  for (int i = 1; i <= K; ++i) {
    if (master) {
      for (int64_t p = 0; p < nn; ++p) T[p] *= W[p];
      std::printf("F(%d):\n", i);
      prmat(T.data(), N, 0, 0);
      std::fflush(stdout);
    }
    if (i < K) {
      multiply(T.data(), F, next.data(), N, N, N, 0.5, 0.0, kStorePacked, kStorePacked, kStorePacked);
      multiply(F, T.data(), next.data(), N, N, N, 0.5, 1.0, kStorePacked, kStorePacked, kStorePacked);
      if (master) T.swap(next);
    }
  }
}

}  // namespace qv
