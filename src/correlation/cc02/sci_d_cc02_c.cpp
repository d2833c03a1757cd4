// Spin-orbital CC02 densities with a core block: the derivatives of
// L = E0 + E2 + sum z.G (z_im for G_oc, z_am for G_vc, z_ai for G_vo,
// z_ij^ab for G_vvoo) with respect to the h and V blocks sci_G_CC02_c reads,
// for antisymmetric T and Z_vvoo:
//   D_oc = Z_oc, D_vc = Z_vc, D_cc = 1, D_oo = 1 + g with g_ij = -2 sum_abk t_jk^ab z_ik^ab,
//   D_vo(a,i) = z_ai + sum_bj t_ij^ab z_bj, D_vv(a,b) = 2 sum_cij t_ij^bc z_ij^ac,
// and the two-particle blocks: the reference pairs, the separable parts
// copied from g, D_vo and D_vv, and the amplitude-multiplier products.
// The outputs are added to and must be zero on entry: the separable parts
// copy the D blocks as they stand when each row runs (g before the unit
// diagonal of D_oo is added last).
//
// Tests: tests/correlation/cc02/spin_orbital_kernels_test.cpp.
#include "correlation/cc02/sci_d_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_kernel_views.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_D_CC02_c(const Cc02MoBlocks<double>& P, std::span<const double> T, const Cc02Vector<const double>& Z,
                  const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  sci_D_terms(SciDensityViews{Out2{P.h_cc.data(), c},
                              Out2{P.h_oc.data(), o},
                              Out2{P.h_vc.data(), v},
                              Out2{P.h_oo.data(), o},
                              Out2{P.h_vo.data(), v},
                              Out2{P.h_vv.data(), v},
                              Out4{P.V_cccc.data(), c, c, c},
                              Out4{P.V_occc.data(), o, c, c},
                              Out4{P.V_vccc.data(), v, c, c},
                              Out4{P.V_ococ.data(), o, c, o},
                              Out4{P.V_vcoc.data(), v, c, o},
                              Out4{P.V_vcvc.data(), v, c, v},
                              Out4{P.V_oooc.data(), o, o, o},
                              Out4{P.V_vooc.data(), v, o, o},
                              Out4{P.V_oooo.data(), o, o, o},
                              Out4{P.V_vooo.data(), v, o, o},
                              Out4{P.V_vovo.data(), v, o, v},
                              Out4{P.V_vvvo.data(), v, v, v},
                              In2{Z.oc.data(), o},
                              In2{Z.vc.data(), v},
                              In2{Z.vo.data(), v},
                              In4{T.data(), v, v, o},
                              In4{Z.vvoo.data(), v, v, o}},
              c, o, v);
  // The doubles block, element by element.
  const Index nd = v * v * o * o;
  for (Index p = 0; p < nd; ++p) P.V_vvoo[p] += 0.25 * T[p];
  for (Index p = 0; p < nd; ++p) P.V_vvoo[p] += Z.vvoo[p];
}

}  // namespace qv
