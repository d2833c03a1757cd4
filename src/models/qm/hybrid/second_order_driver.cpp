// The single-process second-order energy. The Fock matrices are those of
// the SCF at the given orbitals; the pair energy gives E2, its densities Q
// and the direct gradients; the response Fock matrices of Q carry the
// density path of the gradient back through the group and hybrid blocks.
//
// Tests: tests/models/qm/hybrid/hybrid_scf_test.cpp (the
// parameter form's gradient against central differences, the driver
// against the parameter form at its reference, one set against two like
// sets).
#include "models/qm/hybrid/second_order_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/hybrid/second_order_changes.hpp"
#include "models/qm/hybrid/second_order_energy.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Per-block matrices in one allocation, with p[g] pointing at block g inside data. Full blocks
// take m*m doubles, others the packed triangle: offsets 0, 3, 5 give 9 + 4 = 13 or 6 + 3 = 9. A
// count G of zero or less leaves both vectors empty and reads no offsets. A copied Blocks would
// keep pointers into the source's storage, so copy data between equally shaped objects instead.
struct Blocks {
  std::vector<double> data;
  std::vector<double*> p;
  Blocks(const int32_t* off, int G, bool full) : p(std::max(G, 0)) {
    int64_t len = 0;
    for (int g = 0; g < G; ++g) len += size(off[g + 1] - off[g], full);
    data.assign(len, 0.0);
    // The pointers are set only after data has its final size, because a later reallocation would
    // leave them dangling. Each p[g] takes the running position before it moves past that block.
    for (int64_t g = 0, at = 0; g < G; ++g) p[g] = data.data() + at, at += size(off[g + 1] - off[g], full);
  }
  static int64_t size(int64_t m, bool full) { return full ? m * m : packed_size(m); }
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  void times(double s) {
    for (double& v : data) v *= s;
  }
};

// The fixed inputs of a Fock build, held by pointer, so the arrays must outlive the object. xopt
// picks the exchange terms: 0 none, 1 both K and K6, any other value K alone. build and response
// must keep the same choice, or the gradients no longer belong to the energy.
struct Fock {
  const double *H, *R, *G6, *d0;
  const int32_t* offsets;
  double x;
  int xopt, option, atoms, n;
  // F = H + J[Dc] + J6[Dt] (+ K[Dc], K6[Dt]); S (when given) = K[Ds] (+ K6[Ds]).
  void build(double* F, double* S, const double* Dt, const double* Ds) const {
    // J and K read the copy Dc, which d0 has altered, while J6 and K6 read Dt itself. Working on a
    // copy leaves the caller's density unchanged for later steps.
    const int64_t sz = packed_size(n);
    std::vector<double> Dc(Dt, Dt + sz);
    addvm(Dc.data(), d0, 0, n, 0, -1.0);
    std::fill(F, F + sz, 0.0);
    qm_FJ0_1p(F, Dc.data(), R, offsets, atoms, option);
    qm_F6J_1p(F, Dt, G6, n);
    if (xopt != 0) {
      qm_FK0_1p(F, Dc.data(), R, offsets, atoms, option, x);
      if (xopt == 1) qm_F6K_1p(F, Dt, G6, n, x);
    }
    // H enters as a plain sum, so a shift of H is the same as an external change of F.
    // qm_E2HFm_testFx relies on this.
    for (int64_t k = 0; k < sz; ++k) F[k] += H[k];
    if (S) {
      // S is zeroed even when there is no exchange, so that forming F + S and F - S then gives
      // both sets the same matrix.
      std::fill(S, S + sz, 0.0);
      if (xopt != 0) {
        qm_FK0_1p(S, Ds, R, offsets, atoms, option, x);
        if (xopt == 1) qm_F6K_1p(S, Ds, G6, n, x);
      }
    }
  }
  // The response of the total (spin: exchange only) Fock matrix to Z.
  void response(double* out, const double* Z, bool spin) const {
    // The two-electron terms are linear in the density, so the change of F is the same terms
    // applied to Z, without H and d0, which are constant. With spin set and xopt 0 the result is
    // all zeros.
    std::fill(out, out + packed_size(n), 0.0);
    if (!spin) {
      qm_FJ0_1p(out, Z, R, offsets, atoms, option);
      qm_F6J_1p(out, Z, G6, n);
    }
    if (xopt != 0) {
      qm_FK0_1p(out, Z, R, offsets, atoms, option, x);
      if (xopt == 1) qm_F6K_1p(out, Z, G6, n, x);
    }
  }
};

// Counts the rotation angles of the hybrid blocks, one for each pair of orbitals on the same atom:
// m(m-1)/2. Atoms with 4 and 1 orbitals give 6 + 0 = 6. The first factor is widened before the
// product, so that it is formed in 64 bits.
int64_t angle_count(const int32_t* offsets, int atoms) {
  int64_t nt = 0;
  for (int i = 0; i < atoms; ++i) nt += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
  return nt;
}

}  // namespace

