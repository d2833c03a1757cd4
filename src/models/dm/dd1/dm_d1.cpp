// Density matrix assembly of the dd1 state, one pass over the pairs; every
// element is written once. Tested by tests/models/dm/density_matrix_test.cpp
// (B B^T of a pair against its derived-block contribution, closed forms).
#include "models/dm/dd1/dm_d1.hpp"

#include <cmath>
#include <vector>

#include "numlib/numerics/projections.hpp"

namespace qv {

namespace {

// The hybrid vector (s, z, x, y) towards the Cartesian unit vector e.
void d1_hybrid(double* v, double c, const double* e) {
  // The s and p weights satisfy (1 + c)/2 + (1 - c)/2 = 1, so v has unit length for |c| <= 1 and
  // unit e. c = 1 is pure s, c = -1 pure p, and c = 0.5 gives 0.866 and 0.5. fabs keeps the root
  // real when rounding takes c just past 1 or -1.
  v[0] = std::sqrt(std::fabs((1 + c) / 2));
  const double p = std::sqrt(std::fabs((1 - c) / 2));
  v[1] = p * e[2];
  v[2] = p * e[0];
  v[3] = p * e[1];
}

// The result points from R2 to R1; the positions must differ, as r is a divisor.
void d1_unit(double* u, const double* R1, const double* R2) {
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) u[k] = d[k] / r;
}

// Both index orders reach the same stored element: (3, 1) and (1, 3) give 3 * 4 / 2 + 1 = 7.
double& d1_at(double* D, int64_t r, int64_t c) { return r >= c ? D[r * (r + 1) / 2 + c] : D[c * (c + 1) / 2 + r]; }

}  // namespace

// R1 is the one-orbital atom and R2 the four-orbital one, so the hybrid points from its own atom
// to the partner. B has 4 values.
void dm_d01(double* B, const double* h, const double* cs, const double* R1, const double* R2) {
  double e[3];
  d1_unit(e, R1, R2);
  d1_hybrid(B, cs[0], e);
  const double s = std::sqrt(std::fabs(*h));
  for (int k = 0; k < 4; ++k) B[k] *= s;
}

// B is indexed 4k + r, with k on the atom at R2 and r on the atom at R1. Swapping the atoms flips
// u and b, and with them the sign of the S[1] term, so callers must keep the order the axis and t
// were defined for.
void dm_d11(double* B, const double* t, const double* cs1, const double* cs2, const double* a, const double* R1,
            const double* R2) {
  double u[3], mu[3], h1[4], h2[4];
  d1_unit(u, R1, R2);
  for (int k = 0; k < 3; ++k) mu[k] = -u[k];
  d1_hybrid(h1, cs1[0], mu);
  d1_hybrid(h2, cs2[0], u);
  const double s = std::sqrt(std::fabs(t[0]));
  for (int k = 0; k < 4; ++k)
    for (int r = 0; r < 4; ++r) B[4 * k + r] = s * h1[r] * h2[k];
  // sqrt2m works in place, so it gets a copy and t stays unchanged.
  double S[3] = {t[1], t[2], t[3]};
  sqrt2m(S);
  const double b[3] = {a[1] * u[2] - a[2] * u[1], a[2] * u[0] - a[0] * u[2], a[0] * u[1] - a[1] * u[0]};
  // a and b in the orbital order z, x, y.
  const double ao[3] = {a[2], a[0], a[1]}, bo[3] = {b[2], b[0], b[1]};
  // The offset of 1 skips s: the perpendicular part adds to the p-p elements only.
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < 3; ++r)
      B[4 * (k + 1) + r + 1] += S[0] * ao[r] * ao[k] + S[1] * (ao[r] * bo[k] + bo[r] * ao[k]) + S[2] * bo[r] * bo[k];
}

void dm_D1(double* D, const double* d, const double* Q, const double* ang, const double* axes, const double* xyz,
           const int32_t* codes, int n) {
  // For codes (1, 0, 1), orb is 0, 4, 5, 9, blk is 0, 10, 11 and k4 is 0, 1, 1; k4 is used for
  // four-orbital atoms only.
  std::vector<int64_t> orb(static_cast<size_t>(n) + 1), blk(static_cast<size_t>(n));
  std::vector<int> k4(static_cast<size_t>(n));
  int k = 0;
  int64_t b = 0;
  orb[0] = 0;
  for (int a = 0; a < n; ++a) {
    orb[a + 1] = orb[a] + (codes[a] != 0 ? 4 : 1);
    blk[a] = b;
    b += codes[a] != 0 ? 10 : 1;
    k4[a] = k;
    if (codes[a] != 0) ++k;
  }
  int64_t p = 0, c = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double *Ri = xyz + 3 * i, *Rj = xyz + 3 * j;
      const int64_t oi = orb[i], oj = orb[j];
      double B[16];
      if (codes[i] == 0 && codes[j] == 0) {
        d1_at(D, oi, oj) = std::sqrt(std::fabs(d[p]));
        p += 1;
      } else if (codes[i] == 0) {
        dm_d01(B, d + p, ang + 2 * k4[j], Ri, Rj);
        for (int r = 0; r < 4; ++r) d1_at(D, oi, oj + r) = B[r];
        p += 1;
      } else if (codes[j] == 0) {
        dm_d01(B, d + p, ang + 2 * k4[i], Rj, Ri);
        for (int q = 0; q < 4; ++q) d1_at(D, oi + q, oj) = B[q];
        p += 1;
      } else {
        // Atom j goes first, so k in dm_d11 runs over the orbitals of i, matching B[4 * q + r]
        // below.
        dm_d11(B, d + p, ang + 2 * k4[j], ang + 2 * k4[i], axes + 3 * c, Rj, Ri);
        for (int q = 0; q < 4; ++q)
          for (int r = 0; r < 4; ++r) d1_at(D, oi + q, oj + r) = B[4 * q + r];
        p += 4;
        ++c;
      }
    }
  // The pair loop has i > j and never touches same-atom blocks; these are copied from Q.
  for (int a = 0; a < n; ++a) {
    const int m = codes[a] != 0 ? 4 : 1;
    const double* q = Q + blk[a];
    for (int r = 0, e = 0; r < m; ++r)
      for (int s = 0; s <= r; ++s, ++e) d1_at(D, orb[a] + r, orb[a] + s) = q[e];
  }
}

void dm_o1(double* b, const double* d, const int32_t* codes, int n) {
  int64_t p = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const int64_t at = int64_t{i} * (i - 1) / 2 + j;
      if (codes[i] != 0 && codes[j] != 0) {
        // d[p + 2] is the off-diagonal element of the perpendicular 2x2 block, so it stays out of
        // this trace.
        b[at] = d[p] + d[p + 1] + d[p + 3];
        p += 4;
      } else {
        b[at] = d[p];
        p += 1;
      }
    }
}

}  // namespace qv
