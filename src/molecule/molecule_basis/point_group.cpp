// Point-group detection of a nuclear frame.
//
// Candidate rotation axes come from pairs of like atoms that could be
// neighbouring corners of a regular n-gon about an axis through the origin,
// candidate mirror normals from pairs at equal distance from the origin
// (normal along their difference). A candidate counts only when applying it
// maps every atom within tol of an atom of its type (symtr). The group is
// classified from the counts of confirmed three-, two-, four- and five-fold
// axes and mirror planes; the frame rows are the standard x, y and z axes.
//
// Units: coordinates and tol in bohr, angles in radians. Operations are 3 x 3
// matrices by rows acting on row vectors from the right.
//
// Cost: there are O(N^2) pairs, and confirming a candidate against every atom
// is O(N^2) on its own, which made large clusters cubic (a ball of 4,000 ions
// took about half a minute). symdet therefore sorts the atoms once by their
// distance from the origin: an atom that lies within tol of an image has a
// distance from the origin within tol of the image's, so a confirmation looks
// only at the atoms of that window, and a pair whose distances differ by tol
// or more (which symax2 and sympl2 refuse first) is passed over before any
// square root. Both give exactly the answers of the plain search, which the
// public symtr, symrot and symref keep (they need no arena); the tests compare
// the two. bench/point_group_bench.cpp measures the scaling.
//
// Tests: tests/molecule/molecule_basis/point_group_test.cpp (a table of molecules in random
// orientations, exact and perturbed, checked by applying the generated group
// to the oriented frame; the geometric helpers against closed forms).
#include "molecule/molecule_basis/point_group.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "numlib/numerics/points.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kPi = std::numbers::pi;

double norm3(const double* a) { return std::sqrt(r3dot(a, a)); }
void set3(double* a, double x, double y, double z) {
  a[0] = x;
  a[1] = y;
  a[2] = z;
}
void identity(double* M) {
  clear(M, 9, 0.0);
  M[0] = M[4] = M[8] = 1.0;
}
bool same_type(const int32_t* types, int64_t i, int64_t j) { return types == nullptr || types[i] == types[j]; }

// The frame under test. With the radial index (symdet) confirmations look
// only at atoms of nearly the image's distance from the origin; without it
// (radius null) every routine is the plain search over all atoms.
struct Frame {
  const int32_t* types;
  const double* xyz;
  int natoms;
  double tol;
  const double* radius = nullptr;  // |x_i|, computed as symax2 and sympl2 do
  const double* sorted = nullptr;  // the radii in ascending order,
  const double* at = nullptr;      // the coordinates
  const int32_t* kind = nullptr;   // and the types (or null) in the same order
};

// The index in one arena block: radius, sorted, at and kind.
double* index_frame(Frame& f) {
  const int64_t n = f.natoms;
  double* room = arena_alloc<double>(5 * n + (n + 1) / 2 + n / 2 + 1);
  double* radius = room;
  double* sorted = room + n;
  double* at = room + 2 * n;
  auto* order = reinterpret_cast<int32_t*>(room + 5 * n);
  int32_t* kind = order + n;
  for (int64_t i = 0; i < n; ++i) {
    radius[i] = std::sqrt(r3dot(f.xyz + 3 * i, f.xyz + 3 * i));
    order[i] = static_cast<int32_t>(i);
  }
  std::sort(order, order + n, [radius](int32_t a, int32_t b) { return radius[a] < radius[b]; });
  for (int64_t k = 0; k < n; ++k) {
    sorted[k] = radius[order[k]];
    copy(at + 3 * k, f.xyz + 3 * int64_t{order[k]}, 3);
    kind[k] = f.types != nullptr ? f.types[order[k]] : 0;
  }
  f.radius = radius;
  f.sorted = sorted;
  f.at = at;
  f.kind = kind;
  return room;
}

