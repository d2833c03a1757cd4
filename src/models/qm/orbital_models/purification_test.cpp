// D test and canonical purification. The purification starts from
//   D = (lambda / N) (fn I - F) + (Ne / N) I,  fn = tr F / N,
// lambda = min(Ne / (fmax - fn), (N - Ne) / (fn - fmin)) from Gershgorin
// bounds, and iterates with c = tr(D^2 - D^3) / tr(D - D^2):
//   c <= 1/2: D = ((1 - 2c) D + (1 + c) D^2 - D^3) / (1 - c),
//   c >  1/2: D = ((1 + c) D^2 - D^3) / c,
// each result cut back to the mask; the monitored value is the energy of the
// McWeeny-purified matrix plus wQ times the idempotency error.
// Tests: tests/models/qm/orbital_models/purification_test.cpp (the exact
// projector without a mask, the diagonal-block identity),
// tests/decks/model_energies/orbital_bench_rows.py (the modes of the D test).
#include "models/qm/orbital_models/purification_test.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "models/qm/orbital_models/lagrangian_density.hpp"
#include "models/qm/orbital_models/local_domains.hpp"
#include "models/qm/orbital_models/sparse_orbitals.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Builds a density matrix from F by trace-conserving polynomial iteration under an elementwise
// mask, then prints or reworks it according to a mode. The driver diagonalises F for a reference
// energy, makes the mask and atom-pair list on the master, runs the purification and hands the
// resulting D to the routines of the mode. Packed matrices are worked on by the master, while the
// multiplies and diagonalisations are collective and so stand outside the master blocks.
constexpr int kPasses = 32;

void mask(double* D, const double* W, int64_t nn) {
  if (!W) return;
  for (int64_t p = 0; p < nn; ++p) D[p] *= W[p];
}

}  // namespace

