// Bond functions and the bond energy Eb. The block forms run through the
// eigenvalues lambda = mean +- h of the 2x2 block and its rotation (cs, sn)
// = (M11 - M00, -2 M10)/sqrt(D), with the derivatives of the radial
// functions' block form (every term dividing by the gap dropped for a
// degenerate block). Eb = sum over pairs of e1 f(X_k) (+ e2 F1(block) for a
// pair of two four-orbital atoms), e_t the pair coefficients of dm_eij.
// Tested by tests/models/dm/radial_functions_test.cpp.
#include "models/dm/electronic/dm_fdb.hpp"

#include <cmath>

#include "models/dm/electronic/dm_oij.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

// Index into a packed lower triangle, symmetric in its arguments: p3(2, 1) and p3(1, 2) both give
// 4.
constexpr int p3(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Eigenvalues of the block with their first and second derivatives over M.
struct Eigen {
  double l[2];       // lambda+, lambda-
  double li[2][3];   // d lambda / d M_i
  double lij[2][6];  // packed second derivatives
  // The rotation and its first and second derivatives over M; cij and sij are packed by p3 like
  // lij.
  double cs, sn, ci[3], si[3], cij[6], sij[6];
};

// For M = (1, 0, 3), d = 2, e = 0 and D = 4 give r = 0.5, h = 1, cs = 1, sn = 0; the eigenvalues
// are 3 and 1, with li[0] = (0, 0, 1) and li[1] = (1, 0, 0).
Eigen eigen(const double* M) {
  Eigen g{};
  const double d = M[2] - M[0], e = -2 * M[1], D = d * d + e * e;
  // r stays 0 when the eigenvalues coincide, so every derivative of the rotation below vanishes
  // where it would otherwise divide by zero; cs = 1, sn = 0 then just picks an axis.
  double r = 0, h = 0;
  g.cs = 1;
  g.sn = 0;
  if (D > 0) {
    r = 1 / std::sqrt(D);
    g.cs = d * r;
    g.sn = e * r;
    h = 0.5 * std::sqrt(D);
  }
  const double mean = 0.5 * (M[0] + M[2]);
  g.l[0] = mean + h;
  g.l[1] = mean - h;
  const double dd[3] = {-1, 0, 1}, de[3] = {0, -2, 0};
  double hi[3], ri[3];
  for (int i = 0; i < 3; ++i) {
    const double ui = i == 1 ? 0 : 0.5;
    hi[i] = 0.5 * (g.cs * dd[i] + g.sn * de[i]);
    // Derivative of cs = d r with the change of r folded in: r (dd - cs (cs dd + sn de)),
    // shortened by cs^2 + sn^2 = 1. The next line does the same for sn = e r, and ri is the
    // derivative of r itself.
    g.ci[i] = r * (g.sn * g.sn * dd[i] - g.cs * g.sn * de[i]);
    g.si[i] = r * (g.cs * g.cs * de[i] - g.sn * g.cs * dd[i]);
    ri[i] = -r * r * (g.cs * dd[i] + g.sn * de[i]);
    g.li[0][i] = ui + hi[i];
    g.li[1][i] = ui - hi[i];
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      // The mean is linear in M, so second derivatives come from the half-gap alone and enter the
      // two eigenvalues with opposite signs.
      const double hij = 0.5 * (g.ci[j] * dd[i] + g.si[j] * de[i]);
      g.lij[0][p3(i, j)] = hij;
      g.lij[1][p3(i, j)] = -hij;
      g.cij[p3(i, j)] = ri[j] * (g.sn * g.sn * dd[i] - g.cs * g.sn * de[i]) +
                        r * (2 * g.sn * g.si[j] * dd[i] - (g.ci[j] * g.sn + g.cs * g.si[j]) * de[i]);
      g.sij[p3(i, j)] = ri[j] * (g.cs * g.cs * de[i] - g.sn * g.cs * dd[i]) +
                        r * (2 * g.cs * g.ci[j] * de[i] - (g.si[j] * g.cs + g.sn * g.ci[j]) * dd[i]);
    }
  return g;
}

// f, f', f'' at both eigenvalues.
void at_eigenvalues(double f[2][3], const Eigen& g, double p) {
  // Order 2 is computed whatever the caller asked for, so f needs all three entries per
  // eigenvalue.
  for (int s = 0; s < 2; ++s) dm_fdb(f[s], 2, g.l[s], p);
}

}  // namespace

