// Wilson B-matrix products and the Cartesian-internal transformations.
//
// B is applied row by row from the 12-double CoordB rows, never formed. The
// metric G = B^T W B + V V^T (V the rigid-body directions: translations and
// rotations about the centroid, orthonormal) is nonsingular for a coordinate
// set that describes every internal motion, since B v = 0 for every rigid
// motion v; CoordInv solves G y = g by conjugate gradients, two products
// with B per iteration. Linear bends on a coordinate axis (i = j) are the
// exception: they turn with a bent molecule, so B sees the rotations, weakly
// (about sin of the bend). For such a set the metric is taken over the
// non-rigid motions alone, G = P B^T W B P + V V^T with P = I - V V^T, and
// the right-hand side is projected by P: the solution holds no rigid motion,
// and the Newton steps of the back-transformation keep the orientation
// instead of turning the molecule to reach a bend value (a near-singular
// direction of the unprojected metric, whose steps were bohrs long). The
// turn about the chain's own axis stays out of V (chain_rigid). CoordXX and
// CoordXXr add each entry's outer products straight into the Cartesian
// matrix (the same sums as column-by-column products with unit vectors, in
// time proportional to K).
//
// Tests: tests/geometry/coordinates/b_matrix_test.cpp (B-matrix identities,
// rigid motions, round trips, dense references); displace_test.cpp (nearly
// straight carbon dioxide).
#include "geometry/coordinates/b_matrix.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/coordinates/coordinate_list.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// First double of the block (a, b), a >= b, of a CoordB2 row.
constexpr int kBlock[4][4] = {{0, -1, -1, -1}, {6, 15, -1, -1}, {21, 30, 39, -1}, {45, 54, 63, 72}};

// Second derivative with respect to component p of atom slot a and
// component q of atom slot b.
double b2_element(const double* row, int a, int p, int b, int q) {
  if (a < b) return b2_element(row, b, q, a, p);
  if (a > b) return row[kBlock[a][b] + 3 * p + q];
  if (p < q) {
    const int t = p;
    p = q;
    q = t;
  }
  return row[kBlock[a][a] + packed_size(p) + q];
}

// Atom slots an entry uses, skipping unused (-1) atoms.
int entry_atoms(const int32_t* e, int* atom) {
  const int used = CoordAtoms(e[0]);
  int n = 0;
  for (int s = 0; s < used; ++s) atom[n++] = e[s + 1] >= 0 ? e[s + 1] : -1;
  return n;
}

// Adds v to element (row j, column i) of M as CoordXX stores it.
inline void add_element(double* M, int ncart, int64_t j, int64_t i, double v, int full) {
  if (full != 0)
    M[ncart * i + j] += v;
  else if (j <= i)
    M[packed_size(i) + j] += v;
}

}  // namespace

void CoordMul(const double* B, double* x, double* q, const int32_t* list, int transpose) {
  for (int n = 0;; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    const int type = e[0];
    if (type == 0) break;
    const double* row = B + kCoordB * n;
    const int na = CoordAtoms(type);
    // Well-formed entries name real atoms in every slot their type uses.
    const bool checked = type < 1 || type > 5;
    if (transpose == 0) {
      double s = 0.0;
      for (int a = 0; a < na; ++a) {
        if (checked && e[a + 1] < 0) continue;
        const double* xa = x + 3 * static_cast<int64_t>(e[a + 1]);
        s += row[3 * a] * xa[0] + row[3 * a + 1] * xa[1] + row[3 * a + 2] * xa[2];
      }
      q[n] += s;
    } else {
      const double f = q[n];
      for (int a = 0; a < na; ++a) {
        if (checked && e[a + 1] < 0) continue;
        double* xa = x + 3 * static_cast<int64_t>(e[a + 1]);
        xa[0] += f * row[3 * a];
        xa[1] += f * row[3 * a + 1];
        xa[2] += f * row[3 * a + 2];
      }
    }
  }
}

void CoordMul3(const double* B2, const double* x, double* E, const int32_t* list) {
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    int atom[4];
    const int na = entry_atoms(e, atom);
    const double* row = B2 + kCoordB2 * n;
    double* out = E + kCoordB * n;
    for (int a = 0; a < na; ++a) {
      for (int p = 0; p < 3; ++p) {
        double s = 0.0;
        for (int b = 0; b < na; ++b) {
          if (atom[b] < 0) continue;
          for (int q = 0; q < 3; ++q) s += b2_element(row, a, p, b, q) * x[3 * atom[b] + q];
        }
        out[3 * a + p] += s;
      }
    }
  }
}

