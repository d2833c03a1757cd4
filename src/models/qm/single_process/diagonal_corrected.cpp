// Model kind 5: the orbitals C of the start matrix F0 (the model's own with
// the d flag, else the first-set one-electron matrix in the field),
// restricted open-shell filling, and
//   E = E0(P) + E2(Fc(P), F0, C) + Ev(P),
// E0 the zeroth-order model energy of their density, E2 the second-order
// occupied-virtual energy of the Fock pair of that density in the orbitals
// of F0 (whose blocks give the orbital energies: G = F0), Ev the weighted
// (or atom-diagonal) coupling energy. Nothing is variational in C, but C
// diagonalises F0, so its response to a perturbation is uncoupled: the
// rotation U = XF(Y(F0^x)). With Y the rotation gradient of E (its Fock
// pair and the coefficient gradient of E2), Z = XF(Y) and dP the density
// of Z, the orbital part of dE/dx is tr(F0^x dP): the one-electron
// derivative of F0 over dP (and, without the d flag, the field through
// dP).
//
// Second derivatives: L = E(x, C) + 2 Z . g(x, C), g the rotation gradient
// of tr(F0 P) / 2, is stationary in the rotation, so along (x, U) with U
// = XF(Y(F0^x)) the orbitals' response: the explicit terms at the
// densities of the gradient; the explicit Fock changes against the density
// changes of U; the model energy's Fock response, the correction's second
// derivatives (its pairs, G = F0 and the orbitals moving) and the coupling
// energy along U; every term's second change along (U_j, U_k) at fixed
// pairs; and Z against the start-matrix conditions: the change of the
// gradient of F0^x along Z against U and the third derivative of tr(F0 P)
// along (Z, U_j, U_k). Rotations are exp(K) of C throughout.
//
// Tests: tests/models/qm/single_process/diagonal_corrected_test.cpp
// (gradient and dipole against differences of the energy, closed and open
// shell, with and without the start matrix, both forms of the correction;
// the Hessian, dipole derivatives and polarisability against differences
// of the gradient and dipole, and the translational sum rule; the printed
// pieces add up to the energy).
#include "models/qm/single_process/diagonal_corrected.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/dipole_1p.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "models/qm/single_process/coupling_energy.hpp"
#include "models/qm/single_process/fock_diagonal_models.hpp"
#include "models/qm/single_process/fock_diagonal_rotations.hpp"
#include "models/qm/single_process/model_terms.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"
#include "models/qm/single_process/rotation_space.hpp"
#include "models/qm/single_process/third_order_density.hpp"
#include "models/qm/single_process/zeroth_order_model.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_corrected_diagonal_1p(const Qm1pCall& c, const int32_t* off, const int32_t* wgrp, int n, int m, int nalpha,
                              int nbeta) {
  const char* qd = c.qd;
  const int natm = c.natm;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  const bool f0 = qmp::geti(qd, qmp::kDFlag) != 0;
  const bool atom_diagonal = qmp::geti(qd, qmp::kAFlag) != 0;
  const int cplform = atom_diagonal ? -1 : 1, layout = atom_diagonal ? -1 : 1;
  const int64_t ncpl = qm_ncpl(off, natm, n, m, cplform);
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  const double wK = kmode != 0 ? qmp::getd(qd, qmp::kK1) : 0.0, wK1 = kcpl != 0 ? qmp::getd(qd, qmp::kK2) : 0.0;
  const bool open = !(c.restricted && nalpha == nbeta);
  // The correction in the restricted form for a restricted run, else in the
  // form of one orbital set seen by both spins.
  const int e2mode = c.restricted ? 1 : -1;
  int32_t nR0 = 0, nR1 = 0;
  qm_numR(&nR0, &nR1, off, natm, tflags, 1);
  if (c.iprint != 0) std::printf(" NR=%d+%d\n", nR0, nR1);
  const VoSpace s = qm_vo_space(n, nalpha, nbeta, 1);

  const int64_t len =
      19 * np + 8 * ncpl + 3 * int64_t{n} + m + 2 * nn + 2 * int64_t{nR0} + 2 * int64_t{nR1} + 2 * s.nrot + 1;
  double* w = arena_alloc<double>(len);
  std::fill_n(w, len, 0.0);
  double* q = w;
  auto take = [&q](int64_t l) {
    double* p = q;
    q += l;
    return p;
  };
  double *H0 = take(np), *F0 = take(np), *Fa = take(np), *Fas = take(np), *Fc = take(np), *Fs = take(np);
  double *G2 = take(np), *Prel = take(np), *Dsrel = take(np), *P2 = take(np), *P2s = take(np), *P = take(np);
  double *Ds = take(np), *dP = take(np), *R6 = take(np), *d6 = take(np);
  double *H1 = take(ncpl), *u = take(ncpl), *us = take(ncpl), *v = take(ncpl), *vs = take(ncpl);
  double *Hr0 = take(3 * np), *Hr1 = take(3 * ncpl), *pop0 = take(n), *elev = take(n + m), *e = take(n);
  double *C = take(nn), *W2 = take(nn), *R0 = take(nR0), *R1 = take(nR1), *dj = take(nR0), *d10 = take(nR1);
  double *Y = take(s.nrot), *Z = take(s.nrot);

  const double* xyz = c.xyz;
  qm_fixed_terms_1p(c, {H0, H1, pop0, elev, Hr0, Hr1, R0, R1, nullptr, R6, nullptr}, n, ncpl, layout);
  if (f0)
    qm_F0n_1p(F0, xyz, c.Zat, qd, natm);
  else
    std::copy_n(H0, np, F0);
  // The orbitals of F0 and their density; the zeroth-order energy with the
  // second-order correction, then the coupling energy.
  qm_EF_1p(C, e, P, Ds, F0, nalpha, nbeta, n);
  double E2 = 0.0, Ev = 0.0;
  const VoStores stores{R0, nullptr, R6, nullptr, off, natm, tflags, kmode, wK};
  qm_E0HF_1p(c.Eout, &E2, Fa, Fas, Fc, Fs, G2, Prel, Dsrel, P2, P2s, P, Ds, dj, d6, W2, C, e, F0, H0, stores, pop0,
             nalpha, nbeta, e2mode);
  if (c.iprint != 0) std::printf(" E0 = %15.10lf\n", *c.Eout);
  *c.Eout += E2;
  if (c.iprint != 0) std::printf(" E2 = %15.10lf\n E  = %15.10lf\n", E2, *c.Eout);
  qm_E1HF_1p(&Ev, Fa, Fas, P, Ds, u, us, v, vs, H1, pop0,
             {R1, elev, wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform, qmp::getd(qd, qmp::kF0), wK1});
  *c.Eout += Ev;
  if (c.iprint != 0) std::printf(" Ev = %15.10lf\n E  = %15.10lf\n", Ev, *c.Eout);
  if (c.iprint >= 2) qm_ceprint(C, e, off, n, n, std::min(nalpha, nbeta), std::abs(nalpha - nbeta), natm);
  if (!c.Gout && !c.Mout && !c.Hout && !c.MXout) {
    arena_free(w);
    return;
  }
  // The relaxation: Z = XF(Y) of the rotation gradient of every term, dP
  // its density, contracted with F0's derivatives.
  qm_FYx_1p(Y, Fa, Fas, W2, C, nalpha, nbeta, n, 1);
  qm_XF_1p(Z, Y, e, nalpha, nbeta, n, 1);
  std::vector<double> Cx(nn);
  qm_DCx_1p(dP, nullptr, Cx.data(), Z, C, nalpha, nbeta, n, 1);
  // Coupling products at the density.
  std::vector<double> Pnet(P, P + np);
  for (int i = 0; i < n; ++i) Pnet[packed_size(i) + i] -= pop0[i];
  qm_DJ10_1p(v, Pnet.data(), d10, off, natm, cplform);
  if (kcpl != 0 && cplform >= 0) {
    qm_DK10_1p(v, Pnet.data(), d10, off, natm, wK1);
    if (open) qm_DK10_1p(vs, Ds, d10, off, natm, wK1);
  }
  // The densities the one-electron matrix and its field part see: the
  // relaxed one (P + P2), with F0 = H0 also the correction's derivative
  // along G = F0 and the orbital relaxation.
  std::vector<double> Ph(Prel, Prel + np), Pf(np, 0.0);
  for (int64_t p = 0; p < np; ++p) Pf[p] = G2[p] + dP[p];
  if (!f0)
    for (int64_t p = 0; p < np; ++p) Ph[p] += Pf[p];
  std::vector<double> Phnet(Ph);
  for (int i = 0; i < n; ++i) Phnet[packed_size(i) + i] -= pop0[i];
  if (c.Gout) {
    double* G = c.Gout;
    qm_Ex0_1p(G, xyz, c.Zat, qd, natm);
    qm_H0xDn_1p(G, Ph.data(), xyz, c.Zat, qd, natm);
    if (f0) qm_F0xDn_1p(G, Pf.data(), xyz, c.Zat, qd, natm);
    qm_H1xDn_1p(G, v, xyz, c.Zat, qd, natm, layout);
    qm_R0xPn_1p(G, dj, nullptr, xyz, c.Zat, qd, natm);
    qm_R1xPn_1p(G, d10, xyz, c.Zat, qd, natm, 1);
    qm_R6xPn_1p(G, d6, xyz, c.Zat, qd, natm);
    if (c.field) {
      std::vector<double> D(9 * int64_t{natm}, 0.0);
      qm_H0rxDn_1p(D.data(), Phnet.data(), xyz, c.Zat, qd, natm);
      for (int j = 0; j < 3 * natm; ++j)
        for (int x = 0; x < 3; ++x) G[j] += D[3 * j + x] * c.field[x];
    }
  }
  // Second derivatives over the coordinates and the field components.
  if (c.Hout) {
    using Vec = std::vector<double>;
    const int n3 = 3 * natm, npert = n3 + 3;
    const int64_t nr = s.nrot;
    Vec Wx(packed_size(npert), 0.0);
    // The explicit terms at the densities of the gradient.
    {
      double* H = c.Hout;
      qm_Exx0_1p(H, xyz, c.Zat, qd, natm);
      qm_H0xxDn_1p(H, Ph.data(), xyz, c.Zat, qd, natm);
      if (f0) qm_F0xxDn_1p(H, Pf.data(), xyz, c.Zat, qd, natm);
      qm_H1xxDn_1p(H, v, xyz, c.Zat, qd, natm, layout);
      qm_R0xxPn_1p(H, dj, nullptr, xyz, c.Zat, qd, natm);
      qm_R1xxPn_1p(H, d10, xyz, c.Zat, qd, natm, 1);
      qm_R6xxPn_1p(H, d6, xyz, c.Zat, qd, natm);
    }
    // The perturbed start matrix, the explicit change of the model's Fock
    // pair at fixed density, that of the correction density's pair and of
    // the coupling's (at fixed v), and the perturbed coupling vectors.
    Vec F0x(npert * np, 0.0), Fx(npert * np, 0.0), Fsx(npert * np, 0.0), Gx(npert * np, 0.0), Gsx(npert * np, 0.0);
    Vec ux(npert * ncpl, 0.0), usx(npert * ncpl, 0.0);
    qm_H0xn_1p(Fx.data(), xyz, c.Zat, qd, np, natm);
    if (c.field)
      for (int at = 0; at < natm; ++at)
        for (int x = 0; x < 3; ++x)
          for (int i = off[at]; i < off[at + 1]; ++i) Fx[(3 * at + x) * np + packed_size(i) + i] -= c.field[x];
    std::copy_n(Hr0, 3 * np, Fx.data() + n3 * np);
    if (f0)
      qm_F0xn_1p(F0x.data(), xyz, c.Zat, qd, np, natm);
    else
      std::copy_n(Fx.data(), npert * np, F0x.data());
    qm_R0xDn_1p(Fx.data(), Fsx.data(), Pnet.data(), Ds, xyz, c.Zat, wK, qd, np, natm);
    qm_R6xDn_1p(Fx.data(), Fsx.data(), P, Ds, xyz, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
    qm_R0xDn_1p(Gx.data(), Gsx.data(), P2, P2s, xyz, c.Zat, wK, qd, np, natm);
    qm_R6xDn_1p(Gx.data(), Gsx.data(), P2, P2s, xyz, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
    qm_H1xn_1p(ux.data(), xyz, c.Zat, qd, ncpl, natm, layout);
    std::copy_n(Hr1, 3 * ncpl, ux.data() + n3 * ncpl);
    qm_R10xDn_1p(Gx.data(), Gsx.data(), ux.data(), usx.data(), Pnet.data(), Ds, wK1, v, vs, xyz, c.Zat, qd, np, ncpl,
                 natm, layout);
    // The orbitals' response U = XF(Y(F0^x)) and its orbital and density
    // changes.
    Vec Y0(npert * nr, 0.0), U(npert * nr, 0.0), dPU(npert * np, 0.0), dDsU(npert * np, 0.0), CU(npert * nn);
    qm_FYx_1p(Y0.data(), F0x.data(), nullptr, nullptr, C, nalpha, nbeta, n, npert);
    qm_XF_1p(U.data(), Y0.data(), e, nalpha, nbeta, n, npert);
    qm_DCx_1p(dPU.data(), dDsU.data(), CU.data(), U.data(), C, nalpha, nbeta, n, npert);
    auto sym = [&](const Vec& b, double f) {  // Wx(j, k) += f (U_j . b_k + b_j . U_k)
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k <= j; ++k)
          Wx[packed_size(j) + k] +=
              f * (dotseq(U.data() + j * nr, b.data() + k * nr, nr) + dotseq(b.data() + j * nr, U.data() + k * nr, nr));
    };
    auto project = [&](const double* A, const double* B, const double* Wc) {
      Vec y(npert * nr, 0.0);
      qm_FYx_1p(y.data(), A, B, Wc, C, nalpha, nbeta, n, npert);
      return y;
    };
    // The explicit Fock changes against the density changes of U.
    sym(project(Fx.data(), Fsx.data(), nullptr), 1.0);
    sym(project(Gx.data(), Gsx.data(), nullptr), 2.0);
    // The model energy and the correction along (x, U): the Fock response
    // of the density changes (with the other half of the model's explicit
    // change) and the correction's second derivatives.
    {
      Vec Fpacc(npert * np, 0.0), Fpaccs(npert * np, 0.0), W2x(npert * nn, 0.0);
      qm_E0xxHF_1p(Wx.data(), Fpacc.data(), Fpaccs.data(), dPU.data(), dDsU.data(), W2x.data(), Fx.data(), Fsx.data(),
                   F0x.data(), CU.data(), Fc, Fs, F0, C, e, stores, nalpha, nbeta, npert, e2mode);
      sym(project(Fpacc.data(), Fpaccs.data(), nullptr), 1.0);
      sym(project(nullptr, nullptr, W2x.data()), 1.0);
    }
    // The coupling energy along the density changes of U.
    {
      Vec F1p(npert * np, 0.0), F1ps(npert * np, 0.0);
      qm_E1xxHF_1p(Wx.data(), F1p.data(), F1ps.data(), dPU.data(), dDsU.data(), P, Ds, ux.data(), usx.data(), u, us,
                   npert, {R1, elev, wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform, qmp::getd(qd, qmp::kF0), wK1});
      sym(project(F1p.data(), F1ps.data(), nullptr), 1.0);
    }
    // Every term's second change along (U_j, U_k) at fixed pairs.
    {
      Vec h(npert * nr, 0.0);
      qm_FYxx_1p(h.data(), U.data(), Fa, Fas, W2, C, nalpha, nbeta, n, npert, 1);
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k <= j; ++k)
          Wx[packed_size(j) + k] +=
              dotseq(h.data() + j * nr, U.data() + k * nr, nr) + dotseq(U.data() + j * nr, h.data() + k * nr, nr);
    }
    // The start-matrix conditions against Z: the change of F0^x's
    // gradient along Z against U and the third derivative of tr(F0 P)
    // along (Z, U_j, U_k).
    {
      Vec h(npert * nr, 0.0);
      qm_FYxx_1p(h.data(), Z, F0x.data(), nullptr, nullptr, C, nalpha, nbeta, n, 1, npert);
      sym(h, 2.0);
      const Vec zero(np, 0.0);
      const ThirdOrderDensity d3(F0, zero.data(), C, s);
      std::vector<Vec> KU(npert);
      for (int j = 0; j < npert; ++j) KU[j] = d3.generators(U.data() + j * nr);
      const Vec T3 = d3.table(d3.generators(Z), KU);
      for (int k = 0; k < npert; ++k)
        for (int j = 0; j <= k; ++j) Wx[packed_size(k) + j] += T3[j + int64_t{npert} * k];
    }
    for (int64_t q = 0; q < packed_size(n3); ++q) c.Hout[q] += Wx[q];
    for (int f = 0; f < 3; ++f)
      for (int j = 0; j < n3; ++j)
        if (c.MXout) c.MXout[3 * j + f] += Wx[packed_size(n3 + f) + j];
    if (c.Aout)
      for (int f = 0; f < 3; ++f)
        for (int g = 0; g <= f; ++g) c.Aout[packed_size(f) + g] = Wx[packed_size(n3 + f) + n3 + g];
  }
  if (c.MXout) qm_H0rxDn_1p(c.MXout, Phnet.data(), xyz, c.Zat, qd, natm);
  if (c.Mout)
    for (int x = 0; x < 3; ++x) {
      double d = trace_packed(Hr0 + x * np, Phnet.data(), n);
      for (int64_t p = 0; p < ncpl; ++p) d += 2.0 * Hr1[x * ncpl + p] * v[p];
      c.Mout[x] = d;
    }
  arena_free(w);
}

}  // namespace qv
