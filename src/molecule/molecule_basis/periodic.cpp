// Periodic cells: cell matrix and parameters, the cluster of cell copies and
// the folds of its derivatives onto the reduced variables.
//
// Cell matrix from the parameters (ca = cos alpha, ..., sg = sin gamma):
//   a = (a, 0, 0), b = (b cg, b sg, 0),
//   c = (c cb, c (ca - cb cg)/sg, c sqrt(1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg)/sg).
// The radicand is the square of the normalised volume V = det M / (a b c);
// V = 0 means linearly dependent cell vectors, so it is checked against kFlat
// (a relative sine, as in the Z-matrix placement) instead of producing NaN.
//
// Copies: the cells (u, v, w), odd offsets from the centre of the A x B x C
// block, inside the inscribed ellipsoid (u/A)^2 + (v/B)^2 + (w/C)^2 <= 1,
// tested exactly in 64-bit integers; triple = floor((u + 1)/2), ...
//
// Folds: cluster coordinate X(k, i, c) = x(i, c) + sum_r t(k, r) M[r][c], so
// with J = dX/dy (y the reduced variables) the folded gradient is J^T g and
// the folded Hessian J^T H J (exact: the map is linear). dX(k,i,c)/dM[r][c]
// = t(k, r) for the six lower-triangle entries.
//
// Arrays: positions 3 per atom, packed symmetric triangles (element (i, j),
// j <= i, at i (i + 1)/2 + j), translation triples 3 ints each.
// Tests: tests/molecule/molecule_basis/periodic_test.cpp (edge cases of the copy lists,
// folds against J^T g, J^T H J and finite differences of a pair potential).
#include "molecule/molecule_basis/periodic.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Normalised volume below which the cell vectors count as linearly dependent.
constexpr double kFlat = 1e-8;
// Independent entries of M: flat positions, and their row r and column c.
constexpr int kCellVars = 6;
constexpr int kFlatPos[kCellVars] = {0, 3, 4, 6, 7, 8};
constexpr int kRow[kCellVars] = {0, 1, 1, 2, 2, 2};
constexpr int kCol[kCellVars] = {0, 0, 1, 0, 1, 2};
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Largest A B C for which the sum of the three squared terms of the
// ellipsoid test, each at most (A B C)^2, fits 64 bits; the number of
// copies, at most A B C, then fits an int.
constexpr int64_t kMaxBlock = 1753413056;
// Step of the finite-difference self-check, 2^-16.
constexpr double kTestStep = 1.0 / 65536.0;
// Size of the random perturbation of the self-check's Hessian.
constexpr double kTestNoise = 1.0 / 16.0;


double row_length(const double* M, int r) { return std::sqrt(dot(M + 3 * r, M + 3 * r, 3)); }

// Stops when the rows of M are not three independent vectors.
void check_cell(const double* M, const char* when) {
  double len[3];
  for (int r = 0; r < 3; r++) {
    len[r] = row_length(M, r);
    if (!(len[r] > 0)) stopf(" periodic cell%s: cell vector %c has zero length\n", when, "abc"[r]);
  }
  const double det =
      M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) + M[2] * (M[3] * M[7] - M[4] * M[6]);
  if (!(std::fabs(det) > kFlat * len[0] * len[1] * len[2]))
    stopf(" periodic cell%s: cell vectors a, b, c are linearly dependent (volume %g bohr^3)\n", when, det);
}

// Translation vector of one triple.
void translation(double* d, const double* M, const int32_t* t) {
  for (int c = 0; c < 3; c++) d[c] = t[0] * M[c] + t[1] * M[3 + c] + t[2] * M[6 + c];
}

bool is_zero(const int32_t* t) { return t[0] == 0 && t[1] == 0 && t[2] == 0; }

// Floor of the signed v / 2.
int32_t half_floor(int64_t v) { return static_cast<int32_t>(v >= 0 ? v / 2 : -((1 - v) / 2)); }

// Cosine of the angle between rows p and q, kept inside [-1, 1] against rounding.
double row_cosine(const double* M, int p, int q, const double* len) {
  double c = dot(M + 3 * p, M + 3 * q, 3) / (len[p] * len[q]);
  return c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c;
}

// Cell matrix from the six independent entries.
void cell_from_entries(double* M, const double* entries) {
  clear(M, 9, 0.0);
  for (int p = 0; p < kCellVars; p++) M[kFlatPos[p]] = entries[p];
}

