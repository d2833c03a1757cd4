// Fixed internal coordinates: the input of their definitions and values, the
// move onto the constraint surface and the tangent projection.
//
// The surface is q(x) = t. A correction l = -Bt^T (Bt Bt^T)^-1 r is the
// shortest Cartesian step that cancels the residual r = q - t (torsions
// wrapped) to first order; the Gram system is solved by conjugate gradients
// with two passes over the 12-double B rows per step, never forming a matrix.
// Dependent constraints make the Gram operator singular: a direction without
// curvature ends the solver as not converged with the iterate it has.
//
// Input table of a caller's group (the caller names the keys; an empty name
// is never matched):
//   definitions     int x 5 per coordinate  type, i, j, k, l (1-based; 0 unused)
//   count           int                     value sets M, default 1
//   values          double x L M            Angstrom / degrees; set 1 -1000 = current
//   force constants double x L              stored as given, default 0
//   parameters      double x 3              into the caller's array
//
// Tests: tests/geometry/coordinates/fixed_coordinates_test.cpp.
#include "geometry/coordinates/fixed_coordinates.hpp"

#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kCurrent = -1000.0;  // a set-1 value that stands for the current value

// Rejects an entry that would index outside the positions or name one atom twice.
void check_definitions(const int32_t* list, int L, int natom, const char* group, const char* key) {
  for (int n = 0; n < L; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    if (e[0] < 1 || e[0] > 5)
      stopf(" $%s %s: coordinate %d has type %d (1 to 5 allowed)\n", group, key, n + 1, e[0]);
    const int used = CoordAtoms(e[0]);
    for (int a = 1; a <= used; ++a) {
      if (e[a] < 1 || e[a] > natom)
        stopf(" $%s %s: coordinate %d names atom %d (1 to %d allowed)\n", group, key, n + 1, e[a], natom);
      for (int b = 1; b < a; ++b) {
        // The linear bends take i = j for a reference axis.
        if (e[a] == e[b] && !(e[0] >= 4 && a == 2 && b == 1))
          stopf(" $%s %s: coordinate %d names atom %d twice\n", group, key, n + 1, e[a]);
      }
    }
  }
}

// out = Bt (Bt^T p) (m entries), w: n doubles of scratch.
void gram(double* out, const double* p, const double* v, const double* B, const int32_t* list, int n, int L,
          double* w) {
  clear(w, n, 0.0);
  CoordMul(B, w, const_cast<double*>(p), list, 1);
  if (v != nullptr) add(w, v, n, p[L]);
  clear(out, L, 0.0);
  CoordMul(B, w, out, list, 0);
  if (v != nullptr) out[L] = dot(v, w, n);
}

// x += s Bt^T h.
void add_transpose(double* x, const double* h, const double* v, const double* B, const int32_t* list, int n, int L,
                   double s, double* w) {
  clear(w, n, 0.0);
  CoordMul(B, w, const_cast<double*>(h), list, 1);
  if (v != nullptr) add(w, v, n, h[L]);
  add(x, w, n, s);
}

}  // namespace

int inpfix(int* M_out, int32_t** list, double** values, double** fc, double* params, const double* coordinates,
           const char* group, const char* count_key, const char* def_key, const char* values_key,
           const char* fc_key, const char* param_key, int natom) {
  const int64_t slots = 15 * static_cast<int64_t>(natom);
  int32_t* buffer = arena_alloc<int32_t>(slots + 1);
  for (int64_t k = 0; k <= slots; ++k) buffer[k] = 0;
  int32_t M = 1;
  const int rc = namelist(stdin, group,
                          {{def_key, kGroupInt, static_cast<int>(slots), buffer},
                           {count_key, kGroupInt, 1, &M},
                           {param_key, kGroupReal, 3, nullptr},
                           {values_key, kGroupReal, 3 * natom, nullptr},
                           {fc_key, kGroupReal, 3 * natom, nullptr}});
  if (rc != 0) stop();
  int L = 0;
  while (L < 3 * natom && buffer[kCoordEntry * L] != 0) ++L;
  arena_free(buffer);
  *list = nullptr;
  *values = nullptr;
  if (fc != nullptr) *fc = nullptr;
  if (M_out != nullptr) *M_out = 0;
  if (L == 0 || M <= 0) return 0;

  int32_t* defs = arena_alloc<int32_t>(kCoordEntry * static_cast<int64_t>(L) + kCoordEntry);
  for (int k = 0; k < kCoordEntry * (L + 1); ++k) defs[k] = 0;
  const bool with_fc = fc_key != nullptr && fc_key[0] != '\0';
  const int64_t nvalues = static_cast<int64_t>(L) * M;
  double* vals = arena_alloc<double>(nvalues + (with_fc ? L : 0) + 1);
  for (int64_t k = 0; k < nvalues; ++k) vals[k] = k < L ? kCurrent : 0.0;
  double* force = vals + nvalues;
  for (int k = 0; k < (with_fc ? L : 0); ++k) force[k] = 0.0;
  const int rc2 = namelist(stdin, group,
                           {{def_key, kGroupInt, kCoordEntry * L, defs},
                            {count_key, kGroupInt, 1, &M},
                            {param_key, kGroupReal, 3, params},
                            {values_key, kGroupReal, static_cast<int>(nvalues), vals},
                            {fc_key, kGroupReal, L, with_fc ? force : nullptr}});
  if (rc2 != 0) stop();
  check_definitions(defs, L, natom, group, def_key);
  for (int k = 0; k < L; ++k)
    for (int a = 1; a < kCoordEntry; ++a) defs[kCoordEntry * k + a] -= 1;

  double* current = arena_alloc<double>(L);
  CoordVal(current, nullptr, nullptr, coordinates, defs);
  for (int64_t k = 0; k < nvalues; ++k) {
    const int c = static_cast<int>(k % L);
    const double unit = defs[kCoordEntry * c] == 1 ? kCoordBohrPerAngstrom : kCoordRadPerDegree;
    if (k < L && vals[k] == kCurrent)
      vals[k] = current[c];
    else
      vals[k] *= unit;
  }
  arena_free(current);
  *list = defs;
  *values = vals;
  if (fc != nullptr) *fc = with_fc ? force : nullptr;
  if (M_out != nullptr) *M_out = M;
  return L;
}

