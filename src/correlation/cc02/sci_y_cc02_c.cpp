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

void sci_Y_CC02_c(double* Y_oc, double* Y_vc, double* Y_vo, double* Y_vvoo, const double* T, const double* h_vc,
                  const double* h_vo, const double* V_vccc, const double* V_vcoc, const double* V_vooc,
                  const double* V_oovc, const double* V_vvoc, const double* V_vooo, const double* V_vvoo,
                  const double* V_vvvo, int n_c, int n_o, int n_v) {
  const Index c = n_c, o = n_o, v = n_v;
  clear(Y_oc, o * c, 0);
  clear(Y_vc, v * c, 0);
  clear(Y_vo, v * o, 0);
  clear(Y_vvoo, v * v * o * o, 0);
  const In2 hvc{h_vc, v}, hvo{h_vo, v};
  const In4 Vvccc{V_vccc, v, c, c}, Vvcoc{V_vcoc, v, c, o}, Vvooc{V_vooc, v, o, o}, Voovc{V_oovc, o, o, v};
  const In4 Vvvoc{V_vvoc, v, v, o}, Vvooo{V_vooo, v, o, o}, Vvvvo{V_vvvo, v, v, v}, t{T, v, v, o};
  const Out2 yoc{Y_oc, o}, yvc{Y_vc, v}, yvo{Y_vo, v};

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
  for (Index p = 0; p < nd; ++p) Y_vvoo[p] += 0.25 * V_vvoo[p];
}

}  // namespace qv
