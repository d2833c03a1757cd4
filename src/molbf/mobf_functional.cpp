// The MoBF orbital-rotation functional.
//
// With Y = Y0 U_o, Y0 = [X_occ, X_virt U_v(:, 0..q-1)] and U -> U R(x):
//   dY = Y K_o + [0, X_virt U_v K_v(:, 0..q-1)] U_o,
// so for G = df/dY, M = G^T Y: df/dK_o(j, i) = M(i, j) - M(j, i), and
// df/dx_v(a, b) = [(X_virt U_v(:, q..))^T G U_o^T](a, p + b). The Hessian
// column along x is the same formulas with G's change (the measure's
// second derivative along dY) plus their change with U at fixed G.
// The products are N x No at most and run on the master alone.
// The single-level form (mobf_Cx_1, mobf_Cg, mobf_Cy) turns one block X
// directly, the caller folding each step into X; its gradient is exact at
// x = 0 for a functional of the first v columns, and since it is linear
// in X its change along x is itself applied to the change of X.
// Tested in tests/molbf/mobf_functional_test.cpp (the difference check,
// the identities of the rotations, q = 0; the single-level form against
// closed forms of two columns and central differences).
#include "molbf/mobf_functional.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/process.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/subspace_projection.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"

namespace qv {

namespace {

using Block = std::vector<double>;

constexpr double kStep = 1.0 / 65536.0;  // 2^-16
constexpr double kTurn = 0.125;          // spread of the check's random start

// C = alpha op(A) op(B) + beta C, op(A) n x k, op(B) k x m.
void mm(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int ta, int tb) {
  if (n <= 0 || m <= 0) return;
  if (k <= 0) {
    for (int64_t i = 0; i < int64_t{n} * m; ++i) C[i] *= beta;
    return;
  }
  mulmm(A, B, C, n, k, m, alpha, beta, ta, tb, kStoreFull);
}

// Classical Gram-Schmidt of the n columns in order (Euclidean metric).
void gram_schmidt(double* R, int n) {
  for (int j = 0; j < n; ++j) {
    double* a = R + int64_t{j} * n;
    std::vector<double> d(j);
    for (int i = 0; i < j; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += R[int64_t{i} * n + k] * a[k];
      d[i] = s;
    }
    for (int i = 0; i < j; ++i)
      for (int k = 0; k < n; ++k) a[k] -= d[i] * R[int64_t{i} * n + k];
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += a[k] * a[k];
    if (!(s > 0.0)) stopf(" orthogonalize? s(%d)=%18.15lf\n", j, s);
    const double f = 1.0 / std::sqrt(s);
    for (int k = 0; k < n; ++k) a[k] *= f;
  }
}

// R (n x n) from the antisymmetric K by mode.
void rotation(double* R, const Block& K, int n, int mode) {
  const int64_t nn = int64_t{n} * n;
  if (mode < 0) {
    std::copy(K.begin(), K.begin() + nn, R);
    return;
  }
  for (int64_t i = 0; i < nn; ++i) R[i] = K[i];
  if (mode > 0) mm(K.data(), K.data(), R, n, n, n, 0.5, 1.0, kStoreFull, kStoreFull);
  for (int i = 0; i < n; ++i) R[int64_t{i} * n + i] += 1.0;
  if (mode > 0) gram_schmidt(R, n);
}

int64_t nx_of(int p, int q, int r) {
  const int64_t No = p + q;
  return No * (No - 1) / 2 + int64_t{q} * r;
}

// Y0 = [X_occ, X_virt U_v(:, 0..q-1)] (N x No).
Block first_orbitals(const double* X, const double* U, int N, int p, int q, int r) {
  const int No = p + q;
  Block Y0(static_cast<size_t>(N) * No + 1, 0.0);
  std::copy(X, X + int64_t{N} * p, Y0.begin());
  const double* Uv = U + int64_t{No} * No;
  mm(X + int64_t{N} * p, Uv, Y0.data() + int64_t{N} * p, N, q + r, q, 1.0, 0.0, kStoreFull, kStoreFull);
  return Y0;
}

// g_o (packed above the diagonal) += M(i, j) - M(j, i).
void add_antisymmetric(double* go, const Block& M, int No) {
  for (int i = 1; i < No; ++i)
    for (int j = 0; j < i; ++j)
      go[int64_t{i} * (i - 1) / 2 + j] += M[i + int64_t{No} * j] - M[j + int64_t{No} * i];
}

// g_v (r x q) += columns p.. of A^T G B^T, A = X_virt V (N x r), B No x No.
void add_block(double* gv, const Block& A, const double* G, const double* B, int N, int p, int q, int r) {
  const int No = p + q;
  if (q <= 0 || r <= 0) return;
  Block T(static_cast<size_t>(r) * No + 1, 0.0), W(static_cast<size_t>(r) * No + 1, 0.0);
  mm(A.data(), G, T.data(), r, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull);
  mm(T.data(), B, W.data(), r, No, No, 1.0, 0.0, kStoreFull, kStoreTransposed);
  for (int b = 0; b < q; ++b)
    for (int a = 0; a < r; ++a) gv[a + int64_t{r} * b] += W[a + int64_t{r} * (p + b)];
}

// X_virt M(:, q..q+r-1) for an M of (q+r) x (q+r).
Block virtual_rest(const double* X, const double* M, int N, int p, int q, int r) {
  Block A(static_cast<size_t>(N) * r + 1, 0.0);
  mm(X + int64_t{N} * p, M + int64_t{q} * (q + r), A.data(), N, q + r, r, 1.0, 0.0, kStoreFull, kStoreFull);
  return A;
}

struct Sizes {
  int N = 0, Nc = 0, No = 0;
};

Sizes sizes(const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L,
            int natoms) {
  Sizes s;
  s.N = static_cast<int>(mbf_nf(nullptr, n, L, nullptr, natoms));
  s.Nc = static_cast<int>(mbf_nf(nullptr, c, L, nullptr, natoms));
  s.No = static_cast<int>(mbf_nf(nullptr, o, L, nullptr, natoms));
  return s;
}

}  // namespace

void mobf_Uo(double* R, const double* xo, int n, int mode) {
  if (!master) return;
  Block K(static_cast<size_t>(n) * n + 1, 0.0);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double x = xo[int64_t{i} * (i - 1) / 2 + j];
      K[j + int64_t{n} * i] = x;
      K[i + int64_t{n} * j] = -x;
    }
  rotation(R, K, n, mode);
}

