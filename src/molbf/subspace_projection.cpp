// The atom-block subspace measure.
//
// Per l: P_l = the component average of -X X^T (metric 1: S_l P_l S_l),
// lowered by ws q_j q_j^T over the first d reference functions; its roots
// P_l w = lambda S_l w by Jacobi rotations of the canonically
// orthogonalised radial functions. E = w (2l+1) sum_{i<d} (lambda_i + 1 +
// ws). With the projector Pi_l = (2l+1) w sum_{i<d} w_i w_i^T (metric 1:
// S Pi S) spread over the components into M, dE/dX = -2 M X; along a
// direction Y, dw_i = -sum_{a>=d} w_a (w_a^T D w_i) / (lambda_a -
// lambda_i), D the averaged change -(Y X^T + X Y^T), and the change of
// the gradient is -2 M Y - 2 dM X. A gap lambda_a - lambda_i below 2^-24
// is taken as 2^-24 (as in divFSoo): a degenerate subspace has no
// derivative, and the guard keeps the products finite.
// Tested in tests/molbf/subspace_projection_test.cpp.
#include "molbf/subspace_projection.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/function_blocks.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using Dense = std::vector<double>;  // n x n, (i, j) at i + n j

constexpr double kRootGap = 5.9604644775390625e-8;  // 2^-24
constexpr double kStep = 1.0 / 65536.0;            // 2^-16, the check's displacement

int64_t atom_functions(const int32_t* n, int L) {
  int64_t m = 0;
  for (int l = 0; l <= L; ++l) m += int64_t{2 * l + 1} * n[l];
  return m;
}

int counted(const int32_t* c, const int32_t* o, int l) { return (c != nullptr ? c[l] : 0) + o[l]; }

// P (packed m) = -A A^T, or -(A B^T + B A^T) with B, over K columns.
void product(double* P, const double* A, const double* B, int64_t m, int64_t K) {
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double sum = 0.0;
      for (int64_t k = 0; k < K; ++k) {
        const double* a = A + k * m;
        sum += B == nullptr ? a[i] * a[j] : a[i] * B[k * m + j] + B[k * m + i] * a[j];
      }
      P[packed_index(i, j)] = -sum;
    }
}

// Per-l packed blocks in one vector.
struct PerL {
  Dense data;
  std::vector<double*> p;
  PerL(const int32_t* n, int L) : p(static_cast<size_t>(L) + 2, nullptr) {
    int64_t total = 0;
    for (int l = 0; l <= L; ++l) total += packed_size(n[l]);
    data.assign(static_cast<size_t>(total) + 1, 0.0);
    for (int l = 0, at = 0; l <= L; at += static_cast<int>(packed_size(n[l])), ++l) p[l] = data.data() + at;
  }
  // p points into data: a copy would point into the original; a move
  // keeps data's buffer.
  PerL(const PerL&) = delete;
  PerL& operator=(const PerL&) = delete;
  PerL(PerL&&) = default;
  PerL& operator=(PerL&&) = default;
};

// The averaged blocks of -A A^T (or of -(A B^T + B A^T)).
PerL averaged(const double* A, const double* B, int64_t K, const int32_t* n, int L) {
  const int64_t m = atom_functions(n, L);
  Dense P(static_cast<size_t>(packed_size(m)) + 1, 0.0);
  product(P.data(), A, B, m, K);
  PerL out(n, L);
  mbf_addln1(out.p.data(), P.data(), n, L, 0, 1.0);
  return out;
}

