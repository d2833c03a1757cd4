// The BM model in the parametrisation: the selector binder and the
// per-molecule properties with their central differences over the fit
// columns.
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Binds params[0..count-1] by their selectors; only "ea:e:Z" (the reference
// energy ea[0] of element Z) binds, with keys (Z, Z, -1 x 6). Returns count
// when every selector bound, else -k for the first record k that did not
// (so a failing first record gives 0). The block must not move afterwards.
int bm_ppar(FitParameter* params, BmData* b, int count);

// The properties of one molecule and, when dE is given, their central
// differences over the G fit columns (column i moves the records
// lists[groups[i]] .. lists[groups[i]+1] by +-x max(1, max |v|), each by the
// sign of its signs entry; derivative of entry r at r G + i). Optional
// outputs may be null; dipole derivatives, the ten-value block (dipole,
// polarizability block, a zero), charges and pair values of the model are
// zeros. Every evaluation leaves the block as it found it.
void bm_gpar_1p(double* energy, double* gradient, double* dipolex, double* hessian, double* block10, double* charges,
                double x, double* pairs, double* dE, double* dG, double* dDX, double* dH, double* dB, double* dQ,
                double* dPair, const MoleculeBlock* mol, BmData* b, const FitParameter* params, const int32_t* signs,
                const int32_t* const* lists, const int32_t* groups, int unused, int G, int print);

}  // namespace qv
