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

#include "control/runtime/arena.hpp"
#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_fock_cc02.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_G_CC02_c(double* E0, double* E2, double* Gco_a, double* Gco_b, double* Gcv_a, double* Gcv_b,
                  double* Gov_a, double* Gov_b, double* R2aa, double* R2bb, double* R2ab, double* Fcc_a,
                  double* Fcc_b, double* Foo_a, double* Foo_b, double* Fvv_a, double* Fvv_b, const double* T2aa,
                  const double* T2bb, const double* T2ab, const double* hcc_a, const double* hcc_b,
                  const double* hoc_a, const double* hoc_b, const double* hvc_a, const double* hvc_b,
                  const double* hoo_a, const double* hoo_b, const double* hvo_a, const double* hvo_b,
                  const double* hvv_a, const double* hvv_b, const double* A_cccc_a, const double* A_cccc_b,
                  const double* I_cccc_ab, const double* A_occc_a, const double* A_occc_b,
                  const double* I_occc_ab, const double* I_occc_ba, const double* A_vccc_a,
                  const double* A_vccc_b, const double* I_vccc_ab, const double* I_vccc_ba,
                  const double* A_ococ_a, const double* A_ococ_b, const double* I_ococ_ab,
                  const double* I_ococ_ba, const double* A_vcoc_a, const double* A_vcoc_b,
                  const double* I_vcoc_ab, const double* I_vcoc_ba, const double* A_vcvc_a,
                  const double* A_vcvc_b, const double* I_vcvc_ab, const double* I_vcvc_ba,
                  const double* A_oooc_a, const double* A_oooc_b, const double* I_oooc_ab,
                  const double* I_oooc_ba, const double* A_vooc_a, const double* A_vooc_b,
                  const double* I_voco_ab, const double* I_voco_ba, const double* A_oooo_a,
                  const double* A_oooo_b, const double* I_oooo_ab, const double* A_vooo_a,
                  const double* A_vooo_b, const double* I_vooo_ab, const double* I_vooo_ba,
                  const double* A_vovo_a, const double* A_vovo_b, const double* I_vovo_ab,
                  const double* I_vovo_ba, const double* A_vvoo_a, const double* A_vvoo_b,
                  const double* I_vvoo_ab, const double* A_vvvo_a, const double* A_vvvo_b,
                  const double* I_vvvo_ab, const double* I_vvvo_ba, int Nc, int Noa, int Nob, int Nva, int Nvb) {
  const Index c = Nc, oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const In2 hcca{hcc_a, c}, hccb{hcc_b, c}, hooa{hoo_a, oa}, hoob{hoo_b, ob};
  const In4 Acccca{A_cccc_a, c, c, c}, Accccb{A_cccc_b, c, c, c}, Icccc{I_cccc_ab, c, c, c};
  const In4 Aococa{A_ococ_a, oa, c, oa}, Aococb{A_ococ_b, ob, c, ob}, Iococ_ab{I_ococ_ab, oa, c, oa},
      Iococ_ba{I_ococ_ba, ob, c, ob};
  const In4 Aooooa{A_oooo_a, oa, oa, oa}, Aoooob{A_oooo_b, ob, ob, ob}, Ioooo{I_oooo_ab, oa, ob, oa};
  const In4 Avoooa{A_vooo_a, va, oa, oa}, Avooob{A_vooo_b, vb, ob, ob}, Ivooo_ab{I_vooo_ab, va, ob, oa},
      Ivooo_ba{I_vooo_ba, vb, oa, ob};
  const In4 Avvvoa{A_vvvo_a, va, va, va}, Avvvob{A_vvvo_b, vb, vb, vb}, Ivvvo_ab{I_vvvo_ab, va, vb, va},
      Ivvvo_ba{I_vvvo_ba, vb, va, vb};
  const In4 taa{T2aa, va, va, oa}, tbb{T2bb, vb, vb, ob}, tab{T2ab, va, vb, oa};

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
  for (Index p = 0; p < va * va * oa * oa; ++p) e2 += 0.25 * T2aa[p] * A_vvoo_a[p];
  for (Index p = 0; p < vb * vb * ob * ob; ++p) e2 += 0.25 * T2bb[p] * A_vvoo_b[p];
  for (Index p = 0; p < va * vb * oa * ob; ++p) e2 += T2ab[p] * I_vvoo_ab[p];
  *E2 = e2;

  // 4-8. Fock-like blocks and the core conditions.
  uci_fock_CC02(Fcc_a, Fcc_b, Foo_a, Foo_b, Fvv_a, Fvv_b, Gco_a, Gco_b, Gcv_a, Gcv_b, store, store + va * oa, hcc_a,
                hcc_b, hoc_a, hoc_b, hvc_a, hvc_b, hoo_a, hoo_b, hvo_a, hvo_b, hvv_a, hvv_b, A_cccc_a, A_cccc_b,
                I_cccc_ab, A_occc_a, A_occc_b, I_occc_ab, I_occc_ba, A_vccc_a, A_vccc_b, I_vccc_ab, I_vccc_ba,
                A_ococ_a, A_ococ_b, I_ococ_ab, I_ococ_ba, A_vcoc_a, A_vcoc_b, I_vcoc_ab, I_vcoc_ba, A_vcvc_a,
                A_vcvc_b, I_vcvc_ab, I_vcvc_ba, A_oooc_a, A_oooc_b, I_oooc_ab, I_oooc_ba, A_vooc_a, A_vooc_b,
                I_voco_ab, I_voco_ba, A_oooo_a, A_oooo_b, I_oooo_ab, A_vooo_a, A_vooo_b, I_vooo_ab, I_vooo_ba,
                A_vovo_a, A_vovo_b, I_vovo_ab, I_vovo_ba, Nc, Noa, Nob, Nva, Nvb);
  const Out2 fooa{Foo_a, oa}, foob{Foo_b, ob}, fvva{Fvv_a, va}, fvvb{Fvv_b, vb};

  // 9. Occupied-virtual gradient, alpha.
  const Out2 gova{Gov_a, va}, govb{Gov_b, vb};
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
  same_spin(R2aa, T2aa, A_vvoo_a, fooa, fvva, va, oa);
  same_spin(R2bb, T2bb, A_vvoo_b, foob, fvvb, vb, ob);

  // 13. Alpha-beta doubles residual.
  const In4 Ivvoo{I_vvoo_ab, va, vb, oa};
  const Out4 rab{R2ab, va, vb, oa};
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