// Energy, densities and gradient at the given orbitals, without any rotation or canonicalisation,
// so e1 and e2 must belong to U1 and U2. g is overwritten and laid out as nt angles, then nv1 and
// nv2 orbital parameters. Q1 and Q2 both need packed_size(n) elements, even for one set. The
// gradient is half the derivative of the energy, as qm_E2HFm_test1 checks for the parameter form.
int qm_E2HFm_1p(double* E2, double* g, double* Q1, double* Q2, const double* const* U1, const double* const* U2,
                double x, const double* const* e1, const double* const* e2, const double* const* C, const double* H,
                const double* R, const double* G6, const double* d0, const QmGroupLayout& lay, int xopt, int option) {
  const int32_t *offsets = lay.offsets, *map1 = lay.map1, *map2 = lay.map2, *goff1 = lay.goff1, *goff2 = lay.goff2,
                *occ1 = lay.occ1, *occ2 = lay.occ2, *members1 = lay.members1, *members2 = lay.members2;
  const int atoms = lay.atoms, nb1 = lay.groups1, nb2 = lay.groups2;
  // One set is marked by a negative groups2, not by zero: zero still means two sets, the second of
  // them empty. With one set, nothing of the second layout is read.
  const bool two = nb2 >= 0;
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n), nt = angle_count(offsets, atoms);
  const int64_t nv1 = qm_nvom(goff1, occ1, nb1), nv2 = two ? qm_nvom(goff2, occ2, nb2) : 0;
  const Fock fk{H, R, G6, d0, offsets, x, xopt, option, atoms, n};
  Blocks D1(goff1, nb1, false), D2(goff2, two ? nb2 : 0, false), Fr1g(goff1, nb1, false),
      Fr2g(goff2, two ? nb2 : 0, false), Y1(goff1, nb1, true), Y2(goff2, two ? nb2 : 0, true), G(offsets, atoms, true);
  std::vector<double> Dt(sz, 0.0), Ds(sz, 0.0), F(sz), S(sz, 0.0), F1(sz), F2(sz), Fr(sz), Sr(sz, 0.0);
  qm_Dm_1p(D1.p.data(), U1, goff1, occ1, nb1);
  qm_DBm_1p(Dt.data(), D1.p.data(), C, offsets, map1, atoms);
  if (two) {
    qm_Dm_1p(D2.p.data(), U2, goff2, occ2, nb2);
    qm_DBm_1p(Ds.data(), D2.p.data(), C, offsets, map2, atoms);
    // Dt and Ds enter as the densities of set 1 and set 2 and leave as their sum and difference,
    // the form that build expects.
    addsub1(Dt.data(), Ds.data(), static_cast<int>(sz));
  } else {
    // One set stands for two like sets, so the total density is twice its own and the spin density
    // stays zero.
    for (double& v : Dt) v *= 2.0;
  }
  fk.build(F.data(), two ? S.data() : nullptr, Dt.data(), Ds.data());
  int skipped = 0;
  if (!two) {
    // With no spin part, F is already the set's own Fock matrix. Q2 is still zeroed below, so that
    // the caller can read the spin density in either case.
    skipped = qm_E2mmBC_1p(E2, Q1, F.data(), G.p.data(), C, Y1.p.data(), U1, e1, offsets, map1, members1, goff1, occ1,
                           atoms, nb1);
    std::fill(Q2, Q2 + sz, 0.0);
    fk.response(Fr.data(), Q1, false);
    // From here F1, and F2 with two sets, hold response matrices and no longer SCF ones, so the
    // gradient code below serves both cases.
    F1 = Fr;
  } else {
    // Back from total and spin to one matrix per set: set 1 sees F + S and set 2 sees F - S.
    F1 = F, F2 = S;
    addsub1(F1.data(), F2.data(), static_cast<int>(sz));
    double Ea = 0.0, Eb = 0.0;
    skipped = qm_E2mmBC_1p(&Ea, Q1, F1.data(), G.p.data(), C, Y1.p.data(), U1, e1, offsets, map1, members1, goff1,
                           occ1, atoms, nb1);
    // Both sets use the same hybrid blocks C, so both calls gather their block gradient in the one
    // G. The orbital gradients stay apart in Y1 and Y2.
    skipped += qm_E2mmBC_1p(&Eb, Q2, F2.data(), G.p.data(), C, Y2.p.data(), U2, e2, offsets, map2, members2, goff2,
                            occ2, atoms, nb2);
    *E2 = 0.5 * (Ea + Eb);
    // The half matches the averaged energy. Two like sets with density q each give Q1 = (q + q)/2
    // = q and Q2 = 0, just as one set would.
    addsub1(Q1, Q2, static_cast<int>(sz));
    for (int64_t k = 0; k < sz; ++k) Q1[k] *= 0.5, Q2[k] *= 0.5;
    fk.response(Fr.data(), Q1, false);
    fk.response(Sr.data(), Q2, true);
    F1 = Fr, F2 = Sr;
    addsub1(F1.data(), F2.data(), static_cast<int>(sz));
  }
  // Density path and direct part of the VoVector gradient; the block gradient.
  std::fill(g, g + nt + nv1 + nv2, 0.0);
  // The response matrix is projected onto the groups and adds the density path to the orbital
  // gradient. qm_Ym_1p then adds the direct part of the pair energy to the same elements.
  qm_HBm_1p(Fr1g.p.data(), F1.data(), C, offsets, map1, atoms);
  qm_Gm_1p(g + nt, Fr1g.p.data(), U1, goff1, occ1, nb1);
  qm_Ym_1p(g + nt, Y1.p.data(), U1, goff1, occ1, nb1);
  // Adds the density path to G, which already holds the direct part from the pair energy. This
  // must come before qm_Gaa_1p turns G into angle gradients.
  qm_HBgm_1p(D1.p.data(), F1.data(), G.p.data(), C, offsets, map1, atoms);
  if (two) {
    qm_HBm_1p(Fr2g.p.data(), F2.data(), C, offsets, map2, atoms);
    qm_Gm_1p(g + nt + nv1, Fr2g.p.data(), U2, goff2, occ2, nb2);
    qm_Ym_1p(g + nt + nv1, Y2.p.data(), U2, goff2, occ2, nb2);
    qm_HBgm_1p(D2.p.data(), F2.data(), G.p.data(), C, offsets, map2, atoms);
    // The averaging half is applied once to each part: to the orbital elements here and to the
    // angles through G. The angle elements are still zero at this point, so the loop starts at nt.
    for (int64_t k = nt; k < nt + nv1 + nv2; ++k) g[k] *= 0.5;
    G.times(0.5);
  }
  qm_Gaa_1p(g, G.p.data(), C, offsets, atoms);
  return skipped;
}

