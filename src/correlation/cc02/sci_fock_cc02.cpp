// Spin-orbital Fock blocks over the core and active occupied reference,
// f_pq = h_pq + sum_m <pm||qm> + sum_k <pk||qk>, each read from the stored
// integral block whose index classes match:
//   f_oc(i,m) = h_im + sum_n <in||mn> + sum_j <ji||jm>
//   f_vc(a,m) = h_am + sum_n <an||mn> - sum_i <ai||im>
//   f_vo(a,i) = h_ai + sum_m <am||im> - sum_j <aj||ji>
//
// Tests: tests/correlation/cc02/spin_orbital_products_test.cpp.
#include "correlation/cc02/sci_fock_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_kernel_views.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_fock_CC02(const Cc02Fock<double>& F, const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  sci_fock_terms(SciFockViews{In2{mo.h_cc.data(), c},
                              In2{mo.h_oc.data(), o},
                              In2{mo.h_vc.data(), v},
                              In2{mo.h_oo.data(), o},
                              In2{mo.h_vo.data(), v},
                              In2{mo.h_vv.data(), v},
                              In4{mo.V_cccc.data(), c, c, c},
                              In4{mo.V_occc.data(), o, c, c},
                              In4{mo.V_vccc.data(), v, c, c},
                              In4{mo.V_ococ.data(), o, c, o},
                              In4{mo.V_vcoc.data(), v, c, o},
                              In4{mo.V_vcvc.data(), v, c, v},
                              In4{mo.V_oooc.data(), o, o, o},
                              In4{mo.V_vooc.data(), v, o, o},
                              In4{mo.V_oooo.data(), o, o, o},
                              In4{mo.V_vooo.data(), v, o, o},
                              In4{mo.V_vovo.data(), v, o, v},
                              Out2{F.cc.data(), c},
                              Out2{F.oo.data(), o},
                              Out2{F.vv.data(), v},
                              Out2{F.oc.data(), o},
                              Out2{F.vc.data(), v},
                              Out2{F.vo.data(), v}},
                 c, o, v);
}

}  // namespace qv