void dm_fdb(double* out, int order, double x, double p) {
  if (p <= 0) {
    out[0] = x;
    if (order >= 1) out[1] = 1;
    if (order >= 2) out[2] = 0;
    return;
  }
  // For p = 3 and x = 1: e = 1/4 and q = 1, hence f = 1, f' = 0.25 and f'' = -3 * 3 * 0.25 * 0.25
  // = -0.5625.
  const double e = 1 / (1 + p * x * x), q = std::sqrt((1 + p) * e);
  out[0] = x * q;
  if (order < 1) return;
  out[1] = q * e;
  if (order >= 2) out[2] = -3 * p * x * out[1] * e;
}

void dm_fdb1(double* out, const double* M, int order, double p) {
  if (p <= 0) {
    // With f the identity the sum is the trace, linear in M, so no eigenvalues are needed: the
    // gradient is (1, 0, 1) and the second derivatives are zero.
    out[0] = M[0] + M[2];
    if (order >= 1) {
      out[1] = 1;
      out[2] = 0;
      out[3] = 1;
    }
    if (order >= 2)
      for (int k = 4; k < 10; ++k) out[k] = 0;
    return;
  }
  const Eigen g = eigen(M);
  double f[2][3];
  at_eigenvalues(f, g, p);
  out[0] = f[0][0] + f[1][0];
  if (order < 1) return;
  for (int i = 0; i < 3; ++i) out[1 + i] = f[0][1] * g.li[0][i] + f[1][1] * g.li[1][i];
  if (order < 2) return;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      // Chain rule per eigenvalue: f'' times the product of its slopes plus f' times its
      // curvature.
      for (int t = 0; t < 2; ++t) s += f[t][2] * g.li[t][i] * g.li[t][j] + f[t][1] * g.lij[t][p3(i, j)];
      out[4 + p3(i, j)] = s;
    }
}

void dm_fdb1m(double* R, const double* M, int order, double p) {
  const Eigen g = eigen(M);
  double f[2][3];
  at_eigenvalues(f, g, p);
  // f(M) is rebuilt from the mean a and half-difference d of f at the eigenvalues. For M = (1, 0,
  // 3), cs = 1 gives R[0] = a - d = f(1) and R[2] = a + d = f(3), so each value returns to its own
  // diagonal place.
  const double a = 0.5 * (f[0][0] + f[1][0]), d = 0.5 * (f[0][0] - f[1][0]);
  R[0] = a - g.cs * d;
  R[1] = -g.sn * d;
  R[2] = a + g.cs * d;
  if (order < 1) return;
  double ai[3], di[3];
  for (int i = 0; i < 3; ++i) {
    ai[i] = 0.5 * (f[0][1] * g.li[0][i] + f[1][1] * g.li[1][i]);
    di[i] = 0.5 * (f[0][1] * g.li[0][i] - f[1][1] * g.li[1][i]);
    R[3 + 3 * i] = ai[i] - g.ci[i] * d - g.cs * di[i];
    R[4 + 3 * i] = -(g.si[i] * d + g.sn * di[i]);
    R[5 + 3 * i] = ai[i] + g.ci[i] * d + g.cs * di[i];
  }
  if (order < 2) return;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      const int q = p3(i, j);
      const double t0 = f[0][2] * g.li[0][i] * g.li[0][j] + f[0][1] * g.lij[0][q];
      const double t1 = f[1][2] * g.li[1][i] * g.li[1][j] + f[1][1] * g.lij[1][q];
      const double aij = 0.5 * (t0 + t1), dij = 0.5 * (t0 - t1);
      // The second-derivative blocks start after the value (3) and the three first derivatives
      // (9), three doubles for each packed pair.
      double* o = R + 12 + 3 * q;
      o[0] = aij - g.cij[q] * d - g.ci[i] * di[j] - g.ci[j] * di[i] - g.cs * dij;
      o[1] = -(g.sij[q] * d + g.si[i] * di[j] + g.si[j] * di[i] + g.sn * dij);
      o[2] = aij + g.cij[q] * d + g.ci[i] * di[j] + g.ci[j] * di[i] + g.cs * dij;
    }
}

namespace {

// The walk over the pairs: f(q, k, terms) with k the offset in X.
template <class F>
void pairs(const int32_t* codes, int n, F&& f) {
  // k depends on all earlier pairs, so X and dEdX must follow exactly this order. For codes (0, 1,
  // 1) the pairs (1,0), (2,0), (2,1) start at 0, 1 and 2, and the last takes four entries.
  for (int i = 1, k = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool eleven = codes[i] != 0 && codes[j] != 0;
      f(i, j, k, eleven);
      k += eleven ? 4 : 1;
    }
}

}  // namespace

