// Central differences of the fragment integrals: the gradient of the
// objective against (E+ - E-)/2h and the exact Hessian product against the
// difference of gradients, for the radial values of atom 0's first
// component, with the relative step h = 1e-4 F_i; or the same for the dipole
// penalty |mu|^2 / 2 with its Gauss-Newton product. Values are divided by the
// radial weight of the parameter's node, so dg and dh near zero mean the
// analytic derivatives agree. Collective; F is restored.
// Tests: tests/properties/atomic_fragments_test.cpp (dg and dh below 1e-6).
#include <cstdio>

#include "properties/analysis/atomic_fragments.hpp"
#include "properties/analysis/fragment_functions.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kRelativeStep = 1e-4;

}  // namespace

void atpart_testf(double* F, const double* coords, const double* rho, const double* xyz, const double* W,
                  const double* Wt, double s, const double* w, const int32_t* N, int m, int nrad, int n, int lF,
                  int mode, int natoms, int start, int count) {
  const int sq = mode < 0 ? 1 : 0;
  const int kl = mode >= 0 ? mode : -mode - 1;
  const int64_t T = int64_t{natoms} * (lF + 1) * (lF + 1) * n;
  const int64_t nq = 3 * int64_t{natoms};
  double* mu = arena_alloc<double>(nq + 6 * T + 1);
  double* G = mu + nq;
  double* Hv = G + T;
  double* Hd = Hv + T;
  double* V = Hd + T;
  double* Gp = V + T;
  double* Gm = Gp + T;
  auto sum = [](double* a, int64_t k) { mpi_message(a, k, kMsgDouble, 0, '+'); };
  auto objective = [&](double* E, double* g) {
    atpart_intf(E, g, F, coords, rho, xyz, s, Wt, N, m, nrad, n, sq, kl, lF, natoms, start, count);
    sum(E, 1);
    sum(g, T);
  };
  auto dipoles = [&](double* out, const double* dir) {
    atpart_intfqr(out, F, dir, coords, rho, xyz, s, W, w, N, m, nrad, n, sq, lF, natoms, start, count);
    sum(out, nq);
    mpi_message(out, nq, kMsgDouble, 0, 'b');
  };
  auto penalty_gradient = [&](double* out, const double* c) {
    atpart_intgqr(out, F, c, coords, rho, xyz, s, W, w, N, m, nrad, n, sq, lF, natoms, start, count);
    sum(out, T);
  };
  auto half_square = [&](const double* v) {
    double q = 0.0;
    for (int64_t k = 0; k < nq; ++k) q += v[k] * v[k];
    return 0.5 * q;
  };

  mpi_message(F, T, kMsgDouble, 0, 'b');
  double E = 0.0;
  atpart_inth(Hd, rho, W, w, N, n, sq, kl, lF, natoms, start, count);
  sum(Hd, T);
  objective(&E, G);
  if (master) std::printf(" E=%12.10lf\n", E);
  for (int64_t k = 0; k < T; ++k) V[k] = 0.0;
  if (mode != 2) {
    for (int i = 0; i < n; ++i) {
      const double P = F[i];
      const double h = kRelativeStep * P;
      double Ep = 0.0, Em = 0.0;
      F[i] = P + h;
      objective(&Ep, Gp);
      F[i] = P - h;
      objective(&Em, Gm);
      F[i] = P;
      V[i] = 1.0;
      atpart_intg(Hv, F, V, coords, rho, xyz, s, Wt, N, m, nrad, n, sq, kl, lF, natoms, start, count);
      sum(Hv, T);
      V[i] = 0.0;
      if (master) {
        const double D = (Gp[i] - Gm[i]) * 0.5 / h;
        std::printf(" g=%13.10lf dg=%13.10lf h=%13.10lf,%13.10lf dh=%13.10lf\n", G[i] / w[i],
                    (G[i] - (Ep - Em) / (2.0 * h)) / w[i], Hd[i] / w[i], Hv[i] / w[i], (Hv[i] - D) / w[i]);
        std::fflush(stdout);
      }
    }
  } else {
    dipoles(mu, nullptr);
    if (master) std::printf(" F=%12.10lf\n", half_square(mu));
    penalty_gradient(G, mu);
    for (int i = 0; i < n; ++i) {
      const double P = F[i];
      const double h = kRelativeStep * P;
      F[i] = P + h;
      dipoles(mu, nullptr);
      const double Ep = half_square(mu);
      penalty_gradient(Gp, mu);
      F[i] = P - h;
      dipoles(mu, nullptr);
      const double Em = half_square(mu);
      penalty_gradient(Gm, mu);
      F[i] = P;
      V[i] = 1.0;
      dipoles(mu, V);
      penalty_gradient(Hv, mu);
      V[i] = 0.0;
      if (master) {
        const double D = (Gp[i] - Gm[i]) * 0.5 / h;
        std::printf(" g=%13.10lf dg=%13.10lf h=%13.10lf dh=%13.10lf\n", G[i] / w[i],
                    (G[i] - (Ep - Em) / (2.0 * h)) / w[i], Hv[i] / w[i], (Hv[i] - D) / w[i]);
        std::fflush(stdout);
      }
    }
  }
  arena_free(mu);
}

}  // namespace qv
