// Restricted (closed-shell) CC02 multiplier terms, S += J^T z: on the spin
// orbitals of the closed shell (both spins rotated alike, doubles
// t(a_alpha b_beta i_alpha j_beta) = T(a,b,i,j), same-spin T - T~ with
// T~(a,b,i,j) = T(b,a,i,j)) the alpha blocks of the spin-orbital multiplier
// product for the multipliers built the same way from Z.
//
// Over pair-symmetric amplitudes and directions the spin-orbital dot product
// of such vectors is twice <u, w> = u_rot.w_rot + 2 sum (2u - u~).w_doubles,
// so the kernel is the adjoint of rci_GX_CC02 in that metric M:
//   S_rot = (J^T M z)_rot,  S_vvoo = M^-1 P (J^T M z)_doubles,
// with P(y)(a,b,i,j) = [y(a,b,i,j) + y(b,a,j,i)] / 2 and
// M^-1 y = (2y + y~) / 6 on the doubles. J^T is rci_GX_CC02 transposed step by
// step in reverse order: the seeds give the adjoints of the changed Fock
// blocks, of the rotated integral blocks <ci|kl>, <dc|ak>, <ab|ij> and of
// the doubles direction, carried back to the generator K and so to the
// rotation parameters. One scratch block holds the Fock blocks and the
// adjoints. Every integral is read from the passed block of rci_GX_CC02's
// choice; the loop nests are generated (gen/rci_products_cc02.cpp).
//
// Tests: tests/correlation/cc02/restricted_kernels_test.cpp (against the
// spin-orbital multiplier product, transpose of rci_GX_CC02 in the metric, and
// the hand-written route bit for bit).
#include "correlation/cc02/rci_yx_cc02.hpp"

#include "correlation/cc02/cc02_blocks.hpp"
#include "correlation/cc02/rci_kernel_views.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
using namespace cc02;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void rci_YX_CC02(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& Z,
                 const Cc02MoBlocks<const double>& mo, const Cc02Counts& count) {
  const Index c = count.Nc, o = count.No, v = count.Nv;
  double* p[13];
  const Index d2 = v * v * o * o;
  const Index size[13] = {c * c, o * o, v * v,         o * c,         v * c, v * o, o * o,
                          v * v, v * o, v * o * o * o, v * v * v * o, d2,    d2};
  double* store = arena_carve(p, 13, [&](int k) { return size[k]; });
  for (int k = 6; k < 13; ++k) clear(p[k], size[k], 0);
  RciProductViews J = rci_product_views(S, T, Z, mo, count, p);
  J.bfoo = {p[6], o};
  J.bfvv = {p[7], v};
  J.bfvo = {p[8], v};
  J.bVvooo = {p[9], v, o, o};
  J.bVvvvo = {p[10], v, v, v};
  J.bx2 = {p[11], v, v, o};
  J.mz = {p[12], v, v, o};
  rci_products_fock(J, c, o, v);
  rci_YX_doubles(J, c, o, v);
  rci_YX_rotations(J, c, o, v);
  rci_YX_changes(J, c, o, v);
  arena_free(store);
}

}  // namespace qv
