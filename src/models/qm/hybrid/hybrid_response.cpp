// Response terms of the hybrid SCF. Every routine forms the group
// densities once; with two sets the new VoVector and per-atom terms enter
// halved, as the SCF gradient is the mean over the sets.
//
// Tests: tests/models/qm/hybrid/hybrid_scf_test.cpp (the gradient
// form and the density against central differences of tr(T P), the
// derivative against mixed second differences, the response equations
// rebuilt from these terms at the SCF solution).
#include "models/qm/hybrid/hybrid_response.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Blocks of one size rule per group or atom: packed (m(m+1)/2) or full (m^2).
struct Blocks {
  std::vector<double> data;
  // Pointers into data. Moving a Blocks keeps the buffer and these stay right, but a copy would
  // still point into the source's buffer.
  std::vector<double*> p;
  // The total is summed first because the pointers can be set only once data has its final size.
  // Blocks of sizes 2 and 3 take 3 + 6 = 9 values packed and 4 + 9 = 13 full; a negative G gives
  // no blocks.
  Blocks(const int32_t* off, int G, bool full) : p(std::max(G, 0)) {
    int64_t len = 0;
    for (int g = 0; g < G; ++g) len += size(off[g + 1] - off[g], full);
    data.assign(len, 0.0);
    for (int64_t g = 0, at = 0; g < G; ++g) p[g] = data.data() + at, at += size(off[g + 1] - off[g], full);
  }
  static int64_t size(int64_t m, bool full) { return full ? m * m : packed_size(m); }
  // The group products add to their outputs, so a store is cleared before it is reused for another
  // matrix or direction.
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
  void times(double s) {
    for (double& v : data) v *= s;
  }
};

// The sets and their layout; work stores per set.
struct Layout {
  // Borrows the caller's orbitals and maps, which must outlive the Layout, and owns the work
  // stores.
  struct Set {
    const double* const* U;
    const int32_t *map, *goff, *occ;
    int groups;
    // at is where the set's virtual-occupied part starts in a full parameter vector, angles
    // included; positions in vo are therefore at - nt.
    int64_t at, nvo;
    // D stays fixed after construction. Fg and K belong to the current set matrix, while Ux, Dx,
    // Fc and P follow the current direction. Symmetric matrices are packed, column stores are
    // full.
    Blocks D, Dx, Fg, Fc, K, P, Ux;
    Set(const double* const* U_, const int32_t* map_, const int32_t* goff_, const int32_t* occ_, int groups_,
        int64_t at_, int64_t nvo_)
        : U(U_), map(map_), goff(goff_), occ(occ_), groups(groups_), at(at_), nvo(nvo_), D(goff_, groups_, false),
          Dx(goff_, groups_, false), Fg(goff_, groups_, false), Fc(goff_, groups_, false), K(goff_, groups_, true),
          P(goff_, groups_, true), Ux(goff_, groups_, true) {
      qm_Dm_1p(D.p.data(), U, goff, occ, groups);
    }
  };
  const double* const* C;
  const int32_t* offsets;
  // With one set this repeats map1, so qm_t0Caa gets a map for both arguments.
  const int32_t* mapB;
  int atoms, n;
  int64_t nt, len, sz;
  bool two;
  std::vector<Set> sets;
  Blocks Cx, Z, V;
  // vo gathers the virtual-occupied terms of both sets unscaled; add_vo applies the factor once at
  // the end.
  std::vector<double> F1, F2, vo;

