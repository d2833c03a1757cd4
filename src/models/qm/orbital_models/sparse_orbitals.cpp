// Sparsity-constrained orbitals: F + U with U only on the excluded packed
// positions; Newton passes on U for g(U) = D(U) at those positions = 0 with
// the first-order density response as Jacobian. The occupied set is kept
// continuous by taking the orbitals with the largest weight in the previous
// occupied space.
// Tests: tests/models/qm/orbital_models/sparse_orbitals_test.cpp (the
// response against differences of densities), tests/decks/model_energies/orbital_bench_rows.py.
#include "models/qm/orbital_models/sparse_orbitals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/population_localisation.hpp"

namespace qv {
namespace {

constexpr int kPasses = 64;
constexpr double kRadius = 0.03125;
constexpr double kFloor = 1e-16;  // smallest squared response eigenvalue

// New orbital j = old orbital perm[j], with its energy and weight.
void permute(double* C, double* e, double* s, const std::vector<int>& perm, int N) {
  // Copies are needed because columns are overwritten while others are still to be read; perm = 2,
  // 0, 1 makes old orbital 2 the new first one.
  std::vector<double> C0(C, C + int64_t{N} * N), e0(e, e + N), s0(s, s + N);
  for (int j = 0; j < N; ++j) {
    copy(C + int64_t{N} * j, C0.data() + int64_t{N} * perm[j], N);
    e[j] = e0[perm[j]];
    s[j] = s0[perm[j]];
  }
}

// A row of n values after the title; the title alone for n = 0 (prmat would
// read a packed row of one).
void print_row(const char* title, const double* v, int n) {
  std::printf("%s", title);
  if (n > 0)
    prmat(v, 1, n, 8);
  else
    std::printf("\n");
}

}  // namespace

void qm_t_testDHC(double* R, const double* C, const double* e, const int32_t* positions, int L, int N, int No) {
  std::vector<int32_t> rc(2 * int64_t{L});
  for (int k = 0; k < L; ++k) {
    const int64_t p = positions[k];
    // Inverts p = r (r + 1) / 2 + c. The 0.5 under the root keeps the first element of a row clear
    // of rounding: p = 4 gives 2.42, so r = 2, c = 1; p = 6 gives 3.04, so r = 3, c = 0.
    const int64_t r = static_cast<int64_t>(std::sqrt(2.0 * p + 0.5) - 0.5);
    const int64_t c = p - packed_size(r);
    if (c > r) stopf("i>j\n");
    rc[2 * k] = static_cast<int32_t>(r);
    rc[2 * k + 1] = static_cast<int32_t>(c);
  }
  // Cleared before the early return, so without occupied orbitals, virtual orbitals or positions
  // the response is zero.
  clear(R, packed_size(L), 0.0);
  if (No <= 0 || No >= N || L <= 0) return;
  std::vector<double> u(L), f(L);
  for (int m = 0; m < No; ++m)
    for (int a = No; a < N; ++a) {
      const double* Cm = C + int64_t{N} * m;
      const double* Ca = C + int64_t{N} * a;
      // The gap must not be zero. It can be positive, because qm_t_testDC picks the occupied
      // orbitals by weight and not by energy.
      const double d = e[m] - e[a];
      for (int k = 0; k < L; ++k) {
        const int r = rc[2 * k], c = rc[2 * k + 1];
        // For a position off the diagonal, u is both the occupied-virtual element of a unit change
        // there and the change of D there when a mixes into m. R is therefore the sum of u u^T /
        // d, symmetric, and one triangle is enough.
        u[k] = Ca[c] * Cm[r] + Ca[r] * Cm[c];
        f[k] = u[k] / d;
      }
      for (int k = 0; k < L; ++k)
        for (int l = 0; l <= k; ++l) R[packed_size(k) + l] += f[k] * u[l];
    }
}

void qm_t_testDC(double* C, const double* e, double* D, const double* F, const double* W, const int32_t* offsets,
                 double thr, int N, int No, int natoms) {
  (void)e;
  const int64_t nn = packed_size(N);
  int32_t* list = nullptr;
  int32_t L = 0;
  if (master) {
    L = qm_n3_kDtest(&list, W, 0, static_cast<int>(nn), 0.0);
    std::printf("NN=%6d\nL =%6d\n", static_cast<int>(nn), L);
  }
  // The other processes size their vectors and join diagonalize with L, so it is sent first; list
  // is filled on the master alone.
  mpi_message(&L, 1, kMsgInt32, 0, 'b');
  const bool m0 = master != 0;
  std::vector<double> x(L, 0.0), g(L), gt(L), s(L), sw(L), h(L), R(m0 ? packed_size(L) : 0), V(m0 ? int64_t{L} * L : 0);
  std::vector<double> A(m0 ? nn : 0), en(N), Cref(m0 ? int64_t{N} * N : 0), S(m0 ? int64_t{No} * N : 0), w(N);
  double E0 = 0.0;
  int32_t stop = 0;
  for (int it = 0; it < kPasses; ++it) {
    if (m0) {
      clear(A.data(), nn, 0.0);
      // x is zero in the first pass, so that pass diagonalises F itself and gives the
      // unconstrained reference E0.
      for (int k = 0; k < L; ++k) A[list[k]] = x[k];
      std::printf("U:\n");
      prnmat(A.data(), offsets, offsets, N, 0, 5);
      add(A.data(), F, nn, 1.0);
    }
    diagonalize(A.data(), C, en.data(), N);
    if (it == 0) {
      multiply(C, C, D, N, No, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
      if (m0) {
        for (int i = 0; i < No; ++i) E0 += en[i];
        copy(Cref.data(), C, int64_t{N} * N);
      }
    } else {
      multiply(Cref.data(), C, S.data(), No, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      if (m0) {
        // w[j] is the squared length of orbital j inside the previous occupied space, from 0 to 1.
        for (int j = 0; j < N; ++j) w[j] = dot(S.data() + int64_t{No} * j, S.data() + int64_t{No} * j, No);
        std::vector<int> perm(N);
        std::iota(perm.begin(), perm.end(), 0);
        // The No largest weights become occupied, then each group is ordered by energy. With No =
        // 2 and w = 0.9, 0.1, 0.95 in ascending energy, old orbitals 0 and 2 are occupied and 1 is
        // virtual. This must precede the product for D, which takes the first No columns.
        std::stable_sort(perm.begin(), perm.end(), [&](int p, int q) { return w[p] > w[q]; });
        std::stable_sort(perm.begin(), perm.begin() + No, [&](int p, int q) { return en[p] < en[q]; });
        std::stable_sort(perm.begin() + No, perm.end(), [&](int p, int q) { return en[p] < en[q]; });
        permute(C, en.data(), w.data(), perm, N);
      }
      multiply(C, C, D, N, No, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
      if (m0) {
        copy(Cref.data(), C, int64_t{N} * N);
        std::printf("s:\n");
        prmat(w.data(), 1, N, 5);
      }
    }
    if (m0) {
      std::printf("e:\n");
      prmat(en.data(), 1, N, 5);
      std::printf("C:\n");
      prnmat(C, offsets, nullptr, N, N, 5);
      std::printf("D:\n");
      prnmat(D, offsets, offsets, N, 0, 5);
      // Residual and response both change sign, so the Newton step they define is the same.
      for (int k = 0; k < L; ++k) g[k] = -D[list[k]];
      qm_t_testDHC(R.data(), C, en.data(), list, L, N, No);
      scale(R.data(), R.size(), -1.0);
    }
    diagonalize(R.data(), V.data(), h.data(), L);
    double gmax = 0.0, smax = 0.0;
    if (m0) {
      mulmv(V.data(), g.data(), gt.data(), L, L, -1, 1.0, 0.0);
      print_row("h:", h.data(), L);
      print_row("g:", gt.data(), L);
      for (int k = 0; k < L; ++k) {
        // The Newton component -g / h equals -(h g) / h^2, whose curvature is not negative
        // whatever the sign of h: g = 0.002, h = -0.5 give 0.004 both ways. The floor bounds the
        // quotient along nearly singular directions.
        gt[k] *= h[k];
        h[k] = std::fmax(h[k] * h[k], kFloor);
      }
      if (L > 0) rmstep(s.data(), sw.data(), gt.data(), h.data(), V.data(), nullptr, kRadius, L, L, 1);
      gmax = absmax(g.data(), L);
      smax = absmax(s.data(), L);
      std::printf("it=%2d: g=%13.10lf d=%13.10lf\n", it, gmax, smax);
      std::fflush(stdout);
    }
    // stop was set at the end of the previous pass, after its step was added. The extra pass
    // rebuilds C and D for that last U, and the break discards the newest step.
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    if (stop) break;
    if (m0) {
      add(x.data(), s.data(), L, 1.0);
      stop = gmax <= thr;
    }
  }
  std::vector<double> T(m0 ? int64_t{N} * N : 0);
  // F is used here without U, so the diagonal holds the energies of the constrained orbitals in
  // the real Fock matrix, and dE is the price of the constraint.
  multiply(F, C, T.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, T.data(), A.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    double dE = -E0;
    for (int i = 0; i < No; ++i) dE += A[packed_size(i) + i];
    std::printf(" dE = %13.8lf\n", dE);
    std::printf("F:\n");
    prmat(A.data(), N, 0, 5);
    // The occupied and virtual blocks go through separate calls, so the two spaces are not mixed.
    // C changes, so its Fock matrix is formed again below.
    localize(C, C, offsets, N, No, natoms);
    localize(C + int64_t{N} * No, C + int64_t{N} * No, offsets, N, N - No, natoms);
  }
  multiply(F, C, T.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, T.data(), A.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    std::printf("F:\n");
    prmat(A.data(), N, 0, 5);
    std::printf("C:\n");
    prnmat(C, offsets, nullptr, N, N, 5);
    std::fflush(stdout);
    arena_free(list);
  }
}

}  // namespace qv
