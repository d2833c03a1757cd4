// Three-index Coulomb integrals (k|ab) between the functions of one fit shell
// (a one-centre list: records p = a, prefactor 2 pi^(5/2)/a^(3/2), centre
// C, L = lk, 2lk + 1 blocks of h3(lk)) and the function pairs of a shell
// pair (a class list of plain or first-derivative form), in hartree.
//
// Cores, one fit record and one pair record: screened (result 1, nothing
// written) when threshold >= sqrt(mu) K_pair K_fit/(2 pi^(5/2)),
// mu = p a/(p + a); the lists are only read.
// Blocks over the contracted shells (zeroed, then summed; c_K, c_A, c_B the
// shells of lk, la, lb; mab = ma + (2la+1) mb):
//   add_VLLL   out[c_B][c_A][c_K][mab][mk]
//   add_VLLLx  out[c_B][c_A][c_K][comp][mab][mk], comp 0 the value, 1-6
//              d/dA x, y, z, d/dB x, y, z (A the prim_a atom)
//   add_VLLLxD grad[0..5] += those derivatives of sum dens x (k|ab), dens in
//              the add_VLLL layout
#pragma once

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// out[mab nk + mk], nab x nk.
int Vakaiaj(double* out, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab, Threshold threshold);
// out[comp][mab][mk], 7 x nab x nk; pair from a first-derivative list.
int Vakaiaxj(double* out, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
             Threshold threshold);
// grad[d] += sum over mab, mk of dfit[mab nk + mk] times component d + 1.
int VakaiaxjD(const double* dfit, double* grad, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
              Threshold threshold);

// RA, RB: the centres of basA and basB (bohr), those the pair list was built
// with; pairs is a plain class list (prodLL).
void add_VLLL(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
              const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const double* RA, const double* RB,
              Threshold threshold, int nfits, int npairs, int lk, int la, int lb);
void add_VLLLx(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
               int lk, int la, int lb);
void add_VLLLxD(const double* dens, double* grad, const PrimitivePair* fits, const PrimitivePair* pairs,
                const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
                Threshold threshold, int nfits, int npairs, int lk, int la, int lb);

}  // namespace qv
