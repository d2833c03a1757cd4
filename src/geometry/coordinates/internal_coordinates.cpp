// Internal-coordinate kernels: value, first and second derivatives of a
// stretch, bend, torsion and the two linear-bend components.
//
// stretch  d = ri - rj, r = |d|, e = d / r; g = (e, -e); H = +-(I - e e^T)/r.
// bend     u = unit(ri - rj), v = unit(rk - rj), s = |u x v|, c = u.v:
//          theta = asin(s) when c >= 0, else pi - asin(s), and acos(c) where
//          |c| < s (each inverse where it keeps its digits: 0, pi exactly
//          for straight bends, no sqrt(eps) error near pi/2);
//          gi = (cos u - v)/(|ri - rj| s), gk = (cos v - u)/(|rk - rj| s).
// torsion  a = unit(ri - rj), b = unit(rj - rk), c = unit(rk - rl), n = a x b,
//          m = b x c; C = n.m/(|n||m|), S = |n x m|/(|n||m|); magnitude from
//          S and C as for the bend; negative when
//          n.c < 0 (the negative of the IUPAC dihedral). gi = n/(|ri-rj| |n|^2),
//          gl = -m/(|rk-rl| |m|^2), gj = -gi - ((a.b) n/|n|^2 + (b.c) m/|m|^2)/|rj-rk|
//          (Blondel and Karplus, J. Comput. Chem. 17, 1132 (1996), sign flipped):
//          finite at planar torsions, where the cosine form is 0/0.
// bend-1   C1 = n.c/|n|, S1 = |n x c|/|n|: the angle acos(-C1) between n and
//          rl - rk, from S1 and -C1 as for the bend; gradient through d1 = ri - rj,
//          d2 = rj - rk, d3 = rk - rl: (b x c + C1 (n x b)/|n|)/(|d1||n|S1),
//          (c x a - C1 (n x a)/|n|)/(|d2||n|S1), c x (n x c)/(|d3||n|S1).
// bend-2   C2 = c.(n x b)/|n| clamped to [-1, 1], value acos(C2); gradient
//          (c - (b.c) b - C2 (n x b)/|n|)/(|d1||n|S2),
//          (C2|n| b + C2 (n x a)/|n| + a x (b x c) + n x c)/(|d2||n|S2),
//          (C2|n| c - n x b)/(|d3||n|S2), S2 = sqrt(1 - C2^2).
// Second derivatives are the exact Jacobians of these gradient expressions,
// formed by carrying the gradients through forward-mode derivatives with
// respect to the difference vectors (a value and 6 or 9 partials), then
// mapped onto the atoms: d/dxi = d/dd1, d/dxj = d/dd2 - d/dd1, ...
//
// Where a value is undefined (coincident atoms, collinear triples of a torsion
// or a linear bend) it is 0; where a derivative is undefined (also a straight
// bend, bend-1 at 0 or pi, bend-2 at 0 or pi) the derivatives are 0, never NaN.
//
// Tests: tests/geometry/coordinates/internal_coordinates_test.cpp (values by
// hand, central differences of values and gradients at general, near-linear
// and planar geometries, translational sums, the singular-geometry cases);
// coordinate_derivatives_test.cpp (the reference axes of i = j).
#include "geometry/coordinates/internal_coordinates.hpp"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kAxisCone = 0.6;  // cosine of the cone about an axis that rules the axis out

// A value with its partial derivatives with respect to N variables.
template <int N>
struct Dual {
  double v;
  double d[N];
};

template <int N>
Dual<N> operator+(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r;
  r.v = a.v + b.v;
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] + b.d[k];
  return r;
}
template <int N>
Dual<N> operator-(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r;
  r.v = a.v - b.v;
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] - b.d[k];
  return r;
}
template <int N>
Dual<N> operator-(const Dual<N>& a) {
  Dual<N> r;
  r.v = -a.v;
  for (int k = 0; k < N; ++k) r.d[k] = -a.d[k];
  return r;
}
template <int N>
Dual<N> operator*(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r;
  r.v = a.v * b.v;
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
  return r;
}
template <int N>
Dual<N> operator*(const Dual<N>& a, double s) {
  Dual<N> r;
  r.v = a.v * s;
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] * s;
  return r;
}
template <int N>
Dual<N> operator/(const Dual<N>& a, const Dual<N>& b) {
  Dual<N> r;
  const double q = 1.0 / b.v;
  r.v = a.v * q;
  for (int k = 0; k < N; ++k) r.d[k] = (a.d[k] - r.v * b.d[k]) * q;
  return r;
}
template <int N>
Dual<N> operator-(double s, const Dual<N>& a) {
  Dual<N> r;
  r.v = s - a.v;
  for (int k = 0; k < N; ++k) r.d[k] = -a.d[k];
  return r;
}
template <int N>
Dual<N> sqrt(const Dual<N>& a) {
  Dual<N> r;
  r.v = std::sqrt(a.v);
  const double h = 0.5 / r.v;
  for (int k = 0; k < N; ++k) r.d[k] = a.d[k] * h;
  return r;
}

