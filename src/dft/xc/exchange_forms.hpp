// Spin-scaled exchange forms: the exchange energy density of one spin as a
// function of its form variables r = (rho, drho/dx, drho/dy, drho/dz), with
// exact derivatives in these four variables up to the order (0 to 3).
//
// Blocks: v1 (4), v2 (10), v3 (20) in the within-spin layouts of GGA
// (point_evaluator.hpp); a form assigns the entries it computes up to the
// order and leaves the rest (and the blocks above the order, which may be
// null) untouched. At order 0 and below a threshold nothing is written.
// Every form returns the energy density (hartree / bohr^3), 0 below its
// threshold. p: the 32 form parameters p(1) .. p(32) of the descriptor.
#pragma once

namespace qv {

// Enhancement factor F(S) of exGGA: out = F, dF/dS, d2F/dS2, d3F/dS3 (up to
// the order) at S = s^2, with its parameter vector.
using EnhancementFn = void (*)(double* out, const double* par, int order, double S);

// -Cx rho^(4/3) and its first three rho-derivatives (up to the order).
void ex43(double* out, int order, double rho);
// ex43 with rho^(1/3) given.
void ex43_root(double* out, int order, double rho, double rho13);

// Slater: -Cx rho^(4/3); writes only entry 0 of each block. Code 1.
double exS(const double* r, double* v1, double* v2, double* v3, int order);
// PBE exchange (kappa 0.804); 0 for rho < 1e-15. Code 2.
double exPBE(const double* r, double* v1, double* v2, double* v3, int order);
// mPBE exchange of Adamo and Barone; 0 for rho < 1e-10. Code 4.
double exMPBE(const double* r, double* v1, double* v2, double* v3, int order);
// -Cx rho^(4/3) F(s^2) with F from fn and its parameters; 0 for rho < 2^-50. Code 5.
double exGGA(double* v1, double* v2, double* v3, const double* r, const double* par, EnhancementFn fn, int order);
// Becke 88 with beta1 = p(1), beta2 = p(2) (0.0042 each when 0); 0 for rho < 1e-10. Code 8.
double exB(const double* r, double* v1, double* v2, double* v3, const double* p, int order);
// Becke-88 term b = p(1) plus a PBE-shaped term of total small-x coefficient
// fixed at PBE's, g = p(2); 0 for rho < 1e-10. Code 9.
double exB1(const double* r, double* v1, double* v2, double* v3, const double* p, int order);
// OPTX exchange of Handy and Cohen; 0 for rho < 1e-10. Code 10.
double exO(const double* r, double* v1, double* v2, double* v3, int order);
// Becke-88 type with 3 beta1 in the denominator, beta1 = p(1); 0 for rho < 1e-10. Code 13.
double exA(const double* r, double* v1, double* v2, double* v3, const double* p, int order);

// The same forms as partial derivatives of one spin's energy density in (rho,
// sigma), sigma = |grad rho|^2, with rho13 = rho^(1/3) given: d = E; E_r, E_s;
// E_rr, E_rs, E_ss; E_rrr, E_rrs, E_rss, E_sss up to the order. false (d
// untouched) below the form's threshold. The forms above are these with the
// chain rule to the gradient components.
bool exS_partials(double* d, double rho, double rho13, double sigma, int order);
bool exPBE_partials(double* d, double rho, double rho13, double sigma, int order);
bool exMPBE_partials(double* d, double rho, double rho13, double sigma, int order);
bool exGGA_partials(double* d, double rho, double rho13, double sigma, const double* par, EnhancementFn fn, int order);
bool exB_partials(double* d, double rho, double rho13, double sigma, const double* p, int order);
bool exB1_partials(double* d, double rho, double rho13, double sigma, const double* p, int order);
bool exO_partials(double* d, double rho, double rho13, double sigma, int order);
bool exA_partials(double* d, double rho, double rho13, double sigma, const double* p, int order);

// rPW86-type enhancement factor F = (1 + 15 a S + b S^2 + c S^3)^(1/15), par = (a, b, c).
void fsPW86(double* out, const double* par, int order, double S);

}  // namespace qv
