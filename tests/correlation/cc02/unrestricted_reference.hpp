// The unrestricted CC02 densities and energy derivatives with a core block as
// they were written by hand before their loop nests were generated
// (gen/uci_densities_cc02.cpp, gen/uci_derivatives_cc02.cpp): the reference
// route of the bitwise tests in unrestricted_kernels_test.cpp, kept as it stood.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_blocks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv::test::cc02 {

using namespace qv::cc02;

// Accumulates unrestricted one- and two-particle densities from doubles amplitudes T and
// multipliers Z, and in a second function builds the derivative vector Y from T and the integrals.
// The density route condenses T and Z into six scratch matrices and then spreads them over the
// two-particle blocks, so these matrices must be complete before the couplings read them. It adds
// to what P already holds, whereas the derivative route clears Y itself. Summation order and the
// grouping of partial sums belong to the result, since a bitwise comparison sees rounding: in
// doubles (1e16 + 1) - 1e16 gives 0, but (1e16 - 1e16) + 1 gives 1.
inline void reference_uci_D_CC02_c(const UciMoBlocks<double>& P, const UciDoubles<const double>& T,
                                   const UciVector<const double>& Z, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  // 0.
  double* w[6];
  // The sizes stand in the order of W1 to W6: two occupied squares, two virtual squares, two
  // virtual-occupied rectangles. Changing one entry means changing the view with the same position
  // below.
  const Index size[6] = {oa * oa, ob * ob, va * va, vb * vb, va * oa, vb * ob};
  // The carve fills the pointers in w, so it has to precede the views that copy them. The scratch
  // is not zeroed here and need not be, because section 3 assigns each element before section 4
  // reads it. An early return added in between would skip the arena_free at the end.
  double* store = arena_carve(w, 6, [&](int k) { return size[k]; });
  const Out2 W1{w[0], oa}, W2{w[1], ob}, W3{w[2], va}, W4{w[3], vb}, W5{w[4], va}, W6{w[5], vb};
  // A two-index view takes the extent of its first index as the stride, so the first index runs
  // fastest. The second extent is not passed and nothing here checks it.
  const Out2 dcca{P.hcc_a.data(), c}, dccb{P.hcc_b.data(), c}, doca{P.hoc_a.data(), oa}, docb{P.hoc_b.data(), ob},
      dvca{P.hvc_a.data(), va}, dvcb{P.hvc_b.data(), vb};
  const Out2 dooa{P.hoo_a.data(), oa}, doob{P.hoo_b.data(), ob}, dvoa{P.hvo_a.data(), va}, dvob{P.hvo_b.data(), vb},
      dvva{P.hvv_a.data(), va}, dvvb{P.hvv_b.data(), vb};
  // Four-index views take the first three extents; the fourth only shows in the loop bounds. A
  // wrong extent therefore addresses the wrong element without any error.
  const Out4 Pcccca{P.A_cccc_a.data(), c, c, c}, Pccccb{P.A_cccc_b.data(), c, c, c}, Pcccc{P.I_cccc_ab.data(), c, c, c};
  const Out4 Poccca{P.A_occc_a.data(), oa, c, c}, Pocccb{P.A_occc_b.data(), ob, c, c},
      Poccc_ab{P.I_occc_ab.data(), oa, c, c}, Poccc_ba{P.I_occc_ba.data(), ob, c, c};
  const Out4 Pvccca{P.A_vccc_a.data(), va, c, c}, Pvcccb{P.A_vccc_b.data(), vb, c, c},
      Pvccc_ab{P.I_vccc_ab.data(), va, c, c}, Pvccc_ba{P.I_vccc_ba.data(), vb, c, c};
  const Out4 Pococa{P.A_ococ_a.data(), oa, c, oa}, Pococb{P.A_ococ_b.data(), ob, c, ob},
      Pococ_ab{P.I_ococ_ab.data(), oa, c, oa}, Pococ_ba{P.I_ococ_ba.data(), ob, c, ob};
  const Out4 Pvcoca{P.A_vcoc_a.data(), va, c, oa}, Pvcocb{P.A_vcoc_b.data(), vb, c, ob},
      Pvcoc_ab{P.I_vcoc_ab.data(), va, c, oa}, Pvcoc_ba{P.I_vcoc_ba.data(), vb, c, ob};
  const Out4 Pvcvca{P.A_vcvc_a.data(), va, c, va}, Pvcvcb{P.A_vcvc_b.data(), vb, c, vb},
      Pvcvc_ab{P.I_vcvc_ab.data(), va, c, va}, Pvcvc_ba{P.I_vcvc_ba.data(), vb, c, vb};
  const Out4 Poooca{P.A_oooc_a.data(), oa, oa, oa}, Pooocb{P.A_oooc_b.data(), ob, ob, ob},
      Poooc_ab{P.I_oooc_ab.data(), oa, ob, oa}, Poooc_ba{P.I_oooc_ba.data(), ob, oa, ob};
  // The same-spin block ends in occupied, core, while the mixed block ends in core, occupied. This
  // difference in index order is what causes the opposite signs in section 4.
  const Out4 Pvooca{P.A_vooc_a.data(), va, oa, oa}, Pvoocb{P.A_vooc_b.data(), vb, ob, ob},
      Pvoco_ab{P.I_voco_ab.data(), va, ob, c}, Pvoco_ba{P.I_voco_ba.data(), vb, oa, c};
  const Out4 Pooooa{P.A_oooo_a.data(), oa, oa, oa}, Poooob{P.A_oooo_b.data(), ob, ob, ob},
      Poooo{P.I_oooo_ab.data(), oa, ob, oa};
  const Out4 Pvoooa{P.A_vooo_a.data(), va, oa, oa}, Pvooob{P.A_vooo_b.data(), vb, ob, ob},
      Pvooo_ab{P.I_vooo_ab.data(), va, ob, oa}, Pvooo_ba{P.I_vooo_ba.data(), vb, oa, ob};
  const Out4 Pvovoa{P.A_vovo_a.data(), va, oa, va}, Pvovob{P.A_vovo_b.data(), vb, ob, vb},
      Pvovo_ab{P.I_vovo_ab.data(), va, ob, va}, Pvovo_ba{P.I_vovo_ba.data(), vb, oa, vb};
  const Out4 Pvvvoa{P.A_vvvo_a.data(), va, va, va}, Pvvvob{P.A_vvvo_b.data(), vb, vb, vb},
      Pvvvo_ab{P.I_vvvo_ab.data(), va, vb, va}, Pvvvo_ba{P.I_vvvo_ba.data(), vb, va, vb};
  const In2 zcoa{Z.co_a.data(), oa}, zcob{Z.co_b.data(), ob}, zcva{Z.cv_a.data(), va}, zcvb{Z.cv_b.data(), vb},
      zova{Z.ov_a.data(), va}, zovb{Z.ov_b.data(), vb};
  // Amplitudes are indexed (virtual, virtual, occupied, occupied). In tab the first and third
  // indices are alpha, the second and fourth beta, and the contractions below must keep to these
  // positions.
  const In4 taa{T.aa.data(), va, va, oa}, tbb{T.bb.data(), vb, vb, ob}, tab{T.ab.data(), va, vb, oa};
  const In4 zaa{Z.aa.data(), va, va, oa}, zbb{Z.bb.data(), vb, vb, ob}, zab{Z.ab.data(), va, vb, oa};

  // 1. Reference.
  for (Index m = 0; m < c; ++m) dcca(m, m) += 1, dccb(m, m) += 1;
  // The additions to the diagonal give each occupied orbital an occupation of one; section 3 later
  // lowers or raises it through W1 and W2.
  for (Index i = 0; i < oa; ++i) dooa(i, i) += 1;
  for (Index i = 0; i < ob; ++i) doob(i, i) += 1;
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) {
      // The same-spin weight is 0.5 because the loops visit (m, n) and (n, m) separately.
      // Contracted with an antisymmetric block and c = 2, the pairs (0,1) and (1,0) give 0.5 each,
      // one in total, and the diagonal pairs vanish. No exchange element (n, m, m, n) is written.
      Pcccca(m, n, m, n) += 0.5;
      Pccccb(m, n, m, n) += 0.5;
      // The mixed-spin weight is 1, since m and n have different spin and (m, n) and (n, m) are
      // distinct pairs.
      Pcccc(m, n, m, n) += 1;
    }
  for (Index m = 0; m < c; ++m) {
    // A core and an occupied orbital are never the same, and the block keeps occupied first, so a
    // pair appears once and needs no half even for equal spins.
    for (Index i = 0; i < oa; ++i) Pococa(i, m, i, m) += 1, Pococ_ab(i, m, i, m) += 1;
    for (Index i = 0; i < ob; ++i) Pococb(i, m, i, m) += 1, Pococ_ba(i, m, i, m) += 1;
  }
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) Pooooa(i, j, i, j) += 0.5;
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) Poooob(i, j, i, j) += 0.5;
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i) Poooo(i, j, i, j) += 1;

  // 2. Core rotation multipliers.
  for (Index m = 0; m < c; ++m) {
    // Only the element with the core index second is written; the transposed core-occupied element
    // is not stored by this function. The same multipliers return in section 4 with a spectator
    // orbital.
    for (Index i = 0; i < oa; ++i) doca(i, m) += zcoa(i, m);
    for (Index i = 0; i < ob; ++i) docb(i, m) += zcob(i, m);
    for (Index a = 0; a < va; ++a) dvca(a, m) += zcva(a, m);
    for (Index a = 0; a < vb; ++a) dvcb(a, m) += zcvb(a, m);
  }

  // 3. One-particle intermediates.
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) {
      // s collects the same-spin and x the mixed-spin contraction. They stay separate until the
      // end because they carry different factors and because merging them would change the
      // rounding.
      double s = 0, x = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < va; ++b)
          for (Index a = 0; a < va; ++a) s += zaa(a, b, i, k) * taa(a, b, j, k);
      for (Index k = 0; k < ob; ++k)
        for (Index b = 0; b < vb; ++b)
          for (Index a = 0; a < va; ++a) x += zab(a, b, i, k) * tab(a, b, j, k);
      // The free sums over a and b count a same-spin virtual pair twice, hence 2 against 4. With s
      // = 0 and x = 0.05 this gives W1 = -0.2, and a diagonal occupation falls from 1 to 0.8. The
      // first index comes from Z and the second from T, so the matrix is in general not symmetric.
      W1(i, j) = -2 * s - 4 * x;
      dooa(i, j) += W1(i, j);
    }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) {
      double s = 0, x = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index b = 0; b < vb; ++b)
          for (Index a = 0; a < vb; ++a) s += zbb(a, b, i, k) * tbb(a, b, j, k);
      // For the beta matrix the free indices i and j sit in the fourth slot of zab and tab, and
      // the alpha index k is summed in the third.
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < vb; ++b)
          for (Index a = 0; a < va; ++a) x += zab(a, b, k, i) * tab(a, b, k, j);
      W2(i, j) = -2 * s - 4 * x;
      doob(i, j) += W2(i, j);
    }
  for (Index b = 0; b < va; ++b)
    for (Index a = 0; a < va; ++a) {
      double s = 0, x = 0;
      for (Index j = 0; j < oa; ++j)
        for (Index i = 0; i < oa; ++i)
          for (Index e = 0; e < va; ++e) s += zaa(a, e, i, j) * taa(b, e, i, j);
      for (Index j = 0; j < ob; ++j)
        for (Index i = 0; i < oa; ++i)
          for (Index e = 0; e < vb; ++e) x += zab(a, e, i, j) * tab(b, e, i, j);
      // The trace of W3 is the negative of the trace of W1, as both sum the same products over all
      // indices. What the alpha occupied orbitals lose, the alpha virtual ones gain, so the
      // electron number stays fixed; W4 and W2 pair up likewise. Changing one factor alone breaks
      // this.
      W3(a, b) = 2 * s + 4 * x;
      dvva(a, b) += W3(a, b);
    }
  for (Index b = 0; b < vb; ++b)
    for (Index a = 0; a < vb; ++a) {
      double s = 0, x = 0;
      for (Index j = 0; j < ob; ++j)
        for (Index i = 0; i < ob; ++i)
          for (Index e = 0; e < vb; ++e) s += zbb(a, e, i, j) * tbb(b, e, i, j);
      for (Index j = 0; j < ob; ++j)
        for (Index i = 0; i < oa; ++i)
          for (Index e = 0; e < va; ++e) x += zab(e, a, i, j) * tab(e, b, i, j);
      W4(a, b) = 2 * s + 4 * x;
      dvvb(a, b) += W4(a, b);
    }
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      // The bare multiplier starts the sum and the amplitudes add the multipliers of both spins to
      // it. W5 thus holds the whole alpha virtual-occupied part, and the later couplings need no
      // separate term for zova.
      double s = zova(a, i);
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b) s += taa(a, b, i, j) * zova(b, j);
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b) s += tab(a, b, i, j) * zovb(b, j);
      W5(a, i) = s;
      dvoa(a, i) += s;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double s = zovb(a, i);
      for (Index j = 0; j < ob; ++j)
        for (Index b = 0; b < vb; ++b) s += tbb(a, b, i, j) * zovb(b, j);
      // Here a is the beta virtual and i the beta occupied index, so they go second and fourth in
      // tab while the alpha pair (b, j) is summed.
      for (Index j = 0; j < oa; ++j)
        for (Index b = 0; b < va; ++b) s += tab(b, a, j, i) * zova(b, j);
      W6(a, i) = s;
      dvob(a, i) += s;
    }

  // 4. Couplings of the one-particle parts with the reference.
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i) {
      const double x = W1(i, j);
      for (Index n = 0; n < c; ++n) Pococa(i, n, j, n) += x, Pococ_ab(i, n, j, n) += x;
      // The weight is 1 although the reference used 0.5. Expanding half a product of two densities
      // to first order gives two equivalent terms of 0.5, and both are put into this one index
      // position.
      for (Index k = 0; k < oa; ++k) Pooooa(i, k, j, k) += x;
      for (Index k = 0; k < ob; ++k) Poooo(i, k, j, k) += x;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i) {
      const double x = W2(i, j);
      for (Index n = 0; n < c; ++n) Pococb(i, n, j, n) += x, Pococ_ba(i, n, j, n) += x;
      for (Index k = 0; k < ob; ++k) Poooob(i, k, j, k) += x;
      // The beta matrix belongs in the second and fourth positions of the mixed block, with the
      // alpha spectator k in the first and third. Section 4 adds W1 to the other pair of
      // positions, so both spins contribute to the same block.
      for (Index k = 0; k < oa; ++k) Poooo(k, i, k, j) += x;
    }
  for (Index m = 0; m < c; ++m) {
    for (Index i = 0; i < oa; ++i) {
      const double x = zcoa(i, m);
      for (Index n = 0; n < c; ++n) Poccca(i, n, m, n) += x, Poccc_ab(i, n, m, n) += x;
      // The spectator k comes first because the block has its core index last. Exchanging both
      // index pairs at once leaves the sign unchanged, hence the plus.
      for (Index k = 0; k < oa; ++k) Poooca(k, i, k, m) += x;
      for (Index k = 0; k < ob; ++k) Poooc_ba(k, i, k, m) += x;
    }
    for (Index i = 0; i < ob; ++i) {
      const double x = zcob(i, m);
      for (Index n = 0; n < c; ++n) Pocccb(i, n, m, n) += x, Poccc_ba(i, n, m, n) += x;
      for (Index k = 0; k < ob; ++k) Pooocb(k, i, k, m) += x;
      for (Index k = 0; k < oa; ++k) Poooc_ab(k, i, k, m) += x;
    }
    for (Index a = 0; a < va; ++a) {
      const double x = zcva(a, m);
      for (Index n = 0; n < c; ++n) Pvccca(a, n, m, n) += x, Pvccc_ab(a, n, m, n) += x;
      // The direct element would be (a, k, m, k), but this block stores the core index last.
      // Swapping the last two indices of an antisymmetric quantity flips the sign, so the term is
      // subtracted.
      for (Index k = 0; k < oa; ++k) Pvooca(a, k, k, m) -= x;
      // The mixed block has the core index third, so the direct element exists as it stands and is
      // added.
      for (Index k = 0; k < ob; ++k) Pvoco_ab(a, k, m, k) += x;
    }
    for (Index a = 0; a < vb; ++a) {
      const double x = zcvb(a, m);
      for (Index n = 0; n < c; ++n) Pvcccb(a, n, m, n) += x, Pvccc_ba(a, n, m, n) += x;
      for (Index k = 0; k < ob; ++k) Pvoocb(a, k, k, m) -= x;
      for (Index k = 0; k < oa; ++k) Pvoco_ba(a, k, m, k) += x;
    }
  }
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      const double x = W5(a, i);
      for (Index n = 0; n < c; ++n) Pvcoca(a, n, i, n) += x, Pvcoc_ab(a, n, i, n) += x;
      for (Index k = 0; k < oa; ++k) Pvoooa(a, k, i, k) += x;
      for (Index k = 0; k < ob; ++k) Pvooo_ab(a, k, i, k) += x;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      const double x = W6(a, i);
      for (Index n = 0; n < c; ++n) Pvcocb(a, n, i, n) += x, Pvcoc_ba(a, n, i, n) += x;
      for (Index k = 0; k < ob; ++k) Pvooob(a, k, i, k) += x;
      for (Index k = 0; k < oa; ++k) Pvooo_ba(a, k, i, k) += x;
    }
  for (Index b = 0; b < va; ++b)
    for (Index a = 0; a < va; ++a) {
      const double x = W3(a, b);
      // The virtual matrix couples only to core and occupied spectators, since the reference
      // leaves virtual orbitals empty; no block with four virtual indices receives anything.
      for (Index n = 0; n < c; ++n) Pvcvca(a, n, b, n) += x, Pvcvc_ab(a, n, b, n) += x;
      for (Index k = 0; k < oa; ++k) Pvovoa(a, k, b, k) += x;
      for (Index k = 0; k < ob; ++k) Pvovo_ab(a, k, b, k) += x;
    }
  for (Index b = 0; b < vb; ++b)
    for (Index a = 0; a < vb; ++a) {
      const double x = W4(a, b);
      for (Index n = 0; n < c; ++n) Pvcvcb(a, n, b, n) += x, Pvcvc_ba(a, n, b, n) += x;
      for (Index k = 0; k < ob; ++k) Pvovob(a, k, b, k) += x;
      for (Index k = 0; k < oa; ++k) Pvovo_ba(a, k, b, k) += x;
    }

  // 5. Amplitude and multiplier terms.
  for (Index i = 0; i < oa; ++i)
    for (Index j = 0; j < oa; ++j)
      for (Index k = 0; k < oa; ++k)
        for (Index a = 0; a < va; ++a) {
          double s = 0;
          // The multiplier takes over the second virtual index of the amplitude and leaves an
          // occupied index k in its place. The factor 0.5 below accounts for (j, i) and (i, j)
          // both being visited.
          for (Index b = 0; b < va; ++b) s += taa(a, b, j, i) * zova(b, k);
          Pvoooa(a, k, j, i) -= 0.5 * s;
        }
  for (Index i = 0; i < ob; ++i)
    for (Index j = 0; j < ob; ++j)
      for (Index k = 0; k < ob; ++k)
        for (Index a = 0; a < vb; ++a) {
          double s = 0;
          for (Index b = 0; b < vb; ++b) s += tbb(a, b, j, i) * zovb(b, k);
          Pvooob(a, k, j, i) -= 0.5 * s;
        }
  for (Index i = 0; i < ob; ++i)
    for (Index j = 0; j < oa; ++j)
      for (Index k = 0; k < ob; ++k)
        for (Index a = 0; a < va; ++a) {
          double s = 0;
          for (Index b = 0; b < vb; ++b) s += tab(a, b, j, i) * zovb(b, k);
          // In the mixed block j is alpha and i beta, so there is no double counting and the full
          // sum is subtracted.
          Pvooo_ab(a, k, j, i) -= s;
        }
  for (Index i = 0; i < oa; ++i)
    for (Index j = 0; j < ob; ++j)
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < vb; ++b) {
          double s = 0;
          for (Index a = 0; a < va; ++a) s += tab(a, b, i, j) * zova(a, k);
          // The beta virtual index leads in this block, so the occupied indices appear as (j, i)
          // while tab keeps its alpha-first order (i, j). The innermost loop runs over b, the
          // fastest index of the target.
          Pvooo_ba(b, k, j, i) -= s;
        }
  for (Index i = 0; i < oa; ++i)
    for (Index e = 0; e < va; ++e)
      for (Index b = 0; b < va; ++b)
        for (Index a = 0; a < va; ++a) {
          double s = 0;
          // The counterpart of the previous terms: now an occupied index j is summed away and a
          // virtual index e takes its place, which turns the sign positive.
          for (Index j = 0; j < oa; ++j) s += taa(a, b, j, i) * zova(e, j);
          Pvvvoa(a, b, e, i) += 0.5 * s;
        }
  for (Index i = 0; i < ob; ++i)
    for (Index e = 0; e < vb; ++e)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < vb; ++a) {
          double s = 0;
          for (Index j = 0; j < ob; ++j) s += tbb(a, b, j, i) * zovb(e, j);
          Pvvvob(a, b, e, i) += 0.5 * s;
        }
  for (Index i = 0; i < ob; ++i)
    for (Index e = 0; e < va; ++e)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double s = 0;
          for (Index j = 0; j < oa; ++j) s += tab(a, b, j, i) * zova(e, j);
          Pvvvo_ab(a, b, e, i) += s;
        }
  for (Index i = 0; i < oa; ++i)
    for (Index e = 0; e < vb; ++e)
      for (Index a = 0; a < va; ++a)
        for (Index b = 0; b < vb; ++b) {
          double s = 0;
          for (Index j = 0; j < ob; ++j) s += tab(a, b, i, j) * zovb(e, j);
          // The target is beta first, (b, a, e, i), but the amplitude stays alpha first, (a, b, i,
          // j). Exchanging a and b on one side only would address wrong elements whenever va and
          // vb differ.
          Pvvvo_ba(b, a, e, i) += s;
        }
  // A flat loop works only because the density, T and Z blocks share one index order and extents.
  // 0.25 * T + Z equals 0.25 * (T + 4 * Z), so the multipliers enter with four times their stored
  // value, as in the factors of W1.
  for (Index p = 0; p < va * va * oa * oa; ++p) P.A_vvoo_a.data()[p] += 0.25 * T.aa.data()[p] + Z.aa.data()[p];
  for (Index p = 0; p < vb * vb * ob * ob; ++p) P.A_vvoo_b.data()[p] += 0.25 * T.bb.data()[p] + Z.bb.data()[p];
  // The same combination T + 4 * Z without the quarter, since in the mixed block no index exchange
  // repeats an element. With T = 0.1 and Z = 0.02 it adds 0.18, against 0.045 in a same-spin
  // block.
  for (Index p = 0; p < va * vb * oa * ob; ++p) P.I_vvoo_ab.data()[p] += T.ab.data()[p] + 4 * Z.ab.data()[p];

  // 6.
  arena_free(store);
}

