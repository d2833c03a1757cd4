// The MM energy task driver of the theory words MM_1 (serial) and MM
// (distributed).
#pragma once

namespace qv {

// Energy (level 0), gradient (1), Hessian (2) of the molecule of record
// "Molecule" with the parameters of record "mmdata"; mode 0 serial on the
// master with the field of record "field", mode 1 on all processes. Writes
// "Energy", "Dipole", "Gradient" (and "Hessian", "DipoleX").
void MMEnergy(int level, int mode);

}  // namespace qv
