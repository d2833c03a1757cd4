// Values of the internal coordinates stretch, bend and torsion.
//
// stretch  r = |ri - rj|
// bend     u = unit(ri - rj), v = unit(rk - rj), s = |u x v| capped at 1:
//          theta = asin(s) when u.v >= 0, else pi - asin(s) (the sine with
//          the sign of the cosine stays accurate near 0 and pi)
// torsion  a = unit(ri - rj), b = unit(rj - rk), c = unit(rk - rl),
//          n = a x b, m = b x c; C = n.m / (|n| |m|), S = |n x m| / (|n| |m|)
//          capped at 1; magnitude asin(S) when C >= 0, else pi - asin(S);
//          negative when n.c < 0 (the negative of the IUPAC dihedral, the
//          sign of the torsion of the Z-matrix placement in zmatrix.cpp).
// Where the value is undefined (coincident atoms for a bend, collinear
// triples for a torsion) the result is 0 rather than NaN.
//
// Tests: tests/geometry/coordinates/internal_coordinates_test.cpp (hand-computed values and the
// Z-matrix round trip).
#include "geometry/coordinates/internal_coordinates.hpp"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

struct Vec {
  double x, y, z;
};

Vec diff(const double* p, const double* q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }
double dotv(const Vec& p, const Vec& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
double norm(const Vec& p) { return std::sqrt(dotv(p, p)); }
Vec cross(const Vec& p, const Vec& q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
Vec scaled(const Vec& p, double s) { return {p.x * s, p.y * s, p.z * s}; }

// Angle from its sine (capped at 1) and the sign of its cosine.
double angle_from(double sine, double cosine) {
  const double s = sine > 1.0 ? 1.0 : sine;
  return cosine >= 0 ? std::asin(s) : std::numbers::pi - std::asin(s);
}

}  // namespace

double coord1(const double* a, const double* b) { return norm(diff(a, b)); }

double coord2(const double* a, const double* b, const double* c) {
  const Vec p = diff(a, b), q = diff(c, b);
  const double rp = norm(p), rq = norm(q);
  if (!(rp > 0) || !(rq > 0)) return 0.0;
  const Vec u = scaled(p, 1.0 / rp), v = scaled(q, 1.0 / rq);
  return angle_from(norm(cross(u, v)), dotv(u, v));
}

double coord3(const double* a, const double* b, const double* c, const double* d) {
  const Vec p = diff(a, b), q = diff(b, c), w = diff(c, d);
  const double rp = norm(p), rq = norm(q), rw = norm(w);
  if (!(rp > 0) || !(rq > 0) || !(rw > 0)) return 0.0;
  const Vec ua = scaled(p, 1.0 / rp), ub = scaled(q, 1.0 / rq), uc = scaled(w, 1.0 / rw);
  const Vec n = cross(ua, ub), m = cross(ub, uc);
  const double nm = norm(n) * norm(m);
  if (!(nm > 0)) return 0.0;
  const double phi = angle_from(norm(cross(n, m)) / nm, dotv(n, m));
  return dotv(n, uc) < 0 ? -phi : phi;
}

}  // namespace qv
