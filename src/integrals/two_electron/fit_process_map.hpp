// Division of the fit-integral work over the processes by atoms.
#pragma once
#include <cstdint>

namespace qv {

// partners (natom x natom, row-major): row a the atoms with a shell pair
// estimate >= tau against a (NaN counts), ascending, then -1 when shorter
// than natom, then 0. owner: the process of each atom, -1 without partner.
// shell_pairs, function_pairs: Nproc (+ 1) entries, the significant shell
// and function pairs given to each process (the last entry untouched).
// estimates (packed, s >= t at s(s+1)/2 + t) read on the master only;
// every output identical everywhere. Collective.
void vrrmap1nn(const double* estimates, const int32_t* shell_functions, const int32_t* atom_shells, int32_t* partners,
               int32_t* owner, int64_t* shell_pairs, double tau, int64_t* function_pairs, int nsh, int natom);

// The same owner table and process totals without the partner table, from
// estimates (packed) already present on every process; for the magnetic
// three-index integrals. Collective.
void NVbb(const double* estimates, const int32_t* shell_functions, const int32_t* atom_shells, int32_t* owner,
          int64_t* shell_pairs, int64_t* function_pairs, double tau, int nsh, int natom);

}  // namespace qv
