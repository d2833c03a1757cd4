// Theory QM_N2B: the stages of the hybrid-orbital SCF, its corrections and
// the relaxed gradient with the dipole in their order, each reported by its
// timer. The SCF runs up to the first "iterations" value of
// $scf; one that reaches it gives no energy.
//
// Tests: tests/decks/model_energies/qm_n2b_*.
#include "models/qm/energy/n2b/n2b_scf_driver.hpp"

#include <algorithm>
#include <cstring>

#include "models/qm/energy/n2b/n2b_clusters.hpp"
#include "models/qm/energy/n2b/n2b_corrections.hpp"
#include "models/qm/energy/n2b/n2b_gradient_stage.hpp"
#include "models/qm/energy/n2b/n2b_scf.hpp"
#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_n2b_energy(double* E, double* G, double* M, const double* field, const double* xyz, const int32_t* Z,
                   const char* qd, const qm_rec::QmControl& ctrl, int n, int charge, int mult) {
  const char* word = "QM_N2B";
  qm_n2b_closed_shell(word, mult);
  const int maxit = ctrl.iterations[0];
  if (maxit < 1) stop_together(" theory %s: scf key \"iterations\" = %d; it must be at least 1\n", word, maxit);
  const double conv = ctrl.convergence[0];

  QmN2bSetup s;
  qm_n2b_setup(&s, word, xyz, Z, qd, ctrl, n, charge, mult);
  QmN2bFixed f;
  qm_n2b_fixed_terms(&f, s, field, xyz, Z, qd);
  QmN2bClusters c;
  qm_n2b_clusters(&c, s, &f, word);

  QmN2bModel m;
  m.xyz = xyz, m.Z = Z, m.qd = qd;
  m.L0.assign(n + 1, 0);
  qm_Ldn(m.L0.data(), Z, qd, 0, n);
  QmN2bStore GY;
  double Escf = 0.0;
  const int status = qm_n2b_scf(&Escf, &c, &GY, s, f, m, conv, maxit);
  if (status == -1) stop_at_limit("QM_N2B SCF", maxit, "iterations", "iterations", "scf");
  if (status == -2) stop_at_limit("QM_N2B Newton step", 32, "directions", nullptr, nullptr);
  QmN2bCorrections r;
  qm_n2b_corrections(&Escf, &r, &c, s, f, m, conv);
  if (master) {
    *E = Escf;
    std::copy_n(f.dipole, 3, M);
  }
  qm_n2b_relaxed_gradient(G, M, &r, &c, GY, &f, s, m, conv);
  arena_free(c.H);
  arena_free(f.H00);
}

}  // namespace qv
