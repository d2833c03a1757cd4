// Orbital-response kernels in the rotation layout (rotation_response.hpp).
// Tests: tests/scf/hartree_fock/correlation_potential_test.cpp.
#include "scf/kernels/rotation_response.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/block_products.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

using hf::at;
using hf::drop;
using hf::get;
using hf::master_block;
using hf::mm;
using hf::put;

constexpr int F = kStoreFull, Tr = kStoreTransposed, P = kStorePacked;

// D = C W^T + W C^T (packed) for C, W of n x k.
void symmetric(double* D, const double* C, const double* W, int n, int k) {
  mm(C, F, W, Tr, D, n, k, n, 1.0, 0.0, P);
  // The factor 1.0 adds W C^T to the C W^T stored by the call above. Neither product is symmetric
  // alone, so a packed triangle of just one would not describe D.
  mm(W, F, C, Tr, D, n, k, n, 1.0, 1.0, P);
}

// Dense block (rows r0.., columns c0..) of a packed symmetric matrix.
void block(double* B, const double* A, int r0, int rows, int c0, int cols, double x = 1.0) {
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) {
      const int a = r0 + i, b = c0 + j;
      // The lower triangle is stored row by row, so an element above the diagonal is read from its
      // mirror: a = 1, b = 2 gives packed_size(2) + 1 = 4, the place of (2, 1).
      B[i + int64_t{rows} * j] = x * A[a >= b ? packed_size(a) + b : packed_size(b) + a];
    }
}

// C (r x c) += alpha op(A) op(B) on the master alone.
void gemm(const double* A, bool ta, const double* B, bool tb, double* C, int r, int k, int c, double alpha) {
  // Adds to C without clearing it, so several terms can be summed into one block. A transposed A
  // is stored k x r and a transposed B c x k. C must not overlap A or B.
  for (int j = 0; j < c; ++j)
    for (int i = 0; i < r; ++i) {
      double s = 0.0;
      for (int l = 0; l < k; ++l) s += (ta ? A[l + int64_t{k} * i] : A[i + int64_t{r} * l]) *
                                       (tb ? B[j + int64_t{c} * l] : B[l + int64_t{k} * j]);
      C[i + int64_t{r} * j] += alpha * s;
    }
}

}  // namespace

void scfXnn(const char* X, const char* Ca, const char* Cb, const char* D1a, const char* D1b, int n, int o, int m,
            int na, int nb, int r) {
  const int64_t nm = int64_t{n} * m, np = packed_size(n), R = rotation_count(m, na, nb, r);
  const int nv = m - na;
  double* x = master_block(R + nm + 2 * nm + np);
  double* C = at(x, R);
  double* W = at(C, nm);  // n x m work, two of them
  double* W2 = at(W, nm);
  double* D = at(W2, nm);
  if (master) {
    get(X, 0, x, R);
    get(Ca, int64_t{o} * n, C, nm);
  }
  auto cols = [&](int first) { return at(C, int64_t{first} * n); };
  // Closed shell and unrestricted share the alpha step: X starts with an nv x na block, and W =
  // C_virt X is the first-order change of the occupied orbitals.
  if (r == 0 || na == nb) {
    mm(cols(na), F, x, F, W, n, nv, na, 1.0, 0.0);
    symmetric(D, cols(0), W, n, na);
    if (master) put(D1a, 0, D, np);
    if (r == 0) {
      // The beta orbitals replace the alpha ones in C, so this read has to follow the alpha
      // density. The beta block of X starts after the na nv alpha elements.
      if (master) get(Cb, int64_t{o} * n, C, nm);
      mm(cols(nb), F, at(x, int64_t{na} * nv), F, W, n, m - nb, nb, 1.0, 0.0);
      symmetric(D, cols(0), W, n, nb);
      if (master) put(D1b, 0, D, np);
    }
  } else {
    const int ns = na - nb;
    const double* xoc = x;
    // X holds open x closed, virtual x closed, then virtual x open. With m = 5, na = 3, nb = 1
    // these take 2 + 2 + 4 = 8 elements, equal to rotation_count. The same order is used by scfGvo
    // and scfYvo.
    double* xvc = at(x, int64_t{ns} * nb);
    const double* xvo = at(xvc, int64_t{nv} * nb);
    // dC_closed = C_open X_oc + C_virt X_vc / 2; dC_open = -C_closed X_oc^T + C_virt X_vo'.
    mm(cols(nb), F, xoc, F, W, n, ns, nb, 1.0, 0.0);
    mm(cols(na), F, xvc, F, W, n, nv, nb, 0.5, 1.0);
    mm(cols(0), F, xoc, Tr, W2, n, nb, ns, -1.0, 0.0);
    mm(cols(na), F, xvo, F, W2, n, nv, ns, 1.0, 1.0);
    // Only the closed orbitals are occupied in beta, so W alone gives D1b. D is kept after the
    // write because the alpha density is built on top of it.
    symmetric(D, cols(0), W, n, nb);
    if (master) put(D1b, 0, D, np);
    // Adds the open-shell part, W2 C_open^T and its transpose, to the closed part still in D. The
    // X_oc terms of the two parts cancel, since mixing closed and open orbitals leaves the alpha
    // density unchanged to first order.
    mm(cols(nb), F, W2, Tr, D, n, ns, n, 1.0, 1.0, P);
    mm(W2, F, cols(nb), Tr, D, n, ns, n, 1.0, 1.0, P);
    if (master) put(D1a, 0, D, np);
  }
  drop(x);
}

