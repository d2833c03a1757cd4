// The second-order correction of rotated, re-canonicalised orbitals. The
// gradient with respect to T follows the chain C0 -> C1 = C0 U -> C = C1 R
// (R the block coefficients that make each space canonical, held fixed: E2
// is invariant under rotations within the spaces): the gradient with respect to U is C0' W R', that
// with respect to k adds the second-order term of U, and the rotation
// antisymmetrises it. The second derivative at T = 0 is the rotation-space
// gradient of the change of W plus the second-order rotation terms of W.
//
// Tests: tests/models/qm/single_process/rotated_second_order_test.cpp (the
// gradient against central differences of E2 at zero and at random
// amplitudes, the second derivative against central differences of the
// gradient, with and without open orbitals).
#include "models/qm/single_process/rotated_second_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "models/qm/single_process/fock_diagonal_rotations.hpp"
#include "models/qm/single_process/second_order_vo.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

struct Blocks {
  int nc, ns, nv, L;
  int osc, ovc, ovs;
  Blocks(int c, int s, int n) : nc(c), ns(s), nv(n - c - s) {
    osc = 0, ovc = nc * ns, ovs = ovc + nc * nv, L = ovs + ns * nv;
  }
  // f(lower orbital, upper orbital, index in the vector) over every element.
  template <class Fn>
  void each(Fn f) const {
    for (int i = 0; i < nc; ++i)
      for (int t = 0; t < ns; ++t) f(i, nc + t, osc + i * ns + t);
    for (int i = 0; i < nc; ++i)
      for (int a = 0; a < nv; ++a) f(i, nc + ns + a, ovc + i * nv + a);
    for (int t = 0; t < ns; ++t)
      for (int a = 0; a < nv; ++a) f(nc + t, nc + ns + a, ovs + t * nv + a);
  }
};

// c = a b (n x n by columns).
void mm(double* c, const double* a, const double* b, int n) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += a[i + int64_t{k} * n] * b[k + int64_t{j} * n];
      c[i + int64_t{j} * n] = s;
    }
}

// k and U = 1 + k + k^2/2 (n x n by columns), C1 = C0 U.
void rotation(Vec& k, Vec& U, Vec& C1, const double* C0, const double* T, const Blocks& b, int n) {
  const int64_t nn = int64_t{n} * n;
  k.assign(nn, 0.0), U.assign(nn, 0.0), C1.assign(nn, 0.0);
  b.each([&](int l, int u, int x) { k[u + int64_t{l} * n] = T[x], k[l + int64_t{u} * n] = -T[x]; });
  mm(U.data(), k.data(), k.data(), n);
  for (int64_t e = 0; e < nn; ++e) U[e] = 0.5 * U[e] + k[e];
  for (int i = 0; i < n; ++i) U[i + int64_t{i} * n] += 1.0;
  mm(C1.data(), C0, U.data(), n);
}

double sandwich(const double* x, const double* F, const double* y, int n) {
  double s = 0.0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) s += x[r] * F[packed_index(r, c)] * y[c];
  return s;
}

}  // namespace

void qm_CeT2osv_1p(double* e, double* C, const double* C0, const double* F, const double* T, int nc, int ns, int n) {
  if (!C) {
    for (int p = 0; p < n; ++p) e[p] = sandwich(C0 + int64_t{p} * n, F, C0 + int64_t{p} * n, n);
    return;
  }
  const Blocks b(nc, ns, n);
  Vec k, U, C1;
  rotation(k, U, C1, C0, T, b, n);
  const int first[3] = {0, nc, nc + ns}, size[3] = {nc, ns, b.nv};
  for (int sp = 0; sp < 3; ++sp) {
    const int m = size[sp], f = first[sp];
    if (m == 0) continue;
    Vec Fs(packed_size(m)), V(int64_t{m} * m, 0.0), ev(m);
    for (int p = 0; p < m; ++p)
      for (int q = 0; q <= p; ++q)
        Fs[packed_size(p) + q] = sandwich(&C1[int64_t{f + p} * n], F, &C1[int64_t{f + q} * n], n);
    jacdiag(Fs.data(), V.data(), ev.data(), m, 0);
    ordev(V.data(), ev.data(), m, m, 1);
    for (int q = 0; q < m; ++q) {
      double* c = C + int64_t{f + q} * n;
      std::fill_n(c, n, 0.0);
      for (int p = 0; p < m; ++p)
        for (int i = 0; i < n; ++i) c[i] += C1[int64_t{f + p} * n + i] * V[p + int64_t{q} * m];
      e[f + q] = ev[q];
    }
  }
}

