// Multipole moments, translations, local expansions and cubes of any degree.
//
// Moments M_tuv = sum q dx^t dy^u dz^v/(t! u! v!) from a table of powers
// dx^k/k!; a translation is a convolution with the powers of the shift,
// separable into three one-dimensional passes over the lines of each axis
// (moments gather lower indices, local expansions higher ones up to the
// order), which keeps the truncation of both consistent. Cubes of any
// degree follow the recursion of multipole_tensors.cpp in loops.
//
// Tests: tests/geometry/model_hessian/multipole_moments_test.cpp.
#include "geometry/model_hessian/multipole_moments.hpp"

#include "geometry/model_hessian/multipole_tensors.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// One entry of stage m of the cube recursion, at (t, u, v) of edge e.
inline double step(const double* W, const double* R, int e, int t, int u, int v) {
  const int at = t + e * u + e * e * v;
  if (t > 0) return R[0] * W[at - 1] + (t > 1 ? (t - 1) * W[at - 2] : 0.0);
  if (u > 0) return R[1] * W[at - e] + (u > 1 ? (u - 1) * W[at - 2 * e] : 0.0);
  return R[2] * W[at - e * e] + (v > 1 ? (v - 1) * W[at - 2 * e * e] : 0.0);
}

}  // namespace

void mm_wnxyz(double* W, const double* f, const double* R, int e, int n) {
  W[0] = f[n];
  for (int k = 1; k <= n; ++k) {
    // Degrees from k down to 1, so that each reads the old entries below it.
    for (int d = k; d >= 1; --d)
      for (int v = 0; v <= d; ++v)
        for (int u = 0; u <= d - v; ++u) {
          const int t = d - u - v;
          W[t + e * u + e * e * v] = step(W, R, e, t, u, v);
        }
    W[0] = f[n - k];
  }
}

void mm_wnxyz1(double* W, const double* f, const double* R, int e, int n) {
  W[0] = f[n];
  for (int k = 1; k <= n; ++k) {
    for (int d = k; d >= 1; --d)
      for (int t = d; t >= 0; --t)
        for (int u = d - t; u >= 0; --u) {
          const int v = d - t - u;
          W[t + e * u + e * e * v] = step(W, R, e, t, u, v);
        }
    W[0] = f[n - k];
  }
}

void mm_qnxyz(double* Q, const int32_t* T, const double* q, const double* X, const double* C, int p, int N) {
  const int nc = mm_ncomp(p);
  int32_t* index = arena_alloc<int32_t>(3 * static_cast<int64_t>(nc));
  double* power = arena_alloc<double>(3 * static_cast<int64_t>(p + 1));
  for (int c = 0; c < nc; ++c) {
    index[3 * c] = 3 * T[3 * c];
    index[3 * c + 1] = 3 * T[3 * c + 1] + 1;
    index[3 * c + 2] = 3 * T[3 * c + 2] + 2;
    Q[c] = 0.0;
  }
  for (int i = 0; i < N; ++i) {
    const double d[3] = {X[3 * i] - C[0], X[3 * i + 1] - C[1], X[3 * i + 2] - C[2]};
    power[0] = 1.0;
    power[1] = 1.0;
    power[2] = q[i];
    for (int k = 1; k <= p; ++k)
      for (int s = 0; s < 3; ++s) power[3 * k + s] = power[3 * (k - 1) + s] * d[s] / k;
    for (int c = 0; c < nc; ++c) Q[c] += power[index[3 * c]] * power[index[3 * c + 1]] * power[index[3 * c + 2]];
  }
  arena_free(index);
}

