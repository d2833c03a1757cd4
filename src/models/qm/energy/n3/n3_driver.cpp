// The QM_N3 driver: counts, pair lists and owners; the stored tensors of
// this process's share of all pairs (direct 0); the core matrix gathered on
// the master; the start orbitals; the SCF of orbital rotations; then the
// dipole, the gradient and the analyses. Storage comes from the arena in
// stack order and goes back in one release.
//
// Tests: tests/models/qm/energy/n3_driver_mpi_test.cpp (theory QM, central
// differences, rotations, process counts), tests/decks/model_energies/qm_n3_*.
#include "models/qm/energy/n3/n3_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n3/n3_core.hpp"
#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy/n3/n3_start.hpp"
#include "models/qm/energy/n3/n3_tensors.hpp"
#include "models/qm/energy/n3/n3_work.hpp"
#include "models/qm/orbital_models/bench_dispatcher.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/run_end.hpp"
#include "runtime/timer.hpp"

namespace qv {

// Calls mi_a0n twice: with a null table it only returns the number of doubles, and the second call
// sets the atom slots from table[0]. The slots point into data, so resizing data afterwards, or
// copying the object, would leave them pointing at the wrong storage.
void QmN3Diag::layout(const int32_t* co, const int32_t* ro, int n) {
  table.assign(n + 1, nullptr);
  const int size = mi_a0n(nullptr, co, ro, n);
  // At least one double is kept, so table[0] is a real address even when no block has an element.
  data.assign(size > 0 ? size : 1, 0.0);
  table[0] = data.data();
  mi_a0n(table.data(), co, ro, n);
}

void QmN3Diag::zero() { std::fill(data.begin(), data.end(), 0.0); }

// Collective: data must have the same length on every process, which holds when all of them call
// layout with the same offsets.
void QmN3Diag::sum() { mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, '+'); }

void QmN3Diag::broadcast() { mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, 'b'); }

// Builds the matrix in three stages whose order is fixed: the row starts must be in place before
// mi_ma1 makes room for the column list, and both before mi_ma lays out the blocks. Each stage may
// return a new pointer, so M is reassigned. The blocks pair off1 functions with off0 functions and
// start at zero.
SparseBlockMatrix* qm_n3_pairs(const QmN2Pattern& p, const int32_t* off0, const int32_t* off1, int n) {
  SparseBlockMatrix* M = mi_ma0(n);
  std::copy(p.rows.begin(), p.rows.begin() + n + 1, M->row_start);
  M = mi_ma1(M, n);
  std::copy(p.cols.begin(), p.cols.end(), M->col_list);
  M = mi_ma(M, off1, off0, n, 1);
  std::fill_n(M->table[0], M->count, 0.0);
  return M;
}

// Only the lower triangle of each full m by m block is read, so that half must be complete. With
// o[i] = 4 and m = 3, a = 2 and b = 1 add B[7] to element (6, 5) of the packed F.
void qm_n3_add_diag(double* F, const QmN3Diag& D, const int32_t* o, int n) {
  for (int i = 0; i < n; ++i) {
    const int first = o[i], m = o[i + 1] - o[i];
    const double* B = D.table[i];
    for (int a = 0; a < m; ++a)
      for (int b = 0; b <= a; ++b) F[packed_index(first + a, first + b)] += B[a * m + b];
  }
}

// F1 holds one run of N1 values per set-0 function. With o0[i] = 4, o1[i] = 10, m = 3 and N1 = 20,
// a = 5 and c = 2 add B[5] to F1[112]. An atom without set-1 functions adds nothing.
void qm_n3_add_diag1(double* F1, const QmN3Diag& D, const int32_t* o0, const int32_t* o1, int N1, int n) {
  for (int i = 0; i < n; ++i) {
    const int m = o1[i + 1] - o1[i];
    const double* B = D.table[i];
    for (int a = o0[i]; a < o0[i + 1]; ++a)
      for (int c = 0; c < m; ++c) F1[int64_t{a} * N1 + o1[i] + c] += B[(a - o0[i]) * m + c];
  }
}

namespace {

// Null on every process but the master, so the result may be dereferenced only there. A zero count
// still yields one double.
double* master_doubles(int64_t count) { return master ? arena_alloc<double>(count > 0 ? count : 1) : nullptr; }

// The distributed matrices, the block-diagonal stores and the master's
// dense work, in that order on the arena.
void lay_out(QmN3Work& w) {
  const QmN3Setup& s = *w.s;
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  // Pk must stay the first arena allocation here: without stored tensors qm_n3_energy releases the
  // arena from it.
  w.Pk = qm_n2_matrix(s.k, o0, n);
  w.K0 = qm_n2_matrix(s.k, o0, n);
  w.Yk = qm_n3_pairs(s.k, o0, o1, n);
  w.K1 = qm_n3_pairs(s.k, o0, o1, n);
  if (s.open) {
    w.Sk = qm_n2_matrix(s.k, o0, n);
    w.Ks = qm_n2_matrix(s.k, o0, n);
    w.Zk = qm_n3_pairs(s.k, o0, o1, n);
    w.K1s = qm_n3_pairs(s.k, o0, o1, n);
  }
  w.Pd.layout(o0, o0, n);
  w.Jd.layout(o0, o0, n);
  w.Yd.layout(o1, o0, n);
  w.J1d.layout(o1, o0, n);
  const int64_t Nt = s.Nt, N01 = int64_t{s.N} * s.N1;
  w.H = master_doubles(Nt);
  w.H1 = master_doubles(N01);
  w.w = master_doubles(s.N + s.N1);
  w.P = master_doubles(Nt);
  w.F = master_doubles(Nt);
  w.F1 = master_doubles(N01);
  w.Y = master_doubles(N01);
  if (s.open) {
    w.S = master_doubles(Nt);
    w.Fs = master_doubles(Nt);
    w.F1s = master_doubles(N01);
    w.Ys = master_doubles(N01);
  }
  // Held by every process, unlike the dense matrices: qm_n3_core broadcasts p0, and each process
  // adds its own share of d6 before the sum.
  w.p0 = arena_alloc<double>(std::max(s.N, 1));
  w.d6 = arena_alloc<double>(std::max(s.N, 1));
  if (master) {
    clear(w.H, Nt, 0.0);
    clear(w.H1, N01, 0.0);
  }
}

// The test bench in place of the evaluation ends the run normally.
[[noreturn]] void bench_done(int print) {
  if (master) {
    std::printf("\n QM_N3: the test bench of \"scf\" print %d is done; no energy is given as a result\n", print);
    std::fflush(stdout);
  }
  // Reached by all processes, not just the master, so the whole run ends together.
  finish(0);
}

}  // namespace

