// Point-group operations and symmetry elements.
//
// symmg writes generator matrices of a group in its standard orientation
// (principal axis z, a two-fold axis or a mirror normal along y or x), symmm
// closes them into the full operation list by right multiplication, symmt
// classifies a single operation from M - I or M + I (whose rows span the
// plane perpendicular to the axis), and symst collects the rotation axes and
// mirror normals, groups them into classes (orbits under the group) and
// orders the classes by the number of images of a point lying on them.
//
// Matrices are 3 x 3 by rows acting on row vectors from the right.
//
// Tests: tests/molecule/molecule_basis/symmetry_ops_test.cpp (operation counts and class
// tables of every group family against hand-counted values, the operation
// kinds of known matrices, closure of the lists under multiplication).
#include "molecule/molecule_basis/symmetry_ops.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "runtime/arena.hpp"
#include "molecule/molecule_basis/point_group.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSame = 1e-8;          // equality of operations, images and directions
constexpr double kOnAxis = 0.99999999;  // a class member lies along a coordinate axis
// Five-fold rotation about z and the rotation P by 72 degrees about (2, 0, 1)/sqrt(5).
constexpr double kCos72 = 0.30901699437494745;
constexpr double kSin72 = 0.9510565162951535;
constexpr double kP[9] = {0.8618033988749895,   0.42532540417601994, 0.276393202250021,
                          -0.42532540417601994, 0.30901699437494745, 0.8506508083520399,
                          0.276393202250021,    -0.8506508083520399, 0.447213595499958};
