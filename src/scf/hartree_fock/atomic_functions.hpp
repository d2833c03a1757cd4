// Molecular coefficient matrices assembled from the atomic functions that
// the atomic calculations leave in every atom's block of "Basis": per atom
// the functions are cut at b0 = 0, b1 = core, b2 = count - (L+1)^2 (the
// valence shell is the last (L+1)^2 of the minimal set), b3 = count, b4 =
// its number of functions; a range (from, to) takes functions b_from ..
// b_to - 1 of every atom. Orbitals hold N coefficients each, zero outside
// their atom.
#pragma once

namespace qv {

struct BasisBlock;

// Master: the functions of range (from, to) of every atom, in atom order,
// as orbitals 0, 1, ... of C; their energies into e when given. The
// valence shell (2, 3) comes ordered s, p, d, ... (el_move).
void guess_Cnf(double* C, double* e, const BasisBlock* basis, int from, int to);
// The (L+1)^2 valence functions U (n coefficients each, energies u) into V,
// w by angular momentum: runs of exactly equal energies of length 2l + 1
// are the shell of l; a run of even length or a missing l stops the run.
void el_move(double* V, double* w, const double* U, const double* u, int n, int L);
// Collective: the master writes the core functions of all atoms (range
// (0, 1)) as an N x K matrix to the output record.
void basCnc(const char* molecule, const char* basis, const char* output);

}  // namespace qv
