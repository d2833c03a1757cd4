// Spin-orbital CC02 Jacobian product with a core block, S += J x: the
// derivative d/de at e = 0 of the residuals of sci_G_CC02_c with the orbitals
// rotated by U = exp(e K(x)) and the amplitudes T + e X_vvoo, for
// antisymmetric T and X_vvoo. With phi'_q = phi_q + sum_p phi_p K(p,q),
// K(a,i) = x_ai, K(i,m) = x_im, K(a,m) = x_am and their negatives above the
// diagonal.
//
// Work, each output row a single contraction:
//   1. Fock blocks f_cc, f_oo, f_vv, f_oc, f_vc, f_vo;
//   2-4. their first-order changes df_oo, df_vv, df_vo under x;
//   5. W_vooo = -(change of <ai||jk>), 6. W_vvvo = change of <ab||ci>;
//   7, 8. S_oc and S_vc, the changes of f_im and f_am;
//   9. S_vo = df_vo + t.df_vo + 1/2 t.W_vooo + 1/2 t.W_vvvo + the G_vo amplitude terms in X_vvoo;
//   10. S_vvoo = change of <ab||ij> + Fock terms in df and T + Fock terms in f and X_vvoo.
// One scratch block holds the intermediates (n_v^3 n_o + n_v n_o^3 + squares).
//
// Tests: tests/correlation/cc02/spin_orbital_products_test.cpp (central
// differences of the residuals, transpose of sci_YX_CC02_c).
#include "correlation/cc02/sci_gx_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_fock_cc02.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_GX_CC02_c(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& X,
                   const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  double* p[11];
  const Index size[11] = {c * c, o * o, v * v, o * c, v * c, v * o, o * o, v * v, v * o, v * o * o * o, v * v * v * o};
  double* store = arena_carve(p, 11, [&](int k) { return size[k]; });
  sci_fock_CC02(cc02_fock_blocks(p, size), mo, count);
  const In2 fcc{p[0], c}, foo{p[1], o}, fvv{p[2], v}, foc{p[3], o}, fvc{p[4], v}, fvo{p[5], v};
  const Out2 dfoo{p[6], o}, dfvv{p[7], v}, dfvo{p[8], v};
  const Out4 Wvooo{p[9], v, o, o}, Wvvvo{p[10], v, v, v};
  const In2 xoc{X.oc.data(), o}, xvc{X.vc.data(), v}, xvo{X.vo.data(), v};
  const In4 t{T.data(), v, v, o}, x2{X.vvoo.data(), v, v, o};
  const In4 Vvocc{mo.V_vocc.data(), v, o, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvcvc{mo.V_vcvc.data(), v, c, v};
  const In4 Vvvcc{mo.V_vvcc.data(), v, v, c}, Voooc{mo.V_oooc.data(), o, o, o}, Vvooc{mo.V_vooc.data(), v, o, o},
      Voovc{mo.V_oovc.data(), o, o, v};
  const In4 Vvovc{mo.V_vovc.data(), v, o, v}, Vvvoc{mo.V_vvoc.data(), v, v, o}, Vvvvc{mo.V_vvvc.data(), v, v, v},
      Voooo{mo.V_oooo.data(), o, o, o};
  const In4 Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v}, Vvvoo{mo.V_vvoo.data(), v, v, o},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 Vvvvv{mo.V_vvvv.data(), v, v, v};

  // 2. df_oo(i,j)
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= xoc(i, m) * foc(j, m) + xoc(j, m) * foc(i, m);
      for (Index a = 0; a < v; ++a) d += xvo(a, i) * fvo(a, j) + xvo(a, j) * fvo(a, i);
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < v; ++a) d -= (Vvooc(a, i, j, m) + Vvooc(a, j, i, m)) * xvc(a, m);
      for (Index k = 0; k < o; ++k)
        for (Index a = 0; a < v; ++a) d -= (Vvooo(a, i, j, k) + Vvooo(a, j, i, k)) * xvo(a, k);
      dfoo(i, j) = d;
    }
  // 3. df_vv(a,b)
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= xvc(a, m) * fvc(b, m) + xvc(b, m) * fvc(a, m);
      for (Index i = 0; i < o; ++i) d -= xvo(a, i) * fvo(b, i) + xvo(b, i) * fvo(a, i);
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < v; ++e) d += (Vvvvc(a, e, b, m) + Vvvvc(b, e, a, m)) * xvc(e, m);
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) d += (Vvvvo(a, e, b, i) + Vvvvo(b, e, a, i)) * xvo(e, i);
      dfvv(a, b) = d;
    }
  // 4. df_vo(a,i)
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= xvc(a, m) * foc(i, m);
      for (Index j = 0; j < o; ++j) d -= xvo(a, j) * foo(j, i);
      for (Index m = 0; m < c; ++m) d -= xoc(i, m) * fvc(a, m);
      for (Index b = 0; b < v; ++b) d += fvv(a, b) * xvo(b, i);
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < v; ++b) d += (Vvvoc(a, b, i, m) - Vvovc(b, i, a, m)) * xvc(b, m);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) d += (Vvvoo(a, b, i, j) - Vvovo(a, j, b, i)) * xvo(b, j);
      dfvo(a, i) = d;
    }
  // 5. W_vooo(a,i,j,k)
  for (Index k = 0; k < o; ++k)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          double w = 0;
          for (Index m = 0; m < c; ++m) w -= Voooc(j, k, i, m) * xvc(a, m);
          for (Index l = 0; l < o; ++l) w += Voooo(l, i, j, k) * xvo(a, l);
          for (Index m = 0; m < c; ++m)
            w += Voovc(j, k, a, m) * xoc(i, m) - Vvooc(a, i, k, m) * xoc(j, m) + Vvooc(a, i, j, m) * xoc(k, m);
          for (Index b = 0; b < v; ++b)
            w += -Vvvoo(a, b, j, k) * xvo(b, i) - Vvovo(a, i, b, k) * xvo(b, j) + Vvovo(a, i, b, j) * xvo(b, k);
          Wvooo(a, i, j, k) = w;
        }
  // 6. W_vvvo(a,b,c,i)
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double w = 0;
          for (Index m = 0; m < c; ++m)
            w += Vvovc(e, i, b, m) * xvc(a, m) - Vvovc(e, i, a, m) * xvc(b, m) + Vvvoc(a, b, i, m) * xvc(e, m);
          for (Index j = 0; j < o; ++j)
            w += Vvovo(b, j, e, i) * xvo(a, j) - Vvovo(a, j, e, i) * xvo(b, j) - Vvvoo(a, b, j, i) * xvo(e, j);
          for (Index m = 0; m < c; ++m) w -= Vvvvc(a, b, e, m) * xoc(i, m);
          for (Index d = 0; d < v; ++d) w += Vvvvv(a, b, e, d) * xvo(d, i);
          Wvvvo(a, b, e, i) = w;
        }
  // 7. S_oc(i,m)
  const Out2 soc{S.oc.data(), o}, svc{S.vc.data(), v}, svo{S.vo.data(), v};
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double s = 0;
      for (Index n = 0; n < c; ++n) s -= xoc(i, n) * fcc(n, m);
      for (Index a = 0; a < v; ++a) s += xvo(a, i) * fvc(a, m);
      for (Index j = 0; j < o; ++j) s += foo(i, j) * xoc(j, m);
      for (Index a = 0; a < v; ++a) s += fvo(a, i) * xvc(a, m);
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < v; ++a) s -= (Vvocc(a, i, m, n) + Vvcoc(a, m, i, n)) * xvc(a, n);
      for (Index j = 0; j < o; ++j)
        for (Index a = 0; a < v; ++a) s += (Vvooc(a, i, j, m) + Voovc(j, i, a, m)) * xvo(a, j);
      soc(i, m) += s;
    }
  // 8. S_vc(a,m)
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index n = 0; n < c; ++n) s -= xvc(a, n) * fcc(n, m);
      for (Index i = 0; i < o; ++i) s += -xvo(a, i) * foc(i, m) + fvo(a, i) * xoc(i, m);
      for (Index b = 0; b < v; ++b) s += fvv(a, b) * xvc(b, m);
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < v; ++b) s += (Vvvcc(a, b, m, n) - Vvcvc(a, n, b, m)) * xvc(b, n);
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b) s -= (Vvvoc(a, b, i, m) + Vvovc(a, i, b, m)) * xvo(b, i);
      svc(a, m) += s;
    }
  // 9. S_vo(a,i)
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = dfvo(a, i);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s += t(a, b, i, j) * dfvo(b, j);
      double u = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += t(b, a, j, k) * Wvooo(b, i, j, k);
      double w = 0;
      for (Index j = 0; j < o; ++j)
        for (Index e = 0; e < v; ++e)
          for (Index b = 0; b < v; ++b) w += t(b, e, i, j) * Wvvvo(b, e, a, j);
      s += 0.5 * u + 0.5 * w;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s += x2(a, b, i, j) * fvo(b, j);
      u = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += Vvooo(b, i, j, k) * x2(b, a, j, k);
      w = 0;
      for (Index j = 0; j < o; ++j)
        for (Index e = 0; e < v; ++e)
          for (Index b = 0; b < v; ++b) w += Vvvvo(b, e, a, j) * x2(b, e, i, j);
      svo(a, i) += s - 0.5 * u + 0.5 * w;
    }
  // 10. S_vvoo(a,b,i,j)
  const Out4 s2{S.vvoo.data(), v, v, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double s = 0;
          for (Index m = 0; m < c; ++m) s += Voovc(i, j, b, m) * xvc(a, m) - Voovc(i, j, a, m) * xvc(b, m);
          for (Index k = 0; k < o; ++k) s += Vvooo(b, k, i, j) * xvo(a, k) - Vvooo(a, k, i, j) * xvo(b, k);
          for (Index m = 0; m < c; ++m) s += Vvvoc(a, b, j, m) * xoc(i, m) - Vvvoc(a, b, i, m) * xoc(j, m);
          for (Index e = 0; e < v; ++e) s += Vvvvo(a, b, e, j) * xvo(e, i) - Vvvvo(a, b, e, i) * xvo(e, j);
          for (Index k = 0; k < o; ++k) s -= t(a, b, k, j) * dfoo(i, k) + t(a, b, i, k) * dfoo(j, k);
          for (Index e = 0; e < v; ++e) s += t(e, b, i, j) * dfvv(a, e) + t(a, e, i, j) * dfvv(b, e);
          for (Index k = 0; k < o; ++k) s -= x2(a, b, k, j) * foo(i, k) + x2(a, b, i, k) * foo(j, k);
          for (Index e = 0; e < v; ++e) s += x2(e, b, i, j) * fvv(a, e) + x2(a, e, i, j) * fvv(b, e);
          s2(a, b, i, j) += s;
        }
  arena_free(store);
}

}  // namespace qv
