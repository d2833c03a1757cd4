// Two-spinor transforms of shell-pair, three- and four-index blocks.
//
// Spin matrices over (alpha, beta): M0 = 1, M1 = i sigma_z, M2 = -i sigma_x,
// M3 = -i sigma_y (components scalar, z, x, y). With U_alpha = A, U_beta = B
// the two-spinor coefficient matrices of C_spinor (nh x ns):
//   forward  X   = sum_c sum_uw M_c[u,w] U_u^H V_c U'_w
//   back     V_c = sum_uw conj(M_c[u,w]) U_u X U'_w^H   (real part for real V_c)
// Every term is two products: forward V_c U'_w into an nh x ns' half
// product, then U_u^H times it; back U_u X, then times U'_w^H.
// Tested in tests/integrals/auxiliary/spinor_transforms_test.cpp against naive complex
// sums with the coefficients written out, round trips and layout identities.
#include "integrals/auxiliary/spinor_transforms.hpp"

#include <cstdint>

#include "integrals/auxiliary/two_spinor.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using Product = void (*)(const double*, const double*, double*, int, int, int, double, double, double);

// One spin term: component c with factor (re, im) in the pair (row, column)
// of spin functions; 0 = alpha, 1 = beta.
struct SpinTerm {
  int row, col, c;
  double re, im;
};

// M_c[u, w], grouped by (u, w) so that one half product serves two components.
constexpr SpinTerm kForward[8] = {
    {0, 0, 0, 1, 0},  {0, 0, 1, 0, 1},  {1, 1, 0, 1, 0}, {1, 1, 1, 0, -1},
    {0, 1, 2, 0, -1}, {0, 1, 3, -1, 0}, {1, 0, 2, 0, -1}, {1, 0, 3, 1, 0},
};
// conj(M_c[u, w]) in the same grouping.
constexpr SpinTerm kBack[8] = {
    {0, 0, 0, 1, 0}, {0, 0, 1, 0, -1}, {1, 1, 0, 1, 0}, {1, 1, 1, 0, 1},
    {0, 1, 2, 0, 1}, {0, 1, 3, -1, 0}, {1, 0, 2, 0, 1}, {1, 0, 3, 1, 0},
};

struct Coefficients {
  const double* U[2];   // row degree: alpha, beta
  const double* Up[2];  // column degree
  int nha, nhb, nsa, nsb;
};

Coefficients coefficients(int la, int lb) {
  Coefficients k{};
  C_spinor(&k.U[0], &k.U[1], la);
  C_spinor(&k.Up[0], &k.Up[1], lb);
  k.nha = 2 * la + 1;
  k.nhb = 2 * lb + 1;
  k.nsa = 2 * k.nha;
  k.nsb = 2 * k.nhb;
  return k;
}

// X (nsa x nsb complex) = [X +] sum of the forward terms of the non-null V[c];
// vprod multiplies V[c] (real or complex nha x nhb) by a column-degree matrix.
// half: nha x nsb complex scratch. Without add and without any term X is cleared.
void forward(double* X, const double* const V[4], bool add, Product vprod, const Coefficients& k, double* half) {
  bool written = add;
  for (int g = 0; g < 8; g += 2) {
    const int u = kForward[g].row, w = kForward[g].col;
    bool any = false;
    for (int t = g; t < g + 2; ++t) {
      const SpinTerm& s = kForward[t];
      if (!V[s.c]) continue;
      vprod(V[s.c], k.Up[w], half, k.nha, k.nhb, k.nsb, s.re, s.im, any ? 1.0 : 0.0);
      any = true;
    }
    if (!any) continue;
    mulmm_cc_tn(k.U[u], half, X, k.nsa, k.nha, k.nsb, 1.0, 0.0, written ? 1.0 : 0.0);
    written = true;
  }
  if (!written) cscale(X, k.nsa * k.nsb, 0.0, 0.0);
}

// V[c] (nha x nhb, real through mulmm_ccr_nt or complex through mulmm_cc_nt)
// = [V[c] +] back formula of X for every non-null V[c]. half: nha x nsb complex.
void back(const double* X, double* const V[4], bool add, Product outprod, const Coefficients& k, double* half) {
  bool written[4] = {add, add, add, add};
  for (int g = 0; g < 8; g += 2) {
    const int u = kBack[g].row, w = kBack[g].col;
    if (!V[kBack[g].c] && !V[kBack[g + 1].c]) continue;
    mulmm_cc_nn(k.U[u], X, half, k.nha, k.nsa, k.nsb, 1.0, 0.0, 0.0);
    for (int t = g; t < g + 2; ++t) {
      const SpinTerm& s = kBack[t];
      if (!V[s.c]) continue;
      outprod(half, k.Up[w], V[s.c], k.nha, k.nsb, k.nhb, s.re, s.im, written[s.c] ? 1.0 : 0.0);
      written[s.c] = true;
    }
  }
}

