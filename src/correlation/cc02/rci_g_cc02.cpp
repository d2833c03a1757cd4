// Restricted (closed-shell) CC02 energies and residuals over Coulomb-type
// blocks <pq|rs> = (pr|qs), the spin sums carried out:
//   E0 = 2 sum_k' h_k'k' + sum_k'l' [2<k'l'|k'l'> - <k'k'|l'l'>]   (k', l' doubly occupied)
//   E2 = sum_abij <ab|ij> (2 t_ij^ab - t_ij^ba)
//   f_pq = h_pq + sum_k' [2<pk'|qk'> - <pk'|k'q>]
//   G_oc = f_im, G_vc = f_am,
//   G_vo(a,i) = f_ai + sum_ck (2 t_ik^ac - t_ik^ca) f_ck - sum_ckl <ci|kl> (2 t_kl^ca - t_kl^ac)
//               + sum_cdk (2 t_ik^dc - t_ik^cd) <dc|ak>
//   G_vvoo(a,b,i,j) = <ab|ij> + sum_c (f_ac t_ij^cb + f_bc t_ij^ac) - sum_k (f_ik t_kj^ab + f_jk t_ik^ab)
// One scratch block of n_v*n_o doubles holds f_vo. The loop nests past the
// energies are generated (gen/rci_kernels_cc02.cpp).
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (against the
// spin-orbital kernels on the same closed shell, the hand-written route bit
// for bit).
#include "correlation/cc02/rci_g_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/rci_kernel_views.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void rci_G_CC02(double* E0, double* E2, const Cc02Vector<double>& G, const Cc02Fock<double>& F,
                std::span<const double> T, const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const In2 hcc{mo.h_cc.data(), c}, hoc{mo.h_oc.data(), o}, hvc{mo.h_vc.data(), v}, hoo{mo.h_oo.data(), o},
      hvo{mo.h_vo.data(), v}, hvv{mo.h_vv.data(), v};
  const In4 Vcccc{mo.V_cccc.data(), c, c, c}, Voccc{mo.V_occc.data(), o, c, c}, Vvccc{mo.V_vccc.data(), v, c, c},
      Vococ{mo.V_ococ.data(), o, c, o};
  const In4 Voocc{mo.V_oocc.data(), o, o, c}, Vvcoc{mo.V_vcoc.data(), v, c, o}, Vvocc{mo.V_vocc.data(), v, o, c},
      Vvcvc{mo.V_vcvc.data(), v, c, v};
  const In4 Vvvcc{mo.V_vvcc.data(), v, v, c}, Voooc{mo.V_oooc.data(), o, o, o}, Vvooc{mo.V_vooc.data(), v, o, o},
      Vovoc{mo.V_ovoc.data(), o, v, o};
  const In4 Voooo{mo.V_oooo.data(), o, o, o}, Vvooo{mo.V_vooo.data(), v, o, o}, Vvovo{mo.V_vovo.data(), v, o, v},
      Vvvoo{mo.V_vvoo.data(), v, v, o};
  const In4 Vvvvo{mo.V_vvvo.data(), v, v, v}, t{T.data(), v, v, o};

  // 1. Reference energy.
  double e0 = 0;
  for (Index m = 0; m < c; ++m) e0 += 2 * hcc(m, m);
  for (Index i = 0; i < o; ++i) e0 += 2 * hoo(i, i);
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) e0 += 2 * Vcccc(m, n, m, n) - Vcccc(m, m, n, n);
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) e0 += 4 * Vococ(i, m, i, m) - 2 * Voocc(i, i, m, m);
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) e0 += 2 * Voooo(i, j, i, j) - Voooo(i, i, j, j);
  *E0 = e0;

  // 2. Pair energy.
  double e2 = 0;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) e2 += Vvvoo(a, b, i, j) * (2 * t(a, b, i, j) - t(b, a, i, j));
  *E2 = e2;

  // 3-5. Fock blocks, core conditions, orbital condition, doubles residual.
  double* fvo_store = arena_alloc<double>(v * o > 0 ? v * o : 1);
  rci_G_terms(RciResidualViews{hcc,
                               hoc,
                               hvc,
                               hoo,
                               hvo,
                               hvv,
                               Vcccc,
                               Voccc,
                               Vvccc,
                               Vococ,
                               Voocc,
                               Vvcoc,
                               Vvocc,
                               Vvcvc,
                               Vvvcc,
                               Voooc,
                               Vvooc,
                               Vovoc,
                               Voooo,
                               Vvooo,
                               Vvovo,
                               Vvvoo,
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
