// Hermite arrays of one-centre lists: a real solid-harmonic Gaussian
// S_ls(r - C) exp(-a |r - C|^2) equals (2a)^(-l) sum_i T_l(s, i) L_i with
// L_tuv = (d/dCx)^t (d/dCy)^u (d/dCz)^v exp(-a |r - C|^2), so its Hermite
// vector is non-zero only at degree l.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// Lists of setdbL (every l) and setdL (one l): block s (2l + 1 of h3(l))
// holds (2a)^(-l) T_l(s, .) at degree l.
void prodbL(PrimitivePair* const* table, const int32_t* counts, const AtomicBasisBlock* block, const double* centre);
void prodL(PrimitivePair* list, int count, const AtomicBasisBlock* block, const double* centre, int l);
// Lists of setdbk (per shell, extra degree 0): the same times the primitive's
// coefficient in the shell.
void prodbk(PrimitivePair* const* table, const AtomicBasisBlock* block, const double* centre);
// Fit primitives of one atom, built here: one record per primitive (p = a,
// prefactor 1, degree lhigh, kind kPrefactorFitPrimitive); blocks of h3(lhigh)
// for l from the primitive's lowest to highest degree and s = 0..2l holding
// a^(-3/2) (2a)^(-l) T_l(s, .) at degree l. *list null for a block without
// primitives. Release with arena_free(*list).
void prodb(PrimitivePair** list, const double* centre, const AtomicBasisBlock* block);
// Contracted one-centre product of two shells: out ((2lA+1)(2lB+1) h3(lA+lB),
// second shell's component outer) = sum over primitive pairs of
// cA cB (pi/p)^(3/2) times the pair's Hermite array.
void prodqii(double* out, const double* expA, const double* expB, const double* coefA, const double* coefB, int nA,
             int nB, int lA, int lB);

}  // namespace qv
