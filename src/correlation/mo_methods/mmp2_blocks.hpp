// The auxiliary blocks of the MMP2 family on the restricted bench: how many
// No x No blocks "ci_Voo" and Nv x Nv blocks "ci_Vvv" a word holds, and
// what the bench writes into them before the word's drivers run.
#pragma once

namespace qv {

// The block counts of "ci_Voo" and "ci_Vvv" for the method word (1 and 1 for
// the words that do not use more).
struct Mmp2Blocks {
  int oo, vv;
};
Mmp2Blocks rci_mmp2_blocks(const char* method);

// J(a,b) = (1/No) sum_i (ab|ii) from the block Rvovo(a,i,b,j) = (ab|ij):
// the Coulomb matrix of one electron spread evenly over the occupied orbitals.
void rci_Jvv(const double* Rvovo, double* J, int No, int Nv);
// J(k,l) = (1/No) sum_i (kl|ii) and K(k,l) = (1/No) sum_i (ki|li) from the
// block Roooo(k,i,l,j) = (kl|ij).
void rci_JKoo(const double* Roooo, double* J, double* K, int No);

// Fills "ci_Voo" and "ci_Vvv" (Voo, Vvv) for "MMP2J" and "MMP2C(CCD)" from
// block 0 of the Fock records and the integral blocks; other words: nothing
// (the bench itself copies the Fock blocks for "MMP2" and "MMP2(CCD)").
// Calling process only.
void rci_Vmmp2(const char* method, const char* Foo, const char* Fvv, const char* Roooo, const char* Rvovo,
               const char* Voo, const char* Vvv, int No, int Nv);

}  // namespace qv
