// How well the vectors of one atom block are reproduced by atomic functions:
// per l, the lowest d_l = c_l + o_l roots of the component-averaged block
// -X X^T in the metric of the radial overlap S_l, with the exact gradient
// and Hessian-times-direction products; and the best atomic functions
// themselves. One process (the master); no messages.
#pragma once
#include <cstdint>

namespace qv {

// One atom of m = sum (2l+1) n_l functions (l, radial, component
// innermost), X m x K by columns, K = sum (2l+1) d_l. metric 0: X holds
// covariant values S C on the atom's rows; 1: coefficients, the blocks
// taken as S P S. E += w sum_l (2l+1) sum_{i<d} (lambda_i + 1 + ws); the
// reference term (ws > 0) lowers P_l by ws times the first d vectors of
// Q_l. G (when given) += dE/dX; Gk[k] += the change of dE/dX along Yk[k];
// R (when given) receives per l the S_l-orthonormal roots, ascending.
void mpbf_Es1(double* E, double* G, double* const* Gk, const double* X, const double* const* Yk, double* const* R,
              double w, double ws, const double* const* Q, const double* const* S, const int32_t* n, const int32_t* c,
              const int32_t* o, int L, int count, int metric);
// mpbf_Es1 with metric 1 for every atom: X[a] the atom's square block, of
// which the first K_a columns are read (G[a], R[a] alike); direction k of
// atom a at Yk[k natoms + a], Gk[k natoms + a].
void mpbf_Es(double* E, double* const* G, double* const* Gk, const double* const* X, const double* const* Yk,
             double** const* R, double w, double ws, double** const* Q, double** const* S, const int32_t* const* n,
             const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms, int count);
// The best atomic functions of one polarised block X (m x m): C_l (square,
// function j at j n_l) S_l-orthonormal, its first c_l spanning the best
// core subspace of X's core columns (core 1; the occupied columns then
// choose among the rest), or its first c_l + o_l that of all the counted
// columns (core 0); e_l their roots; E += the value of the measure.
void mpbf_Esc1(double* E, const double* X, double* const* e, double* const* C, const double* const* Q,
               const double* const* S, double ws, const int32_t* n, const int32_t* c, const int32_t* o, int L,
               int core);
// mpbf_Esc1 for every atom (Q null: no reference functions).
void mpbf_Esc(double* E, const double* const* X, double** const* e, double** const* C, double** const* Q,
              double** const* S, double ws, const int32_t* const* n, const int32_t* const* c,
              const int32_t* const* o, const int32_t* L, int natoms, int core);
// Check of mpbf_Es1 by central differences (step 2^-16) of every element
// of X: prints "Y(row,col) = g (g - difference)", the analytic and the
// difference Hessian columns and "max=" of their difference; returns the
// largest difference over the gradient and the Hessian.
double mpbf_Es1_test(const double* X, double w, double ws, const double* const* Q, const double* const* S,
                     const int32_t* n, const int32_t* c, const int32_t* o, int L, int metric);

}  // namespace qv
