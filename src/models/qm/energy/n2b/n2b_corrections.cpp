// Corrections after the hybrid-orbital SCF. E2 (option 1 or 2 over the
// cluster pairs, 3 and above on the cluster orbitals) works on the full Fock
// matrix in the final pattern (Heff and the density pattern
// together): Ffull = Heff + K + U + diag(a) of dP = P - diag(Z0)/2, as in the
// SCF. Ev folds shell set 1 in through
//   V = H01 + C1 - K1(dP),  C1_i = the set-0 x set-1 Coulomb-like blocks of
//   S = 2 dP_ii (one-centre, two-centre over G, set-0 moments on set-1
//   potentials between domains), K1 only with the term-1 exchange flag,
//   F_c = -(T V' + V T') / 2,  T = V / (e1[c] - e0[r]) (shell-weighted for
//   model kind 3),  Ev = 2 tr(F_c P).
// Every method of E2 returns half the correction (no spin factor).
//
// Tests: tests/models/qm/energy/n2b_corrections_mpi_test.cpp and the decks
// tests/decks/model_energies/qm_n2b_*.
#include "models/qm/energy/n2b/n2b_corrections.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2b/n2b_cluster_second_order.hpp"
#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/energy/n2b/n2b_scf.hpp"
#include "models/qm/energy/n2b/n2b_second_order.hpp"
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/hybrid/distributed_second_order.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

constexpr double kGapFloor = 1.0 / 4096.0;  // 2^-12
constexpr int kAmplitudeLimit = 64;

void negate(SparseBlockMatrix* M) {
  for (int32_t q = 0; q < M->count; ++q) M->table[0][q] = -M->table[0][q];
}

// The density pattern with the mirror of every pair added: rows of set 0,
// columns col_off (the (i, j) and the (j, i) block of a set-0 x set-1
// matrix differ).
SparseBlockMatrix* both_ways(const SparseBlockMatrix* P, const int32_t* row_off, const int32_t* col_off, int n) {
  std::vector<std::vector<int32_t>> rows(n);
  for (int i = 0; i < n; ++i)
    for (int e = P->row_start[i]; e < P->row_start[i + 1]; ++e) {
      const int j = P->col_list[e];
      rows[i].push_back(j);
      if (j != i) rows[j].push_back(i);
    }
  SparseBlockMatrix* M = mi_ma0(n);
  M->row_start[0] = 0;
  for (int i = 0; i < n; ++i) {
    std::sort(rows[i].begin(), rows[i].end());
    rows[i].erase(std::unique(rows[i].begin(), rows[i].end()), rows[i].end());
    M->row_start[i + 1] = M->row_start[i] + static_cast<int32_t>(rows[i].size());
  }
  M = mi_ma1(M, n);
  for (int i = 0; i < n; ++i) std::copy(rows[i].begin(), rows[i].end(), M->col_list + M->row_start[i]);
  M = mi_ma(M, col_off, row_off, n, 0);
  std::fill_n(M->table[0], M->count, 0.0);
  return M;
}

// P's pattern with room for both blocks of every pair (columns col_off).
SparseBlockMatrix* pair_form(const SparseBlockMatrix* P, const int32_t* row_off, const int32_t* col_off, int n) {
  return qm_n2b_pair_like(P, col_off, row_off, n, 1);
}

// Entry (i, j) of the pair form K (P's pattern) into blocks (i, j) and (j, i)
// of M (both_ways of P).
void unpack(SparseBlockMatrix* M, const SparseBlockMatrix* K, const SparseBlockMatrix* P, const int32_t* row_off,
            const int32_t* col_off, int n) {
  auto block = [&](int i, int j) -> double* {
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e)
      if (M->col_list[e] == j) return M->table[e];
    return nullptr;
  };
  for (int i = 0; i < n; ++i)
    for (int e = P->row_start[i]; e < P->row_start[i + 1]; ++e) {
      const int j = P->col_list[e];
      const int64_t first = int64_t{row_off[i + 1] - row_off[i]} * (col_off[j + 1] - col_off[j]);
      std::copy_n(K->table[e], first, block(i, j));
      if (j != i)
        std::copy_n(K->table[e] + first, int64_t{row_off[j + 1] - row_off[j]} * (col_off[i + 1] - col_off[i]),
                    block(j, i));
    }
}

