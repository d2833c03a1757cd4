// Local spin-density correlation: the correlation energy per electron of the
// uniform electron gas in three parametrisations (PW92, VWN3, VWN5) and the
// energy density rho eps_c(rs, zeta) with derivatives to third order in the
// two spin densities.
#pragma once

#include "dft/xc/gradient_blocks.hpp"

namespace qv {

// w rho eps_c(rs, zeta) of the form variables ua, ub (only the densities are
// read; both must be positive). selector 0: PW92 (EcLSD), 1: VWN3 (EcVWN3),
// any other value: VWN5 (EcVWN5). For order >= 1 adds w times the density
// derivatives into entry 0 of the blocks up to the order (blocks above the
// order may be null).
double corLSD(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int selector, int order);

// Cube roots of the two spin densities and of their sum: the forms of one
// point share them.
struct CubeRoots {
  double a, b, ab;
};
CubeRoots cube_roots(double rho_a, double rho_b);

// corLSD for orders 0 to 2 as partials in (rho_a, rho_b): adds w times them to
// P (gradient_blocks.hpp); returns the energy density. c: cube_roots(rho_a, rho_b).
double corLSD_partials(LowPartials& P, double rho_a, double rho_b, double w, int selector, int order,
                       const CubeRoots& c);

// Partials of E = rho K(rs, zeta, sigma) in (rho_a, rho_b, sigma) from those of
// K, orders 0 to 2: K = K; K_r, K_z, K_s; K_rr, K_rz, K_rs, K_zz, K_zs, K_ss
// and E = E; E_a, E_b, E_s; E_aa, E_ab, E_as, E_bb, E_bs, E_ss.
void rho_scaled_partials(double* E, const double* K, double rho, double rs, double zeta, int order);

// eps_c(rs, zeta) per electron (hartree) and its partial derivatives in (rs,
// zeta), written up to the order. PW92 of Perdew and Wang with the exact
// amplitudes and f''(0).
double EcLSD(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs, double zeta,
             double* e_rrz, double* e_rzz, double* e_zzz, int order);
// EcLSD with the spin function t(zeta) = q+^2 + q-^2 - 2 and its first three
// zeta-derivatives given (for a caller that has the cube roots already).
double ec_pw92(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs,
               double zeta, double* e_rrz, double* e_rzz, double* e_zzz, int order, const double* t4);
// Vosko-Wilk-Nusair with their RPA fit and the simple spin interpolation (VWN3).
double EcVWN3(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs,
              double zeta, double* e_rrz, double* e_rzz, double* e_zzz, int order);
// Vosko-Wilk-Nusair with their Ceperley-Alder fit and spin stiffness (VWN5).
double EcVWN5(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs,
              double zeta, double* e_rrz, double* e_rzz, double* e_zzz, int order);

// The PW92 interpolation G(rs) = -2A (1 + a1 rs) ln(1 + 1/Q),
// Q = 2A (b1 rs^(1/2) + b2 rs + b3 rs^(3/2) + b4 rs^2); its rs-derivatives
// into g1 .. g3 up to the order.
double Gcor(double* g1, double* g2, double* g3, int order, double rs, double A, double a1, double b1, double b2,
            double b3, double b4);

// The VWN formula for one spin state: out = eps, d eps/drs, d2, d3 (the
// derivatives up to the order). Needs x0 < 0.
void ec1vwn(double* out, int order, double rs, double A, double b, double c, double x0);

// ((1 + sign zeta)^2 + 1e-24)^k and its first three zeta-derivatives (up to
// the order): the regularised (1 +- zeta)^(2k) of the spin interpolations,
// finite with all derivatives at zeta = -+1.
void zeta_power(double* out, int order, double zeta, double sign, double k);

// zeta_power for k = 1/3 and 2/3 at once, from one cube root.
void zeta_powers(double* third, double* two_thirds, int order, double zeta, double sign);
// The same with that cube root, of (1 + sign zeta)^2 + 1e-24, given.
void zeta_powers_root(double* third, double* two_thirds, int order, double zeta, double sign, double root);
// The cube root of (1 + sign zeta)^2 + 1e-24 from the cube roots cs of the
// spin's density and c of the total density (rounding-level differences from
// the direct cube root where the regularisation does not matter).
double zeta_root(double zeta, double sign, double cs, double c);

// Finite-difference check of ec1vwn at rs (step 1e-4); prints the analytic
// derivatives and their differences from central differences.
void test_ec1vwn(double rs, double A, double b, double c, double x0);

}  // namespace qv
