// Restricted (closed-shell) CC02 densities over Coulomb-type blocks
// <pq|rs> = (pr|qs), normalised so that 2 sum h.D1 + sum V.D2 over the stored
// blocks is the closed-shell Lagrangian
//   L = E0 + E2 + 2 sum z.G (rotation blocks) + 4 sum (2 Z - Z~).R2,
// the spin-orbital Lagrangian of the closed shell (Z~(a,b,i,j) = Z(b,a,i,j)).
// In order: the reference, the core multipliers, the one-particle parts
//   W1 = T.(-8 Z + 4 Z~) (oo), W2 = T.(8 Z - 4 Z~) (vv), W3 = Zov + (2T - T~).Zov (vo),
// their Coulomb (4) and exchange (-2) couplings with every core and active
// occupied orbital, then the amplitude and multiplier terms. Each distinct
// block is written once; the caller's back-transformation supplies the
// transposed and permuted positions. One scratch block holds W1-W3. The loop
// nests are generated under their equations (gen/rci_kernels_cc02.cpp).
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (contraction with
// the blocks against L from rci_G_CC02, the hand-written route bit for bit).
#include "correlation/cc02/rci_d_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/rci_kernel_views.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void rci_D_CC02(const Cc02MoBlocks<double>& P, std::span<const double> T, const Cc02Vector<const double>& Z,
                const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  double* w[3];
  const Index size[3] = {o * o, v * v, v * o};
  double* store = arena_carve(w, 3, [&](int k) { return size[k]; });
  const RciDensityViews d{Out2{w[0], o},
                          Out2{w[1], v},
                          Out2{w[2], v},
                          Out2{P.h_cc.data(), c},
                          Out2{P.h_oc.data(), o},
                          Out2{P.h_vc.data(), v},
                          Out2{P.h_oo.data(), o},
                          Out2{P.h_vo.data(), v},
                          Out2{P.h_vv.data(), v},
                          Out4{P.V_cccc.data(), c, c, c},
                          Out4{P.V_occc.data(), o, c, c},
                          Out4{P.V_vccc.data(), v, c, c},
                          Out4{P.V_ococ.data(), o, c, o},
                          Out4{P.V_oocc.data(), o, o, c},
                          Out4{P.V_vcoc.data(), v, c, o},
                          Out4{P.V_vocc.data(), v, o, c},
                          Out4{P.V_vcvc.data(), v, c, v},
                          Out4{P.V_vvcc.data(), v, v, c},
                          Out4{P.V_oooc.data(), o, o, o},
                          Out4{P.V_vooc.data(), v, o, o},
                          Out4{P.V_ovoc.data(), o, v, o},
                          Out4{P.V_oooo.data(), o, o, o},
                          Out4{P.V_vooo.data(), v, o, o},
                          Out4{P.V_vovo.data(), v, o, v},
                          Out4{P.V_vvoo.data(), v, v, o},
                          Out4{P.V_vvvo.data(), v, v, v},
                          In2{Z.oc.data(), o},
                          In2{Z.vc.data(), v},
                          In2{Z.vo.data(), v},
                          In4{T.data(), v, v, o},
                          In4{Z.vvoo.data(), v, v, o}};
  rci_D_reference(d, c, o, v);
  rci_D_one_particle(d, o, v);
  rci_D_couplings(d, c, o, v);
  rci_D_amplitudes(d, o, v);
  arena_free(store);
}

}  // namespace qv
