// Serial real matrix product C = beta C + alpha A B, each operand read or
// written through its StorageCode, and the real-by-complex dot product.
//
// The order of operations, which is the whole definition of the result:
// C = beta C first (beta = 0 clears C without reading it; beta = 1 leaves
// it); then for each inner block l0 = 0, 256, 512, ... in ascending order,
//   t = +0;  t = fma(A(i, l), B(l, j), t)  for l = l0 .. min(l0 + 256, k) - 1
//   ascending;  C(i, j) = C(i, j) + alpha t  (product rounded, then sum).
// Every element is thus one chain of fused multiply-adds per inner block,
// which depends on nothing but row i of A, column j of B and k: not on the
// size of C, the place of the element in it, or the storage codes (packing
// only copies values, or negates them exactly).
//
// The outer-product kernels: blocks of B (256 x 256) are packed into strips
// of 8 columns, blocks of A (96 x 256) into strips of 24 rows, and a 24 x 8
// tile of C is formed from one strip of each, the 24 rows as vector lanes
// and the 8 columns as broadcasts, one accumulator per element. The AVX-512
// kernel (3 x 8 registers of 8 lanes), the AVX2 one (12 x 4 tiles of 4
// lanes, over stretches of 64 inner indices that the accumulators carry
// through the tile) and the portable one (std::fma per element) run the same chains and
// give the same bits; the path is chosen at run time by what the processor
// has, and mulmm_path lets the tests run each of them.
//
// A packed result (codes 0, +-2, +-3) forms only its upper triangle: row
// blocks and 24-row strips wholly below the diagonal are skipped, and
// mmadd writes the stored triangle alone.
//
// Element positions and packed sizes are 64-bit: n m or j (j + 1) / 2 passes
// 2^31 while every count fits in 32 bits.
//
// Working storage: panels of 96 x 256 and 256 x 256 doubles and a 24 x 8
// tile (706 KiB) on the stack of the call; nothing from the arena or the
// heap.
//
// Tests: tests/numlib/numerics/mulmm_test.cpp (every code triple against a plain
// product on every path, the summation order bit for bit, pieces of a
// product against the whole, guards around packed results).
#include "numlib/numerics/mulmm.hpp"

#include <algorithm>
#include <atomic>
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

constexpr int kMR = kMulmmStripA;
constexpr int kNR = kMulmmStripB;
static_assert(kMulmmRows % kMR == 0 && kMulmmCols % kNR == 0, "blocks hold whole strips");

inline int round_up(int x, int q) { return (x + q - 1) / q * q; }

inline int64_t tri_nd(int64_t j) { return j * (j - 1) / 2; }  // start of column j, codes +-3

bool valid_code(int code) { return code >= -3 && code <= 3; }
bool packed_code(int code) { return code == 0 || code == 2 || code == -2 || code == 3 || code == -3; }

// A packed operand's code read once: where its columns start, the signs of
// its two triangles and its diagonal (stored for code 0, 0 for the
// antisymmetric codes).
struct Triangle {
  bool nodiag, diagonal;
  double upper, lower;
  explicit Triangle(int code)
      : nodiag(code == kStoreAntiNoDiag || code == kStoreAntiNoDiagNeg),
        diagonal(code == kStorePacked),
        upper(code == kStoreAntiNeg || code == kStoreAntiNoDiagNeg ? -1.0 : 1.0),
        lower(code == kStorePacked ? 1.0 : -upper) {}
  int64_t start(int64_t j) const { return nodiag ? tri_nd(j) : packed_size(j); }
  // X(l, g) of the triangle at src.
  double at(const double* src, int64_t l, int64_t g) const {
    return l < g ? upper * src[start(g) + l] : l > g ? lower * src[start(l) + g] : (diagonal ? src[start(l) + l] : 0.0);
  }
};

// ---------------------------------------------------------------------------
// Tile kernels: t[i + kMR j] over l < kb, one fused multiply-add chain per
// element from +0.

void tile_portable(const double* a, const double* b, int kb, int rows, int cols, double* t) {
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) t[i + kMR * j] = 0.0;
  for (int l = 0; l < kb; ++l, a += kMR, b += kNR)
    for (int j = 0; j < cols; ++j) {
      const double y = b[j];
      double* tj = t + kMR * j;
      for (int i = 0; i < rows; ++i) tj[i] = std::fma(a[i], y, tj[i]);
    }
}

#ifdef QV_MULMM_AVX2

