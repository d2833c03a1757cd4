// Unrestricted CC02 multiplier terms with a core block shared by both
// spins: adds to the nine residual blocks the derivatives of
//   L = sum z.G (rotation blocks of both spins) + sum Z2aa.R2aa + sum Z2bb.R2bb + 4 sum Z2ab.R2ab
// (the outputs of uci_G_CC02_c; the alpha-beta doubles count four times, as
// their spin-orbital images do) with respect to the rotation angles, and,
// for the doubles, A[dL/dT2aa], A[dL/dT2bb] and dL/dT2ab / 4 with
// A[y](a,b,i,j) = [y(a,b,i,j) - y(b,a,i,j) - y(a,b,j,i) + y(b,a,j,i)] / 4.
//
// The kernel is uci_GX_CC02_c transposed step by step in reverse order: the
// multipliers give the adjoints of the intermediates W13-W26 of the right
// product and of the doubles direction, which are then carried back to the
// rotation angles. So w.(z, J x) = w.(J^T z, x) holds to rounding (weight 4 on
// the alpha-beta doubles, 1 elsewhere) for antisymmetric same-spin doubles,
// and the cost is that of the right product. One scratch block holds the
// Fock-like blocks, the adjoints and the doubles derivatives.
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the
// spin-orbital multiplier product, transpose of uci_GX_CC02_c).
#include "correlation/cc02/uci_yx_cc02_c.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_fock_cc02.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

using namespace cc02;

// The same-spin arrays of one spin: multipliers, the adjoints they feed and
// the outputs, which hold the adjoints of the rotation angles.
struct Side {
  Index o, v;
  In2 zco, zcv, zov;
  In4 t, z2;
  In4 Aoooc, Avooc, Aoovc, Avocc, Avcoc, Avvcc, Avcvc, Avovc, Avvoc, Avvvc, Aoooo, Avooo, Avovo, Avvoo, Avvvo, Avvvv;
  In2 fcc, foo, fvv, foc, fvc, fvo;
  Out2 bfoo, bfvv, bfvo;
  Out4 bWvooo, bWvvvo, bx2;
  Out2 rco, rcv, rov;
};

// Transpose of the same-spin output terms of the right product.
void same_spin_outputs(const Side& s, Index c) {
  const Index o = s.o, v = s.v;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          const double z = s.z2(a, b, i, j);
          for (Index m = 0; m < c; ++m) {
            s.rcv(a, m) += s.Aoovc(i, j, b, m) * z;
            s.rcv(b, m) -= s.Aoovc(i, j, a, m) * z;
          }
          for (Index k = 0; k < o; ++k) {
            s.rov(a, k) += s.Avooo(b, k, i, j) * z;
            s.rov(b, k) -= s.Avooo(a, k, i, j) * z;
          }
          for (Index m = 0; m < c; ++m) {
            s.rco(i, m) += s.Avvoc(a, b, j, m) * z;
            s.rco(j, m) -= s.Avvoc(a, b, i, m) * z;
          }
          for (Index e = 0; e < v; ++e) {
            s.rov(e, i) += s.Avvvo(a, b, e, j) * z;
            s.rov(e, j) -= s.Avvvo(a, b, e, i) * z;
          }
          for (Index k = 0; k < o; ++k) {
            s.bfoo(i, k) -= s.t(a, b, k, j) * z;
            s.bfoo(j, k) -= s.t(a, b, i, k) * z;
            s.bx2(a, b, k, j) -= s.foo(i, k) * z;
            s.bx2(a, b, i, k) -= s.foo(j, k) * z;
          }
          for (Index e = 0; e < v; ++e) {
            s.bfvv(a, e) += s.t(e, b, i, j) * z;
            s.bfvv(b, e) += s.t(a, e, i, j) * z;
            s.bx2(e, b, i, j) += s.fvv(a, e) * z;
            s.bx2(a, e, i, j) += s.fvv(b, e) * z;
          }
        }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      const double z = s.zov(a, i);
      s.bfvo(a, i) += z;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) {
          s.bfvo(b, j) += s.t(a, b, i, j) * z;
          s.bx2(a, b, i, j) += s.fvo(b, j) * z;
        }
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) {
            s.bWvooo(b, i, j, k) += 0.5 * s.t(b, a, j, k) * z;
            s.bx2(b, a, j, k) -= 0.5 * s.Avooo(b, i, j, k) * z;
          }
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b)
          for (Index e = 0; e < v; ++e) {
            s.bWvvvo(e, b, a, j) += 0.5 * s.t(e, b, i, j) * z;
            s.bx2(e, b, i, j) += 0.5 * s.Avvvo(e, b, a, j) * z;
          }
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      const double z = s.zcv(a, m);
      for (Index n = 0; n < c; ++n) s.rcv(a, n) -= s.fcc(n, m) * z;
      for (Index i = 0; i < o; ++i) {
        s.rov(a, i) -= s.foc(i, m) * z;
        s.rco(i, m) += s.fvo(a, i) * z;
      }
      for (Index b = 0; b < v; ++b) s.rcv(b, m) += s.fvv(a, b) * z;
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < v; ++b) s.rcv(b, n) += (s.Avvcc(a, b, m, n) - s.Avcvc(a, n, b, m)) * z;
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b) s.rov(b, i) -= (s.Avvoc(a, b, i, m) + s.Avovc(a, i, b, m)) * z;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      const double z = s.zco(i, m);
      for (Index n = 0; n < c; ++n) s.rco(i, n) -= s.fcc(n, m) * z;
      for (Index a = 0; a < v; ++a) s.rov(a, i) += s.fvc(a, m) * z;
      for (Index j = 0; j < o; ++j) s.rco(j, m) += s.foo(i, j) * z;
      for (Index a = 0; a < v; ++a) s.rcv(a, m) += s.fvo(a, i) * z;
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < v; ++a) s.rcv(a, n) -= (s.Avocc(a, i, m, n) + s.Avcoc(a, m, i, n)) * z;
      for (Index j = 0; j < o; ++j)
        for (Index a = 0; a < v; ++a) s.rov(a, j) += (s.Avooc(a, i, j, m) + s.Aoovc(j, i, a, m)) * z;
    }
}

