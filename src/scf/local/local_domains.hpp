// Local Fock blocks and the orbital domains of the local MP2: C^T F C over
// a range of local orbitals, and per occupied orbital the local virtuals
// whose pair-energy estimate passes a threshold. Collective (the data on
// the master).
#pragma once

namespace qv {

// out = C^T F C (packed count x count) over orbitals first .. first+count-1
// of the coefficient record, F the packed Fock matrix (hartree).
void localFoo(const char* out, const char* fock, const char* coefficients, int N, int first, int count);
// Master: the virtual domains from K(i, a) = (ia|ia) (no x nv): a is kept
// for i when K^2 / (fvv(a, a) - foo(i, i)) >= ecut (an undefined estimate
// kept); writes count[no] and rows of nv (-1 after a short row), prints.
void localKvo(const char* rvo, const char* foo, const char* fvv, const char* kvo, int no, int nv, double ecut);

}  // namespace qv