void CoordX6(double* V, const double* positions, int* m, int ncart) {
  const int natom = ncart / 3;
  double c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < natom; ++a)
    for (int k = 0; k < 3; ++k) c[k] += positions[3 * a + k];
  for (int k = 0; k < 3; ++k) c[k] /= natom > 0 ? natom : 1;
  double* R[3] = {V, V + ncart, V + 2 * ncart};
  for (int a = 0; a < natom; ++a) {
    const double r[3] = {positions[3 * a] - c[0], positions[3 * a + 1] - c[1], positions[3 * a + 2] - c[2]};
    double* x = R[0] + 3 * a;
    double* y = R[1] + 3 * a;
    double* z = R[2] + 3 * a;
    x[0] = 0.0, x[1] = -r[2], x[2] = r[1];
    y[0] = r[2], y[1] = 0.0, y[2] = -r[0];
    z[0] = -r[1], z[1] = r[0], z[2] = 0.0;
  }
  double S[6] = {dot(R[0], R[0], ncart), dot(R[0], R[1], ncart), dot(R[1], R[1], ncart),
                 dot(R[0], R[2], ncart), dot(R[1], R[2], ncart), dot(R[2], R[2], ncart)};
  double U[9], lambda[3];
  jacdiag(S, U, lambda, 3, 0);
  clear(V + 3 * ncart, 3 * static_cast<int64_t>(ncart), 0.0);
  int rotations = 0;
  for (int k = 0; k < 3; ++k) {
    if (!(lambda[k] >= 1e-8)) continue;
    double* out = V + static_cast<int64_t>(3 + rotations) * ncart;
    for (int s = 0; s < 3; ++s) add(out, R[s], ncart, U[3 * k + s] / std::sqrt(lambda[k]));
    ++rotations;
  }
  clear(V, 3 * static_cast<int64_t>(ncart), 0.0);
  const double t = std::sqrt(3.0 / ncart);
  for (int a = 0; a < natom; ++a)
    for (int k = 0; k < 3; ++k) V[static_cast<int64_t>(k) * ncart + 3 * a + k] = t;
  *m = 3 + rotations;
}

