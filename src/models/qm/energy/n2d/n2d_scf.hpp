// What the SCF and the gradient of the purification driver share: the
// set-up and fixed terms of the hybrid-orbital drivers, the
// per-atom stores of the two-electron terms and what the last iteration
// leaves.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n2b/n2b_setup.hpp"

namespace qv {

struct SparseBlockMatrix;

// A block-diagonal store: one block per atom, slot table over data.
struct QmN2dStore {
  std::vector<double> data;
  std::vector<double*> at;  // n + 1 slots
  void clear() { std::fill(data.begin(), data.end(), 0.0); }
};

struct QmN2dWork {
  QmN2bSetup s;
  QmN2bFixed f;
  std::vector<int32_t> L0, L1, shells;  // multipole orders of terms 0 and 1; shell list
  QmN2dStore S, J0, S1, J1, m0, m1, phi0, phi1;
  // Left by the SCF for the gradient (on the arena, in this order): D, G2.
  SparseBlockMatrix *D = nullptr, *G2 = nullptr;
  double E = 0.0;
  int converged = 0, iterations = 0;
};

// The SCF from D (on the arena above everything of w) until the commutator
// norm is at most conv or itmax iterations have run. Collective; the master
// prints the iteration lines.
void qm_n2d_scf(QmN2dWork& w, SparseBlockMatrix* D, const double* xyz, const int32_t* Z, const char* qmdata,
                double conv, int itmax, int NI);

// The gradient (3 n doubles) and the electronic dipole (3) of the last
// iteration, summed on the master. Collective.
void qm_n2d_gradient(double* gradient, double* dipole, QmN2dWork& w, const double* xyz, const int32_t* Z,
                     const char* qmdata);

}  // namespace qv