void mobf_Uv(double* R, const double* xv, int q, int r, int mode) {
  if (!master) return;
  const int n = q + r;
  Block K(static_cast<size_t>(n) * n + 1, 0.0);
  for (int b = 0; b < q; ++b)
    for (int a = 0; a < r; ++a) {
      const double x = xv[a + int64_t{r} * b];
      K[(q + a) + int64_t{n} * b] = x;
      K[b + int64_t{n} * (q + a)] = -x;
    }
  rotation(R, K, n, mode);
}

void mobf_Ux(double* Uout, const double* Uin, const double* x, int p, int q, int r, int mode) {
  if (!master) return;
  const int No = p + q, Nv = q + r;
  const int64_t no = int64_t{No} * No, nv = int64_t{Nv} * Nv;
  Block Ro(no + 1), Rv(nv + 1), T(std::max(no, nv) + 1);
  mobf_Uo(Ro.data(), x, No, mode);
  mobf_Uv(Rv.data(), x + int64_t{No} * (No - 1) / 2, q, r, mode);
  mm(Uin, Ro.data(), T.data(), No, No, No, 1.0, 0.0, kStoreFull, kStoreFull);
  std::copy(T.begin(), T.begin() + no, Uout);
  mm(Uin + no, Rv.data(), T.data(), Nv, Nv, Nv, 1.0, 0.0, kStoreFull, kStoreFull);
  std::copy(T.begin(), T.begin() + nv, Uout + no);
}

void mobf_C(double* Y, const double* X, const double* U, int N, int p, int q, int r) {
  if (!master) return;
  const int No = p + q;
  const Block Y0 = first_orbitals(X, U, N, p, q, r);
  mm(Y0.data(), U, Y, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull);
}

void mobf_Cx(double* dY, const double* X, const double* U, const double* x, int N, int p, int q, int r) {
  if (!master) return;
  const int No = p + q;
  const int64_t no = int64_t{No} * No;
  Block dU(no + int64_t{q + r} * (q + r) + 1);
  mobf_Ux(dU.data(), U, x, p, q, r, -1);
  const Block Y0 = first_orbitals(X, U, N, p, q, r);
  mm(Y0.data(), dU.data(), dY, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull);
  // [0, X_virt dU_v(:, 0..q-1)] U_o: only the last q columns of dY0.
  Block dY0(static_cast<size_t>(N) * q + 1, 0.0);
  mm(X + int64_t{N} * p, dU.data() + no, dY0.data(), N, q + r, q, 1.0, 0.0, kStoreFull, kStoreFull);
  if (q > 0) mulmm_ld(dY0.data(), N, kStoreFull, U + p, No, kStoreFull, dY, N, N, q, No, 1.0, 1.0);
}

