// Damped multipole pair interaction F(r) T(R). The radial factors: type 0 the
// Tang-Toennies damping TT_2L(alpha r) (switched off at alpha cut with a
// cut), 1 f_(2L+1)(r; alpha), 2 TT_2L + beta f_(2L+1), 3 beta f_(2L+1) +
// gamma f_(2L+2), 5 p_(L+1)(r; beta, alpha, cut) (beta <= 0: type 1). The
// product rule runs in place, second derivatives first, so each step reads
// unscaled blocks of T.
//
// Tests: tests/models/mm/mm0/mm0_multipole_pair_test.cpp (closed forms,
// central differences of the blocks).
#include "models/mm/mm0/mm0_multipole_pair.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"
#include "numlib/numerics/switching.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The empty product is 1, so power 0 gives 1 even at x = 0, which mm_fer uses for k = 1 at r = 0.
double ipow(double x, int k) {
  double p = 1;
  for (int i = 0; i < k; ++i) p *= x;
  return p;
}

void scale_block(double* a, int n, double x) {
  for (int i = 0; i < n; ++i) a[i] *= x;
}

void add_block(double* a, const double* b, int n, double x) {
  for (int i = 0; i < n; ++i) a[i] += x * b[i];
}

}  // namespace

// Computes (a r / k)^k exp(k - a r), which peaks at 1 where r = k / a: for k = 3 and a = 1.5 that
// is r = 2. k = 0 is a plain exponential and is split off because a / k would divide by zero.
void mm_fer(double* g, int k, int d, double r, double a) {
  if (k == 0) {
    g[0] = std::exp(-a * r);
    if (d >= 1) g[1] = -a * g[0];
    if (d >= 2) g[2] = a * a * g[0];
    return;
  }
  const double K = ipow(a / k, k) * std::exp(k - a * r);
  const double rk1 = ipow(r, k - 1), rk = rk1 * r;
  g[0] = K * rk;
  if (d >= 1) g[1] = K * (k * rk1 - a * rk);
  // The guard drops the r^(k - 2) term at k = 1, where its coefficient vanishes.
  if (d >= 2) g[2] = K * ((k > 1 ? k * (k - 1) * ipow(r, k - 2) : 0.0) - 2 * a * k * rk1 + a * a * rk);
}

void mm_fpr(double* g, int k, int d, double r, double c, double b, double e) {
  // Q gathers all powers of r, m being the total exponent, so Q' = (m / r) Q. Both r and c must be
  // positive. Without a cut the result at r = c is c^k.
  const double Q = ipow(r, k) * std::pow(r / c, b * c), m = k + b * c;
  if (e <= 0) {
    const double p = Q * std::exp(-b * (r - c));
    g[0] = p;
    if (d >= 1) g[1] = (m / r - b) * p;
    if (d >= 2) g[2] = (b * b + (m / r) * ((m - 1) / r - 2 * b)) * p;
    return;
  }
  double G[4] = {0, 0, 0, 0};
  // expz works in the reduced variable b (r - c), with the cut reduced likewise, so each
  // derivative in r brings a factor b below.
  expz(G, d < 0 ? 0 : d > 2 ? 2 : d, 1, b * (r - c), b * (e - c));
  g[0] = Q * G[0];
  if (d >= 1) g[1] = Q * ((m / r) * G[0] + b * G[1]);
  if (d >= 2) g[2] = Q * ((m * (m - 1) / (r * r)) * G[0] + 2 * (m / r) * b * G[1] + b * b * G[2]);
}

void mm_pvr(double* F, const double* R, const double* par, int type, int L, int d, double cut) {
  const double r = std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
  const double alpha = par[0];
  double f[3] = {0, 0, 0}, g[3], tt[4] = {0, 0, 0, 0};
  auto damping = [&](bool switched) {
    if (switched)
      exppnz(tt, nullptr, 2 * L, d, 1, alpha * r, alpha * cut);
    else
      exppn(tt, nullptr, 2 * L, d, alpha * r);
    // tt holds derivatives in alpha r; the chain rule gives one alpha per order.
    f[0] = tt[0];
    f[1] = alpha * tt[1];
    f[2] = alpha * alpha * tt[2];
  };
  switch (type) {
    case 0:
      damping(cut > 0);
      break;
    case 1:
      mm_fer(f, 2 * L + 1, d, r, alpha);
      break;
    case 2:
      damping(false);
      mm_fer(g, 2 * L + 1, d, r, alpha);
      // mm_fer fills g only up to level d, so the sum must stop there.
      for (int k = 0; k <= d && k < 3; ++k) f[k] += par[1] * g[k];
      break;
    case 3:
      mm_fer(f, 2 * L + 1, d, r, alpha);
      mm_fer(g, 2 * L + 2, d, r, alpha);
      for (int k = 0; k <= d && k < 3; ++k) f[k] = par[1] * f[k] + par[2] * g[k];
      break;
    case 5:
      // par[1] is the centre that mm_fpr divides by, so only positive values may go there.
      if (par[1] > 0)
        mm_fpr(f, L + 1, d, r, par[1], alpha, cut);
      else
        mm_fer(f, 2 * L + 1, d, r, alpha);
      break;
    default:
      stopf(" MM0: multipole radial type %d is none of 0, 1, 2, 3 and 5\n", type);
  }
  F[0] = f[0];
  if (d < 1) return;
  // Turns radial derivatives into Cartesian ones, which needs r > 0. For f = r^2, a = 2 and b = 0,
  // so the gradient is 2R and the second derivatives are 2 on the diagonal and 0 elsewhere.
  const double a = f[1] / r;
  for (int c = 0; c < 3; ++c) F[1 + c] = a * R[c];
  if (d < 2) return;
  const double b = (f[2] - a) / (r * r);
  int k = 4;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) F[k++] = b * R[i] * R[j] + (i == j ? a : 0.0);
}

void mm0_vpll(double* V, const double* RA, const double* RB, const double* par, int type, int la, double cut, int lb,
              int d) {
  // R points from B to A, so the derivatives are in A's position; those for B have the opposite
  // sign.
  const double R[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
  mm_v0ll(V, R, la, lb, d);
  double F[10];
  mm_pvr(F, R, par, type, la + lb, d, cut);
  const int n = (2 * la + 1) * (2 * lb + 1);
  double* T = V;
  double* Tx[3] = {V + n, V + 2 * n, V + 3 * n};
  if (d >= 2) {
    // Blocks XX, XY, YY, XZ, YZ, ZZ at 4 + (i(i+1)/2 + j) for i >= j.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) {
        const int k = i * (i + 1) / 2 + j;
        double* B = V + (4 + k) * n;
        scale_block(B, n, F[0]);
        // The two mixed terms are added separately, so for i = j they give the factor 2 of the
        // product rule, as in 2 F_x T_x.
        add_block(B, Tx[j], n, F[1 + i]);
        add_block(B, Tx[i], n, F[1 + j]);
        add_block(B, T, n, F[4 + k]);
      }
  }
  if (d >= 1)
    for (int c = 0; c < 3; ++c) {
      scale_block(Tx[c], n, F[0]);
      add_block(Tx[c], T, n, F[1 + c]);
    }
  // The value block is scaled last because both derivative steps above still need plain T.
  scale_block(T, n, F[0]);
}

}  // namespace qv
