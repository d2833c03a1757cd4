// Views of the CC02 products with a core block (uci_GX_CC02_c, uci_YX_CC02_c,
// and through the same-spin routines sci_GX_CC02_c, sci_YX_CC02_c): the same-spin integrals and Fock-like blocks of one
// spin, the mixed-spin integrals, and the arrays each product reads and writes. The loop nests over them are generated
// (gen/uci_products_cc02.cpp), each under its equation; internal to the folder.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_blocks.hpp"

namespace qv::cc02 {

// The same-spin blocks A = <pq||rs> of one spin and its Fock-like blocks.
struct SpinViews {
  Index o, v;
  In4 Aoooc, Avooc, Aoovc, Avocc, Avcoc, Avvcc, Avcvc, Avovc, Avvoc, Avvvc, Aoooo, Avooo, Avovo, Avvoo, Avvvo, Avvvv;
  In2 fcc, foo, fvv, foc, fvc, fvo;
};

// Spin 0 (alpha) or 1 (beta); fock holds the twelve blocks of UciFock in order.
SpinViews spin_views(const UciMoBlocks<const double>& mo, double* const* fock, int spin, Index c, Index o, Index v);

// The spin-orbital blocks <pq||rs> as the arrays of one spin (sci_GX_CC02_c,
// sci_YX_CC02_c: the same-spin routines are the whole product there); fock
// holds the six blocks of Cc02Fock in order.
SpinViews sci_views(const Cc02MoBlocks<const double>& mo, double* const* fock, Index c, Index o, Index v);

// The mixed blocks I = <pq|rs> (p and r of the first spin of the suffix).
struct MixedViews {
  In4 vooo_ab, vooo_ba, voco_ab, voco_ba, vvvc_ab, vvvc_ba, vvvo_ab, vvvo_ba, vvoc_ab, vvoc_ba, vvoo, oooc_ab, oooc_ba,
      oooo, oovc_ab, oovc_ba, vooc_ab, vooc_ba, vovo_ab, vovo_ba, vovc_ab, vovc_ba, vvvv, vocc_ab, vocc_ba, vvcc;
};

MixedViews mixed_views(const UciMoBlocks<const double>& mo, Index c, Index oa, Index ob, Index va, Index vb);

// The right product, one spin: rotations and doubles direction, the changes of
// the Fock-like blocks (dfoo, dfvv, dfvo), minus the change of A(VOOO) and the
// change of A(VVVO) (Wvooo, Wvvvo), the outputs.
struct GxSide : SpinViews {
  In2 xco, xcv, xov;
  In4 t, x2;
  Out2 dfoo, dfvv, dfvo;
  Out4 Wvooo, Wvvvo;
  Out2 gco, gcv, gov;
  Out4 r2;
};

// The mixed doubles and direction, minus the changes of I(Va,Ob,Oa,Ob) and
// I(Vb,Oa,Ob,Oa) (W21, W22), the changes of I(Va,Vb,Va,Ob) and I(Vb,Va,Vb,Oa)
// (W25, W26), the alpha-beta residual.
struct GxMixed {
  In4 tab, xab;
  Out4 W21, W22, W25, W26, r2ab;
};

// The transpose, one spin: multipliers, the adjoints of the intermediates of
// the right product and of its doubles direction, the outputs.
struct YxSide : SpinViews {
  In2 zco, zcv, zov;
  In4 t, z2;
  Out2 bfoo, bfvv, bfvo;
  Out4 bWvooo, bWvvvo, bx2;
  Out2 rco, rcv, rov;
};

struct YxMixed {
  In4 tab, zab;
  Out4 bxab, bW21, bW22, bW25, bW26;
};

// The blocks of uci_D_CC02_c (d: its density blocks, by spin a, b or mixed
// _ab, _ba, once stored without suffix), the doubles t and multipliers z,
// and its scratch W1-W6 (the one-particle intermediates).
struct DensityViews {
  Out2 W1, W2, W3, W4, W5, W6;
  Out2 dcca, dccb, doca, docb, dvca, dvcb, dooa, doob, dvoa, dvob, dvva, dvvb;
  Out4 Pcccca, Pccccb, Pcccc, Poccca, Pocccb, Poccc_ab, Poccc_ba, Pvccca, Pvcccb, Pvccc_ab, Pvccc_ba, Pococa, Pococb,
      Pococ_ab, Pococ_ba, Pvcoca, Pvcocb, Pvcoc_ab, Pvcoc_ba, Pvcvca, Pvcvcb, Pvcvc_ab, Pvcvc_ba, Poooca, Pooocb,
      Poooc_ab, Poooc_ba, Pvooca, Pvoocb, Pvoco_ab, Pvoco_ba, Pooooa, Poooob, Poooo, Pvoooa, Pvooob, Pvooo_ab, Pvooo_ba,
      Pvovoa, Pvovob, Pvovo_ab, Pvovo_ba, Pvvvoa, Pvvvob, Pvvvo_ab, Pvvvo_ba;
  In2 zcoa, zcob, zcva, zcvb, zova, zovb;
  In4 taa, tbb, tab, zaa, zbb, zab;
};

// The blocks of uci_Y_CC02_c: h and the integrals of each spin (a, b) and
// mixed (_ab, _ba), the doubles t and the rotation blocks y of Y.
struct DerivativeViews {
  In2 hvca, hvcb, hvoa, hvob;
  In4 Avccca, Avcccb, Ivccc_ab, Ivccc_ba, Avcoca, Avcocb, Ivcoc_ab, Ivcoc_ba, Avooca, Avoocb, Ivoco_ab, Ivoco_ba,
      Aoovca, Aoovcb, Ioovc_ab, Ioovc_ba, Avvoca, Avvocb, Ivvoc_ab, Ivvoc_ba, Avoooa, Avooob, Ivooo_ab, Ivooo_ba,
      Avvvoa, Avvvob, Ivvvo_ab, Ivvvo_ba, taa, tbb, tab;
  Out2 ycoa, ycob, ycva, ycvb, yova, yovb;
};

// Generated, in the order the products call them.
void uci_GX_same_spin_intermediates(const GxSide& s, Index c);
void uci_GX_mixed_intermediates(const GxSide& A, const GxSide& B, const MixedViews& I, const GxMixed& q, Index c);
void uci_GX_same_spin_outputs(const GxSide& s, Index c);
void uci_GX_mixed_outputs(const GxSide& A, const GxSide& B, const MixedViews& I, const GxMixed& q, Index c);
void uci_YX_mixed_outputs(const YxSide& A, const YxSide& B, const MixedViews& I, const YxMixed& q, Index c);
void uci_YX_same_spin_outputs(const YxSide& s, Index c);
void uci_YX_mixed_intermediates(const YxSide& A, const YxSide& B, const MixedViews& I, const YxMixed& q, Index c);
void uci_YX_same_spin_intermediates(const YxSide& s, Index c);
void sci_YX_intermediates(const YxSide& s, Index c);
void uci_Y_terms(const DerivativeViews& g, Index c, Index oa, Index ob, Index va, Index vb);
void uci_D_reference(const DensityViews& d, Index c, Index oa, Index ob, Index va, Index vb);
void uci_D_one_particle(const DensityViews& d, Index oa, Index ob, Index va, Index vb);
void uci_D_couplings(const DensityViews& d, Index c, Index oa, Index ob, Index va, Index vb);
void uci_D_amplitudes(const DensityViews& d, Index oa, Index ob, Index va, Index vb);

}  // namespace qv::cc02