// Transpose of the same-spin intermediates of the right product.
void same_spin_intermediates(const Side& s, Index c) {
  const Index o = s.o, v = s.v;
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          const double w = s.bWvvvo(a, b, e, i);
          for (Index m = 0; m < c; ++m) {
            s.rcv(a, m) += s.Avovc(e, i, b, m) * w;
            s.rcv(b, m) -= s.Avovc(e, i, a, m) * w;
            s.rcv(e, m) += s.Avvoc(a, b, i, m) * w;
          }
          for (Index j = 0; j < o; ++j) {
            s.rov(a, j) += s.Avovo(b, j, e, i) * w;
            s.rov(b, j) -= s.Avovo(a, j, e, i) * w;
            s.rov(e, j) -= s.Avvoo(a, b, j, i) * w;
          }
          for (Index m = 0; m < c; ++m) s.rco(i, m) -= s.Avvvc(a, b, e, m) * w;
        }
  // The <ab||cd> term as dot products over contiguous (a,b,c) columns.
  const Index n3 = v * v * v;
  for (Index i = 0; i < o; ++i)
    for (Index d = 0; d < v; ++d) {
      const double* V = s.Avvvv.a + n3 * d;
      const double* W = s.bWvvvo.a + n3 * i;
      double x = 0;
      for (Index p = 0; p < n3; ++p) x += V[p] * W[p];
      s.rov(d, i) += x;
    }
  for (Index k = 0; k < o; ++k)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          const double w = s.bWvooo(a, i, j, k);
          for (Index m = 0; m < c; ++m) s.rcv(a, m) -= s.Aoooc(j, k, i, m) * w;
          for (Index l = 0; l < o; ++l) s.rov(a, l) += s.Aoooo(l, i, j, k) * w;
          for (Index m = 0; m < c; ++m) {
            s.rco(i, m) += s.Aoovc(j, k, a, m) * w;
            s.rco(j, m) -= s.Avooc(a, i, k, m) * w;
            s.rco(k, m) += s.Avooc(a, i, j, m) * w;
          }
          for (Index b = 0; b < v; ++b) {
            s.rov(b, i) -= s.Avvoo(a, b, j, k) * w;
            s.rov(b, j) -= s.Avovo(a, i, b, k) * w;
            s.rov(b, k) += s.Avovo(a, i, b, j) * w;
          }
        }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      const double d = s.bfvo(a, i);
      for (Index m = 0; m < c; ++m) s.rcv(a, m) -= s.foc(i, m) * d;
      for (Index j = 0; j < o; ++j) s.rov(a, j) -= s.foo(j, i) * d;
      for (Index m = 0; m < c; ++m) s.rco(i, m) -= s.fvc(a, m) * d;
      for (Index b = 0; b < v; ++b) s.rov(b, i) += s.fvv(a, b) * d;
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < v; ++b) s.rcv(b, m) += (s.Avvoc(a, b, i, m) - s.Avovc(b, i, a, m)) * d;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s.rov(b, j) += (s.Avvoo(a, b, i, j) - s.Avovo(a, j, b, i)) * d;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      const double d = s.bfvv(a, b);
      for (Index m = 0; m < c; ++m) {
        s.rcv(a, m) -= s.fvc(b, m) * d;
        s.rcv(b, m) -= s.fvc(a, m) * d;
      }
      for (Index i = 0; i < o; ++i) {
        s.rov(a, i) -= s.fvo(b, i) * d;
        s.rov(b, i) -= s.fvo(a, i) * d;
      }
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < v; ++e) s.rcv(e, m) += (s.Avvvc(a, e, b, m) + s.Avvvc(b, e, a, m)) * d;
      for (Index i = 0; i < o; ++i)
        for (Index e = 0; e < v; ++e) s.rov(e, i) += (s.Avvvo(a, e, b, i) + s.Avvvo(b, e, a, i)) * d;
    }
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      const double d = s.bfoo(i, j);
      for (Index m = 0; m < c; ++m) {
        s.rco(i, m) -= s.foc(j, m) * d;
        s.rco(j, m) -= s.foc(i, m) * d;
      }
      for (Index a = 0; a < v; ++a) {
        s.rov(a, i) += s.fvo(a, j) * d;
        s.rov(a, j) += s.fvo(a, i) * d;
      }
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < v; ++a) s.rcv(a, m) -= (s.Avooc(a, i, j, m) + s.Avooc(a, j, i, m)) * d;
      for (Index k = 0; k < o; ++k)
        for (Index a = 0; a < v; ++a) s.rov(a, k) -= (s.Avooo(a, i, j, k) + s.Avooo(a, j, i, k)) * d;
    }
}

}  // namespace

