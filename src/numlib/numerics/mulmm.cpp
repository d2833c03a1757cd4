// Serial real matrix product C = beta C + alpha A B, each operand read or
// written through its StorageCode, and the real-by-complex dot product.
//
// The product is blocked 128 (inner) x 96 (rows of C) x 96 (columns of C).
// Each block of B, and of A read as its transpose, is copied into a panel of
// 3-column strips 4 inner indices deep, zero-padded, so that the kernel reads
// 12 consecutive doubles per operand and step whatever the storage codes.
// The kernel forms a 3 x 3 tile of dot products with one 4-lane accumulator
// per product, each lane a chain of fused multiply-adds over the inner
// indices l = 4 s + lane, closed by (lane0 + lane1) + (lane2 + lane3). The
// 96 x 96 product tile of each block is added to C as C += alpha tile, the
// inner blocks in ascending order.
//
// That order is the whole definition of the result: the AVX2 kernel, the
// AVX-512 one (two products to a register, two row groups at once) and the
// portable one (std::fma per lane), chosen at run time by what the processor
// has, run the same lane chains and give the same bits, so the product
// depends on nothing but the inputs.
//
// A packed result (codes 0, +-2, +-3) forms only its upper triangle: the
// column blocks stop at the diagonal block, where only the 3 x 3 tiles on or
// above the diagonal are computed.
//
// Element positions and packed sizes are 64-bit: n m or j (j + 1) / 2 passes
// 2^31 while every count fits in 32 bits.
//
// Working storage: two panels of 128 x 96 and one tile of 96 x 96 doubles
// (264 KiB) on the stack of the call; nothing from the arena or the heap.
//
// Tests: tests/numlib/numerics/mulmm_test.cpp (every code triple against a plain
// product, the summation order bit for bit, guards around packed results).
#include "numlib/numerics/mulmm.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_MULMM_AVX2 1
#endif