// Forms the derivatives for rotations between core, occupied and virtual orbitals and for the
// doubles, overwriting Y. Sections 2 and 3 assign their blocks and sections 4 and 5 then subtract
// from or add to them, so that order must stay. T is only read, and the multipliers do not enter.
inline void reference_uci_Y_CC02_c(const UciVector<double>& Y, const UciDoubles<const double>& T,
                                   const UciMoBlocks<const double>& mo, const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  // 1.
  clear(Y.co_a.data(), c * oa, 0);
  // The core-occupied blocks get no Fock term, because mixing orbitals that are both filled does
  // not change the reference energy. Section 6 accumulates directly on these zeros, as section 7
  // does on the doubles.
  clear(Y.co_b.data(), c * ob, 0);
  clear(Y.cv_a.data(), c * va, 0);
  clear(Y.cv_b.data(), c * vb, 0);
  clear(Y.ov_a.data(), oa * va, 0);
  clear(Y.ov_b.data(), ob * vb, 0);
  clear(Y.aa.data(), oa * oa * va * va, 0);
  clear(Y.bb.data(), ob * ob * vb * vb, 0);
  clear(Y.ab.data(), oa * ob * va * vb, 0);
  const In2 hvca{mo.hvc_a.data(), va}, hvcb{mo.hvc_b.data(), vb}, hvoa{mo.hvo_a.data(), va}, hvob{mo.hvo_b.data(), vb};
  const In4 Avccca{mo.A_vccc_a.data(), va, c, c}, Avcccb{mo.A_vccc_b.data(), vb, c, c},
      Ivccc_ab{mo.I_vccc_ab.data(), va, c, c}, Ivccc_ba{mo.I_vccc_ba.data(), vb, c, c};
  const In4 Avcoca{mo.A_vcoc_a.data(), va, c, oa}, Avcocb{mo.A_vcoc_b.data(), vb, c, ob},
      Ivcoc_ab{mo.I_vcoc_ab.data(), va, c, oa}, Ivcoc_ba{mo.I_vcoc_ba.data(), vb, c, ob};
  const In4 Avooca{mo.A_vooc_a.data(), va, oa, oa}, Avoocb{mo.A_vooc_b.data(), vb, ob, ob},
      Ivoco_ab{mo.I_voco_ab.data(), va, ob, c}, Ivoco_ba{mo.I_voco_ba.data(), vb, oa, c};
  const In4 Aoovca{mo.A_oovc_a.data(), oa, oa, va}, Aoovcb{mo.A_oovc_b.data(), ob, ob, vb},
      Ioovc_ab{mo.I_oovc_ab.data(), oa, ob, va}, Ioovc_ba{mo.I_oovc_ba.data(), ob, oa, vb};
  const In4 Avvoca{mo.A_vvoc_a.data(), va, va, oa}, Avvocb{mo.A_vvoc_b.data(), vb, vb, ob},
      Ivvoc_ab{mo.I_vvoc_ab.data(), va, vb, oa}, Ivvoc_ba{mo.I_vvoc_ba.data(), vb, va, ob};
  const In4 Avoooa{mo.A_vooo_a.data(), va, oa, oa}, Avooob{mo.A_vooo_b.data(), vb, ob, ob},
      Ivooo_ab{mo.I_vooo_ab.data(), va, ob, oa}, Ivooo_ba{mo.I_vooo_ba.data(), vb, oa, ob};
  const In4 Avvvoa{mo.A_vvvo_a.data(), va, va, va}, Avvvob{mo.A_vvvo_b.data(), vb, vb, vb},
      Ivvvo_ab{mo.I_vvvo_ab.data(), va, vb, va}, Ivvvo_ba{mo.I_vvvo_ba.data(), vb, va, vb};
  const In4 taa{T.aa.data(), va, va, oa}, tbb{T.bb.data(), vb, vb, ob}, tab{T.ab.data(), va, vb, oa};
  const Out2 ycoa{Y.co_a.data(), oa}, ycob{Y.co_b.data(), ob}, ycva{Y.cv_a.data(), va}, ycvb{Y.cv_b.data(), vb},
      yova{Y.ov_a.data(), va}, yovb{Y.ov_b.data(), vb};

  // 2. Fock terms of the core-virtual blocks.
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < va; ++a) {
      // The sum is twice a Fock element: the one-electron part plus the interaction with all core
      // and occupied orbitals of both spins. Same-spin partners use the antisymmetrised block,
      // opposite-spin partners the plain one.
      double y = 2 * hvca(a, m);
      for (Index r = 0; r < c; ++r) y += 2 * Avccca(a, r, m, r) + 2 * Ivccc_ab(a, r, m, r);
      // The minus sign comes from the stored order (a, k, k, m), with the core index last, as in
      // the density couplings.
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
      // All blocks used here keep the spectator in the second and fourth positions, so no sign
      // change occurs, unlike in the core-virtual case.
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
      // These terms are the doubles energy with the virtual index a of the amplitude replaced by
      // the core index m in the integral. No amplitude carries a core index, so there is only this
      // one kind of replacement.
      double s = 0, x = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index e = 0; e < va; ++e) s += taa(e, a, l, k) * Aoovca(l, k, e, m);
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index e = 0; e < vb; ++e) x += tab(a, e, k, l) * Ioovc_ba(l, k, e, m);
      // Two equivalent virtual slots turn the energy weight 0.25 into 0.5 for equal spins. The
      // mixed amplitude has one alpha slot and keeps weight 1: s = 0.2 and x = 0.1 lower the
      // element by 0.2.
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
      // Both rotation indices occur in the amplitudes, so there are two kinds of term: s and x
      // replace the virtual index a by i, u and w replace the occupied index i by a. They enter
      // with opposite signs.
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
      // This is one update with a fixed left-to-right grouping; splitting it into four updates of
      // yova could round differently.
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
      // The integral block lists the beta index d first, while tab needs the alpha index e first,
      // hence (e, d, k, i) against (d, e, a, k).
      for (Index k = 0; k < oa; ++k)
        for (Index e = 0; e < va; ++e)
          for (Index d = 0; d < vb; ++d) w += tab(e, d, k, i) * Ivvvo_ba(d, e, a, k);
      yovb(a, i) += -0.5 * s - x + 0.5 * u + w;
    }
  // 6. Amplitude terms of the core-occupied blocks.
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < oa; ++i) {
      // Here the occupied index i of the amplitude is replaced by the core index m, and the sum
      // runs over both virtual indices and the remaining occupied one.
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
  for (Index p = 0; p < va * va * oa * oa; ++p) Y.aa.data()[p] += 0.25 * mo.A_vvoo_a.data()[p];
  for (Index p = 0; p < vb * vb * ob * ob; ++p) Y.bb.data()[p] += 0.25 * mo.A_vvoo_b.data()[p];
  // The quarter is the same in all three blocks, unlike in the densities, where T has weight 0.25
  // for equal spins and 1 for mixed ones. Integrals and Y must share the layout (va, vb, oa, ob)
  // for the flat index to match.
  for (Index p = 0; p < va * vb * oa * ob; ++p) Y.ab.data()[p] += 0.25 * mo.I_vvoo_ab.data()[p];
}

}  // namespace qv::test::cc02
