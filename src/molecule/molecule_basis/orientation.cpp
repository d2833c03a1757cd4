// Orientation and structure utilities.
//
// mol_symm: centre, point group and standard orientation (symdet), the
//   operations and elements of the group (symmg, symmm, symst), x' = R x,
//   orbits and symmetric displacement blocks (symun), then the coordinates are
//   replaced by their totally symmetric part B B^T x (symm_g, symm_x). The
//   displacement reported is measured from the coordinates as rotated, so it
//   includes the snapping of the representatives onto their sites by symun.
// mol_axes, molbox: eigenvectors of the unit-mass inertia tensor
//   I = sum (|d|^2 1 - d d^T), d = x - centroid, ascending moments (jacdiag).
// zaxmom, zmaxis: moments M_k = sum (u.d + i v.d)^k about an axis; turning
//   u, v by arg(M_k)/k makes M_k real and positive.
// mol_uniq, molpos: structure identity by molcmp (plain and inverted) within
//   3 n eps.
//
// Degenerate input gives finite results: no points give a zero centre, the
// identity frame (mol_axes) or zeros (molbox); coincident or collinear points
// leave a degenerate tensor that jacdiag still turns into an orthonormal frame.
//
// Tests: tests/molecule/molecule_basis/orientation_test.cpp.
#include "molecule/molecule_basis/orientation.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/structures/structure_match.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/point_group.hpp"
#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "molecule/molecule_basis/symmetry_unique.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kMaxAxisOrder = 20;  // highest axis order symdet tries here
constexpr int kC1[3] = {'C', 1, 0};

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

double det3(const double* A) {
  return A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6]) + A[2] * (A[3] * A[7] - A[4] * A[6]);
}

// Centroid c and principal axes V (rows, ascending moments) of n >= 1 points.
void principal_axes(double* c, double* V, const double* xyz, int n) {
  double T[6], e[3];
  r3cent(c, const_cast<double*>(xyz), n);  // with c given the points are only read
  r3tens(T, c, xyz, n);
  jacdiag(T, V, e, 3, 0);
}

// Smaller of the plain and inverted match values.
double match(const double* X1, const double* X2, const int32_t* z, int n, double t) {
  return std::fmin(molcmp(nullptr, X1, X2, z, z, n, t, 0), molcmp(nullptr, X1, X2, z, z, n, t, 1));
}

}  // namespace

