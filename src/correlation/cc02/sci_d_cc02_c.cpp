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

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_D_CC02_c(const Cc02MoBlocks<double>& P, std::span<const double> T, const Cc02Vector<const double>& Z,
                  const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  const Out2 dcc{P.h_cc.data(), c}, doc{P.h_oc.data(), o}, dvc{P.h_vc.data(), v}, doo{P.h_oo.data(), o},
      dvo{P.h_vo.data(), v}, dvv{P.h_vv.data(), v};
  const Out4 pcccc{P.V_cccc.data(), c, c, c}, poccc{P.V_occc.data(), o, c, c}, pvccc{P.V_vccc.data(), v, c, c},
      pococ{P.V_ococ.data(), o, c, o};
  const Out4 pvcoc{P.V_vcoc.data(), v, c, o}, pvcvc{P.V_vcvc.data(), v, c, v}, poooc{P.V_oooc.data(), o, o, o},
      pvooc{P.V_vooc.data(), v, o, o};
  const Out4 poooo{P.V_oooo.data(), o, o, o}, pvooo{P.V_vooo.data(), v, o, o}, pvovo{P.V_vovo.data(), v, o, v},
      pvvvo{P.V_vvvo.data(), v, v, v};
  const In2 zoc{Z.oc.data(), o}, zvc{Z.vc.data(), v}, zvo{Z.vo.data(), v};
  const In4 t{T.data(), v, v, o}, z2{Z.vvoo.data(), v, v, o};
  const Index nd = v * v * o * o;

  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) doc(i, m) += zoc(i, m);
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a) dvc(a, m) += zvc(a, m);
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double s = 0;
      for (Index kk = 0; kk < o; ++kk)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) s += t(a, b, j, kk) * z2(a, b, i, kk);
      doo(i, j) -= 2 * s;
    }
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index i = 0; i < o; ++i)
          for (Index e = 0; e < v; ++e) s += t(b, e, i, j) * z2(a, e, i, j);
      dvv(a, b) += 2 * s;
    }
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) dvo(a, i) += zvo(a, i);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s += t(a, b, i, j) * zvo(b, j);
      dvo(a, i) += s;
    }
  for (Index n = 0; n < c; ++n)
    for (Index m = 0; m < c; ++m) pcccc(m, n, m, n) += 0.5;
  for (Index m = 0; m < c; ++m)
    for (Index i = 0; i < o; ++i) pococ(i, m, i, m) += 1;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index m = 0; m < c; ++m) pococ(i, m, j, m) += doo(i, j);
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) poooo(i, j, i, j) += 0.5;
  for (Index kk = 0; kk < o; ++kk)
    for (Index i = 0; i < o; ++i)
      for (Index l = 0; l < o; ++l) poooo(i, l, kk, l) += doo(i, kk);
  for (Index n = 0; n < c; ++n)
    for (Index i = 0; i < o; ++i)
      for (Index m = 0; m < c; ++m) poccc(i, m, n, m) += zoc(i, n);
  for (Index m = 0; m < c; ++m)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i) poooc(i, j, i, m) += zoc(j, m);
  for (Index n = 0; n < c; ++n)
    for (Index a = 0; a < v; ++a)
      for (Index m = 0; m < c; ++m) pvccc(a, m, n, m) += zvc(a, n);
  for (Index m = 0; m < c; ++m)
    for (Index a = 0; a < v; ++a)
      for (Index i = 0; i < o; ++i) pvooc(a, i, i, m) -= zvc(a, m);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a)
      for (Index m = 0; m < c; ++m) pvcoc(a, m, i, m) += dvo(a, i);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a)
      for (Index kk = 0; kk < o; ++kk) pvooo(a, kk, i, kk) += dvo(a, i);
  for (Index kk = 0; kk < o; ++kk)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          double s = 0;
          for (Index b = 0; b < v; ++b) s += t(a, b, j, kk) * zvo(b, i);
          pvooo(a, i, j, kk) -= 0.5 * s;
        }
  for (Index i = 0; i < o; ++i)
    for (Index e = 0; e < v; ++e)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double s = 0;
          for (Index j = 0; j < o; ++j) s += t(a, b, j, i) * zvo(e, j);
          pvvvo(a, b, e, i) += 0.5 * s;
        }
  for (Index p = 0; p < nd; ++p) P.V_vvoo[p] += 0.25 * T[p];
  for (Index p = 0; p < nd; ++p) P.V_vvoo[p] += Z.vvoo[p];
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      for (Index m = 0; m < c; ++m) pvcvc(a, m, b, m) += dvv(a, b);
      for (Index i = 0; i < o; ++i) pvovo(a, i, b, i) += dvv(a, b);
    }
  for (Index m = 0; m < c; ++m) dcc(m, m) += 1;
  for (Index i = 0; i < o; ++i) doo(i, i) += 1;
}

}  // namespace qv
