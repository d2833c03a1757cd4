// The DM model in the parametrisation: parameter selectors and the
// per-molecule properties with their central differences over groups of
// parameters.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds params[0..count-1] by their selectors ("aw:%d", "ea:%4[^:]:%d", ...)
// to doubles of the block, with the atomic numbers as keys. Returns count
// when every selector resolved, else -1 - i for the first selector i that
// did not (those before it bound); 0 for count <= 0. The block must not move
// afterwards.
int dm_ppar(FitParameter* params, DmData* b, int count);

// The properties of one molecule and, when dE is given, their central
// differences over the selected groups (one column per group, row-major,
// element (j, i) at j count + i). Sizes: V = 3n(3n+1)/2, Lm = sum (rank+1)^2,
// Mm = Lm(Lm+1)/2, R = G (I != 0) or 2G. block10: dipole, packed field-field
// block, a zero. Group g holds the parameters lists[g] .. lists[g+1]; each
// moves by +-h max(1, max |p|) as its sign word is positive or not. The block
// is restored after each group.
void dm_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10, double* potential,
                double h, double* charges, double* multipoles, double* response, double* pairs, double* density,
                double* dE, double* dG, double* dDX, double* dH, double* dB, double* dP, double* dQ, double* dM,
                double* dR, double* dPair, double* dD, const int32_t* ranks, int32_t* status, const MoleculeBlock* mol,
                const double* points, DmData* b, const FitParameter* params, const int32_t* signs,
                const int32_t* const* lists, const int32_t* groups, const void* unused, int count, int G, int flags,
                int I, int J, int print);

}  // namespace qv