void qm_t_D0test(double* D, const double* F, const double* W, int N, int Ne, double E0, double wQ) {
  const int64_t nn = packed_size(N);
  std::vector<double> D2(master ? nn : 0), D3(master ? nn : 0);
  if (master) {
    const double fmin = annmin(F, N), fmax = annmax(F, N), fn = trace1(F, N, 0) / N;
    std::printf("fm=%13.10lf /%13.10lf fn=%13.10lf\n", fmin, fmax, fn);
    // The two bounds keep the starting eigenvalues within 0 and 1: the first stops the one at fmax
    // from going below 0, the second the one at fmin from passing 1. With N = 4, Ne = 1, fn = 0
    // and limits -2 and 2, lambda is min(0.5, 1.5) = 0.5, and the ends map to 0.5 and 0.
    const double lambda = std::min(Ne / (fmax - fn), (N - Ne) / (fn - fmin));
    copy(D, F, nn);
    scale(D, nn, -lambda / N);
    // The shift brings the trace to Ne, as -lambda fn + lambda fn + Ne. The mask that follows
    // preserves it only if its diagonal is one.
    idenm(D, N, 0, (lambda * fn + Ne) / N);
    mask(D, W, nn);
  }
  double Uprev = 0.0;
  for (int i = 0; i < kPasses; ++i) {
    multiply(D, D, D2.data(), N, N, N, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
    multiply(D, D2.data(), D3.data(), N, N, N, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
    int32_t stop = 0;
    double t1 = 0.0, t2 = 0.0, t3 = 0.0, U = 0.0;
    if (master) {
      t1 = trace1(D, N, 0);
      t2 = trace1(D2.data(), N, 0);
      t3 = trace1(D3.data(), N, 0);
      const double t4 = trace(D2.data(), D2.data(), N, kStorePacked, kStorePacked);
      // Energy of 3 D^2 - 2 D^3. That matrix is only monitored, never stored in D.
      const double E = 3.0 * trace(F, D2.data(), N, kStorePacked, kStorePacked) -
                       2.0 * trace(F, D3.data(), N, kStorePacked, kStorePacked);
      // tr((D^2 - D)^2) expanded, with tr D^4 taken as the trace of D^2 times itself; it vanishes
      // for a projector.
      const double Q = t4 + t2 - 2.0 * t3;
      U = E + wQ * Q;
      std::printf("it=%2d:\n", i);
      std::printf("dN=%14.10lf\n", 3.0 * t2 - 2.0 * t3 - Ne);
      if (E0 != 0.0) {
        std::printf("dE=%14.10lf\n", E - E0);
        std::printf("Q =%14.10lf\n", Q);
        std::printf("dU=%14.10lf\n", U - E0);
      } else {
        std::printf("E=%15.10lf\n", E);
        std::printf("Q =%14.10lf\n", Q);
      }
      std::fflush(stdout);
      // The first pass has no earlier value to compare with. On a stop D is not updated again, so
      // it stays the matrix whose U was just computed.
      stop = i > 0 && U >= Uprev;
    }
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    if (stop) break;
    if (master) {
      // This c makes both updates conserve the trace, and the switch at 1/2 keeps the divisor at
      // 0.5 or more. Eigenvalues 0.8 and 0.2 give c = 0.16 / 0.32 = 0.5 and move to 0.896 and
      // 0.104, still summing to 1.
      const double c = (t2 - t3) / (t1 - t2);
      if (c <= 0.5) {
        for (int64_t p = 0; p < nn; ++p) D[p] = ((1.0 - 2.0 * c) * D[p] + (1.0 + c) * D2[p] - D3[p]) / (1.0 - c);
      } else {
        for (int64_t p = 0; p < nn; ++p) D[p] = ((1.0 + c) * D2[p] - D3[p]) / c;
      }
      std::printf("c=%13.10lf\n", c);
      mask(D, W, nn);
      Uprev = U;
    }
  }
}

void qm_t_testDD(const double* D, const int32_t* offsets, int natoms) {
  const int N = offsets[natoms];
  // Starts as a copy of D because the multiply adds -D D to it; on other processes it is empty and
  // D is not read.
  std::vector<double> R(D, D + (master ? packed_size(N) : 0));
  multiply(D, D, R.data(), N, N, N, -1.0, 1.0, kStorePacked, kStorePacked, kStorePacked);
  if (master) {
    std::printf("\n\nD - DD:\n");
    prnmat(R.data(), offsets, offsets, N, 0, 5);
    std::fflush(stdout);
  }
}

void qm_t_testDo(const double* D, const int32_t* offsets, int No, int natoms) {
  const int N = offsets[natoms];
  std::vector<double> A(D, D + (master ? packed_size(N) : 0)), V(master ? int64_t{N} * N : 0), o(N);
  diagonalize(A.data(), V.data(), o.data(), N);
  if (master) {
    ordev(V.data(), o.data(), N, N, -1);
    // Cuts the printout after column No: for N = 10 and No = 4 the groups are columns 0 to 3 and 4
    // to 9.
    const int32_t cols[3] = {0, No, N};
    std::printf("\n\no:\n");
    prnmat(o.data(), nullptr, cols, 1, N, 5);
    std::printf("C:\n");
    prnmat(V.data(), offsets, cols, N, N, 5);
    std::fflush(stdout);
  }
}

void qm_t_Dtest0ii(double* D, const int32_t* offsets, int natoms) {
  const int N = offsets[natoms];
  for (int i = 0; i < natoms; ++i) {
    const int n = offsets[i + 1] - offsets[i], o = offsets[i];
    std::vector<double> B(int64_t{n} * n), X(int64_t{N} * n), S(packed_size(n)), V(int64_t{n} * n), q(n),
        T(int64_t{n} * n), G(packed_size(n)), r(n);
    submat(D, B.data(), N, N, kStorePacked, o, o, n, n, 1);
    submat(D, X.data(), N, N, kStorePacked, 0, o, N, n, 1);
    // Clearing the atom's own rows leaves the coupling to the other atoms, so (D^2)_ii = B^2 + X^T
    // X. Only diagonal blocks are written back, so the order of the atoms does not affect the
    // result.
    for (int k = 0; k < n; ++k) clear(X.data() + int64_t{N} * k + o, n, 0.0);
    mulmm(X.data(), X.data(), S.data(), n, N, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    jacdiag(S.data(), V.data(), q.data(), n, 0);
    mulmm(B.data(), V.data(), T.data(), n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(V.data(), T.data(), G.data(), n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    for (int j = 0; j < n; ++j) {
      // Solves p^2 + q = p as p = 1/2 + r. For q = 0.09 the root is 0.4 and p is 0.9 or 0.1,
      // whichever side of 1/2 the present diagonal G_jj lies on. Above q = 1/4 there is no real
      // solution and p is set to 1/2, where the mismatch is smallest.
      const double root = q[j] < 0.25 ? std::sqrt(0.25 - q[j]) : 0.0;
      r[j] = G[packed_size(j) + j] < 0.5 ? -root : root;
    }
    std::printf("q(%d)\n", i + 1);
    prmat(q.data(), 1, n, 5);
    std::printf("C(%d)\n", i + 1);
    prmat(V.data(), n, n, 5);
    std::printf("p(%d)\n", i + 1);
    prmat(r.data(), 1, n, 5);
    std::printf("D(%d)\n", i + 1);
    prmat(G.data(), n, 0, 5);
    // B = V diag(1/2 + r) V^T
    copy(T.data(), V.data(), int64_t{n} * n);
    for (int j = 0; j < n; ++j) scale(T.data() + int64_t{n} * j, n, 0.5 + r[j]);
    mulmm(T.data(), V.data(), B.data(), n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
    submat(D, B.data(), N, N, kStorePacked, o, o, n, n, 0);
  }
  std::fflush(stdout);
}

void qm_t_Dtest(const double* F, const double* xyz, const int32_t* offsets, int No, int natoms, int mode, double d0,
                double d1, double p0, double p1) {
  (void)p0, (void)p1;
  const int N = offsets[natoms];
  const int64_t nn = packed_size(N);
  // F is copied on every process, so it must be readable on all of them, not just the master.
  std::vector<double> D(F, F + nn), W(nn, 0.0), C(int64_t{N} * N), e(N);
  std::vector<int32_t> offset(natoms + 1, 0);
  int32_t* list = nullptr;
  diagonalize(D.data(), C.data(), e.data(), N);
  double E0 = 0.0;
  if (master) {
    for (int i = 0; i < No; ++i) E0 += e[i];
    std::printf("\nD test\n");
    std::printf("E0=%16.10lf\n", E0);
    std::printf("emin=%13.10lf emax=%13.10lf\n", e[0], e[N - 1]);
    std::fflush(stdout);
    qm_n3_O1(W.data(), xyz, offsets, natoms, d0 - d1, 0.0);
    double kept = 0.0;
    for (double w : W) kept += w;
    std::printf(" s=%8.6lf\n", kept / nn);
    // Called twice: with a null list it supplies the length for the allocation, then it fills the
    // list.
    const int32_t total = qm_n3_ijDtest(nullptr, offset.data(), offsets, W.data(), natoms, 0.0);
    list = arena_alloc<int32_t>(total);
    qm_n3_ijDtest(list, offset.data(), offsets, W.data(), natoms, 0.0);
    std::printf("Nrr=%d\n", total);
    mi_print(list, offset.data(), natoms, natoms);
    std::fflush(stdout);
  }
  if (mode == 51) {
    qm_t_testDC(C.data(), e.data(), D.data(), F, W.data(), offsets, 1e-8, N, No, natoms);
    // The purification starts again from F, so whatever the call before left in D is overwritten.
    qm_t_D0test(D.data(), F, W.data(), N, No, E0, 1.0);
  } else {
    qm_t_D0test(D.data(), F, W.data(), N, No, E0, 1.0);
    if (mode == 1) {
      if (master) {
        std::printf("\nD:\n");
        prnmat(D.data(), offsets, offsets, N, 0, 5);
      }
      qm_t_testDD(D.data(), offsets, natoms);
      qm_t_testDo(D.data(), offsets, No, natoms);
    } else if (mode == 3) {
      if (master) {
        qm_t_Dtest0ii(D.data(), offsets, natoms);
        // Replacing the diagonal blocks does not conserve the trace, hence the print of its
        // deviation from No.
        std::printf("dN = %11.8lf\n", trace1(D.data(), N, 0) - No);
      }
      qm_t_testDD(D.data(), offsets, natoms);
    } else if (mode == 5) {
      if (master) qm_t_testDCoK(D.data(), offsets, list, offset.data(), natoms, 0.95);
    } else if (mode == 10) {
      qm_t_testDCBU(D.data(), F, W.data(), N, No, 0, 0);
    } else if (mode == 11) {
      qm_t_testDCBU(D.data(), F, W.data(), N, No, 16, 8);
      if (master) {
        std::printf("\nD:\n");
        prnmat(D.data(), offsets, offsets, N, 0, 5);
      }
      qm_t_testDo(D.data(), offsets, No, natoms);
    }
  }
  if (master) arena_free(list);
  std::fflush(stdout);
}

}  // namespace qv
