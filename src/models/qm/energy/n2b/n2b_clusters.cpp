// Hybrid transforms and clusters of the hybrid-orbital SCF. The master forms,
// merges and splits the clusters and broadcasts them; every cluster is then
// diagonalised by the process of its domain and the per-cluster results are
// summed, so that all processes hold every cluster's orbitals. Decisions
// taken on the master (the largest cluster, the occupation order, the
// split) are broadcast first, so that a refusal stops every process with
// one line.
//
// Tests: tests/models/qm/energy/n2b_clusters_mpi_test.cpp.
#include "models/qm/energy/n2b/n2b_clusters.hpp"
#include "models/qm/energy/n2b/n2b_arrays.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_transforms.hpp"
#include "models/qm/hybrid/distributed_zeroth_order.hpp"
#include "models/qm/hybrid/group_orbitals.hpp"
#include "models/qm/hybrid/group_ownership.hpp"
#include "models/qm/hybrid/orbital_groups.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kFrobenius = 2;
constexpr int kTransformIterations = 128;
constexpr double kThreshold = 1.0 / 65536.0;  // 2^-16
constexpr double kStepBound = 0.25;
constexpr int kInner = 32, kOuter = 16;

// A pattern over atoms from a counting-and-filling rule fill(cols, rows).
template <class Fill>
SparseBlockMatrix* pattern(const int32_t* off, int n, Fill fill) {
  SparseBlockMatrix* M = mi_ma0(n);
  fill(nullptr, M->row_start);
  M = mi_ma1(M, n);
  fill(M->col_list, M->row_start);
  M = mi_ma(M, off, off, n, 0);
  std::fill(M->table[0], M->table[0] + M->count, 0.0);
  return M;
}

}  // namespace

