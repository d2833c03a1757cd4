// The AO-basis bench kernels over full arrays (layouts in ao_kernels.hpp).
//
// Coulomb and exchange: J = sum_kl D[k][l] (kl|ij), K = sum_kl D[k][l]
// (il|kj); their two-particle counterparts are the derivatives of
// x sum D1 J(D2) and -x sum D1 K(D2) with respect to each array position,
// averaged over D1, D2. The four-index transformation contracts one index at
// a time (first quarter with C4 in about N^4 per orbital i, then C3, C2, C1);
// its adjoint spreads weights back in the reverse order and symmetrises; the
// derivative with respect to the coefficients walks the same loops keeping
// the partial contractions of the weights. What could go wrong is the
// pairing of the AO indices with the coefficient blocks in the two orders:
// one helper maps the first quarter to the (C3, C2, C1) order and its
// transpose maps back, so the forward, adjoint and derivative agree by
// construction. Tests: tests/correlation/orbital_optimised/ao_kernels_test.cpp
// (identity coefficients, the adjoint identity, finite differences).
#include "correlation/orbital_optimised/ao_kernels.hpp"

#include <cmath>
#include <cstdint>

#include "numlib/numerics/rotations.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using I = int64_t;

// W[p][q][s] (p pairs with C3, q with C2, s with C1) from the first quarter
// t[a][b][c] = sum_m C4[m] V[m][a][b][c].
void quarter_to_blocks(const double* t, double* W, I n, int flags) {
  const bool anti = (flags & kAntisymmetrise) != 0, chem = (flags & kChemists) != 0;
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < n; ++q)
      for (I s = 0; s < n; ++s) {
        double w = chem ? t[(p * n + q) * n + s] : t[(q * n + p) * n + s];
        if (anti) w -= chem ? t[(s * n + q) * n + p] : t[(s * n + p) * n + q];
        W[(p * n + q) * n + s] = w;
      }
}

// The transpose of quarter_to_blocks: Q += the weights of t for weights W.
void blocks_to_quarter(const double* W, double* Q, I n, int flags) {
  const bool anti = (flags & kAntisymmetrise) != 0, chem = (flags & kChemists) != 0;
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < n; ++q)
      for (I s = 0; s < n; ++s) {
        const double w = W[(p * n + q) * n + s];
        if (chem)
          Q[(p * n + q) * n + s] += w;
        else
          Q[(q * n + p) * n + s] += w;
        if (anti) {
          if (chem)
            Q[(s * n + q) * n + p] -= w;
          else
            Q[(s * n + p) * n + q] -= w;
        }
      }
}

// t[abc] = sum_m c[m] V[m][abc].
void first_quarter(const double* V, const double* c, double* t, I n) {
  const I n3 = n * n * n;
  for (I x = 0; x < n3; ++x) t[x] = 0.0;
  for (I m = 0; m < n; ++m) {
    const double f = c[m];
    if (f == 0.0) continue;
    const double* v = V + m * n3;
    for (I x = 0; x < n3; ++x) t[x] += f * v[x];
  }
}

// out[x] = sum_p c[p] W[p][x] over rows of length len.
void contract_first(const double* W, const double* c, double* out, I n, I len) {
  for (I x = 0; x < len; ++x) out[x] = 0.0;
  for (I p = 0; p < n; ++p) {
    const double f = c[p];
    if (f == 0.0) continue;
    const double* w = W + p * len;
    for (I x = 0; x < len; ++x) out[x] += f * w[x];
  }
}

}  // namespace

void rnci_FJ(double* F, const double* D, const double* V, int N, double x) {
  const I n = N, n2 = n * n;
  double* g = arena_alloc<double>(n2 > 0 ? n2 : 1);
  for (I ij = 0; ij < n2; ++ij) g[ij] = 0.0;
  for (I kl = 0; kl < n2; ++kl) {
    const double d = D[kl];
    if (d == 0.0) continue;
    const double* v = V + kl * n2;
    for (I ij = 0; ij < n2; ++ij) g[ij] += d * v[ij];
  }
  for (I ij = 0; ij < n2; ++ij) F[ij] += x * g[ij];
  arena_free(g);
}

