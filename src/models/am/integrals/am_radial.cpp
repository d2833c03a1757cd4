// Radial fit records: evaluation with first derivatives, the tail function
// expn and the Legendre and Laguerre bases of the fits.
//
// Pair functions: one exponential, P and P' by Horner. The tail of am_uvij,
// q a^m expn(m-1, ar) = q P(m, ar)/r^m (P the regularised lower incomplete
// gamma function), tends to q/r^m and stays bounded at r = 0; its slope is
// -q m a^(m+1) expn(m, ar). expn(n, x) = gamma(n+1, x)/(n! x^(n+1)) by its
// power series below x = n/2, where the closed form (1 - e^-x sum_k<=n
// x^k/k!)/x^(n+1) cancels, and by the closed form above.
// The bases: P_k by (k P_k = (2k-1) x P_{k-1} - (k-1) P_{k-2}), L_k^(alpha)
// by (k L_k = (2k-1+alpha-x) L_{k-1} - (k-1+alpha) L_{k-2}); the same
// recurrences on rows of power coefficients give the conversions to powers.
// Tests: tests/models/am/am_radial_test.cpp (closed forms, central
// differences, quadrature of expn, basis expansions against their powers).
#include "models/am/integrals/am_radial.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

AmPairFit am_pair_fit(const unsigned char* stored) {
  AmPairFit f;
  std::memcpy(&f, stored, sizeof f);
  return f;
}
void am_store_pair_fit(unsigned char* stored, const AmPairFit& fit) { std::memcpy(stored, &fit, sizeof fit); }
void am_triple_fit(AmTripleFit* fit, const unsigned char* stored) { std::memcpy(fit, stored, sizeof *fit); }
void am_store_triple_fit(unsigned char* stored, const AmTripleFit& fit) { std::memcpy(stored, &fit, sizeof fit); }

namespace {

// P(r) and P'(r) of the record's coefficients.
void polynomial(const AmPairFit& fit, double r, double* p, double* dp) {
  double v = 0.0, d = 0.0;
  for (int k = fit.n - 1; k >= 0; --k) v = v * r + fit.c[k];
  for (int k = fit.n - 1; k >= 1; --k) d = d * r + k * fit.c[k];
  *p = v;
  *dp = d;
}

}  // namespace

void am_ufij(double* f, double* df, const AmPairFit& fit, double r) {
  const double e = std::exp(-fit.a * r);
  double p, dp;
  polynomial(fit, r, &p, &dp);
  *f = e * p;
  if (df != nullptr) *df = e * (dp - fit.a * p);
}

void am_ueij(double* f, double* df, const AmPairFit& fit, double r) {
  const double e = std::exp(-fit.a * r);
  double p, dp;
  polynomial(fit, r, &p, &dp);
  const double w = p + fit.q / r;
  *f = e * w;
  if (df != nullptr) *df = e * (dp - fit.q / (r * r) - fit.a * w);
}

void am_uvij(double* f, double* df, const AmPairFit& fit, double r) {
  am_ufij(f, df, fit, r);
  if (fit.m < 1) return;
  const double ar = fit.a * r, am = std::pow(fit.a, fit.m);
  *f += fit.q * am * expn(fit.m - 1, ar);
  if (df != nullptr) *df -= fit.q * fit.m * am * fit.a * expn(fit.m, ar);
}

void am_ufijk(double* f, double* ft, double* fs, double* fr, const AmTripleFit& fit, double t, double s, double r) {
  const int n0 = fit.n[0], n1 = fit.n[1], n2 = fit.n[2];
  const double alpha = fit.a[0], beta = fit.a[1];
  const double e = std::exp(-(2 * alpha * s + beta * r));
  // V = sum_k r^k E_k, E_k = sum_j s^j G_jk, G_jk = sum_i c_ijk t^i.
  double V = 0.0, Vt = 0.0, Vs = 0.0, Vr = 0.0;
  for (int k = n2 - 1; k >= 0; --k) {
    double E = 0.0, Et = 0.0, Es = 0.0;
    for (int j = n1 - 1; j >= 0; --j) {
      const double* c = fit.c + n0 * (j + n1 * k);
      double G = 0.0, Gt = 0.0;
      for (int i = n0 - 1; i >= 0; --i) G = G * t + c[i];
      for (int i = n0 - 1; i >= 1; --i) Gt = Gt * t + i * c[i];
      Es = Es * s + E;  // d/ds of the running Horner sum
      E = E * s + G;
      Et = Et * s + Gt;
    }
    Vr = Vr * r + V;
    V = V * r + E;
    Vt = Vt * r + Et;
    Vs = Vs * r + Es;
  }
  *f = e * V;
  if (ft == nullptr) return;
  *ft = e * Vt;
  *fs = e * (Vs - 2 * alpha * V);
  *fr = e * (Vr - beta * V);
}