// Cubic generators: C3 about (1, 1, 1), C2 about a coordinate axis, C4 about z,
// and the mirror exchanging x and -y.
constexpr double kC3[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
constexpr double kC2T[9] = {0, -1, 0, 0, 0, -1, 1, 0, 0};
constexpr double kC4[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
constexpr double kSigmaD[9] = {0, -1, 0, -1, 0, 0, 0, 0, 1};

void diag(double* M, double a, double b, double c) {
  clear(M, 9, 0.0);
  M[0] = a;
  M[4] = b;
  M[8] = c;
}
// Rows (c, s, 0), (-s, c, 0), (0, 0, zz).
void zrot(double* M, double c, double s, double zz) {
  clear(M, 9, 0.0);
  M[0] = c;
  M[1] = s;
  M[3] = -s;
  M[4] = c;
  M[8] = zz;
}
void zrot_angle(double* M, double angle, double zz) { zrot(M, std::cos(angle), std::sin(angle), zz); }

void swap3(double* a, double* b) {
  for (int k = 0; k < 3; ++k) {
    const double t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}
void swapi(int32_t* a, int32_t* b) {
  const int32_t t = *a;
  *a = *b;
  *b = t;
}

// Placement priority of a class from the coordinate axes among its members.
int class_priority(const double* elements, int first, int count, bool rotation) {
  bool on[3] = {false, false, false};
  for (int e = first; e < first + count; ++e) {
    for (int k = 0; k < 3; ++k) on[k] = on[k] || std::fabs(elements[3 * e + k]) >= kOnAxis;
  }
  if (on[2]) return rotation ? 1 : 3;
  if (on[0]) return rotation ? 2 : (on[1] ? 1 : 2);
  if (on[1]) return rotation ? 3 : 1;
  return 4;
}

}  // namespace

int symmg(double* gens, int32_t* nfix, int32_t* nonpolar, int letter, int order, int suffix) {
  *nfix = 0;
  *nonpolar = 1;
  clear(gens, 27, 0.0);
  double* g0 = gens;
  double* g1 = gens + 9;
  double* g2 = gens + 18;
  const double step = order > 0 ? 2.0 * kPi / order : 0.0;
  switch (letter) {
    case 'I':
      if (order != 0 || (suffix != 0 && suffix != 'h')) return -1;
      *nfix = 3;
      zrot(g0, kCos72, kSin72, 1.0);
      copy(g1, kP, 9);
      if (suffix == 0) return 2;
      diag(g2, -1.0, -1.0, -1.0);
      return 3;
    case 'O':
      if (order != 0 || (suffix != 0 && suffix != 'h')) return -1;
      *nfix = 3;
      copy(g0, kC3, 9);
      if (suffix == 0) {
        copy(g1, kC2T, 9);
        copy(g2, kC4, 9);
      } else {
        copy(g1, kSigmaD, 9);
        diag(g2, 1.0, 1.0, -1.0);
      }
      return 3;
    case 'T':
      if (order != 0 || (suffix != 0 && suffix != 'h' && suffix != 'd')) return -1;
      *nfix = 3;
      copy(g0, kC3, 9);
      copy(g1, kC2T, 9);
      if (suffix == 0) return 2;
      if (suffix == 'h') {
        diag(g2, -1.0, -1.0, -1.0);
      } else {
        copy(g2, kSigmaD, 9);
      }
      return 3;
    case 'D':
      if (order < 2 || (suffix != 0 && suffix != 'h' && suffix != 'd')) return -1;
      *nfix = 2;
      if (suffix == 'd') {
        zrot_angle(g0, kPi / order, -1.0);
        diag(g1, 1.0, -1.0, 1.0);
        return 2;
      }
      zrot_angle(g0, step, 1.0);
      if (suffix == 0) {
        diag(g1, 1.0, -1.0, -1.0);
        return 2;
      }
      diag(g1, 1.0, -1.0, 1.0);
      diag(g2, 1.0, 1.0, -1.0);
      return 3;
    case 'S':
      if (order < 2 || order % 2 != 0 || suffix != 0) return -1;
      *nfix = 1;
      zrot_angle(g0, step, -1.0);
      return 1;
    case 'C':
      if (order >= 2) {
        zrot_angle(g0, step, 1.0);
        if (suffix == 0) {
          *nfix = 1;
          *nonpolar = 0;
          return 1;
        }
        if (suffix == 'h') {
          *nfix = 1;
          diag(g1, 1.0, 1.0, -1.0);
          return 2;
        }
        if (suffix == 'v') {
          *nfix = 2;
          *nonpolar = 0;
          diag(g1, 1.0, -1.0, 1.0);
          return 2;
        }
        clear(g0, 9, 0.0);
        return -1;
      }
      if (order == 0 && suffix == 's') {
        *nfix = 1;
        *nonpolar = 0;
        diag(g0, 1.0, 1.0, -1.0);
        return 1;
      }
      if (order == 0 && suffix == 'i') {
        diag(g0, -1.0, -1.0, -1.0);
        return 1;
      }
      if (order == 1 && suffix == 0) {
        *nonpolar = 0;
        return 0;
      }
      return -1;
    default:
      return -1;
  }
}

double da33(const double* A, const double* B) {
  double s = 0.0;
  for (int k = 0; k < 9; ++k) s += std::fabs(A[k] - B[k]);
  return s;
}

int symmm(double* ops, const double* gens, int ngens) {
  clear(ops, 9, 0.0);
  ops[0] = ops[4] = ops[8] = 1.0;
  int count = 1;
  if (ngens < 1) return 1;
  for (int e = 0; e < count; ++e) {
    for (int g = 0; g < ngens; ++g) {
      double* P = ops + 9 * static_cast<int64_t>(count);
      const double* E = ops + 9 * static_cast<int64_t>(e);
      const double* G = gens + 9 * g;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          P[3 * i + j] = E[3 * i] * G[j] + E[3 * i + 1] * G[3 + j] + E[3 * i + 2] * G[6 + j];
        }
      }
      bool known = false;
      for (int k = 0; k < count && !known; ++k) known = da33(ops + 9 * static_cast<int64_t>(k), P) < kSame;
      if (known) continue;
      if (++count > kSymMaxOps) return -1;
    }
  }
  return count;
}

