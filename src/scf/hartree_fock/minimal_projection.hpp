// A minimal set of atom-adapted valence orbitals spanned by the SCF
// orbitals, and the SCF orbital energies seen on it.
#pragma once

namespace qv {

// Collective: with core = 1 the Nc most core-like occupied orbitals (by their
// weight on the atoms' core-and-inner functions) are set aside and the
// valence space (Nf orbitals: the other occupied ones and the virtual
// combinations that carry most of the atoms' valence functions) is turned
// atom by atom towards the valence functions; with core = 0 the whole
// minimal sets take their place and Nc = 0. The master writes the N x Nf
// orbitals to the output record and prints one r= line (and the overlap
// block) per atom.
void atproj(const char* molecule, const char* basis, const char* out, const char* C, const char* S, int* Nc, int* Nf,
            int No, int core);
// Collective: the N orbital energies e as an operator on the orthonormalised
// Nf orbitals of Cnf, diagonalised; the master writes the Nf x Nf vectors
// and Nf values (ascending). Nc and No are not used.
void projCmo(const char* Cout, const char* eout, const char* C, const char* e, const char* Cnf, const char* S, int Nc,
             int No, int n, int Nf);

}  // namespace qv