// A: E2 of the selected method at the SCF's last point (master: E2 with the
// spin factor), its derivatives left in r.
double second_order(QmN2bCorrections* r, QmN2bClusters* c, const QmN2bSetup& s, const QmN2bFixed& f,
                    const QmN2bModel& m, double conv) {
  const int n = s.n;
  const int32_t* o0 = s.off0.data();
  SparseBlockMatrix *P = c->P, *Heff = f.Heff;
  qm_n2b_density(c, s);
  double EH = 0.0;
  mi_trmms(&EH, Heff->table, P->table, o0, Heff->col_list, P->col_list, Heff->row_start, P->row_start, n);
  if (master) std::printf("EH=%14.8lf\n", 2.0 * EH), std::fflush(stdout);

  r->P2 = qm_n2b_like(c->Fin, o0, o0, n);
  SparseBlockMatrix* Ffull = qm_n2b_like(c->Fin, o0, o0, n);
  mi_addmms(Ffull->table, Heff->table, o0, Ffull->col_list, Heff->col_list, Ffull->row_start, 1.0, Heff->row_start, 0,
            n, 1);
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, -0.5);
  SparseBlockMatrix* K = qm_n2b_like(P, o0, o0, n);
  QmN2bCoulomb J;
  qm_n2b_JK(K, P, &J, s, f, m, "", 1);  // "EJ=" between the J6 and K stages
  double EK = 0.0;
  mi_trmm1(&EK, K->table, P->table, o0, o0, K->col_list, K->row_start, n);
  if (master) std::printf("EK=%14.8lf\n", EK), std::fflush(stdout);
  qm_n2b_addJ(K, J, s);
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, 0.5);
  mi_addmms(Ffull->table, K->table, o0, Ffull->col_list, K->col_list, Ffull->row_start, 1.0, K->row_start, 0, n, 1);
  arena_free(K);

  r->gY.squares(o0, n);
  r->gU.assign(c->U.size(), 0.0);
  r->pgU.assign(c->pU.size(), nullptr);
  for (size_t k = 0; k < c->pU.size(); ++k)
    if (c->pU[k]) r->pgU[k] = r->gU.data() + (c->pU[k] - c->U.data());
  double E2 = 0.0;
  if (s.option == 1) {
    const int64_t skipped =
        qm_n1_E2mmBC(&E2, r->P2, P, c->H, Ffull->table, r->gY.p.data(), r->pgU.data(), c->pY.data(), c->pU.data(),
                     c->pe.data(), c->pF.data(), o0, c->pairs.data(), c->members.data(), c->coff.data(),
                     c->atoms.data(), c->aoff.data(), c->cproc.data(), c->nocc.data(), c->Nc, n);
    if (master && skipped > 0)
      std::printf(" QM_N2B: %lld occupied-virtual pairs of equal orbital energies skipped in E2\n",
                  static_cast<long long>(skipped));
  } else {
    const int status =
        s.option == 2
            ? qm_n1_E2nBC(&E2, r->P2, Ffull->table, r->gY.p.data(), r->pgU.data(), c->pY.data(), kGapFloor, conv,
                          s.z / 32, c->pU.data(), o0, c->members.data(), c->coff.data(), c->atoms.data(),
                          c->aoff.data(), c->cproc.data(), c->nocc.data(), c->Nc, n, kAmplitudeLimit)
            : qm_n1_E2nC(&E2, r->P2, Ffull, r->gY.p.data(), r->pgU.data(), c->pY.data(), kGapFloor, conv, s.z,
                         s.z / 32, c->pU.data(), o0, c->members.data(), c->coff.data(), c->atoms.data(),
                         c->aoff.data(), c->cproc.data(), s.process.data(), s.domain.data(), s.dproc.data(),
                         c->flags.data(), s.Na, c->Nc, n, s.nd, kAmplitudeLimit, 1);
    if (status == kXvoLimit)
      stop_at_limit("QM_N2B second-order amplitudes", kAmplitudeLimit, "iterations", nullptr, nullptr);
    if (status != kXvoConverged)
      stop_together(" QM_N2B second-order amplitudes: the solver stopped at its step bound or at a curvature that is"
                    " not positive; no energy is given as a result\n");
    // The cluster-orbital form returns half of its orbital gradients.
    if (s.option >= 3) {
      for (double& x : r->gY.data) x *= 2.0;
      for (double& x : r->gU) x *= 2.0;
    }
  }
  arena_free(Ffull);
  return master ? 2.0 * E2 : 0.0;
}