// The energy and gradient as functions of theta, which rotates the references C0 and U0, for one
// set only. The path runs from theta to blocks and orbitals, density, Fock matrix, canonical
// orbitals and pair energy, and then back in reverse to g. Unlike qm_E2HFm_1p it finds its own
// orbital energies, so it can be called at any theta. Q may be null.
int qm_E2HFm_t2(double* E2, double* g, const double* theta, double* Q, const double* const* U0,
                const double* const* C0, double x, const double* H, const double* R, const double* G6,
                const double* d0, const int32_t* offsets, const int32_t* map, const int32_t* members,
                const int32_t* goff, const int32_t* occ, int xopt, int option, int atoms, int nb) {
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n), nt = angle_count(offsets, atoms);
  const Fock fk{H, R, G6, d0, offsets, x, xopt, option, atoms, n};
  Blocks Ct(offsets, atoms, true), Ut(goff, nb, true), Uc(goff, nb, true), Rot(goff, nb, true), D(goff, nb, false),
      Fg(goff, nb, false), Y(goff, nb, true), G(offsets, atoms, true);
  // One energy per group orbital. goff[0] is subtracted, so the offsets need not start at zero,
  // and with no groups goff is not read here.
  std::vector<double> evals(nb > 0 ? goff[nb] - goff[0] : 0);
  std::vector<double*> e(std::max(nb, 0));
  for (int k = 0; k < nb; ++k) e[k] = evals.data() + (goff[k] - goff[0]);
  qm_Ct3aa_1p(Ct.p.data(), C0, theta, offsets, atoms);
  qm_Ct3m_1p(Ut.p.data(), U0, theta + nt, goff, occ, nb);
  qm_Dm_1p(D.p.data(), Ut.p.data(), goff, occ, nb);
  std::vector<double> Dt(sz, 0.0), F(sz), Ql(sz), Fr(sz);
  qm_DBm_1p(Dt.data(), D.p.data(), Ct.p.data(), offsets, map, atoms);
  for (double& v : Dt) v *= 2.0;
  fk.build(F.data(), nullptr, Dt.data(), nullptr);
  qm_HBm_1p(Fg.p.data(), F.data(), Ct.p.data(), offsets, map, atoms);
  // The pair energy needs canonical orbitals, while the density and the parameter gradient belong
  // to Ut. Uc is therefore a separate copy, and Rot keeps the rotation that links the two.
  std::copy(Ut.data.begin(), Ut.data.end(), Uc.data.begin());
  qm_em_1p(Uc.p.data(), e.data(), Fg.p.data(), Rot.p.data(), goff, occ, nb, 1);
  const int skipped = qm_E2mmBC_1p(E2, Ql.data(), F.data(), G.p.data(), Ct.p.data(), Y.p.data(), Uc.p.data(), e.data(),
                                   offsets, map, members, goff, occ, atoms, nb);
  if (Q) std::copy(Ql.begin(), Ql.end(), Q);
  // Y came out for the canonical Uc and is turned back to Ut with Rot. This must happen before
  // qm_FCm_1p adds the response part, which is formed with Ut; otherwise terms of two different
  // orbital frames would be summed.
  qm_YBm_1p(Y.p.data(), Y.p.data(), Rot.p.data(), goff, nb, -1);
  fk.response(Fr.data(), Ql.data(), false);
  // qm_HBm_1p adds to its target, so the SCF group matrices have to be cleared out before the
  // response ones go in.
  Fg.clear();
  qm_HBm_1p(Fg.p.data(), Fr.data(), Ct.p.data(), offsets, map, atoms);
  qm_FCm_1p(Y.p.data(), Fg.p.data(), Ut.p.data(), goff, occ, nb);
  qm_HBgm_1p(D.p.data(), Fr.data(), G.p.data(), Ct.p.data(), offsets, map, atoms);
  // Y and G now hold the direct and the response parts together. Both are carried to the
  // parameters at theta itself, not at zero, which is why the references and theta are passed
  // again.
  qm_Gt3m_1p(g + nt, Y.p.data(), U0, theta + nt, goff, occ, nb);
  qm_Gt3aa_1p(g, G.p.data(), C0, theta, offsets, atoms);
  return skipped;
}