// Quadratic model of the self-check: e = g.s + s^T H s / 2, s = X - X0.
double model_energy(const double* g, const double* H, const double* s, int64_t n) {
  double e = 0;
  for (int64_t i = 0; i < n; i++) {
    double row = 0;
    for (int64_t j = 0; j < n; j++) row += H[packed_index(i, j)] * s[j];
    e += s[i] * (g[i] + 0.5 * row);
  }
  return e;
}

// y = H s for the packed H of order n.
void packed_times(double* y, const double* H, const double* s, int64_t n) {
  for (int64_t i = 0; i < n; i++) {
    double row = 0;
    for (int64_t j = 0; j < n; j++) row += H[packed_index(i, j)] * s[j];
    y[i] = row;
  }
}

}  // namespace

void mol_xabc(double* M, const double* cell) {
  const double a = cell[0], b = cell[1], c = cell[2];
  if (!(a > 0 && b > 0 && c > 0 && std::isfinite(a) && std::isfinite(b) && std::isfinite(c)))
    stopf(" periodic cell: lengths a, b, c = %g, %g, %g bohr must be positive\n", a, b, c);
  for (int k = 3; k < 6; k++) {
    if (!(cell[k] > 0 && cell[k] < std::numbers::pi))
      stopf(" periodic cell: angles %g, %g, %g degrees must lie between 0 and 180\n", cell[3] * kRadToDeg,
            cell[4] * kRadToDeg, cell[5] * kRadToDeg);
  }
  const double ca = std::cos(cell[3]), cb = std::cos(cell[4]), cg = std::cos(cell[5]), sg = std::sin(cell[5]);
  const double radicand = 2 * ca * cb * cg - ca * ca - cb * cb + sg * sg;
  if (!(radicand > kFlat * kFlat))
    stopf(" periodic cell: angles %g, %g, %g degrees form no cell: the vectors a, b, c would be linearly dependent\n",
          cell[3] * kRadToDeg, cell[4] * kRadToDeg, cell[5] * kRadToDeg);
  M[0] = a;
  M[1] = 0;
  M[2] = 0;
  M[3] = b * cg;
  M[4] = b * sg;
  M[5] = 0;
  M[6] = c * cb;
  M[7] = c * (ca - cb * cg) / sg;
  M[8] = c * std::sqrt(radicand) / sg;
}

void mol_abcx(double* cell, const double* M) {
  check_cell(M, "");
  double len[3];
  for (int r = 0; r < 3; r++) len[r] = row_length(M, r);
  cell[0] = len[0];
  cell[1] = len[1];
  cell[2] = len[2];
  cell[3] = std::acos(row_cosine(M, 1, 2, len));
  cell[4] = std::acos(row_cosine(M, 0, 2, len));
  cell[5] = std::acos(row_cosine(M, 0, 1, len));
}

void mol_dxabc(double* M, const double* step) {
  for (int p = 0; p < kCellVars; p++) M[kFlatPos[p]] += step[p];
  check_cell(M, " after a step");
}

int mol_pxyz(int32_t* list, int na, int nb, int nc) {
  const int64_t A = na > 0 ? na : 1, B = nb > 0 ? nb : 1, C = nc > 0 ? nc : 1;
  if (A * B > kMaxBlock || A * B * C > kMaxBlock)
    stopf(" periodic cell: repeat counts %d %d %d give too many cell copies\n", na, nb, nc);
  const int64_t limit = (A * B * C) * (A * B * C);
  int64_t count = 0;
  for (int64_t w = 1 - C; w <= C - 1; w += 2) {
    for (int64_t v = 1 - B; v <= B - 1; v += 2) {
      for (int64_t u = 1 - A; u <= A - 1; u += 2) {
        const int64_t pu = B * C * u, pv = A * C * v, pw = A * B * w;
        if (pu * pu + pv * pv + pw * pw > limit) continue;
        if (list) {
          list[3 * count] = half_floor(u + 1);
          list[3 * count + 1] = half_floor(v + 1);
          list[3 * count + 2] = half_floor(w + 1);
        }
        count++;
      }
    }
  }
  return static_cast<int>(count);
}

