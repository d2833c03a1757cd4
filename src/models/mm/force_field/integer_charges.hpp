// Integer charges by level filling.
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// Integer charges Z (doubles) in ["qa" nq, mq] of each atom summing to Qtot:
// the mq - nq levels of atom i at -chi_i - c eta_i (c = mq - 1 .. nq) are
// filled lowest first. Returns 0; 1 when Qtot cannot be placed (Z not
// written); 2 when a type has mq below nq.
int mm_ne(double* Z, const double* chi, const double* eta, const int32_t* atom_type, const MmData* block, int N,
          int Qtot);

}  // namespace qv