// B: Ev (master), with V, F_c and G_c left in r.
double set1(QmN2bCorrections* r, QmN2bClusters* c, const QmN2bSetup& s, const QmN2bFixed& f, const QmN2bModel& m) {
  const int n = s.n, N = s.N;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  SparseBlockMatrix* P = c->P;
  r->Fc = qm_n2b_like(P, o0, o0, n);
  r->Gc = qm_n2b_like(c->T1, o0, o1, n);
  r->V = qm_n2b_like(c->T1, o0, o1, n);
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, -0.5);

  stage_begin("J");
  QmN2bStore S, C1, V0, W1;
  S.squares(o0, n);
  mi_addm0m(P->table, S.p.data(), o0, o0, P->col_list, P->row_start, 2.0, n, 1);
  S.sum();
  C1.p.assign(n + 1, nullptr);
  const int size = mi_a0n(nullptr, o1, o0, n);
  C1.data.assign(size > 0 ? size : 1, 0.0);
  C1.p[0] = C1.data.data();
  mi_a0n(C1.p.data(), o1, o0, n);
  qm_FJ1a(C1.p.data(), S.p.data(), f.pR1.data(), o0, o1, s.process.data(), n, 1);
  qm_FJ1s(C1.p.data(), S.p.data(), m.xyz, m.Z, m.qd, s.G.cols.data(), s.G.rows.data(), n, 1);
  std::vector<int32_t> L1(n + 1, 0);
  qm_Ldn(L1.data(), m.Z, m.qd, 1, n);
  V0.moments(m.L0.data(), n), W1.moments(L1.data(), n);
  qm_dLn(S.p.data(), V0.p.data(), m.L0.data(), m.Z, m.qd, 0, n);
  qm_UJ(W1.p.data(), V0.p.data(), m.xyz, L1.data(), m.L0.data(), s.order.data(), s.dstart.data(), s.dproc.data(),
        s.nd);
  qm_vLn(C1.p.data(), W1.p.data(), L1.data(), m.Z, m.qd, 1, n);
  C1.sum();
  stage_end("J");

  // The term-1 exchange of a pair fills both of its blocks (the pair form,
  // (i, j) then (j, i)); unpacked into a matrix holding both ways.
  SparseBlockMatrix* M1 = both_ways(P, o0, o1, n);
  SparseBlockMatrix* K1 = pair_form(P, o0, o1, n);
  if (qmp::geti(m.qd, qmp::kKOption2) != 0) {
    stage_begin("K");
    qm_FK1a(K1->table, P->table, f.pR1.data(), o0, o1, P->col_list, P->row_start, s.process.data(), n, 1);
    qm_FK1(K1->table, P->table, m.xyz, m.Z, m.qd, P->col_list, P->row_start, n, 1);
    stage_end("K");
  }
  unpack(M1, K1, P, o0, o1, n);
  negate(M1);
  mi_addm0m(M1->table, C1.p.data(), o1, o0, M1->col_list, M1->row_start, 1.0, n, 0);
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, 0.5);
  SparseBlockMatrix* V = r->V;
  mi_addmmo(V->table, f.H01->table, V->col_list, f.H01->col_list, V->row_start, f.H01->row_start, 1.0, o1, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, 1, 1);
  mi_addmmo(V->table, M1->table, V->col_list, M1->col_list, V->row_start, M1->row_start, 1.0, o1, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, 1, 1);
  arena_free(M1);

  stage_begin("F2");
  const double* e0 = f.f01.data();
  const double* e1 = f.f01.data() + N;
  if (qmp::geti(m.qd, qmp::kModelKind) == 3) {
    std::vector<int32_t> shells(qm_numm(nullptr, m.Z, m.qd, n) + 1, 0);
    qm_numm(shells.data(), m.Z, m.qd, n);
    qm_n1_F2w(r->Fc, r->Gc, nullptr, V, P, e0, e1, shells.data(), o0, o1, s.domain.data(), s.dproc.data(), n, s.nd,
              s.z / 32);
  } else {
    qm_n1_F2(r->Fc, r->Gc, V, P, e0, e1, o0, o1, s.domain.data(), s.dproc.data(), n, s.nd, s.z / 32);
  }
  stage_end("F2");
  double Ev = 0.0;
  mi_trmms(&Ev, r->Fc->table, P->table, o0, r->Fc->col_list, P->col_list, r->Fc->row_start, P->row_start, n);
  return master ? 2.0 * Ev : 0.0;
}

}  // namespace

void qm_n2b_corrections(double* E, QmN2bCorrections* r, QmN2bClusters* c, const QmN2bSetup& s, const QmN2bFixed& f,
                        const QmN2bModel& m, double conv) {
  if (s.option != 0) {
    r->E2 = second_order(r, c, s, f, m, conv);
    if (master) {
      *E += r->E2;
      std::printf("E2=%14.8lf\nE =%14.8lf\n", r->E2, *E);
      std::fflush(stdout);
    }
  }
  r->Ev = set1(r, c, s, f, m);
  if (master) {
    *E += r->Ev;
    std::printf("Ev=%14.8lf\nE =%14.8lf\n", r->Ev, *E);
    std::fflush(stdout);
  }
}

}  // namespace qv