void mol_rxyz(double* lengths, const double* M, const int32_t* list, int count) {
  for (int64_t k = 0; k < count; k++) {
    double d[3];
    translation(d, M, list + 3 * k);
    lengths[k] = std::sqrt(dot(d, d, 3));
  }
}

void mol_oxyz(int32_t* list, const double* M, int count) {
  if (count <= 1) return;
  double* lengths = arena_alloc<double>(count);
  int32_t* work = arena_alloc<int32_t>(5 * static_cast<int64_t>(count));
  int32_t* idx = work;
  int32_t* tmp = work + count;
  int32_t* triples = work + 2 * static_cast<int64_t>(count);
  mol_rxyz(lengths, M, list, count);
  ivsort(lengths, idx, tmp, count);
  for (int64_t k = 0; k < 3 * static_cast<int64_t>(count); k++) triples[k] = list[k];
  for (int64_t k = 0; k < count; k++) {
    for (int c = 0; c < 3; c++) list[3 * k + c] = triples[3 * static_cast<int64_t>(idx[k]) + c];
  }
  arena_free(lengths);
}

void mol_bxyz(double* out, const double* in, const double* M, const int32_t* list, int nbase, int ncell) {
  if (ncell > 1) check_cell(M, "");
  const int64_t n0 = 3 * static_cast<int64_t>(nbase);
  // Last copy first, so that out may be in: only copy 0 covers the input.
  for (int64_t k = ncell - 1; k >= 0; k--) {
    double d[3];
    translation(d, M, list + 3 * k);
    double* o = out + n0 * k;
    for (int64_t i = 0; i < n0; i++) o[i] = in[i] + d[i % 3];
  }
}

void mol_gbxyz(double* g, const int32_t* list, int nbase, int ncell) {
  const int64_t n0 = 3 * static_cast<int64_t>(nbase);
  // Cell derivatives: dE/dM[r][c] = sum over copies of t(k, r) S(k, c).
  double cell[kCellVars] = {};
  for (int64_t k = 0; k < ncell; k++) {
    const int32_t* t = list + 3 * k;
    if (is_zero(t)) continue;
    double S[3] = {0, 0, 0};
    for (int64_t i = 0; i < n0; i++) S[i % 3] += g[n0 * k + i];
    for (int p = 0; p < kCellVars; p++) cell[p] += t[kRow[p]] * S[kCol[p]];
  }
  for (int64_t k = 1; k < ncell; k++) add(g, g + n0 * k, n0, 1.0);
  copy(g + n0, cell, kCellVars);
}

void mol_hbxyz(double* H, const int32_t* list, int nbase, int ncell) {
  const int64_t n0 = 3 * static_cast<int64_t>(nbase);
  const int64_t N = n0 * ncell;
  // Atom-cell block (n0 x 6, row by row) and the full cell-cell block first,
  // while H still holds the whole cluster Hessian.
  double* ac = arena_alloc<double>(6 * n0 + 21);
  double* cc_packed = ac + 6 * n0;
  clear(ac, 6 * n0 + 21, 0.0);
  double cc[kCellVars * kCellVars] = {};
  for (int64_t A = 0; A < N; A++) {
    const int64_t k = A / n0, alpha = A % n0;
    const int32_t* tk = list + 3 * k;
    // (H J)[A][p]: the cluster row A against the cell columns.
    double hj[kCellVars] = {};
    for (int64_t l = 0; l < ncell; l++) {
      const int32_t* tl = list + 3 * l;
      if (is_zero(tl)) continue;
      double s[3] = {0, 0, 0};
      for (int64_t beta = 0; beta < n0; beta++) s[beta % 3] += H[packed_index(A, n0 * l + beta)];
      for (int p = 0; p < kCellVars; p++) hj[p] += tl[kRow[p]] * s[kCol[p]];
    }
    add(ac + kCellVars * alpha, hj, kCellVars, 1.0);
    if (is_zero(tk)) continue;
    const int a = static_cast<int>(alpha % 3);
    for (int q = 0; q < kCellVars; q++) {
      if (kCol[q] != a) continue;
      add(cc + kCellVars * q, hj, kCellVars, tk[kRow[q]]);
    }
  }
  for (int p = 0; p < kCellVars; p++) {
    for (int q = 0; q <= p; q++) cc_packed[packed_index(p, q)] = cc[kCellVars * p + q];
  }
  // Atom-atom blocks in place: target (alpha, beta) sums the entries of all
  // copy pairs; every entry but the copy-0 one lies in rows >= n0, which
  // these writes never reach.
  for (int64_t alpha = 0; alpha < n0; alpha++) {
    for (int64_t beta = 0; beta <= alpha; beta++) {
      double sum = 0;
      for (int64_t k = 0; k < ncell; k++) {
        for (int64_t l = 0; l < ncell; l++) sum += H[packed_index(n0 * k + alpha, n0 * l + beta)];
      }
      H[packed_index(alpha, beta)] = sum;
    }
  }
  // The cell rows behind the atoms.
  for (int p = 0; p < kCellVars; p++) {
    double* row = H + packed_index(n0 + p, 0);
    for (int64_t alpha = 0; alpha < n0; alpha++) row[alpha] = ac[kCellVars * alpha + p];
    for (int q = 0; q <= p; q++) row[n0 + q] = cc_packed[packed_index(p, q)];
  }
  arena_free(ac);
}

