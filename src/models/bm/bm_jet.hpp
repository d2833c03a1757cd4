// Jets: a value with its gradient and, at order O = 2, its Hessian over N
// variables, for the exact derivatives of the BM model's closed-form
// functions of a few variables. Order 1 skips the Hessian for the energy
// and gradient forms.
#pragma once
#include <cmath>

namespace qv::bm_jet {

template <int N, int O = 2>
struct Jet {
  static constexpr int H = O >= 2 ? N : 1;
  double v = 0;
  double g[N] = {};
  double h[H][H] = {};
};

template <int N, int O = 2>
inline Jet<N, O> constant(double c) {
  Jet<N, O> r;
  r.v = c;
  return r;
}
template <int N, int O = 2>
inline Jet<N, O> variable(int k, double x) {
  Jet<N, O> r;
  r.v = x;
  r.g[k] = 1;
  return r;
}
template <int N, int O>
inline Jet<N, O> operator+(const Jet<N, O>& a, const Jet<N, O>& b) {
  Jet<N, O> r;
  r.v = a.v + b.v;
  for (int i = 0; i < N; ++i) r.g[i] = a.g[i] + b.g[i];
  if constexpr (O >= 2)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) r.h[i][j] = a.h[i][j] + b.h[i][j];
  return r;
}
template <int N, int O>
inline Jet<N, O> operator*(const Jet<N, O>& a, const Jet<N, O>& b) {
  Jet<N, O> r;
  r.v = a.v * b.v;
  for (int i = 0; i < N; ++i) r.g[i] = a.g[i] * b.v + a.v * b.g[i];
  if constexpr (O >= 2)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) r.h[i][j] = a.h[i][j] * b.v + a.g[i] * b.g[j] + a.g[j] * b.g[i] + a.v * b.h[i][j];
  return r;
}
template <int N, int O>
inline Jet<N, O> scale(double c, const Jet<N, O>& a) {
  Jet<N, O> r;
  r.v = c * a.v;
  for (int i = 0; i < N; ++i) r.g[i] = c * a.g[i];
  if constexpr (O >= 2)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) r.h[i][j] = c * a.h[i][j];
  return r;
}
// f(a) from f, f', f'' at a.v.
template <int N, int O>
inline Jet<N, O> chain(const Jet<N, O>& a, double f, double f1, double f2) {
  Jet<N, O> r;
  r.v = f;
  for (int i = 0; i < N; ++i) r.g[i] = f1 * a.g[i];
  if constexpr (O >= 2)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) r.h[i][j] = f1 * a.h[i][j] + f2 * a.g[i] * a.g[j];
  return r;
}
template <int N, int O>
inline Jet<N, O> jexp(const Jet<N, O>& a) {
  const double e = std::exp(a.v);
  return chain(a, e, e, e);
}
template <int N, int O>
inline Jet<N, O> jlog(const Jet<N, O>& a) {
  return chain(a, std::log(a.v), 1 / a.v, -1 / (a.v * a.v));
}
template <int N, int O>
inline Jet<N, O> inverse(const Jet<N, O>& a) {
  const double q = 1 / a.v;
  return chain(a, q, -q * q, 2 * q * q * q);
}
template <int N, int O>
inline Jet<N, O> operator-(const Jet<N, O>& a, const Jet<N, O>& b) {
  return a + scale(-1.0, b);
}
template <int N, int O>
inline Jet<N, O> jsqrt(const Jet<N, O>& a) {
  const double r = std::sqrt(a.v);
  return chain(a, r, 0.5 / r, -0.25 / (r * a.v));
}
template <int N, int O>
inline Jet<N, O> shift(Jet<N, O> a, double c) {
  a.v += c;
  return a;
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