void qm_n3_energy(double* energy, double* gradient, double* dipole, double* C, double* e, const double* xyz,
                  const double* field, const int32_t* z, const int32_t* frag, const char* qd,
                  const qm_rec::QmControl& ctrl, int n, int charge, int mult, int restricted, int given) {
  QmN3Setup s;
  qm_n3_setup(&s, xyz, z, qd, n, charge, mult, restricted);
  qm_n3_mixing(ctrl, s.N, s.Na, s.Nb, restricted, given);
  QmN3Work w;
  // w keeps pointers to s and to the caller's arrays and copies none of them, so all must outlive
  // it.
  w.s = &s, w.xyz = xyz, w.Z = z, w.qd = qd, w.restricted = restricted;
  w.direct = ctrl.direct;
  w.print = ctrl.print;
  w.nit = ctrl.iterations[0];
  w.eps = ctrl.convergence[0];
  w.kind = qmp::geti(qd, qmp::kModelKind);
  w.exchange1 = qmp::geti(qd, qmp::kKOption2);
  w.C = C, w.e = e;
  // The first call, with a null list, only counts; the extra element keeps the list from being
  // empty.
  w.shells.assign(qm_numm(nullptr, z, qd, n) + 1, 0);
  qm_numm(w.shells.data(), z, qd, n);

  timer("R", '0');
  // The lowest arena block of this run, R0 with stored tensors and Pk otherwise; releasing it at
  // the end frees everything above it too.
  void* first = nullptr;
  if (w.direct == 0) {
    timer("R", '-');
    qm_n3_tensors(&w.t, xyz, z, qd, s);
    first = w.t.R0;
    timer("R", '+');
    timer("R", 'r');
  }
  lay_out(w);
  if (!first) first = w.Pk;

  timer("H", '0');
  timer("H", '-');
  // A null R6 makes the core step recompute the r^-6 blocks instead of reading stored ones.
  qm_n3_core(w.H, w.H1, w.p0, w.d6, w.w, &w.E0, w.t.R6 ? w.t.R6->table : nullptr, xyz, z, qd, s);
  timer("H", '+');
  timer("H", 'r');
  const int N = s.N;
  // The core matrix without the r^-6 response of the reference occupations.
  auto core_less_d6 = [&] {
    // Undoes in the copy F the d6 that qm_n3_core added to the diagonal of H; H itself keeps it
    // for the SCF.
    if (!master) return;
    copy(w.F, w.H, s.Nt);
    for (int i = 0; i < N; ++i) w.F[packed_index(i, i)] -= w.d6[i];
  };
  // The bench is collective over a matrix every process holds; F is the
  // master's.
  auto bench = [&] {
    std::vector<double> F(s.Nt, 0.0);
    if (master) std::copy(w.F, w.F + s.Nt, F.data());
    mpi_message(F.data(), s.Nt, kMsgDouble, 0, 'b');
    qm_n3_test(F.data(), xyz, z, frag, s.off0.data(), ctrl, s.Na, n);
    bench_done(w.print);
  };
  // Without iterations the bench gets the core matrix before the field is added, and the run ends
  // here.
  if (w.nit < 1 && w.print >= 100) {
    core_less_d6();
    bench();
  }
  // Needs the p0 and E0 set by qm_n3_core, and comes before F is rebuilt so that the start
  // orbitals feel the field.
  if (master) qm_n3_field(w.H, w.H1, &w.E0, w.p0, field, xyz, z, qd, s);
  core_less_d6();
  qm_n3_start(C, e, w.F, ctrl, N, s.Na, s.Nb, restricted, given);

  timer("J", '0');
  timer("K", '0');
  timer("SCF", '0');
  timer("SCF", '-');
  const bool converged = qm_n3_scf(w);
  // A limit of 0 is exempt, since evaluating the start orbitals is then the requested result.
  if (!converged && w.nit > 0) stop_at_limit("QM_N3 SCF", w.nit, "iterations", "iterations", "scf");
  if (master && w.nit == 0) {
    std::printf(" QM_N3: \"iterations\" 0 in $scf: the energy of the start orbitals, not an SCF solution\n");
    std::fflush(stdout);
  }
  // Reached only with at least one iteration, as the earlier test has ended the other case; the
  // bench now sees F as the SCF left it.
  if (w.print >= 100) bench();
  qm_n3_after(w, gradient, dipole, field);
  if (master) *energy = w.E;
  // Must come last, because qm_n3_after still works on the matrices this releases.
  arena_free(first);
}

}  // namespace qv
