// The monomial tables as the pair kernels address them, and the derivative
// cube of 1/r on the z axis.
//
// Lx[n] points at the (n+1)(n+2)/2 exponent triples of degree n (3 signed
// bytes each, angular_index.hpp order), n = 0..22; Ixyz is the stacked
// position table cartpos_table() (t + 23 u + 529 v, -1 above degree 22); Kx
// the HermiteCube offsets t + 41 u + 1681 v of the 2300 packed triples
// (cube_offsets()). These are views of the auxiliary tables, not copies.
#pragma once
#include <cstdint>

namespace qv {

using MonomialDegrees = const int8_t* const*;  // Lx: 23 pointers, one per degree

// Stores the address of each table whose output is not null. On the first
// call in the process with all three null it prints one line per triple of
// degrees 0..22; later calls with all three null do nothing.
void initLxyz(MonomialDegrees* lx, const int32_t** ixyz, const int32_t** kx);

// The triples of degrees 0..L as 32-bit integers, 3 per triple (nothing for L < 0).
void nlxyz(int32_t* list, int L);
// out[i] = nx + s ny + s^2 nz for the triples of degrees 0..L of list.
void klxyz(int32_t* out, const int32_t* list, int s, int L);
// out (s^3 entries) = -1, then out[nx + s ny + s^2 nz] = i for triple i of list.
void ilxyz(int32_t* out, const int32_t* list, int s, int L);

// W[t + 41 u + 1681 v] = d^(t+u+v)/dx^t dy^u dz^v of 1/|r| at (0, 0, 1) for
// t + u + v <= L (0 <= L <= 40); f (L + 1 doubles) gets (-1)^k (2k-1)!!.
// No other entry of W is written. L < 0 only sets f[0] = 1.
void Wxyz001(double* W, double* f, int L);

// out[i] = sum over j < cols of W[k1[i] + k2[j]] v[j], i < rows (0 when cols <= 0).
void mulWkk(double* out, const double* W, const double* v, const int32_t* k1, const int32_t* k2, int rows, int cols);
// dst[i n + j] = W[k1[i] + k2[j]], i < m, j < n.
void movWkk(double* dst, const double* W, const int32_t* k2, const int32_t* k1, int n, int m);

}  // namespace qv
