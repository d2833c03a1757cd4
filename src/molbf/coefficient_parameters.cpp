// Coefficient parameters.
//
// A block's mixing is A = K - K^T with the parameters placed in K; a step
// turns the block by Gram-Schmidt of 1 + A + A^2/2, an orthogonal matrix
// equal to exp(A) to second order. With G_j = dE/d(function j) and the
// energy independent of the row-side functions of blocks X1 and X3, the
// gradient of an entry (p, q) is C_(row p) . G_(col q), and for X2 (both
// sides enter) C_(c+p) . G_q - G_(c+p) . C_q. The curvature of the A^2/2
// term: with M = C^T G over the core and occupied columns,
// S = -(A M^T + M^T A) / 2, antisymmetrised, read at the parameter places.
// Tested in tests/molbf/coefficient_parameters_test.cpp against differences
// of a quadratic energy of the blocks.
#include "molbf/coefficient_parameters.hpp"

#include <cmath>
#include <vector>

#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// One parameter block: row-side functions r0 .. r0+nr-1 against column-side
// c0 .. c0+nc-1.
struct Range {
  int r0, nr, c0, nc;
};

// The blocks of (row, l) in parameter order.
int ranges(Range* out, int n, int c, int o, int v, int mode) {
  if (mode >= 2) {
    out[0] = {c + o + v, n - c - o - v, c + o, v};
    return 1;
  }
  out[0] = {c + o, n - c - o, 0, c + o};
  if (mode == 1) {
    out[1] = {c, o, 0, c};
    return 2;
  }
  return 1;
}

template <class Fn>
void each_block(const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* const* v,
                const int32_t* L, int count, int mode, Fn f) {
  int64_t k = 0;
  for (int r = 0; r < count; ++r) {
    if (L[r] < 0) continue;
    for (int l = 0; l <= L[r]; ++l) {
      Range b[2];
      const int nb = ranges(b, n[r][l], c[r][l], o[r][l], v != nullptr ? v[r][l] : 0, mode);
      for (int i = 0; i < nb; ++i) {
        if (b[i].nr <= 0 || b[i].nc <= 0) continue;
        f(r, l, b[i], k, i);
        k += int64_t{b[i].nr} * b[i].nc;
      }
    }
  }
}

using Dense = std::vector<double>;  // n x n, (i, j) at i + n j

// A = K - K^T of (row, l) from the parameters x.
Dense mixing(const double* x, int n, const int32_t* const* nn, const int32_t* const* c, const int32_t* const* o,
             const int32_t* const* v, const int32_t* L, int count, int mode, int row, int l) {
  Dense A(static_cast<size_t>(n) * n, 0.0);
  each_block(nn, c, o, v, L, count, mode, [&](int r, int ll, const Range& b, int64_t k, int) {
    if (r != row || ll != l) return;
    for (int q = 0; q < b.nc; ++q)
      for (int p = 0; p < b.nr; ++p) {
        const double t = x[k + p + int64_t{b.nr} * q];
        A[(b.r0 + p) + size_t{1} * n * (b.c0 + q)] += t;
        A[(b.c0 + q) + size_t{1} * n * (b.r0 + p)] -= t;
      }
  });
  return A;
}

Dense mul(const Dense& A, const Dense& B, int n) {
  Dense C(static_cast<size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) C[i + size_t{1} * n * j] += A[i + size_t{1} * n * k] * B[k + size_t{1} * n * j];
  return C;
}

}  // namespace

int64_t mbf_nx(int32_t* map, const int32_t* const* n, const int32_t* const* c, const int32_t* const* o,
               const int32_t* const* v, const int32_t* L, int count, int mode) {
  if (o == nullptr || count <= 0) return 0;
  int64_t total = 0;
  each_block(n, c, o, v, L, count, mode, [&](int r, int, const Range& b, int64_t k, int) {
    const int64_t size = int64_t{b.nr} * b.nc;
    if (map != nullptr)
      for (int64_t i = 0; i < size; ++i) map[k + i] = r;
    total = k + size;
  });
  return total;
}

void mbf_clx(const double* x, double** const* Cout, double** const* Cin, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* L, int count,
             int mode, int kind) {
  if (o == nullptr || count <= 0) return;
  for (int r = 0; r < count; ++r) {
    if (L[r] < 0) continue;
    for (int l = 0; l <= L[r]; ++l) {
      const int nl = n[r][l];
      if (nl <= 0) continue;
      const Dense A = mixing(x, nl, n, c, o, v, L, count, mode, r, l);
      Dense U(A);
      if (kind >= 0)
        for (int i = 0; i < nl; ++i) U[i + size_t{1} * nl * i] += 1.0;
      if (kind > 0) {
        const Dense A2 = mul(A, A, nl);
        for (size_t i = 0; i < U.size(); ++i) U[i] += 0.5 * A2[i];
        // Gram-Schmidt of the columns in order.
        for (int j = 0; j < nl; ++j) {
          double* u = U.data() + int64_t{nl} * j;
          for (int q = 0; q < j; ++q) add(u, U.data() + int64_t{nl} * q, nl, -dot(u, U.data() + int64_t{nl} * q, nl));
          scale(u, nl, 1.0 / std::sqrt(dot(u, u, nl)));
        }
      }
      Dense out(static_cast<size_t>(nl) * nl, 0.0);
      const double* in = Cin[r][l];
      for (int j = 0; j < nl; ++j)
        for (int i = 0; i < nl; ++i) {
          const double u = U[i + size_t{1} * nl * j];
          if (u != 0.0) add(out.data() + int64_t{nl} * j, in + int64_t{nl} * i, nl, u);
        }
      copy(Cout[r][l], out.data(), int64_t{nl} * nl);
    }
  }
}