#define QV_AVX2 __attribute__((target("avx2,fma")))
#define QV_AVX512 __attribute__((target("avx512f,avx2,fma")))

// MV vectors of 4 rows by NC columns over l < kb, the accumulators from +0
// (first) or from t, where an earlier stretch of the same chains left them:
// a value stored and loaded again is the same double, so the chains are
// those of one pass.
template <int MV, int NC>
QV_AVX2 inline void tile_avx2_part(const double* a, const double* b, int kb, bool first, double* t) {
  __m256d acc[MV][NC];
#pragma GCC unroll 4
  for (int j = 0; j < NC; ++j)
#pragma GCC unroll 3
    for (int v = 0; v < MV; ++v) acc[v][j] = first ? _mm256_setzero_pd() : _mm256_loadu_pd(t + 4 * v + kMR * j);
  for (int l = 0; l < kb; ++l, a += kMR, b += kNR) {
    __m256d x[MV];
#pragma GCC unroll 3
    for (int v = 0; v < MV; ++v) x[v] = _mm256_loadu_pd(a + 4 * v);
#pragma GCC unroll 4
    for (int j = 0; j < NC; ++j) {
      const __m256d y = _mm256_broadcast_sd(b + j);
#pragma GCC unroll 3
      for (int v = 0; v < MV; ++v) acc[v][j] = _mm256_fmadd_pd(x[v], y, acc[v][j]);
    }
  }
#pragma GCC unroll 4
  for (int j = 0; j < NC; ++j)
#pragma GCC unroll 3
    for (int v = 0; v < MV; ++v) _mm256_storeu_pd(t + 4 * v + kMR * j, acc[v][j]);
}

template <int MV>
QV_AVX2 inline void tile_avx2_rows(const double* a, const double* b, int kb, int cols, bool first, double* t) {
  switch (cols) {
    case 1:
      tile_avx2_part<MV, 1>(a, b, kb, first, t);
      break;
    case 2:
      tile_avx2_part<MV, 2>(a, b, kb, first, t);
      break;
    case 3:
      tile_avx2_part<MV, 3>(a, b, kb, first, t);
      break;
    default:
      tile_avx2_part<MV, 4>(a, b, kb, first, t);
      break;
  }
}

// Inner indices per stretch of the AVX2 kernel: a stretch of both strips
// (12 KiB of A, 4 KiB of B) stays in the first-level cache while the four
// 12 x 4 parts pass over it, instead of the whole A strip (48 KiB) coming
// from the second-level cache for each part.
constexpr int kAvx2Stretch = 64;

// The 24 x 8 tile as 12 x 4 parts, stretch by stretch of l.
QV_AVX2 inline void tile_avx2(const double* a, const double* b, int kb, int rows, int cols, double* t) {
  for (int l0 = 0; l0 < kb; l0 += kAvx2Stretch) {
    const int lb = std::min(kAvx2Stretch, kb - l0);
    const double* as = a + static_cast<int64_t>(kMR) * l0;
    const double* bs = b + static_cast<int64_t>(kNR) * l0;
    for (int ic = 0; ic < rows; ic += 12) {
      const int mv = (std::min(12, rows - ic) + 3) / 4;
      for (int jc = 0; jc < cols; jc += 4) {
        const int nc = std::min(4, cols - jc);
        double* tp = t + ic + kMR * jc;
        if (mv == 3)
          tile_avx2_rows<3>(as + ic, bs + jc, lb, nc, l0 == 0, tp);
        else if (mv == 2)
          tile_avx2_rows<2>(as + ic, bs + jc, lb, nc, l0 == 0, tp);
        else
          tile_avx2_rows<1>(as + ic, bs + jc, lb, nc, l0 == 0, tp);
      }
    }
  }
}

