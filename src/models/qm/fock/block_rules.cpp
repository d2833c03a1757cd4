// The J and K rules of one block of the single-process streams, shared by
// the Fock contractions and the derivative Fock-type matrices. J: for
// (xy|zw) with different pairs, F(xy) += w_zw (xy|zw) D(zw) and F(zw) +=
// w_xy (xy|zw) D(xy); for equal pairs the first alone; a mixed pair weighs
// 2 since the block holds one order of it; a plain pair of F is updated on
// its packed lower triangle once. K: E1 F(x, z) from D(y, w) for every
// block; E4 F(y, z) from D(x, w) when the first pair is mixed; E2 F(y, w)
// from D(x, z) and E3 F(x, w) from D(y, z) when both are; E4 is left out
// for two equal mixed pairs; where a first-mixed block updates a diagonal
// Fock block the update is symmetrized.
// The rules read the block by its (x, y) slabs, so that packed layouts
// holding whole slabs need no copy; every sum runs in the order of the
// plain loop over the dense block (w slowest, x fastest), so the result
// does not depend on the layout read.
// Tests: tests/models/qm/fock/coulomb_1p_test.cpp, exchange_1p_test.cpp.
#include "models/qm/fock/block_rules.hpp"

#include "runtime/arena.hpp"

namespace qv {

namespace {

using namespace qmf;

inline double kr_dv(const double* D, int r, int c) { return D[pk(r, c)]; }

// F(xy) += w sum_zw B D(zw) over the (x, y) pairs of one pair label; u:
// x.n * y.n doubles. Four elements at a time, each summed in a register in
// the order (w, z).
void kr_update_xy(double* F, const double* D, const Block& b, const Slabs& S, double* u, double w) {
  const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n, nxy = nx * ny;
  int k = 0;
  for (; k + 4 <= nxy; k += 4) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int d = 0; d < nw; ++d)
      for (int c = 0; c < nz; ++c) {
        const double v = kr_dv(D, b.z.first + c, b.w.first + d);
        const double* B = S(c, d) + k;
        s0 += B[0] * v;
        s1 += B[1] * v;
        s2 += B[2] * v;
        s3 += B[3] * v;
      }
    u[k] = s0;
    u[k + 1] = s1;
    u[k + 2] = s2;
    u[k + 3] = s3;
  }
  for (; k < nxy; ++k) {
    double s = 0;
    for (int d = 0; d < nw; ++d)
      for (int c = 0; c < nz; ++c) s += S(c, d)[k] * kr_dv(D, b.z.first + c, b.w.first + d);
    u[k] = s;
  }
  for (int q = 0; q < ny; ++q)
    for (int p = 0; p < nx; ++p) {
      if (b.x == b.y && p < q) continue;
      F[pk(b.x.first + p, b.y.first + q)] += w * u[p + nx * q];
    }
}

// F(zw) += w sum_xy B D(xy), four z at a time, each summed in a register
// in the order of (x, y).
void kr_update_zw(double* F, const double* D, const Block& b, const Slabs& S, double* u, double w) {
  const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n, nxy = nx * ny;
  for (int q = 0; q < ny; ++q)
    for (int p = 0; p < nx; ++p) u[p + nx * q] = kr_dv(D, b.x.first + p, b.y.first + q);
  for (int d = 0; d < nw; ++d) {
    int c = b.z == b.w ? d : 0;
    for (; c + 4 <= nz; c += 4) {
      const double *B0 = S(c, d), *B1 = S(c + 1, d), *B2 = S(c + 2, d), *B3 = S(c + 3, d);
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int k = 0; k < nxy; ++k) {
        const double v = u[k];
        s0 += B0[k] * v;
        s1 += B1[k] * v;
        s2 += B2[k] * v;
        s3 += B3[k] * v;
      }
      F[pk(b.z.first + c, b.w.first + d)] += w * s0;
      F[pk(b.z.first + c + 1, b.w.first + d)] += w * s1;
      F[pk(b.z.first + c + 2, b.w.first + d)] += w * s2;
      F[pk(b.z.first + c + 3, b.w.first + d)] += w * s3;
    }
    for (; c < nz; ++c) {
      const double* B = S(c, d);
      double s = 0;
      for (int k = 0; k < nxy; ++k) s += B[k] * u[k];
      F[pk(b.z.first + c, b.w.first + d)] += w * s;
    }
  }
}

