// First-order block energy of an MBF set and the second-order correction of
// the couplings between its occupied and unoccupied blocks (Eh).
#pragma once
#include <cstdint>

namespace qv {

struct MbfProductSets;

// F, S packed over n = nc + no + nv functions (core, occupied valence,
// virtual): the blocks orthogonalised in turn, F diagonalised in each; E =
// sum_{i<na} w_i e_i + sum_{i<nb} w_i e_i over (e_c, e_o, e_v) plus the
// second-order sums of the core-valence, core-virtual and valence-virtual
// couplings, printed as " E2oc", " E2vc", " E2vo" and " E2". nb = 0: one
// spin. Master only.
void mbf_E2o(double* E, const double* F, const double* S, const double* w, int nc, int no, int nv, int na, int nb);
// The same over the basis matrices F1 (F2 with two_fock), S projected on the
// coefficient blocks C (sets: row map, L, n, c, o, v); with two_fock the sum
// of two one-spin runs (F1, w1, na) and (F2, w2, nb); core 0 merges the core
// functions into the occupied block. Every process calls it; E on the master.
void mbf_E2(double* E, const double* F1, const double* F2, const double* S, double** const* C, const double* w1,
            const double* w2, const MbfProductSets& sets, int na, int nb, int two_fock, int core);

// One molecule on the calling process: the three sets of the count tables
// (first, second, third; N1, N2, N3 functions) of the blocks C over the
// molecule's F and S, blocks orthogonalised in turn; E = the sum of the na
// and nb lowest block energies plus the couplings of the occupied first-set
// (E2c) and second-set (E2o) orbitals with the empty ones, printed with the
// orbitals when print is set.
void mbf_E2v_1p(double* E, const double* F, const double* S, double** const* C, const int32_t* rows, const int32_t* L,
                const int32_t* const* n, const int32_t* const* first, const int32_t* const* second,
                const int32_t* const* third, int Nq, int N1, int N2, int N3, int na, int nb, int print);

}  // namespace qv
