// The SCF of the hybrid-orbital model with shell set 1 at second order, on
// all processes: each iteration forms the density from the occupied cluster
// orbitals and the hybrid transforms, the energy E = E0 + 2 tr(Heff P) + EJ
// + EK + 2 tr(F2 P) (two-electron terms on dP = P - diag(Z0)/2; F2 the
// weighted second-order fold of the coupling V = H01 + the term-1 Fock
// part into set 0), the Fock matrix with the back-contribution of F2
// through V, the gradient by the hybrid angles and the virtual-occupied
// rotations of the clusters, and a Newton-type step (qm_n2b3_X).
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n2b/n2b_clusters.hpp"
#include "models/qm/energy/n2b/n2b_setup.hpp"

namespace qv {

struct SparseBlockMatrix;

// Per-atom blocks (rows ro, columns co) or per-atom multipole tables, with
// one pointer per atom.
struct QmN2b3Store {
  std::vector<double> data;
  std::vector<double*> at;
  void blocks(const int32_t* co, const int32_t* ro, int n);
  void moments(const int32_t* orders, int n);
  void clear();
  void sum();  // over the processes, then broadcast
};

// What the SCF, its step and the gradient share. P lives in c->P (the
// density pattern), the Fock matrix Fh in c->H (the Hamiltonian pattern),
// V, W2 and W2u in copies of c->T1 (set-0 rows, set-1 columns).
struct QmN2b3Work {
  const QmN2bSetup* s = nullptr;
  QmN2bFixed* f = nullptr;
  QmN2bClusters* c = nullptr;
  const double* xyz = nullptr;
  const int32_t* Z = nullptr;
  const char* qd = nullptr;
  const int32_t* shells = nullptr;
  std::vector<int32_t> L0, L1;  // multipole orders of terms 0 and 1
  SparseBlockMatrix *V = nullptr, *W2 = nullptr, *W2u = nullptr;
  QmN2b3Store Wg;               // hybrid gradient matrix per atom (n_i x n_i)
  double E = 0.0, EH = 0.0, EJ = 0.0, EK = 0.0, Ev = 0.0;  // master
  double g1 = 0.0, g2 = 0.0;    // largest |g| over the angles and the rotations (master)
  int iterations = 0;           // Fock builds made
};

// A new zeroed matrix with A's pattern, blocks sized by co and ro (pair: the
// pair form, block (i, k) then (k, i) in one entry).
SparseBlockMatrix* qm_n2b3_like(const SparseBlockMatrix* A, const int32_t* co, const int32_t* ro, int n, int pair);

// The explicit two-electron Fock terms of a density-pattern matrix D (dP or
// a change of P): K (density pattern) and K1 (its pair form with set-1
// columns) overwritten. With e (master) EJ and EK of D are returned in
// e[0], e[1]. names: the timers of J, J6, K, K6; report: each reset before
// and reported after its stage (else they add up for the caller to report),
// and with e the master prints "EJ=" within the J6 stage.
void qm_n2b3_fock(QmN2b3Work& w, SparseBlockMatrix* D, SparseBlockMatrix* K, SparseBlockMatrix* K1, double* e,
                  const char* const names[4], bool report = false);
// K (density pattern) overwritten with the set-0 Fock part of a set-0 x
// set-1 matrix B (pattern of c->T1) through the transposed term-1
// contractions; K1 is work (pair form). names: the timers of J and K,
// report as for qm_n2b3_fock.
void qm_n2b3_back(QmN2b3Work& w, SparseBlockMatrix* B, SparseBlockMatrix* K, SparseBlockMatrix* K1,
                  const char* const names[2], bool report = false);

// Lays out V, W2, W2u and the stores (collective).
void qm_n2b3_work(QmN2b3Work* w, const QmN2bSetup& s, QmN2bFixed* f, QmN2bClusters* c, const double* xyz,
                  const int32_t* Z, const char* qmdata, const int32_t* shells);
// One evaluation at the current Y and cluster orbitals: density, energy
// (w.E on the master, printed), Fock matrix in c->H, the semi-canonical
// cluster orbitals and c->g (complete on the master): half the energy's
// derivative by the parameters, the closed-shell pair counted once.
// Collective.
void qm_n2b3_point(QmN2b3Work& w);
// The step x (nt angles, then the rotations; on every process) applied: the
// transforms of the owned atoms turned, the owned clusters' orbitals
// rotated and orthonormalised, both gathered on every process.
void qm_n2b3_turn(QmN2b3Work& w, const double* x);
// The iterations up to limit Fock builds; conv the gradient threshold.
// Returns 1 when converged; 0 when the limit came first (the caller
// refuses the result).
int qm_n2b3_scf(QmN2b3Work& w, double conv, int limit);

}  // namespace qv