namespace {

// The inverses of the 3 x 3 atom blocks of G (packed, 6 per atom), the
// preconditioner of the metric equations: G_aa = sum_n w_n b_na b_na^T +
// sum_k v_ka v_ka^T, b_na the part of row n at atom a (both pieces when an
// entry names the atom twice). A block that is not positive definite falls
// back to the inverse of its diagonal (or 1 where that is 0).
void atom_block_inverses(double* P, const double* positions, const double* V, int m, const double* B,
                         const double* w, const int32_t* list, int ncart, int K) {
  const int natom = ncart / 3;
  clear(P, 6 * static_cast<int64_t>(natom), 0.0);
  for (int n = 0; n < K; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    int atom[4];
    const int na = entry_atoms(e, atom);
    for (int s = 0; s < na; ++s) {
      if (atom[s] < 0) continue;
      bool first = true;
      for (int t = 0; t < s; ++t) first = first && atom[t] != atom[s];
      if (!first) continue;
      double b[3] = {0, 0, 0};
      for (int t = s; t < na; ++t)
        if (atom[t] == atom[s])
          for (int c = 0; c < 3; ++c) b[c] += B[kCoordB * n + 3 * t + c];
      double* blk = P + 6 * atom[s];
      blk[0] += w[n] * b[0] * b[0];
      blk[1] += w[n] * b[1] * b[0];
      blk[2] += w[n] * b[1] * b[1];
      blk[3] += w[n] * b[2] * b[0];
      blk[4] += w[n] * b[2] * b[1];
      blk[5] += w[n] * b[2] * b[2];
    }
  }
  for (int k = 0; k < m; ++k)
    for (int a = 0; a < natom; ++a) {
      const double* v = V + static_cast<int64_t>(k) * ncart + 3 * a;
      double* blk = P + 6 * a;
      blk[0] += v[0] * v[0];
      blk[1] += v[1] * v[0];
      blk[2] += v[1] * v[1];
      blk[3] += v[2] * v[0];
      blk[4] += v[2] * v[1];
      blk[5] += v[2] * v[2];
    }
  (void)positions;
  for (int a = 0; a < natom; ++a) {
    double* p = P + 6 * a;
    const double a00 = p[0], a10 = p[1], a11 = p[2], a20 = p[3], a21 = p[4], a22 = p[5];
    const double c00 = a11 * a22 - a21 * a21, c10 = a20 * a21 - a10 * a22, c20 = a10 * a21 - a11 * a20;
    const double det = a00 * c00 + a10 * c10 + a20 * c20;
    const double scale = a00 * a11 * a22;
    if (a00 > 0 && a11 > 0 && a22 > 0 && det > 1e-12 * scale) {
      const double c11 = a00 * a22 - a20 * a20, c21 = a10 * a20 - a00 * a21, c22 = a00 * a11 - a10 * a10;
      p[0] = c00 / det, p[1] = c10 / det, p[2] = c11 / det, p[3] = c20 / det, p[4] = c21 / det, p[5] = c22 / det;
    } else {
      p[0] = a00 > 0 ? 1 / a00 : 1.0;
      p[2] = a11 > 0 ? 1 / a11 : 1.0;
      p[5] = a22 > 0 ? 1 / a22 : 1.0;
      p[1] = p[3] = p[4] = 0.0;
    }
  }
}

// The rigid motions of a set with axis bends (a nearly straight chain, the
// whole molecule): CoordX6 without the turn about the chain's own axis (the
// smallest of the rotations, first after the translations) where it is there.
// Normalised, that turn moves the atoms across their small offsets from the
// axis, which the bends see fully: a bend, for the steps of an optimisation,
// not a rotation; and the count of directions stays 3 N - 5 from bent to
// straight, where CoordX6 drops it at a threshold.
void chain_rigid(double* V, const double* positions, int* m, int ncart) {
  CoordX6(V, positions, m, ncart);
  if (*m < 6) return;
  const int64_t n = ncart;
  copy(V + 3 * n, V + 4 * n, 2 * n);
  *m = 5;
}

// v minus its part along the m orthonormal rigid motions V: P v, P = I - V V^T.
void project_rigid(double* v, const double* V, int m, int ncart) {
  for (int k = 0; k < m; ++k) {
    const double* r = V + static_cast<int64_t>(k) * ncart;
    add(v, r, ncart, -dot(r, v, ncart));
  }
}

void apply_blocks(double* z, const double* P, const double* r, int natom) {
  for (int a = 0; a < natom; ++a) {
    const double* p = P + 6 * a;
    const double* x = r + 3 * a;
    double* out = z + 3 * a;
    out[0] = p[0] * x[0] + p[1] * x[1] + p[3] * x[2];
    out[1] = p[1] * x[0] + p[2] * x[1] + p[4] * x[2];
    out[2] = p[3] * x[0] + p[4] * x[1] + p[5] * x[2];
  }
}

}  // namespace

bool CoordAxisBends(const int32_t* list) {
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    if ((e[0] == 4 || e[0] == 5) && e[1] == e[2]) return true;
  }
  return false;
}

void CoordRigidOut(double* M, const double* positions, int ncart) {
  const int64_t n = ncart;
  double* V = arena_alloc<double>(12 * n + 36);
  double* MV = V + 6 * n;
  double* S = MV + 6 * n;
  int m = 0;
  chain_rigid(V, positions, &m, ncart);
  for (int k = 0; k < m; ++k) mulmv(M, V + n * k, MV + n * k, ncart, ncart, 0, 1.0, 0.0);
  for (int k = 0; k < m; ++k)
    for (int l = 0; l < m; ++l) S[6 * k + l] = dot(V + n * k, MV + n * l, n);
  // P M P = M - V (M V)^T - (M V) V^T + V S V^T, S = V^T M V.
  for (int k = 0; k < m; ++k) mulvm(M, V + n * k, MV + n * k, ncart, ncart, 0, -2.0, 1.0);
  for (int k = 0; k < m; ++k)
    for (int l = 0; l < m; ++l) mulvm(M, V + n * k, V + n * l, ncart, ncart, 0, S[6 * k + l], 1.0);
  arena_free(V);
}

