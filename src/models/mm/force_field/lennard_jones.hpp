// The reduced Lennard-Jones cluster of theory "6-12": e(R) = R^-12 - 2 R^-6
// per pair (minimum -1 at R = 1, lengths in the molecule's bohr), no
// parameters.
#pragma once

namespace qv {

// Energy and gradient of the molecule of the record, over all processes in
// blocks of eight atoms; the master writes both records.
void En612(const char* energy, const char* gradient, const char* molecule, int level);
// All pairs inside one block of n atoms.
void en612ii(double* E, double* g, const double* r, int n);
// All pairs between block A and block B.
void en612ij(double* E, double* gA, double* gB, const double* rA, const double* rB, int nA, int nB);

}  // namespace qv
