// The one-centre blocks of the DDb1 state and their derivative forms: one
// walk over the pairs (row order, running block offsets, angle indices and
// pair positions) calls the pair kernel of each pair (dm_ddb01 for a mixed
// pair with the one-orbital atom first, dm_ddb11 with the lower atom first)
// and places its results; a pair depends on R through the difference of its
// positions, so the second atom receives the negative of each coordinate
// derivative. A pair of two one-orbital atoms adds its squared amplitude to
// both and nothing else. Tested by tests/models/dm/ddb1_blocks_test.cpp
// against central differences (also through the check routines here).
#include "models/dm/density_optimisation/dm_fddb1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/dm/density_optimisation/dm_ddb01.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Sums contributions of atom pairs into one block vector, and into its derivatives over
// amplitudes, angles and coordinates. Each public form tabulates the cosines and sines of the
// angles and hands walk a lambda; walk works out the kind, offsets and indices of every pair, and
// the lambda calls the matching kernel and adds its result through a place_ helper or lets the
// kernel add in place. The index layout lives in walk alone, so x, v, u, lambda and g must all
// share it. The routines at the end compare derivative forms with central differences and print
// the result.
enum class Kind { k00, k01, k11 };

// One pair: atoms j < i, their block offsets and angle indices, the pair's
// position in x; for a mixed pair the one-orbital atom a1 and the
// four-orbital atom a4 with their offsets and the angle index of a4.
struct Pair {
  // The kind decides which fields are valid: a1, a4, o1, o4 and k4 stay -1 unless the pair is
  // mixed. ki and kj count the four-orbital atoms before i and j, so they name an angle only when
  // that atom itself has four orbitals.
  Kind kind;
  int i, j, oi, oj, ki, kj, h;
  int a1, a4, o1, o4, k4;
};

// The (cos, sin) pairs of the n1 angles from the arena, released on return.
struct Angles {
  // Entry k sits at cs[2k] and cs[2k+1], so kernels receive cs + 2k. An angle belongs to an atom
  // and is shared by all its pairs, which is why it is evaluated once here and not per pair. The
  // two spare doubles keep the request above zero when n1 is 0.
  double* cs;
  Angles(const double* x, int n1) : cs(arena_alloc<double>(2 * n1 + 2)) {
    for (int k = 0; k < n1; ++k) {
      cs[2 * k] = std::cos(x[k]);
      cs[2 * k + 1] = std::sin(x[k]);
    }
  }
  ~Angles() { arena_free(cs); }
  // The destructor releases cs, so a copy would release the same block twice.
  Angles(const Angles&) = delete;
  Angles& operator=(const Angles&) = delete;
};

// Calls f once per pair in the order in which x stores the pairs. Example with o = {0, 1, 1}: n1 =
// 2 and the block offsets are 0, 1, 11. Pair (1,0) is mixed with h = 2, pair (2,0) is mixed with h
// = 3, and pair (2,1) is k11 with h = 4 and takes entries 4 to 7, so x has length 8.
template <class F>
void walk(const int32_t* o, int n, F&& f) {
  // The loop header below reads o[0] before it tests i < n, so an empty system has to leave here.
  if (n <= 0) return;
  // Pair entries start after the n1 angles.
  int h = dm_n1(o, n);
  // The offsets are running sums over the atoms already passed. The increments must add the size
  // of the old i (or j) before the index itself advances; with ++i first, every offset would be
  // that of the wrong atom.
  for (int i = 1, oi = o[0] ? 10 : 1, ki = o[0] ? 1 : 0; i < n; oi += o[i] ? 10 : 1, ki += o[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, kj = 0; j < i; oj += o[j] ? 10 : 1, kj += o[j] ? 1 : 0, ++j) {
      Pair p{Kind::k00, i, j, oi, oj, ki, kj, h, -1, -1, -1, -1, -1};
      if (o[i] && o[j]) {
        p.kind = Kind::k11;
      } else if (o[i] || o[j]) {
        p.kind = Kind::k01;
        // The one-orbital atom may be either i or j. Mapping it to a1 here lets the mixed kernels
        // take one fixed argument order, whichever atom comes first in the list.
        const bool four_i = o[i] != 0;
        p.a1 = four_i ? j : i;
        p.a4 = four_i ? i : j;
        p.o1 = four_i ? oj : oi;
        p.o4 = four_i ? oi : oj;
        p.k4 = four_i ? ki : kj;
      }
      f(p);
      // A k11 pair owns four entries, the amplitude h and three components w; other kinds own one.
      // This step must run for k00 pairs too, although several forms do nothing for them, or all
      // later pairs would read the wrong amplitudes.
      h += p.kind == Kind::k11 ? 4 : 1;
    }
}

// One entry for a one-orbital atom and ten for a four-orbital atom: three atoms with two of them
// four-orbital give 3 + 9 * 2 = 21.
int blocks_size(const int32_t* o, int n) { return n + 9 * dm_n1(o, n); }

// The first atom of a pair's coordinate group and the second.
int first(const Pair& p) { return p.kind == Kind::k11 ? p.j : p.a1; }
// Neither helper is meaningful for a k00 pair: a1 and a4 are -1 there and would index before the
// array. The gradient and Hessian forms return on k00 before they call them.
int second(const Pair& p) { return p.kind == Kind::k11 ? p.i : p.a4; }

void add(double* y, const double* x, int k) {
  for (int l = 0; l < k; ++l) y[l] += x[l];
}

// Row c of a 3 x 10 kernel block into the columns at col of the rows of a
// (+) and b (-) of a 3n x N matrix.
void place_rows(double* M, int N, const double* T, int col, int a, int b) {
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 10; ++k) {
      // The product is taken in 64 bits because 3n * N can pass the int range: 10000 four-orbital
      // atoms give N = 100000 and 3e9 elements.
      M[(3 * a + c) * int64_t{N} + col + k] += T[10 * c + k];
      M[(3 * b + c) * int64_t{N} + col + k] -= T[10 * c + k];
    }
}

