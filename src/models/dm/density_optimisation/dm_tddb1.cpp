// The DDb1 update maps. The angle maps solve each four-orbital atom's
// rotation condition from its pair sums, the solvers working on the doubled
// (rotation) angle; the pair map removes each pair's own contribution from
// its two atoms' blocks and fits the pair to what remains, every pair seeing
// the blocks of the variables as they were at the start of the sweep.
// Tested by tests/models/dm/ddb1_update_maps_test.cpp.
#include "models/dm/density_optimisation/dm_tddb1.hpp"

#include <cmath>
#include <cstring>

#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/density_optimisation/dm_caddb1.hpp"
#include "models/dm/density_optimisation/dm_ddb01.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_f2ddb1.hpp"
#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_fddba1.hpp"
#include "models/dm/density_optimisation/dm_tdb11.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_qcdd11.hpp"
#include "models/dm/electronic/dm_qwdd11.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// One value per one-orbital atom and ten, the packed lower triangle of a 4x4 block, per
// four-orbital atom: o = {1, 0, 1} gives 3 + 9 * 2 = 21.
int blocks_size(const int32_t* o, int n) { return n + 9 * dm_n1(o, n); }

// The pair sums of a pair section from the arena, released on return.
struct Sums {
  // Twice the block layout: an atom whose block starts at off has its sums at 2 off, and a
  // four-orbital atom holds two packed triangles there, the second at + 10.
  double* S;
  Sums(const double* pairs, const double* R, const int32_t* o, int n) {
    const int size = 2 * blocks_size(o, n);
    S = arena_alloc<double>(size + 1);
    std::memset(S, 0, sizeof(double) * size);
    dm_caDDb1(S, pairs, R, o, n);
  }
  ~Sums() { arena_free(S); }
  // The destructor frees S, so a copy would free it a second time.
  Sums(const Sums&) = delete;
  Sums& operator=(const Sums&) = delete;
};

}  // namespace

// Only four-orbital atoms are solved, so h and the tail of wa run on the compact index j while S
// and B run on off. For o = {1, 0, 1} the third atom has off = 11, sums at 22 and j = 1. wa[k] is
// a divisor and must not be zero for these atoms.
void dm_acDDb1(double* h, const double* B, const double* S, const double* wa, const int32_t* o, int n, double angle) {
  for (int k = 0, off = 0, j = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    if (!o[k]) continue;
    const double* Sk = S + 2 * off;
    double M[10];
    // M is a copy because the block term below is added to it and S is const.
    for (int e = 0; e < 10; ++e) M[e] = Sk[e];
    if (B) {
      // + (I - B)^2 = B B - 2 B + I.
      double BB[10];
      dm_mm4ss0(BB, B + off);
      for (int e = 0; e < 10; ++e) M[e] += BB[e] - 2 * B[off + e];
      // The diagonal of a packed lower triangle, where i (i + 3) / 2 gives 0, 2, 5, 9.
      for (int e : {0, 2, 5, 9}) M[e] += 1;
    }
    double theta = 2 * angle;
    if (dm_acdd11(&theta, M, Sk + 10, 2 * angle, wa[n + j] / wa[k]) != 0) stopf("a(%d) = %10.8lf\n", k + 1, theta / 2);
    h[j++] = theta / 2;
  }
}

// Unlike dm_acDDb1, h is also an input: each stored angle starts its own solve and is then
// overwritten, so h must be filled on entry. B receives a block for every atom, including the
// one-orbital ones.
void dm_adDDb1(double* h, double* B, const double* S, const double* q, const double* wa, const int32_t* o,
               double angle, double u, double tol, int n, int maxit) {
  for (int k = 0, off = 0, j = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    const double* Sk = S + 2 * off;
    if (!o[k]) {
      // Solved as the deviation from 1, for both charge and block; the 1 is put back afterwards.
      dm_qwdd00(B + off, Sk, q[k] - 1, 2 * u * wa[k], k);
      B[off] += 1;
      continue;
    }
    double theta = 2 * h[j];
    if (dm_aqcdd11(&theta, B + off, Sk, Sk + 10, maxit, q[k], 2 * angle, wa[n + j] / wa[k], u * wa[k], tol) != 0)
      stopf("a(%d) = %10.8lf\n", k + 1, theta / 2);
    h[j++] = theta / 2;
  }
}

void dm_taDDb1(double* h, const double* B, const double* pairs, const double* R, const double* wa, const int32_t* o,
               double angle, int n, int flags) {
  const Sums s(pairs, R, o, n);
  // With flags 0 the blocks are not read, so B may then be null.
  dm_acDDb1(h, flags != 0 ? B : nullptr, s.S, wa, o, n, angle);
}

void dm_tdDDb1(double* h, double* B, const double* pairs, const double* q, const double* R, const double* wa,
               double angle, double u, const int32_t* o, int n) {
  const Sums s(pairs, R, o, n);
  dm_adDDb1(h, B, s.S, q, wa, o, angle, u, 0x1p-32, n, 16);
}

