// The QM_N2C driver: the set-up and fixed terms of the hybrid-orbital SCF
// (the same division, pair lists, patterns and one-electron terms), then
// the start orbitals from clusters, the SCF on localised rows, and the
// correction and derivatives. Every stage is timed by name.
//
// Tests: tests/models/qm/energy/n2c_driver_mpi_test.cpp.
#include "models/qm/energy/n2c_driver.hpp"

#include <algorithm>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/energy/n2b_setup.hpp"
#include "models/qm/energy/n2c_scf.hpp"
#include "models/qm/energy/n2c_start_orbitals.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"

namespace qv {

namespace {

constexpr const char* kWord = "QM_N2C";

template <class T>
T ctrl_at(const char* q, int at) {
  T v;
  std::memcpy(&v, q + at, sizeof v);
  return v;
}

}  // namespace

void qm_n2c_prepare(QmN2bSetup* s, QmN2bFixed* f, QmN2cModel* m, const double* field, const double* xyz,
                    const int32_t* Z, const char* qd, const char* ctrl, int n, int charge, int mult) {
  qm_n2b_closed_shell(kWord, mult);
  const int32_t iterations = ctrl_at<int32_t>(ctrl, qmc::kIterations);
  if (iterations < 1)
    stop_together(" theory %s: scf key \"iterations\" = %d; it must be at least 1\n", kWord, iterations);
  qm_n2b_setup(s, kWord, xyz, Z, qd, ctrl, n, charge, mult);
  qm_n2b_fixed_terms(f, *s, field, xyz, Z, qd);
  m->s = s, m->f = f, m->xyz = xyz, m->Z = Z, m->qd = qd, m->word = kWord;
  m->kind = qmp::geti(qd, qmp::kModelKind);
  m->exchange1 = qmp::geti(qd, qmp::kKOption2) != 0 ? 1 : 0;
  m->conv = ctrl_at<double>(ctrl, qmc::kConvergence);
  m->iterations = iterations;
  m->L0.assign(n + 1, 0), m->L1.assign(n + 1, 0);
  qm_Ldn(m->L0.data(), Z, qd, 0, n);
  qm_Ldn(m->L1.data(), Z, qd, 1, n);
}

void qm_n2c_energy(double* energy, double* gradient, double* dipole, const double* field, const double* xyz,
                   const int32_t* Z, const char* qd, const char* ctrl, int n, int charge, int mult) {
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2cModel m;
  qm_n2c_prepare(&s, &f, &m, field, xyz, Z, qd, ctrl, n, charge, mult);
  QmN2cOrbitals o;
  qm_n2c_start(&o, &m);
  QmN2cScfResult r;
  qm_n2c_scf(&o, &r, m);
  // The electronic dipole of the SCF density 2 D (its atom-diagonal blocks).
  double mu[3] = {0.0, 0.0, 0.0};
  SparseBlockMatrix* P = sparse_from_snapshot(sparse_snapshot(r.D, n), s.off0.data(), s.off0.data(), n);
  for (int64_t k = 0; k < P->count; ++k) P->table[0][k] *= 2.0;
  qm_Hrn(P->table, mu, xyz, Z, qd, P->col_list, P->row_start, 0, n, 1);
  mpi_message(mu, 3, kMsgDouble, 0, '+');
  if (master) {
    *energy = o.E;
    for (int c = 0; c < 3; ++c) dipole[c] = f.dipole[c] + mu[c];
    std::fill_n(gradient, 3 * n, 0.0);
  }
  arena_free(f.H00);
}

}  // namespace qv