int mol_symm(MoleculeBlock* block, double* displacement, int32_t* map, int32_t* pgroup, int32_t* order, char* symbol,
             double tol, const int32_t* z, double* xyz, int n) {
  r3cent(nullptr, xyz, n);
  copy(block->orient, kIdentity, 9);

  int32_t letter, ord, suffix;
  double R[9 * kSymMaxOrient];
  if (symdet(&letter, &ord, &suffix, R, z, xyz, tol, n, kMaxAxisOrder) < 0) {
    for (int k = 0; k < 3; k++) pgroup[k] = kC1[k];
    *order = 1;
    std::strcpy(symbol, "?");
    return -1;
  }
  copy(block->orient, R, 9);
  pgroup[0] = letter, pgroup[1] = ord, pgroup[2] = suffix;
  std::strcpy(symbol, symstr(letter, ord, suffix));

  // Operations of the group in its standard orientation (linear groups as order 2).
  double* ops = arena_alloc<double>(9 * (kSymMaxOps + 1) + 3 * kSymMaxOps);
  double* elements = ops + 9 * (kSymMaxOps + 1);
  int32_t* ints = arena_alloc<int32_t>(2 * kSymMaxOps + 3 * kSymClassRoom);
  int32_t* kinds = ints;
  int32_t* cls = kinds + kSymMaxOps;
  int32_t* kind = cls + kSymMaxOps;
  int32_t* size = kind + kSymClassRoom;
  int32_t* images = size + kSymClassRoom;
  double gens[27];
  int32_t nfix, nonpolar;
  const int ngens = symmg(gens, &nfix, &nonpolar, letter, ord < 0 ? 2 : ord, suffix);
  const int nops = ngens < 0 ? -1 : symmm(ops, gens, ngens);
  const int nel = nops < 0 ? -1 : symst(elements, ops, kinds, cls, kind, size, images, nops);
  *order = nops;

  for (int i = 0; i < n; i++) {
    double x[3];
    copy(x, xyz + 3 * i, 3);
    for (int a = 0; a < 3; a++) xyz[3 * i + a] = dot(R + 3 * a, x, 3);
  }

  int orbits = -1;
  if (nel >= 0) {
    double* blocks = arena_alloc<double>(18 * static_cast<int64_t>(n));
    double* s = blocks + 9 * n;    // symmetric coordinates, at most 3 n
    double* sym = s + 3 * n;       // symmetrised coordinates
    double* before = sym + 3 * n;  // as rotated, before symun snaps the representatives
    int32_t* offsets = arena_alloc<int32_t>(3 * static_cast<int64_t>(n) + 1);
    copy(before, xyz, 3 * n);
    orbits = symun(blocks, map, offsets, xyz, z, ops, tol, elements, kinds, cls, images, nops, nel, nonpolar, n);
    if (orbits >= 0) {
      clear(s, 3 * n, 0.0);
      clear(sym, 3 * n, 0.0);
      symm_g(s, xyz, blocks, map, offsets, n);
      symm_x(sym, s, blocks, map, offsets, n);
      add(before, sym, 3 * n, -1.0);
      *displacement = rnmax(before, 3 * n, 3);
      copy(xyz, sym, 3 * n);
    } else {
      copy(xyz, before, 3 * n);  // symun may have snapped some atoms before failing
    }
    arena_free(blocks);
  }
  if (orbits < 0) std::printf(" symmetry error!\n");
  arena_free(ops);
  return orbits;
}

void mol_axes(const double* xyz, double* local, double* centre, double* axes, double* first, double* radius, int n) {
  double c[3] = {0, 0, 0}, V[9];
  copy(V, kIdentity, 9);
  if (n >= 1) {
    principal_axes(c, V, xyz, n);
    if (det3(V) < 0) scale(V + 6, 3, -1.0);
  }
  if (centre) copy(centre, c, 3);
  if (axes) copy(axes, V, 9);
  if (first) {
    if (n >= 1)
      copy(first, xyz, 3);
    else
      clear(first, 3, 0.0);
  }
  double rmax = 0.0;
  for (int i = 0; i < n; i++) {
    double d[3];
    for (int a = 0; a < 3; a++) d[a] = xyz[3 * i + a] - c[a];
    rmax = std::fmax(rmax, std::sqrt(dot(d, d, 3)));
    if (local)
      for (int a = 0; a < 3; a++) local[3 * i + a] = dot(V + 3 * a, d, 3);
  }
  if (radius) *radius = rmax;
}

void molbox(const double* xyz, double* centre, double* axes, double* half, int n) {
  clear(centre, 3, 0.0);
  clear(axes, 9, 0.0);
  clear(half, 3, 0.0);
  if (n < 1) return;
  double c[3];
  principal_axes(c, axes, xyz, n);
  copy(centre, c, 3);
  for (int k = 0; k < 3; k++) {
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < n; i++) {
      double d[3];
      for (int a = 0; a < 3; a++) d[a] = xyz[3 * i + a] - c[a];
      const double p = dot(axes + 3 * k, d, 3);
      if (i == 0 || p < lo) lo = p;
      if (i == 0 || p > hi) hi = p;
    }
    half[k] = 0.5 * (hi - lo);
    add(centre, axes + 3 * k, 3, 0.5 * (hi + lo));
  }
}

