// Matrix printing in the house style of the report.
//
// Each real element takes a field of width d + 3 whose precision shrinks as
// the magnitude grows: with e = log10(abs(v)) truncated toward zero,
// precision d for v = 0, for e <= -d and for NaN or infinity, else
// d - max(e, 0) when that is positive, else 1. A number below 10^d in
// magnitude thus fits the field, sign included, and the columns stay aligned.
//
// Layouts (n lines): m == 0 packed triangle, line i the i + 1 elements from
// i(i+1)/2; m > 0 full n x m, line i the elements i + n k; m < 0 line i the
// abs(m) elements from i abs(m). Positions are formed in 64 bits.
//
// Tests: tests/numlib/numerics/matrix_print_test.cpp (exact text of small matrices).
#include "numlib/numerics/matrix_print.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

constexpr int kDefaultDecimals = 8;
constexpr int kDefaultIntWidth = 6;
constexpr int32_t kNoBoundary = INT32_MAX;  // a list end no row or column reaches

// Elements of line i and the position of its k-th element.
struct Layout {
  int64_t n, m;
  int64_t count(int64_t i) const { return m == 0 ? i + 1 : std::llabs(m); }
  int64_t pos(int64_t i, int64_t k) const {
    if (m == 0) return packed_size(i) + k;
    if (m > 0) return i + n * k;
    return i * -m + k;
  }
};

int precision(double v, int d) {
  if (v == 0.0) return d;
  const double l = std::log10(std::fabs(v));
  if (!std::isfinite(l)) return d;  // NaN and infinity
  int e = static_cast<int>(l);      // truncation toward zero
  if (e <= -d) return d;
  if (e < 0) e = 0;
  return e < d ? d - e : 1;
}

}  // namespace

void prmat(const double* A, int n, int m, int d) {
  if (d <= 0) d = kDefaultDecimals;
  const Layout lay{n, m};
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t k = 0; k < lay.count(i); ++k) {
      const double v = A[lay.pos(i, k)];
      std::printf(" %*.*lf", d + 3, precision(v, d), v);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

void cprmat(const double* A, int n, int m, int d) {
  if (d <= 0) d = kDefaultDecimals;
  const Layout lay{n, m};
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t k = 0; k < lay.count(i); ++k) {
      const double* z = A + 2 * lay.pos(i, k);
      const double re = z[0];
      const double im = m == 0 ? -z[1] : z[1];  // the stored upper element's conjugate
      const int p = precision(std::hypot(re, im), d);
      std::printf(" (%*.*lf,%*.*lf)", d + 3, p, re, d + 3, p, im);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

void primat(const int32_t* A, int n, int m, int w) {
  if (w <= 0) w = kDefaultIntWidth;
  const Layout lay{n, m};
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t k = 0; k < lay.count(i); ++k) std::printf(" %*d", w, A[lay.pos(i, k)]);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void prmatn(int first, int n, int w) {
  if (w <= 0) w = kDefaultDecimals;
  for (int k = 0; k < n; ++k) std::printf(" %*d", w + 3, first + k);
  std::printf("\n");
  std::fflush(stdout);
}

// A boundary list is walked with a current entry: a match prints the marker
// and makes the next entry current. Missing lists stand for (0, n) and
// (0, m), closed by an entry no index reaches.
void prnmat(const double* A, const int32_t* rb, const int32_t* cb, int n, int m, int d) {
  if (d <= 0) d = kDefaultDecimals;
  const int32_t rows_default[] = {0, n, kNoBoundary};
  const int32_t cols_default[] = {0, m, kNoBoundary};
  const int32_t* rl = rb != nullptr ? rb : rows_default;
  const int32_t* cl = cb != nullptr ? cb : cols_default;
  const Layout lay{n, m};
  int64_t rcur = 1;
  for (int64_t r = 0; r < n; ++r) {
    if (r == rl[rcur]) {
      ++rcur;
      const int64_t cells = m != 0 ? lay.count(r) : r;
      int64_t ccur = 1;
      for (int64_t c = 0; c < cells; ++c) {
        if (c == cl[ccur]) {
          std::putchar('+');
          ++ccur;
        } else {
          std::putchar('-');
        }
        for (int k = 0; k < d + 3; ++k) std::putchar('-');
      }
      std::putchar('\n');
    }
    int64_t ccur = 1;
    for (int64_t k = 0; k < lay.count(r); ++k) {
      if (k == cl[ccur]) {
        std::putchar('|');
        ++ccur;
      } else {
        std::putchar(' ');
      }
      const double v = A[lay.pos(r, k)];
      std::printf("%*.*lf", d + 3, precision(v, d), v);
    }
    std::putchar('\n');
  }
  std::fflush(stdout);
}

void primat1(const int32_t* A, int n, int m) {
  const Layout lay{n, m};
  for (int64_t i = 0; i < n; ++i) {
    if (m > 0) {
      for (int64_t k = 0; k < m; ++k) std::putchar(A[lay.pos(i, k)] == 0 ? '.' : '*');
    }
    std::putchar('\n');
  }
}

// The counts run over the whole call; a NaN fails abs <= x and counts as large.
void prmat1(const double* A, int n, int m, double x) {
  const Layout lay{n, m};
  int64_t above = 0, below = 0;
  for (int64_t i = 0; i < n; ++i) {
    std::putchar('|');
    for (int64_t k = 0; k < lay.count(i); ++k) {
      if (std::fabs(A[lay.pos(i, k)]) <= x) {
        std::putchar(' ');
        ++below;
      } else {
        std::putchar('*');
        ++above;
      }
    }
    std::printf("|\n n=%" PRId64 ",%" PRId64 "\n", above, below);
  }
}

}  // namespace qv