void am_ufijk_test(const AmTripleFit& fit, double t, double s, double r) {
  constexpr double h = 1e-4;
  std::printf("t,s,r=%15.12lf,%15.12lf,%15.12lf\n", t, s, r);
  double f, d[3];
  am_ufijk(&f, &d[0], &d[1], &d[2], fit, t, s, r);
  const char* names[3] = {"ft", "fs", "fr"};
  for (int v = 0; v < 3; ++v) {
    double x[3] = {t, s, r}, fp, fm;
    x[v] += h;
    am_ufijk(&fp, nullptr, nullptr, nullptr, fit, x[0], x[1], x[2]);
    x[v] -= 2 * h;
    am_ufijk(&fm, nullptr, nullptr, nullptr, fit, x[0], x[1], x[2]);
    std::printf("%s=%15.12lf (%15.12lf)\n", names[v], d[v], d[v] - (fp - fm) / (2 * h));
  }
}

double expn(int n, double x) {
  if (n < 0) return 1.0 - std::exp(-x);
  if (x < 0.5 * n) {
    double inverse = 1.0;  // 1/n!
    for (int k = 2; k <= n; ++k) inverse *= k;
    double c = 1.0 / inverse, sum = 0.0;
    for (int k = 0; k <= 999; ++k) {
      if (k > 0) c *= -x / k;
      if (sum + c == sum) break;
      sum += c / (n + k + 1);
    }
    return sum;
  }
  double S = 1.0;
  for (int k = n; k >= 1; --k) S = 1.0 + x / k * S;
  return (1.0 - std::exp(-x) * S) * std::pow(1.0 / x, n + 1);
}

void p0val(double* out, int n, double x) {
  if (n < 0) return;
  out[0] = 1.0;
  if (n >= 1) out[1] = x;
  for (int k = 2; k <= n; ++k) out[k] = ((2 * k - 1) * x * out[k - 1] - (k - 1) * out[k - 2]) / k;
}

void p0coef(double* out, int n) {
  if (n < 0) return;
  out[0] = 1.0;
  if (n >= 1) out[1] = 0.0, out[2] = 1.0;
  for (int k = 2; k <= n; ++k) {
    double* row = out + packed_size(k);
    const double* r1 = out + packed_size(k - 1);
    const double* r2 = out + packed_size(k - 2);
    for (int p = 0; p <= k; ++p) {
      const double up = p >= 1 ? r1[p - 1] : 0.0;
      const double two = p <= k - 2 ? r2[p] : 0.0;
      row[p] = ((2 * k - 1.0) / k) * up - ((k - 1.0) / k) * two;
    }
  }
}

void p1val(double* out, int alpha, int n, double x) {
  if (n < 0) return;
  const double e = std::exp(-0.5 * x);
  out[0] = e;
  if (n >= 1) out[1] = (alpha + 1 - x) * e;
  for (int k = 2; k <= n; ++k) out[k] = ((2 * k - 1 + alpha - x) * out[k - 1] - (k - 1 + alpha) * out[k - 2]) / k;
}

void p1vals(double* out, int alpha, int n, const double* x, int np) {
  if (n < 0) return;
  // Point by point the steps of p1val, the points side by side.
  for (int p = 0; p < np; ++p) out[p] = std::exp(-0.5 * x[p]);
  if (n >= 1)
    for (int p = 0; p < np; ++p) out[p + np] = (alpha + 1 - x[p]) * out[p];
  for (int k = 2; k <= n; ++k) {
    double* o = out + int64_t{np} * k;
    const double* o1 = o - np;
    const double* o2 = o1 - np;
    for (int p = 0; p < np; ++p) o[p] = ((2 * k - 1 + alpha - x[p]) * o1[p] - (k - 1 + alpha) * o2[p]) / k;
  }
}

