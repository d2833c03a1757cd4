// The coupling energy of a given density: with W = P - diag(pop0),
//   u = cpl0 + J10(W) (+ K10(W), us = K10(Ds)),
//   Ev = tr(Fva Da) + tr(Fvb Db) (two spins, ua,b = u +- us)
//      = tr(Fva P) with Da = P / 2 (closed shell),
// the F11 member of the form giving (Fva, va) from (Da, ua); the Fock part
// 1/2 (Fva + Fvb), 1/2 (Fva - Fvb) and the back-contribution J01(v)
// (+ K01) of the gradient v = va + vb, vs = va - vb make the pair the
// derivative of Ev with respect to (P, Ds).
//
// Tests: tests/models/qm/single_process/coupling_energy_test.cpp (the Fock
// pair against central differences of Ev, every form, both paths).
#include "models/qm/single_process/coupling_energy.hpp"

#include <algorithm>

#include "control/runtime/arena.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/single_process/f11_coupling.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

double trp(const double* A, const double* B, int n) {  // tr(A B), both packed
  double s = 0.0;
  for (int i = 0, k = 0; i < n; ++i, ++k) {
    for (int j = 0; j < i; ++j, ++k) s += 2.0 * A[k] * B[k];
    s += A[k] * B[k];
  }
  return s;
}

}  // namespace

void qm_E1HF_1p(double* Ecpl, double* Facc, double* Facc_s, const double* P, const double* Ds, double* cplv,
                double* cplv_s, double* cplg, double* cplg_s, const double* cpl0, const double* r10st,
                const double* pop0, const double* elev, const int32_t* wgrp, const int32_t* AtomOffsets, int nfun,
                int nfun1, int natm, int kcpl, int spinpol, int cplform, double shift11, double kfac1) {
  const int n = nfun, m = nfun1, N = natm;
  const int32_t* off = AtomOffsets;
  const int64_t np = packed_size(n), nc = qm_ncpl(off, natm, n, m, cplform);
  const bool spin = spinpol != 0, kc = cplform >= 0 && kcpl != 0;
  const int64_t len = 5 * np + 8 * nc + 1;
  double* w = arena_alloc<double>(len);
  std::fill_n(w, len, 0.0);
  double *W = w, *Da = W + np, *Db = Da + np, *Fva = Db + np, *Fvb = Fva + np;
  double *ua = Fvb + np, *ub = ua + nc, *Ta = ub + nc, *Tb = Ta + nc, *Qa = Tb + nc, *Qb = Qa + nc, *va = Qb + nc;
  double* vb = va + nc;
  double *u = cplv, *us = cplv_s, *v = cplg, *vs = cplg_s;
  auto member = [&](double* Fv, double* vv, double* T, double* Q, const double* D, const double* uu) {
    if (cplform < 0) {
      std::fill_n(Fv, np, 0.0);
      qm_F11a(Fv, vv, T, D, uu, elev, shift11, off, natm);
    } else if (cplform == 0) {
      qm_F11(Fv, vv, T, D, uu, elev, shift11, n, m);
    } else {
      qm_F11w(Fv, vv, T, Q, D, uu, shift11, wgrp, elev, n, m);
    }
  };
  // 1.-2. The coupling vector of the net density.
  std::copy_n(P, np, W);
  for (int i = 0; i < n; ++i) W[packed_size(i) + i] -= pop0[i];
  std::copy_n(cpl0, nc, u);
  std::fill_n(us, nc, 0.0);
  qm_FJ10_1p(u, W, r10st, off, N, cplform);
  if (kc) {
    qm_FK10_1p(u, W, r10st, off, N, kfac1);
    if (spin) qm_FK10_1p(us, Ds, r10st, off, N, kfac1);
  }
  // 3.-4. The member of the form, per spin or for the closed shell.
  double Ev = 0.0;
  if (spin) {
    for (int64_t k = 0; k < np; ++k) Da[k] = 0.5 * (P[k] + Ds[k]), Db[k] = 0.5 * (P[k] - Ds[k]);
    for (int64_t k = 0; k < nc; ++k) ua[k] = u[k] + us[k], ub[k] = u[k] - us[k];
    member(Fva, va, Ta, Qa, Da, ua);
    member(Fvb, vb, Tb, Qb, Db, ub);
    Ev = trp(Fva, Da, n) + trp(Fvb, Db, n);
    for (int64_t k = 0; k < np; ++k) Facc[k] += 0.5 * (Fva[k] + Fvb[k]), Facc_s[k] += 0.5 * (Fva[k] - Fvb[k]);
    for (int64_t k = 0; k < nc; ++k) v[k] = va[k] + vb[k], vs[k] = va[k] - vb[k];
  } else {
    for (int64_t k = 0; k < np; ++k) Da[k] = 0.5 * P[k];
    member(Fva, va, Ta, Qa, Da, u);
    Ev = trp(Fva, P, n);
    for (int64_t k = 0; k < np; ++k) Facc[k] += Fva[k];
    for (int64_t k = 0; k < nc; ++k) v[k] = 2.0 * va[k], vs[k] = 0.0;
  }
  // 5. The energy and the back-contribution of the gradient.
  *Ecpl = Ev;
  qm_FJ01_1p(Facc, v, r10st, off, N, cplform);
  if (kc) {
    qm_FK01_1p(Facc, v, r10st, off, N, -0.5 * kfac1);
    if (spin) qm_FK01_1p(Facc_s, vs, r10st, off, N, -0.5 * kfac1);
  }
  arena_free(w);
}

}  // namespace qv
