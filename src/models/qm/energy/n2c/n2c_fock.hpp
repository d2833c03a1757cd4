// The two-electron terms of the Fock matrix of the localised-orbital SCF for
// a symmetric set-0 density (one spin, by half over the domains): the
// Coulomb-like potential of twice its atom-diagonal blocks (one-centre by
// the atom owners, two-centre on the lower owned pattern, multipoles between
// domains), the r^-6 potential of their diagonal, and the exchange-like and
// r^-6 exchange-like terms of every stored block. Hartree. Collective.
#pragma once

#include "models/qm/energy/n2c/n2c_work.hpp"

namespace qv {

// Timer names of the four terms: Coulomb-like, r^-6, exchange-like, r^-6
// exchange-like.
struct QmN2cTimers {
  const char *J, *J6, *K, *K6;
};

// K (D's pattern, zeroed here) <- -K[D] + J0 on its diagonal blocks + W6 on
// their diagonals. EJ = (J0 . P0 + W6 . p) / 2 and EK = tr(-K[D] D), summed
// on every process (null: not formed); print: the master prints "EJ="
// between the Coulomb-like and the exchange-like stages.
void qm_n2c_fock2(SparseBlockMatrix* K, SparseBlockMatrix* D, const QmN2cModel& m, const QmN2cTimers& names,
                  double* EJ, double* EK, bool print = false);

}  // namespace qv
