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
// Tests: tests/dft/xc/gradient_correlation_test.cpp (reference values,
// limits, central differences of every block); the libxc comparison in
// tests/dft/xc/libxc_reference_test.cpp.
#include "dft/xc/gradient_correlation.hpp"

#include <cmath>

#include "dft/xc/block_layout.hpp"
#include "dft/xc/gradient_blocks.hpp"
#include "dft/xc/local_correlation.hpp"
#include "dft/xc/truncated_taylor.hpp"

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

template <class O>
double pbe(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
           double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, O n) {
  using namespace taylor;
  const double ra = ua[0], rb = ub[0], rho = ra + rb;
  const double g[3] = {ua[1] + ub[1], ua[2] + ub[2], ua[3] + ub[3]};
  const double sigma = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
  const CubeRoots c = cube_roots(ra, rb);
  const double rs = kRsFactor / c.ab, zeta = (ra - rb) / rho;
  // q+- and their squares from one cube root each: phi and the t of PW92.
  double qp[4] = {0, 0, 0, 0}, qm[4] = {0, 0, 0, 0}, qp2[4] = {0, 0, 0, 0}, qm2[4] = {0, 0, 0, 0}, t4[4];
  zeta_powers_root(qp, qp2, n, zeta, 1.0, zeta_root(zeta, 1.0, c.a, c.ab));
  zeta_powers_root(qm, qm2, n, zeta, -1.0, zeta_root(zeta, -1.0, c.b, c.ab));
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
  if (n >= 1) {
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
  if (n >= 1) {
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

// ---- orders 0 to 2 written out ----

// PBE: K(rs, zeta, sigma) = eps + w H, H = Phi L(A, u), Phi = gamma phi^3,
// u = t^2 = sigma tau(rs, zeta), tau = kT2 rs^7 / phi^2, A = B / expm1(v),
// v = -eps / (gamma phi^3), B = beta / gamma, L = ln(1 + Y),
// Y = B u R(y), y = A u, R = (1 + y) / Q, Q = 1 + y + y^2:
//   Y_u = B (R + y R'), Y_A = B u^2 R', Y_uu = B A (2R' + y R''),
//   Y_uA = B u (2R' + y R''), Y_AA = B u^3 R'', R' = -y (2 + y) / Q^2,
//   R'' = (2y (2 + y)(1 + 2y) - 2 (1 + y) Q) / Q^3;
// the (rs, zeta, sigma) partials of L by the chain rule through A and u, of
// rho K by rho_scaled_partials. The value repeats the operations of the
// general road so that every order gives the same energy.
double pbe_low(LowPartials& P, double ra, double rb, double sigma, double w, int n, const CubeRoots& c) {
  const double rho = ra + rb;
  const double rs = kRsFactor / c.ab, zeta = (ra - rb) / rho;
  double qp[4] = {0, 0, 0, 0}, qm[4] = {0, 0, 0, 0}, qp2[4] = {0, 0, 0, 0}, qm2[4] = {0, 0, 0, 0}, t4[4];
  zeta_powers_root(qp, qp2, n, zeta, 1.0, zeta_root(zeta, 1.0, c.a, c.ab));
  zeta_powers_root(qm, qm2, n, zeta, -1.0, zeta_root(zeta, -1.0, c.b, c.ab));
  for (int k = 0; k < 4; ++k) t4[k] = qp2[k] + qm2[k];
  t4[0] -= 2.0;
  double p[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  p[0] = ec_pw92(&p[1], &p[2], &p[3], &p[4], &p[5], &p[6], rs, zeta, &p[7], &p[8], &p[9], n, t4);
  const double eps = p[0];
  const double phi = 0.5 * (qp[0] + qm[0]), ip = 1.0 / phi;
  const double rs4 = rs * rs * rs * rs, rs7 = rs4 * rs * rs * rs;
  const double tau = kT2 * (rs7 * (ip * ip));
  const double phi3 = phi * phi * phi;
  double A = -kBetaGamma, A1 = 0.0, A2 = 0.0;  // A and dA/dv, d2A/dv2
  const double ip3 = ip * ip * ip;
  if (eps / (kGamma * phi3) < kGuard) {
    const double v = (-1.0 / kGamma) * (eps * ip3);
    const double m = std::expm1(v), e = m + 1.0, m2 = m * m;
    A = kBetaGamma * (1.0 / m);
    A1 = kBetaGamma * (-e / m2);
    A2 = kBetaGamma * (e * (2.0 * e - m) / (m2 * m));
  }
  const double u = tau * sigma, y = A * u;
  const double num = u * (y + 1.0), Q = (y + y * y) + 1.0, iQ = 1.0 / Q;
  const double Y = kBetaGamma * (num * iQ);
  const double L = std::log1p(Y);
  const double H = kGamma * (phi3 * L);
  const double energy = rho * eps + w * (rho * H);
  if (n < 1) return energy;

  const double R = (1.0 + y) * iQ, R1 = -y * (2.0 + y) * iQ * iQ;
  const double l1 = 1.0 / (1.0 + Y);
  const double Yu = kBetaGamma * (R + y * R1), YA = kBetaGamma * u * u * R1;
  const double Lu = l1 * Yu, LA = l1 * YA;
  const double phi1 = 0.5 * (qp[1] + qm[1]);
  const double psi_z = -3.0 * ip3 * ip * phi1;  // d phi^-3 / dzeta
  constexpr double kc = -1.0 / kGamma;
  const double v_r = kc * p[1] * ip3, v_z = kc * (p[2] * ip3 + eps * psi_z);
  const double A_r = A1 * v_r, A_z = A1 * v_z;
  const double irs = 1.0 / rs;
  const double tau_r = 7.0 * tau * irs, tau_z = -2.0 * tau * ip * phi1;
  const double u_r = sigma * tau_r, u_z = sigma * tau_z;
  const double L_r = LA * A_r + Lu * u_r, L_z = LA * A_z + Lu * u_z, L_s = Lu * tau;
  const double Phi = kGamma * phi3, Phi_z = 3.0 * kGamma * phi * phi * phi1;
  double K[10] = {eps + w * H, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  K[1] = p[1] + w * (Phi * L_r);
  K[2] = p[2] + w * (Phi_z * L + Phi * L_z);
  K[3] = w * (Phi * L_s);
  if (n >= 2) {
    const double R2 = (2.0 * y * (2.0 + y) * (1.0 + 2.0 * y) - 2.0 * (1.0 + y) * Q) * iQ * iQ * iQ;
    const double S = 2.0 * R1 + y * R2;
    const double Yuu = kBetaGamma * A * S, YuA = kBetaGamma * u * S, YAA = kBetaGamma * u * u * u * R2;
    const double l2 = -l1 * l1;
    const double Luu = l2 * Yu * Yu + l1 * Yuu, LuA = l2 * Yu * YA + l1 * YuA, LAA = l2 * YA * YA + l1 * YAA;
    const double phi2 = 0.5 * (qp[2] + qm[2]);
    const double psi_zz = 12.0 * ip3 * ip * ip * phi1 * phi1 - 3.0 * ip3 * ip * phi2;
    const double v_rr = kc * p[3] * ip3, v_rz = kc * (p[4] * ip3 + p[1] * psi_z);
    const double v_zz = kc * (p[5] * ip3 + 2.0 * p[2] * psi_z + eps * psi_zz);
    const double A_rr = A2 * v_r * v_r + A1 * v_rr, A_rz = A2 * v_r * v_z + A1 * v_rz;
    const double A_zz = A2 * v_z * v_z + A1 * v_zz;
    const double tau_rr = 42.0 * tau * irs * irs, tau_rz = 7.0 * tau_z * irs;
    const double tau_zz = tau * (6.0 * ip * ip * phi1 * phi1 - 2.0 * ip * phi2);
    const double u_rr = sigma * tau_rr, u_rz = sigma * tau_rz, u_zz = sigma * tau_zz;
    const double L_rr = LAA * A_r * A_r + 2.0 * LuA * A_r * u_r + Luu * u_r * u_r + LA * A_rr + Lu * u_rr;
    const double L_rz =
        LAA * A_r * A_z + LuA * (A_r * u_z + A_z * u_r) + Luu * u_r * u_z + LA * A_rz + Lu * u_rz;
    const double L_zz = LAA * A_z * A_z + 2.0 * LuA * A_z * u_z + Luu * u_z * u_z + LA * A_zz + Lu * u_zz;
    const double L_rs = (LuA * A_r + Luu * u_r) * tau + Lu * tau_r;
    const double L_zs = (LuA * A_z + Luu * u_z) * tau + Lu * tau_z;
    const double L_ss = Luu * tau * tau;
    const double Phi_zz = kGamma * (6.0 * phi * phi1 * phi1 + 3.0 * phi * phi * phi2);
    K[4] = p[3] + w * (Phi * L_rr);
    K[5] = p[4] + w * (Phi_z * L_r + Phi * L_rz);
    K[6] = w * (Phi * L_rs);
    K[7] = p[5] + w * (Phi_zz * L + 2.0 * Phi_z * L_z + Phi * L_zz);
    K[8] = w * (Phi_z * L_s + Phi * L_zs);
    K[9] = w * (Phi * L_ss);
  }
  double E[10];
  rho_scaled_partials(E, K, rho, rs, zeta, n);
  // sigma = s_aa + 2 s_ab + s_bb.
  constexpr double kS[3] = {1.0, 2.0, 1.0};
  P.d1[kRa] += E[1];
  P.d1[kRb] += E[2];
  for (int k = 0; k < 3; ++k) P.d1[kSaa + k] += kS[k] * E[3];
  if (n >= 2) {
    P.d2[kRa][kRa] += E[4];
    P.d2[kRa][kRb] += E[5];
    P.d2[kRb][kRb] += E[7];
    for (int k = 0; k < 3; ++k) {
      P.d2[kRa][kSaa + k] += kS[k] * E[6];
      P.d2[kRb][kSaa + k] += kS[k] * E[8];
      for (int l = k; l < 3; ++l) P.d2[kSaa + k][kSaa + l] += kS[k] * kS[l] * E[9];
    }
  }
  return energy;
}

// LYP: E = w (A1 + A2 + B_aa s_aa + B_ab s_ab + B_bb s_bb), A1 = -4a rho_a rho_b f,
// f = 1 / (rho (1 + d m)), m = rho^(-1/3), A2 = -C omega P, C = 2^(11/3) C_F,
// P = rho_a rho_b (rho_a^(8/3) + rho_b^(8/3)), B_k = -omega C_k. The functions
// of rho alone through their logarithmic derivatives (m' = -m / (3 rho)):
//   (ln f)' = -1/rho - d m' / q, (ln f)'' = 1/rho^2 - d m'' / q + d^2 m'^2 / q^2, q = 1 + d m,
//   (ln omega)' = (ln f)' - c m' - (8/3)/rho, (ln omega)'' = (ln f)'' - c m'' + (8/3)/rho^2,
//   delta = c m + d m / q, delta' = c m' + d m' / q^2, delta'' = c m'' + d m'' / q^2 - 2 d^2 m'^2 / q^3;
// C_aa = (rho_a rho_b mu + rho_a^2 rho_b eta) / 9 - rho_b^2 with mu = 1 - 3 delta,
// eta = (11 - delta) / rho; C_ab = rho_a rho_b nu / 9 - (4/3) rho^2, nu = 47 - 7 delta.
double lyp_low(LowPartials& P, double ra, double rb, double saa, double sab, double sbb, double w, bool gradient, int n,
               const CubeRoots& c) {
  const double rho = ra + rb, r13 = c.ab, m = 1.0 / r13, ir = 1.0 / rho;
  const double iq = 1.0 / (kLypD * m + 1.0);
  const double f = ir * iq;
  const double ab = ra * rb;
  const double chi = kLypC / r13;
  const bool omega_zero = !(chi < kGuard);
  const double omega = omega_zero ? 0.0 : kLypAB * ((std::exp(-chi) * (ir * ir * ir * m * m)) * iq);
  const double ca = c.a, cb = c.b;
  const double ra83 = ra * ra * ca * ca, rb83 = rb * rb * cb * cb;
  const double local = (-kLyp4A * (ab * f)) - kLypCF * (omega * (ab * (ra83 + rb83)));
  const double delta = kLypC * m + kLypD * (m * iq);
  const double mu = -3.0 * delta + 1.0, nu = -7.0 * delta + 47.0, eta = (11.0 - delta) * ir;
  double C[3] = {0.0, 0.0, 0.0};  // C_aa, C_ab, C_bb
  if (gradient && !omega_zero) {
    C[0] = (1.0 / 9.0) * (ab * mu + ra * ab * eta) - rb * rb;
    C[1] = (1.0 / 9.0) * (ab * nu) - (4.0 / 3.0) * (rho * rho);
    C[2] = (1.0 / 9.0) * (ab * mu + rb * ab * eta) - ra * ra;
  }
  const double B[3] = {-(omega * C[0]), -(omega * C[1]), -(omega * C[2])};
  const double energy = w * ((local + (saa * B[0] + sab * B[1])) + sbb * B[2]);
  if (n < 1) return energy;

  const double m1 = -m * ir / 3.0;
  const double l1 = -ir - kLypD * m1 * iq, lw1 = l1 - kLypC * m1 - (8.0 / 3.0) * ir;
  const double f1 = f * l1, omega1 = omega * lw1;
  const double delta1 = kLypC * m1 + kLypD * m1 * iq * iq;
  // A = A1 + A2 and the C_k with their first partials (a, b).
  const double Pab = ab * (ra83 + rb83);
  const double rb113 = rb * rb83, ra113 = ra * ra83;
  const double Pa = (11.0 / 3.0) * ra83 * rb + rb113, Pb = ra113 + (11.0 / 3.0) * ra * rb83;
  const double A_a = -kLyp4A * (rb * f + ab * f1) - kLypCF * (omega1 * Pab + omega * Pa);
  const double A_b = -kLyp4A * (ra * f + ab * f1) - kLypCF * (omega1 * Pab + omega * Pb);
  double Ct[3][2] = {{0, 0}, {0, 0}, {0, 0}};  // dC_k / d rho_t
  const double mu1 = -3.0 * delta1, nu1 = -7.0 * delta1, eta1 = -delta1 * ir - eta * ir;
  const bool grad = gradient && !omega_zero;
  if (grad) {
    Ct[0][0] = (1.0 / 9.0) * (rb * mu + ab * mu1 + 2.0 * ab * eta + ra * ab * eta1);
    Ct[0][1] = (1.0 / 9.0) * (ra * mu + ab * mu1 + ra * ra * eta + ra * ab * eta1) - 2.0 * rb;
    Ct[1][0] = (1.0 / 9.0) * (rb * nu + ab * nu1) - (8.0 / 3.0) * rho;
    Ct[1][1] = (1.0 / 9.0) * (ra * nu + ab * nu1) - (8.0 / 3.0) * rho;
    Ct[2][0] = (1.0 / 9.0) * (rb * mu + ab * mu1 + rb * rb * eta + rb * ab * eta1) - 2.0 * ra;
    Ct[2][1] = (1.0 / 9.0) * (ra * mu + ab * mu1 + 2.0 * ab * eta + rb * ab * eta1);
  }
  const double s[3] = {saa, sab, sbb};
  double Bt[3][2];
  for (int k = 0; k < 3; ++k)
    for (int t = 0; t < 2; ++t) Bt[k][t] = -(omega1 * C[k] + omega * Ct[k][t]);
  double e1[2] = {A_a, A_b};
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 3; ++k) e1[t] += Bt[k][t] * s[k];
  P.d1[kRa] += w * e1[0];
  P.d1[kRb] += w * e1[1];
  if (grad)
    for (int k = 0; k < 3; ++k) P.d1[kSaa + k] += w * B[k];
  if (n < 2) return energy;

  const double m2 = (4.0 / 9.0) * m * ir * ir;
  const double l2 = ir * ir - kLypD * m2 * iq + kLypD * kLypD * m1 * m1 * iq * iq;
  const double lw2 = l2 - kLypC * m2 + (8.0 / 3.0) * ir * ir;
  const double f2 = f * (l1 * l1 + l2), omega2 = omega * (lw1 * lw1 + lw2);
  const double delta2 = kLypC * m2 + kLypD * m2 * iq * iq - 2.0 * kLypD * kLypD * m1 * m1 * iq * iq * iq;
  const double ra53 = ra * ca * ca, rb53 = rb * cb * cb;
  const double Paa = (88.0 / 9.0) * ra53 * rb, Pbb = (88.0 / 9.0) * ra * rb53, Pab2 = (11.0 / 3.0) * (ra83 + rb83);
  double e2[3];  // aa, ab, bb
  e2[0] = -kLyp4A * (2.0 * rb * f1 + ab * f2) - kLypCF * (omega2 * Pab + 2.0 * omega1 * Pa + omega * Paa);
  e2[1] = -kLyp4A * (f + rho * f1 + ab * f2) - kLypCF * (omega2 * Pab + omega1 * (Pa + Pb) + omega * Pab2);
  e2[2] = -kLyp4A * (2.0 * ra * f1 + ab * f2) - kLypCF * (omega2 * Pab + 2.0 * omega1 * Pb + omega * Pbb);
  if (grad) {
    const double mu2 = -3.0 * delta2, nu2 = -7.0 * delta2;
    const double eta2 = -delta2 * ir + 2.0 * delta1 * ir * ir + 2.0 * (11.0 - delta) * ir * ir * ir;
    double Ctt[3][3];  // d2C_k / (aa, ab, bb)
    Ctt[0][0] = (1.0 / 9.0) * (2.0 * rb * mu1 + ab * mu2 + 2.0 * rb * eta + 4.0 * ab * eta1 + ra * ab * eta2);
    Ctt[0][1] =
        (1.0 / 9.0) * (mu + rho * mu1 + ab * mu2 + 2.0 * ra * eta + (2.0 * ab + ra * ra) * eta1 + ra * ab * eta2);
    Ctt[0][2] = (1.0 / 9.0) * (2.0 * ra * mu1 + ab * mu2 + 2.0 * ra * ra * eta1 + ra * ab * eta2) - 2.0;
    Ctt[1][0] = (1.0 / 9.0) * (2.0 * rb * nu1 + ab * nu2) - 8.0 / 3.0;
    Ctt[1][1] = (1.0 / 9.0) * (nu + rho * nu1 + ab * nu2) - 8.0 / 3.0;
    Ctt[1][2] = (1.0 / 9.0) * (2.0 * ra * nu1 + ab * nu2) - 8.0 / 3.0;
    Ctt[2][0] = (1.0 / 9.0) * (2.0 * rb * mu1 + ab * mu2 + 2.0 * rb * rb * eta1 + rb * ab * eta2) - 2.0;
    Ctt[2][1] =
        (1.0 / 9.0) * (mu + rho * mu1 + ab * mu2 + 2.0 * rb * eta + (2.0 * ab + rb * rb) * eta1 + rb * ab * eta2);
    Ctt[2][2] = (1.0 / 9.0) * (2.0 * ra * mu1 + ab * mu2 + 2.0 * ra * eta + 4.0 * ab * eta1 + rb * ab * eta2);
    for (int k = 0; k < 3; ++k) {
      e2[0] -= (omega2 * C[k] + 2.0 * omega1 * Ct[k][0] + omega * Ctt[k][0]) * s[k];
      e2[1] -= (omega2 * C[k] + omega1 * (Ct[k][0] + Ct[k][1]) + omega * Ctt[k][1]) * s[k];
      e2[2] -= (omega2 * C[k] + 2.0 * omega1 * Ct[k][1] + omega * Ctt[k][2]) * s[k];
      P.d2[kRa][kSaa + k] += w * Bt[k][0];
      P.d2[kRb][kSaa + k] += w * Bt[k][1];
    }
  }
  P.d2[kRa][kRa] += w * e2[0];
  P.d2[kRa][kRb] += w * e2[1];
  P.d2[kRb][kRb] += w * e2[2];
  return energy;
}

}  // namespace

double corPBE_partials(LowPartials& P, double rho_a, double rho_b, double sigma, double w, int order,
                       const CubeRoots& c) {
  return pbe_low(P, rho_a, rho_b, sigma, w, order < 0 ? 0 : (order > 2 ? 2 : order), c);
}

double corLYP_partials(LowPartials& P, double rho_a, double rho_b, double s_aa, double s_ab, double s_bb, double w,
                       bool gradient, int order, const CubeRoots& c) {
  if (rho_a < kLypTiny || rho_b < kLypTiny) return 0.0;
  return lyp_low(P, rho_a, rho_b, s_aa, s_ab, s_bb, w, gradient, order < 0 ? 0 : (order > 2 ? 2 : order), c);
}

double corPBE(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order) {
  if (order < 3) {
    const double g[3] = {ua[1] + ub[1], ua[2] + ub[2], ua[3] + ub[3]};
    LowPartials P{};
    const double e =
        corPBE_partials(P, ua[0], ub[0], g[0] * g[0] + g[1] * g[1] + g[2] * g[2], w, order, cube_roots(ua[0], ub[0]));
    low_pair_blocks(v1a, v1b, v2aa, v2ab, v2bb, P, ua + 1, ub + 1, order, true);
    return e;
  }
  return pbe(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, v3aaa, v3aab, v3abb, v3bbb, taylor::Order<3>{});
}

namespace {

double lyp_blocks(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
                  double* v2bb, bool gradient, int order) {
  const double saa = ua[1] * ua[1] + ua[2] * ua[2] + ua[3] * ua[3];
  const double sbb = ub[1] * ub[1] + ub[2] * ub[2] + ub[3] * ub[3];
  const double sab = ua[1] * ub[1] + ua[2] * ub[2] + ua[3] * ub[3];
  LowPartials P{};
  const double e = corLYP_partials(P, ua[0], ub[0], saa, sab, sbb, w, gradient, order, cube_roots(ua[0], ub[0]));
  low_pair_blocks(v1a, v1b, v2aa, v2ab, v2bb, P, ua + 1, ub + 1, order, true);
  return e;
}

}  // namespace

double corLYP(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order) {
  if (ua[0] < kLypTiny || ub[0] < kLypTiny) return 0.0;
  if (order < 3) return lyp_blocks(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, true, order);
  return lyp(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, v3aaa, v3aab, v3abb, v3bbb, taylor::Order<3>{});
}

double corLYP0(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb,
               double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int order) {
  if (ua[0] < kLypTiny || ub[0] < kLypTiny) return 0.0;
  if (order < 3) return lyp_blocks(ua, ub, v1a, v1b, v2aa, v2ab, 1.0, v2bb, false, order);
  return lyp0(ua, ub, v1a, v1b, v2aa, v2ab, v2bb, v3aaa, v3aab, v3abb, v3bbb, taylor::Order<3>{});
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