  // A negative groups2 selects one set. Zero still counts as two sets, the second one empty, and
  // so keeps the halving.
  Layout(const double* const* U1, const double* const* U2, const double* const* C_, const int32_t* offsets_,
         const int32_t* map1, const int32_t* map2, const int32_t* goff1, const int32_t* goff2, const int32_t* occ1,
         const int32_t* occ2, int atoms_, int groups1, int groups2)
      : C(C_), offsets(offsets_), mapB(groups2 >= 0 ? map2 : map1), atoms(atoms_), n(offsets_[atoms_]), nt(0),
        two(groups2 >= 0), Cx(offsets_, atoms_, true), Z(offsets_, atoms_, true), V(offsets_, atoms_, true) {
    // An atom with n_i functions contributes n_i (n_i - 1) / 2 rotation angles: 4 functions give
    // 6, a single one gives none.
    for (int i = 0; i < atoms; ++i) nt += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] - 1) / 2;
    const int64_t nv1 = qm_nvom(goff1, occ1, groups1), nv2 = two ? qm_nvom(goff2, occ2, groups2) : 0;
    len = nt + nv1 + nv2;
    sz = packed_size(n);
    sets.reserve(2);
    // Parameter vectors run angles, first set, second set: with nt = 6, nv1 = 3 and nv2 = 2 the
    // sets start at 6 and 9 and len is 11.
    sets.emplace_back(U1, map1, goff1, occ1, groups1, nt, nv1);
    if (two) sets.emplace_back(U2, map2, goff2, occ2, groups2, nt + nv1, nv2);
    F1.resize(sz), F2.resize(two ? sz : 0), vo.resize(nv1 + nv2);
  }
  double half() const { return two ? 0.5 : 1.0; }
  const double* set_matrix(size_t k) const { return k == 0 ? F1.data() : F2.data(); }
  // The set matrices of (T, S).
  void set_matrices(const double* T, const double* S) {
    // Works on copies because addsub1 combines the pair in place and the caller's T and S must
    // stay as they are. With one set S is not read and may be null.
    std::copy(T, T + sz, F1.begin());
    if (two) {
      std::copy(S, S + sz, F2.begin());
      addsub1(F1.data(), F2.data(), static_cast<int>(sz));
    }
  }
  // The VoVector terms in vo enter out halved with two sets.
  void add_vo(double* out) const {
    const double h = half();
    for (size_t k = 0; k < vo.size(); ++k) out[nt + k] += h * vo[k];
  }
  // Ux, Dx of each set and Cx for the vector p.
  void changes(const double* p) {
    // qm_Cxm_1p overwrites Ux but qm_DCxm_1p adds, so Dx is the one to clear. Dx needs the new Ux,
    // hence the order. The results hold until the next call replaces them.
    qm_Cxaa_1p(Cx.p.data(), C, p, offsets, atoms);
    for (Set& s : sets) {
      qm_Cxm_1p(s.Ux.p.data(), s.U, p + s.at, s.goff, s.occ, s.groups);
      s.Dx.clear();
      qm_DCxm_1p(s.Dx.p.data(), s.Ux.p.data(), s.U, s.goff, s.occ, s.groups);
    }
  }
  // Total and spin basis densities of the current changes.
  void densities(double* P, double* Q) {
    // Product rule on C D C': the first call varies D, the second varies C on both sides. Needs
    // changes() for the wanted direction first. Q may be null with one set, as the loop then
    // reaches P alone.
    std::fill(P, P + sz, 0.0);
    if (Q) std::fill(Q, Q + sz, 0.0);
    for (size_t k = 0; k < sets.size(); ++k) {
      double* out = k == 0 ? P : Q;
      qm_DBm_1p(out, sets[k].Dx.p.data(), C, offsets, sets[k].map, atoms);
      qm_DBxm_1p(out, sets[k].D.p.data(), Cx.p.data(), C, offsets, sets[k].map, atoms);
    }
    // Two sets turn from one density per set into the total and spin pair; a single set stands for
    // both spins, so its density counts twice.
    if (two)
      addsub1(P, Q, static_cast<int>(sz));
    else
      for (int64_t k = 0; k < sz; ++k) P[k] *= 2.0;
  }
  // For the current set matrices: group matrices, K_s = 2 F_g U_o, Z = the
  // halved block gradient.
  void prepare_derivative() {
    // Depends on the set matrices but not on a direction, so callers run it once per matrix and
    // then derivative() for many p.
    Z.clear();
    for (size_t k = 0; k < sets.size(); ++k) {
      Set& s = sets[k];
      s.Fg.clear();
      qm_HBm_1p(s.Fg.p.data(), set_matrix(k), C, offsets, s.map, atoms);
      s.K.clear();
      // qm_FCm_1p fills the occupied columns alone, so the virtual columns of K stay zero from the
      // clear; derivative() relies on that.
      qm_FCm_1p(s.K.p.data(), s.Fg.p.data(), s.U, s.goff, s.occ, s.groups);
      qm_HBgm_1p(s.D.p.data(), set_matrix(k), Z.p.data(), C, offsets, s.map, atoms);
    }
    // K is not halved here because its terms reach the output through add_vo, which halves them.
    if (two) Z.times(0.5);
  }
  // o += the derivative of G(F_s) along p (changes(p) done).
  void derivative(double* o, const double* p) {
    std::fill(vo.begin(), vo.end(), 0.0);
    V.clear();
    for (size_t k = 0; k < sets.size(); ++k) {
      Set& s = sets[k];
      s.Fc.clear();
      qm_HBxm_1p(s.Fc.p.data(), set_matrix(k), Cx.p.data(), C, offsets, s.map, atoms);
      s.P.clear();
      // P is the change of K: 2 Fc U_o from the moved hybrids plus 2 Fg Ux_o from the turned
      // orbitals.
      qm_FCm_1p(s.P.p.data(), s.Fc.p.data(), s.U, s.goff, s.occ, s.groups);
      qm_FCm_1p(s.P.p.data(), s.Fg.p.data(), s.Ux.p.data(), s.goff, s.occ, s.groups);
      double* y = vo.data() + (s.at - nt);
      // The virtual columns of P and K are zero, so the subtracted half of qm_Ym_1p vanishes. What
      // remains is U_v' P and Ux_v' K, the two parts of the derivative of U_v' K.
      qm_Ym_1p(y, s.P.p.data(), s.U, s.goff, s.occ, s.groups);
      qm_Ym_1p(y, s.K.p.data(), s.Ux.p.data(), s.goff, s.occ, s.groups);
      // The block gradient 2 F C D varies through C and through D; these two calls add one part
      // each.
      qm_HBgm_1p(s.D.p.data(), set_matrix(k), V.p.data(), Cx.p.data(), offsets, s.map, atoms);
      qm_HBgm_1p(s.Dx.p.data(), set_matrix(k), V.p.data(), C, offsets, s.map, atoms);
    }
    add_vo(o);
    if (two) V.times(0.5);
    // V takes the changed block gradient to the angles. The next call takes the unchanged Z along
    // p, as the step from blocks to angles itself varies with the angles.
    qm_Gaa_1p(o, V.p.data(), C, offsets, atoms);
    qm_Gx2aa_1p(o, Z.p.data(), C, p, offsets, atoms);
  }
};

