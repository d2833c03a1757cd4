// Magnetic-field derivatives of the three-index integrals, for London
// orbitals: per process, in the index layout of fit_integral_records.hpp,
// three values per integral.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

// Writes this process's index record and value record: per owned shell,
// per function c of the shell, three arrays (field x, y, z) of N_o N_f
// doubles, d(f | c nu)/dB with c on the first centre of the pair kernel,
// f fastest, ranks over the listed functions as in the plain records.
// Plans with the shell-pair estimates of QbbNN (written to the estimates
// record on the master when it is named) and NVbb. blocks and integrals
// (Nproc + 1 entries): on return, on the master, each process's listed
// shell blocks and 3 N_o N_f per owned shell, the last entry the total.
// Collective; returns the reading of timer "Coulomb-type Integrals".
double VabbhI(const char* value_record, const char* index_record, const char* estimates_record,
              const BasisBlock* basis, const BasisBlock* fit, int64_t* integrals, double tau, int64_t* blocks);

}  // namespace qv
