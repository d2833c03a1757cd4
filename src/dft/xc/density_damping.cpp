// Small-density damping and the chain rule back to the raw point densities.
//
// D(rho; T) = rho (1 - e^-x) + eps (1 + x) e^-x, G(rho; T) = 1 - (1 + x) e^-x,
// x = rho / T; rho < 0 gives D = eps, G = 0; rho > 64 T gives D = rho, G = 1
// (both to within e^-64), all other derivatives 0.
//
// Partials in (rho, T) (f_db, f_gb): write D = T a(x) + eps (1 - g(x)) with
// a(x) = x (1 - e^-x) and g = G. For h = T^-c phi(x): dh/drho = T^-(c+1) phi'
// and dh/dT = -T^-(c+1) (c phi + x phi'), so m rho- and n T-derivatives give
//   T^-(c+m+n) (-1)^n sum_j C(n,j) P(c+m+j, n-j) x^j phi^(m+j),
// P(b, k) = b (b+1) ... (b+k-1). With g^(k) = (-1)^(k+1) (x - k + 1) e^-x and
// a^(k) = (-1)^(k+1) (x - k) e^-x (k >= 2) no difference of large terms
// arises, except in dD/dT, which takes its closed form -x^2 (1 - eps/T) e^-x.
//
// Two-spin threshold (f_dg2): T = T0 + T1 z^4, z = (rho_a - rho_b)^2 /
// (rho_a^2 + rho_b^2 + eps^2); the compositions are done on truncated Taylor
// polynomials in two variables (degree <= 4), converted to partial derivatives
// on output.
//
// Chain rule (g_v1, g_v2): E(u(r)) with r = (rho_a, p_a, rho_b, p_b) the raw
// variables and u = (D_a, G_a p_a, D_b, G_b p_b) the form variables (8 each).
// Faa di Bruno to third order:
//   E_i = E_a J_ai,  E_ij = E_ab J_ai J_bj + E_a H_aij,
//   E_ijk = E_abc J_ai J_bj J_ck + E_ab (H_aij J_bk + H_aik J_bj + H_ajk J_bi) + E_a K_aijk,
// with J, H, K the first to third derivatives of u in r, kept as sparse lists
// (only densities enter D and G, and G p_k is linear in p_k).
//
// Tests: tests/dft/xc/density_damping_test.cpp (closed forms, cut-offs, series
// against closed form, central differences of every partial and of the
// transformed blocks).
#include "dft/xc/density_damping.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "dft/xc/bit_equality.hpp"
#include "numlib/numerics/vector_lanes.hpp"  // v4, load, store, splat

namespace qv {

namespace {

constexpr int kJet = 15;              // Taylor coefficients of total degree <= 4 in two variables
constexpr double kSeriesG = 0.03125;  // below this x, G from its power series
constexpr double kLarge = 64.0;       // above x = 64, D = rho and G = 1

// Position of the (m, n) entry (m powers of the first variable, n of the second).
constexpr int tidx(int m, int n) { return (m + n) * (m + n + 1) / 2 + n; }
constexpr int jet_size(int order) { return (order + 1) * (order + 2) / 2; }
constexpr double kFact[5] = {1, 1, 2, 6, 24};
constexpr double kBinom[5][5] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}};

int clamp_order(int order) { return std::clamp(order, 0, 4); }

// Partial derivatives <-> Taylor coefficients (divide / multiply by m! n!).
void to_taylor(double* t, const double* d, int order) {
  for (int N = 0; N <= order; ++N)
    for (int n = 0; n <= N; ++n) t[tidx(N - n, n)] = d[tidx(N - n, n)] / (kFact[N - n] * kFact[n]);
}
void to_derivs(double* d, const double* t, int order) {
  for (int N = 0; N <= order; ++N)
    for (int n = 0; n <= N; ++n) d[tidx(N - n, n)] = t[tidx(N - n, n)] * (kFact[N - n] * kFact[n]);
}

// The products of coefficient pairs by total degree of the result: for
// orders 0 .. 4, the first count[order] entries give the truncated product.
struct Products {
  int a[70], b[70], r[70];
  int count[5];
};
constexpr Products make_products() {
  Products p{};
  int k = 0;
  for (int N = 0; N <= 4; ++N) {
    for (int n = 0; n <= N; ++n) {
      const int m = N - n;
      for (int m1 = 0; m1 <= m; ++m1)
        for (int n1 = 0; n1 <= n; ++n1) {
          p.a[k] = tidx(m1, n1);
          p.b[k] = tidx(m - m1, n - n1);
          p.r[k] = tidx(m, n);
          ++k;
        }
    }
    p.count[N] = k;
  }
  return p;
}
constexpr Products kProducts = make_products();

template <int Order>
void jet_mul_fixed(double* out, const double* a, const double* b) {
  [&]<int... I>(std::integer_sequence<int, I...>) {
    ((out[I] = 0.0), ...);
  }(std::make_integer_sequence<int, jet_size(Order)>{});
  [&]<int... M>(std::integer_sequence<int, M...>) {
    ((out[kProducts.r[M]] += a[kProducts.a[M]] * b[kProducts.b[M]]), ...);
  }(std::make_integer_sequence<int, kProducts.count[Order]>{});
}

// out = a b truncated at the order (out must not alias a or b).
void jet_mul(double* out, const double* a, const double* b, int order) {
  switch (order) {
    case 0:
      return jet_mul_fixed<0>(out, a, b);
    case 1:
      return jet_mul_fixed<1>(out, a, b);
    case 2:
      return jet_mul_fixed<2>(out, a, b);
    case 3:
      return jet_mul_fixed<3>(out, a, b);
    default:
      return jet_mul_fixed<4>(out, a, b);
  }
}

// out = f(u) for a function of one variable with derivatives f[0..order] at u[0].
void jet_compose1(double* out, const double* f, const double* u, int order) {
  const int n = jet_size(order);
  double du[kJet], pw[kJet], tmp[kJet];
  std::copy(u, u + n, du);
  du[0] = 0.0;
  std::fill(out, out + n, 0.0);
  std::fill(pw, pw + n, 0.0);
  pw[0] = 1.0;
  for (int k = 0; k <= order; ++k) {
    const double c = f[k] / kFact[k];
    for (int i = 0; i < n; ++i) out[i] += c * pw[i];
    if (k < order) {
      jet_mul(tmp, pw, du, order);
      std::copy(tmp, tmp + n, pw);
    }
  }
}

// P(b, k) = b (b+1) ... (b+k-1).
double rising(double b, int k) {
  double p = 1.0;
  for (int i = 0; i < k; ++i) p *= b + i;
  return p;
}

