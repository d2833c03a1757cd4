// Analysis kernels of the QM model. Closed forms:
//   qm_mab: the occupied orbitals and the m - no leading eigenvectors of the
//     virtuals' first-m block A A' span O; the functions projected onto O,
//     B = O O_m', orthonormalised symmetrically, L = B (B'B)^(-1/2), carry
//     Fm = L' F L;
//   qm_qu: mu = (Q + sum chi/eta) / sum 1/eta, q_i = (mu - chi_i) / eta_i;
//   qm_D3nn: B (B'B)^(1/2) = (BB')^(1/2) B (both the polar factor times the
//     Gram matrix), formed over the smaller of the two products; the root
//     from the eigenpairs of the product, negative rounding noise clipped.
// Tests: tests/models/qm/populations/analysis_kernels_test.cpp.
#include "models/qm/populations/analysis_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"

namespace qv {

namespace {

constexpr int kL[16] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3};
constexpr int kM[16] = {0, 0, 1, -1, 0, 1, -1, 2, -2, 0, 1, -1, 2, -2, 3, -3};

// G = A A' (r x r) of a column-major r x c matrix A, or its square root.
void gram(std::vector<double>& G, const std::vector<double>& A, int r, int c, bool root) {
  G.assign(static_cast<size_t>(r) * r, 0.0);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < r; ++j) {
      double x = 0.0;
      for (int k = 0; k < c; ++k) x += A[i + int64_t{r} * k] * A[j + int64_t{r} * k];
      G[i + int64_t{r} * j] = x;
    }
  if (!root) return;
  std::vector<double> p(static_cast<size_t>(r) * (r + 1) / 2), V(static_cast<size_t>(r) * r), e(r);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j <= i; ++j) p[packed_index(i, j)] = G[i + int64_t{r} * j];
  jacdiag(p.data(), V.data(), e.data(), r, 0);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < r; ++j) {
      double x = 0.0;
      for (int k = 0; k < r; ++k) x += V[i + int64_t{r} * k] * std::sqrt(std::max(e[k], 0.0)) * V[j + int64_t{r} * k];
      G[i + int64_t{r} * j] = x;
    }
}

}  // namespace

void qm_qu(double* q, const double* chi, const double* eta, int natm, int Q) {
  double S = 0.0, T = 0.0;
  for (int i = 0; i < natm; ++i) S += 1.0 / eta[i], T += chi[i] / eta[i];
  const double mu = (Q + T) / S;
  for (int i = 0; i < natm; ++i) q[i] = (mu - chi[i]) / eta[i];
}

void qm_qn(double* q, const double* a, const double* b, const int32_t* Z, const int32_t* k, int natm, int Q) {
  if (natm < 1) return;
  int64_t N = -int64_t{Q}, L = 0;
  for (int i = 0; i < natm; ++i) N += Z[i], L += std::max(k[i], 0);
  N = std::clamp<int64_t>(N, 0, L);
  std::vector<double> level;
  std::vector<int> owner;
  for (int i = 0; i < natm; ++i)
    for (int j = 0; j < k[i]; ++j) level.push_back((j - Z[i]) * b[i] - a[i]), owner.push_back(i);
  std::vector<int32_t> order(2 * level.size() + 1);
  ivsort(level.data(), order.data(), order.data() + level.size(), static_cast<int>(level.size()));
  for (int i = 0; i < natm; ++i) q[i] = Z[i];
  for (int64_t j = 0; j < N; ++j) q[owner[order[j]]] -= 1.0;
}

