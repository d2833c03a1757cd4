// Per-atom pair sums of the dd1 map: every pair's angle-free contribution
// (dm_cdd01, dm_cdd11) goes into its two atoms' entries of the pair-sum
// vector, whose entry of an atom starts at twice the atom's DmBlockVector
// offset. The pair kernels differentiate with respect to their first
// position; the atom at the second position gets the negative. Tested by
// tests/models/dm/pair_sums_test.cpp (transpose identity, central
// differences, closed forms on an axis).
#include "models/dm/dd1/dm_cadd1.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "models/dm/dd1/dm_cdd.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// One pair of the walk: atoms i > j, their block offsets, the pair's offset
// in the pair vector and, for an 11 pair, its axis index.
struct Pair {
  // i and j are atom numbers, while oi and oj are block offsets; the pair-sum vector uses twice
  // the offset.
  int i, j, oi, oj, p, axis;
  bool fi, fj;  // four-orbital atoms
};

// All routines over pairs go through this walk, so they agree on the pair order (i outer, j < i
// inner). With codes 1, 0, 1 the block offsets are 0, 10, 11; pair (1, 0) has p = 0, pair (2, 0)
// takes p = 1 to 4 with axis 0, and pair (2, 1) has p = 5.
template <class F>
void walk(const int32_t* codes, int n, F&& f) {
  // The loop header reads codes[0] before its first test, so an empty molecule has to leave here.
  if (n < 2) return;
  int p = 0, axis = 0;
  for (int i = 1, oi = codes[0] ? 10 : 1; i < n; oi += codes[i] ? 10 : 1, ++i)
    for (int j = 0, oj = 0; j < i; oj += codes[j] ? 10 : 1, ++j) {
      const Pair q{i, j, oi, oj, p, axis, codes[i] != 0, codes[j] != 0};
      f(q);
      if (q.fi && q.fj) {
        // A pair of two four-orbital atoms owns four entries of the pair vector and one axis; any
        // other pair owns one entry and no axis. Both counters move after f, which therefore sees
        // the pair's own start.
        p += 4;
        ++axis;
      } else {
        ++p;
      }
    }
}

void add10(double* y, const double* x, double s) {
  for (int k = 0; k < 10; ++k) y[k] += s * x[k];
}

}  // namespace

// Adds into S. The angle-free block of a four-orbital atom is filled only by 11 pairs; its pairs
// with one-orbital atoms go into the second block, at +10.
void dm_cadd1(double* S, const double* d, const double* axes, const double* xyz, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    double* Si = S + 2 * q.oi;
    double* Sj = S + 2 * q.oj;
    const double h = d[q.p];
    double V[10], Va[10], Vb[10];
    if (q.fi && q.fj) {
      // Atom j takes the first position and atom i the second. V is common to both atoms, while Va
      // belongs to j and Vb to i; swapping the positions would mix up these two and the signs in
      // the derivative routines.
      dm_cdd11(V, Va, Vb, d + q.p, axes + 3 * q.axis, Rj, Ri);
      add10(Sj, V, 1);
      add10(Si, V, 1);
      add10(Sj + 10, Va, 1);
      add10(Si + 10, Vb, 1);
    } else if (q.fj) {
      // In a mixed pair the one-orbital atom takes the first position. It receives the plain pair
      // value, and the four-orbital atom receives the block built from the direction between them.
      dm_cdd01(V, &h, Ri, Rj);
      add10(Sj + 10, V, 1);
      Si[0] += h;
    } else if (q.fi) {
      dm_cdd01(V, &h, Rj, Ri);
      add10(Si + 10, V, 1);
      Sj[0] += h;
    } else {
      Si[0] += h;
      Sj[0] += h;
    }
  });
}

