// Listings of the dd1 state; formats are the program's report lines.
#include "models/dm/drivers/dm_p_dd1.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/dd1/dm_odd1.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

// Prints packed pair and atom data as report lines and works out the few derived numbers they
// show, such as half angles, traces, eigenvalues and projections on the bond. The listings walk
// their arrays with a running offset whose step depends on codes being nonzero (four orbitals) or
// zero (one orbital). The codes must therefore match the packing, and the offset must move even
// when a pair is not printed. Only dm_p_bb builds new blocks, through dm_odd1, in an arena buffer
// it frees itself.
double dm_ptx(const double* d, const double* cs, const int32_t* codes, int n, double thr) {
  if (cs != nullptr && n > 0 && codes[0] != 0) {
    int k = 0;
    for (int a = 0; a < n; ++a)
      if (codes[a] != 0) {
        // Halving atan2 keeps the angle within pi/2 of zero: the pair (0, 1) prints 0.78539816. k
        // counts only atoms with a nonzero code, because cs has no entry for the others.
        std::printf(" %2d a = %10.8lf\n", a + 1, 0.5 * std::atan2(cs[2 * k + 1], cs[2 * k]));
        ++k;
      }
  }
  double last = 0;
  int64_t p = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool four = codes[i] != 0 && codes[j] != 0;
      const double d0 = d[p];
      const double s = four ? d[p + 1] + d[p + 3] : 0;
      if (thr <= std::fabs(d0) || thr <= std::fabs(s)) {
        std::printf(" %2d %2d %11.8lf", j + 1, i + 1, d0);
        if (four) std::printf(" %11.8lf | %11.8lf %11.8lf %11.8lf", s, d[p + 1], d[p + 2], d[p + 3]);
        std::printf("\n");
      }
      // Taken from each pair, printed or not, so the result does not depend on thr; it stays 0 for
      // n < 2.
      last = four ? d[p + 3] : d0;
      p += four ? 4 : 1;
    }
  return last;
}

void dm_p_d(const double* D, const int32_t* codes, int n) {
  int64_t k = 0;
  for (int a = 0; a < n; ++a) {
    if (codes[a] == 0) {
      std::printf(" %2d d = %10.8lf\n", a + 1, D[k]);
      k += 1;
      continue;
    }
    const double* B = D + k;
    // The block is a packed lower triangle, row by row, so its diagonal sits at 0, 2, 5 and 9.
    std::printf(" %2d d = %10.8lf\n", a + 1, B[0] + B[2] + B[5] + B[9]);
    prmat(B, 4, 0, 0);
    k += 10;
  }
}

namespace {

double block_trace(const double* B) { return B[0] + B[2] + B[5] + B[9]; }

double trace_of_square(const double* B) {
  double s = 0;
  for (int r = 0, k = 0; r < 4; ++r)
    for (int c = 0; c <= r; ++c, ++k) s += (r == c ? 1 : 2) * B[k] * B[k];
  return s;
}

}  // namespace

