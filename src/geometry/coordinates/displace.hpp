// Back-transformation of an internal-coordinate step to Cartesian positions.
#pragma once
#include <cstdint>

namespace qv {

// Moves positions (ncart doubles, bohr) until the K coordinates of list reach
// target in the weighted least-squares sense (weights w): Newton steps
// dx = G^-1 B^T W (q - target) with torsions wrapped, each at most 0.1 bohr in
// its largest component, at most 64 of them; ends when a step is below
// 1e-10. print != 0 prints one line per iteration; 64 steps without reaching
// that bound print one line saying so.
void displace(double* positions, const double* target, const double* w, const int32_t* list, int ncart, int K,
              int print);

}  // namespace qv