Dense unpack_block(const double* P, int n) {
  Dense A(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[i + static_cast<size_t>(n) * j] = P[packed_index(i, j)];
  return A;
}

Dense mul(const Dense& A, const Dense& B, int n) {
  Dense C(static_cast<size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) {
      const double b = B[k + static_cast<size_t>(n) * j];
      for (int i = 0; i < n; ++i) C[i + static_cast<size_t>(n) * j] += A[i + static_cast<size_t>(n) * k] * b;
    }
  return C;
}

Dense sandwich(const Dense& S, const Dense& A, int n) { return mul(mul(S, A, n), S, n); }

void pack_into(double* P, const Dense& A, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[packed_index(i, j)] = A[i + static_cast<size_t>(n) * j];
}

// u^T A v over vectors of n.
double form(const double* u, const Dense& A, const double* v, int n) {
  double sum = 0.0;
  for (int j = 0; j < n; ++j) {
    double t = 0.0;
    for (int i = 0; i < n; ++i) t += u[i] * A[i + static_cast<size_t>(n) * j];
    sum += t * v[j];
  }
  return sum;
}

// The canonically orthogonalised radial functions of S_l (vector i at
// V + i n), then rotated to the roots of A = P_l in that basis; lambda
// ascending. first: the vectors taken as the basis (0 all of V).
void roots(double* V, double* lambda, const Dense& P, int n, int first) {
  const int k = n - first;
  double* W = V + static_cast<int64_t>(first) * n;
  Dense A(static_cast<size_t>(packed_size(k)) + 1);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j <= i; ++j) A[packed_index(i, j)] = form(W + int64_t{i} * n, P, W + int64_t{j} * n, n);
  jacdiag(A.data(), W, lambda + first, k, n);
}

void canonical(double* V, double* s, const double* S, int n) {
  Dense A(S, S + packed_size(n));
  jacdiag(A.data(), V, s, n, 0);
  for (int i = 0; i < n; ++i) {
    const double f = 1.0 / std::sqrt(std::fabs(s[i]));
    for (int k = 0; k < n; ++k) V[int64_t{i} * n + k] *= f;
  }
}

// P_l -= ws sum of q_j q_j^T over vectors j0 .. j0+d-1 of Q_l.
void reference(Dense& P, const double* Q, double ws, int n, int j0, int d) {
  if (!(ws > 0.0)) return;
  for (int j = j0; j < j0 + d; ++j) {
    const double* q = Q + int64_t{j} * n;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) P[a + static_cast<size_t>(n) * b] -= ws * q[a] * q[b];
  }
}

// G (m x K) += factor M X, M packed symmetric.
void add_product(double* G, const double* M, const double* X, int64_t m, int64_t K, double factor) {
  for (int64_t k = 0; k < K; ++k)
    for (int64_t i = 0; i < m; ++i) {
      double sum = 0.0;
      for (int64_t j = 0; j < m; ++j) sum += M[packed_index(i, j)] * X[k * m + j];
      G[k * m + i] += factor * sum;
    }
}

}  // namespace

void mpbf_Es1(double* E, double* G, double* const* Gk, const double* X, const double* const* Yk, double* const* R,
              double w, double ws, const double* const* Q, const double* const* S, const int32_t* n, const int32_t* c,
              const int32_t* o, int L, int count, int metric) {
  const int64_t m = atom_functions(n, L);
  int64_t K = 0;
  for (int l = 0; l <= L; ++l) K += int64_t{2 * l + 1} * counted(c, o, l);
  const PerL P = averaged(X, nullptr, K, n, L);
  std::vector<PerL> dP;
  for (int k = 0; k < count; ++k) dP.push_back(averaged(Yk[k], X, K, n, L));
  PerL Pi(n, L);
  std::vector<PerL> dPi;
  for (int k = 0; k < count; ++k) dPi.emplace_back(n, L);
  for (int l = 0; l <= L; ++l) {
    const int nl = n[l], d = counted(c, o, l), g = 2 * l + 1;
    if (nl <= 0) continue;
    const Dense Sl = unpack_block(S[l], nl);
    Dense W(static_cast<size_t>(nl) * nl), s(nl), lambda(nl);
    canonical(W.data(), s.data(), S[l], nl);
    Dense Pl = unpack_block(P.p[l], nl);
    if (d > 0 && Q != nullptr) reference(Pl, Q[l], ws, nl, 0, d);
    if (metric != 0) Pl = sandwich(Sl, Pl, nl);
    roots(W.data(), lambda.data(), Pl, nl, 0);
    if (R != nullptr) std::copy(W.begin(), W.end(), R[l]);
    double sum = 0.0;
    for (int i = 0; i < d; ++i) sum += lambda[i];
    *E += g * w * (sum + d + d * ws);
    if (d == 0) continue;
    const double f = g * w;
    Dense proj(static_cast<size_t>(nl) * nl, 0.0);
    for (int i = 0; i < d; ++i)
      for (int b = 0; b < nl; ++b)
        for (int a = 0; a < nl; ++a) proj[a + static_cast<size_t>(nl) * b] += f * W[int64_t{i} * nl + a] * W[int64_t{i} * nl + b];
    pack_into(Pi.p[l], metric != 0 ? sandwich(Sl, proj, nl) : proj, nl);
    for (int k = 0; k < count; ++k) {
      Dense D = unpack_block(dP[k].p[l], nl);
      if (metric != 0) D = sandwich(Sl, D, nl);
      Dense dproj(static_cast<size_t>(nl) * nl, 0.0), dw(nl);
      for (int i = 0; i < d; ++i) {
        const double* wi = W.data() + int64_t{i} * nl;
        std::fill(dw.begin(), dw.end(), 0.0);
        for (int a = d; a < nl; ++a) {
          const double* wa = W.data() + int64_t{a} * nl;
          const double z = form(wa, D, wi, nl) / std::max(lambda[a] - lambda[i], kRootGap);
          for (int r = 0; r < nl; ++r) dw[r] -= z * wa[r];
        }
        for (int b = 0; b < nl; ++b)
          for (int a = 0; a < nl; ++a) dproj[a + static_cast<size_t>(nl) * b] += f * (dw[a] * wi[b] + wi[a] * dw[b]);
      }
      pack_into(dPi[k].p[l], metric != 0 ? sandwich(Sl, dproj, nl) : dproj, nl);
    }
  }
  if (G == nullptr && count == 0) return;
  const int64_t mp = packed_size(m);
  Dense M(static_cast<size_t>(mp) + 1, 0.0);
  mbf_addnl1(M.data(), Pi.p.data(), n, L, 0);
  if (G != nullptr) add_product(G, M.data(), X, m, K, -2.0);
  for (int k = 0; k < count; ++k) {
    Dense dM(static_cast<size_t>(mp) + 1, 0.0);
    mbf_addnl1(dM.data(), dPi[k].p.data(), n, L, 0);
    add_product(Gk[k], M.data(), Yk[k], m, K, -2.0);
    add_product(Gk[k], dM.data(), X, m, K, -2.0);
  }
}

