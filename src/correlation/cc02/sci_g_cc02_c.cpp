// Spin-orbital CC02 energies and residuals with a core block (frozen-core
// correlation, core orbitals optimised):
//   E0 = sum_m h_mm + sum_i h_ii + 1/2 sum_mn <mn||mn> + sum_im <im||im> + 1/2 sum_ij <ij||ij>
//   E2 = 1/4 sum_abij <ab||ij> t_ij^ab
//   G_oc(i,m) = f_im, G_vc(a,m) = f_am (the core Fock conditions)
//   G_vo(a,i) = f_ai + sum_bj t_ij^ab f_bj - 1/2 sum_bjk <bi||jk> t_kj^ab + 1/2 sum_bcj <bc||aj> t_ij^bc
//   G_vvoo(a,b,i,j) = <ab||ij> - P(ij) sum_k f_ik t_kj^ab + P(ab) sum_c f_ac t_ij^cb
// with f_pq = h_pq + sum over core and active occupied k' of <pk'||qk'>.
// Blocks first index fastest; V_pqrs = <pq||rs> = <pq|rs> - <pq|sr>; T(a,b,i,j) = t_ij^ab.
// One scratch block of n_v*n_o doubles holds f_vo.
//
// Tests: tests/correlation/cc02/spin_orbital_residuals_test.cpp.
#include "correlation/cc02/sci_g_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_G_CC02_c(double* E0, double* E2, const Cc02Vector<double>& G, const Cc02Fock<double>& F,
                  std::span<const double> T, const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In4 Vcccc{mo.V_cccc.data(), c, c, c}, Voccc{mo.V_occc.data(), o, c, c}, Vvccc{mo.V_vccc.data(), v, c, c},
      Vococ{mo.V_ococ.data(), o, c, o};
  const In4 Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvcvc{mo.V_vcvc.data(), v, c, v}, Voooc{mo.V_oooc.data(), o, o, o},
      Vvooc{mo.V_vooc.data(), v, o, o};
  const In4 Voooo{mo.V_oooo.data(), o, o, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 t{T.data(), v, v, o};

  double e0 = 0;
  for (Index m = 0; m < c; ++m) e0 += hcc(m, m);
  for (Index i = 0; i < o; ++i) e0 += hoo(i, i);
  double s = 0;
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) s += Vcccc(m, n, m, n);
  e0 += 0.5 * s;
  s = 0;
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) s += Vococ(i, m, i, m);
  e0 += s;
  s = 0;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) s += Voooo(i, j, i, j);
  e0 += 0.5 * s;
  *E0 = e0;

  const Index nd = v * v * o * o;
  s = 0;
  for (Index p = 0; p < nd; ++p) s += mo.V_vvoo[p] * T[p];
  *E2 = 0.25 * s;

  const Out2 fcc{F.cc.data(), c}, foo{F.oo.data(), o}, fvv{F.vv.data(), v};
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      double f = hcc(m, n);
      for (Index l = 0; l < c; ++l) f += Vcccc(m, l, n, l);
      for (Index i = 0; i < o; ++i) f += Vococ(i, m, i, n);
      fcc(m, n) = f;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double f = hoo(i, j);
      for (Index m = 0; m < c; ++m) f += Vococ(i, m, j, m);
      for (Index k = 0; k < o; ++k) f += Voooo(i, k, j, k);
      foo(i, j) = f;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double f = hvv(a, b);
      for (Index m = 0; m < c; ++m) f += Vvcvc(a, m, b, m);
      for (Index i = 0; i < o; ++i) f += Vvovo(a, i, b, i);
      fvv(a, b) = f;
    }

  double* fvo_store = arena_alloc<double>(v * o > 0 ? v * o : 1);
  const Out2 fvo{fvo_store, v};
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double f = hvo(a, i);
      for (Index m = 0; m < c; ++m) f += Vvcoc(a, m, i, m);
      for (Index j = 0; j < o; ++j) f += Vvooo(a, j, i, j);
      fvo(a, i) = f;
    }

  const Out2 goc{G.oc.data(), o}, gvc{G.vc.data(), v}, gvo{G.vo.data(), v};
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double f = hoc(i, m);
      for (Index n = 0; n < c; ++n) f += Voccc(i, n, m, n);
      for (Index j = 0; j < o; ++j) f += Voooc(j, i, j, m);
      goc(i, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double f = hvc(a, m);
      for (Index n = 0; n < c; ++n) f += Vvccc(a, n, m, n);
      for (Index i = 0; i < o; ++i) f -= Vvooc(a, i, i, m);
      gvc(a, m) = f;
    }

  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double g = fvo(a, i);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) g += t(a, b, i, j) * fvo(b, j);
      double u = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += Vvooo(b, i, j, k) * t(a, b, k, j);
      double w = 0;
      for (Index j = 0; j < o; ++j)
        for (Index cc = 0; cc < v; ++cc)
          for (Index b = 0; b < v; ++b) w += Vvvvo(b, cc, a, j) * t(b, cc, i, j);
      gvo(a, i) = g - 0.5 * u + 0.5 * w;
    }

  const Out4 g2{G.vvoo.data(), v, v, o};
  const In4 Vvvoo{mo.V_vvoo.data(), v, v, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double g = Vvvoo(a, b, i, j);
          for (Index k = 0; k < o; ++k) g -= foo(i, k) * t(a, b, k, j);
          for (Index k = 0; k < o; ++k) g -= foo(j, k) * t(a, b, i, k);
          for (Index cc = 0; cc < v; ++cc) g += fvv(a, cc) * t(cc, b, i, j);
          for (Index cc = 0; cc < v; ++cc) g += fvv(b, cc) * t(a, cc, i, j);
          g2(a, b, i, j) = g;
        }

  arena_free(fvo_store);
}

}  // namespace qv
