// Back-transformation of an internal-coordinate step to Cartesian positions.
#pragma once
#include <cstdint>

namespace qv {

// Moves positions (ncart doubles, bohr) until the K coordinates of list reach
// target in the weighted least-squares sense (weights w): Newton steps
// dx = G^-1 B^T W (q - target) with torsions wrapped, each at most 0.1 bohr in
// its largest component, at most 64 of them; ends when a step is below
// 1e-10; a list with linear bends on a coordinate axis takes no rigid motion
// (CoordInv). print != 0 prints one
// line per iteration; 64 steps without reaching that bound print one line
// saying so. Returns 0 when ended, 1 after 64 steps, 2 when the residual grew
// past 4 times the first or turned non-finite: then the positions are those
// of the smallest residual seen, and one line says so.
int displace(double* positions, const double* target, const double* w, const int32_t* list, int ncart, int K,
             int print);

}  // namespace qv
