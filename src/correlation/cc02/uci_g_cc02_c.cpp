// Unrestricted CC02 energies and residuals with a core block shared by both
// spins. In spin-orbital terms (f the Fock matrix of the determinant of the
// core and active occupied orbitals of both spins):
//   E0 = sum_p h_pp + 1/2 sum_pq <pq||pq> over the occupied p, q
//   E2 = 1/4 sum T2aa A(VaVaOaOa) + 1/4 sum T2bb A(VbVbObOb) + sum T2ab I(VaVbOaOb)
//   Gco = f(i,m), Gcv = f(a,m)
//   Gov(a,i) = f(a,i) + sum_kc f(k,c) t(a,c,i,k) + 1/2 sum_kcd <ak||cd> t(c,d,i,k)
//              - 1/2 sum_klc <kl||ic> t(a,c,k,l)
//   R2(a,b,i,j) = <ab||ij> + P(ab) sum_c f(a,c) t(c,b,i,j) - P(ij) sum_k f(i,k) t(a,b,k,j)
// written out over the spin blocks: A = <pq||rs> of one spin, I = <pq|rs>
// with p, r of the first spin named; the mixed terms carry coefficient 1.
// Each Fock-like element is h, then the core terms of both spins, then the
// active occupied terms of the same and of the other spin. One scratch block
// holds f(Va,Oa) and f(Vb,Ob).
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the
// spin-orbital kernel on the same spin orbitals).
#include "correlation/cc02/uci_g_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_fock_cc02.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_G_CC02_c(double* E0, double* E2, const UciVector<double>& G, const UciFock<double>& F,
                  const UciDoubles<const double>& T, const UciMoBlocks<const double>& mo, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  const In2 hcca{mo.hcc_a.data(), c}, hccb{mo.hcc_b.data(), c}, hooa{mo.hoo_a.data(), oa}, hoob{mo.hoo_b.data(), ob};
  const In4 Acccca{mo.A_cccc_a.data(), c, c, c}, Accccb{mo.A_cccc_b.data(), c, c, c},
      Icccc{mo.I_cccc_ab.data(), c, c, c};
  const In4 Aococa{mo.A_ococ_a.data(), oa, c, oa}, Aococb{mo.A_ococ_b.data(), ob, c, ob},
      Iococ_ab{mo.I_ococ_ab.data(), oa, c, oa}, Iococ_ba{mo.I_ococ_ba.data(), ob, c, ob};
  const In4 Aooooa{mo.A_oooo_a.data(), oa, oa, oa}, Aoooob{mo.A_oooo_b.data(), ob, ob, ob},
      Ioooo{mo.I_oooo_ab.data(), oa, ob, oa};
  const In4 Avoooa{mo.A_vooo_a.data(), va, oa, oa}, Avooob{mo.A_vooo_b.data(), vb, ob, ob},
      Ivooo_ab{mo.I_vooo_ab.data(), va, ob, oa}, Ivooo_ba{mo.I_vooo_ba.data(), vb, oa, ob};
  const In4 Avvvoa{mo.A_vvvo_a.data(), va, va, va}, Avvvob{mo.A_vvvo_b.data(), vb, vb, vb},
      Ivvvo_ab{mo.I_vvvo_ab.data(), va, vb, va}, Ivvvo_ba{mo.I_vvvo_ba.data(), vb, va, vb};
  const In4 taa{T.aa.data(), va, va, oa}, tbb{T.bb.data(), vb, vb, ob}, tab{T.ab.data(), va, vb, oa};

  // 1. Scratch: f(Va,Oa), f(Vb,Ob).
  double* store = arena_alloc<double>(va * oa + vb * ob > 0 ? va * oa + vb * ob : 1);
  const Out2 W1{store, va}, W2{store + va * oa, vb};

  // 2. Reference energy.
  double e0 = 0;
  for (Index m = 0; m < c; ++m) e0 += hcca(m, m) + hccb(m, m);
  for (Index i = 0; i < oa; ++i) e0 += hooa(i, i);
  for (Index i = 0; i < ob; ++i) e0 += hoob(i, i);
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) e0 += 0.5 * Acccca(m, n, m, n) + 0.5 * Accccb(m, n, m, n) + Icccc(m, n, m, n);
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < oa; ++i) e0 += Aococa(i, m, i, m) + Iococ_ab(i, m, i, m);
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < ob; ++i) e0 += Iococ_ba(i, m, i, m) + Aococb(i, m, i, m);
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) e0 += 0.5 * Aooooa(i, j, i, j);
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) e0 += 0.5 * Aoooob(i, j, i, j);
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i) e0 += Ioooo(i, j, i, j);
  *E0 = e0;

  // 3. Doubles energy.
  double e2 = 0;
  for (Index p = 0; p < va * va * oa * oa; ++p) e2 += 0.25 * T.aa.data()[p] * mo.A_vvoo_a.data()[p];
  for (Index p = 0; p < vb * vb * ob * ob; ++p) e2 += 0.25 * T.bb.data()[p] * mo.A_vvoo_b.data()[p];
  for (Index p = 0; p < va * vb * oa * ob; ++p) e2 += T.ab.data()[p] * mo.I_vvoo_ab.data()[p];
  *E2 = e2;

  // 4-8. Fock-like blocks and the core conditions.
  uci_fock_CC02({F.cc_a, F.cc_b, F.oo_a, F.oo_b, F.vv_a, F.vv_b, G.co_a, G.co_b, G.cv_a, G.cv_b,
                 uci_span(store, va * oa), uci_span(store + va * oa, vb * ob)},
                mo, count);
  const Out2 fooa{F.oo_a.data(), oa}, foob{F.oo_b.data(), ob}, fvva{F.vv_a.data(), va}, fvvb{F.vv_b.data(), vb};

  // 9. Occupied-virtual gradient, alpha.
  const Out2 gova{G.ov_a.data(), va}, govb{G.ov_b.data(), vb};
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double g = W1(a, i);
      for (Index k = 0; k < oa; ++k)
        for (Index e = 0; e < va; ++e) {
          g += taa(a, e, i, k) * W1(e, k);
          double s = 0;
          for (Index l = 0; l < oa; ++l) s += taa(a, e, l, k) * Avoooa(e, i, k, l);
          g -= 0.5 * s;
          s = 0;
          for (Index d = 0; d < va; ++d) s += taa(d, e, i, k) * Avvvoa(d, e, a, k);
          g += 0.5 * s;
        }
      for (Index k = 0; k < ob; ++k)
        for (Index e = 0; e < vb; ++e) {
          g += tab(a, e, i, k) * W2(e, k);
          for (Index l = 0; l < oa; ++l) g -= tab(a, e, l, k) * Ivooo_ba(e, i, k, l);
          for (Index d = 0; d < va; ++d) g += tab(d, e, i, k) * Ivvvo_ab(d, e, a, k);
        }
      gova(a, i) = g;
    }
  // 10. Occupied-virtual gradient, beta.
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double g = W2(a, i);
      for (Index k = 0; k < ob; ++k)
        for (Index e = 0; e < vb; ++e) {
          g += tbb(a, e, i, k) * W2(e, k);
          double s = 0;
          for (Index l = 0; l < ob; ++l) s += tbb(a, e, l, k) * Avooob(e, i, k, l);
          g -= 0.5 * s;
          s = 0;
          for (Index d = 0; d < vb; ++d) s += tbb(d, e, i, k) * Avvvob(d, e, a, k);
          g += 0.5 * s;
        }
      for (Index k = 0; k < oa; ++k)
        for (Index e = 0; e < va; ++e) {
          g += tab(e, a, k, i) * W1(e, k);
          for (Index l = 0; l < ob; ++l) g -= tab(e, a, k, l) * Ivooo_ab(e, i, k, l);
          for (Index d = 0; d < vb; ++d) g += tab(e, d, k, i) * Ivvvo_ba(d, e, a, k);
        }
      govb(a, i) = g;
    }

  // 11, 12. Same-spin doubles residuals.
  auto same_spin = [](double* R2, const double* T2, const double* Avvoo, const Out2& foo, const Out2& fvv, Index v,
                      Index o) {
    const In4 t{T2, v, v, o}, A{Avvoo, v, v, o};
    const Out4 r{R2, v, v, o};
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) {
            double x = A(a, b, i, j);
            for (Index k = 0; k < o; ++k) {
              x -= t(a, b, k, j) * foo(i, k);
              x -= t(a, b, i, k) * foo(j, k);
            }
            for (Index e = 0; e < v; ++e) {
              x += t(e, b, i, j) * fvv(a, e);
              x += t(a, e, i, j) * fvv(b, e);
            }
            r(a, b, i, j) = x;
          }
  };
  same_spin(G.aa.data(), T.aa.data(), mo.A_vvoo_a.data(), fooa, fvva, va, oa);
  same_spin(G.bb.data(), T.bb.data(), mo.A_vvoo_b.data(), foob, fvvb, vb, ob);

  // 13. Alpha-beta doubles residual.
  const In4 Ivvoo{mo.I_vvoo_ab.data(), va, vb, oa};
  const Out4 rab{G.ab.data(), va, vb, oa};
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double x = Ivvoo(a, b, i, j);
          for (Index k = 0; k < oa; ++k) x -= tab(a, b, k, j) * fooa(i, k);
          for (Index k = 0; k < ob; ++k) x -= tab(a, b, i, k) * foob(j, k);
          for (Index e = 0; e < va; ++e) x += tab(e, b, i, j) * fvva(a, e);
          for (Index e = 0; e < vb; ++e) x += tab(a, e, i, j) * fvvb(b, e);
          rab(a, b, i, j) = x;
        }

  // 14.
  arena_free(store);
}

}  // namespace qv
