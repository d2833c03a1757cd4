// Molecular coefficient matrices assembled from the atomic functions that
// the atomic calculations leave in every atom's block of "Basis": per atom
// the functions are cut at b0 = 0, b1 = core, b2 = count - (L+1)^2 (the
// valence shell is the last (L+1)^2 of the minimal set), b3 = count, b4 =
// its number of functions; a range (from, to) takes functions b_from ..
// b_to - 1 of every atom. Orbitals hold N coefficients each, zero outside
// their atom.
#pragma once

namespace qv {

struct AtomicBasisBlock;
struct BasisBlock;

// The five boundaries b0 .. b4 of an atom's functions.
void function_ranges(const AtomicBasisBlock* atom, int b[5]);

// Master: the functions of range (from, to) of every atom, in atom order,
// as orbitals 0, 1, ... of C; their energies into e when given. The
// valence shell (2, 3) comes ordered s, p, d, ... (el_move).
void guess_Cnf(double* C, double* e, const BasisBlock* basis, int from, int to);
// The four-component twin: 2 nf spinor functions per atom, boundaries 2 core,
// 2 count, 2 nf; complex matrix of 2N rows (ranges (0, 1) and (3, 4)).
void guess_C4nf(double* C, double* e, const BasisBlock* basis, int from, int to);
// The (L+1)^2 valence functions U (n coefficients each, energies u) into V,
// w by angular momentum: runs of equal energies (steps of at most 1e-12
// relative, the atomic components' offsets) of length 2l + 1
// are the shell of l; a run of even length or a missing l stops the run,
// naming the atom (from 1) when atom > 0.
void el_move(double* V, double* w, const double* U, const double* u, int n, int L, int atom = 0);
// Collective: the master writes the core functions of all atoms (range
// (0, 1)) as an N x K matrix to the output record.
void basCnc(const char* molecule, const char* basis, const char* output);
// Four-component core functions: stops with a line until the
// four-component atomic sets exist.
void basC4nc(const char* output);
// Collective: Mc = functions of range (0, 2), Mv = of range (2, 3); the
// master writes the N x N matrix of range (0, 2) from orbital 0, the
// valence shells from orbital Mc, range (3, 4) from orbital Mc + Mv.
void basCnf(const char* molecule, const char* basis, const char* output, int* Mc, int* Mv);
// Collective: orbitals e .. e + f - 1 of record C are orthonormalised in the
// metric of the packed overlap record S, against the first e (taken to be
// orthonormal) and symmetrically among themselves; the rest stay.
void orthCnf(const char* C, const char* S, int n, int e, int f);

}  // namespace qv
