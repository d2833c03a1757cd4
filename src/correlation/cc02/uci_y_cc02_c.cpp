// Unrestricted CC02 right-hand sides of the multiplier equations, with a
// core block shared by both spins: the derivatives of E0 + E2 at fixed
// doubles with respect to the rotation angles (C_p -> cos C_p + sin C_q for p
// in the lower block), 2 f(q,p) from the reference plus the amplitude terms
// of E2, and the doubles blocks 1/4 A(VaVaOaOa), 1/4 A(VbVbObOb) and
// 1/4 I(VaVbOaOb) (a quarter also for the mixed block, whose coefficient in
// E2 is 1). Same-spin integral terms carry 1/2, mixed ones 1.
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the
// spin-orbital kernel on the same spin orbitals).
#include "correlation/cc02/uci_y_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_Y_CC02_c(double* Yco_a, double* Yco_b, double* Ycv_a, double* Ycv_b, double* Yov_a, double* Yov_b,
                  double* Y2aa, double* Y2bb, double* Y2ab, const double* T2aa, const double* T2bb,
                  const double* T2ab, const double* hvc_a, const double* hvc_b, const double* hvo_a,
                  const double* hvo_b, const double* A_vccc_a, const double* A_vccc_b, const double* I_vccc_ab,
                  const double* I_vccc_ba, const double* A_vcoc_a, const double* A_vcoc_b,
                  const double* I_vcoc_ab, const double* I_vcoc_ba, const double* A_vooc_a,
                  const double* A_vooc_b, const double* I_voco_ab, const double* I_voco_ba,
                  const double* A_oovc_a, const double* A_oovc_b, const double* I_oovc_ab,
                  const double* I_oovc_ba, const double* A_vvoc_a, const double* A_vvoc_b,
                  const double* I_vvoc_ab, const double* I_vvoc_ba, const double* A_vooo_a,
                  const double* A_vooo_b, const double* I_vooo_ab, const double* I_vooo_ba,
                  const double* A_vvoo_a, const double* A_vvoo_b, const double* I_vvoo_ab,
                  const double* A_vvvo_a, const double* A_vvvo_b, const double* I_vvvo_ab,
                  const double* I_vvvo_ba, int Nc, int Noa, int Nob, int Nva, int Nvb) {
  const Index c = Nc, oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // 1.
  clear(Yco_a, c * oa, 0);
  clear(Yco_b, c * ob, 0);
  clear(Ycv_a, c * va, 0);
  clear(Ycv_b, c * vb, 0);
  clear(Yov_a, oa * va, 0);
  clear(Yov_b, ob * vb, 0);
  clear(Y2aa, oa * oa * va * va, 0);
  clear(Y2bb, ob * ob * vb * vb, 0);
  clear(Y2ab, oa * ob * va * vb, 0);
  const In2 hvca{hvc_a, va}, hvcb{hvc_b, vb}, hvoa{hvo_a, va}, hvob{hvo_b, vb};
  const In4 Avccca{A_vccc_a, va, c, c}, Avcccb{A_vccc_b, vb, c, c}, Ivccc_ab{I_vccc_ab, va, c, c},
      Ivccc_ba{I_vccc_ba, vb, c, c};
  const In4 Avcoca{A_vcoc_a, va, c, oa}, Avcocb{A_vcoc_b, vb, c, ob}, Ivcoc_ab{I_vcoc_ab, va, c, oa},
      Ivcoc_ba{I_vcoc_ba, vb, c, ob};
  const In4 Avooca{A_vooc_a, va, oa, oa}, Avoocb{A_vooc_b, vb, ob, ob}, Ivoco_ab{I_voco_ab, va, ob, c},
      Ivoco_ba{I_voco_ba, vb, oa, c};
  const In4 Aoovca{A_oovc_a, oa, oa, va}, Aoovcb{A_oovc_b, ob, ob, vb}, Ioovc_ab{I_oovc_ab, oa, ob, va},
      Ioovc_ba{I_oovc_ba, ob, oa, vb};
  const In4 Avvoca{A_vvoc_a, va, va, oa}, Avvocb{A_vvoc_b, vb, vb, ob}, Ivvoc_ab{I_vvoc_ab, va, vb, oa},
      Ivvoc_ba{I_vvoc_ba, vb, va, ob};
  const In4 Avoooa{A_vooo_a, va, oa, oa}, Avooob{A_vooo_b, vb, ob, ob}, Ivooo_ab{I_vooo_ab, va, ob, oa},
      Ivooo_ba{I_vooo_ba, vb, oa, ob};
  const In4 Avvvoa{A_vvvo_a, va, va, va}, Avvvob{A_vvvo_b, vb, vb, vb}, Ivvvo_ab{I_vvvo_ab, va, vb, va},
      Ivvvo_ba{I_vvvo_ba, vb, va, vb};
  const In4 taa{T2aa, va, va, oa}, tbb{T2bb, vb, vb, ob}, tab{T2ab, va, vb, oa};
  const Out2 ycoa{Yco_a, oa}, ycob{Yco_b, ob}, ycva{Ycv_a, va}, ycvb{Ycv_b, vb}, yova{Yov_a, va}, yovb{Yov_b, vb};

  // 2. Fock terms of the core-virtual blocks.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < va; ++a) {
      double y = 2 * hvca(a, m);
      for (Index r = 0; r < c; ++r) y += 2 * Avccca(a, r, m, r) + 2 * Ivccc_ab(a, r, m, r);
      for (Index k = 0; k < oa; ++k) y -= 2 * Avooca(a, k, k, m);
      for (Index k = 0; k < ob; ++k) y += 2 * Ivoco_ab(a, k, m, k);
      ycva(a, m) = y;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < vb; ++a) {
      double y = 2 * hvcb(a, m);
      for (Index r = 0; r < c; ++r) y += 2 * Avcccb(a, r, m, r) + 2 * Ivccc_ba(a, r, m, r);
      for (Index k = 0; k < ob; ++k) y -= 2 * Avoocb(a, k, k, m);
      for (Index k = 0; k < oa; ++k) y += 2 * Ivoco_ba(a, k, m, k);
      ycvb(a, m) = y;
    }
  // 3. Fock terms of the occupied-virtual blocks.
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double y = 2 * hvoa(a, i);
      for (Index r = 0; r < c; ++r) y += 2 * Avcoca(a, r, i, r) + 2 * Ivcoc_ab(a, r, i, r);
      for (Index k = 0; k < oa; ++k) y += 2 * Avoooa(a, k, i, k);
      for (Index k = 0; k < ob; ++k) y += 2 * Ivooo_ab(a, k, i, k);
      yova(a, i) = y;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double y = 2 * hvob(a, i);
      for (Index r = 0; r < c; ++r) y += 2 * Avcocb(a, r, i, r) + 2 * Ivcoc_ba(a, r, i, r);
      for (Index k = 0; k < ob; ++k) y += 2 * Avooob(a, k, i, k);
      for (Index k = 0; k < oa; ++k) y += 2 * Ivooo_ba(a, k, i, k);
      yovb(a, i) = y;
    }
  // 4. Amplitude terms of the core-virtual blocks.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < va; ++a) {
      double s = 0, x = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index e = 0; e < va; ++e) s += taa(e, a, l, k) * Aoovca(l, k, e, m);
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index e = 0; e < vb; ++e) x += tab(a, e, k, l) * Ioovc_ba(l, k, e, m);
      ycva(a, m) -= 0.5 * s + x;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < vb; ++a) {
      double s = 0, x = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index e = 0; e < vb; ++e) s += tbb(e, a, l, k) * Aoovcb(l, k, e, m);
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index e = 0; e < va; ++e) x += tab(e, a, l, k) * Ioovc_ab(l, k, e, m);
      ycvb(a, m) -= 0.5 * s + x;
    }
  // 5. Amplitude terms of the occupied-virtual blocks.
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double s = 0, x = 0, u = 0, w = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index e = 0; e < va; ++e) s += taa(e, a, l, k) * Avoooa(e, i, l, k);
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index e = 0; e < vb; ++e) x += tab(a, e, k, l) * Ivooo_ba(e, i, l, k);
      for (Index k = 0; k < oa; ++k)
        for (Index e = 0; e < va; ++e)
          for (Index d = 0; d < va; ++d) u += taa(d, e, i, k) * Avvvoa(d, e, a, k);
      for (Index k = 0; k < ob; ++k)
        for (Index e = 0; e < vb; ++e)
          for (Index d = 0; d < va; ++d) w += tab(d, e, i, k) * Ivvvo_ab(d, e, a, k);
      yova(a, i) += -0.5 * s - x + 0.5 * u + w;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double s = 0, x = 0, u = 0, w = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index e = 0; e < vb; ++e) s += tbb(e, a, l, k) * Avooob(e, i, l, k);
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index e = 0; e < va; ++e) x += tab(e, a, l, k) * Ivooo_ab(e, i, l, k);
      for (Index k = 0; k < ob; ++k)
        for (Index e = 0; e < vb; ++e)
          for (Index d = 0; d < vb; ++d) u += tbb(d, e, i, k) * Avvvob(d, e, a, k);
      for (Index k = 0; k < oa; ++k)
        for (Index e = 0; e < va; ++e)
          for (Index d = 0; d < vb; ++d) w += tab(e, d, k, i) * Ivvvo_ba(d, e, a, k);
      yovb(a, i) += -0.5 * s - x + 0.5 * u + w;
    }
  // 6. Amplitude terms of the core-occupied blocks.
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < oa; ++i) {
      double s = 0, x = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < va; ++b)
          for (Index e = 0; e < va; ++e) s += taa(e, b, k, i) * Avvoca(e, b, k, m);
      for (Index k = 0; k < ob; ++k)
        for (Index b = 0; b < va; ++b)
          for (Index e = 0; e < vb; ++e) x += tab(b, e, i, k) * Ivvoc_ba(e, b, k, m);
      ycoa(i, m) -= 0.5 * s + x;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < ob; ++i) {
      double s = 0, x = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index b = 0; b < vb; ++b)
          for (Index e = 0; e < vb; ++e) s += tbb(e, b, k, i) * Avvocb(e, b, k, m);
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < vb; ++b)
          for (Index e = 0; e < va; ++e) x += tab(e, b, k, i) * Ivvoc_ab(e, b, k, m);
      ycob(i, m) -= 0.5 * s + x;
    }
  // 7. Doubles blocks.
  for (Index p = 0; p < va * va * oa * oa; ++p) Y2aa[p] += 0.25 * A_vvoo_a[p];
  for (Index p = 0; p < vb * vb * ob * ob; ++p) Y2bb[p] += 0.25 * A_vvoo_b[p];
  for (Index p = 0; p < va * vb * oa * ob; ++p) Y2ab[p] += 0.25 * I_vvoo_ab[p];
}

}  // namespace qv