// Second-order stores along (p, q) for one set.
struct Second {
  // Stores ending in q are filled once for the fixed direction q; the p stores and the mixed ones
  // are refilled for each p_j.
  Blocks Uxq, Dxq, Fcq, Kq, Uxp, Dxp, Uxx, Dxx, Fcp, F2, Qs, Ws;
  Second(const int32_t* goff, int G)
      : Uxq(goff, G, true), Dxq(goff, G, false), Fcq(goff, G, false), Kq(goff, G, true), Uxp(goff, G, true),
        Dxp(goff, G, false), Uxx(goff, G, true), Dxx(goff, G, false), Fcp(goff, G, false), F2(goff, G, false),
        Qs(goff, G, true), Ws(goff, G, true) {}
};

// The first- and second-order group-orbital changes of set s along p (and
// q): Ux, Dx of p into (Uxp, Dxp); Uxx, Dxx of (p, q).
void orbital_changes(Second& w, const Layout::Set& s, const double* p, const double* q) {
  // Needs w.Uxq, so orbital_changes_q must have run for the same q.
  qm_Cxm_1p(w.Uxp.p.data(), s.U, p + s.at, s.goff, s.occ, s.groups);
  w.Dxp.clear();
  qm_DCxm_1p(w.Dxp.p.data(), w.Uxp.p.data(), s.U, s.goff, s.occ, s.groups);
  qm_Cxxm_1p(w.Uxx.p.data(), s.U, p + s.at, q + s.at, s.goff, s.occ, s.groups);
  w.Dxx.clear();
  // Second-order change of U_o U_o': this call gives the product of the two first-order changes,
  // the next one the part from Uxx. Both add into Dxx after a single clear.
  qm_DCxm_1p(w.Dxx.p.data(), w.Uxp.p.data(), w.Uxq.p.data(), s.goff, s.occ, s.groups);
  qm_DCxm_1p(w.Dxx.p.data(), w.Uxx.p.data(), s.U, s.goff, s.occ, s.groups);
}

void orbital_changes_q(Second& w, const Layout::Set& s, const double* q) {
  qm_Cxm_1p(w.Uxq.p.data(), s.U, q + s.at, s.goff, s.occ, s.groups);
  w.Dxq.clear();
  qm_DCxm_1p(w.Dxq.p.data(), w.Uxq.p.data(), s.U, s.goff, s.occ, s.groups);
}

}  // namespace

