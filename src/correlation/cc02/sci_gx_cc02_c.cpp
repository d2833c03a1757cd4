// Spin-orbital CC02 Jacobian product with a core block, S += J x: the
// derivative d/de at e = 0 of the residuals of sci_G_CC02_c with the orbitals
// rotated by U = exp(e K(x)) and the amplitudes T + e X_vvoo, for
// antisymmetric T and X_vvoo. With phi'_q = phi_q + sum_p phi_p K(p,q),
// K(a,i) = x_ai, K(i,m) = x_im, K(a,m) = x_am and their negatives above the
// diagonal.
//
// Work, each output row a single contraction:
//   1. Fock blocks f_cc, f_oo, f_vv, f_oc, f_vc, f_vo;
//   2-4. their first-order changes df_oo, df_vv, df_vo under x;
//   5. W_vooo = -(change of <ai||jk>), 6. W_vvvo = change of <ab||ci>;
//   7, 8. S_oc and S_vc, the changes of f_im and f_am;
//   9. S_vo = df_vo + t.df_vo + 1/2 t.W_vooo + 1/2 t.W_vvvo + the G_vo amplitude terms in X_vvoo;
//   10. S_vvoo = change of <ab||ij> + Fock terms in df and T + Fock terms in f and X_vvoo.
// One scratch block holds the intermediates (n_v^3 n_o + n_v n_o^3 + squares).
// The loop nests are generated (gen/uci_products_cc02.cpp): the same-spin
// routines of the unrestricted product are the whole spin-orbital one.
//
// Tests: tests/correlation/cc02/spin_orbital_kernels_test.cpp (central
// differences of the residuals, transpose of sci_YX_CC02_c, the hand-written
// route bit for bit).
#include "correlation/cc02/sci_gx_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_fock_cc02.hpp"
#include "correlation/cc02/uci_product_views.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_GX_CC02_c(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& X,
                   const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  double* p[11];
  const Index size[11] = {c * c, o * o, v * v, o * c, v * c, v * o, o * o, v * v, v * o, v * o * o * o, v * v * v * o};
  double* store = arena_carve(p, 11, [&](int k) { return size[k]; });
  sci_fock_CC02(cc02_fock_blocks(p, size), mo, count);
  const GxSide s{sci_views(mo, p, c, o, v),
                 In2{X.oc.data(), o},
                 In2{X.vc.data(), v},
                 In2{X.vo.data(), v},
                 In4{T.data(), v, v, o},
                 In4{X.vvoo.data(), v, v, o},
                 Out2{p[6], o},
                 Out2{p[7], v},
                 Out2{p[8], v},
                 Out4{p[9], v, o, o},
                 Out4{p[10], v, v, v},
                 Out2{S.oc.data(), o},
                 Out2{S.vc.data(), v},
                 Out2{S.vo.data(), v},
                 Out4{S.vvoo.data(), v, v, o}};
  uci_GX_same_spin_intermediates(s, c);
  uci_GX_same_spin_outputs(s, c);
  arena_free(store);
}

}  // namespace qv
