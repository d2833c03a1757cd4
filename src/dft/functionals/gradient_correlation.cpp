// Gradient-corrected correlation and the local terms of the C6 models.
//
// PBE (Perdew, Burke, Ernzerhof, PRL 77, 3865 (1996), eqs. 3, 7, 8):
//   E = rho (eps_c + w H), H = gamma phi^3 ln(1 + (beta/gamma) t^2 (1 + A t^2) /
//   (1 + A t^2 + A^2 t^4)), A = (beta/gamma) / (exp(-eps_c / (gamma phi^3)) - 1),
//   t^2 = (pi^3 / (9 (9 pi/4)^(1/3))) rs^7 sigma / phi^2, sigma = |grad rho|^2,
//   phi = (q+ + q-)/2 with the regularised q+- of the local forms and eps_c
//   the PW92 of local_correlation.cpp. The guard: for eps_c / (gamma phi^3)
//   >= 40 the exponential is not formed and A = -beta/gamma.
// LYP in the form of Miehlich, Savin, Stoll, Preuss (CPL 157, 200 (1989),
//   eq. 2) with a, b, c, d of Lee, Yang, Parr:
//   E = -4a rho_a rho_b / (rho + d rho^(2/3)) - w' (2^(11/3) C_F rho_a rho_b
//   (rho_a^(8/3) + rho_b^(8/3)) + C_aa s_aa + C_bb s_bb + C_ab s_ab),
//   w' = a b exp(-c rho^(-1/3)) rho^(-11/3) / (1 + d rho^(-1/3)) (0 when
//   c rho^(-1/3) >= 40), delta = c rho^(-1/3) + d rho^(-1/3) / (1 + d rho^(-1/3)),
//   C_aa = rho_a rho_b ((11 - delta) rho_a / rho + 1 - 3 delta) / 9 - rho_b^2,
//   C_ab = rho_a rho_b (47 - 7 delta) / 9 - (4/3) rho^2.
// VV10 (Vydrov, Van Voorhis, JCP 133, 244103 (2010)): beta = (1/32) (3/b^2)^(3/4).
// VV1: K rho^(5/4), K = 3^(7/4) pi^(5/4) / (2^(13/2) p^3).
//
// The derivatives are those of truncated Taylor polynomials in (rho_a, rho_b,
// sigma) for PBE and in (rho_a, rho_b) for LYP (which is linear in the
// gradient products), turned into the Cartesian blocks by gradient_blocks.
//
// Tests: tests/dft/functionals/gradient_correlation_test.cpp (reference values,
// limits, central differences of every block); the libxc comparison in
// tests/dft/functionals/libxc_reference_test.cpp.
#include "dft/functionals/gradient_correlation.hpp"

#include <cmath>

#include "dft/functionals/block_layout.hpp"
#include "dft/functionals/gradient_blocks.hpp"
#include "dft/functionals/local_correlation.hpp"
#include "dft/functionals/truncated_taylor.hpp"