// Gradient form for count matrix pairs: the virtual-occupied part is 2 U_v' F_g U_o, and the angle
// part comes from the block gradient Z. Pair j is read at j sz and its vector starts at j len. The
// virtual-occupied part is added to out, so the caller sets its starting values.
void qm_FxBC_1p(double* out, const double* T, const double* S, const double* const* U1, const double* const* U2,
                const double* const* C, const int32_t* offsets, const int32_t* map1, const int32_t* map2,
                const int32_t* goff1, const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int atoms,
                int groups1, int groups2, int count, int project) {
  if (count < 1) return;
  Layout L(U1, U2, C, offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, groups2);
  for (int j = 0; j < count; ++j) {
    double* o = out + j * L.len;
    L.set_matrices(T + j * L.sz, S ? S + j * L.sz : nullptr);
    std::fill(L.vo.begin(), L.vo.end(), 0.0);
    L.Z.clear();
    for (size_t k = 0; k < L.sets.size(); ++k) {
      Layout::Set& s = L.sets[k];
      s.Fg.clear();
      qm_HBm_1p(s.Fg.p.data(), L.set_matrix(k), C, offsets, s.map, atoms);
      qm_Gm_1p(L.vo.data() + (s.at - L.nt), s.Fg.p.data(), s.U, s.goff, s.occ, s.groups);
      qm_HBgm_1p(s.D.p.data(), L.set_matrix(k), L.Z.p.data(), C, offsets, s.map, atoms);
    }
    L.add_vo(o);
    if (L.two) L.Z.times(0.5);
    qm_Gaa_1p(o, L.Z.p.data(), C, offsets, atoms);
    // Comes last because it works on the finished vector, after both sets and the angles have
    // added their terms.
    if (project) qm_t0Caa(o, offsets, map1, L.mapB, atoms, 0);
  }
}

void qm_DxBC_1p(double* P, double* Q, const double* x, const double* const* U1, const double* const* U2,
                const double* const* C, const int32_t* offsets, const int32_t* map1, const int32_t* map2,
                const int32_t* goff1, const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int atoms,
                int groups1, int groups2, int count) {
  if (count < 1) return;
  Layout L(U1, U2, C, offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, groups2);
  for (int j = 0; j < count; ++j) {
    L.changes(x + j * L.len);
    double* Pj = P + j * L.sz;
    double* Qj = Q + j * L.sz;
    L.densities(Pj, L.two ? Qj : nullptr);
    // Q is written even with one set, where the spin part is zero, so it must hold count times sz
    // values in both cases.
    if (!L.two) std::fill(Qj, Qj + L.sz, 0.0);
  }
}

// Matrices run outside and directions inside, so the part that depends on the matrix alone is made
// once and shared by width directions.
void qm_FxxBC_1p(double* out, const double* p, const double* T, const double* S, const double* const* U1,
                 const double* const* U2, const double* const* C, const int32_t* offsets, const int32_t* map1,
                 const int32_t* map2, const int32_t* goff1, const int32_t* goff2, const int32_t* occ1,
                 const int32_t* occ2, int atoms, int groups1, int groups2, int width, int height) {
  if (width < 1 || height < 1) return;
  Layout L(U1, U2, C, offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, groups2);
  for (int i = 0; i < height; ++i) {
    L.set_matrices(T + i * L.sz, S ? S + i * L.sz : nullptr);
    L.prepare_derivative();
    for (int j = 0; j < width; ++j) {
      L.changes(p + j * L.len);
      // Direction j runs fastest: with width = 3, i = 2 and j = 1 the result is vector 7, counted
      // from 0. The cast keeps i * width from overflowing int.
      L.derivative(out + (int64_t{i} * width + j) * L.len, p + j * L.len);
    }
  }
}