namespace qv {

namespace {

constexpr int kStrip = 12;  // doubles per panel step: 4 inner indices x 3 columns

inline int round_up(int x, int q) { return (x + q - 1) / q * q; }

inline int64_t tri(int64_t j) { return j * (j + 1) / 2; }     // start of column j, codes 0, +-2
inline int64_t tri_nd(int64_t j) { return j * (j - 1) / 2; }  // start of column j, codes +-3

bool valid_code(int code) { return code >= -3 && code <= 3; }
bool packed_code(int code) { return code == 0 || code == 2 || code == -2 || code == 3 || code == -3; }

// Position of inner index l inside a strip column.
inline int strip_pos(int l) { return (l / 4) * kStrip + l % 4; }

// ---------------------------------------------------------------------------
// Portable kernels: the reference order, one std::fma chain per lane.

// out[i + ld j] = strip i of a . strip j of b.
void dot9_portable(double* out, int ld, const double* a, const double* b, int steps) {
  double acc[9][4] = {};
  for (int s = 0; s < steps; ++s, a += kStrip, b += kStrip)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        for (int q = 0; q < 4; ++q) acc[i + 3 * j][q] = std::fma(a[4 * i + q], b[4 * j + q], acc[i + 3 * j][q]);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const double* x = acc[i + 3 * j];
      out[i + ld * j] = (x[0] + x[1]) + (x[2] + x[3]);
    }
}

// The six products i <= j at out[j (j + 1) / 2 + i].
void dot6_portable(double* out, const double* a, const double* b, int steps) {
  double acc[6][4] = {};
  for (int s = 0; s < steps; ++s, a += kStrip, b += kStrip)
    for (int j = 0, p = 0; j < 3; ++j)
      for (int i = 0; i <= j; ++i, ++p)
        for (int q = 0; q < 4; ++q) acc[p][q] = std::fma(a[4 * i + q], b[4 * j + q], acc[p][q]);
  for (int p = 0; p < 6; ++p) out[p] = (acc[p][0] + acc[p][1]) + (acc[p][2] + acc[p][3]);
}

#ifdef QV_MULMM_AVX2

#define QV_AVX2 __attribute__((target("avx2,fma")))

// (x0 + x1) + (x2 + x3) and the same for y, as a pair.
QV_AVX2 inline __m128d lane_sums(__m256d x, __m256d y) {
  const __m256d h = _mm256_hadd_pd(x, y);  // x0+x1, y0+y1, x2+x3, y2+y3
  return _mm_add_pd(_mm256_castpd256_pd128(h), _mm256_extractf128_pd(h, 1));
}

QV_AVX2 inline void dot9_avx2(double* out, int ld, const double* a, const double* b, int steps) {
  __m256d c00 = _mm256_setzero_pd(), c10 = c00, c20 = c00;
  __m256d c01 = c00, c11 = c00, c21 = c00;
  __m256d c02 = c00, c12 = c00, c22 = c00;
  for (int s = 0; s < steps; ++s, a += kStrip, b += kStrip) {
    const __m256d a0 = _mm256_loadu_pd(a), a1 = _mm256_loadu_pd(a + 4), a2 = _mm256_loadu_pd(a + 8);
    const __m256d b0 = _mm256_loadu_pd(b), b1 = _mm256_loadu_pd(b + 4), b2 = _mm256_loadu_pd(b + 8);
    c00 = _mm256_fmadd_pd(a0, b0, c00);
    c10 = _mm256_fmadd_pd(a1, b0, c10);
    c20 = _mm256_fmadd_pd(a2, b0, c20);
    c01 = _mm256_fmadd_pd(a0, b1, c01);
    c11 = _mm256_fmadd_pd(a1, b1, c11);
    c21 = _mm256_fmadd_pd(a2, b1, c21);
    c02 = _mm256_fmadd_pd(a0, b2, c02);
    c12 = _mm256_fmadd_pd(a1, b2, c12);
    c22 = _mm256_fmadd_pd(a2, b2, c22);
  }
  _mm_storeu_pd(out, lane_sums(c00, c10));
  _mm_storeu_pd(out + ld, lane_sums(c01, c11));
  _mm_storeu_pd(out + 2 * ld, lane_sums(c02, c12));
  const __m128d t = lane_sums(c20, c21);
  _mm_storel_pd(out + 2, t);
  _mm_storeh_pd(out + ld + 2, t);
  _mm_storel_pd(out + 2 * ld + 2, lane_sums(c22, c22));
}

QV_AVX2 inline void dot6_avx2(double* out, const double* a, const double* b, int steps) {
  __m256d c00 = _mm256_setzero_pd(), c01 = c00, c11 = c00, c02 = c00, c12 = c00, c22 = c00;
  for (int s = 0; s < steps; ++s, a += kStrip, b += kStrip) {
    const __m256d a0 = _mm256_loadu_pd(a), a1 = _mm256_loadu_pd(a + 4), a2 = _mm256_loadu_pd(a + 8);
    const __m256d b0 = _mm256_loadu_pd(b), b1 = _mm256_loadu_pd(b + 4), b2 = _mm256_loadu_pd(b + 8);
    c00 = _mm256_fmadd_pd(a0, b0, c00);
    c01 = _mm256_fmadd_pd(a0, b1, c01);
    c11 = _mm256_fmadd_pd(a1, b1, c11);
    c02 = _mm256_fmadd_pd(a0, b2, c02);
    c12 = _mm256_fmadd_pd(a1, b2, c12);
    c22 = _mm256_fmadd_pd(a2, b2, c22);
  }
  _mm_storeu_pd(out, lane_sums(c00, c01));
  _mm_storeu_pd(out + 2, lane_sums(c11, c02));
  _mm_storeu_pd(out + 4, lane_sums(c12, c22));
}

#define QV_AVX512 __attribute__((target("avx512f,avx2,fma")))

// Full masks: the zero-masking forms of insert, broadcast and extract, which
// with every lane set are the plain instructions.
constexpr __mmask8 kAll8 = 0xff, kAll4 = 0x0f;

// Two row groups at once: rows r .. r+2 from strip a, r+3 .. r+5 from strip
// e, against the columns of strip b; out[i + ld j], i < 6. The lanes are
// those of dot9_avx2, two products to a 512-bit register.
QV_AVX512 inline void dot18_avx512(double* out, int ld, const double* a, const double* e, const double* b, int steps) {
  __m512d p0 = _mm512_setzero_pd(), p1 = p0, p2 = p0;  // rows (r, r+1) x columns 0, 1, 2
  __m512d q0 = p0, q1 = p0, q2 = p0;                   // rows (r+3, r+4)
  __m512d t0 = p0, t1 = p0, t2 = p0;                   // rows (r+2, r+5)
  for (int s = 0; s < steps; ++s, a += kStrip, e += kStrip, b += kStrip) {
    const __m512d x0 = _mm512_loadu_pd(a), x1 = _mm512_loadu_pd(e);
    const __m512d x2 =
        _mm512_maskz_insertf64x4(kAll8, _mm512_castpd256_pd512(_mm256_loadu_pd(a + 8)), _mm256_loadu_pd(e + 8), 1);
    const __m512d y0 = _mm512_maskz_broadcast_f64x4(kAll8, _mm256_loadu_pd(b));
    const __m512d y1 = _mm512_maskz_broadcast_f64x4(kAll8, _mm256_loadu_pd(b + 4));
    const __m512d y2 = _mm512_maskz_broadcast_f64x4(kAll8, _mm256_loadu_pd(b + 8));
    p0 = _mm512_fmadd_pd(x0, y0, p0);
    p1 = _mm512_fmadd_pd(x0, y1, p1);
    p2 = _mm512_fmadd_pd(x0, y2, p2);
    q0 = _mm512_fmadd_pd(x1, y0, q0);
    q1 = _mm512_fmadd_pd(x1, y1, q1);
    q2 = _mm512_fmadd_pd(x1, y2, q2);
    t0 = _mm512_fmadd_pd(x2, y0, t0);
    t1 = _mm512_fmadd_pd(x2, y1, t1);
    t2 = _mm512_fmadd_pd(x2, y2, t2);
  }
  // Halves of a register: the two products it carries.
  auto pair = [](__m512d x) QV_AVX512 {
    return lane_sums(_mm512_maskz_extractf64x4_pd(kAll4, x, 0), _mm512_maskz_extractf64x4_pd(kAll4, x, 1));
  };
  const __m512d ps[3] = {p0, p1, p2}, qs[3] = {q0, q1, q2}, ts[3] = {t0, t1, t2};
  for (int j = 0; j < 3; ++j, out += ld) {
    _mm_storeu_pd(out, pair(ps[j]));
    _mm_storeu_pd(out + 3, pair(qs[j]));
    const __m128d t = pair(ts[j]);
    _mm_storel_pd(out + 2, t);
    _mm_storeh_pd(out + 5, t);
  }
}

#endif  // QV_MULMM_AVX2

// Instruction sets for the kernels, checked once (the checks include the
// operating system's support for the wide registers): 0 portable, 1 AVX2
// with fused multiply-add, 2 AVX-512 as well.
int vector_level() {
#ifdef QV_MULMM_AVX2
  static const int level = [] {
    __builtin_cpu_init();  // in case the first call comes from a static initialiser
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 0;
    return __builtin_cpu_supports("avx512f") ? 2 : 1;
  }();
  return level;
#else
  return 0;
#endif
}

// The 3 x 3 tile at rows r, columns c of the product tile from the six
// values i <= j, mirrored.
inline void put_symmetric(double* tile, int nb3, int r, int c, const double* v) {
  double* t = tile + r + static_cast<int64_t>(c) * nb3;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i <= j; ++i) t[i + j * nb3] = t[j + i * nb3] = v[j * (j + 1) / 2 + i];
}

