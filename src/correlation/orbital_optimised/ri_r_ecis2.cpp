// Density-fitted CIS with second-order corrections (ri_r_ecis2.hpp). The
// fitted integrals over orbital blocks, (ia|jb), (ac|jb) and (ia|jk), are
// formed once per kernel call as sums over the fit index of (ia|m) A with
// (jb|m): the bench serves small systems, and the blocks are at most
// No Nv^3 doubles. The doubles themselves are formed one occupied pair at
// a time and never stored.
// Tests: tests/correlation/orbital_optimised/fitted_bench_test.cpp (the
// reference element against the fitted MP2 energy, the singles block of a
// reference column), tests/decks/correlation/ao_bench_ri_cis2_water.
#include "correlation/orbital_optimised/ri_r_ecis2.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/orbital_optimised/ri_r_ehf.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

// The orbital-block quantities of one kernel call: diagonal energies, the
// occupied-virtual Fock block and the fitted integrals.
struct Blocks {
  I o = 0, v = 0;
  // Start of the one arena block that all the pointers below lie in. There is no destructor and
  // copies share the memory, so the caller of make_blocks frees it, once.
  double* block = nullptr;
  double *eo, *ev, *Fov, *ovov, *vvov, *ovoo;
  // A dense matrix over occupied-virtual pairs, row i v + a and column j v + b: for o = 2, v = 3
  // the element i = 1, a = 2, j = 0, b = 1 is at 5 * 6 + 1 = 31.
  double ovov_at(I i, I a, I j, I b) const { return ovov[(i * v + a) * o * v + j * v + b]; }
  double vvov_at(I a, I c, I j, I b) const { return vvov[(a * v + c) * o * v + j * v + b]; }
  double ovoo_at(I i, I a, I j, I k) const { return ovoo[(i * v + a) * o * o + j * o + k]; }
};

// (rs|m) for orbitals r of X (nr) and s of Y (ns): out[(r ns + s) M + m].
void three_index(double* out, const double* X, I nr, const double* Y, I ns, const double* R, I M, I N, double* P) {
  // Works in two steps: P holds (rq|m) for one r and is reused for every s, which takes about nr
  // N^2 M + nr ns N M operations in place of nr ns N^2 M.
  for (I r = 0; r < nr; ++r) {
    for (I k = 0; k < N * M; ++k) P[k] = 0.0;
    for (I l = 0; l < N; ++l) {
      const double c = X[r * N + l];
      if (c == 0.0) continue;
      for (I k = 0; k < N * M; ++k) P[k] += c * R[l * N * M + k];
    }
    for (I s = 0; s < ns; ++s) {
      double* to = out + (r * ns + s) * M;
      for (I m = 0; m < M; ++m) to[m] = 0.0;
      for (I q = 0; q < N; ++q) {
        const double c = Y[s * N + q];
        for (I m = 0; m < M; ++m) to[m] += c * P[q * M + m];
      }
    }
  }
}

// G[P][Q] = sum_m (P|m) A (m'|Q) over nP and nQ pairs.
void fitted(double* G, const double* BP, I nP, const double* BQ, I nQ, const double* A, I M, double* row) {
  for (I p = 0; p < nP; ++p) {
    // The product with A is made once per p, so each q then costs only a dot product of length M.
    for (I m = 0; m < M; ++m) {
      double s = 0.0;
      for (I k = 0; k < M; ++k) s += BP[p * M + k] * A[k * M + m];
      row[m] = s;
    }
    for (I q = 0; q < nQ; ++q) {
      double s = 0.0;
      for (I m = 0; m < M; ++m) s += row[m] * BQ[q * M + m];
      G[p * nQ + q] = s;
    }
  }
}