// symtr through the index: for each image only the atoms whose distance
// from the origin lies within tol of the image's (widened by far more than
// the rounding of either) are compared, with symtr's own test.
bool maps(const Frame& f, const double* M) {
  if (f.radius == nullptr) return symtr(f.types, f.xyz, M, f.natoms, f.tol) != 0;
  const double tol2 = f.tol * f.tol;
  const double* end = f.sorted + f.natoms;
  for (int64_t i = 0; i < f.natoms; ++i) {
    double img[3];
    r3apply(img, f.xyz + 3 * i, M);
    const double r = std::sqrt(r3dot(img, img));
    const double slack = f.tol + 1e-12 * (1.0 + r);
    const int32_t type = f.types != nullptr ? f.types[i] : 0;
    bool found = false;
    for (const double* k = std::lower_bound(f.sorted, end, r - slack); k != end && *k <= r + slack && !found; ++k) {
      const int64_t j = k - f.sorted;
      if (f.kind[j] != type) continue;
      const double* q = f.at + 3 * j;
      const double dx = img[0] - q[0], dy = img[1] - q[1], dz = img[2] - q[2];
      found = dx * dx + dy * dy + dz * dz <= tol2;
    }
    if (!found) return false;
  }
  return true;
}

// Atoms i and j whose distances from the origin differ by tol or more give
// no candidate (the first test of symax2 and sympl2, on the same numbers).
bool radii_differ(const Frame& f, int64_t i, int64_t j) {
  return f.radius != nullptr && std::fabs(f.radius[j] - f.radius[i]) >= f.tol;
}

int rotations(const Frame& f, double* axes, const double* perp, int n, int max);
// a3rot with the cosine and sine of its angle given.
void turn(double* M, const double* u, int sign, double c, double s);
int mirrors(const Frame& f, double* normals, const double* perp, int max);

// The unit vector c duplicates one of the count stored directions.
bool known_direction(const double* found, int count, const double* c, double tol) {
  for (int f = 0; f < count; ++f) {
    if (std::fabs(std::fabs(r3dot(found + 3 * f, c)) - 1.0) <= tol) return true;
  }
  return false;
}

// Rows (x, y, z) of an orienting matrix written in the order given.
void put_rows(double* dst, const double* a, const double* b, const double* c) {
  copy(dst, a, 3);
  copy(dst + 3, b, 3);
  copy(dst + 6, c, 3);
}

// Axial groups: the principal axis v of order n >= 3 is known.
int classify_axial(int32_t* letter, int32_t* order, int32_t* suffix, double* orient, const Frame& f, int n, double* v) {
  if (v[2] < 0.0) scale(v, 3, -1.0);
  *order = n;
  double M[9];
  a3rot(M, v, -1, kPi / n);
  const bool s2n = maps(f, M);
  a3ref(M, v);
  const bool sigma_h = maps(f, M);

  // n <= kSymMaxAxisOrder, so 48 n bytes stay small.
  double* room = arena_alloc<double>(6 * static_cast<int64_t>(n));
  double* normals = room;
  double* c2 = room + 3 * static_cast<int64_t>(n);
  const int nsv = mirrors(f, normals, v, n);
  const int nc2 = rotations(f, c2, v, 2, n);

  double* x = orient;
  double* y = orient + 3;
  double* z = orient + 6;
  copy(z, v, 3);
  if (nsv > 0) {
    symu2(z, y, normals, -1, 1, nsv);
    r3cross(x, y, z);
  } else if (nc2 > 0) {
    symu2(z, x, c2, -1, 0, nc2);
    r3cross(y, z, x);
  } else {
    a3vec(x, y, z);
  }
  arena_free(room);

  if (n % 2 == 0) {
    // The alternative frame turned by pi/n about z.
    copy(orient + 9, orient, 9);
    rot2x2(orient + 9, orient + 12, 3, std::sin(kPi / n), std::cos(kPi / n));
  }
  const int two = n % 2 == 0 ? 2 : 1;

  if (sigma_h) {
    if (nsv > 0 && nc2 > 0) {
      *letter = 'D';
      *suffix = 'h';
      return two;
    }
    if (nsv == 0 && nc2 == 0) {
      *letter = 'C';
      *suffix = 'h';
      return 1;
    }
    return -1;
  }
  if (nsv > 0) {
    *letter = nc2 > 0 ? 'D' : 'C';
    *suffix = nc2 > 0 ? 'd' : 'v';
    return nc2 > 0 ? 1 : two;
  }
  if (nc2 > 0) {
    *letter = 'D';
    return two;
  }
  if (s2n) {
    *letter = 'S';
    *order = 2 * n;
  } else {
    *letter = 'C';
  }
  return 1;
}

