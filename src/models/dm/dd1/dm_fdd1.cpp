// One-centre density blocks: the pair walk of the derived blocks with the
// pair density blocks placed where dm_cadd1 and dm_ddc1 would put them, and
// the per-atom block function with its implicit-function derivatives
// (dm_Xdd11, dm_zdd11, dm_zzdd11). Tested by tests/models/dm/density_blocks_test.cpp.
#include "models/dm/dd1/dm_fdd1.hpp"

#include <cmath>
#include <utility>

#include "models/dm/dd1/dm_dd01.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/electronic/dm_qwdd11.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

// One pair: atoms i > j, block offsets, angle indices, pair offset, axis.
struct Pair {
  // i and j are atom numbers, oi and oj the starts of their blocks in a block vector, mi and mj
  // their positions among the atoms with a nonzero code, p the start of the pair's values in d,
  // and axis the index of its 3-vector in axes. An angle index has a meaning only when the
  // matching flag below is set.
  int i, j, oi, oj, mi, mj, p, axis;
  bool fi, fj;
};

// Calls f once for each pair, with i in the outer loop, and carries the offsets along as running
// sums. For codes 1, 0, 1 the pairs (1,0), (2,0), (2,1) get p = 0, 1, 5 and oi = 10, 11, 11, and
// there are 6 pair values in total. The routines below share this order, so d, axes and the angles
// have to be laid out in it.
template <class F>
void walk(const int32_t* codes, int n, F&& f) {
  // Also keeps codes[0] from being read when n is 0.
  if (n < 2) return;
  int p = 0, axis = 0;
  // i starts at 1, so its offsets start with the size of atom 0. The increments add the size of
  // the atom just finished before i moves on, so ++i has to stay last.
  for (int i = 1, oi = codes[0] ? 10 : 1, mi = codes[0] ? 1 : 0; i < n;
       oi += codes[i] ? 10 : 1, mi += codes[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, mj = 0; j < i; oj += codes[j] ? 10 : 1, mj += codes[j] ? 1 : 0, ++j) {
      const Pair q{i, j, oi, oj, mi, mj, p, axis, codes[i] != 0, codes[j] != 0};
      f(q);
      if (q.fi && q.fj) {
        // Two ten-entry blocks share four pair values and one axis; any other pair has a single
        // value and uses no axis.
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

int block_size(const int32_t* codes, int n) { return dm_dd1_sizes(codes, n).h; }

}  // namespace

void dm_fdd1(double* C, const double* d, const double* ang, const double* axes, const double* xyz, const int32_t* codes,
             int n) {
  const int h = block_size(codes, n);
  // The pairs add into C, so it has to start from zero; a lone atom keeps a zero block.
  for (int k = 0; k < h; ++k) C[k] = 0;
  walk(codes, n, [&](const Pair& q) {
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    double one, Ba[10], Bb[10];
    if (q.fi && q.fj) {
      // Atom j goes first and atom i second in the outputs, angles and positions alike, so Ba
      // belongs to j and Bb to i. Swapping only one of these groups would mix the two atoms.
      dm_dd11(Ba, Bb, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj, Ri);
      add10(C + q.oj, Ba, 1);
      add10(C + q.oi, Bb, 1);
    } else if (q.fj) {
      // dm_dd01 takes the one-orbital atom first. Here that is i, hence Ri, Rj; the mirrored case
      // below passes Rj, Ri.
      dm_dd01(&one, Ba, d + q.p, ang + 2 * q.mj, Ri, Rj);
      add10(C + q.oj, Ba, 1);
      C[q.oi] += one;
    } else if (q.fi) {
      dm_dd01(&one, Ba, d + q.p, ang + 2 * q.mi, Rj, Ri);
      add10(C + q.oi, Ba, 1);
      C[q.oj] += one;
    } else {
      // No angle or direction enters here: a pair value of 0.3 adds 0.3 to both atoms.
      C[q.oi] += d[q.p];
      C[q.oj] += d[q.p];
    }
  });
}

void dm_fdx1(double* dC, const double* dd, const double* dang, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n) {
  const int h = block_size(codes, n);
  for (int k = 0; k < h; ++k) dC[k] = 0;
  walk(codes, n, [&](const Pair& q) {
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    const double* dp = dd ? dd + q.p : nullptr;
    double one, Ba[10], Bb[10];
    if (q.fi && q.fj) {
      // dang holds one number for each angle while ang holds a (cos, sin) pair, hence the offsets
      // mj and 2 * mj.
      dm_dx11(Ba, Bb, nullptr, dp, dang + q.mj, dang + q.mi, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis,
              Rj, Ri);
      add10(dC + q.oj, Ba, 1);
      add10(dC + q.oi, Bb, 1);
    } else if (q.fj) {
      dm_dx01(&one, Ba, dp, dang + q.mj, d + q.p, ang + 2 * q.mj, Ri, Rj);
      add10(dC + q.oj, Ba, 1);
      dC[q.oi] += one;
    } else if (q.fi) {
      dm_dx01(&one, Ba, dp, dang + q.mi, d + q.p, ang + 2 * q.mi, Rj, Ri);
      add10(dC + q.oi, Ba, 1);
      dC[q.oj] += one;
    } else if (dp) {
      dC[q.oi] += dp[0];
      dC[q.oj] += dp[0];
    }
  });
}

// The transpose of dm_fdx1: the same walk, with G read at the block offsets where the forward form
// writes. Nothing is cleared here, so the caller sets the starting values, and gang has to be a
// real array as soon as one atom has a nonzero code.
void dm_fdy1(double* gd, double* gang, const double* G, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    double g[4], ga, gb;
    if (q.fi && q.fj) {
      dm_dy11(g, &ga, &gb, G + q.oj, G + q.oi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj,
              Ri);
      if (gd)
        for (int k = 0; k < 4; ++k) gd[q.p + k] += g[k];
      gang[q.mj] += ga;
      gang[q.mi] += gb;
    } else if (q.fj) {
      dm_dy01(g, &ga, G + q.oi, G + q.oj, d + q.p, ang + 2 * q.mj, Ri, Rj);
      if (gd) gd[q.p] += g[0];
      gang[q.mj] += ga;
    } else if (q.fi) {
      dm_dy01(g, &ga, G + q.oj, G + q.oi, d + q.p, ang + 2 * q.mi, Rj, Ri);
      if (gd) gd[q.p] += g[0];
      gang[q.mi] += ga;
    } else if (gd) {
      // d[p] enters C twice, once for each atom, so its gradient is the sum of the two block
      // gradients.
      gd[q.p] += G[q.oi] + G[q.oj];
    }
  });
}

void dm_fdyx1(double* od, double* oang, const double* G, const double* dd, const double* dang, const double* d,
              const double* ang, const double* axes, const double* xyz, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    // For two one-orbital atoms the adjoint is G[oi] + G[oj], which depends on neither d nor an
    // angle, so its derivative at fixed G is zero.
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    const double* dp = dd ? dd + q.p : nullptr;
    double g0 = 0, ga = 0, gb = 0;
    if (q.fi && q.fj) {
      dm_dyx11(&g0, &ga, &gb, dp, dang + q.mj, dang + q.mi, G + q.oj, G + q.oi, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi,
               axes + 3 * q.axis, Rj, Ri);
      oang[q.mj] += ga;
      oang[q.mi] += gb;
    } else if (q.fj) {
      dm_dyx01(&g0, &ga, dp, dang + q.mj, G + q.oi, G + q.oj, d + q.p, ang + 2 * q.mj, Ri, Rj);
      oang[q.mj] += ga;
    } else {
      dm_dyx01(&g0, &ga, dp, dang + q.mi, G + q.oj, G + q.oi, d + q.p, ang + 2 * q.mi, Rj, Ri);
      oang[q.mi] += ga;
    }
    // Only the first value of the pair gets a second-order term; for a four-value pair the entries
    // p + 1 to p + 3 of od stay as they were.
    if (od) od[q.p] += g0;
  });
}

