// First-order changes of the second-order pair energy. Per group pair the
// kernel differentiates the amplitudes T = Fvo / (e_v - e_o) with the full
// first-order energy blocks: Tx = (Fvo_x + T eo_x - ev_x T) / (e_v - e_o),
// eo_x the change of U_o' Fg U_o (and ev_x of U_v' Fg U_v) along (Fgx, Ux);
// the layer over basis functions follows qm_E2mmBC_1p step by step.
//
// Tests: tests/models/qm/hybrid/second_order_energy_test.cpp (Q, G and Y
// changes against central differences of the canonical form along random
// changes of F, C and U; no change for rotations within the occupied and
// within the virtual orbitals).
#include "models/qm/hybrid/second_order_changes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "models/qm/hybrid/second_order_energy.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// One flat store holds all blocks, with p[g] pointing at the start of block g. A copy of the
// struct would keep pointers into the source's store, and data must not be resized once p is set.
// The flat layout also lets qm_E2mmBCe_test1 run over all elements with one index.
struct GroupBlocks {
  Vec data;
  std::vector<double*> p;
  GroupBlocks(const int32_t* goff, int nb, bool full) : p(std::max(nb, 0)) {
    int64_t len = 0;
    // For offsets 0, 2, 5 the full layout takes 4 + 9 = 13 elements and the packed triangles 3 + 6
    // = 9.
    for (int g = 0; g < nb; ++g) len += size(goff[g + 1] - goff[g], full);
    data.assign(len, 0.0);
    for (int64_t g = 0, at = 0; g < nb; ++g) p[g] = data.data() + at, at += size(goff[g + 1] - goff[g], full);
  }
  static int64_t size(int64_t m, bool full) { return full ? m * m : packed_size(m); }
};

// c (m x n) += s op(a) op(b), op(a) m x k; blocks by columns.
void mul(double* c, const double* a, bool ta, const double* b, bool tb, int m, int n, int k, double s) {
  // The product is added, so callers clear c first or rely on what it holds, and c must not
  // overlap a or b. Untransposed b is k x n and transposed b is n x k, which is why the two index
  // forms use different strides; a changes from m x k to k x m likewise.
  for (int j = 0; j < n; ++j)
    for (int l = 0; l < k; ++l) {
      const double bl = s * (tb ? b[j + l * n] : b[l + j * k]);
      if (bl == 0.0) continue;
      if (ta)
        for (int i = 0; i < m; ++i) c[i + j * m] += a[l + i * k] * bl;
      else
        for (int i = 0; i < m; ++i) c[i + j * m] += a[i + l * m] * bl;
    }
}

Vec unpacked(const double* p, int m) {
  Vec f(int64_t{m} * m);
  // Both triangles are filled from the single stored one, so the plain products below can treat
  // the block as a full matrix.
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < m; ++c) f[r + c * m] = p[packed_index(r, c)];
  return f;
}

