// Short-range PBE-type exchange built from exchange-hole models: forms that
// give the full-range PBE (or RPBE-type) factor when the attenuation
// vanishes and zero when it is complete. Spin-scaled forms with the
// conventions of exchange_forms.hpp; L is the range length (bohr), kF =
// (6 pi^2 rho)^(1/3), x = L kF, y = 1/x, S = s^2 of the spin density.
#pragma once

namespace qv {

// Closed-form attenuated PBE (code 18): -Cx rho^(4/3) Fsr_A(S, y), kappa
// fixed at 0.804; 0 for rho < 1e-10. Writes the three blocks up to the order.
double exPBEa(double* v1, double* v2, double* v3, const double* r, int order, double L);
// exPBEa as (rho, sigma) partials of one spin (layout of exchange_forms.hpp),
// rho13 = rho^(1/3) given.
bool exPBEa_partials(double* d, double rho, double rho13, double sigma, int order, double L);
// -Fsr_A and its partials in the order value, y, S, yy, yS, SS, yyy, yyS,
// ySS, SSS (up to the order); Fsr_A(S, 0) is the PBE factor.
void fxaerf(double* out, int order, double S, double y, double mu, double kappa, double D);

// Model-hole attenuated PBE (variant 0, code 32) or RPBE-type (variant 1,
// code 33) exchange: -Cx rho^(4/3) F(x, S); 0 for rho < 2^-32.
double exLa(double* v1, double* v2, double* v3, const double* r, int variant, int order, double L);
// exLa as (rho, sigma) partials of one spin (layout of exchange_forms.hpp),
// rho13 = rho^(1/3) given.
bool exLa_partials(double* d, double rho, double rho13, double sigma, int variant, int order, double L);
// F(x, S) = (1 - W) Fsr(1/x) + W U(x, lambda(X(S))) and its partials in the
// order value, x, S, xx, xS, SS, xxx, xxS, xSS, SSS (up to the order).
void fxserf(double* out, int variant, int order, double x, double S, double mu, double kappa, double zeta);
// Weight W(S) = 1 - exp(-zeta S) and target X(S) = (F_target(S) - 1)/W with
// their first three S-derivatives (always to third order).
void f1wx(double* X, double* W, int variant, double S, double mu, double kappa, double zeta);
// The same by the direct formulas only (no series near S = 0).
void f1wx_0(double* X, double* W, int variant, double S, double mu, double kappa, double zeta);
// Hole parameter lambda(X): the largest root of (8 sqrt(pi)/9) l^3 - (1 + X) l^2
// + 2/27 = 0, with its X-derivatives up to the order. Needs 1 + X >= 1.0747.
void af3x(double* out, int order, double X);
// Attenuated model-hole factor U(x, lambda) and its partials in the order
// value, x, l, xx, xl, ll, xxx, xxl, xll, lll (up to the order).
void hxu01a(double* out, int order, double x, double lambda);
// V0(z) = 1/(2q(q + 1)), V1(z) = (1/(4q^3) + 1/(2q^2))/(q + 1)^2, q = (1 + z^2)^(1/2),
// with their z-derivatives up to the order.
void hxv01a(double* V0, double* V1, int order, double z);

}  // namespace qv
