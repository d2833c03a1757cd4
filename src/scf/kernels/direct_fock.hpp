// Coulomb and exchange matrices computed directly from the basis functions
// (no stored integrals): the shell quartets are recomputed on every call,
// screened with the shell-pair estimates, the densities and the cut-off, and
// shared among the processes by atom pairs. Collective; the master reads the
// densities and estimates and writes the results.
#pragma once
#include <cstdint>

namespace qv {

// closed != 0: J <- 2 J(Da), Ka <- -K(Da) (Db and Kb not used); closed = 0:
// J <- J(Da + Db), Ka <- -K(Da), Kb <- -K(Db). Q names the shell-pair
// estimates, tau the cut-off. blocks and values (Nproc + 1 entries,
// overwritten) return the quartets and integral values each process
// computed, the total in the last entry. A zero density gives zero matrices
// and no integral.
void FJKnn(const char* molecule, const char* basis, const char* Da, const char* Db, const char* J, const char* Ka,
           double tau, const char* Kb, const char* Q, int64_t* blocks, int64_t* values, int closed);

}  // namespace qv