// The change of one direction of a pair (virtual orbitals of group V with
// occupied orbitals of group O; W, Wx the n_V x n_O Fock block and its
// change): Zx += d(dE/dW), and the group stores' changes.
int couple_x(double* Zx, const double* W, const double* Wx, int nV, int oV, int nO, int oO, const double* UV,
             const double* UO, const double* UxV, const double* UxO, const double* FgV, const double* FgO,
             const double* FgxV, const double* FgxO, const double* eV, const double* eO, double* YxV, double* YxO,
             double* ExV, double* ExO) {
  // Inside a group the occupied orbitals come first, so columns oV onward are virtual. If V has no
  // virtual or O no occupied orbital, this direction contributes nothing and no denominator is
  // skipped.
  const int vV = nV - oV;
  if (vV <= 0 || oO <= 0) return 0;
  // With nV = 4 and oV = 1 the virtual columns start at element 4.
  const double *UVv = UV + int64_t{oV} * nV, *UxVv = UxV + int64_t{oV} * nV;
  Vec P(int64_t{nV} * oO, 0.0), Px(P.size(), 0.0), Fvo(int64_t{vV} * oO, 0.0), Fvox(Fvo.size(), 0.0);
  // P = W U_o is kept half transformed because the Y terms need it as well as Fvo = U_v' P. Px is
  // its change through Wx and through UxO, and Fvox then adds the change of the virtual side.
  mul(P.data(), W, false, UO, false, nV, oO, nO, 1.0);
  mul(Fvo.data(), UVv, true, P.data(), false, vV, oO, nV, 1.0);
  mul(Px.data(), Wx, false, UO, false, nV, oO, nO, 1.0);
  mul(Px.data(), W, false, UxO, false, nV, oO, nO, 1.0);
  mul(Fvox.data(), UVv, true, Px.data(), false, vV, oO, nV, 1.0);
  mul(Fvox.data(), UxVv, true, P.data(), false, vV, oO, nV, 1.0);
  // First-order occupied block of O and virtual block of V.
  Vec eo(int64_t{oO} * oO, 0.0), ev(int64_t{vV} * vV, 0.0);
  {
    const Vec F = unpacked(FgO, nO), Fx = unpacked(FgxO, nO);
    Vec Vo(int64_t{nO} * oO, 0.0);
    mul(Vo.data(), Fx.data(), false, UO, false, nO, oO, nO, 1.0);
    // The factor 2 stands for the two terms U' F Ux and Ux' F U. The averaging of mirrored
    // elements further down turns twice the one term into the sum of both.
    mul(Vo.data(), F.data(), false, UxO, false, nO, oO, nO, 2.0);
    mul(eo.data(), UO, true, Vo.data(), false, oO, oO, nO, 1.0);
  }
  {
    const Vec F = unpacked(FgV, nV), Fx = unpacked(FgxV, nV);
    Vec Vv(int64_t{nV} * vV, 0.0);
    mul(Vv.data(), Fx.data(), false, UVv, false, nV, vV, nV, 1.0);
    mul(Vv.data(), F.data(), false, UxVv, false, nV, vV, nV, 2.0);
    mul(ev.data(), UVv, true, Vv.data(), false, vV, vV, nV, 1.0);
  }
  // Mirrored entries 0.6 and 0.2 both become 0.4. Diagonal entries need no averaging, since a
  // matrix and its transpose agree there.
  for (int i = 0; i < oO; ++i)
    for (int k = 0; k < i; ++k) eo[i + k * oO] = eo[k + i * oO] = 0.5 * (eo[i + k * oO] + eo[k + i * oO]);
  for (int a = 0; a < vV; ++a)
    for (int b = 0; b < a; ++b) ev[a + b * vV] = ev[b + a * vV] = 0.5 * (ev[a + b * vV] + ev[b + a * vV]);
  Vec T(Fvo.size(), 0.0), Tx(Fvo);
  int skipped = 0;
  std::vector<char> kept(Fvo.size(), 1);
  for (int i = 0; i < oO; ++i)
    for (int a = 0; a < vV; ++a) {
      // The denominator is virtual minus occupied energy: with Fvo = 0.1, 0.5 for the virtual and
      // -0.3 for the occupied, T is 0.1 / 0.8 = 0.125. Only an exactly zero difference is left out
      // and counted; a merely small one is kept and gives a large amplitude.
      const double d = eV[oV + a] - eO[i];
      if (d == 0.0)
        ++skipped, kept[a + i * vV] = 0;
      else
        T[a + i * vV] = Fvo[a + i * vV] / d;
    }
  // Tx is built as the whole numerator before any division, because T eo and ev T mix amplitudes
  // of different orbitals. The off-diagonal parts of eo and ev matter: Ux may mix occupied
  // orbitals among themselves, or virtual ones.
  std::copy(Fvox.begin(), Fvox.end(), Tx.begin());
  mul(Tx.data(), T.data(), false, eo.data(), false, vV, oO, oO, 1.0);
  mul(Tx.data(), ev.data(), false, T.data(), false, vV, oO, vV, -1.0);
  // The mask from the first pass is used again, so an excluded amplitude has a zero change and the
  // zero denominator is never divided by.
  for (int i = 0; i < oO; ++i)
    for (int a = 0; a < vV; ++a)
      Tx[a + i * vV] = kept[a + i * vV] ? Tx[a + i * vV] / (eV[oV + a] - eO[i]) : 0.0;
  // Y of V, virtual columns; Y of O, occupied columns.
  double* YxVv = YxV + int64_t{oV} * nV;
  // These two lines are the product rule for -2 P T'. When V and O are the same group, YxV and YxO
  // are one matrix, and the two parts do not collide because one fills virtual columns and the
  // other occupied ones.
  mul(YxVv, Px.data(), false, T.data(), true, nV, vV, oO, -2.0);
  mul(YxVv, P.data(), false, Tx.data(), true, nV, vV, oO, -2.0);
  // Rm = W' U_v is the counterpart of P seen from O, and Rx its change through Wx and UxVv.
  Vec Rm(int64_t{nO} * vV, 0.0), Rx(Rm.size(), 0.0);
  mul(Rm.data(), W, true, UVv, false, nO, vV, nV, 1.0);
  mul(Rx.data(), Wx, true, UVv, false, nO, vV, nV, 1.0);
  mul(Rx.data(), W, true, UxVv, false, nO, vV, nV, 1.0);
  mul(YxO, Rx.data(), false, T.data(), false, nO, oO, vV, -2.0);
  mul(YxO, Rm.data(), false, Tx.data(), false, nO, oO, vV, -2.0);
  // Energy weights: occupied block of O -= Tx'T + T'Tx, virtual block of V += Tx T' + T Tx'.
  Vec Mo(int64_t{oO} * oO, 0.0), Mv(int64_t{vV} * vV, 0.0);
  // Each matrix holds one of the two products; adding its transpose when storing supplies the
  // other, so on the diagonal the element counts twice.
  mul(Mo.data(), Tx.data(), true, T.data(), false, oO, oO, vV, 1.0);
  mul(Mv.data(), Tx.data(), false, T.data(), true, vV, vV, oO, 1.0);
  for (int i = 0; i < oO; ++i)
    for (int k = 0; k <= i; ++k) ExO[packed_size(i) + k] -= Mo[i + k * oO] + Mo[k + i * oO];
  // Row oV + a of the packed triangle starts at packed_size(oV + a), and the virtual block begins
  // at column oV. The elements coupling occupied with virtual orbitals are not touched.
  for (int a = 0; a < vV; ++a)
    for (int b = 0; b <= a; ++b) ExV[packed_size(oV + a) + oV + b] += Mv[a + b * vV] + Mv[b + a * vV];
  // Zx += -2 (U_Vv Tx + Ux_Vv T) U_Oo' - 2 (U_Vv T) Ux_Oo'.
  Vec A(int64_t{nV} * oO, 0.0), B(A.size(), 0.0);
  mul(A.data(), UVv, false, Tx.data(), false, nV, oO, vV, 1.0);
  mul(A.data(), UxVv, false, T.data(), false, nV, oO, vV, 1.0);
  mul(B.data(), UVv, false, T.data(), false, nV, oO, vV, 1.0);
  mul(Zx, A.data(), false, UO, true, nV, nO, oO, -2.0);
  mul(Zx, B.data(), false, UxO, true, nV, nO, oO, -2.0);
  return skipped;
}

}  // namespace

