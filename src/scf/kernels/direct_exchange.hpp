// Direct exchange by shell-group quartets: the four-index integrals of all
// contracted shells of four shell groups (one l on one atom) are computed at
// once and contracted straight away with the density; nothing is stored.
// Work is shared by bra group pairs through a pair table over the groups of
// bfNl (work_plan.hpp): process table[g(g+1)/2 + h] takes the pair (g, h),
// -1 pairs are skipped as bra and as ket pairs. Groups are numbered atom by
// atom, l = 0 .. lmax ascending (empty groups counted).
//
// Matrices are shell-blocked (block_index.hpp): block (x, y) starts at
// offsets[x + nsh y], shell x's function fastest; nd matrices interleave
// element by element. Each unique shell quartet (ab|cd), a >= b, c >= d, is
// visited once with weight 1/2 per coincidence a = b, c = d, (ab) = (cd), and
// its four exchange terms are subtracted, so that over all quartets
// F_s + F_s^T = -K(D_s), K(D)_(mu nu) = sum (mu la|nu si) D(la si); the
// caller folds with nnmat and applies its own factor.
//   FKff_L1   F (nd matrices) gets the exchange updates of nd densities;
//             no messages, the caller sums F over the processes; J (nd = 1,
//             or null) gets J + J^T = J(D)/2 of the same walk, each term
//             under its own screen (a quartet is computed when either keeps it)
//   ExKff_L1  G (3 per atom, master) += scale d/dR of
//             E = sum (ab|cd) W_abcd, W = -D_ac D_bd (restricted) or
//             -1/2 sum over spins (unrestricted, alpha and beta interleaved),
//             with the density held fixed; collective
//   FxKff_L1  F += the derivative exchange updates, coordinate c of block
//             (x, y) at 3A offsets + c size(x, y) (times 2 plus the spin
//             when unrestricted): F_c + F_c^T = -dK/dR_c; caller sums
//   ExyKff_L1 H (packed Hessian over 3A coordinates, master) += scale times
//             the second derivatives of E; collective
// op: null for 1/r, or the attenuated operator passed to the quartet
// kernels. thr: the primitive-pair threshold. Return: the timer reading.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;
struct CoulombAttenuation;

// The pair lists of a call are kept in the arena up to this share of its
// free room (default 1/2; the rest are built where used, with the same
// result); test hook, a share outside 0 .. 1 restores the default.
void set_exchange_list_share(double share);

// Density screening of FKff_L1 (of a density or of a density change): a
// group quartet's exchange terms are skipped when Q_bra Q_ket max|D| over
// its four exchange blocks (all nd densities) is below tau, its Coulomb
// terms when the same bound over the blocks (A, B) and (C, D) is; q holds
// the shell-pair estimates of QffNN (packed over the shells, Q_st Q_uv >=
// |(mu nu|la si)|). every_coulomb: the Coulomb terms of every quartet,
// unscreened. counts, when given, gets added the group quartets visited and
// those computed.
struct ExchangeScreen {
  const double* q;
  double tau;
  int64_t* counts = nullptr;
  bool every_coulomb = false;
};

double FKff_L1(double* F, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
               const int32_t* offsets, const int32_t* table, double thr, int nd,
               const ExchangeScreen* screen = nullptr, double* J = nullptr);
double ExKff_L1(double* G, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
                const int32_t* offsets, const int32_t* table, double scale, double thr, int restricted);
double FxKff_L1(double* F, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
                const int32_t* offsets, const int32_t* table, double thr, int restricted);
double ExyKff_L1(double* H, const double* D, const CoulombAttenuation* op, const BasisBlock* basis,
                 const int32_t* offsets, const int32_t* table, double scale, double thr, int restricted);

}  // namespace qv
