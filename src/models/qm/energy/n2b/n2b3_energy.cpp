// Driver of the theory word QM_N2B3: every stage bracketed by its timer,
// all processes in the same order, the master printing and keeping the
// results.
//
// Tests: tests/models/qm/energy/n2b3_scf_mpi_test.cpp,
// tests/decks/model_energies (qm_n2b3_*).
#include "models/qm/energy/n2b/n2b3_energy.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "models/qm/energy/n2b/n2b3_gradient.hpp"
#include "models/qm/energy/n2b/n2b3_scf.hpp"
#include "models/qm/energy/n2b/n2b3_setup.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_n2b3_energy(double* E, double* G, double* M, const double* field, const double* xyz, const int32_t* Z,
                    const char* qd, const qm_rec::QmControl& ctrl, int natoms, int charge, int mult) {
  const double conv = ctrl.convergence[0];
  const int32_t limit = ctrl.iterations[0];
  if (limit < 1) stop_together(" theory QM_N2B3: scf key \"iterations\" = %d; it must be at least 1\n", limit);

  QmN2b3Start t;
  qm_n2b3_setup(&t, field, xyz, Z, qd, ctrl, natoms, charge, mult);
  QmN2bClusters c;
  QmN2bClusterRoad road;
  road.H = t.F0, road.split = false, road.t1_word = 8, road.final_pattern = false;
  qm_n2b_clusters(&c, t.s, &t.f, "QM_N2B3", road);
  // F0 (and the work copy of its couplings above it) served the hybrids and
  // clusters only: the cluster patterns are laid out again in its place.
  {
    const int32_t *o0 = t.s.off0.data(), *o1 = t.s.off1.data();
    const SparseSnapshot h = sparse_snapshot(c.H, natoms), p = sparse_snapshot(c.P, natoms),
                         w1 = sparse_snapshot(c.T1, natoms);
    arena_free(t.F0);
    t.F0 = nullptr;
    c.H = sparse_from_snapshot(h, o0, o0, natoms);
    c.P = sparse_from_snapshot(p, o0, o0, natoms);
    c.T1 = sparse_from_snapshot(w1, o1, o0, natoms);
  }

  QmN2b3Work w;
  qm_n2b3_work(&w, t.s, &t.f, &c, xyz, Z, qd, t.shells.data());
  if (!qm_n2b3_scf(w, conv, limit)) stop_at_limit("QM_N2B3 SCF", limit, "iterations", "iterations", "scf");
  if (master) {
    *E = w.E;
    std::copy_n(t.f.dipole, 3, M);
  }
  qm_n2b3_gradient(G, M, w);
  arena_free(t.f.H00);
}

}  // namespace qv