int qm_E2mmx_1p(double* Xx, const double* Fhx, const double* Fh, double* const* Yx, double* const* Ex,
                const double* const* Ux, const double* const* U, const double* const* Fgx, const double* const* Fg,
                const double* const* e, const int32_t* members, const int32_t* goff, const int32_t* occ, int nb) {
  // The work matrices are sized once for the largest group and reused, each pair occupying only
  // the leading nJ * nI elements.
  const int nmax = nimax(goff, nb);
  const int64_t q = int64_t{nmax} * nmax;
  Vec W(q), Wx(q), Wt(q), Wxt(q), Z(q), Zt(q);
  int skipped = 0;
  for (int I = 0; I < nb; ++I)
    for (int J = 0; J <= I; ++J) {
      const int nI = goff[I + 1] - goff[I], nJ = goff[J + 1] - goff[J];
      const int32_t *mI = members + goff[I], *mJ = members + goff[J];
      moviim(W.data(), Fh, mJ, mI, nJ, nI);
      moviim(Wx.data(), Fhx, mJ, mI, nJ, nI);
      // couple_x adds to its result, so the previous pair's values have to be cleared.
      std::fill_n(Z.data(), int64_t{nJ} * nI, 0.0);
      skipped += couple_x(Z.data(), W.data(), Wx.data(), nJ, occ[J], nI, occ[I], U[J], U[I], Ux[J], Ux[I], Fg[J],
                          Fg[I], Fgx[J], Fgx[I], e[J], e[I], Yx[J], Yx[I], Ex[J], Ex[I]);
      // For a group with itself one call already couples its virtual with its occupied orbitals; a
      // second would count them twice. With nb = 3 there are 6 pairs, 3 of them with two
      // directions, giving 9 calls.
      if (J != I) {
        for (int c = 0; c < nI; ++c)
          for (int r = 0; r < nJ; ++r) Wt[c + r * nI] = W[r + c * nJ], Wxt[c + r * nI] = Wx[r + c * nJ];
        std::fill_n(Zt.data(), int64_t{nI} * nJ, 0.0);
        skipped += couple_x(Zt.data(), Wt.data(), Wxt.data(), nI, occ[I], nJ, occ[J], U[I], U[J], Ux[I], Ux[J],
                            Fg[I], Fg[J], Fgx[I], Fgx[J], e[I], e[J], Yx[I], Yx[J], Ex[I], Ex[J]);
        // The second direction was computed with the group roles exchanged, so its result is
        // transposed back to the nJ x nI shape before both are stored together.
        for (int c = 0; c < nI; ++c)
          for (int r = 0; r < nJ; ++r) Z[r + c * nJ] += Zt[c + r * nI];
      }
      // Xx is added to and never cleared here; qm_E2mmBCx_1p hands in a zeroed array.
      addmii(Xx, Z.data(), mJ, mI, nJ, nI, 1.0);
    }
  return skipped;
}

