// Spin-orbital CC02 densities without a core block, exact for any T and z:
//   D_oo(i,j) = d_ij - sum_abk (t_jk^ab z_ik^ab + t_kj^ab z_ki^ab)
//   D_vo(a,i) = z_ai + sum_bj t_ji^ba z_bj
//   D_vv(a,b) = sum_cij (t_ij^bc z_ij^ac + t_ij^cb z_ij^ca)
//   P_oooo(i,j,k,l) = 1/2 d_ik d_jl + d_jl g_ik   (g = D_oo - 1)
//   P_vooo(a,i,j,k) = d_ik D_vo(a,j) - 1/2 sum_b t_kj^ba z_bi
//   P_vovo(a,i,b,j) = d_ij D_vv(a,b)
//   P_vvoo = 1/4 T + Z_vvoo,  P_vvvo(a,b,c,i) = 1/2 sum_j t_ji^ab z_cj
// the derivatives of L = E0 + E2 + sum z.G with respect to the elements of the
// h and V blocks sci_G_CC02 reads. Both index orders of the quadratic terms
// are written out, so L = sum h.D + sum V.P holds without antisymmetry.
//
// Tests: tests/correlation/cc02/spin_orbital_kernels_test.cpp.
#include "correlation/cc02/sci_d_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void sci_D_CC02(double* D_oo, double* D_vo, double* D_vv, double* P_oooo, double* P_vooo, double* P_vovo,
                double* P_vvoo, double* P_vvvo, const double* T, const double* Z_vo, const double* Z_vvoo, int n_o,
                int n_v) {
  const Index o = n_o, v = n_v;
  clear(D_oo, o * o, 0);
  clear(D_vo, v * o, 0);
  clear(D_vv, v * v, 0);
  clear(P_oooo, o * o * o * o, 0);
  clear(P_vooo, v * o * o * o, 0);
  clear(P_vovo, v * o * v * o, 0);
  clear(P_vvoo, v * v * o * o, 0);
  clear(P_vvvo, v * v * v * o, 0);
  const Out2 doo{D_oo, o}, dvo{D_vo, v}, dvv{D_vv, v};
  const Out4 poooo{P_oooo, o, o, o}, pvooo{P_vooo, v, o, o}, pvovo{P_vovo, v, o, v}, pvvvo{P_vvvo, v, v, v};
  const In2 zvo{Z_vo, v};
  const In4 t{T, v, v, o}, z2{Z_vvoo, v, v, o};
  const Index nd = v * v * o * o;

  for (Index i = 0; i < o; ++i) doo(i, i) += 1;
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) poooo(i, j, i, j) += 0.5;
  for (Index p = 0; p < nd; ++p) P_vvoo[p] += 0.25 * T[p];
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) dvo(a, i) += zvo(a, i);
  for (Index j = 0; j < o; ++j)
    for (Index kk = 0; kk < o; ++kk)
      for (Index a = 0; a < v; ++a) pvooo(a, kk, j, kk) += zvo(a, j);
  for (Index i = 0; i < o; ++i)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index b = 0; b < v; ++b) s += t(b, a, j, i) * zvo(b, j);
      dvo(a, i) += s;
    }
  for (Index j = 0; j < o; ++j)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index kk = 0; kk < o; ++kk)
        for (Index b = 0; b < v; ++b) s += t(b, a, kk, j) * zvo(b, kk);
      for (Index l = 0; l < o; ++l) pvooo(a, l, j, l) += s;
    }
  for (Index kk = 0; kk < o; ++kk)
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index a = 0; a < v; ++a) {
          double s = 0;
          for (Index b = 0; b < v; ++b) s += t(b, a, kk, j) * zvo(b, i);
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
  for (Index p = 0; p < nd; ++p) P_vvoo[p] += Z_vvoo[p];
  // Occupied block, both index orders.
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i) {
      double s = 0;
      for (Index kk = 0; kk < o; ++kk)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) s += t(a, b, j, kk) * z2(a, b, i, kk) + t(a, b, kk, j) * z2(a, b, kk, i);
      doo(i, j) -= s;
    }
  for (Index kk = 0; kk < o; ++kk)
    for (Index i = 0; i < o; ++i) {
      double s = 0;
      for (Index l = 0; l < o; ++l)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) s += t(a, b, kk, l) * z2(a, b, i, l) + t(a, b, l, kk) * z2(a, b, l, i);
      for (Index j = 0; j < o; ++j) poooo(i, j, kk, j) -= s;
    }
  // Virtual block, both index orders.
  for (Index b = 0; b < v; ++b)
    for (Index a = 0; a < v; ++a) {
      double s = 0;
      for (Index j = 0; j < o; ++j)
        for (Index i = 0; i < o; ++i)
          for (Index e = 0; e < v; ++e) s += t(b, e, i, j) * z2(a, e, i, j) + t(e, b, i, j) * z2(e, a, i, j);
      dvv(a, b) += s;
      for (Index i = 0; i < o; ++i) pvovo(a, i, b, i) += s;
    }
}

}  // namespace qv
