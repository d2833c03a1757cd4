// Derivative blocks of GGA (layouts in point_evaluator.hpp) from partial
// derivatives in the densities and the gradient products: the chain rule
// through sigma = |grad rho|^2 that every gradient form shares, so that the
// blocks hold derivatives in the Cartesian gradient components themselves.
#pragma once

namespace qv {

// Partial derivatives of an energy density E(rho_a, rho_b, s_aa, s_ab, s_bb),
// s_aa = |grad rho_a|^2, s_ab = grad rho_a . grad rho_b, s_bb = |grad rho_b|^2,
// as full symmetric tensors (only the orders used are read).
struct PairPartials {
  double d1[5];
  double d2[5][5];
  double d3[5][5][5];
};

// Adds the derivatives of E in the eight point-density variables (density and
// gradient components of both spins, gradients taken from ua[1..3] and
// ub[1..3]) into the nine blocks, up to the order; blocks above the order may
// be null.
void add_pair_blocks(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, double* v3aaa, double* v3aab,
                     double* v3abb, double* v3bbb, const PairPartials& P, const double* ua, const double* ub, int order);

// The same partials to second order only, for the shorter road of orders 0
// to 2: d1[5] and the upper triangle (i <= j) of d2; the lower one is never
// read. Variables numbered as the constants below; LowPartials P{} is zero.
struct LowPartials {
  double d1[5];
  double d2[5][5];
};
inline constexpr int kRa = 0, kRb = 1, kSaa = 2, kSab = 3, kSbb = 4;

// The blocks v1a, v1b (order >= 1) and v2aa, v2ab, v2bb (order >= 2) of E from
// its partials P, ga and gb the gradients of each spin: added to the blocks
// when add is true, else written over them.
void low_pair_blocks(double* v1a, double* v1b, double* v2aa, double* v2ab, double* v2bb, const LowPartials& P,
                     const double* ga, const double* gb, int order, bool add);

// One spin: E(rho, sigma) with partials E in the order E; E_r, E_s; E_rr,
// E_rs, E_ss; E_rrr, E_rrs, E_rss, E_sss and gradient g[3]; assigns the
// spin's first, second and third blocks (4, 10, 20 entries) up to the order.
void spin_blocks(double* v1, double* v2, double* v3, const double* E, const double* g, int order);

}  // namespace qv
