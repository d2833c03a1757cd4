// Restricted (closed-shell) CC02 multiplier terms, S += J^T z: on the spin
// orbitals of the closed shell (both spins rotated alike, doubles
// t(a_alpha b_beta i_alpha j_beta) = T(a,b,i,j), same-spin T - T~ with
// T~(a,b,i,j) = T(b,a,i,j)) the alpha blocks of the spin-orbital multiplier
// product for the multipliers built the same way from Z.
//
// Over pair-symmetric amplitudes and directions the spin-orbital dot product
// of such vectors is twice <u, w> = u_rot.w_rot + 2 sum (2u - u~).w_doubles,
// so the kernel is the adjoint of rci_GX_CC02 in that metric M:
//   S_rot = (J^T M z)_rot,  S_vvoo = M^-1 P (J^T M z)_doubles,
// with P(y)(a,b,i,j) = [y(a,b,i,j) + y(b,a,j,i)] / 2 and
// M^-1 y = (2y + y~) / 6 on the doubles. J^T is rci_GX_CC02 transposed step by
// step in reverse order: the seeds give the adjoints of the changed Fock
// blocks, of the rotated integral blocks <ci|kl>, <dc|ak>, <ab|ij> and of
// the doubles direction, carried back to the generator K and so to the
// rotation parameters. One scratch block holds the Fock blocks and the
// adjoints.
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (against the
// spin-orbital multiplier product, transpose of rci_GX_CC02 in the metric).
#include "correlation/cc02/rci_yx_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/rci_integrals.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void rci_YX_CC02(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& Z,
                 const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv, n = c + o + v, C = 0, O = c, V = c + o;
  Integrals I(c, o, v);
  const char* names[21] = {"cccc", "occc", "vccc", "ococ", "oocc", "vcoc", "vocc", "vcvc", "vvcc", "oooc", "vooc",
                           "ovoc", "vovc", "vvoc", "vvvc", "oooo", "vooo", "vovo", "vvoo", "vvvo", "vvvv"};
  const double* blocks[21] = {mo.V_cccc.data(), mo.V_occc.data(), mo.V_vccc.data(), mo.V_ococ.data(), mo.V_oocc.data(),
                              mo.V_vcoc.data(), mo.V_vocc.data(), mo.V_vcvc.data(), mo.V_vvcc.data(), mo.V_oooc.data(),
                              mo.V_vooc.data(), mo.V_ovoc.data(), mo.V_vovc.data(), mo.V_vvoc.data(), mo.V_vvvc.data(),
                              mo.V_oooo.data(), mo.V_vooo.data(), mo.V_vovo.data(), mo.V_vvoo.data(), mo.V_vvvo.data(),
                              mo.V_vvvv.data()};
  for (int b = 0; b < 21; ++b) I.store(names[b], blocks[b]);

  double* p[13];
  const Index d2 = v * v * o * o;
  const Index size[13] = {c * c, o * o, v * v,         o * c,         v * c, v * o, o * o,
                          v * v, v * o, v * o * o * o, v * v * v * o, d2,    d2};
  double* store = arena_carve(p, 13, [&](int k) { return size[k]; });
  for (int k = 6; k < 13; ++k) clear(p[k], size[k], 0);
  const Out2 fcc{p[0], c}, foo{p[1], o}, fvv{p[2], v}, foc{p[3], o}, fvc{p[4], v}, fvo{p[5], v};
  // Adjoints of df_oo, df_vv, df_vo, d<ci|kl>, d<dc|ak> and of the doubles direction; the seed M z.
  const Out2 bfoo{p[6], o}, bfvv{p[7], v}, bfvo{p[8], v};
  const Out4 bVvooo{p[9], v, o, o}, bVvvvo{p[10], v, v, v}, bx2{p[11], v, v, o}, mz{p[12], v, v, o};
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In2 zoc{Z.oc.data(), o}, zvc{Z.vc.data(), v}, zvo{Z.vo.data(), v};
  const In4 t{T.data(), v, v, o}, z2{Z.vvoo.data(), v, v, o};
  // The adjoints of the rotation parameters are the outputs themselves.
  const Out2 roc{S.oc.data(), o}, rvc{S.vc.data(), v}, rvo{S.vo.data(), v};

  auto cls = [&](Index q) { return q < O ? 0 : q < V ? 1 : 2; };
  auto h = [&](Index q, Index r) -> double {
    if (cls(q) < cls(r)) std::swap(q, r);
    const int kq = cls(q), kr = cls(r);
    if (kq == 0) return hcc(q - C, r - C);
    if (kq == 1) return kr == 0 ? hoc(q - O, r - C) : hoo(q - O, r - O);
    return kr == 0 ? hvc(q - V, r - C) : kr == 1 ? hvo(q - V, r - O) : hvv(q - V, r - V);
  };
  auto f = [&](Index q, Index r) -> double {
    if (cls(q) < cls(r)) std::swap(q, r);
    const int kq = cls(q), kr = cls(r);
    if (kq == 0) return fcc(q - C, r - C);
    if (kq == 1) return kr == 0 ? foc(q - O, r - C) : foo(q - O, r - O);
    return kr == 0 ? fvc(q - V, r - C) : kr == 1 ? fvo(q - V, r - O) : fvv(q - V, r - V);
  };
  // Adds g dK(q,r) to the adjoint of the parameter behind K(q,r).
  auto addK = [&](Index q, Index r, double g) {
    const int kq = cls(q), kr = cls(r);
    if (kq == 1 && kr == 0) roc(q - O, r - C) += g;
    if (kq == 0 && kr == 1) roc(r - O, q - C) -= g;
    if (kq == 2 && kr == 0) rvc(q - V, r - C) += g;
    if (kq == 0 && kr == 2) rvc(r - V, q - C) -= g;
    if (kq == 2 && kr == 1) rvo(q - V, r - O) += g;
    if (kq == 1 && kr == 2) rvo(r - V, q - O) -= g;
  };
  // Whether K(q,r) can be nonzero (orbitals of different classes).
  auto coupled = [&](Index q, Index r) { return cls(q) != cls(r); };

  // Fock blocks.
  auto fock = [&](Index q, Index r) {
    double x = h(q, r);
    for (Index k = 0; k < V; ++k) x += 2 * I(q, k, r, k) - I(q, k, k, r);
    return x;
  };
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < c; ++a) fcc(a, b) = fock(C + a, C + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < o; ++a) foo(a, b) = fock(O + a, O + b);
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) fvv(a, b) = fock(V + a, V + b);
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < o; ++a) foc(a, b) = fock(O + a, C + b);
  for (Index b = 0; b < c; ++b)
    for (Index a = 0; a < v; ++a) fvc(a, b) = fock(V + a, C + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < v; ++a) fvo(a, b) = fock(V + a, O + b);

  // Transposes of the first-order change of f_qr and of <qr|sw>, scaled by g.
  auto df_bar = [&](Index q, Index r, double g) {
    if (g == 0) return;
    for (Index u = 0; u < n; ++u) {
      if (coupled(u, q)) addK(u, q, g * f(u, r));
      if (coupled(u, r)) addK(u, r, g * f(q, u));
    }
    for (Index k = 0; k < V; ++k)
      for (Index a = V; a < n; ++a) addK(a, k, g * (4 * I(q, k, r, a) - I(q, k, a, r) - I(q, a, k, r)));
  };
  auto dI_bar = [&](Index q, Index r, Index s, Index w, double g) {
    if (g == 0) return;
    for (Index u = 0; u < n; ++u) {
      if (coupled(u, q)) addK(u, q, g * I(u, r, s, w));
      if (coupled(u, r)) addK(u, r, g * I(q, u, s, w));
      if (coupled(u, s)) addK(u, s, g * I(q, r, u, w));
      if (coupled(u, w)) addK(u, w, g * I(q, r, s, u));
    }
  };

  // The seed of the doubles: M z = 2 (2 z - z~).
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) mz(a, b, i, j) = 2 * (2 * z2(a, b, i, j) - z2(b, a, i, j));

  // Transpose of the doubles rows.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          const double z = mz(a, b, i, j);
          dI_bar(V + a, V + b, O + i, O + j, z);
          for (Index e = 0; e < v; ++e) {
            bfvv(a, e) += t(e, b, i, j) * z;
            bfvv(b, e) += t(a, e, i, j) * z;
            bx2(e, b, i, j) += fvv(a, e) * z;
            bx2(a, e, i, j) += fvv(b, e) * z;
          }
          for (Index k = 0; k < o; ++k) {
            bfoo(i, k) -= t(a, b, k, j) * z;
            bfoo(j, k) -= t(a, b, i, k) * z;
            bx2(a, b, k, j) -= foo(i, k) * z;
            bx2(a, b, i, k) -= foo(j, k) * z;
          }
        }
  // Transpose of the rows of S_vo.
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      const double z = zvo(a, i);
      bfvo(a, i) += z;
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e) {
          bfvo(e, k) += (2 * t(a, e, i, k) - t(e, a, i, k)) * z;
          bx2(a, e, i, k) += 2 * fvo(e, k) * z;
          bx2(e, a, i, k) -= fvo(e, k) * z;
        }
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) {
            const double g = I(V + e, O + i, O + k, O + l) * z;
            bVvooo(e, i, k, l) -= (2 * t(e, a, k, l) - t(a, e, k, l)) * z;
            bx2(e, a, k, l) -= 2 * g;
            bx2(a, e, k, l) += g;
          }
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e)
          for (Index d = 0; d < v; ++d) {
            const double g = I(V + d, V + e, V + a, O + k) * z;
            bVvvvo(d, e, a, k) += (2 * t(d, e, i, k) - t(e, d, i, k)) * z;
            bx2(d, e, i, k) += 2 * g;
            bx2(e, d, i, k) -= g;
          }
    }
  // Transpose of S_vc = df_am and S_oc = df_im.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) df_bar(V + a, C + m, zvc(a, m));
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) df_bar(O + i, C + m, zoc(i, m));
  // Transpose of the rotated integral blocks and of the Fock changes.
  for (Index k = 0; k < o; ++k)
    for (Index a = 0; a < v; ++a)
      for (Index e = 0; e < v; ++e)
        for (Index d = 0; d < v; ++d) dI_bar(V + d, V + e, V + a, O + k, bVvvvo(d, e, a, k));
  for (Index l = 0; l < o; ++l)
    for (Index k = 0; k < o; ++k)
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) dI_bar(V + e, O + i, O + k, O + l, bVvooo(e, i, k, l));
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < v; ++a) df_bar(V + a, O + b, bfvo(a, b));
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) df_bar(V + a, V + b, bfvv(a, b));
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < o; ++a) df_bar(O + a, O + b, bfoo(a, b));

  // S_vvoo += M^-1 P (the doubles adjoint).
  const Out4 s2{S.vvoo.data(), v, v, o};
  const In4 y{p[11], v, v, o};
  auto sym = [&](Index a, Index b, Index i, Index j) { return 0.5 * (y(a, b, i, j) + y(b, a, j, i)); };
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) s2(a, b, i, j) += (2 * sym(a, b, i, j) + sym(b, a, i, j)) / 6;
  arena_free(store);
}

}  // namespace qv
