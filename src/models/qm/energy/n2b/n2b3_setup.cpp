// Zeroth-order Hamiltonian of the hybrid-orbital SCF with shell set 1 at
// second order. Set 1 never receives orbitals: before any orbital exists
// its one-electron coupling H01 is folded into set 0 by the weighted
// second-order kernel, F2z = -1/2 (T H01' + H01 T'), T = w H01 / (e1 - e0),
// w = 1 / (1 + the shell mean of sum T^2), so that the hybrids and clusters
// see the set-1 lowering they will have in the SCF.
//
// Tests: tests/models/qm/energy/n2b3_setup_mpi_test.cpp.
#include "models/qm/energy/n2b/n2b3_setup.hpp"

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {
constexpr int kFrobenius = 2;
constexpr const char* kWord = "QM_N2B3";
}  // namespace

void qm_n2b3_setup(QmN2b3Start* t, const double* field, const double* xyz, const int32_t* Z, const char* qd,
                   const qm_rec::QmControl& ctrl, int n, int charge, int mult) {
  QmN2bSetup& s = t->s;
  QmN2bFixed& f = t->f;
  qm_n2b_setup(&s, kWord, xyz, Z, qd, ctrl, n, charge, mult, QmN2bHeader::hybrid_pairs);
  // Unscreened products: screened by domain blocks, the energy followed the
  // number of processes (8e-9 Eh on a water trimer) and the Newton SCF on
  // three could stall short of its convergence.
  s.screen = 0.0;
  qm_n2b_fixed_terms(&f, s, field, xyz, Z, qd, 0);
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  t->shells.assign(qm_numm(nullptr, Z, qd, n) + 1, 0);
  qm_numm(t->shells.data(), Z, qd, n);

  timer("F0", '0');
  timer("F0", '-');
  SparseBlockMatrix* F2z = nullptr;
  qm_n1_F2wa(&F2z, nullptr, nullptr, f.H01, nullptr, f.f01.data(), f.f01.data() + s.N, t->shells.data(), o0, o1,
             s.domain.data(), s.dproc.data(), n, s.nd, s.z, s.screen);
  SparseBlockMatrix* F0 = mi_addmma(f.Heff->table, F2z->table, f.Heff->col_list, F2z->col_list, f.Heff->row_start,
                                    1.0, 1.0, s.z, F2z->row_start, o0, o0, s.domain.data(), s.dproc.data(), n, s.nd, 0,
                                    0, 0, kFrobenius);
  // F0 laid out again where F2z was.
  const SparseSnapshot keep = sparse_snapshot(F0, n);
  arena_free(F2z);
  t->F0 = sparse_from_snapshot(keep, o0, o0, n);
  timer("F0", '+');
  timer("F0", 'r');

  f.Hb = qm_n2b_couplings(t->F0, s);
}

}  // namespace qv
