// The two-electron part of the Hartree-Fock (or CIS excited-state) nuclear
// gradient from derivative integrals computed directly. Collective; the
// master alone reads the records and reads and writes the gradient record
// (3 doubles per atom, hartree/bohr).
#pragma once
#include <cstdint>

namespace qv {

// gradient record += the Coulomb and exchange derivative term of the
// densities: Da (and Db when closed = 0), packed; with state != 0 also
// state c of DaN, DbN (packed, c P doubles in) and DaT, DbT (full N x N,
// c N N doubles in). Q names the shell-pair estimates, x is the integral
// cut-off. blocks and values (Nproc + 1 entries, overwritten) return the
// quartets and integral values each process computed, the total last.
// Names a case does not need may be null. Returns the timer reading.
double ExJKnn(const char* molecule, const char* basis, const char* gradient, const char* Da, const char* Db,
              const char* DaN, double x, const char* DbN, const char* DaT, const char* DbT, const char* Q,
              int64_t* blocks, int64_t* values, int c, int closed, int state);

}  // namespace qv