void mobf_G(double* g, const double* G, const double* X, const double* U, int N, int p, int q, int r) {
  if (!master) return;
  const int No = p + q;
  const int64_t nxo = int64_t{No} * (No - 1) / 2;
  Block Y(static_cast<size_t>(N) * No + 1), M(static_cast<size_t>(No) * No + 1);
  mobf_C(Y.data(), X, U, N, p, q, r);
  mm(G, Y.data(), M.data(), No, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull);
  add_antisymmetric(g, M, No);
  add_block(g + nxo, virtual_rest(X, U + int64_t{No} * No, N, p, q, r), G, U, N, p, q, r);
}

void mobf_Gx(double* h, const double* G, const double* X, const double* U, const double* x, int N, int p, int q,
             int r) {
  if (!master) return;
  const int No = p + q;
  const int64_t no = int64_t{No} * No, nxo = int64_t{No} * (No - 1) / 2;
  Block dY(static_cast<size_t>(N) * No + 1), M(no + 1), dU(no + int64_t{q + r} * (q + r) + 1);
  mobf_Cx(dY.data(), X, U, x, N, p, q, r);
  mm(G, dY.data(), M.data(), No, N, No, 1.0, 0.0, kStoreTransposed, kStoreFull);
  add_antisymmetric(h, M, No);
  mobf_Ux(dU.data(), U, x, p, q, r, -1);
  add_block(h + nxo, virtual_rest(X, U + no, N, p, q, r), G, dU.data(), N, p, q, r);
  add_block(h + nxo, virtual_rest(X, dU.data() + no, N, p, q, r), G, U, N, p, q, r);
}

void mobf_Cx_1(double* Y, const double* X, const double* x, int N, int v, int c, int mode) {
  if (!master) return;
  const int m = v + c;
  const int64_t nv = int64_t{v} * v, nm = int64_t{m} * m;
  Block R1(nv + 1), R2(nm + 1), T(static_cast<size_t>(N) * m + 1, 0.0);
  mobf_Uo(R1.data(), x, v, mode);
  mobf_Uv(R2.data(), x + int64_t{v} * (v - 1) / 2, v, c, mode);
  mm(X, R2.data(), T.data(), N, m, m, 1.0, 0.0, kStoreFull, kStoreFull);
  if (mode < 0) {
    // X K2 + [X(:, 0..v-1) K1, 0]: the rest of the block does not turn with K1.
    mm(X, R1.data(), T.data(), N, v, v, 1.0, 1.0, kStoreFull, kStoreFull);
    std::copy(T.begin(), T.begin() + int64_t{N} * m, Y);
    return;
  }
  mm(T.data(), R1.data(), Y, N, v, v, 1.0, 0.0, kStoreFull, kStoreFull);
  std::copy(T.begin() + int64_t{N} * v, T.begin() + int64_t{N} * m, Y + int64_t{N} * v);
}

void mobf_Cg(double* g, const double* G, const double* X, int N, int v, int c) {
  if (!master) return;
  // M = X(:, 0..v-1)^T G; g_o(K1(j, i)) += M(j, i) - M(i, j), the packed
  // upper triangle of the antisymmetric part of 2 M.
  Block M(static_cast<size_t>(v) * v + 1, 0.0);
  mm(X, G, M.data(), v, N, v, 1.0, 0.0, kStoreTransposed, kStoreFull);
  for (int i = 1; i < v; ++i)
    for (int j = 0; j < i; ++j) g[int64_t{i} * (i - 1) / 2 + j] += M[j + int64_t{v} * i] - M[i + int64_t{v} * j];
  if (c > 0 && v > 0)
    mm(X + int64_t{N} * v, G, g + int64_t{v} * (v - 1) / 2, c, N, v, 1.0, 1.0, kStoreTransposed, kStoreFull);
}

