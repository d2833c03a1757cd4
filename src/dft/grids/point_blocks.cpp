// Densities of blocks of nearby points.
//
// Neighbouring points see nearly the same basis functions, so a block of them
// shares one list: the m functions listed at any of its points, ascending.
// With phi the m x npt values (zero where a point does not list a function)
// and D_b the block's m x m part of D, one product X = D_b phi (mulmm, dense
// and vectorised) gives every point's D phi, and
//   rho_p = sum_f phi_f,p X_f,p,   rho_c,p = 2 sum_f phi_c,f,p X_f,p,
// both sums over the point's own listed functions. Without the gradient the
// product takes the lower triangle L of D_b, its diagonal halved, and
// rho_p = 2 phi_p . (L phi)_p: half the multiply-adds.
// The point kernels instead gather n_p (n_p + 1)/2 elements of D per point:
// they win where the block's list is much longer than its points' (far from
// the nuclei, or a block spread wide), so each block counts the work of both
// routes; a block the product does not serve is halved (its halves are
// compact too) until the halves get small, then goes point by point.
// Tests: tests/dft/grids/point_kernels_test.cpp (blocks against dense sums,
// the split into blocks) and grid_build_test.cpp (construction sizes).
#include "dft/grids/point_blocks.hpp"

#include <algorithm>

#include "control/runtime/arena.hpp"
#include "dft/grids/density_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace {

// Longest block list served by the product; longer lists go point by point.
constexpr int kMaxColumns = 1024;
// Work of one multiply-add of the product, its packing and additions
// included, against one gathered multiply-add of the point kernels (measured
// with the grid benchmark on caffeine), and the gradient's extra work in the
// point kernels (four components per gathered element).
constexpr double kProductCost = 0.3;
constexpr double kGradientCost = 2.5;
// Fewest points of a half: a block the product does not serve is halved
// while its halves keep at least this many.
constexpr int kLeastHalf = 16;
// Rows of D_b per product of the lower-triangle form (a multiple of 3, the
// row step of mulmm's tiles).
constexpr int kTriangleRows = 48;

inline int64_t row_start(int32_t f) { return int64_t{f} * (int64_t{f} + 1) / 2; }

// Halves a set along its widest coordinate down to a few points, so that
// the halves of a block are compact too; ends come where a set first fits
// in bmax (inside is true below that).
void split(int32_t* ids, int32_t* ends, int* nblock, int first, int count, const double* pts, int bmax, bool inside) {
  if (!inside && count <= bmax) {
    ends[(*nblock)++] = first + count;
    inside = true;
  }
  if (inside && count < 2 * kLeastHalf) return;
  double lo[3], hi[3];
  for (int c = 0; c < 3; ++c) lo[c] = hi[c] = pts[3 * int64_t{ids[first]} + c];
  for (int k = first + 1; k < first + count; ++k)
    for (int c = 0; c < 3; ++c) {
      const double x = pts[3 * int64_t{ids[k]} + c];
      lo[c] = std::min(lo[c], x);
      hi[c] = std::max(hi[c], x);
    }
  int axis = 0;
  for (int c = 1; c < 3; ++c)
    if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
  const int half = count / 2;
  // Ties broken by the point number, so the split depends on nothing else.
  std::nth_element(ids + first, ids + first + half, ids + first + count, [&](int32_t a, int32_t b) {
    const double x = pts[3 * int64_t{a} + axis], y = pts[3 * int64_t{b} + axis];
    return x < y || (x == y && a < b);
  });
  split(ids, ends, nblock, first, half, pts, bmax, inside);
  split(ids, ends, nblock, first + half, count - half, pts, bmax, inside);
}

void point_by_point(double* u, const double* D, const double* const* values, const int32_t* const* index,
                    const int32_t* count, int npt, int nc) {
  for (int p = 0; p < npt; ++p) {
    if (nc == 4) grid_D1bbNN(u + 4 * p, D, values[p], index[p], nc, count[p]);
    else grid_D0bbNN(u + 4 * p, D, values[p], index[p], nc, count[p]);
  }
}

