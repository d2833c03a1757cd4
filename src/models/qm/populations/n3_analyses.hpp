// Printouts of a converged QM density in its orthonormal atom-blocked basis
// (shell set 0): charges and shell populations, bond indices split by the
// angular symmetry about the bond axis, the atomic share of each orbital,
// and one s-p pair block against a direction. All run on the master, print
// on standard output and change nothing.
//
// P, S: packed symmetric N x N (lower triangle by rows), the total and spin
// density; off: n + 1 per-atom offsets of the set-0 functions (first 0),
// each atom 1, 4, 9 or 16 functions, shell l at the atom's functions l^2 ..
// (l+1)^2 - 1, within a shell m = 0, then +|m|, -|m|.
#pragma once

#include <cstdint>

namespace qv {

// One line per atom: charge (sum of the reference occupations p0 over the
// atom's functions less its population), with S the spin, then the shell
// populations (and with S the shell spins). Warns " n(i)=d?" before an atom
// whose block size is not 1, 4, 9 or 16. Returns the result of flushing
// standard output.
int qm_n3_pop(const double* P, const double* S, const double* p0, const int32_t* off, const int32_t* z, int n);

// One line per atom pair j < i whose bond index b (sum of the squares of the
// pair block of P, plus those of S when given) reaches threshold: the pair,
// b and its split into the (|m|, |m'|) products of the two atoms' functions
// in the frame whose z axis runs along the bond (packed triangle over |m| up
// to the larger highest shell: sigma (0, 0), pi (1, 1), ...). Pairs with a
// block size outside 1, 4, 9, 16 are not analysed. xyz in bohr.
void qm_n3_bond2(const double* P, const double* S, const double* xyz, const int32_t* off, const int32_t* z, int n,
                 double threshold);

// acc += the squares of the elements of B, sorted by (|m| of one function,
// |m| of the other): B holds (la+1)^2 runs of (lb+1)^2 doubles. Nothing for
// a negative la or lb.
void qm_bondmm(double* acc, const double* B, int lb, int la);

// Per atom, the weight (sum of the squared coefficients on its functions) of
// each of m orbitals of off[n] coefficients each.
void qm_n3_Cpop(const double* C, const int32_t* off, int n, int m);

// The s-p pair block D (4 x 4, first index fastest, functions s, p0, p+1,
// p-1) against the direction zdir (x, y, z): its projections on the
// direction, the singular pair of the 2 x 2 s/p-along part and the roots of
// the coupling cubic, printed. Returns s, the singular value printed as
// "s = ".
double qm_bond11(const double* D, const double* zdir);

}  // namespace qv
