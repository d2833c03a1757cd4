// Fit functions of the density-fitting task: the charge vector of one
// molecule, the canonical orientation that puts each l's multipole into the
// first contracted function, and the fixed s functions built from the l = 0
// blocks.
//
// Element rows Z: L[Z] highest l (negative: no functions), n[Z][l] primitive
// fit functions of l; C[Z][l] square n x n blocks, function j at offset j n;
// sdf[Z][l] the n multipole integrals of the primitive functions of l (for
// l = 0 their charges); C0[Z] one n[Z][0] x n[Z][0] block, function 0 the
// fixed s function.
#pragma once
#include <cstdint>

namespace qv {

// Charge vector S of one molecule over its primitive fit functions (atoms in
// order, per atom by l, radial function, component): the element's l = 0
// "sdf" values on its s functions, 0 elsewhere. Returns the length written.
int64_t mbf_Sn0(double* S, double** const* sdf, const int32_t* elements, const int32_t* L, const int32_t* const* n,
                int natoms);
// Rotates functions 0 .. k-1 of one n x n block by plane rotations so that
// function 0 carries the whole multipole m (made non-negative) and functions
// 1 .. k-1 none; m is updated to match. A pair whose multipoles both vanish
// is left as it is.
void rotCnq(double* block, double* m, int n, int k);
// For every element row with L >= 0 and every l: the multipole vector of the
// block's functions (C^T sdf) into mpole[Z][l], then rotCnq over the first
// c + o functions.
void mbf_so(double** const* C, double** const* mpole, double** const* sdf, const int32_t* const* n,
            const int32_t* const* c, const int32_t* const* o, const int32_t* L, int rows);
// C0 from the l = 0 blocks of C: function 0 scaled to carry qo electrons, the
// others made charge-free; qo < 1 gives a zero block. Stops naming the
// element when its function 0 carries no charge.
void mbf_c0q(double* const* C0, double** const* C, double** const* sdf, const int32_t* qo, const int32_t* const* n,
             const int32_t* L, int rows);
// As mbf_c0q; with align != 0 the l = 0 block (orthonormal in the metric
// S[Z][0] / W[Z], S packed, W absent: 1) is first turned so that its function
// 0 is the current C0 function 0 normalised in that metric and the others are
// orthogonal to it.
void mdf_c0orth(double* const* C0, double** const* C, double** const* S, double** const* sdf, const int32_t* qo,
                const int32_t* const* n, const int32_t* L, const double* W, int rows, int align);

}  // namespace qv