int qm_E2mmBCx_1p(double* Qx, const double* Fx, const double* F, double* const* Gx, const double* const* Cx,
                  const double* const* C, double* const* Yx, const double* const* Ux, const double* const* U,
                  const double* const* e, const int32_t* offsets, const int32_t* map, const int32_t* members,
                  const int32_t* goff, const int32_t* occ, int atoms, int nb) {
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n);
  Vec Fh(sz), Fhx(sz), X(sz, 0.0), Xx(sz, 0.0);
  GroupBlocks Fg(goff, nb, false), Fgx(goff, nb, false), E(goff, nb, false), Ex(goff, nb, false),
      Yw(goff, nb, true);
  qm_Haa_1p(Fh.data(), F, C, offsets, atoms, 1);
  // The hybrid-basis change has two sources, Fx between fixed blocks and F between changed ones,
  // and the next call supplies the second. Fgx is put together in the same way.
  qm_Haa_1p(Fhx.data(), Fx, C, offsets, atoms, 1);
  qm_Haax_1p(Fhx.data(), F, Cx, C, offsets, atoms, 1);
  qm_HBm_1p(Fg.p.data(), F, C, offsets, map, atoms);
  qm_HBm_1p(Fgx.p.data(), Fx, C, offsets, map, atoms);
  qm_HBxm_1p(Fgx.p.data(), F, Cx, C, offsets, map, atoms);
  // Yx is cleared here, but Gx is not: qm_E2mmBCex_1p clears it before calling.
  for (int g = 0; g < nb; ++g) std::fill_n(Yx[g], int64_t{goff[g + 1] - goff[g]} * (goff[g + 1] - goff[g]), 0.0);
  double E2w = 0.0;
  // The unperturbed X and E are needed because each product below pairs them with a first-order
  // factor. The energy and Y also returned are not read afterwards.
  qm_E2mm_1p(&E2w, X.data(), Fh.data(), Yw.p.data(), E.p.data(), U, e, members, goff, occ, nb);
  const int skipped = qm_E2mmx_1p(Xx.data(), Fhx.data(), Fh.data(), Yx, Ex.p.data(), Ux, U, Fgx.p.data(), Fg.p.data(),
                                  e, members, goff, occ, nb);
  // Qx is doubled as a whole at the end, which restores the full weight of this pair part there;
  // Gx takes the halved matrices without rescaling.
  for (int64_t k = 0; k < sz; ++k) X[k] *= 0.5, Xx[k] *= 0.5;
  // Three calls for three factors: Fx with C and X, F with C and Xx, F with Cx and X. Each carries
  // exactly one first-order quantity.
  qm_Hgaa_1p(X.data(), Fx, Gx, C, offsets, atoms);
  qm_Hgaa_1p(Xx.data(), F, Gx, C, offsets, atoms);
  qm_Hgaa_1p(X.data(), F, Gx, Cx, offsets, atoms);
  qm_Haa_1p(Qx, Xx.data(), C, offsets, atoms, -1);
  qm_Haax_1p(Qx, X.data(), Cx, C, offsets, atoms, -1);
  // This must precede the in-place transformations of Ex and E below, since it needs both in the
  // orbital basis of U. The three calls again change one factor each: the weights, the Fock block,
  // the orbitals.
  qm_Yem_1p(Yx, Ex.p.data(), Fg.p.data(), U, goff, nb);
  qm_Yem_1p(Yx, E.p.data(), Fgx.p.data(), U, goff, nb);
  qm_Yem_1p(Yx, E.p.data(), Fg.p.data(), Ux, goff, nb);
  // Ex is transformed in place first, then the part from Ux is added using E, which therefore has
  // to remain untransformed until the line after.
  qm_CDm_1p(Ex.p.data(), Ex.p.data(), U, goff, nb);
  qm_CDxm_1p(Ex.p.data(), E.p.data(), Ux, U, goff, nb);
  // Only now may E be overwritten, its orbital-basis form having been used for the last time.
  qm_CDm_1p(E.p.data(), E.p.data(), U, goff, nb);
  // From here on E and Ex are in the basis of the group members, matching the hybrid blocks they
  // are combined with.
  qm_HBgm_1p(E.p.data(), Fx, Gx, C, offsets, map, atoms);
  qm_HBgm_1p(Ex.p.data(), F, Gx, C, offsets, map, atoms);
  qm_HBgm_1p(E.p.data(), F, Gx, Cx, offsets, map, atoms);
  qm_DBm_1p(Qx, Ex.p.data(), C, offsets, map, atoms);
  qm_DBxm_1p(Qx, E.p.data(), Cx, C, offsets, map, atoms);
  // The factor applies to everything gathered in Qx, cancelling the earlier halving of X and Xx
  // and giving the group-weight part its factor of two.
  for (int64_t k = 0; k < sz; ++k) Qx[k] *= 2.0;
  return skipped;
}

