// Densities of blocks of nearby points.
//
// Neighbouring points see nearly the same basis functions, so a block of them
// shares one list: the m functions listed at any of its points, ascending.
// With phi the m x npt values (zero where a point does not list a function)
// and D_b the block's m x m part of D, one product X = D_b phi (mulmm, dense
// and vectorised) gives every point's D phi, and
//   rho_p = sum_f phi_f,p X_f,p,   rho_c,p = 2 sum_f phi_c,f,p X_f,p,
// both sums over the point's own listed functions. Without the gradient the
// density is the quadratic form alone,
//   rho_p = 2 sum_i phi_i,p (sum_{l<i} D_il phi_l,p + D_ii phi_i,p / 2),
// formed for eight points at a time (one lane each) straight from the
// block's lower triangle and the values, with no product matrix: each lane
// takes the sums in ascending function order, one fused multiply-add chain
// per row, so a point's density does not depend on the other points of its
// block (absent functions add exact zeros) nor on the instruction set.
// The point kernels instead gather n_p (n_p + 1)/2 elements of D per point:
// they win where the block's list is much longer than its points' (far from
// the nuclei, or a block spread wide), so each block counts the work of both
// routes; a block the product does not serve is halved (its halves are
// compact too) until the halves get small, then goes point by point.
// Tests: tests/dft/grids/point_kernels_test.cpp (blocks against dense sums,
// the split into blocks) and grid_build_test.cpp (construction sizes).
#include "dft/grids/point_blocks.hpp"

#include <algorithm>
#include <cmath>

#include "dft/grids/density_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_FORM_X86 1
#endif

namespace qv {

namespace {

// Longest block list served by the product; longer lists go point by point.
constexpr int kMaxColumns = 1024;
// Work of one multiply-add of the product (packing and additions included;
// the quadratic form without the gradient) against one gathered
// multiply-add of the point kernels (measured with the grid benchmark on
// caffeine), and the gradient's extra work in the point kernels (four
// components per gathered element).
constexpr double kProductCost = 0.3;
constexpr double kFormCost = 0.3;
constexpr double kGradientCost = 2.5;
// Fewest points of a half: a block the product does not serve is halved
// while its halves keep at least this many.
constexpr int kLeastHalf = 16;
// The quadratic form: points per lane group (the values of a group sit as
// 8 consecutive doubles per function) and rows of the triangle per pass.
constexpr int kLanes = kFormLanes;

inline int round_up(int n, int k) { return (n + k - 1) / k * k; }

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

// rho of the points of U vectors of width w (U w points from consecutive lane
// groups, group stride gs) by the quadratic form over the triangle L (row i
// at packed_size(i), diagonal halved, mp rows, a multiple of kFormRows). Fma::add(c,
// a, x) is c = fma(a, x, c) lane by lane.
template <class V, int U, class Fma>
inline void form_rows(double* rho, const double* L, const double* phi, int64_t gs, int mp) {
  constexpr int w = sizeof(V) / sizeof(double);
  const double* at[U];
  #pragma GCC unroll 8
  for (int u = 0; u < U; ++u) at[u] = phi + (u * w / kLanes) * gs + (u * w) % kLanes;
  V r[U] = {};
  for (int i0 = 0; i0 < mp; i0 += kFormRows) {
    const double* row[kFormRows];
    #pragma GCC unroll 8
    for (int q = 0; q < kFormRows; ++q) row[q] = L + packed_size(i0 + q);
    V acc[kFormRows][U] = {};
    for (int l = 0; l < i0; ++l) {
      V x[U];
      #pragma GCC unroll 8
      for (int u = 0; u < U; ++u) load(x[u], at[u] + int64_t{kLanes} * l);
      #pragma GCC unroll 8
      for (int q = 0; q < kFormRows; ++q) {
        V a;
        splat(a, row[q][l]);
        #pragma GCC unroll 8
        for (int u = 0; u < U; ++u) Fma::add(acc[q][u], a, x[u]);
      }
    }
    #pragma GCC unroll 8
    for (int q = 0; q < kFormRows; ++q)
      for (int l = i0; l <= i0 + q; ++l) {
        V a;
        splat(a, row[q][l]);
        #pragma GCC unroll 8
        for (int u = 0; u < U; ++u) {
          V x;
          load(x, at[u] + int64_t{kLanes} * l);
          Fma::add(acc[q][u], a, x);
        }
      }
    #pragma GCC unroll 8
    for (int q = 0; q < kFormRows; ++q)
      #pragma GCC unroll 8
      for (int u = 0; u < U; ++u) {
        V y;
        load(y, at[u] + int64_t{kLanes} * (i0 + q));
        Fma::add(r[u], y, acc[q][u]);
      }
  }
  #pragma GCC unroll 8
  for (int u = 0; u < U; ++u) {
    V two;
    splat(two, 2.0);
    store(rho + u * w, r[u] * two);
  }
}

struct FmaPortable {
  static inline void add(v4& c, const v4& a, const v4& x) {
    for (int k = 0; k < 4; ++k) c[k] = std::fma(a[k], x[k], c[k]);
  }
};

// ng lane groups (the last ones may be padding) of the panel.
void form_portable(double* rho, const double* L, const double* phi, int64_t gs, int mp, int ng) {
  for (int g = 0; g < ng; ++g)
    form_rows<v4, 2, FmaPortable>(rho + kLanes * g, L, phi + g * gs, gs, mp);
}

#ifdef QV_FORM_X86
struct FmaAvx2 {
  __attribute__((target("avx2,fma"))) static inline void add(v4& c, const v4& a, const v4& x) {
    c = reinterpret_cast<v4>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(x),
                                             reinterpret_cast<__m256d>(c)));
  }
};
struct FmaAvx512 {
  __attribute__((target("avx512f"))) static inline void add(v8& c, const v8& a, const v8& x) {
    c = reinterpret_cast<v8>(_mm512_fmadd_pd(reinterpret_cast<__m512d>(a), reinterpret_cast<__m512d>(x),
                                             reinterpret_cast<__m512d>(c)));
  }
};

