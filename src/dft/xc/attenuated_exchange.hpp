// Range-separated (erfc-attenuated) local exchange: the attenuation factor
// Fsr of local exchange, attenuated Slater exchange, and the PBE enhancement
// factor applied to (attenuated) Slater exchange. Spin-scaled forms with the
// conventions of exchange_forms.hpp; L is the range length (bohr), x = L kF,
// y = 1/x, kF = (6 pi^2 rho)^(1/3) for the spin density rho.
#pragma once

namespace qv {

// Fsr(y) = 1 - (4 sqrt(pi)/3) y erf(1/y) + (2/3) y^2 (1 + (y^2 - 2)(exp(-1/y^2) - 1))
// and its y-derivatives: out[0 .. order].
void fxerf(double* out, int order, double y);
// Fsr(1/x) and its x-derivatives: series below x = 0.25, the full formula
// below 6, the form with erf = 1 and exp = 0 above.
void hxerf(double* out, int order, double x);
// The three regimes of hxerf on their own (any x).
void hxerf0(double* out, int order, double x);
void hxerf1(double* out, int order, double x);
void hxerf2(double* out, int order, double x);

// e(rho) = -Cx rho^(4/3) Fsr(y(rho)) and its rho-derivatives (L > 0).
void exerf(double* out, int order, double rho, double L);
// exerf with rho13 = rho^(1/3) given.
void exerf_root(double* out, int order, double rho, double rho13, double L);
// Attenuated Slater exchange of one spin (code 16): writes entry 0 of each
// block up to the order; returns the energy density.
double exSa(double* v1, double* v2, double* v3, const double* r, int order, double L);
// exSa as (rho, sigma) partials of one spin (layout of exchange_forms.hpp),
// rho13 = rho^(1/3) given.
bool exSa_partials(double* d, double rho, double rho13, double sigma, int order, double L);

// F_PBE(rho, sigma) = 1 + kappa - kappa / (1 + (mu/kappa) s^2), kappa = p[0]
// (0.804 when p is null), with its partials F, F_r, F_s, F_rr, F_rs, F_ss,
// F_rrr, F_rrs, F_rss, F_sss up to the order.
void fxPBE(double* out, const double* p, int order, double rho, double sigma);
// e(rho) F_PBE(rho, sigma), e from exerf (L > 0) or ex43 (L <= 0): PBE
// exchange with kappa = p(1) on (attenuated) Slater exchange (codes 12, 17);
// 0 for rho < 1e-10. Writes the three blocks in full up to the order.
double exPBEa0(double* v1, double* v2, double* v3, const double* r, const double* p, int order, double L);
// exPBEa0 as (rho, sigma) partials of one spin (layout of exchange_forms.hpp),
// rho13 = rho^(1/3) given.
bool exPBEa0_partials(double* d, double rho, double rho13, double sigma, const double* p, int order, double L);

}  // namespace qv
