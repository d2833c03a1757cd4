// The MM energy task driver of the theory words MM_1 (serial) and MM
// (distributed).
#pragma once

namespace qv {

// Energy (level 0), gradient (1), Hessian (2) of the molecule of record
// "Molecule" with the parameters of record "mmdata"; mode 0 serial on the
// master with the field of record "field", mode 1 on all processes. Writes
// "Energy", "Dipole", "Gradient" (and "Hessian", "DipoleX").
void MMEnergy(int level, int mode);
// Master: stops with one line when record "field" holds a field, which the
// distributed path (theory MM) has no terms for.
void mm_refuse_field();
struct MoleculeBlock;
struct MmData;
// The check of the serial energy by central differences (step 1e-4) over
// the coordinates and the field: prints the analytic gradient with its
// difference, the extended Hessian (coordinates and field) and its
// difference, and their largest deviations.
void mm_test_E_1p(const double* field, MoleculeBlock* molecule, const MmData* block);

}  // namespace qv