// (-1)^n sum_j C(n,j) P(c+j, n-j) x^j phi[m+j]: T^(c+m+n) times the (m, n)
// partial of T^-c phi(rho/T), c already including the m rho-derivatives.
double phi_partial(double c, int m, int n, double x, const double* phi) {
  double s = 0.0, xj = 1.0;
  for (int j = 0; j <= n; ++j) {
    s += kBinom[n][j] * rising(c + j, n - j) * xj * phi[m + j];
    xj *= x;
  }
  return (n % 2) ? -s : s;
}

// G(x) = 1 - (1 + x) e^-x without cancellation; em = expm1(-x).
double weight_value(double x, double em) {
  if (x < kSeriesG)
    return x * x *
           (1.0 / 2 + x * (-1.0 / 3 + x * (1.0 / 8 + x * (-1.0 / 30 + x * (1.0 / 144 + x * (-1.0 / 840 + x / 5760))))));
  return -(1.0 + x) * em - x;
}

// g^(k)(x), k = 1 .. 4, in g[k]; g[0] = G.
void weight_derivs(double* g, double x, double em) {
  const double e = em + 1.0;
  g[0] = weight_value(x, em);
  for (int k = 1; k <= 4; ++k) g[k] = ((k % 2) ? 1.0 : -1.0) * (x - (k - 1)) * e;
}

// Composite F(rho(own), T(own, other)) of f_22 for one spin: parts are the
// (rho, T) partials of F, tj the Taylor coefficients of T in (own, other).
void compose_own(double* out, const double* parts, const double* tj, int order) {
  if (order <= 2) {
    // The chain rule written out: F_o = F_r + F_T T_o, F_x = F_T T_x, and
    // F_oo = F_rr + 2 F_rT T_o + F_TT T_o^2 + F_T T_oo, F_ox = F_rT T_x +
    // F_TT T_o T_x + F_T T_ox, F_xx = F_TT T_x^2 + F_T T_xx (o own, x other;
    // T_oo, T_ox, T_xx from the Taylor coefficients).
    out[0] = parts[0];
    if (order < 1) return;
    const double Fr = parts[1], FT = parts[2], To = tj[1], Tx = tj[2];
    out[1] = Fr + FT * To;
    out[2] = FT * Tx;
    if (order < 2) return;
    const double Frr = parts[3], FrT = parts[4], FTT = parts[5];
    const double Too = 2.0 * tj[3], Tox = tj[4], Txx = 2.0 * tj[5];
    out[3] = Frr + 2.0 * FrT * To + FTT * To * To + FT * Too;
    out[4] = FrT * Tx + FTT * To * Tx + FT * Tox;
    out[5] = FTT * Tx * Tx + FT * Txx;
    return;
  }
  const int n = jet_size(order);
  double dt[kJet], pw[kJet], tmp[kJet], acc[kJet];
  std::copy(tj, tj + n, dt);
  dt[0] = 0.0;
  std::fill(acc, acc + n, 0.0);
  std::fill(pw, pw + n, 0.0);
  pw[0] = 1.0;  // (T - T0)^q
  for (int q = 0; q <= order; ++q) {
    for (int m = 0; m + q <= order; ++m) {
      const double c = parts[tidx(m, q)] / (kFact[m] * kFact[q]);
      // (rho - rho0)^m (T - T0)^q: the power of the own variable shifts by m.
      for (int N = 0; N + m <= order; ++N)
        for (int k = 0; k <= N; ++k) acc[tidx(N - k + m, k)] += c * pw[tidx(N - k, k)];
    }
    if (q < order) {
      jet_mul(tmp, pw, dt, order);
      std::copy(tmp, tmp + n, pw);
    }
  }
  to_derivs(out, acc, order);
}

// Exchanges the two variables of a Taylor array.
void swap_vars(double* out, const double* in, int order) {
  for (int N = 0; N <= order; ++N)
    for (int n = 0; n <= N; ++n) out[tidx(N - n, n)] = in[tidx(n, N - n)];
}

// ---- chain rule ----

constexpr int kVars = 8;  // rho_a, x_a, y_a, z_a, rho_b, x_b, y_b, z_b

// One stored entry of a derivative block: block number (v1a, v1b, v2aa, v2ab,
// v2bb, v3aaa, v3aab, v3abb, v3bbb), position, and its variables, sorted.
struct Slot {
  int blk, pos, r[3];
};

constexpr int kPairs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
constexpr int kTriples[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 2},
                                 {0, 1, 2}, {1, 1, 2}, {0, 2, 2}, {1, 2, 2}, {2, 2, 2}};

constexpr Slot slot(int blk, int pos, int i, int j, int k = -1) {
  Slot s{blk, pos, {i, j, k}};
  const int n = k < 0 ? 2 : 3;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      if (s.r[b] < s.r[a]) std::swap(s.r[a], s.r[b]);
  return s;
}

// Second-order entries: v2aa (10), v2ab (16), v2bb (10).
constexpr std::array<Slot, 36> make_slots2() {
  std::array<Slot, 36> t{};
  int n = 0;
  for (int s = 0; s < 2; ++s) {  // v2aa, v2bb
    const int o = 4 * s, blk = s ? 4 : 2;
    t[n++] = slot(blk, 0, o, o);
    for (int g = 0; g < 3; ++g) t[n++] = slot(blk, 1 + g, o, o + 1 + g);
    for (int p = 0; p < 6; ++p) t[n++] = slot(blk, 4 + p, o + 1 + kPairs[p][0], o + 1 + kPairs[p][1]);
  }
  t[n++] = slot(3, 0, 0, 4);
  for (int g = 0; g < 3; ++g) t[n++] = slot(3, 1 + g, 0, 5 + g);
  for (int g = 0; g < 3; ++g) t[n++] = slot(3, 4 + g, 1 + g, 4);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) t[n++] = slot(3, 7 + j + 3 * k, 1 + j, 5 + k);
  return t;
}