// Low groups: no axis of order 3 or more.
int classify_low(int32_t* letter, int32_t* order, int32_t* suffix, double* orient, const Frame& f, bool inv) {
  const double tol = f.tol;
  double* x = orient;
  double* y = orient + 3;
  double* z = orient + 6;
  double c2[3 * 4];
  const int nc2 = rotations(f, c2, nullptr, 2, 4);
  double normals[3 * 5];
  int nsig = mirrors(f, normals, nullptr, 4);
  // The molecular plane of a planar frame maps no pair of atoms onto each
  // other, so the pair search cannot find it.
  if (sympln(normals + 3 * nsig, f.xyz, f.natoms, tol) == 1) ++nsig;

  double M[9];
  if (nc2 == 1) {
    a3rot(M, c2, -1, kPi / 2.0);
    const bool s4 = maps(f, M);
    if (nsig == 2 && !s4) {
      symu2(x, y, normals, 0, 1, 2);
      r3cross(z, x, y);
      *letter = 'C';
      *order = 2;
      *suffix = 'v';
      put_rows(orient + 9, y, x, z);
      return 2;
    }
    if (nsig == 2) {
      symu2(x, y, normals, 0, 1, 2);
      r3cross(z, x, y);
    } else {
      copy(z, c2, 3);
      a3vec(x, y, z);
    }
    if (s4) {
      *letter = 'S';
      *order = 4;
      return 1;
    }
    *letter = 'C';
    *order = 2;
    if (nsig == 1) {
      if (std::fabs(r3dot(c2, normals)) >= 1.0 - tol) *suffix = 'h';
      return 1;
    }
    return nsig == 0 ? 1 : -1;
  }
  if (nc2 == 3) {
    *letter = 'D';
    *order = 2;
    if (nsig == 2) {
      symu2(x, y, normals, 0, 1, 2);
      r3cross(z, x, y);
      *suffix = 'd';
      return 1;
    }
    symu2(z, x, c2, 2, 0, 3);
    r3cross(y, z, x);
    if (nsig == 3) {
      *suffix = 'h';
    } else if (nsig != 0) {
      return -1;
    }
    double fx[3], fy[3], fz[3];
    copy(fx, x, 3);
    copy(fy, y, 3);
    copy(fz, z, 3);
    put_rows(orient + 9, fy, fx, fz);
    put_rows(orient + 18, fy, fz, fx);
    put_rows(orient + 27, fz, fy, fx);
    put_rows(orient + 36, fz, fx, fy);
    put_rows(orient + 45, fx, fz, fy);
    return 6;
  }
  if (nc2 == 0) {
    if (nsig == 1) {
      copy(z, normals, 3);
      a3vec(x, y, z);
      *letter = 'C';
      *suffix = 's';
      return 1;
    }
    if (nsig == 0) {
      identity(orient);
      *letter = 'C';
      if (inv) {
        *suffix = 'i';
      } else {
        *order = 1;
      }
      return 1;
    }
  }
  return -1;
}

}  // namespace

int symtr(const int32_t* types, const double* xyz, const double* M, int natoms, double tol) {
  const double tol2 = tol * tol;
  for (int64_t i = 0; i < natoms; ++i) {
    double img[3];
    r3apply(img, xyz + 3 * i, M);
    bool found = false;
    for (int64_t j = 0; j < natoms && !found; ++j) {
      if (!same_type(types, i, j)) continue;
      const double* r = xyz + 3 * j;
      const double dx = img[0] - r[0], dy = img[1] - r[1], dz = img[2] - r[2];
      found = dx * dx + dy * dy + dz * dz <= tol2;
    }
    if (!found) return 0;
  }
  return 1;
}

int syminv(const int32_t* types, const double* xyz, int natoms, double tol) {
  double M[9];
  identity(M);
  scale(M, 9, -1.0);
  return symtr(types, xyz, M, natoms, tol);
}

