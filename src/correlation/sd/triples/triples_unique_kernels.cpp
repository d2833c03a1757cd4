// Closed-shell perturbative triples over unique occupied triples i >= j >= k
// (Rendell, Lee and Komornicki, Chem. Phys. Lett. 178, 462 (1991)):
//
//   X_ijk^abc = P6 [ sum_d (bd|ai) T_cd,kj - sum_l (ck|jl) T_ba,li ],
//   Y_ijk^abc = t_ai (bj|ck) + t_bj (ai|ck) + t_ck (ai|bj),
//
// P6 the sum over the six simultaneous permutations of (i a), (j b), (k c).
// The ordered triple (p > q, r) of triples_kernels.cpp has W = X(b a c) - X
// and W1 = Y(b a c) - Y at (p, q, r); at its permutations (p, r, q) and
// (q, r, p) the same X with the first and third, second and third virtuals
// exchanged. With Z_s = X - s X over the three exchanges s and F the fully
// antisymmetrised X (F1 of Y), the triple stands for
//
//   E32 = sum_abc [w sum_s Z_s^2 + f F^2] / D,
//   E31 = sum_abc [w sum_s Z_s Z1_s + f F F1] / D,
//
// w = 1, f = 1/3 for three different orbitals, w = 1/2, f = 0 for two
// equal (each ordered triple is met twice), nothing for three.
//
// A permutation's term is one product, [R_i' T_i'] (v^2 x (v + o)) times
// [T_j'(k') ; -S_j'(k')] ((v + o) x v); the two permutations that share i'
// go as one product of 2v columns, and a term that two permutations share
// (two equal orbitals) is formed and differentiated once. X is never held
// whole: the energy pass forms it tile by tile over the orbits of 8^3
// tiles under the permutations of (a, b, c), where an element and its five
// permutations lie, and writes dE/dZ over the terms in place.
//
// Slices as in triples_kernels.cpp, first index fastest: T_x[a,b,l] =
// T_{ab,lx}, R_x[a,b,c] = (ac|bx), S_x[a,l,m] = (am|lx), B_x[a,b,l] =
// (al|bx), t[a,l]; RT_x = R_x followed by T_x (PG_x likewise); X, Y and
// their derivatives [a,b,c].
//
// Tests: tests/correlation/sd/triples_test.cpp (against the ordered-triple
// kernels on random closed-shell slices, the drivers against the
// spin-orbital form, the derivatives against central differences of the
// driver energy).
#include "correlation/sd/triples/triples_unique_kernels.hpp"

#include <algorithm>
#include <cstdint>

#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The six simultaneous permutations: roles of i', j', k' (and a', b', c').
constexpr int kPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// Edge of the tiles of the strided loops: a tile's lines stay in the first
// level cache.
constexpr int64_t kTile = 8;

// Strides of a, b, c in the base term's array Z[b' + v a' + v^2 c'].
struct Strides {
  int64_t s[3];
};
Strides perm_strides(const int p[3], int64_t v) {
  Strides r{};
  r.s[p[0]] = v;
  r.s[p[1]] = 1;
  r.s[p[2]] = v * v;
  return r;
}

// The distinct terms of a triple: term[p] numbers permutation p's term,
// first[u] is the first permutation of term u. Terms sharing i' (the
// orbital of the first slice) form a group, in the order of first[].
struct Terms {
  int n = 0;
  int term[6] = {};
  int first[6] = {};
  // Groups: the terms of group g are lo[g] .. lo[g + 1) - 1.
  int groups = 0;
  int lo[7] = {};
};

Terms distinct_terms(const int ijk[3]) {
  Terms t;
  // Permutations that share i' come in pairs (kPerm's order), so the terms
  // of one i' are numbered together.
  for (int p = 0; p < 6; ++p) {
    const int* q = kPerm[p];
    int found = -1;
    for (int u = 0; u < t.n && found < 0; ++u) {
      const int* r = kPerm[t.first[u]];
      if (ijk[q[0]] == ijk[r[0]] && ijk[q[1]] == ijk[r[1]] && ijk[q[2]] == ijk[r[2]]) found = u;
    }
    if (found < 0) {
      if (t.n == 0 || ijk[kPerm[t.first[t.n - 1]][0]] != ijk[q[0]]) t.lo[t.groups++] = t.n;
      found = t.n;
      t.first[t.n++] = p;
    }
    t.term[p] = found;
  }
  t.lo[t.groups] = t.n;
  return t;
}

