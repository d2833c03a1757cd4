// Integral-direct closed-shell MP2: half-transformed integrals (mu i|nu j)
// over pairs of occupied orbitals computed from the shell pairs, sorted by
// orbital pair so that every process holds the pairs of its orbitals, and
// the pair energies.
#pragma once
#include <cstdint>

namespace qv {

// W[i + no t] = sum over the functions mu of shell t of |C_mu,i|, for the no
// orbitals of C (N coefficients each, orbital i at C + N i).
void no_max(const double* C, double* W, const int32_t* starts, int ns, int no);

// The block record `out` of (mu i|nu j) of the atom pairs of this process
// (orbitals nc .. nc+no-1 of `orbitals`, screened with x by the products of
// orbital-weighted shell estimates of `estimates`); blocks and values
// (Nproc + 1) filled on the master, the total last. Collective.
void dirRnono(const char* molecule, const char* basis, const char* out, const char* orbitals, const char* estimates,
              int64_t* blocks, double x, int64_t* values, int nc, int no);

// Prints the n words of a buffer of pair blocks (a label word: shells a +
// 65536 b and orbitals i + 65536 j, then the values, the functions of shell a
// fastest), one " mu nu i j value" line per value with the labels in the
// order of the pair: (mu, nu, i, j) for i < j, (nu, mu, j, i) for j < i,
// the lower function first for i = j. Functions and orbitals count from 0.
void dumpnnoo(const double* words, const int32_t* starts, int64_t n);

// The pair-sorted record `out` (read by E2cNNoo) from every process's
// `in`: each process receives the blocks of the pairs (i, j) and (j, i) of
// the orbitals i it owns from all processes. `scratch` is not needed by this
// exchange and is left alone. Collective; returns.
void sortRnnoo(const char* out, const char* in, const char* scratch, int no);

// The driver: E[0] the SCF energy on entry, the MP2 energy on return
// (master); x: the screening threshold of the half-transformed blocks (the
// caller's integral cut-off: a fixed 1e-6 would leave E2 some 1e-6 hartree
// from the stored-integral value). Collective.
void EMP2oo(const char* molecule, const char* basis, const char* estimates, const char* orbitals,
            const char* energies, double* E, double x, int nc, int no, int N);

// The integral-direct route of theory LMP2, as EMP2oo over the pairs of
// the given orbitals (with the records "locCno" and "xCo" that nothing
// fills yet). Collective.
void ELMP2(const char* molecule, const char* basis, const char* estimates, const char* orbitals, const char* energies,
           double* E, double x, int nc, int no, int N);

}  // namespace qv
