// Checks of the Taylor expansion of the exchange-correlation energy about a
// free-atom reference density, whole and in atomic fragments: over the fit
// coefficients of the fitted density (print key "D2EXC") and over the
// density matrices of the orbital basis (print key "D2EXCNN"). Collective;
// the master reads the records and prints.
#pragma once

#include <vector>

#include "dft/grids/grid_record.hpp"
#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

void print_d2Exc(const char* molecule, const char* fitbasis, const char* grid, const char* weights,
                 const char* atomic, const char* alpha, const char* beta, const char* functional);
void print_d2ExcNN(const char* molecule, const char* basis, const char* grid, const char* weights,
                   const char* alpha, const char* beta, const char* functional);
// Damped inverse power of a distance: r^-2n (1 for n <= 0) times
// f_m(x) - x f_m'(x) / (n - 1.5), x = a r^2, f_m(x) = 1 - exp(-x) sum_{k<=m}
// x^k/k!; 0 for r <= 0. n = 3, m = 4, a = 1: the damped r^-6 of dispersion.
void frmn(double* result, int n, int m, double r, double a);
// Both checks, as the print keys ask (the post-SCF analysis calls it).
void xc_expansion_checks(const char* print_keys, int closed);

// What both checks integrate with, read with broadcast: molecule, basis,
// grid, its first point set's weights and the functional descriptor.
struct XcCheckInputs {
  MoleculeBlock* mol;
  BasisBlock* b;
  GridBlock* g;
  double* W;
  FunctionalDescriptor f;
};
XcCheckInputs read_xc_check_inputs(const char* molecule, const char* basis, const char* grid, const char* weights,
                                   const char* functional);
// Releases them in reverse order; the caller's later blocks are gone first.
void free_xc_check_inputs(const XcCheckInputs& in);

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