// B's columns of one term: (d, c) = T_j'[c + v d + v^2 k'] over d < v, then
// -S_j'[c + v l + v o k'] at row v + l; rows v + o.
void term_right(double* B, const double* T, const double* S, int64_t k, int64_t o, int64_t v) {
  const int64_t m = v + o, vv = v * v;
  for (int64_t c = 0; c < v; ++c) {
    double* b = B + m * c;
    for (int64_t d = 0; d < v; ++d) b[d] = T[c + v * d + vv * k];
    for (int64_t l = 0; l < o; ++l) b[v + l] = -S[c + v * l + v * o * k];
  }
}

}  // namespace

int rX32vvv_terms(const int ijk[3]) { return distinct_terms(ijk).n; }

void rX32vvv(double* Z, TripleSlices S, TripleSlices RT, const int ijk[3], int No, int Nv) {
  const int64_t v = Nv, o = No, vv = v * v, v3 = v * vv, m = v + o;
  if (v <= 0) return;
  const Terms t = distinct_terms(ijk);
  double* B = arena_alloc<double>(2 * v * m);
  for (int g = 0; g < t.groups; ++g) {
    const int u0 = t.lo[g], nu = t.lo[g + 1] - u0;
    for (int u = 0; u < nu; ++u) {
      const int* p = kPerm[t.first[u0 + u]];
      term_right(B + v * m * u, RT.x[p[1]] + v3, S.x[p[1]], ijk[p[2]], o, v);
    }
    // Z(b'a', c') = RT_i'(b'a', d) B(d, c'), the group's terms side by side.
    mulmm_ld(RT.x[kPerm[t.first[u0]][0]], static_cast<int>(vv), 1, B, static_cast<int>(m), 1, Z + v3 * u0,
             static_cast<int>(vv), static_cast<int>(vv), static_cast<int>(m), static_cast<int>(v * nu), 1.0, 0.0);
  }
  arena_free(B);
}

