// The atomic guess: every atom of the molecule solved alone in its own basis
// block, its orbitals stored in the block (record "Basis") and, with a fit
// basis, its fitted density summed into "atomic_d", "da" and "db".
#pragma once
#include <cstdint>

#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"

namespace qv {

// print != 0: prints the atomic solutions. Work on the master only.
void atwfn(int print);
// Electrons of l over its nshells radial shells: each shell takes up to
// 2l + 1 alpha and then up to 2l + 1 beta electrons before the next (open
// shells high-spin); occ: (alpha + beta) / (2l + 1).
void atomic_occupations(double* na, double* nb, double* occ, int nshells, int electrons, int l);
// One atom. fit, ecp, target may be null; atoms: the atom's 184-byte "Atoms"
// entry; target: the atom's first fit function in the fit-coefficient
// vector; f is copied (the functional replaced for the atom stays local).
void atwfn1(AtomicBasisBlock* block, const AtomicBasisBlock* fit, const EcpEntry* ecp, const int32_t* atoms,
            double* target, int Z, double c, double b, FunctionalDescriptor f, int fitxc, int kind);

}  // namespace qv