Blocks make_blocks(const double* Co, const double* Cv, const double* F, const double* R, const double* A, I M, I N,
                   I o, I v) {
  Blocks b;
  b.o = o;
  b.v = v;
  const I ov = o * v;
  // The sum must cover every take below, which checks no bounds, so a new array needs its term
  // here too.
  b.block = arena_alloc<double>(o + v + ov + ov * ov + v * v * ov + ov * o * o + M * (ov + v * v + o * o) + N * M +
                                M + 2 * N);
  double* p = b.block;
  auto take = [&p](I n) {
    double* q = p;
    p += n;
    return q;
  };
  b.eo = take(o);
  b.ev = take(v);
  b.Fov = take(ov);
  b.ovov = take(ov * ov);
  b.vvov = take(v * v * ov);
  b.ovoo = take(ov * o * o);
  double* Bov = take(M * ov);
  double* Bvv = take(M * v * v);
  double* Boo = take(M * o * o);
  double* P = take(N * M);
  double* row = take(M);
  double* Fc = take(2 * N);
  // Diagonal energies and the occupied-virtual Fock block.
  const auto fock = [&](const double* cr, const double* cs) {
    for (I q = 0; q < N; ++q) {
      double s = 0.0;
      for (I t = 0; t < N; ++t) s += cr[t] * F[t * N + q];
      Fc[q] = s;
    }
    double s = 0.0;
    for (I q = 0; q < N; ++q) s += Fc[q] * cs[q];
    return s;
  };
  for (I i = 0; i < o; ++i) b.eo[i] = fock(Co + i * N, Co + i * N);
  for (I a = 0; a < v; ++a) b.ev[a] = fock(Cv + a * N, Cv + a * N);
  // Kept because this block vanishes only for orbitals that make the fitted Fock matrix block
  // diagonal, which is not assumed.
  for (I i = 0; i < o; ++i)
    for (I a = 0; a < v; ++a) b.Fov[i * v + a] = fock(Co + i * N, Cv + a * N);
  three_index(Bov, Co, o, Cv, v, R, M, N, P);
  three_index(Bvv, Cv, v, Cv, v, R, M, N, P);
  three_index(Boo, Co, o, Co, o, R, M, N, P);
  fitted(b.ovov, Bov, ov, Bov, ov, A, M, row);
  fitted(b.vvov, Bvv, v * v, Bov, ov, A, M, row);
  fitted(b.ovoo, Bov, ov, Boo, o * o, A, M, row);
  return b;
}

}  // namespace

// Builds the doubles generated by *x0 and x for one occupied pair, then projects them at once on
// the reference and the singles, so D and T need only v^2 doubles each. Every ordered pair (i, j)
// is visited, so the updates of y are one-sided: the mirrored term comes from the pair (j, i). The
// caller zeroes the outputs, and y must not overlap x, which later pairs still read.
void rin_H1X2T1(double* y0, double* y, const double* x0, const double* x, const double* Co, const double* Cv,
                const double* F, const double* R, const double* A, int M, int N, int No, int Nv) {
  const I o = No, v = Nv;
  Blocks b = make_blocks(Co, Cv, F, R, A, M, N, o, v);
  double* D = arena_alloc<double>(2 * v * v);
  double* T = D + v * v;
  for (I i = 0; i < o; ++i)
    for (I j = 0; j < o; ++j) {
      for (I a = 0; a < v; ++a)
        for (I c = 0; c < v; ++c) {
          double s = *x0 * b.ovov_at(i, a, j, c) + b.Fov[i * v + a] * x[j * v + c] + b.Fov[j * v + c] * x[i * v + a];
          for (I e = 0; e < v; ++e) s += x[i * v + e] * b.vvov_at(a, e, j, c) + x[j * v + e] * b.vvov_at(c, e, i, a);
          for (I k = 0; k < o; ++k) s -= b.ovoo_at(i, a, j, k) * x[k * v + c] + b.ovoo_at(j, c, i, k) * x[k * v + a];
          // The denominator must not be zero; it is negative when the occupied energies lie below
          // the virtual ones. With o = v = 1, (ia|ia) = 0.2, energies -0.5 and 0.5, *x0 = 1 and x
          // = 0, D = 0.2 / -2 = -0.1, T = -0.1 and *y0 gains -0.02.
          D[a * v + c] = s / (b.eo[i] + b.eo[j] - b.ev[a] - b.ev[c]);
        }
      for (I a = 0; a < v; ++a)
        for (I c = 0; c < v; ++c) T[a * v + c] = 2.0 * D[a * v + c] - D[c * v + a];
      for (I a = 0; a < v; ++a)
        for (I bb = 0; bb < v; ++bb) {
          const double t = T[a * v + bb];
          *y0 += t * b.ovov_at(i, a, j, bb);
          y[j * v + bb] += t * b.Fov[i * v + a];
          // (ia|bc) = (bc|ia).
          for (I c = 0; c < v; ++c) y[j * v + c] += t * b.vvov_at(bb, c, i, a);
          for (I k = 0; k < o; ++k) y[k * v + bb] -= t * b.ovoo_at(i, a, j, k);
        }
    }
  arena_free(D);
  arena_free(b.block);
}

