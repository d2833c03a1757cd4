// Spin-orbital CC02 energy derivatives with a core block, the inhomogeneous
// term of the multiplier equations:
//   Y_vc(a,m) = 2 f_am - 1/2 sum_bij <ij||bm> t_ij^ba
//   Y_vo(a,i) = 2 f_ai - 1/2 sum_bjk <bi||jk> t_jk^ba + 1/2 sum_bcj <bc||aj> t_ij^bc
//   Y_oc(i,m) = -1/2 sum_abj <ab||jm> t_ji^ab   (E0 is invariant among occupied orbitals)
//   Y_vvoo(a,b,i,j) = 1/4 <ab||ij>
// the derivatives of E0 + E2 with respect to the rotation parameters at x = 0
// and of E2 with respect to each element of T. The Fock parts are written as
// the two antisymmetric halves of 2 f.
//
// The loop nests are generated (gen/sci_kernels_cc02.cpp).
//
// Tests: tests/correlation/cc02/spin_orbital_kernels_test.cpp (central
// differences of E0 + E2, the hand-written route bit for bit).
#include "correlation/cc02/sci_y_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_kernel_views.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_Y_CC02_c(const Cc02Vector<double>& Y, std::span<const double> T, const Cc02MoBlocks<const double>& mo,
                  const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  clear(Y.oc.data(), o * c, 0);
  clear(Y.vc.data(), v * c, 0);
  clear(Y.vo.data(), v * o, 0);
  clear(Y.vvoo.data(), v * v * o * o, 0);
  const In2 hvc{mo.h_vc.data(), v}, hvo{mo.h_vo.data(), v};
  const In4 Vvccc{mo.V_vccc.data(), v, c, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvooc{mo.V_vooc.data(), v, o, o},
      Voovc{mo.V_oovc.data(), o, o, v};
  const In4 Vvvoc{mo.V_vvoc.data(), v, v, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvvvo{mo.V_vvvo.data(), v, v, v},
      t{T.data(), v, v, o};
  sci_Y_terms(SciDerivativeViews{hvc, hvo, Vvccc, Vvcoc, Vvooc, Voovc, Vvvoc, Vvooo, Vvvvo, t, Out2{Y.oc.data(), o},
                                 Out2{Y.vc.data(), v}, Out2{Y.vo.data(), v}},
              c, o, v);
  const Index nd = v * v * o * o;
  for (Index p = 0; p < nd; ++p) Y.vvoo[p] += 0.25 * mo.V_vvoo[p];
}

}  // namespace qv