// A 3-vector into column col of the rows of a (+) and b (-), row length m.
void place_column(double* M, int m, const double* t, int col, int a, int b) {
  for (int c = 0; c < 3; ++c) {
    // T and t are derivatives with respect to atom a. The pair sees only the difference of the two
    // positions, so moving b has the opposite effect, and the entries of a column summed over all
    // atoms cancel for each axis.
    M[(3 * a + c) * int64_t{m} + col] += t[c];
    M[(3 * b + c) * int64_t{m} + col] -= t[c];
  }
}

void place_gradient(double* G, const double* t, int a, int b) {
  for (int c = 0; c < 3; ++c) {
    G[3 * a + c] += t[c];
    G[3 * b + c] -= t[c];
  }
}

// For a function of Ra - Rb the second derivatives are S on both diagonal blocks and -S on the
// mixed one, since the sign of b enters twice on its own diagonal and once in the cross block. S
// holds the six distinct elements of a symmetric 3 x 3 matrix. The cross block is passed with the
// larger atom index first to fit the packed triangle.
void place_hessian(double* H, const double* S, int a, int b) {
  r3adds6ij(H, S, a, a, 1);
  r3adds6ij(H, S, b, b, 1);
  r3adds6ij(H, S, a > b ? a : b, a > b ? b : a, -1);
}

// The kernel results of a forward form into the blocks.
void place_blocks(double* D, const Pair& p, const double* d1, const double* d4, const double* dj, const double* di) {
  // The branch has to match the kernel that ran: a mixed pair fills d1 and d4 and leaves dj and di
  // unset, a k11 pair the reverse. k00 pairs must not arrive here, as they would be taken for k11.
  if (p.kind == Kind::k01) {
    D[p.o1] += d1[0];
    add(D + p.o4, d4, 10);
  } else {
    add(D + p.oj, dj, 10);
    add(D + p.oi, di, 10);
  }
}

}  // namespace

