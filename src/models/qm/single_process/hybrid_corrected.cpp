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
// Second derivatives: with U the SCF's response to every perturbation (in
// the hybrid parameters), the SCF's part U . b; E2 along (U, F^x) (its
// density changes against F^x and its gradient changes against U); Ev
// along the densities of U as in kind 4; and X against the second-order
// SCF conditions: the explicit terms at P + dP + Q1, the nuclear
// derivatives of the Fock change of dP + Q1 against U, the changes of the
// gradient form of the first-order Fock pairs along X against U, of that
// of the correction's pair and the Fock change of dP along U, and the
// second changes of the SCF pair's gradient form along X and U.
//
// Tests: tests/models/qm/single_process/hybrid_corrected_test.cpp (the
// corrections against their routines on the kind's own SCF, the gradient
// and dipole against central differences of the energy, closed and open
// shell; the second derivatives against differences of the gradient and
// dipole, random tables and the fixture's water and formaldehyde).
#include "models/qm/single_process/hybrid_corrected.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

constexpr const char* kKind8Saddle =
    " QM: model kind 8: the hybrid-orbital SCF ended on a saddle point (its second derivatives have a negative"
    " direction); no derivatives\n";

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
    if (count < 0) stopf(" QM: model kind 8: the orbital groups of the hybrids could not be formed\n");
    i2list(map.data(), members.data(), goff.data(), count);
  }
};

// What the explicit derivative terms of kind 8 read: the SCF densities, the
// net density, the relaxation densities Pr and Dr, the coupling gradient v
// and its product store d10, with the options of the product stores.
struct Kind8Densities {
  const double *P, *Ds, *Pnet, *Pr, *Dr, *v, *d10;
  const int32_t* off;
  int n, nR0, tflags, kmode, layout;
  bool two;
  double wK;
};