int qm_E2mmBCex_1p(double* Qx, const double* Fx, const double* F, double* const* Gx, const double* const* Cx,
                   const double* const* C, double* const* Yx, const double* const* Ux, const double* const* U,
                   const int32_t* offsets, const int32_t* map, const int32_t* members, const int32_t* goff,
                   const int32_t* occ, int atoms, int nb) {
  GroupBlocks Fg(goff, nb, false), Uc(goff, nb, true), Uxc(goff, nb, true), R(goff, nb, true);
  Vec evals(nb > 0 ? goff[nb] - goff[0] : 0);
  std::vector<double*> e(std::max(nb, 0));
  for (int g = 0; g < nb; ++g) {
    const int m = goff[g + 1] - goff[g];
    // The canonical step works on this copy because U is const and the caller's orbitals must stay
    // as they are.
    std::copy_n(U[g], int64_t{m} * m, Uc.p[g]);
    e[g] = evals.data() + (goff[g] - goff[0]);
  }
  qm_HBm_1p(Fg.p.data(), F, C, offsets, map, atoms);
  // This fills the energies through e and the rotations R, both needed below, so it has to come
  // before Ux and Yx are rotated.
  qm_em_1p(Uc.p.data(), e.data(), Fg.p.data(), R.p.data(), goff, occ, nb, 1);
  // Ux is carried into the canonical basis by the same R. R is treated as fixed; couple_x uses the
  // full first-order energy blocks, so no separate change of the canonical rotation is supplied.
  qm_YBm_1p(Uxc.p.data(), Ux, R.p.data(), goff, nb, 1);
  for (int i = 0; i < atoms; ++i)
    std::fill_n(Gx[i], int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i]), 0.0);
  const int skipped = qm_E2mmBCx_1p(Qx, Fx, F, Gx, Cx, C, Yx, Uxc.p.data(), Uc.p.data(), e.data(), offsets, map,
                                    members, goff, occ, atoms, nb);
  // Yx belongs to the rotated orbitals at this point and is turned back in place, so that it
  // refers to the caller's U.
  qm_YBm_1p(Yx, Yx, R.p.data(), goff, nb, -1);
  return skipped;
}