namespace {

// The atom farthest from the origin and its squared distance (-1 for none).
int64_t farthest(const double* xyz, int natoms, double* r2max) {
  int64_t far = 0;
  *r2max = -1.0;
  for (int64_t i = 0; i < natoms; ++i) {
    const double r2 = r3dot(xyz + 3 * i, xyz + 3 * i);
    if (r2 > *r2max) {
      *r2max = r2;
      far = i;
    }
  }
  return far;
}

}  // namespace

int symlin(double* axis, const double* xyz, int natoms, double tol) {
  const double tol2 = tol * tol;
  double r2max = 0.0;
  const int64_t far = farthest(xyz, natoms, &r2max);
  if (natoms <= 0 || r2max <= tol2) return -1;
  double u[3];
  copy(u, xyz + 3 * far, 3);
  scale(u, 3, 1.0 / std::sqrt(r2max));
  for (int64_t i = 0; i < natoms; ++i) {
    const double* r = xyz + 3 * i;
    const double t = r3dot(u, r);
    if (r3dot(r, r) - t * t >= tol2) return 0;
  }
  int big = 0;
  for (int k = 1; k < 3; ++k) {
    if (std::fabs(u[k]) > std::fabs(u[big])) big = k;
  }
  if (u[big] < 0.0) scale(u, 3, -1.0);
  if (axis != nullptr) copy(axis, u, 3);
  return 1;
}

int sympln(double* normal, const double* xyz, int natoms, double tol) {
  const double tol2 = tol * tol;
  double r2max = 0.0;
  const int64_t far = farthest(xyz, natoms, &r2max);
  if (natoms <= 0 || r2max <= tol2) return -1;
  double q[3];
  copy(q, xyz + 3 * far, 3);
  scale(q, 3, 1.0 / std::sqrt(r2max));
  int64_t g = 0;
  double c2max = -1.0;
  for (int64_t i = 0; i < natoms; ++i) {
    double c[3];
    r3cross(c, q, xyz + 3 * i);
    const double c2 = r3dot(c, c);
    if (c2 > c2max) {
      c2max = c2;
      g = i;
    }
  }
  if (c2max <= tol2) return -1;
  double n[3];
  r3cross(n, q, xyz + 3 * g);
  scale(n, 3, 1.0 / std::sqrt(c2max));
  for (int64_t i = 0; i < natoms; ++i) {
    if (std::fabs(r3dot(n, xyz + 3 * i)) > tol) return 0;
  }
  int big = 0;
  for (int k = 1; k < 3; ++k) {
    if (std::fabs(n[k]) >= std::fabs(n[big])) big = k;
  }
  if (n[big] < 0.0) scale(n, 3, -1.0);
  if (normal != nullptr) copy(normal, n, 3);
  return 1;
}

int sympl2(double* n, const double* rj, const double* rk, double tol) {
  if (std::fabs(norm3(rj) - norm3(rk)) >= tol) return 0;
  double d[3] = {rj[0] - rk[0], rj[1] - rk[1], rj[2] - rk[2]};
  const double w = norm3(d);
  if (w <= tol) return 0;
  copy(n, d, 3);
  scale(n, 3, 1.0 / w);
  return 1;
}

