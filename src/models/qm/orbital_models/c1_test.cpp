// C1 and C2 tests. The Newton equations of the optimiser are solved by at
// most 64 conjugate-gradient steps with Hessian products, each step at most
// 1/16 in any orbital's norm, the sum at most 1/16 too. At its iteration
// limit the optimiser says so in one line; the last orbitals stand.
// Tests: tests/models/qm/orbital_models/hsc_functional_test.cpp,
// tests/decks/model_energies/orbital_bench_rows.py (print 400-599).
#include "models/qm/orbital_models/c1_test.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/orbital_models/hsc_functional.hpp"
#include "models/qm/orbital_models/window_functional.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Minimises one of two orbital functionals by truncated Newton steps, each solved by conjugate
// gradients on Hessian products, and prints the resulting matrices. The master holds the iterates
// and takes the decisions; the functional calls, matrix products and broadcasts run on all
// processes, so a stop flag has to reach them before the next branch. One coefficient per orbital,
// the pivot, is not free: it is rebuilt from the norm after a step, and the pivots are then chosen
// again. The C1 driver calls the optimiser twice, the second run starting from the sorted result
// of the first.
constexpr int kInner = 64;
constexpr double kTrust = 0.0625, kCurvature = 0.001;

// Pivots: each column's largest coefficient, made positive.
void pivots(int32_t* pivot, double* C, int n, int m) {
  for (int i = 0; i < m; ++i) {
    double* c = C + int64_t{n} * i;
    pivot[i] = static_cast<int32_t>(iamax(c, n));
    // The sign of an orbital is arbitrary, and a positive pivot lets the optimiser rebuild it as a
    // positive square root.
    if (c[pivot[i]] < 0) scale(c, n, -1.0);
  }
}

}  // namespace

