// The MoBF orbital-rotation functional: No orbitals made of the occupied
// valence orbitals and the best q virtual combinations, Y = [X_occ,
// X_virt U_v(:, 0..q-1)] U_o, grouped by atom and measured by how fully one
// radial function per occupied valence shell captures each atom's group
// (mpbf_Es1), with its gradient and Hessian columns in the rotation
// parameters. Every routine works on the master; the others return.
//
// Layouts (column after column): X N x (N - Nc), the covariant orbitals
// S C after the Nc core ones, p occupied valence then q + r virtual; U =
// U_o (No x No) then U_v ((q+r) x (q+r)); x = x_o (K_o(j, i), j < i, at
// i(i-1)/2 + j) then x_v (r x q, x_v(a, b) at a + r b, K_v(q + a, b) =
// x_v(a, b) = -K_v(b, q + a)). Modes of the rotations: > 0 Gram-Schmidt
// of 1 + K + K^2/2, 0 1 + K, < 0 K.
#pragma once
#include <cstdint>

namespace qv {

void mobf_Uo(double* R, const double* xo, int n, int mode);
void mobf_Uv(double* R, const double* xv, int q, int r, int mode);
// U_o,out = U_o,in R_o(x_o), U_v,out = U_v,in R_v(x_v); out may be in.
void mobf_Ux(double* Uout, const double* Uin, const double* x, int p, int q, int r, int mode);
// Y (N x No) = [X_occ, X_virt U_v(:, 0..q-1)] U_o.
void mobf_C(double* Y, const double* X, const double* U, int N, int p, int q, int r);
// dY: the first-order change of Y as U moves to U R(x).
void mobf_Cx(double* dY, const double* X, const double* U, const double* x, int N, int p, int q, int r);
// g (nx) = the parameter gradient at x = 0 from the orbital gradient G (N x No).
void mobf_G(double* g, const double* G, const double* X, const double* U, int N, int p, int q, int r);
// h += the change of mobf_G's formulas along x with G held fixed.
void mobf_Gx(double* h, const double* G, const double* X, const double* U, const double* x, int N, int p, int q,
             int r);
// The single-level form, over one N x (v+c) block X: x = x_o (the v x v
// K1, packed as for x_o above) then x_2 (c x v, x_2(a, b) at a + c b, K2 of
// order v+c with K2(v + a, b) = x_2(a, b) = -K2(b, v + a)); R1, R2 by mode.
// Y (N x (v+c)) = [X R2(:, 0..v-1) R1, X R2(:, v..)]; mode < 0: the
// first-order change X K2 + [X(:, 0..v-1) K1, 0]. Y may be X.
void mobf_Cx_1(double* Y, const double* X, const double* x, int N, int v, int c, int mode);
// g += the parameter gradient at x = 0 of a functional of Y(:, 0..v-1)
// whose gradient there is G (N x v): x_2 gains X(:, v..)^T G, x_o the
// antisymmetric part of 2 X(:, 0..v-1)^T G.
void mobf_Cg(double* g, const double* G, const double* X, int N, int v, int c);
// h += the change of mobf_Cg's result along x with G held fixed, X moving
// by the first-order change of mobf_Cx_1.
void mobf_Cy(double* h, const double* G, const double* X, const double* x, int N, int v, int c);
// f += the measure on every atom's diagonal block of Y (rows its
// functions, columns its sum (2l+1) o functions), weight 1, metric 0, the
// reference functions from vector c[a][l] of Q (c given) or Q itself; the
// same blocks of G and of the Gk (count of them) receive its gradient and
// Hessian products (the rest as the caller cleared it); R (when given)
// the atoms' radial roots.
void mobf_EsC(double* f, double* G, double* const* Gk, const double* Y, const double* const* Yk, double** const* S,
              double ws, double** const* Q, double** const* R, const int32_t* const* n, const int32_t* const* c,
              const int32_t* const* o, const int32_t* L, int natoms, int count);
// f, g (nx) and, for count directions (count x nx), h_k = the derivative
// of g along direction k (count x nx, not exactly symmetric).
void mobf_Es(double* f, double* g, double* h, const double* directions, const double* X, const double* U, double ws,
             double** const* S, double** const* Q, const int32_t* const* n, const int32_t* const* c,
             const int32_t* const* o, const int32_t* L, int q, int r, int natoms, int count);
// Check by central differences (2^-16) from U turned by random parameters
// (frand48): prints f, the gradient, "g(i) = g (g - difference)", each
// Hessian column's "max=", the asymmetries "a: max=" and "a(n): max=" and
// "d: max=" between the symmetrised matrices; returns the largest gradient
// or Hessian-column difference.
double mobf_Es_test(const double* X, const double* U, double ws, double** const* S, double** const* Q,
                    const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L, int q,
                    int r, int natoms);

}  // namespace qv