namespace qv {

namespace {

using taylor::Jet;

constexpr double kRsFactor = 0.6203504908994;           // (3/(4 pi))^(1/3)
constexpr double kGamma = 0.031090690869654894;         // (1 - ln 2) / pi^2
constexpr double kBetaGamma = 2.1461263399673647;       // beta / gamma, beta = 0.06672455060314922
constexpr double kT2 = 1.795131681691643;               // pi^3 / (9 (9 pi/4)^(1/3))
constexpr double kGuard = 40.0;                         // largest exponent formed
constexpr double kLypC = 0.2533, kLypD = 0.349;  // a = 0.04918, b = 0.132
constexpr double kLyp4A = 0.19672;                      // 4 a
constexpr double kLypAB = 0.006491760000000001;         // a b
constexpr double kLypCF = 36.46239897876477;            // 2^(11/3) C_F, C_F = (3/10)(3 pi^2)^(2/3)
constexpr double kLypTiny = 1e-10;
constexpr double kVV1 = 0.3160127205947683;             // 3^(7/4) pi^(5/4) / 2^(13/2)

int clamp3(int order) { return order < 0 ? 0 : (order > 3 ? 3 : order); }

// x^(m/3) from the cube root c of x, and its first three derivatives.
void power_third(double* f, double x, double c, int m) {
  double v = 1.0;
  for (int i = 0; i < (m < 0 ? -m : m); ++i) v = m < 0 ? v / c : v * c;
  const double k = m / 3.0;
  f[0] = v;
  f[1] = k * f[0] / x;
  f[2] = (k - 1.0) * f[1] / x;
  f[3] = (k - 2.0) * f[2] / x;
}
void power_int(double* f, double x, int k) {
  double p = 1.0;
  for (int i = 0; i < k - 3; ++i) p *= x;  // x^(k-3), k >= 3
  f[3] = k * (k - 1.0) * (k - 2.0) * p;
  f[2] = k * (k - 1.0) * p * x;
  f[1] = k * p * x * x;
  f[0] = p * x * x * x;
}

// Derivatives of an energy in the jet variables (rho_a, rho_b[, sigma]) as
// pair partials; map[a] is the jet variable of pair variable a and fac[a] its
// factor (sigma = s_aa + 2 s_ab + s_bb for PBE).
template <int NV>
void fill_partials(PairPartials& P, const Jet<NV>& E, const int* map, const double* fac, int order) {
  const auto& T = taylor::kTables<NV>;
  auto d = [&](int k) { return taylor::derivative(E, k); };
  for (int a = 0; a < 5; ++a) P.d1[a] = map[a] < 0 ? 0.0 : fac[a] * d(1 + map[a]);
  if (order < 2) return;
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b)
      P.d2[a][b] = map[a] < 0 || map[b] < 0 ? 0.0 : fac[a] * fac[b] * d(T.pos2[map[a]][map[b]]);
  if (order < 3) return;
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b)
      for (int c = 0; c < 5; ++c)
        P.d3[a][b][c] = map[a] < 0 || map[b] < 0 || map[c] < 0
                            ? 0.0
                            : fac[a] * fac[b] * fac[c] * d(T.pos3[map[a]][map[b]][map[c]]);
}

// Density-only energy E(rho_a, rho_b): entry 0 of each block.
void add_density_blocks(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, double* v3aaa,
                        double* v3aab, double* v3abb, double* v3bbb, const Jet<2>& E, int order) {
  double d[10];
  taylor::derivatives(d, E, order);
  if (order < 1) return;
  v1a[0] += d[1];
  v1b[0] += d[2];
  if (order < 2) return;
  v2aa[0] += d[3];
  v2ab[0] += d[4];
  v2bb[0] += d[5];
  if (order < 3) return;
  v3aaa[0] += d[6];
  v3aab[0] += d[7];
  v3abb[0] += d[8];
  v3bbb[0] += d[9];
}

// -4a rho_a rho_b / (rho + d rho^(2/3)) - w' 2^(11/3) C_F rho_a rho_b (rho_a^(8/3) + rho_b^(8/3)),
// the LYP terms without gradients, and w' and delta as polynomials in (rho_a, rho_b).
struct LypParts {
  Jet<2> local, omega, delta, ab, rho, inv_rho, ra, rb;
  bool omega_zero;
};
template <class O>
LypParts lyp_parts(double ra, double rb, O n) {
  using namespace taylor;
  LypParts L;
  const double rho = ra + rb, r13 = std::cbrt(rho);
  L.ra = variable<2>(0, ra, n);
  L.rb = variable<2>(1, rb, n);
  L.rho = add(L.ra, L.rb, n);
  L.ab = mul(L.ra, L.rb, n);
  // Functions of rho alone, on one-variable polynomials in rho, then composed.
  const Jet<1> x = variable<1>(0, rho, n);
  double f[4];
  power_third(f, rho, r13, -1);
  const Jet<1> m13 = compose(f, x, n);  // rho^(-1/3)
  const double ir = 1.0 / rho;
  const double inv[4] = {ir, -ir * ir, 2.0 * ir * ir * ir, -6.0 * ir * ir * ir * ir};
  L.inv_rho = compose(inv, L.rho, n);
  auto lift = [&](const Jet<1>& g) {
    double dg[4] = {0, 0, 0, 0};
    derivatives(dg, g, n);
    return compose(dg, L.rho, n);
  };
  // 1 / (rho + d rho^(2/3)) = rho^-1 / (1 + d rho^-1/3).
  const Jet<1> q = plus(scale(m13, kLypD, n), 1.0);
  const double q0 = q.c[0];
  const double rq[4] = {1.0 / q0, -1.0 / (q0 * q0), 2.0 / (q0 * q0 * q0), -6.0 / (q0 * q0 * q0 * q0)};
  const Jet<1> inv_q = compose(rq, q, n);
  const Jet<1> invx = compose(inv, x, n);
  const Jet<1> first = mul(invx, inv_q, n);
  // delta = c rho^-1/3 + d rho^-1/3 / (1 + d rho^-1/3).
  L.delta = lift(add(scale(m13, kLypC, n), scale(mul(m13, inv_q, n), kLypD, n), n));
  const double chi = kLypC / r13;
  L.omega_zero = !(chi < kGuard);
  Jet<2> rest = constant<2>(0.0, n);
  if (!L.omega_zero) {
    // w' = a b exp(-c rho^-1/3) rho^(-11/3) / (1 + d rho^-1/3).
    const double e = std::exp(-chi);
    const double ex[4] = {e, -e, e, -e};
    power_third(f, rho, r13, -11);
    const Jet<1> w1 = mul(mul(compose(ex, scale(m13, kLypC, n), n), compose(f, x, n), n), inv_q, n);
    L.omega = lift(scale(w1, kLypAB, n));
    double pa[4], pb[4];
    power_third(pa, ra, std::cbrt(ra), 8);
    power_third(pb, rb, std::cbrt(rb), 8);
    const Jet<2> sum83 = add(compose(pa, L.ra, n), compose(pb, L.rb, n), n);
    rest = scale(mul(L.omega, mul(L.ab, sum83, n), n), kLypCF, n);
  } else {
    L.omega = constant<2>(0.0, n);
  }
  L.local = sub(scale(mul(L.ab, lift(first), n), -kLyp4A, n), rest, n);
  return L;
}