void qm_CeG2osv_1p(double* g, const double* W, const double* C, const double* C0, const double* T, int nc, int ns,
                   int n) {
  const Blocks b(nc, ns, n);
  const int64_t nn = int64_t{n} * n;
  Vec k, U, C1, W1(nn, 0.0), M(nn), K(nn);
  rotation(k, U, C1, C0, T, b, n);
  // W1 = W R' per space, R the coefficients of C_S in C1_S (C_S = C1_S R):
  // the gradient with respect to C1. The second-order U leaves C1 orthonormal
  // only to second order in T, so R solves (C1_S' C1_S) R = C1_S' C_S
  // (C1_S' C_S alone would be exact at T = 0 only).
  const int first[3] = {0, nc, nc + ns}, size[3] = {nc, ns, b.nv};
  for (int sp = 0; sp < 3; ++sp) {
    const int m = size[sp], f = first[sp];
    if (m == 0) continue;
    Vec S(int64_t{m} * m), R(int64_t{m} * m);
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) {
        S[p + int64_t{q} * m] = dotseq(&C1[int64_t{f + p} * n], &C1[int64_t{f + q} * n], n);
        R[p + int64_t{q} * m] = dotseq(&C1[int64_t{f + p} * n], C + int64_t{f + q} * n, n);
      }
    // Cholesky S = L L', then L L' R = B column by column.
    for (int j = 0; j < m; ++j) {
      double d = S[j + int64_t{j} * m];
      for (int k = 0; k < j; ++k) d -= S[j + int64_t{k} * m] * S[j + int64_t{k} * m];
      d = std::sqrt(d);
      S[j + int64_t{j} * m] = d;
      for (int i = j + 1; i < m; ++i) {
        double x = S[i + int64_t{j} * m];
        for (int k = 0; k < j; ++k) x -= S[i + int64_t{k} * m] * S[j + int64_t{k} * m];
        S[i + int64_t{j} * m] = x / d;
      }
    }
    for (int q = 0; q < m; ++q) {
      double* r = &R[int64_t{q} * m];
      for (int i = 0; i < m; ++i) {
        for (int k = 0; k < i; ++k) r[i] -= S[i + int64_t{k} * m] * r[k];
        r[i] /= S[i + int64_t{i} * m];
      }
      for (int i = m - 1; i >= 0; --i) {
        for (int k = i + 1; k < m; ++k) r[i] -= S[k + int64_t{i} * m] * r[k];
        r[i] /= S[i + int64_t{i} * m];
      }
    }
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) {
        const double r = R[p + int64_t{q} * m];
        for (int i = 0; i < n; ++i) W1[int64_t{f + p} * n + i] += W[int64_t{f + q} * n + i] * r;
      }
  }
  // M = C0' W1 (the gradient with respect to U), K = M + (k'M + M k')/2, K - K'.
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) {
      double s = 0.0;
      for (int i = 0; i < n; ++i) s += C0[int64_t{p} * n + i] * W1[int64_t{q} * n + i];
      M[p + int64_t{q} * n] = s;
    }
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) {
      double s = M[p + int64_t{q} * n];
      for (int r = 0; r < n; ++r)
        s += 0.5 * (k[r + int64_t{p} * n] * M[r + int64_t{q} * n] + M[p + int64_t{r} * n] * k[q + int64_t{r} * n]);
      K[p + int64_t{q} * n] = s;
    }
  b.each([&](int l, int u, int x) { g[x] = K[u + int64_t{l} * n] - K[l + int64_t{u} * n]; });
}

void qm_E2voT2_1p(double* E2, double* g, const double* T, const double* Fc, const double* Fs, const double* G,
                  const double* C0, int nc, int ns, int n) {
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  Vec e(n), C(nn), P1(np, 0.0), P1s(np, 0.0), P2(np, 0.0), W(nn, 0.0);
  qm_CeT2osv_1p(e.data(), C.data(), C0, G, T, nc, ns, n);
  qm_E2vo_1p(E2, P1.data(), P1s.data(), P2.data(), W.data(), Fc, Fs, G, C.data(), e.data(), nc, ns, n, 1);
  for (double& w : W) w *= 2.0;
  qm_CeG2osv_1p(g, W.data(), C.data(), C0, T, nc, ns, n);
}

