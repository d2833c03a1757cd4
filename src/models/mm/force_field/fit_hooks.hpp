// The MM force field in the parametrisation: selectors binding fit
// parameters to doubles of the "mmdata" block, the properties of one
// molecule with their central differences over groups of parameters, and
// the (empty) plot hook.
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds params[0..count-1] by their names "block[key]column": a block of the
// table (ea ... ez), its key items joined by ':' (type names in the even
// places, multiplicities in the odd ones, 2 arity - 1 items) and one of its
// real columns; keys 2k and 2k+1 receive the atomic number of the type at
// place 2k. Returns count when all were bound, else -1 - i for the first
// name i that binds nothing (those before it bound); 0 for count <= 0.
int mm_ppar(FitParameter* params, MmData* b, int count);

// The properties of one molecule with mm_energy_1p and, when dE is given,
// their central differences over groups groups[0..G-1] (group g holds
// parameters lists[g] .. lists[g+1], each moved by +x when its sign is
// positive, -x otherwise, and put back exactly). Element j of an output for
// group i at i + G j. block10: dipole, polarisability (packed), the
// dispersion-scale derivative. The potentials are not formed by the serial
// energy and stay as the caller cleared them; mode >= 2 reserves the packed
// P x P block after them. unused and the points, weights and references
// are taken for the shape of the family's call.
void mm_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10, double* potential,
                double x, double* charges, double* pairs, double* dE, double* dG, double* dDX, double* dH, double* dB,
                double* dP, double* dQ, double* dPair, const MoleculeBlock* mol, MmData* b,
                const FitParameter* params, const int32_t* signs, const int32_t* const* lists, const int32_t* groups,
                const double* points, const double* weights, const double* reference, int P, int mode, int unused,
                int G, int print);

// The plot hook of the MM family: nothing to plot.
void mm_plot(const MmData* b, const MoleculeBlock* const* molecules, int count);

}  // namespace qv