// Orders 1 and 2 of the chain rule written out. E(rho_a, rho_b, sigma) with
// sigma = |grad rho_a + grad rho_b|^2 (PBE): d1 = (E_a, E_b, E_s), d2 =
// (E_aa, E_ab, E_bb, E_as, E_bs, E_ss); every gradient entry is the same for
// both spins.
void add_sigma_total(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, const double* d1,
                     const double* d2, const double* g, int order) {
  v1a[0] += d1[0];
  v1b[0] += d1[1];
  for (int i = 0; i < 3; ++i) {
    v1a[1 + i] += 2.0 * d1[2] * g[i];
    v1b[1 + i] += 2.0 * d1[2] * g[i];
  }
  if (order < 2) return;
  v2aa[0] += d2[0];
  v2ab[0] += d2[1];
  v2bb[0] += d2[2];
  for (int i = 0; i < 3; ++i) {
    const double a = 2.0 * d2[3] * g[i], b = 2.0 * d2[4] * g[i];
    v2aa[1 + i] += a;
    v2ab[1 + i] += a;
    v2ab[4 + i] += b;
    v2bb[1 + i] += b;
  }
  double X[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) X[i][j] = (i == j ? 2.0 * d1[2] : 0.0) + 4.0 * d2[5] * g[i] * g[j];
  for (int p = 0; p < 6; ++p) {
    const int i = layout::kPairs[p][0], j = layout::kPairs[p][1];
    v2aa[4 + p] += X[i][j];
    v2bb[4 + p] += X[i][j];
  }
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) v2ab[7 + j + 3 * k] += X[j][k];
}

// E = A(rho_a, rho_b) + B_aa s_aa + B_ab s_ab + B_bb s_bb (LYP): e = (E_a,
// E_b, E_aa, E_ab, E_bb), B[k] = (B_k, dB_k/drho_a, dB_k/drho_b) for s_aa, s_ab, s_bb.
void add_sigma_linear(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, const double* e,
                      const double B[3][3], const double* ga, const double* gb, int order) {
  v1a[0] += e[0];
  v1b[0] += e[1];
  for (int i = 0; i < 3; ++i) {
    v1a[1 + i] += 2.0 * B[0][0] * ga[i] + B[1][0] * gb[i];
    v1b[1 + i] += 2.0 * B[2][0] * gb[i] + B[1][0] * ga[i];
  }
  if (order < 2) return;
  v2aa[0] += e[2];
  v2ab[0] += e[3];
  v2bb[0] += e[4];
  for (int i = 0; i < 3; ++i) {
    v2aa[1 + i] += 2.0 * B[0][1] * ga[i] + B[1][1] * gb[i];
    v2bb[1 + i] += 2.0 * B[2][2] * gb[i] + B[1][2] * ga[i];
    v2ab[1 + i] += 2.0 * B[2][1] * gb[i] + B[1][1] * ga[i];
    v2ab[4 + i] += 2.0 * B[0][2] * ga[i] + B[1][2] * gb[i];
  }
  for (int p = 0; p < 6; ++p)
    if (layout::kPairs[p][0] == layout::kPairs[p][1]) {
      v2aa[4 + p] += 2.0 * B[0][0];
      v2bb[4 + p] += 2.0 * B[2][0];
    }
  for (int k = 0; k < 3; ++k) v2ab[7 + 4 * k] += B[1][0];
}