// Mirror of the 3 x 3 tile at rows r, columns c into rows c, columns r.
inline void put_mirror(double* tile, int nb3, int r, int c) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) tile[(c + j) + (r + i) * nb3] = tile[(r + i) + (c + j) * nb3];
}

using Dot9Fn = void (*)(double*, int, const double*, const double*, int);
using Dot6Fn = void (*)(double*, const double*, const double*, int);
using Dot18Fn = void (*)(double*, int, const double*, const double*, const double*, int);

// Two row groups by two calls of the 3 x 3 kernel.
template <Dot9Fn Dot9>
inline void dot18_pair(double* out, int ld, const double* a, const double* e, const double* b, int steps) {
  Dot9(out, ld, a, b, steps);
  Dot9(out + 3, ld, e, b, steps);
}

// Rows of the A panel kept in the first-level cache while the column groups
// pass: 24 rows of 128 inner indices are 24 KiB.
constexpr int kRowChunk = 24;

// The tile loop of mmmul_343 over given kernels. Tiles are independent, so
// the order in which they are formed does not touch the result.
template <Dot9Fn Dot9, Dot6Fn Dot6, Dot18Fn Dot18>
inline void tile_product(const double* panelA, const double* panelB, double* tile, int nb3, int kb4, int cb3,
                         int diag) {
  const int steps = kb4 / 4;
  auto strip_a = [&](int r) { return panelA + static_cast<int64_t>(r) * kb4; };
  for (int r0 = 0; r0 < nb3; r0 += kRowChunk) {
    const int r1 = std::min(nb3, r0 + kRowChunk);
    for (int c = 0; c < cb3; c += 3) {
      const double* b = panelB + static_cast<int64_t>(c) * kb4;
      double* col = tile + static_cast<int64_t>(c) * nb3;
      const int rend = diag ? std::min(c, r1) : r1;
      int r = r0;
      for (; r + 6 <= rend; r += 6) Dot18(col + r, nb3, strip_a(r), strip_a(r + 3), b, steps);
      for (; r < rend; r += 3) Dot9(col + r, nb3, strip_a(r), b, steps);
      if (!diag) continue;
      for (r = r0; r < rend; r += 3)
        if (c + 3 <= nb3 && r + 3 <= cb3) put_mirror(tile, nb3, r, c);
      if (c >= r0 && c < r1) {
        double v[6];
        Dot6(v, strip_a(c), b, steps);
        put_symmetric(tile, nb3, c, c, v);
      }
    }
  }
}

