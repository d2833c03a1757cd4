// Model kind 8: E = E_SCF + E2 + Ev. The SCF runs in the hybrid-orbital
// form (per-atom hybrid rotations and virtual-occupied rotations inside
// orbital groups, one set or, with unequal electron counts, two); E2 is
// its second-order energy between the groups and Ev the coupling energy of
// its density. Neither correction is stationary in the SCF parameters, so
// one response A X = -(g2 + G(F1, F1s)) (g2 the half gradient of E2, G the
// gradient form of the coupling's Fock pair) gives the first-order
// densities dP, dDs of X. With the second-order densities Q1 = dE2/dF and
// Q2 = dE2/dS, every explicit Fock derivative F^x, S^x of a perturbation
// adds tr((dP + Q1) F^x) + tr((dDs + Q2) S^x); the rest is the explicit
// derivative at the SCF density (the coupling through its gradient v).
//
// Tests: tests/models/qm/single_process/hybrid_corrected_test.cpp (the
// corrections against their routines on the kind's own SCF, the gradient
// and dipole against central differences of the energy, closed and open
// shell).
#include "models/qm/single_process/hybrid_corrected.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "control/runtime/process.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/dipole_1p.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/hybrid/hybrid_response.hpp"
#include "models/qm/hybrid/hybrid_scf.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "models/qm/hybrid/orbital_groups.hpp"
#include "models/qm/hybrid/second_order_driver.hpp"
#include "models/qm/hybrid/zeroth_order_optimiser.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/single_process/coupling_energy.hpp"
#include "models/qm/single_process/model_terms.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// Full blocks (or vectors) of the given sizes, one pointer per block.
struct Blocks {
  Vec data;
  std::vector<double*> p;
  Blocks(const int32_t* off, int count, bool square) : p(std::max(count, 0)) {
    int64_t len = 0;
    for (int g = 0; g < count; ++g) len += size(off[g + 1] - off[g], square);
    data.assign(len, 0.0);
    for (int64_t g = 0, at = 0; g < count; ++g) p[g] = data.data() + at, at += size(off[g + 1] - off[g], square);
  }
  static int64_t size(int64_t k, bool square) { return square ? k * k : k; }
};

// The orbital groups of one set: members, offsets, occupied counts, map.
struct GroupSet {
  std::vector<int32_t> members, goff, occ, map;
  int count = 0;
  void make(const int32_t* off, const double* H, const double* const* C, int natm, int n, int nocc, int print) {
    members.assign(n, 0), goff.assign(n + 1, 0), occ.assign(n + 1, 0), map.assign(2 * int64_t{n}, 0);
    count = qm_kca_1p(members.data(), goff.data(), occ.data(), off, H, C, 0.5, 0x1p-6, 1, 16, natm, nocc, print);
    if (count < 0) stopf("nHaa!\n");
    i2list(map.data(), members.data(), goff.data(), count);
  }
};

}  // namespace