int symax2(double* c, const double* rj, const double* ri, int n, double tol) {
  const double l = norm3(rj);
  if (std::fabs(l - norm3(ri)) >= tol) return 0;
  double m[3] = {0.5 * (ri[0] + rj[0]), 0.5 * (ri[1] + rj[1]), 0.5 * (ri[2] + rj[2])};
  const double mlen = norm3(m);
  if (mlen <= tol) return -1;
  double mh[3] = {m[0] / mlen, m[1] / mlen, m[2] / mlen};
  if (n == 2) {
    copy(c, mh, 3);
    return 1;
  }
  if (n < 2) return 0;
  double d[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
  const double w = norm3(d);
  // Two atoms within tol of each other span no polygon side.
  if (w <= tol) return 0;
  const double R = w / (2.0 * std::sin(kPi / n));  // circumradius of the n-gon of side w
  if (R - l > tol) return 0;
  double nh[3];
  r3cross(nh, mh, d);
  const double nlen = norm3(nh);
  if (nlen == 0.0) return 0;
  scale(nh, 3, 1.0 / nlen);
  // The n-gon's plane passes through the origin: the axis is its normal.
  if (tol * tol >= std::fabs(R - l)) {
    copy(c, nh, 3);
    return 1;
  }
  // Centre of the n-gon at h along the axis; q = h cos(phi), phi the angle
  // between the axis and the pair's midpoint direction.
  const double h2 = l * l - R * R;
  const double q = (h2 - (R * R - 0.25 * w * w)) / (2.0 * mlen) + 0.5 * mlen;
  if (h2 <= 0.0 || h2 < q * q) return 0;
  const double h = std::sqrt(h2);
  const double cphi = q / h;
  const double sphi = std::sqrt(h2 - q * q) / h;
  for (int k = 0; k < 3; ++k) {
    c[k] = cphi * mh[k] + sphi * nh[k];
    c[3 + k] = cphi * mh[k] - sphi * nh[k];
  }
  return 2;
}

int symax23(double* c, const double* rj, const double* ri, double tol) {
  double cr[3];
  r3cross(cr, rj, ri);
  const double clen = norm3(cr);
  if (clen <= tol) return 0;
  copy(c, cr, 3);
  scale(c, 3, 1.0 / clen);
  if (std::fabs(r3dot(rj, ri)) > tol) return 1;
  copy(c + 3, ri, 3);
  scale(c + 3, 3, 1.0 / norm3(ri));
  return 2;
}

namespace {

int rotations(const Frame& f, double* axes, const double* perp, int n, int max) {
  if (max <= 0 || n < 2) return 0;
  const double tol = f.tol;
  const double* xyz = f.xyz;
  int count = 0;
  double M[9];
  const double cs = std::cos(2.0 * kPi / n), sn = std::sin(2.0 * kPi / n);
  // True when the search is full.
  auto consider = [&](const double* c) {
    if (perp != nullptr && std::fabs(r3dot(c, perp)) >= tol) return false;
    if (known_direction(axes, count, c, tol)) return false;
    turn(M, c, 1, cs, sn);
    if (!maps(f, M)) return false;
    copy(axes + 3 * count, c, 3);
    return ++count >= max;
  };
  double cand[6];
  for (int64_t i = 0; i < f.natoms; ++i) {
    const double* ri = xyz + 3 * i;
    bool fallback = false;
    for (int64_t j = 0; j < i; ++j) {
      if (!same_type(f.types, i, j) || radii_differ(f, i, j)) continue;
      const int k = symax2(cand, xyz + 3 * j, ri, n, tol);
      if (k < 0) {
        fallback = fallback || n == 2;
        continue;
      }
      for (int t = 0; t < k; ++t) {
        if (consider(cand + 3 * t)) return count;
      }
    }
    if (!fallback) continue;
    for (int64_t j = 0; j < f.natoms; ++j) {
      if (j == i) continue;
      const int k = symax23(cand, xyz + 3 * j, ri, tol);
      for (int t = 0; t < k; ++t) {
        if (consider(cand + 3 * t)) return count;
      }
    }
  }
  return count;
}

int mirrors(const Frame& f, double* normals, const double* perp, int max) {
  if (max <= 0) return 0;
  const double tol = f.tol;
  int count = 0;
  double M[9], c[3];
  for (int64_t k = 0; k < f.natoms; ++k) {
    for (int64_t j = 0; j < k; ++j) {
      if (!same_type(f.types, j, k) || radii_differ(f, j, k)) continue;
      if (sympl2(c, f.xyz + 3 * j, f.xyz + 3 * k, tol) == 0) continue;
      if (perp != nullptr && std::fabs(r3dot(c, perp)) >= tol) continue;
      if (known_direction(normals, count, c, tol)) continue;
      a3ref(M, c);
      if (!maps(f, M)) continue;
      copy(normals + 3 * count, c, 3);
      if (++count >= max) return count;
    }
  }
  return count;
}

}  // namespace

int symrot(double* axes, const int32_t* types, const double* xyz, const double* perp, int n, int natoms, double tol,
           int max) {
  return rotations(Frame{types, xyz, natoms, tol}, axes, perp, n, max);
}

int symref(double* normals, const int32_t* types, const double* xyz, const double* perp, int natoms, int max,
           double tol) {
  return mirrors(Frame{types, xyz, natoms, tol}, normals, perp, max);
}

void a3rot(double* M, const double* u, int sign, double angle) { turn(M, u, sign, std::cos(angle), std::sin(angle)); }

namespace {

void turn(double* M, const double* u, int sign, double c, double s) {
  const double len = norm3(u);
  identity(M);
  if (len == 0.0) return;
  const double a[3] = {u[0] / len, u[1] / len, u[2] / len};
  // Transpose of Rodrigues' matrix c I + s [a]x + (1 - c) a a^T, since the
  // points are row vectors.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M[3 * i + j] = (i == j ? c : 0.0) + (1.0 - c) * a[i] * a[j];
  }
  M[1] += s * a[2];
  M[2] -= s * a[1];
  M[3] -= s * a[2];
  M[5] += s * a[0];
  M[6] += s * a[1];
  M[7] -= s * a[0];
  if (sign < 0) {
    // The axis is invariant under the rotation, so M (I - 2 a a^T) = M - 2 a a^T.
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) M[3 * i + j] -= 2.0 * a[i] * a[j];
    }
  }
}

}  // namespace

