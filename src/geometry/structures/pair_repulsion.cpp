// The exponential pair-repulsion model: the element table and its group, the
// energy of a structure with exact first and second derivatives
// (de/dr = -2 e, d2e/dr2 = 4 e), single pair terms, and the level surfaces
// of the one-atom field (the point search and the principal curvatures).
// Lengths bohr, energies hartree.
// Tests: tests/geometry/structures/pair_repulsion_test.cpp (closed forms,
// central differences, a single atom's sphere);
// tests/decks/properties/prop_isogrid_frep.in.
#include "geometry/structures/pair_repulsion.hpp"

#include <cmath>
#include <cstdlib>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/input_files.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The rows of the periodic table, [first, next).
constexpr int kRows[8] = {1, 3, 11, 19, 37, 55, 87, 103};
constexpr double kStepCap = 0.1;  // bohr: largest step of the point search

// p(Z) of an atom; a ghost atom (-Z) takes its element's value.
double radius(const double* table, int32_t Z) {
  const int z = std::abs(Z);
  // The bound is tested after the sign is dropped, so -103 stops just as 103 does. Z = 0 passes
  // and reads entry 0, which frep_in leaves at zero.
  if (z >= kFrepTable) stopf(" FREP: atomic number %d outside the element table (1 to %d)\n", Z, kFrepTable - 1);
  return table[z];
}

// f, its gradient and packed Hessian at x (any may be null but f).
void field(double* f, double* g, double* h, const double* x, const double* xyz, const int32_t* Z, const double* table,
           int N) {
  *f = 0.0;
  if (g != nullptr)
    for (int k = 0; k < 3; ++k) g[k] = 0.0;
  if (h != nullptr)
    for (int k = 0; k < 6; ++k) h[k] = 0.0;
  for (int A = 0; A < N; ++A) {
    const double d[3] = {x[0] - xyz[3 * A], x[1] - xyz[3 * A + 1], x[2] - xyz[3 * A + 2]};
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double e = std::exp(-2.0 * (r - 0.5 * radius(table, Z[A])));
    *f += e;
    if (g != nullptr)
      for (int k = 0; k < 3; ++k) g[k] += -2.0 * e / r * d[k];
    if (h != nullptr) {
      // The Hessian of e(r) is (e'' - e'/r) d d^T / r^2 plus e'/r on the diagonal, with e' = -2 e
      // and e'' = 4 e. For r = 1 and e = 1, w = 6 and a = -2, so the curvature is 6 - 2 = 4 along
      // d and -2 across it.
      const double w = (4.0 * e + 2.0 * e / r) / (r * r), a = -2.0 * e / r;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) h[packed_index(i, j)] += w * d[i] * d[j] + (i == j ? a : 0.0);
    }
  }
}

// c must not overlap a or b, because c[0] is written before a[0] and b[0] are read.
void cross(double* c, const double* a, const double* b) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

double norm3(const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

}  // namespace

int frep_in(double* table, FILE* file, const char* group, int n) {
  for (int k = 0; k < n; ++k) table[k] = 0.0;
  if (n < 2) return -1;
  // Reading starts at table + 1, so the first value belongs to Z = 1 and entry 0 stays zero.
  if (namelist(file, group, {{"p", kGroupReal, n - 1, table + 1}}) != 0) stop();
  double top = 0.0;
  for (int k = 1; k < n; ++k) top = std::fmax(top, std::fabs(table[k]));
  if (!(top > 0.0)) return -1;
  for (int row = 0; row < 7; ++row) {
    // A short table cuts its last row: with n = 12 the third row is entry 11 alone, and later rows
    // run no entries but still print an empty line.
    const int first = kRows[row], next = kRows[row + 1] < n ? kRows[row + 1] : n;
    double big = 0.0;
    for (int k = first; k < next; ++k)
      if (table[k] > big) big = table[k];
    for (int k = first; k < next; ++k) {
      // The negated test also replaces NaN. A row without a positive value has big = 0 and becomes
      // all zero.
      if (!(table[k] > 0.0)) table[k] = big;
      std::printf(" %4.2lf", table[k]);
    }
    std::printf("\n");
  }
  return 0;
}