__attribute__((target("avx2,fma"), flatten)) void form_avx2(double* rho, const double* L, const double* phi,
                                                             int64_t gs, int mp, int ng) {
  for (int g = 0; g < ng; ++g) form_rows<v4, 2, FmaAvx2>(rho + kLanes * g, L, phi + g * gs, gs, mp);
}

// Two lane groups per pass: each element of L serves sixteen points.
__attribute__((target("avx512f"), flatten)) void form_avx512(double* rho, const double* L, const double* phi,
                                                              int64_t gs, int mp, int ng) {
  int g = 0;
  for (; g + 2 <= ng; g += 2) form_rows<v8, 2, FmaAvx512>(rho + kLanes * g, L, phi + g * gs, gs, mp);
  for (; g < ng; ++g) form_rows<v8, 1, FmaAvx512>(rho + kLanes * g, L, phi + g * gs, gs, mp);
}
#endif

}  // namespace

void block_form(const double* D, int npt, DensityBlock& s, int m) {
  const int mp = round_up(m, kFormRows);
  const int32_t* F = s.functions;
  for (int i = 0; i < mp; ++i) {
    double* row = s.D + packed_size(i);
    if (i >= m) {
      for (int l = 0; l <= i; ++l) row[l] = 0.0;
      continue;
    }
    const double* src = D + row_start(F[i]);
    for (int l = 0; l < i; ++l) row[l] = src[F[l]];
    row[i] = 0.5 * src[F[i]];
  }
  const int ng = (npt + kLanes - 1) / kLanes;
  const int64_t gs = int64_t{kLanes} * mp;
#ifdef QV_FORM_X86
  const int level = lane_level();
  if (level == 2) {
    form_avx512(s.X, s.D, s.phi, gs, mp, ng);
    return;
  }
  if (level == 1 && __builtin_cpu_supports("fma")) {
    form_avx2(s.X, s.D, s.phi, gs, mp, ng);
    return;
  }
#endif
  form_portable(s.X, s.D, s.phi, gs, mp, ng);
}

