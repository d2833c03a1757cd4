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
// Tests: tests/correlation/cc02/spin_orbital_residuals_test.cpp.
#include "correlation/cc02/sci_y_cc02_c.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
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
  const Out2 yoc{Y.oc.data(), o}, yvc{Y.vc.data(), v}, yvo{Y.vo.data(), v};

  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) yvc(a, m) += 2 * hvc(a, m);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) yvo(a, i) += 2 * hvo(a, i);
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index n = 0; n < c; ++n) s += Vvccc(a, n, m, n);
      yvc(a, m) += s;
      s = 0;
      for (Index n = 0; n < c; ++n) s += Vvccc(a, n, n, m);
      yvc(a, m) -= s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index m = 0; m < c; ++m) s += Vvcoc(a, m, i, m);
      yvo(a, i) += 2 * s;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index i = 0; i < o; ++i) s += Vvooc(a, i, i, m);
      yvc(a, m) -= 2 * s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j) s += Vvooo(a, j, i, j);
      yvo(a, i) += s;
      s = 0;
      for (Index j = 0; j < o; ++j) s += Vvooo(a, j, j, i);
      yvo(a, i) -= s;
    }
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index i = 0; i < o; ++i)
          for (Index b = 0; b < v; ++b) s += Voovc(i, j, b, m) * t(b, a, i, j);
      yvc(a, m) -= 0.5 * s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index k = 0; k < o; ++k)
        for (Index j = 0; j < o; ++j)
          for (Index b = 0; b < v; ++b) s += Vvooo(b, i, j, k) * t(b, a, j, k);
      yvo(a, i) -= 0.5 * s;
      s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index cc = 0; cc < v; ++cc)
          for (Index b = 0; b < v; ++b) s += Vvvvo(b, cc, a, j) * t(b, cc, i, j);
      yvo(a, i) += 0.5 * s;
    }
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) s += Vvvoc(a, b, j, m) * t(a, b, j, i);
      yoc(i, m) -= 0.5 * s;
    }
  const Index nd = v * v * o * o;
  for (Index p = 0; p < nd; ++p) Y.vvoo[p] += 0.25 * mo.V_vvoo[p];
}

}  // namespace qv