namespace {

// An orbit of tiles: (A, B, C), A >= B >= C, and its distinct permutations;
// X of an element and its five permutations lie in it.
struct Orbit {
  int64_t tile[6][3];
  int nt;
};

Orbit orbit_of(int64_t A, int64_t B, int64_t C) {
  Orbit r{};
  const int64_t abc[3] = {A, B, C};
  for (const auto& q : kPerm) {
    const int64_t x0 = abc[q[0]], x1 = abc[q[1]], x2 = abc[q[2]];
    bool seen = false;
    for (int n = 0; n < r.nt; ++n) seen = seen || (r.tile[n][0] == x0 && r.tile[n][1] == x1 && r.tile[n][2] == x2);
    if (seen) continue;
    r.tile[r.nt][0] = x0;
    r.tile[r.nt][1] = x1;
    r.tile[r.nt][2] = x2;
    ++r.nt;
  }
  return r;
}

// The position of tile (x0, x1, x2) in its orbit.
int find_tile(const Orbit& r, int64_t x0, int64_t x1, int64_t x2) {
  int n = 0;
  while (r.tile[n][0] != x0 || r.tile[n][1] != x1 || r.tile[n][2] != x2) ++n;
  return n;
}

// Tile edges: lo[d] = 8 T_d and the tile's extent n[d] in a, b, c (short at the end of the range).
struct TileBox {
  int64_t lo[3], n[3];
};
TileBox tile_box(const int64_t tile[3], int64_t v) {
  TileBox b{};
  for (int d = 0; d < 3; ++d) {
    b.lo[d] = kTile * tile[d];
    b.n[d] = std::min(kTile, v - b.lo[d]);
  }
  return b;
}

constexpr int64_t kTile3 = kTile * kTile * kTile;

// The energy pass of one triple: its inputs, the tile buffers (per tile of
// an orbit X, VX and Y, local index x + 8 y + 64 z) and the sums it adds.
struct EnergyPass {
  double* Z;
  Terms t;
  Strides zs[6];
  int unit[6];
  int64_t v, vv, v3;
  int i, j, k;
  bool s1;
  const double *t1, *Bk, *Bj, *ev;
  double eijk, w, f;
  double *VY, *dv;
  double* buf;
  const double** lines;
  int64_t nlines = 0, asked = 0;
  double s[4] = {0.0, 0.0, 0.0, 0.0}, so = 0.0;
};

// An element's derivative by the orbital energies, g2 over its denominator
// squared: to each of its virtuals, and to the sum its occupied ones take
// with the opposite sign.
[[gnu::always_inline]] inline void add_energy_derivative(EnergyPass& e, double g2, double rD, int64_t a, int64_t b,
                                                         int64_t c) {
  const double g = g2 * rD * rD;
  e.so += g;
  e.dv[a] += g;
  e.dv[b] += g;
  e.dv[c] += g;
}

// The lines of Z an orbit reads: they lie too far apart for the processor
// to foresee them, so the energy loop of the orbit before asks for them,
// a few per row.
int64_t list_lines(EnergyPass& e, const Orbit& r) {
  int64_t n = 0;
  for (int p = 0; p < 6; ++p) {
    const int u = e.unit[p], q1 = (u + 1) % 3, q2 = (u + 2) % 3;
    for (int m = 0; m < r.nt; ++m) {
      int64_t lo[3], hi[3];
      for (int d = 0; d < 3; ++d) {
        lo[d] = kTile * r.tile[m][d];
        hi[d] = std::min(e.v, lo[d] + kTile);
      }
      const double* z = e.Z + e.v3 * e.t.term[p] + lo[u];
      for (int64_t x = lo[q1]; x < hi[q1]; ++x)
        for (int64_t y = lo[q2]; y < hi[q2]; ++y) {
          const double* first = z + e.zs[p].s[q1] * x + e.zs[p].s[q2] * y;
          const double* last = first + (hi[u] - lo[u] - 1);
          e.lines[n++] = first;
          if ((reinterpret_cast<uintptr_t>(first) >> 6) != (reinterpret_cast<uintptr_t>(last) >> 6))
            e.lines[n++] = last;
        }
    }
  }
  return n;
}

// X (and Y) on the orbit's tiles: X the sum of the six permutations' terms.
void orbit_tiles(EnergyPass& e, const Orbit& r) {
  const int64_t v = e.v, vv = e.vv;
  for (int n = 0; n < r.nt; ++n) {
    double* xt = e.buf + kTile3 * n;
    clear(xt, kTile3, 0.0);
    const TileBox tb = tile_box(r.tile[n], v);
    const int64_t a0 = tb.lo[0], b0 = tb.lo[1], c0 = tb.lo[2], na = tb.n[0], nbb = tb.n[1], nc = tb.n[2];
    for (int p = 0; p < 6; ++p) {
      const Strides& zs = e.zs[p];
      const double* z = e.Z + e.v3 * e.t.term[p] + zs.s[0] * a0 + zs.s[1] * b0 + zs.s[2] * c0;
      const int64_t sa = zs.s[0];
      for (int64_t c = 0; c < nc; ++c)
        for (int64_t b = 0; b < nbb; ++b) {
          double* x = xt + kTile * b + kTile * kTile * c;
          const double* zz = z + zs.s[1] * b + zs.s[2] * c;
          for (int64_t a = 0; a < na; ++a) x[a] += zz[sa * a];
        }
    }
    if (!e.s1) continue;
    // Y_ijk^abc = t_ai (bj|ck) + t_bj (ai|ck) + t_ck (ai|bj).
    const double *t1 = e.t1, *Bk = e.Bk, *Bj = e.Bj;
    const int i = e.i, j = e.j, k = e.k;
    double* yt = e.buf + kTile3 * (12 + n);
    for (int64_t c = c0; c < c0 + nc; ++c)
      for (int64_t b = b0; b < b0 + nbb; ++b)
        for (int64_t a = a0; a < a0 + na; ++a)
          yt[a - a0 + kTile * (b - b0) + kTile * kTile * (c - c0)] = t1[a + v * i] * Bk[b + v * c + vv * j] +
                                                                     t1[b + v * j] * Bk[a + v * c + vv * i] +
                                                                     t1[c + v * k] * Bj[a + v * b + vv * i];
  }
}

// The energy and VX = dE/dX of the distinct elements a > b > c of the
// orbit's first tile (A, B, C). An element and its five permutations at
// once: at the even permutations x_n (kPerm's 0, 3, 4) the three exchanges
// meet the odd ones and F = E - O (sums of the even and the odd x), at the
// odd ones -F; D is shared.
void distinct_elements(EnergyPass& e, const Orbit& here, int64_t A, int64_t Bt, int64_t C) {
  const int64_t v = e.v, vv = e.vv;
  const double w = e.w, f = e.f;
  double* buf = e.buf;
  int np[6];
  for (int q = 0; q < 6; ++q)
    np[q] = find_tile(here, here.tile[0][kPerm[q][0]], here.tile[0][kPerm[q][1]], here.tile[0][kPerm[q][2]]);
  const int64_t A0 = kTile * A, B0 = kTile * Bt, C0 = kTile * C;
  const int64_t na = std::min(kTile, v - A0), nbb = std::min(kTile, v - B0), nc = std::min(kTile, v - C0);
  const double* Yl = buf + kTile3 * 12;
  int64_t rows = 0;
  for (int64_t z = 0; z < nc; ++z) rows += nbb - (Bt == C ? std::min(nbb, z + 1) : 0);
  const int64_t per_row = rows > 0 ? (e.nlines + rows - 1) / rows : 0;
  for (int64_t z = 0; z < nc; ++z)
    for (int64_t y = (Bt == C ? z + 1 : 0); y < nbb; ++y) {
      for (int64_t m = 0; m < per_row && e.asked < e.nlines; ++m) __builtin_prefetch(e.lines[e.asked++], 1, 2);
      const int64_t b = B0 + y, c = C0 + z;
      for (int64_t x = (A == Bt ? y + 1 : 0); x < na; ++x) {
        const int64_t a = A0 + x;
        const int64_t l[3] = {x, y, z}, el[3] = {a, b, c};
        int64_t off[6];
        double xs[6], ys[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (int q = 0; q < 6; ++q) {
          const int* r = kPerm[q];
          off[q] = kTile3 * np[q] + l[r[0]] + kTile * l[r[1]] + kTile * kTile * l[r[2]];
          xs[q] = buf[off[q]];
          if (e.s1) ys[q] = Yl[off[q]];
        }
        const double rD = 1.0 / (e.eijk - e.ev[a] - e.ev[b] - e.ev[c]);
        const double Ex = xs[0] + xs[3] + xs[4], Ox = xs[1] + xs[2] + xs[5], F = Ex - Ox;
        const double Ey = ys[0] + ys[3] + ys[4], Oy = ys[1] + ys[2] + ys[5], F1 = Ey - Oy;
        double zz = 0.0, zy = 0.0;
        for (int n : {0, 3, 4})
          for (int m : {1, 2, 5}) {
            const double d = xs[n] - xs[m];
            zz += d * d;
            zy += d * (ys[n] - ys[m]);
          }
        e.s[0] += 6.0 * f * F * F * rD;
        e.s[1] += 2.0 * w * zz * rD;
        double g2 = 2.0 * w * zz + 6.0 * f * F * F;
        if (e.s1) {
          e.s[2] += 6.0 * f * F * F1 * rD;
          e.s[3] += 2.0 * w * zy * rD;
          g2 += 2.0 * w * zy + 6.0 * f * F * F1;
        }
        for (int q = 0; q < 6; ++q) {
          const bool even = q == 0 || q == 3 || q == 4;
          const double sg = even ? 1.0 : -1.0;
          const double zs3 = 3.0 * xs[q] - (even ? Ox : Ex);
          double vx = 4.0 * w * zs3 + 12.0 * f * sg * F;
          if (e.s1) {
            vx += 2.0 * w * (3.0 * ys[q] - (even ? Oy : Ey)) + 6.0 * f * sg * F1;
            const int* r = kPerm[q];
            e.VY[el[r[0]] + v * el[r[1]] + vv * el[r[2]]] = (2.0 * w * zs3 + 6.0 * f * sg * F) * rD;
          }
          buf[kTile3 * 6 + off[q]] = vx * rD;
        }
        add_energy_derivative(e, g2, rD, a, b, c);
      }
    }
}

// Elements with two equal virtuals, one position at a time (called on the
// orbits of equal tiles only).
void equal_virtual_elements(EnergyPass& e, const Orbit& here) {
  const int64_t v = e.v, vv = e.vv;
  const double w = e.w, f = e.f;
  double* buf = e.buf;
  for (int n = 0; n < here.nt; ++n) {
    const int64_t T0 = here.tile[n][0], T1 = here.tile[n][1], T2 = here.tile[n][2];
    const int nbac = find_tile(here, T1, T0, T2), ncba = find_tile(here, T2, T1, T0),
              nacb = find_tile(here, T0, T2, T1), nbca = find_tile(here, T1, T2, T0),
              ncab = find_tile(here, T2, T0, T1);
    const double *Xabc = buf + kTile3 * n, *Xbac = buf + kTile3 * nbac, *Xcba = buf + kTile3 * ncba,
                 *Xacb = buf + kTile3 * nacb, *Xbca = buf + kTile3 * nbca, *Xcab = buf + kTile3 * ncab;
    const double* Yl = buf + kTile3 * 12;
    double* vxt = buf + kTile3 * (6 + n);
    const TileBox tb = tile_box(here.tile[n], v);
    const int64_t a0 = tb.lo[0], b0 = tb.lo[1], c0 = tb.lo[2], na = tb.n[0], nbb = tb.n[1], nc = tb.n[2];
    for (int64_t z = 0; z < nc; ++z)
      for (int64_t y = 0; y < nbb; ++y)
        for (int64_t x = 0; x < na; ++x) {
          const int64_t a = a0 + x, b = b0 + y, c = c0 + z;
          if (a != b && b != c && a != c) continue;
          const double rD = 1.0 / (e.eijk - e.ev[a] - e.ev[b] - e.ev[c]);
          const int64_t labc = x + kTile * y + kTile * kTile * z, lbac = y + kTile * x + kTile * kTile * z,
                        lcba = z + kTile * y + kTile * kTile * x, lacb = x + kTile * z + kTile * kTile * y,
                        lbca = y + kTile * z + kTile * kTile * x, lcab = z + kTile * x + kTile * kTile * y;
          const double xv = Xabc[labc];
          const double z12 = xv - Xbac[lbac], z13 = xv - Xcba[lcba], z23 = xv - Xacb[lacb];
          const double F = z12 - Xcba[lcba] - Xacb[lacb] + Xbca[lbca] + Xcab[lcab];
          const double zz = z12 * z12 + z13 * z13 + z23 * z23;
          double g2 = w * zz + f * F * F;
          e.s[0] += f * F * F * rD;
          e.s[1] += w * zz * rD;
          double vx = 4.0 * w * (z12 + z13 + z23) + 12.0 * f * F;
          if (e.s1) {
            const double yv = Yl[kTile3 * n + labc];
            const double y12 = yv - Yl[kTile3 * nbac + lbac], y13 = yv - Yl[kTile3 * ncba + lcba],
                         y23 = yv - Yl[kTile3 * nacb + lacb];
            const double F1 = y12 - Yl[kTile3 * ncba + lcba] - Yl[kTile3 * nacb + lacb] + Yl[kTile3 * nbca + lbca] +
                              Yl[kTile3 * ncab + lcab];
            const double zy = z12 * y12 + z13 * y13 + z23 * y23;
            e.s[2] += f * F * F1 * rD;
            e.s[3] += w * zy * rD;
            g2 += w * zy + f * F * F1;
            vx += 2.0 * w * (y12 + y13 + y23) + 6.0 * f * F1;
            e.VY[a + v * b + vv * c] = (2.0 * w * (z12 + z13 + z23) + 6.0 * f * F) * rD;
          }
          vxt[labc] = vx * rD;
          add_energy_derivative(e, g2, rD, a, b, c);
        }
  }
}

// dE/dZ over the orbit's positions, in place of Z (every one of them has
// been read): the first permutation of a term sets, the others add.
void write_derivatives(EnergyPass& e, const Orbit& here) {
  for (int p = 0; p < 6; ++p) {
    const bool set = e.t.first[e.t.term[p]] == p;
    const Strides& zs = e.zs[p];
    const int64_t sa = zs.s[0];
    for (int n = 0; n < here.nt; ++n) {
      const double* vxt = e.buf + kTile3 * (6 + n);
      const TileBox tb = tile_box(here.tile[n], e.v);
      const int64_t na = tb.n[0], nbb = tb.n[1], nc = tb.n[2];
      double* z = e.Z + e.v3 * e.t.term[p] + zs.s[0] * tb.lo[0] + zs.s[1] * tb.lo[1] + zs.s[2] * tb.lo[2];
      for (int64_t c = 0; c < nc; ++c)
        for (int64_t b = 0; b < nbb; ++b) {
          const double* x = vxt + kTile * b + kTile * kTile * c;
          double* zz = z + zs.s[1] * b + zs.s[2] * c;
          if (set)
            for (int64_t a = 0; a < na; ++a) zz[sa * a] = x[a];
          else
            for (int64_t a = 0; a < na; ++a) zz[sa * a] += x[a];
        }
    }
  }
}

}  // namespace

void rEX321vvv(double* Z, const TripleSlices* B, const double* t1, double* VY, const double* eo, const double* ev,
               double* do_, double* dv, double e[4], const int ijk[3], int Nv) {
  const int64_t v = Nv, vv = v * v, v3 = v * vv;
  const int i = ijk[0], j = ijk[1], k = ijk[2];
  const Terms t = distinct_terms(ijk);
  const bool s1 = B != nullptr;
  if (i == j && j == k) {
    clear(Z, v3 * t.n, 0.0);
    if (s1) clear(VY, v3, 0.0);
    return;
  }
  const bool distinct = i != j && j != k;
  EnergyPass pass{};
  pass.Z = Z, pass.t = t, pass.v = v, pass.vv = vv, pass.v3 = v3, pass.i = i, pass.j = j, pass.k = k;
  pass.s1 = s1, pass.t1 = t1, pass.ev = ev, pass.VY = VY, pass.dv = dv;
  pass.w = distinct ? 1.0 : 0.5, pass.f = distinct ? 1.0 / 3.0 : 0.0;
  pass.eijk = eo[i] + eo[j] + eo[k];
  pass.Bk = s1 ? B->x[2] : nullptr;
  pass.Bj = s1 ? B->x[1] : nullptr;
  for (int p = 0; p < 6; ++p) {
    pass.zs[p] = perm_strides(kPerm[p], v);
    pass.unit[p] = kPerm[p][1];
  }
  constexpr int64_t kLines = 2 * 6 * 6 * kTile * kTile;
  pass.buf = arena_alloc<double>(3 * 6 * kTile3);
  pass.lines = arena_alloc<const double*>(kLines);
  const int64_t nb = (v + kTile - 1) / kTile;
  Orbit next = orbit_of(0, 0, 0);
  for (int64_t A = 0; A < nb; ++A)
    for (int64_t Bt = 0; Bt <= A; ++Bt)
      for (int64_t C = 0; C <= Bt; ++C) {
        const Orbit here = next;
        if (C < Bt)
          next = orbit_of(A, Bt, C + 1);
        else if (Bt < A)
          next = orbit_of(A, Bt + 1, 0);
        else if (A + 1 < nb)
          next = orbit_of(A + 1, 0, 0);
        else
          next.nt = 0;
        orbit_tiles(pass, here);
        pass.nlines = next.nt > 0 ? list_lines(pass, next) : 0;
        pass.asked = 0;
        distinct_elements(pass, here, A, Bt, C);
        if (A == Bt || Bt == C) equal_virtual_elements(pass, here);
        while (pass.asked < pass.nlines) __builtin_prefetch(pass.lines[pass.asked++], 1, 2);
        write_derivatives(pass, here);
      }
  arena_free(pass.lines);
  arena_free(pass.buf);
  do_[i] -= pass.so;
  do_[j] -= pass.so;
  do_[k] -= pass.so;
  for (int x = 0; x < 4; ++x) e[x] += pass.s[x];
}

void rPX32vvv(const double* VZ, TripleSlices S, TripleSlices RT, TripleOutputs Q, TripleOutputs PG, const int ijk[3],
              int No, int Nv) {
  const int64_t v = Nv, o = No, vv = v * v, v3 = v * vv, m = v + o, vo = v * o;
  if (v <= 0 || o <= 0) return;
  const Terms t = distinct_terms(ijk);
  double* B = arena_alloc<double>(4 * v * m);
  double* W = B + 2 * v * m;
  const int nn = static_cast<int>(vv), im = static_cast<int>(m);
  for (int g = 0; g < t.groups; ++g) {
    const int u0 = t.lo[g], nu = t.lo[g + 1] - u0, cols = static_cast<int>(v * nu);
    const int ip = kPerm[t.first[u0]][0];
    const double* Z = VZ + v3 * u0;
    for (int u = 0; u < nu; ++u) {
      const int* p = kPerm[t.first[u0 + u]];
      term_right(B + v * m * u, RT.x[p[1]] + v3, S.x[p[1]], ijk[p[2]], o, v);
    }
    // The transposes of rX32vvv's product: dE/dRT_i' = Z B^T, dE/dB = RT_i'^T Z.
    mulmm_ld(Z, nn, 1, B, im, -1, PG.x[ip], nn, nn, cols, im, 1.0, 1.0);
    mulmm_ld(Z, nn, -1, RT.x[ip], nn, 1, W, cols, cols, nn, im, 1.0, 0.0);
    for (int u = 0; u < nu; ++u) {
      const int* p = kPerm[t.first[u0 + u]];
      const int64_t k = ijk[p[2]];
      double* gT = PG.x[p[1]] + v3 + vv * k;
      double* q = Q.x[p[1]] + vo * k;
      const double* wu = W + v * u;
      for (int64_t d = 0; d < v; ++d)
        for (int64_t c = 0; c < v; ++c) gT[c + v * d] += wu[c + cols * d];
      for (int64_t l = 0; l < o; ++l)
        for (int64_t c = 0; c < v; ++c) q[c + v * l] -= wu[c + cols * (v + l)];
    }
  }
  arena_free(B);
}

void rPX31vvv(const double* VY, TripleSlices B, const double* t, TripleOutputs PB, double* Yt, const int ijk[3],
              int Nv) {
  const int64_t v = Nv, vv = v * v, i = ijk[0], j = ijk[1], k = ijk[2];
  const double* Bk = B.x[2];
  const double* Bj = B.x[1];
  double* Pk = PB.x[2];
  double* Pj = PB.x[1];
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const double y = VY[a + v * b + vv * c];
        const int64_t bcj = b + v * c + vv * j, aci = a + v * c + vv * i, abi = a + v * b + vv * i;
        Pk[bcj] += y * t[a + v * i];
        Pk[aci] += y * t[b + v * j];
        Pj[abi] += y * t[c + v * k];
        Yt[a + v * i] += 0.5 * y * Bk[bcj];
        Yt[b + v * j] += 0.5 * y * Bk[aci];
        Yt[c + v * k] += 0.5 * y * Bj[abi];
      }
}

}  // namespace qv
