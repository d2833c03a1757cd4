// Model kind 4: E = E_SCF(P) + Ev(P), the SCF over the first set without
// coupling and Ev the coupling energy of the converged density (plain or
// atom-diagonal form). Ev is not stationary in the orbitals, so its
// orbital relaxation enters the derivatives through one response: with
// (F1, F1s) = dEv/d(P, Ds) and A X = -b(F1) (b the rotation-space
// projection), dEv/dx gains 2 X . b(F^x) for the explicit Fock derivative
// F^x of each perturbation; for the field F^x is the dipole matrix, so the
// dipole is that of the relaxed densities P' = P + dP, dP the first-order
// density of X. The explicit derivative of Ev at fixed density goes
// through the coupling gradient v.
//
// Tests: tests/models/qm/single_process/first_order_corrected_test.cpp
// (the correction against the coupling energy of the kind's own SCF
// density; gradient and dipole against central differences of the energy
// over the coordinates and the field, closed and open shell).
#include "models/qm/single_process/first_order_corrected.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/dipole_1p.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/supermatrix_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "models/qm/single_process/coupling_energy.hpp"
#include "models/qm/single_process/model_terms.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"
#include "models/qm/single_process/response_solver.hpp"
#include "models/qm/single_process/rotation_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void qm_corrected_scf_1p(const Qm1pCall& c, const int32_t* off, const int32_t* wgrp, int n, int m, int nalpha,
                         int nbeta, const Qm1pLimits& lim) {
  const char* qd = c.qd;
  const int natm = c.natm;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  const bool atom_diagonal = qmp::geti(qd, qmp::kAFlag) != 0;
  const int cplform = atom_diagonal ? -1 : 0, layout = atom_diagonal ? -1 : 1;
  const int64_t ncpl = qm_ncpl(off, natm, n, m, cplform);
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  const double wK = kmode != 0 ? qmp::getd(qd, qmp::kK1) : 0.0, wK1 = kcpl != 0 ? qmp::getd(qd, qmp::kK2) : 0.0;
  const bool open = !(c.restricted && nalpha == nbeta);
  int32_t nR0 = 0, nR1 = 0, nZ0 = 0, nZ1 = 0;
  qm_numR(&nR0, &nR1, off, natm, tflags, 1);
  qm_numZ(&nZ0, &nZ1, off, natm);
  if (c.iprint != 0) std::printf(" NR=%d+%d,%d+%d\n", nR0, nR1, nZ0, nZ1);
  const int sets = c.restricted ? 1 : 2;
  const int rhf = c.restricted;
  const VoSpace s = qm_vo_space(n, nalpha, nbeta, rhf);

  double* w = arena_alloc<double>(17 * np + 8 * ncpl + 4 * int64_t{n} + m + sets * (nn + n) + 2 * int64_t{nR0} +
                                  2 * int64_t{nR1} + nZ0 + nZ1 + 2 * s.nrot + 1);
  double* q = w;
  auto take = [&q](int64_t len) {
    double* p = q;
    std::fill_n(p, len, 0.0);
    q += len;
    return p;
  };
  double *H0 = take(np), *F = take(np), *Fs = take(np), *P = take(np), *Ds = take(np), *Feff = take(np);
  double *F1 = take(np), *F1s = take(np), *dP = take(np), *dDs = take(np), *Pnet = take(np), *S = take(np);
  double *H1 = take(ncpl), *u = take(ncpl), *us = take(ncpl), *v = take(ncpl), *vs = take(ncpl);
  double *pop0 = take(n), *elev = take(n + m), *c6 = take(n);
  double *R0 = take(nR0), *R1 = take(nR1), *Zs = take(nZ0 + nZ1), *R6 = take(np);
  double *Hr0 = take(3 * np), *Hr1 = take(3 * ncpl), *C = take(sets * nn), *e = take(sets * n);
  double *dj = take(nR0), *d10 = take(nR1), *d6 = take(np), *X = take(s.nrot), *B = take(s.nrot);

  // 1. Terms, with the field.
  const double* xyz = c.xyz;
  qm_fixed_terms_1p(c, {H0, H1, pop0, elev, Hr0, Hr1, R0, R1, Zs, R6, c6}, n, ncpl, layout);
  // 2. Start orbitals and the SCF of the first set, without coupling.
  qm_start_orbitals_1p(c, H0, S, C, e, n, sets);
  QmScfCall a;
  a.Etot = c.Eout, a.Cmo = C, a.eorb = e, a.Feff = c.restricted ? Feff : nullptr, a.Fmo = F, a.Fspin = Fs;
  a.Pdens = P, a.Dspin = Ds, a.djst = dj, a.d6st = d6;
  a.Hcore = H0, a.jst = R0, a.r6st = R6, a.zst = Zs, a.pop0 = pop0, a.notconv = c.notconv, a.AtomOffsets = off;
  a.nalpha = nalpha, a.nbeta = nbeta, a.nfun = n, a.nfun1 = 0, a.nterm1 = 0, a.natm = natm, a.tflags = tflags;
  a.kmode = kmode, a.kcpl = 0, a.rhf = rhf, a.cplform = 0, a.nocanon = 0;
  a.nsub = lim.nsub, a.maxit = c.iterate ? lim.maxit : 0, a.iprint = c.iprint;
  a.shift11 = 0.0, a.kfac = wK, a.kfac1 = 0.0, a.wpen = c.wpen, a.convthr = lim.convthr;
  qm_EHF_1p(a);
  if (c.notconv && *c.notconv != 0) {
    arena_free(w);
    return;
  }
  // 3. Orbitals out and printed.
  if (c.Cout) std::copy_n(C, sets * nn, c.Cout);
  if (c.iprint >= 2) {
    if (c.restricted) {
      qm_ceprint(C, e, off, n, n, std::min(nalpha, nbeta), std::abs(nalpha - nbeta), natm);
    } else {
      qm_ceprint(C, e, off, n, n, nalpha, 0, natm);
      qm_ceprint(C + nn, e + n, off, n, n, nbeta, 0, natm);
    }
  }
  // 4. The coupling energy of the SCF density.
  double E1 = 0.0;
  qm_E1HF_1p(&E1, F1, F1s, P, Ds, u, us, v, vs, H1, R1, pop0, elev, wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform,
             qmp::getd(qd, qmp::kF0), wK1);
  *c.Eout += E1;
  if (c.iprint != 0) std::printf("       E1=%15.10lf\n        E=%15.10lf\n", E1, *c.Eout);
  // 5. Its orbital relaxation.
  qm_Fx_1p(B, F1, F1s, C, nalpha, nbeta, n, 1, rhf);
  int unsolved = 0;
  qm_XHF_1p(X, B, C, e, F, Fs, wK, lim.convthr, R0, nullptr, R6, Zs, off, nalpha, nbeta, n, natm, 1, tflags, kmode, rhf,
            0, 32, c.iprint, &unsolved);
  if (unsolved)
    stopf(
        " QM: model kind 4: the relaxation of the coupling correction did not converge in 32 products; raise"
        " the first \"convergence\" value in $scf\n");
  qm_Dx_1p(dP, dDs, X, C, nalpha, nbeta, n, 1, rhf);
  // 6. The relaxed densities, and the coupling products at the SCF density
  // (the coupling is not in the SCF, so its explicit derivative is taken
  // there).
  for (int64_t p = 0; p < np; ++p) Pnet[p] = P[p];
  for (int i = 0; i < n; ++i) Pnet[packed_size(i) + i] -= pop0[i];
  qm_DJ10_1p(v, Pnet, d10, off, natm, cplform);
  if (kcpl != 0 && cplform >= 0) {
    qm_DK10_1p(v, Pnet, d10, off, natm, wK1);
    if (open) qm_DK10_1p(vs, Ds, d10, off, natm, wK1);
  }
  // 7. The gradient: explicit terms at the SCF densities and v, and the
  // relaxation 2 X . b(F^x), F^x the explicit Fock derivatives (in a field
  // the one-electron matrix's diagonal moves with its atom).
  if (c.Gout) {
    double* G = c.Gout;
    qm_Ex0_1p(G, xyz, c.Zat, qd, natm);
    qm_H0xDn_1p(G, P, xyz, c.Zat, qd, natm);
    qm_H1xDn_1p(G, v, xyz, c.Zat, qd, natm, layout);
    qm_R0xPn_1p(G, dj, nullptr, xyz, c.Zat, qd, natm);
    qm_R1xPn_1p(G, d10, xyz, c.Zat, qd, natm, 1);
    qm_R6xPn_1p(G, d6, xyz, c.Zat, qd, natm);
    const int n3 = 3 * natm;
    if (c.field) {
      std::vector<double> D(9 * int64_t{natm}, 0.0);
      qm_H0rxDn_1p(D.data(), Pnet, xyz, c.Zat, qd, natm);
      for (int j = 0; j < n3; ++j)
        for (int x = 0; x < 3; ++x) G[j] += D[3 * j + x] * c.field[x];
    }
    std::vector<double> Fx(n3 * np, 0.0), Fsx(n3 * np, 0.0), Bx(n3 * s.nrot, 0.0);
    qm_H0xn_1p(Fx.data(), xyz, c.Zat, qd, np, natm);
    if (c.field)
      for (int at = 0; at < natm; ++at)
        for (int x = 0; x < 3; ++x)
          for (int i = off[at]; i < off[at + 1]; ++i) Fx[(3 * at + x) * np + packed_size(i) + i] -= c.field[x];
    qm_R0xDn_1p(Fx.data(), Fsx.data(), Pnet, Ds, xyz, c.Zat, wK, qd, np, natm);
    qm_R6xDn_1p(Fx.data(), Fsx.data(), P, Ds, xyz, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
    qm_Fx_1p(Bx.data(), Fx.data(), Fsx.data(), C, nalpha, nbeta, n, n3, rhf);
    for (int j = 0; j < n3; ++j) {
      double t = 0.0;
      for (int64_t r = 0; r < s.nrot; ++r) t += X[r] * Bx[j * s.nrot + r];
      G[j] += 2.0 * t;
    }
  }
  std::vector<double> Pnet0_(Pnet, Pnet + np);
  const double* Pnet0 = Pnet0_.data();
  for (int64_t p = 0; p < np; ++p) P[p] += dP[p], Ds[p] += dDs[p], Pnet[p] += dP[p];
  // 8. Copies and analyses of the relaxed densities.
  if (c.Hcopy && c.restricted) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double x = 0.0;
        for (int o = 0; o < n; ++o) x += C[i + int64_t{n} * o] * e[o] * C[j + int64_t{n} * o];
        c.Hcopy[packed_size(i) + j] = x + F1[packed_size(i) + j];
      }
  } else if (c.Hcopy) {
    for (int64_t p = 0; p < np; ++p)
      c.Hcopy[p] = F[p] + Fs[p] + F1[p] + F1s[p], c.Hcopy[np + p] = F[p] - Fs[p] + F1[p] - F1s[p];
  }
  if (c.Dcopy && c.restricted) {
    for (int64_t p = 0; p < np; ++p) c.Dcopy[p] = 0.5 * P[p];
  } else if (c.Dcopy) {
    for (int64_t p = 0; p < np; ++p) c.Dcopy[p] = 0.5 * (P[p] + Ds[p]), c.Dcopy[np + p] = 0.5 * (P[p] - Ds[p]);
  }
  if (c.Bout) qm_bond(c.Bout, P, Ds, off, natm);
  if (c.Qout) qm_dpop(c.Qout, P, off, natm);
  if (c.c6out) {
    *c.c6out = 0.0;
    for (int i = 0; i < n; ++i) *c.c6out += c6[i] * P[packed_size(i) + i];
  }
  // The dipole: the field's explicit derivative at the SCF density (as
  // the gradient, the relaxation through b of the dipole matrices).
  if (c.Mout) {
    std::vector<double> Bf(3 * s.nrot, 0.0);
    qm_Fx_1p(Bf.data(), Hr0, nullptr, C, nalpha, nbeta, n, 3, rhf);
    for (int x = 0; x < 3; ++x) {
      double d = trace_packed(Hr0 + x * np, Pnet0, n);
      for (int64_t p = 0; p < ncpl; ++p) d += 2.0 * Hr1[x * ncpl + p] * v[p];
      for (int64_t r = 0; r < s.nrot; ++r) d += 2.0 * X[r] * Bf[x * s.nrot + r];
      c.Mout[x] = d;
    }
  }
  if (c.Vout) {
    std::fill_n(c.Vout, c.npt, 0.0);
    qm_Vr0Dn_1p(c.Vout, Pnet, c.ptxyz, xyz, c.Zat, qd, c.npt, natm);
    qm_Vr1Dn_1p(c.Vout, v, c.ptxyz, xyz, c.Zat, qd, c.npt, natm, layout);
    for (int p = 0; p < c.npt; ++p) c.Vout[p] = -c.Vout[p];
  }
  arena_free(w);
}

}  // namespace qv
