// Checks of the a1 derivatives against central differences.
// Tests: tests/models/qm/density_models/a1_derivative_checks_test.cpp.
#include "models/qm/density_models/a1_derivative_checks.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_energy_kernels.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/block_printers.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

void row(const double* x, int m) {
  for (int k = 0; k < m; ++k) std::printf(" %12.8lf", x[k]);
  std::printf("\n");
}

}  // namespace

// The response gradients are taken once, at the first solution, before any entry moves. Each
// difference then solves c and a again at the moved input, so it holds both the direct effect on
// the density and the effect through the parameters, with W fixed.
void qm_t_PuDDa1_test_1p(double* c, double* a, const double* W, double* F, double* q, const int32_t* offsets, int L) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> gF(np), gq(L);
  auto solve = [&] { qm_t_DDa1_opt2_1p(c, a, F, q, offsets, L, 0, 0, 0x1p-40, 1024, 0); };
  auto energy = [&] {
    double E = 0;
    qm_t_EDa1(&E, c, a, W, F, q, offsets, L);
    return E;
  };
  solve();
  qm_t_PuDDa1_1p(gF.data(), gq.data(), c, a, W, F, q, offsets, L);
  constexpr double kStep = 0x1p-12;
  for (int i = 0; i < L; ++i) {
    const double keep = q[i];
    q[i] = keep + kStep;
    solve();
    const double Ep = energy();
    q[i] = keep - kStep;
    solve();
    const double Em = energy();
    // Putting the saved value back, not undoing the step by arithmetic, leaves q free of rounding
    // drift.
    q[i] = keep;
    // 4096 is 1 / kStep, so 0.5 * 4096 = 2048 is 1 / (2 kStep); the literal must change together
    // with the step.
    std::printf("u(%2d) = %12.8lf (%12.8lf)\n", i + 1, gq[i], gq[i] - (Ep - Em) * 0.5 * 4096);
  }
  // After the loop c and a still belong to the last lowered target, so they are solved again at
  // the restored q.
  solve();
  std::printf("D:\n");
  prmat(gF.data(), n, 0, 0);
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) {
      // One packed element stands for both F(k, l) and F(l, k), so moving it off the diagonal
      // moves two entries of the full matrix.
      double& x = F[packed_size(k) + l];
      const double keep = x;
      x = keep + kStep;
      solve();
      const double Ep = energy();
      x = keep - kStep;
      solve();
      const double Em = energy();
      x = keep;
      const double g = gF[packed_size(k) + l];
      // gF counts each full-matrix element by itself, so an off-diagonal step changes E by twice
      // gF times the step. The factor 0.25 in place of 0.5 takes that two out again.
      std::printf("D(%2d,%2d) = %12.8lf (%12.8lf)\n", l + 1, k + 1, g, g - (Ep - Em) * (k == l ? 0.5 : 0.25) * 4096);
    }
  solve();
}

void qm_t_HDa1_test(const double* c, const double* a, const double* F, double* q, const int32_t* offsets, int L) {
  const int n = offsets[L];
  std::vector<double> D(packed_size(n)), gq(L);
  double E = 0;
  // With F as the weight too, the kernel's E is tr(F D), which the next lines form again from the
  // assembled density.
  qm_t_EDa1(&E, c, a, F, F, q, offsets, L);
  qm_t_Da1N(D.data(), F, q, c, a, offsets, L);
  std::printf("E = %15.10lf (%13.10lf)\n", E, trace(F, D.data(), n, kStorePacked, kStorePacked) - E);
  qm_t_UDa1(gq.data(), c, a, F, offsets, L);
  constexpr double kStep = 0x1p-16;
  for (int i = 0; i < L; ++i) {
    const double keep = q[i];
    double Ep = 0, Em = 0;
    q[i] = keep + kStep;
    qm_t_EDa1(&Ep, c, a, F, F, q, offsets, L);
    q[i] = keep - kStep;
    qm_t_EDa1(&Em, c, a, F, F, q, offsets, L);
    q[i] = keep;
    // The analytic value needs no q: at fixed c and a the energy is linear in the targets, so the
    // difference carries rounding error but no step error.
    std::printf("g(%2d) = %12.8lf (%12.8lf)\n", i + 1, gq[i], gq[i] - (Ep - Em) * 0.5 * 65536);
  }
}

void qm_t_DDa1o_test(const double* c, const double* a, const double* F, const double* q, const int32_t* offsets, int L,
                     int flag) {
  const int n = offsets[L];
  int32_t Nc = 0, Nr = 0;
  qm_nca(&Nc, &Nr, offsets, L);
  // The unknowns are the Nr block angles followed by the n values of a; g, p, r and dr share this
  // order.
  const int m = Nr + n;
  std::vector<double> r0(m), rp(m), rm(m), g(m), p(m), cw(c, c + Nc), aw(a, a + n), Up(L), Um(L), dr(m), dU(L);
  qm_t_GDa1o(g.data(), g.data() + Nr, cw.data(), aw.data(), F, F, q, offsets, L);
  qm_t_ADDa1(r0.data(), cw.data(), aw.data(), F, q, offsets, L, flag);
  qm_t_da_print(r0.data(), offsets, L);
  constexpr double kStep = 0x1p-16;
  double worst = 0;
  // Moves unknown k alone by x from the reference point, writes the residual to r and the target
  // gradient to U, and returns the energy.
  auto at = [&](double x, int k, double* r, double* U) {
    for (int j = 0; j < m; ++j) p[j] = 0;
    p[k] = x;
    // Starting from the reference copies keeps the rotations of earlier calls from adding up.
    cw.assign(c, c + Nc), aw.assign(a, a + n);
    qm_t_carot(cw.data(), p.data(), offsets, L);
    for (int j = 0; j < n; ++j) aw[j] += p[Nr + j];
    double E = 0;
    qm_t_EDa1(&E, cw.data(), aw.data(), F, F, q, offsets, L);
    qm_t_ADDa1(r, cw.data(), aw.data(), F, q, offsets, L, flag);
    qm_t_UDa1(U, cw.data(), aw.data(), F, offsets, L);
    return E;
  };
  for (int k = 0; k < m; ++k) {
    const double Ep = at(kStep, k, rp.data(), Up.data()), Em = at(-kStep, k, rm.data(), Um.data());
    // The last call of at left cw and aw displaced; the analytic products belong to the reference
    // point.
    cw.assign(c, c + Nc), aw.assign(a, a + n);
    // A unit direction makes the product below column k of the residual's derivative.
    for (int j = 0; j < m; ++j) p[j] = j == k ? 1 : 0;
    qm_t_ADXa1o(dr.data(), cw.data(), aw.data(), p.data(), p.data() + Nr, F, q, offsets, L, flag);
    std::printf("%3d: %12.8lf (%12.8lf)\n", k + 1, g[k], g[k] - (Ep - Em) * 0.5 * 65536);
    row(dr.data(), m);
    for (int j = 0; j < m; ++j) {
      // rp is overwritten by analytic minus numerical; 32768 is 1 / (2 kStep).
      rp[j] = dr[j] - (rp[j] - rm[j]) * 32768;
      worst = std::fmax(worst, std::fabs(rp[j]));
    }
    row(rp.data(), m);
    qm_t_UXa1o(dU.data(), cw.data(), aw.data(), p.data(), p.data() + Nr, F, offsets, L);
    std::printf("     ux:");
    row(dU.data(), L);
    for (int i = 0; i < L; ++i) Up[i] = dU[i] - (Up[i] - Um[i]) * 32768;
    row(Up.data(), L);
  }
  std::printf("max = %12.10lf\n", worst);
}

}  // namespace qv
