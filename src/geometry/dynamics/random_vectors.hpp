// Gaussian random vectors of the sampling tasks, from the program's one
// uniform generator frand48 (seeding is the caller's): g = erfinv(2u - 1),
// mean 0 and variance 1/2, no factor sqrt 2.
#pragma once
#include <cstdint>

namespace qv {

// values[0 .. n-1] = n independent Gaussian numbers, in index order.
void erand(double* values, int n);
// A random vector that changes smoothly with time: Gaussian node vectors at
// unit time spacing in a ring of 2m blocks of n doubles, summed with the
// weights exp(-2 (f - i)^2) of their time distance. out null: initialise
// (phase 1, index 0, ring cleared). Otherwise advance by step node spacings,
// drawing a fresh node for each integer passed, and write the vector.
// Returns the last weight summed.
double enrand(double* out, double* ring, double* phase, int32_t* index, int n, int m, double step);
// Listing of steps smoothed vectors of length n on a ring of m = 5 (print only).
void enrand_test(int n, int steps, double step);

}  // namespace qv