namespace {

// u for every point from the block's product (nc 4) or form (nc 1).
void from_product(double* u, const double* D, const double* const* values, const int32_t* const* index,
                  const int32_t* count, int npt, int nc, DensityBlock& s, int m) {
  if (nc != 4) {
    block_form(D, npt, s, m);
    for (int p = 0; p < npt; ++p) u[4 * p] = s.X[p];
    return;
  }
  full_product(D, npt, s, m);
  for (int p = 0; p < npt; ++p) {
    const double* v = values[p];
    const int32_t* f = index[p];
    const double* X = s.X + int64_t{p} * m;
    double* out = u + 4 * p;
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
  // Room for the full product (m x m, m x bmax) and for the form's padded
  // triangle and lane groups.
  const int64_t m = (s.mmax > 0 ? s.mmax : 1) + kFormRows;
  const int64_t b = int64_t{bmax > 0 ? bmax : 1} + kLanes;
  s.D = arena_alloc<double>(m * m + 2 * m * b);
  s.block = s.D;
  s.phi = s.D + m * m;
  s.X = s.phi + m * b;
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
    const int n = count[p];
    const int32_t* f = index[p];
    pointwork += 0.5 * n * (n + 1.0);
    for (int k = 0; k < n; ++k) {
      if (s.column[f[k]] >= 0) continue;
      s.column[f[k]] = 0;
      if (m < s.mmax) s.functions[m] = f[k];
      ++m;
    }
  }
  if (nc == 4) pointwork *= kGradientCost;
  const double madds = nc == 4 ? kProductCost * m * m : kFormCost * 0.5 * m * (m + 1.0);
  const double product = 0.5 * m * (m + 1.0) + madds * npt;
  const bool blocked = m <= s.mmax && npt <= s.bmax && product < pointwork;
  if (blocked) {
    std::sort(s.functions, s.functions + m);
    for (int b = 0; b < m; ++b) s.column[s.functions[b]] = b;
    if (nc == 4) {
      for (int64_t k = 0; k < int64_t{m} * npt; ++k) s.phi[k] = 0.0;
      for (int p = 0; p < npt; ++p) {
        double* col = s.phi + int64_t{p} * m;
        for (int k = 0; k < count[p]; ++k) col[s.column[index[p][k]]] = values[p][int64_t{k} * nc];
      }
    } else {
      // Lane groups of kLanes points, padded to whole groups and to rows of
      // the form with zeros.
      const int64_t gs = int64_t{kLanes} * round_up(m, kFormRows);
      const int ng = (npt + kLanes - 1) / kLanes;
      for (int64_t k = 0; k < ng * gs; ++k) s.phi[k] = 0.0;
      for (int p = 0; p < npt; ++p) {
        double* lane = s.phi + (p / kLanes) * gs + p % kLanes;
        const double* v = values[p];
        const int32_t* f = index[p];
        for (int k = 0, n = count[p]; k < n; ++k) lane[int64_t{kLanes} * s.column[f[k]]] = v[k];
      }
    }
    from_product(ua, Da, values, index, count, npt, nc, s, m);
    if (Db != nullptr) from_product(ub, Db, values, index, count, npt, nc, s, m);
  }
  // Unmarked through the block's list when it holds every function.
  if (m <= s.mmax)
    for (int b = 0; b < m; ++b) s.column[s.functions[b]] = -1;
  else
    for (int p = 0; p < npt; ++p)
      for (int k = 0, n = count[p]; k < n; ++k) s.column[index[p][k]] = -1;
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

#undef QV_FORM_X86  // file-local: the files after this one in a unity group do not see it