#ifdef QV_MULMM_AVX2
QV_AVX2 void mul_343_avx2(double* out, const double* a, const double* b, int steps) { dot9_avx2(out, 3, a, b, steps); }

QV_AVX2 void mul_343s_avx2(double* out, const double* a, const double* b, int steps) { dot6_avx2(out, a, b, steps); }

// flatten: the kernels are inlined into the loop, in this function's
// instruction set.
QV_AVX2 __attribute__((flatten)) void tile_product_avx2(const double* panelA, const double* panelB, double* tile,
                                                        int nb3, int kb4, int cb3, int diag) {
  tile_product<dot9_avx2, dot6_avx2, dot18_pair<dot9_avx2>>(panelA, panelB, tile, nb3, kb4, cb3, diag);
}

QV_AVX512 __attribute__((flatten)) void tile_product_avx512(const double* panelA, const double* panelB, double* tile,
                                                            int nb3, int kb4, int cb3, int diag) {
  tile_product<dot9_avx2, dot6_avx2, dot18_avx512>(panelA, panelB, tile, nb3, kb4, cb3, diag);
}
#endif

// Packed codes for mmmov_43. Column g = c0 + c of X holds its rows l <= g
// (l < g for +-3) contiguously from the start of column g; the rows l > g
// are read along row l of the triangle, g running contiguously there. So
// the upper part is copied by columns and the lower part by rows.
void pack_packed(const double* src, double* panel, int code, int k0, int c0, int kb, int cb, int kb4) {
  const bool nodiag = code == kStoreAntiNoDiag || code == kStoreAntiNoDiagNeg;
  const double upper = code == kStoreAntiNeg || code == kStoreAntiNoDiagNeg ? -1.0 : 1.0;
  const double lower = code == kStorePacked ? 1.0 : -upper;
  auto start = [&](int64_t j) { return nodiag ? tri_nd(j) : tri(j); };
  auto column = [&](int c) { return panel + static_cast<int64_t>(c / 3) * 3 * kb4 + (c % 3) * 4; };
  for (int c = 0; c < cb; ++c) {  // rows l <= g
    const int64_t g = c0 + c;
    double* p = column(c);
    const double* col = src + start(g);
    const int iend = static_cast<int>(std::min<int64_t>(kb, g - k0 + 1));
    for (int i = 0; i < iend; ++i) {
      const int64_t l = k0 + i;
      // The diagonal: stored for code 0, 0 for the antisymmetric codes.
      p[strip_pos(i)] = l < g ? upper * col[l] : (code == kStorePacked ? col[l] : 0.0);
    }
  }
  for (int i = 0; i < kb; ++i) {  // rows l > g
    const int64_t l = k0 + i;
    const double* row = src + start(l);
    const int cend = static_cast<int>(std::min<int64_t>(cb, l - c0));
    for (int c = 0; c < cend; ++c) column(c)[strip_pos(i)] = lower * row[c0 + c];
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void mmmov_43(const double* src, double* panel, int K, int N, int code, int k0, int c0, int kb, int cb, int kb4) {
  const int cb3 = round_up(std::max(cb, 0), 3);
  const int kbc = std::max(kb, 0);
  auto at = [&](int l, int c) -> double& {
    return panel[static_cast<int64_t>(c / 3) * 3 * kb4 + (c % 3) * 4 + strip_pos(l)];
  };
  // Padding: rows kb .. kb4-1 of every column, then whole padding columns.
  for (int c = 0; c < cb3; ++c)
    for (int l = (c < cb ? kbc : 0); l < kb4; ++l) at(l, c) = 0.0;
  if (kb <= 0 || cb <= 0) return;

  switch (code) {
    case kStoreFull:  // X(l, c) at c K + l: columns contiguous
      for (int c = 0; c < cb; ++c) {
        const double* s = src + static_cast<int64_t>(c0 + c) * K + k0;
        double* p = &at(0, c);
        int l = 0;
        for (; l + 4 <= kb; l += 4, p += kStrip)
          for (int q = 0; q < 4; ++q) p[q] = s[l + q];
        for (int q = 0; l + q < kb; ++q) p[q] = s[l + q];
      }
      break;
    case kStoreTransposed: {  // X(l, c) at l N + c: rows contiguous
      // Four rows at a time fill 12 consecutive panel doubles per column group.
      const int cfull = cb / 3 * 3;
      for (int l = 0; l < kb; l += 4) {
        const int lq = std::min(4, kb - l);
        const double* s[4];
        for (int q = 0; q < lq; ++q) s[q] = src + static_cast<int64_t>(k0 + l + q) * N + c0;
        double* p = panel + strip_pos(l);
        for (int c = 0; c < cfull; c += 3, p += 3 * static_cast<int64_t>(kb4))
          for (int q = 0; q < lq; ++q) {
            p[q] = s[q][c];
            p[q + 4] = s[q][c + 1];
            p[q + 8] = s[q][c + 2];
          }
        for (int c = cfull; c < cb; ++c)
          for (int q = 0; q < lq; ++q) p[(c - cfull) * 4 + q] = s[q][c];
      }
      break;
    }
    default:
      if (packed_code(code)) pack_packed(src, panel, code, k0, c0, kb, cb, kb4);
      break;
  }
}

void mul_343(double* out, const double* a, const double* b, int steps) {
#ifdef QV_MULMM_AVX2
  if (vector_level() > 0) {
    mul_343_avx2(out, a, b, steps);
    return;
  }
#endif
  dot9_portable(out, 3, a, b, steps);
}

void mul_343s(double* out, const double* a, const double* b, int steps) {
#ifdef QV_MULMM_AVX2
  if (vector_level() > 0) {
    mul_343s_avx2(out, a, b, steps);
    return;
  }
#endif
  dot6_portable(out, a, b, steps);
}

void mmmul_343(const double* panelA, const double* panelB, double* tile, int nb3, int kb4, int cb3, int diag) {
#ifdef QV_MULMM_AVX2
  if (vector_level() == 2) {
    tile_product_avx512(panelA, panelB, tile, nb3, kb4, cb3, diag);
    return;
  }
  if (vector_level() == 1) {
    tile_product_avx2(panelA, panelB, tile, nb3, kb4, cb3, diag);
    return;
  }
#endif
  tile_product<dot9_portable, dot6_portable, dot18_pair<dot9_portable>>(panelA, panelB, tile, nb3, kb4, cb3, diag);
}

void mmadd(double* C, const double* tile, int n, int m, int codeC, int i0, double alpha, int j0, int nb, int cb,
           int nb3) {
  switch (codeC) {
    case kStoreFull:
      for (int c = 0; c < cb; ++c) {
        double* col = C + static_cast<int64_t>(j0 + c) * n + i0;
        const double* t = tile + static_cast<int64_t>(c) * nb3;
        for (int r = 0; r < nb; ++r) col[r] += alpha * t[r];
      }
      break;
    case kStoreTransposed:
      for (int r = 0; r < nb; ++r) {
        double* row = C + static_cast<int64_t>(i0 + r) * m + j0;
        for (int c = 0; c < cb; ++c) row[c] += alpha * tile[r + static_cast<int64_t>(c) * nb3];
      }
      break;
    case kStorePacked:
      for (int c = 0; c < cb; ++c) {
        const int64_t j = j0 + c;
        double* col = C + tri(j) + i0;
        const double* t = tile + static_cast<int64_t>(c) * nb3;
        const int rend = static_cast<int>(std::min<int64_t>(nb, j - i0 + 1));
        for (int r = 0; r < rend; ++r) col[r] += alpha * t[r];
      }
      break;
    case kStoreAnti:
    case kStoreAntiNeg: {
      const double a = codeC == kStoreAnti ? alpha : -alpha;
      for (int c = 0; c < cb; ++c) {
        const int64_t j = j0 + c;
        double* col = C + tri(j) + i0;
        const double* t = tile + static_cast<int64_t>(c) * nb3;
        const int rend = static_cast<int>(std::min<int64_t>(nb, j - i0));
        for (int r = 0; r < rend; ++r) col[r] += a * t[r];
        if (j < static_cast<int64_t>(i0) + nb) C[tri(j) + j] = 0.0;
      }
      break;
    }
    case kStoreAntiNoDiag:
    case kStoreAntiNoDiagNeg: {
      const double a = codeC == kStoreAntiNoDiag ? alpha : -alpha;
      for (int c = 0; c < cb; ++c) {
        const int64_t j = j0 + c;
        double* col = C + tri_nd(j) + i0;
        const double* t = tile + static_cast<int64_t>(c) * nb3;
        const int rend = static_cast<int>(std::min<int64_t>(nb, j - i0));
        for (int r = 0; r < rend; ++r) col[r] += a * t[r];
      }
      break;
    }
    default:
      break;
  }
}

void mulmm(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int codeA,
           int codeB, int codeC) {
  // Stored elements of C; negative dimensions count as empty.
  const bool packed = packed_code(codeC);
  const int64_t mm = std::max(m, 0), nn = std::max(n, 0);
  int64_t count = nn * mm;
  if (codeC == kStoreAntiNoDiag || codeC == kStoreAntiNoDiagNeg)
    count = mm * (mm - 1) / 2;
  else if (packed)
    count = tri(mm);
  if (beta != 1.0) scale(C, count, beta);  // scaling by 1 would change no value

  if (alpha == 0.0 || n <= 0 || m <= 0 || k <= 0) return;
  // Codes outside -3..3 add nothing (rather than reading unfilled panels).
  if (!valid_code(codeA) || !valid_code(codeB) || !valid_code(codeC)) return;

  alignas(64) double panelA[kMulmmInner * kMulmmRows];
  alignas(64) double panelB[kMulmmInner * kMulmmCols];
  alignas(64) double tile[kMulmmRows * kMulmmCols];

  // Every element of C receives its inner blocks in ascending order; the
  // column blocks are the outer loop so that a column block of C stays in
  // the second-level cache while its inner blocks pass.
  for (int j0 = 0; j0 < m; j0 += kMulmmCols) {
    const int cb = std::min(kMulmmCols, m - j0), cb3 = round_up(cb, 3);
    for (int k0 = 0; k0 < k; k0 += kMulmmInner) {
      const int kb = std::min(kMulmmInner, k - k0), kb4 = round_up(kb, 4);
      mmmov_43(B, panelB, k, m, codeB, k0, j0, kb, cb, kb4);
      for (int i0 = 0; i0 < n; i0 += kMulmmRows) {
        const int nb = std::min(kMulmmRows, n - i0), nb3 = round_up(nb, 3);
        // A enters as its transpose: -codeA reads the same matrix as codeA.
        mmmov_43(A, panelA, k, n, -codeA, k0, i0, kb, nb, kb4);
        const int diag = packed && i0 == j0;
        mmmul_343(panelA, panelB, tile, nb3, kb4, cb3, diag);
        mmadd(C, tile, n, m, codeC, i0, alpha, j0, nb, cb, nb3);
        if (diag) break;  // a packed result needs no row block below the diagonal
      }
    }
  }
}

// The stages address a code 1 operand through its leading dimension (K for
// the panels, n for the result) and a code -1 operand through its row length
// (N), so blocks of larger arrays pass as they stand.
void mulmm_ld(const double* A, int lda, int codeA, const double* B, int ldb, int codeB, double* C, int ldc, int n,
              int k, int m, double alpha, double beta) {
  if (n <= 0 || m <= 0) return;
  if (beta != 1.0)
    for (int64_t j = 0; j < m; ++j) scale(C + j * ldc, n, beta);
  if (alpha == 0.0 || k <= 0) return;
  if ((codeA != 1 && codeA != -1) || (codeB != 1 && codeB != -1)) return;

  alignas(64) double panelA[kMulmmInner * kMulmmRows];
  alignas(64) double panelB[kMulmmInner * kMulmmCols];
  alignas(64) double tile[kMulmmRows * kMulmmCols];

  for (int j0 = 0; j0 < m; j0 += kMulmmCols) {
    const int cb = std::min(kMulmmCols, m - j0), cb3 = round_up(cb, 3);
    for (int k0 = 0; k0 < k; k0 += kMulmmInner) {
      const int kb = std::min(kMulmmInner, k - k0), kb4 = round_up(kb, 4);
      mmmov_43(B, panelB, ldb, ldb, codeB, k0, j0, kb, cb, kb4);
      for (int i0 = 0; i0 < n; i0 += kMulmmRows) {
        const int nb = std::min(kMulmmRows, n - i0), nb3 = round_up(nb, 3);
        mmmov_43(A, panelA, lda, lda, -codeA, k0, i0, kb, nb, kb4);
        mmmul_343(panelA, panelB, tile, nb3, kb4, cb3, 0);
        mmadd(C, tile, ldc, m, kStoreFull, i0, alpha, j0, nb, cb, nb3);
      }
    }
  }
}

std::complex<double> crdot(const double* x, const double* z, int n) {
  if (n <= 0) return {0.0, 0.0};
  double sr = 0.0, si = 0.0;
  const int h = n % 4;
  for (int l = 0; l < h; ++l) {
    sr += x[l] * z[2 * l];
    si += x[l] * z[2 * l + 1];
  }
  for (int l = h; l < n; l += 4) {
    sr += x[l] * z[2 * l] + x[l + 1] * z[2 * l + 2] + x[l + 2] * z[2 * l + 4] + x[l + 3] * z[2 * l + 6];
    si += x[l] * z[2 * l + 1] + x[l + 1] * z[2 * l + 3] + x[l + 2] * z[2 * l + 5] + x[l + 3] * z[2 * l + 7];
  }
  return {sr, si};
}

}  // namespace qv