// Turns each z_i into a density change and that into matrices dF and dS, which then take the place
// of T and S in the derivative along each p_j.
void qm_RxxzBC_1p(double* out, const double* p, const double* z, const double* R, const double* G6,
                  const double* const* U1, double x, const double* const* U2, const double* const* C,
                  const int32_t* offsets, const int32_t* map1, const int32_t* map2, const int32_t* goff1,
                  const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int xopt, int option, int atoms,
                  int groups1, int groups2, int count, int n) {
  if (count < 1 || n < 1) return;
  Layout L(U1, U2, C, offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, groups2);
  std::vector<double> dP(L.sz), dQ(L.sz), dF(L.sz), dS(L.sz);
  for (int i = 0; i < n; ++i) {
    L.changes(z + i * L.len);
    // The densities must be taken here, because changes() in the inner loop overwrites Ux, Dx and
    // Cx with those of p_j.
    L.densities(dP.data(), L.two ? dQ.data() : nullptr);
    // The matrix routines below add up in dF and dS, so both start from zero for each z_i.
    std::fill(dF.begin(), dF.end(), 0.0);
    std::fill(dS.begin(), dS.end(), 0.0);
    qm_FJ0_1p(dF.data(), dP.data(), R, offsets, atoms, option);
    qm_F6J_1p(dF.data(), dP.data(), G6, L.n);
    // xopt = 0 skips exchange, 1 runs both exchange routines, and another value runs qm_FK0_1p
    // alone.
    if (xopt != 0) {
      qm_FK0_1p(dF.data(), dP.data(), R, offsets, atoms, option, x);
      if (xopt == 1) qm_F6K_1p(dF.data(), dP.data(), G6, L.n, x);
      // The Coulomb routines take the total density, so dS receives exchange terms only and stays
      // zero when xopt is 0.
      if (L.two) {
        qm_FK0_1p(dS.data(), dQ.data(), R, offsets, atoms, option, x);
        if (xopt == 1) qm_F6K_1p(dS.data(), dQ.data(), G6, L.n, x);
      }
    }
    L.set_matrices(dF.data(), dS.data());
    L.prepare_derivative();
    for (int j = 0; j < count; ++j) {
      L.changes(p + j * L.len);
      L.derivative(out + (int64_t{i} * count + j) * L.len, p + j * L.len);
    }
  }
}

