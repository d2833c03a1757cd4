// The SCF of the hybrid-orbital model on all processes: the density from
// the occupied cluster orbitals, the energy and the Fock matrix, the
// gradient by the angles of the hybrid transforms and by the
// virtual-occupied rotations inside the clusters, and Newton steps from
// qm_n2b_X until the largest gradient component is below the threshold.
// The two-electron terms act on the density less the atomic reference
// diagonal, dP = P - diag(Z0) / 2.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n2b/n2b_clusters.hpp"

namespace qv {

struct SparseBlockMatrix;

// Blocks of one shape per atom on every process with their pointer table:
// set-0 squares (col offsets = row offsets) or moment tables (orders).
struct QmN2bStore {
  std::vector<double> data;
  std::vector<double*> p;
  void squares(const int32_t* off, int n);
  void moments(const int32_t* orders, int n);
  void clear();
  void sum();  // over the processes, the total on every process
  double dot(const QmN2bStore& o) const;
};

// The storage behind a block store: data sized for the blocks, p[k] at block k.
void qm_n2b_store_blocks(std::vector<double>& data, std::vector<double*>& p, const int32_t* co, const int32_t* ro,
                         int n);
void qm_n2b_store_moments(std::vector<double>& data, std::vector<double*>& p, const int32_t* orders, int n);
void qm_n2b_store_sum(std::vector<double>& data);  // over the processes, the total on every process

// What the two-electron terms read besides the set-up.
struct QmN2bModel {
  const double* xyz = nullptr;
  const int32_t* Z = nullptr;
  const char* qd = nullptr;
  std::vector<int32_t> L0;  // multipole orders of set 0
};

// The Coulomb-like parts of one density D: S_i = 2 D_ii, U their
// potentials, s = diag S, a its r^-6 potential (all on every process).
struct QmN2bCoulomb {
  QmN2bStore S, U;
  std::vector<double> s, a;
  double EJ = 0.0;  // (U . S + a . s) / 2
};

// A zero matrix with the pattern of A (blocks co x ro; pair != 0: room for
// both blocks of every pair in one entry).
SparseBlockMatrix* qm_n2b_pair_like(const SparseBlockMatrix* A, const int32_t* co, const int32_t* ro, int n,
                                    int pair);

// A zero matrix with the pattern of A (rows set 0, columns col_off).
SparseBlockMatrix* qm_n2b_like(const SparseBlockMatrix* A, const int32_t* row_off, const int32_t* col_off, int n);

// Cluster densities D_c = C_occ C_occ' (all clusters, every process), then
// P = Y D Y' in the density pattern.
void qm_n2b_density(QmN2bClusters* c, const QmN2bSetup& s);

// K = -(K + K6)(D) in D's pattern, J filled from D (timers "J", "J6", "K",
// "K6" with the suffix); collective. print: the master prints "EJ=" between
// the Coulomb-like and the exchange-like stages.
void qm_n2b_JK(SparseBlockMatrix* K, SparseBlockMatrix* D, QmN2bCoulomb* J, const QmN2bSetup& s,
               const QmN2bFixed& f, const QmN2bModel& m, const char* suffix, int print = 0);
// K_ii += U_i + diag(a_i).
void qm_n2b_addJ(SparseBlockMatrix* K, const QmN2bCoulomb& J, const QmN2bSetup& s);

// One SCF point at the current Y and cluster orbitals: density, energy
// (returned on the master, printed with its parts when print), the Fock
// matrix into c->H, the cluster Fock matrices, with canonical the orbitals
// semi-canonicalised, the hybrid gradient matrix GY (every process) and
// the gradient g (nt angles, then nvo rotations; on the master).
double qm_n2b_point(double* g, QmN2bClusters* c, QmN2bStore* GY, const QmN2bSetup& s, const QmN2bFixed& f,
                    const QmN2bModel& m, int canonical, int print);

// The SCF loop, at most maxit gradient evaluations: E the energy of the
// last point (master). Returns 0 when converged (largest gradient below
// conv), -1 when maxit evaluations ran out (the point is no SCF solution),
// -2 when a Newton step reached its limit.
int qm_n2b_scf(double* E, QmN2bClusters* c, QmN2bStore* GY, const QmN2bSetup& s, const QmN2bFixed& f,
               const QmN2bModel& m, double conv, int maxit);

}  // namespace qv
