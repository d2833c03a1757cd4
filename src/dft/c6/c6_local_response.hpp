// Local response functions of the C6 dispersion models (from the VV10
// nonlocal correlation model): the local frequency omega0 and the length
// scale kappa of the density rho and the squared gradient s = |grad rho|^2,
// and the composite quantities the models use, with first and second
// derivatives. Order n: 0 value, 1 with first, 2 with second derivatives
// (negative acts as 0). Layouts: six slots [f, f_r, f_s, f_rr, f_rs, f_ss]
// (functions of rho and s) and three slots [f, f_r, f_rr] (of rho alone).
#pragma once

namespace qv {

// omega0 = (C s^2 / rho^4 + (4 pi/3) rho)^(1/2), six slots.
void fc6a(double* out, int n, double rho, double s, double C);
// kappa = b (3 pi^2)^(2/3) / (2 sqrt(pi)) rho^(1/6), three slots.
void fc6b(double* out, int n, double rho, double b);
// out_a = rho kappa^(-3/2) (three slots), out_b = omega0 / kappa (six slots).
void fc6c(double* out_a, double* out_b, int n, double rho, double s, double C, double b);
// out_a = rho omega0^(-3/2), out_b = kappa / omega0 (six slots each).
void fc6d(double* out_a, double* out_b, int n, double rho, double s, double C, double b);
// sqrt(3/4) rho omega0^(-3/2), six slots.
void fc6e(double* out, int n, double rho, double s, double C);
// Local response of C6 models 2 and 4 by variant, par the c6_par of the
// functional: 0 fc6c (out_a three slots), 1 fc6d, 2 and above fc6d with the
// ratio capped by tanh around par[3]^2 with width par[4].
void fc6n2(double* out_a, double* out_b, const double* par, int variant, int n, double rho, double s);
// fc6n2 with out_a always in six slots (zero s-derivatives for variant 0).
void fc6n2_six(double* out_a, double* out_b, const double* par, int variant, int n, double rho, double s);
// fc6d with the ratio capped around f (not squared) with width g.
void fc6d1(double* out_a, double* out_b, int n, double rho, double s, double C, double b, double f, double g);
// The cap h = g f tanh((x - f)/(g f)) + f of one value: out[0] = h, out[1] = h' (n >= 1).
// Width 0 gives h = f and h' = 0.
void fc6t1(double* out, int n, double x, double f, double g);

// Finite-difference checks of fc6a and fc6b (steps 2^-16 rho and 2^-16 s):
// print each analytic derivative and its difference from a central difference.
void fc6a_test(double rho, double s, double C);
void fc6b_test(double rho, double b);

}  // namespace qv
