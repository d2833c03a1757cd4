// Projected orbital spaces: virtual orbitals split by a projection basis
// into an inner and an outer set, each canonical on its own (projCnv);
// projected atomic orbitals with their overlap and Fock matrices (projCno,
// the routine of the local MP2, declared in scf/local/local_domains.hpp);
// orbitals of a block ordered by their population on the first M basis
// functions (S_select). Coefficient records: one column of N per orbital;
// packed: (i, j), j <= i, at i(i+1)/2 + j. Collective; the master reads,
// writes and prints.
#pragma once

#include "scf/local/local_domains.hpp"

namespace qv {

// out <- the nocc occupied columns of C, then the virtual orbitals of the
// Fock matrix F (packed) made block-diagonal between the projection of the f
// functions of the basis with overlaps Sfp (N x f) and Spp (packed f x f)
// and its complement: first the inner ones, each set by ascending energy.
// Projection directions whose overlap eigenvalue is below kProjectionDropped
// are dropped (with a line saying how many). Returns the number of inner
// orbitals, f - nocc less the dropped directions (every process).
int projCnv(const char* out, const char* C, const char* F, const char* Sfp, const char* Spp, int nocc, int N, int f);
// The same split by the AO projector Sfp Spp^-1 Sfp^T: the virtuals rotated
// to its eigenvectors, the inner-outer block of their Fock matrix zeroed and
// the eigenvectors ordered by their largest component; prints "ev:" and
// "Cnv:".
void projCnv_unstable(const char* out, const char* C, const char* F, const char* Sfp, const char* Spp, int nocc, int N,
                      int f);
// Columns first .. first+K-1 of C reordered by decreasing population on the
// first M basis functions; prints N, M and the populations.
void S_select(const char* S, const char* C, int N, int M, int first, int K);

// Smallest overlap eigenvalue whose direction projCnv keeps.
inline constexpr double kProjectionDropped = 1e-8;

}  // namespace qv
