// Atom blocks of the QM model and the per-molecule counts: the offsets of
// the atom blocks of shell sets 0, 1, 2 (AtomOffsets: n + 1 int32, entry i
// the first function of atom i), electron and function counts, starting
// occupations, the core-charge dipole and the diagonal model values. Inside
// a block the shells run l = 0 .. L, each with its 2l + 1 real solid
// harmonics in the order m = 0, 1, -1, 2, -2, ...
#pragma once

#include <cstdint>

namespace qv {

// Offsets of sets 0, 1, 2, set-0 block sizes and the totals; any output may
// be null; offsets1 null with offsets0 given writes the combined 2n + 1 form
// (set 1 numbered after set 0) into offsets0. Stops on an element without
// parameters.
void qm_num(int32_t* offsets0, int32_t* offsets1, int32_t* offsets2, int32_t* sizes0, int32_t* T0, int32_t* T1,
            int32_t* T2, const int32_t* Z, const char* qmdata, int n);
int qm_num0(const int32_t* Z, const char* qmdata, int n);  // set-0 functions
int qm_Ne0(const int32_t* Z, const char* qmdata, int n);   // electrons
// Per atom: electrons of set 0 and 2 (L0 + 1)^2.
void qm_nq(int32_t* electrons, int32_t* spin_orbitals, const int32_t* Z, const char* qmdata, int n);
void qm_q0(double* charges, const int32_t* Z, const char* qmdata, int n);
// Set-0 shell sizes 2l + 1 closed by 0 (may be null); returns the shells.
int qm_numm(int32_t* sizes, const int32_t* Z, const char* qmdata, int n);
// Shell starts of the m blocks of offsets and the total (may be null);
// returns the shells.
int qm_nl(int32_t* shells, const int32_t* offsets, int m);
int qm_N10(const int32_t* a, const int32_t* b, int m);           // sum size_a size_b
int qm_nvom(const int32_t* offsets, const int32_t* occupied, int m);  // sum o (n - o)
// Sum of n_k^2 and of n_k (n_k - 1) / 2 over the blocks (either may be null).
void qm_nca(int32_t* squares, int32_t* angles, const int32_t* offsets, int m);
void qm_ca1(double* C, const int32_t* offsets, int m);     // contiguous blocks to the identity
void qm_Ca1(double** C, const int32_t* offsets, int m);    // blocks through a pointer table
void qm_CaX(double** C, double* const* X, const int32_t* offsets, int m);  // C_k := X_k C_k
void qm_ca_print(const double* C, const double* a, const int32_t* offsets, int m);
void qm_xca_print(const double* angles, const int32_t* offsets, int m);
void qm_d0(double* occupations, const int32_t* Z, const char* qmdata, int n);
// r += q_i R_i (bohr; q_i the valence electrons of atom i).
void qm_rd0(double* r, const double* R, const int32_t* Z, const char* qmdata, int n);
void qm_f0(double* values, const int32_t* Z, const char* qmdata, int n);  // "fa" then "f2a"
void qm_fs(double* values, const int32_t* Z, const char* qmdata, int n);  // "cf"

}  // namespace qv
