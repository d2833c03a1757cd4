// Restricted (closed-shell) CC02 energy derivatives over <pq|rs> = (pr|qs):
//   Y_oc(i,m) = -sum_abk <ab|km> (2 t_ki^ab - t_ki^ba)
//   Y_vc(a,m) = 2 f_am - sum_bkl t_kl^ab (2 <bk|lm> - <bl|km>)
//   Y_vo(a,i) = 2 f_ai - sum_ckl <ci|kl> (2 t_kl^ca - t_kl^ac) + sum_cdk (2 t_ik^cd - t_ik^dc) <cd|ak>
//   Y_vvoo = <ab|ij> / 4
// For pair-symmetric T the rotation blocks are half the derivatives of
// E0 + E2 when both spins of an orbital pair turn together.
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp.
#include "correlation/cc02/rci_y_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"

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
  const Out2 yoc{Y.oc.data(), o}, yvc{Y.vc.data(), v}, yvo{Y.vo.data(), v};

  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double y = 0;
      for (Index k = 0; k < o; ++k)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) y -= Vvvoc(a, b, k, m) * (2 * t(a, b, k, i) - t(b, a, k, i));
      yoc(i, m) = y;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double f = hvc(a, m);
      for (Index l = 0; l < c; ++l) f += 2 * Vvccc(a, l, m, l) - Vvccc(a, m, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vovoc(k, a, k, m) - Vvooc(a, k, k, m);
      double y = 2 * f;
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index b = 0; b < v; ++b) y -= t(a, b, k, l) * (2 * Vvooc(b, k, l, m) - Vvooc(b, l, k, m));
      yvc(a, m) = y;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double f = hvo(a, i);
      for (Index l = 0; l < c; ++l) f += 2 * Vvcoc(a, l, i, l) - Vvocc(a, i, l, l);
      for (Index k = 0; k < o; ++k) f += 2 * Vvooo(a, k, i, k) - Vvooo(a, i, k, k);
      double y = 2 * f;
      for (Index l = 0; l < o; ++l)
        for (Index k = 0; k < o; ++k)
          for (Index e = 0; e < v; ++e) y -= Vvooo(e, i, k, l) * (2 * t(e, a, k, l) - t(a, e, k, l));
      for (Index k = 0; k < o; ++k)
        for (Index d = 0; d < v; ++d)
          for (Index e = 0; e < v; ++e) y += (2 * t(e, d, i, k) - t(d, e, i, k)) * Vvvvo(e, d, a, k);
      yvo(a, i) = y;
    }
  const Index nd = v * v * o * o;
  for (Index p = 0; p < nd; ++p) Y.vvoo[p] = 0.25 * mo.V_vvoo[p];
}

}  // namespace qv