// Works at fixed T and S on pairs (p_j, q) with one common q. What depends on q alone is made
// before the loop over j, so further directions cost only the p and mixed terms.
void qm_FxxxBC_1p(double* out, const double* p, const double* q, const double* T, const double* S,
                  const double* const* U1, const double* const* U2, const double* const* C, const int32_t* offsets,
                  const int32_t* map1, const int32_t* map2, const int32_t* goff1, const int32_t* goff2,
                  const int32_t* occ1, const int32_t* occ2, int atoms, int groups1, int groups2, int count) {
  if (count < 1) return;
  Layout L(U1, U2, C, offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, groups2);
  std::vector<Second> W;
  // W[k] belongs to L.sets[k]. Growing W moves its elements, and moved vectors keep their buffers,
  // so the block pointers stay right.
  for (const Layout::Set& s : L.sets) W.emplace_back(s.goff, s.groups);
  // Construction zeroes the stores, so Z0 and Zq, filled once, need no clear; Zp and Zpq are
  // cleared for each j.
  Blocks Cxq(offsets, atoms, true), Cxp(offsets, atoms, true), Cxx(offsets, atoms, true), Z0(offsets, atoms, true),
      Zq(offsets, atoms, true), Zp(offsets, atoms, true), Zpq(offsets, atoms, true);
  L.set_matrices(T, S);
  qm_Cxaa_1p(Cxq.p.data(), C, q, offsets, atoms);
  for (size_t k = 0; k < L.sets.size(); ++k) {
    Layout::Set& s = L.sets[k];
    Second& w = W[k];
    const double* Fk = L.set_matrix(k);
    s.Fg.clear();
    qm_HBm_1p(s.Fg.p.data(), Fk, C, offsets, s.map, atoms);
    qm_HBgm_1p(s.D.p.data(), Fk, Z0.p.data(), C, offsets, s.map, atoms);
    orbital_changes_q(w, s, q);
    w.Fcq.clear();
    qm_HBxm_1p(w.Fcq.p.data(), Fk, Cxq.p.data(), C, offsets, s.map, atoms);
    w.Kq.clear();
    qm_FCm_1p(w.Kq.p.data(), w.Fcq.p.data(), s.U, s.goff, s.occ, s.groups);
    qm_FCm_1p(w.Kq.p.data(), s.Fg.p.data(), w.Uxq.p.data(), s.goff, s.occ, s.groups);
    // Zq is the first-order change of the block gradient along q: D with the moved hybrids, then
    // Dxq with the unmoved ones.
    qm_HBgm_1p(s.D.p.data(), Fk, Zq.p.data(), Cxq.p.data(), offsets, s.map, atoms);
    qm_HBgm_1p(w.Dxq.p.data(), Fk, Zq.p.data(), C, offsets, s.map, atoms);
  }
  // Must stay outside the loop over j, where it would halve Z0 and Zq again for each direction.
  if (L.two) Z0.times(0.5), Zq.times(0.5);
  for (int j = 0; j < count; ++j) {
    const double* pj = p + j * L.len;
    double* o = out + j * L.len;
    qm_Cxaa_1p(Cxp.p.data(), C, pj, offsets, atoms);
    qm_Cxxaa_1p(Cxx.p.data(), C, pj, q, offsets, atoms);
    std::fill(L.vo.begin(), L.vo.end(), 0.0);
    Zp.clear();
    Zpq.clear();
    for (size_t k = 0; k < L.sets.size(); ++k) {
      Layout::Set& s = L.sets[k];
      Second& w = W[k];
      const double* Fk = L.set_matrix(k);
      orbital_changes(w, s, pj, q);
      w.Fcp.clear();
      qm_HBxm_1p(w.Fcp.p.data(), Fk, Cxp.p.data(), C, offsets, s.map, atoms);
      // F2 gathers the second-order change of C' F C: Cxx against C, then Cxp against Cxq, where
      // one call gives both cross products.
      w.F2.clear();
      qm_HBxm_1p(w.F2.p.data(), Fk, Cxx.p.data(), C, offsets, s.map, atoms);
      qm_HBxm_1p(w.F2.p.data(), Fk, Cxp.p.data(), Cxq.p.data(), offsets, s.map, atoms);
      w.Qs.clear();
      qm_FCm_1p(w.Qs.p.data(), w.Fcp.p.data(), s.U, s.goff, s.occ, s.groups);
      qm_FCm_1p(w.Qs.p.data(), s.Fg.p.data(), w.Uxp.p.data(), s.goff, s.occ, s.groups);
      w.Ws.clear();
      qm_FCm_1p(w.Ws.p.data(), w.F2.p.data(), s.U, s.goff, s.occ, s.groups);
      qm_FCm_1p(w.Ws.p.data(), w.Fcp.p.data(), w.Uxq.p.data(), s.goff, s.occ, s.groups);
      qm_FCm_1p(w.Ws.p.data(), w.Fcq.p.data(), w.Uxp.p.data(), s.goff, s.occ, s.groups);
      qm_HBgm_1p(s.D.p.data(), Fk, Zp.p.data(), Cxp.p.data(), offsets, s.map, atoms);
      qm_HBgm_1p(w.Dxp.p.data(), Fk, Zp.p.data(), C, offsets, s.map, atoms);
      // Four calls make up the second-order change of C D: D with Cxx, the two mixed first-order
      // pairs, and Dxx with C.
      qm_HBgm_1p(s.D.p.data(), Fk, Zpq.p.data(), Cxx.p.data(), offsets, s.map, atoms);
      qm_HBgm_1p(w.Dxp.p.data(), Fk, Zpq.p.data(), Cxq.p.data(), offsets, s.map, atoms);
      qm_HBgm_1p(w.Dxq.p.data(), Fk, Zpq.p.data(), Cxp.p.data(), offsets, s.map, atoms);
      qm_HBgm_1p(w.Dxx.p.data(), Fk, Zpq.p.data(), C, offsets, s.map, atoms);
      double* y = L.vo.data() + (s.at - L.nt);
      qm_Ym_1p(y, w.Ws.p.data(), s.U, s.goff, s.occ, s.groups);
      qm_Ym_1p(y, w.Qs.p.data(), w.Uxq.p.data(), s.goff, s.occ, s.groups);
      qm_Ym_1p(y, w.Kq.p.data(), w.Uxp.p.data(), s.goff, s.occ, s.groups);
    }
    if (L.two) Zp.times(0.5), Zpq.times(0.5);
    L.add_vo(o);
    // The angle part is the product rule carried two steps: Zpq goes through the plain map, Zq
    // along p_j and Zp along q through its first change, and Z0 through its second.
    qm_Gaa_1p(o, Zpq.p.data(), C, offsets, atoms);
    qm_Gx2aa_1p(o, Zq.p.data(), C, pj, offsets, atoms);
    qm_Gx2aa_1p(o, Zp.p.data(), C, q, offsets, atoms);
    qm_Gxx3aa_1p(o, Z0.p.data(), C, pj, q, offsets, atoms);
  }
}

