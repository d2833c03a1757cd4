// Two-index blocks of shells on one axis, built from their values (v-forms)
// and projected back onto them (u-forms).
//
// Local frame: z along the pair axis; components of degree l in the order
// m = 0, +1, -1, ..., +l, -l (integrals/auxiliary/angular_index.hpp). A block
// between degrees a (row p) and b (column q) holds (2a+1)(2b+1) doubles, (p, q)
// at p + (2a+1) q; a block between shell sets 0..La and 0..Lb holds
// (La+1)^2 (Lb+1)^2, degree l at rows l^2 .. l^2 + 2l. Every form returns its
// number of values (0 for negative degrees); the v-forms clear their block
// first, except am_vllij, which writes every entry. Degrees up to 3 on each
// shell keep every coupled degree within the coupling tables.
#pragma once

namespace qv {

// One atom, shell set La x shell set Lb: diagonal of degree l set to
// values[l], l = 0..min(La, Lb).
int am_vlli(double* out, const double* values, int La, int Lb);
// values[l] = mean of the degree-l diagonal of the square array A (side (La+1)^2).
int am_ulli(double* values, const double* A, int La, int Lb);

// Shell a on the first centre, b on the second, both on the axis: diagonal
// (0, 0) = (-1)^a values[0], (+m, +m) = (-m, -m) = (-1)^(a+m) values[m],
// m = 1..min(a, b).
int am_vmmij(double* out, const double* values, int a, int b);
int am_ummij(double* values, const double* B, int a, int b);
// As am_vmmij with the axial multipole coefficients R(a, b)[m] in place of
// the signs.
int am_vmimj(double* out, const double* values, int a, int b);
int am_umimj(double* values, const double* B, int a, int b);

// Shells a and b of one atom in a field symmetric about the axis: values[t]
// times the zonal part of C(a, b, L) for L = |a-b|, |a-b|+2, ...,
// L <= min(a+b, Lmax). Coupling tensors from the arena.
int am_vmmiij(double* out, const double* values, int a, int b, int Lmax);
int am_ummiij(double* values, const double* B, int a, int b, int Lmax);

// Containers over two shell sets: degree pairs lb = 0..Lb outside, la inside
// (0..La when all != 0, 0..lb when all == 0, the transpose then copied so that
// A is symmetric); pairs by am_vmmij/am_ummij (Lmax < 0) or
// am_vmmiij/am_ummiij(Lmax) (Lmax >= 0). idx (or null) receives each value's
// degree-pair index in visiting order. Scratch from the arena.
int am_vllij(double* A, const double* values, int La, int Lb, int Lmax, int all);
int am_ullij(double* values, const double* A, int* idx, int La, int Lb, int Lmax, int all);
// Projects A, rebuilds it and prints "L=La,Lb nu=... rmax=..." (and both
// matrices when the difference exceeds 1e-10).
void am_ullij_test(const double* A, int La, int Lb, int Lmax, int all);

}  // namespace qv