void frep_inp(const char* path, const char* group, const char* record) {
  FILE* file = stdin;
  if (path != nullptr && path[0] != '\0') {
    int error = 0;
    file = fopen_regular(path, &error);
    if (file == nullptr) stopf(" FREP: cannot open the library file %s: %s\n", path, file_reason(path, error));
  }
  double table[kFrepTable];
  frep_in(table, file, group, kFrepTable);
  if (file != stdin) std::fclose(file);
  disk_write(record, 0, table, sizeof table);
}

void frep(double* E, double* G, double* H, const double* xyz, const int32_t* Z, const int32_t* frag,
          const double* table, int N, int level) {
  // Widened before the product because the packed Hessian size passes the int range from N = 21846
  // on.
  const int64_t n = 3 * int64_t{N};
  *E = 0.0;
  if (level >= 1)
    for (int64_t k = 0; k < n; ++k) G[k] = 0.0;
  if (level >= 2)
    for (int64_t k = 0; k < packed_size(n); ++k) H[k] = 0.0;
  // With j < i every element of the mixed block lies below the diagonal, which the packed storage
  // of H relies on.
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) {
      if (frag[i] == frag[j]) continue;
      // d points from i to j, so the pair's gradient is +a d on j and -a d on i, and the total
      // over the atoms cancels.
      const double d[3] = {xyz[3 * j] - xyz[3 * i], xyz[3 * j + 1] - xyz[3 * i + 1], xyz[3 * j + 2] - xyz[3 * i + 2]};
      const double r = norm3(d);
      const double v = std::exp(-2.0 * (r - 0.5 * (radius(table, Z[i]) + radius(table, Z[j]))));
      *E += v;
      if (level < 1) continue;
      const double a = -2.0 * v / r;
      for (int k = 0; k < 3; ++k) {
        G[3 * j + k] += a * d[k];
        G[3 * i + k] -= a * d[k];
      }
      if (level < 2) continue;
      const double w = (4.0 * v - a) / (r * r);
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          const double b = w * d[p] * d[q] + (p == q ? a : 0.0);
          // The two diagonal blocks are symmetric and keep just their lower halves; the i-j block
          // below needs all nine elements, with the opposite sign.
          if (q <= p) {
            H[packed_index(3 * j + p, 3 * j + q)] += b;
            H[packed_index(3 * i + p, 3 * i + q)] += b;
          }
          H[packed_index(3 * i + p, 3 * j + q)] -= b;
        }
    }
}

void frep1(double* E, double* g, double* h, const double* x, const double* xyz, const int32_t* Z, const double* table,
           int N, int level) {
  field(E, level >= 1 ? g : nullptr, level >= 2 ? h : nullptr, x, xyz, Z, table, N);
}

// E is overwritten, but g and h are added to, so the caller clears them before the first term.
void frepp(double* E, double* g, double* h, const double* A, const double* B, int level, double b, double c) {
  const double d[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  const double r = norm3(d);
  *E = std::exp(-b * (r - c));
  if (level < 1) return;
  for (int k = 0; k < 3; ++k) g[k] += -b * *E * d[k] / r;
  if (level < 2) return;
  const double u[3] = {d[0] / r, d[1] / r, d[2] / r};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j)
      h[packed_index(i, j)] += b * b * *E * u[i] * u[j] - b * *E / r * ((i == j ? 1.0 : 0.0) - u[i] * u[j]);
}

