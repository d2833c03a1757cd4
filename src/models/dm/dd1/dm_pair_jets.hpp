// Values with their gradient and packed Hessian with respect to the first
// position R1 of an atom pair, for the exact coordinate derivatives of the
// dd1 pair kernels: the bond unit vector e = (R1 - R2)/r and the pair's axis
// vector carried along as its re-projection onto the plane perpendicular to
// the bond (what dm_x1ij does after a move), with the orbital order s, z, x, y.
// Shared by the pair kernels of this folder and the DDb1 pair kernels of
// models/dm/density_optimisation.
#pragma once

#include <cmath>

namespace qv::dd1_jets {

// Packed 3x3 index (xx, yx, yy, zx, zy, zz).
constexpr int p3(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }
// Cartesian component of p orbital o = 1, 2, 3 (z, x, y).
constexpr int kCart[4] = {-1, 2, 0, 1};
// Row and column of the packed 4x4 element k.
constexpr int kRow[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr int kCol[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
// Trace-product weight of packed element k.
constexpr double kW[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};

struct Jet {
  double v = 0;
  double g[3] = {0, 0, 0};
  double h[6] = {0, 0, 0, 0, 0, 0};
};

inline Jet constant(double v) {
  Jet a;
  a.v = v;
  return a;
}

inline Jet operator+(const Jet& a, const Jet& b) {
  Jet c;
  c.v = a.v + b.v;
  for (int k = 0; k < 3; ++k) c.g[k] = a.g[k] + b.g[k];
  for (int k = 0; k < 6; ++k) c.h[k] = a.h[k] + b.h[k];
  return c;
}

inline Jet operator-(const Jet& a, const Jet& b) {
  Jet c;
  c.v = a.v - b.v;
  for (int k = 0; k < 3; ++k) c.g[k] = a.g[k] - b.g[k];
  for (int k = 0; k < 6; ++k) c.h[k] = a.h[k] - b.h[k];
  return c;
}

inline Jet operator*(double s, const Jet& a) {
  Jet c;
  c.v = s * a.v;
  for (int k = 0; k < 3; ++k) c.g[k] = s * a.g[k];
  for (int k = 0; k < 6; ++k) c.h[k] = s * a.h[k];
  return c;
}

inline Jet operator*(const Jet& a, const Jet& b) {
  Jet c;
  c.v = a.v * b.v;
  for (int k = 0; k < 3; ++k) c.g[k] = a.g[k] * b.v + a.v * b.g[k];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j)
      c.h[p3(i, j)] = a.h[p3(i, j)] * b.v + a.v * b.h[p3(i, j)] + a.g[i] * b.g[j] + a.g[j] * b.g[i];
  return c;
}

// f(a) from f, f', f'' at a.v.
inline Jet chain(const Jet& a, double f0, double f1, double f2) {
  Jet c;
  c.v = f0;
  for (int k = 0; k < 3; ++k) c.g[k] = f1 * a.g[k];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) c.h[p3(i, j)] = f1 * a.h[p3(i, j)] + f2 * a.g[i] * a.g[j];
  return c;
}

inline Jet rsqrt(const Jet& a) {
  const double r = 1 / std::sqrt(a.v), r3 = r / a.v;
  return chain(a, r, -0.5 * r3, 0.75 * r3 / a.v);
}

inline Jet inverse(const Jet& a) {
  const double r = 1 / a.v;
  return chain(a, r, -r * r, 2 * r * r * r);
}

inline Jet dot3(const Jet* a, const Jet* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The bond difference d = R1 - R2 (x, y, z) and its unit vector e.
inline void bond(Jet* d, Jet* e, const double* R1, const double* R2) {
  for (int k = 0; k < 3; ++k) {
    d[k] = constant(R1[k] - R2[k]);
    d[k].g[k] = 1;
  }
  const Jet ir = rsqrt(dot3(d, d));
  for (int k = 0; k < 3; ++k) e[k] = d[k] * ir;
}

// The axis vector u0 re-projected perpendicular to d and normalised, as a
// function of R1.
inline void axis(Jet* u, const double* u0, const Jet* d) {
  const Jet c[3] = {constant(u0[0]), constant(u0[1]), constant(u0[2])};
  const Jet q = dot3(c, d) * inverse(dot3(d, d));
  Jet v[3];
  for (int k = 0; k < 3; ++k) v[k] = c[k] - q * d[k];
  const Jet in = rsqrt(dot3(v, v));
  for (int k = 0; k < 3; ++k) u[k] = v[k] * in;
}

// w = u x e.
inline void cross(Jet* w, const Jet* u, const Jet* e) {
  w[0] = u[1] * e[2] - u[2] * e[1];
  w[1] = u[2] * e[0] - u[0] * e[2];
  w[2] = u[0] * e[1] - u[1] * e[0];
}

// The packed block s v v^T with v = (1, sign e) in the orbital order.
inline void axial(Jet* P, const Jet* e, double sign) {
  Jet v[4] = {constant(1), sign * e[2], sign * e[0], sign * e[1]};
  for (int k = 0; k < 10; ++k) P[k] = v[kRow[k]] * v[kCol[k]];
}

// The packed projector (1, sign e)(1, sign e)^T, e = (R1 - R2)/r: its value,
// and as a function of R1.
inline void bond_projector(double* P, const double* R1, const double* R2, double sign) {
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double ir = sign / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double v[4] = {1, d[2] * ir, d[0] * ir, d[1] * ir};
  for (int k = 0; k < 10; ++k) P[k] = v[kRow[k]] * v[kCol[k]];
}

inline void bond_projector(Jet* P, const double* R1, const double* R2, double sign) {
  Jet d[3], e[3];
  bond(d, e, R1, R2);
  axial(P, e, sign);
}

// The perpendicular block t1 u u^T + t2 (u w^T + w u^T) + t3 w w^T on the
// p-p elements, zero on the s row.
inline void perpendicular(Jet* C, const double* t, const Jet* u, const Jet* w) {
  for (int k = 0; k < 10; ++k) {
    if (kCol[k] == 0) {
      C[k] = constant(0);
      continue;
    }
    const int a = kCart[kRow[k]], b = kCart[kCol[k]];
    C[k] = t[1] * (u[a] * u[b]) + t[2] * (u[a] * w[b] + w[a] * u[b]) + t[3] * (w[a] * w[b]);
  }
}

// <W, B> over the packed elements from first on.
inline Jet contract(const double* W, const Jet* B, int first) {
  Jet s;
  for (int k = first; k < 10; ++k) s = s + (kW[k] * W[k]) * B[k];
  return s;
}

// Generic forms over double and Jet: a constant, a product by a number.
template <class T>
T lift(double v);
template <>
inline double lift<double>(double v) {
  return v;
}
template <>
inline Jet lift<Jet>(double v) {
  return constant(v);
}

template <class T>
void cross3(T* w, const T* u, const T* e) {
  w[0] = u[1] * e[2] - u[2] * e[1];
  w[1] = u[2] * e[0] - u[0] * e[2];
  w[2] = u[0] * e[1] - u[1] * e[0];
}

}  // namespace qv::dd1_jets
