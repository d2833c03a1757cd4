// Unrestricted CC02 densities with a core block shared by both spins: the
// derivatives of the Lagrangian
//   L = E0 + E2 + sum z.G (rotation blocks) + sum Z2aa.R2aa + sum Z2bb.R2bb + 4 sum Z2ab.R2ab
// with respect to the h, A and I blocks that uci_G_CC02_c reads, so that
// sum h.D1 + sum A.D2 (same spin) + sum I.D2 (mixed) = L for same-spin
// doubles and multipliers antisymmetric in both pairs. In order: the
// reference, the core multipliers, the one-particle intermediates
//   W1 = -2 Z2aa.T2aa - 4 Z2ab.T2ab (oo), W3 = 2 Z2aa.T2aa + 4 Z2ab.T2ab (vv),
//   W5 = Zov_a + T2aa.Zov_a + T2ab.Zov_b (vo), and their beta twins,
// their couplings with every core and active occupied orbital of each spin in
// the two-particle blocks, then the amplitude and multiplier terms. Each
// distinct block is written once; the caller's back-transformation supplies
// the transposed and antisymmetrised positions. One scratch block holds
// W1-W6. The loop nests are generated under their equations
// (gen/uci_densities_cc02.cpp); the doubles blocks are added here.
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (contraction
// with the blocks against L from uci_G_CC02_c, the hand-written route bit
// for bit).
#include "correlation/cc02/uci_d_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_product_views.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_D_CC02_c(const UciMoBlocks<double>& P, const UciDoubles<const double>& T, const UciVector<const double>& Z,
                  const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  double* w[6];
  const Index size[6] = {oa * oa, ob * ob, va * va, vb * vb, va * oa, vb * ob};
  double* store = arena_carve(w, 6, [&](int k) { return size[k]; });
  auto out2 = [](const std::span<double>& x, Index n0) { return Out2{x.data(), n0}; };
  auto out4 = [](const std::span<double>& x, Index n0, Index n1, Index n2) { return Out4{x.data(), n0, n1, n2}; };
  auto in2 = [](const std::span<const double>& x, Index n0) { return In2{x.data(), n0}; };
  auto in4 = [](const std::span<const double>& x, Index n0, Index n1, Index n2) { return In4{x.data(), n0, n1, n2}; };
  const DensityViews d{Out2{w[0], oa},
                       Out2{w[1], ob},
                       Out2{w[2], va},
                       Out2{w[3], vb},
                       Out2{w[4], va},
                       Out2{w[5], vb},
                       out2(P.hcc_a, c),
                       out2(P.hcc_b, c),
                       out2(P.hoc_a, oa),
                       out2(P.hoc_b, ob),
                       out2(P.hvc_a, va),
                       out2(P.hvc_b, vb),
                       out2(P.hoo_a, oa),
                       out2(P.hoo_b, ob),
                       out2(P.hvo_a, va),
                       out2(P.hvo_b, vb),
                       out2(P.hvv_a, va),
                       out2(P.hvv_b, vb),
                       out4(P.A_cccc_a, c, c, c),
                       out4(P.A_cccc_b, c, c, c),
                       out4(P.I_cccc_ab, c, c, c),
                       out4(P.A_occc_a, oa, c, c),
                       out4(P.A_occc_b, ob, c, c),
                       out4(P.I_occc_ab, oa, c, c),
                       out4(P.I_occc_ba, ob, c, c),
                       out4(P.A_vccc_a, va, c, c),
                       out4(P.A_vccc_b, vb, c, c),
                       out4(P.I_vccc_ab, va, c, c),
                       out4(P.I_vccc_ba, vb, c, c),
                       out4(P.A_ococ_a, oa, c, oa),
                       out4(P.A_ococ_b, ob, c, ob),
                       out4(P.I_ococ_ab, oa, c, oa),
                       out4(P.I_ococ_ba, ob, c, ob),
                       out4(P.A_vcoc_a, va, c, oa),
                       out4(P.A_vcoc_b, vb, c, ob),
                       out4(P.I_vcoc_ab, va, c, oa),
                       out4(P.I_vcoc_ba, vb, c, ob),
                       out4(P.A_vcvc_a, va, c, va),
                       out4(P.A_vcvc_b, vb, c, vb),
                       out4(P.I_vcvc_ab, va, c, va),
                       out4(P.I_vcvc_ba, vb, c, vb),
                       out4(P.A_oooc_a, oa, oa, oa),
                       out4(P.A_oooc_b, ob, ob, ob),
                       out4(P.I_oooc_ab, oa, ob, oa),
                       out4(P.I_oooc_ba, ob, oa, ob),
                       out4(P.A_vooc_a, va, oa, oa),
                       out4(P.A_vooc_b, vb, ob, ob),
                       out4(P.I_voco_ab, va, ob, c),
                       out4(P.I_voco_ba, vb, oa, c),
                       out4(P.A_oooo_a, oa, oa, oa),
                       out4(P.A_oooo_b, ob, ob, ob),
                       out4(P.I_oooo_ab, oa, ob, oa),
                       out4(P.A_vooo_a, va, oa, oa),
                       out4(P.A_vooo_b, vb, ob, ob),
                       out4(P.I_vooo_ab, va, ob, oa),
                       out4(P.I_vooo_ba, vb, oa, ob),
                       out4(P.A_vovo_a, va, oa, va),
                       out4(P.A_vovo_b, vb, ob, vb),
                       out4(P.I_vovo_ab, va, ob, va),
                       out4(P.I_vovo_ba, vb, oa, vb),
                       out4(P.A_vvvo_a, va, va, va),
                       out4(P.A_vvvo_b, vb, vb, vb),
                       out4(P.I_vvvo_ab, va, vb, va),
                       out4(P.I_vvvo_ba, vb, va, vb),
                       in2(Z.co_a, oa),
                       in2(Z.co_b, ob),
                       in2(Z.cv_a, va),
                       in2(Z.cv_b, vb),
                       in2(Z.ov_a, va),
                       in2(Z.ov_b, vb),
                       in4(T.aa, va, va, oa),
                       in4(T.bb, vb, vb, ob),
                       in4(T.ab, va, vb, oa),
                       in4(Z.aa, va, va, oa),
                       in4(Z.bb, vb, vb, ob),
                       in4(Z.ab, va, vb, oa)};
  uci_D_reference(d, c, oa, ob, va, vb);
  uci_D_one_particle(d, oa, ob, va, vb);
  uci_D_couplings(d, c, oa, ob, va, vb);
  uci_D_amplitudes(d, oa, ob, va, vb);
  // The doubles blocks, element by element.
  for (Index p = 0; p < va * va * oa * oa; ++p) P.A_vvoo_a[p] += 0.25 * T.aa[p] + Z.aa[p];
  for (Index p = 0; p < vb * vb * ob * ob; ++p) P.A_vvoo_b[p] += 0.25 * T.bb[p] + Z.bb[p];
  for (Index p = 0; p < va * vb * oa * ob; ++p) P.I_vvoo_ab[p] += T.ab[p] + 4 * Z.ab[p];
  arena_free(store);
}

}  // namespace qv