void uci_YX_CC02_c(const UciVector<double>& G, const UciDoubles<const double>& T, const UciVector<const double>& Z,
                   const UciMoBlocks<const double>& mo, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  double* w[29];
  const Index size[29] = {c * c,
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
                          vb * va * vb * oa,
                          va * va * oa * oa,
                          vb * vb * ob * ob,
                          va * vb * oa * ob};
  double* store = arena_carve(w, 29, [&](int k) { return size[k]; });
  uci_fock_CC02(uci_fock_blocks(w, size), mo, count);
  for (int k = 12; k < 29; ++k) clear(w[k], size[k], 0);
  auto side = [&](int s) {
    const bool b = s == 1;
    const Index o = b ? ob : oa, v = b ? vb : va;
    return Side{o,
                v,
                In2{b ? Z.co_b.data() : Z.co_a.data(), o},
                In2{b ? Z.cv_b.data() : Z.cv_a.data(), v},
                In2{b ? Z.ov_b.data() : Z.ov_a.data(), v},
                In4{b ? T.bb.data() : T.aa.data(), v, v, o},
                In4{b ? Z.bb.data() : Z.aa.data(), v, v, o},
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
                Out4{w[26 + s], v, v, o},
                Out2{b ? G.co_b.data() : G.co_a.data(), o},
                Out2{b ? G.cv_b.data() : G.cv_a.data(), v},
                Out2{b ? G.ov_b.data() : G.ov_a.data(), v}};
  };
  const Side A = side(0), B = side(1);
  const In4 tab{T.ab.data(), va, vb, oa}, zab{Z.ab.data(), va, vb, oa};
  const Out4 bxab{w[28], va, vb, oa};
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
  const Out4 bW21{w[20], va, ob, oa}, bW22{w[21], vb, oa, ob}, bW25{w[24], va, vb, va}, bW26{w[25], vb, va, vb};

  // Transpose of the alpha-beta residual (its multipliers weighted 4).
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          const double z = 4 * zab(a, b, i, j);
          for (Index m = 0; m < c; ++m) {
            A.rcv(a, m) -= Ioovc_ba(j, i, b, m) * z;
            B.rcv(b, m) -= Ioovc_ab(i, j, a, m) * z;
            A.rco(i, m) -= Ivvoc_ba(b, a, j, m) * z;
            B.rco(j, m) -= Ivvoc_ab(a, b, i, m) * z;
          }
          for (Index k = 0; k < oa; ++k) A.rov(a, k) -= Ivooo_ba(b, k, j, i) * z;
          for (Index k = 0; k < ob; ++k) B.rov(b, k) -= Ivooo_ab(a, k, i, j) * z;
          for (Index e = 0; e < va; ++e) A.rov(e, i) += Ivvvo_ab(a, b, e, j) * z;
          for (Index e = 0; e < vb; ++e) B.rov(e, j) += Ivvvo_ba(b, a, e, i) * z;
          for (Index k = 0; k < oa; ++k) {
            A.bfoo(i, k) -= tab(a, b, k, j) * z;
            bxab(a, b, k, j) -= A.foo(i, k) * z;
          }
          for (Index k = 0; k < ob; ++k) {
            B.bfoo(j, k) -= tab(a, b, i, k) * z;
            bxab(a, b, i, k) -= B.foo(j, k) * z;
          }
          for (Index e = 0; e < va; ++e) {
            A.bfvv(a, e) += tab(e, b, i, j) * z;
            bxab(e, b, i, j) += A.fvv(a, e) * z;
          }
          for (Index e = 0; e < vb; ++e) {
            B.bfvv(b, e) += tab(a, e, i, j) * z;
            bxab(a, e, i, j) += B.fvv(b, e) * z;
          }
        }
  // Transpose of the mixed terms of the occupied-virtual gradients.
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      const double z = B.zov(a, i);
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b) {
          A.bfvo(b, j) += tab(b, a, j, i) * z;
          bxab(b, a, j, i) += A.fvo(b, j) * z;
        }
      for (Index k = 0; k < ob; ++k)
        for (Index j = 0; j < oa; ++j)
          for (Index b = 0; b < va; ++b) {
            bW21(b, i, j, k) += tab(b, a, j, k) * z;
            bxab(b, a, j, k) -= Ivooo_ab(b, i, j, k) * z;
          }
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b)
          for (Index e = 0; e < vb; ++e) {
            bW26(e, b, a, j) += tab(b, e, j, i) * z;
            bxab(b, e, j, i) += Ivvvo_ba(e, b, a, j) * z;
          }
    }
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      const double z = A.zov(a, i);
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b) {
          B.bfvo(b, j) += tab(a, b, i, j) * z;
          bxab(a, b, i, j) += B.fvo(b, j) * z;
        }
      for (Index k = 0; k < oa; ++k)
        for (Index j = 0; j < ob; ++j)
          for (Index b = 0; b < vb; ++b) {
            bW22(b, i, j, k) += tab(a, b, k, j) * z;
            bxab(a, b, k, j) -= Ivooo_ba(b, i, j, k) * z;
          }
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b)
          for (Index e = 0; e < va; ++e) {
            bW25(e, b, a, j) += tab(e, b, i, j) * z;
            bxab(e, b, i, j) += Ivvvo_ab(e, b, a, j) * z;
          }
    }
  // Transpose of the mixed terms of the core conditions.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < vb; ++a) {
      const double z = B.zcv(a, m);
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < va; ++b) A.rcv(b, n) += 2 * Ivvcc(b, a, n, m) * z;
      for (Index i = 0; i < oa; ++i)
        for (Index b = 0; b < va; ++b) A.rov(b, i) += 2 * Ivvoc_ab(b, a, i, m) * z;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < va; ++a) {
      const double z = A.zcv(a, m);
      for (Index n = 0; n < c; ++n)
        for (Index b = 0; b < vb; ++b) B.rcv(b, n) += 2 * Ivvcc(a, b, m, n) * z;
      for (Index i = 0; i < ob; ++i)
        for (Index b = 0; b < vb; ++b) B.rov(b, i) += 2 * Ivvoc_ba(b, a, i, m) * z;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < ob; ++i) {
      const double z = B.zco(i, m);
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < va; ++a) A.rcv(a, n) += 2 * Ivocc_ab(a, i, n, m) * z;
      for (Index j = 0; j < oa; ++j)
        for (Index a = 0; a < va; ++a) A.rov(a, j) += (Ivooc_ab(a, i, j, m) + Ioovc_ab(j, i, a, m)) * z;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < oa; ++i) {
      const double z = A.zco(i, m);
      for (Index n = 0; n < c; ++n)
        for (Index a = 0; a < vb; ++a) B.rcv(a, n) += 2 * Ivocc_ba(a, i, n, m) * z;
      for (Index j = 0; j < ob; ++j)
        for (Index a = 0; a < vb; ++a) B.rov(a, j) += (Ivooc_ba(a, i, j, m) + Ioovc_ba(j, i, a, m)) * z;
    }
  same_spin_outputs(B, c);
  same_spin_outputs(A, c);

  // Transpose of the mixed rotated integrals W26, W25, W22, W21.
  for (Index i = 0; i < oa; ++i)
    for (Index e = 0; e < vb; ++e)
      for (Index b = 0; b < va; ++b)
        for (Index a = 0; a < vb; ++a) {
          const double x = bW26(a, b, e, i);
          for (Index m = 0; m < c; ++m) {
            B.rcv(a, m) -= Ivvoc_ab(b, e, i, m) * x;
            B.rcv(e, m) -= Ivvoc_ab(b, a, i, m) * x;
            A.rcv(b, m) -= Ivovc_ba(e, i, a, m) * x;
          }
          for (Index j = 0; j < ob; ++j) {
            B.rov(a, j) -= Ivvoo(b, e, i, j) * x;
            B.rov(e, j) -= Ivvoo(b, a, i, j) * x;
          }
          for (Index j = 0; j < oa; ++j) A.rov(b, j) -= Ivovo_ba(a, j, e, i) * x;
          for (Index m = 0; m < c; ++m) A.rco(i, m) -= Ivvvc_ba(a, b, e, m) * x;
        }
  for (Index i = 0; i < oa; ++i)
    for (Index d = 0; d < va; ++d) {
      double x = 0;
      for (Index e = 0; e < vb; ++e)
        for (Index b = 0; b < va; ++b)
          for (Index a = 0; a < vb; ++a) x += Ivvvv(b, a, d, e) * bW26(a, b, e, i);
      A.rov(d, i) += x;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index e = 0; e < va; ++e)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          const double x = bW25(a, b, e, i);
          for (Index m = 0; m < c; ++m) {
            A.rcv(a, m) -= Ivvoc_ba(b, e, i, m) * x;
            A.rcv(e, m) -= Ivvoc_ba(b, a, i, m) * x;
            B.rcv(b, m) -= Ivovc_ab(e, i, a, m) * x;
          }
          for (Index j = 0; j < oa; ++j) {
            A.rov(a, j) -= Ivvoo(e, b, j, i) * x;
            A.rov(e, j) -= Ivvoo(a, b, j, i) * x;
          }
          for (Index j = 0; j < ob; ++j) B.rov(b, j) -= Ivovo_ab(a, j, e, i) * x;
          for (Index m = 0; m < c; ++m) B.rco(i, m) -= Ivvvc_ab(a, b, e, m) * x;
        }
  const Index n3 = va * vb * va;
  for (Index i = 0; i < ob; ++i)
    for (Index d = 0; d < vb; ++d) {
      const double* V = mo.I_vvvv_ab.data() + n3 * d;
      const double* W = bW25.a + n3 * i;
      double x = 0;
      for (Index p = 0; p < n3; ++p) x += V[p] * W[p];
      B.rov(d, i) += x;
    }
  for (Index k = 0; k < oa; ++k)
    for (Index j = 0; j < ob; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index a = 0; a < vb; ++a) {
          const double x = bW22(a, i, j, k);
          for (Index m = 0; m < c; ++m) B.rcv(a, m) += Ioooc_ab(k, j, i, m) * x;
          for (Index l = 0; l < ob; ++l) B.rov(a, l) += Ioooo(i, l, k, j) * x;
          for (Index m = 0; m < c; ++m) {
            A.rco(i, m) += Ioovc_ba(j, k, a, m) * x;
            B.rco(j, m) += Ivoco_ba(a, i, m, k) * x;
            A.rco(k, m) += Ivooc_ba(a, i, j, m) * x;
          }
          for (Index b = 0; b < vb; ++b) B.rov(b, j) -= Ivovo_ba(a, i, b, k) * x;
          for (Index b = 0; b < va; ++b) {
            A.rov(b, i) -= Ivvoo(b, a, k, j) * x;
            A.rov(b, k) -= Ivvoo(b, a, i, j) * x;
          }
        }
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < oa; ++j)
      for (Index i = 0; i < ob; ++i)
        for (Index a = 0; a < va; ++a) {
          const double x = bW21(a, i, j, k);
          for (Index m = 0; m < c; ++m) A.rcv(a, m) += Ioooc_ba(k, j, i, m) * x;
          for (Index l = 0; l < oa; ++l) A.rov(a, l) += Ioooo(l, i, j, k) * x;
          for (Index m = 0; m < c; ++m) {
            B.rco(i, m) += Ioovc_ab(j, k, a, m) * x;
            A.rco(j, m) += Ivoco_ab(a, i, m, k) * x;
            B.rco(k, m) += Ivooc_ab(a, i, j, m) * x;
          }
          for (Index b = 0; b < va; ++b) A.rov(b, j) -= Ivovo_ab(a, i, b, k) * x;
          for (Index b = 0; b < vb; ++b) {
            B.rov(b, i) -= Ivvoo(a, b, j, k) * x;
            B.rov(b, k) -= Ivvoo(a, b, j, i) * x;
          }
        }
  // Transpose of the other-spin terms of the Fock changes.
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      const double d = B.bfvo(a, i);
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < va; ++b) A.rcv(b, m) += 2 * Ivvoc_ba(a, b, i, m) * d;
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b) A.rov(b, j) += 2 * Ivvoo(b, a, j, i) * d;
    }
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      const double d = A.bfvo(a, i);
      for (Index m = 0; m < c; ++m)
        for (Index b = 0; b < vb; ++b) B.rcv(b, m) += 2 * Ivvoc_ab(a, b, i, m) * d;
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b) B.rov(b, j) += 2 * Ivvoo(a, b, i, j) * d;
    }
  for (Index b = 0; b < vb; ++b)
    for (Index a = 0; a < vb; ++a) {
      const double d = B.bfvv(a, b);
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < va; ++e) A.rcv(e, m) += (Ivvvc_ba(a, e, b, m) + Ivvvc_ba(b, e, a, m)) * d;
      for (Index i = 0; i < oa; ++i)
        for (Index e = 0; e < va; ++e) A.rov(e, i) += (Ivvvo_ba(a, e, b, i) + Ivvvo_ba(b, e, a, i)) * d;
    }
  for (Index b = 0; b < va; ++b)
    for (Index a = 0; a < va; ++a) {
      const double d = A.bfvv(a, b);
      for (Index m = 0; m < c; ++m)
        for (Index e = 0; e < vb; ++e) B.rcv(e, m) += (Ivvvc_ab(a, e, b, m) + Ivvvc_ab(b, e, a, m)) * d;
      for (Index i = 0; i < ob; ++i)
        for (Index e = 0; e < vb; ++e) B.rov(e, i) += (Ivvvo_ab(a, e, b, i) + Ivvvo_ab(b, e, a, i)) * d;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) {
      const double d = B.bfoo(i, j);
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < va; ++a) A.rcv(a, m) += (Ivoco_ab(a, i, m, j) + Ivoco_ab(a, j, m, i)) * d;
      for (Index k = 0; k < oa; ++k)
        for (Index a = 0; a < va; ++a) A.rov(a, k) += (Ivooo_ab(a, i, k, j) + Ivooo_ab(a, j, k, i)) * d;
    }
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) {
      const double d = A.bfoo(i, j);
      for (Index m = 0; m < c; ++m)
        for (Index a = 0; a < vb; ++a) B.rcv(a, m) += (Ivoco_ba(a, i, m, j) + Ivoco_ba(a, j, m, i)) * d;
      for (Index k = 0; k < ob; ++k)
        for (Index a = 0; a < vb; ++a) B.rov(a, k) += (Ivooo_ba(a, i, k, j) + Ivooo_ba(a, j, k, i)) * d;
    }
  same_spin_intermediates(B, c);
  same_spin_intermediates(A, c);

  // Doubles: A[dL/dT2] of each spin, dL/dT2ab / 4.
  auto antisymmetrised = [](double* R2, const double* y2, Index v, Index o) {
    const In4 y{y2, v, v, o};
    const Out4 r{R2, v, v, o};
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a)
            r(a, b, i, j) += 0.25 * (y(a, b, i, j) - y(b, a, i, j) - y(a, b, j, i) + y(b, a, j, i));
  };
  antisymmetrised(G.aa.data(), w[26], va, oa);
  antisymmetrised(G.bb.data(), w[27], vb, ob);
  for (Index p = 0; p < va * vb * oa * ob; ++p) G.ab.data()[p] += 0.25 * w[28][p];
  arena_free(store);
}

}  // namespace qv