// Full spinor block <-> its four j-sub-blocks; dir != 0 takes them out of full.
void split(double* full, double* P, double* Q, double* R, double* S, int la, int lb, int dir) {
  const int nsa = 2 * (2 * la + 1), nsb = 2 * (2 * lb + 1);
  csubmat(full, P, nsa, nsb, kStoreFull, 0, 0, 2 * la, 2 * lb, dir);
  csubmat(full, Q, nsa, nsb, kStoreFull, 2 * la, 0, 2 * la + 2, 2 * lb, dir);
  csubmat(full, R, nsa, nsb, kStoreFull, 0, 2 * lb, 2 * la, 2 * lb + 2, dir);
  csubmat(full, S, nsa, nsb, kStoreFull, 2 * la, 2 * lb, 2 * la + 2, 2 * lb + 2, dir);
}

}  // namespace

void Snn_spinor(double* P, double* Q, double* R, double* S, double* V0, int la, int lb, int mode) {
  const Coefficients k = coefficients(la, lb);
  const int64_t hij = int64_t{k.nha} * k.nhb;
  double* full = arena_alloc<double>(2 * 6 * hij);
  double* half = full + 2 * 4 * hij;
  if (mode >= 1) {
    const double* V[4] = {V0, nullptr, nullptr, nullptr};
    forward(full, V, false, mulmm_rc_nn, k, half);
    split(full, P, Q, R, S, la, lb, 1);
  } else {
    split(full, P, Q, R, S, la, lb, 0);
    double* const V[4] = {V0, nullptr, nullptr, nullptr};
    back(full, V, false, mulmm_ccr_nt, k, half);
  }
  arena_free(full);
}

void Vnn_spinor(double* P, double* Q, double* R, double* S, double* V1, double* V2, double* V3, int la, int lb,
                int mode) {
  const Coefficients k = coefficients(la, lb);
  const int64_t hij = int64_t{k.nha} * k.nhb;
  double* full = arena_alloc<double>(2 * 6 * hij);
  double* half = full + 2 * 4 * hij;
  split(full, P, Q, R, S, la, lb, 0);
  if (mode >= 1) {
    const double* V[4] = {nullptr, V1, V2, V3};
    forward(full, V, true, mulmm_rc_nn, k, half);
    split(full, P, Q, R, S, la, lb, 1);
  } else {
    double* const V[4] = {nullptr, V1, V2, V3};
    back(full, V, false, mulmm_ccr_nt, k, half);
  }
  arena_free(full);
}

void Vij_spinor(double* X, const double* V0, const double* V1, const double* V2, const double* V3, int la, int lb,
                int count) {
  if (!X) return;
  const Coefficients k = coefficients(la, lb);
  const int64_t hij = int64_t{k.nha} * k.nhb;
  double* half = arena_alloc<double>(2 * 2 * hij);
  for (int64_t n = 0; n < count; ++n) {
    const int64_t o = n * hij;
    const double* V[4] = {V0 + o, V1 ? V1 + o : nullptr, V1 ? V2 + o : nullptr, V1 ? V3 + o : nullptr};
    forward(X + 2 * 4 * o, V, false, mulmm_rc_nn, k, half);
  }
  arena_free(half);
}

void Dij_spinor(const double* X, double* V0, double* V1, double* V2, double* V3, int la, int lb, int count) {
  if (!X) return;
  const Coefficients k = coefficients(la, lb);
  const int64_t hij = int64_t{k.nha} * k.nhb;
  double* half = arena_alloc<double>(2 * 2 * hij);
  for (int64_t n = 0; n < count; ++n) {
    const int64_t o = n * hij;
    double* const V[4] = {V0 + o, V1 ? V1 + o : nullptr, V1 ? V2 + o : nullptr, V1 ? V3 + o : nullptr};
    back(X + 2 * 4 * o, V, false, mulmm_ccr_nt, k, half);
  }
  arena_free(half);
}

void Vnij_spinor(double* X, const double* V0, const double* V1, const double* V2, const double* V3, int la, int lb,
                 int count) {
  const Coefficients k = coefficients(la, lb);
  const int hij = k.nha * k.nhb, sij = k.nsa * k.nsb;
  const int nc = V1 ? 4 : 1;
  const double* in[4] = {V0, V1, V2, V3};
  double* block = arena_alloc<double>(2 * 6 * int64_t{hij});
  double* half = block + 2 * int64_t{sij};
  double* rows = arena_alloc<double>(int64_t{nc} * hij);
  for (int n = 0; n < count; ++n) {
    const double* V[4] = {};
    for (int c = 0; c < nc; ++c) {
      V[c] = rows + int64_t{c} * hij;
      submat(const_cast<double*>(in[c]), rows + int64_t{c} * hij, count, hij, kStoreFull, n, 0, 1, hij, 1);
    }
    forward(block, V, false, mulmm_rc_nn, k, half);
    csubmat(X, block, count, sij, kStoreFull, n, 0, 1, sij, 0);
  }
  arena_free(rows);
  arena_free(block);
}

