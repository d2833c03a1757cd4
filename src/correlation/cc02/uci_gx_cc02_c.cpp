// Unrestricted CC02 Jacobian product with a core block shared by both spins:
// adds to the nine outputs the derivative d/dt at t = 0 of the gradient and
// residual blocks of uci_G_CC02_c with the orbitals of each spin rotated by
// C exp(t K) (K(q,p) = X(q,p), K(p,q) = -X(q,p), q in the higher block) and
// the doubles T2 + t X2, for same-spin doubles antisymmetric in both pairs.
//
// Scratch (one block): W1-W12 the Fock-like blocks cc, oo, vv, oc, vc, vo of
// each spin; W13-W18 the first-order changes of the oo, vv and vo blocks;
// W19, W20 minus the changes of A(VOOO) of each spin, W21, W22 minus those of
// I(Va,Ob,Oa,Ob) and I(Vb,Oa,Ob,Oa); W23, W24 the changes of A(VVVO), W25, W26
// those of I(Va,Vb,Va,Ob) and I(Vb,Va,Vb,Oa). Then every output term: the
// changes of the Fock-like core conditions, the gradient of each spin through
// W17-W26 and the amplitude terms in X2, the residuals through the changed
// integrals, W13-W16 and the Fock terms in X2. The same-spin terms are written
// once over a spin and its mirror; the mixed terms stand for each spin.
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the
// spin-orbital product on the same spin orbitals).
#include "correlation/cc02/uci_gx_cc02_c.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_fock_cc02.hpp"

namespace qv {

namespace {

using namespace cc02;

// The same-spin arrays of one spin.
struct Side {
  Index o, v;
  In2 xco, xcv, xov;
  In4 t, x2;
  In4 Aoooc, Avooc, Aoovc, Avocc, Avcoc, Avvcc, Avcvc, Avovc, Avvoc, Avvvc, Aoooo, Avooo, Avovo, Avvoo, Avvvo, Avvvv;
  In2 fcc, foo, fvv, foc, fvc, fvo;
  Out2 dfoo, dfvv, dfvo;
  Out4 Wvooo, Wvvvo;
  Out2 gco, gcv, gov;
  Out4 r2;
};

// Same-spin parts of the intermediates of one spin (W13/14, W15/16, W17/18 without their
// other-spin terms, W19/20 and W23/24 whole).
void same_spin_intermediates(const Side& s, Index c) {
  const Index o = s.o, v = s.v;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= s.xco(i, m) * s.foc(j, m) + s.xco(j, m) * s.foc(i, m);
      for (Index a = 0; a < v; ++a) d += s.xov(a, i) * s.fvo(a, j) + s.xov(a, j) * s.fvo(a, i);
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < v; ++a) d -= s.xcv(a, m) * (s.Avooc(a, i, j, m) + s.Avooc(a, j, i, m));
      for (Index k = 0; k < o; ++k)
        for (Index a = 0; a < v; ++a) d -= s.xov(a, k) * (s.Avooo(a, i, j, k) + s.Avooo(a, j, i, k));
      s.dfoo(i, j) = d;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= s.xcv(a, m) * s.fvc(b, m) + s.xcv(b, m) * s.fvc(a, m);
      for (Index i = 0; i < o; ++i) d -= s.xov(a, i) * s.fvo(b, i) + s.xov(b, i) * s.fvo(a, i);
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < v; ++e) d += s.xcv(e, m) * (s.Avvvc(a, e, b, m) + s.Avvvc(b, e, a, m));
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) d += s.xov(e, i) * (s.Avvvo(a, e, b, i) + s.Avvvo(b, e, a, i));
      s.dfvv(a, b) = d;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m) d -= s.xcv(a, m) * s.foc(i, m);
      for (Index j = 0; j < o; ++j) d -= s.xov(a, j) * s.foo(j, i);
      for (Index m = 0; m < c; ++m) d -= s.xco(i, m) * s.fvc(a, m);
      for (Index b = 0; b < v; ++b) d += s.xov(b, i) * s.fvv(a, b);
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < v; ++b) d += s.xcv(b, m) * (s.Avvoc(a, b, i, m) - s.Avovc(b, i, a, m));
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) d += s.xov(b, j) * (s.Avvoo(a, b, i, j) - s.Avovo(a, j, b, i));
      s.dfvo(a, i) = d;
    }
  for (Index k = 0; k < o; ++k)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          double w = 0;
          for (Index m = 0; m < c; ++m) w -= s.xcv(a, m) * s.Aoooc(j, k, i, m);
          for (Index l = 0; l < o; ++l) w += s.xov(a, l) * s.Aoooo(l, i, j, k);
          for (Index m = 0; m < c; ++m)
            w += s.xco(i, m) * s.Aoovc(j, k, a, m) - s.xco(j, m) * s.Avooc(a, i, k, m) +
                 s.xco(k, m) * s.Avooc(a, i, j, m);
          for (Index b = 0; b < v; ++b)
            w += -s.xov(b, i) * s.Avvoo(a, b, j, k) - s.xov(b, j) * s.Avovo(a, i, b, k) +
                 s.xov(b, k) * s.Avovo(a, i, b, j);
          s.Wvooo(a, i, j, k) = w;
        }
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double w = 0;
          for (Index m = 0; m < c; ++m)
            w += s.xcv(a, m) * s.Avovc(e, i, b, m) - s.xcv(b, m) * s.Avovc(e, i, a, m) +
                 s.xcv(e, m) * s.Avvoc(a, b, i, m);
          for (Index j = 0; j < o; ++j)
            w += s.xov(a, j) * s.Avovo(b, j, e, i) - s.xov(b, j) * s.Avovo(a, j, e, i) -
                 s.xov(e, j) * s.Avvoo(a, b, j, i);
          for (Index m = 0; m < c; ++m) w -= s.xco(i, m) * s.Avvvc(a, b, e, m);
          s.Wvvvo(a, b, e, i) = w;
        }
  // The <ab||cd> term as a product over contiguous (a,b,c) columns.
  const Index n3 = v * v * v;
  for (Index i = 0; i < o; ++i)
    for (Index d = 0; d < v; ++d) {
      const double x = s.xov(d, i);
      const double* V = s.Avvvv.a + n3 * d;
      double* W = s.Wvvvo.a + n3 * i;
      for (Index p = 0; p < n3; ++p) W[p] += V[p] * x;
    }
}