void qm_mab(double* Fm, const double* F, const double* C, int no, int m, int n) {
  const int nv = n - no, kv = m - no;
  // A: the first m coefficients of the virtual orbitals, m x nv.
  std::vector<double> A(static_cast<size_t>(m) * nv);
  for (int a = 0; a < nv; ++a)
    for (int mu = 0; mu < m; ++mu) A[mu + int64_t{m} * a] = C[int64_t{no + a} * n + mu];
  std::vector<double> p(static_cast<size_t>(m) * (m + 1) / 2, 0.0), V(static_cast<size_t>(m) * m), w(m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0.0;
      for (int a = 0; a < nv; ++a) x += A[i + int64_t{m} * a] * A[j + int64_t{m} * a];
      p[packed_index(i, j)] = x;
    }
  jacdiag(p.data(), V.data(), w.data(), m, 0);
  ordev(V.data(), w.data(), m, m, -1);
  // O = [occupied, r_k], r_k = sum_a (A' v_k)_a c_a / sqrt|w_k|.
  std::vector<double> O(static_cast<size_t>(n) * m, 0.0);
  for (int k = 0; k < no; ++k)
    for (int i = 0; i < n; ++i) O[i + int64_t{n} * k] = C[int64_t{k} * n + i];
  for (int k = 0; k < kv; ++k) {
    const double f = 1.0 / std::sqrt(std::fabs(w[k]));
    for (int a = 0; a < nv; ++a) {
      double y = 0.0;
      for (int mu = 0; mu < m; ++mu) y += A[mu + int64_t{m} * a] * V[mu + int64_t{m} * k];
      for (int i = 0; i < n; ++i) O[i + int64_t{n} * (no + k)] += f * y * C[int64_t{no + a} * n + i];
    }
  }
  // B = O O_m': column mu the projection of function mu onto the span of O.
  std::vector<double> B(static_cast<size_t>(n) * m, 0.0);
  for (int mu = 0; mu < m; ++mu)
    for (int k = 0; k < m; ++k) {
      const double o = O[mu + int64_t{n} * k];
      for (int i = 0; i < n; ++i) B[i + int64_t{n} * mu] += O[i + int64_t{n} * k] * o;
    }
  // L = B S^(-1/2), S = B'B.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0.0;
      for (int r = 0; r < n; ++r) x += B[r + int64_t{n} * i] * B[r + int64_t{n} * j];
      p[packed_index(i, j)] = x;
    }
  jacdiag(p.data(), V.data(), w.data(), m, 0);
  std::vector<double> Sh(static_cast<size_t>(m) * m, 0.0), L(static_cast<size_t>(n) * m, 0.0);
  for (int k = 0; k < m; ++k) {
    const double f = 1.0 / std::sqrt(std::fabs(w[k]));
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) Sh[i + int64_t{m} * j] += f * V[i + int64_t{m} * k] * V[j + int64_t{m} * k];
  }
  for (int j = 0; j < m; ++j)
    for (int k = 0; k < m; ++k) {
      const double s = Sh[k + int64_t{m} * j];
      for (int i = 0; i < n; ++i) L[i + int64_t{n} * j] += B[i + int64_t{n} * k] * s;
    }
  // Fm = L' F L.
  std::vector<double> FL(static_cast<size_t>(n) * m, 0.0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      double x = 0.0;
      for (int r = 0; r < n; ++r) x += F[packed_index(i, r)] * L[r + int64_t{n} * j];
      FL[i + int64_t{n} * j] = x;
    }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0.0;
      for (int r = 0; r < n; ++r) x += L[r + int64_t{n} * i] * FL[r + int64_t{n} * j];
      Fm[packed_index(i, j)] = x;
    }
}

void qm_bond(double* b, const double* P, const double* Ps, const int32_t* off, int natm) {
  for (int I = 1; I < natm; ++I)
    for (int J = 0; J < I; ++J) {
      double x = 0.0;
      for (int mu = off[I]; mu < off[I + 1]; ++mu)
        for (int nu = off[J]; nu < off[J + 1]; ++nu) {
          const double p = P[packed_index(mu, nu)];
          x += p * p;
          if (Ps) x += Ps[packed_index(mu, nu)] * Ps[packed_index(mu, nu)];
        }
      b[int64_t{I} * (I - 1) / 2 + J] = x;
    }
}

void qm_dpop(double* p, const double* P, const int32_t* off, int natm) {
  for (int A = 0; A < natm; ++A) {
    double x = 0.0;
    for (int mu = off[A]; mu < off[A + 1]; ++mu) x += P[packed_index(mu, mu)];
    p[A] = x;
  }
}

void qm_qq(double* pop, double* Pi, const double* C, const double* e, const int32_t* off, int no, int natm) {
  const int nf = off[natm];
  for (int i = 0; i < no; ++i)
    for (int A = 0; A < natm; ++A)
      for (int mu = off[A]; mu < off[A + 1]; ++mu) pop[A] += C[int64_t{i} * nf + mu] * C[int64_t{i} * nf + mu];
  std::vector<double> x(natm);
  for (int i = 0; i < no; ++i)
    for (int a = no; a < nf; ++a) {
      for (int A = 0; A < natm; ++A) {
        double s = 0.0;
        for (int mu = off[A]; mu < off[A + 1]; ++mu) s += C[int64_t{a} * nf + mu] * C[int64_t{i} * nf + mu];
        x[A] = s;
      }
      const double f = -2.0 / (e[a] - e[i]);
      for (int A = 0; A < natm; ++A)
        for (int B = 0; B <= A; ++B) Pi[int64_t{A} * (A + 1) / 2 + B] += f * x[A] * x[B];
    }
}

