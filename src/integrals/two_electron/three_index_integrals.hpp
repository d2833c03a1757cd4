// Three-index Coulomb integrals (f|mu nu) of fit functions f and orbital
// pairs, written as each process's records (fit_integral_records.hpp), and
// the block movers and index helpers of that layout. Dense pair buffers
// are [mu on A][nu on B][f] with f fastest over all fit functions; kernel
// blocks are those of add_VLLL: [shell B][shell A][shell K][mb][ma][mk].
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;
struct BasisBlock;

// Writes this process's index and value records for the atoms owner gives
// it (partners and owner from vrrmap1nn, identical everywhere).
// integrals: on entry the planned function pairs of each process (sizes
// the value record); blocks: planned shell pairs. On return entry p (on
// the master) holds the doubles and blocks process p stored, the last
// entry the total. four 1: the scalar four-component values, the
// large-component integrals plus one quarter of the small-component
// gradient products (other codes than 0, 1 refused). Collective; returns the reading
// of timer "Coulomb-type Integrals".
double VfffI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
             const int32_t* owner, const int32_t* partners, double tau, int64_t* integrals, int64_t* blocks, int four);
// The same records, with buffers for one degree block of an owned atom
// (rows of its shells of one degree) instead of the whole atom.
double VfffI_L1(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
                const int32_t* owner, const int32_t* partners, double tau, int64_t* integrals, int64_t* blocks,
                int four);

// The orbital record of this process (fit_integral_records.hpp) for the b
// orbitals from a of the coefficient record (rows of n, read on the
// master): (f | mu i) = sum over the listed nu of (f | mu nu) C(nu, i),
// integral-direct by degree blocks. Returns "Coulomb-type Integrals".
double VffoI(const char* record, const char* coefficients, const BasisBlock* basis, const BasisBlock* fit,
             const int32_t* owner, const int32_t* partners, double tau, int a, int b, int four);
// X(i, nu) = sum over mu, f of P(f, mu, i) (f | mu nu), P an orbital record
// of VffoI's layout and inputs, summed over the processes: rows a .. a + b
// - 1 of the matrix record written on the master. Collective.
double VfffDffo(const char* intermediates, const char* matrix, const BasisBlock* basis, const BasisBlock* fit,
                const int32_t* owner, const int32_t* partners, double tau, int a, int b, int four);

// The atom-triple block [mu on A][nu on B][f on K] (cleared, then filled)
// for fit atom K: fit lists per degree of K (setdbL/prodbL), pair lists of
// (A, B) in the slots of setdbbLL(first A, second B); shell triples whose
// largest value is not above theta stay zero. RA, RB: the centres of A and
// B (bohr) the pair lists were built with.
void add_Vfff(double* out, const AtomicBasisBlock* K, const AtomicBasisBlock* B, const AtomicBasisBlock* A,
              PrimitivePair* const* fits, PrimitivePair* const* pairs, double theta, const int32_t* fit_counts,
              const int32_t* pair_counts, const double* RA, const double* RB);
// The same with the scalar four-component values (large-component
// integrals plus one quarter of the small-component gradient products):
// pair lists from setdbbLL modes (2, 2) and prod4bbLL.
void add_V4fff(double* out, const AtomicBasisBlock* K, const AtomicBasisBlock* B, const AtomicBasisBlock* A,
               PrimitivePair* const* fits, PrimitivePair* const* pairs, double theta, const int32_t* fit_counts,
               const int32_t* pair_counts, const double* RA, const double* RB);

// Kernel block (degrees with nk, nb, na components, sK, sB, sA shells) into
// dense [A rows][B cols][K cols] of nA x nB x nK at the degree offsets; a
// shell triple is copied only when its largest |value| exceeds theta.
void mov_VLLL(double* dense, const double* kernel, int nK, int nB, int nA, int k_offset, double theta, int b_offset,
              int a_offset, int nk, int nb, int na, int sK, int sB, int sA);
// The reverse: dense to kernel order, every triple.
void mov_DLLL(const double* dense, double* kernel, int nK, int nB, int nA, int k_offset, int b_offset, int a_offset,
              int nk, int nb, int na, int sK, int sB, int sA);

// One shell triple ([mb][ma][mk]) into dense at rows a_first.., columns
// b_first.. and fit columns k_first..; mov_dijk the reverse. No test.
void mov_vijk(double* dense, const double* triple, int nK, int nB, int k_first, int b_first, int a_first, int nk,
              int nb, int na);
void mov_dijk(const double* dense, double* triple, int nK, int nB, int k_first, int b_first, int a_first, int nk,
              int nb, int na);

// Flags (set, never cleared) the fit shells and B's orbital shells with a
// value above tau in rows mu = 0 .. n_S - 1 of B's pair buffer (rows of nB
// nfit, nfit = fit_first[nfs]). b_first: B's first-function entries of
// the orbital table (b_shells + 1), b_flags: B's slots of the flags.
void ind_vkij(const double* rows, int32_t* fit_flags, int32_t* b_flags, const int32_t* fit_first,
              const int32_t* b_first, int nfs, double tau, int b_shells, int n_S);
// Copies B's flagged values into the gather block of the shell
// (n_S x N_o x N_f, ranks over all flagged shells of either kind).
void vkij_ind(double* gather, const double* rows, const int32_t* fit_flags, const int32_t* orbital_flags,
              const int32_t* fit_first, const int32_t* orbital_first, int nfs, int b_first_shell, int b_shells, int ns,
              int n_S);
// The reverse of vkij_ind from a stored block with its lists (k_f fit
// shells, k_o orbital shells): B's part (shells b_first_shell .. b_end - 1)
// into the rows of B's pair buffer.
void dkij_ind(const double* stored, double* rows, const int32_t* fit_list, const int32_t* orbital_list,
              const int32_t* fit_first, const int32_t* orbital_first, int nfit, int k_f, int b_first_shell, int b_end,
              int k_o, int n_S);

}  // namespace qv
