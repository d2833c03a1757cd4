// Transforms and group products on stored atom-pair blocks. A stored block
// M_ik (row by row) is used in place: element (a, b) of the logical block
// at a n_k + b. An off-diagonal entry supplies the whole contribution of
// its unordered pair, so the transforms' gradient weighs it twice and the
// group products take every partner hybrid of the other atom; on the
// diagonal entry the products take the hybrid pairs as their
// single-process twins do.
//
// Tests: tests/models/qm/hybrid/distributed_products_test.cpp (the
// single-process twins on the full lower-triangle pattern, a pattern of
// mixed row orientation, the owner test) and
// hybrid_distributed_mpi_test.cpp (sums over 1, 2 and 4 processes).
#include "models/qm/hybrid/distributed_products.hpp"

#include <algorithm>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int size(const int32_t* off, int i) { return off[i + 1] - off[i]; }

int largest(const int32_t* off, int n) {
  int m = 1;
  for (int i = 0; i < n; ++i) m = std::max(m, size(off, i));
  return m;
}

// t = M' x (t over the n_k columns of the n_i x n_k row-major M).
void mtv(double* t, const double* M, const double* x, int ni, int nk) {
  std::fill_n(t, nk, 0.0);
  for (int a = 0; a < ni; ++a)
    for (int b = 0; b < nk; ++b) t[b] += M[a * nk + b] * x[a];
}

// t = M x (t over the n_i rows).
void mv(double* t, const double* M, const double* x, int ni, int nk) {
  for (int a = 0; a < ni; ++a) {
    double s = 0.0;
    for (int b = 0; b < nk; ++b) s += M[a * nk + b] * x[b];
    t[a] = s;
  }
}

// The walk of the group products: f(i, j, e, k, partners) for every stored
// entry (i, j), hybrid k of atom i with test(group of k) true and at least
// one partner, partners the hybrids l of atom j in k's group (l <= k on
// the diagonal when lower).
template <class F>
void walk(const int32_t* offsets, const int32_t* map, const int32_t* cols, const int32_t* rows, int N, bool lower,
          const int32_t* owner, F f) {
  std::vector<int> partners;
  for (int i = 0; i < N; ++i)
    for (int e = rows[i]; e < rows[i + 1]; ++e) {
      const int j = cols[e];
      for (int k = offsets[i]; k < offsets[i + 1]; ++k) {
        const int g = map[2 * k + 1];
        if (owner && owner[g] != Iproc) continue;
        partners.clear();
        const int last = (lower && j == i) ? k + 1 : offsets[j + 1];
        for (int l = offsets[j]; l < last; ++l)
          if (map[2 * l + 1] == g) partners.push_back(l);
        if (!partners.empty()) f(i, j, e, k, partners);
      }
    }
}

}  // namespace

void qm_n1_Haa(double* const* out, const double* const* in, const double* const* C, const int32_t* offsets,
               const int32_t* cols, const int32_t* rows, int B, int dir) {
  const int m = largest(offsets, B);
  std::vector<double> T(int64_t{m} * m), R(int64_t{m} * m);
  const bool back = dir < 0;
  for (int i = 0; i < B; ++i)
    for (int e = rows[i]; e < rows[i + 1]; ++e) {
      const int k = cols[e], ni = size(offsets, i), nk = size(offsets, k);
      const double *M = in[e], *Ci = C[i], *Ck = C[k];
      // T(a, c) = sum_b M(a, b) op(C_k)(b, c), n_i x n_k by rows.
      for (int a = 0; a < ni; ++a)
        for (int c = 0; c < nk; ++c) {
          double s = 0.0;
          for (int b = 0; b < nk; ++b) s += M[a * nk + b] * (back ? Ck[c + b * nk] : Ck[b + c * nk]);
          T[a * nk + c] = s;
        }
      for (int r = 0; r < ni; ++r)
        for (int c = 0; c < nk; ++c) {
          double s = 0.0;
          for (int a = 0; a < ni; ++a) s += (back ? Ci[r + a * ni] : Ci[a + r * ni]) * T[a * nk + c];
          R[r * nk + c] = s;
        }
      std::copy_n(R.data(), ni * nk, out[e]);
    }
}

void qm_n1_Hgaa(const double* const* X1, const double* const* X2, double* const* G, const double* const* C,
                const int32_t* offsets, const int32_t* cols, const int32_t* rows, int B) {
  const int m = largest(offsets, B);
  std::vector<double> T(int64_t{m} * m);
  for (int i = 0; i < B; ++i)
    for (int e = rows[i]; e < rows[i + 1]; ++e) {
      const int k = cols[e], ni = size(offsets, i), nk = size(offsets, k);
      const double w = k == i ? 1.0 : 2.0, *A = X1[e], *H = X2[e];
      // G_k += w H' C_i A: T = H' C_i (n_k x n_i by columns), then T A.
      for (int c = 0; c < ni; ++c)
        for (int b = 0; b < nk; ++b) {
          double s = 0.0;
          for (int a = 0; a < ni; ++a) s += H[a * nk + b] * C[i][a + c * ni];
          T[b + c * nk] = s;
        }
      for (int q = 0; q < nk; ++q)
        for (int b = 0; b < nk; ++b) {
          double s = 0.0;
          for (int c = 0; c < ni; ++c) s += T[b + c * nk] * A[c * nk + q];
          G[k][b + q * nk] += w * s;
        }
      // G_i += w H C_k A': T = H C_k (n_i x n_k by columns), then T A'.
      for (int c = 0; c < nk; ++c)
        for (int a = 0; a < ni; ++a) {
          double s = 0.0;
          for (int b = 0; b < nk; ++b) s += H[a * nk + b] * C[k][b + c * nk];
          T[a + c * ni] = s;
        }
      for (int q = 0; q < ni; ++q)
        for (int a = 0; a < ni; ++a) {
          double s = 0.0;
          for (int c = 0; c < nk; ++c) s += T[a + c * ni] * A[q * nk + c];
          G[i][a + q * ni] += w * s;
        }
    }
}

