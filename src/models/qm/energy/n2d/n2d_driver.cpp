// The QM_N2D driver: the set-up and fixed terms of the hybrid-orbital
// drivers (no coupling pattern is used), the per-atom stores of the
// two-electron terms, the start density (the record of the last
// evaluation, or the purified Fock matrix Heff + F2 of the core), the
// purification SCF, then always the gradient and the dipole, and the
// density record.
//
// Tests: tests/models/qm/energy/n2d_driver_mpi_test.cpp,
// tests/decks/model_energies (qm_n2d_*).
#include "models/qm/energy/n2d/n2d_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/energy/n2b/n2b_purification.hpp"
#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/energy/n2d/n2d_record.hpp"
#include "models/qm/energy/n2d/n2d_scf.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;
constexpr int kPurificationSteps = 32;

// A block-diagonal store over co x ro blocks (ro null: moments of orders).
void lay_out(QmN2dStore& st, const int32_t* co, const int32_t* ro, const int32_t* orders, int n) {
  st.at.assign(n + 1, nullptr);
  const int size = orders ? mi_a0l(nullptr, orders, n) : mi_a0n(nullptr, co, ro, n);
  st.data.assign(size > 0 ? size : 1, 0.0);
  st.at[0] = st.data.data();
  if (orders)
    mi_a0l(st.at.data(), orders, n);
  else
    mi_a0n(st.at.data(), co, ro, n);
}

// D purified from the core Fock matrix Heff + F2[H01] (on the arena).
M* cold_start(QmN2dWork& w) {
  const QmN2bSetup& s = w.s;
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *dom = s.domain.data(), *dp = s.dproc.data();
  stage_begin("F0");
  M* F2 = nullptr;
  qm_n1_F2wa(&F2, nullptr, nullptr, w.f.H01, nullptr, w.f.f01.data(), w.f.f01.data() + s.N, w.shells.data(), o0, o1,
             dom, dp, n, s.nd, s.z, s.z / 32);
  M* F = mi_addmma(w.f.Heff->table, F2->table, w.f.Heff->col_list, F2->col_list, w.f.Heff->row_start, 1.0, 1.0, s.z,
                   F2->row_start, o0, o0, dom, dp, n, s.nd, 0, 0, 0, kFrobenius);
  stage_end("F0");
  stage_begin("D0");
  M* D = nullptr;
  qm_n1_D0(&D, F->table, o0, F->col_list, F->row_start, dom, s.z, dp, s.Nb, n, s.nd, kPurificationSteps);
  stage_end("D0");
  // D moved down to where F2 began.
  const std::vector<int32_t> rows(D->row_start, D->row_start + n + 1), cols(D->col_list, D->col_list + D->row_start[n]);
  const std::vector<double> data(D->table[0], D->table[0] + D->count);
  arena_free(F2);
  D = mi_ma0(n);
  std::copy(rows.begin(), rows.end(), D->row_start);
  D = mi_ma1(D, n);
  std::copy(cols.begin(), cols.end(), D->col_list);
  D = mi_ma(D, o0, o0, n, 0);
  std::copy(data.begin(), data.end(), D->table[0]);
  return D;
}

}  // namespace

void qm_n2d_energy(double* energy, double* gradient, double* dipole, const double* field, const double* xyz,
                   const int32_t* Z, const char* qd, const qm_rec::QmControl& ctrl, const char* record, int n,
                   int charge, int mult, int restart) {
  QmN2dWork w;
  QmN2bSetup& s = w.s;
  qm_n2b_setup(&s, "QM_N2D", xyz, Z, qd, ctrl, n, charge, mult, QmN2bHeader::purification);
  const double conv = ctrl.convergence[0];
  const int itmax = ctrl.iterations[0];
  const int NI = std::max(ctrl.nf, 1);
  qm_n2b_fixed_terms(&w.f, s, field, xyz, Z, qd, 0);  // no coupling matrix: purification needs none
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  w.L0.assign(n > 0 ? n : 1, 0), w.L1.assign(n > 0 ? n : 1, 0);
  qm_Ldn(w.L0.data(), Z, qd, 0, n);
  qm_Ldn(w.L1.data(), Z, qd, 1, n);
  w.shells.assign(qm_numm(nullptr, Z, qd, n) + 1, 0);
  qm_numm(w.shells.data(), Z, qd, n);
  for (QmN2dStore* st : {&w.S, &w.J0}) lay_out(*st, o0, o0, nullptr, n);
  for (QmN2dStore* st : {&w.S1, &w.J1}) lay_out(*st, o1, o0, nullptr, n);
  for (QmN2dStore* st : {&w.m0, &w.phi0}) lay_out(*st, nullptr, nullptr, w.L0.data(), n);
  for (QmN2dStore* st : {&w.m1, &w.phi1}) lay_out(*st, nullptr, nullptr, w.L1.data(), n);

  M* D = restart ? qm_n2d_read_density(record, s) : nullptr;
  if (!D) D = cold_start(w);
  timer("SCF", '0');
  timer("SCF", '-');
  qm_n2d_scf(w, D, xyz, Z, qd, conv, itmax, NI);
  timer("SCF", '+');
  timer("SCF", 'r');
  if (!w.converged) stop_at_limit("QM_N2D SCF", itmax, "iterations", "iterations", "scf");

  std::vector<double> g(3 * static_cast<size_t>(n) + 1, 0.0);
  double mu[3] = {0.0, 0.0, 0.0};
  if (master) std::copy_n(w.f.dipole, 3, mu);
  qm_n2d_gradient(g.data(), mu, w, xyz, Z, qd);
  if (master) {
    std::copy_n(g.data(), 3 * static_cast<size_t>(n), gradient);
    std::copy_n(mu, 3, dipole);
    *energy = w.E;
    std::printf(" gmax = %10.8lf\n", rnmax(g.data(), 3 * int64_t{n}, 3));
    std::fflush(stdout);
  }
  qm_n2d_write_density(record, w.D, n);
  arena_free(w.f.H00);
}

}  // namespace qv
