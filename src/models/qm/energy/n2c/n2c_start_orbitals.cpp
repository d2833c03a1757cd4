// Start orbitals of the localised-orbital SCF from hybrid clusters. Every
// decision taken on the master (the cluster search, the largest cluster,
// the occupation order, the occupied count) is broadcast before any process
// acts on it, so that a refusal ends all processes with one line. Each
// cluster is diagonalised and optimised by the process that owns most of
// its atoms, and the per-cluster results are summed so that every process
// holds every cluster's orbitals.
//
// Tests: tests/models/qm/energy/n2c_driver_mpi_test.cpp.
#include "models/qm/energy/n2c/n2c_start_orbitals.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/energy/n2b/n2b_cluster_coefficients.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_transforms.hpp"
#include "models/qm/hybrid/distributed_zeroth_order.hpp"
#include "models/qm/hybrid/group_orbitals.hpp"
#include "models/qm/hybrid/group_ownership.hpp"
#include "models/qm/hybrid/orbital_groups.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kTransformIterations = 128;
constexpr double kThreshold = 1.0 / 65536.0;  // 2^-16
constexpr double kStepBound = 0.25;
constexpr int kInner = 32, kOuter = 16;

}  // namespace

void qm_n2c_start(QmN2cOrbitals* o, QmN2cModel* m) {
  const QmN2bSetup& s = *m->s;
  QmN2bFixed& f = *m->f;
  const int n = s.n, N = s.N, No = s.Na, Nv = N - No;
  const int32_t* o0 = s.off0.data();
  SparseBlockMatrix* Hb = f.Hb;

  // Transforms on the couplings, the couplings in the hybrid bases, the
  // strongest couplings of every hybrid.
  std::vector<double> Y;
  std::vector<double*> pY;
  lay_out(Y, pY, o0, n, 1);
  stage_begin("Ba");
  qm_cHaa(pY.data(), Hb->table, o0, Hb->col_list, Hb->row_start, s.process.data(), kThreshold, n,
          kTransformIterations);
  stage_end("Ba");
  stage_begin("Ha");
  qm_n1_Haa(Hb->table, Hb->table, pY.data(), o0, Hb->col_list, Hb->row_start, n, 1);
  stage_end("Ha");
  stage_begin("iH");
  std::vector<int32_t> table(static_cast<size_t>(N) * std::max(s.nb, 1) + 1), order(N + 1);
  qm_n1_iHaa(Hb->table, table.data(), order.data(), o0, Hb->col_list, Hb->row_start, s.b0, s.b1, s.process.data(), 1,
             s.nb, n);
  arena_free(Hb);
  f.Hb = nullptr;

  // The clusters on the master.
  std::vector<int32_t> members(N + 1, 0), coff(N + 2, 0), atoms(N + 1, 0), aoff(N + 2, 0), cproc(N + 1, 0);
  int32_t head[2];  // Nc, the largest cluster
  form_clusters(head, members, coff, table, order, s.nb, N);
  if (head[0] < 0)
    stop_together(" %s: the clusters of the hybrid couplings could not be formed (%d)\n", m->word, head[0]);
  if (head[1] > s.nmax) stop_together(" scf nmax = %d: a cluster of %d functions is larger\n", s.nmax, head[1]);
  int Nc = head[0];
  if (master) {
    mi_nrcm(atoms.data(), aoff.data(), members.data(), coff.data(), o0, n, Nc);
    mi_n_print(aoff.data(), Nc, 4, 7);
    std::vector<int32_t> perm(Nc + 1);
    qm_nr_sort(perm.data(), atoms.data(), aoff.data(), Nc);
    qm_nr_ord(members.data(), coff.data(), perm.data(), Nc);
    qm_nr_ord(atoms.data(), aoff.data(), perm.data(), Nc);
    Nc = qm_nr_u(atoms.data(), aoff.data(), members.data(), coff.data(), Nc);
    cluster_histogram(coff, Nc);
    std::fflush(stdout);
    qm_pHm(cproc.data(), s.process.data(), atoms.data(), aoff.data(), coff.data(), Nc, Nproc);
  }
  mpi_message(&Nc, 1, kMsgInt32, 0, 'b');
  bcast_ints(coff.data(), Nc + 1);
  bcast_ints(members.data(), N);
  bcast_ints(aoff.data(), Nc + 1);
  bcast_ints(atoms.data(), aoff[Nc]);
  bcast_ints(cproc.data(), Nc);
  std::vector<int32_t> pairs(2 * static_cast<size_t>(N) + 2, 0);
  i2list(pairs.data(), members.data(), coff.data(), Nc);
  stage_end("iH");

  // Heff on the pairs of the owned clusters; the cluster Hamiltonians and
  // their orbitals (by rows of the member functions).
  std::vector<double> Q, e, Hc;
  std::vector<double*> pQ, pe, pHc;
  lay_out(Q, pQ, coff.data(), Nc, 1);
  lay_out(e, pe, coff.data(), Nc, 2);
  lay_out(Hc, pHc, coff.data(), Nc, 0, cproc.data());
  SparseBlockMatrix* Hm = mi_ma0(n);
  qm_n1_kHm(nullptr, Hm->row_start, atoms.data(), aoff.data(), cproc.data(), n, Nc);
  Hm = mi_ma1(Hm, n);
  qm_n1_kHm(Hm->col_list, Hm->row_start, atoms.data(), aoff.data(), cproc.data(), n, Nc);
  Hm = mi_ma(Hm, o0, o0, n, 0);
  std::fill_n(Hm->table[0], Hm->count, 0.0);
  mi_addmms(Hm->table, f.Heff->table, o0, Hm->col_list, f.Heff->col_list, Hm->row_start, 1.0, f.Heff->row_start, 0, n,
            0);
  qm_n1_HBm(pHc.data(), Hm->table, pY.data(), o0, pairs.data(), Hm->col_list, Hm->row_start, cproc.data(), n);
  qm_n1_E0m(nullptr, nullptr, pHc.data(), pQ.data(), pe.data(), coff.data(), nullptr, cproc.data(), Nc);
  sum_all(Q);
  sum_all(e);

  // Aufbau over all cluster orbitals; the occupation order checked.
  std::vector<int32_t> flags(N + 1, 0), nocc(Nc + 1, 0);
  int32_t wrong = -1;
  if (master) {
    OrbitalEnergySummary sum;
    qm_oem(flags.data(), &sum, e.data(), No, N);
    if (qm_nom(nocc.data(), flags.data(), coff.data(), Nc) < 0) {
      for (int k = 0; k < Nc && wrong < 0; ++k)
        for (int p = coff[k] + 1; p < coff[k + 1]; ++p)
          if (flags[p] == 1 && flags[p - 1] == 0) wrong = k;
    } else {
      std::printf(" eo = %9.6lf\n ev = %9.6lf\n", sum.eo, sum.ev);
    }
    std::fflush(stdout);
  }
  wrong = master_value(wrong);
  if (wrong >= 0) stop_together(" %s: cluster %d holds an occupied orbital above a virtual one\n", m->word, wrong + 1);
  bcast_ints(nocc.data(), Nc);
  bcast_ints(flags.data(), N);

  // The transforms once for the zeroth-order energy of this occupation.
  stage_begin("B");
  std::fill(Q.begin(), Q.end(), 0.0);
  std::fill(e.begin(), e.end(), 0.0);
  double E = 0.0;
  qm_n1_E0m_opt(&E, pQ.data(), pe.data(), pY.data(), Hm->table, Hm->col_list, kStepBound, kThreshold, Hm->row_start,
                o0, pairs.data(), coff.data(), nocc.data(), s.process.data(), cproc.data(), n, Nc, kInner, kOuter, 1);
  sum_all(Q);
  sum_all(e);
  stage_end("B");
  arena_free(Hm);

  // One atom per orbital; the occupied and the virtual lists by atom.
  std::vector<int32_t> assign(N + 1, 0), atomOf(N + 1, 0), occ(std::max(No, 1)), virt(std::max(Nv, 1));
  qm_iCnm(pQ.data(), assign.data(), coff.data(), cproc.data(), Nc);
  mpi_message(assign.data(), N, kMsgInt32, 0, '+');
  int32_t found = No;
  if (master) {
    qm_krcm(atomOf.data(), assign.data(), members.data(), o0, n);
    found = qm_orcm(occ.data(), virt.data(), atomOf.data(), flags.data(), N);
  }
  found = master_value(found);
  if (found != No) stop_together(" %s: %d occupied orbitals found for %d electron pairs\n", m->word, found, No);
  bcast_ints(atomOf.data(), N);
  bcast_ints(occ.data(), No);
  bcast_ints(virt.data(), Nv);

  m->occ.assign(n + 1, 0);
  m->virt.assign(n + 1, 0);
  qm_n1_BCn(&o->Co, pY.data(), pQ.data(), o0, m->occ.data(), members.data(), coff.data(), atoms.data(), aoff.data(),
            atomOf.data(), occ.data(), s.process.data(), No, n, Nc);
  qm_n1_BCn(&o->Cv, pY.data(), pQ.data(), o0, m->virt.data(), members.data(), coff.data(), atoms.data(), aoff.data(),
            atomOf.data(), virt.data(), s.process.data(), Nv, n, Nc);
}

}  // namespace qv