void a3ref(double* M, const double* n) {
  const double len = norm3(n);
  identity(M);
  if (len == 0.0) return;
  const double a[3] = {n[0] / len, n[1] / len, n[2] / len};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M[3 * i + j] -= 2.0 * a[i] * a[j];
  }
}

void a3vec(double* x, double* y, const double* z) {
  const double az[3] = {std::fabs(z[0]), std::fabs(z[1]), std::fabs(z[2])};
  const int b = az[1] <= az[0] ? 1 : 0;
  const int e = az[b] > az[2] ? 2 : b;
  double ev[3] = {0.0, 0.0, 0.0};
  ev[e] = 1.0;
  double t[3];
  r3cross(t, ev, z);
  const double tlen = norm3(t);
  if (tlen == 0.0) {
    set3(x, 1.0, 0.0, 0.0);
    set3(y, 0.0, 1.0, 0.0);
    return;
  }
  scale(t, 3, 1.0 / tlen);
  double w[3];
  r3cross(w, z, t);
  scale(w, 3, 1.0 / norm3(w));
  copy(x, t, 3);
  copy(y, w, 3);
}

void symu2(double* z, double* x, const double* list, int zc, int xc, int count) {
  int iz = -1;
  if (zc >= 0 && count > 0) {
    iz = 0;
    for (int k = 1; k < count; ++k) {
      if (std::fabs(list[3 * k + zc]) > std::fabs(list[3 * iz + zc])) iz = k;
    }
    copy(z, list + 3 * iz, 3);
    if (z[zc] < 0.0) scale(z, 3, -1.0);
    scale(z, 3, 1.0 / norm3(z));
  }
  if (xc < 0) return;
  int ix = -1;
  for (int k = 0; k < count; ++k) {
    if (k == iz) continue;
    if (ix < 0 || std::fabs(list[3 * k + xc]) > std::fabs(list[3 * ix + xc])) ix = k;
  }
  if (ix >= 0) {
    copy(x, list + 3 * ix, 3);
    if (x[xc] < 0.0) scale(x, 3, -1.0);
  }
  const double t = r3dot(x, z);
  double v[3] = {x[0] - t * z[0], x[1] - t * z[1], x[2] - t * z[2]};
  const double vlen = norm3(v);
  // An x along z (or none) leaves no direction to keep: complete the frame.
  if (!(vlen > 1e-10)) {
    double y[3];
    a3vec(x, y, z);
    return;
  }
  scale(v, 3, (t < 0.0 ? -1.0 : 1.0) / vlen);
  copy(x, v, 3);
}

const char* symstr(int letter, int order, int suffix) {
  static char text[8];
  text[0] = '\0';
  if (letter < 0) return text;
  char digits[16] = "";
  if (order > 0) {
    std::snprintf(digits, sizeof digits, "%d", order);
  } else if (order < 0) {
    digits[0] = '*';
    digits[1] = '\0';
  }
  char tail[2] = {static_cast<char>(suffix), '\0'};
  // Composed in full, then cut to the text's width by hand: the compiler warns
  // on a cut snprintf it cannot rule out.
  char full[2 + sizeof digits + sizeof tail];
  std::snprintf(full, sizeof full, "%c%s%s", static_cast<char>(letter), digits, tail);
  const std::size_t n = std::min(std::strlen(full), sizeof text - 1);
  std::memcpy(text, full, n);
  text[n] = '\0';
  return text;
}