void mpbf_Es(double* E, double* const* G, double* const* Gk, const double* const* X, const double* const* Yk,
             double** const* R, double w, double ws, double** const* Q, double** const* S, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms, int count) {
  std::vector<double*> gk(static_cast<size_t>(count) + 1);
  std::vector<const double*> yk(static_cast<size_t>(count) + 1);
  for (int a = 0; a < natoms; ++a) {
    if (L[a] < 0) continue;
    for (int k = 0; k < count; ++k) gk[k] = Gk[int64_t{k} * natoms + a], yk[k] = Yk[int64_t{k} * natoms + a];
    mpbf_Es1(E, G != nullptr ? G[a] : nullptr, gk.data(), X[a], yk.data(), R != nullptr ? R[a] : nullptr, w, ws,
             Q != nullptr ? Q[a] : nullptr, S[a], n[a], c != nullptr ? c[a] : nullptr, o[a], L[a], count, 1);
  }
}

void mpbf_Esc1(double* E, const double* X, double* const* e, double* const* C, const double* const* Q,
               const double* const* S, double ws, const int32_t* n, const int32_t* c, const int32_t* o, int L,
               int core) {
  const int64_t m = atom_functions(n, L);
  int64_t Kc = 0, Ko = 0;
  for (int l = 0; l <= L; ++l) {
    Kc += int64_t{2 * l + 1} * (c != nullptr ? c[l] : 0);
    Ko += int64_t{2 * l + 1} * o[l];
  }
  const double rw = Q != nullptr ? ws : 0.0;
  // First pass: the core columns (core 1) or all counted ones.
  const PerL P = averaged(X, nullptr, core != 0 ? Kc : Kc + Ko, n, L);
  for (int l = 0; l <= L; ++l) {
    const int nl = n[l], cl = c != nullptr ? c[l] : 0, d = core != 0 ? cl : cl + o[l], g = 2 * l + 1;
    if (nl <= 0) continue;
    canonical(C[l], e[l], S[l], nl);
    Dense Pl = unpack_block(P.p[l], nl);
    if (d > 0 && rw > 0.0) reference(Pl, Q[l], rw, nl, 0, d);
    Pl = sandwich(unpack_block(S[l], nl), Pl, nl);
    roots(C[l], e[l], Pl, nl, 0);
    double sum = 0.0;
    for (int i = 0; i < d; ++i) sum += e[l][i];
    *E += g * (sum + d + d * rw);
  }
  if (core == 0) return;
  // Second pass: the occupied columns choose among the functions after
  // the core ones.
  const PerL Po = averaged(X + Kc * m, nullptr, Ko, n, L);
  for (int l = 0; l <= L; ++l) {
    const int nl = n[l], cl = c != nullptr ? c[l] : 0, d = o[l], g = 2 * l + 1;
    if (nl <= cl) continue;
    Dense Pl = unpack_block(Po.p[l], nl);
    if (d > 0 && rw > 0.0) reference(Pl, Q[l], rw, nl, cl, d);
    Pl = sandwich(unpack_block(S[l], nl), Pl, nl);
    roots(C[l], e[l], Pl, nl, cl);
    double sum = 0.0;
    for (int i = 0; i < d; ++i) sum += e[l][cl + i];
    *E += g * (sum + d + d * rw);
  }
}