void scfYnn(const char* Y, const char* Ca, const char* Cb, const char* F1a, const char* F1b, int n, int o, int m,
            int na, int nb, int r) {
  double unused = 0.0;
  // scfGvo is linear in the Fock matrices, so first-order matrices give the first-order blocks. It
  // overwrites the first R doubles of Y, so scfYvo, which adds to Y, has to run afterwards. The
  // largest element it reports is discarded.
  scfGvo(Y, F1a, F1b, Ca, Cb, &unused, n, o, m, na, nb, r);
}

void scfYvo(const char* Y, const char* X, const char* ea, const char* eb, const char* FA, const char* FB, int o, int m,
            int na, int nb, int r) {
  if (!master) return;
  const int64_t R = rotation_count(m, na, nb, r);
  const int nv = m - na;
  if (r == 0 || na == nb) {
    double* y = arena_alloc<double>(2 * R + 2 * int64_t{m} + 1);
    double* x = y + R;
    double* e = x + R;
    double* f = e + m;
    get(Y, 0, y, R);
    get(X, 0, x, R);
    get(ea, o, e, m);
    // t runs through both spins without a reset, with the virtual index fastest as in the stored
    // blocks. For e[i] = -0.5, e[a] = 0.3 and x = 0.1, y grows by 0.08.
    int64_t t = 0;
    for (int i = 0; i < na; ++i)
      for (int a = na; a < m; ++a, ++t) y[t] += (e[a] - e[i]) * x[t];
    if (r == 0) {
      get(eb, o, f, m);
      for (int i = 0; i < nb; ++i)
        for (int a = nb; a < m; ++a, ++t) y[t] += (f[a] - f[i]) * x[t];
    }
    put(Y, 0, y, R);
    arena_free(y);
    return;
  }
  const int ns = na - nb;
  const int64_t mp = packed_size(m);
  const int64_t cc = int64_t{nb} * nb, oo = int64_t{ns} * ns, vv = int64_t{nv} * nv;
  const int64_t oc = int64_t{ns} * nb, vc = int64_t{nv} * nb, vo = int64_t{nv} * ns;
  // One allocation holds everything, and freeing fa releases it all. After Ev, oc + vo + vc
  // elements remain for tmp, enough for each of its three uses in turn.
  double* fa = arena_alloc<double>(2 * mp + 2 * R + 2 * (cc + oo + vv) + 2 * (oc + vo) + 2 * vc + 1);
  double* fb = fa + mp;
  double* y = fb + mp;
  double* x = y + R;
  double* FAcc = x + R;
  double* FBcc = FAcc + cc;
  double* FAoo = FBcc + cc;
  double* FBoo = FAoo + oo;
  double* FAvv = FBoo + oo;
  double* FBvv = FAvv + vv;
  double* Pm = FBvv + vv;  // FAoc + FBoc / 2
  double* Q = Pm + oc;     // FBvo + FAvo / 2
  double* Ev = Q + vo;     // (FA - FB)vc / 2
  double* tmp = Ev + vc;   // vo then oc work
  get(FA, 0, fa, mp);
  get(FB, 0, fb, mp);
  get(Y, 0, y, R);
  get(X, 0, x, R);
  // FAcc becomes the spin mean, while FBcc stays unscaled because the open x closed block needs
  // the pure beta matrix.
  block(FAcc, fa, 0, nb, 0, nb, 0.5);  // Fcc = (FA + FB)cc / 2
  block(FBcc, fb, 0, nb, 0, nb);
  for (int64_t t = 0; t < cc; ++t) FAcc[t] += 0.5 * FBcc[t];
  block(FAoo, fa, nb, ns, nb, ns);
  block(FBoo, fb, nb, ns, nb, ns);
  block(FAvv, fa, na, nv, na, nv);
  // Here the mean goes into FBvv and FAvv stays pure alpha for the virtual x open block, the
  // reverse of the closed case.
  block(FBvv, fb, na, nv, na, nv, 0.5);  // Fvv = (FA + FB)vv / 2
  for (int64_t t = 0; t < vv; ++t) FBvv[t] += 0.5 * FAvv[t];
  block(Pm, fa, nb, ns, 0, nb);
  block(tmp, fb, nb, ns, 0, nb, 0.5);
  for (int64_t t = 0; t < oc; ++t) Pm[t] += tmp[t];
  block(Q, fb, na, nv, nb, ns);
  block(tmp, fa, na, nv, nb, ns, 0.5);
  for (int64_t t = 0; t < vo; ++t) Q[t] += tmp[t];
  block(Ev, fa, na, nv, 0, nb, 0.5);
  block(tmp, fb, na, nv, 0, nb, -0.5);
  for (int64_t t = 0; t < vc; ++t) Ev[t] += tmp[t];
  const double* Fcc = FAcc;
  const double* Fvv = FBvv;
  const double* xoc = x;
  const double* xvc = x + oc;
  const double* xvo = xvc + vc;
  double* yoc = y;
  double* yvc = y + oc;
  double* yvo = yvc + vc;
  // FBcc still holds the beta closed block.
  gemm(FBoo, false, xoc, false, yoc, ns, ns, nb, 1.0);
  gemm(xoc, false, FBcc, false, yoc, ns, nb, nb, -1.0);
  // The couplings between blocks come in pairs that keep the map from X to Y symmetric: Q here and
  // in yvc with 0.5, Ev here and in yvo with -1, Pm in yvc and yvo with -0.5. A factor changed in
  // one must be changed in its partner.
  gemm(Q, true, xvc, false, yoc, ns, nv, nb, 0.5);
  gemm(xvo, true, Ev, false, yoc, ns, nv, nb, -1.0);
  // The 0.5 matches the halved X_vc in scfXnn.
  gemm(Fvv, false, xvc, false, yvc, nv, nv, nb, 0.5);
  gemm(xvc, false, Fcc, false, yvc, nv, nb, nb, -0.5);
  gemm(xvo, false, Pm, false, yvc, nv, ns, nb, -0.5);
  gemm(Q, false, xoc, false, yvc, nv, ns, nb, 0.5);
  gemm(FAvv, false, xvo, false, yvo, nv, nv, ns, 1.0);
  gemm(xvo, false, FAoo, false, yvo, nv, ns, ns, -1.0);
  gemm(xvc, false, Pm, true, yvo, nv, nb, ns, -0.5);
  gemm(Ev, false, xoc, true, yvo, nv, nb, ns, -1.0);
  put(Y, 0, y, R);
  arena_free(fa);
}

}  // namespace qv
