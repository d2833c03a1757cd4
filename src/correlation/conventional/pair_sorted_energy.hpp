// The closed-shell MP2 energy from a pair-sorted record of half-transformed
// integrals (mu x|nu y) over pairs of occupied orbitals, the record of the
// integral-direct path.
//
// Record: int64 blocks, int64 values, int32 largest block, int32 ns; ns + 1
// shell starts (the last N); no x no int32 block counts and no x no int32
// value counts per orbital pair; then, for every orbital i this process owns
// (i mod Nproc = Iproc) in increasing order and every j = 0 .. no-1, the
// blocks of the pair (i, j) and, for j != i, of (j, i). A block is a label
// word (int32 P + 65536 Q: shells; int32 x + 65536 y: orbitals of the
// range) and s_P s_Q values (mu x|nu y), mu of P fastest.
#pragma once

namespace qv {

// E2 (hartree, complete on the master) over the nc core and no occupied
// orbitals of the orbital record. Collective.
void E2cNNoo(const char* record, const char* coefficients, const char* energies, double* E2, int nc, int no);

}  // namespace qv