int frepv(double* x, const double* dir, const double* xyz, const int32_t* Z, const double* table, int N, int mode,
          int maxit, int print, double f0, double tol) {
  if (maxit < 1) return 0;
  bool seen = false, converged = false;
  int it = 0;
  double f = 0.0, g[3] = {}, t = 0.0;
  for (;;) {
    field(&f, g, nullptr, x, xyz, Z, table, N);
    // Stays set once f has exceeded half the target; until then the Newton step is not used.
    if (f > 0.5 * f0) seen = true;
    double u[3];
    if (dir == nullptr || mode == 0) {
      const double gn = norm3(g);
      for (int k = 0; k < 3; ++k) u[k] = -g[k] / gn;
    } else if (mode > 0) {
      // dir is taken at its given length, so t and tol count in units of |dir| in this mode.
      for (int k = 0; k < 3; ++k) u[k] = dir[k];
    } else {
      double w[3];
      // dir x (dir x g) is minus the part of g perpendicular to dir, scaled by |dir|^2, so u
      // points to falling f within the plane. It needs a g that is not parallel to dir.
      cross(w, dir, g);
      cross(u, dir, w);
      const double un = norm3(u);
      for (double& v : u) v /= un;
    }
    const double s = g[0] * u[0] + g[1] * u[1] + g[2] * u[2];
    // On a flat slope or far below the target, step back against u; in mode 0 that is up the
    // gradient. Otherwise, until seen is set, the sign of s picks the uphill direction.
    if (std::fabs(s) <= 1e-8 || f < 0.01 * f0)
      t = -kStepCap;
    else if (!seen)
      t = s >= 0.0 ? kStepCap : -kStepCap;
    else {
      // Newton step on f(x + t u) = f0. With f0 = 1, f = 1.5 and s = -2, t = 0.25 is cut to 0.1
      // and moves outward, lowering f.
      t = (f0 - f) / s;
      if (std::fabs(t) > kStepCap) t = std::copysign(kStepCap, t);
    }
    // Tested before x moves, so at convergence f and g belong to the returned x. tol must stay
    // below kStepCap, or a fixed search step would count as converged.
    if (std::fabs(t) <= tol) {
      converged = true;
      break;
    }
    for (int k = 0; k < 3; ++k) x[k] += t * u[k];
    // On this exit x has already moved, so the printed f and g/f belong to the point before the
    // last step.
    if (++it == maxit) break;
  }
  if (print != 0)
    std::printf(" it=%3d %c f=%12.10lf d=%13.10lf g/f=%10.8lf\n", it, converged ? '*' : '?', f, t, norm3(g) / f);
  return converged ? 1 : 0;
}

void frepc(double* T, double* kappa, const double* x, const double* xyz, const int32_t* Z, const double* table,
           int N) {
  double f = 0.0, g[3], h[6];
  field(&f, g, h, x, xyz, Z, table, N);
  const double gn = norm3(g);
  double* nrm = T + 6;
  for (int k = 0; k < 3; ++k) nrm[k] = -g[k] / gn;
  // The axis with the smallest gradient component is at least 54 degrees from the normal, so the
  // cross product below cannot come near zero length.
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(g[k]) < std::fabs(g[axis])) axis = k;
  double a[3] = {0.0, 0.0, 0.0}, t1[3], t2[3];
  a[axis] = 1.0;
  cross(t1, a, nrm);
  const double t1n = norm3(t1);
  for (double& v : t1) v /= t1n;
  cross(t2, t1, nrm);
  for (int k = 0; k < 3; ++k) {
    T[k] = t2[k];
    T[3 + k] = t1[k];
  }
  const auto form = [&](const double* p, const double* q) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += p[i] * h[packed_index(i, j)] * q[j];
    return s;
  };
  // The Hessian restricted to the tangent plane, packed as 11, 21, 22. T already holds the two
  // tangents, which the diagonalisation turns into the principal directions.
  double K[3] = {form(T, T), form(T + 3, T), form(T + 3, T + 3)};
  jacdiag(K, T, kappa, 2, 3);
  // Dividing by |g| turns second derivatives into curvatures and keeps their order. For one atom
  // the tangential value is -2 f / r and |g| = 2 f, which gives -1/r.
  kappa[0] /= gn;
  kappa[1] /= gn;
}

}  // namespace qv
