// Restricted (closed-shell) CC02 Jacobian product, S += J x: the derivative
// d/de at e = 0 of the residuals of rci_G_CC02 with every block transformed
// to the orbitals rotated by U = exp(e K(x)) and the amplitudes T + e X_vvoo,
// for pair-symmetric T and X_vvoo (t_ij^ab = t_ji^ba). With
// phi'_q = phi_q + sum_t phi_t K(t,q):
//   d<pq|rs> = sum_t [K(t,p) <tq|rs> + K(t,q) <pt|rs> + K(t,r) <pq|ts> + K(t,s) <pq|rt>]
//   df_pq = sum_t [K(t,p) f_tq + K(t,q) f_pt]
//           + sum_k' sum_a x_ak' [4 <pk'|qa> - <pk'|aq> - <pa|k'q>]   (density response)
// The kernel builds the Fock blocks, df_oo, df_vv, df_vo and the rotated
// blocks d<ci|kl> and d<dc|ak> once (one scratch block), then adds
//   S_oc = df_im, S_vc = df_am,
//   S_vo = df_ai + (2t - t~).df_vo + (2x - x~).f_vo - d<ci|kl>.(2t - t~) - <ci|kl>.(2x - x~)
//          + (2t - t~).d<dc|ak> + (2x - x~).<dc|ak>,
//   S_vvoo = d<ab|ij> + the Fock terms of G_vvoo in (df, T) and in (f, X_vvoo).
// An integral with indices in any classes is read from the passed block of
// its class pattern under <pq|rs> = <qp|sr> = <rs|pq> = <rq|ps> (real orbitals),
// the first block passed in the order of the generator's table; the loop nests
// are generated (gen/rci_products_cc02.cpp).
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (central
// differences of rci_G_CC02, and the hand-written route bit for bit).
#include "correlation/cc02/rci_gx_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/rci_kernel_views.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

RciProductViews cc02::rci_product_views(const Cc02Vector<double>& S, std::span<const double> T,
                                        const Cc02Vector<const double>& X, const Cc02MoBlocks<const double>& mo,
                                        const Cc02Counts& count, double* const* p) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  RciProductViews J{};
  J.hcc = {mo.h_cc.data(), c};
  J.hoc = {mo.h_oc.data(), o};
  J.hvc = {mo.h_vc.data(), v};
  J.hoo = {mo.h_oo.data(), o};
  J.hvo = {mo.h_vo.data(), v};
  J.hvv = {mo.h_vv.data(), v};
  J.Vcccc = {mo.V_cccc.data(), c, c, c};
  J.Voccc = {mo.V_occc.data(), o, c, c};
  J.Vvccc = {mo.V_vccc.data(), v, c, c};
  J.Vococ = {mo.V_ococ.data(), o, c, o};
  J.Voocc = {mo.V_oocc.data(), o, o, c};
  J.Vvcoc = {mo.V_vcoc.data(), v, c, o};
  J.Vvocc = {mo.V_vocc.data(), v, o, c};
  J.Vvcvc = {mo.V_vcvc.data(), v, c, v};
  J.Vvvcc = {mo.V_vvcc.data(), v, v, c};
  J.Voooc = {mo.V_oooc.data(), o, o, o};
  J.Vvooc = {mo.V_vooc.data(), v, o, o};
  J.Vovoc = {mo.V_ovoc.data(), o, v, o};
  J.Vvovc = {mo.V_vovc.data(), v, o, v};
  J.Vvvoc = {mo.V_vvoc.data(), v, v, o};
  J.Vvvvc = {mo.V_vvvc.data(), v, v, v};
  J.Voooo = {mo.V_oooo.data(), o, o, o};
  J.Vvooo = {mo.V_vooo.data(), v, o, o};
  J.Vvovo = {mo.V_vovo.data(), v, o, v};
  J.Vvvoo = {mo.V_vvoo.data(), v, v, o};
  J.Vvvvo = {mo.V_vvvo.data(), v, v, v};
  J.Vvvvv = {mo.V_vvvv.data(), v, v, v};
  J.t = {T.data(), v, v, o};
  J.x2 = {X.vvoo.data(), v, v, o};
  J.xoc = {X.oc.data(), o};
  J.xvc = {X.vc.data(), v};
  J.xvo = {X.vo.data(), v};
  J.fcc = {p[0], c};
  J.foo = {p[1], o};
  J.fvv = {p[2], v};
  J.foc = {p[3], o};
  J.fvc = {p[4], v};
  J.fvo = {p[5], v};
  J.soc = {S.oc.data(), o};
  J.svc = {S.vc.data(), v};
  J.svo = {S.vo.data(), v};
  J.s2 = {S.vvoo.data(), v, v, o};
  return J;
}

void rci_GX_CC02(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& X,
                 const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  double* p[11];
  const Index size[11] = {c * c, o * o, v * v, o * c, v * c, v * o, o * o, v * v, v * o, v * o * o * o, v * v * v * o};
  double* store = arena_carve(p, 11, [&](int k) { return size[k]; });
  RciProductViews J = rci_product_views(S, T, X, mo, count, p);
  J.dfoo = {p[6], o};
  J.dfvv = {p[7], v};
  J.dfvo = {p[8], v};
  J.dVvooo = {p[9], v, o, o};
  J.dVvvvo = {p[10], v, v, v};
  rci_products_fock(J, c, o, v);
  rci_GX_changes(J, c, o, v);
  rci_GX_rotations(J, c, o, v);
  rci_GX_doubles(J, c, o, v);
  arena_free(store);
}

}  // namespace qv