void dm_fDDb1(double* D, const double* x, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  // The blocks are cleared because every pair adds to them; an atom's block is a sum over all its
  // partners. With a single atom there are no pairs and the result is zero.
  for (int k = 0, N = blocks_size(o, n); k < N; ++k) D[k] = 0;
  walk(o, n, [&](const Pair& p) {
    double d1, d4[10], dj[10], di[10];
    if (p.kind == Kind::k00) {
      // With an amplitude of 0.5 both atoms gain 0.25. No position enters, so the coordinate forms
      // skip this kind.
      D[p.oi] += x[p.h] * x[p.h];
      D[p.oj] += x[p.h] * x[p.h];
      return;
    }
    if (p.kind == Kind::k01)
      dm_ddb01(&d1, d4, x + p.h, a.cs + 2 * p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_ddb11(dj, di, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, R + 3 * p.j, R + 3 * p.i);
    place_blocks(D, p, &d1, d4, dj, di);
  });
}

void dm_fDDb1x(double* Dx, const double* x, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  const int N = blocks_size(o, n);
  for (int64_t k = 0; k < 3 * int64_t{n} * N; ++k) Dx[k] = 0;
  walk(o, n, [&](const Pair& p) {
    double T[30], Tj[30], Ti[30];
    if (p.kind == Kind::k01) {
      dm_ddb01x(T, x + p.h, a.cs + 2 * p.k4, R + 3 * p.a1, R + 3 * p.a4);
      // Only the ten columns of the four-orbital atom receive coordinate derivatives. The entry of
      // the one-orbital atom, at o1, gets none from a mixed pair, and the coordinate forms
      // likewise pass W + o4 but not W + o1.
      place_rows(Dx, N, T, p.o4, p.a1, p.a4);
    } else if (p.kind == Kind::k11) {
      dm_ddb11x(Tj, Ti, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, R + 3 * p.j, R + 3 * p.i);
      place_rows(Dx, N, Tj, p.oj, p.j, p.i);
      place_rows(Dx, N, Ti, p.oi, p.j, p.i);
    }
  });
}

void dm_fDDb1g(double* G, const double* W, const double* x, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  walk(o, n, [&](const Pair& p) {
    double t[3];
    if (p.kind == Kind::k00) return;
    if (p.kind == Kind::k01)
      dm_ddb01g(W + p.o4, t, x + p.h, a.cs + 2 * p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_ddb11g(W + p.oj, W + p.oi, t, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, R + 3 * p.j,
                R + 3 * p.i);
    // G is not cleared, so the caller can collect several terms in it and must set it to zero
    // before the first.
    place_gradient(G, t, first(p), second(p));
  });
}

void dm_fDDb1h(double* H, const double* W, const double* x, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  walk(o, n, [&](const Pair& p) {
    double S[6];
    if (p.kind == Kind::k00) return;
    if (p.kind == Kind::k01)
      dm_ddb01h(W + p.o4, S, x + p.h, a.cs + 2 * p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_ddb11h(W + p.oj, W + p.oi, S, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, R + 3 * p.j,
                R + 3 * p.i);
    place_hessian(H, S, first(p), second(p));
  });
}

void dm_fxDDb1(double* Dv, const double* x, const double* v, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  for (int k = 0, N = blocks_size(o, n); k < N; ++k) Dv[k] = 0;
  walk(o, n, [&](const Pair& p) {
    double d1, d4[10], dj[10], di[10];
    if (p.kind == Kind::k00) {
      // Derivative of the square along v: amplitude 0.5 with v = 0.1 gives 2 * 0.5 * 0.1 = 0.1 for
      // both atoms. v is indexed exactly like x, so the kernels below also take the angle
      // components of v at the k positions.
      Dv[p.oi] += 2 * x[p.h] * v[p.h];
      Dv[p.oj] += 2 * x[p.h] * v[p.h];
      return;
    }
    if (p.kind == Kind::k01)
      dm_dxb01(&d1, d4, x + p.h, a.cs + 2 * p.k4, v + p.h, v + p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_dxb11(dj, di, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, v + p.h, v + p.kj, v + p.ki, v + p.h + 1,
               R + 3 * p.j, R + 3 * p.i);
    place_blocks(Dv, p, &d1, d4, dj, di);
  });
}

void dm_fxDDb1x(double* Dvx, const double* x, const double* v, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  const int N = blocks_size(o, n);
  for (int64_t k = 0; k < 3 * int64_t{n} * N; ++k) Dvx[k] = 0;
  walk(o, n, [&](const Pair& p) {
    double T[30], Tj[30], Ti[30];
    if (p.kind == Kind::k01) {
      dm_dxb01x(T, x + p.h, a.cs + 2 * p.k4, v + p.h, v + p.k4, R + 3 * p.a1, R + 3 * p.a4);
      place_rows(Dvx, N, T, p.o4, p.a1, p.a4);
    } else if (p.kind == Kind::k11) {
      dm_dxb11x(Tj, Ti, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, v + p.h, v + p.kj, v + p.ki,
                v + p.h + 1, R + 3 * p.j, R + 3 * p.i);
      place_rows(Dvx, N, Tj, p.oj, p.j, p.i);
      place_rows(Dvx, N, Ti, p.oi, p.j, p.i);
    }
  });
}

void dm_fxxDDb1(double* Duv, const double* x, const double* u, const double* v, const double* R, const int32_t* o,
                int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  for (int k = 0, N = blocks_size(o, n); k < N; ++k) Duv[k] = 0;
  walk(o, n, [&](const Pair& p) {
    double d1, d4[10], dj[10], di[10];
    if (p.kind == Kind::k00) {
      // The second derivative of a square is constant, so x does not appear: u = v = 1 gives 2.
      Duv[p.oi] += 2 * u[p.h] * v[p.h];
      Duv[p.oj] += 2 * u[p.h] * v[p.h];
      return;
    }
    if (p.kind == Kind::k01)
      dm_dxxb01(&d1, d4, x + p.h, a.cs + 2 * p.k4, u + p.h, u + p.k4, v + p.h, v + p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_dxxb11(dj, di, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, u + p.h, u + p.kj, u + p.ki,
                u + p.h + 1, v + p.h, v + p.kj, v + p.ki, v + p.h + 1, R + 3 * p.j, R + 3 * p.i);
    place_blocks(Duv, p, &d1, d4, dj, di);
  });
}

void dm_gDDb1(const double* W, double* g, const double* x, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  walk(o, n, [&](const Pair& p) {
    // The transpose of dm_fxDDb1: for any v, g . v must equal W . Dv, so a change to a term in one
    // form needs the matching change in the other. Here the amplitude feeds both atoms and
    // therefore collects both weights. Angle entries g[k] gather a term from every pair of their
    // atom.
    if (p.kind == Kind::k00)
      g[p.h] += 2 * x[p.h] * (W[p.oi] + W[p.oj]);
    else if (p.kind == Kind::k01)
      dm_dgb01(W + p.o1, W + p.o4, g + p.h, g + p.k4, x + p.h, a.cs + 2 * p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_dgb11(W + p.oj, W + p.oi, g + p.h, g + p.kj, g + p.ki, g + p.h + 1, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki,
               x + p.h + 1, R + 3 * p.j, R + 3 * p.i);
  });
}

void dm_gDDb1x(const double* W, double* Gx, const double* x, const double* R, const int32_t* o, int m, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  walk(o, n, [&](const Pair& p) {
    double tp[3], ta[3], taj[3], tai[3], tq[9];
    if (p.kind == Kind::k01) {
      dm_dgb01x(W + p.o4, tp, ta, x + p.h, a.cs + 2 * p.k4, R + 3 * p.a1, R + 3 * p.a4);
      // The row length m is the caller's and may exceed the length of x, in which case the extra
      // columns are left untouched. Gx is added to, not cleared.
      place_column(Gx, m, tp, p.h, p.a1, p.a4);
      place_column(Gx, m, ta, p.k4, p.a1, p.a4);
    } else if (p.kind == Kind::k11) {
      dm_dgb11x(W + p.oj, W + p.oi, tp, taj, tai, tq, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1,
                R + 3 * p.j, R + 3 * p.i);
      place_column(Gx, m, tp, p.h, p.j, p.i);
      place_column(Gx, m, taj, p.kj, p.j, p.i);
      place_column(Gx, m, tai, p.ki, p.j, p.i);
      for (int q = 0; q < 3; ++q) {
        // tq is stored with the coordinate as row and the w component as column, while
        // place_column wants one component over the three coordinates. For q = 1 this picks tq[1],
        // tq[4], tq[7] and adds them to column h + 2.
        const double t[3] = {tq[q], tq[3 + q], tq[6 + q]};
        place_column(Gx, m, t, p.h + 1 + q, p.j, p.i);
      }
    }
  });
}

void dm_gDDb1g(double* G, const double* W, const double* lambda, const double* x, const double* R, const int32_t* o,
               int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  // lambda follows the layout of x, so it is split into amplitude, angle and w parts with the same
  // indices.
  const double* l = lambda;
  walk(o, n, [&](const Pair& p) {
    double t[3];
    if (p.kind == Kind::k00) return;
    if (p.kind == Kind::k01)
      dm_dgb01g(W + p.o4, t, x + p.h, a.cs + 2 * p.k4, l + p.h, l + p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_dgb11g(W + p.oj, W + p.oi, t, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, l + p.h, l + p.kj,
                l + p.ki, l + p.h + 1, R + 3 * p.j, R + 3 * p.i);
    place_gradient(G, t, first(p), second(p));
  });
}

void dm_gDDb1h(double* H, const double* W, const double* lambda, const double* x, const double* R, const int32_t* o,
               int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  const double* l = lambda;
  walk(o, n, [&](const Pair& p) {
    double S[6];
    if (p.kind == Kind::k00) return;
    if (p.kind == Kind::k01)
      dm_dgb01h(W + p.o4, S, x + p.h, a.cs + 2 * p.k4, l + p.h, l + p.k4, R + 3 * p.a1, R + 3 * p.a4);
    else
      dm_dgb11h(W + p.oj, W + p.oi, S, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, l + p.h, l + p.kj,
                l + p.ki, l + p.h + 1, R + 3 * p.j, R + 3 * p.i);
    place_hessian(H, S, first(p), second(p));
  });
}

void dm_yDDb1(const double* W, double* g, const double* x, const double* v, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  walk(o, n, [&](const Pair& p) {
    // The Hessian of x * x * (Wi + Wj) is the constant 2 (Wi + Wj), so this term depends on v and
    // not on x.
    if (p.kind == Kind::k00)
      g[p.h] += 2 * v[p.h] * (W[p.oi] + W[p.oj]);
    else if (p.kind == Kind::k01)
      dm_dyb01(W + p.o1, W + p.o4, g + p.h, g + p.k4, x + p.h, a.cs + 2 * p.k4, v + p.h, v + p.k4, R + 3 * p.a1,
               R + 3 * p.a4);
    else
      dm_dyb11(W + p.oj, W + p.oi, g + p.h, g + p.kj, g + p.ki, g + p.h + 1, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki,
               x + p.h + 1, v + p.h, v + p.kj, v + p.ki, v + p.h + 1, R + 3 * p.j, R + 3 * p.i);
  });
}

void dm_yDDb1x(const double* W, double* Gx, const double* x, const double* v, const double* R, const int32_t* o, int m,
               int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  walk(o, n, [&](const Pair& p) {
    double tp[3], ta[3], taj[3], tai[3], tq[9];
    if (p.kind == Kind::k01) {
      dm_dyb01x(W + p.o4, tp, ta, x + p.h, a.cs + 2 * p.k4, v + p.h, v + p.k4, R + 3 * p.a1, R + 3 * p.a4);
      place_column(Gx, m, tp, p.h, p.a1, p.a4);
      place_column(Gx, m, ta, p.k4, p.a1, p.a4);
    } else if (p.kind == Kind::k11) {
      dm_dyb11x(W + p.oj, W + p.oi, tp, taj, tai, tq, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki, x + p.h + 1, v + p.h,
                v + p.kj, v + p.ki, v + p.h + 1, R + 3 * p.j, R + 3 * p.i);
      place_column(Gx, m, tp, p.h, p.j, p.i);
      place_column(Gx, m, taj, p.kj, p.j, p.i);
      place_column(Gx, m, tai, p.ki, p.j, p.i);
      for (int q = 0; q < 3; ++q) {
        // Same transposition as in dm_gDDb1x: one w component gathered over the three coordinate
        // rows.
        const double t[3] = {tq[q], tq[3 + q], tq[6 + q]};
        place_column(Gx, m, t, p.h + 1 + q, p.j, p.i);
      }
    }
  });
}

void dm_yxDDb1(const double* W, double* g, const double* x, const double* u, const double* v, const double* R,
               const int32_t* o, int n) {
  if (n <= 0) return;
  const Angles a(x, dm_n1(o, n));
  walk(o, n, [&](const Pair& p) {
    // A k00 pair has no branch here because the third derivative of a squared amplitude is zero.
    if (p.kind == Kind::k01)
      dm_dyxb01(W + p.o1, W + p.o4, g + p.h, g + p.k4, x + p.h, a.cs + 2 * p.k4, u + p.h, u + p.k4, v + p.h, v + p.k4,
                R + 3 * p.a1, R + 3 * p.a4);
    else if (p.kind == Kind::k11)
      dm_dyxb11(W + p.oj, W + p.oi, g + p.h, g + p.kj, g + p.ki, g + p.h + 1, x + p.h, a.cs + 2 * p.kj, a.cs + 2 * p.ki,
                x + p.h + 1, u + p.h, u + p.kj, u + p.ki, u + p.h + 1, v + p.h, v + p.kj, v + p.ki, v + p.h + 1,
                R + 3 * p.j, R + 3 * p.i);
  });
}

namespace {

// A power of two, so the step and the factor 1 / (2 * kStep) = 2048 used in the checks are exact
// in binary. The two must be changed together.
constexpr double kStep = 1.0 / 4096;

// Prints "%3d: max=" (or " max=" for q < 0) and the analytic, numerical and
// difference rows.
void report(int q, const double* an, const double* num, int len) {
  std::vector<double> d(len);
  double worst = 0;
  for (int k = 0; k < len; ++k) {
    d[k] = an[k] - num[k];
    worst = std::fmax(worst, std::fabs(d[k]));
  }
  if (q >= 0)
    std::printf("%3d: max=%5.0e\n", q + 1, worst);
  else
    std::printf(" max=%5.0e\n", worst);
  prmat(an, 1, len, 0);
  prmat(num, 1, len, 0);
  prmat(d.data(), 1, len, 0);
}

}  // namespace

void dm_fDDb1x_test(const double* x, double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const int N = blocks_size(o, n);
  std::vector<double> Dx(3 * size_t(n) * N), Dp(N), Dm(N), num(N);
  dm_fDDb1x(Dx.data(), x, R, o, n);
  for (int q = 0; q < 3 * n; ++q) {
    // The coordinate is restored from this saved value; adding and subtracting the step could
    // leave a rounding error in the caller's R.
    const double r = R[q];
    R[q] = r + kStep;
    dm_fDDb1(Dp.data(), x, R, o, n);
    R[q] = r - kStep;
    dm_fDDb1(Dm.data(), x, R, o, n);
    R[q] = r;
    for (int k = 0; k < N; ++k) num[k] = (Dp[k] - Dm[k]) * 2048;
    report(q, Dx.data() + size_t(q) * N, num.data(), N);
  }
}

void dm_gDDb1x_test(const double* x, double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const int N = blocks_size(o, n), nt = dm_nt(n, dm_n1(o, n), 0);
  std::vector<double> W(N), Gx(3 * size_t(n) * nt, 0.0), gp(nt), gm(nt), num(nt);
  // W is computed once at the undisplaced positions and kept for both sides of the difference.
  // Recomputing it at the shifted R would add the derivative of W, which dm_gDDb1x does not
  // contain.
  dm_fDDb1(W.data(), x, R, o, n);
  dm_gDDb1x(W.data(), Gx.data(), x, R, o, nt, n);
  for (int q = 0; q < 3 * n; ++q) {
    const double r = R[q];
    // dm_gDDb1 adds to its output, so both buffers must be cleared again for each coordinate.
    std::fill(gp.begin(), gp.end(), 0.0);
    std::fill(gm.begin(), gm.end(), 0.0);
    R[q] = r + kStep;
    dm_gDDb1(W.data(), gp.data(), x, R, o, n);
    R[q] = r - kStep;
    dm_gDDb1(W.data(), gm.data(), x, R, o, n);
    R[q] = r;
    for (int k = 0; k < nt; ++k) num[k] = (gp[k] - gm[k]) * 2048;
    report(q, Gx.data() + size_t(q) * nt, num.data(), nt);
  }
}

void dm_yxDDb1_test(const double* x, const double* u, const double* v, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const int N = blocks_size(o, n), len = dm_nt(n, dm_n1(o, n), 0) + N;
  // x, u and v must each have len entries, as x is copied and v is read in full length. The forms
  // do not touch the last N entries, which stay zero in both the analytic and the numerical row.
  std::vector<double> W(N), an(len, 0.0), gp(len, 0.0), gm(len, 0.0), num(len), xp(x, x + len), xm(x, x + len);
  dm_fDDb1(W.data(), x, R, o, n);
  dm_yxDDb1(W.data(), an.data(), x, u, v, R, o, n);
  for (int k = 0; k < len; ++k) {
    xp[k] += kStep * v[k];
    xm[k] -= kStep * v[k];
  }
  // Differencing the Hessian applied to u between x + kStep v and x - kStep v gives the third
  // derivative contracted with u and v, which is what dm_yxDDb1 returns. W stays that of the
  // unshifted x.
  dm_yDDb1(W.data(), gp.data(), xp.data(), u, R, o, n);
  dm_yDDb1(W.data(), gm.data(), xm.data(), u, R, o, n);
  for (int k = 0; k < len; ++k) num[k] = (gp[k] - gm[k]) * 2048;
  report(-1, an.data(), num.data(), len);
}

void dm_yxDDb1_test1(const double* x, const double* u, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  const int len = dm_nt(n, dm_n1(o, n), 0) + blocks_size(o, n);
  std::vector<double> v(len, 0.0);
  for (int q = 0; q < len; ++q) {
    // Resetting the entry after the call keeps v a unit vector, so each printed block isolates one
    // component of x.
    v[q] = 1;
    std::printf(" %3d:\n", q + 1);
    dm_yxDDb1_test(x, u, v.data(), R, o, n);
    v[q] = 0;
  }
}

}  // namespace qv
