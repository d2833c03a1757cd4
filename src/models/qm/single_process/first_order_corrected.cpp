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
// Second derivatives: with U_x the SCF's response to perturbation x, the
// Lagrangian E_SCF + Ev + 2 X . g (g the SCF's rotation gradient) is
// stationary in the orbitals and in X, so its second derivative needs U but
// not the response of X: the SCF's own part E^(xy) + U_x . b_y + b_x . U_y;
// Ev along the density changes of U (its direct terms, Fock part and the
// explicit change at fixed v); and X against the second-order SCF
// conditions: the explicit second derivatives at P + dP, the nuclear
// derivatives of the response Fock pair of dP against U, the first-order
// Fock pairs against the second-order densities of (X, U), and the third
// derivative of the SCF energy along (X, U_x, U_y). All rotations are
// exp(K) of the converged orbitals, the second- and third-order densities
// their symmetric mixed derivatives.
//
// Tests: tests/models/qm/single_process/first_order_corrected_test.cpp
// (the correction against the coupling energy of the kind's own SCF
// density; gradient and dipole against central differences of the energy
// over the coordinates and the field, closed and open shell; the Hessian,
// dipole derivatives and polarisability against differences of the
// gradient and the dipole, and the translational sum rule).
#include "models/qm/single_process/first_order_corrected.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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
#include "models/qm/single_process/rotation_space.hpp"
#include "models/qm/single_process/third_order_density.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// The copies and analyses of the relaxed densities (P, Ds) the call asks
// for, with the Fock pair (F, Fs) and its coupling part (F1, F1s).
void relaxed_copies(const Qm1pCall& c, const double* C, const double* e, const double* F, const double* Fs,
                    const double* F1, const double* F1s, const double* P, const double* Ds, const double* c6,
                    const int32_t* off, int natm, int n) {
  const int64_t np = packed_size(n);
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
}

}  // namespace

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
  qm_E1HF_1p(&E1, F1, F1s, P, Ds, u, us, v, vs, H1, pop0,
             {R1, elev, wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform, qmp::getd(qd, qmp::kF0), wK1});
  *c.Eout += E1;
  if (c.iprint != 0) std::printf("       E1=%15.10lf\n        E=%15.10lf\n", E1, *c.Eout);
  // 5. Its orbital relaxation.
  qm_Fx_1p(B, F1, F1s, C, nalpha, nbeta, n, 1, rhf);
  int unsolved = 0;
  const VoStores stores{R0, nullptr, R6, Zs, off, natm, tflags, kmode, wK};
  const VoSpace space = qm_vo_space(n, nalpha, nbeta, rhf);
  qm_XHF_1p(X, B, C, e, F, Fs, lim.convthr, stores, space, 1, 0, 32, c.iprint, &unsolved);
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
  // 8. Second derivatives over the coordinates and the field components.
  if (c.Hout) {
    const int n3 = 3 * natm, npert = n3 + 3;
    const int64_t nr = s.nrot;
    Vec Wx(packed_size(npert), 0.0);
    // The explicit terms: the SCF energy's at the density P + dP to first
    // order in dP (the relaxation 2 X . b of every second derivative of the
    // Fock pair), the coupling energy's at P.
    {
      double* H = c.Hout;
      Vec Prel(P, P + np), djl(dj, dj + nR0), d6l(d6, d6 + np), dP2(np), dDs2(np);
      for (int64_t p = 0; p < np; ++p) Prel[p] += dP[p], dP2[p] = 2.0 * dP[p], dDs2[p] = 2.0 * dDs[p];
      qm_DJ0_1p(Pnet, dP2.data(), djl.data(), off, natm, tflags);
      qm_D6J_1p(P, dP2.data(), d6l.data(), n);
      if (kmode != 0) {
        qm_DK0_1p(Pnet, dP2.data(), djl.data(), off, natm, tflags, wK);
        if (kmode == 1) qm_D6K_1p(P, dP2.data(), d6l.data(), n, wK);
        if (open) {
          qm_DK0_1p(Ds, dDs2.data(), djl.data(), off, natm, tflags, wK);
          if (kmode == 1) qm_D6K_1p(Ds, dDs2.data(), d6l.data(), n, wK);
        }
      }
      qm_Exx0_1p(H, xyz, c.Zat, qd, natm);
      qm_H0xxDn_1p(H, Prel.data(), xyz, c.Zat, qd, natm);
      qm_H1xxDn_1p(H, v, xyz, c.Zat, qd, natm, layout);
      qm_R0xxPn_1p(H, djl.data(), nullptr, xyz, c.Zat, qd, natm);
      qm_R1xxPn_1p(H, d10, xyz, c.Zat, qd, natm, 1);
      qm_R6xxPn_1p(H, d6l.data(), xyz, c.Zat, qd, natm);
    }
    // The perturbed SCF Fock pairs (the field's are the dipole matrices), the
    // perturbed coupling vectors and the explicit change of the coupling's
    // Fock part at fixed v.
    Vec Fx(npert * np, 0.0), Fsx(npert * np, 0.0), ux(npert * ncpl, 0.0), usx(npert * ncpl, 0.0);
    Vec F1x(npert * np, 0.0), F1sx(npert * np, 0.0);
    qm_H0xn_1p(Fx.data(), xyz, c.Zat, qd, np, natm);
    if (c.field)
      for (int at = 0; at < natm; ++at)
        for (int x = 0; x < 3; ++x)
          for (int i = off[at]; i < off[at + 1]; ++i) Fx[(3 * at + x) * np + packed_size(i) + i] -= c.field[x];
    std::copy_n(Hr0, 3 * np, Fx.data() + n3 * np);
    qm_R0xDn_1p(Fx.data(), Fsx.data(), Pnet, Ds, xyz, c.Zat, wK, qd, np, natm);
    qm_R6xDn_1p(Fx.data(), Fsx.data(), P, Ds, xyz, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
    qm_H1xn_1p(ux.data(), xyz, c.Zat, qd, ncpl, natm, layout);
    std::copy_n(Hr1, 3 * ncpl, ux.data() + n3 * ncpl);
    qm_R10xDn_1p(F1x.data(), F1sx.data(), ux.data(), usx.data(), Pnet, Ds, wK1, v, vs, xyz, c.Zat, qd, np, ncpl, natm,
                 layout);
    // The SCF's response U to every perturbation, A U = -b(F^x): its part
    // E^(xy) + U_x . b_y + b_x . U_y.
    Vec Bp(npert * nr, 0.0), U(npert * nr, 0.0);
    qm_Fx_1p(Bp.data(), Fx.data(), Fsx.data(), C, nalpha, nbeta, n, npert, rhf);
    int unsolved2 = 0;
    qm_XHF_1p(U.data(), Bp.data(), C, e, F, Fs, lim.convthr2, stores, space, npert, 0, kQmResponseProducts, c.iprint,
              &unsolved2);
    if (unsolved2)
      stopf(
          " QM: model kind 4: the response for the second derivatives did not converge in %d products; raise the"
          " second \"convergence\" value in $scf\n",
          kQmResponseProducts);
    auto sym = [&](const Vec& a, const Vec& b, double f, int rows) {
      // Wx(j, k) += f (a_j . b_k + b_j . a_k) over the first rows vectors of b.
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k <= j; ++k) {
          double t = 0.0;
          if (k < rows) t += dotseq(a.data() + j * nr, b.data() + k * nr, nr);
          if (j < rows) t += dotseq(b.data() + j * nr, a.data() + k * nr, nr);
          Wx[packed_size(j) + k] += f * t;
        }
    };
    sym(U, Bp, 1.0, npert);
    // The coupling energy along the SCF's response: its direct second-order
    // terms and the change of its Fock part (against the density changes of
    // U, half from each side), and the explicit change at fixed v.
    Vec dPU(npert * np, 0.0), dDsU(npert * np, 0.0), F1p(npert * np, 0.0), F1ps(npert * np, 0.0);
    qm_Dx_1p(dPU.data(), dDsU.data(), U.data(), C, nalpha, nbeta, n, npert, rhf);
    qm_E1xxHF_1p(Wx.data(), F1p.data(), F1ps.data(), dPU.data(), dDsU.data(), P, Ds, ux.data(), usx.data(), u, us,
                 npert, {R1, elev, wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform, qmp::getd(qd, qmp::kF0), wK1});
    Vec Bv(npert * nr, 0.0);
    qm_Fx_1p(Bv.data(), F1p.data(), F1ps.data(), C, nalpha, nbeta, n, npert, rhf);
    sym(U, Bv, 1.0, npert);
    std::fill(Bv.begin(), Bv.end(), 0.0);
    qm_Fx_1p(Bv.data(), F1x.data(), F1sx.data(), C, nalpha, nbeta, n, n3, rhf);
    sym(U, Bv, 2.0, n3);
    // The second-order SCF conditions against X: the nuclear derivatives of
    // the response Fock pair of dP (fixed orbitals, U moving them) ...
    {
      Vec Gx(n3 * np, 0.0), Gsx(n3 * np, 0.0);
      qm_R0xDn_1p(Gx.data(), Gsx.data(), dP, dDs, xyz, c.Zat, wK, qd, np, natm);
      qm_R6xDn_1p(Gx.data(), Gsx.data(), dP, dDs, xyz, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
      std::fill(Bv.begin(), Bv.end(), 0.0);
      qm_Fx_1p(Bv.data(), Gx.data(), Gsx.data(), C, nalpha, nbeta, n, n3, rhf);
      sym(U, Bv, 2.0, n3);
    }
    // ... the total first-order Fock pairs of the perturbations against the
    // second-order densities of (X, U), both orders ...
    const VoStores t{R0, nullptr, R6, Zs, off, natm, tflags, kmode, wK};
    {
      Vec dF(np), dFs(np), D2(npert * np, 0.0), D2s(npert * np, 0.0), M(int64_t{npert} * npert, 0.0);
      qm_Dxx_1p(D2.data(), D2s.data(), U.data(), X, C, nalpha, nbeta, n, npert, rhf, 0);
      for (int j = 0; j < npert; ++j) {
        qm_vo_fock_pair(dF.data(), dFs.data(), dPU.data() + j * np, dDsU.data() + j * np, t, s);
        for (int64_t p = 0; p < np; ++p) dF[p] += Fx[j * np + p], dFs[p] += Fsx[j * np + p];
        for (int k = 0; k < npert; ++k)
          M[j * int64_t{npert} + k] =
              trace_packed(dF.data(), D2.data() + k * np, n) + trace_packed(dFs.data(), D2s.data() + k * np, n);
      }
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k <= j; ++k) Wx[packed_size(j) + k] += M[j * int64_t{npert} + k] + M[k * int64_t{npert} + j];
    }
    // ... the correction's Fock pair and the response Fock pair of dP against
    // the second-order densities of (U_j, U_k), and the third-order density
    // of (X, U_j, U_k) against the SCF's Fock pair.
    {
      Vec G(np), Gs(np), D2(npert * np), D2s(npert * np);
      qm_vo_fock_pair(G.data(), Gs.data(), dP, dDs, t, s);
      for (int64_t p = 0; p < np; ++p) G[p] += F1[p], Gs[p] += F1s[p];
      const ThirdOrderDensity d3(F, Fs, C, s);
      std::vector<Vec> KU(npert);
      for (int j = 0; j < npert; ++j) KU[j] = d3.generators(U.data() + j * nr);
      const Vec T3 = d3.table(d3.generators(X), KU);
      for (int k = 0; k < npert; ++k) {
        std::fill(D2.begin(), D2.end(), 0.0);
        std::fill(D2s.begin(), D2s.end(), 0.0);
        qm_Dxx_1p(D2.data(), D2s.data(), U.data(), U.data() + k * nr, C, nalpha, nbeta, n, k + 1, rhf, 0);
        for (int j = 0; j <= k; ++j)
          Wx[packed_size(k) + j] += trace_packed(G.data(), D2.data() + j * np, n) +
                                    trace_packed(Gs.data(), D2s.data() + j * np, n) + T3[j + int64_t{npert} * k];
      }
    }
    // Extraction: the nuclear block, the dipole derivatives (per coordinate
    // the three field components) and the polarisability.
    for (int64_t q = 0; q < packed_size(n3); ++q) c.Hout[q] += Wx[q];
    for (int f = 0; f < 3; ++f)
      for (int j = 0; j < n3; ++j)
        if (c.MXout) c.MXout[3 * j + f] += Wx[packed_size(n3 + f) + j];
    if (c.Aout)
      for (int f = 0; f < 3; ++f)
        for (int g = 0; g <= f; ++g) c.Aout[packed_size(f) + g] = Wx[packed_size(n3 + f) + n3 + g];
  }
  if (c.MXout) {
    // The explicit dipole derivatives of the relaxed net density.
    Vec Pr(Pnet, Pnet + np);
    for (int64_t p = 0; p < np; ++p) Pr[p] += dP[p];
    qm_H0rxDn_1p(c.MXout, Pr.data(), xyz, c.Zat, qd, natm);
  }
  std::vector<double> Pnet0_(Pnet, Pnet + np);
  const double* Pnet0 = Pnet0_.data();
  for (int64_t p = 0; p < np; ++p) P[p] += dP[p], Ds[p] += dDs[p], Pnet[p] += dP[p];
  // 8. Copies and analyses of the relaxed densities.
  relaxed_copies(c, C, e, F, Fs, F1, F1s, P, Ds, c6, off, natm, n);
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