void rnci_FK(double* F, const double* D, const double* V, int N, double x) {
  const I n = N;
  double* g = arena_alloc<double>(n > 0 ? n : 1);
  for (I i = 0; i < n; ++i) {
    for (I j = 0; j < n; ++j) g[j] = 0.0;
    for (I l = 0; l < n; ++l)
      for (I k = 0; k < n; ++k) {
        const double d = D[k * n + l];
        if (d == 0.0) continue;
        const double* v = V + ((i * n + l) * n + k) * n;
        for (I j = 0; j < n; ++j) g[j] += d * v[j];
      }
    for (I j = 0; j < n; ++j) F[i * n + j] -= x * g[j];
  }
  arena_free(g);
}

void rnci_DJ(const double* D1, const double* D2, double* P, int N, double x) {
  const I n2 = I{N} * N;
  const double h = 0.5 * x;
  for (I kl = 0; kl < n2; ++kl)
    for (I ij = 0; ij < n2; ++ij) P[kl * n2 + ij] += h * (D1[kl] * D2[ij] + D1[ij] * D2[kl]);
}

void rnci_DK(const double* D1, const double* D2, double* P, int N, double x) {
  const I n = N;
  const double h = 0.5 * x;
  for (I i = 0; i < n; ++i)
    for (I l = 0; l < n; ++l)
      for (I k = 0; k < n; ++k) {
        double* p = P + ((i * n + l) * n + k) * n;
        const double a = D1[k * n + l], b = D2[k * n + l];
        for (I j = 0; j < n; ++j) p[j] -= h * (a * D2[i * n + j] + D1[i * n + j] * b);
      }
}

void rnci_Fij(double* Out, const double* F, const double* Cr, const double* Cl, int N, int nr, int nl,
              int accumulate) {
  const I n = N;
  if (nl <= 0) return;
  double* s = arena_alloc<double>(n > 0 ? n : 1);
  for (I i = 0; i < nl; ++i) {
    double* out = Out + i * nr;
    if (accumulate == 0)
      for (I j = 0; j < nr; ++j) out[j] = 0.0;
    contract_first(F, Cl + i * n, s, n, n);
    for (I j = 0; j < nr; ++j) {
      const double* c = Cr + j * n;
      double sum = 0.0;
      for (I q = 0; q < n; ++q) sum += s[q] * c[q];
      out[j] += sum;
    }
  }
  arena_free(s);
}

void rnci_Dij(const double* X, double* A, const double* Cr, const double* Cl, int N, int nr, int nl) {
  const I n = N;
  for (I p = 0; p < n; ++p)
    for (I j = 0; j < nr; ++j) {
      double s = 0.0;
      for (I i = 0; i < nl; ++i) s += Cl[p + n * i] * X[i * nr + j];
      if (s == 0.0) continue;
      const double* c = Cr + j * n;
      double* a = A + p * n;
      for (I q = 0; q < n; ++q) a[q] += s * c[q];
    }
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < p; ++q) {
      const double m = 0.5 * (A[p * n + q] + A[q * n + p]);
      A[p * n + q] = m;
      A[q * n + p] = m;
    }
}