void mm_q1nxyz(double* G, const double* V, const int32_t* T, const double* q, const double* X, const double* C, int p,
               int N) {
  const int nc = mm_ncomp(p);
  // Row 0 holds the powers of exponent -1 (zero); row k + 1 those of exponent k.
  double* power = arena_alloc<double>(3 * static_cast<int64_t>(p + 2));
  for (int i = 0; i < N; ++i) {
    const double d[3] = {X[3 * i] - C[0], X[3 * i + 1] - C[1], X[3 * i + 2] - C[2]};
    for (int s = 0; s < 3; ++s) {
      power[s] = 0.0;
      power[3 + s] = 1.0;
    }
    for (int k = 1; k <= p; ++k)
      for (int s = 0; s < 3; ++s) power[3 * (k + 1) + s] = power[3 * k + s] * d[s] / k;
    auto pw = [&](int s, int k) { return power[3 * (k + 1) + s]; };
    double g[3] = {0, 0, 0};
    for (int c = 1; c < nc; ++c) {
      const int t = T[3 * c], u = T[3 * c + 1], v = T[3 * c + 2];
      g[0] += V[c] * pw(0, t - 1) * pw(1, u) * pw(2, v);
      g[1] += V[c] * pw(0, t) * pw(1, u - 1) * pw(2, v);
      g[2] += V[c] * pw(0, t) * pw(1, u) * pw(2, v - 1);
    }
    for (int s = 0; s < 3; ++s) G[3 * i + s] += q[i] * g[s];
  }
  arena_free(power);
}

void mm_qoxyz1(double* M, const int32_t* I, int s_axis, int s_line, int s_plane, int p, double d, int mode) {
  double line[64], power[64], out[64];
  power[0] = 1.0;
  for (int k = 1; k <= p; ++k) power[k] = power[k - 1] * d / k;
  for (int b = 0; b <= p; ++b)
    for (int a = 0; a + b <= p; ++a) {
      const int length = p - a - b + 1;
      const int base = a * s_line + b * s_plane;
      for (int k = 0; k < length; ++k) line[k] = M[I[base + k * s_axis]];
      for (int k = 0; k < length; ++k) {
        double s = 0.0;
        if (mode > 0)
          for (int j = 0; j <= k; ++j) s += line[j] * power[k - j];
        else
          for (int j = k; j < length; ++j) s += line[j] * power[j - k];
        out[k] = s;
      }
      for (int k = 0; k < length; ++k) M[I[base + k * s_axis]] = out[k];
    }
}

void mm_qoxyz(double* M, const double* d, const int32_t* T, int p, int mode) {
  const int e = p + 1;
  int32_t* I = arena_alloc<int32_t>(static_cast<int64_t>(e) * e * e);
  ilxyz(I, T, e, p);
  mm_qoxyz1(M, I, 1, e, e * e, p, d[0], mode);
  mm_qoxyz1(M, I, e, 1, e * e, p, d[1], mode);
  mm_qoxyz1(M, I, e * e, 1, e, p, d[2], mode);
  arena_free(I);
}

void mm_xyzneg(double* Q, int n) {
  for (int l = 1; l <= n; l += 2)
    for (int c = mm_ncomp(l - 1); c < mm_ncomp(l); ++c) Q[c] = -Q[c];
}

void mm_d2xyz(double* Z, const double* A, const double* B, int n) {
  for (int l = 0; l <= n; ++l)
    for (int c = l == 0 ? 0 : mm_ncomp(l - 1); c < mm_ncomp(l); ++c) {
      Z[2 * c] = l % 2 != 0 ? -A[c] : A[c];
      Z[2 * c + 1] = B[c];
    }
}

void mm_v2xyz(const double* Z, double* A, double* B, int n) {
  for (int l = 0; l <= n; ++l)
    for (int c = l == 0 ? 0 : mm_ncomp(l - 1); c < mm_ncomp(l); ++c) {
      A[c] += Z[2 * c];
      B[c] += l % 2 != 0 ? -Z[2 * c + 1] : Z[2 * c + 1];
    }
}

void mm_vnxyz(double* V, const double* M, const double* W, const int32_t* K, int a, int b) {
  const int na = mm_ncomp(a), nb = mm_ncomp(b);
  for (int i = 0; i < na; ++i) {
    const double* w = W + K[i];
    double s = 0.0;
    for (int j = 0; j < nb; ++j) s += w[K[j]] * M[j];
    V[i] += s;
  }
}

void mm_vnxyz2(double* P, const double* Z, const double* W, const int32_t* K, int a, int b) {
  const int na = mm_ncomp(a), nb = mm_ncomp(b);
  for (int i = 0; i < na; ++i) {
    const double* w = W + K[i];
    double s0 = 0.0, s1 = 0.0;
    for (int j = 0; j < nb; ++j) {
      s0 += w[K[j]] * Z[2 * j];
      s1 += w[K[j]] * Z[2 * j + 1];
    }
    P[2 * i] = s0;
    P[2 * i + 1] = s1;
  }
}

}  // namespace qv