void dm_fdd1x(double* Cx, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n) {
  const int64_t h = block_size(codes, n);
  for (int64_t k = 0; k < 3 * n * h; ++k) Cx[k] = 0;
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    double Xa[30], Xb[30];
    int first, second;
    if (q.fi && q.fj) {
      dm_dd11x(Xa, Xb, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj, Ri);
      first = q.j;
      second = q.i;
    } else if (q.fj) {
      dm_dd01x(Xa, d + q.p, ang + 2 * q.mj, Ri, Rj);
      first = q.i;
      second = q.j;
    } else {
      dm_dd01x(Xa, d + q.p, ang + 2 * q.mi, Rj, Ri);
      first = q.j;
      second = q.i;
    }
    // The pair depends on the two positions only through their difference, so the derivative for
    // the second atom is minus that for the first, and moving both atoms together changes nothing.
    for (int k = 0; k < 3; ++k)
      for (const auto& [atom, sign] : {std::pair{first, 1.0}, std::pair{second, -1.0}}) {
        double* v = Cx + (3 * atom + k) * h;
        if (q.fi && q.fj) {
          add10(v + q.oj, Xa + 10 * k, sign);
          add10(v + q.oi, Xb + 10 * k, sign);
        } else {
          // The value of the one-orbital atom does not change with the positions, so only the
          // ten-entry block gets a term.
          add10(v + (q.fj ? q.oj : q.oi), Xa + 10 * k, sign);
        }
      }
  });
}