template <class T>
struct V3 {
  T x, y, z;
};

template <class T>
V3<T> operator+(const V3<T>& a, const V3<T>& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <class T>
V3<T> operator-(const V3<T>& a, const V3<T>& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class T>
V3<T> operator-(const V3<T>& a) {
  return {-a.x, -a.y, -a.z};
}
template <class T>
V3<T> operator*(const V3<T>& a, const T& s) {
  return {a.x * s, a.y * s, a.z * s};
}
template <class T>
V3<T> operator/(const V3<T>& a, const T& s) {
  return {a.x / s, a.y / s, a.z / s};
}
template <class T>
T dot(const V3<T>& a, const V3<T>& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class T>
V3<T> cross(const V3<T>& a, const V3<T>& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <class T>
T norm(const V3<T>& a) {
  using std::sqrt;
  return sqrt(dot(a, a));
}

V3<double> diff(const double* p, const double* q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }

void put(double* g, const V3<double>& v) {
  g[0] = v.x;
  g[1] = v.y;
  g[2] = v.z;
}

// The difference vectors seeded as the variables of the partials: vector s
// owns partials 3s .. 3s+2.
template <int N>
V3<Dual<N>> seed(const V3<double>& v, int s) {
  V3<Dual<N>> r{};
  r.x.v = v.x;
  r.y.v = v.y;
  r.z.v = v.z;
  r.x.d[3 * s] = 1.0;
  r.y.d[3 * s + 1] = 1.0;
  r.z.d[3 * s + 2] = 1.0;
  return r;
}

double comp(const V3<double>& v, int q) { return q == 0 ? v.x : (q == 1 ? v.y : v.z); }
template <int N>
const Dual<N>& comp(const V3<Dual<N>>& v, int q) {
  return q == 0 ? v.x : (q == 1 ? v.y : v.z);
}

// Second derivatives from the Jacobian of the atom gradients g[0 .. A-1]
// (functions of A-1 difference vectors). coef[a][s]: derivative of
// difference vector s with respect to atom a. Blocks in packed block order.
template <int A>
void fill_blocks(double* const* h, const V3<Dual<3 * (A - 1)>>* g, const double (*coef)[A - 1]) {
  constexpr int S = A - 1;
  // d (g_b)_q / d x_{a,p}
  auto deriv = [&](int a, int b, int p, int q) {
    const Dual<3 * S>& gq = comp(g[b], q);
    double t = 0.0;
    for (int s = 0; s < S; ++s)
      if (coef[a][s] != 0.0) t += coef[a][s] * gq.d[3 * s + p];
    return t;
  };
  int block = 0;
  for (int a = 0; a < A; ++a) {
    for (int b = 0; b < a; ++b, ++block) {
      double* out = h[block];
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) out[3 * p + q] = deriv(a, b, p, q);
    }
    double* out = h[block++];
    int k = 0;
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q <= p; ++q) out[k++] = 0.5 * (deriv(a, a, p, q) + deriv(a, a, q, p));
  }
}

void zero(double* const* h, int blocks) {
  static constexpr int kSize[10] = {6, 9, 6, 9, 9, 6, 9, 9, 9, 6};
  for (int b = 0; b < blocks; ++b)
    for (int k = 0; k < kSize[b]; ++k) h[b][k] = 0.0;
}

// Angle in 0 .. pi from its sine (0 .. 1) and cosine, both formed from
// vectors: the inverse sine where the sine is the smaller (near 0 and pi,
// where the arc cosine loses digits), the arc cosine elsewhere (near pi/2,
// where the arc sine does).
double angle_from(double sine, double cosine) {
  if (sine <= std::fabs(cosine)) return cosine >= 0 ? std::asin(sine) : kPi - std::asin(sine);
  return std::acos(cosine > 1.0 ? 1.0 : (cosine < -1.0 ? -1.0 : cosine));
}

// ---- bend -----------------------------------------------------------------

template <class T>
void bend_gradient(const V3<T>& u, const V3<T>& v, V3<T>& gu, V3<T>& gv) {
  const T ru = norm(u), rv = norm(v);
  const V3<T> eu = u / ru, ev = v / rv;
  const T c = dot(eu, ev);
  const T s = norm(cross(eu, ev));
  gu = (eu * c - ev) / (ru * s);
  gv = (ev * c - eu) / (rv * s);
}

// ---- torsion --------------------------------------------------------------

template <class T>
void torsion_gradient(const V3<T>& d1, const V3<T>& d2, const V3<T>& d3, V3<T>* g) {
  const T ra = norm(d1), rb = norm(d2), rc = norm(d3);
  const V3<T> a = d1 / ra, b = d2 / rb, c = d3 / rc;
  const V3<T> n = cross(a, b), m = cross(b, c);
  const T nn = dot(n, n), mm = dot(m, m);
  g[0] = n / (ra * nn);
  g[3] = -(m / (rc * mm));
  g[1] = -g[0] - (n * (dot(a, b) / nn) + m * (dot(b, c) / mm)) / rb;
  g[2] = -(g[0] + g[1] + g[3]);
}

// ---- linear bends ---------------------------------------------------------

// The parts of the gradient through d1, d2, d3 turned into atom gradients.
template <class T>
void chain_gradient(const V3<T>& pa, const V3<T>& pb, const V3<T>& pc, V3<T>* g) {
  g[0] = pa;
  g[1] = pb - pa;
  g[2] = pc - pb;
  g[3] = -pc;
}

template <class T>
void bend1_gradient(const V3<T>& d1, const V3<T>& d2, const V3<T>& d3, V3<T>* g) {
  const T ra = norm(d1), rb = norm(d2), rc = norm(d3);
  const V3<T> a = d1 / ra, b = d2 / rb, c = d3 / rc;
  const V3<T> n = cross(a, b);
  const T rn = norm(n);
  const V3<T> nc = cross(n, c);
  const T s1 = norm(nc) / rn;
  const T c1 = dot(n, c) / rn;
  const V3<T> pa = (cross(b, c) + cross(n, b) * (c1 / rn)) / (ra * rn * s1);
  const V3<T> pb = (cross(c, a) - cross(n, a) * (c1 / rn)) / (rb * rn * s1);
  const V3<T> pc = cross(c, nc) / (rc * rn * s1);
  chain_gradient(pa, pb, pc, g);
}

template <class T>
void bend2_gradient(const V3<T>& d1, const V3<T>& d2, const V3<T>& d3, V3<T>* g) {
  using std::sqrt;
  const T ra = norm(d1), rb = norm(d2), rc = norm(d3);
  const V3<T> a = d1 / ra, b = d2 / rb, c = d3 / rc;
  const V3<T> n = cross(a, b);
  const T rn = norm(n);
  const V3<T> w = cross(n, b);
  const T c2 = dot(c, w) / rn;
  const T s2 = sqrt(1.0 - c2 * c2);
  const V3<T> pa = (c - b * dot(b, c) - w * (c2 / rn)) / (ra * rn * s2);
  const V3<T> pb = (b * (c2 * rn) + cross(n, a) * (c2 / rn) + cross(a, cross(b, c)) + cross(n, c)) / (rb * rn * s2);
  const V3<T> pc = (c * (c2 * rn) - w) / (rc * rn * s2);
  chain_gradient(pa, pb, pc, g);
}

// Reference direction of a linear bend whose i is j: x, unless rj - rk lies
// within acos(0.6) = 53 degrees of x; then y, unless it lies as close to y;
// then z. The axis chosen is at least 53 degrees off the chain, and it
// changes only where the chain crosses one of those cones, never between
// nearby structures of a chain near an axis (a rule of the smallest
// component flips between x and y at every step of a chain along z).
V3<double> reference_axis(const V3<double>& w) {
  const double r = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
  if (!(std::fabs(w.x) > kAxisCone * r)) return {1.0, 0.0, 0.0};
  if (!(std::fabs(w.y) > kAxisCone * r)) return {0.0, 1.0, 0.0};
  return {0.0, 0.0, 1.0};
}

enum class Chain { Torsion, Bend1, Bend2 };

template <class T>
void chain_gradients(Chain kind, const V3<T>& d1, const V3<T>& d2, const V3<T>& d3, V3<T>* g) {
  switch (kind) {
    case Chain::Torsion:
      torsion_gradient(d1, d2, d3, g);
      break;
    case Chain::Bend1:
      bend1_gradient(d1, d2, d3, g);
      break;
    case Chain::Bend2:
      bend2_gradient(d1, d2, d3, g);
      break;
  }
}

constexpr double kChainCoef[4][3] = {{1, 0, 0}, {-1, 1, 0}, {0, -1, 1}, {0, 0, -1}};
// With an axis for i the direction d1 = t moves with no atom: only d2 and d3 do.
constexpr double kAxisCoef[4][3] = {{0, 0, 0}, {0, 1, 0}, {0, -1, 1}, {0, 0, -1}};

// The derivative part shared by the four-atom types: value already known,
// defined says whether the derivatives exist at this geometry.
double chain_derivatives(Chain kind, double value, bool defined, bool reference, const V3<double>& d1,
                         const V3<double>& d2, const V3<double>& d3, double* gi, double* gj, double* gk, double* gl,
                         double* const* h) {
  double* out[4] = {gi, gj, gk, gl};
  if (!defined) {
    for (int a = reference ? 1 : 0; a < 4; ++a) put(out[a], {0.0, 0.0, 0.0});
    if (h[0] != nullptr) zero(h, 10);
    return value;
  }
  V3<double> g[4];
  chain_gradients(kind, d1, d2, d3, g);
  // The atom gradients map d/dd1 into i and j; an axis takes no part of it.
  if (reference) g[1] = g[1] + g[0];
  for (int a = reference ? 1 : 0; a < 4; ++a) put(out[a], g[a]);
  if (h[0] == nullptr) return value;
  V3<Dual<9>> gd[4];
  chain_gradients(kind, seed<9>(d1, 0), seed<9>(d2, 1), seed<9>(d3, 2), gd);
  if (reference) gd[1] = gd[1] + gd[0];
  fill_blocks<4>(h, gd, reference ? kAxisCoef : kChainCoef);
  if (reference) {
    double* ib[4] = {h[0], h[1], h[3], h[6]};
    static constexpr int kSize[4] = {6, 9, 9, 9};
    for (int b = 0; b < 4; ++b)
      for (int k = 0; k < kSize[b]; ++k) ib[b][k] = 0.0;
  }
  return value;
}

double linear_bend(Chain kind, const double* ri, const double* rj, const double* rk, const double* rl, double* gi,
                   double* gj, double* gk, double* gl, double* const* h) {
  const bool reference = ri == rj;
  const V3<double> d2 = diff(rj, rk), d3 = diff(rk, rl);
  const V3<double> d1 = reference ? reference_axis(d2) : diff(ri, rj);
  const double ra = norm(d1), rb = norm(d2), rc = norm(d3);
  bool defined = ra > 0 && rb > 0 && rc > 0;
  double value = 0.0;
  double sine = 0.0;
  if (defined) {
    const V3<double> a = d1 / ra, b = d2 / rb, c = d3 / rc;
    const V3<double> n = cross(a, b);
    const double rn = norm(n);
    defined = rn > 0;
    if (defined && kind == Chain::Bend1) {
      sine = norm(cross(n, c)) / rn;
      value = angle_from(sine, -dot(n, c) / rn);
    } else if (defined) {
      double c2 = dot(c, cross(n, b)) / rn;
      c2 = c2 > 1.0 ? 1.0 : (c2 < -1.0 ? -1.0 : c2);
      value = std::acos(c2);
      sine = std::sqrt(1.0 - c2 * c2);
    }
  }
  if (gi == nullptr) return value;
  return chain_derivatives(kind, value, defined && sine > 0, reference, d1, d2, d3, gi, gj, gk, gl, h);
}

}  // namespace

// ---- stretch ----------------------------------------------------------------

double coord1(const double* ri, const double* rj) { return coord1xx(ri, rj, nullptr, nullptr, nullptr, nullptr, nullptr); }

double coord1x(const double* ri, const double* rj, double* gi, double* gj) {
  return coord1xx(ri, rj, gi, gj, nullptr, nullptr, nullptr);
}

double coord1xx(const double* ri, const double* rj, double* gi, double* gj, double* hii, double* hji, double* hjj) {
  const V3<double> d = diff(ri, rj);
  const double r = norm(d);
  if (gi == nullptr) return r;
  const V3<double> e = r > 0 ? d / r : V3<double>{0.0, 0.0, 0.0};
  put(gi, e);
  put(gj, -e);
  if (hii == nullptr) return r;
  const double f = r > 0 ? 1.0 / r : 0.0;
  int k = 0;
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 3; ++q) {
      const double pq = ((p == q ? 1.0 : 0.0) - comp(e, p) * comp(e, q)) * f;
      hji[3 * p + q] = -pq;
      if (q <= p) {
        hii[k] = pq;
        hjj[k] = pq;
        ++k;
      }
    }
  }
  return r;
}

