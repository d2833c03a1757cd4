// Closed-shell pair energies of two doubles records (vvoo, sliced over j).
#pragma once

namespace qv {

// E_ij = sum_ab X_abij (2 Y_abij - Y_baij), No x No (i fastest) into record E
// (master), which prints their sum and the matrix. Collective.
void rsd_Eoo(const char* X, const char* Y, const char* E, int No, int Nv);

}  // namespace qv
