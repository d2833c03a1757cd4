// The fit parameters of group "parameter" with their ties, and the
// restraint rows of group "function".
#pragma once
#include <cstdint>
#include <cstdio>

#include "param/fit_parameters/fit_parameters.hpp"

namespace qv {

// Collective. With three nulls counts the records (*count) and the
// independent parameters (*np); then fills the table (names and scales,
// value pointers null, keys -1), the signed numbers (|num| the 1-based
// parameter, negative for a tie of opposite sign) and the np + 1 running
// pointers lists[k] .. lists[k+1] to the records of parameter k + 1, the
// caller having set lists[0] to an area of *count ints. Only the master
// reads the stream; a bad list stops with one line.
void param_inpp(FILE* in, FitParameter* table, int32_t* numbers, int32_t** lists, int* count, int* np);

// Master only. Restraint rows of group "function": row i of A holds its np
// coefficients. Counts with A and rows null. Returns the number of rows, 0
// without the group, -1 after a malformed row (its token printed "'%s'!").
int param_inpf(FILE* in, double* A, ParameterRestraint* rows, const FitParameter* table, const int32_t* numbers,
               int np, int nfp);

}  // namespace qv