// ---- bend -------------------------------------------------------------------

double coord2(const double* ri, const double* rj, const double* rk) {
  return coord2xx(ri, rj, rk, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

double coord2x(const double* ri, const double* rj, const double* rk, double* gi, double* gj, double* gk) {
  return coord2xx(ri, rj, rk, gi, gj, gk, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

double coord2xx(const double* ri, const double* rj, const double* rk, double* gi, double* gj, double* gk,
                double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk) {
  const V3<double> u = diff(ri, rj), v = diff(rk, rj);
  const double ru = norm(u), rv = norm(v);
  double value = 0.0, sine = 0.0;
  if (ru > 0 && rv > 0) {
    const V3<double> eu = u / ru, ev = v / rv;
    sine = norm(cross(eu, ev));
    value = angle_from(sine, dot(eu, ev));
  }
  if (gi == nullptr) return value;
  double* h[6] = {hii, hji, hjj, hki, hkj, hkk};
  if (!(sine > 0)) {
    put(gi, {0.0, 0.0, 0.0});
    put(gj, {0.0, 0.0, 0.0});
    put(gk, {0.0, 0.0, 0.0});
    if (hii != nullptr) zero(h, 6);
    return value;
  }
  V3<double> gu, gv;
  bend_gradient(u, v, gu, gv);
  put(gi, gu);
  put(gk, gv);
  put(gj, -(gu + gv));
  if (hii == nullptr) return value;
  V3<Dual<6>> g[3];
  bend_gradient(seed<6>(u, 0), seed<6>(v, 1), g[0], g[2]);
  g[1] = -(g[0] + g[2]);
  static constexpr double kCoef[3][2] = {{1, 0}, {-1, -1}, {0, 1}};
  fill_blocks<3>(h, g, kCoef);
  return value;
}

// ---- torsion ----------------------------------------------------------------

double coord3(const double* ri, const double* rj, const double* rk, const double* rl) {
  return coord3xx(ri, rj, rk, rl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr);
}

double coord3x(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
               double* gk, double* gl) {
  return coord3xx(ri, rj, rk, rl, gi, gj, gk, gl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
}

double coord3xx(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
                double* gk, double* gl, double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk,
                double* hli, double* hlj, double* hlk, double* hll) {
  const V3<double> d1 = diff(ri, rj), d2 = diff(rj, rk), d3 = diff(rk, rl);
  const double ra = norm(d1), rb = norm(d2), rc = norm(d3);
  double value = 0.0;
  bool defined = ra > 0 && rb > 0 && rc > 0;
  if (defined) {
    const V3<double> a = d1 / ra, b = d2 / rb, c = d3 / rc;
    const V3<double> n = cross(a, b), m = cross(b, c);
    const double nm = norm(n) * norm(m);
    defined = nm > 0;
    if (defined) {
      const double phi = angle_from(norm(cross(n, m)) / nm, dot(n, m) / nm);
      value = dot(n, c) < 0 ? -phi : phi;
    }
  }
  if (gi == nullptr) return value;
  double* h[10] = {hii, hji, hjj, hki, hkj, hkk, hli, hlj, hlk, hll};
  return chain_derivatives(Chain::Torsion, value, defined, false, d1, d2, d3, gi, gj, gk, gl, h);
}

// ---- linear bends -------------------------------------------------------------

double coord4(const double* ri, const double* rj, const double* rk, const double* rl) {
  return coord4xx(ri, rj, rk, rl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr);
}

double coord4x(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
               double* gk, double* gl) {
  return coord4xx(ri, rj, rk, rl, gi, gj, gk, gl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
}

double coord4xx(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
                double* gk, double* gl, double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk,
                double* hli, double* hlj, double* hlk, double* hll) {
  double* h[10] = {hii, hji, hjj, hki, hkj, hkk, hli, hlj, hlk, hll};
  return linear_bend(Chain::Bend1, ri, rj, rk, rl, gi, gj, gk, gl, h);
}

double coord5(const double* ri, const double* rj, const double* rk, const double* rl) {
  return coord5xx(ri, rj, rk, rl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr);
}

double coord5x(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
               double* gk, double* gl) {
  return coord5xx(ri, rj, rk, rl, gi, gj, gk, gl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
}

double coord5xx(const double* ri, const double* rj, const double* rk, const double* rl, double* gi, double* gj,
                double* gk, double* gl, double* hii, double* hji, double* hjj, double* hki, double* hkj, double* hkk,
                double* hli, double* hlj, double* hlk, double* hll) {
  double* h[10] = {hii, hji, hjj, hki, hkj, hkk, hli, hlj, hlk, hll};
  return linear_bend(Chain::Bend2, ri, rj, rk, rl, gi, gj, gk, gl, h);
}

}  // namespace qv