void qm_D3nn(double* Out, const double* P, const int32_t* off, int natm, int root) {
  std::vector<double> B, G, R;
  for (int I = 0; I < natm; ++I)
    for (int J = 0; J <= I; ++J) {
      const int nJ = off[J + 1] - off[J], nI = off[I + 1] - off[I];
      if (nJ == 0 || nI == 0) continue;
      // B(r, c): rows the functions of J, columns those of I.
      B.assign(static_cast<size_t>(nJ) * nI, 0.0);
      for (int c = 0; c < nI; ++c)
        for (int r = 0; r < nJ; ++r) B[r + int64_t{nJ} * c] = P[packed_index(off[J] + r, off[I] + c)];
      R.assign(B.size(), 0.0);
      if (nJ <= nI) {  // (B B')^(p) B, the nJ x nJ product
        gram(G, B, nJ, nI, root != 0);
        for (int c = 0; c < nI; ++c)
          for (int r = 0; r < nJ; ++r) {
            double x = 0.0;
            for (int k = 0; k < nJ; ++k) x += G[r + int64_t{nJ} * k] * B[k + int64_t{nJ} * c];
            R[r + int64_t{nJ} * c] = x;
          }
      } else {  // B (B'B)^(p), the nI x nI product of the transpose
        std::vector<double> Bt(B.size());
        for (int c = 0; c < nI; ++c)
          for (int r = 0; r < nJ; ++r) Bt[c + int64_t{nI} * r] = B[r + int64_t{nJ} * c];
        gram(G, Bt, nI, nJ, root != 0);
        for (int c = 0; c < nI; ++c)
          for (int r = 0; r < nJ; ++r) {
            double x = 0.0;
            for (int k = 0; k < nI; ++k) x += B[r + int64_t{nJ} * k] * G[k + int64_t{nI} * c];
            R[r + int64_t{nJ} * c] = x;
          }
      }
      // A diagonal block is symmetric: its lower triangle holds it whole.
      for (int c = 0; c < nI; ++c)
        for (int r = 0; r < nJ; ++r)
          if (I != J || off[J] + r <= off[I] + c) Out[packed_index(off[J] + r, off[I] + c)] = R[r + int64_t{nJ} * c];
    }
}

void qm_d0Cno(double* pop, const double* C, const int32_t* type, const int32_t* lmax, int norb, int natm) {
  int64_t p = 0;
  for (int k = 0; k < norb; ++k)
    for (int A = 0; A < natm; ++A) {
      const int size = (lmax[type[A]] + 1) * (lmax[type[A]] + 1);
      for (int j = 0; j < size; ++j, ++p) pop[A] += C[p] * C[p];
    }
}

void qm_D0o(double* P, const int32_t* off, int natm) {
  for (int A = 0; A < natm; ++A)
    for (int mu = off[A]; mu < off[A + 1]; ++mu)
      for (int nu = off[A]; nu <= mu; ++nu) P[packed_index(mu, nu)] = 0.0;
}

void qm_ceprint(const double* C, const double* e, const int32_t* off, int ld, int norb, int nc, int ns, int natm) {
  std::printf("\n          e:");
  for (int k = 0; k < norb; ++k) std::printf(" %8.5lf", e[k]);
  std::printf("\n   i at l  m");
  for (int k = 0; k < norb; ++k) {
    const char mark = k == nc - 1 ? 'o' : (k >= nc && k < nc + ns) ? 's' : k == nc + ns ? 'v' : ' ';
    std::printf("    %3d %c", k + 1, mark);
  }
  std::printf("\n");
  for (int A = 0; A < natm; ++A)
    for (int mu = off[A]; mu < off[A + 1]; ++mu) {
      const int j = mu - off[A];
      std::printf(" %3d %2d %d", mu + 1, A + 1, kL[j]);
      if (kM[j] != 0)
        std::printf(" %+2d", kM[j]);
      else
        std::printf(" %2d", 0);
      for (int k = 0; k < norb; ++k) std::printf(" %8.5lf", C[int64_t{k} * ld + mu]);
      std::printf("\n");
    }
}

}  // namespace qv
