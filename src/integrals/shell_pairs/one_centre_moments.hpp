// Integrals over all space and first moments of the functions of one atom:
// integral of S_lm(r - A) exp(-a |r - A|^2) and of (x, y, z)_A times it,
// summed over the block's primitives with the first coefficients (bohr).
// Only s functions have an integral and only p functions a first moment;
// higher degrees give zero.
#pragma once

namespace qv {

struct AtomicBasisBlock;

// One primitive of degree l from its one-dimensional moment tables
// (X[k] = integral x^k exp(-a x^2), k up to l + 1): 4 (2l + 1) values, the
// integral, then the x, y, z moments, each over the 2l + 1 harmonics.
void Sari(double* out, const double* X, const double* Y, const double* Z, int l);
// out (4 n, cleared): integrals [0, n), then the x, y, z moments about the
// atom's own position at n, 2n, 3n.
void Sbri(double* out, const AtomicBasisBlock* A);

}  // namespace qv
