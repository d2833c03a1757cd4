// The IM model in the parametrisation: the selectors that bind fit
// parameters to doubles of the block, and the properties of one molecule
// with their central differences over groups of parameters.
#pragma once
#include <cstdint>

#include "models/mm/im/im_data.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds params[0..count-1] by their names to doubles of the block and sets
// their keys to -1. Names: "c[F]k", "d[F]k", "a[F]k", "b[F]k" for row k (from
// 1) of fragment F, "b[A:B]k" for element k (from 1, storage order) of the
// pair block of A and B. Returns count when all were bound, else -1 - i for
// the first name i that is no selector (those before it bound), so that a
// failing first name is told from an empty list; 0 for count <= 0. The block
// must not move afterwards.
int im_ppar(FitParameter* params, ImData* b, int count);

// After im_set, the energy, the dipole and C6 sum (values 0-2 and 9 of
// block10) and the potential at the P points (3 each) of the molecule (atom
// names "fragment:type#k" in its atom-type field); the other slots keep the
// caller's zeros (the model has no nuclear derivatives). When dE is given,
// row i (element k L + i of each matrix) receives the central differences
// over group groups[i], whose parameters are lists[g] .. lists[g+1]: each
// moves by +x (sign > 0) or -x, the block re-normalised before every
// evaluation and the parameters put back exactly afterwards. Matrices: dE L, dG 3n L,
// dDX 9n L, dH 3n(3n+1)/2 L, dB 10 L, dP (P, plus P(P+1)/2 for level > 1) L,
// dPair n(n-1)/2 L; dDX, dH, dPair may be null. unused and print are taken
// for the shape of the family's call.
void im_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10, double* potential,
                double x, double* pairs, double* dE, double* dG, double* dDX, double* dH, double* dB, double* dP,
                double* dPair, const MoleculeBlock* mol, ImData* b, const FitParameter* params, const int32_t* signs,
                const int32_t* const* lists, const int32_t* groups, const double* points, int P, int level, int unused,
                int L, int print);

}  // namespace qv