// Builds the second-order density along (p_j, q), turns it into matrices dF and dS, and takes
// their gradient form with qm_FxBC_1p.
void qm_RxzxBC_1p(double* out, const double* p, const double* q, const double* R, const double* G6,
                  const double* const* U1, double x, const double* const* U2, const double* const* C,
                  const int32_t* offsets, const int32_t* map1, const int32_t* map2, const int32_t* goff1,
                  const int32_t* goff2, const int32_t* occ1, const int32_t* occ2, int xopt, int option, int atoms,
                  int groups1, int groups2, int count) {
  if (count < 1) return;
  Layout L(U1, U2, C, offsets, map1, map2, goff1, goff2, occ1, occ2, atoms, groups1, groups2);
  std::vector<Second> W;
  for (const Layout::Set& s : L.sets) W.emplace_back(s.goff, s.groups);
  Blocks Cxq(offsets, atoms, true), Cxp(offsets, atoms, true), Cxx(offsets, atoms, true);
  qm_Cxaa_1p(Cxq.p.data(), C, q, offsets, atoms);
  // Must precede the loop, as orbital_changes reads Uxq when it forms Dxx.
  for (size_t k = 0; k < L.sets.size(); ++k) orbital_changes_q(W[k], L.sets[k], q);
  std::vector<double> P2(L.sz), Q2(L.sz), dF(L.sz), dS(L.sz);
  for (int j = 0; j < count; ++j) {
    const double* pj = p + j * L.len;
    qm_Cxaa_1p(Cxp.p.data(), C, pj, offsets, atoms);
    qm_Cxxaa_1p(Cxx.p.data(), C, pj, q, offsets, atoms);
    std::fill(P2.begin(), P2.end(), 0.0);
    std::fill(Q2.begin(), Q2.end(), 0.0);
    for (size_t k = 0; k < L.sets.size(); ++k) {
      const Layout::Set& s = L.sets[k];
      Second& w = W[k];
      orbital_changes(w, s, pj, q);
      double* P = k == 0 ? P2.data() : Q2.data();
      // Five calls make up the second-order change of C D C'. The one with Cxp and Cxq needs no
      // partner, since qm_DBxm_1p adds both orders of the product.
      qm_DBm_1p(P, w.Dxx.p.data(), C, offsets, s.map, atoms);
      qm_DBxm_1p(P, w.Dxp.p.data(), Cxq.p.data(), C, offsets, s.map, atoms);
      qm_DBxm_1p(P, w.Dxq.p.data(), Cxp.p.data(), C, offsets, s.map, atoms);
      qm_DBxm_1p(P, s.D.p.data(), Cxp.p.data(), Cxq.p.data(), offsets, s.map, atoms);
      qm_DBxm_1p(P, s.D.p.data(), Cxx.p.data(), C, offsets, s.map, atoms);
    }
    // Same step as in densities(): without a second set the sum is doubled and Q2 stays zero.
    if (L.two)
      addsub1(P2.data(), Q2.data(), static_cast<int>(L.sz));
    else
      for (double& v : P2) v *= 2.0;
    std::fill(dF.begin(), dF.end(), 0.0);
    std::fill(dS.begin(), dS.end(), 0.0);
    qm_FJ0_1p(dF.data(), P2.data(), R, offsets, atoms, option);
    qm_F6J_1p(dF.data(), P2.data(), G6, L.n);
    if (xopt != 0) {
      qm_FK0_1p(dF.data(), P2.data(), R, offsets, atoms, option, x);
      if (xopt == 1) qm_F6K_1p(dF.data(), P2.data(), G6, L.n, x);
      if (L.two) {
        qm_FK0_1p(dS.data(), Q2.data(), R, offsets, atoms, option, x);
        if (xopt == 1) qm_F6K_1p(dS.data(), Q2.data(), G6, L.n, x);
      }
    }
    // dF and dS are passed as a total and spin pair, because qm_FxBC_1p forms the set matrices and
    // halves by itself. project = 0 leaves out qm_t0Caa.
    qm_FxBC_1p(out + j * L.len, dF.data(), dS.data(), U1, U2, C, offsets, map1, map2, goff1, goff2, occ1, occ2, atoms,
               groups1, groups2, 1, 0);
  }
}

}  // namespace qv