// D must already contain the contributions of the incoming pairs, since each is recomputed from
// its old values and subtracted. D stays fixed and a pair reads no pair values but its own, so
// overwriting in place does not make the result depend on the visiting order.
void dm_tDDb1(const double* D, double* pairs, const double* th, const double* bd, const double* R, const double* wa,
              const double* wb, const double* par, const int32_t* o, int n) {
  const int n1 = dm_n1(o, n);
  double* cs = arena_alloc<double>(2 * n1 + 2);
  dm_csa(cs, th, n1);
  int h = 0, l = 0, p = 0, pair = 0;
  // The offsets of atom i start past atom 0. Each pair type advances h, l and p differently: for o
  // = {1, 0, 1} the pairs (1,0), (2,0), (2,1) start at h = 0, 1, 5, l = 0, 1, 3 and p = 0, 1, 4.
  for (int i = 1, oi = o[0] ? 10 : 1, ki = o[0] ? 1 : 0; i < n; oi += o[i] ? 10 : 1, ki += o[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, kj = 0; j < i; oj += o[j] ? 10 : 1, kj += o[j] ? 1 : 0, ++j, ++pair) {
      double* x = pairs + h;
      const double *Rj = R + 3 * j, *Ri = R + 3 * i;
      if (o[i] && o[j]) {
        double dj[10], di[10], Dj[10], Di[10];
        // The old values in x must be used here, before dm_tdb11 writes the new ones over them.
        // Atom j comes first in both calls, which fixes the bond direction and pairs wa[j] with
        // Dj.
        dm_ddb11(dj, di, x, cs + 2 * kj, cs + 2 * ki, x + 1, Rj, Ri);
        for (int e = 0; e < 10; ++e) Dj[e] = D[oj + e] - dj[e], Di[e] = D[oi + e] - di[e];
        dm_tdb11(x, Dj, Di, cs + 2 * kj, cs + 2 * ki, Rj, bd[l], bd[l + 1], wb[p], wb[p + 1], wb[p + 2], wa[j], wa[i],
                 par[0], Ri, par[1], par[2], pair);
        h += 4, l += 2, p += 3;
        continue;
      }
      if (o[i] || o[j]) {
        // The one-orbital atom goes first whichever of i and j it is, so block, position and
        // weight must all be picked by the same test.
        const bool four_i = o[i] != 0;
        const int a1 = four_i ? j : i, a4 = four_i ? i : j, o1 = four_i ? oj : oi, o4 = four_i ? oi : oj;
        const double* c4 = cs + 2 * (four_i ? ki : kj);
        double q1, B[10], D4[10];
        dm_ddb01(&q1, B, x, c4, R + 3 * a1, R + 3 * a4);
        for (int e = 0; e < 10; ++e) D4[e] = D[o4 + e] - B[e];
        dm_tdb01(x, D[o1] - q1, D4, c4, R + 3 * a1, R + 3 * a4, bd[l], wb[p], wa[a1], wa[a4], par[0]);
      } else {
        // Such a pair adds its squared amplitude to both atoms: x = 0.5 with D[oj] = 0.75 leaves
        // 0.5 on atom j.
        const double s = x[0] * x[0];
        dm_tdb00(x, D[oj] - s, D[oi] - s, bd[l], wb[p], wa[j], wa[i], par[0]);
      }
      h += 1, l += 1, p += 1;
    }
  arena_free(cs);
}

void dm_tbDDb1(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
               const double* par, const int32_t* o, int n, int flags) {
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, 0), N = blocks_size(o, n);
  double* D = arena_alloc<double>(N);
  // The blocks are finished, correction from x + nt included, before any pair changes; the angles
  // at the front of x are only read.
  dm_fDDb1(D, x, R, o, n);
  dm_fD0b1(D, x + nt, q, o, n, flags);
  dm_tDDb1(D, x + n1, x, bd, R, wa, wb, par, o, n);
  arena_free(D);
}

void dm_sDDb1(double* pairs, const double* ref, const double* R, const int32_t* o, int n) {
  int h = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // Only the amplitude loses its sign; the pi vector behind it is left alone unless ref is
      // given, which must share the layout of pairs.
      pairs[h] = std::fabs(pairs[h]);
      if (o[i] && o[j]) {
        if (ref) dm_zdb11(pairs + h + 1, ref + h + 1, R + 3 * j, R + 3 * i);
        h += 4;
      } else {
        h += 1;
      }
    }
}

void dm_t0DDb1(double* x, const double* bd, const double* R, const int32_t* o, int n, int variant) {
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, variant), N = blocks_size(o, n);
  // One allocation holds the blocks and, behind them, the new variables, so a single free releases
  // both.
  double* D = arena_alloc<double>(N + nt);
  double* xn = D + N;
  (variant ? dm_fDDba1 : dm_fDDb1)(D, x, R, o, n);
  // The refinement reads x while writing xn; starting xn as a copy keeps the old value of whatever
  // it does not write.
  std::memcpy(xn, x, sizeof(double) * nt);
  (variant ? dm_t1DDba1 : dm_t1DDb1)(D, xn, x, bd, R, o, n);
  std::memcpy(x, xn, sizeof(double) * nt);
  arena_free(D);
}

}  // namespace qv
