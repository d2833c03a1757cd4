// Z-matrix placement of one atom X from placed atoms A, B, C.
//
// zmrab: with u = (B - A)/|B - A| and q the unit part of C - B perpendicular
//   to u, X = A + r (cos theta u + sin theta cos phi q + sin theta sin phi u x q):
//   phi turns X right-handedly about u, starting from the side of C.
// zmraa: with u, w the unit vectors from A to B and C, d = u.w,
//   v = (w - d u)/sqrt(1 - d^2), X = A + r (cos alpha u + k v + m u x v) where
//   k = (cos beta - d cos alpha)/sqrt(1 - d^2) and m = sqrt(1 - cos^2 alpha - k^2).
// zmrrb, zmrrr: distances to B (and C) turned into angles at A by the law
//   of cosines, cos = (d^2 + r1^2 - r2^2)/(2 d r1), clamped to [-1, 1].
//
// Data that define no position (a zero or negative distance, coinciding or
// collinear reference atoms, a torsion about an axis through C, angles or
// distances that no point satisfies, values that are not finite) stop the run
// with a one-line reason naming the new atom, instead of producing NaN.
//
// Tests: tests/molecule/molecule_basis/zmatrix_test.cpp.
#include "molecule/molecule_basis/zmatrix.hpp"

#include <cmath>

#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Sine of the angle between two directions below which they count as one
// line: the perpendicular part is then rounding noise and defines nothing.
constexpr double kLine = 1e-8;
// 1 - cos^2 alpha - k^2 down to this value is rounding of a position in the
// plane of A, B, C (angles printed to 1e-6 degrees reread) and is taken as 0.
constexpr double kPlane = 1e-6;

void check_angle(double angle, int atom) {
  if (!std::isfinite(angle)) stopf(" Z-matrix atom %d: angle %g is not a finite number\n", atom, angle);
}

// Unit vector from p to q; `which` names the reference atom q in the message.
void unit_from(double* u, const double* p, const double* q, const char* which, int atom) {
  for (int i = 0; i < 3; i++) u[i] = q[i] - p[i];
  double len = std::sqrt(dot(u, u, 3));
  if (!(len > 0)) stopf(" Z-matrix atom %d: its %s reference atom coincides with the first\n", atom, which);
  scale(u, 3, 1.0 / len);
}

void cross(double* w, const double* u, const double* v) {
  w[0] = u[1] * v[2] - u[2] * v[1];
  w[1] = u[2] * v[0] - u[0] * v[2];
  w[2] = u[0] * v[1] - u[1] * v[0];
}

// zmraa from the cosines of the two angles at A; `distances` says which
// form the data came in, for the message.
void place_two_angles(double* x, const double* a, const double* b, const double* c, double r, double ca, double cb,
                      bool distances, int atom) {
  double u[3], w[3], v[3], uv[3];
  unit_from(u, a, b, "second", atom);
  unit_from(w, a, c, "third", atom);
  double d = dot(u, w, 3);
  double s2 = 1.0 - d * d;
  if (!(s2 > kLine * kLine)) stopf(" Z-matrix atom %d: its three reference atoms lie on one line\n", atom);
  double s = std::sqrt(s2);
  for (int i = 0; i < 3; i++) v[i] = (w[i] - d * u[i]) / s;
  double k = (cb - d * ca) / s;
  double m2 = 1.0 - ca * ca - k * k;
  if (m2 < -kPlane)
    stopf(" Z-matrix atom %d: no position has these %s\n", atom, distances ? "three distances" : "two angles");
  double m = m2 > 0 ? std::sqrt(m2) : 0.0;
  cross(uv, u, v);
  for (int i = 0; i < 3; i++) x[i] = a[i] + r * (ca * u[i] + k * v[i] + m * uv[i]);
}

// Cosine of the angle at A of the triangle with |AB| = d, |XA| = r1, |XB| = r2.
double law_of_cosines(double d, double r1, double r2) {
  double c = (d * d + r1 * r1 - r2 * r2) / (2.0 * d * r1);
  return c < -1.0 ? -1.0 : c > 1.0 ? 1.0 : c;
}

}  // namespace

void zmrdist(double r, int atom) {
  if (!std::isfinite(r)) stopf(" Z-matrix atom %d: distance %g is not a finite number\n", atom, r);
  if (r <= 0) stopf(" Z-matrix atom %d: distance %g is not positive\n", atom, r);
}

void zmrab(double* x, const double* a, const double* b, const double* c, double r, double theta, double phi, int atom) {
  zmrdist(r, atom);
  check_angle(theta, atom);
  double u[3];
  unit_from(u, a, b, "second", atom);
  double ct = std::cos(theta);
  double st = std::sin(theta);
  if (!c) {
    // Third atom: A-B lies on z; X goes into the xz plane at positive x.
    double s = a[2] > b[2] ? -1.0 : 1.0;
    x[0] = a[0] + r * st;
    x[1] = a[1];
    x[2] = a[2] + s * r * ct;
    return;
  }
  if (ct == -1.0 || ct == 1.0) {
    // On the line A-B: the torsion reference is not used.
    for (int i = 0; i < 3; i++) x[i] = a[i] + r * ct * u[i];
    return;
  }
  check_angle(phi, atom);
  double p[3], q[3], uq[3];
  for (int i = 0; i < 3; i++) p[i] = c[i] - b[i];
  double lc = std::sqrt(dot(p, p, 3));
  add(p, u, 3, -dot(p, u, 3));
  double lp = std::sqrt(dot(p, p, 3));
  if (!(lp > kLine * lc))
    stopf(" Z-matrix atom %d: torsion undefined, its third reference atom lies on the line of the first two\n", atom);
  for (int i = 0; i < 3; i++) q[i] = p[i] / lp;
  cross(uq, u, q);
  double cp = std::cos(phi);
  double sp = std::sin(phi);
  for (int i = 0; i < 3; i++) x[i] = a[i] + r * (ct * u[i] + st * cp * q[i] + st * sp * uq[i]);
}

void zmraa(double* x, const double* a, const double* b, const double* c, double r, double alpha, double beta,
           int atom) {
  zmrdist(r, atom);
  check_angle(alpha, atom);
  check_angle(beta, atom);
  place_two_angles(x, a, b, c, r, std::cos(alpha), std::cos(beta), false, atom);
}

void zmrrb(double* x, const double* a, const double* b, const double* c, double r1, double r2, double phi, int atom) {
  zmrdist(r1, atom);
  zmrdist(r2, atom);
  double d = std::sqrt(dist2(a, b, 3));
  if (!(d > 0)) stopf(" Z-matrix atom %d: its second reference atom coincides with the first\n", atom);
  zmrab(x, a, b, c, r1, std::acos(law_of_cosines(d, r1, r2)), phi, atom);
}

void zmrrr(double* x, const double* a, const double* b, const double* c, double r1, double r2, double r3, int atom) {
  zmrdist(r1, atom);
  zmrdist(r2, atom);
  zmrdist(r3, atom);
  double d1 = std::sqrt(dist2(a, b, 3));
  if (!(d1 > 0)) stopf(" Z-matrix atom %d: its second reference atom coincides with the first\n", atom);
  double d2 = std::sqrt(dist2(a, c, 3));
  if (!(d2 > 0)) stopf(" Z-matrix atom %d: its third reference atom coincides with the first\n", atom);
  place_two_angles(x, a, b, c, r1, law_of_cosines(d1, r1, r2), law_of_cosines(d2, r1, r3), true, atom);
}

}  // namespace qv
