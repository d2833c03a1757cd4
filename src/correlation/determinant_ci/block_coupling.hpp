// The two engines under the sigma and density kernels: the Hamiltonian and
// the density contributions between one source (ket) block and one target
// (bra) block, over the strings of each spin and their replacements.
#pragma once
#include <cstdint>

namespace qv::ci {

// While one lives, the kernels keep the string and replacement lists of each
// block pair they meet and reuse them, so a CI run builds them once rather
// than once per product; with none open each kernel builds its own. Every
// process holds its own copy. Scopes nest; the lists go with the outermost.
class StringListScope {
 public:
  StringListScope();
  ~StringListScope();
  StringListScope(const StringListScope&) = delete;
  StringListScope& operator=(const StringListScope&) = delete;
};

// h from a reference Fock matrix (spin 0 alpha, 1 beta) and V; local.
void one_electron_from_fock(double* h, const double* F, const double* V, int Na, int Nb, int n, int spin);

// target(I) += <I|H - shift|J> source(J) for I in block (ta, tb), J in block
// (sa, sb); the shift enters the diagonal of a block with itself. Work is the
// share of this process (source hole patterns u with u mod Nproc = Iproc);
// local, no messages. h may be null where the pair needs no one-electron term.
void hamiltonian_coupling(double* target, const double* source, const double* h, const double* V, double shift, int Na,
                          int Nb, int n, int sa, int sb, int ta, int tb);

// Summed densities (plain expectation values, not yet relative to the
// reference) of the couplings between ket block (sa, sb) and bra block
// (ta, tb): each coupling <I|op|J> enters with factor bra[I] ket[J] (vector
// form, bra given) or M[J U + I] (matrix form: ket holds M, U = size of the
// bra block), I and J positions inside the two blocks. Overlap terms, for a
// block with itself, are returned in *overlap. This process's share; local.
void density_coupling(double* Da, double* Db, double* P, double* overlap, const double* bra, const double* ket,
                      double factor, int Na, int Nb, int n, int sa, int sb, int ta, int tb);

// The frame of a kernel: broadcast the master's blocks and integrals, run the
// engine on this process's share, sum the target onto the master.
// F is the alpha (spin 0) or beta (spin 1) Fock matrix of the reference (read
// on the master), spin -1 for a pair without one-electron terms; for a block with itself the
// reference energy is taken off the diagonal.
void sigma_frame(double* target, const double* source, const double* F, int spin, const double* V, int Na, int Nb,
                 int n, int sa, int sb, int ta, int tb);

}  // namespace qv::ci
