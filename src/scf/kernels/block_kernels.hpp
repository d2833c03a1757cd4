// Coulomb and exchange contractions of one shell quartet of two-electron
// values (ij|kl): the Fock kernels add the block times density elements into
// Coulomb and exchange blocks, the density kernels fill a block of the same
// shape with a separable two-particle density.
//
// Integral block: ni nj nk nl doubles, shell i's function fastest, then j, k,
// l, as stored (halved once per coincidence i = j, k = l, (ij) = (kl)).
// Density and result blocks point at the start of one shell-pair block of a
// shell-block matrix (block_index.hpp): D_ik holds element (p in i, r in k)
// at p + ni r, and so on; interleaved slots step by the stride of each
// kernel. The pair order of the six-block kernels is (ij), (kl), (ik), (jk),
// (il), (jl); the exchange-only kernels take (ik), (jk), (il), (jl); the full
// (11) kernels the orientations listed below. Exchange terms are subtracted
// (a result slot holds -K); the caller adds every gathered block matrix to
// its transpose and scales the Coulomb slot (block_index.hpp, stored_fock.hpp).
#pragma once

namespace qv {

// Density 1 slot, result 2 (J, K): J_ij += v D_kl, J_kl += v D_ij,
// K_ik -= v D_jl, K_jk -= v D_il, K_il -= v D_jk, K_jl -= v D_ik.
void mFJKr(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni, int nj, int nk, int nl);
// Density 2 (alpha, beta), result 3 (J, Ka, Kb): J with Da + Db, each
// exchange slot with its own spin.
void mFJKu(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni, int nj, int nk, int nl);
// N densities, N results (one combined slot each): J terms with factor 4.
// The six result blocks either coincide or lie apart (as blocks of
// shell-block storage do), and the densities lie apart from the results.
void mFJKNr(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni, int nj, int nk, int nl, int N);
// N alpha/beta pairs in slots 2m, 2m + 1: both spin slots of m get
// 2 v (Da + Db) Coulomb terms; exchange per spin.
void mFJKNu(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni, int nj, int nk, int nl, int N);
// Full (non-symmetric) densities, N slots; D and F each twelve blocks in the
// order (ij), (ji), (kl), (lk), (ik), (ki), (jk), (kj), (il), (li), (jl), (lj).
void mFJK11r(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N);
// The unrestricted twin: 2N slots (alpha, beta of m at 2m, 2m + 1).
void mFJK11u(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N);
// Exchange only over full densities: eight blocks (ik), (ki), (jk), (kj),
// (il), (li), (jl), (lj), N slots.
void mFK11(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N);
// Exchange only: one density and one result slot.
void mFKr(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl);
// Exchange only, alpha and beta interleaved (2 slots each).
void mFKu(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl);
// Exchange only, N densities with the N values of one element contiguous.
void mFKN(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl, int N);
// Magnetic block: six sub-blocks c1 .. c6 of ni nj nk nl values; one density
// slot, result 3 (x, y, z). For component x (c1, c4), y (c2, c5), z (c3, c6)
// with a, b its two values: F_il -= (a + b) D_jk, F_jk += (a + b) D_il,
// F_ik -= (a - b) D_jl, F_jl += (a - b) D_ik. Dij and Dkl are not read.
void mFhJKr(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni, int nj, int nk, int nl);

// G (integral-block order) += 16 D_ij D_kl - 4 D_ik D_jl - 4 D_jk D_il.
void mDJKr(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
           const double* Djl, int ni, int nj, int nk, int nl);
// Two densities A, B (2 slots): 8 (A_ij B_kl + B_ij A_kl)
// - 2 (A_ik B_jl + B_ik A_jl + A_jk B_il + B_jk A_il).
void mDJKr1(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, int ni, int nj, int nk, int nl);
// G += -4 D_ik D_jl - 4 D_jk D_il.
void mDKr(double* G, const double* Dik, const double* Djk, const double* Dil, const double* Djl, int ni, int nj,
          int nk, int nl);
// Alpha and beta (2 slots): 4 T_ij T_kl - 2 sum over spins (D_ik D_jl + D_jk D_il), T = Da + Db.
void mDJKu(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
           const double* Djl, int ni, int nj, int nk, int nl);
// Four slots (Aa, Ba, Ab, Bb): 2 [(Aa + Ab)_ij (Ba + Bb)_kl + (Ba + Bb)_ij (Aa + Ab)_kl]
// - (Aa_ik Ba_jl + Ba_ik Aa_jl + Aa_jk Ba_il + Ba_jk Aa_il) - (the same with Ab, Bb).
void mDJKu1(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, int ni, int nj, int nk, int nl);
// Alpha and beta (2 slots): -2 sum over spins (D_ik D_jl + D_jk D_il).
void mDKu(double* G, const double* Dik, const double* Djk, const double* Dil, const double* Djl, int ni, int nj,
          int nk, int nl);

}  // namespace qv
