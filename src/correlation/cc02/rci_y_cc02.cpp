// Restricted (closed-shell) CC02 energy derivatives over <pq|rs> = (pr|qs):
//   Y_oc(i,m) = -sum_abk <ab|km> (2 t_ki^ab - t_ki^ba)
//   Y_vc(a,m) = 2 f_am - sum_bkl t_kl^ab (2 <bk|lm> - <bl|km>)
//   Y_vo(a,i) = 2 f_ai - sum_ckl <ci|kl> (2 t_kl^ca - t_kl^ac) + sum_cdk (2 t_ik^cd - t_ik^dc) <cd|ak>
//   Y_vvoo = <ab|ij> / 4
// For pair-symmetric T the rotation blocks are half the derivatives of
// E0 + E2 when both spins of an orbital pair turn together.
//
// The loop nests are generated (gen/rci_kernels_cc02.cpp).
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (central
// differences of E0 + E2, the hand-written route bit for bit).
#include "correlation/cc02/rci_y_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/rci_kernel_views.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void rci_Y_CC02(const Cc02Vector<double>& Y, std::span<const double> T, const Cc02MoBlocks<const double>& mo,
                const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hvc{mo.h_vc.data(), v}, hvo{mo.h_vo.data(), v};
  const In4 Vvccc{mo.V_vccc.data(), v, c, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvocc{mo.V_vocc.data(), v, o, c},
      Vvooc{mo.V_vooc.data(), v, o, o};
  const In4 Vovoc{mo.V_ovoc.data(), o, v, o}, Vvvoc{mo.V_vvoc.data(), v, v, o}, Vvooo{mo.V_vooo.data(), v, o, o},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 t{T.data(), v, v, o};
  rci_Y_terms(RciDerivativeViews{hvc, hvo, Vvccc, Vvcoc, Vvocc, Vvooc, Vovoc, Vvvoc, Vvooo, Vvvvo, t,
                                 Out2{Y.oc.data(), o}, Out2{Y.vc.data(), v}, Out2{Y.vo.data(), v}},
              c, o, v);
  const Index nd = v * v * o * o;
  for (Index p = 0; p < nd; ++p) Y.vvoo[p] = 0.25 * mo.V_vvoo[p];
}

}  // namespace qv
