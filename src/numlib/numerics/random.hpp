// The program's pseudo-random numbers and the inverse error function.
#pragma once
#include <cstdint>

namespace qv {

// Next number in [0, 1) of the 48-bit multiplicative generator; seed != 0
// first restarts the sequence from state seed. One state per process, 1 at start.
double frand48(uint32_t seed);
double erfinv1(double x);           // closed-form approximation, -1 < x < 1
double erfinv(double x);            // inverse error function, -1 < x < 1
void erfinv_test(int n, double h);  // accuracy listing at x = 1 - exp(-i h)

}  // namespace qv