void mobf_Cy(double* h, const double* G, const double* X, const double* x, int N, int v, int c) {
  if (!master) return;
  // mobf_Cg is linear in X: its change is mobf_Cg of the change of X.
  Block dX(static_cast<size_t>(N) * (v + c) + 1, 0.0);
  mobf_Cx_1(dX.data(), X, x, N, v, c, -1);
  mobf_Cg(h, G, dX.data(), N, v, c);
}

void mobf_EsC(double* f, double* G, double* const* Gk, const double* Y, const double* const* Yk, double** const* S,
              double ws, double** const* Q, double** const* R, const int32_t* const* n, const int32_t* const* c,
              const int32_t* const* o, const int32_t* L, int natoms, int count) {
  if (!master) return;
  const int N = static_cast<int>(mbf_nf(nullptr, n, L, nullptr, natoms));
  int64_t row = 0, col = 0;
  for (int a = 0; a < natoms; ++a) {
    if (L[a] < 0) continue;
    const int64_t m = mbf_nf1(n[a], L[a]), k = mbf_nf1(o[a], L[a]);
    auto take = [&](const double* from) {
      Block b(static_cast<size_t>(m * k) + 1, 0.0);
      for (int64_t j = 0; j < k; ++j)
        for (int64_t i = 0; i < m; ++i) b[j * m + i] = from[(col + j) * N + row + i];
      return b;
    };
    auto put = [&](double* to, const Block& b) {
      for (int64_t j = 0; j < k; ++j)
        for (int64_t i = 0; i < m; ++i) to[(col + j) * N + row + i] = b[j * m + i];
    };
    const Block y = take(Y);
    Block g = G != nullptr ? take(G) : Block();
    std::vector<Block> yk, gk;
    for (int d = 0; d < count; ++d) yk.push_back(take(Yk[d])), gk.push_back(take(Gk[d]));
    std::vector<const double*> ykp;
    std::vector<double*> gkp;
    for (int d = 0; d < count; ++d) ykp.push_back(yk[d].data()), gkp.push_back(gk[d].data());
    std::vector<const double*> qa(static_cast<size_t>(L[a]) + 1, nullptr);
    if (Q != nullptr)
      for (int l = 0; l <= L[a]; ++l) qa[l] = Q[a][l] + (c != nullptr ? int64_t{c[a][l]} * n[a][l] : 0);
    mpbf_Es1(f, G != nullptr ? g.data() : nullptr, gkp.data(), y.data(), ykp.data(), R != nullptr ? R[a] : nullptr,
             1.0, ws, Q != nullptr ? qa.data() : nullptr, S[a], n[a], nullptr, o[a], L[a], count, 0);
    if (G != nullptr) put(G, g);
    for (int d = 0; d < count; ++d) put(Gk[d], gk[d]);
    row += m, col += k;
  }
}

void mobf_Es(double* f, double* g, double* h, const double* directions, const double* X, const double* U, double ws,
             double** const* S, double** const* Q, const int32_t* const* n, const int32_t* const* c,
             const int32_t* const* o, const int32_t* L, int q, int r, int natoms, int count) {
  if (!master) return;
  const Sizes s = sizes(n, c, o, L, natoms);
  const int N = s.N, No = s.No, p = No - q;
  const int64_t nx = nx_of(p, q, r), ny = int64_t{N} * No;
  *f = 0.0;
  std::fill(g, g + nx, 0.0);
  Block Y(ny + 1), G(ny + 1, 0.0), Yk(count * ny + 1), Gk(count * ny + 1, 0.0);
  std::vector<const double*> ykp;
  std::vector<double*> gkp;
  mobf_C(Y.data(), X, U, N, p, q, r);
  for (int k = 0; k < count; ++k) {
    mobf_Cx(Yk.data() + k * ny, X, U, directions + k * nx, N, p, q, r);
    ykp.push_back(Yk.data() + k * ny), gkp.push_back(Gk.data() + k * ny);
  }
  mobf_EsC(f, G.data(), gkp.data(), Y.data(), ykp.data(), S, ws, Q, nullptr, n, c, o, L, natoms, count);
  mobf_G(g, G.data(), X, U, N, p, q, r);
  for (int k = 0; k < count; ++k) {
    double* hk = h + k * nx;
    std::fill(hk, hk + nx, 0.0);
    mobf_G(hk, gkp[k], X, U, N, p, q, r);
    mobf_Gx(hk, G.data(), X, U, directions + k * nx, N, p, q, r);
  }
}

