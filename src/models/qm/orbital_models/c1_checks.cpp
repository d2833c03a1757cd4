// Checks of the C1 functionals: "asymm=" is the largest element of H - H^T
// of the assembled Hessian; the two "max=" lines are the largest gradient
// and Hessian-column differences from central differences.
// Tests: tests/models/qm/orbital_models/c1_checks_test.cpp.
#include "models/qm/orbital_models/c1_checks.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/orbital_models/hsc_functional.hpp"
#include "models/qm/orbital_models/window_functional.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

struct Functional {
  const double* F;
  double* R;
  const double* xyz;
  const int32_t* offsets;
  const int32_t* pivot;
  int n, m, natoms, which;
  double cE, cF, cS, c4, cW, d0, d1;

  void value(double* f, double* G, const double* C) const {
    if (which == 0)
      qm_t_fHSC(f, G, F, C, offsets, pivot, n, m, natoms, cE, cF, cS, c4);
    else
      qm_t_fC0o(f, G, nullptr, F, C, R, d0, d1, cE, cF, cS, cW, xyz, offsets, pivot, n, m, natoms);
  }
  void product(double* Y, const double* C, const double* e) const {
    if (which == 0)
      qm_t_fxHSC(Y, F, C, e, offsets, pivot, n, m, natoms, cE, cF, cS, c4);
    else
      qm_t_f1C0o(Y, F, C, e, R, xyz, offsets, pivot, n, m, natoms, d0, d1, cE, cF, cS, cW);
  }
};

}  // namespace

void qm_t_fC_diag(const double* F, const double* C, double* R, const double* xyz, const int32_t* offsets,
                  const int32_t* pivot, int n, int m, int natoms, int which, double cE, double cF, double cS,
                  double c4, double cW, double d0, double d1) {
  const Functional fn{F, R, xyz, offsets, pivot, n, m, natoms, which, cE, cF, cS, c4, cW, d0, d1};
  const int M = n * m;
  const bool m0 = master != 0;
  std::vector<double> Hp(m0 ? packed_size(M) : 0), H(int64_t{M} * M), h(M), g(M), G(M), e(M, 0.0);
  double f = 0.0;
  fn.value(&f, G.data(), C);
  if (m0) {
    std::printf("f=%14.10lf\n", f);
    std::printf("G:\n");
    prmat(G.data(), n, m, 0);
  }
  for (int k = 0; k < M; ++k) {
    if (m0) e[k] = 1.0;
    fn.product(H.data() + int64_t{M} * k, C, e.data());
    if (m0) e[k] = 0.0;
  }
  if (m0) {
    for (int k = 0; k < M; ++k)
      for (int q = 0; q <= k; ++q) Hp[packed_size(k) + q] = H[q + int64_t{M} * k];
    tposm(H.data(), H.data(), M, 1.0, -1.0);
    std::printf("asymm=%14.12lf\n", absmax(H.data(), M * M));
    std::printf("H:\n");
    prmat(Hp.data(), M, 0, 0);
  }
  diagonalize(Hp.data(), H.data(), h.data(), M);
  if (m0) {
    for (int k = 0; k < M; ++k) {
      g[k] = dot(H.data() + int64_t{M} * k, G.data(), M);
      std::printf("h=%12.8lf g=%12.8lf\n", h[k], g[k]);
      prmat(H.data() + int64_t{M} * k, n, m, 0);
    }
    std::fflush(stdout);
  }
}

void qm_t_fC_test(const double* F, double* C, double* R, const double* xyz, const int32_t* offsets,
                  const int32_t* pivot, int n, int m, int natoms, int which, double cE, double cF, double cS,
                  double c4, double cW, double d0, double d1) {
  const Functional fn{F, R, xyz, offsets, pivot, n, m, natoms, which, cE, cF, cS, c4, cW, d0, d1};
  const int M = n * m;
  const bool m0 = master != 0;
  std::vector<double> G(M), Y(M), e(M, 0.0), Gp(M), Gm(M);
  double f = 0.0, fp = 0.0, fm = 0.0, gworst = 0.0, hworst = 0.0;
  fn.value(&f, G.data(), C);
  if (m0) {
    std::printf("f=%14.10lf\n", f);
    std::printf("G:\n");
    prmat(G.data(), n, m, 0);
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const int k = n * i + j;
      if (m0) e[k] = 1.0;
      fn.product(Y.data(), C, e.data());
      if (m0) e[k] = 0.0;
      const double c0 = m0 ? C[k] : 0.0;
      if (m0) C[k] = c0 + 1e-4;
      fn.value(&fp, Gp.data(), C);
      if (m0) C[k] = c0 - 1e-4;
      fn.value(&fm, Gm.data(), C);
      if (!m0) continue;
      C[k] = c0;
      const double gn = (fp - fm) / 2e-4;
      double worst = 0.0;
      for (int q = 0; q < M; ++q) worst = std::fmax(worst, std::fabs((Gp[q] - Gm[q]) * 5000.0 - Y[q]));
      const double hn = (Gp[k] - Gm[k]) * 5000.0;
      std::printf(" %3d %3d %12.8lf (%11.8lf) %12.8lf (%11.8lf)\n", j + 1, i + 1, gn, gn - G[k], hn, hn - Y[k]);
      gworst = std::fmax(gworst, std::fabs(gn - G[k]));
      hworst = std::fmax(hworst, worst);
    }
  if (m0) {
    std::printf("max=%14.12lf\n", gworst);
    std::printf("max=%14.12lf\n", hworst);
    std::fflush(stdout);
  }
}

}  // namespace qv