void qm_n2b_clusters(QmN2bClusters* c, const QmN2bSetup& s, QmN2bFixed* f, const char* word,
                     const QmN2bClusterRoad& road) {
  const int n = s.n, N = s.N, nd = s.nd, No = s.Na;
  const int32_t* o0 = s.off0.data();
  SparseBlockMatrix* Hb = f->Hb;
  const SparseBlockMatrix* H0 = road.H ? road.H : f->Heff;

  // The transforms on the couplings, then the couplings in the hybrid bases.
  lay_out(c->Y, c->pY, o0, n, 1);
  stage_begin("Ba");
  qm_cHaa(c->pY.data(), Hb->table, o0, Hb->col_list, Hb->row_start, s.process.data(), kThreshold, n,
          kTransformIterations);
  stage_end("Ba");
  stage_begin("Ha");
  qm_n1_Haa(Hb->table, Hb->table, c->pY.data(), o0, Hb->col_list, Hb->row_start, n, 1);
  stage_end("Ha");
  stage_begin("iH");
  std::vector<int32_t> table(static_cast<size_t>(N) * std::max(s.nb, 1) + 1), order(N + 1);
  qm_n1_iHaa(Hb->table, table.data(), order.data(), o0, Hb->col_list, Hb->row_start, s.b0, s.b1, s.process.data(), 1,
             s.nb, n);
  stage_end("iH");
  arena_free(Hb);
  f->Hb = nullptr;

  // The clusters on the master; the largest one checked on every process.
  std::vector<int32_t>&members = c->members, &coff = c->coff, &atoms = c->atoms, &aoff = c->aoff;
  members.assign(N + 1, 0), coff.assign(N + 2, 0), atoms.assign(N + 1, 0), aoff.assign(N + 2, 0);
  c->cdomain.assign(N + 1, 0), c->cproc.assign(N + 1, 0), c->nocc.assign(N + 1, 0), c->flags.assign(N + 1, 0);
  int32_t head[2];  // Nc, the largest cluster
  form_clusters(head, members, coff, table, order, s.nb, N);
  if (head[0] < 0) stop_together(" %s: the clusters of the hybrid couplings could not be formed (%d)\n", word, head[0]);
  if (head[1] > s.nmax) stop_together(" scf nmax = %d: a cluster of %d functions is larger\n", s.nmax, head[1]);
  int Nc = head[0];

  for (int pass = 0;; ++pass) {
    // Merged by atom sets, each cluster given to a domain holding its atoms.
    if (master) {
      mi_nrcm(atoms.data(), aoff.data(), members.data(), coff.data(), o0, n, Nc);
      if (road.split) std::printf(" r:\n");  // without the split (QM_N2B3) the histogram stands bare
      mi_n_print(aoff.data(), Nc, 4, 7);
      std::vector<int32_t> perm(Nc + 1);
      qm_nr_sort(perm.data(), atoms.data(), aoff.data(), Nc);
      qm_nr_ord(members.data(), coff.data(), perm.data(), Nc);
      qm_nr_ord(atoms.data(), aoff.data(), perm.data(), Nc);
      Nc = qm_nr_u(atoms.data(), aoff.data(), members.data(), coff.data(), Nc);
      cluster_histogram(coff, Nc);
      std::fflush(stdout);
      qm_pHm(c->cdomain.data(), s.domain.data(), atoms.data(), aoff.data(), coff.data(), Nc, nd);
      for (int k = 0; k < Nc; ++k) c->cproc[k] = s.dproc[c->cdomain[k]];
    }
    mpi_message(&Nc, 1, kMsgInt32, 0, 'b');
    bcast_ints(coff.data(), Nc + 1);
    bcast_ints(members.data(), N);
    bcast_ints(aoff.data(), Nc + 1);
    bcast_ints(atoms.data(), aoff[Nc]);
    bcast_ints(c->cdomain.data(), Nc);
    bcast_ints(c->cproc.data(), Nc);
    c->pairs.assign(2 * static_cast<size_t>(N) + 2, 0);
    i2list(c->pairs.data(), members.data(), coff.data(), Nc);
    lay_out(c->U, c->pU, coff.data(), Nc, 1);
    lay_out(c->e, c->pe, coff.data(), Nc, 2);
    lay_out(c->F, c->pF, coff.data(), Nc, 0, c->cproc.data());

    // Heff on the pairs of the owned clusters; their orbitals.
    if (c->H) arena_free(c->H);
    c->H = pattern(o0, n, [&](int32_t* cols, int32_t* rows) {
      qm_n1_kHm(cols, rows, atoms.data(), aoff.data(), c->cproc.data(), n, Nc);
    });
    mi_addmms(c->H->table, H0->table, o0, c->H->col_list, H0->col_list, c->H->row_start, 1.0, H0->row_start, 0, n,
              0);
    qm_n1_HBm(c->pF.data(), c->H->table, c->pY.data(), o0, c->pairs.data(), c->H->col_list, c->H->row_start,
              c->cproc.data(), n);
    qm_n1_E0m(nullptr, nullptr, c->pF.data(), c->pU.data(), c->pe.data(), coff.data(), nullptr, c->cproc.data(), Nc);
    sum_all(c->U);
    sum_all(c->e);

    // Aufbau over all clusters, the occupation order checked, the split.
    int32_t verdict[2] = {Nc, -1};  // the count after the split; a cluster out of order
    if (master) {
      OrbitalEnergySummary sum;
      qm_oem(c->flags.data(), &sum, c->e.data(), No, N);
      std::printf(" Eo = %17.10lf\n Ev = %17.10lf\n", sum.Eo, sum.Ev);
      std::printf(" eo = %13.10lf\n ev = %13.10lf\n", sum.eo, sum.ev);
      if (qm_nom(c->nocc.data(), c->flags.data(), coff.data(), Nc) < 0) {
        for (int k = 0; k < Nc && verdict[1] < 0; ++k)
          for (int p = coff[k] + 1; p < coff[k + 1]; ++p)
            if (c->flags[p] == 1 && c->flags[p - 1] == 0) verdict[1] = k;
      } else if (road.split) {
        mi_no_print(coff.data(), c->nocc.data(), Nc, 4, 7);
        mi_nom_print(coff.data(), c->nocc.data(), aoff.data(), Nc, 4, 7);
        verdict[0] = qm_no0rm(members.data(), coff.data(), c->nocc.data(), o0, n, Nc);
        std::printf(" nc = %d\n", verdict[0] - Nc);
      }
      std::fflush(stdout);
    }
    mpi_message(verdict, 2, kMsgInt32, 0, 'b');
    if (verdict[1] >= 0)
      stop_together(" %s: cluster %d holds an occupied orbital above a virtual one\n", word, verdict[1] + 1);
    if (verdict[0] == Nc) break;
    if (pass > 0) stop_together(" %s: the clusters split a second time (%d into %d)\n", word, Nc, verdict[0]);
    Nc = verdict[0];
    if (master) cluster_histogram(coff, Nc), std::fflush(stdout);
  }
  c->Nc = Nc;
  bcast_ints(c->nocc.data(), Nc);
  bcast_ints(c->flags.data(), N);
  c->nvo = qm_nvom(coff.data(), c->nocc.data(), Nc);
  if (master) std::printf(" Nt = %d + %d = %d\n", s.nt, c->nvo, s.nt + c->nvo), std::fflush(stdout);

  // The transforms once for the zeroth-order energy.
  stage_begin("B");
  std::fill(c->U.begin(), c->U.end(), 0.0);
  std::fill(c->e.begin(), c->e.end(), 0.0);
  double E = 0.0;
  c->status = qm_n1_E0m_opt(&E, c->pU.data(), c->pe.data(), c->pY.data(), c->H->table, c->H->col_list, kStepBound,
                            kThreshold, c->H->row_start, o0, c->pairs.data(), coff.data(), c->nocc.data(),
                            s.process.data(), c->cproc.data(), n, Nc, kInner, kOuter, 1);
  sum_all(c->U);
  sum_all(c->e);
  c->E0 = 0.0;
  for (int k = 0; k < Nc; ++k)
    for (int p = 0; p < c->nocc[k]; ++p) c->E0 += c->e[coff[k] + p];
  stage_end("B");

  // The density pattern, then the term-1 and final patterns.
  c->P = pattern(o0, n, [&](int32_t* cols, int32_t* rows) {
    qm_n1_kDm(cols, rows, atoms.data(), aoff.data(), s.domain.data(), s.dproc.data(), n, Nc);
  });
  c->T1 = mi_addmma(nullptr, nullptr, s.M.cols.data(), c->P->col_list, s.M.rows.data(), 1.0, 1.0, -1.0,
                    c->P->row_start, s.off1.data(), o0, s.domain.data(), s.dproc.data(), n, nd, 1, road.t1_word, 1,
                    kFrobenius);
  if (road.final_pattern)
    c->Fin = mi_addmma(nullptr, nullptr, f->Heff->col_list, c->P->col_list, f->Heff->row_start, 1.0, 1.0, -1.0,
                       c->P->row_start, o0, o0, s.domain.data(), s.dproc.data(), n, nd, 0, 0, 0, kFrobenius);

  // The other per-cluster stores and the SCF vectors.
  lay_out(c->D, c->pD, coff.data(), Nc, 0);
  lay_out(c->D1, c->pD1, coff.data(), Nc, 0);
  lay_out(c->G, c->pG, coff.data(), Nc, 1);
  c->x.assign(static_cast<size_t>(s.nt) + c->nvo + 1, 0.0);
  c->g.assign(static_cast<size_t>(s.nt) + c->nvo + 1, 0.0);
}

}  // namespace qv
