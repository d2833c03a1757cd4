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
// Tests: tests/models/qm/fock/coulomb_1p_test.cpp, exchange_1p_test.cpp.
#include "models/qm/fock/block_rules.hpp"

namespace qv {

namespace {

using namespace qmf;

inline double kr_dv(const double* D, int r, int c) { return D[pk(r, c)]; }

// F(xy) += w sum_zw B D(zw) over the (x, y) pairs of one pair label.
void kr_update_xy(double* F, const double* D, const Block& b, const double* B, double w) {
  const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n;
  for (int q = 0; q < ny; ++q)
    for (int p = 0; p < nx; ++p) {
      if (b.x == b.y && p < q) continue;
      double s = 0;
      for (int d = 0; d < nw; ++d)
        for (int c = 0; c < nz; ++c) s += B[p + nx * (q + ny * (c + nz * d))] * kr_dv(D, b.z.first + c, b.w.first + d);
      F[pk(b.x.first + p, b.y.first + q)] += w * s;
    }
}

void kr_update_zw(double* F, const double* D, const Block& b, const double* B, double w) {
  const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n;
  for (int d = 0; d < nw; ++d)
    for (int c = 0; c < nz; ++c) {
      if (b.z == b.w && c < d) continue;
      double s = 0;
      for (int q = 0; q < ny; ++q)
        for (int p = 0; p < nx; ++p) s += B[p + nx * (q + ny * (c + nz * d))] * kr_dv(D, b.x.first + p, b.y.first + q);
      F[pk(b.z.first + c, b.w.first + d)] += w * s;
    }
}


void kr_j_rule(double* F, const double* D, const Block& b, const double* B, double s) {
  const double wxy = b.x == b.y ? 1.0 : 2.0, wzw = b.z == b.w ? 1.0 : 2.0;
  kr_update_xy(F, D, b, B, s * wzw);
  if (!(b.x == b.z && b.y == b.w)) kr_update_zw(F, D, b, B, s * wxy);
}

// t(p, q) over labels P x Q (P fastest) of the contraction of B with the
// density over the two other labels; which: 1 .. 4 as E1 .. E4.
void kr_contract(double* t, const Block& b, const double* B, const double* D, int which, Label& P, Label& Q) {
  const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n;
  P = which == 1 || which == 3 ? b.x : b.y;
  Q = which == 1 || which == 4 ? b.z : b.w;
  for (int k = 0; k < P.n * Q.n; ++k) t[k] = 0;
  for (int d = 0; d < nw; ++d)
    for (int c = 0; c < nz; ++c)
      for (int q = 0; q < ny; ++q)
        for (int p = 0; p < nx; ++p) {
          const double v = B[p + nx * (q + ny * (c + nz * d))];
          switch (which) {
            case 1: t[p + nx * c] += v * kr_dv(D, b.y.first + q, b.w.first + d); break;
            case 2: t[q + ny * d] += v * kr_dv(D, b.x.first + p, b.z.first + c); break;
            case 3: t[p + nx * d] += v * kr_dv(D, b.y.first + q, b.z.first + c); break;
            default: t[q + ny * c] += v * kr_dv(D, b.x.first + p, b.w.first + d); break;
          }
        }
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

void kr_k_rule(double* F, const double* D, const Block& b, const double* B, double* t, double f) {
  const bool m1 = !(b.x == b.y), m2 = !(b.z == b.w), equal = b.x == b.z && b.y == b.w;
  Label P, Q;
  kr_contract(t, b, B, D, 1, P, Q);
  kr_add(F, t, P, Q, f, m1 && !m2);
  if (m1 && m2) {
    kr_contract(t, b, B, D, 2, P, Q);
    kr_add(F, t, P, Q, f, false);
    kr_contract(t, b, B, D, 3, P, Q);
    kr_add(F, t, P, Q, f, false);
  }
  if (m1 && !equal) {
    kr_contract(t, b, B, D, 4, P, Q);
    kr_add(F, t, P, Q, f, !m2);
  }
}

}  // namespace

void qm_jblock(double* F, const double* D, const Block& b, const double* B, double s) { kr_j_rule(F, D, b, B, s); }

void qm_kblock(double* F, const double* D, const Block& b, const double* B, double* t, double f) {
  kr_k_rule(F, D, b, B, t, f);
}

}  // namespace qv
