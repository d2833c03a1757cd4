// Reference charges against bonded environments (task NQ), and the charges
// as type labels for the atom-type statistics.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/training_molecule.hpp"

namespace qv {

// Charges within this of each other are one value.
constexpr double kChargeTol = 9.5367431640625e-7;  // 2^-20

// The charge text of x ("+1", "0", "-3/2", else %*.*lf at width w-1 with
// w-5 decimals) into label (w bytes) when it is empty. A text that does not
// fit stops, naming the value.
void abt_snq(char* label, int w, double x);
// Sorts n values into order (ascending) and cuts the run where neighbours
// differ by tol or more: bounds[0] = 0 ... bounds[G] = n, each group's
// indices ascending. Returns G (1 for n <= 1).
int mol_nq_po(const double* values, int32_t* order, int32_t* bounds, int n, double tol);
// The statistics of the M molecules' reference charges against their
// bonded environments (radii of group "rb" of the input). Master only.
void mol_nq(const MoleculeBlock* const* molecules, const TrainingMolecule* records, const char* const* names, int M);
// With records, each empty type label takes its atom's reference charge;
// without, every label is cleared. Master only.
void mol_nqs(MoleculeBlock* const* molecules, const TrainingMolecule* records, const char* const* names, int M);

}  // namespace qv
