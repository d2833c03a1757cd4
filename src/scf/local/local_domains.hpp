// Local Fock blocks and the orbital domains of the local MP2: C^T F C over
// a range of local orbitals, and per occupied orbital the local virtuals
// whose pair-energy estimate passes a threshold. Collective (the data on
// the master).
#pragma once
#include <cstdint>

namespace qv {

// out = C^T F C (packed count x count) over orbitals first .. first+count-1
// of the coefficient record, F the packed Fock matrix (hartree).
void localFoo(const char* out, const char* fock, const char* coefficients, int N, int first, int count);
// Master: the virtual domains from K(i, a) = (ia|ia) (no x nv): a is kept
// for i when K^2 / (fvv(a, a) - foo(i, i)) >= ecut (an undefined estimate
// kept); writes count[no] and rows of nv (-1 after a short row), prints.
void localKvo(const char* rvo, const char* foo, const char* fvv, const char* kvo, int no, int nv, double ecut);

// The projected atomic orbitals of the occupied set C (the first nocc
// orbitals of the coefficient record): P = 1 - C C^T S (N x N, column k
// the projected function k) into P_out, S~ = P^T S P and F~ = P^T F P
// (packed) into S_out and F_out. Master work; collective call.
void projCno(const char* S, const char* F, const char* coefficients, const char* S_out, const char* F_out,
             const char* P_out, int N, int nocc);
// The atom domains: the atoms A with Loewdin population Q(i, A) of orbital
// first + i >= factor times its largest (S^1/2 the first packed matrix of
// s12); writes count[no] and rows of natoms, prints. Collective.
void Sno_select(const char* s12, const char* coefficients, const char* atom_offsets, const char* kro, int N,
                int first, double factor, int no, int natoms);
// The selection rule on Q (rows x width, row-major).
void sno_select(const double* Q, int32_t* list, int32_t* count, int width, int rows, double factor);
// The projector's part of the orbital gradient of the projected-domain
// energy, added to the three-index part in gradient (N x nocc,
// orbital-major, a quarter of dE/dC like it): G += -(Y' S C + S Y'^T C)
// over the first nocc orbitals, Y' = Y + (F P D + S P W)/2 with Y a quarter
// of dE/dP (N x N, "loc_Yvv"), D = dE/dF~ and W = dE/dS~ (packed N x N,
// "loc_Dnn", "loc_Wnn"), P = 1 - C C^T S; printed. Master work; collective
// call.
void projYno(const char* gradient, const char* coefficients, const char* S, const char* F, const char* Y,
             const char* dnn, const char* wnn, int N, int nocc);

}  // namespace qv
