// Small-density damping of the point density and the chain rule back from the
// damped form variables to the raw point densities.
//
// D(rho; T) = rho (1 - e^-x) + eps (1 + x) e^-x and G(rho; T) = 1 - (1 + x) e^-x,
// x = rho / T: the damped density (>= eps) and the gradient weight (0 .. 1).
// The forms see (D, G drho/dx, G drho/dy, G drho/dz) per spin.
//
// Array layouts (doubles):
// - one-spin mode: D array of 5 (D and its first four rho-derivatives), G array
//   of 4 (G and its first three);
// - functions of (rho, T) and of (alpha, beta) densities: value; the two first
//   derivatives; the three second (11, 12, 22); the four third; the five fourth
//   (an array filled to order k holds (k + 1)(k + 2)/2 doubles);
// - two-spin mode (f_dg2, f_22): the same, with the spin's own density as the
//   first variable and the other spin's density as the second.
// Orders above 4 are treated as 4.
#pragma once

#include "dft/xc/gradient_blocks.hpp"

namespace qv {

// One-spin damping with fixed threshold T and floor eps: out[0..4] = D, D', ..., D''''.
void f_d0(double* out, double rho, double T, double eps);
// One-spin gradient weight: out[0..3] = G, G', G'', G'''.
void f_g0(double* out, double rho, double T);

// Two-spin damping: T = T0 + T1 z^4 with z the spin polarisation; D and G of
// each spin as functions of (own, other) density, up to the order.
void f_dg2(double* Da, double* Db, double* Ga, double* Gb, int order, double rho_a, double rho_b, double T0, double T1,
           double eps);
// z = (rho_a - rho_b)^2 / (rho_a^2 + rho_b^2 + eps2) with its partials in (rho_a, rho_b).
void f_dd1(double* out, int order, double rho_a, double rho_b, double eps2);
// s(z) = T1 z^4 and its first four z-derivatives (up to the order).
void f_sd(double* out, int order, double z, double T1);
// s(z(rho_a, rho_b)) from the z-derivatives s[] and the partials z[], by the chain rule.
void f_12(double* out, const double* s, const double* z, int order);
// D(rho; T) with its partials in (rho, T).
void f_db(double* out, int order, double rho, double T, double eps);
// G(rho; T) with its partials in (rho, T).
void f_gb(double* out, int order, double rho, double T);
// F(rho_own; T(rho_a, rho_b)) for both spins: parts_a, parts_b the (rho, T)
// partials of F at each spin's density, T the (rho_a, rho_b) partials of the
// threshold; own_a in (alpha, beta) order, own_b in (beta, alpha) order.
void f_22(double* own_a, double* own_b, const double* parts_a, const double* parts_b, const double* T, int order);

// In-place chain rule on the nine derivative blocks of GGA (layouts in
// point_evaluator.hpp): from derivatives in the form variables to derivatives
// in the raw point-density variables. da, db: raw point densities (only the
// gradient components are read). g_v1 takes one-spin D (5) and G (4) arrays,
// g_v2 two-spin arrays (15 and 10). Order <= 0 does nothing; blocks above the
// order are not touched and may be null.
void g_v1(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, double* v3aaa, double* v3aab,
          double* v3abb, double* v3bbb, const double* da, const double* db, const double* Da, const double* Db,
          const double* Ga, const double* Gb, int order);
void g_v2(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, double* v3aaa, double* v3aab,
          double* v3abb, double* v3bbb, const double* da, const double* db, const double* Da, const double* Db,
          const double* Ga, const double* Gb, int order);

// The shorter road of orders 0 to 2, in the variables (rho_a, rho_b, s_aa,
// s_ab, s_bb) of gradient_blocks.hpp: D and G of both spins with their
// partials in (rho_a, rho_b) for either mode (two_spin: T = T0 + T1 z^4, else
// T = T0 for each spin alone): value; a, b; aa, ab, bb.
struct LowDamping {
  double d[2][6];
  double g[2][6];
};
void damp_low(LowDamping& w, int order, double rho_a, double rho_b, double T0, double T1, double eps, bool two_spin);
// In-place chain rule on partials in the damped variables (D_a, D_b, G_a^2 s_aa,
// G_a G_b s_ab, G_b^2 s_bb) to partials in the raw ones; s_aa, s_ab, s_bb
// the raw gradient products.
void damp_chain_low(LowPartials& P, const LowDamping& w, double s_aa, double s_ab, double s_bb, int order);

}  // namespace qv