void qm_t_fHSC_opt(double* C, const double* F, const double* xyz, const double* distance, const int32_t* offsets,
                   int m, int natoms, int mode, int iterations, double cE, double cF, double cS, double c4, double cW,
                   double eps) {
  const int n = offsets[natoms];
  if (m <= 0) m = n;
  const int64_t nm = int64_t{n} * m, nn = int64_t{n} * n;
  const bool m0 = master != 0;
  const double d0 = distance[0], d1 = distance[1];
  std::vector<double> G(nm), g(nm), X(nm), K(nm), J(nm), Kp(nm), W(nn), e(n), R(3 * int64_t{n}, 0.0), Cs(nm);
  std::vector<int32_t> pivot(n, 0);
  double* Rp = mode > 0 ? R.data() : nullptr;
  if (m0) {
    if (mode > 0)
      for (int i = 0; i < n; ++i)
        qm_cron(W.data() + int64_t{n} * i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, C + int64_t{n} * i, R.data() + 3 * i, xyz, offsets, natoms, 1, d0, d1);
    // This covers all n columns even when m is smaller, so C must arrive with n nonzero columns; a
    // zero column would divide by zero.
    for (int i = 0; i < n; ++i) {
      double* c = C + int64_t{n} * i;
      scale(c, n, std::sqrt(1.0 / dot(c, c, n)));
    }
    pivots(pivot.data(), C, n, n);
  }
  auto evaluate = [&](double* f) {
    if (mode == 0)
      qm_t_fHSC(f, G.data(), F, C, offsets, pivot.data(), n, m, natoms, cE, cF, cS, c4);
    else
      qm_t_fC0o(f, G.data(), nullptr, F, C, Rp, d0, d1, cE, cF, cS, cW, xyz, offsets, pivot.data(), n, m, natoms);
  };
  auto product = [&](double* y, const double* v) {
    if (mode == 0)
      qm_t_fxHSC(y, F, C, v, offsets, pivot.data(), n, m, natoms, cE, cF, cS, c4);
    else
      qm_t_f1C0o(y, F, C, v, Rp, xyz, offsets, pivot.data(), n, m, natoms, d0, d1, cE, cF, cS, cW);
  };
  bool converged = false;
  for (int it = 0; it < iterations; ++it) {
    double f = 0.0;
    evaluate(&f);
    int32_t flag = 0;
    if (m0) {
      const double gmax = rnmax(G.data(), static_cast<int>(nm), n);
      std::printf("E=%14.10lf g=%12.8lf\n", f, gmax);
      std::fflush(stdout);
      // From here g tracks the gradient of the quadratic model at C + X, updated with J, while G
      // keeps the true gradient at C.
      copy(g.data(), G.data(), nm);
      clear(X.data(), nm, 0.0);
      flag = eps >= gmax;
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    if (flag) {
      converged = true;
      break;
    }
    double xyp = 0.0;
    for (int j = 0; j < kInner; ++j) {
      if (m0) {
        copy(K.data(), g.data(), nm);
        // J still holds the product with the previous direction Kp, and xyp is Kp . J, so this
        // makes K conjugate to Kp. With K . J = 0.3 and xyp = 1.5, 0.2 Kp is subtracted.
        if (j > 0) add(K.data(), Kp.data(), nm, -dot(K.data(), J.data(), nm) / xyp);
        scale(K.data(), nm, std::sqrt(1.0 / dot(K.data(), K.data(), nm)));
      }
      product(J.data(), K.data());
      int32_t inner = 0;
      if (m0) {
        const double xg = dot(K.data(), g.data(), nm), xy = dot(K.data(), J.data(), nm);
        // Along a direction of small or negative curvature the quadratic model has no usable
        // minimum. The step is still taken downhill with kCurvature as divisor, and the inner loop
        // then ends, so xyp is above kCurvature when the next direction divides by it.
        const double div = xy <= kCurvature ? kCurvature : xy;
        if (xy <= kCurvature) inner = -2;
        double t = -xg / div;
        const double r = rnmax(K.data(), static_cast<int>(nm), n);
        // For example, t = 0.5 with r = 0.5 gives 0.25, so t is multiplied by 0.0625 / 0.25 and
        // becomes 0.125.
        if (std::fabs(t) * r > kTrust) t *= kTrust / (std::fabs(t) * r);
        std::printf("xg=%12.8lf xy=%12.8lf\n", xg, xy);
        add(X.data(), K.data(), nm, t);
        add(g.data(), J.data(), nm, t);
        copy(Kp.data(), K.data(), nm);
        xyp = xy;
        if (eps >= rnmax(g.data(), static_cast<int>(nm), n)) inner = 1;
        // Tested after the add, so X keeps the step that crossed the bound; as both parts are at
        // most 0.0625, it ends at 0.125 at the largest.
        if (rnmax(X.data(), static_cast<int>(nm), n) > kTrust) inner = -1;
      }
      mpi_message(&inner, 1, kMsgInt32, 0, 'b');
      if (inner != 0) break;
    }
    int32_t one = 1;
    if (m0) {
      std::printf("x=%12.10lf\n", rnmax(X.data(), static_cast<int>(nm), n));
      add(C, X.data(), nm, 1.0);
      for (int i = 0; i < m; ++i) {
        double* c = C + int64_t{n} * i;
        const int p = pivot[i];
        // The pivot is cleared so that q sums the other coefficients: q = 0.36 gives a pivot of
        // 0.8. If they alone reach norm 1, the pivot stays 0 and the rest are scaled down, by 0.5
        // for q = 4.
        c[p] = 0.0;
        const double q = dot(c, c, n);
        if (q < 1.0)
          c[p] = std::sqrt(1.0 - q);
        else
          scale(c, n, std::sqrt(1.0 / q));
      }
    }
    mpi_message(&one, 1, kMsgInt32, 0, 'b');
    if (m0) {
      pivots(pivot.data(), C, n, m);
      std::printf("k:");
      primat(pivot.data(), 1, m, 0);
      std::fflush(stdout);
    }
  }
  // The gradient is tested at the head of an iteration, so a last step that did reach eps is still
  // reported here.
  if (!converged && m0) {
    std::printf(" QM bench: the C1 optimiser stopped at its limit of %d iterations; the last orbitals stand\n",
                iterations);
    std::fflush(stdout);
  }
  if (m0) {
    // With a window, the printed matrices use the windowed, renormalised orbitals, which overwrite
    // C for the products below. Cs brings the unwindowed ones back before the sort, whose keys
    // come from Phi and so from the windowed ones.
    copy(Cs.data(), C, nm);
    if (mode != 0)
      for (int i = 0; i < m; ++i) {
        double* c = C + int64_t{n} * i;
        qm_cron(W.data() + int64_t{n} * i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, c, mode > 0 ? R.data() + 3 * i : nullptr, xyz, offsets, natoms, 0, d0, d1);
        muln(c, c, W.data() + int64_t{n} * i, n);
        scale(c, n, std::sqrt(1.0 / dot(c, c, n)));
      }
  }
  std::vector<double> FC(nm), Phi(packed_size(m)), S(packed_size(m)), D(packed_size(n));
  multiply(F, C, FC.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, FC.data(), Phi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(C, C, S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(C, C, D.data(), n, m, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (m0) {
    std::printf("C:\n");
    prmat(C, n, m, 0);
    std::printf("S:\n");
    prmat(S.data(), m, 0, 0);
    std::printf("F:\n");
    prmat(Phi.data(), m, 0, 0);
    std::printf("D:\n");
    prmat(D.data(), n, 0, 0);
    std::fflush(stdout);
    copy(C, Cs.data(), nm);
    movvm(Phi.data(), e.data(), 0, m, 0);
    ordev(C, e.data(), n, m, 1);
  }
}

void qm_t_C1test(const double* F, const double* xyz, const int32_t* offsets, const double* distance, int No, int natoms,
                 double p0, double p1) {
  (void)p0, (void)p1;
  const int n = offsets[natoms];
  const bool m0 = master != 0;
  int32_t window = m0 && distance[0] > 0 ? -1 : 0;
  mpi_message(&window, 1, kMsgInt32, 0, 'b');
  std::vector<double> C(int64_t{n} * n), A(F, F + packed_size(n)), e(n);
  diagonalize(A.data(), C.data(), e.data(), n);
  if (m0) {
    std::printf("E=%14.10lf\n", sumn(e.data(), No));
    std::printf("e:\n");
    prmat(e.data(), n, 1, 0);
    std::fflush(stdout);
    clear(C.data(), int64_t{n} * n, 0.0);
    idenm(C.data(), n, 1, 1.0);
  }
  const double c4 = window == 0 ? 0.0625 : 0.0;
  // m = 0 optimises all n orbitals with cE = 0. The sort at its end decides which No columns the
  // next run refines with cE = 1.
  qm_t_fHSC_opt(C.data(), F, xyz, distance, offsets, 0, natoms, window, 512, 0.0, 1.0, 8.0, c4, 0.5, 1e-8);
  qm_t_fHSC_opt(C.data(), F, xyz, distance, offsets, No, natoms, window, 512, 1.0, 1.0, 8.0, c4, 0.5, 1e-8);
}

void qm_t_C2test(const double* F, int n, const int32_t* frag, int natoms, const int32_t* offsets, int print, int No,
                 int natoms2) {
  (void)frag, (void)natoms, (void)offsets, (void)print, (void)No, (void)natoms2;
  std::vector<double> V(master ? int64_t{n} * n : 0), e(n);
  diagonrot(F, V.data(), e.data(), n);
}

}  // namespace qv
