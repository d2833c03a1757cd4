// Spin-orbital CC02 multiplier product with a core block, S += J^T z: the
// derivatives of L = sum z_im G_oc + sum z_am G_vc + sum z_ai G_vo
// + sum z_ij^ab G_vvoo with respect to x_im, x_am, x_ai at x = 0 and, for
// S_vvoo, the antisymmetrised derivative A[dL/dt] with
// A[y](a,b,i,j) = 1/4 [y(a,b,i,j) - y(b,a,i,j) - y(a,b,j,i) + y(b,a,j,i)].
//
// The kernel is the transpose of sci_GX_CC02_c step by step, in reverse
// order: the multipliers of S_vvoo and S_vo give the adjoints of the
// intermediates df_oo, df_vv, df_vo, W_vooo, W_vvvo and of the amplitude
// direction; S_oc and S_vc take the rotation terms of the core conditions;
// the adjoints of the intermediates are then carried back to the rotation
// parameters. So z.(J x) = (J^T z).x holds to rounding for antisymmetric
// amplitudes, and the cost is that of the right product. One scratch block
// holds the Fock blocks, the adjoints and the amplitude derivative. The loop
// nests are generated (gen/uci_products_cc02.cpp): the same-spin outputs of
// the unrestricted transpose, then sci_YX_intermediates, which keeps the
// <ab||cd> term inside its nest.
//
// Tests: tests/correlation/cc02/spin_orbital_kernels_test.cpp (transpose of
// sci_GX_CC02_c, central differences of L, the hand-written route bit for bit).
#include "correlation/cc02/sci_yx_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_fock_cc02.hpp"
#include "correlation/cc02/uci_product_views.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_YX_CC02_c(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& Z,
                   const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  double* p[12];
  const Index size[12] = {c * c, o * o, v * v, o * c,         v * c,         v * o,
                          o * o, v * v, v * o, v * o * o * o, v * v * v * o, v * v * o * o};
  double* store = arena_carve(p, 12, [&](int k) { return size[k]; });
  sci_fock_CC02(cc02_fock_blocks(p, size), mo, count);
  for (int k = 6; k < 12; ++k) clear(p[k], size[k], 0);
  // The adjoints of df_oo, df_vv, df_vo, W_vooo, W_vvvo and of X_vvoo in
  // scratch; those of the rotation parameters are the outputs themselves.
  const YxSide s{sci_views(mo, p, c, o, v),
                 In2{Z.oc.data(), o},
                 In2{Z.vc.data(), v},
                 In2{Z.vo.data(), v},
                 In4{T.data(), v, v, o},
                 In4{Z.vvoo.data(), v, v, o},
                 Out2{p[6], o},
                 Out2{p[7], v},
                 Out2{p[8], v},
                 Out4{p[9], v, o, o},
                 Out4{p[10], v, v, v},
                 Out4{p[11], v, v, o},
                 Out2{S.oc.data(), o},
                 Out2{S.vc.data(), v},
                 Out2{S.vo.data(), v}};
  uci_YX_same_spin_outputs(s, c);
  sci_YX_intermediates(s, c);
  // S_vvoo += A[dL/dt].
  const In4 y{p[11], v, v, o};
  const Out4 s2{S.vvoo.data(), v, v, o};
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a)
          s2(a, b, i, j) += 0.25 * (y(a, b, i, j) - y(b, a, i, j) - y(a, b, j, i) + y(b, a, j, i));
  arena_free(store);
}

}  // namespace qv
