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

// Wraps the arguments as indexed views, then fills the blocks with one loop nest each, the
// core-core nest serving both spins at once. Each element is summed in a local and stored by plain
// assignment, so the outputs need no clearing, but they must not overlap integrals still to be
// read. No block is read back to build another, so the nests do not depend on their order. A zero
// count empties its loops: with Nc = 0 the active blocks hold h plus the active occupied terms
// alone.
void uci_fock_CC02(const UciFock<double>& F, const UciMoBlocks<const double>& mo, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  // A view gets the leading extents and not the last one, which no offset needs. With the first
  // index fastest, hvca(a, m) lies at a + va * m, so va = 3 puts element (1, 1) at 4; a wrong
  // extent would address a different element.
  const In2 hcca{mo.hcc_a.data(), c}, hccb{mo.hcc_b.data(), c}, hoca{mo.hoc_a.data(), oa}, hocb{mo.hoc_b.data(), ob},
      hvca{mo.hvc_a.data(), va}, hvcb{mo.hvc_b.data(), vb};
  const In2 hooa{mo.hoo_a.data(), oa}, hoob{mo.hoo_b.data(), ob}, hvoa{mo.hvo_a.data(), va}, hvob{mo.hvo_b.data(), vb},
      hvva{mo.hvv_a.data(), va}, hvvb{mo.hvv_b.data(), vb};
  const In4 Acccca{mo.A_cccc_a.data(), c, c, c}, Accccb{mo.A_cccc_b.data(), c, c, c},
      Icccc{mo.I_cccc_ab.data(), c, c, c};
  const In4 Aoccca{mo.A_occc_a.data(), oa, c, c}, Aocccb{mo.A_occc_b.data(), ob, c, c},
      Ioccc_ab{mo.I_occc_ab.data(), oa, c, c}, Ioccc_ba{mo.I_occc_ba.data(), ob, c, c};
  const In4 Avccca{mo.A_vccc_a.data(), va, c, c}, Avcccb{mo.A_vccc_b.data(), vb, c, c},
      Ivccc_ab{mo.I_vccc_ab.data(), va, c, c}, Ivccc_ba{mo.I_vccc_ba.data(), vb, c, c};
  // The first suffix letter is the spin of the first and third index. Iococ_ba therefore has beta
  // active orbitals in those places and alpha core orbitals in the other two, which is why it
  // enters the alpha core block below.
  const In4 Aococa{mo.A_ococ_a.data(), oa, c, oa}, Aococb{mo.A_ococ_b.data(), ob, c, ob},
      Iococ_ab{mo.I_ococ_ab.data(), oa, c, oa}, Iococ_ba{mo.I_ococ_ba.data(), ob, c, ob};
  const In4 Avcoca{mo.A_vcoc_a.data(), va, c, oa}, Avcocb{mo.A_vcoc_b.data(), vb, c, ob},
      Ivcoc_ab{mo.I_vcoc_ab.data(), va, c, oa}, Ivcoc_ba{mo.I_vcoc_ba.data(), vb, c, ob};
  const In4 Avcvca{mo.A_vcvc_a.data(), va, c, va}, Avcvcb{mo.A_vcvc_b.data(), vb, c, vb},
      Ivcvc_ab{mo.I_vcvc_ab.data(), va, c, va}, Ivcvc_ba{mo.I_vcvc_ba.data(), vb, c, vb};
  const In4 Aoooca{mo.A_oooc_a.data(), oa, oa, oa}, Aooocb{mo.A_oooc_b.data(), ob, ob, ob},
      Ioooc_ab{mo.I_oooc_ab.data(), oa, ob, oa}, Ioooc_ba{mo.I_oooc_ba.data(), ob, oa, ob};
  // The mixed blocks are voco, with the core orbital third and of the same spin as a. A mixed vooc
  // block would put a core orbital of the other spin last, which is not the integral the
  // core-virtual element needs.
  const In4 Avooca{mo.A_vooc_a.data(), va, oa, oa}, Avoocb{mo.A_vooc_b.data(), vb, ob, ob},
      Ivoco_ab{mo.I_voco_ab.data(), va, ob, c}, Ivoco_ba{mo.I_voco_ba.data(), vb, oa, c};
  const In4 Aooooa{mo.A_oooo_a.data(), oa, oa, oa}, Aoooob{mo.A_oooo_b.data(), ob, ob, ob},
      Ioooo{mo.I_oooo_ab.data(), oa, ob, oa};
  const In4 Avoooa{mo.A_vooo_a.data(), va, oa, oa}, Avooob{mo.A_vooo_b.data(), vb, ob, ob},
      Ivooo_ab{mo.I_vooo_ab.data(), va, ob, oa}, Ivooo_ba{mo.I_vooo_ba.data(), vb, oa, ob};
  const In4 Avovoa{mo.A_vovo_a.data(), va, oa, va}, Avovob{mo.A_vovo_b.data(), vb, ob, vb},
      Ivovo_ab{mo.I_vovo_ab.data(), va, ob, va}, Ivovo_ba{mo.I_vovo_ba.data(), vb, oa, vb};

  // The virtual-occupied outputs. uci_G_CC02_c points them at its scratch block and reads them
  // back as the first term of its occupied-virtual gradient.
  const Out2 W1{F.vo_a.data(), va}, W2{F.vo_b.data(), vb};
  const Out2 fcca{F.cc_a.data(), c}, fccb{F.cc_b.data(), c}, fooa{F.oo_a.data(), oa}, foob{F.oo_b.data(), ob},
      fvva{F.vv_a.data(), va}, fvvb{F.vv_b.data(), vb};
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      // Both spins share these loops because their core blocks have the same size c.
      double fa = hcca(m, n), fb = hccb(m, n);
      // The sum needs no exclusion of the orbital itself: A(m,r,n,r) vanishes for r = m or r = n
      // by antisymmetry. With c = 1 the same-spin term is zero and the repulsion by the other
      // spin's core orbital remains.
      for (Index r = 0; r < c; ++r) fa += Acccca(m, r, n, r) + Icccc(m, r, n, r);
      // The stored block has the active orbital first, so <km||kn> stands for <mk||nk>; exchanging
      // both pairs together leaves the sign unchanged.
      for (Index k = 0; k < oa; ++k) fa += Aococa(k, m, k, n);
      for (Index k = 0; k < ob; ++k) fa += Iococ_ba(k, m, k, n);
      fcca(m, n) = fa;
      // For beta the summed alpha orbital takes the first and third places of Icccc, the reverse
      // of the alpha line above.
      for (Index r = 0; r < c; ++r) fb += Accccb(m, r, n, r) + Icccc(r, m, r, n);
      for (Index k = 0; k < ob; ++k) fb += Aococb(k, m, k, n);
      for (Index k = 0; k < oa; ++k) fb += Iococ_ab(k, m, k, n);
      fccb(m, n) = fb;
    }
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) {
      // The full square is computed, without copying one triangle to the other.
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
      // One mixed oooo block serves both spins: the alpha block sums over its beta places, this
      // one over its alpha places, hence k first and third.
      for (Index k = 0; k < oa; ++k) f += Ioooo(k, i, k, j);
      foob(i, j) = f;
    }
  for (Index b = 0; b < va; ++b)
    for (Index a = 0; a < va; ++a) {
      double f = hvva(a, b);
      for (Index r = 0; r < c; ++r) f += Avcvca(a, r, b, r) + Ivcvc_ab(a, r, b, r);
      for (Index k = 0; k < oa; ++k) f += Avovoa(a, k, b, k);
      // The summed k is beta and runs to ob although a and b are alpha; the extents of Ivovo_ab
      // follow the same pattern.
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
      // With c = 1, oa = 2 and ob = 1 this element is h plus five integrals: two from the core
      // loop, two from the same-spin loop and one from the other-spin loop.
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
  // These are indexed with the core orbital last, so the leading extent is that of the active or
  // virtual space. uci_G_CC02_c passes its co and cv gradient blocks here, which makes the values
  // written below its core conditions.
  const Out2 gcoa{F.oc_a.data(), oa}, gcob{F.oc_b.data(), ob}, gcva{F.vc_a.data(), va}, gcvb{F.vc_b.data(), vb};
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < oa; ++i) {
      double f = hoca(i, m);
      for (Index r = 0; r < c; ++r) f += Aoccca(i, r, m, r) + Ioccc_ab(i, r, m, r);
      for (Index k = 0; k < oa; ++k) f += Aoooca(k, i, k, m);
      // k is beta and i, m are alpha: <ki|km> equals <ik|mk> by exchange of the two electrons.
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
      // Subtracting turns the stored order k, m into the wanted m, k: a stored value of -0.2 adds
      // 0.2 to f.
      for (Index k = 0; k < oa; ++k) f -= Avooca(a, k, k, m);
      // The mixed block already has m third and k last, so it is added; copying the minus sign
      // from the line above would reverse the Coulomb term.
      for (Index k = 0; k < ob; ++k) f += Ivoco_ab(a, k, m, k);
      gcva(a, m) = f;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < vb; ++a) {
      double f = hvcb(a, m);
      for (Index r = 0; r < c; ++r) f += Avcccb(a, r, m, r) + Ivccc_ba(a, r, m, r);
      for (Index k = 0; k < ob; ++k) f -= Avoocb(a, k, k, m);
      // Here a and m are beta and k is alpha, so the loop runs to oa, the second extent of
      // Ivoco_ba.
      for (Index k = 0; k < oa; ++k) f += Ivoco_ba(a, k, m, k);
      gcvb(a, m) = f;
    }
}

}  // namespace qv