void zaxmom(double* moments, const double* frame, const double* origin, const double* xyz, int n, int L) {
  if (L < 1) return;
  clear(moments, 2 * L, 0.0);
  for (int i = 0; i < n; i++) {
    double d[3];
    for (int a = 0; a < 3; a++) d[a] = xyz[3 * i + a] - origin[a];
    const double re = dot(frame, d, 3), im = dot(frame + 3, d, 3);
    double pr = 1.0, pi = 0.0;  // (re + i im)^k by repeated multiplication
    for (int k = 0; k < L; k++) {
      const double r = pr * re - pi * im;
      pi = pr * im + pi * re;
      pr = r;
      moments[2 * k] += pr;
      moments[2 * k + 1] += pi;
    }
  }
}

int zmaxis(double* moduli, double* frame, const double* axis, const double* origin, const double* xyz, int n,
           double eps, int L) {
  double F[9];
  a3vec(F, F + 3, axis);
  copy(F + 6, axis, 3);
  int order = 0;
  if (L >= 1) {
    double* mom = arena_alloc<double>(3 * static_cast<int64_t>(L));
    double* mod = mom + 2 * L;
    zaxmom(mom, F, origin, xyz, n, L);
    for (int k = 0; k < L; k++) mod[k] = std::hypot(mom[2 * k], mom[2 * k + 1]);
    if (moduli) copy(moduli, mod, L);
    for (int k = 0; k < L && order == 0; k++)
      if (mod[k] >= eps) order = k + 1;
    if (order > 0) {
      const double angle = std::atan2(mom[2 * order - 1], mom[2 * order - 2]) / order;
      rot2x2(F, F + 3, 3, std::sin(angle), std::cos(angle));
    }
    arena_free(mom);
  }
  if (frame) copy(frame, F, 9);
  return order;
}

int mol_uniq(const double* structures, const int32_t* z, int32_t* list, int n, int m, double eps) {
  if (m < 1) return 0;
  const double t = 3.0 * n * eps;
  const int64_t stride = 3 * static_cast<int64_t>(n);
  int kept = 0;
  list[kept++] = 0;
  for (int i = 1; i < m; i++) {
    bool same = false;
    for (int j = 0; j < kept && !same; j++)
      same = match(structures + list[j] * stride, structures + i * stride, z, n, t) <= t;
    if (!same) list[kept++] = i;
  }
  return kept;
}

void molpos(int32_t* classes, const int32_t* z, const double* xyz, const double* points, int n, int m, double eps) {
  if (m < 1) return;
  const double t = 3.0 * n * eps;
  const int np = n + 1;
  int32_t* ze = arena_alloc<int32_t>(np);
  double* A = arena_alloc<double>(6 * static_cast<int64_t>(np));
  double* B = A + 3 * np;
  icopy(ze, z, n);
  ze[n] = 0;
  copy(A, xyz, 3 * n);
  copy(B, xyz, 3 * n);
  int next = 0;
  classes[0] = next++;
  for (int j = 1; j < m; j++) {
    copy(A + 3 * n, points + 3 * j, 3);
    classes[j] = -1;
    for (int k = 0; k < j && classes[j] < 0; k++) {
      copy(B + 3 * n, points + 3 * k, 3);
      if (match(A, B, ze, np, t) <= t) classes[j] = classes[k];
    }
    if (classes[j] < 0) classes[j] = next++;
  }
  arena_free(ze);
}

void mol_rqq(double* r, int32_t* pair, const double* xyz, const int32_t* types, int n) {
  for (int i = 1; i < n; i++)
    for (int j = 0; j < i; j++) {
      const int p = i * (i - 1) / 2 + j;
      r[p] = std::sqrt(dist2(xyz + 3 * i, xyz + 3 * j, 3));
      const int lo = types[i] < types[j] ? types[i] : types[j];
      const int hi = types[i] < types[j] ? types[j] : types[i];
      pair[p] = lo + packed_size(hi);
    }
}

}  // namespace qv
