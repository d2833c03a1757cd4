// Radial fit records of the AM model and the functions they stand for, with
// the polynomial bases the fits solve in (atomic units).
//
// AmPairFit (144 bytes inside "am_data"): n coefficients c_0..c_{n-1} of
// P(r) = sum c_k r^k, exponent a, tail power m and coefficient q:
//   am_ufij  f = e^(-ar) P(r)
//   am_ueij  f = e^(-ar) (P(r) + q/r)                     (the pair energy "eij")
//   am_uvij  f = e^(-ar) P(r) + q a^m expn(m-1, ar)        (tail q/r^m at large r; none for m <= 0)
// AmTripleFit (5872 bytes): f(t, s, r) = e^-(2 alpha s + beta r) sum c_ijk
// t^i s^j r^k, c_ijk at i + n0 (j + n1 k), over the triangle variables of
// atoms A, B, C: r = |AB|, s = (|AC| + |BC| - r)/2, t = (|BC| - |AC|)/r.
#pragma once
#include <cstddef>
#include <cstdint>

#include "models/am/integrals/am_data.hpp"

namespace qv {

struct AmPairFit {
  int32_t n;  // 0..15; 0: the polynomial part is zero
  int32_t m;  // tail power of am_uvij; 0: no tail
  double q;
  double a;
  double c[amd::kMaxFitTerms];
};
static_assert(sizeof(AmPairFit) == amd::kFitBytes && offsetof(AmPairFit, m) == amd::kFitM &&
              offsetof(AmPairFit, q) == amd::kFitQ && offsetof(AmPairFit, a) == amd::kFitA &&
              offsetof(AmPairFit, c) == amd::kFitC);

struct AmTripleFit {
  int32_t n[3];  // terms in t, s and r, each >= 1, product <= 729
  int32_t reserved0;
  double a[2];  // alpha (of 2s), beta (of r)
  double reserved1;
  double c[729];
};
static_assert(sizeof(AmTripleFit) == amd::kTripleFitBytes && offsetof(AmTripleFit, a) == amd::kTripleA &&
              offsetof(AmTripleFit, c) == amd::kTripleC);

// Copies of a stored record (the blocks of "am_data" are bytes) and back.
AmPairFit am_pair_fit(const unsigned char* stored);
void am_store_pair_fit(unsigned char* stored, const AmPairFit& fit);
void am_triple_fit(AmTripleFit* fit, const unsigned char* stored);
void am_store_triple_fit(unsigned char* stored, const AmTripleFit& fit);

// f(r) and, when df is not null, df/dr.
void am_ufij(double* f, double* df, const AmPairFit& fit, double r);
void am_ueij(double* f, double* df, const AmPairFit& fit, double r);
void am_uvij(double* f, double* df, const AmPairFit& fit, double r);
// f(t, s, r) and, when ft is not null, its three derivatives.
void am_ufijk(double* f, double* ft, double* fs, double* fr, const AmTripleFit& fit, double t, double s, double r);
// Prints the point and each analytic derivative beside its difference from
// a central difference (step 1e-4).
void am_ufijk_test(const AmTripleFit& fit, double t, double s, double r);

// (1/n!) integral_0^1 u^n e^(-xu) du; for n < 0, 1 - e^(-x).
double expn(int n, double x);

// Legendre polynomials P_0..P_n at x; their power coefficients as a packed
// lower triangle (row k at k(k+1)/2: the coefficients of x^0..x^k).
void p0val(double* out, int n, double x);
void p0coef(double* out, int n);
// e^(-x/2) L_k^(alpha)(x), k = 0..n; the power coefficients in y of
// L_k^(alpha)(c (y - b)) as a packed lower triangle.
void p1val(double* out, int alpha, int n, double x);
// The same at np points x[p]: out[p + np k], each value as p1val gives it.
void p1vals(double* out, int alpha, int n, const double* x, int np);
void p1coef(double* out, int alpha, int n, double b, double c);
// out[i + nt j] = P_i(t) e^(-2as) L_j^(2)(4as); out2 (or null) the same times 2s.
void p01val(double* out, double* out2, int nt, int ns, double t, double s, double a);
// out[i + nt (j + ns k)] = P_i(t) e^(-2as) L_j^(2)(4as) e^(-ar) L_k^(2)(2ar)
// at the triangle of A, B, C; out2 (or null) the same times (2s + r).
void p011val(double* out, double* out2, const double* A, const double* B, const double* C, int nt, double a, int ns,
             int nr);
// In place: coefficients over P_i(t) L_j^(2)(4 alpha s) L_k^(2)(2 beta r)
// into coefficients of t^i s^j r^k (the same exponential factor).
void p011coef(double* coefficients, int nt, int ns, int nr, double alpha, double beta);

}  // namespace qv
