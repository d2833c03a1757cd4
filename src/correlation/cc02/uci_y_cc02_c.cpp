// Unrestricted CC02 right-hand sides of the multiplier equations, with a
// core block shared by both spins: the derivatives of E0 + E2 at fixed
// doubles with respect to the rotation angles (C_p -> cos C_p + sin C_q for p
// in the lower block), 2 f(q,p) from the reference plus the amplitude terms
// of E2, and the doubles blocks 1/4 A(VaVaOaOa), 1/4 A(VbVbObOb) and
// 1/4 I(VaVbOaOb) (a quarter also for the mixed block, whose coefficient in
// E2 is 1). Same-spin integral terms carry 1/2, mixed ones 1.
//
// The loop nests are generated (gen/uci_derivatives_cc02.cpp).
//
// Tests: tests/correlation/cc02/unrestricted_kernels_test.cpp (against the
// spin-orbital kernel on the same spin orbitals).
#include "correlation/cc02/uci_y_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/uci_product_views.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void uci_Y_CC02_c(const UciVector<double>& Y, const UciDoubles<const double>& T, const UciMoBlocks<const double>& mo,
                  const UciCounts& count) {
  const Index c = count.Nc, oa = count.Noa, ob = count.Nob, va = count.Nva, vb = count.Nvb;
  // 1.
  clear(Y.co_a.data(), c * oa, 0);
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

  // 2-6. Fock and amplitude terms of the rotation blocks.
  uci_Y_terms(DerivativeViews{hvca,     hvcb,     hvoa,     hvob,     Avccca,   Avcccb,   Ivccc_ab, Ivccc_ba, Avcoca,
                              Avcocb,   Ivcoc_ab, Ivcoc_ba, Avooca,   Avoocb,   Ivoco_ab, Ivoco_ba, Aoovca,   Aoovcb,
                              Ioovc_ab, Ioovc_ba, Avvoca,   Avvocb,   Ivvoc_ab, Ivvoc_ba, Avoooa,   Avooob,   Ivooo_ab,
                              Ivooo_ba, Avvvoa,   Avvvob,   Ivvvo_ab, Ivvvo_ba, taa,      tbb,      tab,      ycoa,
                              ycob,     ycva,     ycvb,     yova,     yovb},
              c, oa, ob, va, vb);
  // 7. Doubles blocks.
  for (Index p = 0; p < va * va * oa * oa; ++p) Y.aa.data()[p] += 0.25 * mo.A_vvoo_a.data()[p];
  for (Index p = 0; p < vb * vb * ob * ob; ++p) Y.bb.data()[p] += 0.25 * mo.A_vvoo_b.data()[p];
  for (Index p = 0; p < va * vb * oa * ob; ++p) Y.ab.data()[p] += 0.25 * mo.I_vvoo_ab.data()[p];
}

}  // namespace qv