void qm_hybrid_scf_1p(const Qm1pCall& c, const int32_t* off, const int32_t* wgrp, int n, int m, int nalpha, int nbeta,
                      const Qm1pLimits& lim) {
  const char* qd = c.qd;
  const int natm = c.natm;
  const int64_t np = packed_size(n);
  const bool atom_diagonal = qmp::geti(qd, qmp::kAFlag) != 0;
  const int cplform = atom_diagonal ? -1 : 1, layout = atom_diagonal ? -1 : 1;
  const int64_t ncpl = qm_ncpl(off, natm, n, m, cplform);
  const int tflags = qmp::geti(qd, qmp::kTwoCentre);
  const int kmode = qmp::geti(qd, qmp::kKOption), kcpl = qmp::geti(qd, qmp::kKOption2);
  const double wK = kmode != 0 ? qmp::getd(qd, qmp::kK1) : 0.0, wK1 = kcpl != 0 ? qmp::getd(qd, qmp::kK2) : 0.0;
  const bool two = nalpha != nbeta, open = !(c.restricted && nalpha == nbeta);
  int32_t nR0 = 0, nR1 = 0;
  qm_numR(&nR0, &nR1, off, natm, tflags, 1);
  if (c.iprint != 0) std::printf(" NR=%d+%d\n", nR0, nR1);

  // 1. Terms, with the field.
  Vec H0(np, 0.0), H1(ncpl, 0.0), pop0(n, 0.0), elev(n + m, 0.0), Hr0(3 * np, 0.0), Hr1(3 * ncpl, 0.0);
  Vec R0(nR0 + 1, 0.0), R1(nR1 + 1, 0.0), R6(np, 0.0);
  qm_fixed_terms_1p(c, {H0.data(), H1.data(), pop0.data(), elev.data(), Hr0.data(), Hr1.data(), R0.data(), R1.data(),
                        nullptr, R6.data(), nullptr},
                    n, ncpl, layout);
  // 2. Hybrid blocks and orbital groups of each set.
  Blocks C(off, natm, true);
  for (int a = 0; a < natm; ++a)
    for (int k = 0, na = off[a + 1] - off[a]; k < na; ++k) C.p[a][k + k * na] = 1.0;
  qm_cHaa_1p(C.p.data(), H0.data(), off, natm, 4, 128, 0x1p-20, c.iprint);
  GroupSet g1, g2;
  g1.make(off, H0.data(), C.p.data(), natm, n, nalpha, c.iprint);
  if (two) g2.make(off, H0.data(), C.p.data(), natm, n, nbeta, c.iprint);
  const int nb1 = g1.count, nb2 = two ? g2.count : -1;
  Blocks U1(g1.goff.data(), nb1, true), e1(g1.goff.data(), nb1, false), U2(g2.goff.data(), two ? nb2 : 0, true),
      e2(g2.goff.data(), two ? nb2 : 0, false);
  double* const* U2p = two ? U2.p.data() : nullptr;
  double* const* e2p = two ? e2.p.data() : nullptr;
  const int32_t *map2 = two ? g2.map.data() : nullptr, *goff2 = two ? g2.goff.data() : nullptr,
                *occ2 = two ? g2.occ.data() : nullptr, *mem2 = two ? g2.members.data() : nullptr;
  int64_t nt = 0;
  for (int a = 0; a < natm; ++a) nt += int64_t{off[a + 1] - off[a]} * (off[a + 1] - off[a] - 1) / 2;
  const int64_t npar = nt + qm_nvom(g1.goff.data(), g1.occ.data(), nb1) +
                       (two ? qm_nvom(g2.goff.data(), g2.occ.data(), nb2) : 0);
  // 3. The zeroth-order start, the SCF and the second-order energy.
  double E0 = 0.0;
  if (qm_E0m_opt_1p(&E0, U1.p.data(), U2p, e1.p.data(), e2p, C.p.data(), 0.25, 0x1p-16, H0.data(), off,
                    g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2, 0, 32, 16, 1,
                    c.iprint) != 0)
    stopf(" QM: model kind 8: the zeroth-order start of the hybrid-orbital SCF did not converge in 16 iterations\n");
  Vec P(np, 0.0), Ds(np, 0.0), F(np, 0.0), S(np, 0.0);
  const int xopt = kmode;
  const int scf = qm_EHFm_1p(c.Eout, U1.p.data(), U2p, e1.p.data(), e2p, C.p.data(), 0.25, lim.convthr, wK, P.data(),
                             Ds.data(), F.data(), S.data(), H0.data(), R0.data(), R6.data(), pop0.data(), off,
                             g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, xopt, tflags, natm, nb1,
                             nb2, lim.nsub, c.iterate ? lim.maxit : 0, 1, c.iprint);
  if (scf != 0) {
    if (c.notconv) *c.notconv = 1;
    return;
  }
  double E2 = 0.0;
  Vec g(npar, 0.0), Q1(np, 0.0), Q2(np, 0.0);
  const int skipped = qm_E2HFm_1p(&E2, g.data(), Q1.data(), Q2.data(), U1.p.data(), U2p, wK, e1.p.data(), e2p,
                                  C.p.data(), H0.data(), R0.data(), R6.data(), pop0.data(), off, g1.map.data(), map2,
                                  g1.members.data(), mem2, g1.goff.data(), goff2, g1.occ.data(), occ2, xopt, tflags,
                                  natm, nb1, nb2);
  if (skipped > 0) std::printf(" QM: %d orbital pairs of equal energies left out of the second-order energy\n", skipped);
  *c.Eout += E2;
  if (c.iprint != 0) std::printf(" E2 = %15.10lf\n E  = %15.10lf\n", E2, *c.Eout);
  Vec F1(np, 0.0), F1s(np, 0.0), u(ncpl, 0.0), us(ncpl, 0.0), v(ncpl, 0.0), vs(ncpl, 0.0);
  double Ev = 0.0;
  qm_E1HF_1p(&Ev, F1.data(), F1s.data(), P.data(), Ds.data(), u.data(), us.data(), v.data(), vs.data(), H1.data(),
             R1.data(), pop0.data(), elev.data(), wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform,
             qmp::getd(qd, qmp::kF0), wK1);
  *c.Eout += Ev;
  if (c.iprint != 0) std::printf(" Ev = %15.10lf\n E  = %15.10lf\n", Ev, *c.Eout);
  if (!c.Gout && !c.Mout) return;
  // 4. The relaxation of both corrections.
  qm_FxBC_1p(g.data(), F1.data(), F1s.data(), U1.p.data(), U2p, C.p.data(), off, g1.map.data(), map2, g1.goff.data(),
             goff2, g1.occ.data(), occ2, natm, nb1, nb2, 1, 1);
  // The relaxation's equations are worse conditioned than the SCF's Newton
  // steps (some hundred products at 27 waters): its limit is the count of
  // parameters, the bound of exact conjugate gradients, at least the SCF's.
  Vec X(npar, 0.0);
  const int maxprod = static_cast<int>(std::max<int64_t>(lim.maxit, npar));
  if (qm_XHFm_1p(X.data(), g.data(), U1.p.data(), U2p, e1.p.data(), e2p, 1024.0, 0x1p-16, lim.convthr, wK, C.p.data(),
                 F.data(), S.data(), R0.data(), R6.data(), off, g1.map.data(), map2, g1.goff.data(), goff2,
                 g1.occ.data(), occ2, xopt, tflags, natm, nb1, nb2, 1, maxprod, 16, 1, c.iprint) != 0)
    stopf(" QM: model kind 8: the relaxation of the corrections did not converge in %d products; raise the first"
          " \"convergence\" value in $scf\n",
          maxprod);
  Vec dP(np, 0.0), dDs(np, 0.0);
  qm_DxBC_1p(dP.data(), dDs.data(), X.data(), U1.p.data(), U2p, C.p.data(), off, g1.map.data(), map2, g1.goff.data(),
             goff2, g1.occ.data(), occ2, natm, nb1, nb2, 1);
  // The densities that meet the explicit Fock derivatives.
  Vec Pr(np), Dr(np), Pnet(P);
  for (int64_t p = 0; p < np; ++p) Pr[p] = dP[p] + Q1[p], Dr[p] = dDs[p] + Q2[p];
  for (int i = 0; i < n; ++i) Pnet[packed_size(i) + i] -= pop0[i];
  Vec d10(nR1 + 1, 0.0);
  qm_DJ10_1p(v.data(), Pnet.data(), d10.data(), off, natm, cplform);
  if (kcpl != 0 && cplform >= 0) {
    qm_DK10_1p(v.data(), Pnet.data(), d10.data(), off, natm, wK1);
    if (open) qm_DK10_1p(vs.data(), Ds.data(), d10.data(), off, natm, wK1);
  }
  const double* xyz = c.xyz;
  // 5. The gradient: explicit terms at the SCF density and v; the densities
  // Pr, Dr meet the explicit Fock derivatives through the product stores
  // (the symmetric products with 2 Pr and 2 Dr) and the one-electron terms.
  if (c.Gout) {
    double* G = c.Gout;
    Vec dj(nR0 + 1, 0.0), d6(np, 0.0), P2(np), D2(np), Pe(np);
    for (int64_t p = 0; p < np; ++p) P2[p] = 2.0 * Pr[p], D2[p] = 2.0 * Dr[p], Pe[p] = P[p] + Pr[p];
    qm_DJ0_1p(Pnet.data(), nullptr, dj.data(), off, natm, tflags);
    qm_DJ0_1p(Pnet.data(), P2.data(), dj.data(), off, natm, tflags);
    qm_D6J_1p(P.data(), nullptr, d6.data(), n);
    qm_D6J_1p(P.data(), P2.data(), d6.data(), n);
    if (kmode != 0) {
      qm_DK0_1p(Pnet.data(), nullptr, dj.data(), off, natm, tflags, wK);
      qm_DK0_1p(Pnet.data(), P2.data(), dj.data(), off, natm, tflags, wK);
      if (kmode == 1) {
        qm_D6K_1p(P.data(), nullptr, d6.data(), n, wK);
        qm_D6K_1p(P.data(), P2.data(), d6.data(), n, wK);
      }
      if (two) {
        qm_DK0_1p(Ds.data(), nullptr, dj.data(), off, natm, tflags, wK);
        qm_DK0_1p(Ds.data(), D2.data(), dj.data(), off, natm, tflags, wK);
        if (kmode == 1) {
          qm_D6K_1p(Ds.data(), nullptr, d6.data(), n, wK);
          qm_D6K_1p(Ds.data(), D2.data(), d6.data(), n, wK);
        }
      }
    }
    qm_Ex0_1p(G, xyz, c.Zat, qd, natm);
    qm_H0xDn_1p(G, Pe.data(), xyz, c.Zat, qd, natm);
    qm_H1xDn_1p(G, v.data(), xyz, c.Zat, qd, natm, layout);
    qm_R0xPn_1p(G, dj.data(), nullptr, xyz, c.Zat, qd, natm);
    qm_R1xPn_1p(G, d10.data(), xyz, c.Zat, qd, natm, 1);
    qm_R6xPn_1p(G, d6.data(), xyz, c.Zat, qd, natm);
    if (c.field) {
      // The field moves with each atom's functions: the one-electron
      // matrix's diagonal, against the net and the relaxation densities.
      Vec D(9 * int64_t{natm}, 0.0);
      for (int64_t p = 0; p < np; ++p) Pe[p] = Pnet[p] + Pr[p];
      qm_H0rxDn_1p(D.data(), Pe.data(), xyz, c.Zat, qd, natm);
      for (int j = 0; j < 3 * natm; ++j)
        for (int x = 0; x < 3; ++x) G[j] += D[3 * j + x] * c.field[x];
    }
  }
  // 6. The dipole of the relaxed densities.
  if (c.Mout)
    for (int x = 0; x < 3; ++x) {
      double d = trace_packed(&Hr0[x * np], Pnet.data(), n) + trace_packed(&Hr0[x * np], Pr.data(), n);
      for (int64_t p = 0; p < ncpl; ++p) d += 2.0 * Hr1[x * ncpl + p] * v[p];
      c.Mout[x] = d;
    }
}

}  // namespace qv
