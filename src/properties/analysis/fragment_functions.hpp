// Atom-centred fragment functions given as radial tables, and their
// integrals over the shells of an atomic grid.
//
// f_B(x) = sum_c Y_c(u) F_B,c(r), r = |x - R_B|, u = (x - R_B)/r, Y_c the
// real solid harmonics of shval0 at u; F_B,c interpolated by the 8-node rule
// at q = (nrad + 1) radinv(m, r, s) - 1 in a table of n values per component.
// Tables: F[(A (lF + 1)^2 + c) n + k]. Shell i = n A + k of the process's
// range [start, start + count) has N[i] points, stored in shell order; W the
// angular weights (summing to 1 per shell), w the radial weights (with
// 4 pi r^2), Wt full point weights. S = sum_B f_B (square form: sum f_B^2),
// share_A = f_A / S (f_A^2 / S), 1 where S <= 0. kl 1: information distance
// S - rho - rho ln(S/rho); kl 0: least squares (S - rho)^2 / 2.
// Every output is cleared first and holds this process's part only.
#pragma once
#include <cstdint>

namespace qv {

// Degree-0..lF value of one atom's table at x.
void atpart_f(double* value, const double* FB, const double* x, const double* RB, int m, int nrad, double s, int n,
              int lF);
// GB += coefficient d f_B(x) / d FB (the adjoint of atpart_f).
void atpart_g(const double* coefficient, double* GB, const double* x, const double* RB, int m, int nrad, double s,
              int n, int lF);
// P[(A (L + 1)^2 + c) n + k]: sphere averages of share_A rho Y_c on each shell;
// E the information distance weighted by the shares.
void atpart_intp(double* E, double* P, const double* F, const double* coords, const double* rho, const double* xyz,
                 double s, const double* W, const double* w, const int32_t* N, int m, int nrad, int n, int L, int lF,
                 int natoms, int start, int count);
// out_p = (F[i] / S) W_p w_k of spherical tables (1 where S <= 0).
void atpart_intw(const double* F, const double* coords, double* out, const double* xyz, const double* W,
                 const double* w, double s, const int32_t* N, int m, int nrad, int n, int natoms, int start,
                 int count);
// Wt_p = b_A(x) W_p w_k with Becke's cell weight of the shell's atom.
void atpart_intw0(const double* coords, double* Wt, const double* xyz, const double* W, const double* w,
                  const int32_t* N, int n, int natoms, int start, int count);
// Objective E and, when G is not null, its gradient in F.
void atpart_intf(double* E, double* G, const double* F, const double* coords, const double* rho, const double* xyz,
                 double s, const double* Wt, const int32_t* N, int m, int nrad, int n, int sq, int kl, int lF,
                 int natoms, int start, int count);
// Hv = second derivative of the objective along V.
void atpart_intg(double* Hv, const double* F, const double* V, const double* coords, const double* rho,
                 const double* xyz, double s, const double* Wt, const int32_t* N, int m, int nrad, int n, int sq,
                 int kl, int lF, int natoms, int start, int count);
// H: Gauss-Newton diagonal of a single function carrying the whole density.
void atpart_inth(double* H, const double* rho, const double* W, const double* w, const int32_t* N, int n, int sq,
                 int kl, int lF, int natoms, int start, int count);
// mu (3 per atom): first moments of share_A rho about R_A; with V not null
// their derivatives along V.
void atpart_intfqr(double* mu, const double* F, const double* V, const double* coords, const double* rho,
                   const double* xyz, double s, const double* W, const double* w, const int32_t* N, int m, int nrad,
                   int n, int sq, int lF, int natoms, int start, int count);
// G = gradient in F of sum_A c_A . mu_A.
void atpart_intgqr(double* G, const double* F, const double* c, const double* coords, const double* rho,
                   const double* xyz, double s, const double* W, const double* w, const int32_t* N, int m, int nrad,
                   int n, int sq, int lF, int natoms, int start, int count);
// Two angular grids N1, N2 compared on Becke's cells: out[i] the difference of
// the cell-weight sums of shell i (r the node radii).
void atpart_s1grid(double* out, const double* coords, const double* r, const int32_t* N1, const int32_t* N2, int n,
                   int natoms, int start, int count);
// The same through the adjoint of the fragment tables (n values per atom,
// nsh shells per atom, entries divided by norm): out[i] the largest entry of
// the shell's difference; prints "S:" and the summed differences.
void atpart_sngrid(double* out, const double* coords, const double* r, const double* w, const double* norm,
                   const int32_t* N1, double s, const int32_t* N2, int m, int nrad, int n, int nsh, int natoms,
                   int start, int count);

}  // namespace qv
