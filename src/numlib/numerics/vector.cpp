// Elementary vector arithmetic on flat arrays of doubles and of complex
// numbers (two doubles each, real part first).
//
// Every routine is one pass over its arrays: no allocation, no checks, no
// calls (the row moves animov/ainmov call copy once per row). A count <= 0
// touches nothing and sums are 0. Element k of the inputs is read before
// element k of the output is written, so an output may be one of its inputs.
//
// The hot kernels are unrolled by four: the first n mod 4 elements one by
// one, then four at a time. Inside a group of four the statements keep the
// element order, which is what makes copy shift data down correctly and lets
// the scatters (ai1mov, addi) see repeated indices in order. Sums keep four
// interleaved partial sums, added at the end.
// adds, which runs add for several vectors at once, takes eight elements a
// step in the fixed lanes of vector_lanes.hpp.
//
// Strided and row offsets are formed in 64 bits: k * stride or m * p[i] can
// pass 2^31 while each factor fits in 32 bits.
//
// Tests: tests/numlib/numerics/vector_test.cpp (every routine against a plain loop).
#include "numlib/numerics/vector.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "numlib/numerics/vector_dots.hpp"
#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

// The leading n mod 4 elements handled singly before the groups of four;
// n > 0 here.
inline int64_t head(int64_t n) { return n % 4; }

constexpr uint64_t kSignBit = uint64_t{1} << 63;