// Third-order entries: v3aaa (20), v3aab (40), v3abb (40), v3bbb (20).
constexpr std::array<Slot, 120> make_slots3() {
  std::array<Slot, 120> t{};
  int n = 0;
  for (int s = 0; s < 2; ++s) {  // v3aaa, v3bbb
    const int o = 4 * s, blk = s ? 8 : 5;
    t[n++] = slot(blk, 0, o, o, o);
    for (int g = 0; g < 3; ++g) t[n++] = slot(blk, 1 + g, o, o, o + 1 + g);
    for (int p = 0; p < 6; ++p) t[n++] = slot(blk, 4 + p, o, o + 1 + kPairs[p][0], o + 1 + kPairs[p][1]);
    for (int q = 0; q < 10; ++q)
      t[n++] = slot(blk, 10 + q, o + 1 + kTriples[q][0], o + 1 + kTriples[q][1], o + 1 + kTriples[q][2]);
  }
  // v3aab with (a, b) = (alpha, beta) and v3abb with the roles exchanged:
  // the doubled spin is "two", the single one "one"; in v3abb the alpha
  // component j plays the part of k in v3aab.
  for (int s = 0; s < 2; ++s) {
    const int blk = s ? 7 : 6, two = s ? 4 : 0, one = s ? 0 : 4;
    t[n++] = slot(blk, 0, two, two, one);
    for (int g = 0; g < 3; ++g) t[n++] = slot(blk, 1 + g, two, two + 1 + g, one);
    for (int g = 0; g < 3; ++g) t[n++] = slot(blk, 4 + g, two, two, one + 1 + g);
    for (int p = 0; p < 6; ++p) t[n++] = slot(blk, 7 + p, two + 1 + kPairs[p][0], two + 1 + kPairs[p][1], one);
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) t[n++] = slot(blk, 13 + j + 3 * k, two, two + 1 + j, one + 1 + k);
    for (int k = 0; k < 3; ++k)
      for (int p = 0; p < 6; ++p)
        t[n++] = slot(blk, 22 + p + 6 * k, two + 1 + kPairs[p][0], two + 1 + kPairs[p][1], one + 1 + k);
  }
  return t;
}

constexpr std::array<Slot, 36> kSlots2 = make_slots2();
constexpr std::array<Slot, 120> kSlots3 = make_slots3();

// D and G of both spins with their partials in (rho_a, rho_b) to third order:
// value; a, b; aa, ab, bb; aaa, aab, abb, bbb.
struct Damping {
  double d[2][10];
  double g[2][10];
};

// Sparse derivatives of the form variables u in the raw variables r.
struct Jacobian {
  int n[kVars];         // non-zero entries dU_u/dr for raw variable r
  int u[kVars][kVars];  // their form variables
  double v[kVars][kVars];
};
struct Entry2 {
  int u, r1, r2;  // r1 <= r2
  double v;
};
struct Entry3 {
  int u, r1, r2, r3;  // sorted
  double v;
};

void sort3(int& a, int& b, int& c) {
  if (b < a) std::swap(a, b);
  if (c < b) std::swap(b, c);
  if (b < a) std::swap(a, b);
}

// The density slots a spin's D and G depend on: both, or its own only.
int spins_of(int s, bool two_spin, int* t) {
  if (two_spin) {
    t[0] = 0;
    t[1] = 1;
    return 2;
  }
  t[0] = s;
  return 1;
}

void build_jacobian(Jacobian& J, const Damping& w, const double* const p[2], bool two_spin) {
  for (int r = 0; r < kVars; ++r) J.n[r] = 0;
  for (int t = 0; t < 2; ++t) {  // raw density of spin t
    const int r = 4 * t;
    for (int s = 0; s < 2; ++s) {
      if (!two_spin && s != t) continue;
      J.u[r][J.n[r]] = 4 * s;
      J.v[r][J.n[r]++] = w.d[s][1 + t];
      for (int k = 0; k < 3; ++k) {
        J.u[r][J.n[r]] = 4 * s + 1 + k;
        J.v[r][J.n[r]++] = w.g[s][1 + t] * p[s][k];
      }
    }
  }
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) {
      const int r = 4 * s + 1 + k;
      J.u[r][0] = r;
      J.v[r][0] = w.g[s][0];
      J.n[r] = 1;
    }
}

// Second derivatives of u in r (r1 <= r2); returns the count (at most 36).
int build_hessian(Entry2* h, const Damping& w, const double* const p[2], bool two_spin) {
  int n = 0;
  for (int s = 0; s < 2; ++s) {
    int ts[2];
    const int nt = spins_of(s, two_spin, ts);
    for (int i = 0; i < nt; ++i)
      for (int j = i; j < nt; ++j) {
        const int t1 = ts[i], t2 = ts[j], pos = 3 + t1 + t2;
        h[n++] = {4 * s, 4 * t1, 4 * t2, w.d[s][pos]};
        for (int k = 0; k < 3; ++k) h[n++] = {4 * s + 1 + k, 4 * t1, 4 * t2, w.g[s][pos] * p[s][k]};
      }
    for (int i = 0; i < nt; ++i)
      for (int k = 0; k < 3; ++k) {
        const int rd = 4 * ts[i], rg = 4 * s + 1 + k;
        h[n++] = {rg, std::min(rd, rg), std::max(rd, rg), w.g[s][1 + ts[i]]};
      }
  }
  return n;
}

// Third derivatives of u in r (sorted); returns the count (at most 50).
int build_third(Entry3* q, const Damping& w, const double* const p[2], bool two_spin) {
  int n = 0;
  for (int s = 0; s < 2; ++s) {
    int ts[2];
    const int nt = spins_of(s, two_spin, ts);
    for (int i = 0; i < nt; ++i)
      for (int j = i; j < nt; ++j)
        for (int l = j; l < nt; ++l) {
          const int pos = 6 + ts[i] + ts[j] + ts[l];
          q[n++] = {4 * s, 4 * ts[i], 4 * ts[j], 4 * ts[l], w.d[s][pos]};
          for (int k = 0; k < 3; ++k) q[n++] = {4 * s + 1 + k, 4 * ts[i], 4 * ts[j], 4 * ts[l], w.g[s][pos] * p[s][k]};
        }
    for (int i = 0; i < nt; ++i)
      for (int j = i; j < nt; ++j)
        for (int k = 0; k < 3; ++k) {
          int r1 = 4 * ts[i], r2 = 4 * ts[j], r3 = 4 * s + 1 + k;
          sort3(r1, r2, r3);
          q[n++] = {4 * s + 1 + k, r1, r2, r3, w.g[s][3 + ts[i] + ts[j]]};
        }
  }
  return n;
}