void p1coef(double* out, int alpha, int n, double b, double c) {
  if (n < 0) return;
  const double bc = b * c;
  out[0] = 1.0;
  if (n >= 1) out[1] = alpha + 1 + bc, out[2] = -1.0;
  for (int k = 2; k <= n; ++k) {
    double* row = out + packed_size(k);
    const double* r1 = out + packed_size(k - 1);
    const double* r2 = out + packed_size(k - 2);
    for (int p = 0; p <= k; ++p) {
      const double same = p <= k - 1 ? r1[p] : 0.0;
      const double up = p >= 1 ? r1[p - 1] : 0.0;
      const double two = p <= k - 2 ? r2[p] : 0.0;
      row[p] = ((2 * k - 1 + alpha + bc) * same - up - (k - 1 + alpha) * two) / k;
    }
  }
  // From powers of z = c y to powers of y.
  for (int k = 0; k <= n; ++k) {
    double cj = 1.0;
    for (int p = 0; p <= k; ++p, cj *= c) out[packed_size(k) + p] *= cj;
  }
}

namespace {

// The triangle variables of atoms A, B, C.
void triangle(const double* A, const double* B, const double* C, double* t, double* s, double* r) {
  const auto dist = [](const double* x, const double* y) {
    return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
  };
  const double ab = dist(A, B), ac = dist(A, C), bc = dist(B, C);
  *r = ab;
  *s = (ac + bc - ab) * 0.5;
  *t = (bc - ac) / ab;
}

}  // namespace

void p01val(double* out, double* out2, int nt, int ns, double t, double s, double a) {
  double* w = arena_alloc<double>(nt + ns);
  double* L = w + nt;
  p0val(w, nt - 1, t);
  p1val(L, 2, ns - 1, 4 * a * s);
  for (int j = 0; j < ns; ++j)
    for (int i = 0; i < nt; ++i) {
      out[i + nt * j] = w[i] * L[j];
      if (out2 != nullptr) out2[i + nt * j] = out[i + nt * j] * 2 * s;
    }
  arena_free(w);
}

void p011val(double* out, double* out2, const double* A, const double* B, const double* C, int nt, double a, int ns,
             int nr) {
  double t, s, r;
  triangle(A, B, C, &t, &s, &r);
  double* ts = arena_alloc<double>(nt * ns + nr);
  double* L = ts + nt * ns;
  p01val(ts, nullptr, nt, ns, t, s, a);
  p1val(L, 2, nr - 1, 2 * a * r);
  const int nts = nt * ns;
  for (int k = 0; k < nr; ++k)
    for (int i = 0; i < nts; ++i) {
      out[i + nts * k] = ts[i] * L[k];
      if (out2 != nullptr) out2[i + nts * k] = out[i + nts * k] * (2 * s + r);
    }
  arena_free(ts);
}

void p011coef(double* coefficients, int nt, int ns, int nr, double alpha, double beta) {
  const int n[3] = {nt, ns, nr};
  const int total = nt * ns * nr;
  double* M[3];
  const int nmax = nt > ns ? (nt > nr ? nt : nr) : (ns > nr ? ns : nr);
  double* store = arena_alloc<double>(nt * nt + ns * ns + nr * nr + packed_size(nmax) + total);
  M[0] = store;
  M[1] = M[0] + nt * nt;
  M[2] = M[1] + ns * ns;
  double* rows = M[2] + nr * nr;
  double* next = rows + packed_size(nmax);
  // Column q of M[d] holds the power coefficients of basis function q.
  for (int d = 0; d < 3; ++d) {
    if (d == 0) p0coef(rows, nt - 1);
    if (d == 1) p1coef(rows, 2, ns - 1, 0.0, 4 * alpha);
    if (d == 2) p1coef(rows, 2, nr - 1, 0.0, 2 * beta);
    for (int q = 0; q < n[d]; ++q)
      for (int p = 0; p < n[d]; ++p) M[d][p + n[d] * q] = p <= q ? rows[packed_size(q) + p] : 0.0;
  }
  // Each step transforms the leading index and moves it to the end.
  int dims[3] = {nt, ns, nr};
  for (int d = 0; d < 3; ++d) {
    const int lead = dims[0], rest = total / lead;
    for (int x = 0; x < rest; ++x)
      for (int p = 0; p < lead; ++p) {
        double sum = 0.0;
        for (int q = 0; q < lead; ++q) sum += M[d][p + lead * q] * coefficients[q + lead * x];
        next[x + rest * p] = sum;
      }
    std::memcpy(coefficients, next, sizeof(double) * total);
    const int first = dims[0];
    dims[0] = dims[1];
    dims[1] = dims[2];
    dims[2] = first;
  }
  arena_free(store);
}

}  // namespace qv
