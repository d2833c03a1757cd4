// The four-component Kohn-Sham iterations with spin-orbit coupling after the
// scalar four-component SCF (records: records.hpp). Collective.
#pragma once

namespace qv {

// 24 cycles of occD4nn, VDF4so, DIIS on the five potential blocks and
// diagF4nn from the potential fit "fa", "invA", "Grid" and "grid_W" the
// scalar SCF left; no energy, the spinors stay in "test.C", "test.e".
void DF4diag();
// The DIIS error vector of the current spinors (the antisymmetric blocks
// C_I X_J^T - X_I C_J^T of the occupied spinors C and the Fock operator
// applied to them, orthonormalised) into slot of the error record; prints
// "r(diis)=". c needed on the master.
void diisF4nn(const char* G, const char* V, const char* T, const char* S, const char* C, int n, double c, int nocc,
              int slot);

}  // namespace qv