// The transpose of dm_cadd1: each place where a pair value was added to S is read back from Y with
// the same kernel positions, so a change to one routine needs the matching change in the other.
void dm_caydd1(double* gd, const double* Y, const double* axes, const double* xyz, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    const double* Yi = Y + 2 * q.oi;
    const double* Yj = Y + 2 * q.oj;
    double y[4];
    if (q.fi && q.fj) {
      double Wc[10];
      // V was added to both atoms, so its gradient is the sum of the two angle-free blocks.
      for (int k = 0; k < 10; ++k) Wc[k] = Yj[k] + Yi[k];
      dm_cydd11(y, Wc, Yj + 10, Yi + 10, axes + 3 * q.axis, Rj, Ri);
      for (int k = 0; k < 4; ++k) gd[q.p + k] += y[k];
    } else if (q.fj) {
      dm_cydd01(y, Yj + 10, Ri, Rj);
      // The kernel accounts for the four-orbital atom's block; Yi[0] is the share of the plain
      // value given to the one-orbital atom.
      gd[q.p] += y[0] + Yi[0];
    } else if (q.fi) {
      dm_cydd01(y, Yi + 10, Rj, Ri);
      gd[q.p] += y[0] + Yj[0];
    } else {
      gd[q.p] += Yi[0] + Yj[0];
    }
  });
}

// Sx holds one whole pair-sum vector per coordinate, and coordinate k of atom a starts at (3a + k)
// len. The derivatives are total ones in which the axis follows the moving atoms.
void dm_cadd1x(double* Sx, const double* d, const double* axes, const double* xyz, const int32_t* codes, int n) {
  const int64_t len = 2 * int64_t{dm_dd1_sizes(codes, n).h};
  walk(codes, n, [&](const Pair& q) {
    // A pair of one-orbital atoms adds its value whatever the positions are, so it has no
    // coordinate derivative.
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    double XC[30], Xa[30], Xb[30];
    // first: the atom at the kernel's first position.
    int first, second;
    if (q.fi && q.fj) {
      dm_cdd11x(XC, Xa, Xb, d + q.p, axes + 3 * q.axis, Rj, Ri);
      first = q.j;
      second = q.i;
    } else if (q.fj) {
      dm_cdd01x(Xa, d + q.p, Ri, Rj);
      first = q.i;
      second = q.j;
    } else {
      dm_cdd01x(Xa, d + q.p, Rj, Ri);
      first = q.j;
      second = q.i;
    }
    for (int k = 0; k < 3; ++k)
      for (const auto& [atom, sign] : {std::pair{first, 1.0}, std::pair{second, -1.0}}) {
        // The contribution depends on the positions only through their difference, so the second
        // atom gets the same derivative with the opposite sign, and a common shift of all atoms
        // gives zero.
        double* v = Sx + (3 * atom + k) * len;
        if (q.fi && q.fj) {
          add10(v + 2 * q.oj, XC + 10 * k, sign);
          add10(v + 2 * q.oi, XC + 10 * k, sign);
          add10(v + 2 * q.oj + 10, Xa + 10 * k, sign);
          add10(v + 2 * q.oi + 10, Xb + 10 * k, sign);
        } else {
          // Only the four-orbital atom's block changes with the positions; the one-orbital atom's
          // entry is the pair value itself.
          add10(v + 2 * (q.fj ? q.oj : q.oi) + 10, Xa + 10 * k, sign);
        }
      }
  });
}

void dm_caydd1x(double* gdx, const double* Y, const double* axes, const double* xyz, const int32_t* codes, int n) {
  const int64_t len = dm_dd1_sizes(codes, n).L;
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    const double* Yi = Y + 2 * q.oi;
    const double* Yj = Y + 2 * q.oj;
    double G[12];
    int first, second, m;
    if (q.fi && q.fj) {
      double Wc[10];
      for (int k = 0; k < 10; ++k) Wc[k] = Yj[k] + Yi[k];
      dm_cydd11x(G, Wc, Yj + 10, Yi + 10, axes + 3 * q.axis, Rj, Ri);
      first = q.j;
      second = q.i;
      m = 4;
    } else if (q.fj) {
      dm_cydd01x(G, Yj + 10, Ri, Rj);
      first = q.i;
      second = q.j;
      m = 1;
    } else {
      dm_cydd01x(G, Yi + 10, Rj, Ri);
      first = q.j;
      second = q.i;
      m = 1;
    }
    for (int k = 0; k < 3; ++k)
      for (int v = 0; v < m; ++v) {
        // G is ordered by coordinate and then by pair entry, with m entries per coordinate: 12
        // numbers for an 11 pair, 3 for a mixed one. For m = 4, k = 2, v = 3 the last element, 11,
        // is read.
        gdx[(3 * first + k) * len + q.p + v] += G[m * k + v];
        gdx[(3 * second + k) * len + q.p + v] -= G[m * k + v];
      }
  });
}