void mpbf_Esc(double* E, const double* const* X, double** const* e, double** const* C, double** const* Q,
              double** const* S, double ws, const int32_t* const* n, const int32_t* const* c,
              const int32_t* const* o, const int32_t* L, int natoms, int core) {
  for (int a = 0; a < natoms; ++a) {
    if (L[a] < 0) continue;
    mpbf_Esc1(E, X[a], e[a], C[a], Q != nullptr ? Q[a] : nullptr, S[a], ws, n[a], c != nullptr ? c[a] : nullptr,
              o[a], L[a], core);
  }
}

double mpbf_Es1_test(const double* X, double w, double ws, const double* const* Q, const double* const* S,
                     const int32_t* n, const int32_t* c, const int32_t* o, int L, int metric) {
  const int64_t m = atom_functions(n, L);
  int64_t K = 0;
  for (int l = 0; l <= L; ++l) K += int64_t{2 * l + 1} * counted(c, o, l);
  const int64_t size = m * K;
  Dense x(X, X + size), G(static_cast<size_t>(size) + 1, 0.0), Gp(G), Gm(G), H(G), unit(G), num(G);
  double E = 0.0;
  mpbf_Es1(&E, G.data(), nullptr, x.data(), nullptr, nullptr, w, ws, Q, S, n, c, o, L, 0, metric);
  double worst = 0.0;
  for (int64_t i = 0; i < size; ++i) {
    const double keep = x[i];
    double Ep = 0.0, Em = 0.0;
    std::fill(Gp.begin(), Gp.end(), 0.0);
    std::fill(Gm.begin(), Gm.end(), 0.0);
    x[i] = keep + kStep;
    mpbf_Es1(&Ep, Gp.data(), nullptr, x.data(), nullptr, nullptr, w, ws, Q, S, n, c, o, L, 0, metric);
    x[i] = keep - kStep;
    mpbf_Es1(&Em, Gm.data(), nullptr, x.data(), nullptr, nullptr, w, ws, Q, S, n, c, o, L, 0, metric);
    x[i] = keep;
    const double dg = G[i] - (Ep - Em) * 0.5 * 65536.0;
    std::printf("Y(%2d,%2d) = %12.8lf (%12.8lf)\n", static_cast<int>(i % m) + 1, static_cast<int>(i / m) + 1, G[i], dg);
    worst = std::max(worst, std::fabs(dg));
    std::fill(unit.begin(), unit.end(), 0.0);
    std::fill(H.begin(), H.end(), 0.0);
    unit[i] = 1.0;
    double* h = H.data();
    const double* y = unit.data();
    double unused = 0.0;
    mpbf_Es1(&unused, nullptr, &h, x.data(), &y, nullptr, w, ws, Q, S, n, c, o, L, 1, metric);
    double diff = 0.0;
    for (int64_t j = 0; j < size; ++j) {
      num[j] = (Gp[j] - Gm[j]) * 32768.0;
      diff = std::max(diff, std::fabs(num[j] - H[j]));
    }
    prmat(H.data(), static_cast<int>(m), static_cast<int>(K), 0);
    std::printf("\n");
    prmat(num.data(), static_cast<int>(m), static_cast<int>(K), 0);
    std::printf("max=%5.0e\n", diff);
    worst = std::max(worst, diff);
  }
  return worst;
}

}  // namespace qv