void dm_p_bb(const double* d, const double* cs, const double* axes, const double* xyz, const int32_t* codes, int n) {
  int64_t h = 0;
  // Six blocks per atom, three (B, C) pairs: 60 doubles for a four-orbital atom and 6 for a
  // one-orbital atom, which must agree with the steps of o below.
  for (int a = 0; a < n; ++a) h += codes[a] != 0 ? 10 : 1;
  double* O = arena_alloc<double>(6 * h + 1);
  for (int64_t k = 0; k < 6 * h; ++k) O[k] = 0;
  dm_odd1(O, d, cs, axes, xyz, codes, n);
  int64_t o = 0;
  for (int a = 0; a < n; ++a) {
    if (codes[a] == 0) {
      const double b = O[o], c = O[o + 1], f = b * b - c;
      std::printf(" %2d b = %10.8lf bb = %10.8lf %10.8lf %11.8lf | %10.8lf\n", a + 1, b, b * b, c, f, f * f);
      o += 6;
      continue;
    }
    for (int p = 0; p < 3; ++p) {
      const double *B = O + o + 20 * p, *C = B + 10;
      double M[10], A[10], V[16], e[4];
      dm_mm4ss0(M, B);
      for (int k = 0; k < 10; ++k) M[k] -= C[k];
      // The diagonalisation works on a copy, since the traces printed below still need M.
      for (int k = 0; k < 10; ++k) A[k] = M[k];
      jacdiag(A, V, e, 4, 0);
      if (p == 0)
        std::printf(" %2d", a + 1);
      else
        std::printf("   ");
      std::printf(" b = %10.8lf bb = %10.8lf %10.8lf %11.8lf | %10.8lf | %11.8lf %11.8lf %11.8lf %11.8lf\n",
                  block_trace(B), trace_of_square(B), block_trace(C), block_trace(M), trace_of_square(M), e[0], e[1],
                  e[2], e[3]);
    }
    o += 60;
  }
  arena_free(O);
}

void dm_b1_p0(const double*, const double* b, const int32_t* codes, int n) {
  int64_t k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // k moves inside the calls, once per pair and once more when both atoms have four orbitals.
      std::printf(" %2d %2d %8.6lf", j + 1, i + 1, b[k++]);
      if (codes[i] != 0 && codes[j] != 0) std::printf(" %8.6lf", b[k++]);
      std::printf("\n");
    }
}

void dm_b1_pt(const double* t, const double* X, const int32_t* codes, int n, int form, double thr) {
  int64_t k = 0;
  if (form == 0) {
    for (int a = 0; a < n; ++a)
      if (codes[a] != 0) {
        std::printf(" %2d a = %10.8lf\n", a + 1, t[k]);
        ++k;
      }
  }
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool four = codes[i] != 0 && codes[j] != 0, mixed = !four && (codes[i] != 0 || codes[j] != 0);
      const double h = t[k];
      double a1 = 0, a2 = 0;
      const double* w = nullptr;
      // Pair record lengths: form 0 has 4 or 1 values; the other forms have 6 (amplitude, two
      // angles, w), 2 (amplitude, one angle) or 1.
      if (form == 0) {
        if (four) w = t + k + 1;
        k += four ? 4 : 1;
      } else if (four) {
        a1 = t[k + 1];
        a2 = t[k + 2];
        w = t + k + 3;
        k += 6;
      } else if (mixed) {
        a1 = t[k + 1];
        k += 2;
      } else {
        k += 1;
      }
      double S = 0, norm = 0, we = 0;
      if (w != nullptr) {
        const double d[3] = {X[3 * j] - X[3 * i], X[3 * j + 1] - X[3 * i + 1], X[3 * j + 2] - X[3 * i + 2]};
        const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // w is stored (z, x, y).
        we = (w[0] * d[2] + w[1] * d[0] + w[2] * d[1]) / r;
        norm = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        // S weights the part of w along the bond twice: a unit w gives 2 when parallel to the bond
        // and 1 when perpendicular. The sign of d does not matter, as we is squared here and
        // printed as a magnitude.
        S = norm * norm + we * we;
      }
      // k has already passed this record, so skipping the line cannot shift the next pair.
      if (!(thr <= h * h || thr <= std::fabs(S))) continue;
      std::printf(" %2d %2d %11.8lf", j + 1, i + 1, h * h);
      if (w != nullptr) {
        std::printf(" %11.8lf |", S);
        if (form != 0) std::printf(" %10.8lf %10.8lf", a1, a2);
        std::printf("  %10.8lf %10.8lf  %11.8lf %11.8lf %11.8lf", norm, std::fabs(we), w[0], w[1], w[2]);
      } else if (form != 0 && mixed) {
        std::printf(" %10.8lf", a1);
      }
      std::printf("\n");
    }
}

}  // namespace qv
