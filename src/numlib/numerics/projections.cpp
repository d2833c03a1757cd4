// Orthogonalisation, projections and small matrix updates.
//
// orthv: classical Gram-Schmidt in the metric S; w = S v is formed once per
// vector, so for S-orthonormal kept vectors u_k the overlaps d_k = u_k . w
// and the remaining norm r = v.S.v - sum d_k^2 are exact.
// projm: H <- H - (v w^T + w v^T), w = H v - (d + x)/2 v, d = v.H.v, which
// equals P H P + x v v^T with P = 1 - v v^T.
// update: BFGS H + y y^T/(s.y) - w w^T/(s.w), w = H s; PSB with r = H s - y:
// H - (s r^T + r s^T)/(s.s) + (s.r) s s^T/(s.s)^2. Both give H_new s = y.
// s32nn: d(S^-1/2)_ik = -B_ik / (e_i sqrt(e_k) + e_k sqrt(e_i)).
// sqrt2m: sqrt(M) = (M + sqrt(det) 1) / sqrt(tr M + 2 sqrt(det)).
//
// Packed symmetric (i, j), j <= i, at i(i+1)/2 + j; offsets in 64 bits.
//
// Tests: tests/numlib/numerics/projections_test.cpp (metric orthonormality, secant
// condition, idempotent projections, finite-difference S^-1/2, closed forms).
#include "numlib/numerics/projections.hpp"

#include <cmath>
#include <complex>
#include <cstdint>

#include "numlib/numerics/complex_products.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {


}  // namespace

int orthv(const double* S, double* V, int n, int m, double eps) {
  if (n <= 0 || m <= 0) return 0;
  double* w = arena_alloc<double>(n);
  int kept = 0;
  for (int t = 0; t < m; ++t) {
    double* v = V + int64_t{n} * t;
    if (S)
      mulmv(S, v, w, n, n, 0, 1.0, 0.0);
    else
      copy(w, v, n);
    double r = dot(v, w, n);
    for (int k = 0; k < kept; ++k) {
      const double* u = V + int64_t{n} * k;
      const double d = dot(u, w, n);
      add(v, u, n, -d);
      r -= d * d;
    }
    if (r > eps * eps) {
      scale(v, n, std::sqrt(1.0 / r));
      double* slot = V + int64_t{n} * kept;
      if (slot != v) copy(slot, v, n);
      ++kept;
    }
  }
  arena_free(w);
  return kept;
}

int corthv(const double* S, double* V, int n, int m, double eps) {
  if (n <= 0 || m <= 0) return 0;
  double* w = arena_alloc<double>(2 * int64_t{n});
  int kept = 0;
  for (int t = 0; t < m; ++t) {
    double* v = V + 2 * int64_t{n} * t;
    cmulmv(S, v, w, n, n, 0, 1.0, 0.0, 0.0);
    double r = rcdot(v, w, n);
    for (int k = 0; k < kept; ++k) {
      const double* u = V + 2 * int64_t{n} * k;
      const std::complex<double> d = ccdot(u, w, n);
      cadd(v, u, n, -d.real(), -d.imag());
      r -= std::norm(d);
    }
    if (r > eps * eps) {
      scale(v, 2 * int64_t{n}, std::sqrt(1.0 / r));
      double* slot = V + 2 * int64_t{n} * kept;
      if (slot != v) copy(slot, v, 2 * int64_t{n});
      ++kept;
    }
  }
  arena_free(w);
  return kept;
}

void rotm0(double* W, double* U, int n, int m) {
  for (int i = 0; i < n && i < m; ++i) {
    double* wi = W + int64_t{n} * i;
    for (int j = i + 1; j < m; ++j) {
      double* wj = W + int64_t{n} * j;
      const double a = wi[i];
      const double b = wj[i];
      const double q = a * a + b * b;
      if (q == 0.0) continue;
      const double f = 1.0 / std::sqrt(q);
      rot2x2(wi, wj, n, f * b, f * a);
      if (U) rot2x2(U + int64_t{m} * i, U + int64_t{m} * j, m, f * b, f * a);
    }
  }
}

void projm(double* H, double* V, int n, int m, double x) {
  if (n <= 0 || m <= 0) return;
  double* w = arena_alloc<double>(n);
  for (int i = 0; i < m; ++i) {
    double* v = V + int64_t{n} * i;
    for (int k = 0; k < i; ++k) {
      const double* u = V + int64_t{n} * k;
      add(v, u, n, -dot(v, u, n));
    }
    const double norm = std::sqrt(dot(v, v, n));
    if (norm == 0.0) continue;
    scale(v, n, 1.0 / norm);
    mulmv(H, v, w, n, n, 0, 1.0, 0.0);
    const double d = dot(v, w, n);
    add(w, v, n, -0.5 * (d + x));
    mulvm(H, v, w, n, n, 0, -2.0, 1.0);
  }
  arena_free(w);
}