// Orders 1 and 2 written out over the structure of u: with c_t the column
// of d u / d rho_t (D_s,t at D_s, G_s,t p_s at G_s p_s) and a_s = sum_k E_sk p_sk,
//   E_rho_t = sum_s (E_Ds D_s,t + G_s,t a_s),  E_p_tk = G_t E_tk,
//   E_rho_t rho_t' = c_t . E2 c_t' + sum_s (E_Ds D_s,tt' + a_s G_s,tt'),
//   E_rho_t p_sl = G_s (E2 c_t)_sl + E_sl G_s,t,  E_p_tk p_t'l = G_t G_t' E_tk,t'l.
// A spin whose damping ignores the other density has zero cross entries in w.
void chain_low(double* const blk[9], const double* da, const double* db, const Damping& w, int order) {
  const double* p[2] = {da + 1, db + 1};
  double e1[kVars];
  for (int i = 0; i < 4; ++i) {
    e1[i] = blk[0][i];
    e1[4 + i] = blk[1][i];
  }
  double as[2];
  for (int s = 0; s < 2; ++s) as[s] = e1[4 * s + 1] * p[s][0] + e1[4 * s + 2] * p[s][1] + e1[4 * s + 3] * p[s][2];
  double c[2][kVars];
  for (int t = 0; t < 2; ++t)
    for (int s = 0; s < 2; ++s) {
      c[t][4 * s] = w.d[s][1 + t];
      for (int k = 0; k < 3; ++k) c[t][4 * s + 1 + k] = w.g[s][1 + t] * p[s][k];
    }
  if (order >= 2) {
    double e2[kVars][kVars];
#pragma GCC unroll 36
    for (const Slot& sl : kSlots2) e2[sl.r[0]][sl.r[1]] = e2[sl.r[1]][sl.r[0]] = blk[sl.blk][sl.pos];
    double V[2][kVars];
    for (int t = 0; t < 2; ++t)
#pragma GCC unroll 8
      for (int u = 0; u < kVars; ++u) {
        double x = 0.0;
#pragma GCC unroll 8
        for (int v = 0; v < kVars; ++v) x += e2[u][v] * c[t][v];
        V[t][u] = x;
      }
    double out[kVars][kVars];
    for (int t = 0; t < 2; ++t)
      for (int t2 = t; t2 < 2; ++t2) {
        double x = 0.0;
        for (int u = 0; u < kVars; ++u) x += c[t][u] * V[t2][u];
        for (int s = 0; s < 2; ++s) x += e1[4 * s] * w.d[s][3 + t + t2] + as[s] * w.g[s][3 + t + t2];
        out[4 * t][4 * t2] = out[4 * t2][4 * t] = x;
      }
    for (int t = 0; t < 2; ++t)
      for (int s = 0; s < 2; ++s)
        for (int l = 0; l < 3; ++l) {
          const int g = 4 * s + 1 + l;
          out[4 * t][g] = out[g][4 * t] = w.g[s][0] * V[t][g] + e1[g] * w.g[s][1 + t];
        }
    for (int s = 0; s < 2; ++s)
      for (int s2 = 0; s2 < 2; ++s2)
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l)
            out[4 * s + 1 + k][4 * s2 + 1 + l] = w.g[s][0] * w.g[s2][0] * e2[4 * s + 1 + k][4 * s2 + 1 + l];
#pragma GCC unroll 36
    for (const Slot& sl : kSlots2) blk[sl.blk][sl.pos] = out[sl.r[0]][sl.r[1]];
  }
  for (int t = 0; t < 2; ++t) {
    double x = 0.0;
    for (int s = 0; s < 2; ++s) x += e1[4 * s] * w.d[s][1 + t] + w.g[s][1 + t] * as[s];
    blk[t][0] = x;
    for (int k = 0; k < 3; ++k) blk[t][1 + k] = w.g[t][0] * e1[4 * t + 1 + k];
  }
}

// Which form variables each raw variable enters (build_jacobian's lists
// without their values): fixed by whether the damping couples the spins.
struct JacobianShape {
  int n[kVars];
  int u[kVars][kVars];
};
constexpr JacobianShape jacobian_shape(bool two_spin) {
  JacobianShape J{};
  for (int t = 0; t < 2; ++t) {
    const int r = 4 * t;
    for (int s = 0; s < 2; ++s) {
      if (!two_spin && s != t) continue;
      for (int k = 0; k < 4; ++k) J.u[r][J.n[r]++] = 4 * s + k;
    }
  }
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) {
      const int r = 4 * s + 1 + k;
      J.u[r][0] = r;
      J.n[r] = 1;
    }
  return J;
}
template <bool Two>
constexpr JacobianShape kShape = jacobian_shape(Two);