void Vkl_spinor(double* Y, const double* X0, const double* X1, const double* X2, const double* X3, int lc, int ld,
                int count) {
  const Coefficients k = coefficients(lc, ld);
  const int hkl = k.nha * k.nhb, skl = k.nsa * k.nsb;
  const int nc = X1 ? 4 : 1;
  const double* in[4] = {X0, X1, X2, X3};
  // Four complex rows, the spinor block and the half product.
  double* rows = arena_alloc<double>(2 * 11 * int64_t{hkl});
  double* block = rows + 2 * 4 * int64_t{hkl};
  double* half = block + 2 * int64_t{skl};
  const double* V[4] = {};
  for (int c = 0; c < nc; ++c) V[c] = rows + 2 * int64_t{c} * hkl;
  for (int n = 0; n < count; ++n) {
    for (int c = 0; c < nc; ++c)
      csubmat(const_cast<double*>(in[c]), rows + 2 * int64_t{c} * hkl, count, hkl, kStoreFull, n, 0, 1, hkl, 1);
    forward(block, V, false, mulmm_cc_nn, k, half);
    csubmat(Y, block, 2 * count, skl, kStoreFull, 2 * n, 0, 1, skl, 0);
    cconj(rows, nc * hkl);
    forward(block, V, false, mulmm_cc_nn, k, half);
    csubmat(Y, block, 2 * count, skl, kStoreFull, 2 * n + 1, 0, 1, skl, 0);
  }
  arena_free(rows);
}

void Dkl_spinor(const double* Y, double* W0, double* W1, double* W2, double* W3, int lc, int ld, int count) {
  const Coefficients k = coefficients(lc, ld);
  const int hkl = k.nha * k.nhb, skl = k.nsa * k.nsb;
  const int nc = W1 ? 4 : 1;
  double* out[4] = {W0, W1, W2, W3};
  // Spinor block, half product and the four complex result rows.
  double* block = arena_alloc<double>(2 * 12 * int64_t{hkl});
  double* half = block + 2 * int64_t{skl};
  double* rows = half + 2 * 2 * int64_t{hkl};
  double* G[4] = {};
  for (int c = 0; c < nc; ++c) G[c] = rows + 2 * int64_t{c} * hkl;
  double* Ym = const_cast<double*>(Y);
  for (int n = 0; n < count; ++n) {
    // conj(G(row 2n + 1)) first, then G(row 2n) added onto it.
    csubmat(Ym, block, 2 * count, skl, kStoreFull, 2 * n + 1, 0, 1, skl, 1);
    back(block, G, false, mulmm_cc_nt, k, half);
    cconj(rows, nc * hkl);
    csubmat(Ym, block, 2 * count, skl, kStoreFull, 2 * n, 0, 1, skl, 1);
    back(block, G, true, mulmm_cc_nt, k, half);
    for (int c = 0; c < nc; ++c) csubmat(out[c], G[c], count, hkl, kStoreFull, n, 0, 1, hkl, 0);
  }
  arena_free(block);
}

void Vnnnn_spinor(double* Y, const double* const V[4][4], int la, int lb, int lc, int ld) {
  const int64_t sij = int64_t{4} * (2 * la + 1) * (2 * lb + 1);
  const int hkl = (2 * lc + 1) * (2 * ld + 1);
  const int64_t size = 2 * sij * hkl;
  double* work = arena_alloc<double>(4 * size);
  const int nk = V[1][0] ? 4 : 1;
  double* w[4] = {};
  for (int q = 0; q < nk; ++q) {
    w[q] = work + q * size;
    Vij_spinor(w[q], V[q][0], V[q][1], V[q][2], V[q][3], la, lb, hkl);
  }
  Vkl_spinor(Y, w[0], w[1], w[2], w[3], lc, ld, static_cast<int>(sij));
  arena_free(work);
}

void Dnnnn_spinor(const double* Y, double* const V[4][4], int la, int lb, int lc, int ld) {
  const int64_t sij = int64_t{4} * (2 * la + 1) * (2 * lb + 1);
  const int hkl = (2 * lc + 1) * (2 * ld + 1);
  const int64_t size = 2 * sij * hkl;
  double* work = arena_alloc<double>(4 * size);
  const int nk = V[1][0] ? 4 : 1;
  double* w[4] = {};
  for (int q = 0; q < nk; ++q) w[q] = work + q * size;
  Dkl_spinor(Y, w[0], w[1], w[2], w[3], lc, ld, static_cast<int>(sij));
  for (int q = 0; q < nk; ++q) Dij_spinor(w[q], V[q][0], V[q][1], V[q][2], V[q][3], la, lb, hkl);
  arena_free(work);
}

}  // namespace qv