template <class O>
double pbe(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
           double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, O n) {
  using namespace taylor;
  const double ra = ua[0], rb = ub[0], rho = ra + rb;
  const double g[3] = {ua[1] + ub[1], ua[2] + ub[2], ua[3] + ub[3]};
  const double sigma = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
  const double rs = kRsFactor / std::cbrt(rho), zeta = (ra - rb) / rho;
  // q+- and their squares from one cube root each: phi and the t of PW92.
  double qp[4] = {0, 0, 0, 0}, qm[4] = {0, 0, 0, 0}, qp2[4] = {0, 0, 0, 0}, qm2[4] = {0, 0, 0, 0}, t4[4];
  zeta_powers(qp, qp2, n, zeta, 1.0);
  zeta_powers(qm, qm2, n, zeta, -1.0);
  for (int k = 0; k < 4; ++k) t4[k] = qp2[k] + qm2[k];
  t4[0] -= 2.0;
  double p[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  p[0] = ec_pw92(&p[1], &p[2], &p[3], &p[4], &p[5], &p[6], rs, zeta, &p[7], &p[8], &p[9], n, t4);

  // Everything but t^2 depends on the densities alone: polynomials in
  // (rho_a, rho_b), widened to (rho_a, rho_b, sigma) where sigma enters.
  const Jet<2> a = variable<2>(0, ra, n), b = variable<2>(1, rb, n);
  const Jet<2> r = add(a, b, n);
  const double ir = 1.0 / rho;
  const double rsd[4] = {rs, -rs * ir / 3.0, 4.0 * rs * ir * ir / 9.0, -28.0 * rs * ir * ir * ir / 27.0};
  const double inv[4] = {ir, -ir * ir, 2.0 * ir * ir * ir, -6.0 * ir * ir * ir * ir};
  const Jet<2> jrs = compose(rsd, r, n);
  const Jet<2> jz = mul(sub(a, b, n), compose(inv, r, n), n);
  const Jet<2> eps = compose2(p, jrs, jz, n);

  double phid[4];
  for (int k = 0; k < 4; ++k) phid[k] = 0.5 * (qp[k] + qm[k]);
  const Jet<2> jphi = compose(phid, jz, n);
  const double phi = phid[0];

  double f[4];
  power_int(f, rs, 7);
  const Jet<2> rs7 = compose(f, jrs, n);
  const double ip = 1.0 / phi;
  f[0] = ip * ip;
  f[1] = -2.0 * f[0] * ip;
  f[2] = -3.0 * f[1] * ip;
  f[3] = -4.0 * f[2] * ip;
  const Jet<2> tau = scale(mul(rs7, compose(f, jphi, n), n), kT2, n);  // t^2 / sigma
  power_int(f, phi, 3);
  const Jet<2> phi3 = compose(f, jphi, n);

  Jet<2> A;
  if (p[0] / (kGamma * f[0]) < kGuard) {
    f[0] = ip * ip * ip;
    f[1] = -3.0 * f[0] * ip;
    f[2] = -4.0 * f[1] * ip;
    f[3] = -5.0 * f[2] * ip;
    const Jet<2> u = scale(mul(eps, compose(f, jphi, n), n), -1.0 / kGamma, n);
    // 1 / expm1(u) and its derivatives: with m = expm1(u), e = m + 1,
    // -e/m^2, e (2e - m)/m^3, e (6em - m^2 - 6e^2)/m^4.
    const double m = std::expm1(u.c[0]), e = m + 1.0, m2 = m * m;
    const double gd[4] = {1.0 / m, -e / m2, e * (2.0 * e - m) / (m2 * m), e * (6.0 * e * m - m2 - 6.0 * e * e) / (m2 * m2)};
    A = scale(compose(gd, u, n), kBetaGamma, n);
  } else {
    A = constant<2>(-kBetaGamma, n);
  }
  const Jet<3> t2 = mul(widen<3>(tau, n), variable<3>(2, sigma, n), n);
  const Jet<3> y = mul(widen<3>(A, n), t2, n);
  const Jet<3> num = mul(t2, plus(y, 1.0), n);
  const Jet<3> den = plus(add(y, mul(y, y, n), n), 1.0);
  const double d0 = den.c[0];
  const double rd[4] = {1.0 / d0, -1.0 / (d0 * d0), 2.0 / (d0 * d0 * d0), -6.0 / (d0 * d0 * d0 * d0)};
  const Jet<3> arg = scale(mul(num, compose(rd, den, n), n), kBetaGamma, n);
  const double x0 = arg.c[0];
  const double lg[4] = {std::log1p(x0), 1.0 / (1.0 + x0), -1.0 / ((1.0 + x0) * (1.0 + x0)),
                        2.0 / ((1.0 + x0) * (1.0 + x0) * (1.0 + x0))};
  const Jet<3> H = scale(mul(widen<3>(phi3, n), compose(lg, arg, n), n), kGamma, n);
  const Jet<3> E = add(widen<3>(mul(r, eps, n), n), scale(mul(widen<3>(r, n), H, n), w, n), n);
  if (n >= 1 && n <= 2) {
    const auto& T = taylor::kTables<3>;
    auto d = [&](int k) { return taylor::derivative(E, k); };
    const double d1[3] = {d(1), d(2), d(3)};
    double d2[6] = {0, 0, 0, 0, 0, 0};
    if (n >= 2) {
      d2[0] = d(T.pos2[0][0]);
      d2[1] = d(T.pos2[0][1]);
      d2[2] = d(T.pos2[1][1]);
      d2[3] = d(T.pos2[0][2]);
      d2[4] = d(T.pos2[1][2]);
      d2[5] = d(T.pos2[2][2]);
    }
    add_sigma_total(v1a, v1b, v2aa, v2ab, v2bb, d1, d2, g, n);
  } else if (n >= 3) {
    static constexpr int kMap[5] = {0, 1, 2, 2, 2};
    static constexpr double kFac[5] = {1.0, 1.0, 1.0, 2.0, 1.0};
    PairPartials P;
    fill_partials(P, E, kMap, kFac, n);
    add_pair_blocks(v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, P, ua, ub, n);
  }
  return E.c[0];
}

template <class O>
double lyp(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
           double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, O n) {
  using namespace taylor;
  const double ra = ua[0], rb = ub[0];
  const LypParts L = lyp_parts(ra, rb, n);
  const double saa = ua[1] * ua[1] + ua[2] * ua[2] + ua[3] * ua[3];
  const double sbb = ub[1] * ub[1] + ub[2] * ub[2] + ub[3] * ub[3];
  const double sab = ua[1] * ub[1] + ua[2] * ub[2] + ua[3] * ub[3];
  // Gradient coefficients -w' C_s (zero where w' is dropped).
  Jet<2> B[3];  // s_aa, s_ab, s_bb
  if (L.omega_zero) {
    for (Jet<2>& j : B) j = constant<2>(0.0, n);
  } else {
    const Jet<2> d11 = scale(L.delta, -1.0, n);
    const Jet<2> one3d = plus(scale(L.delta, -3.0, n), 1.0);  // 1 - 3 delta
    const Jet<2> frac_a = mul(L.ra, L.inv_rho, n), frac_b = mul(L.rb, L.inv_rho, n);
    const Jet<2> caa = sub(scale(mul(L.ab, add(mul(plus(d11, 11.0), frac_a, n), one3d, n), n), 1.0 / 9.0, n),
                           mul(L.rb, L.rb, n), n);
    const Jet<2> cbb = sub(scale(mul(L.ab, add(mul(plus(d11, 11.0), frac_b, n), one3d, n), n), 1.0 / 9.0, n),
                           mul(L.ra, L.ra, n), n);
    const Jet<2> cab = sub(scale(mul(L.ab, plus(scale(L.delta, -7.0, n), 47.0), n), 1.0 / 9.0, n),
                           scale(mul(L.rho, L.rho, n), 4.0 / 3.0, n), n);
    B[0] = scale(mul(L.omega, caa, n), -1.0, n);
    B[1] = scale(mul(L.omega, cab, n), -1.0, n);
    B[2] = scale(mul(L.omega, cbb, n), -1.0, n);
  }
  Jet<2> E = L.local;
  E = add(E, combine(saa, B[0], sab, B[1], n), n);
  E = add(E, scale(B[2], sbb, n), n);
  E = scale(E, w, n);
  if (n >= 1 && n <= 2) {
    double d[10], dB[3][10], Bw[3][3];
    derivatives(d, E, n);
    for (int k = 0; k < 3; ++k) {
      derivatives(dB[k], scale(B[k], w, n), n);
      for (int m = 0; m < 3; ++m) Bw[k][m] = dB[k][m];
    }
    const double e[5] = {d[1], d[2], n >= 2 ? d[3] : 0.0, n >= 2 ? d[4] : 0.0, n >= 2 ? d[5] : 0.0};
    add_sigma_linear(v1a, v1b, v2aa, v2ab, v2bb, e, Bw, ua + 1, ub + 1, n);
  } else if (n >= 3) {
    // E is linear in the gradient products: no second derivatives in them.
    PairPartials P;
    double d[10], dB[3][10];
    derivatives(d, E, n);
    for (int k = 0; k < 3; ++k) derivatives(dB[k], scale(B[k], w, n), n);
    P.d1[0] = d[1];
    P.d1[1] = d[2];
    for (int k = 0; k < 3; ++k) P.d1[2 + k] = dB[k][0];
    if (n >= 2) {
      for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) P.d2[a][b] = 0.0;
      P.d2[0][0] = d[3];
      P.d2[0][1] = P.d2[1][0] = d[4];
      P.d2[1][1] = d[5];
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i) P.d2[i][2 + k] = P.d2[2 + k][i] = dB[k][1 + i];
    }
    if (n >= 3) {
      for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
          for (int c = 0; c < 5; ++c) P.d3[a][b][c] = 0.0;
      const int T2[2][2] = {{3, 4}, {4, 5}};
      const int T3[2][2][2] = {{{6, 7}, {7, 8}}, {{7, 8}, {8, 9}}};
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          for (int l = 0; l < 2; ++l) P.d3[i][j][l] = d[T3[i][j][l]];
          for (int k = 0; k < 3; ++k) {
            const double v = dB[k][T2[i][j]];
            P.d3[i][j][2 + k] = P.d3[i][2 + k][j] = P.d3[2 + k][i][j] = v;
          }
        }
    }
    add_pair_blocks(v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, P, ua, ub, n);
  }
  return E.c[0];
}