// chain from the third order on, with the lists' shape known at compile
// time, and the sums over the lists four elements at a time in lanes along a
// free index (the blocks are symmetric, so that index runs contiguous in
// memory). Each element is the same sum in the same order as over
// build_jacobian's lists one element at a time; an element the one-at-a-time
// form copied from its mirror image is here the same sum formed again.
template <bool Two>
[[gnu::always_inline]] inline void chain_high(double* const blk[9], const double* da, const double* db,
                                              const Damping& w) {
  constexpr const JacobianShape& S = kShape<Two>;
  const double* p[2] = {da + 1, db + 1};
  Jacobian J;
  build_jacobian(J, w, p, Two);

  // Untransformed input, read in full before anything is written.
  double e1[kVars];
  for (int i = 0; i < 4; ++i) {
    e1[i] = blk[0][i];
    e1[4 + i] = blk[1][i];
  }
  double e2[kVars][kVars];
#pragma GCC unroll 36
  for (const Slot& s : kSlots2) e2[s.r[0]][s.r[1]] = e2[s.r[1]][s.r[0]] = blk[s.blk][s.pos];
  double e3[kVars][kVars][kVars];
#pragma GCC unroll 120
  for (const Slot& s : kSlots3) {
    const double x = blk[s.blk][s.pos];
    const int a = s.r[0], b = s.r[1], c = s.r[2];
    e3[a][b][c] = e3[a][c][b] = e3[b][a][c] = e3[b][c][a] = e3[c][a][b] = e3[c][b][a] = x;
  }
  // The list values in lanes.
  v4 Jv[kVars][kVars];
#pragma GCC unroll 8
  for (int r = 0; r < kVars; ++r)
#pragma GCC unroll 8
    for (int j = 0; j < S.n[r]; ++j) splat(Jv[r][j], J.v[r][j]);

  // First order: E_r = sum_u E_u J_ur.
#pragma GCC unroll 8
  for (int r = 0; r < kVars; ++r) {
    double s = 0.0;
#pragma GCC unroll 8
    for (int j = 0; j < S.n[r]; ++j) s += e1[S.u[r][j]] * J.v[r][j];
    blk[r < 4 ? 0 : 1][r % 4] = s;
  }

  Entry2 h[36];
  const int nh = build_hessian(h, w, p, Two);
  // W_ur = sum_w E_uw J_wr: the second-order input with one index
  // transformed, in lanes along u (E_uw = E_wu); Wt[r][u] = W_ur.
  double Wt[kVars][kVars], W[kVars][kVars];
#pragma GCC unroll 8
  for (int r = 0; r < kVars; ++r)
#pragma GCC unroll 2
    for (int h4 = 0; h4 < kVars; h4 += 4) {
      v4 s;
      splat(s, 0.0);
#pragma GCC unroll 8
      for (int j = 0; j < S.n[r]; ++j) {
        v4 e;
        load(e, &e2[S.u[r][j]][h4]);
        s += e * Jv[r][j];
      }
      store(&Wt[r][h4], s);
    }
  for (int u = 0; u < kVars; ++u)
    for (int r = 0; r < kVars; ++r) W[u][r] = Wt[r][u];
  double v2[kVars][kVars];
#pragma GCC unroll 36
  for (const Slot& sl : kSlots2) {
    const int r1 = sl.r[0], r2 = sl.r[1];
    double s = 0.0;
#pragma GCC unroll 8
    for (int j = 0; j < S.n[r1]; ++j) s += J.v[r1][j] * Wt[r2][S.u[r1][j]];
    v2[r1][r2] = s;
  }
  for (int i = 0; i < nh; ++i) v2[h[i].r1][h[i].r2] += e1[h[i].u] * h[i].v;

  Entry3 q[50];
  const int nq = build_third(q, w, p, Two);
  // X1_uwr = sum_c E_uwc J_cr, in lanes along w (E_uwc = E_ucw):
  // X1[u][r][w]. X1 is symmetric in (u, w).
  double X1[kVars][kVars][kVars];
#pragma GCC unroll 8
  for (int r = 0; r < kVars; ++r)
    for (int u = 0; u < kVars; ++u)
#pragma GCC unroll 2
      for (int h4 = 0; h4 < kVars; h4 += 4) {
        v4 s;
        splat(s, 0.0);
#pragma GCC unroll 8
        for (int j = 0; j < S.n[r]; ++j) {
          v4 e;
          load(e, &e3[u][S.u[r][j]][h4]);
          s += e * Jv[r][j];
        }
        store(&X1[u][r][h4], s);
      }
  // X2_u r2 r3 = sum_w J_w r2 X1_u w r3 (read for r2 <= r3 only: the slots
  // list their variables sorted), in lanes along u (X1_uwr3 = X1[w][r3][u]):
  // X2[r2][r3][u].
  double X2[kVars][kVars][kVars];
#pragma GCC unroll 8
  for (int r2 = 0; r2 < kVars; ++r2)
    for (int r3 = r2; r3 < kVars; ++r3)
#pragma GCC unroll 2
      for (int h4 = 0; h4 < kVars; h4 += 4) {
        v4 s;
        splat(s, 0.0);
#pragma GCC unroll 8
        for (int j = 0; j < S.n[r2]; ++j) {
          v4 x;
          load(x, &X1[S.u[r2][j]][r3][h4]);
          s += Jv[r2][j] * x;
        }
        store(&X2[r2][r3][h4], s);
      }
  // Y_ij,k = sum_u H_uij W_uk.
  double y[kVars][kVars][kVars] = {};
  for (int i = 0; i < nh; ++i)
#pragma GCC unroll 8
    for (int k = 0; k < kVars; ++k) {
      const double t = h[i].v * W[h[i].u][k];
      y[h[i].r1][h[i].r2][k] += t;
      if (h[i].r1 != h[i].r2) y[h[i].r2][h[i].r1][k] += t;
    }
  double v3[kVars][kVars][kVars];
#pragma GCC unroll 120
  for (const Slot& sl : kSlots3) {
    const int a = sl.r[0], b = sl.r[1], c = sl.r[2];
    double s = y[a][b][c] + y[a][c][b] + y[b][c][a];
#pragma GCC unroll 8
    for (int j = 0; j < S.n[a]; ++j) s += J.v[a][j] * X2[b][c][S.u[a][j]];
    v3[a][b][c] = s;
  }
  for (int i = 0; i < nq; ++i) v3[q[i].r1][q[i].r2][q[i].r3] += e1[q[i].u] * q[i].v;
#pragma GCC unroll 120
  for (const Slot& sl : kSlots3) blk[sl.blk][sl.pos] = v3[sl.r[0]][sl.r[1]][sl.r[2]];
#pragma GCC unroll 36
  for (const Slot& sl : kSlots2) blk[sl.blk][sl.pos] = v2[sl.r[0]][sl.r[1]];
}

QV_LANE_CLONES void chain_two_spin(double* const blk[9], const double* da, const double* db, const Damping& w) {
  chain_high<true>(blk, da, db, w);
}
QV_LANE_CLONES void chain_own_spin(double* const blk[9], const double* da, const double* db, const Damping& w) {
  chain_high<false>(blk, da, db, w);
}

void chain(double* const blk[9], const double* da, const double* db, const Damping& w, int order, bool two_spin) {
  if (order <= 0) return;
  if (order <= 2) {
    chain_low(blk, da, db, w, order);
    return;
  }
  if (two_spin)
    chain_two_spin(blk, da, db, w);
  else
    chain_own_spin(blk, da, db, w);
}

}  // namespace

void f_d0(double* out, double rho, double T, double eps) {
  if (rho < 0.0) {
    out[0] = eps;
    out[1] = out[2] = out[3] = out[4] = 0.0;
    return;
  }
  const double x = rho * (1.0 / T);
  if (x > kLarge) {
    out[0] = rho;
    out[1] = 1.0;
    out[2] = out[3] = out[4] = 0.0;
    return;
  }
  const double em = std::expm1(-x), e = em + 1.0, l = 1.0 - eps / T;
  out[0] = -rho * em + eps * (1.0 + x) * e;
  out[1] = -em + x * l * e;
  out[2] = e * (1.0 + l - x * l) / T;
  out[3] = -e * (1.0 + 2.0 * l - x * l) / (T * T);
  out[4] = e * (1.0 + 3.0 * l - x * l) / (T * T * T);
}

void f_g0(double* out, double rho, double T) {
  if (rho < 0.0) {
    out[0] = out[1] = out[2] = out[3] = 0.0;
    return;
  }
  if (rho > kLarge * T) {
    out[0] = 1.0;
    out[1] = out[2] = out[3] = 0.0;
    return;
  }
  const double x = rho / T, em = std::expm1(-x), e = em + 1.0;
  out[0] = weight_value(x, em);
  out[1] = x * e / T;
  out[2] = (1.0 - x) * e / (T * T);
  out[3] = (x - 2.0) * e / (T * T * T);
}