// Moves double j of b to a as an 8-byte word, so that every bit pattern
// (signalling NaNs, -0) arrives unchanged.
inline void move_word(double* a, const double* b, int64_t j) {
  uint64_t w;
  std::memcpy(&w, b + j, sizeof w);
  std::memcpy(a + j, &w, sizeof w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Real vectors, 64-bit counts.

void clear(double* a, int64_t n, double x) {
  if (n <= 0) return;
  const int64_t h = head(n);
  for (int64_t k = 0; k < h; ++k) a[k] = x;
  for (int64_t k = h; k < n; k += 4) {
    a[k] = x;
    a[k + 1] = x;
    a[k + 2] = x;
    a[k + 3] = x;
  }
}

// First to last, element by element: a destination below its source inside
// one array shifts the data down.
void copy(double* a, const double* b, int64_t n) {
  if (n <= 0) return;
  const int64_t h = head(n);
  for (int64_t k = 0; k < h; ++k) move_word(a, b, k);
  for (int64_t k = h; k < n; k += 4) {
    move_word(a, b, k);
    move_word(a, b, k + 1);
    move_word(a, b, k + 2);
    move_word(a, b, k + 3);
  }
}

void add(double* a, const double* b, int64_t n, double x) {
  if (n <= 0) return;
  const int64_t h = head(n);
  for (int64_t k = 0; k < h; ++k) a[k] += x * b[k];
  for (int64_t k = h; k < n; k += 4) {
    a[k] += x * b[k];
    a[k + 1] += x * b[k + 1];
    a[k + 2] += x * b[k + 2];
    a[k + 3] += x * b[k + 3];
  }
}

// A zero factor clears without reading, so NaN and infinity do not survive.
// add for m vectors at one pass over b (none of them b), eight elements a
// step in lanes: each element the one product and sum of add, so every
// clone gives add's bits.
QV_LANE_CLONES void adds(double* const* a, const double* b, const double* x, int m, int64_t n) {
  const int64_t h = n > 0 ? n - n % 8 : 0;
  for (int64_t k = 0; k < h; k += 8) {
    v8 bv, av, xv;
    load(bv, b + k);
    for (int q = 0; q < m; ++q) {
      splat(xv, x[q]);
      load(av, a[q] + k);
      av += xv * bv;
      store(a[q] + k, av);
    }
  }
  for (int q = 0; q < m; ++q)
    for (int64_t k = h; k < n; ++k) a[q][k] += x[q] * b[k];
}

void scale(double* a, int64_t n, double x) {
  if (x == 0.0) {
    for (int64_t k = 0; k < n; ++k) a[k] = 0.0;
    return;
  }
  for (int64_t k = 0; k < n; ++k) a[k] *= x;
}

double dot(const double* a, const double* b, int64_t n) {
  if (n <= 0) return 0.0;
  const int64_t h = head(n);
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int64_t k = 0; k < h; ++k) s0 += a[k] * b[k];
  for (int64_t k = h; k < n; k += 4) {
    s0 += a[k] * b[k];
    s1 += a[k + 1] * b[k + 1];
    s2 += a[k + 2] * b[k + 2];
    s3 += a[k + 3] * b[k + 3];
  }
  return (s0 + s1) + (s2 + s3);
}

// One running sum from the first element, for callers whose results are
// kept to the bit in that order (dot sums four interleaved partial sums).
double dotseq(const double* a, const double* b, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

// m such sums side by side, up to eight at a time: each its own running
// sum, as dotseq's, while the others' additions fill the time its chain
// waits (one chain alone waits an addition's latency per element).
template <int M>
[[gnu::always_inline]] inline void dotseq_run(double* s, const double* a, const double* const* b, int64_t n) {
  double r[M] = {};
  for (int64_t k = 0; k < n; ++k) {
    const double x = a[k];
#pragma GCC unroll 8
    for (int q = 0; q < M; ++q) r[q] += x * b[q][k];
  }
  for (int q = 0; q < M; ++q) s[q] = r[q];
}

void dotseqs(double* s, const double* a, const double* const* b, int m, int64_t n) {
  int q = 0;
  for (; q + 8 <= m; q += 8) dotseq_run<8>(s + q, a, b + q, n);
  switch (m - q) {
    case 7:
      dotseq_run<7>(s + q, a, b + q, n);
      break;
    case 6:
      dotseq_run<6>(s + q, a, b + q, n);
      break;
    case 5:
      dotseq_run<5>(s + q, a, b + q, n);
      break;
    case 4:
      dotseq_run<4>(s + q, a, b + q, n);
      break;
    case 3:
      dotseq_run<3>(s + q, a, b + q, n);
      break;
    case 2:
      dotseq_run<2>(s + q, a, b + q, n);
      break;
    case 1:
      dotseq_run<1>(s + q, a, b + q, n);
      break;
    default:
      break;
  }
}

// m of dot's sums side by side, up to eight at a time, over one pass of b:
// each keeps dot's four partial sums (its head into the first) in a vector
// of four and joins them as dot does, so each is dot(a[q], b, n) to the bit.
template <int M>
[[gnu::always_inline]] inline void dot_run(double* s, const double* const* a, const double* b, int64_t n) {
  const int64_t h = head(n);
  v4 r[M];
#pragma GCC unroll 8
  for (int q = 0; q < M; ++q) splat(r[q], 0.0);
  for (int64_t k = 0; k < h; ++k) {
#pragma GCC unroll 8
    for (int q = 0; q < M; ++q) r[q][0] += a[q][k] * b[k];
  }
  for (int64_t k = h; k < n; k += 4) {
    v4 y, x;
    load(y, b + k);
#pragma GCC unroll 8
    for (int q = 0; q < M; ++q) {
      load(x, a[q] + k);
      r[q] += x * y;
    }
  }
  for (int q = 0; q < M; ++q) s[q] = (r[q][0] + r[q][1]) + (r[q][2] + r[q][3]);
}

QV_LANE_CLONES void dots(double* s, const double* const* a, const double* b, int m, int64_t n) {
  if (n <= 0) {
    for (int q = 0; q < m; ++q) s[q] = 0.0;
    return;
  }
  int q = 0;
  for (; q + 8 <= m; q += 8) dot_run<8>(s + q, a + q, b, n);
  for_count<1, 2, 3, 4, 5, 6, 7>(
      m - q, [&](auto c) __attribute__((always_inline)) { dot_run<c.value>(s + q, a + q, b, n); });
}

double sumn(const double* a, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += a[k];
  return s;
}

double dist2(const double* a, const double* b, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    const double d = a[k] - b[k];
    s += d * d;
  }
  return s;
}

void muln(double* c, const double* a, const double* b, int64_t n) {
  for (int64_t k = 0; k < n; ++k) c[k] = a[k] * b[k];
}

void addmuln(double* c, const double* a, const double* b, int64_t n) {
  if (n <= 0) return;
  const int64_t h = head(n);
  for (int64_t k = 0; k < h; ++k) c[k] += a[k] * b[k];
  for (int64_t k = h; k < n; k += 4) {
    c[k] += a[k] * b[k];
    c[k + 1] += a[k + 1] * b[k + 1];
    c[k + 2] += a[k + 2] * b[k + 2];
    c[k + 3] += a[k + 3] * b[k + 3];
  }
}

// A zero denominator gives an IEEE infinity (or NaN for 0/0), never a stop.
void divn(double* c, const double* a, const double* d, int64_t n, double x) {
  if (a == nullptr) {
    for (int64_t k = 0; k < n; ++k) c[k] = 1.0 / (d[k] + x);
    return;
  }
  for (int64_t k = 0; k < n; ++k) c[k] = a[k] / (d[k] + x);
}

// ---------------------------------------------------------------------------
// Real vectors, 32-bit counts.

void add1(double* a, const double* b, int n) {
  for (int k = 0; k < n; ++k) a[k] += b[k];
}

void add1v(double* a, int n, double x) {
  for (int k = 0; k < n; ++k) a[k] += x;
}

void addsub1(double* a, double* b, int n) {
  for (int k = 0; k < n; ++k) {
    const double s = a[k], t = b[k];
    a[k] = s + t;
    b[k] = s - t;
  }
}

void addn(double* a, const double* b, int sa, int sb, int n, double x) {
  for (int k = 0; k < n; ++k) a[int64_t{k} * sa] += x * b[int64_t{k} * sb];
}

void copyn(double* a, const double* b, int sa, int sb, int n) {
  for (int k = 0; k < n; ++k) a[int64_t{k} * sa] = b[int64_t{k} * sb];
}

double sumnn(const double* a, int s, int n) {
  double t = 0.0;
  for (int k = 0; k < n; ++k) t += a[int64_t{k} * s];
  return t;
}

double sum4n(const double* a, int n) {
  double s = 0.0;
  for (int k = 0; k < n; ++k) {
    const double q = a[k] * a[k];
    s += q * q;
  }
  return s;
}

double dot3(const double* a, const double* b, const double* c, int n) {
  if (n <= 0) return 0.0;
  const int h = n % 4;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int k = 0; k < h; ++k) s0 += a[k] * b[k] * c[k];
  for (int k = h; k < n; k += 4) {
    s0 += a[k] * b[k] * c[k];
    s1 += a[k + 1] * b[k + 1] * c[k + 1];
    s2 += a[k + 2] * b[k + 2] * c[k + 2];
    s3 += a[k + 3] * b[k + 3] * c[k + 3];
  }
  return (s0 + s1) + (s2 + s3);
}

