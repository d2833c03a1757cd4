// Diagnostic prints of index lists and magnitude histograms.
//
// Binary order of x: ceil(log2 |x|), taken exactly from the exponent of
// frexp (|x| = f 2^e, 0.5 <= f < 1: e, or e - 1 when f = 0.5), so powers of
// two fall into their own bin. Decimal order: floor(-log10 |x|), row i of
// print_log10 holding 10^-(i+1) < |x| <= 10^-i (row 0 everything above 0.1,
// row 9 everything at or below 1e-9 and the zeros).
//
// Tests: tests/numlib/numerics/diagnostic_prints_test.cpp (exact text captured from
// standard output against hand-made expectations).
#include "numlib/numerics/diagnostic_prints.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

int ceil_log2(double x) {
  int e = 0;
  const double f = std::frexp(std::fabs(x), &e);
  return f == 0.5 ? e - 1 : e;
}

// Marks the positions of one row; positions outside the map are passed over.
void mark(char* map, const int32_t* positions, int count, int len, bool flag_repeats) {
  for (int j = 0; j < count; ++j) {
    const int32_t p = positions[j];
    if (p < 0 || p >= len) continue;
    map[p] = flag_repeats && map[p] != ' ' ? '?' : '*';
  }
}

int digits(int32_t v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}

}  // namespace

void print_ij(const int32_t* list, const int32_t* offs, int n, int w) {
  for (int r = 0; r < n; ++r) {
    std::printf("%*d :", w, r + 1);
    for (int32_t p = offs[r]; p < offs[r + 1]; ++p) std::printf(" %*d", w, list[p] + 1);
    std::printf("\n");
  }
}

void print_index(const int32_t* list, const int32_t* counts, int len, int n) {
  const int64_t width = std::max(len, 0);
  char* map = arena_alloc<char>(width + 1);
  for (int r = 0; r < n; ++r) {
    std::memset(map, ' ', width);
    map[width] = '\0';
    mark(map, list + int64_t{r} * len, counts[r], len, false);
    std::printf(" '%s'\n", map);
  }
  std::fflush(stdout);
  arena_free(map);
}

void print_index1(const int32_t* const* rows, const int32_t* counts, int len, int n) {
  const int64_t width = std::max(len, 0);
  char* map = arena_alloc<char>(width + 1);
  for (int r = 0; r < n; ++r) {
    std::memset(map, ' ', width);
    map[width] = '\0';
    mark(map, rows[r], counts[r], len, true);
    std::printf(" '%s'\n", map);
  }
  std::fflush(stdout);
  arena_free(map);
}

void print_log2(const double* A, int a, int g, int nb) {
  if (a <= 0 || g <= 0 || nb <= 0) return;
  double amax = 0.0;
  for (int64_t k = 0; k < g; ++k) amax = std::max(amax, absmax(A + k * a, a));
  if (amax == 0.0) return;
  const int top = ceil_log2(amax);
  const int64_t ncount = int64_t{g} * nb;
  int32_t* count = arena_alloc<int32_t>(ncount);
  std::fill(count, count + ncount, 0);
  for (int64_t k = 0; k < g; ++k)
    for (int64_t t = 0; t < a; ++t) {
      const double x = A[k * a + t];
      const int bin = x == 0.0 ? nb - 1 : top - std::clamp(ceil_log2(x), top - nb + 1, top);
      ++count[k * nb + bin];
    }
  int32_t largest = 0;
  for (int64_t t = 0; t < ncount; ++t) largest = std::max(largest, count[t]);
  const int width = digits(largest);
  for (int i = 0; i < nb; ++i) {
    bool any = false;
    for (int64_t k = 0; k < g; ++k) any = any || count[k * nb + i] != 0;
    if (!any) continue;
    std::printf(" %3d", top - i);
    for (int64_t k = 0; k < g; ++k) std::printf(" %*d", width, count[k * nb + i]);
    std::printf("\n");
  }
  std::fflush(stdout);
  arena_free(count);
}

void print_log10(const double* v, int c, int g) {
  constexpr int kRows = 10;
  const int64_t groups = std::max(g, 0);
  int32_t* count = arena_alloc<int32_t>(kRows * groups + 1);
  std::fill(count, count + kRows * groups, 0);
  for (int64_t k = 0; k < groups; ++k)
    for (int64_t t = 0; t < c; ++t) {
      const double x = v[k * c + t];
      const double order = std::floor(-std::log10(std::fabs(x)));
      // Written so that a NaN element lands in row 0 instead of an undefined conversion.
      const int bin = x == 0.0 || order >= kRows - 1 ? kRows - 1 : order > 0.0 ? static_cast<int>(order) : 0;
      ++count[k * kRows + bin];
    }
  for (int i = 0; i < kRows; ++i) {
    std::printf(" %11.9lf", std::pow(10.0, -i));
    for (int64_t k = 0; k < groups; ++k) std::printf(" %10d", count[k * kRows + i]);
    std::printf("\n");
  }
  std::fflush(stdout);
  arena_free(count);
}

int ilog2(int lo, int hi, double x) {
  if (x == 0.0) return lo;
  int e = ceil_log2(x);
  if (e < lo) e = lo;
  if (e > hi) e = hi;
  return e;
}

}  // namespace qv
