// The QM_N2C driver: the set-up and fixed terms of the hybrid-orbital SCF
// (the same division, pair lists, patterns and one-electron terms), then
// the start orbitals from clusters, the SCF on localised rows, and the
// correction and derivatives. Every stage is timed by name.
//
// Tests: tests/models/qm/energy/n2c_driver_mpi_test.cpp.
#include "models/qm/energy/n2c/n2c_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/energy/n2c/n2c_correction.hpp"
#include "models/qm/energy/n2c/n2c_gradient.hpp"
#include "models/qm/energy/n2c/n2c_scf.hpp"
#include "models/qm/energy/n2c/n2c_start_orbitals.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr const char* kWord = "QM_N2C";

}  // namespace

void qm_n2c_prepare(QmN2bSetup* s, QmN2bFixed* f, QmN2cModel* m, const double* field, const double* xyz,
                    const int32_t* Z, const char* qd, const qm_rec::QmControl& ctrl, int n, int charge, int mult) {
  qm_n2b_closed_shell(kWord, mult);
  const int32_t iterations = ctrl.iterations[0];
  if (iterations < 1)
    stop_together(" theory %s: scf key \"iterations\" = %d; it must be at least 1\n", kWord, iterations);
  qm_n2b_setup(s, kWord, xyz, Z, qd, ctrl, n, charge, mult);
  // Unscreened products, so that the energy is the same on any number of
  // processes (screened, methanol moved by 3e-7 Eh from one to three); the
  // blocks are still dropped by z, atom block by atom block.
  s->screen = 0.0;
  qm_n2b_fixed_terms(f, *s, field, xyz, Z, qd);
  m->s = s, m->f = f, m->xyz = xyz, m->Z = Z, m->qd = qd, m->word = kWord;
  m->kind = qmp::geti(qd, qmp::kModelKind);
  m->exchange1 = qmp::geti(qd, qmp::kKOption2) != 0 ? 1 : 0;
  m->conv = ctrl.convergence[0];
  m->iterations = iterations;
  m->L0.assign(n + 1, 0), m->L1.assign(n + 1, 0);
  qm_Ldn(m->L0.data(), Z, qd, 0, n);
  qm_Ldn(m->L1.data(), Z, qd, 1, n);
}

void qm_n2c_energy(double* energy, double* gradient, double* dipole, const double* field, const double* xyz,
                   const int32_t* Z, const char* qd, const qm_rec::QmControl& ctrl, int n, int charge, int mult) {
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2cModel m;
  qm_n2c_prepare(&s, &f, &m, field, xyz, Z, qd, ctrl, n, charge, mult);
  QmN2cOrbitals o;
  qm_n2c_start(&o, &m);
  QmN2cScfResult r;
  qm_n2c_scf(&o, &r, m);
  QmN2cCorrection c;
  qm_n2c_F2(&c, r.D, m);
  o.E += c.Ev;
  if (master) {
    std::printf("Ev=%14.8lf\n", c.Ev);
    std::printf("E =%14.8lf\n", o.E);
    std::fflush(stdout);
  }
  SparseBlockMatrix* Dx = qm_n2c_Dx(c, o, r.Foo, r.Fvv, m);
  // The electronic dipole: the relaxed density 2 D + 2 Dx in set 0, 4 G_c
  // in set 1 (their atom-diagonal blocks).
  double mu[3] = {0.0, 0.0, 0.0};
  SparseBlockMatrix* P = mi_addmma(r.D->table, Dx->table, r.D->col_list, Dx->col_list, r.D->row_start, 2.0, 2.0, -1.0,
                                   Dx->row_start, s.off0.data(), s.off0.data(), s.domain.data(), s.dproc.data(), n,
                                   s.nd, 0, 0, 0, 2);
  qm_Hrn(P->table, mu, xyz, Z, qd, P->col_list, P->row_start, 0, n, 1);
  SparseBlockMatrix* G4 = sparse_from_snapshot(sparse_snapshot(c.Gc, n), s.off1.data(), s.off0.data(), n);
  for (int64_t k = 0; k < G4->count; ++k) G4->table[0][k] *= 4.0;
  qm_Hrn(G4->table, mu, xyz, Z, qd, G4->col_list, G4->row_start, 1, n, 1);
  mpi_message(mu, 3, kMsgDouble, 0, '+');
  std::vector<double> g(3 * static_cast<size_t>(n) + 1, 0.0);
  qm_n2c_gradient(g.data(), r.D, Dx, c, m);
  if (master) {
    *energy = o.E;
    for (int k = 0; k < 3; ++k) dipole[k] = f.dipole[k] + mu[k];
    std::copy_n(g.data(), 3 * n, gradient);
    double gmax = 0.0;
    for (int i = 0; i < n; ++i)
      gmax = std::max(gmax, std::sqrt(g[3 * i] * g[3 * i] + g[3 * i + 1] * g[3 * i + 1] + g[3 * i + 2] * g[3 * i + 2]));
    std::printf(" gmax = %10.8lf\n", gmax);
    std::fflush(stdout);
  }
  arena_free(f.H00);
}

}  // namespace qv
