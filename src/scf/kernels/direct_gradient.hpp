// The integral-direct two-electron gradient: the derivative integrals of
// every significant shell quartet (direct_quartets.hpp, gradient screening)
// are computed on the fly and dotted with a two-particle density block built
// from shell-block densities; nothing is stored (callers sum the gradients
// and counts over the processes).
//
// Density slots (c values per element of the shell-block matrices):
//   mode 0  restricted c = 1 (D), unrestricted c = 2 (Da, Db)
//   mode 1  restricted c = 3 (D0, D1, D2), unrestricted c = 6
//           (D0a, D0b, D1a, D1b, D2a, D2b): ground state, relaxed
//           difference density and transition density of an excited state.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// gradient (3 per atom) += sum over this process's quartets of
// f Gamma . d(ij|kl)/dR; restricted != 0 the restricted forms; a mode other
// than 0 or 1 builds no Gamma and adds nothing (the quartets are counted).
// The quartets are those of the walk (direct_quartets.hpp) over every bra
// atom pair with planned work (pair_table only tells which pairs carry
// work), taken by (bra, ket) atom-pair combination. Where the processes
// share one host they take the combinations from a common counter and the
// master adds every combination's sums in walk order (the others add
// nothing): the same gradient, to the bit, on any number of processes.
// Elsewhere the combinations are dealt out in turn and each process adds
// its own. Collective.
void EJKbbx(const BasisBlock* basis, double* gradient, const double* density, const double* Q, const double* Dm,
            double tau, const int32_t* offsets, const int32_t* pair_table, int64_t* blocks, int64_t* values,
            int restricted, int mode);

// The class lists of the atom pairs are kept for a whole EJKbbx call while
// they take at most this share of the arena's free room (default 0.5; a
// negative value restores it), the rest are built where used: the same
// gradient either way. Test hook.
void set_direct_gradient_list_share(double share);
// false: the combinations dealt out in turn, as between hosts, also on one
// host; true (default): taken from the common counter. Test hook.
void set_direct_gradient_counter(bool on);
// With every list kept, the combinations are taken from the counter in
// tiles of bra and ket pairs whose lists hold at most this many bytes a side
// (default 1 MiB; a negative value restores it; 0 gives every pair a tile
// of its own, which is walk order): the same gradient to the bit. Test hook.
void set_direct_gradient_tile_bytes(int64_t bytes);

// Gamma ([i][j][k][l], l fastest) += the two-particle density of one quartet
// from mode-1 densities; D_xy points at block (x, y), element (p of x, q of
// y) at c (p + nf(x) q). Restricted (c = 3):
//   16 D0ij D0kl + 16 (D0ij D1kl + D1ij D0kl) + 8 (D2ij + D2ji)(D2kl + D2lk)
//   - 4 (D0ik D0jl + D0il D0jk) - 4 (D0jl D1ik + D0ik D1jl + D0jk D1il + D0il D1jk)
//   - 4 (D2ik D2jl + D2ki D2lj + D2il D2jk + D2li D2kj).
// Unrestricted (c = 6): the Coulomb terms with factor 4, 4, 2 on the spin
// sums, the exchange terms with factor 2 for each spin. Nothing when nj <= 0.
void mDJK11r(double* G, const double* Dkl, const double* Dlk, const double* Dij, const double* Dji, const double* Djl,
             const double* Dlj, const double* Djk, const double* Dkj, const double* Dil, const double* Dli,
             const double* Dik, const double* Dki, int nl, int nk, int nj, int ni);
void mDJK11u(double* G, const double* Dkl, const double* Dlk, const double* Dij, const double* Dji, const double* Djl,
             const double* Dlj, const double* Djk, const double* Dkj, const double* Dil, const double* Dli,
             const double* Dik, const double* Dki, int nl, int nk, int nj, int ni);

}  // namespace qv