void qm_E2mmBCe_test1(const double* F, const double* const* C, const double* const* U, const int32_t* offsets,
                      const int32_t* map, const int32_t* members, const int32_t* goff, const int32_t* occ, int atoms,
                      int nb) {
  const int n = offsets[atoms];
  const int64_t sz = packed_size(n);
  // The step is a power of two, 2^-16 or about 1.5e-5. The differences are central, so their
  // truncation error falls with the square of h.
  const double h = 0x1p-16;
  GroupBlocks Cb(offsets, atoms, true), Ub(goff, nb, true), G(offsets, atoms, true), Gp(offsets, atoms, true),
      Gm(offsets, atoms, true), Gx(offsets, atoms, true), Cx(offsets, atoms, true), Y(goff, nb, true),
      Yp(goff, nb, true), Ym(goff, nb, true), Yx(goff, nb, true), Ux(goff, nb, true);
  for (int a = 0; a < atoms; ++a) std::copy_n(C[a], GroupBlocks::size(offsets[a + 1] - offsets[a], true), Cb.p[a]);
  for (int g = 0; g < nb; ++g) std::copy_n(U[g], GroupBlocks::size(goff[g + 1] - goff[g], true), Ub.p[g]);
  Vec Fw(F, F + sz), Q(sz), Qp(sz), Qm(sz), Qx(sz), Fx(sz, 0.0);
  // The evaluation reads the current Fw, Cb and Ub, so a moved element takes effect simply by
  // changing the copy before the call.
  auto eval = [&](Vec& q, GroupBlocks& g, GroupBlocks& y) {
    double E = 0.0;
    qm_E2mmBCe_1p(&E, q.data(), Fw.data(), g.p.data(), Cb.p.data(), y.p.data(), Ub.p.data(), offsets, map, members,
                  goff, occ, atoms, nb);
    return E;
  };
  const double E = eval(Q, G, Y);
  std::printf("B:\n");
  mi_a0n_print(Cb.p.data(), offsets, offsets, atoms);
  std::printf(" E = %16.10lf\n", E);
  std::printf("U:\n");
  mi_a0n_print(G.p.data(), offsets, offsets, atoms);
  std::printf("Y:\n");
  mi_a0n_print(Y.p.data(), goff, goff, nb);
  // The three changes against the differences of the moved evaluation.
  auto report = [&] {
    qm_E2mmBCex_1p(Qx.data(), Fx.data(), Fw.data(), Gx.p.data(), Cx.p.data(), Cb.p.data(), Yx.p.data(), Ux.p.data(),
                   Ub.p.data(), offsets, map, members, goff, occ, atoms, nb);
    double mq = 0.0, mg = 0.0, my = 0.0;
    // The analytic change along a unit direction is held against the central difference of the
    // first derivatives, element by element; mq keeps the largest deviation.
    for (int64_t k = 0; k < sz; ++k) mq = std::max(mq, std::fabs(Qx[k] - (Qp[k] - Qm[k]) / (2 * h)));
    for (size_t k = 0; k < Gx.data.size(); ++k)
      mg = std::max(mg, std::fabs(Gx.data[k] - (Gp.data[k] - Gm.data[k]) / (2 * h)));
    for (size_t k = 0; k < Yx.data.size(); ++k)
      my = std::max(my, std::fabs(Yx.data[k] - (Yp.data[k] - Ym.data[k]) / (2 * h)));
    std::printf("max=%5.0e\n", mq);
    prmat(Qx.data(), n, 0, 6);
    std::printf("max=%5.0e\n", mg);
    mi_a0n_print(Gx.p.data(), offsets, offsets, atoms);
    std::printf("max=%5.0e\n", my);
    mi_a0n_print(Yx.p.data(), goff, goff, nb);
  };
  // All three directions are cleared before one element is set to 1, since any leftover would mix
  // a second direction into the result.
  auto clear = [&] {
    std::fill(Fx.begin(), Fx.end(), 0.0);
    std::fill(Cx.data.begin(), Cx.data.end(), 0.0);
    std::fill(Ux.data.begin(), Ux.data.end(), 0.0);
  };
  for (size_t i = 0; i < Cb.data.size(); ++i) {
    const double x = Cb.data[i];
    Cb.data[i] = x + h;
    const double Ep = eval(Qp, Gp, Yp);
    Cb.data[i] = x - h;
    const double Em = eval(Qm, Gm, Ym);
    // The element is restored from x rather than by subtracting h, and before report, because the
    // analytic change must be taken at the unmoved point.
    Cb.data[i] = x;
    // Dividing by 4h gives half the central difference, so G is compared with half of dE/dC. Y is
    // compared with half of dE/dU in the same way.
    std::printf("U(%3d) = %13.10lf (%13.10lf)\n", static_cast<int>(i) + 1, G.data[i], G.data[i] - (Ep - Em) / (4 * h));
    clear();
    Cx.data[i] = 1.0;
    report();
  }
  for (size_t i = 0; i < Ub.data.size(); ++i) {
    const double x = Ub.data[i];
    Ub.data[i] = x + h;
    const double Ep = eval(Qp, Gp, Yp);
    Ub.data[i] = x - h;
    const double Em = eval(Qm, Gm, Ym);
    Ub.data[i] = x;
    std::printf("Y(%3d) = %13.10lf (%13.10lf)\n", static_cast<int>(i) + 1, Y.data[i], Y.data[i] - (Ep - Em) / (4 * h));
    clear();
    Ux.data[i] = 1.0;
    report();
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) {
      const int64_t k = packed_size(r) + c;
      // An off-diagonal packed element stands for both F(r, c) and F(c, r). With dE/dF_k = g the
      // energy difference is 2hg, so the weight 0.25 gives g/2 for each of the two, and 0.5 gives
      // the full g on the diagonal.
      const double x = Fw[k], w = r == c ? 0.5 : 0.25;
      Fw[k] = x + h;
      const double Ep = eval(Qp, Gp, Yp);
      Fw[k] = x - h;
      const double Em = eval(Qm, Gm, Ym);
      Fw[k] = x;
      std::printf("D(%2d,%2d) = %13.10lf (%13.10lf)\n", c + 1, r + 1, Q[k], Q[k] - (Ep - Em) * w / h);
      clear();
      Fx[k] = 1.0;
      report();
    }
}

}  // namespace qv
