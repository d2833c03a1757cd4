// Hessian accumulation of two- and three-centre terms. A term that depends
// only on B - A has d2/dB dB = d2/dA dA and d2/dB dA = -d2/dA dA; for three
// centres d/dC = -(d/dA + d/dB) gives the C rows from the A and B blocks.
// Where two centres coincide, both mixed blocks land in one diagonal block
// and are added symmetrised.
//
// Tests: tests/integrals/shell_pairs/hessian_blocks_test.cpp (against a
// full 3N x 3N matrix built from the definitions).
#include "integrals/shell_pairs/hessian_blocks.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

inline double& H(double* h, int64_t i, int64_t j) { return i >= j ? h[packed_size(i) + j] : h[packed_size(j) + i]; }

// Symmetric 3 x 3 block from the packed six.
inline double S(const double* h6, int r, int c) {
  const int i = r >= c ? r : c, j = r >= c ? c : r;
  return h6[packed_size(i) + j];
}

// Adds X(i, j) = d2E / d(P_i) d(Q_j) into the Hessian for centres P, Q.
// P == Q: the symmetrised X + X^T onto the lower triangle.
template <class F>
void add_mixed(double* hess, int ip, int iq, F X) {
  if (ip == iq) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c <= r; ++c) H(hess, ip + r, ip + c) += X(r, c) + X(c, r);
    return;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) H(hess, ip + i, iq + j) += X(i, j);
}

template <class F>
void add_diag(double* hess, int ip, F X) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c <= r; ++c) H(hess, ip + r, ip + c) += X(r, c);
}

}  // namespace

void ijhxy(double* hess, const double* h6, int ia, int ib) {
  if (ia == ib) return;
  add_diag(hess, ia, [&](int r, int c) { return S(h6, r, c); });
  add_diag(hess, ib, [&](int r, int c) { return S(h6, r, c); });
  add_mixed(hess, ib, ia, [&](int r, int c) { return -S(h6, r, c); });
}

void ijkhxy(double* hess, const double* h21, int ia, int ib, int ic) {
  const double* AA = h21;
  const double* BB = h21 + 6;
  auto M = [&](int r, int c) { return h21[12 + 3 * r + c]; };  // d2E/dB_r dA_c
  add_diag(hess, ia, [&](int r, int c) { return S(AA, r, c); });
  add_diag(hess, ib, [&](int r, int c) { return S(BB, r, c); });
  add_mixed(hess, ib, ia, [&](int r, int c) { return M(r, c); });
  // d2E/dA_i dC_j = -(AA(i, j) + M(j, i)); d2E/dB_i dC_j = -(BB(i, j) + M(i, j)).
  add_mixed(hess, ia, ic, [&](int i, int j) { return -(S(AA, i, j) + M(j, i)); });
  add_mixed(hess, ib, ic, [&](int i, int j) { return -(S(BB, i, j) + M(i, j)); });
  add_diag(hess, ic, [&](int r, int c) { return S(AA, r, c) + S(BB, r, c) + M(r, c) + M(c, r); });
}

}  // namespace qv
