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
// With records, each empty type label takes its atom's reference charge;
// without, every label is cleared. Master only.
void mol_nqs(MoleculeBlock* const* molecules, const TrainingMolecule* records, const char* const* names, int M);

}  // namespace qv