// The gradient: explicit terms at the SCF density and v; the densities Pr,
// Dr meet the explicit Fock derivatives through the product stores (the
// symmetric products with 2 Pr and 2 Dr) and the one-electron terms.
void gradient_terms(const Qm1pCall& c, const Kind8Densities& d) {
  const char* qd = c.qd;
  const double* xyz = c.xyz;
  const double *P = d.P, *Ds = d.Ds, *Pnet = d.Pnet, *Pr = d.Pr, *Dr = d.Dr, *v = d.v, *d10 = d.d10;
  const int32_t* off = d.off;
  const int n = d.n, natm = c.natm, nR0 = d.nR0, tflags = d.tflags, kmode = d.kmode, layout = d.layout;
  const bool two = d.two;
  const double wK = d.wK;
  const int64_t np = packed_size(n);
  double* G = c.Gout;
  Vec dj(nR0 + 1, 0.0), d6(np, 0.0), P2(np), D2(np), Pe(np);
  for (int64_t p = 0; p < np; ++p) P2[p] = 2.0 * Pr[p], D2[p] = 2.0 * Dr[p], Pe[p] = P[p] + Pr[p];
  qm_DJ0_1p(Pnet, nullptr, dj.data(), off, natm, tflags);
  qm_DJ0_1p(Pnet, P2.data(), dj.data(), off, natm, tflags);
  qm_D6J_1p(P, nullptr, d6.data(), n);
  qm_D6J_1p(P, P2.data(), d6.data(), n);
  if (kmode != 0) {
    qm_DK0_1p(Pnet, nullptr, dj.data(), off, natm, tflags, wK);
    qm_DK0_1p(Pnet, P2.data(), dj.data(), off, natm, tflags, wK);
    if (kmode == 1) {
      qm_D6K_1p(P, nullptr, d6.data(), n, wK);
      qm_D6K_1p(P, P2.data(), d6.data(), n, wK);
    }
    if (two) {
      qm_DK0_1p(Ds, nullptr, dj.data(), off, natm, tflags, wK);
      qm_DK0_1p(Ds, D2.data(), dj.data(), off, natm, tflags, wK);
      if (kmode == 1) {
        qm_D6K_1p(Ds, nullptr, d6.data(), n, wK);
        qm_D6K_1p(Ds, D2.data(), d6.data(), n, wK);
      }
    }
  }
  qm_Ex0_1p(G, xyz, c.Zat, qd, natm);
  qm_H0xDn_1p(G, Pe.data(), xyz, c.Zat, qd, natm);
  qm_H1xDn_1p(G, v, xyz, c.Zat, qd, natm, layout);
  qm_R0xPn_1p(G, dj.data(), nullptr, xyz, c.Zat, qd, natm);
  qm_R1xPn_1p(G, d10, xyz, c.Zat, qd, natm, 1);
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

// The explicit second-derivative terms at P + Pr to first order in Pr, the
// coupling's at P.
void explicit_hessian_terms(const Qm1pCall& c, const Kind8Densities& d) {
  const char* qd = c.qd;
  const double* xyz = c.xyz;
  const double *P = d.P, *Ds = d.Ds, *Pnet = d.Pnet, *Pr = d.Pr, *Dr = d.Dr, *v = d.v, *d10 = d.d10;
  const int32_t* off = d.off;
  const int n = d.n, natm = c.natm, nR0 = d.nR0, tflags = d.tflags, kmode = d.kmode, layout = d.layout;
  const bool two = d.two;
  const double wK = d.wK;
  const int64_t np = packed_size(n);
  double* H = c.Hout;
  Vec dj(nR0 + 1, 0.0), d6(np, 0.0), P2(np), D2(np), Pe(np);
  for (int64_t p = 0; p < np; ++p) P2[p] = 2.0 * Pr[p], D2[p] = 2.0 * Dr[p], Pe[p] = P[p] + Pr[p];
  for (const double* second : {static_cast<const double*>(nullptr), static_cast<const double*>(P2.data())}) {
    const double* s2 = second ? D2.data() : nullptr;
    qm_DJ0_1p(Pnet, second, dj.data(), off, natm, tflags);
    qm_D6J_1p(P, second, d6.data(), n);
    if (kmode != 0) {
      qm_DK0_1p(Pnet, second, dj.data(), off, natm, tflags, wK);
      if (kmode == 1) qm_D6K_1p(P, second, d6.data(), n, wK);
      if (two) {
        qm_DK0_1p(Ds, s2, dj.data(), off, natm, tflags, wK);
        if (kmode == 1) qm_D6K_1p(Ds, s2, d6.data(), n, wK);
      }
    }
  }
  qm_Exx0_1p(H, xyz, c.Zat, qd, natm);
  qm_H0xxDn_1p(H, Pe.data(), xyz, c.Zat, qd, natm);
  qm_H1xxDn_1p(H, v, xyz, c.Zat, qd, natm, layout);
  qm_R0xxPn_1p(H, dj.data(), nullptr, xyz, c.Zat, qd, natm);
  qm_R1xxPn_1p(H, d10, xyz, c.Zat, qd, natm, 1);
  qm_R6xxPn_1p(H, d6.data(), xyz, c.Zat, qd, natm);
}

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
  qm_fixed_terms_1p(c,
                    {H0.data(), H1.data(), pop0.data(), elev.data(), Hr0.data(), Hr1.data(), R0.data(), R1.data(),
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
  const int64_t npar =
      nt + qm_nvom(g1.goff.data(), g1.occ.data(), nb1) + (two ? qm_nvom(g2.goff.data(), g2.occ.data(), nb2) : 0);
  // 3. The zeroth-order start, the SCF and the second-order energy.
  double E0 = 0.0;
  if (qm_E0m_opt_1p(&E0, U1.p.data(), U2p, e1.p.data(), e2p, C.p.data(), 0.25, 0x1p-16, H0.data(),
                    {off, g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2}, 0, 32, 16,
                    1, c.iprint) != 0)
    stopf(" QM: model kind 8: the zeroth-order start of the hybrid-orbital SCF did not converge in 16 iterations\n");
  Vec P(np, 0.0), Ds(np, 0.0), F(np, 0.0), S(np, 0.0);
  const int xopt = kmode;
  const int scf = qm_EHFm_1p(c.Eout, U1.p.data(), U2p, e1.p.data(), e2p, C.p.data(), 0.25, lim.convthr, wK, P.data(),
                             Ds.data(), F.data(), S.data(), H0.data(), R0.data(), R6.data(), pop0.data(),
                             {off, g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2},
                             xopt, tflags, lim.nsub, c.iterate ? lim.maxit : 0, 1, c.iprint);
  if (scf != 0) {
    if (c.notconv) *c.notconv = 1;
    return;
  }
  double E2 = 0.0;
  Vec g(npar, 0.0), Q1(np, 0.0), Q2(np, 0.0);
  const int skipped =
      qm_E2HFm_1p(&E2, g.data(), Q1.data(), Q2.data(), U1.p.data(), U2p, wK, e1.p.data(), e2p, C.p.data(), H0.data(),
                  R0.data(), R6.data(), pop0.data(),
                  {off, g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2, g1.members.data(), mem2},
                  xopt, tflags);
  if (skipped > 0)
    std::printf(" QM: %d orbital pairs of equal energies left out of the second-order energy\n", skipped);
  *c.Eout += E2;
  if (c.iprint != 0) std::printf(" E2 = %15.10lf\n E  = %15.10lf\n", E2, *c.Eout);
  Vec F1(np, 0.0), F1s(np, 0.0), u(ncpl, 0.0), us(ncpl, 0.0), v(ncpl, 0.0), vs(ncpl, 0.0);
  double Ev = 0.0;
  qm_E1HF_1p(&Ev, F1.data(), F1s.data(), P.data(), Ds.data(), u.data(), us.data(), v.data(), vs.data(), H1.data(),
             pop0.data(),
             {R1.data(), elev.data(), wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform, qmp::getd(qd, qmp::kF0),
              wK1});
  *c.Eout += Ev;
  if (c.iprint != 0) std::printf(" Ev = %15.10lf\n E  = %15.10lf\n", Ev, *c.Eout);
  if (!c.Gout && !c.Mout && !c.Hout && !c.MXout) return;
  // 4. The relaxation of both corrections.
  qm_FxBC_1p(g.data(), F1.data(), F1s.data(), U1.p.data(), U2p, C.p.data(), off, g1.map.data(), map2, g1.goff.data(),
             goff2, g1.occ.data(), occ2, natm, nb1, nb2, 1, 1);
  // The relaxation's equations are worse conditioned than the SCF's Newton
  // steps (some hundred products at 27 waters): its limit is the count of
  // parameters, the bound of exact conjugate gradients, at least the SCF's.
  Vec X(npar, 0.0);
  const int maxprod = static_cast<int>(std::max<int64_t>(lim.maxit, npar));
  const int relaxed =
      qm_XHFm_1p(X.data(), g.data(), U1.p.data(), U2p, e1.p.data(), e2p, 1024.0, 0x1p-16, lim.convthr, wK, C.p.data(),
                 F.data(), S.data(), R0.data(), R6.data(),
                 {off, g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2}, xopt, tflags,
                 1, maxprod, 16, 1, c.iprint);
  // More products cannot mend a negative curvature: the SCF stopped on a
  // saddle, where the corrections' derivatives do not exist as a minimum's.
  if (relaxed == -2) stopf("%s", kKind8Saddle);
  if (relaxed != 0)
    stopf(
        " QM: model kind 8: the relaxation of the corrections did not converge in %d products; raise the first"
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
  const Kind8Densities dens{P.data(), Ds.data(), Pnet.data(), Pr.data(), Dr.data(), v.data(), d10.data(), off, n,
                            nR0, tflags, kmode, layout, two, wK};
  // 5. The gradient: explicit terms at the SCF density and v; the densities
  // Pr, Dr meet the explicit Fock derivatives through the product stores
  // (the symmetric products with 2 Pr and 2 Dr) and the one-electron terms.
  if (c.Gout) gradient_terms(c, dens);
  // 7. Second derivatives over the coordinates and the field components
  // (the scheme of first_order_corrected.cpp in the hybrid parameters, with
  // the second-order energy's own changes along the responses).
  if (c.Hout) {
    const int n3 = 3 * natm, npert = n3 + 3;
    Vec Wx(packed_size(npert), 0.0);
    // The explicit terms at P + Pr to first order in Pr, the coupling's at P.
    explicit_hessian_terms(c, dens);
    // The perturbed SCF Fock pairs, coupling vectors and the coupling's
    // explicit Fock change at fixed v.
    Vec Fx(npert * np, 0.0), Sx(npert * np, 0.0), ux(npert * ncpl, 0.0), usx(npert * ncpl, 0.0);
    Vec F1x(npert * np, 0.0), F1sx(npert * np, 0.0);
    qm_H0xn_1p(Fx.data(), xyz, c.Zat, qd, np, natm);
    if (c.field)
      for (int at = 0; at < natm; ++at)
        for (int x = 0; x < 3; ++x)
          for (int i = off[at]; i < off[at + 1]; ++i) Fx[(3 * at + x) * np + packed_size(i) + i] -= c.field[x];
    std::copy_n(Hr0.data(), 3 * np, Fx.data() + n3 * np);
    qm_R0xDn_1p(Fx.data(), Sx.data(), Pnet.data(), Ds.data(), xyz, c.Zat, wK, qd, np, natm);
    qm_R6xDn_1p(Fx.data(), Sx.data(), P.data(), Ds.data(), xyz, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
    qm_H1xn_1p(ux.data(), xyz, c.Zat, qd, ncpl, natm, layout);
    std::copy_n(Hr1.data(), 3 * ncpl, ux.data() + n3 * ncpl);
    qm_R10xDn_1p(F1x.data(), F1sx.data(), ux.data(), usx.data(), Pnet.data(), Ds.data(), wK1, v.data(), vs.data(), xyz,
                 c.Zat, qd, np, ncpl, natm, layout);
    auto gform = [&](double* out, const double* T, const double* S2, int count) {
      qm_FxBC_1p(out, T, S2, U1.p.data(), U2p, C.p.data(), off, g1.map.data(), map2, g1.goff.data(), goff2,
                 g1.occ.data(), occ2, natm, nb1, nb2, count, 1);
    };
    auto fxx = [&](double* out, const double* pv, const double* T, const double* S2, int width, int height) {
      qm_FxxBC_1p(out, pv, T, S2, U1.p.data(), U2p, C.p.data(), off, g1.map.data(), map2, g1.goff.data(), goff2,
                  g1.occ.data(), occ2, natm, nb1, nb2, width, height);
    };
    // The SCF's response U to every perturbation.
    Vec Bp(npert * npar, 0.0), Up(npert * npar, 0.0);
    gform(Bp.data(), Fx.data(), Sx.data(), npert);
    const int responded =
        qm_XHFm_1p(Up.data(), Bp.data(), U1.p.data(), U2p, e1.p.data(), e2p, 1024.0, 0x1p-16, lim.convthr2, wK,
                   C.p.data(), F.data(), S.data(), R0.data(), R6.data(),
                   {off, g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2}, xopt, tflags,
                   npert, maxprod, 16, 1, c.iprint);
    if (responded == -2) stopf("%s", kKind8Saddle);
    if (responded != 0)
      stopf(
          " QM: model kind 8: the response for the second derivatives did not converge in %d products; raise the"
          " second \"convergence\" value in $scf\n",
          maxprod);
    auto sym = [&](const Vec& a, const Vec& b, double f, int rows) {
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k <= j; ++k) {
          double t = 0.0;
          if (k < rows) t += dotseq(a.data() + j * npar, b.data() + k * npar, npar);
          if (j < rows) t += dotseq(b.data() + j * npar, a.data() + k * npar, npar);
          Wx[packed_size(j) + k] += f * t;
        }
    };
    sym(Up, Bp, 1.0, npert);
    // The second-order energy along (U, F^x): its density changes against
    // the perturbed pairs and its gradient changes against U.
    {
      Vec gx(npert * npar, 0.0);
      qm_E2xxHFm_1p(Wx.data(), gx.data(), Up.data(), U1.p.data(), U2p, wK, e1.p.data(), e2p, C.p.data(), Fx.data(),
                    Sx.data(), H0.data(), R0.data(), R6.data(), pop0.data(),
                    {off, g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2, g1.members.data(), mem2},
                    xopt, tflags, npert);
      sym(Up, gx, 1.0, npert);
    }
    // The coupling energy along U.
    Vec dPU(npert * np, 0.0), dDsU(npert * np, 0.0), F1p(npert * np, 0.0), F1ps(npert * np, 0.0);
    qm_DxBC_1p(dPU.data(), dDsU.data(), Up.data(), U1.p.data(), U2p, C.p.data(), off, g1.map.data(), map2,
               g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2, npert);
    qm_E1xxHF_1p(Wx.data(), F1p.data(), F1ps.data(), dPU.data(), dDsU.data(), P.data(), Ds.data(), ux.data(),
                 usx.data(), u.data(), us.data(), npert,
                 {R1.data(), elev.data(), wgrp, off, n, m, natm, kcpl, open ? 1 : 0, cplform, qmp::getd(qd, qmp::kF0),
                  wK1});
    Vec Bv(npert * npar, 0.0);
    gform(Bv.data(), F1p.data(), F1ps.data(), npert);
    sym(Up, Bv, 1.0, npert);
    std::fill(Bv.begin(), Bv.end(), 0.0);
    gform(Bv.data(), F1x.data(), F1sx.data(), n3);
    sym(Up, Bv, 2.0, n3);
    // The nuclear derivatives of the two-electron Fock change of Pr, Dr.
    {
      Vec Gx(n3 * np, 0.0), Gsx(n3 * np, 0.0);
      qm_R0xDn_1p(Gx.data(), Gsx.data(), Pr.data(), Dr.data(), xyz, c.Zat, wK, qd, np, natm);
      qm_R6xDn_1p(Gx.data(), Gsx.data(), Pr.data(), Dr.data(), xyz, c.Zat, kmode == 1 ? wK : 0.0, qd, np, natm);
      std::fill(Bv.begin(), Bv.end(), 0.0);
      gform(Bv.data(), Gx.data(), Gsx.data(), n3);
      sym(Up, Bv, 2.0, n3);
    }
    // The two-electron Fock pair of a density pair, as the SCF forms it.
    auto fock2 = [&](double* T, double* S2, const double* D, const double* Dsp) {
      std::fill_n(T, np, 0.0);
      std::fill_n(S2, np, 0.0);
      qm_FJ0_1p(T, D, R0.data(), off, natm, tflags);
      qm_F6J_1p(T, D, R6.data(), n);
      if (kmode != 0) {
        qm_FK0_1p(T, D, R0.data(), off, natm, tflags, wK);
        if (kmode == 1) qm_F6K_1p(T, D, R6.data(), n, wK);
        if (two) {
          qm_FK0_1p(S2, Dsp, R0.data(), off, natm, tflags, wK);
          if (kmode == 1) qm_F6K_1p(S2, Dsp, R6.data(), n, wK);
        }
      }
    };
    // The total first-order Fock pairs against the second-order densities
    // of (X, U_k): tr(T D2(p, q)) = 2 q . (the change of G(T) along p).
    {
      Vec dF(npert * np), dS(npert * np), out(npert * npar, 0.0), M(int64_t{npert} * npert);
      for (int j = 0; j < npert; ++j) {
        fock2(dF.data() + j * np, dS.data() + j * np, dPU.data() + j * np, dDsU.data() + j * np);
        for (int64_t p = 0; p < np; ++p) dF[j * np + p] += Fx[j * np + p], dS[j * np + p] += Sx[j * np + p];
      }
      fxx(out.data(), X.data(), dF.data(), dS.data(), 1, npert);
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k < npert; ++k)
          M[j * int64_t{npert} + k] = 2.0 * dotseq(Up.data() + k * npar, out.data() + j * npar, npar);
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k <= j; ++k) Wx[packed_size(j) + k] += M[j * int64_t{npert} + k] + M[k * int64_t{npert} + j];
    }
    // The correction's Fock pair and the Fock change of dP against the
    // second-order densities of (U_j, U_k); the SCF's pair against the
    // third-order density of (X, U_j, U_k).
    {
      Vec T(np), S2(np), out(npert * npar, 0.0), out3(npert * npar, 0.0);
      fock2(T.data(), S2.data(), dP.data(), dDs.data());
      for (int64_t p = 0; p < np; ++p) T[p] += F1[p], S2[p] += F1s[p];
      fxx(out.data(), Up.data(), T.data(), S2.data(), npert, 1);
      qm_FxxxBC_1p(out3.data(), Up.data(), X.data(), F.data(), S.data(), U1.p.data(), U2p, C.p.data(), off,
                   g1.map.data(), map2, g1.goff.data(), goff2, g1.occ.data(), occ2, natm, nb1, nb2, npert);
      for (int j = 0; j < npert; ++j)
        for (int k = 0; k <= j; ++k)
          Wx[packed_size(j) + k] += dotseq(Up.data() + k * npar, out.data() + j * npar, npar) +
                                    dotseq(Up.data() + j * npar, out.data() + k * npar, npar) +
                                    dotseq(Up.data() + k * npar, out3.data() + j * npar, npar) +
                                    dotseq(Up.data() + j * npar, out3.data() + k * npar, npar);
    }
    for (int64_t q = 0; q < packed_size(n3); ++q) c.Hout[q] += Wx[q];
    for (int f = 0; f < 3; ++f)
      for (int j = 0; j < n3; ++j)
        if (c.MXout) c.MXout[3 * j + f] += Wx[packed_size(n3 + f) + j];
    if (c.Aout)
      for (int f = 0; f < 3; ++f)
        for (int gg = 0; gg <= f; ++gg) c.Aout[packed_size(f) + gg] = Wx[packed_size(n3 + f) + n3 + gg];
  }
  if (c.MXout) {
    Vec Pe(np);
    for (int64_t p = 0; p < np; ++p) Pe[p] = Pnet[p] + Pr[p];
    qm_H0rxDn_1p(c.MXout, Pe.data(), xyz, c.Zat, qd, natm);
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