void dm_fdy1x(double* gdx, double* gangx, const double* G, const double* d, const double* ang, const double* axes,
              const double* xyz, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, n1 = z.n1;
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    // Gt holds the m pair values of direction k from m * k on: twelve numbers for a four-value
    // pair, three for a mixed one. Gb is filled and read only when both atoms have angles.
    double Gt[12], Ga[3], Gb[3];
    int first, second, m;
    if (q.fi && q.fj) {
      dm_dy11x(Gt, Ga, Gb, G + q.oj, G + q.oi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj,
               Ri);
      first = q.j;
      second = q.i;
      m = 4;
    } else if (q.fj) {
      dm_dy01x(Gt, Ga, G + q.oj, d + q.p, ang + 2 * q.mj, Ri, Rj);
      first = q.i;
      second = q.j;
      m = 1;
    } else {
      dm_dy01x(Gt, Ga, G + q.oi, d + q.p, ang + 2 * q.mi, Rj, Ri);
      first = q.j;
      second = q.i;
      m = 1;
    }
    for (int k = 0; k < 3; ++k)
      for (const auto& [atom, sign] : {std::pair{first, 1.0}, std::pair{second, -1.0}}) {
        const int64_t c = 3 * atom + k;
        // Entry v of the pair in column c sits at c * L + p + v; with c = 4, L = 6, p = 1 and v =
        // 2 that is 27.
        if (gdx)
          for (int v = 0; v < m; ++v) gdx[c * L + q.p + v] += sign * Gt[m * k + v];
        if (q.fi && q.fj) {
          gangx[c * n1 + q.mj] += sign * Ga[k];
          gangx[c * n1 + q.mi] += sign * Gb[k];
        } else {
          gangx[c * n1 + (q.fj ? q.mj : q.mi)] += sign * Ga[k];
        }
      }
  });
}

void dm_fdd1g(double* g, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    double g3[3];
    int first, second;
    if (q.fi && q.fj) {
      dm_dd11g(g3, G + q.oj, G + q.oi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj, Ri);
      first = q.j;
      second = q.i;
    } else if (q.fj) {
      dm_dd01g(g3, G + q.oj, d + q.p, ang + 2 * q.mj, Ri, Rj);
      first = q.i;
      second = q.j;
    } else {
      dm_dd01g(g3, G + q.oi, d + q.p, ang + 2 * q.mi, Rj, Ri);
      first = q.j;
      second = q.i;
    }
    for (int k = 0; k < 3; ++k) {
      g[3 * first + k] += g3[k];
      g[3 * second + k] -= g3[k];
    }
  });
}

void dm_fdd1h(double* H, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const double* Ri = xyz + 3 * q.i;
    const double* Rj = xyz + 3 * q.j;
    double h6[6];
    if (q.fi && q.fj)
      dm_dd11h(h6, G + q.oj, G + q.oi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj, Ri);
    else if (q.fj)
      dm_dd01h(h6, G + q.oj, d + q.p, ang + 2 * q.mj, Ri, Rj);
    else
      dm_dd01h(h6, G + q.oi, d + q.p, ang + 2 * q.mi, Rj, Ri);
    // For a function of Ri - Rj both diagonal 3 x 3 parts equal h6 and the mixed part is its
    // negative. The walk guarantees i > j, so the mixed part goes in with the larger atom number
    // first.
    r3adds6ij(H, h6, q.j, q.j, 1);
    r3adds6ij(H, h6, q.i, q.i, 1);
    r3adds6ij(H, h6, q.i, q.j, -1);
  });
}

namespace {

// T = Q - I.
void shifted(double* T, const double* Q) {
  for (int e = 0; e < 10; ++e) T[e] = Q[e];
  // In a packed lower triangle the diagonal entry of row r is at r(r + 3)/2, which gives 0, 2, 5
  // and 9 for the four rows.
  for (const int e : {0, 2, 5, 9}) T[e] -= 1;
}

}  // namespace

