// The three-index terms of the relaxed MP2 density: contractions of a
// half-transformed quantity X(m|nu k) with the stored three-index integrals
// (m|nu mu) into orbital x basis matrices, the metric applied to a
// half-transformed record, its copy, and the Coulomb part of the fitted
// gradient densities.
//
// Records (per process): the index and value records of the stored
// integrals and the half-transformed records, at the positions of
// integrals/two_electron/fit_integral_records.hpp (per owned shell and
// function nu, a t x u value matrix (mu, m) at mu u + m, or an no x u matrix
// (k, m) at k u + m over the listed fit functions). Master: the inverse
// metric (packed M x M, offset 0), packed AO densities, "PMM" (packed M x M),
// Y and the "no" forms (orbital-major, N per orbital).
#pragma once

namespace qv {

// Rows j .. j+no-1 of Y (master) gain sum_{nu,m} X(m|nu k) (m|nu mu) at
// (mu, j + k).
void riYmon(const char* X, const char* index, const char* values, const char* Y, int j, int no);
// Rows j .. j+no-1 of out (master) become -sum_{nu,m,m'} V^-1(m, m')
// X(m'|nu k) (m|nu mu): the exchange-type contraction.
void riYKmon(const char* out, const char* index, const char* values, const char* X, const char* metric, int j,
             int no);
// Every no x u matrix of the record replaced by V^-1 X over its listed fit
// functions (the third argument is not used).
void riVmmPmon(const char* record, const char* metric, const char* unused, int no);
// A copy of a half-transformed record of no orbitals.
void ricopymon(const char* copy, const char* source, int no);
// Coulomb gradient density of densities A, B (packed, master), B' = 2B - A:
// d_A = V^-1 (m|A), d_B = V^-1 (m|B'); PMM (+)= -1/2 sym(d_A d_B^T); the
// output value record gets 1/2 (d_B(m) A(nu, mu) + d_A(m) B'(nu, mu)) in the
// layout of the value record (it may be the input record).
void riPJmnn(const char* A, const char* B, const char* index, const char* out, const char* in, const char* PMM,
             const char* metric, int accumulate);

// Exchange gradient density of densities A, B (D' = 2B - A): for every
// orbital k, W_k = V^-1 X_k and Z_k(m, nu) = -sum_mu W_k(m, mu) D'(mu, nu)
// into the output half-transformed record (added with the accumulate flag,
// which then expects the record), PMM += 1/2 sum_k W_k D' W_k^T. The
// orbitals go in batches sized from the free memory, the same on every
// process.
void riPKmon(const char* A, const char* B, const char* out, const char* in, const char* PMM, const char* metric,
             int no, int accumulate);

}  // namespace qv
