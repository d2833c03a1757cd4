// The masked Fock-power test of the QM bench: the orbitals of F, the
// pair-weight mask of the atoms and the masked symmetrised powers of F.
#pragma once

#include <cstdint>

namespace qv {

// Collective. F packed over offsets[natoms] functions, xyz bohr, distance
// (d0, d1) bohr; penalty unused. Prints the orbitals, E0 (the No lowest
// energies) and, for d0 > 0, the pair weights; mode 0 adds the first eight
// masked powers.
void qm_t_Dn_test(const double* F, const double* xyz, const int32_t* offsets, const double* penalty,
                  const double* distance, int No, int natoms, int mode);
// Collective: T_1 = W * F, T_{i+1} = W * (T_i F + F T_i) / 2 (elementwise
// mask W, packed N x N), printed as "F(i):" for i = 1 .. K; nothing for K < 2.
void qm_t_Dn_test0(const double* F, const double* W, int N, int K);

}  // namespace qv
