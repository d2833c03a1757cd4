// The total spin of a CI state, from its vector, and the name it goes by.
#pragma once
#include <cstdint>
#include <vector>

#include "correlation/determinant_ci/ci_drivers.hpp"

namespace qv {

// <S^2> of vector k of the CI record civ (vectors of NT doubles): over the
// complete layout of na + nb electrons in no orbitals (ciLMMTT), or with
// level set over the level layout of level K (ciLNNTT, the complete operator
// carried over), each of any size. False (and S2 = 0) where level is unset
// and NT is not the complete layout's size. Collective; S2 on every
// process.
bool ci_spin_squared(const char* civ, int64_t k, int64_t NT, int na, int nb, int no, int K, bool level, double* S2);
// The " Spin Squared" line of a run (CASSCF or MCSCF) on unrestricted SCF
// settings, where the SCF's own line would give a figure of the orbitals:
// <S^2> of the m states of the CI record civ (the layouts of
// ci_spin_squared), their average by weights (master) where m > 1, and then
// each state's on a line of its own. Collective.
void states_spin_line(const char* civ, int64_t NT, int na, int nb, int no, int K, bool level, int m,
                      const double* weights);
// "singlet", "triplet", "quintet" where S2 lies within 1e-3 of S(S+1) for
// S = 0, 1, 2; else null.
const char* spin_name(double S2);

// The spin penalty of the string CI's states of several roots (ECInI's
// penalty): y += f (S^2 - S(S+1)) c, S = |na - nb| / 2, f = 1 Eh, over the
// level layout of level K (ciLNNT: the complete operator carried over and
// back, built from the level layout's own strings, so of any complete
// size). The roots of spin S keep their energies; every other spin lies
// 2 Eh or more higher. Every process.
CiPenalty ci_spin_penalty(int na, int nb, int no, int K);

// The spin flip of the CI vectors of ci_spin_squared (the same layouts) for
// the determinant CI's even parity: the transpose of the complete layout, or
// with level set its partner over the level layout (level_flip, built from
// the layout's blocks, of any complete size). False where na != nb. Every
// process.
struct CiFlipMap {
  std::vector<int64_t> partner;
  std::vector<double> sign;
  CiFlip view() const { return {partner.data(), sign.data()}; }
};
bool ci_flip_map(int na, int nb, int no, int K, bool level, CiFlipMap* map);

// The line of a one-state run (word "CASSCF" or "MCSCF") that converged to
// an Ms = 0 state of name spin at Et (<S^2> S2) and went again for more
// iterations with the CI kept to the even parity: to a state of name other
// (or unnamed) at Es, taken where lower (take), standing above (done), or
// not converged. Master.
void even_parity_line(const char* word, const char* spin, double Et, double S2, int more, const char* other,
                      double Es, bool take, bool done);

}  // namespace qv
