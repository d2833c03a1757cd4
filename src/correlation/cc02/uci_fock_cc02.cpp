// Unrestricted Fock-like blocks over the determinant of the core and active
// occupied orbitals of both spins, f(p,q) = h(p,q) + sum over occupied k' of
// the same spin <pk'||qk'> + sum over occupied k' of the other spin <pk'|qk'>,
// each element h first, then the core terms of both spins in one loop, then
// the active occupied terms of the same and of the other spin. The
// core-virtual element subtracts A(Vs,Os,Os,Cs)(a,k,k,m) = -<ak||mk>.
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp.
#include "correlation/cc02/uci_fock_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_fock_CC02(double* Fcc_a, double* Fcc_b, double* Foo_a, double* Foo_b, double* Fvv_a, double* Fvv_b,
                   double* Foc_a, double* Foc_b, double* Fvc_a, double* Fvc_b, double* Fvo_a, double* Fvo_b,
                   const double* hcc_a, const double* hcc_b, const double* hoc_a, const double* hoc_b,
                   const double* hvc_a, const double* hvc_b, const double* hoo_a, const double* hoo_b,
                   const double* hvo_a, const double* hvo_b, const double* hvv_a, const double* hvv_b,
                   const double* A_cccc_a, const double* A_cccc_b, const double* I_cccc_ab, const double* A_occc_a,
                   const double* A_occc_b, const double* I_occc_ab, const double* I_occc_ba,
                   const double* A_vccc_a, const double* A_vccc_b, const double* I_vccc_ab,
                   const double* I_vccc_ba, const double* A_ococ_a, const double* A_ococ_b,
                   const double* I_ococ_ab, const double* I_ococ_ba, const double* A_vcoc_a,
                   const double* A_vcoc_b, const double* I_vcoc_ab, const double* I_vcoc_ba,
                   const double* A_vcvc_a, const double* A_vcvc_b, const double* I_vcvc_ab,
                   const double* I_vcvc_ba, const double* A_oooc_a, const double* A_oooc_b,
                   const double* I_oooc_ab, const double* I_oooc_ba, const double* A_vooc_a,
                   const double* A_vooc_b, const double* I_voco_ab, const double* I_voco_ba,
                   const double* A_oooo_a, const double* A_oooo_b, const double* I_oooo_ab,
                   const double* A_vooo_a, const double* A_vooo_b, const double* I_vooo_ab,
                   const double* I_vooo_ba, const double* A_vovo_a, const double* A_vovo_b,
                   const double* I_vovo_ab, const double* I_vovo_ba, int Nc, int Noa, int Nob, int Nva, int Nvb) {
  const Index c = Nc, oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const In2 hcca{hcc_a, c}, hccb{hcc_b, c}, hoca{hoc_a, oa}, hocb{hoc_b, ob}, hvca{hvc_a, va}, hvcb{hvc_b, vb};
  const In2 hooa{hoo_a, oa}, hoob{hoo_b, ob}, hvoa{hvo_a, va}, hvob{hvo_b, vb}, hvva{hvv_a, va}, hvvb{hvv_b, vb};
  const In4 Acccca{A_cccc_a, c, c, c}, Accccb{A_cccc_b, c, c, c}, Icccc{I_cccc_ab, c, c, c};
  const In4 Aoccca{A_occc_a, oa, c, c}, Aocccb{A_occc_b, ob, c, c}, Ioccc_ab{I_occc_ab, oa, c, c},
      Ioccc_ba{I_occc_ba, ob, c, c};
  const In4 Avccca{A_vccc_a, va, c, c}, Avcccb{A_vccc_b, vb, c, c}, Ivccc_ab{I_vccc_ab, va, c, c},
      Ivccc_ba{I_vccc_ba, vb, c, c};
  const In4 Aococa{A_ococ_a, oa, c, oa}, Aococb{A_ococ_b, ob, c, ob}, Iococ_ab{I_ococ_ab, oa, c, oa},
      Iococ_ba{I_ococ_ba, ob, c, ob};
  const In4 Avcoca{A_vcoc_a, va, c, oa}, Avcocb{A_vcoc_b, vb, c, ob}, Ivcoc_ab{I_vcoc_ab, va, c, oa},
      Ivcoc_ba{I_vcoc_ba, vb, c, ob};
  const In4 Avcvca{A_vcvc_a, va, c, va}, Avcvcb{A_vcvc_b, vb, c, vb}, Ivcvc_ab{I_vcvc_ab, va, c, va},
      Ivcvc_ba{I_vcvc_ba, vb, c, vb};
  const In4 Aoooca{A_oooc_a, oa, oa, oa}, Aooocb{A_oooc_b, ob, ob, ob}, Ioooc_ab{I_oooc_ab, oa, ob, oa},
      Ioooc_ba{I_oooc_ba, ob, oa, ob};
  const In4 Avooca{A_vooc_a, va, oa, oa}, Avoocb{A_vooc_b, vb, ob, ob}, Ivoco_ab{I_voco_ab, va, ob, c},
      Ivoco_ba{I_voco_ba, vb, oa, c};
  const In4 Aooooa{A_oooo_a, oa, oa, oa}, Aoooob{A_oooo_b, ob, ob, ob}, Ioooo{I_oooo_ab, oa, ob, oa};
  const In4 Avoooa{A_vooo_a, va, oa, oa}, Avooob{A_vooo_b, vb, ob, ob}, Ivooo_ab{I_vooo_ab, va, ob, oa},
      Ivooo_ba{I_vooo_ba, vb, oa, ob};
  const In4 Avovoa{A_vovo_a, va, oa, va}, Avovob{A_vovo_b, vb, ob, vb}, Ivovo_ab{I_vovo_ab, va, ob, va},
      Ivovo_ba{I_vovo_ba, vb, oa, vb};

  const Out2 W1{Fvo_a, va}, W2{Fvo_b, vb};
  const Out2 fcca{Fcc_a, c}, fccb{Fcc_b, c}, fooa{Foo_a, oa}, foob{Foo_b, ob}, fvva{Fvv_a, va}, fvvb{Fvv_b, vb};
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      double fa = hcca(m, n), fb = hccb(m, n);
      for (Index r = 0; r < c; ++r) fa += Acccca(m, r, n, r) + Icccc(m, r, n, r);
      for (Index k = 0; k < oa; ++k) fa += Aococa(k, m, k, n);
      for (Index k = 0; k < ob; ++k) fa += Iococ_ba(k, m, k, n);
      fcca(m, n) = fa;
      for (Index r = 0; r < c; ++r) fb += Accccb(m, r, n, r) + Icccc(r, m, r, n);
      for (Index k = 0; k < ob; ++k) fb += Aococb(k, m, k, n);
      for (Index k = 0; k < oa; ++k) fb += Iococ_ab(k, m, k, n);
      fccb(m, n) = fb;
    }
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) {
      double f = hooa(i, j);
      for (Index r = 0; r < c; ++r) f += Aococa(i, r, j, r) + Iococ_ab(i, r, j, r);
      for (Index k = 0; k < oa; ++k) f += Aooooa(i, k, j, k);
      for (Index k = 0; k < ob; ++k) f += Ioooo(i, k, j, k);
      fooa(i, j) = f;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) {
      double f = hoob(i, j);
      for (Index r = 0; r < c; ++r) f += Aococb(i, r, j, r) + Iococ_ba(i, r, j, r);
      for (Index k = 0; k < ob; ++k) f += Aoooob(i, k, j, k);
      for (Index k = 0; k < oa; ++k) f += Ioooo(k, i, k, j);
      foob(i, j) = f;
    }
  for (Index b = 0; b < va; ++b)
    for (Index a = 0; a < va; ++a) {
      double f = hvva(a, b);
      for (Index r = 0; r < c; ++r) f += Avcvca(a, r, b, r) + Ivcvc_ab(a, r, b, r);
      for (Index k = 0; k < oa; ++k) f += Avovoa(a, k, b, k);
      for (Index k = 0; k < ob; ++k) f += Ivovo_ab(a, k, b, k);
      fvva(a, b) = f;
    }
  for (Index b = 0; b < vb; ++b)
    for (Index a = 0; a < vb; ++a) {
      double f = hvvb(a, b);
      for (Index r = 0; r < c; ++r) f += Avcvcb(a, r, b, r) + Ivcvc_ba(a, r, b, r);
      for (Index k = 0; k < ob; ++k) f += Avovob(a, k, b, k);
      for (Index k = 0; k < oa; ++k) f += Ivovo_ba(a, k, b, k);
      fvvb(a, b) = f;
    }
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double f = hvoa(a, i);
      for (Index r = 0; r < c; ++r) f += Avcoca(a, r, i, r) + Ivcoc_ab(a, r, i, r);
      for (Index k = 0; k < oa; ++k) f += Avoooa(a, k, i, k);
      for (Index k = 0; k < ob; ++k) f += Ivooo_ab(a, k, i, k);
      W1(a, i) = f;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double f = hvob(a, i);
      for (Index r = 0; r < c; ++r) f += Avcocb(a, r, i, r) + Ivcoc_ba(a, r, i, r);
      for (Index k = 0; k < ob; ++k) f += Avooob(a, k, i, k);
      for (Index k = 0; k < oa; ++k) f += Ivooo_ba(a, k, i, k);
      W2(a, i) = f;
    }
  const Out2 gcoa{Foc_a, oa}, gcob{Foc_b, ob}, gcva{Fvc_a, va}, gcvb{Fvc_b, vb};
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < oa; ++i) {
      double f = hoca(i, m);
      for (Index r = 0; r < c; ++r) f += Aoccca(i, r, m, r) + Ioccc_ab(i, r, m, r);
      for (Index k = 0; k < oa; ++k) f += Aoooca(k, i, k, m);
      for (Index k = 0; k < ob; ++k) f += Ioooc_ba(k, i, k, m);
      gcoa(i, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < ob; ++i) {
      double f = hocb(i, m);
      for (Index r = 0; r < c; ++r) f += Aocccb(i, r, m, r) + Ioccc_ba(i, r, m, r);
      for (Index k = 0; k < ob; ++k) f += Aooocb(k, i, k, m);
      for (Index k = 0; k < oa; ++k) f += Ioooc_ab(k, i, k, m);
      gcob(i, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < va; ++a) {
      double f = hvca(a, m);
      for (Index r = 0; r < c; ++r) f += Avccca(a, r, m, r) + Ivccc_ab(a, r, m, r);
      for (Index k = 0; k < oa; ++k) f -= Avooca(a, k, k, m);
      for (Index k = 0; k < ob; ++k) f += Ivoco_ab(a, k, m, k);
      gcva(a, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < vb; ++a) {
      double f = hvcb(a, m);
      for (Index r = 0; r < c; ++r) f += Avcccb(a, r, m, r) + Ivccc_ba(a, r, m, r);
      for (Index k = 0; k < ob; ++k) f -= Avoocb(a, k, k, m);
      for (Index k = 0; k < oa; ++k) f += Ivoco_ba(a, k, m, k);
      gcvb(a, m) = f;
    }

}

}  // namespace qv
