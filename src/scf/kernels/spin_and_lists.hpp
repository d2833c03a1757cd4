// The spin expectation value of an unrestricted determinant and the printed
// lists of occupation numbers and orbital energies in core, occupied and
// virtual groups.
#pragma once

namespace qv {

// <S^2> = (Na + Nb)/2 + (Na - Nb)^2/4 - sum_ij (C_a,i^T S C_b,j)^2 over the
// occupied orbitals; collective, *s2 set on the master.
void spin2nn(const char* S, const char* Ca, const char* Cb, double* s2, int n, int na, int nb);
// Master: nc + no + nv numbers of the record in three groups, each with its
// sum, five a line.
void print_on(const char* record, int nc, int no, int nv);
// Master: the same for orbital energies, four a line, no sums.
void print_eo(const char* record, int nc, int no, int nv);

}  // namespace qv
