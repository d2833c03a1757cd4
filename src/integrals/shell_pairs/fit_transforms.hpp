// Fit functions of one atom as one-centre Hermite lists, and back.
//
// Primitive list (count records, primitive order): p = exponent a,
// prefactor 1, centre = the atom, L = the primitive's highest l, prim_a = its
// index; nvec blocks of h3(L) doubles (density and potential the same
// array). Block v holds, at each degree l, the Cartesian weights of
// sum over shells s of l and their functions m of C_ts a^(-3/2) (2a)^(-l)
// coef_v(s, m) S_lm: the Hermite coefficients of vector v's fitted density
// carried by the primitive, scaled by a^(-3/2) (the prefactor 1 carries no
// factor). Cumulative list (far field): record t stands for primitives
// t .. count-1, L their largest degree, p the exponent of t, blocks the sum
// of their blocks (each added into the first h3 of its own degree).
// One arena block holds count + 1 records of each list, a second all arrays;
// arena_free(*list1) releases both. Highest l 9.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// Builds both lists (list2 may be null: the cumulative list is then built
// but not handed out); coef null: all arrays zero; else nvec vectors of the
// atom's nf fit coefficients, one after another.
void kDb(PrimitivePair** list1, PrimitivePair** list2, int32_t* count, const double* R,
         const AtomicBasisBlock* basis, const double* coef, int nvec);
// out (nvec vectors of nf values) = the adjoint of kDb applied to the
// potentials of the lists (list2 null: the primitive list alone). The lists
// are only read.
void kVb(const PrimitivePair* list1, const PrimitivePair* list2, const AtomicBasisBlock* basis, double* out,
         int nvec);

}  // namespace qv