void kr_j_rule(double* F, const double* D, const Block& b, const Slabs& S, double* u, double s) {
  const double wxy = b.x == b.y ? 1.0 : 2.0, wzw = b.z == b.w ? 1.0 : 2.0;
  kr_update_xy(F, D, b, S, u, s * wzw);
  if (!(b.x == b.z && b.y == b.w)) kr_update_zw(F, D, b, S, u, s * wxy);
}

// g(r, s) = D(R.first + r, S.first + s), r fastest.
void kr_gather(double* g, const double* D, const Label& R, const Label& C) {
  for (int s = 0; s < C.n; ++s)
    for (int r = 0; r < R.n; ++r) g[r + R.n * s] = kr_dv(D, R.first + r, C.first + s);
}

// t(p, e) = sum over o, then q, of slab(e, o)[p + nx q] g(q, o), four p at
// a time, each in a register.
template <class Slab>
void kr_sum_x(double* t, int nx, int ny, int ne, int no, const double* g, Slab slab) {
  for (int e = 0; e < ne; ++e) {
    double* te = t + nx * e;
    int p = 0;
    for (; p + 4 <= nx; p += 4) {
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int o = 0; o < no; ++o) {
        const double* B = slab(e, o) + p;
        const double* go = g + ny * o;
        for (int q = 0; q < ny; ++q) {
          const double v = go[q];
          const double* r = B + nx * q;
          s0 += r[0] * v;
          s1 += r[1] * v;
          s2 += r[2] * v;
          s3 += r[3] * v;
        }
      }
      te[p] = s0;
      te[p + 1] = s1;
      te[p + 2] = s2;
      te[p + 3] = s3;
    }
    for (; p < nx; ++p) {
      double s = 0;
      for (int o = 0; o < no; ++o) {
        const double* B = slab(e, o) + p;
        const double* go = g + ny * o;
        for (int q = 0; q < ny; ++q) s += B[nx * q] * go[q];
      }
      te[p] = s;
    }
  }
}

// t(q, e) = sum over o, then p, of slab(e, o)[p + nx q] g(p, o), four q at
// a time, each in a register.
template <class Slab>
void kr_sum_y(double* t, int nx, int ny, int ne, int no, const double* g, Slab slab) {
  for (int e = 0; e < ne; ++e) {
    double* te = t + ny * e;
    int q = 0;
    for (; q + 4 <= ny; q += 4) {
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int o = 0; o < no; ++o) {
        const double* B0 = slab(e, o) + nx * q;
        const double *B1 = B0 + nx, *B2 = B1 + nx, *B3 = B2 + nx;
        const double* go = g + nx * o;
        for (int p = 0; p < nx; ++p) {
          const double v = go[p];
          s0 += B0[p] * v;
          s1 += B1[p] * v;
          s2 += B2[p] * v;
          s3 += B3[p] * v;
        }
      }
      te[q] = s0;
      te[q + 1] = s1;
      te[q + 2] = s2;
      te[q + 3] = s3;
    }
    for (; q < ny; ++q) {
      double s = 0;
      for (int o = 0; o < no; ++o) {
        const double* B = slab(e, o) + nx * q;
        const double* go = g + nx * o;
        for (int p = 0; p < nx; ++p) s += B[p] * go[p];
      }
      te[q] = s;
    }
  }
}

// t(p, q) over labels P x Q (P fastest) of the contraction of B with the
// density over the two other labels; which: 1 .. 4 as E1 .. E4; t: P.n Q.n
// doubles and the density block after them. Every element of t sums its
// terms in the order of the plain loop over the dense block (w slowest, x
// fastest).
void kr_sum(double* t, const Block& b, const Slabs& S, const double* g, int which) {
  const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n;
  auto zw = [&](int c, int d) { return S(c, d); };  // slab(e = z, o = w)
  auto wz = [&](int d, int c) { return S(c, d); };  // slab(e = w, o = z)
  switch (which) {
    case 1:  // t(p, c) = sum_dq B(p, q, c, d) g(q, d)
      return kr_sum_x(t, nx, ny, nz, nw, g, zw);
    case 2:  // t(q, d) = sum_cp B(p, q, c, d) g(p, c)
      return kr_sum_y(t, nx, ny, nw, nz, g, wz);
    case 3:  // t(p, d) = sum_cq B(p, q, c, d) g(q, c)
      return kr_sum_x(t, nx, ny, nw, nz, g, wz);
    default:  // t(q, c) = sum_dp B(p, q, c, d) g(p, d)
      return kr_sum_y(t, nx, ny, nz, nw, g, zw);
  }
}

