// Exponentials and logarithms eight arguments at a time, for the trial points
// of the grid construction, where the partition need not match the weight
// builders' to the last bit.
#pragma once

namespace qv {

// y[j] = exp(x[j]) for j < 8 groups, within two units in the last place for
// -708 <= x <= 709; below 2^-1022 the result loses precision (0 below
// -745.2), above 709.79 it is +infinity. Finite arguments only.
void lane_exp(double* y, const double* x, int groups);
// y[j] = log(x[j]) for j < 8 groups, within two units in the last place, for
// positive normal x only.
void lane_log(double* y, const double* x, int groups);

}  // namespace qv