// Same-spin terms of the outputs of one spin.
void same_spin_outputs(const Side& s, Index c) {
  const Index o = s.o, v = s.v;
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double g = 0;
      for (Index n = 0; n < c; ++n) g -= s.xco(i, n) * s.fcc(n, m);
      for (Index a = 0; a < v; ++a) g += s.xov(a, i) * s.fvc(a, m);
      for (Index j = 0; j < o; ++j) g += s.xco(j, m) * s.foo(i, j);
      for (Index a = 0; a < v; ++a) g += s.xcv(a, m) * s.fvo(a, i);
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < v; ++a) g -= s.xcv(a, n) * (s.Avocc(a, i, m, n) + s.Avcoc(a, m, i, n));
      for (Index j = 0; j < o; ++j)
        for (Index a = 0; a < v; ++a) g += s.xov(a, j) * (s.Avooc(a, i, j, m) + s.Aoovc(j, i, a, m));
      s.gco(i, m) += g;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double g = 0;
      for (Index n = 0; n < c; ++n) g -= s.xcv(a, n) * s.fcc(n, m);
      for (Index i = 0; i < o; ++i) g += -s.xov(a, i) * s.foc(i, m) + s.xco(i, m) * s.fvo(a, i);
      for (Index b = 0; b < v; ++b) g += s.xcv(b, m) * s.fvv(a, b);
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < v; ++b) g += s.xcv(b, n) * (s.Avvcc(a, b, m, n) - s.Avcvc(a, n, b, m));
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b) g -= s.xov(b, i) * (s.Avvoc(a, b, i, m) + s.Avovc(a, i, b, m));
      s.gcv(a, m) += g;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double g = s.dfvo(a, i);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) g += s.t(a, b, i, j) * s.dfvo(b, j);
      double u = 0, w = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += s.t(b, a, j, k) * s.Wvooo(b, i, j, k);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b)
          for (Index e = 0; e < v; ++e) w += s.t(e, b, i, j) * s.Wvvvo(e, b, a, j);
      g += 0.5 * u + 0.5 * w;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) g += s.x2(a, b, i, j) * s.fvo(b, j);
      u = 0, w = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) u += s.x2(b, a, j, k) * s.Avooo(b, i, j, k);
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b)
          for (Index e = 0; e < v; ++e) w += s.x2(e, b, i, j) * s.Avvvo(e, b, a, j);
      s.gov(a, i) += g - 0.5 * u + 0.5 * w;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double r = 0;
          for (Index m = 0; m < c; ++m) r += s.xcv(a, m) * s.Aoovc(i, j, b, m) - s.xcv(b, m) * s.Aoovc(i, j, a, m);
          for (Index k = 0; k < o; ++k) r += s.xov(a, k) * s.Avooo(b, k, i, j) - s.xov(b, k) * s.Avooo(a, k, i, j);
          for (Index m = 0; m < c; ++m) r += s.xco(i, m) * s.Avvoc(a, b, j, m) - s.xco(j, m) * s.Avvoc(a, b, i, m);
          for (Index e = 0; e < v; ++e) r += s.xov(e, i) * s.Avvvo(a, b, e, j) - s.xov(e, j) * s.Avvvo(a, b, e, i);
          for (Index k = 0; k < o; ++k) r -= s.t(a, b, k, j) * s.dfoo(i, k) + s.t(a, b, i, k) * s.dfoo(j, k);
          for (Index e = 0; e < v; ++e) r += s.t(e, b, i, j) * s.dfvv(a, e) + s.t(a, e, i, j) * s.dfvv(b, e);
          for (Index k = 0; k < o; ++k) r -= s.x2(a, b, k, j) * s.foo(i, k) + s.x2(a, b, i, k) * s.foo(j, k);
          for (Index e = 0; e < v; ++e) r += s.x2(e, b, i, j) * s.fvv(a, e) + s.x2(a, e, i, j) * s.fvv(b, e);
          s.r2(a, b, i, j) += r;
        }
}

}  // namespace