namespace {

const double* col(const double* const* C, const int32_t* offsets, int atom, int h) {
  const int n = size(offsets, atom);
  return C[atom] + int64_t{h - offsets[atom]} * n;
}

double* col(double* const* C, const int32_t* offsets, int atom, int h) {
  const int n = size(offsets, atom);
  return C[atom] + int64_t{h - offsets[atom]} * n;
}

}  // namespace

void qm_n1_HBm(double* const* F, const double* const* H, const double* const* C, const int32_t* offsets,
               const int32_t* map, const int32_t* cols, const int32_t* rows, const int32_t* owner, int N) {
  std::vector<double> t(largest(offsets, N));
  walk(offsets, map, cols, rows, N, true, owner, [&](int i, int j, int e, int k, const std::vector<int>& partners) {
    const int ni = size(offsets, i), nj = size(offsets, j), g = map[2 * k + 1];
    mtv(t.data(), H[e], col(C, offsets, i, k), ni, nj);
    for (int l : partners) F[g][packed_index(map[2 * k], map[2 * l])] += dotseq(col(C, offsets, j, l), t.data(), nj);
  });
}

void qm_n1_HBxm(double* const* F, const double* const* H, const double* const* C, const double* const* Cx,
                const int32_t* offsets, const int32_t* map, const int32_t* cols, const int32_t* rows,
                const int32_t* owner, int N) {
  const int m = largest(offsets, N);
  std::vector<double> t1(m), t2(m);
  walk(offsets, map, cols, rows, N, true, owner, [&](int i, int j, int e, int k, const std::vector<int>& partners) {
    const int ni = size(offsets, i), nj = size(offsets, j), g = map[2 * k + 1];
    mtv(t1.data(), H[e], col(Cx, offsets, i, k), ni, nj);
    mtv(t2.data(), H[e], col(C, offsets, i, k), ni, nj);
    for (int l : partners)
      F[g][packed_index(map[2 * k], map[2 * l])] +=
          dotseq(col(C, offsets, j, l), t1.data(), nj) + dotseq(col(Cx, offsets, j, l), t2.data(), nj);
  });
}

void qm_n1_HBgm(const double* const* D, const double* const* H, double* const* G, const double* const* C,
                const int32_t* offsets, const int32_t* map, const int32_t* cols, const int32_t* rows,
                const int32_t* owner, int N) {
  const int m = largest(offsets, N);
  std::vector<double> t(m), s(m), u(m);
  walk(offsets, map, cols, rows, N, false, owner, [&](int i, int j, int e, int k, const std::vector<int>& partners) {
    const int ni = size(offsets, i), nj = size(offsets, j), g = map[2 * k + 1];
    mtv(t.data(), H[e], col(C, offsets, i, k), ni, nj);
    std::fill_n(s.data(), nj, 0.0);
    for (int l : partners) {
      const double d = (j != i ? 2.0 : 1.0) * D[g][packed_index(map[2 * k], map[2 * l])];
      double* gl = col(G, offsets, j, l);
      const double* cl = col(C, offsets, j, l);
      for (int b = 0; b < nj; ++b) gl[b] += d * t[b], s[b] += d * cl[b];
    }
    mv(u.data(), H[e], s.data(), ni, nj);
    double* gk = col(G, offsets, i, k);
    for (int a = 0; a < ni; ++a) gk[a] += u[a];
  });
}

namespace {

// X_ij += sum over the partners l of k: x_k (Bg(k, l) y_l)'.
void outer(double* X, const double* const* Bg, const double* xk, const double* const* Y, const int32_t* offsets,
           const int32_t* map, int j, int k, const std::vector<int>& partners, double* v, int ni) {
  const int nj = size(offsets, j), g = map[2 * k + 1];
  std::fill_n(v, nj, 0.0);
  for (int l : partners) {
    const double w = Bg[g][packed_index(map[2 * k], map[2 * l])];
    const double* yl = col(Y, offsets, j, l);
    for (int b = 0; b < nj; ++b) v[b] += w * yl[b];
  }
  for (int a = 0; a < ni; ++a)
    for (int b = 0; b < nj; ++b) X[a * nj + b] += xk[a] * v[b];
}

}  // namespace

void qm_n1_DBm(double* const* X, const double* const* Bg, const double* const* C, const int32_t* offsets,
               const int32_t* map, const int32_t* cols, const int32_t* rows, int N) {
  std::vector<double> v(largest(offsets, N));
  walk(offsets, map, cols, rows, N, false, nullptr, [&](int i, int j, int e, int k, const std::vector<int>& partners) {
    outer(X[e], Bg, col(C, offsets, i, k), C, offsets, map, j, k, partners, v.data(), size(offsets, i));
  });
}

void qm_n1_DBxm(double* const* X, const double* const* Bg, const double* const* A3, const double* const* A4,
                const int32_t* offsets, const int32_t* map, const int32_t* cols, const int32_t* rows, int N) {
  std::vector<double> v(largest(offsets, N));
  walk(offsets, map, cols, rows, N, false, nullptr, [&](int i, int j, int e, int k, const std::vector<int>& partners) {
    const int ni = size(offsets, i);
    outer(X[e], Bg, col(A3, offsets, i, k), A4, offsets, map, j, k, partners, v.data(), ni);
    outer(X[e], Bg, col(A4, offsets, i, k), A3, offsets, map, j, k, partners, v.data(), ni);
  });
}

}  // namespace qv
