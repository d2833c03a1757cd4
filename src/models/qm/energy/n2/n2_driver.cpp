// The QM_N2 driver: the work division and pair lists, the integral blocks
// stored on this process's near (v) pairs and, with direct 0, far (u) pairs
// (direct 1 takes the far pairs' Coulomb terms from the atoms' multipoles,
// direct 2 the multipole part of the near pairs' too),
// the one-electron terms and core Fock matrix, the start density purified
// from it or kept from the last evaluation, the SCF, and the gradient.
//
// Tests: tests/models/qm/energy/n2_restart_mpi_test.cpp (the kept density),
// tests/decks/model_energies (qm_n2_*; qm_n2_physical_minima.py, the count
// and idempotency bound), tests/decks/model_energies/qm_n2_gradient_differences.py.
#include "models/qm/energy/n2/n2_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2/n2_core.hpp"
#include "models/qm/energy/n2/n2_energy.hpp"
#include "models/qm/energy/n2/n2_gradient.hpp"
#include "models/qm/energy/n2/n2_purification.hpp"
#include "models/qm/energy/n2/n2_scf.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/energy/n2/records.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {
namespace {

// A physical minimum holds the count of each spin and is idempotent: the
// bound on either error, per electron. Measured on the fixture: converged
// minima of small molecules and of 27 and 64 waters stay below 1e-11 per
// electron (7e-9 at "convergence" 1e-3), fractional minima below the
// penalty's bound at 9e-6 and above, those of another charge at 0.1 and
// above. A density range that leaves out or switches off blocks within a
// molecule loses electrons too, 1e-7 to 1e-4 per electron as the penalty
// is larger or smaller: no physical density either.
constexpr double kPhysical = 1e-6;

// The pointer table of the integral blocks of a list (set 0 with itself, B
// null, or with the set of offsets B), on top of the arena.
double** blocks(const int32_t* A, const int32_t* B, const QmN2Pattern& l, int n) {
  double** table = arena_alloc<double*>(int64_t{l.count()} + 1);
  const int size = qm_bnn(nullptr, A, B, l.cols.data(), l.rows.data(), n);
  table[0] = arena_alloc<double>(std::max(size, 1));
  qm_bnn(table, A, B, l.cols.data(), l.rows.data(), n);
  return table;
}

// All processes agree: the smallest of every process's flag.
int32_t on_all(int32_t flag) {
  mpi_message(&flag, 1, kMsgInt32, 0, '<');
  mpi_message(&flag, 1, kMsgInt32, 0, 'b');
  return flag;
}

// D (d lower) from the density record: its blocks that are still d pairs
// here, the new ones zero. False (D untouched) when the record is missing,
// holds no density or another molecule's. Collective.
bool read_density(SparseBlockMatrix* D, const QmN2Setup& s) {
  const char* name = qm_n2_rec::kDensity;
  const int n = s.n;
  int32_t have = master ? disk_inquire(name) : 0;
  mpi_message(&have, 1, kMsgInt32, 0, 'b');
  if (!have) return false;
  // A record of another molecule, or marked empty, is not read.
  int32_t size[2] = {};
  disk_read(name, sizeof(int64_t), size, sizeof size);
  if (!on_all(size[0] == n && size[1] == s.N ? 1 : 0)) return false;
  QmN2Pattern mine, all;
  mine.rows.assign(n + 1, 0);
  all.rows.assign(n + 1, 0);
  disk_read(name, -1, mine.rows.data(), sizeof(int32_t) * (n + 1));
  if (master) disk_read(name, -1, all.rows.data(), sizeof(int32_t) * (n + 1));
  mpi_message(all.rows.data(), n + 1, kMsgInt32, 0, 'b');
  mine.cols.assign(mine.count(), 0);
  disk_read(name, -1, mine.cols.data(), sizeof(int32_t) * mine.count());
  all.cols.assign(all.count(), 0);
  std::vector<int32_t> owner(all.count(), 0);
  if (master) {
    disk_read(name, -1, all.cols.data(), sizeof(int32_t) * all.count());
    disk_read(name, -1, owner.data(), sizeof(int32_t) * all.count());
  }
  mpi_message(all.cols.data(), all.count(), kMsgInt32, 0, 'b');
  mpi_message(owner.data(), all.count(), kMsgInt32, 0, 'b');
  const int32_t* o = s.off0.data();
  SparseBlockMatrix* old = qm_n2_matrix(mine, o, n);
  disk_read(name, -1, old->table[0], sizeof(double) * old->count);
  std::fill_n(D->table[0], D->count, 0.0);
  mi_addmmj(D->table, old->table, o, o, D->col_list, old->col_list, 1.0, D->row_start, old->row_start,
            all.cols.data(), owner.data(), all.rows.data(), n, 0);
  arena_free(old);
  return true;
}

// The density record of D. A record another one has since followed keeps
// its size (the store frees and resizes only its newest record): a density
// that no longer fits marks it empty, and the next evaluation starts
// afresh. Collective.
void write_density(SparseBlockMatrix* D, const QmN2Setup& s) {
  const char* name = qm_n2_rec::kDensity;
  const int n = s.n;
  const QmN2Pattern& mine = s.d_lower;
  const int64_t ints = (n + 1) + int64_t{mine.count()} + (master ? (n + 1) + 2 * int64_t{s.d.count()} : 0);
  const int64_t need = sizeof(int64_t) + sizeof(int32_t) * (2 + ints) + sizeof(double) * int64_t{D->count};
  int64_t cap = 0;
  if (disk_inquire(name)) disk_read(name, 0, &cap, sizeof cap);
  // A new record, or the newest one grown, takes room for some growth of
  // the lists.
  if (cap == 0 || (need > cap && disk_last(name))) {
    cap = need + need / 2;
    disk_alloc(name, cap);
    disk_write(name, 0, &cap, sizeof cap);
  }
  if (!on_all(need <= cap ? 1 : 0)) {
    const int32_t none[2] = {-1, 0};
    disk_write(name, sizeof cap, none, sizeof none);
    return;
  }
  const int32_t size[2] = {n, s.N};
  disk_write(name, sizeof cap, size, sizeof size);
  disk_write(name, -1, mine.rows.data(), sizeof(int32_t) * (n + 1));
  if (master) disk_write(name, -1, s.d.rows.data(), sizeof(int32_t) * (n + 1));
  disk_write(name, -1, mine.cols.data(), sizeof(int32_t) * mine.count());
  if (master) {
    disk_write(name, -1, s.d.cols.data(), sizeof(int32_t) * s.d.count());
    disk_write(name, -1, s.od.data(), sizeof(int32_t) * s.d.count());
  }
  disk_write(name, -1, D->table[0], sizeof(double) * D->count);
}

}  // namespace