void dm_ehb(double* E, double* dEdX, const double* X, const double* xyz, const int32_t* codes, const int32_t* elem,
            const DmData* b, int n) {
  pairs(codes, n, [&](int i, int j, int k, bool eleven) {
    double e[2], f[2], F1[4];
    dm_eij(e, xyz + 3 * j, xyz + 3 * i, dm_eb(b, elem[i], elem[j]), eleven ? 2 : 1, 0);
    dm_fdb(f, 1, X[k], b->ab[0]);
    *E += e[0] * f[0];
    dEdX[k] += e[0] * f[1];
    if (!eleven) return;
    dm_fdb1(F1, X + k + 1, 1, b->ab[1]);
    *E += e[1] * F1[0];
    for (int m = 0; m < 3; ++m) dEdX[k + 1 + m] += e[1] * F1[1 + m];
  });
}

void dm_ehbx(double* G, const double* X, const double* xyz, const int32_t* codes, const int32_t* elem, const DmData* b,
             int n) {
  pairs(codes, n, [&](int i, int j, int k, bool eleven) {
    double e[8], f, F1 = 0;
    // At order 1 each pair term fills four doubles, value then gradient, so the second term's
    // gradient starts at e[5]. At order 2 a term fills ten, and the second starts at e[10].
    dm_eij(e, xyz + 3 * j, xyz + 3 * i, dm_eb(b, elem[i], elem[j]), eleven ? 2 : 1, 1);
    dm_fdb(&f, 0, X[k], b->ab[0]);
    if (eleven) dm_fdb1(&F1, X + k + 1, 0, b->ab[1]);
    for (int c = 0; c < 3; ++c) {
      const double g = f * e[1 + c] + (eleven ? F1 * e[5 + c] : 0);
      // The gradient belongs to atom j, the first point passed to dm_eij; atom i takes the
      // opposite, so the total over the atoms stays zero.
      G[3 * j + c] += g;
      G[3 * i + c] -= g;
    }
  });
}

void dm_ehbxx(double* H, double* Q, const double* X, const double* dXdR, const double* xyz, const int32_t* codes,
              const int32_t* elem, const DmData* b, int Nt, int n) {
  const int N = 3 * n;
  pairs(codes, n, [&](int i, int j, int k, bool eleven) {
    double e[20], f[3], F1[10] = {};
    dm_eij(e, xyz + 3 * j, xyz + 3 * i, dm_eb(b, elem[i], elem[j]), eleven ? 2 : 1, 2);
    dm_fdb(f, 2, X[k], b->ab[0]);
    if (eleven) dm_fdb1(F1, X + k + 1, 2, b->ab[1]);
    double h6[6];
    for (int q = 0; q < 6; ++q) h6[q] = f[0] * e[4 + q] + (eleven ? F1[0] * e[14 + q] : 0);
    r3adds6ij(H, h6, j, j, 1);
    r3adds6ij(H, h6, i, i, 1);
    r3adds6ij(H, h6, i, j, -1);
    for (int c = 0; c < 3; ++c) {
      Q[int64_t{3 * j + c} * Nt + k] += f[1] * e[1 + c];
      Q[int64_t{3 * i + c} * Nt + k] -= f[1] * e[1 + c];
      if (!eleven) continue;
      for (int m = 0; m < 3; ++m) {
        Q[int64_t{3 * j + c} * Nt + k + 1 + m] += e[11 + c] * F1[1 + m];
        Q[int64_t{3 * i + c} * Nt + k + 1 + m] -= e[11 + c] * F1[1 + m];
      }
    }
    // Leaves the lambda for this pair only; the walk goes on, and without a response Q keeps just
    // the mixed derivatives.
    if (!dXdR) return;
    for (int r = 0; r < N; ++r) {
      const double* x = dXdR + int64_t{r} * Nt + k;
      double* q = Q + int64_t{r} * Nt + k;
      // Half the X-X term goes here so that the product of Q with dXdR plus its transpose counts
      // that term once and the mixed term in both orders.
      q[0] += 0.5 * e[0] * f[2] * x[0];
      if (!eleven) continue;
      for (int m = 0; m < 3; ++m) {
        double s = 0;
        for (int l = 0; l < 3; ++l) s += F1[4 + p3(m, l)] * x[1 + l];
        q[1 + m] += 0.5 * e[10] * s;
      }
    }
  });
}

}  // namespace qv
