// The core matrix of the QM_N3 SCF: one-electron blocks, the set-2
// correction, the r^-6 response to the reference occupations, and the
// set-1 coupling of the core.
#pragma once

#include <cstdint>

namespace qv {

struct QmN3Setup;

// H (packed over the N set-0 functions) += X2 with X2_ij = sum_k A2_ki v_k
// A2_kj over the N2 set-2 functions, A2 holding N runs of N2 ((i, k) at
// i N2 + k) and v one value per set-2 function; the diagonal atom blocks of
// X2 (off: n + 1 set-0 offsets) are left out. Collective; H, A2 and v count
// on the master.
void qm_n3_H2(double* H, const double* A2, const double* v, const int32_t* off, int N, int N2, int n);

// The core terms from the set-up s, collective, outputs on the master:
// H (Nt doubles, packed): the one-electron blocks of the h lists with the
// neighbour potentials, the set-2 correction and on the diagonal d6; H1 (N
// runs of N1): the set-1 coupling; p0 (N, on every process): the reference
// occupations; d6 (N): their r^-6 response, from the stored r^-6 blocks R6
// of the k list, or recomputed when R6 is null; w (N + N1): the per-function
// values of sets 0 and 1; E0: the zeroth-order energy less d6 . p0 / 2.
void qm_n3_core(double* H, double* H1, double* p0, double* d6, double* w, double* E0, double* const* R6,
                const double* xyz, const int32_t* Z, const char* qmdata, const QmN3Setup& s);

// The external field (3 doubles, atomic units) on the master: when any
// component is non-zero, H (packed) and H1 (N runs of N1) take the field
// terms -E . r of the atoms' diagonal blocks and E0 drops their diagonal
// against the reference occupations p0; no messages.
void qm_n3_field(double* H, double* H1, double* E0, const double* p0, const double* field, const double* xyz,
                 const int32_t* Z, const char* qmdata, const QmN3Setup& s);

}  // namespace qv
