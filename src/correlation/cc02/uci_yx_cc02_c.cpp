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

void uci_YX_CC02_c(double* Gco_a, double* Gco_b, double* Gcv_a, double* Gcv_b, double* Gov_a, double* Gov_b,
                   double* R2aa, double* R2bb, double* R2ab, const double* T2aa, const double* T2bb, const double* T2ab,
                   const double* Zco_a, const double* Zco_b, const double* Zcv_a, const double* Zcv_b,
                   const double* Zov_a, const double* Zov_b, const double* Z2aa, const double* Z2bb, const double* Z2ab,
                   const double* hcc_a, const double* hcc_b, const double* hoc_a, const double* hoc_b,
                   const double* hvc_a, const double* hvc_b, const double* hoo_a, const double* hoo_b,
                   const double* hvo_a, const double* hvo_b, const double* hvv_a, const double* hvv_b,
                   const double* A_cccc_a, const double* A_cccc_b, const double* I_cccc_ab, const double* A_occc_a,
                   const double* A_occc_b, const double* I_occc_ab, const double* I_occc_ba, const double* A_vccc_a,
                   const double* A_vccc_b, const double* I_vccc_ab, const double* I_vccc_ba, const double* A_ococ_a,
                   const double* A_ococ_b, const double* I_ococ_ab, const double* I_ococ_ba, const double* A_oocc_a,
                   const double* A_oocc_b, const double* I_oocc_ab, const double* A_vcoc_a, const double* A_vcoc_b,
                   const double* I_vcoc_ab, const double* I_vcoc_ba, const double* I_cvoc_ab, const double* I_cvoc_ba,
                   const double* A_vocc_a, const double* A_vocc_b, const double* I_vocc_ab, const double* I_vocc_ba,
                   const double* A_vcvc_a, const double* A_vcvc_b, const double* I_vcvc_ab, const double* I_vcvc_ba,
                   const double* A_vvcc_a, const double* A_vvcc_b, const double* I_vvcc_ab, const double* A_oooc_a,
                   const double* A_oooc_b, const double* I_oooc_ab, const double* I_oooc_ba, const double* A_vooc_a,
                   const double* A_vooc_b, const double* I_vooc_ab, const double* I_vooc_ba, const double* I_voco_ab,
                   const double* I_voco_ba, const double* A_oovc_a, const double* A_oovc_b, const double* I_oovc_ab,
                   const double* I_oovc_ba, const double* A_vovc_a, const double* A_vovc_b, const double* I_vovc_ab,
                   const double* I_vovc_ba, const double* I_ovvc_ab, const double* I_ovvc_ba, const double* A_vvoc_a,
                   const double* A_vvoc_b, const double* I_vvoc_ab, const double* I_vvoc_ba, const double* A_vvvc_a,
                   const double* A_vvvc_b, const double* I_vvvc_ab, const double* I_vvvc_ba, const double* A_oooo_a,
                   const double* A_oooo_b, const double* I_oooo_ab, const double* A_vooo_a, const double* A_vooo_b,
                   const double* I_vooo_ab, const double* I_vooo_ba, const double* A_vovo_a, const double* A_vovo_b,
                   const double* I_vovo_ab, const double* I_vovo_ba, const double* A_vvoo_a, const double* A_vvoo_b,
                   const double* I_vvoo_ab, const double* A_vvvo_a, const double* A_vvvo_b, const double* I_vvvo_ab,
                   const double* I_vvvo_ba, const double* A_vvvv_a, const double* A_vvvv_b, const double* I_vvvv_ab,
                   int Nc, int Noa, int Nob, int Nva, int Nvb) {
  const Index c = Nc, oa = Noa, ob = Nob, va = Nva, vb = Nvb;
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
  uci_fock_CC02(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], hcc_a, hcc_b, hoc_a, hoc_b,
                hvc_a, hvc_b, hoo_a, hoo_b, hvo_a, hvo_b, hvv_a, hvv_b, A_cccc_a, A_cccc_b, I_cccc_ab, A_occc_a,
                A_occc_b, I_occc_ab, I_occc_ba, A_vccc_a, A_vccc_b, I_vccc_ab, I_vccc_ba, A_ococ_a, A_ococ_b, I_ococ_ab,
                I_ococ_ba, A_vcoc_a, A_vcoc_b, I_vcoc_ab, I_vcoc_ba, A_vcvc_a, A_vcvc_b, I_vcvc_ab, I_vcvc_ba, A_oooc_a,
                A_oooc_b, I_oooc_ab, I_oooc_ba, A_vooc_a, A_vooc_b, I_voco_ab, I_voco_ba, A_oooo_a, A_oooo_b, I_oooo_ab,
                A_vooo_a, A_vooo_b, I_vooo_ab, I_vooo_ba, A_vovo_a, A_vovo_b, I_vovo_ab, I_vovo_ba, Nc, Noa, Nob, Nva,
                Nvb);
  for (int k = 12; k < 29; ++k) clear(w[k], size[k], 0);
  (void)A_oocc_a, (void)A_oocc_b, (void)I_oocc_ab, (void)I_cvoc_ab, (void)I_cvoc_ba, (void)I_ovvc_ab, (void)I_ovvc_ba;
  auto side = [&](int s) {
    const bool b = s == 1;
    const Index o = b ? ob : oa, v = b ? vb : va;
    return Side{o,
                v,
                In2{b ? Zco_b : Zco_a, o},
                In2{b ? Zcv_b : Zcv_a, v},
                In2{b ? Zov_b : Zov_a, v},
                In4{b ? T2bb : T2aa, v, v, o},
                In4{b ? Z2bb : Z2aa, v, v, o},
                In4{b ? A_oooc_b : A_oooc_a, o, o, o},
                In4{b ? A_vooc_b : A_vooc_a, v, o, o},
                In4{b ? A_oovc_b : A_oovc_a, o, o, v},
                In4{b ? A_vocc_b : A_vocc_a, v, o, c},
                In4{b ? A_vcoc_b : A_vcoc_a, v, c, o},
                In4{b ? A_vvcc_b : A_vvcc_a, v, v, c},
                In4{b ? A_vcvc_b : A_vcvc_a, v, c, v},
                In4{b ? A_vovc_b : A_vovc_a, v, o, v},
                In4{b ? A_vvoc_b : A_vvoc_a, v, v, o},
                In4{b ? A_vvvc_b : A_vvvc_a, v, v, v},
                In4{b ? A_oooo_b : A_oooo_a, o, o, o},
                In4{b ? A_vooo_b : A_vooo_a, v, o, o},
                In4{b ? A_vovo_b : A_vovo_a, v, o, v},
                In4{b ? A_vvoo_b : A_vvoo_a, v, v, o},
                In4{b ? A_vvvo_b : A_vvvo_a, v, v, v},
                In4{b ? A_vvvv_b : A_vvvv_a, v, v, v},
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
                Out2{b ? Gco_b : Gco_a, o},
                Out2{b ? Gcv_b : Gcv_a, v},
                Out2{b ? Gov_b : Gov_a, v}};
  };
  const Side A = side(0), B = side(1);
  const In4 tab{T2ab, va, vb, oa}, zab{Z2ab, va, vb, oa};
  const Out4 bxab{w[28], va, vb, oa};
  const In4 Ivooo_ab{I_vooo_ab, va, ob, oa}, Ivooo_ba{I_vooo_ba, vb, oa, ob}, Ivoco_ab{I_voco_ab, va, ob, c},
      Ivoco_ba{I_voco_ba, vb, oa, c}, Ivvvc_ab{I_vvvc_ab, va, vb, va}, Ivvvc_ba{I_vvvc_ba, vb, va, vb},
      Ivvvo_ab{I_vvvo_ab, va, vb, va}, Ivvvo_ba{I_vvvo_ba, vb, va, vb}, Ivvoc_ab{I_vvoc_ab, va, vb, oa},
      Ivvoc_ba{I_vvoc_ba, vb, va, ob}, Ivvoo{I_vvoo_ab, va, vb, oa}, Ioooc_ab{I_oooc_ab, oa, ob, oa},
      Ioooc_ba{I_oooc_ba, ob, oa, ob}, Ioooo{I_oooo_ab, oa, ob, oa}, Ioovc_ab{I_oovc_ab, oa, ob, va},
      Ioovc_ba{I_oovc_ba, ob, oa, vb}, Ivooc_ab{I_vooc_ab, va, ob, oa}, Ivooc_ba{I_vooc_ba, vb, oa, ob},
      Ivovo_ab{I_vovo_ab, va, ob, va}, Ivovo_ba{I_vovo_ba, vb, oa, vb}, Ivovc_ab{I_vovc_ab, va, ob, va},
      Ivovc_ba{I_vovc_ba, vb, oa, vb}, Ivvvv{I_vvvv_ab, va, vb, va}, Ivocc_ab{I_vocc_ab, va, ob, c},
      Ivocc_ba{I_vocc_ba, vb, oa, c}, Ivvcc{I_vvcc_ab, va, vb, c};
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
      const double* V = I_vvvv_ab + n3 * d;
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
  antisymmetrised(R2aa, w[26], va, oa);
  antisymmetrised(R2bb, w[27], vb, ob);
  for (Index p = 0; p < va * vb * oa * ob; ++p) R2ab[p] += 0.25 * w[28][p];
  arena_free(store);
}

}  // namespace qv
