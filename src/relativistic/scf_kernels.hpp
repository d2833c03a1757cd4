// Kernels of the complex SCF over two-spinor functions (master only unless
// said): densities and traces, record arithmetic, orthonormalisation and
// block canonicalisation of the spinors, the quasi-Newton orbital rotation
// (preconditioner, gradient, step, rotation) and the core-first order.
// Orbital records: N x N complex, spinor after spinor; vo arrays: V x O
// complex, virtual index fastest (V = N - O).
#pragma once
#include <cstdint>

namespace qv {

// D = C_o C_o^H over the first O spinors, packed.
void rel4_Dnn(const char* D, const char* C, int N, int O);
// Re Tr(A B) of the packed matrices at matrix slots a of A and b of B.
void rel4_FnnDnn(const char* A, const char* B, double* value, int a, int b, int N);
// dest[od ..] = f X[ox ..] + g Y[oy ..] over count complex numbers (offsets
// in complex numbers); X is not read when f = 0, Y not when g = 0. Callers
// call it on the master.
void cadd_Xn(const char* dest, const char* X, const char* Y, int64_t od, int64_t ox, int64_t oy, int64_t count,
             double f, double g);
// Modified Gram-Schmidt of the N spinors in the metric S; a dependent
// spinor is dropped and the later ones move up.
void rel4_orthCno(const char* S, const char* C, int N);
// Canonicalises spinors first .. first + count - 1 in F: C_b U with U the
// eigenvectors of C_b^H F C_b, phase of the largest coefficient real
// positive, ascending energies written to e[first ..].
void rel4_diagFnn(const char* F, const char* C, const char* e, int N, int first, int count);
// A(a, i) = 1 / (e[O + a] - e[i] + s), s = max(0, shift - smallest gap).
void rel4_Avo(const char* A, const char* e, int N, int O, double shift);
// g = C_v^H F C_o to slot 0 of the gradient record; its norm.
void rel4_Gvo(const char* G, const char* F, const char* C, double* norm, int N, int O);
// The quasi-Newton step from the gradient, preconditioner and stored
// update pairs (inverse-Hessian BFGS form); its length is bounded by x on
// entry and returned in x; m the number of stored pairs.
void rel4_itAX(const char* X, const char* G, const char* A, const char* Z, double* x, int* m, int64_t K, int it);
// Rotates occupied i and virtual O + a by X(a, i), pair after pair.
void rel4_Xvo(const char* C, const char* X, int N, int O);
// Puts the Nc spinors to freeze first, the others behind them, each group in
// its order. The core-like ones are the occupied spinors with weight above
// 0.75 on all K columns of the core record (the atoms' core spinors); Nc
// short of K keeps the Nc lowest of them by energy, Nc beyond K adds the
// first Nc - K of the others. Stops with the counts when K spinors are not
// core-like or when O <= 0.
void rel4_Cnc(const char* S, const char* core, const char* C, const char* e, int N, int K, int Nc, int O);

}  // namespace qv