int symmt(double* axis, double* angle, const double* M) {
  const double det =
      M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) + M[2] * (M[3] * M[7] - M[4] * M[6]);
  double A[9];
  copy(A, M, 9);
  const double shift = det > 0.0 ? -1.0 : 1.0;
  A[0] += shift;
  A[4] += shift;
  A[8] += shift;
  if (angle != nullptr) *angle = 0.0;
  clear(axis, 3, 0.0);
  const int r = static_cast<int>(iamax(A, 9) / 3);
  double u1[3];
  copy(u1, A + 3 * r, 3);
  const double n1 = r3dot(u1, u1);
  if (n1 < kSame) return det > 0.0 ? 1 : 0;
  scale(u1, 3, 1.0 / std::sqrt(n1));
  double rest[6];
  int k = 0;
  for (int row = 0; row < 3; ++row) {
    if (row == r) continue;
    copy(rest + 3 * k, A + 3 * row, 3);
    add(rest + 3 * k, u1, 3, -r3dot(rest + 3 * k, u1));
    ++k;
  }
  const int pick = std::fabs(rest[iamax(rest + 3, 3) + 3]) > std::fabs(rest[iamax(rest, 3)]) ? 1 : 0;
  double u2[3];
  copy(u2, rest + 3 * pick, 3);
  const double n2 = std::sqrt(r3dot(u2, u2));
  if (n2 == 0.0) {
    // Rank one can only come from a matrix that is not orthogonal.
    double y[3];
    a3vec(u2, y, u1);
  } else {
    scale(u2, 3, 1.0 / n2);
  }
  r3cross(axis, u1, u2);
  double u1m[3];
  r3apply(u1m, u1, M);
  double f = r3dot(u1, u1m);
  if (std::fabs(f - 1.0) < kSame) return det < 0.0 ? -1 : 1;
  f = f > 1.0 ? 1.0 : (f < -1.0 ? -1.0 : f);
  if (angle != nullptr) *angle = std::copysign(std::acos(f), r3dot(u1m, u2));
  return det < 0.0 ? -2 : 2;
}

int symmp(int32_t* list, const double* ops, const double* direction, int flag, int nops) {
  if (nops <= 0) return 0;
  const int width = flag != 0 ? 6 : 3;
  double* img = arena_alloc<double>(static_cast<int64_t>(width) * nops);
  double x[3], y[3];
  if (flag != 0) a3vec(x, y, direction);
  int count = 0;
  for (int op = 0; op < nops; ++op) {
    const double* M = ops + 9 * static_cast<int64_t>(op);
    double* mine = img + static_cast<int64_t>(width) * count;
    if (flag != 0) {
      r3apply(mine, x, M);
      r3apply(mine + 3, y, M);
    } else {
      r3apply(mine, direction, M);
    }
    bool known = false;
    for (int k = 0; k < count && !known; ++k) {
      const double* other = img + static_cast<int64_t>(width) * k;
      double s = 0.0;
      for (int t = 0; t < width; ++t) s += std::fabs(other[t] - mine[t]);
      known = s < kSame;
    }
    if (known) continue;
    if (list != nullptr) list[count] = op;
    ++count;
  }
  arena_free(img);
  return count;
}