void CoordInv(double* y, const double* g, const double* positions, const double* B, const double* w,
              const int32_t* list, int ncart, int K) {
  const int natom = ncart / 3;
  double* V = arena_alloc<double>(14 * static_cast<int64_t>(ncart) + K + 1);
  double* r = V + 6 * static_cast<int64_t>(ncart);
  double* p = r + ncart;
  double* Ap = p + ncart;
  double* pp = Ap + ncart;
  double* App = pp + ncart;
  double* z = App + ncart;
  double* P = z + ncart;  // 2 ncart: 6 per atom
  double* t = P + 2 * static_cast<int64_t>(ncart);
  int m = 0;
  const bool projected = CoordAxisBends(list);
  if (projected)
    chain_rigid(V, positions, &m, ncart);
  else
    CoordX6(V, positions, &m, ncart);
  const double gmax = absmax(g, ncart);
  copy(r, g, ncart);
  if (projected) project_rigid(r, V, m, ncart);
  clear(y, ncart, 0.0);
  const double scale = gmax * std::sqrt(static_cast<double>(ncart));
  double rmax = absmax(r, ncart);
  if (rmax > 1e-12 * scale) atom_block_inverses(P, positions, V, m, B, w, list, ncart, K);
  for (int it = 0; it < 2 * ncart; ++it) {
    rmax = absmax(r, ncart);
    if (rmax <= 1e-12 * scale) break;
    // Conjugate directions in the metric of G, preconditioned by its atom blocks.
    apply_blocks(z, P, r, natom);
    copy(p, z, ncart);
    if (it > 0) add(p, pp, ncart, -dot(z, App, ncart) / dot(pp, App, ncart));
    clear(t, K, 0.0);
    if (projected) {
      copy(z, p, ncart);
      project_rigid(z, V, m, ncart);
      CoordMul(B, z, t, list, 0);
    } else {
      CoordMul(B, p, t, list, 0);
    }
    muln(t, t, w, K);
    clear(Ap, ncart, 0.0);
    CoordMul(B, Ap, t, list, 1);
    if (projected) project_rigid(Ap, V, m, ncart);
    for (int k = 0; k < m; ++k) {
      const double* v = V + static_cast<int64_t>(k) * ncart;
      add(Ap, v, ncart, dot(v, p, ncart));
    }
    const double pAp = dot(p, Ap, ncart);
    // A direction without curvature: G is singular along it (a set that misses
    // some motion); keep the iterate, the warning below says so.
    if (!(pAp > 0.0)) break;
    const double alpha = dot(p, r, ncart) / pAp;
    add(y, p, ncart, alpha);
    add(r, Ap, ncart, -alpha);
    double* s = pp;
    pp = p;
    p = s;
    s = App;
    App = Ap;
    Ap = s;
  }
  if (rmax > 1e-7 * scale) std::printf(" coordinv: g=%7.1e (v=%7.1e)\n", rmax, gmax);
  arena_free(V);
}

void CoordGr(double* gq, const double* gx, const double* positions, const double* B, const double* w,
             const int32_t* list, int ncart, int K) {
  double* y = arena_alloc<double>(ncart);
  CoordInv(y, gx, positions, B, w, list, ncart, K);
  clear(gq, K, 0.0);
  CoordMul(B, y, gq, list, 0);
  muln(gq, gq, w, K);
  arena_free(y);
}

void CoordXr(double* dx, const double* dq, const double* positions, const double* B, const double* w,
             const int32_t* list, int ncart, int K) {
  double* t = arena_alloc<double>(K + 1);
  muln(t, w, dq, K);
  clear(dx, ncart, 0.0);
  CoordMul(B, dx, t, list, 1);
  CoordInv(dx, dx, positions, B, w, list, ncart, K);
  arena_free(t);
}

void CoordXX(double* M, const double* B1, const double* B2, const double* w, const int32_t* list, int ncart, int K,
             int full) {
  for (int n = 0; n < K; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    int atom[4];
    const int na = entry_atoms(e, atom);
    const double* r1 = B1 + kCoordB * n;
    const double* r2 = B2 + kCoordB * n;
    for (int s = 0; s < na; ++s) {
      if (atom[s] < 0) continue;
      for (int p = 0; p < 3; ++p) {
        const double left = w[n] * r1[3 * s + p];
        if (left == 0.0) continue;
        const int64_t j = 3 * atom[s] + p;
        for (int u = 0; u < na; ++u) {
          if (atom[u] < 0) continue;
          for (int q = 0; q < 3; ++q) add_element(M, ncart, j, 3 * atom[u] + q, left * r2[3 * u + q], full);
        }
      }
    }
  }
}

void CoordXXr(double* H, const double* B2, const double* g, const int32_t* list, int ncart, int K, int full) {
  for (int n = 0; n < K; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    int atom[4];
    const int na = entry_atoms(e, atom);
    const double* row = B2 + kCoordB2 * n;
    for (int s = 0; s < na; ++s) {
      if (atom[s] < 0) continue;
      for (int p = 0; p < 3; ++p) {
        const int64_t j = 3 * atom[s] + p;
        for (int u = 0; u < na; ++u) {
          if (atom[u] < 0) continue;
          for (int q = 0; q < 3; ++q) add_element(H, ncart, j, 3 * atom[u] + q, g[n] * b2_element(row, s, p, u, q), full);
        }
      }
    }
  }
}

}  // namespace qv
