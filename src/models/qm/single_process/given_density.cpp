// The energy of a given density pair (P, Ds) under the QM model, once:
//   E = E0 + tr(H P) + 1/2 tr(F2 W) + 1/2 tr(F2s Ds) + 1/2 tr(F6 P)
//       + 1/2 tr(F6s Ds) + tr(Fv P) + tr(Fvs Ds),
// W = P - diag(pop0), F2 the Coulomb- and exchange-type contraction of W
// (Fs of Ds), F6 the r^-6 one of P, Fv the weighted coupling part of the
// coupling vector u = cpl0 + J10(W) (+ K10). The same expression as the
// SCF's Fock evaluation without the spin-coupling and three-body terms and
// with the coupling always in its weighted dense form (no level shift).
//
// Tests: tests/models/qm/single_process/given_density_test.cpp (the SCF
// energy and Fock pair at the converged density of kind 3; the energy
// against central differences along a change of the density).
#include "models/qm/single_process/given_density.hpp"

#include <algorithm>

#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/single_process/f11_coupling.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_ED_1p(double* Etot, double* Fmo, double* Fspin, const double* P, double* cplg, const double* Ds, double* djst,
              double* d10st, double* d6st, const double* Hcore, const double* cpl0, const double* jst,
              const double* r10st, const double* r6st, const double* pop0, const double* elev,
              const int32_t* AtomOffsets, const int32_t* wgrp, int nfun, int nfun1, int natm, int tflags, int kmode,
              int spinpol, double kfac, double kfac1) {
  const int n = nfun, m = nfun1, N = natm;
  const int32_t* off = AtomOffsets;
  const int64_t np = packed_size(n), nc = int64_t{n} * m;
  const bool spin = spinpol != 0, kc = kmode != 0 && kfac1 != 0.0;
  const int64_t len = 7 * np + 12 * nc + 1;
  double* w = arena_alloc<double>(len);
  std::fill_n(w, len, 0.0);
  double *W = w, *Da = W + np, *Db = Da + np, *F6 = Db + np, *F6s = F6 + np, *Fva = F6s + np, *Fvb = Fva + np;
  double *u = Fvb + np, *us = u + nc, *ua = us + nc, *ub = ua + nc, *Ta = ub + nc, *Tb = Ta + nc, *Qa = Tb + nc;
  double *Qb = Qa + nc, *va = Qb + nc, *vb = va + nc, *vs = vb + nc;
  double* v = cplg;

  // 1. The one-electron energy, the net density and the spin densities.
  const double E1 = trace_packed(Hcore, P, n);
  std::copy_n(P, np, W);
  for (int i = 0; i < n; ++i) W[packed_size(i) + i] -= pop0[i];
  for (int64_t k = 0; k < np; ++k) Da[k] = 0.5 * (P[k] + Ds[k]), Db[k] = 0.5 * (P[k] - Ds[k]);
  // 2.-4. The two-electron and r^-6 pair.
  std::fill_n(Fmo, np, 0.0);
  std::fill_n(Fspin, np, 0.0);
  qm_FJ0_1p(Fmo, W, jst, off, N, tflags);
  qm_F6J_1p(F6, P, r6st, n);
  if (kmode != 0) {
    qm_FK0_1p(Fmo, W, jst, off, N, tflags, kfac);
    if (kmode == 1) qm_F6K_1p(F6, P, r6st, n, kfac);
    if (spin) {
      qm_FK0_1p(Fspin, Ds, jst, off, N, tflags, kfac);
      if (kmode == 1) qm_F6K_1p(F6s, Ds, r6st, n, kfac);
    }
  }
  const double t2 = trace_packed(Fmo, W, n), t2s = trace_packed(Fspin, Ds, n), t6 = trace_packed(F6, P, n), t6s = trace_packed(F6s, Ds, n);
  for (int64_t k = 0; k < np; ++k) Fmo[k] += F6[k], Fspin[k] += F6s[k];
  // 5.-7. The coupling vector and its weighted second-order part.
  std::copy_n(cpl0, nc, u);
  qm_FJ10_1p(u, W, r10st, off, N, 1);
  if (kc) {
    qm_FK10_1p(u, W, r10st, off, N, kfac1);
    if (spin) qm_FK10_1p(us, Ds, r10st, off, N, kfac1);
  }
  if (spin) {
    for (int64_t k = 0; k < nc; ++k) ua[k] = u[k] + us[k], ub[k] = u[k] - us[k];
    qm_F11w(Fva, va, Ta, Qa, Da, ua, 0.0, wgrp, elev, n, m);
    qm_F11w(Fvb, vb, Tb, Qb, Db, ub, 0.0, wgrp, elev, n, m);
    for (int64_t k = 0; k < np; ++k) {
      const double x = Fva[k], y = Fvb[k];
      Fva[k] = 0.5 * (x + y), Fvb[k] = 0.5 * (x - y);  // Fv, Fvs
    }
    for (int64_t k = 0; k < nc; ++k) v[k] = va[k] + vb[k], vs[k] = va[k] - vb[k];
  } else {
    qm_F11w(Fva, va, Ta, Qa, Da, u, 0.0, wgrp, elev, n, m);
    for (int64_t k = 0; k < nc; ++k) v[k] = 2.0 * va[k];
  }
  const double tv = trace_packed(Fva, P, n), tvs = trace_packed(Fvb, Ds, n);
  for (int64_t k = 0; k < np; ++k) Fmo[k] += Fva[k], Fspin[k] += Fvb[k];
  // 8. The coupling gradient's back-contribution to the Fock pair.
  qm_FJ01_1p(Fmo, v, r10st, off, N, 1);
  if (kc) {
    qm_FK01_1p(Fmo, v, r10st, off, N, -0.5 * kfac1);
    if (spin) qm_FK01_1p(Fspin, vs, r10st, off, N, -0.5 * kfac1);
  }
  // 9. The energy, in the order of its definition.
  double E = *Etot;
  E += E1;
  E += 0.5 * t2;
  E += 0.5 * t2s;
  E += 0.5 * t6;
  E += 0.5 * t6s;
  E += tv + tvs;
  *Etot = E;
  for (int64_t k = 0; k < np; ++k) Fmo[k] += Hcore[k];
  // 10. The density products of the given density.
  qm_DJ0_1p(W, nullptr, djst, off, N, tflags);
  qm_D6J_1p(P, nullptr, d6st, n);
  if (kmode != 0) {
    qm_DK0_1p(W, nullptr, djst, off, N, tflags, kfac);
    if (kmode == 1) qm_D6K_1p(P, nullptr, d6st, n, kfac);
    if (spin) {
      qm_DK0_1p(Ds, nullptr, djst, off, N, tflags, kfac);
      if (kmode == 1) qm_D6K_1p(Ds, nullptr, d6st, n, kfac);
    }
  }
  qm_DJ10_1p(v, W, d10st, off, N, 1);
  if (kc) {
    qm_DK10_1p(v, W, d10st, off, N, kfac1);
    if (spin) qm_DK10_1p(vs, Ds, d10st, off, N, kfac1);
  }
  arena_free(w);
}

}  // namespace qv
