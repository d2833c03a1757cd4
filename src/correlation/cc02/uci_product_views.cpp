// The views of uci_product_views.hpp over the named MO blocks, in the layouts
// the blocks are stored in (first index fastest).
#include "correlation/cc02/uci_product_views.hpp"

namespace qv::cc02 {

// Gathers the stored integral and Fock-like blocks into the structures the product loop nests
// take, one function for a single spin, one for the spin-orbital case and one for the mixed
// integrals. The views hold pointers into the caller's arrays and copy no elements, so those
// arrays must outlive them. The structures are filled by position: the entries must keep the
// member order of the header, since two swapped blocks of the same view type would still compile.
SpinViews spin_views(const UciMoBlocks<const double>& mo, double* const* fock, int spin, Index c, Index o, Index v) {
  const bool b = spin == 1;
  // Both spins use the same list below; the extents passed in must already be those of the chosen
  // spin.
  auto A = [&](const std::span<const double>& alpha, const std::span<const double>& beta, Index n0, Index n1,
               Index n2) {
    return In4{b ? beta.data() : alpha.data(), n0, n1, n2};
  };
  // The Fock-like blocks come in alpha, beta pairs, so the spin is added to an even offset: for
  // spin 1, foo is fock[3] with leading extent o = Nob.
  return SpinViews{o,
                   v,
                   A(mo.A_oooc_a, mo.A_oooc_b, o, o, o),
                   A(mo.A_vooc_a, mo.A_vooc_b, v, o, o),
                   A(mo.A_oovc_a, mo.A_oovc_b, o, o, v),
                   A(mo.A_vocc_a, mo.A_vocc_b, v, o, c),
                   A(mo.A_vcoc_a, mo.A_vcoc_b, v, c, o),
                   A(mo.A_vvcc_a, mo.A_vvcc_b, v, v, c),
                   A(mo.A_vcvc_a, mo.A_vcvc_b, v, c, v),
                   A(mo.A_vovc_a, mo.A_vovc_b, v, o, v),
                   A(mo.A_vvoc_a, mo.A_vvoc_b, v, v, o),
                   A(mo.A_vvvc_a, mo.A_vvvc_b, v, v, v),
                   A(mo.A_oooo_a, mo.A_oooo_b, o, o, o),
                   A(mo.A_vooo_a, mo.A_vooo_b, v, o, o),
                   A(mo.A_vovo_a, mo.A_vovo_b, v, o, v),
                   A(mo.A_vvoo_a, mo.A_vvoo_b, v, v, o),
                   A(mo.A_vvvo_a, mo.A_vvvo_b, v, v, v),
                   A(mo.A_vvvv_a, mo.A_vvvv_b, v, v, v),
                   In2{fock[0 + spin], c},
                   In2{fock[2 + spin], o},
                   In2{fock[4 + spin], v},
                   In2{fock[6 + spin], o},
                   In2{fock[8 + spin], v},
                   In2{fock[10 + spin], v}};
}

// Fills the same structure from blocks over all spin orbitals, so the same-spin loop nests can run
// on them unchanged. Here fock has one pointer per block, in steps of one; given the twelve-block
// array instead, entry 1 would be the beta core block taken for foo.
SpinViews sci_views(const Cc02MoBlocks<const double>& mo, double* const* fock, Index c, Index o, Index v) {
  auto A = [](const std::span<const double>& x, Index n0, Index n1, Index n2) { return In4{x.data(), n0, n1, n2}; };
  return SpinViews{o,
                   v,
                   A(mo.V_oooc, o, o, o),
                   A(mo.V_vooc, v, o, o),
                   A(mo.V_oovc, o, o, v),
                   A(mo.V_vocc, v, o, c),
                   A(mo.V_vcoc, v, c, o),
                   A(mo.V_vvcc, v, v, c),
                   A(mo.V_vcvc, v, c, v),
                   A(mo.V_vovc, v, o, v),
                   A(mo.V_vvoc, v, v, o),
                   A(mo.V_vvvc, v, v, v),
                   A(mo.V_oooo, o, o, o),
                   A(mo.V_vooo, v, o, o),
                   A(mo.V_vovo, v, o, v),
                   A(mo.V_vvoo, v, v, o),
                   A(mo.V_vvvo, v, v, v),
                   A(mo.V_vvvv, v, v, v),
                   In2{fock[0], c},
                   In2{fock[1], o},
                   In2{fock[2], v},
                   In2{fock[3], o},
                   In2{fock[4], v},
                   In2{fock[5], v}};
}

// Extents one and three have the first spin of the suffix and extent two the other, so vooo_ab is
// va, ob, oa and vooo_ba is vb, oa, ob. Core extents are c for either spin.
MixedViews mixed_views(const UciMoBlocks<const double>& mo, Index c, Index oa, Index ob, Index va, Index vb) {
  auto I = [](const std::span<const double>& x, Index n0, Index n1, Index n2) { return In4{x.data(), n0, n1, n2}; };
  // The vvoo, oooo, vvvv and vvcc blocks appear once: their ba form is the same block with both
  // index pairs exchanged, <pq|rs> = <qp|sr>. The others change which spin holds which kind of
  // orbital, so both forms are listed, ab before ba.
  return MixedViews{I(mo.I_vooo_ab, va, ob, oa), I(mo.I_vooo_ba, vb, oa, ob), I(mo.I_voco_ab, va, ob, c),
                    I(mo.I_voco_ba, vb, oa, c),  I(mo.I_vvvc_ab, va, vb, va), I(mo.I_vvvc_ba, vb, va, vb),
                    I(mo.I_vvvo_ab, va, vb, va), I(mo.I_vvvo_ba, vb, va, vb), I(mo.I_vvoc_ab, va, vb, oa),
                    I(mo.I_vvoc_ba, vb, va, ob), I(mo.I_vvoo_ab, va, vb, oa), I(mo.I_oooc_ab, oa, ob, oa),
                    I(mo.I_oooc_ba, ob, oa, ob), I(mo.I_oooo_ab, oa, ob, oa), I(mo.I_oovc_ab, oa, ob, va),
                    I(mo.I_oovc_ba, ob, oa, vb), I(mo.I_vooc_ab, va, ob, oa), I(mo.I_vooc_ba, vb, oa, ob),
                    I(mo.I_vovo_ab, va, ob, va), I(mo.I_vovo_ba, vb, oa, vb), I(mo.I_vovc_ab, va, ob, va),
                    I(mo.I_vovc_ba, vb, oa, vb), I(mo.I_vvvv_ab, va, vb, va), I(mo.I_vocc_ab, va, ob, c),
                    I(mo.I_vocc_ba, vb, oa, c),  I(mo.I_vvcc_ab, va, vb, c)};
}

}  // namespace qv::cc02