// Gives the contraction of Y with dm_cadd1x without storing the 3n derivative vectors: each pair
// yields three numbers, added to one atom and subtracted from the other.
void dm_cadd1g(double* g, const double* Y, const double* d, const double* axes, const double* xyz, const int32_t* codes,
               int n) {
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    const double* Yi = Y + 2 * q.oi;
    const double* Yj = Y + 2 * q.oj;
    double g3[3];
    int first, second;
    if (q.fi && q.fj) {
      double Wc[10];
      for (int k = 0; k < 10; ++k) Wc[k] = Yj[k] + Yi[k];
      dm_cdd11g(g3, Wc, Yj + 10, Yi + 10, d + q.p, axes + 3 * q.axis, Rj, Ri);
      first = q.j;
      second = q.i;
    } else if (q.fj) {
      dm_cdd01g(g3, Yj + 10, d + q.p, Ri, Rj);
      first = q.i;
      second = q.j;
    } else {
      dm_cdd01g(g3, Yi + 10, d + q.p, Rj, Ri);
      first = q.j;
      second = q.i;
    }
    for (int k = 0; k < 3; ++k) {
      g[3 * first + k] += g3[k];
      g[3 * second + k] -= g3[k];
    }
  });
}

// The positions are passed as in dm_cadd1g, but no first or second atom has to be kept, since the
// second derivative is the same for both.
void dm_cadd1h(double* H, const double* Y, const double* d, const double* axes, const double* xyz, const int32_t* codes,
               int n) {
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    const double* Yi = Y + 2 * q.oi;
    const double* Yj = Y + 2 * q.oj;
    double h6[6];
    if (q.fi && q.fj) {
      double Wc[10];
      for (int k = 0; k < 10; ++k) Wc[k] = Yj[k] + Yi[k];
      dm_cdd11h(h6, Wc, Yj + 10, Yi + 10, d + q.p, axes + 3 * q.axis, Rj, Ri);
    } else if (q.fj) {
      dm_cdd01h(h6, Yj + 10, d + q.p, Ri, Rj);
    } else {
      dm_cdd01h(h6, Yi + 10, d + q.p, Rj, Ri);
    }
    // The second derivative depends on the difference of the positions.
    r3adds6ij(H, h6, q.j, q.j, 1);
    r3adds6ij(H, h6, q.i, q.i, 1);
    // Differentiating once by each atom brings one minus sign. Pairs have i > j, so atom i gives
    // the row and atom j the column of this block.
    r3adds6ij(H, h6, q.i, q.j, -1);
  });
}

void dm_f0dd1(double* E, const double* P, const int32_t* codes, int n, int flag) {
  for (int a = 0, o = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      // With the flag this is (1 - P)^2: P = 0.5 adds 0.25 - 1 + 1 = 0.25. The four-orbital case
      // does the same with the matrix square, adding 1 on the diagonal only.
      E[o] += P[o] * P[o] - 2 * P[o] + (flag ? 1 : 0);
      continue;
    }
    double Q[10];
    dm_mm4ss0(Q, P + o);
    for (int k = 0; k < 10; ++k) E[o + k] += Q[k] - 2 * P[o + k];
    if (flag)
      for (const int k : {0, 2, 5, 9}) E[o + k] += 1;
  }
}

// With Y = P and the flag set, this is the change of dm_f0dd1 along X: P = 0.5 and X = 1 add 1 - 2
// = -1, which is 2 (P - 1) X. Without the flag it is the second derivative along X and Y, in which
// the linear term drops out.
void dm_f0dx1(double* E, const double* X, const double* Y, const int32_t* codes, int n, int flag) {
  for (int a = 0, o = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      E[o] += 2 * X[o] * Y[o] - (flag ? 2 * X[o] : 0);
      continue;
    }
    double Q[10];
    dm_mm4sss(Q, X + o, Y + o);
    for (int k = 0; k < 10; ++k) E[o + k] += Q[k] - (flag ? 2 * X[o + k] : 0);
  }
}