// The change of qm_E2HFm_1p's gradient along h perturbations. Perturbation k moves the parameters
// by the npar values at xr + k*npar and the Fock matrix by the packed matrices at Fext1 + k*sz
// and, for two sets, Fext2 + k*sz. gx and Exx are added to, so the caller sets their start values;
// Exx may be null. The return value counts the pairs skipped at zeroth order only, whatever h is.
int qm_E2xxHFm_1p(double* Exx, double* gx, const double* xr, const double* const* U1, const double* const* U2, double x,
                  const double* const* e1, const double* const* e2, const double* const* C, const double* Fext1,
                  const double* Fext2, const double* H, const double* R, const double* G6, const double* d0,
                  const QmGroupLayout& lay, int xopt, int option, int h) {
  const int32_t *offsets = lay.offsets, *map1 = lay.map1, *map2 = lay.map2, *goff1 = lay.goff1, *goff2 = lay.goff2,
                *occ1 = lay.occ1, *occ2 = lay.occ2, *members1 = lay.members1, *members2 = lay.members2;
  const int atoms = lay.atoms, nb1 = lay.groups1, nb2 = lay.groups2;
  const bool two = nb2 >= 0;
  const int n = offsets[atoms], n2 = two ? nb2 : 0;
  const int64_t sz = packed_size(n), nt = angle_count(offsets, atoms);
  const int64_t nv1 = qm_nvom(goff1, occ1, nb1), nv2 = two ? qm_nvom(goff2, occ2, nb2) : 0, npar = nt + nv1 + nv2;
  const Fock fk{H, R, G6, d0, offsets, x, xopt, option, atoms, n};
  Blocks D1(goff1, nb1, false), D2(goff2, n2, false), Frg1(goff1, nb1, false), Frg2(goff2, n2, false),
      Y1(goff1, nb1, true), Y2(goff2, n2, true), G(offsets, atoms, true);
  using Vec = std::vector<double>;
  Vec Dt(sz, 0.0), Ds(sz, 0.0), F(sz), S(sz, 0.0), F1(sz), F2(sz, 0.0), Fr1(sz), Fr2(sz, 0.0), Q1(sz), Q2(sz, 0.0);
  // Zeroth order: the densities, the SCF-like and the response Fock matrices.
  qm_Dm_1p(D1.p.data(), U1, goff1, occ1, nb1);
  qm_DBm_1p(Dt.data(), D1.p.data(), C, offsets, map1, atoms);
  if (two) {
    qm_Dm_1p(D2.p.data(), U2, goff2, occ2, nb2);
    qm_DBm_1p(Ds.data(), D2.p.data(), C, offsets, map2, atoms);
    addsub1(Dt.data(), Ds.data(), static_cast<int>(sz));
  } else {
    for (double& v : Dt) v *= 2.0;
  }
  fk.build(F.data(), two ? S.data() : nullptr, Dt.data(), Ds.data());
  F1 = F;
  if (two) F2 = S, addsub1(F1.data(), F2.data(), static_cast<int>(sz));
  // The energy itself is not used. This call is made for Q, the direct gradients in G and Y1, and
  // the count of skipped pairs.
  double E2w = 0.0;
  int skipped = qm_E2mmBC_1p(&E2w, Q1.data(), F1.data(), G.p.data(), C, Y1.p.data(), U1, e1, offsets, map1, members1,
                             goff1, occ1, atoms, nb1);
  if (two) {
    skipped += qm_E2mmBC_1p(&E2w, Q2.data(), F2.data(), G.p.data(), C, Y2.p.data(), U2, e2, offsets, map2, members2,
                            goff2, occ2, atoms, nb2);
    addsub1(Q1.data(), Q2.data(), static_cast<int>(sz));
    for (int64_t k = 0; k < sz; ++k) Q1[k] *= 0.5, Q2[k] *= 0.5;
  }
  fk.response(Fr1.data(), Q1.data(), false);
  if (two) {
    fk.response(Fr2.data(), Q2.data(), true);
    addsub1(Fr1.data(), Fr2.data(), static_cast<int>(sz));
  }
  qm_HBm_1p(Frg1.p.data(), Fr1.data(), C, offsets, map1, atoms);
  // Y1 takes in the response part here and from then on is the whole orbital gradient. The loop
  // multiplies it by the changed orbitals, so it has to be complete before the first perturbation.
  qm_FCm_1p(Y1.p.data(), Frg1.p.data(), U1, goff1, occ1, nb1);
  qm_HBgm_1p(D1.p.data(), Fr1.data(), G.p.data(), C, offsets, map1, atoms);
  if (two) {
    qm_HBm_1p(Frg2.p.data(), Fr2.data(), C, offsets, map2, atoms);
    qm_FCm_1p(Y2.p.data(), Frg2.p.data(), U2, goff2, occ2, nb2);
    qm_HBgm_1p(D2.p.data(), Fr2.data(), G.p.data(), C, offsets, map2, atoms);
    // G is halved once, before the loop, but Y1 and Y2 are not. Their half is applied to the
    // orbital elements of gx inside the loop.
    G.times(0.5);
  }
  // Per perturbation: rotated blocks and orbitals, density and Fock changes,
  // the pair energy's changes and their response Fock matrices.
  Blocks Cx(offsets, atoms, true), Gx(offsets, atoms, true), U1x(goff1, nb1, true), U2x(goff2, n2, true),
      D1x(goff1, nb1, false), D2x(goff2, n2, false), Y1x(goff1, nb1, true), Y2x(goff2, n2, true),
      Frgx1(goff1, nb1, false), Frgx2(goff2, n2, false);
  // The density changes of all h perturbations are kept, because Exx pairs each one with the
  // others. The other work arrays hold one perturbation and are used again for the next.
  Vec Qx1(sz * std::max(h, 0)), Qx2(two ? Qx1.size() : 0), Dax(sz), Dbx(sz), Fx1(sz), Fx2(sz), Frx1(sz), Frx2(sz);
  for (int k = 0; k < h; ++k) {
    const double* xk = xr + k * npar;
    double* gk = gx + k * npar;
    double *qa = Qx1.data() + k * sz, *qb = two ? Qx2.data() + k * sz : nullptr;
    qm_Cxaa_1p(Cx.p.data(), C, xk, offsets, atoms);
    qm_Cxm_1p(U1x.p.data(), U1, xk + nt, goff1, occ1, nb1);
    D1x.clear();
    qm_DCxm_1p(D1x.p.data(), U1x.p.data(), U1, goff1, occ1, nb1);
    std::fill(Dax.begin(), Dax.end(), 0.0);
    // The product rule for the density: the changed group density in the fixed blocks, then the
    // fixed group density in the changed blocks. Both add to Dax, hence the fill before them.
    qm_DBm_1p(Dax.data(), D1x.p.data(), C, offsets, map1, atoms);
    qm_DBxm_1p(Dax.data(), D1.p.data(), Cx.p.data(), C, offsets, map1, atoms);
    if (two) {
      qm_Cxm_1p(U2x.p.data(), U2, xk + nt + nv1, goff2, occ2, nb2);
      D2x.clear();
      qm_DCxm_1p(D2x.p.data(), U2x.p.data(), U2, goff2, occ2, nb2);
      std::fill(Dbx.begin(), Dbx.end(), 0.0);
      qm_DBm_1p(Dbx.data(), D2x.p.data(), C, offsets, map2, atoms);
      qm_DBxm_1p(Dbx.data(), D2.p.data(), Cx.p.data(), C, offsets, map2, atoms);
      addsub1(Dax.data(), Dbx.data(), static_cast<int>(sz));  // (Dtx, Dsx)
    } else {
      for (double& v : Dax) v *= 2.0;
    }
    fk.response(Fx1.data(), Dax.data(), false);
    // The external change is added after the response, so it acts on the pair energy but induces
    // no density change of its own.
    for (int64_t l = 0; l < sz; ++l) Fx1[l] += Fext1[k * sz + l];
    if (two) {
      fk.response(Fx2.data(), Dbx.data(), true);
      // Fext2 joins before the sum and difference are formed, so the caller gives total and spin
      // parts, not one matrix per set: set 1 sees Fext1 + Fext2 and set 2 sees Fext1 - Fext2.
      for (int64_t l = 0; l < sz; ++l) Fx2[l] += Fext2[k * sz + l];
      addsub1(Fx1.data(), Fx2.data(), static_cast<int>(sz));
    }
    // Gx is cleared once per perturbation and not between the two calls, since both sets add to
    // it. Y1x, Y2x and the Q changes are overwritten by the calls and need no clearing.
    Gx.clear();
    qm_E2mmBCx_1p(qa, Fx1.data(), F1.data(), Gx.p.data(), Cx.p.data(), C, Y1x.p.data(), U1x.p.data(), U1, e1, offsets,
                  map1, members1, goff1, occ1, atoms, nb1);
    if (two) {
      qm_E2mmBCx_1p(qb, Fx2.data(), F2.data(), Gx.p.data(), Cx.p.data(), C, Y2x.p.data(), U2x.p.data(), U2, e2,
                    offsets, map2, members2, goff2, occ2, atoms, nb2);
      addsub1(qa, qb, static_cast<int>(sz));
      for (int64_t l = 0; l < sz; ++l) qa[l] *= 0.5, qb[l] *= 0.5;
    }
    fk.response(Frx1.data(), qa, false);
    if (two) {
      fk.response(Frx2.data(), qb, true);
      addsub1(Frx1.data(), Frx2.data(), static_cast<int>(sz));
    }
    Frgx1.clear();
    // The change of the projected response matrix has two parts: the fixed matrix in changed
    // blocks, and the changed matrix in fixed blocks.
    qm_HBxm_1p(Frgx1.p.data(), Fr1.data(), Cx.p.data(), C, offsets, map1, atoms);
    qm_HBm_1p(Frgx1.p.data(), Frx1.data(), C, offsets, map1, atoms);
    // Adds the change of the response part to the direct change already in Y1x, again by the
    // product rule: changed matrix with fixed orbitals, then fixed matrix with changed orbitals.
    qm_FCm_1p(Y1x.p.data(), Frgx1.p.data(), U1, goff1, occ1, nb1);
    qm_FCm_1p(Y1x.p.data(), Frg1.p.data(), U1x.p.data(), goff1, occ1, nb1);
    if (two) {
      Frgx2.clear();
      qm_HBxm_1p(Frgx2.p.data(), Fr2.data(), Cx.p.data(), C, offsets, map2, atoms);
      qm_HBm_1p(Frgx2.p.data(), Frx2.data(), C, offsets, map2, atoms);
      qm_FCm_1p(Y2x.p.data(), Frgx2.p.data(), U2, goff2, occ2, nb2);
      qm_FCm_1p(Y2x.p.data(), Frg2.p.data(), U2x.p.data(), goff2, occ2, nb2);
      // gx may hold earlier contributions, so its orbital elements are doubled here and halved
      // again after the sums, which halves only what is added. An old 3 and a new 4 give (6 + 4)/2
      // = 5 = 3 + 2. The angles need no such step, as Gx is halved by itself.
      for (int64_t l = nt; l < npar; ++l) gk[l] *= 2.0;
    }
    qm_Ym_1p(gk + nt, Y1x.p.data(), U1, goff1, occ1, nb1);
    qm_Ym_1p(gk + nt, Y1.p.data(), U1x.p.data(), goff1, occ1, nb1);
    // The block gradient's density path is a product of group density, response matrix and blocks,
    // so its change takes three calls with one factor changed in each.
    qm_HBgm_1p(D1.p.data(), Frx1.data(), Gx.p.data(), C, offsets, map1, atoms);
    qm_HBgm_1p(D1x.p.data(), Fr1.data(), Gx.p.data(), C, offsets, map1, atoms);
    qm_HBgm_1p(D1.p.data(), Fr1.data(), Gx.p.data(), Cx.p.data(), offsets, map1, atoms);
    if (two) {
      qm_Ym_1p(gk + nt + nv1, Y2x.p.data(), U2, goff2, occ2, nb2);
      qm_Ym_1p(gk + nt + nv1, Y2.p.data(), U2x.p.data(), goff2, occ2, nb2);
      for (int64_t l = nt; l < npar; ++l) gk[l] *= 0.5;
      qm_HBgm_1p(D2.p.data(), Frx2.data(), Gx.p.data(), C, offsets, map2, atoms);
      qm_HBgm_1p(D2x.p.data(), Fr2.data(), Gx.p.data(), C, offsets, map2, atoms);
      qm_HBgm_1p(D2.p.data(), Fr2.data(), Gx.p.data(), Cx.p.data(), offsets, map2, atoms);
      Gx.times(0.5);
    }
    // The angle gradient changes in two ways: through the changed block gradient at the fixed
    // rotation, and through the fixed G as the rotation itself moves along xk.
    qm_Gaa_1p(gk, Gx.p.data(), C, offsets, atoms);
    qm_Gx2aa_1p(gk, G.p.data(), C, xk, offsets, atoms);
  }
  if (!Exx || h < 1) return skipped;
  // With the diagonals halved the plain packed sums are half the traces.
  for (int k = 0; k < h; ++k) {
    // The stored density changes are altered in place, which is possible only now that the loop
    // has finished with them.
    scal1m(Qx1.data() + k * sz, n, 0.5);
    if (two) scal1m(Qx2.data() + k * sz, n, 0.5);
  }
  for (int l = 0; l < h; ++l)
    for (int k = 0; k <= l; ++k) {
      // Each product is half a trace, so the two together give the mean of the (k,l) and (l,k)
      // traces, and the full trace for k = l. For the packed matrix 1, 2, 3 with itself the full
      // trace is 1 + 4 + 4 + 9 = 18, and with one diagonal halved the sum is 0.5 + 4 + 4.5 = 9.
      double s = dotseq(Qx1.data() + k * sz, Fext1 + l * sz, sz) + dotseq(Fext1 + k * sz, Qx1.data() + l * sz, sz);
      if (two) s += dotseq(Qx2.data() + k * sz, Fext2 + l * sz, sz) + dotseq(Fext2 + k * sz, Qx2.data() + l * sz, sz);
      Exx[packed_size(l) + k] += s;
    }
  return skipped;
}

