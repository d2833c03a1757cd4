// The particle-particle ladder G_abij += sum_cd (ac|bd) T_cdij through the AO
// basis: the amplitudes back-transformed to N x N pair blocks, contracted
// with the stored AO integrals and transformed forward again, so the Nv^4
// integrals are never formed.
#pragma once

#include "correlation/sd/ao/pair_exchange.hpp"

namespace qv {

// I the per-process AO integral record, C the N x N orbitals (core,
// occupied, virtual columns), Tnn and Gnn the AO pair work records (N, N,
// No, No; overwritten), T and G vvoo records (G added to). Collective.
void r_H22Tnn(const char* I, const char* C, const char* Tnn, const char* Gnn, const char* T, const char* G, int N,
              int Nc, int No, int Nv);

// The same through the pair combinations W of I when they are ready (the
// same terms in another order), else as above. Collective.
void r_H22Tnn(const PairCombinations& W, const char* I, const char* C, const char* Tnn, const char* Gnn, const char* T,
              const char* G, int N, int Nc, int No, int Nv);

}  // namespace qv
