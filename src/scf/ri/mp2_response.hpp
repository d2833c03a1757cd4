// The orbital-basis terms of the relaxed MP2 density: the Lagrangian from
// the orbital-gradient matrix Y and the occupation changes, the Fock-type
// response terms, the response (Z-vector) trial densities, and the assembly
// and transformation of the densities to the basis functions.
//
// Layouts (master): coefficients C and Y, N x N orbital-major ((nu, p) at
// p N + nu); orbital energies and occupation changes, N values; orbital-basis
// and AO matrices, packed lower triangles; "no" forms, N x O orbital-major;
// occupied-virtual vectors, nv x O with (a, i) at a + nv i from an offset
// given in doubles. O = nc + no occupied orbitals, nv = N - O. Every process
// calls the kernels that multiply matrices (the product is collective);
// riXevo and riDWXvo run on the master alone.
#pragma once
#include <cstdint>

namespace qv {

// With Yt = alpha Y^T C (Yt(p, q) = alpha sum_nu Y(nu, p) C(nu, q)):
// orbital-basis D (occupied and virtual squares, active-core block), W, and
// the right-hand side Z at the offset. Pairs with |e_j - e_i| <= delta get no
// density element. alpha: 0.5 closed shell, 1 per spin otherwise, applied
// once: D(p, p) = alpha p_p. Z(a, i) = (Yt(a, i) - Yt(i, a)) / 2 is minus half
// the orbital gradient of E2 for the rotation of i into a (core: Yt(a, c) / 2).
void riDWYnn(const char* density, const char* W, const char* Z, const char* Y, const char* occupation,
             const char* C, double alpha, double delta, const char* energies, int N, int nc, int no, int64_t Zoffset);
// G = G + F C_occ (in memory), Z(a, i) (+)= alpha sum_nu C(nu, a) G(nu, i).
void riF1vo(const char* Z, const char* G, const char* F, const char* C, int N, int O, double alpha, int64_t offset,
            int accumulate);
// G = G + F C_occ, W(i, j) += alpha sum_nu C(nu, i) G(nu, j) for j <= i < O.
void riW1oo(const char* W, const char* G, const char* F, const char* C, int N, int O, double alpha);
// From the vector X at the offset: Dn = [C_v X | C_o X^T] (N x N) and the AO
// density P = C_v X C_o^T + C_o X^T C_v^T.
void riD1vo(const char* X, const char* Dn, const char* P, const char* C, int N, int O, int64_t offset);
// product(a, i) += (e_a - e_i) X(a, i) (master).
void riXevo(const char* product, const char* X, const char* energies, int O, int nv, int64_t offset);
// D gets -X in its virtual-occupied block and 1 on the occupied diagonal; W
// gains the energy-weighted terms of the updated D (master).
void riDWXvo(const char* density, const char* W, const char* X, const char* energies, int N, int O, int64_t offset);
// T = C D and the AO P = C D C^T of an orbital-basis D.
void riD1oo(const char* density, const char* Dn, const char* P, const char* C, int N);
// P = C D C^T to the spin record, f P to (or into) the total; P0 = C_occ
// C_occ^T to the reference spin record, f P0 to (or into) the reference total.
void riDnn(const char* density, const char* spin, const char* total, const char* spin0, const char* total0,
           const char* C, double f, int N, int O, int accumulate);
// f C W C^T to (or into) the AO record.
void riWnn(const char* W, const char* out, const char* C, int N, int accumulate, double f);

}  // namespace qv