void qm_E2voX0_1p(double* H, const double* X, const double* Fc, const double* Fs, const double* G, const double* C0,
                  int nc, int ns, int n) {
  const Blocks b(nc, ns, n);
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  const int na = nc + ns, nb = nc;
  Vec e(n), P1(np, 0.0), P1s(np, 0.0), P2(np, 0.0), W(nn, 0.0), Cx(nn, 0.0);
  Vec P1x(np, 0.0), P1sx(np, 0.0), P2x(np, 0.0), Wx(nn, 0.0), zero(np, 0.0);
  double E2 = 0.0;
  qm_CeT2osv_1p(e.data(), nullptr, C0, G, nullptr, nc, ns, n);
  qm_E2vo_1p(&E2, P1.data(), P1s.data(), P2.data(), W.data(), Fc, Fs, G, C0, e.data(), nc, ns, n, 1);
  qm_DCx_1p(nullptr, nullptr, Cx.data(), X, C0, na, nb, n, 1);
  qm_E2vox_1p(P1x.data(), P1sx.data(), P2x.data(), Wx.data(), zero.data(), zero.data(), zero.data(), Cx.data(), Fc, Fs,
              G, C0, e.data(), nc, ns, n, 1, 1);
  std::fill_n(H, b.L, 0.0);
  qm_FYx_1p(H, nullptr, nullptr, Wx.data(), C0, na, nb, n, 1);
  qm_FYxx_1p(H, X, nullptr, nullptr, W.data(), C0, na, nb, n, 1, 1);
  for (int x = 0; x < b.L; ++x) H[x] *= 2.0;
}

void qm_E2voT2_test1_1p(const double* Fc, const double* Fs, const double* G, const double* C0, int nc, int ns,
                        double s, int n) {
  const Blocks b(nc, ns, n);
  const double h = 0x1p-16;
  Vec T(b.L, 0.0), g(b.L), gw(b.L);
  if (s > 0) {
    std::mt19937 r(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& t : T) t = s * u(r);
  }
  double E2 = 0.0, Ep = 0.0, Em = 0.0;
  qm_E2voT2_1p(&E2, g.data(), T.data(), Fc, Fs, G, C0, nc, ns, n);
  for (int k = 0; k < b.L; ++k) {
    const double t = T[k];
    T[k] = t + h;
    qm_E2voT2_1p(&Ep, gw.data(), T.data(), Fc, Fs, G, C0, nc, ns, n);
    T[k] = t - h;
    qm_E2voT2_1p(&Em, gw.data(), T.data(), Fc, Fs, G, C0, nc, ns, n);
    T[k] = t;
    std::printf("G(%4d) = %13.10lf (%13.10lf)\n", k + 1, g[k], g[k] - (Ep - Em) * 0x1p15);
  }
}

void qm_E2voT2_test2_1p(const double* Fc, const double* Fs, const double* G, const double* C0, int nc, int ns, int n) {
  const Blocks b(nc, ns, n);
  const double h = 0x1p-16;
  Vec X(b.L), Ha(b.L), T(b.L), gp(b.L), gm(b.L), rows(3 * int64_t{b.L});
  double E2 = 0.0;
  for (int k = 0; k < b.L; ++k) {
    std::fill(X.begin(), X.end(), 0.0);
    X[k] = 1.0;
    qm_E2voX0_1p(Ha.data(), X.data(), Fc, Fs, G, C0, nc, ns, n);
    std::fill(T.begin(), T.end(), 0.0);
    T[k] = h;
    qm_E2voT2_1p(&E2, gp.data(), T.data(), Fc, Fs, G, C0, nc, ns, n);
    T[k] = -h;
    qm_E2voT2_1p(&E2, gm.data(), T.data(), Fc, Fs, G, C0, nc, ns, n);
    double big = 0.0;
    for (int x = 0; x < b.L; ++x) {
      const double num = (gp[x] - gm[x]) * 0x1p15;
      rows[x * 3] = Ha[x], rows[x * 3 + 1] = num, rows[x * 3 + 2] = Ha[x] - num;
      big = std::max(big, std::fabs(Ha[x] - num));
    }
    std::printf("max=%5.0e\n", big);
    prmat(rows.data(), 3, b.L, 6);
  }
}

}  // namespace qv
