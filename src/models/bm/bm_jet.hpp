// Second-order jets: a value with its gradient and Hessian over N
// variables, for the exact derivatives of the BM model's closed-form
// functions of a few variables.
#pragma once
#include <cmath>

namespace qv::bm_jet {

// Value, gradient and Hessian of a function of N variables.
template <int N>
struct Jet {
  double v = 0;
  double g[N] = {};
  double h[N][N] = {};
};

template <int N>
inline Jet<N> constant(double c) {
  Jet<N> r;
  r.v = c;
  return r;
}
template <int N>
inline Jet<N> variable(int k, double x) {
  Jet<N> r;
  r.v = x;
  r.g[k] = 1;
  return r;
}
template <int N>
inline Jet<N> operator+(const Jet<N>& a, const Jet<N>& b) {
  Jet<N> r;
  r.v = a.v + b.v;
  for (int i = 0; i < N; ++i) {
    r.g[i] = a.g[i] + b.g[i];
    for (int j = 0; j < N; ++j) r.h[i][j] = a.h[i][j] + b.h[i][j];
  }
  return r;
}
template <int N>
inline Jet<N> operator*(const Jet<N>& a, const Jet<N>& b) {
  Jet<N> r;
  r.v = a.v * b.v;
  for (int i = 0; i < N; ++i) {
    r.g[i] = a.g[i] * b.v + a.v * b.g[i];
    for (int j = 0; j < N; ++j)
      r.h[i][j] = a.h[i][j] * b.v + a.g[i] * b.g[j] + a.g[j] * b.g[i] + a.v * b.h[i][j];
  }
  return r;
}
template <int N>
inline Jet<N> scale(double c, const Jet<N>& a) {
  Jet<N> r;
  r.v = c * a.v;
  for (int i = 0; i < N; ++i) {
    r.g[i] = c * a.g[i];
    for (int j = 0; j < N; ++j) r.h[i][j] = c * a.h[i][j];
  }
  return r;
}
// f(a) from f, f', f'' at a.v.
template <int N>
inline Jet<N> chain(const Jet<N>& a, double f, double f1, double f2) {
  Jet<N> r;
  r.v = f;
  for (int i = 0; i < N; ++i) {
    r.g[i] = f1 * a.g[i];
    for (int j = 0; j < N; ++j) r.h[i][j] = f1 * a.h[i][j] + f2 * a.g[i] * a.g[j];
  }
  return r;
}
template <int N>
inline Jet<N> jexp(const Jet<N>& a) {
  const double e = std::exp(a.v);
  return chain(a, e, e, e);
}
template <int N>
inline Jet<N> jlog(const Jet<N>& a) {
  return chain(a, std::log(a.v), 1 / a.v, -1 / (a.v * a.v));
}
template <int N>
inline Jet<N> inverse(const Jet<N>& a) {
  const double q = 1 / a.v;
  return chain(a, q, -q * q, 2 * q * q * q);
}

// Packs a jet by order: value; first derivatives; lower triangle by rows.
template <int N>
inline void pack(double* out, const Jet<N>& a, int order) {
  out[0] = a.v;
  if (order < 1) return;
  for (int i = 0; i < N; ++i) out[1 + i] = a.g[i];
  if (order < 2) return;
  int at = 1 + N;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) out[at++] = a.h[i][j];
}

}  // namespace qv::bm_jet

namespace qv::bm_jet {

template <int N>
inline Jet<N> operator-(const Jet<N>& a, const Jet<N>& b) {
  return a + scale(-1.0, b);
}
template <int N>
inline Jet<N> jsqrt(const Jet<N>& a) {
  const double r = std::sqrt(a.v);
  return chain(a, r, 0.5 / r, -0.25 / (r * a.v));
}
template <int N>
inline Jet<N> shift(Jet<N> a, double c) {
  a.v += c;
  return a;
}

}  // namespace qv::bm_jet