// MV vectors of 8 rows by NC columns.
template <int MV, int NC>
QV_AVX512 inline void tile_avx512_part(const double* a, const double* b, int kb, double* t) {
  __m512d acc[MV][NC];
#pragma GCC unroll 8
  for (int j = 0; j < NC; ++j)
#pragma GCC unroll 3
    for (int v = 0; v < MV; ++v) acc[v][j] = _mm512_setzero_pd();
  for (int l = 0; l < kb; ++l, a += kMR, b += kNR) {
    __m512d x[MV];
#pragma GCC unroll 3
    for (int v = 0; v < MV; ++v) x[v] = _mm512_loadu_pd(a + 8 * v);
#pragma GCC unroll 8
    for (int j = 0; j < NC; ++j) {
      const __m512d y = _mm512_set1_pd(b[j]);
#pragma GCC unroll 3
      for (int v = 0; v < MV; ++v) acc[v][j] = _mm512_fmadd_pd(x[v], y, acc[v][j]);
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < NC; ++j)
#pragma GCC unroll 3
    for (int v = 0; v < MV; ++v) _mm512_storeu_pd(t + 8 * v + kMR * j, acc[v][j]);
}

template <int MV>
QV_AVX512 inline void tile_avx512_rows(const double* a, const double* b, int kb, int cols, double* t) {
  switch (cols) {
    case 1:
      tile_avx512_part<MV, 1>(a, b, kb, t);
      break;
    case 2:
      tile_avx512_part<MV, 2>(a, b, kb, t);
      break;
    case 3:
      tile_avx512_part<MV, 3>(a, b, kb, t);
      break;
    case 4:
      tile_avx512_part<MV, 4>(a, b, kb, t);
      break;
    case 5:
      tile_avx512_part<MV, 5>(a, b, kb, t);
      break;
    case 6:
      tile_avx512_part<MV, 6>(a, b, kb, t);
      break;
    case 7:
      tile_avx512_part<MV, 7>(a, b, kb, t);
      break;
    default:
      tile_avx512_part<MV, 8>(a, b, kb, t);
      break;
  }
}

QV_AVX512 inline void tile_avx512(const double* a, const double* b, int kb, int rows, int cols, double* t) {
  const int mv = (rows + 7) / 8;
  if (mv == 3)
    tile_avx512_rows<3>(a, b, kb, cols, t);
  else if (mv == 2)
    tile_avx512_rows<2>(a, b, kb, cols, t);
  else
    tile_avx512_rows<1>(a, b, kb, cols, t);
}

// Code 1 blocks for mulmm_pack (X(l, c) at c K + l), w a multiple of 4:
// four columns by four inner indices at a time, transposed in registers,
// rather than one gathered element at a time.
QV_AVX2 void pack_columns_avx2(const double* src, double* panel, int K, int k0, int c0, int kb, int cb, int w) {
  for (int s = 0; s < cb; s += w) {
    const int ws = std::min(w, cb - s);
    double* p = panel + static_cast<int64_t>(s) * kb;
    const double* col = src + static_cast<int64_t>(c0 + s) * K + k0;
    int c = 0;
    for (; c + 4 <= ws; c += 4) {
      const double* x0 = col + static_cast<int64_t>(c) * K;
      const double *x1 = x0 + K, *x2 = x1 + K, *x3 = x2 + K;
      double* q = p + c;
      int l = 0;
      for (; l + 4 <= kb; l += 4) {
        const __m256d r0 = _mm256_loadu_pd(x0 + l), r1 = _mm256_loadu_pd(x1 + l);
        const __m256d r2 = _mm256_loadu_pd(x2 + l), r3 = _mm256_loadu_pd(x3 + l);
        const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
        double* o = q + static_cast<int64_t>(l) * w;
        _mm256_storeu_pd(o, _mm256_permute2f128_pd(t0, t2, 0x20));
        _mm256_storeu_pd(o + w, _mm256_permute2f128_pd(t1, t3, 0x20));
        _mm256_storeu_pd(o + 2 * w, _mm256_permute2f128_pd(t0, t2, 0x31));
        _mm256_storeu_pd(o + 3 * w, _mm256_permute2f128_pd(t1, t3, 0x31));
      }
      for (; l < kb; ++l) {
        double* o = q + static_cast<int64_t>(l) * w;
        o[0] = x0[l];
        o[1] = x1[l];
        o[2] = x2[l];
        o[3] = x3[l];
      }
    }
    for (; c < ws; ++c)
      for (int l = 0; l < kb; ++l) p[static_cast<int64_t>(l) * w + c] = col[static_cast<int64_t>(c) * K + l];
  }
}

// Packed codes for mulmm_pack, w a multiple of 4: groups of four columns by
// four inner indices wholly above the diagonal (l < g) are transposed from
// their columns, wholly below (l > g) copied from their rows, the others
// (and the sign of each part, exact) as in pack_packed.
QV_AVX2 void pack_packed_avx2(const double* src, double* panel, int code, int k0, int c0, int kb, int cb, int w) {
  const Triangle x(code);
  auto start = [&](int64_t j) { return x.start(j); };
  auto one = [&](int64_t l, int64_t g) { return x.at(src, l, g); };
  const __m256d vu = _mm256_set1_pd(x.upper), vl = _mm256_set1_pd(x.lower);
  for (int s = 0; s < cb; s += w) {
    const int ws = std::min(w, cb - s);
    double* p = panel + static_cast<int64_t>(s) * kb;
    int c = 0;
    for (; c + 4 <= ws; c += 4) {
      const int64_t g = int64_t{c0} + s + c;  // columns g .. g + 3
      const double *x0 = src + start(g), *x1 = src + start(g + 1), *x2 = src + start(g + 2), *x3 = src + start(g + 3);
      double* q = p + c;
      int i = 0;
      for (; i + 4 <= kb; i += 4) {
        const int64_t l = int64_t{k0} + i;  // rows l .. l + 3
        double* o = q + static_cast<int64_t>(i) * w;
        if (l + 3 < g) {
          const __m256d r0 = _mm256_loadu_pd(x0 + l), r1 = _mm256_loadu_pd(x1 + l);
          const __m256d r2 = _mm256_loadu_pd(x2 + l), r3 = _mm256_loadu_pd(x3 + l);
          const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
          const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
          _mm256_storeu_pd(o, _mm256_mul_pd(vu, _mm256_permute2f128_pd(t0, t2, 0x20)));
          _mm256_storeu_pd(o + w, _mm256_mul_pd(vu, _mm256_permute2f128_pd(t1, t3, 0x20)));
          _mm256_storeu_pd(o + 2 * w, _mm256_mul_pd(vu, _mm256_permute2f128_pd(t0, t2, 0x31)));
          _mm256_storeu_pd(o + 3 * w, _mm256_mul_pd(vu, _mm256_permute2f128_pd(t1, t3, 0x31)));
        } else if (l > g + 3) {
          for (int r = 0; r < 4; ++r)
            _mm256_storeu_pd(o + r * w, _mm256_mul_pd(vl, _mm256_loadu_pd(src + start(l + r) + g)));
        } else {
          for (int r = 0; r < 4; ++r)
            for (int e = 0; e < 4; ++e) o[r * w + e] = one(l + r, g + e);
        }
      }
      for (; i < kb; ++i)
        for (int e = 0; e < 4; ++e) q[static_cast<int64_t>(i) * w + e] = one(int64_t{k0} + i, g + e);
    }
    for (; c < ws; ++c)
      for (int i = 0; i < kb; ++i) p[static_cast<int64_t>(i) * w + c] = one(int64_t{k0} + i, int64_t{c0} + s + c);
  }
}

#endif  // QV_MULMM_AVX2

// A whole strip column into C: a fixed count, and the tile apart from C,
// let the compiler use vectors.
inline void add_strip(double* __restrict col, const double* __restrict t, double alpha) {
  for (int r = 0; r < kMR; ++r) col[r] += alpha * t[r];
}

// Instruction sets of the processor, checked once (the checks include the
// operating system's support for the wide registers): 0 portable, 1 AVX2
// with fused multiply-add, 2 AVX-512 as well.
int hardware_level() {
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

// The path mulmm_path asked for, -1 for the widest.
std::atomic<int> wanted_path{-1};

int vector_level() {
  const int want = wanted_path.load(std::memory_order_relaxed);
  return want < 0 ? hardware_level() : std::min(want, hardware_level());
}

// Packed codes for mulmm_pack. Column g = c0 + c of X holds its rows l <= g
// (l < g for +-3) contiguously from the start of column g; the rows l > g
// are read along row l of the triangle, g running contiguously there. Each
// strip row is written whole: columns c < l - c0 from row l, the others
// from their columns (read side by side, as for a full X).
void pack_packed(const double* src, double* panel, int code, int k0, int c0, int kb, int cb, int w) {
  const Triangle x(code);
  const double upper = x.upper, lower = x.lower;
  auto start = [&](int64_t j) { return x.start(j); };
  for (int s = 0; s < cb; s += w) {
    const int ws = std::min(w, cb - s);
    double* p = panel + static_cast<int64_t>(s) * kb;
    for (int i = 0; i < kb; ++i, p += w) {
      const int64_t l = k0 + i;
      // Columns g < l of the strip: row l of the triangle.
      const int split = static_cast<int>(std::clamp<int64_t>(l - c0 - s, 0, ws));
      const double* row = src + start(l) + c0 + s;
      for (int c = 0; c < split; ++c) p[c] = lower * row[c];
      int c = split;
      if (c < ws && c0 + s + c == l) {
        p[c] = x.diagonal ? src[start(l) + l] : 0.0;
        ++c;
      }
      for (; c < ws; ++c) p[c] = upper * src[start(int64_t{c0} + s + c) + l];
    }
  }
}

// Code -1 blocks for mulmm_pack: whole strips by fixed-length copies (a
// call of memcpy per strip row costs more than the copy).
template <int W>
inline void pack_rows(const double* src, double* panel, int N, int k0, int c0, int kb, int cb) {
  const int full = cb / W * W;
  for (int l = 0; l < kb; ++l) {
    const double* row = src + static_cast<int64_t>(k0 + l) * N + c0;
    double* p = panel + static_cast<int64_t>(l) * W;
    for (int s = 0; s < full; s += W, row += W, p += static_cast<int64_t>(W) * kb)
#pragma GCC unroll 24
      for (int c = 0; c < W; ++c) p[c] = row[c];
    for (int c = 0; c < cb - full; ++c) p[c] = row[c];
  }
}

// How the driver reaches the operands. The left operand enters as its
// transpose X = A^T (k x n, code -codeA), or as panels cut beforehand
// (prepacked, rows_padded doubles per inner index of a whole inner block).
struct Left {
  const double* src;
  int code, K, N;
  const double* prepacked;
  int64_t rows_padded;
};
struct Right {
  const double* src;
  int code, K, N;
};

using TileFn = void (*)(const double*, const double*, int, int, int, double*);

// Prefetch of the source of the next A block while the current one is
// multiplied: a left operand read straight from memory (a product with few
// columns reads it once) otherwise waits for memory at every packing.
// Only the full and transposed codes; the lines go to the second-level
// cache, a share before each tile.
struct Prefetch {
  const double* src = nullptr;
  int64_t stride = 0;           // between the segments (full and transposed codes)
  int segments = 0, lines = 0;  // segments of that many cache lines
  int64_t next = 0, total = 0;
  int seg = 0, line = 0;  // of line next
  // Packed codes: the block's columns c0.. (rows k0.. of each) and then its
  // rows k0.. (columns c0.. of each), whichever of them the block reads.
  bool triangle = false, nodiag = false;
  int k0 = 0, c0 = 0, cb = 0, kb = 0;

  // Block (rows k0.., columns c0..) of X, kb x cb, held with code.
  void start(const Left& A, int k0_, int c0_, int kb_, int cb_) {
    next = total = 0;
    seg = line = 0;
    triangle = false;
    if (A.prepacked || kb_ <= 0 || cb_ <= 0) return;
    if (A.code == kStoreTransposed) {  // rows of cb doubles, N apart
      src = A.src + static_cast<int64_t>(k0_) * A.N + c0_;
      stride = A.N;
      segments = kb_;
      lines = (cb_ + 7) / 8 + 1;
    } else if (A.code == kStoreFull) {  // columns of kb doubles, K apart
      src = A.src + static_cast<int64_t>(c0_) * A.K + k0_;
      stride = A.K;
      segments = cb_;
      lines = (kb_ + 7) / 8 + 1;
    } else if (packed_code(A.code)) {
      src = A.src;
      triangle = true;
      nodiag = Triangle(A.code).nodiag;
      k0 = k0_, c0 = c0_, kb = kb_, cb = cb_;
      segments = cb + kb;
      lines = (std::max(kb, cb) + 7) / 8 + 1;
    } else {
      return;
    }
    total = static_cast<int64_t>(segments) * lines;
  }
  const double* segment(int s) const {
    if (!triangle) return src + s * stride;
    auto first = [&](int64_t j) { return nodiag ? tri_nd(j) : packed_size(j); };
    return s < cb ? src + first(int64_t{c0} + s) + k0 : src + first(int64_t{k0} + s - cb) + c0;
  }
  // share of the lines that remain, over tiles tiles still to come
  void step(int tiles) {
    if (next >= total) return;
    const int64_t end = std::min(total, next + (total - next + tiles - 1) / std::max(tiles, 1));
    // (A prefetch past the end of an array is harmless: it never faults.)
    const double* p = segment(seg);
    for (; next < end; ++next) {
      __builtin_prefetch(p + line * 8, 0, 2);
      if (++line == lines) {
        line = 0;
        p = segment(++seg);
      }
    }
  }
};

// The blocked product over one tile kernel. Tiles are independent, so the
// order in which they are formed does not touch the result; only the inner
// blocks, in ascending order, reach an element one after the other. The
// column blocks are the outer loop so that the B panel stays in the second
// level cache while the row blocks pass; in a block a B strip (16 KiB) stays
// in the first-level cache while the A strips stream past it.
template <TileFn Tile>
inline void product(const Left& A, const Right& B, double* C, int ldc, int codeC, int n, int k, int m, double alpha) {
  alignas(64) double panelA[kMulmmRows * kMulmmInner];
  alignas(64) double panelB[kMulmmInner * kMulmmCols];
  alignas(64) double tile[kMR * kNR];
  const bool upper = packed_code(codeC);
  Prefetch ahead;
  for (int j0 = 0; j0 < m; j0 += kMulmmCols) {
    const int cb = std::min(kMulmmCols, m - j0);
    const int jlast = j0 + cb - 1;
    for (int k0 = 0; k0 < k; k0 += kMulmmInner) {
      const int kb = std::min(kMulmmInner, k - k0);
      mulmm_pack(B.src, panelB, B.K, B.N, B.code, k0, j0, kb, cb, kNR);
      for (int i0 = 0; i0 < n; i0 += kMulmmRows) {
        if (upper && i0 > jlast) break;  // a packed result needs no row block below the diagonal
        const int nb = std::min(kMulmmRows, n - i0);
        const double* pa = panelA;
        if (A.prepacked)
          pa = A.prepacked + static_cast<int64_t>(k0) * A.rows_padded + static_cast<int64_t>(kb) * i0;
        else
          mulmm_pack(A.src, panelA, A.K, A.N, A.code, k0, i0, kb, nb, kMR);
        if (i0 + kMulmmRows < n)
          ahead.start(A, k0, i0 + kMulmmRows, kb, std::min(kMulmmRows, n - i0 - kMulmmRows));
        else if (k0 + kMulmmInner < k)
          ahead.start(A, k0 + kMulmmInner, 0, std::min(kMulmmInner, k - k0 - kMulmmInner), std::min(kMulmmRows, n));
        else
          ahead.start(A, 0, 0, 0, 0);
        int tiles = (cb + kNR - 1) / kNR * ((nb + kMR - 1) / kMR);
        for (int jr = 0; jr < cb; jr += kNR) {
          const int cols = std::min(kNR, cb - jr);
          const double* pb = panelB + static_cast<int64_t>(jr) * kb;
          for (int ir = 0; ir < nb; ir += kMR) {
            if (upper && i0 + ir > j0 + jr + cols - 1) break;
            const int rows = std::min(kMR, nb - ir);
            ahead.step(tiles--);
            Tile(pa + static_cast<int64_t>(ir) * kb, pb, kb, rows, cols, tile);
            mmadd(C, tile, ldc, m, codeC, i0 + ir, alpha, j0 + jr, rows, cols, kMR);
          }
        }
      }
    }
  }
}

#ifdef QV_MULMM_AVX2
// flatten: the kernels and the packing are inlined into the loops, in this
// function's instruction set.
QV_AVX2 __attribute__((flatten)) void product_avx2(const Left& A, const Right& B, double* C, int ldc, int codeC, int n,
                                                   int k, int m, double alpha) {
  product<tile_avx2>(A, B, C, ldc, codeC, n, k, m, alpha);
}

QV_AVX512 __attribute__((flatten)) void product_avx512(const Left& A, const Right& B, double* C, int ldc, int codeC,
                                                       int n, int k, int m, double alpha) {
  product<tile_avx512>(A, B, C, ldc, codeC, n, k, m, alpha);
}
#endif

void run_product(const Left& A, const Right& B, double* C, int ldc, int codeC, int n, int k, int m, double alpha) {
#ifdef QV_MULMM_AVX2
  const int level = vector_level();
  if (level == 2) return product_avx512(A, B, C, ldc, codeC, n, k, m, alpha);
  if (level == 1) return product_avx2(A, B, C, ldc, codeC, n, k, m, alpha);
#endif
  product<tile_portable>(A, B, C, ldc, codeC, n, k, m, alpha);
}

// beta C over the stored elements of C; negative dimensions count as empty.
void scale_result(double* C, int n, int m, int codeC, double beta) {
  if (beta == 1.0) return;  // scaling by 1 would change no value
  const int64_t mm = std::max(m, 0), nn = std::max(n, 0);
  int64_t count = nn * mm;
  if (codeC == kStoreAntiNoDiag || codeC == kStoreAntiNoDiagNeg)
    count = mm * (mm - 1) / 2;
  else if (packed_code(codeC))
    count = packed_size(mm);
  scale(C, count, beta);
}

}  // namespace

// ---------------------------------------------------------------------------

int mulmm_path(int want) {
  wanted_path.store(want < 0 ? -1 : want, std::memory_order_relaxed);
  return vector_level();
}

void mulmm_pack(const double* src, double* panel, int K, int N, int code, int k0, int c0, int kb, int cb, int w) {
  if (kb <= 0) return;
  const int cbc = std::max(cb, 0), cbw = round_up(cbc, w);
  auto strip = [&](int c) { return panel + static_cast<int64_t>(c / w) * w * kb; };
  // Padding columns of the last strip.
  if (cbw > cbc) {
    double* p = strip(cbc);
    for (int l = 0; l < kb; ++l)
      for (int c = cbc % w; c < w; ++c) p[static_cast<int64_t>(l) * w + c] = 0.0;
  }
  if (cb <= 0) return;

  switch (code) {
    case kStoreFull:  // X(l, c) at c K + l: columns contiguous, w of them read side by side
#ifdef QV_MULMM_AVX2
      if (w % 4 == 0 && vector_level() > 0) {
        pack_columns_avx2(src, panel, K, k0, c0, kb, cbc, w);
        break;
      }
#endif
      for (int s = 0; s < cbc; s += w) {
        const int ws = std::min(w, cbc - s);
        double* p = strip(s);
        const double* col = src + static_cast<int64_t>(c0 + s) * K + k0;
        for (int l = 0; l < kb; ++l, p += w)
          for (int c = 0; c < ws; ++c) p[c] = col[static_cast<int64_t>(c) * K + l];
      }
      break;
    case kStoreTransposed:  // X(l, c) at l N + c: rows contiguous
      if (w == kMR)
        pack_rows<kMR>(src, panel, N, k0, c0, kb, cbc);
      else if (w == kNR)
        pack_rows<kNR>(src, panel, N, k0, c0, kb, cbc);
      else
        for (int l = 0; l < kb; ++l) {
          const double* row = src + static_cast<int64_t>(k0 + l) * N + c0;
          for (int c = 0; c < cbc; ++c) strip(c)[static_cast<int64_t>(l) * w + c % w] = row[c];
        }
      break;
    default:
      if (!packed_code(code)) break;
#ifdef QV_MULMM_AVX2
      if (w % 4 == 0 && vector_level() > 0) {
        pack_packed_avx2(src, panel, code, k0, c0, kb, cbc, w);
        break;
      }
#endif
      pack_packed(src, panel, code, k0, c0, kb, cb, w);
      break;
  }
}

void mulmm_tile(const double* a, const double* b, int kb, int rows, int cols, double* t) {
  if (rows <= 0 || cols <= 0) return;
  if (kb <= 0) {
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) t[i + kMR * j] = 0.0;
    return;
  }
#ifdef QV_MULMM_AVX2
  // The vector kernels read and write whole vectors.
  alignas(64) double at[kMR * kMulmmInner], bt[kNR * kMulmmInner], tt[kMR * kNR];
  const int level = vector_level();
  if (level > 0 && kb <= kMulmmInner) {
    for (int l = 0; l < kb; ++l)
      for (int i = 0; i < kMR; ++i) at[kMR * l + i] = i < rows ? a[kMR * l + i] : 0.0;
    for (int l = 0; l < kb; ++l)
      for (int j = 0; j < kNR; ++j) bt[kNR * l + j] = j < cols ? b[kNR * l + j] : 0.0;
    if (level == 2)
      tile_avx512(at, bt, kb, rows, cols, tt);
    else
      tile_avx2(at, bt, kb, rows, cols, tt);
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i) t[i + kMR * j] = tt[i + kMR * j];
    return;
  }