void rnci_Yij(const double* X, const double* F, const double* Cr, const double* Cl, double* Yr, double* Yl, int N,
              int nr, int nl) {
  const I n = N;
  if (nl <= 0 || nr <= 0) return;
  double* u = arena_alloc<double>(2 * n > 0 ? 2 * n : 1);
  double* w = u + n;
  for (I i = 0; i < nl; ++i) {
    const double* x = X + i * nr;
    contract_first(F, Cl + i * n, u, n, n);  // u[m] = sum_p Cl[p,i] F[p][m]
    for (I j = 0; j < nr; ++j)
      for (I m = 0; m < n; ++m) Yr[m + n * j] += u[m] * x[j];
    for (I q = 0; q < n; ++q) w[q] = 0.0;  // w[q] = sum_j X[i][j] Cr[q,j]
    for (I j = 0; j < nr; ++j)
      for (I q = 0; q < n; ++q) w[q] += x[j] * Cr[q + n * j];
    for (I m = 0; m < n; ++m) {
      double s = 0.0;
      for (I q = 0; q < n; ++q) s += F[m * n + q] * w[q];
      Yl[m + n * i] += s;
    }
  }
  arena_free(u);
}

void rnci_Rijkl(double* Out, const double* V, const double* C1, const double* C2, const double* C3, const double* C4,
                int N, int Nl, int Nk, int Nj, int Ni, int flags, int accumulate) {
  const I n = N, n2 = n * n, n3 = n2 * n;
  if (Ni <= 0 || Nj <= 0 || Nk <= 0 || Nl <= 0) return;
  double* t = arena_alloc<double>(2 * n3 + n2 + n);
  double* W = t + n3;
  double* r = W + n3;
  double* u = r + n2;
  for (I i = 0; i < Ni; ++i) {
    first_quarter(V, C4 + i * n, t, n);
    quarter_to_blocks(t, W, n, flags);
    for (I j = 0; j < Nj; ++j) {
      contract_first(W, C3 + j * n, r, n, n2);
      for (I k = 0; k < Nk; ++k) {
        contract_first(r, C2 + k * n, u, n, n);
        double* out = Out + ((i * Nj + j) * Nk + k) * Nl;
        for (I l = 0; l < Nl; ++l) {
          const double* c = C1 + l * n;
          double s = 0.0;
          for (I x = 0; x < n; ++x) s += c[x] * u[x];
          out[l] = accumulate != 0 ? out[l] + s : s;
        }
      }
    }
  }
  arena_free(t);
}

namespace {

// The whole P set to the mean over the eight positions of each integral.
void symmetrise8(double* P, I n) {
  auto at = [n](I a, I b, I c, I d) { return ((a * n + b) * n + c) * n + d; };
  for (I i = 0; i < n; ++i)
    for (I j = 0; j <= i; ++j)
      for (I k = 0; k <= i; ++k)
        for (I l = 0; l <= (k < i ? k : j); ++l) {
          const I pos[8] = {at(i, j, k, l), at(i, j, l, k), at(j, i, k, l), at(j, i, l, k),
                            at(k, l, i, j), at(l, k, i, j), at(k, l, j, i), at(l, k, j, i)};
          double s = 0.0;
          for (I p : pos) s += P[p];
          s *= 0.125;
          for (I p : pos) P[p] = s;
        }
}

}  // namespace

void rnci_Pijkl(const double* X, double* P, const double* C1, const double* C2, const double* C3, const double* C4,
                int N, int Nl, int Nk, int Nj, int Ni, int flags) {
  const I n = N, n2 = n * n, n3 = n2 * n;
  if (Ni > 0 && Nj > 0 && Nk > 0 && Nl > 0) {
    double* W = arena_alloc<double>(2 * n3 + n2 + n);
    double* Q = W + n3;
    double* r = Q + n3;
    double* u = r + n2;
    for (I i = 0; i < Ni; ++i) {
      for (I x = 0; x < n3; ++x) W[x] = 0.0;
      for (I j = 0; j < Nj; ++j) {
        for (I x = 0; x < n2; ++x) r[x] = 0.0;
        for (I k = 0; k < Nk; ++k) {
          const double* xs = X + ((i * Nj + j) * Nk + k) * Nl;
          for (I s = 0; s < n; ++s) u[s] = 0.0;
          for (I l = 0; l < Nl; ++l)
            for (I s = 0; s < n; ++s) u[s] += C1[s + n * l] * xs[l];
          for (I q = 0; q < n; ++q) {
            const double c = C2[q + n * k];
            for (I s = 0; s < n; ++s) r[q * n + s] += c * u[s];
          }
        }
        for (I p = 0; p < n; ++p) {
          const double c = C3[p + n * j];
          for (I x = 0; x < n2; ++x) W[p * n2 + x] += c * r[x];
        }
      }
      for (I x = 0; x < n3; ++x) Q[x] = 0.0;
      blocks_to_quarter(W, Q, n, flags);
      for (I a = 0; a < n; ++a) {
        const double c = C4[a + n * i];
        if (c == 0.0) continue;
        double* p = P + a * n3;
        for (I x = 0; x < n3; ++x) p[x] += c * Q[x];
      }
    }
    arena_free(W);
  }
  symmetrise8(P, n);
}