void projmov(const double* D, double* V, double* e, int n, int m) {
  if (n <= 0 || m <= 0) return;
  double* value = arena_alloc<double>(m);
  int32_t* index = arena_alloc<int32_t>(m);
  for (int t = 0; t < m; ++t) {
    value[t] = -1.0;
    index[t] = -1;
  }
  for (int i = 0; i < n; ++i) {
    const double* v = V + int64_t{n} * i;
    double sigma = 0.0;
    for (int k = 0; k < m; ++k) {
      const double p = dot(D + int64_t{n} * k, v, n);
      sigma += p * p;
    }
    int slot = -1;
    for (int t = 0; t < m; ++t)
      if (value[t] <= sigma && (slot < 0 || value[t] < value[slot])) slot = t;
    if (slot >= 0) {
      value[slot] = sigma;
      index[slot] = i;
    }
  }
  for (int t = 0; t < m; ++t) {
    int low = t;
    for (int u = t + 1; u < m; ++u)
      if (index[u] < index[low]) low = u;
    const int32_t keep = index[t];
    index[t] = index[low];
    index[low] = keep;
  }
  // With m > n some slots stay empty (index -1); they sort first and their
  // targets n - m + t would be negative, so they are passed over.
  for (int t = m - 1; t >= 0; --t) {
    const int target = n - m + t;
    if (index[t] < 0) continue;
    if (index[t] != target) {
      swap(V + int64_t{n} * target, V + int64_t{n} * index[t], n);
      if (e) {
        const double keep = e[target];
        e[target] = e[index[t]];
        e[index[t]] = keep;
      }
    }
  }
  arena_free(value);
}

void update(double* H, const double* s, const double* y, int n, int kind) {
  if (n <= 0) return;
  double* w = arena_alloc<double>(n);
  mulmv(H, s, w, n, n, 0, 1.0, 0.0);
  if (kind == 0) {
    const double sy = dot(s, y, n);
    const double sw = dot(s, w, n);
    mulvm(H, y, y, n, n, 0, 1.0 / sy, 1.0);
    mulvm(H, w, w, n, n, 0, -1.0 / sw, 1.0);
  } else {
    add(w, y, n, -1.0);  // w becomes r = H s - y
    const double ss = dot(s, s, n);
    const double sr = dot(s, w, n);
    mulvm(H, s, w, n, n, 0, -2.0 / ss, 1.0);
    mulvm(H, s, s, n, n, 0, sr / (ss * ss), 1.0);
  }
  arena_free(w);
}

void sym2x2(double* c, double* s, double* det, double tii, double tjj, double tij, double tji) {
  *det = tii * tjj - tji * tij;
  double cc, ss;
  if (*det >= 0.0) {
    cc = tii + tjj;
    ss = tji - tij;
  } else {
    cc = tjj - tii;
    ss = -(tji + tij);
  }
  const double r = std::hypot(cc, ss);
  // Both parts vanish only for an all-zero block, which is symmetric already.
  if (r == 0.0) {
    *c = 1.0;
    *s = 0.0;
    return;
  }
  *c = cc / r;
  *s = ss / r;
}

void trsym(double* T, double* U, int n, int b) {
  constexpr int kMaxPasses = 16;
  constexpr double kDone = 1e-14;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
      double* ti = T + int64_t{n} * i;
      double* ui = U + int64_t{b} * i;
      for (int j = i + 1; j < n; ++j) {
        double* tj = T + int64_t{n} * j;
        double* uj = U + int64_t{b} * j;
        double c, s, det;
        sym2x2(&c, &s, &det, ti[i], tj[j], ti[j], tj[i]);
        rot2x2(ui, uj, b, s, c);
        rot2x2(ti, tj, n, s, c);
        if (det < 0.0) {
          scale(ui, b, -1.0);
          scale(ti, n, -1.0);
        }
        largest = std::fmax(largest, std::fabs(s));
      }
    }
    if (largest <= kDone) return;
  }
}

void s32nn(double* X, const double* B, const double* e, int n, int m) {
  for (int64_t i = 0; i < n; ++i)
    for (int64_t k = 0; k <= i; ++k)
      X[packed_size(i) + k] = -B[packed_size(i) + k] / (e[i] * std::sqrt(e[k]) + e[k] * std::sqrt(e[i]));
  for (int64_t j = n; j < int64_t{n} + m; ++j) {
    for (int64_t k = 0; k < n; ++k) X[packed_size(j) + k] = B[packed_size(j) + k] / ((e[k] - e[j]) * std::sqrt(e[k]));
    for (int64_t k = n; k <= j; ++k) X[packed_size(j) + k] = 0.0;
  }
}

int sqrt2m(double* M) {
  const double det = M[0] * M[2] - M[1] * M[1];
  int code = 0;
  double root = 0.0;
  if (det >= 0.0)
    root = std::sqrt(det);
  else
    code = -1;
  const double f = M[0] + M[2] + 2.0 * root;
  if (f > 0.0) {
    const double r = std::sqrt(f);
    const double half = (M[0] - M[2]) / r;
    M[0] = 0.5 * (r + half);
    M[2] = 0.5 * (r - half);
    M[1] /= r;
    return code;
  }
  M[0] = M[2] = 0.5 * f;
  M[1] = 0.0;
  return -2;
}

}  // namespace qv
