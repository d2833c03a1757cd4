// The Coulomb distance between two density matrices of one molecule and
// basis (task COMPARE).
#pragma once

namespace qv {

// Collective: with dA = Da0 - Da1 and dB = Db0 - Db1 (packed records) the
// master prints 1/2 (dA|dA), 1/2 (dB|dB) and 1/2 (dA|dB) in hartree; out (or
// null) receives the first two.
void Dnn_compare(const char* molecule, const char* basis, const char* Da0, const char* Db0, const char* Da1,
                 const char* Db1, double* out);
// Task VXC: nothing to do.
void vxc_param();

}  // namespace qv