// X = D_b phi, D_b in full (symmetric, so the array is its own transpose and
// mulmm copies it into its panels column by column).
void full_product(const double* D, int npt, DensityBlock& s, int m) {
  const int32_t* F = s.functions;
  for (int b = 0; b < m; ++b) {
    const double* row = D + row_start(F[b]);
    double* col = s.D + int64_t{b} * m;
    for (int a = 0; a <= b; ++a) {
      col[a] = row[F[a]];
      s.D[b + int64_t{a} * m] = col[a];
    }
  }
  mulmm(s.D, s.phi, s.X, m, m, npt, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

// X = L phi with L the lower triangle of D_b, its diagonal halved, so that
// rho = 2 phi . X with about half the multiply-adds: rows in runs of
// kTriangleRows, each run over the columns up to its last row. The array
// holds L's transpose, a run of rows in consecutive columns.
void lower_product(const double* D, int npt, DensityBlock& s, int m) {
  const int32_t* F = s.functions;
  for (int i0 = 0; i0 < m; i0 += kTriangleRows) {
    const int i1 = std::min(m, i0 + kTriangleRows);
    for (int i = i0; i < i1; ++i) {
      const double* row = D + row_start(F[i]);
      double* col = s.D + int64_t{i} * m;
      for (int l = 0; l < i; ++l) col[l] = row[F[l]];
      col[i] = 0.5 * row[F[i]];
      for (int l = i + 1; l < i1; ++l) col[l] = 0.0;
    }
    mulmm_ld(s.D + int64_t{i0} * m, m, kStoreTransposed, s.phi, m, kStoreFull, s.X + i0, m, i1 - i0, i1, npt, 1.0, 0.0);
  }
}

// u for every point from the block's product.
void from_product(double* u, const double* D, const double* const* values, const int32_t* const* index,
                  const int32_t* count, int npt, int nc, DensityBlock& s, int m) {
  if (nc == 4) full_product(D, npt, s, m);
  else lower_product(D, npt, s, m);
  for (int p = 0; p < npt; ++p) {
    const double* v = values[p];
    const int32_t* f = index[p];
    const double* X = s.X + int64_t{p} * m;
    double* out = u + 4 * p;
    if (nc == 4) {
      double r = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
      for (int k = 0; k < count[p]; ++k) {
        const double x = X[s.column[f[k]]];
        const double* a = v + 4 * int64_t{k};
        r += a[0] * x;
        gx += a[1] * x;
        gy += a[2] * x;
        gz += a[3] * x;
      }
      out[0] = r;
      out[1] = 2.0 * gx;
      out[2] = 2.0 * gy;
      out[3] = 2.0 * gz;
    } else {
      double r = 0.0;
      for (int k = 0; k < count[p]; ++k) r += v[int64_t{k} * nc] * X[s.column[f[k]]];
      out[0] = 2.0 * r;
    }
  }
}

}  // namespace

int point_blocks(int32_t* ids, int32_t* ends, int count, const double* pts, int bmax) {
  int nblock = 0;
  if (count > 0) split(ids, ends, &nblock, 0, count, pts, bmax > 0 ? bmax : 1, false);
  return nblock;
}

DensityBlock density_block_take(int nbf, int bmax) {
  DensityBlock s;
  s.nbf = nbf;
  s.bmax = bmax;
  s.mmax = std::min(nbf, kMaxColumns);
  const int64_t m = s.mmax > 0 ? s.mmax : 1;
  s.D = arena_alloc<double>(m * m + 2 * m * bmax);
  s.block = s.D;
  s.phi = s.D + m * m;
  s.X = s.phi + m * bmax;
  s.column = arena_alloc<int32_t>(int64_t{nbf} + m + 1);
  s.functions = s.column + nbf;
  for (int f = 0; f < nbf; ++f) s.column[f] = -1;
  return s;
}

bool block_densities(double* ua, double* ub, const double* Da, const double* Db, const double* const* values,
                     const int32_t* const* index, const int32_t* count, int npt, int nc, DensityBlock& s) {
  // The block's functions, marked in column[] while gathered, then ascending.
  int m = 0;
  double pointwork = 0.0;
  for (int p = 0; p < npt; ++p) {
    pointwork += 0.5 * count[p] * (count[p] + 1.0);
    for (int k = 0; k < count[p]; ++k) {
      const int32_t f = index[p][k];
      if (s.column[f] >= 0) continue;
      s.column[f] = 0;
      if (m < s.mmax) s.functions[m] = f;
      ++m;
    }
  }
  if (nc == 4) pointwork *= kGradientCost;
  const double madds = nc == 4 ? double(m) * m : 0.5 * m * (m + 1.0);
  const double product = 0.5 * m * (m + 1.0) + kProductCost * madds * npt;
  const bool blocked = m <= s.mmax && npt <= s.bmax && product < pointwork;
  if (blocked) {
    std::sort(s.functions, s.functions + m);
    for (int b = 0; b < m; ++b) s.column[s.functions[b]] = b;
    for (int64_t k = 0; k < int64_t{m} * npt; ++k) s.phi[k] = 0.0;
    for (int p = 0; p < npt; ++p) {
      double* col = s.phi + int64_t{p} * m;
      for (int k = 0; k < count[p]; ++k) col[s.column[index[p][k]]] = values[p][int64_t{k} * nc];
    }
    from_product(ua, Da, values, index, count, npt, nc, s, m);
    if (Db != nullptr) from_product(ub, Db, values, index, count, npt, nc, s, m);
  }
  for (int p = 0; p < npt; ++p)
    for (int k = 0; k < count[p]; ++k) s.column[index[p][k]] = -1;
  if (blocked) return true;
  if (npt >= 2 * kLeastHalf) {
    // The halves of a block are compact in turn (point_blocks).
    const int h = npt / 2;
    const bool first = block_densities(ua, ub, Da, Db, values, index, count, h, nc, s);
    const bool second = block_densities(ua + 4 * h, ub + 4 * h, Da, Db, values + h, index + h, count + h, npt - h,
                                        nc, s);
    return first && second;
  }
  point_by_point(ua, Da, values, index, count, npt, nc);
  if (Db != nullptr) point_by_point(ub, Db, values, index, count, npt, nc);
  return false;
}

}  // namespace qv