int symst(double* elements, const double* ops, int32_t* kinds, int32_t* cls, int32_t* kind, int32_t* size,
          int32_t* images, int nops) {
  for (int c = 0; c < kSymClassRoom; ++c) kind[c] = size[c] = images[c] = 0;
  images[0] = 1;
  images[1] = nops > 0 ? nops : 1;
  if (nops <= 0) return 0;
  if (nops > kSymMaxOps) return -1;

  // Distinct axes and normals; an n-fold axis is met by its n - 1 rotations.
  int ne = 0;
  for (int op = 0; op < nops; ++op) {
    double a[3];
    const int t = symmt(a, nullptr, ops + 9 * static_cast<int64_t>(op));
    if (t != -1 && t != 2) continue;
    bool known = false;
    for (int e = 0; e < ne && !known; ++e) {
      if ((kinds[e] > 0) != (t > 0)) continue;
      if (std::fabs(std::fabs(r3dot(elements + 3 * e, a)) - 1.0) < kSame) {
        known = true;
        if (t > 0) ++kinds[e];
      }
    }
    if (known) continue;
    copy(elements + 3 * ne, a, 3);
    kinds[ne] = t > 0 ? 2 : -1;
    ++ne;
  }
  if (ne == 0) return 0;

  // Rotation axes first, in their order.
  int p = 0;
  for (int e = 0; e < ne; ++e) {
    if (kinds[e] <= 0) continue;
    swap3(elements + 3 * e, elements + 3 * p);
    swapi(kinds + e, kinds + p);
    ++p;
  }

  // Classes: the orbit of the first unclassified element under the group.
  int prio[kSymClassRoom] = {0};
  int first[kSymClassRoom] = {0};
  int nc = 0;
  for (int e = 0; e < ne;) {
    if (nc == kSymClassRoom - 2) return -1;
    ++nc;
    kind[nc] = kinds[e];
    first[nc] = e;
    const bool rotation = kinds[e] > 0;
    int k = 1;
    for (int op = 0; op < nops; ++op) {
      double d[3];
      r3apply(d, elements + 3 * e, ops + 9 * static_cast<int64_t>(op));
      int found = -1;
      for (int j = e; j < ne && found < 0; ++j) {
        if ((kinds[j] > 0) != rotation) continue;
        if (std::fabs(std::fabs(r3dot(elements + 3 * j, d)) - 1.0) < kSame) found = j;
      }
      if (found < 0) return -1;
      if (found < e + k) continue;
      swap3(elements + 3 * found, elements + 3 * (e + k));
      swapi(kinds + found, kinds + e + k);
      ++k;
    }
    size[nc] = k;
    for (int j = e; j < e + k; ++j) cls[j] = nc;
    images[nc] = symmp(nullptr, ops, elements + 3 * e, rotation ? 0 : 1, nops);
    prio[nc] = class_priority(elements, e, k, rotation);
    e += k;
  }

  // Selection of the classes: rotations by fewest images, mirrors by most.
  int from[kSymClassRoom];
  for (int c = 0; c <= nc; ++c) from[c] = c;
  for (int pos = 1; pos <= nc; ++pos) {
    const bool rotation = kind[pos] > 0;
    int best = pos;
    for (int q = pos; q <= nc; ++q) {
      if ((kind[q] > 0) != rotation) continue;
      bool better;
      if (images[q] != images[best]) {
        better = rotation ? images[q] < images[best] : images[q] > images[best];
      } else if (size[q] != size[best]) {
        better = rotation ? size[q] < size[best] : size[q] > size[best];
      } else {
        better = prio[q] <= prio[best];
      }
      if (better) best = q;
    }
    swapi(kind + pos, kind + best);
    swapi(size + pos, size + best);
    swapi(images + pos, images + best);
    std::swap(prio[pos], prio[best]);
    std::swap(from[pos], from[best]);
  }

  // Elements regrouped class by class, each with its kind.
  double held[3 * kSymMaxOps];
  int32_t held_kind[kSymMaxOps];
  copy(held, elements, 3 * static_cast<int64_t>(ne));
  for (int e = 0; e < ne; ++e) held_kind[e] = kinds[e];
  int at = 0;
  for (int c = 1; c <= nc; ++c) {
    const int old = from[c];
    for (int j = first[old]; j < first[old] + size[c]; ++j) {
      copy(elements + 3 * at, held + 3 * j, 3);
      kinds[at] = held_kind[j];
      cls[at] = c;
      ++at;
    }
  }
  kind[nc + 1] = 0;
  size[nc + 1] = 0;
  images[nc + 1] = nops;
  return ne;
}

}  // namespace qv