void mbf_clg(double* g, double** const* G, double** const* C, const int32_t* const* n, const int32_t* const* c,
             const int32_t* const* o, const int32_t* const* v, const int32_t* L, int count, int mode) {
  if (o == nullptr || count <= 0) return;
  each_block(n, c, o, v, L, count, mode, [&](int r, int l, const Range& b, int64_t k, int which) {
    const int nl = n[r][l];
    const double* Cb = C[r][l];
    const double* Gb = G[r][l];
    const bool both = mode == 1 && which == 1;  // X2
    for (int q = 0; q < b.nc; ++q)
      for (int p = 0; p < b.nr; ++p) {
        const int64_t rp = int64_t{nl} * (b.r0 + p), cq = int64_t{nl} * (b.c0 + q);
        double t = dot(Cb + rp, Gb + cq, nl);
        if (both) t -= dot(Gb + rp, Cb + cq, nl);
        g[k + p + int64_t{b.nr} * q] += t;
      }
  });
}

void mbf_cly(double* y, double* x, double** const* G, double** const* C, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* L, int count,
             int mode) {
  if (o == nullptr || count <= 0 || mode >= 2) return;
  // The mixings first: x is overwritten block by block below.
  std::vector<std::vector<Dense>> S(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) {
    if (L[r] < 0) continue;
    S[r].resize(static_cast<size_t>(L[r]) + 1);
    for (int l = 0; l <= L[r]; ++l) {
      const int nl = n[r][l], m = c[r][l] + o[r][l];
      if (nl <= 0) continue;
      const Dense A = mixing(x, nl, n, c, o, v, L, count, mode, r, l);
      Dense M(static_cast<size_t>(nl) * nl, 0.0);  // M(i, j) = C_i . G_j, j < c + o
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < nl; ++i)
          M[i + size_t{1} * nl * j] = dot(C[r][l] + int64_t{nl} * i, G[r][l] + int64_t{nl} * j, nl);
      Dense Mt(M.size());
      for (int j = 0; j < nl; ++j)
        for (int i = 0; i < nl; ++i) Mt[i + size_t{1} * nl * j] = M[j + size_t{1} * nl * i];
      const Dense P = mul(A, Mt, nl), Q = mul(Mt, A, nl);
      Dense T(M.size());
      for (size_t i = 0; i < T.size(); ++i) T[i] = -0.5 * (P[i] + Q[i]);
      Dense W(M.size());
      for (int j = 0; j < nl; ++j)
        for (int i = 0; i < nl; ++i) W[i + size_t{1} * nl * j] = T[i + size_t{1} * nl * j] - T[j + size_t{1} * nl * i];
      S[r][l] = std::move(W);
    }
  }
  each_block(n, c, o, v, L, count, mode, [&](int r, int l, const Range& b, int64_t k, int) {
    const int nl = n[r][l];
    const Dense& W = S[r][l];
    for (int q = 0; q < b.nc; ++q)
      for (int p = 0; p < b.nr; ++p) {
        const double t = W[(b.r0 + p) + size_t{1} * nl * (b.c0 + q)];
        x[k + p + int64_t{b.nr} * q] = t;
        y[k + p + int64_t{b.nr} * q] += t;
      }
  });
}

int64_t mbf_n0x(int32_t* map, const int32_t* const* n, const int32_t* L, const int32_t* on, int count) {
  int64_t k = 0;
  for (int r = 0; r < count; ++r) {
    if (on[r] <= 0 || L[r] < 0 || n[r][0] < 2) continue;
    for (int i = 1; i < n[r][0]; ++i, ++k)
      if (map != nullptr) map[k] = r;
  }
  return k;
}

void mbf_c0x(const double* x, double* const* C0out, double* const* C0in, const int32_t* const* n, const int32_t* L,
             const int32_t* on, int count, int mode) {
  int64_t k = 0;
  for (int r = 0; r < count; ++r) {
    if (on[r] <= 0 || L[r] < 0 || n[r][0] < 2) continue;
    const int b = n[r][0];
    if (C0out[r] != C0in[r]) clear(C0out[r], int64_t{b} * b, 0.0);
    if (x != nullptr) {
      if (mode < 0) clear(C0out[r], b, 0.0);
      for (int i = 1; i < b; ++i) add(C0out[r], C0in[r] + int64_t{b} * i, b, x[k + i - 1]);
    }
    k += b - 1;
  }
}

void mbf_c0g(double* g, double* const* G0, double* const* C0, const int32_t* const* n, const int32_t* L,
             const int32_t* on, int count) {
  int64_t k = 0;
  for (int r = 0; r < count; ++r) {
    if (on[r] <= 0 || L[r] < 0 || n[r][0] < 2) continue;
    const int b = n[r][0];
    for (int i = 1; i < b; ++i) g[k + i - 1] += dot(C0[r] + int64_t{b} * i, G0[r], b);
    k += b - 1;
  }
}

}  // namespace qv
