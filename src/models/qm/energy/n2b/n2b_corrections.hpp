// The corrections of the hybrid-orbital SCF energy: a second-order energy
// E2 of the virtual-occupied couplings that the clusters leave out (the
// "scf" key "option": 0 none, 1 perturbative over the cluster pairs, 2
// iterative over the cluster pairs, 3 and above iterative over the
// occupied and virtual cluster orbitals), and Ev, shell set 1 folded into set 0
// by second-order perturbation through the set-0 x set-1 Fock coupling.
#pragma once

#include "models/qm/energy/n2b/n2b_scf.hpp"

namespace qv {

// What the corrections leave for the relaxed gradient, on the arena from
// P2 on (null where not made; freeing the first frees them all): P2 = dE2/dF
// in the final pattern, F_c the set-1 correction's matrix in the density
// pattern, G_c its back-contribution and V = F01 in the term-1 pattern.
struct QmN2bCorrections {
  double E2 = 0.0, Ev = 0.0;  // master; E2 with the spin factor
  SparseBlockMatrix *P2 = nullptr, *Fc = nullptr, *Gc = nullptr, *V = nullptr;
  QmN2bStore gY;          // dE2 / dY per atom (every process)
  std::vector<double> gU;  // dE2 / dU per cluster, n_c x n_c (every process)
  std::vector<double*> pgU;
};

// E (master) += E2 + Ev, each printed with the new total. Collective, at the
// SCF's last point (c, f as the SCF left them). Stops with one line when the
// iterative E2's amplitudes reach their limit or their solver stops short.
void qm_n2b_corrections(double* E, QmN2bCorrections* r, QmN2bClusters* c, const QmN2bSetup& s, const QmN2bFixed& f,
                        const QmN2bModel& m, double conv);

}  // namespace qv