void f_db(double* out, int order, double rho, double T, double eps) {
  order = clamp_order(order);
  const int n = jet_size(order);
  std::fill(out, out + n, 0.0);
  if (rho < 0.0) {
    out[0] = eps;
    return;
  }
  if (rho > kLarge * T) {
    out[0] = rho;
    if (order >= 1) out[1] = 1.0;
    return;
  }
  const double x = rho / T, em = std::expm1(-x), e = em + 1.0;
  out[0] = -rho * em + eps * (1.0 + x) * e;
  if (order <= 2) {
    // D_r = a' - eps g'/T, D_T = -x^2 e (1 - eps/T), D_rr = a''/T - eps g''/T^2,
    // D_rT = -x a''/T + eps (x g'' + g')/T^2, D_TT = x^2 e ((2 - x)(1 - eps/T) - eps/T)/T
    // with a' = 1 - e + x e, a'' = (2 - x) e, g' = x e, g'' = (1 - x) e.
    if (order < 1) return;
    const double l = 1.0 - eps / T, g1 = x * e, g2 = (1.0 - x) * e, a2 = (2.0 - x) * e;
    out[1] = -em + x * e - eps * g1 / T;
    out[2] = -x * x * l * e;
    if (order < 2) return;
    out[3] = a2 / T - eps * g2 / (T * T);
    out[4] = -x * a2 / T + eps * (x * g2 + g1) / (T * T);
    out[5] = x * x * e * ((2.0 - x) * l - eps / T) / T;
    return;
  }
  double a[5], g[5];
  a[0] = -x * em;
  a[1] = -em + x * e;
  for (int k = 2; k <= 4; ++k) a[k] = ((k % 2) ? 1.0 : -1.0) * (x - k) * e;
  weight_derivs(g, x, em);
  // D = T a(x) + eps (1 - g(x)): T^-(N-1) Phi_a - eps T^-N Phi_g.
  double tn = 1.0;  // T^-(N-1)
  for (int N = 1; N <= order; ++N) {
    for (int q = 0; q <= N; ++q) {
      const int m = N - q;
      out[tidx(m, q)] = tn * (phi_partial(m - 1.0, m, q, x, a) - eps / T * phi_partial(m, m, q, x, g));
    }
    tn /= T;
  }
  // dD/dT: a - x a' = -x^2 e^-x would cancel at large x; the closed form instead.
  if (order >= 1) out[tidx(0, 1)] = -x * x * (1.0 - eps / T) * e;
}

void f_gb(double* out, int order, double rho, double T) {
  order = clamp_order(order);
  const int n = jet_size(order);
  std::fill(out, out + n, 0.0);
  if (rho < 0.0) return;
  if (rho > kLarge * T) {
    out[0] = 1.0;
    return;
  }
  const double x = rho / T, em = std::expm1(-x);
  if (order <= 2) {
    // G_r = g'/T, G_T = -x g'/T, G_rr = g''/T^2, G_rT = -(g' + x g'')/T^2,
    // G_TT = (2x g' + x^2 g'')/T^2, g' = x e, g'' = (1 - x) e.
    out[0] = weight_value(x, em);
    if (order < 1) return;
    const double e = em + 1.0, g1 = x * e, g2 = (1.0 - x) * e;
    out[1] = g1 / T;
    out[2] = -x * g1 / T;
    if (order < 2) return;
    const double t2 = T * T;
    out[3] = g2 / t2;
    out[4] = -(g1 + x * g2) / t2;
    out[5] = (2.0 * x * g1 + x * x * g2) / t2;
    return;
  }
  double g[5];
  weight_derivs(g, x, em);
  out[0] = g[0];
  double tn = 1.0;  // T^-N
  for (int N = 1; N <= order; ++N) {
    tn /= T;
    for (int q = 0; q <= N; ++q) out[tidx(N - q, q)] = tn * phi_partial(N - q, N - q, q, x, g);
  }
}

void f_dd1(double* out, int order, double rho_a, double rho_b, double eps2) {
  order = clamp_order(order);
  const int n = jet_size(order);
  double A[kJet] = {}, B[kJet] = {}, d[kJet] = {}, num[kJet], m2[kJet], tmp[kJet], rec[kJet], z[kJet];
  A[0] = rho_a;
  B[0] = rho_b;
  if (order >= 1) A[1] = B[2] = 1.0;
  for (int i = 0; i < n; ++i) d[i] = A[i] - B[i];
  jet_mul(num, d, d, order);
  jet_mul(m2, A, A, order);
  jet_mul(tmp, B, B, order);
  for (int i = 0; i < n; ++i) m2[i] += tmp[i];
  m2[0] += eps2;
  // 1/M: derivatives (-1)^k k! / M^(k+1).
  double f[5];
  f[0] = 1.0 / m2[0];
  for (int k = 1; k <= order; ++k) f[k] = -k * f[k - 1] / m2[0];
  jet_compose1(rec, f, m2, order);
  jet_mul(z, num, rec, order);
  to_derivs(out, z, order);
}

void f_sd(double* out, int order, double z, double T1) {
  order = clamp_order(order);
  const double z2 = z * z;
  out[0] = T1 * z2 * z2;
  if (order >= 1) out[1] = 4.0 * T1 * z2 * z;
  if (order >= 2) out[2] = 12.0 * T1 * z2;
  if (order >= 3) out[3] = 24.0 * T1 * z;
  if (order >= 4) out[4] = 24.0 * T1;
}

void f_12(double* out, const double* s, const double* z, int order) {
  order = clamp_order(order);
  double zt[kJet], st[kJet];
  to_taylor(zt, z, order);
  jet_compose1(st, s, zt, order);
  to_derivs(out, st, order);
}

void f_22(double* own_a, double* own_b, const double* parts_a, const double* parts_b, const double* T, int order) {
  order = clamp_order(order);
  double ta[kJet], tb[kJet];
  to_taylor(ta, T, order);
  swap_vars(tb, ta, order);
  compose_own(own_a, parts_a, ta, order);
  compose_own(own_b, parts_b, tb, order);
}

