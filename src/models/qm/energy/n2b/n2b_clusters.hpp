// The hybrid orbitals and clusters of the hybrid-orbital SCF on all
// processes: per-atom transforms of the set-0 functions, clusters of
// strongly coupled hybrids formed on the master (merged by equal atom sets,
// split when wholly occupied or virtual over several atoms), aufbau over all
// cluster orbitals, the transforms optimised once for the zeroth-order
// energy, and the patterns on which the SCF keeps its Fock and density
// matrices. The cluster layout is fixed from here on.
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n2b/n2b_setup.hpp"

namespace qv {

struct QmN2bClusters {
  int Nc = 0, nvo = 0;
  int status = 0;   // of the transform optimisation: 0 converged, -1 at its limit
  double E0 = 0.0;  // sum of the occupied cluster orbital energies (every process)
  std::vector<double> Y;                       // n_i x n_i per atom, every atom on every process
  std::vector<double*> pY;
  std::vector<int32_t> members, coff;          // sorted members of each cluster; Nc + 1 offsets
  std::vector<int32_t> atoms, aoff;            // sorted distinct atoms of each cluster; Nc + 1 offsets
  std::vector<int32_t> cdomain, cproc, nocc;   // owning domain and process, occupied count per cluster
  std::vector<int32_t> pairs;                  // (position, cluster) of every function
  std::vector<int32_t> flags;                  // 1 for an occupied cluster orbital, in cluster order
  // Per cluster: orbitals n_c x n_c by columns and energies (all clusters),
  // packed Fock matrices (owned clusters), packed densities and first-order
  // densities, the gradient by the orbitals (n_c x n_c).
  std::vector<double> U, e, F, D, D1, G;
  std::vector<double*> pU, pe, pF, pD, pD1, pG;
  // On the arena, in this order: the Hamiltonian pattern with Heff (the
  // pairs of the owned clusters, j <= i), the density pattern (every pair of
  // a cluster once), the set-0 x set-1 term-1 pattern and the final pattern
  // (patterns only). Freeing H frees them all.
  SparseBlockMatrix *H = nullptr, *P = nullptr, *T1 = nullptr, *Fin = nullptr;
  std::vector<double> x, g;  // SCF step and gradient: nt angles, then nvo rotations
};

// What the two hybrid-orbital drivers do differently here: the set-0
// Hamiltonian the clusters are diagonalised on (null: f->Heff), whether
// wholly occupied or virtual clusters over several atoms are split, how
// the density pattern enters the set-0 x set-1 pattern (its storage word:
// 0 by half, 8 both blocks of every pair) and whether the final pattern is
// made.
struct QmN2bClusterRoad {
  const SparseBlockMatrix* H = nullptr;
  bool split = true;
  int t1_word = 0;
  bool final_pattern = true;
};

// Collective. f->Hb is turned into the hybrid basis, used and freed (set
// null). The run is refused with one line naming the cause when the
// clusters cannot be formed, when the largest exceeds the "scf" key "nmax",
// when an occupied orbital follows a virtual one in a cluster, and when the
// clusters split a second time.
void qm_n2b_clusters(QmN2bClusters* c, const QmN2bSetup& s, QmN2bFixed* f, const char* word,
                     const QmN2bClusterRoad& road = {});

}  // namespace qv