void mol_bxyz_test(const double* cell, const double* positions, const double* gradient, const double* hessian,
                   const int32_t* list, int nbase, int ncell) {
  const int64_t n0 = 3 * static_cast<int64_t>(nbase);
  const int64_t N = n0 * ncell;
  const int64_t m = n0 + kCellVars;
  const int64_t nfold = N > m ? N : m;  // room of a gradient before and after folding
  const int64_t tri = packed_size(nfold);
  double* H = arena_alloc<double>(packed_size(N));
  double* Hc = arena_alloc<double>(tri);
  double* X0 = arena_alloc<double>(N);
  double* X = arena_alloc<double>(nfold);
  double* Xm = arena_alloc<double>(nfold);
  double* gc = arena_alloc<double>(nfold);
  double* w = arena_alloc<double>(nfold);
  double* y = arena_alloc<double>(m);
  double M[9];

  for (int64_t i = 0; i < packed_size(N); i++) H[i] = hessian[i] + kTestNoise * (2.0 * frand48(0) - 1.0);
  cell_from_entries(M, cell);
  mol_bxyz(X0, positions, M, list, nbase, ncell);
  copy(gc, gradient, N);
  mol_gbxyz(gc, list, nbase, ncell);
  copy(Hc, H, packed_size(N));
  mol_hbxyz(Hc, list, nbase, ncell);

  std::printf("b:\n");
  prmat(cell, 1, -kCellVars, 8);
  std::printf("c:\n");
  prmat(M, 3, -3, 8);
  std::printf("x:\n");
  prmat(X0, static_cast<int>(N / 3), -3, 8);
  std::printf("\ng:\n");
  prmat(gradient, static_cast<int>(N / 3), -3, 8);
  std::printf("H:\n");
  prmat(H, static_cast<int>(N), 0, 8);
  std::printf("gc:\n");
  prmat(gc, 1, -static_cast<int>(m), 8);
  std::printf("Hc:\n");
  prmat(Hc, static_cast<int>(m), 0, 8);

  // Cluster of the reduced variables y.
  auto build = [&](double* out) {
    double Mv[9];
    cell_from_entries(Mv, y + n0);
    mol_bxyz(out, y, Mv, list, nbase, ncell);
  };
  copy(y, positions, n0);
  copy(y + n0, cell, kCellVars);
  for (int64_t v = 0; v < m; v++) {
    const double keep = y[v];
    y[v] = keep + kTestStep;
    build(X);
    y[v] = keep - kTestStep;
    build(Xm);
    y[v] = keep;
    // Energy difference, and the cluster displacement per unit step.
    add(X, X0, N, -1.0);
    add(Xm, X0, N, -1.0);
    const double fd = (model_energy(gradient, H, X, N) - model_energy(gradient, H, Xm, N)) / (2 * kTestStep);
    std::printf("g=%12.8lf (%11.8lf)\n", gc[v], fd);
    add(X, Xm, N, -1.0);
    scale(X, N, 1.0 / (2 * kTestStep));
    packed_times(w, H, X, N);
    mol_gbxyz(w, list, nbase, ncell);
    for (int64_t r = 0; r < m; r++) X[r] = Hc[packed_index(r, v)];
    std::printf("h:\n");
    prmat(X, 1, -static_cast<int>(m), 8);
    prmat(w, 1, -static_cast<int>(m), 8);
  }
  arena_free(H);
}

}  // namespace qv
