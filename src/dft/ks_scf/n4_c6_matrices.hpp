// Record traffic shared by the DFT_N4 C6 builders: the total density they
// integrate and the master's add of their matrices into the result records.
// closed = 1: the total density is twice the alpha density and only the alpha
// records are used.
#pragma once

#include <cstdint>

namespace qv {

// density (np, every process) = 2 Da closed, else Da + Db; scratch (np) is
// overwritten on the master. Collective.
void c6_total_density(double* density, double* scratch, const char* Da, const char* Db, int64_t np, int closed);
// Master: matrix k of Fa (and of Fb when open), at double k np, += matrix k of
// result, for k < count; buffer (np) is overwritten.
void c6_add_matrices(const char* Fa, const char* Fb, const double* result, int64_t count, int64_t np, int closed,
                     double* buffer);

}  // namespace qv