void kr_contract(double* t, const Block& b, const Slabs& S, const double* D, int which, Label& P, Label& Q) {
  P = which == 1 || which == 3 ? b.x : b.y;
  Q = which == 1 || which == 4 ? b.z : b.w;
  double* g = t + P.n * Q.n;
  switch (which) {
    case 1: kr_gather(g, D, b.y, b.w); break;
    case 2: kr_gather(g, D, b.x, b.z); break;
    case 3: kr_gather(g, D, b.y, b.z); break;
    default: kr_gather(g, D, b.x, b.w); break;
  }
  kr_sum(t, b, S, g, which);
}

// F(P, Q) += f t; a diagonal block on its lower triangle, symmetrized first
// when asked.
void kr_add(double* F, const double* t, const Label& P, const Label& Q, double f, bool symmetrize) {
  const bool diagonal = P == Q;
  for (int q = 0; q < Q.n; ++q)
    for (int p = 0; p < P.n; ++p) {
      if (diagonal && p < q) continue;
      double v = t[p + P.n * q];
      if (diagonal && symmetrize) v += t[q + P.n * p];
      F[pk(P.first + p, Q.first + q)] += f * v;
    }
}

void kr_k_rule(double* F, const double* D, const Block& b, const Slabs& S, double* t, double f) {
  const bool m1 = !(b.x == b.y), m2 = !(b.z == b.w), equal = b.x == b.z && b.y == b.w;
  Label P, Q;
  kr_contract(t, b, S, D, 1, P, Q);
  kr_add(F, t, P, Q, f, m1 && !m2);
  if (m1 && m2) {
    kr_contract(t, b, S, D, 2, P, Q);
    kr_add(F, t, P, Q, f, false);
    kr_contract(t, b, S, D, 3, P, Q);
    kr_add(F, t, P, Q, f, false);
  }
  if (m1 && !equal) {
    kr_contract(t, b, S, D, 4, P, Q);
    kr_add(F, t, P, Q, f, !m2);
  }
}

// Offsets and scratch of one dense block, from the arena.
struct DenseView {
  int64_t* at;
  Slabs S;
  DenseView(const Block& b, const double* B) : at(arena_alloc<int64_t>(int64_t{b.z.n} * b.w.n + 1)) {
    S = dense_slabs(b, B, at);
  }
  ~DenseView() { arena_free(at); }
  DenseView(const DenseView&) = delete;
  DenseView& operator=(const DenseView&) = delete;
};

}  // namespace

void qm_jblock(double* F, const double* D, const Block& b, const double* B, double s) {
  const DenseView v(b, B);
  double* u = arena_alloc<double>(int64_t{b.x.n} * b.y.n + 1);
  kr_j_rule(F, D, b, v.S, u, s);
  arena_free(u);
}

void qm_kblock(double* F, const double* D, const Block& b, const double* B, double* t, double f) {
  const DenseView v(b, B);
  kr_k_rule(F, D, b, v.S, t, f);
}

void qm_jslabs(double* F, const double* D, const Block& b, const Slabs& S, double* u, double s) {
  kr_j_rule(F, D, b, S, u, s);
}

void qm_kslabs(double* F, const double* D, const Block& b, const Slabs& S, double* t, double f) {
  kr_k_rule(F, D, b, S, t, f);
}

void qm_kcontract(double* t, const Block& b, const Slabs& S, const double* D, int which, Label& P, Label& Q) {
  kr_contract(t, b, S, D, which, P, Q);
}

void qm_ksum(double* t, const Block& b, const Slabs& S, const double* g, int which) { kr_sum(t, b, S, g, which); }

void qm_kadd(double* F, const double* t, const Label& P, const Label& Q, double f, bool symmetrize) {
  kr_add(F, t, P, Q, f, symmetrize);
}

}  // namespace qv
