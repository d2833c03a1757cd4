// Population and bond-index print of an AM SCF (orthonormal basis).
#pragma once

namespace qv {

// Pa, Pb packed over the functions; the functions of atom A are offs[A] ..
// offs[A+1] - 1, one shell per l in order. Prints " pop:" with the shell
// populations per atom and " bond:" with the packed bond matrix.
void am_bond(const double* Pa, const double* Pb, const int* offs, int natom);

}  // namespace qv