void f_dg2(double* Da, double* Db, double* Ga, double* Gb, int order, double rho_a, double rho_b, double T0, double T1,
           double eps) {
  order = clamp_order(order);
  double z[kJet], s[5], t[kJet], pa[kJet], pb[kJet];
  if (order <= 2) {
    // z = d^2 / M (d = a - b, M = a^2 + b^2 + eps^2) and T = T0 + T1 z^4 with
    // their partials written out, as Taylor coefficients of T.
    const double a = rho_a, b = rho_b, d = a - b, M = a * a + b * b + eps * eps, iM = 1.0 / M;
    const double zv = d * d * iM, z2 = zv * zv;
    t[0] = T0 + T1 * z2 * z2;
    if (order >= 1) {
      const double za = 2.0 * d * iM * (1.0 - a * d * iM), zb = -2.0 * d * iM * (1.0 + b * d * iM);
      const double s1 = 4.0 * T1 * z2 * zv;
      t[1] = s1 * za;
      t[2] = s1 * zb;
      if (order >= 2) {
        const double iM2 = iM * iM, dd = d * d, iM3 = iM2 * iM;
        const double zaa = 2.0 * iM - 8.0 * a * d * iM2 - 2.0 * dd * iM2 + 8.0 * a * a * dd * iM3;
        const double zab = -2.0 * iM - 4.0 * b * d * iM2 + 4.0 * a * d * iM2 + 8.0 * a * b * dd * iM3;
        const double zbb = 2.0 * iM + 8.0 * b * d * iM2 - 2.0 * dd * iM2 + 8.0 * b * b * dd * iM3;
        const double s2 = 12.0 * T1 * z2;
        t[3] = 0.5 * (s2 * za * za + s1 * zaa);
        t[4] = s2 * za * zb + s1 * zab;
        t[5] = 0.5 * (s2 * zb * zb + s1 * zbb);
      }
    }
    double tb[kJet];
    swap_vars(tb, t, order);
    f_db(pa, order, rho_a, t[0], eps);
    f_db(pb, order, rho_b, t[0], eps);
    compose_own(Da, pa, t, order);
    compose_own(Db, pb, tb, order);
    f_gb(pa, order, rho_a, t[0]);
    f_gb(pb, order, rho_b, t[0]);
    compose_own(Ga, pa, t, order);
    compose_own(Gb, pb, tb, order);
    return;
  }
  f_dd1(z, order, rho_a, rho_b, eps * eps);
  f_sd(s, order, z[0], T1);
  f_12(t, s, z, order);
  t[0] += T0;
  f_db(pa, order, rho_a, t[0], eps);
  f_db(pb, order, rho_b, t[0], eps);
  f_22(Da, Db, pa, pb, t, order);
  f_gb(pa, order, rho_a, t[0]);
  f_gb(pb, order, rho_b, t[0]);
  f_22(Ga, Gb, pa, pb, t, order);
}

namespace {

// D and G at one spin with their (rho, T) partials to second order: value;
// r, T; rr, rT, TT (the order-2 formulas of f_db and f_gb, one expm1 for both).
void dg_parts(double* D, double* G, int order, double rho, double T, double eps) {
  if (rho < 0.0 || rho > kLarge * T) {
    const bool large = rho >= 0.0;
    D[0] = large ? rho : eps;
    D[1] = large ? 1.0 : 0.0;
    G[0] = large ? 1.0 : 0.0;
    D[2] = D[3] = D[4] = D[5] = 0.0;
    G[1] = G[2] = G[3] = G[4] = G[5] = 0.0;
    return;
  }
  const double x = rho / T, em = std::expm1(-x), e = em + 1.0;
  D[0] = -rho * em + eps * (1.0 + x) * e;
  G[0] = weight_value(x, em);
  if (order < 1) return;
  const double iT = 1.0 / T, l = 1.0 - eps * iT, g1 = x * e;
  D[1] = -em + g1 - eps * g1 * iT;
  D[2] = -x * x * l * e;
  G[1] = g1 * iT;
  G[2] = -x * g1 * iT;
  if (order < 2) return;
  const double g2 = (1.0 - x) * e, a2 = (2.0 - x) * e, iT2 = iT * iT;
  D[3] = a2 * iT - eps * g2 * iT2;
  D[4] = -x * a2 * iT + eps * (x * g2 + g1) * iT2;
  D[5] = x * x * e * ((2.0 - x) * l - eps * iT) * iT;
  G[3] = g2 * iT2;
  G[4] = -(g1 + x * g2) * iT2;
  G[5] = (2.0 * x * g1 + x * x * g2) * iT2;
}

// F(rho_own, T(rho_a, rho_b)) from its (rho, T) partials p and the partials t
// of T (value; a, b; aa, ab, bb): out in (rho_a, rho_b) order, own = 0 alpha, 1 beta.
void compose_spin(double* out, const double* p, const double* t, int own, int order) {
  out[0] = p[0];
  if (order < 1) return;
  const int o = 1 + own, x = 2 - own;  // first-derivative slots of own and other
  out[o] = p[1] + p[2] * t[o];
  out[x] = p[2] * t[x];
  if (order < 2) return;
  const int oo = own ? 5 : 3, xx = own ? 3 : 5;
  out[oo] = p[3] + 2.0 * p[4] * t[o] + p[5] * t[o] * t[o] + p[2] * t[oo];
  out[4] = p[4] * t[x] + p[5] * t[o] * t[x] + p[2] * t[4];
  out[xx] = p[5] * t[x] * t[x] + p[2] * t[xx];
}

}  // namespace

void damp_low(LowDamping& w, int order, double rho_a, double rho_b, double T0, double T1, double eps, bool two_spin) {
  order = std::clamp(order, 0, 2);
  // T and its partials; in the one-spin mode T0 alone.
  double t[6] = {T0, 0.0, 0.0, 0.0, 0.0, 0.0};
  if (two_spin) {
    // z = d^2 / M (d = a - b, M = a^2 + b^2 + eps^2), T = T0 + T1 z^4 (as f_dg2).
    const double a = rho_a, b = rho_b, d = a - b, M = a * a + b * b + eps * eps, iM = 1.0 / M;
    const double zv = d * d * iM, z2 = zv * zv;
    t[0] = T0 + T1 * z2 * z2;
    if (order >= 1) {
      const double za = 2.0 * d * iM * (1.0 - a * d * iM), zb = -2.0 * d * iM * (1.0 + b * d * iM);
      const double s1 = 4.0 * T1 * z2 * zv;
      t[1] = s1 * za;
      t[2] = s1 * zb;
      if (order >= 2) {
        const double iM2 = iM * iM, dd = d * d, iM3 = iM2 * iM;
        const double zaa = 2.0 * iM - 8.0 * a * d * iM2 - 2.0 * dd * iM2 + 8.0 * a * a * dd * iM3;
        const double zab = -2.0 * iM - 4.0 * b * d * iM2 + 4.0 * a * d * iM2 + 8.0 * a * b * dd * iM3;
        const double zbb = 2.0 * iM + 8.0 * b * d * iM2 - 2.0 * dd * iM2 + 8.0 * b * b * dd * iM3;
        const double s2 = 12.0 * T1 * z2;
        t[3] = s2 * za * za + s1 * zaa;
        t[4] = s2 * za * zb + s1 * zab;
        t[5] = s2 * zb * zb + s1 * zbb;
      }
    }
  }
  const double rho[2] = {rho_a, rho_b};
  double D[6], G[6];
  for (int s = 0; s < 2; ++s) {
    // D and G of a spin depend on its density and T alone: beta with alpha's
    // density bit for bit (a closed shell) keeps alpha's.
    if (s == 0 || !same_bits(rho[1], rho[0]))
      dg_parts(D, G, order, rho[s], t[0], eps);
    compose_spin(w.d[s], D, t, s, order);
    compose_spin(w.g[s], G, t, s, order);
  }
}

