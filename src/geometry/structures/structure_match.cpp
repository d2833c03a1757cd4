// Structure matching: molcmp.
//
// Both structures are centred. A frame (u1, u2, u3) is fixed on the first by
// its farthest atom (u1) and the atom farthest from that axis (u2); every
// pair of atoms (i, k) of the second whose distances from the centre and
// height along the axis agree with the two reference atoms within tol gives a
// candidate frame, hence a rotation T taking the second structure onto the
// first. Under T each atom of the second is given the nearest free atom of
// the first of its element (greedy, in index order); the correspondence is
// scored by the root of the rotdist distance. When no atom lies off the axis
// (linear structures, or all atoms at the centre), a coordinate axis stands in
// for the second reference atom, so that only the axis has to agree.
//
// A pair (i, k) whose second atom lies on the candidate axis defines no frame
// and is not counted as tried; the stand-in axis is then used for that i, so a
// linear structure whose atoms happen to pass the signature test still matches.
//
// Tests: tests/geometry/structures/structure_match_test.cpp.
#include "geometry/structures/structure_match.hpp"

#include <cmath>

#include "geometry/structures/structure_distance.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The coordinate axis along which u has its smallest absolute component.
void fallback_axis(double* e, const double* u) {
  const double ax = std::fabs(u[0]), ay = std::fabs(u[1]), az = std::fabs(u[2]);
  clear(e, 3, 0.0);
  if (ax <= ay && ax <= az)
    e[0] = 1.0;
  else if (ay <= az && ay <= ax)
    e[1] = 1.0;
  else
    e[2] = 1.0;
}

// p = v - (v.u) u; returns |p|.
double perpendicular(double* p, const double* v, const double* u) {
  const double h = dot(v, u, 3);
  for (int a = 0; a < 3; a++) p[a] = v[a] - h * u[a];
  return std::sqrt(dot(p, p, 3));
}

struct Search {
  const double* Y1;  // centred (and inverted) first structure
  const double* Y2;  // centred second structure
  double* R;         // Y1 reordered into the atom order of Y2
  int32_t* trial;    // trial[m] = atom of Y2 given to atom m of Y1, -1 free
  const int32_t* Z1;
  const int32_t* Z2;
  int32_t* map;
  int n;
  double frame[9];  // u1, u2, u3 of Y1
  double value = -1.0;

  void lower(double m) { value = value < 0 ? m : std::fmin(value, m); }

  // Tries the frame (u1', v) of Y2; false when the elements cannot be matched.
  bool try_pair(int* tried, const double* u1, const double* v) {
    double f[9];
    if (!(perpendicular(f + 3, v, u1) > 0)) return true;
    ++*tried;
    copy(f, u1, 3);
    scale(f + 3, 3, 1.0 / std::sqrt(dot(f + 3, f + 3, 3)));
    r3cross(f + 6, f, f + 3);
    for (int m = 0; m < n; m++) trial[m] = -1;
    for (int l = 0; l < n; l++) {
      double x[3];  // T(Y2_l) = sum_k (u_k'.Y2_l) u_k
      clear(x, 3, 0.0);
      for (int k = 0; k < 3; k++) add(x, frame + 3 * k, 3, dot(f + 3 * k, Y2 + 3 * l, 3));
      int best = -1;
      double dbest = 0.0;
      for (int m = 0; m < n; m++) {
        if (trial[m] >= 0 || Z1[m] != Z2[l]) continue;
        const double d = dist2(x, Y1 + 3 * m, 3);
        if (best < 0 || d < dbest) best = m, dbest = d;
      }
      if (best < 0) return false;
      trial[best] = l;
    }
    for (int m = 0; m < n; m++) copy(R + 3 * trial[m], Y1 + 3 * m, 3);
    double E;
    rotdist(&E, nullptr, nullptr, R, Y2, nullptr, n, 0);
    const double D = std::sqrt(std::fmax(E, 0.0));
    if (value < 0 || D < value) {
      if (map)
        for (int m = 0; m < n; m++) map[m] = trial[m];
      value = D;
    }
    return true;
  }
};

}  // namespace

double molcmp(int32_t* map, const double* X1, const double* X2, const int32_t* Z1, const int32_t* Z2, int n, double tol,
              int invert) {
  if (n < 1) return -1.0;
  if (map)
    for (int m = 0; m < n; m++) map[m] = m;
  if (n == 1) return 0.0;

  double* Y1 = arena_alloc<double>(9 * static_cast<int64_t>(n));
  int32_t* trial = arena_alloc<int32_t>(n);
  double* Y2 = Y1 + 3 * n;
  Search s{Y1, Y2, Y2 + 3 * n, trial, Z1, Z2, map, n, {}};
  copy(Y1, X1, 3 * n);
  copy(Y2, X2, 3 * n);
  r3cent(nullptr, Y1, n);
  r3cent(nullptr, Y2, n);
  if (invert) scale(Y1, 3 * n, -1.0);

  // Frame of Y1: farthest atom (last on ties), then the atom farthest from its axis.
  const double origin[3] = {0.0, 0.0, 0.0};
  double* u1 = s.frame;
  double* u2 = s.frame + 3;
  double rho1;
  const int i1 = r3dmax(&rho1, origin, Y1, n);
  clear(u1, 3, 0.0);
  if (rho1 > 0)
    add(u1, Y1 + 3 * i1, 3, 1.0 / rho1);
  else
    u1[2] = 1.0;
  double rho2 = 0.0, h2 = 0.0, plen = 0.0;
  for (int m = 0; m < n; m++) {
    double p[3];
    const double len = perpendicular(p, Y1 + 3 * m, u1);
    if (len > 0 && len >= plen) {
      plen = len;
      copy(u2, p, 3);
      rho2 = std::sqrt(dot(Y1 + 3 * m, Y1 + 3 * m, 3));
      h2 = dot(Y1 + 3 * m, u1, 3);
    }
  }
  if (!(plen > 0)) {
    double e[3];
    fallback_axis(e, u1);
    plen = perpendicular(u2, e, u1);
    rho2 = 1.0;
    h2 = dot(e, u1, 3);
  }
  scale(u2, 3, 1.0 / plen);
  r3cross(s.frame + 6, u1, u2);

  bool matched = true;
  for (int i = 0; i < n && matched; i++) {
    const double* w = Y2 + 3 * i;
    const double r = std::sqrt(dot(w, w, 3));
    double v1[3] = {0.0, 0.0, 1.0};
    if (r > 0) {
      if (std::fabs(r - rho1) > tol) {
        s.lower(std::fabs(r - rho1));
        continue;
      }
      copy(v1, w, 3);
      scale(v1, 3, 1.0 / r);
    }
    int tried = 0;
    for (int k = 0; k < n && matched; k++) {
      if (k == i) continue;
      const double* v = Y2 + 3 * k;
      const double mismatch = std::fabs(std::sqrt(dot(v, v, 3)) - rho2) + std::fabs(dot(v, v1, 3) - h2);
      if (mismatch > tol) {
        s.lower(mismatch);
        continue;
      }
      matched = s.try_pair(&tried, v1, v);
    }
    if (matched && tried == 0) {
      double e[3];
      fallback_axis(e, v1);
      matched = s.try_pair(&tried, v1, e);
    }
  }
  arena_free(Y1);
  return matched ? s.value : -1.0;
}

}  // namespace qv
