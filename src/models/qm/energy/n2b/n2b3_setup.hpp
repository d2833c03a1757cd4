// Set-up of the hybrid-orbital SCF with shell set 1 folded in at second
// order, on all processes: the set-up and fixed terms of the hybrid-orbital
// SCF, then the zeroth-order set-0 Hamiltonian F0 = Heff + F2z, F2z the
// weighted second-order fold of the one-electron coupling H01 into set 0,
// and the coupling matrix Hb of F0 from which the hybrids and clusters are
// built.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/parameters/records.hpp"

namespace qv {

struct QmN2b3Start {
  QmN2bSetup s;
  QmN2bFixed f;                 // f.Hb: the coupling matrix of F0
  std::vector<int32_t> shells;  // set-0 shell sizes atom by atom, closed by 0: the weight groups
  SparseBlockMatrix* F0 = nullptr;  // by half over the domains, on the arena above the fixed terms
};

// Collective. xyz in bohr; field (a.u.) read on the master; ctrl the
// controls of "scf". A multiplicity other than 1 is refused first.
void qm_n2b3_setup(QmN2b3Start* t, const double* field, const double* xyz, const int32_t* Z, const char* qmdata,
                   const qm_rec::QmControl& ctrl, int n, int charge, int mult);

}  // namespace qv
