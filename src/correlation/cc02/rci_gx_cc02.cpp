// Restricted (closed-shell) CC02 Jacobian product, S += J x: the derivative
// d/de at e = 0 of the residuals of rci_G_CC02 with every block transformed
// to the orbitals rotated by U = exp(e K(x)) and the amplitudes T + e X_vvoo,
// for pair-symmetric T and X_vvoo (t_ij^ab = t_ji^ba). With
// phi'_q = phi_q + sum_t phi_t K(t,q):
//   d<pq|rs> = sum_t [K(t,p) <tq|rs> + K(t,q) <pt|rs> + K(t,r) <pq|ts> + K(t,s) <pq|rt>]
//   df_pq = sum_t [K(t,p) f_tq + K(t,q) f_pt]
//           + sum_k' sum_a x_ak' [4 <pk'|qa> - <pk'|aq> - <pa|k'q>]   (density response)
// The kernel builds the Fock blocks, df_oo, df_vv, df_vo and the rotated
// blocks d<ci|kl> and d<dc|ak> once (one scratch block), then adds
//   S_oc = df_im, S_vc = df_am,
//   S_vo = df_ai + (2t - t~).df_vo + (2x - x~).f_vo - d<ci|kl>.(2t - t~) - <ci|kl>.(2x - x~)
//          + (2t - t~).d<dc|ak> + (2x - x~).<dc|ak>,
//   S_vvoo = d<ab|ij> + the Fock terms of G_vvoo in (df, T) and in (f, X_vvoo).
// An integral with indices in any classes is read from the passed block of
// its class pattern under <pq|rs> = <qp|sr> = <rs|pq> = <rq|ps> (real orbitals).
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (central
// differences of rci_G_CC02).
#include "correlation/cc02/rci_gx_cc02.hpp"

#include <utility>

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/rci_integrals.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void rci_GX_CC02(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& X,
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

  double* p[11];
  const Index size[11] = {c * c, o * o, v * v, o * c, v * c, v * o, o * o, v * v, v * o, v * o * o * o, v * v * v * o};
  double* store = arena_carve(p, 11, [&](int k) { return size[k]; });
  const Out2 fcc{p[0], c}, foo{p[1], o}, fvv{p[2], v}, foc{p[3], o}, fvc{p[4], v}, fvo{p[5], v};
  const Out2 dfoo{p[6], o}, dfvv{p[7], v}, dfvo{p[8], v};
  const Out4 dVvooo{p[9], v, o, o}, dVvvvo{p[10], v, v, v};
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In2 xoc{X.oc.data(), o}, xvc{X.vc.data(), v}, xvo{X.vo.data(), v};
  const In4 t{T.data(), v, v, o}, x2{X.vvoo.data(), v, v, o};

  auto cls = [&](Index q) { return q < O ? 0 : q < V ? 1 : 2; };
  // h and f over any two orbitals, from the stored lower-class-second blocks.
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
  // K(q,r) over any two orbitals.
  auto K = [&](Index q, Index r) -> double {
    const int kq = cls(q), kr = cls(r);
    if (kq == 1 && kr == 0) return xoc(q - O, r - C);
    if (kq == 0 && kr == 1) return -xoc(r - O, q - C);
    if (kq == 2 && kr == 0) return xvc(q - V, r - C);
    if (kq == 0 && kr == 2) return -xvc(r - V, q - C);
    if (kq == 2 && kr == 1) return xvo(q - V, r - O);
    if (kq == 1 && kr == 2) return -xvo(r - V, q - O);
    return 0;
  };

  // 1. Fock blocks.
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

  // 2. First-order changes of the Fock matrix.
  auto df = [&](Index q, Index r) {
    double x = 0;
    for (Index u = 0; u < n; ++u) x += K(u, q) * f(u, r) + K(u, r) * f(q, u);
    for (Index k = 0; k < V; ++k)
      for (Index a = V; a < n; ++a) {
        const double xa = K(a, k);
        if (xa != 0) x += xa * (4 * I(q, k, r, a) - I(q, k, a, r) - I(q, a, k, r));
      }
    return x;
  };
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < o; ++a) dfoo(a, b) = df(O + a, O + b);
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) dfvv(a, b) = df(V + a, V + b);
  for (Index b = 0; b < o; ++b)
    for (Index a = 0; a < v; ++a) dfvo(a, b) = df(V + a, O + b);

  // 3. Rotated integral blocks d<ci|kl> and d<dc|ak>.
  auto dI = [&](Index q, Index r, Index s, Index w) {
    double x = 0;
    for (Index u = 0; u < n; ++u) {
      const double k0 = K(u, q), k1 = K(u, r), k2 = K(u, s), k3 = K(u, w);
      if (k0 != 0) x += k0 * I(u, r, s, w);
      if (k1 != 0) x += k1 * I(q, u, s, w);
      if (k2 != 0) x += k2 * I(q, r, u, w);
      if (k3 != 0) x += k3 * I(q, r, s, u);
    }
    return x;
  };
  for (Index l = 0; l < o; ++l)
    for (Index k = 0; k < o; ++k)
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) dVvooo(e, i, k, l) = dI(V + e, O + i, O + k, O + l);
  for (Index k = 0; k < o; ++k)
    for (Index a = 0; a < v; ++a)
      for (Index e = 0; e < v; ++e)
        for (Index d = 0; d < v; ++d) dVvvvo(d, e, a, k) = dI(V + d, V + e, V + a, O + k);

  // 4. Outputs.
  const Out2 soc{S.oc.data(), o}, svc{S.vc.data(), v}, svo{S.vo.data(), v};
  const Out4 s2{S.vvoo.data(), v, v, o};
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) soc(i, m) += df(O + i, C + m);
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) svc(a, m) += df(V + a, C + m);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = dfvo(a, i);
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e) {
          s += (2 * t(a, e, i, k) - t(e, a, i, k)) * dfvo(e, k);
          s += (2 * x2(a, e, i, k) - x2(e, a, i, k)) * fvo(e, k);
        }
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) {
            s -= dVvooo(e, i, k, l) * (2 * t(e, a, k, l) - t(a, e, k, l));
            s -= I(V + e, O + i, O + k, O + l) * (2 * x2(e, a, k, l) - x2(a, e, k, l));
          }
      for (Index k = 0; k < o; ++k)
        for (Index e = 0; e < v; ++e)
          for (Index d = 0; d < v; ++d) {
            s += (2 * t(d, e, i, k) - t(e, d, i, k)) * dVvvvo(d, e, a, k);
            s += (2 * x2(d, e, i, k) - x2(e, d, i, k)) * I(V + d, V + e, V + a, O + k);
          }
      svo(a, i) += s;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double s = dI(V + a, V + b, O + i, O + j);
          for (Index e = 0; e < v; ++e) {
            s += dfvv(a, e) * t(e, b, i, j) + dfvv(b, e) * t(a, e, i, j);
            s += fvv(a, e) * x2(e, b, i, j) + fvv(b, e) * x2(a, e, i, j);
          }
          for (Index k = 0; k < o; ++k) {
            s -= dfoo(i, k) * t(a, b, k, j) + dfoo(j, k) * t(a, b, i, k);
            s -= foo(i, k) * x2(a, b, k, j) + foo(j, k) * x2(a, b, i, k);
          }
          s2(a, b, i, j) += s;
        }
  arena_free(store);
}

}  // namespace qv
