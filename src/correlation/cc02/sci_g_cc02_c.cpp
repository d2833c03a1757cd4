// Spin-orbital CC02 energies and residuals with a core block (frozen-core
// correlation, core orbitals optimised):
//   E0 = sum_m h_mm + sum_i h_ii + 1/2 sum_mn <mn||mn> + sum_im <im||im> + 1/2 sum_ij <ij||ij>
//   E2 = 1/4 sum_abij <ab||ij> t_ij^ab
//   G_oc(i,m) = f_im, G_vc(a,m) = f_am (the core Fock conditions)
//   G_vo(a,i) = f_ai + sum_bj t_ij^ab f_bj - 1/2 sum_bjk <bi||jk> t_kj^ab + 1/2 sum_bcj <bc||aj> t_ij^bc
//   G_vvoo(a,b,i,j) = <ab||ij> - P(ij) sum_k f_ik t_kj^ab + P(ab) sum_c f_ac t_ij^cb
// with f_pq = h_pq + sum over core and active occupied k' of <pk'||qk'>.
// Blocks first index fastest; V_pqrs = <pq||rs> = <pq|rs> - <pq|sr>; T(a,b,i,j) = t_ij^ab.
// One scratch block of n_v*n_o doubles holds f_vo. The loop nests past the
// energies are generated (gen/sci_kernels_cc02.cpp).
//
// Tests: tests/correlation/cc02/spin_orbital_kernels_test.cpp (brute force
// over the whole tensor, the hand-written route bit for bit).
#include "correlation/cc02/sci_g_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/sci_kernel_views.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_G_CC02_c(double* E0, double* E2, const Cc02Vector<double>& G, const Cc02Fock<double>& F,
                  std::span<const double> T, const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In4 Vcccc{mo.V_cccc.data(), c, c, c}, Voccc{mo.V_occc.data(), o, c, c}, Vvccc{mo.V_vccc.data(), v, c, c},
      Vococ{mo.V_ococ.data(), o, c, o};
  const In4 Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvcvc{mo.V_vcvc.data(), v, c, v}, Voooc{mo.V_oooc.data(), o, o, o},
      Vvooc{mo.V_vooc.data(), v, o, o};
  const In4 Voooo{mo.V_oooo.data(), o, o, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v},
      Vvvvo{mo.V_vvvo.data(), v, v, v};
  const In4 t{T.data(), v, v, o};

  double e0 = 0;
  for (Index m = 0; m < c; ++m) e0 += hcc(m, m);
  for (Index i = 0; i < o; ++i) e0 += hoo(i, i);
  double s = 0;
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) s += Vcccc(m, n, m, n);
  e0 += 0.5 * s;
  s = 0;
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) s += Vococ(i, m, i, m);
  e0 += s;
  s = 0;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) s += Voooo(i, j, i, j);
  e0 += 0.5 * s;
  *E0 = e0;

  const Index nd = v * v * o * o;
  s = 0;
  for (Index p = 0; p < nd; ++p) s += mo.V_vvoo[p] * T[p];
  *E2 = 0.25 * s;

  double* fvo_store = arena_alloc<double>(v * o > 0 ? v * o : 1);
  sci_G_terms(SciResidualViews{hcc,
                               hoc,
                               hvc,
                               hoo,
                               hvo,
                               hvv,
                               Vcccc,
                               Voccc,
                               Vvccc,
                               Vococ,
                               Vvcoc,
                               Vvcvc,
                               Voooc,
                               Vvooc,
                               Voooo,
                               Vvooo,
                               Vvovo,
                               In4{mo.V_vvoo.data(), v, v, o},
                               Vvvvo,
                               t,
                               Out2{F.cc.data(), c},
                               Out2{F.oo.data(), o},
                               Out2{F.vv.data(), v},
                               Out2{fvo_store, v},
                               Out2{G.oc.data(), o},
                               Out2{G.vc.data(), v},
                               Out2{G.vo.data(), v},
                               Out4{G.vvoo.data(), v, v, o}},
              c, o, v);
  arena_free(fvo_store);
}

}  // namespace qv