void swap(double* a, double* b, int n) {
  for (int k = 0; k < n; ++k) {
    const double t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

void iswap(int32_t* a, int32_t* b, int n) {
  for (int k = 0; k < n; ++k) {
    const int32_t t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

// ---------------------------------------------------------------------------
// Gathers and scatters; k visited in increasing order.

void aicopy(double* a, const double* b, const int32_t* p, int n) {
  if (n <= 0) return;
  const int h = n % 4;
  for (int k = 0; k < h; ++k) a[k] = b[p[k]];
  for (int k = h; k < n; k += 4) {
    a[k] = b[p[k]];
    a[k + 1] = b[p[k + 1]];
    a[k + 2] = b[p[k + 2]];
    a[k + 3] = b[p[k + 3]];
  }
}

void a1imov(double* a, const double* b, const int32_t* p, int n) {
  if (n <= 0) return;
  const int h = n % 4;
  for (int k = 0; k < h; ++k) a[k] = b[p[k]];
  for (int k = h; k < n; k += 4) {
    a[k] = b[p[k]];
    a[k + 1] = b[p[k + 1]];
    a[k + 2] = b[p[k + 2]];
    a[k + 3] = b[p[k + 3]];
  }
}

// With repeated indices the last k wins.
void ai1mov(double* a, const double* b, const int32_t* p, int n) {
  if (n <= 0) return;
  const int h = n % 4;
  for (int k = 0; k < h; ++k) a[p[k]] = b[k];
  for (int k = h; k < n; k += 4) {
    a[p[k]] = b[k];
    a[p[k + 1]] = b[k + 1];
    a[p[k + 2]] = b[k + 2];
    a[p[k + 3]] = b[k + 3];
  }
}

// With repeated indices every k accumulates: each statement is a complete
// read-modify-write before the next one reads.
void addi(double* a, const double* b, const int32_t* p, int n, double x) {
  if (n <= 0) return;
  const int h = n % 4;
  for (int k = 0; k < h; ++k) a[p[k]] += x * b[k];
  for (int k = h; k < n; k += 4) {
    a[p[k]] += x * b[k];
    a[p[k + 1]] += x * b[k + 1];
    a[p[k + 2]] += x * b[k + 2];
    a[p[k + 3]] += x * b[k + 3];
  }
}

void animov(double* a, const double* b, const int32_t* p, int m, int n) {
  for (int i = 0; i < n; ++i) copy(a + int64_t{m} * i, b + int64_t{m} * p[i], m);
}

void ainmov(double* a, const double* b, const int32_t* p, int m, int n) {
  for (int i = 0; i < n; ++i) copy(a + int64_t{m} * p[i], b + int64_t{m} * i, m);
}

// ---------------------------------------------------------------------------
// Complex vectors: element k is the pair (a[2k], a[2k+1]); j counts doubles,
// in 64 bits because 2n may pass 2^31.

void cclear(double* a, int n, double xr, double xi) {
  if (n <= 0) return;
  const int64_t h = 2 * head(n), e = 2 * int64_t{n};
  for (int64_t j = 0; j < h; j += 2) {
    a[j] = xr;
    a[j + 1] = xi;
  }
  for (int64_t j = h; j < e; j += 8) {
    a[j] = xr;
    a[j + 1] = xi;
    a[j + 2] = xr;
    a[j + 3] = xi;
    a[j + 4] = xr;
    a[j + 5] = xi;
    a[j + 6] = xr;
    a[j + 7] = xi;
  }
}

// First to last, as copy.
void ccopy(double* a, const double* b, int n) {
  if (n <= 0) return;
  const int64_t h = 2 * head(n), e = 2 * int64_t{n};
  for (int64_t j = 0; j < h; ++j) move_word(a, b, j);
  for (int64_t j = h; j < e; j += 8) {
    move_word(a, b, j);
    move_word(a, b, j + 1);
    move_word(a, b, j + 2);
    move_word(a, b, j + 3);
    move_word(a, b, j + 4);
    move_word(a, b, j + 5);
    move_word(a, b, j + 6);
    move_word(a, b, j + 7);
  }
}

void cadd(double* a, const double* b, int n, double xr, double xi) {
  if (n <= 0) return;
  // One element: a += (xr + i xi)(br + i bi), the product formed first.
  auto step = [=](int64_t j) {
    const double br = b[j], bi = b[j + 1];
    a[j] += xr * br - xi * bi;
    a[j + 1] += xr * bi + xi * br;
  };
  const int64_t h = 2 * head(n), e = 2 * int64_t{n};
  for (int64_t j = 0; j < h; j += 2) step(j);
  for (int64_t j = h; j < e; j += 8) {
    step(j);
    step(j + 2);
    step(j + 4);
    step(j + 6);
  }
}

// A real factor scales both parts alike.
void cadd1(double* a, const double* b, int n, double x) {
  if (n <= 0) return;
  const int64_t h = 2 * head(n), e = 2 * int64_t{n};
  for (int64_t j = 0; j < h; ++j) a[j] += x * b[j];
  for (int64_t j = h; j < e; j += 8) {
    a[j] += x * b[j];
    a[j + 1] += x * b[j + 1];
    a[j + 2] += x * b[j + 2];
    a[j + 3] += x * b[j + 3];
    a[j + 4] += x * b[j + 4];
    a[j + 5] += x * b[j + 5];
    a[j + 6] += x * b[j + 6];
    a[j + 7] += x * b[j + 7];
  }
}

// (0, 0) clears without reading (also for -0); (1, 0) leaves a untouched.
void cscale(double* a, int n, double xr, double xi) {
  if (n <= 0) return;
  const int64_t e = 2 * int64_t{n};
  if (xr == 0.0 && xi == 0.0) {
    for (int64_t j = 0; j < e; ++j) a[j] = 0.0;
    return;
  }
  if (xr == 1.0 && xi == 0.0) return;
  for (int64_t j = 0; j < e; j += 2) {
    const double ar = a[j], ai = a[j + 1];
    a[j] = xr * ar - xi * ai;
    a[j + 1] = xr * ai + xi * ar;
  }
}

// The sign bit itself is flipped, so NaN payloads and zeros change only in
// that bit and a second call restores every bit.
void cconj(double* a, int n) {
  const int64_t e = 2 * int64_t{n};
  for (int64_t j = 1; j < e; j += 2) {
    a[j] = std::bit_cast<double>(std::bit_cast<uint64_t>(a[j]) ^ kSignBit);
  }
}

// conj(a) b = (ar br + ai bi) + i (ar bi - ai br).
std::complex<double> ccdot(const double* a, const double* b, int n) {
  if (n <= 0) return {0.0, 0.0};
  double re[4] = {0.0, 0.0, 0.0, 0.0};
  double im[4] = {0.0, 0.0, 0.0, 0.0};
  auto step = [&](int64_t j, int s) {
    re[s] += a[j] * b[j] + a[j + 1] * b[j + 1];
    im[s] += a[j] * b[j + 1] - a[j + 1] * b[j];
  };
  const int64_t h = 2 * head(n), e = 2 * int64_t{n};
  for (int64_t j = 0; j < h; j += 2) step(j, 0);
  for (int64_t j = h; j < e; j += 8) {
    step(j, 0);
    step(j + 2, 1);
    step(j + 4, 2);
    step(j + 6, 3);
  }
  return {(re[0] + re[1]) + (re[2] + re[3]), (im[0] + im[1]) + (im[2] + im[3])};
}

// Re sum conj(a) b is the plain dot product of the 2n doubles.
double rcdot(const double* a, const double* b, int n) {
  if (n <= 0) return 0.0;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  const int64_t h = 2 * head(n), e = 2 * int64_t{n};
  for (int64_t j = 0; j < h; ++j) s0 += a[j] * b[j];
  for (int64_t j = h; j < e; j += 8) {
    s0 += a[j] * b[j] + a[j + 1] * b[j + 1];
    s1 += a[j + 2] * b[j + 2] + a[j + 3] * b[j + 3];
    s2 += a[j + 4] * b[j + 4] + a[j + 5] * b[j + 5];
    s3 += a[j + 6] * b[j + 6] + a[j + 7] * b[j + 7];
  }
  return (s0 + s1) + (s2 + s3);
}

// Last to first: with a and r the same memory, r[k] lies at or below the
// slots 2k, 2k+1 it moves to, and nothing below 2k+2 has been written yet.
void crcopy(double* a, const double* r, int n) {
  for (int64_t k = int64_t{n} - 1; k >= 0; --k) {
    const double v = r[k];
    a[2 * k + 1] = 0.0;
    a[2 * k] = v;
  }
}

// First to last: in place, slot k is written after slot 2k >= k was read.
void rccopy(double* r, const double* a, int n) {
  for (int64_t k = 0; k < n; ++k) r[k] = a[2 * k];
}

void crmuln(double* c, const double* a, const double* r, int n) {
  for (int64_t k = 0; k < n; ++k) {
    const double ar = a[2 * k], ai = a[2 * k + 1], s = r[k];
    c[2 * k] = ar * s;
    c[2 * k + 1] = ai * s;
  }
}

}  // namespace qv