// Prints the parameter form's gradient beside central differences of its energy. At zero amplitude
// it also compares the columns from qm_E2xxHFm_1p with differences of the gradient.
void qm_E2HFm_test1(const double* const* U, const double* const* e, const double* const* C, const double* H,
                    const double* R, const double* G6, double x, double amplitude, const double* d0,
                    const int32_t* offsets, const int32_t* map, const int32_t* members, const int32_t* goff,
                    const int32_t* occ, int xopt, int option, int atoms, int nb) {
  const double h = 0x1p-16;
  const int64_t nt = angle_count(offsets, atoms), nv = qm_nvom(goff, occ, nb), npar = nt + nv;
  const int n = offsets[atoms];
  std::vector<double> th(npar, 0.0), g(npar), gp(npar), gm(npar), col(npar), num(npar);
  if (amplitude > 0) {
    // The fixed seed makes the displaced point the same in each run.
    std::mt19937 r(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& t : th) t = amplitude * u(r);
  }
  // Reads th by reference, so the loop below moves the point simply by changing one element.
  auto t2 = [&](double* gr) {
    double E = 0.0;
    qm_E2HFm_t2(&E, gr, th.data(), nullptr, U, C, x, H, R, G6, d0, offsets, map, members, goff, occ, xopt, option,
                atoms, nb);
    return E;
  };
  const double E = t2(g.data());
  double gmax = 0.0;
  for (double v : g) gmax = std::max(gmax, std::fabs(v));
  std::printf(" E = %15.10lf g = %12.10lf\n", E, gmax);
  std::vector<double> Fz(packed_size(n), 0.0);
  for (int64_t k = 0; k < npar; ++k) {
    const double t = th[k];
    th[k] = t + h;
    const double Ep = t2(gp.data());
    th[k] = t - h;
    const double Em = t2(gm.data());
    // The saved value is put back rather than undoing the step by arithmetic, so no rounding
    // builds up over the parameters.
    th[k] = t;
    const bool angle = k < nt;
    // The divisor is 4h and not 2h because g holds half the derivative: a slope of 0.6 gives (Ep -
    // Em)/(4h) = 0.3, which g should match.
    std::printf("g%c(%4d) = %13.10lf (%13.10lf)\n", angle ? 'b' : 'c', static_cast<int>(angle ? k + 1 : k + 1 - nt),
                g[k], g[k] - (Ep - Em) / (4 * h));
    // qm_E2xxHFm_1p works at the reference orbitals, which are the parameter form's point only
    // when all of th is zero.
    if (amplitude > 0) continue;
    std::vector<double> xk(npar, 0.0);
    xk[k] = 1.0;
    std::fill(col.begin(), col.end(), 0.0);
    // A unit step in parameter k with a zero external Fock change yields column k alone. col is
    // cleared first because the routine adds to it, and the -1 in the layout selects one set.
    qm_E2xxHFm_1p(nullptr, col.data(), xk.data(), U, nullptr, x, e, nullptr, C, Fz.data(), nullptr, H, R, G6, d0,
                  {offsets, map, nullptr, goff, nullptr, occ, nullptr, atoms, nb, -1, members, nullptr}, xopt, option,
                  1);
    double ma = 0.0, mo = 0.0;
    std::vector<double> rows(3 * npar);
    for (int64_t l = 0; l < npar; ++l) {
      // Here the divisor is the usual 2h, since both sides are changes of the same g and its
      // factor of one half cancels.
      num[l] = (gp[l] - gm[l]) / (2 * h);
      const double d = std::fabs(col[l] - num[l]);
      (l < nt ? ma : mo) = std::max(l < nt ? ma : mo, d);
      rows[l] = col[l], rows[npar + l] = num[l], rows[2 * npar + l] = col[l] - num[l];
    }
    std::printf("max=%5.0e,%5.0e\n", ma, mo);
    for (int r = 0; r < 3; ++r) prmat(&rows[r * npar], 1, -static_cast<int>(npar), 6);
  }
}