void uci_GX_CC02_c(const UciVector<double>& G, const UciDoubles<const double>& T, const UciVector<const double>& X,
                   const UciMoBlocks<const double>& mo, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  double* w[26];
  const Index size[26] = {c * c,
                          c * c,
                          oa * oa,
                          ob * ob,
                          va * va,
                          vb * vb,
                          oa * c,
                          ob * c,
                          va * c,
                          vb * c,
                          va * oa,
                          vb * ob,
                          oa * oa,
                          ob * ob,
                          va * va,
                          vb * vb,
                          va * oa,
                          vb * ob,
                          va * oa * oa * oa,
                          vb * ob * ob * ob,
                          va * ob * oa * ob,
                          vb * oa * ob * oa,
                          va * va * va * oa,
                          vb * vb * vb * ob,
                          va * vb * va * ob,
                          vb * va * vb * oa};
  double* store = arena_carve(w, 26, [&](int k) { return size[k]; });
  uci_fock_CC02(uci_fock_blocks(w, size), mo, count);
  auto side = [&](int s) {
    const bool b = s == 1;
    const Index o = b ? ob : oa, v = b ? vb : va;
    return Side{o,
                v,
                In2{b ? X.co_b.data() : X.co_a.data(), o},
                In2{b ? X.cv_b.data() : X.cv_a.data(), v},
                In2{b ? X.ov_b.data() : X.ov_a.data(), v},
                In4{b ? T.bb.data() : T.aa.data(), v, v, o},
                In4{b ? X.bb.data() : X.aa.data(), v, v, o},
                In4{b ? mo.A_oooc_b.data() : mo.A_oooc_a.data(), o, o, o},
                In4{b ? mo.A_vooc_b.data() : mo.A_vooc_a.data(), v, o, o},
                In4{b ? mo.A_oovc_b.data() : mo.A_oovc_a.data(), o, o, v},
                In4{b ? mo.A_vocc_b.data() : mo.A_vocc_a.data(), v, o, c},
                In4{b ? mo.A_vcoc_b.data() : mo.A_vcoc_a.data(), v, c, o},
                In4{b ? mo.A_vvcc_b.data() : mo.A_vvcc_a.data(), v, v, c},
                In4{b ? mo.A_vcvc_b.data() : mo.A_vcvc_a.data(), v, c, v},
                In4{b ? mo.A_vovc_b.data() : mo.A_vovc_a.data(), v, o, v},
                In4{b ? mo.A_vvoc_b.data() : mo.A_vvoc_a.data(), v, v, o},
                In4{b ? mo.A_vvvc_b.data() : mo.A_vvvc_a.data(), v, v, v},
                In4{b ? mo.A_oooo_b.data() : mo.A_oooo_a.data(), o, o, o},
                In4{b ? mo.A_vooo_b.data() : mo.A_vooo_a.data(), v, o, o},
                In4{b ? mo.A_vovo_b.data() : mo.A_vovo_a.data(), v, o, v},
                In4{b ? mo.A_vvoo_b.data() : mo.A_vvoo_a.data(), v, v, o},
                In4{b ? mo.A_vvvo_b.data() : mo.A_vvvo_a.data(), v, v, v},
                In4{b ? mo.A_vvvv_b.data() : mo.A_vvvv_a.data(), v, v, v},
                In2{w[0 + s], c},
                In2{w[2 + s], o},
                In2{w[4 + s], v},
                In2{w[6 + s], o},
                In2{w[8 + s], v},
                In2{w[10 + s], v},
                Out2{w[12 + s], o},
                Out2{w[14 + s], v},
                Out2{w[16 + s], v},
                Out4{w[18 + s], v, o, o},
                Out4{w[22 + s], v, v, v},
                Out2{b ? G.co_b.data() : G.co_a.data(), o},
                Out2{b ? G.cv_b.data() : G.cv_a.data(), v},
                Out2{b ? G.ov_b.data() : G.ov_a.data(), v},
                Out4{b ? G.bb.data() : G.aa.data(), v, v, o}};
  };
  const Side A = side(0), B = side(1);
  const In4 tab{T.ab.data(), va, vb, oa}, xab{X.ab.data(), va, vb, oa};
  const In4 Ivooo_ab{mo.I_vooo_ab.data(), va, ob, oa}, Ivooo_ba{mo.I_vooo_ba.data(), vb, oa, ob},
      Ivoco_ab{mo.I_voco_ab.data(), va, ob, c}, Ivoco_ba{mo.I_voco_ba.data(), vb, oa, c},
      Ivvvc_ab{mo.I_vvvc_ab.data(), va, vb, va}, Ivvvc_ba{mo.I_vvvc_ba.data(), vb, va, vb},
      Ivvvo_ab{mo.I_vvvo_ab.data(), va, vb, va}, Ivvvo_ba{mo.I_vvvo_ba.data(), vb, va, vb},
      Ivvoc_ab{mo.I_vvoc_ab.data(), va, vb, oa}, Ivvoc_ba{mo.I_vvoc_ba.data(), vb, va, ob},
      Ivvoo{mo.I_vvoo_ab.data(), va, vb, oa}, Ioooc_ab{mo.I_oooc_ab.data(), oa, ob, oa},
      Ioooc_ba{mo.I_oooc_ba.data(), ob, oa, ob}, Ioooo{mo.I_oooo_ab.data(), oa, ob, oa},
      Ioovc_ab{mo.I_oovc_ab.data(), oa, ob, va}, Ioovc_ba{mo.I_oovc_ba.data(), ob, oa, vb},
      Ivooc_ab{mo.I_vooc_ab.data(), va, ob, oa}, Ivooc_ba{mo.I_vooc_ba.data(), vb, oa, ob},
      Ivovo_ab{mo.I_vovo_ab.data(), va, ob, va}, Ivovo_ba{mo.I_vovo_ba.data(), vb, oa, vb},
      Ivovc_ab{mo.I_vovc_ab.data(), va, ob, va}, Ivovc_ba{mo.I_vovc_ba.data(), vb, oa, vb},
      Ivvvv{mo.I_vvvv_ab.data(), va, vb, va}, Ivocc_ab{mo.I_vocc_ab.data(), va, ob, c},
      Ivocc_ba{mo.I_vocc_ba.data(), vb, oa, c}, Ivvcc{mo.I_vvcc_ab.data(), va, vb, c};

  // Fock changes and the same-spin intermediates, then the other-spin terms of W13-W18.
  same_spin_intermediates(A, c);
  same_spin_intermediates(B, c);
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) {
      double d = 0;
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < vb; ++a) d += B.xcv(a, m) * (Ivoco_ba(a, i, m, j) + Ivoco_ba(a, j, m, i));
      for (Index k = 0; k < ob; ++k)
        for (Index a = 0; a < vb; ++a) d += B.xov(a, k) * (Ivooo_ba(a, i, k, j) + Ivooo_ba(a, j, k, i));
      A.dfoo(i, j) += d;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) {
      double d = 0;
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < va; ++a) d += A.xcv(a, m) * (Ivoco_ab(a, i, m, j) + Ivoco_ab(a, j, m, i));
      for (Index k = 0; k < oa; ++k)
        for (Index a = 0; a < va; ++a) d += A.xov(a, k) * (Ivooo_ab(a, i, k, j) + Ivooo_ab(a, j, k, i));
      B.dfoo(i, j) += d;
    }
  for (Index b = 0; b < va; ++b)
    for (Index a = 0; a < va; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < vb; ++e) d += B.xcv(e, m) * (Ivvvc_ab(a, e, b, m) + Ivvvc_ab(b, e, a, m));
      for (Index i = 0; i < ob; ++i)
        for (Index e = 0; e < vb; ++e) d += B.xov(e, i) * (Ivvvo_ab(a, e, b, i) + Ivvvo_ab(b, e, a, i));
      A.dfvv(a, b) += d;
    }
  for (Index b = 0; b < vb; ++b)
    for (Index a = 0; a < vb; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < va; ++e) d += A.xcv(e, m) * (Ivvvc_ba(a, e, b, m) + Ivvvc_ba(b, e, a, m));
      for (Index i = 0; i < oa; ++i)
        for (Index e = 0; e < va; ++e) d += A.xov(e, i) * (Ivvvo_ba(a, e, b, i) + Ivvvo_ba(b, e, a, i));
      B.dfvv(a, b) += d;
    }
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < vb; ++b) d += B.xcv(b, m) * 2 * Ivvoc_ab(a, b, i, m);
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b) d += B.xov(b, j) * 2 * Ivvoo(a, b, i, j);
      A.dfvo(a, i) += d;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double d = 0;
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < va; ++b) d += A.xcv(b, m) * 2 * Ivvoc_ba(a, b, i, m);
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b) d += A.xov(b, j) * 2 * Ivvoo(b, a, j, i);
      B.dfvo(a, i) += d;
    }
  // W21 (a in Va, i in Ob, j in Oa, k in Ob) and W22 (a in Vb, i in Oa, j in Ob, k in Oa).
  const Out4 W21{w[20], va, ob, oa}, W22{w[21], vb, oa, ob};
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < oa; ++j)
      for (Index i = 0; i < ob; ++i)
        for (Index a = 0; a < va; ++a) {
          double x = 0;
          for (Index m = 0; m < c; ++m) x += A.xcv(a, m) * Ioooc_ba(k, j, i, m);
          for (Index l = 0; l < oa; ++l) x += A.xov(a, l) * Ioooo(l, i, j, k);
          for (Index m = 0; m < c; ++m)
            x += B.xco(i, m) * Ioovc_ab(j, k, a, m) + A.xco(j, m) * Ivoco_ab(a, i, m, k) +
                 B.xco(k, m) * Ivooc_ab(a, i, j, m);
          for (Index b = 0; b < va; ++b) x -= A.xov(b, j) * Ivovo_ab(a, i, b, k);
          for (Index b = 0; b < vb; ++b) x -= B.xov(b, i) * Ivvoo(a, b, j, k) + B.xov(b, k) * Ivvoo(a, b, j, i);
          W21(a, i, j, k) = x;
        }
  for (Index k = 0; k < oa; ++k)
    for (Index j = 0; j < ob; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index a = 0; a < vb; ++a) {
          double x = 0;
          for (Index m = 0; m < c; ++m) x += B.xcv(a, m) * Ioooc_ab(k, j, i, m);
          for (Index l = 0; l < ob; ++l) x += B.xov(a, l) * Ioooo(i, l, k, j);
          for (Index m = 0; m < c; ++m)
            x += A.xco(i, m) * Ioovc_ba(j, k, a, m) + B.xco(j, m) * Ivoco_ba(a, i, m, k) +
                 A.xco(k, m) * Ivooc_ba(a, i, j, m);
          for (Index b = 0; b < vb; ++b) x -= B.xov(b, j) * Ivovo_ba(a, i, b, k);
          for (Index b = 0; b < va; ++b) x -= A.xov(b, i) * Ivvoo(b, a, k, j) + A.xov(b, k) * Ivvoo(b, a, i, j);
          W22(a, i, j, k) = x;
        }
  // W25 (a, c in Va, b in Vb, i in Ob) and W26 (a, c in Vb, b in Va, i in Oa).
  const Out4 W25{w[24], va, vb, va}, W26{w[25], vb, va, vb};
  for (Index i = 0; i < ob; ++i)
    for (Index e = 0; e < va; ++e)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double x = 0;
          for (Index m = 0; m < c; ++m)
            x -= A.xcv(a, m) * Ivvoc_ba(b, e, i, m) + A.xcv(e, m) * Ivvoc_ba(b, a, i, m) +
                 B.xcv(b, m) * Ivovc_ab(e, i, a, m);
          for (Index j = 0; j < oa; ++j) x -= A.xov(a, j) * Ivvoo(e, b, j, i) + A.xov(e, j) * Ivvoo(a, b, j, i);
          for (Index j = 0; j < ob; ++j) x -= B.xov(b, j) * Ivovo_ab(a, j, e, i);
          for (Index m = 0; m < c; ++m) x -= B.xco(i, m) * Ivvvc_ab(a, b, e, m);
          W25(a, b, e, i) = x;
        }
  const Index n3 = va * vb * va;
  for (Index i = 0; i < ob; ++i)
    for (Index d = 0; d < vb; ++d) {
      const double x = B.xov(d, i);
      const double* V = mo.I_vvvv_ab.data() + n3 * d;
      double* W = W25.a + n3 * i;
      for (Index p = 0; p < n3; ++p) W[p] += V[p] * x;
    }
  for (Index i = 0; i < oa; ++i)
    for (Index e = 0; e < vb; ++e)
      for (Index b = 0; b < va; ++b)
        for (Index a = 0; a < vb; ++a) {
          double x = 0;
          for (Index m = 0; m < c; ++m)
            x -= B.xcv(a, m) * Ivvoc_ab(b, e, i, m) + B.xcv(e, m) * Ivvoc_ab(b, a, i, m) +
                 A.xcv(b, m) * Ivovc_ba(e, i, a, m);
          for (Index j = 0; j < ob; ++j) x -= B.xov(a, j) * Ivvoo(b, e, i, j) + B.xov(e, j) * Ivvoo(b, a, i, j);
          for (Index j = 0; j < oa; ++j) x -= A.xov(b, j) * Ivovo_ba(a, j, e, i);
          for (Index m = 0; m < c; ++m) x -= A.xco(i, m) * Ivvvc_ba(a, b, e, m);
          W26(a, b, e, i) = x;
        }
  for (Index i = 0; i < oa; ++i)
    for (Index d = 0; d < va; ++d) {
      const double x = A.xov(d, i);
      for (Index e = 0; e < vb; ++e)
        for (Index b = 0; b < va; ++b)
          for (Index a = 0; a < vb; ++a) W26(a, b, e, i) += x * Ivvvv(b, a, d, e);
    }

  // Outputs: same-spin terms, then the mixed ones of each spin.
  same_spin_outputs(A, c);
  same_spin_outputs(B, c);
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < oa; ++i) {
      double g = 0;
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < vb; ++a) g += 2 * B.xcv(a, n) * Ivocc_ba(a, i, n, m);
      for (Index j = 0; j < ob; ++j)
        for (Index a = 0; a < vb; ++a) g += B.xov(a, j) * (Ivooc_ba(a, i, j, m) + Ioovc_ba(j, i, a, m));
      A.gco(i, m) += g;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < ob; ++i) {
      double g = 0;
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < va; ++a) g += 2 * A.xcv(a, n) * Ivocc_ab(a, i, n, m);
      for (Index j = 0; j < oa; ++j)
        for (Index a = 0; a < va; ++a) g += A.xov(a, j) * (Ivooc_ab(a, i, j, m) + Ioovc_ab(j, i, a, m));
      B.gco(i, m) += g;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < va; ++a) {
      double g = 0;
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < vb; ++b) g += 2 * B.xcv(b, n) * Ivvcc(a, b, m, n);
      for (Index i = 0; i < ob; ++i)
        for (Index b = 0; b < vb; ++b) g += 2 * B.xov(b, i) * Ivvoc_ba(b, a, i, m);
      A.gcv(a, m) += g;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < vb; ++a) {
      double g = 0;
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < va; ++b) g += 2 * A.xcv(b, n) * Ivvcc(b, a, n, m);
      for (Index i = 0; i < oa; ++i)
        for (Index b = 0; b < va; ++b) g += 2 * A.xov(b, i) * Ivvoc_ab(b, a, i, m);
      B.gcv(a, m) += g;
    }
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double g = 0;
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b) g += tab(a, b, i, j) * B.dfvo(b, j) + xab(a, b, i, j) * B.fvo(b, j);
      for (Index k = 0; k < oa; ++k)
        for (Index j = 0; j < ob; ++j)
          for (Index b = 0; b < vb; ++b)
            g += tab(a, b, k, j) * W22(b, i, j, k) - xab(a, b, k, j) * Ivooo_ba(b, i, j, k);
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b)
          for (Index e = 0; e < va; ++e)
            g += tab(e, b, i, j) * W25(e, b, a, j) + xab(e, b, i, j) * Ivvvo_ab(e, b, a, j);
      A.gov(a, i) += g;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double g = 0;
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b) g += tab(b, a, j, i) * A.dfvo(b, j) + xab(b, a, j, i) * A.fvo(b, j);
      for (Index k = 0; k < ob; ++k)
        for (Index j = 0; j < oa; ++j)
          for (Index b = 0; b < va; ++b)
            g += tab(b, a, j, k) * W21(b, i, j, k) - xab(b, a, j, k) * Ivooo_ab(b, i, j, k);
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b)
          for (Index e = 0; e < vb; ++e)
            g += tab(b, e, j, i) * W26(e, b, a, j) + xab(b, e, j, i) * Ivvvo_ba(e, b, a, j);
      B.gov(a, i) += g;
    }
  const Out4 r2ab{G.ab.data(), va, vb, oa};
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double r = 0;
          for (Index m = 0; m < c; ++m)
            r -= A.xcv(a, m) * Ioovc_ba(j, i, b, m) + B.xcv(b, m) * Ioovc_ab(i, j, a, m) +
                 A.xco(i, m) * Ivvoc_ba(b, a, j, m) + B.xco(j, m) * Ivvoc_ab(a, b, i, m);
          for (Index k = 0; k < oa; ++k) r -= A.xov(a, k) * Ivooo_ba(b, k, j, i);
          for (Index k = 0; k < ob; ++k) r -= B.xov(b, k) * Ivooo_ab(a, k, i, j);
          for (Index e = 0; e < va; ++e) r += A.xov(e, i) * Ivvvo_ab(a, b, e, j);
          for (Index e = 0; e < vb; ++e) r += B.xov(e, j) * Ivvvo_ba(b, a, e, i);
          for (Index k = 0; k < oa; ++k) r -= tab(a, b, k, j) * A.dfoo(i, k) + xab(a, b, k, j) * A.foo(i, k);
          for (Index k = 0; k < ob; ++k) r -= tab(a, b, i, k) * B.dfoo(j, k) + xab(a, b, i, k) * B.foo(j, k);
          for (Index e = 0; e < va; ++e) r += tab(e, b, i, j) * A.dfvv(a, e) + xab(e, b, i, j) * A.fvv(a, e);
          for (Index e = 0; e < vb; ++e) r += tab(a, e, i, j) * B.dfvv(b, e) + xab(a, e, i, j) * B.fvv(b, e);
          r2ab(a, b, i, j) += r;
        }
  arena_free(store);
}

}  // namespace qv