void dm_2dd1(double* V, const int32_t* codes, int n, int m) {
  if (m < 1) return;
  for (int a = 0, o = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) continue;
    // The m blocks of one atom lie next to each other, starting at m o: m = 3, o = 11, b = 2
    // begins at 33 + 20 = 53. The scaling is done in place, so a second call would double the
    // elements again.
    for (int b = 0; b < m; ++b)
      for (const int k : {1, 3, 4, 6, 7, 8}) V[int64_t{m} * o + 10 * b + k] *= 2;
  }
}

namespace {

// Central differences of f (writing len doubles at the given positions and
// axes) over every coordinate against the analytic derivative vectors.
template <class F>
void coordinate_check(const double* analytic, int64_t len, const double* axes, const double* xyz, const int32_t* codes,
                      int n, F&& f) {
  const DmDd1Sizes s = dm_dd1_sizes(codes, n);
  constexpr double kStep = 0x1p-16;
  // One allocation is cut into the moved positions, their axes, the two displaced results and the
  // deviation; r is its start and the pointer to free.
  double* r = arena_alloc<double>(3 * int64_t{n} + s.axes + 3 * len);
  double* ax = r + 3 * n;
  double* plus = ax + s.axes;
  double* minus = plus + len;
  double* diff = minus + len;
  for (int c = 0; c < 3 * n; ++c) {
    for (const auto& [out, step] : {std::pair{plus, kStep}, std::pair{minus, -kStep}}) {
      // Positions and axes are copied afresh for each displacement, so moves do not add up.
      // dm_x1b1 then updates the axes in place for the moved atoms; with the old axes the quotient
      // would miss the part of the derivative that comes from the axis.
      for (int k = 0; k < 3 * n; ++k) r[k] = xyz[k];
      r[c] += step;
      for (int k = 0; k < s.axes; ++k) ax[k] = axes[k];
      dm_x1b1(ax, r, codes, n);
      // The routines under test add to their output, so it has to start at zero.
      for (int64_t k = 0; k < len; ++k) out[k] = 0;
      f(out, ax, r);
    }
    const double* a = analytic + c * len;
    double dmax = 0;
    for (int64_t k = 0; k < len; ++k) {
      // The displaced points are 2^-15 apart, hence the factor 32768. plus becomes the quotient
      // and is no longer the displaced result.
      plus[k] = (plus[k] - minus[k]) * 32768;
      diff[k] = a[k] - plus[k];
      dmax = std::fmax(dmax, std::fabs(diff[k]));
    }
    std::printf("%2d: max=%5.0e\n", c + 1, dmax);
    prmat(a, 1, static_cast<int>(len), 0);
    prmat(plus, 1, static_cast<int>(len), 0);
    prmat(diff, 1, static_cast<int>(len), 0);
  }
  arena_free(r);
}

}  // namespace

void dm_cadd1x_test(const double* d, const double* axes, const double* xyz, const int32_t* codes, int n) {
  const int64_t len = 2 * int64_t{dm_dd1_sizes(codes, n).h};
  double* a = arena_alloc<double>(3 * n * len);
  // dm_cadd1x adds, so the 3n vectors are cleared first; d stays fixed while the coordinates move.
  for (int64_t k = 0; k < 3 * n * len; ++k) a[k] = 0;
  dm_cadd1x(a, d, axes, xyz, codes, n);
  coordinate_check(a, len, axes, xyz, codes, n,
                   [&](double* out, const double* ax, const double* r) { dm_cadd1(out, d, ax, r, codes, n); });
  arena_free(a);
}

void dm_caydd1x_test(const double* Y, const double* axes, const double* xyz, const int32_t* codes, int n) {
  // The result under test is a gradient over the pair vector, so its length is L and not the
  // pair-sum length 2h used above.
  const int64_t len = dm_dd1_sizes(codes, n).L;
  double* a = arena_alloc<double>(3 * n * len);
  for (int64_t k = 0; k < 3 * n * len; ++k) a[k] = 0;
  dm_caydd1x(a, Y, axes, xyz, codes, n);
  coordinate_check(a, len, axes, xyz, codes, n,
                   [&](double* out, const double* ax, const double* r) { dm_caydd1(out, Y, ax, r, codes, n); });
  arena_free(a);
}

}  // namespace qv