void rin_H1T12(double* y, const double* x, const double* Co, const double* Cv, const double* F, const double* R,
               const double* A, int M, int N, int No, int Nv) {
  const I o = No, v = Nv;
  Blocks b = make_blocks(Co, Cv, F, R, A, M, N, o, v);
  double* P = arena_alloc<double>(o * o + v * v + o * v);
  double* Q = P + o * o;
  double* U = Q + v * v;
  const auto delta = [&](I i, I j, I a, I c) { return b.eo[i] + b.eo[j] - b.ev[a] - b.ev[c]; };
  for (I i = 0; i < o; ++i)
    for (I k = 0; k < o; ++k) {
      // The denominator carries i but not k, so P[i][k] and P[k][i] can differ when e_i and e_k
      // do; ri_r_ECIS2 later averages the finished matrix with its transpose.
      double s = 0.0;
      for (I j = 0; j < o; ++j)
        for (I a = 0; a < v; ++a)
          for (I c = 0; c < v; ++c)
            s += (2.0 * b.ovov_at(j, a, i, c) - b.ovov_at(j, c, i, a)) * b.ovov_at(j, a, k, c) / delta(i, j, a, c);
      P[i * o + k] = s;
    }
  for (I a = 0; a < v; ++a)
    for (I c = 0; c < v; ++c) {
      double s = 0.0;
      for (I i = 0; i < o; ++i)
        for (I j = 0; j < o; ++j)
          for (I e = 0; e < v; ++e)
            s += (2.0 * b.ovov_at(i, a, j, e) - b.ovov_at(i, e, j, a)) * b.ovov_at(i, e, j, c) / delta(i, j, a, e);
      Q[a * v + c] = s;
    }
  // For k = i the sum in P is the one rin_H1X2T1 adds to *y0 for *x0 = 1 without singles, so the
  // trace gives the second-order energy with no loop of its own.
  double E2 = 0.0;
  for (I i = 0; i < o; ++i) E2 += P[i * o + i];
  for (I i = 0; i < o; ++i)
    for (I a = 0; a < v; ++a) {
      double s = E2 * x[i * v + a];
      for (I k = 0; k < o; ++k) s -= P[i * o + k] * x[k * v + a];
      for (I c = 0; c < v; ++c) s -= Q[a * v + c] * x[i * v + c];
      y[i * v + a] += s;
    }
  // U must be complete before the next loop, where each element of y sums over all of it. The
  // split needs two passes of (o v)^2 terms instead of one of (o v)^3.
  for (I i = 0; i < o; ++i)
    for (I a = 0; a < v; ++a) {
      double s = 0.0;
      for (I k = 0; k < o; ++k)
        for (I c = 0; c < v; ++c) s += x[k * v + c] * (2.0 * b.ovov_at(i, a, k, c) - b.ovov_at(i, c, k, a));
      U[i * v + a] = s;
    }
  for (I j = 0; j < o; ++j)
    for (I c = 0; c < v; ++c) {
      double s = 0.0;
      for (I i = 0; i < o; ++i)
        for (I a = 0; a < v; ++a)
          s += (2.0 * b.ovov_at(i, a, j, c) - b.ovov_at(i, c, j, a)) * U[i * v + a] / delta(i, j, a, c);
      y[j * v + c] += s;
    }
  arena_free(P);
  arena_free(b.block);
}