int CoordSolv(double* h, const double* b, const double* v, const double* B, const int32_t* list, int n, double tol,
              int L, int max_iterations) {
  const int m = v != nullptr ? L + 1 : L;
  double* R = arena_alloc<double>(5 * static_cast<int64_t>(m) + n + 1);
  double* P = R + m;
  double* Q = P + m;
  double* Pp = Q + m;
  double* Qp = Pp + m;
  double* w = Qp + m;
  copy(R, b, m);
  clear(h, m, 0.0);
  int status = 1;
  for (int k = 0; k <= max_iterations; ++k) {
    if (tol >= absmax(R, m)) {
      status = 0;
      break;
    }
    copy(P, R, m);
    if (k > 0) add(P, Pp, m, -dot(R, Qp, m) / dot(Pp, Qp, m));
    gram(Q, P, v, B, list, n, L, w);
    const double pq = dot(P, Q, m);
    if (!(pq > 0.0)) break;
    const double alpha = dot(P, R, m) / pq;
    add(h, P, m, alpha);
    add(R, Q, m, -alpha);
    swap(P, Pp, m);
    swap(Q, Qp, m);
  }
  arena_free(R);
  return status;
}

int fix_opt(double* x, const double* v, const double* t, const int32_t* list, int n, int L, double tol, int mode,
            int max_iterations) {
  const int m = v != nullptr ? L + 1 : L;
  double* x0 = arena_alloc<double>(4 * static_cast<int64_t>(n) + 13 * static_cast<int64_t>(L) + 3 * m + 1);
  double* o = x0 + n;
  double* l = o + n;
  double* w = l + n;
  double* B = w + n;
  double* q = B + kCoordB * static_cast<int64_t>(L);
  double* r = q + L;
  double* h = r + m;
  double* bo = h + m;
  copy(x0, x, n);
  const double vx0 = v != nullptr ? dot(v, x0, n) : 0.0;
  int status = 1;
  for (int i = 0; i < max_iterations; ++i) {
    CoordVal(q, B, nullptr, x, list);
    for (int k = 0; k < n; ++k) o[k] = x[k] - x0[k];
    const double p = rnmax(o, n, 3);
    double dp = 0.0;
    if (mode == 1) {
      clear(bo, L, 0.0);
      CoordMul(B, o, bo, list, 0);
      if (v != nullptr) bo[L] = dot(v, o, n);
      CoordSolv(h, bo, v, B, list, n, tol / 4, L, L);
      add_transpose(o, h, v, B, list, n, L, -1.0, w);
      dp = rnmax(o, n, 3);
    }
    for (int k = 0; k < L; ++k) r[k] = q[k] - t[k];
    ang2pi(r, list);
    if (v != nullptr) r[L] = dot(v, x, n) - vx0;
    const double dr = absmax(r, m);
    CoordSolv(h, r, v, B, list, n, tol / 4, L, L);
    clear(l, n, 0.0);
    add_transpose(l, h, v, B, list, n, L, -1.0, w);
    if (mode == 1) add(l, o, n, -1.0);
    const double dx = rnmax(l, n, 3);
    add(x, l, n, 1.0);
    if (mode == 1)
      std::printf("iter=%d: p=%12.10lf dp=%12.10lf dr=%12.10lf dx=%12.10lf\n", i, p, dp, dr, dx);
    else
      std::printf("iter=%d: p=%12.10lf dr=%12.10lf dx=%12.10lf\n", i, p, dr, dx);
    std::fflush(stdout);
    if (dr < tol && dx < tol) {
      status = 0;
      break;
    }
  }
  arena_free(x0);
  return status;
}

int fix_proj(double* g, const double* x, const int32_t* list, int n, int L, double tol) {
  double* B = arena_alloc<double>(14 * static_cast<int64_t>(L) + n + 1);
  double* q = B + kCoordB * static_cast<int64_t>(L);
  double* h = q + L;
  double* w = h + L;
  CoordVal(q, B, nullptr, x, list);
  clear(q, L, 0.0);
  CoordMul(B, g, q, list, 0);
  CoordSolv(h, q, nullptr, B, list, n, tol, L, L);
  add_transpose(g, h, nullptr, B, list, n, L, -1.0, w);
  arena_free(B);
  return 0;
}

}  // namespace qv