#endif
  tile_portable(a, b, kb, rows, cols, t);
}

void mmadd(double* C, const double* tile, int n, int m, int codeC, int i0, double alpha, int j0, int nb, int cb,
           int ldt) {
  switch (codeC) {
    case kStoreFull:
      for (int c = 0; c < cb; ++c) {
        double* col = C + static_cast<int64_t>(j0 + c) * n + i0;
        const double* t = tile + static_cast<int64_t>(c) * ldt;
        if (nb == kMR)
          add_strip(col, t, alpha);
        else
          for (int r = 0; r < nb; ++r) col[r] += alpha * t[r];
      }
      break;
    case kStoreTransposed:
      for (int r = 0; r < nb; ++r) {
        double* row = C + static_cast<int64_t>(i0 + r) * m + j0;
        for (int c = 0; c < cb; ++c) row[c] += alpha * tile[r + static_cast<int64_t>(c) * ldt];
      }
      break;
    case kStorePacked:
      for (int c = 0; c < cb; ++c) {
        const int64_t j = j0 + c;
        double* col = C + packed_size(j) + i0;
        const double* t = tile + static_cast<int64_t>(c) * ldt;
        const int rend = static_cast<int>(std::min<int64_t>(nb, j - i0 + 1));
        for (int r = 0; r < rend; ++r) col[r] += alpha * t[r];
      }
      break;
    case kStoreAnti:
    case kStoreAntiNeg: {
      const double a = codeC == kStoreAnti ? alpha : -alpha;
      for (int c = 0; c < cb; ++c) {
        const int64_t j = j0 + c;
        double* col = C + packed_size(j) + i0;
        const double* t = tile + static_cast<int64_t>(c) * ldt;
        const int rend = static_cast<int>(std::min<int64_t>(nb, j - i0));
        for (int r = 0; r < rend; ++r) col[r] += a * t[r];
        if (j >= i0 && j < static_cast<int64_t>(i0) + nb) C[packed_size(j) + j] = 0.0;
      }
      break;
    }
    case kStoreAntiNoDiag:
    case kStoreAntiNoDiagNeg: {
      const double a = codeC == kStoreAntiNoDiag ? alpha : -alpha;
      for (int c = 0; c < cb; ++c) {
        const int64_t j = j0 + c;
        double* col = C + tri_nd(j) + i0;
        const double* t = tile + static_cast<int64_t>(c) * ldt;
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
  scale_result(C, n, m, codeC, beta);
  if (alpha == 0.0 || n <= 0 || m <= 0 || k <= 0) return;
  // Codes outside -3..3 add nothing (rather than reading unfilled panels).
  if (!valid_code(codeA) || !valid_code(codeB) || !valid_code(codeC)) return;
  // A enters as its transpose: -codeA reads the same matrix as codeA.
  const Left left{A, -codeA, k, n, nullptr, 0};
  const Right right{B, codeB, k, m};
  run_product(left, right, C, n, codeC, n, k, m, alpha);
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
  const Left left{A, -codeA, lda, lda, nullptr, 0};
  const Right right{B, codeB, ldb, ldb};
  run_product(left, right, C, ldc, kStoreFull, n, k, m, alpha);
}

// The blocks of A^T in the driver's order, inner blocks outer: block
// (k0, i0) starts at k0 rows_padded + kb i0, rows_padded being n rounded up
// to whole strips in the last row block.
namespace {
int64_t rows_padded(int n) { return static_cast<int64_t>(n / kMulmmRows) * kMulmmRows + round_up(n % kMulmmRows, kMR); }
}  // namespace

int64_t mulmm_left_doubles(int n, int k) {
  if (n <= 0 || k <= 0) return 0;
  return rows_padded(n) * k;
}

void mulmm_pack_left(const double* A, int n, int k, int codeA, double* panels) {
  if (n <= 0 || k <= 0 || !valid_code(codeA)) return;
  const int64_t rp = rows_padded(n);
  for (int k0 = 0; k0 < k; k0 += kMulmmInner) {
    const int kb = std::min(kMulmmInner, k - k0);
    for (int i0 = 0; i0 < n; i0 += kMulmmRows) {
      const int nb = std::min(kMulmmRows, n - i0);
      mulmm_pack(A, panels + static_cast<int64_t>(k0) * rp + static_cast<int64_t>(kb) * i0, k, n, -codeA, k0, i0, kb,
                 nb, kMR);
    }
  }
}

void mulmm_packed_left(const double* panels, const double* B, double* C, int n, int k, int m, double alpha, double beta,
                       int codeB, int codeC) {
  scale_result(C, n, m, codeC, beta);
  if (alpha == 0.0 || n <= 0 || m <= 0 || k <= 0) return;
  if (!valid_code(codeB) || !valid_code(codeC)) return;
  const Left left{nullptr, 0, k, n, panels, rows_padded(n)};
  const Right right{B, codeB, k, m};
  run_product(left, right, C, n, codeC, n, k, m, alpha);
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