void ri_r_ECIS2(const char* Hnn, const char* Rmnn, const char* Amm, const char* C, double* /*E*/, int M, int N, int Nc,
                int No, int /*flag*/) {
  constexpr double kHalfRoot = 0.7071067811865476, kRoot = 1.4142135623730951;
  // s counts the reference at place 0 and the o v singles after it: N = 7, Nc = 1, No = 4 gives v
  // = 2 and s = 9.
  const I n = N, N2 = n * n, m = M, o = No, v = I{N} - Nc - No, s = o * v + 1;
  double* block = arena_alloc<double>(2 * s * s + packed_size(s) + 3 * s + 3 * N2 + m * N2 + m * m);
  double* Hs = block;
  double* U = Hs + s * s;
  double* packed = U + s * s;
  double* e = packed + packed_size(s);
  double* x = e + s;
  double* y = x + s;
  double* Cm = y + s;
  double* F = Cm + N2;
  double* H = F + N2;
  double* R = H + N2;
  double* A = R + m * N2;
  read_doubles(C, 0, Cm, N2);
  read_doubles(Hnn, 0, H, N2);
  read_doubles(Rmnn, 0, R, m * N2);
  read_doubles(Amm, 0, A, m * m);
  // The core orbitals count as occupied in the Fock matrix, but Co starts behind them, so they are
  // never excited.
  rin_Fnn(F, H, Cm, R, A, M, N, Nc + No);
  const double* Co = Cm + I{Nc} * n;
  const double* Cv = Co + o * n;
  for (I col = 0; col < s; ++col) {
    for (I k = 0; k < s; ++k) x[k] = y[k] = 0.0;
    x[col] = 1.0;
    // The reference at place 0 stays unscaled. Between singles the two factors cancel. Between
    // reference and singles they make the two off-diagonal elements equal, because a unit single
    // reaches *y0 through both orders of (i, j), twice what the reference gives to one element of
    // y.
    for (I k = 1; k < s; ++k) x[k] *= kHalfRoot;
    // The three calls add into the same y, so their order is free, but the zeroing must come
    // before and the scaling after. In column 0 the singles are zero and only rin_H1X2T1
    // contributes, leaving the second-order energy in y[0].
    rin_H1T1(y + 1, x + 1, Co, Cv, F, R, A, M, N, No, int(v));
    rin_H1X2T1(y, y + 1, x, x + 1, Co, Cv, F, R, A, M, N, No, int(v));
    rin_H1T12(y + 1, x + 1, Co, Cv, F, R, A, M, N, No, int(v));
    for (I k = 1; k < s; ++k) y[k] *= kRoot;
    for (I k = 0; k < s; ++k) Hs[col * s + k] = y[k];
    std::printf(".");
    std::fflush(stdout);
  }
  std::printf("\n");
  // Has to come before the packing, which keeps one triangle: without the average the result would
  // depend on which triangle is kept.
  tposm(Hs, Hs, int(s), 0.5, 0.5);
  submat(packed, Hs, int(s), int(s), kStorePacked, 0, 0, int(s), int(s), 0);
  jacdiag(packed, U, e, int(s), 0);
  std::printf("E:\n");
  prmat(e, 1, -int(s), 8);
  std::printf("C:\n");
  prmat(U, int(s), -int(s), 8);
  std::fflush(stdout);
  arena_free(block);
}

}  // namespace qv
