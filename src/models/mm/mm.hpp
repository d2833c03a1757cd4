// MM0, IM and MM force-field models: the entry points.
#pragma once

namespace qv {

// Theory MM0 (mode 0, on the master through the property request) and
// MM0_N2 (mode 2, on every process): level 0 energy, 1 gradient, 2 Hessian,
// negative the finite-difference test; writes the result records.
void MM0Energy(int level, int mode);
// Task MM0DIMER: reads the molecule and shares "mm0data" with every process.
void MMDimer();

}  // namespace qv