void dm_ddd1(double* Q, const double* C, const double* tau, const int32_t* codes, int n) {
  for (int a = 0, o = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      // C is not used for a one-orbital atom, so the derivative routines below pass nothing from
      // or to its C entry.
      Q[o] = tau[a];
      continue;
    }
    // The identity added afterwards has trace 4, which is why 4 comes off the target first: tau =
    // 5 is handed over as 1.
    dm_qwdd11(Q + o, C + o, tau[a] - 4, 0, 0x1p-16);
    for (const int e : {0, 2, 5, 9}) Q[o + e] += 1;
  }
}

void dm_dxdd1(double* dQ, const double* dC, const double* dtau, const double* Q, const double* C, const int32_t* codes,
              int n, int k) {
  const int64_t h = block_size(codes, n);
  for (int a = 0, o = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      if (dtau)
        for (int v = 0; v < k; ++v) dQ[v * h + o] += dtau[int64_t{v} * n + a];
      continue;
    }
    // X is stored by input: ten output entries for each of the ten entries of C and, from X[100]
    // on, ten for the target.
    double T[10], X[110];
    shifted(T, Q + o);
    dm_Xdd11(X, T, C + o, a);
    for (int v = 0; v < k; ++v) {
      double x[11];
      for (int j = 0; j < 10; ++j) x[j] = dC[v * h + o + j];
      x[10] = dtau ? dtau[int64_t{v} * n + a] : 0;
      for (int e = 0; e < 10; ++e) {
        double s = 0;
        for (int j = 0; j < 11; ++j) s += X[10 * j + e] * x[j];
        dQ[v * h + o + e] += s;
      }
    }
  }
}

void dm_dydd1(double* gC, double* gtau, const double* gQ, const double* Q, const double* C, const int32_t* codes,
              int n) {
  for (int a = 0, o = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    if (codes[a] == 0) {
      if (gtau) gtau[a] += gQ[o];
      continue;
    }
    double T[10], z[11];
    shifted(T, Q + o);
    dm_zdd11(z, gQ + o, T, C + o, a);
    for (int e = 0; e < 10; ++e) gC[o + e] += z[e];
    // The target entry is doubled on its way to gtau while the block entries are taken as they
    // are; dm_dyxdd1 doubles its target row in the same way.
    if (gtau) gtau[a] += 2 * z[10];
  }
}

void dm_dyxdd1(double* oC, double* otau, const double* dC, const double* dtau, const double* gQ, const double* Q,
               const double* C, const int32_t* codes, int n, int k) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  for (int a = 0, o = 0; a < n; o += codes[a] ? 10 : 1, ++a) {
    // Q equals tau here, so the adjoint is constant and its derivative is zero.
    if (codes[a] == 0) continue;
    double T[10], H[66];
    shifted(T, Q + o);
    dm_zzdd11(H, gQ + o, T, C + o, a);
    for (int v = 0; v < k; ++v) {
      double x[11];
      for (int e = 0; e < 10; ++e) x[e] = dC[v * h + o + e];
      x[10] = dtau ? dtau[int64_t{v} * n + a] : 0;
      // H holds twice the second derivatives; the block part goes into the
      // trace convention, the target part as a plain derivative.
      for (int i = 0; i < 11; ++i) {
        double y = 0;
        // H is the packed lower triangle of a symmetric 11 x 11 matrix, so the larger index serves
        // as the row: i = 1, j = 3 reads entry 3 * 4 / 2 + 1 = 7.
        for (int j = 0; j < 11; ++j) y += H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * x[j];
        // With a row sum of 8, y becomes 2. A diagonal entry and the target then get 4, half the
        // sum because H is doubled, and an off-diagonal entry gets 2 because a trace counts it
        // twice.
        y *= 0.25;
        if (i == 10) {
          if (otau) otau[int64_t{v} * n + a] += 2 * y;
        } else {
          oC[v * h + o + i] += (i == 0 || i == 2 || i == 5 || i == 9) ? 2 * y : y;
        }
      }
    }
  }
}

void dm_csa(double* cs, const double* phi, int count) {
  for (int i = 0; i < count; ++i) {
    // cs needs 2 * count entries and must not overlap phi, since cs[1] is written before phi[1] is
    // read.
    cs[2 * i] = std::cos(phi[i]);
    cs[2 * i + 1] = std::sin(phi[i]);
  }
}

}  // namespace qv