double mobf_Es_test(const double* X, const double* U, double ws, double** const* S, double** const* Q,
                    const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L, int q,
                    int r, int natoms) {
  if (!master) return 0.0;
  const Sizes s = sizes(n, c, o, L, natoms);
  const int No = s.No, p = No - q, Nv = q + r;
  const int nx = static_cast<int>(nx_of(p, q, r));
  const int64_t nu = int64_t{No} * No + int64_t{Nv} * Nv;
  Block U0(U, U + nu), x(nx + 1), g(nx + 1), gp(nx + 1), gm(nx + 1), H(int64_t{nx} * nx + 1),
      Hn(int64_t{nx} * nx + 1), Ut(nu + 1), e(nx + 1), col(nx + 1), num(nx + 1);
  for (int i = 0; i < nx; ++i) x[i] = (frand48(0) - 0.5) * kTurn;
  mobf_Ux(U0.data(), U0.data(), x.data(), p, q, r, 1);
  double f = 0.0;
  mobf_Es(&f, g.data(), nullptr, nullptr, X, U0.data(), ws, S, Q, n, c, o, L, q, r, natoms, 0);
  std::printf(" f = %15.10lf\n", f);
  std::printf("goo:\n");
  prmat(g.data(), No - 1, 0, 0);
  std::printf("guv:\n");
  if (q > 0 && r > 0) prmat(g.data() + nx - int64_t{q} * r, r, q, 0);
  double worst = 0.0;
  for (int i = 0; i < nx; ++i) {
    double fpm[2] = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
      std::fill(e.begin(), e.end(), 0.0);
      e[i] = side == 0 ? kStep : -kStep;
      mobf_Ux(Ut.data(), U0.data(), e.data(), p, q, r, 1);
      mobf_Es(&fpm[side], side == 0 ? gp.data() : gm.data(), nullptr, nullptr, X, Ut.data(), ws, S, Q, n, c, o, L,
              q, r, natoms, 0);
    }
    const double dg = g[i] - (fpm[0] - fpm[1]) * 0.5 * 65536.0;
    std::printf("g(%4d) = %14.10lf (%14.10lf)\n", i + 1, g[i], dg);
    worst = std::max(worst, std::fabs(dg));
    std::fill(e.begin(), e.end(), 0.0);
    e[i] = 1.0;
    double unused = 0.0;
    Block gg(nx + 1);
    mobf_Es(&unused, gg.data(), col.data(), e.data(), X, U0.data(), ws, S, Q, n, c, o, L, q, r, natoms, 1);
    double diff = 0.0;
    for (int j = 0; j < nx; ++j) {
      num[j] = (gp[j] - gm[j]) * 32768.0;
      diff = std::max(diff, std::fabs(num[j] - col[j]));
      H[j + int64_t{nx} * i] = col[j];
      Hn[j + int64_t{nx} * i] = num[j];
    }
    std::printf("max=%5.0e\n", diff);
    prmat(col.data(), 1, -nx, 0);
    prmat(num.data(), 1, -nx, 0);
    for (int j = 0; j < nx; ++j) num[j] -= col[j];
    prmat(num.data(), 1, -nx, 0);
    worst = std::max(worst, diff);
  }
  auto asymmetry = [&](const Block& A, const char* title) {
    double a = 0.0;
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < nx; ++j) a = std::max(a, std::fabs(A[i + int64_t{nx} * j] - A[j + int64_t{nx} * i]));
    std::printf("%s max=%5.0e\n", title, a);
    prmat(A.data(), nx, nx, 0);
  };
  asymmetry(H, "a:");
  asymmetry(Hn, "a(n):");
  Block Hp(packed_size(nx) + 1), Hnp(packed_size(nx) + 1), dp(packed_size(nx) + 1);
  double d = 0.0;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t at = packed_index(i, j);
      Hp[at] = 0.5 * (H[i + int64_t{nx} * j] + H[j + int64_t{nx} * i]);
      Hnp[at] = 0.5 * (Hn[i + int64_t{nx} * j] + Hn[j + int64_t{nx} * i]);
      dp[at] = Hp[at] - Hnp[at];
      d = std::max(d, std::fabs(dp[at]));
    }
  std::printf("H:\n");
  prmat(Hp.data(), nx, 0, 0);
  std::printf("H(n):\n");
  prmat(Hnp.data(), nx, 0, 0);
  std::printf("d: max=%5.0e\n", d);
  prmat(dp.data(), nx, 0, 0);
  return worst;
}

}  // namespace qv