// With c_t = d u / d rho_t for the damped variables u = (D_a, D_b, g_k s_k),
// g = (G_a^2, G_a G_b, G_b^2):
//   E_rho_t = F_u c_tu,  E_s_k = F_k g_k,
//   E_rho_t rho_t' = c_t . F2 c_t' + F_Da D_a,tt' + F_Db D_b,tt' + F_k g_k,tt' s_k,
//   E_rho_t s_k = (F2 c_t)_k g_k + F_k g_k,t,  E_s_k s_k' = F_kk' g_k g_k'.
void damp_chain_low(LowPartials& P, const LowDamping& w, double s_aa, double s_ab, double s_bb, int order) {
  if (order < 1) return;
  const double* Ga = w.g[0];
  const double* Gb = w.g[1];
  const double s[3] = {s_aa, s_ab, s_bb};
  double g[3][6];
  g[0][0] = Ga[0] * Ga[0];
  g[1][0] = Ga[0] * Gb[0];
  g[2][0] = Gb[0] * Gb[0];
#pragma GCC unroll 2
  for (int t = 1; t <= 2; ++t) {
    g[0][t] = 2.0 * Ga[0] * Ga[t];
    g[1][t] = Ga[t] * Gb[0] + Ga[0] * Gb[t];
    g[2][t] = 2.0 * Gb[0] * Gb[t];
  }
  double c[2][5];
#pragma GCC unroll 2
  for (int t = 0; t < 2; ++t) {
    c[t][0] = w.d[0][1 + t];
    c[t][1] = w.d[1][1 + t];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) c[t][2 + k] = g[k][1 + t] * s[k];
  }
  double F1[5];
#pragma GCC unroll 5
  for (int u = 0; u < 5; ++u) F1[u] = P.d1[u];
#pragma GCC unroll 2
  for (int t = 0; t < 2; ++t)
    P.d1[t] = F1[0] * c[t][0] + F1[1] * c[t][1] + F1[2] * c[t][2] + F1[3] * c[t][3] + F1[4] * c[t][4];
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) P.d1[2 + k] = F1[2 + k] * g[k][0];
  if (order < 2) return;
  // Second derivatives of g_k in (rho_t, rho_t'): aa, ab, bb.
  g[0][3] = 2.0 * (Ga[1] * Ga[1] + Ga[0] * Ga[3]);
  g[0][4] = 2.0 * (Ga[1] * Ga[2] + Ga[0] * Ga[4]);
  g[0][5] = 2.0 * (Ga[2] * Ga[2] + Ga[0] * Ga[5]);
  g[1][3] = Ga[3] * Gb[0] + 2.0 * Ga[1] * Gb[1] + Ga[0] * Gb[3];
  g[1][4] = Ga[4] * Gb[0] + Ga[1] * Gb[2] + Ga[2] * Gb[1] + Ga[0] * Gb[4];
  g[1][5] = Ga[5] * Gb[0] + 2.0 * Ga[2] * Gb[2] + Ga[0] * Gb[5];
  g[2][3] = 2.0 * (Gb[1] * Gb[1] + Gb[0] * Gb[3]);
  g[2][4] = 2.0 * (Gb[1] * Gb[2] + Gb[0] * Gb[4]);
  g[2][5] = 2.0 * (Gb[2] * Gb[2] + Gb[0] * Gb[5]);
  double F2[5][5];
#pragma GCC unroll 5
  for (int u = 0; u < 5; ++u)
#pragma GCC unroll 5
    for (int v = u; v < 5; ++v) F2[u][v] = F2[v][u] = P.d2[u][v];
  double V[2][5];
#pragma GCC unroll 2
  for (int t = 0; t < 2; ++t)
#pragma GCC unroll 5
    for (int u = 0; u < 5; ++u)
      V[t][u] = F2[u][0] * c[t][0] + F2[u][1] * c[t][1] + F2[u][2] * c[t][2] + F2[u][3] * c[t][3] +
                F2[u][4] * c[t][4];
  constexpr int kPos[2][2] = {{3, 4}, {4, 5}};
#pragma GCC unroll 2
  for (int t = 0; t < 2; ++t)
#pragma GCC unroll 2
    for (int t2 = t; t2 < 2; ++t2) {
      const int q = kPos[t][t2];
      P.d2[t][t2] = c[t][0] * V[t2][0] + c[t][1] * V[t2][1] + c[t][2] * V[t2][2] + c[t][3] * V[t2][3] +
                    c[t][4] * V[t2][4] + F1[0] * w.d[0][q] + F1[1] * w.d[1][q] +
                    (F1[2] * g[0][q] * s[0] + F1[3] * g[1][q] * s[1] + F1[4] * g[2][q] * s[2]);
    }
#pragma GCC unroll 2
  for (int t = 0; t < 2; ++t)
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) P.d2[t][2 + k] = V[t][2 + k] * g[k][0] + F1[2 + k] * g[k][1 + t];
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k)
#pragma GCC unroll 3
    for (int k2 = k; k2 < 3; ++k2) P.d2[2 + k][2 + k2] = F2[2 + k][2 + k2] * g[k][0] * g[k2][0];
}

void g_v1(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, double* v3aaa, double* v3aab,
          double* v3abb, double* v3bbb, const double* da, const double* db, const double* Da, const double* Db,
          const double* Ga, const double* Gb, int order) {
  if (order <= 0) return;
  // Own-density derivatives only: the (a, b) layout with zero cross entries.
  Damping w{};
  const double* dd[2] = {Da, Db};
  const double* gg[2] = {Ga, Gb};
  for (int s = 0; s < 2; ++s)
    for (int N = 0; N <= 3; ++N) {
      const int pos = s ? tidx(0, N) : tidx(N, 0);
      w.d[s][pos] = dd[s][N];
      w.g[s][pos] = gg[s][N];
    }
  double* const blk[9] = {v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb};
  chain(blk, da, db, w, order, false);
}

void g_v2(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, double* v3aaa, double* v3aab,
          double* v3abb, double* v3bbb, const double* da, const double* db, const double* Da, const double* Db,
          const double* Ga, const double* Gb, int order) {
  if (order <= 0) return;
  const int top = std::min(order, 3), n = jet_size(top);
  Damping w{};
  std::copy(Da, Da + n, w.d[0]);
  std::copy(Ga, Ga + n, w.g[0]);
  // The beta arrays list (own, other) = (beta, alpha): exchange the variables.
  swap_vars(w.d[1], Db, top);
  swap_vars(w.g[1], Gb, top);
  double* const blk[9] = {v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb};
  chain(blk, da, db, w, order, true);
}

}  // namespace qv