template <class O>
double lyp0(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb,
            double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, O n) {
  const LypParts L = lyp_parts(ua[0], ub[0], n);
  add_density_blocks(v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, L.local, n);
  return L.local.c[0];
}

// Calls form(order) with the order as a compile-time taylor::Order.
template <class F>
double at_order(int order, F form) {
  switch (clamp3(order)) {
    case 0:
      return form(taylor::Order<0>{});
    case 1:
      return form(taylor::Order<1>{});
    case 2:
      return form(taylor::Order<2>{});
    default:
      return form(taylor::Order<3>{});
  }
}

}  // namespace

double corPBE(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order) {
  return at_order(order, [&](auto n) { return pbe(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, v3aaa, v3aab, v3abb, v3bbb, n); });
}

double corLYP(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order) {
  if (ua[0] < kLypTiny || ub[0] < kLypTiny) return 0.0;
  return at_order(order, [&](auto n) { return lyp(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, v3aaa, v3aab, v3abb, v3bbb, n); });
}

double corLYP0(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb,
               double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order) {
  if (ua[0] < kLypTiny || ub[0] < kLypTiny) return 0.0;
  return at_order(order, [&](auto n) { return lyp0(ua, ub, v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, n); });
}

double corVV0(const double* ua, const double* ub, double* v1a, double* v1b, int order, double b) {
  const double q = 3.0 / (b * b);
  const double beta = std::pow(q * q * q, 0.25) / 32.0;
  if (order >= 1) {
    v1a[0] += beta;
    v1b[0] += beta;
  }
  return (ua[0] + ub[0]) * beta;
}

double corVV1(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double p,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order) {
  const double K = kVV1 / (p * p * p);
  const double rho = ua[0] + ub[0], r14 = std::pow(rho, 0.25);
  if (order >= 1) {
    const double d1 = 1.25 * K * r14;
    v1a[0] += d1;
    v1b[0] += d1;
  }
  if (order >= 2) {
    const double d2 = 0.3125 * K * r14 / rho;
    v2aa[0] += d2;
    v2ab[0] += d2;
    v2bb[0] += d2;
  }
  if (order >= 3) {
    const double d3 = -0.234375 * K * r14 / (rho * rho);  // (5/4)(1/4)(-3/4)
    v3aaa[0] += d3;
    v3aab[0] += d3;
    v3abb[0] += d3;
    v3bbb[0] += d3;
  }
  return K * rho * r14;
}

}  // namespace qv
