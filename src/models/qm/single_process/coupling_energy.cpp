// The coupling energy of a given density: with W = P - diag(pop0),
//   u = cpl0 + J10(W) (+ K10(W), us = K10(Ds)),
//   Ev = tr(Fva Da) + tr(Fvb Db) (two spins, ua,b = u +- us)
//      = tr(Fva P) with Da = P / 2 (closed shell),
// the F11 member of the form giving (Fva, va) from (Da, ua); the Fock part
// 1/2 (Fva + Fvb), 1/2 (Fva - Fvb) and the back-contribution J01(v)
// (+ K01) of the gradient v = va + vb, vs = va - vb make the pair the
// derivative of Ev with respect to (P, Ds). The second-derivative form
// differentiates the same chain once more along each perturbation: du =
// u^x + J10(dP) (+ K10), the first-order (x) member of the form gives
// (dFv, dv) from (dD, du) about the unperturbed amplitudes.
//
// Tests: tests/models/qm/single_process/coupling_energy_test.cpp (the Fock
// pair against central differences of Ev, the Fock response and the
// gradient change against central differences of the Fock pair and of v,
// every form, both paths).
#include "models/qm/single_process/coupling_energy.hpp"

#include <algorithm>

#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/single_process/f11_coupling.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_E1HF_1p(double* Ecpl, double* Facc, double* Facc_s, const double* P, const double* Ds, double* cplv,
                double* cplv_s, double* cplg, double* cplg_s, const double* cpl0, const double* pop0,
                const QmCoupling& q) {
  const double *r10st = q.r10st, *elev = q.elev;
  const int32_t *wgrp = q.wgrp, *AtomOffsets = q.off;
  const int nfun = q.nfun, nfun1 = q.nfun1, natm = q.natm, kcpl = q.kcpl, spinpol = q.spinpol, cplform = q.cplform;
  const double shift11 = q.shift11, kfac1 = q.kfac1;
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
    Ev = trace_packed(Fva, Da, n) + trace_packed(Fvb, Db, n);
    for (int64_t k = 0; k < np; ++k) Facc[k] += 0.5 * (Fva[k] + Fvb[k]), Facc_s[k] += 0.5 * (Fva[k] - Fvb[k]);
    for (int64_t k = 0; k < nc; ++k) v[k] = va[k] + vb[k], vs[k] = va[k] - vb[k];
  } else {
    for (int64_t k = 0; k < np; ++k) Da[k] = 0.5 * P[k];
    member(Fva, va, Ta, Qa, Da, u);
    Ev = trace_packed(Fva, P, n);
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

void qm_E1xxHF_1p(double* Hxx, double* Fpacc, double* Fpacc_s, const double* Ppert, const double* Dspert,
                  const double* P, const double* Ds, const double* cplpert, const double* cplpert_s,
                  const double* cplv, const double* cplv_s, int npert, const QmCoupling& q) {
  if (npert <= 0) return;
  const double *r10st = q.r10st, *elev = q.elev;
  const int32_t *wgrp = q.wgrp, *AtomOffsets = q.off;
  const int nfun = q.nfun, nfun1 = q.nfun1, natm = q.natm, kcpl = q.kcpl, spinpol = q.spinpol, cplform = q.cplform;
  const double shift11 = q.shift11, kfac1 = q.kfac1;
  const int n = nfun, m = nfun1, N = natm, p = npert;
  const int32_t* off = AtomOffsets;
  const int64_t np = packed_size(n), nc = qm_ncpl(off, natm, n, m, cplform);
  const bool spin = spinpol != 0, kc = cplform >= 0 && kcpl != 0;
  const int64_t len = 6 * np + 6 * nc + 2 * p * nc + 1;
  double* w = arena_alloc<double>(len);
  std::fill_n(w, len, 0.0);
  double *Da = w, *Db = Da + np, *dDa = Db + np, *dDb = dDa + np, *dFa = dDb + np, *dFb = dFa + np;
  double *ua = dFb + np, *ub = ua + nc, *Ta = ub + nc, *Tb = Ta + nc, *Qa = Tb + nc, *Qb = Qa + nc;
  double *dv = Qb + nc, *dvs = dv + p * nc;
  // On the two-spin path du, dus turn into dua, dub in place.
  double* scratch = arena_alloc<double>(4 * nc + 1);
  double *du = scratch, *dus = du + nc, *dva = dus + nc, *dvb = dva + nc;
  auto amplitudes = [&](double* T, double* Q, const double* D, const double* uu) {
    if (cplform < 0)
      qm_F11a(nullptr, nullptr, T, D, uu, elev, shift11, off, N);
    else if (cplform == 0)
      qm_F11(nullptr, nullptr, T, D, uu, elev, shift11, n, m);
    else
      qm_F11w(nullptr, nullptr, T, Q, D, uu, shift11, wgrp, elev, n, m);
  };
  auto member_x = [&](double* dFv, double* dvv, const double* T, const double* Q, const double* D, const double* dD,
                      const double* uu, const double* duu) {
    std::fill_n(dFv, np, 0.0);
    std::fill_n(dvv, nc, 0.0);
    if (cplform < 0)
      qm_F11ax(dFv, dvv, T, D, dD, uu, shift11, duu, elev, off, N);
    else if (cplform == 0)
      qm_F11x(dFv, dvv, T, D, dD, uu, shift11, duu, elev, n, m);
    else
      qm_F11wx(dFv, dvv, T, Q, D, dD, shift11, uu, duu, wgrp, elev, n, m);
  };
  // 1. The amplitudes of the unperturbed state.
  if (spin) {
    for (int64_t k = 0; k < np; ++k) Da[k] = 0.5 * (P[k] + Ds[k]), Db[k] = 0.5 * (P[k] - Ds[k]);
    for (int64_t k = 0; k < nc; ++k) ua[k] = cplv[k] + cplv_s[k], ub[k] = cplv[k] - cplv_s[k];
    amplitudes(Ta, Qa, Da, ua);
    amplitudes(Tb, Qb, Db, ub);
  } else {
    for (int64_t k = 0; k < np; ++k) Da[k] = 0.5 * P[k];
    std::copy_n(cplv, nc, ua);
    amplitudes(Ta, Qa, Da, ua);
  }
  // 2. The first-order change of the coupling gradient and its Fock part.
  for (int k = 0; k < p; ++k) {
    const double* dP = Ppert + k * np;
    double* Fk = Fpacc + k * np;
    double* dvk = dv + k * nc;
    std::copy_n(cplpert + k * nc, nc, du);
    std::fill_n(dus, nc, 0.0);
    qm_FJ10_1p(du, dP, r10st, off, N, cplform);
    if (kc) qm_FK10_1p(du, dP, r10st, off, N, kfac1);
    if (spin) {
      const double* dDs = Dspert + k * np;
      double* Fsk = Fpacc_s + k * np;
      double* dvsk = dvs + k * nc;
      std::copy_n(cplpert_s + k * nc, nc, dus);
      if (kc) qm_FK10_1p(dus, dDs, r10st, off, N, kfac1);
      for (int64_t i = 0; i < np; ++i) dDa[i] = 0.5 * (dP[i] + dDs[i]), dDb[i] = 0.5 * (dP[i] - dDs[i]);
      for (int64_t i = 0; i < nc; ++i) {
        const double a = du[i] + dus[i], b = du[i] - dus[i];
        du[i] = a, dus[i] = b;
      }
      member_x(dFa, dva, Ta, Qa, Da, dDa, ua, du);
      member_x(dFb, dvb, Tb, Qb, Db, dDb, ub, dus);
      for (int64_t i = 0; i < np; ++i) Fk[i] += 0.5 * (dFa[i] + dFb[i]), Fsk[i] += 0.5 * (dFa[i] - dFb[i]);
      for (int64_t i = 0; i < nc; ++i) dvk[i] = dva[i] + dvb[i], dvsk[i] = dva[i] - dvb[i];
    } else {
      for (int64_t i = 0; i < np; ++i) dDa[i] = 0.5 * dP[i];
      member_x(dFa, dva, Ta, Qa, Da, dDa, ua, du);
      for (int64_t i = 0; i < np; ++i) Fk[i] += dFa[i];
      for (int64_t i = 0; i < nc; ++i) dvk[i] = 2.0 * dva[i];
    }
  }
  // 3. The coupling part of the second derivatives, with the explicit
  // changes u^x (not du).
  for (int j = 0; j < p; ++j)
    for (int k = 0; k <= j; ++k) {
      double t = dotseq(cplpert + j * nc, dv + k * nc, nc) + dotseq(dv + j * nc, cplpert + k * nc, nc);
      if (spin) t += dotseq(cplpert_s + j * nc, dvs + k * nc, nc) + dotseq(dvs + j * nc, cplpert_s + k * nc, nc);
      Hxx[packed_size(j) + k] += t;
    }
  // 4. The back-contribution of the gradient change.
  for (int k = 0; k < p; ++k) {
    qm_FJ01_1p(Fpacc + k * np, dv + k * nc, r10st, off, N, cplform);
    if (kc) {
      qm_FK01_1p(Fpacc + k * np, dv + k * nc, r10st, off, N, -0.5 * kfac1);
      if (spin) qm_FK01_1p(Fpacc_s + k * np, dvs + k * nc, r10st, off, N, -0.5 * kfac1);
    }
  }
  arena_free(scratch);
  arena_free(w);
}

}  // namespace qv
