// Three-index Coulomb integrals (f | mu nu) of fit functions f and pairs of
// two-spinor functions of the four-component Hamiltonian (complex, real
// part first), written as each process's records in the layout of
// fit_integral_records.hpp with two changes: the orbital first-function
// table holds spinor offsets (twice the orbital ones: shell s spans spinors
// 2 f(s) .. 2 f(s + 1) - 1, 4l + 2 per shell, in add_V44LLL's order), and a
// value is 16 bytes. Per owned shell and per spinor component c of it one
// K x P block follows (K the listed fit functions, fastest; P the listed
// partner spinors, ascending). Entry (f, mu, nu) is the add_V44LLL value
// with mu's shell in the second (A) and nu's in the third (B) slot.
//
// Partner buffers are [owned spinor row][partner spinor][f] complex, f
// fastest over all fit functions; kernel blocks those of add_V44LLL:
// [shell B][shell A][shell K][spinor B][spinor A][mk] complex.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

// Writes this process's index and value records for the atoms owner gives
// it (owner and partners from vrrmap1nn, identical everywhere). Triples
// whose largest modulus is not above 0.001 tau are never computed into the
// buffers; fit and partner shells are kept when some value exceeds tau in
// modulus. integrals: on entry the planned function pairs of each process
// (the value record is reserved for 4 Nfit of them and grows as needed);
// on return entry p (on the master) holds the complex values process p
// stored, the last entry the total; blocks likewise (fit shells x partner
// shells). Collective; returns the reading of "Coulomb-type Integrals".
double V44fffI(const char* value_record, const char* index_record, const BasisBlock* basis, const BasisBlock* fit,
               const int32_t* owner, const int32_t* partners, double tau, int64_t* integrals, int64_t* blocks);

// Kernel block (nk fit, nb partner, na owned components; sK, sB, sA shells)
// into the partner buffer of nK fit columns and nB partner spinors at the
// offsets; a shell triple is copied only when its largest modulus exceeds
// theta.
void mov_V44LLL(double* buffer, const double* kernel, int nK, int nB, int k_offset, double theta, int b_offset,
                int a_offset, int nk, int nb, int na, int sK, int sB, int sA);
// One shell triple ([spinor B][spinor A][mk] complex) into the buffer at
// fit column k_first, partner spinor b_first, row a_first. No test.
void mov_v44ijk(double* buffer, const double* triple, int nK, int nB, int k_first, int b_first, int a_first, int nk,
                int nb, int na);
// Flags (set, never cleared) the fit shells and partner shells with a value
// of modulus above tau in the na rows of one owned shell of a partner's
// buffer (nB = b_first[b_shells] partner spinors, nK = fit_first[nfs]).
// b_first: the partner's spinor offsets in its buffer (b_shells + 1).
void ind_v44kij(const double* rows, int32_t* fit_flags, int32_t* b_flags, const int32_t* fit_first,
                const int32_t* b_first, int nfs, double tau, int b_shells, int na);
// Copies one partner's flagged columns into the packed block of the owned
// shell (na blocks of P x K complex, P and K ranks over every flagged shell
// of all partners). spinor_first: the doubled table of all ns shells; the
// partner holds shells b_first_shell .. b_first_shell + b_shells - 1.
void v44kij_ind(double* packed, const double* rows, const int32_t* fit_flags, const int32_t* orbital_flags,
                const int32_t* fit_first, const int32_t* spinor_first, int nfs, int b_first_shell, int b_shells, int ns,
                int na);

}  // namespace qv
