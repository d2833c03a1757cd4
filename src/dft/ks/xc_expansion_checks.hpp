// Checks of the Taylor expansion of the exchange-correlation energy about a
// free-atom reference density, whole and in atomic fragments: over the fit
// coefficients of the fitted density (print key "D2EXC") and over the
// density matrices of the orbital basis (print key "D2EXCNN"). Collective;
// the master reads the records and prints.
#pragma once

#include <vector>

namespace qv {

void print_d2Exc(const char* molecule, const char* fitbasis, const char* grid, const char* weights,
                 const char* atomic, const char* alpha, const char* beta, const char* functional);
void print_d2ExcNN(const char* molecule, const char* basis, const char* grid, const char* weights,
                   const char* alpha, const char* beta, const char* functional);
// Both checks, as the print keys ask (the hook of the post-SCF analysis).
void xc_expansion_checks(const char* print_keys, int closed);

// The m-atom fragments of J atoms in their print order (ascending rank),
// m atoms each, ascending within a fragment.
std::vector<int> atom_fragments(int J, int m);
// Rank of an ascending fragment: sum over k of C(atoms[k], k + 1).
int fragment_rank(const int* atoms, int m);
// Many-body increment of a fragment of m atoms with the full value v: v minus
// the increments inc[s - 1] of its proper sub-fragments of s atoms (indexed
// by rank, stride nterm, term k).
double fragment_increment(double v, const int* atoms, int m, const std::vector<double>* inc, int nterm, int k);

}  // namespace qv