void rnci_Yijkl(const double* X, const double* V, const double* C1, const double* C2, const double* C3,
                const double* C4, double* Y1, double* Y2, double* Y3, double* Y4, int N, int Nl, int Nk, int Nj,
                int Ni, int flags) {
  const I n = N, n2 = n * n, n3 = n2 * n;
  if (Ni <= 0 || Nj <= 0 || Nk <= 0 || Nl <= 0) return;
  double* t = arena_alloc<double>(3 * n3 + 2 * n2 + 2 * n);
  double* W = t + n3;
  double* qacc = W + n3;
  double* r = qacc + n3;
  double* sacc = r + n2;
  double* tv = sacc + n2;
  double* u = tv + n;
  for (I i = 0; i < Ni; ++i) {
    first_quarter(V, C4 + i * n, t, n);
    quarter_to_blocks(t, W, n, flags);
    for (I x = 0; x < n3; ++x) qacc[x] = 0.0;
    for (I j = 0; j < Nj; ++j) {
      contract_first(W, C3 + j * n, r, n, n2);
      for (I x = 0; x < n2; ++x) sacc[x] = 0.0;
      for (I k = 0; k < Nk; ++k) {
        contract_first(r, C2 + k * n, tv, n, n);
        const double* xs = X + ((i * Nj + j) * Nk + k) * Nl;
        for (I s = 0; s < n; ++s) u[s] = 0.0;
        for (I l = 0; l < Nl; ++l) {
          const double x = xs[l];
          if (x == 0.0) continue;
          for (I s = 0; s < n; ++s) {
            Y1[s + n * l] += tv[s] * x;
            u[s] += C1[s + n * l] * x;
          }
        }
        for (I q = 0; q < n; ++q) {
          double s = 0.0;
          for (I x = 0; x < n; ++x) s += r[q * n + x] * u[x];
          Y2[q + n * k] += s;
          const double c = C2[q + n * k];
          for (I x = 0; x < n; ++x) sacc[q * n + x] += c * u[x];
        }
      }
      for (I p = 0; p < n; ++p) {
        double s = 0.0;
        const double* w = W + p * n2;
        for (I x = 0; x < n2; ++x) s += w[x] * sacc[x];
        Y3[p + n * j] += s;
        const double c = C3[p + n * j];
        for (I x = 0; x < n2; ++x) qacc[p * n2 + x] += c * sacc[x];
      }
    }
    // t becomes the weights of the first quarter; Y4 its contraction with V.
    for (I x = 0; x < n3; ++x) t[x] = 0.0;
    blocks_to_quarter(qacc, t, n, flags);
    for (I m = 0; m < n; ++m) {
      const double* v = V + m * n3;
      double s = 0.0;
      for (I x = 0; x < n3; ++x) s += v[x] * t[x];
      Y4[m + n * i] += s;
    }
  }
  arena_free(t);
}

void rn_rotvo(double* Co, double* Cv, const double* X, int N, int no, int nv) {
  const I n = N;
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) {
      const double theta = X[i * nv + a];
      rot2x2(Co + i * n, Cv + a * n, N, std::sin(theta), std::cos(theta));
    }
}

}  // namespace qv