// Checks the external-field part of qm_E2xxHFm_1p with all orbital changes set to zero. The
// reference values come from differences of the parameter form with H shifted by +s and -s times
// each Fext.
void qm_E2HFm_testFx(const double* const* U, const double* const* e, const double* const* C, const double* Fext,
                     const double* H, const double* R, double x, const double* G6, const double* d0,
                     const int32_t* offsets, const int32_t* map, const int32_t* members, const int32_t* goff,
                     const int32_t* occ, int xopt, int option, int atoms, int nb, int h) {
  const double s = 0x1p-16;
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n), npar = angle_count(offsets, atoms) + qm_nvom(goff, occ, nb);
  std::vector<double> Exx(packed_size(h), 0.0), gx(h * npar, 0.0), xr(h * npar, 0.0);
  qm_E2xxHFm_1p(Exx.data(), gx.data(), xr.data(), U, nullptr, x, e, nullptr, C, Fext, nullptr, H, R, G6, d0,
                {offsets, map, nullptr, goff, nullptr, occ, nullptr, atoms, nb, -1, members, nullptr}, xopt, option, h);
  std::printf("Exx:\n");
  prmat(Exx.data(), h, 0, 8);
  std::printf("\n");
  std::vector<double> th(npar, 0.0), Hm(H, H + sz), gp(npar), gm(npar), Qp(sz), Qm(sz), num(int64_t{h} * h),
      gnum(h * npar);
  // Reads Hm by reference and th stays zero, so the shifted H is the only thing that differs
  // between calls.
  auto t2 = [&](double* g, double* Q) {
    double E = 0.0;
    qm_E2HFm_t2(&E, g, th.data(), Q, U, C, x, Hm.data(), R, G6, d0, offsets, map, members, goff, occ, xopt, option,
                atoms, nb);
  };
  // Sums over the full square, so off-diagonal elements count twice, as a trace of two symmetric
  // matrices requires.
  auto trace = [&](const double* a, const double* b) {
    double t = 0.0;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) t += a[packed_index(r, c)] * b[packed_index(r, c)];
    return t;
  };
  for (int k = 0; k < h; ++k) {
    for (int64_t l = 0; l < sz; ++l) Hm[l] = H[l] + s * Fext[k * sz + l];
    t2(gp.data(), Qp.data());
    for (int64_t l = 0; l < sz; ++l) Hm[l] = H[l] - s * Fext[k * sz + l];
    t2(gm.data(), Qm.data());
    std::vector<double> dQ(sz);
    for (int64_t l = 0; l < sz; ++l) dQ[l] = (Qp[l] - Qm[l]) / (2 * s);
    // Row k holds the traces of the density change along perturbation k with each Fext. Unlike Exx
    // this table is not symmetrised.
    for (int l = 0; l < h; ++l) num[int64_t{k} * h + l] = trace(&Fext[l * sz], dQ.data());
    prmat(&num[int64_t{k} * h], 1, -h, 8);
    for (int64_t l = 0; l < npar; ++l) gnum[k * npar + l] = (gp[l] - gm[l]) / (2 * s);
  }
  std::vector<double> sym(packed_size(h)), diff(packed_size(h));
  double mx = 0.0;
  for (int l = 0; l < h; ++l)
    for (int k = 0; k <= l; ++k) {
      const int64_t p = packed_size(l) + k;
      // Averaging the two orders gives the same quantity as Exx, which is built from both
      // products. For k = 0 and l = 1 it takes num[1] and num[h].
      sym[p] = 0.5 * (num[int64_t{k} * h + l] + num[int64_t{l} * h + k]);
      diff[p] = Exx[p] - sym[p];
      mx = std::max(mx, std::fabs(diff[p]));
    }
  std::printf("Exx:\n");
  prmat(sym.data(), h, 0, 8);
  std::printf("max=%5.0e\n", mx);
  prmat(diff.data(), h, 0, 8);
  double mg = 0.0;
  std::vector<double> gd(gx.size());
  // gx and the gradient differences carry the same factor, so they are compared directly and the
  // largest deviation covers angles and orbital parameters together.
  for (size_t l = 0; l < gx.size(); ++l) gd[l] = gx[l] - gnum[l], mg = std::max(mg, std::fabs(gd[l]));
  std::printf("gx:\n");
  prmat(gx.data(), static_cast<int>(npar), h, 8);
  std::printf("gx:\n");
  prmat(gnum.data(), static_cast<int>(npar), h, 8);
  std::printf("max=%5.0e\n", mg);
  prmat(gd.data(), static_cast<int>(npar), h, 8);
}

}  // namespace qv