namespace {

// symdet once the frame is known to hold two atoms or more.
int classify(int32_t* letter, int32_t* order, int32_t* suffix, double* orient, const Frame& f, int nmax) {
  const double tol = f.tol;
  double* x = orient;
  double* y = orient + 3;
  double* z = orient + 6;
  double M[9];
  identity(M);
  scale(M, 9, -1.0);
  const bool inv = maps(f, M);
  double line[3];
  const int lin = symlin(line, f.xyz, f.natoms, tol);
  if (lin != 0) {
    // All atoms at the origin define no line: keep the input z axis.
    if (lin < 0) set3(line, 0.0, 0.0, 1.0);
    copy(z, line, 3);
    a3vec(x, y, z);
    *letter = inv ? 'D' : 'C';
    *order = -1;
    *suffix = inv ? 'h' : 'v';
    return 1;
  }

  double c3[3 * 11];
  const int nc3 = rotations(f, c3, nullptr, 3, 11);
  if (nc3 == 10) {
    *letter = 'I';
    double normals[3 * 16], c2[3 * 16], c5[3 * 7];
    mirrors(f, normals, nullptr, 16);
    if (rotations(f, c2, nullptr, 2, 16) != 15) return -1;
    if (rotations(f, c5, nullptr, 5, 7) != 6) return -1;
    symu2(z, x, c5, 2, 0, 6);
    r3cross(y, z, x);
    if (inv) *suffix = 'h';
    return 1;
  }
  if (nc3 == 4) {
    double normals[3 * 16], c2[3 * 16];
    const int nsig = mirrors(f, normals, nullptr, 16);
    const int nc2 = rotations(f, c2, nullptr, 2, 16);
    if (nc2 == 9) {
      *letter = 'O';
      double c4[3 * 4];
      if (rotations(f, c4, nullptr, 4, 4) != 3) return -1;
      symu2(z, x, c4, 2, 0, 3);
      r3cross(y, z, x);
      if (inv) *suffix = 'h';
      return 1;
    }
    if (nc2 != 3) return -1;
    *letter = 'T';
    symu2(z, x, c2, 2, 0, 3);
    r3cross(y, z, x);
    if (nsig == 6) {
      *suffix = 'd';
    } else if (nsig == 3) {
      *suffix = 'h';
    } else if (nsig != 0) {
      return -1;
    }
    return 1;
  }
  if (nc3 > 1) return -1;

  const int top = std::min(nmax, kSymMaxAxisOrder);
  for (int n = top; n >= 3; --n) {
    double axis[6];
    const int k = rotations(f, axis, nullptr, n, 2);
    if (k >= 2) {
      *order = n;
      return -1;
    }
    if (k == 1) return classify_axial(letter, order, suffix, orient, f, n, axis);
  }
  return classify_low(letter, order, suffix, orient, f, inv);
}

}  // namespace

int symdet(int32_t* letter, int32_t* order, int32_t* suffix, double* orient, const int32_t* types, const double* xyz,
           double tol, int natoms, int nmax) {
  *letter = '?';
  *order = 0;
  *suffix = 0;
  if (!std::isfinite(tol) || tol < 0.0) stopf(" symdet: bad tolerance %g\n", tol);
  for (int64_t k = 0; k < 3 * static_cast<int64_t>(natoms); ++k) {
    if (!std::isfinite(xyz[k])) {
      stopf(" symdet: coordinate %d of atom %lld is not finite\n", static_cast<int>(k % 3),
            static_cast<long long>(k / 3 + 1));
    }
  }
  clear(orient, 9 * kSymMaxOrient, 0.0);
  if (natoms <= 1) {
    identity(orient);
    *letter = 'D';
    *order = -1;
    *suffix = 'h';
    return 1;
  }
  Frame f{types, xyz, natoms, tol};
  double* room = index_frame(f);
  const int result = classify(letter, order, suffix, orient, f, nmax);
  arena_free(room);
  return result;
}

}  // namespace qv