void qm_n2_energy(double* energy, double* gradient, double* dipole, const double* xyz, const int32_t* z,
                  const char* qmdata, const qm_rec::QmControl& ctrl, int n, int charge, int mult, int level,
                  int restart) {
  QmN2Setup s;
  qm_n2_setup(&s, xyz, z, qmdata, ctrl, n, charge, mult);
  const bool explicit_far = s.direct == 0;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const double a = ctrl.penalty[0], b = ctrl.penalty[1];
  const double eps = ctrl.convergence[0];
  const int nit = ctrl.iterations[0], nn = ctrl.iterations[1];

  timer("R", '0');
  timer("R", '-');
  const QmN2Pattern none{{}, std::vector<int32_t>(n + 1, 0)};
  const QmN2Pattern& u = explicit_far ? s.u : none;
  double** v0 = blocks(o0, nullptr, s.v, n);
  double** v1 = blocks(o0, o1, s.v, n);
  double** u0 = blocks(o0, nullptr, u, n);
  double** u1 = blocks(o0, o1, u, n);
  // Direct 2: the Coulomb terms read the near blocks without their
  // multipole part (sign -1), exchange the whole ones (k0, k1, R6k).
  const bool apart = s.direct >= 2;
  const int sign = apart ? -1 : 1;
  qm_Rn(v0, xyz, z, qmdata, s.v.cols.data(), s.v.rows.data(), s.h.cols.data(), s.h.rows.data(), 0, n, sign);
  qm_Rn(v1, xyz, z, qmdata, s.v.cols.data(), s.v.rows.data(), nullptr, nullptr, 1, n, sign);
  qm_Rn(u0, xyz, z, qmdata, u.cols.data(), u.rows.data(), nullptr, nullptr, 0, n, 1);
  qm_Rn(u1, xyz, z, qmdata, u.cols.data(), u.rows.data(), nullptr, nullptr, 1, n, 1);
  SparseBlockMatrix* R6v = qm_n2_matrix(s.v, o0, n);
  SparseBlockMatrix* R6u = qm_n2_matrix(u, o0, n);
  qm_R6n(R6v->table, xyz, z, qmdata, s.v.cols.data(), s.v.rows.data(), n, sign);
  qm_R6n(R6u->table, xyz, z, qmdata, u.cols.data(), u.rows.data(), n, 1);
  double **k0 = nullptr, **k1 = nullptr;
  SparseBlockMatrix* R6k = nullptr;
  if (apart) {
    k0 = blocks(o0, nullptr, s.v, n);
    k1 = blocks(o0, o1, s.v, n);
    R6k = qm_n2_matrix(s.v, o0, n);
    qm_Rn(k0, xyz, z, qmdata, s.v.cols.data(), s.v.rows.data(), s.h.cols.data(), s.h.rows.data(), 0, n, 1);
    qm_Rn(k1, xyz, z, qmdata, s.v.cols.data(), s.v.rows.data(), nullptr, nullptr, 1, n, 1);
    qm_R6n(R6k->table, xyz, z, qmdata, s.v.cols.data(), s.v.rows.data(), n, 1);
  }
  timer("R", '+');

  timer("H", '0');
  timer("H", '-');
  SparseBlockMatrix* F0 = qm_n2_matrix(s.d_lower, o0, n);
  SparseBlockMatrix* H = qm_n2_matrix(s.h_lower, o0, n);
  SparseBlockMatrix* C = qm_n2_matrix(s.h_full, o0, n, o2);
  SparseBlockMatrix* Cs = qm_n2_matrix(s.h_full, o0, n, o2);
  SparseBlockMatrix* H1 = qm_n2_matrix(s.h_full, o0, n, o1);
  double E0 = 0.0;
  qm_n2_core(F0, &E0, H, C, Cs, R6v->table, R6u->table, xyz, z, qmdata, s);
  mpi_message(&E0, 1, kMsgDouble, 0, 'b');
  qm_Hn(H1->table, xyz, z, qmdata, s.h_full.cols.data(), s.h_full.rows.data(), 1, n);
  qm_Vn(H1->table, xyz, z, qmdata, s.h_full.cols.data(), s.h_full.rows.data(), s.h.cols.data(), s.h.rows.data(), 1,
        n);
  std::vector<double> nref(s.N), e01(s.N + s.N1);
  qm_d0(nref.data(), z, qmdata, n);
  qm_f0(e01.data(), z, qmdata, n);
  std::vector<int32_t> shells(qm_numm(nullptr, z, qmdata, n) + 1, 0);
  qm_numm(shells.data(), z, qmdata, n);
  timer("H", '+');
  timer("H", 'r');
  timer("R", 'r');
  std::vector<int32_t> L0(n > 0 ? n : 1), L1(n > 0 ? n : 1);
  qm_Ldn(L0.data(), z, qmdata, 0, n);
  qm_Ldn(L1.data(), z, qmdata, 1, n);
  const QmN2Terms t{v0,         v1,         R6v->table,    u0,           u1,     R6u->table, F0,
                    H1,         E0,         nref.data(),   e01.data(),   e01.data() + s.N,  shells.data(),
                    xyz,        z,          qmdata,        L0.data(),    L1.data(),        k0,
                    k1,         apart ? R6k->table : nullptr};

  SparseBlockMatrix* D = qm_n2_matrix(s.d_lower, o0, n);
  SparseBlockMatrix* P2 = qm_n2_matrix(s.dd_lower, o0, n);
  SparseBlockMatrix* W = qm_n2_matrix(s.d_lower, o0, n);
  if (!(restart && read_density(D, s))) {
    timer("D0", '0');
    timer("D0", '-');
    qm_n2_D0(D, F0, P2, W, s, a, s.Na, 24);
    timer("D0", '+');
    timer("D0", 'r');
  }

  timer("SCF", '0');
  timer("J", '0');
  timer("K", '0');
  timer("SCF", '-');
  QmN2State st;
  qm_n2_scf(&st, D, t, s, xyz, a, b, eps, nit, nn);
  timer("SCF", '+');
  timer("J", 'r');
  timer("K", 'r');
  timer("SCF", 'r');
  // An iterative method at its limit gives no result: a saddle that the
  // restarts did not leave is no minimum.
  if (st.converged == -1)
    stop_together(" QM_N2 SCF: still a saddle point after %d restarts (curvature %.6f): no energy is given as a"
                  " result\n",
                  st.restarts, st.curvature);
  if (!st.converged) stop_at_limit("QM_N2 SCF", nit, "evaluations", "iterations", "scf");
  // Nothing holds the electron count: the energy has no chemical potential,
  // and a level of energy e and occupation p adds 2 e (3p^2 - 2p^3) +
  // 2 a (p - p^2)^2, of curvature 4a - 12e at p = 1 and 4a + 12e at p = 0.
  // An occupied level above a/3 empties, a virtual one below -a/3 fills,
  // and that minimum, or a fractional one on the way (a level held at P
  // beyond 1 or below 0), is no physical density.
  double figures[2] = {st.ne - s.Na, st.Q};
  mpi_message(figures, 2, kMsgDouble, 0, 'b');
  const double electrons = std::max(s.Na + s.Nb, 1);
  if (!(std::fabs(figures[0]) <= kPhysical * electrons / 2 && figures[1] <= kPhysical * electrons))
    stop_together(" QM_N2 SCF minimum is no physical density: electron-count error %.2e of each spin (of %d) and"
                  " idempotency error Q = %.2e, over %.0e per electron: no energy is given as a result; a larger"
                  " \"penalty\" in $scf holds the count\n",
                  figures[0], s.Na, figures[1], kPhysical);
  if (level >= 1) {
    qm_n2_gradient(gradient, st, D, Cs, t, s, xyz, z, qmdata, b);
    timer("J", 'r');
    timer("K", 'r');
    timer("Hx", 'r');
    timer("Rx", 'r');
    if (master) {
      double gmax = 0.0;
      for (int a = 0; a < n; ++a)
        gmax = std::max(gmax, std::sqrt(gradient[3 * a] * gradient[3 * a] + gradient[3 * a + 1] * gradient[3 * a + 1] +
                                        gradient[3 * a + 2] * gradient[3 * a + 2]));
      std::printf(" gmax = %10.8lf\n", gmax);
    }
  }
  write_density(D, s);
  if (master) {
    *energy = st.E;
    std::fill_n(dipole, 3, 0.0);
    std::printf(" QM_N2: no dipole computed\n");
    std::fflush(stdout);
  }
  arena_free(v0);
}

}  // namespace qv
