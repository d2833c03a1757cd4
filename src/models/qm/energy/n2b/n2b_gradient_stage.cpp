// The relaxed gradient of theory QM_N2B. The corrections E2 and Ev are not
// stationary in the SCF parameters t (the angles of the hybrid transforms,
// the rotations inside the clusters), so with g(t) = 0 the SCF condition
//   dE_corr/dR = d_R E_corr + lambda . d_R g,  A lambda = -g_c,
// g_c the corrections' gradient by t and A the SCF's Newton matrix, both
// in the measure of the SCF gradient. lambda . d_R g is the coordinate
// derivative of the SCF energy's first-order change along lambda, the
// Lagrangian E(P) + dE/dP . Pr with Pr the relaxation density. The second-
// order density P2 = dE2/dF enters as Pr does (E2 = 2 tr-linear in F, F the
// half density derivative of E), the set-1 correction through its
// back-contribution G_c on H01 and on the two-electron part of the
// coupling. Deff = 2 (P + Pr + P2) is the density of Heff.
//
// Tests: tests/decks/model_energies/qm_n2b_gradient_differences.py (central differences of
// the printed energies and of the energy in a field, on one, two and three
// processes) and the building blocks in
// tests/models/qm/energy/n2b_gradient_mpi_test.cpp.
#include "models/qm/energy/n2b/n2b_gradient_stage.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/energy/n2b/n2b_gradient.hpp"
#include "models/qm/energy/n2b/n2b_newton.hpp"
#include "models/qm/energy/n2b/n2b_scf.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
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

constexpr double kMultiplierBound = 128.0;  // largest element of a step of the multipliers
// 32 directions end the multipliers' solve unconverged on every water
// lattice from 27 molecules on (and a solve at its limit gives no result);
// 256 reach the tolerance there. A solve that converges sooner is the same.
constexpr int kMultiplierInner = 32, kMultiplierLimit = 256;
constexpr int kGeneralWord = 1, kPairWord = 8;  // storage words of the set-0 x set-1 matrices

// A cleared set-0 x set-1 matrix in pair form (both blocks of every pair in
// one entry) over the pattern of P.
SparseBlockMatrix* pair_like(const SparseBlockMatrix* P, const int32_t* row_off, const int32_t* col_off, int n) {
  return qm_n2b_pair_like(P, col_off, row_off, n, 1);
}

}  // namespace

void qm_n2b_relaxed_gradient(double* G, double* mu, QmN2bCorrections* r, QmN2bClusters* c, const QmN2bStore& GY,
                             QmN2bFixed* f, const QmN2bSetup& s, const QmN2bModel& m, double conv) {
  const int n = s.n, len = s.nt + c->nvo;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  const bool second = s.option != 0;
  SparseBlockMatrix *P = c->P, *Heff = f->Heff;

  // The Fock-like derivative of the corrections: Ev's, then the
  // two-electron response to P2.
  SparseBlockMatrix* Gd = pair_like(P, o0, o1, n);
  mi_addmmo(Gd->table, r->Gc->table, Gd->col_list, r->Gc->col_list, Gd->row_start, r->Gc->row_start, 1.0, o1, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, kPairWord, kGeneralWord);
  SparseBlockMatrix* Fg = qm_n2b_like(c->H, o0, o0, n);
  qm_n2b_coupling_fock(Fg, Gd, r->Fc, *c, *f, s, m.xyz, m.Z, m.qd);
  if (second) {
    for (const char* t : {"J_x", "J6_x", "K_x", "K6_x"}) timer(t, '0');
    qm_n2b_response_fock(Fg, r->P2, *c, *f, s, m.xyz, m.Z, m.qd);
    for (const char* t : {"J_x", "J6_x", "K_x", "K6_x"}) timer(t, 'r');
  }

  // The multipliers of the SCF parameters.
  std::vector<double> gc(len + 1, 0.0), lambda(len + 1, 0.0);
  qm_n2b_correction_gradient(gc.data(), Fg, second ? r->gY.p.data() : nullptr, second ? r->pgU.data() : nullptr, *c,
                             s, 1);
  const int solved = qm_n2b_X(lambda.data(), gc.data(), *c, GY, s, *f, m, kMultiplierBound, 0.0, conv,
                              kMultiplierInner, kMultiplierLimit);
  if (solved < 0) stop_at_limit("QM_N2B gradient response", kMultiplierLimit, "directions", nullptr, nullptr);
  if (solved > 0)
    stop_together(" QM_N2B gradient response: a step above %g or a curvature that is not positive ended the solve;"
                  " no gradient is given as a result\n", kMultiplierBound);

  // The relaxation density.
  QmN2bStore dY;
  dY.squares(o0, n);
  std::vector<double> dD(c->D.size(), 0.0);
  std::vector<double*> pdD(c->pD.size(), nullptr);
  for (int k = 0; k < c->Nc; ++k) pdD[k] = dD.data() + (c->pD[k] - c->pD[0]);
  SparseBlockMatrix* Pr = qm_n2b_like(P, o0, o0, n);
  qm_n2b_relaxation(Pr, dY.p.data(), pdD.data(), lambda.data(), *c, s);

  // The effective one-electron density in Heff's place.
  stage_begin("DH");
  std::fill_n(Heff->table[0], Heff->count, 0.0);
  mi_addmms(Heff->table, P->table, o0, Heff->col_list, P->col_list, Heff->row_start, 2.0, P->row_start, 0, n, 0);
  mi_addmms(Heff->table, Pr->table, o0, Heff->col_list, Pr->col_list, Heff->row_start, 2.0, Pr->row_start, 0, n, 0);
  if (second) {
    mi_addmms(Heff->table, r->P2->table, o0, Heff->col_list, r->P2->col_list, Heff->row_start, 2.0,
              r->P2->row_start, 0, n, 0);
    mi_addmms(Pr->table, r->P2->table, o0, Pr->col_list, r->P2->col_list, Pr->row_start, 1.0, r->P2->row_start, 0,
              n, 0);
  }
  stage_end("DH");

  std::vector<double> g(3 * static_cast<size_t>(n) + 1, 0.0);
  double me[3] = {0.0, 0.0, 0.0};
  stage_begin("Hx");
  qm_n2b_one_electron_gradient(g.data(), me, Heff, r->Gc, f, s, m.xyz, m.Z, m.qd);
  stage_end("Hx");
  qm_n2b_two_electron_gradient(g.data(), P, Pr, Gd, f, s, m.xyz, m.Z, m.qd);
  arena_free(Gd);

  if (n > 0) mpi_message(g.data(), 3 * n, kMsgDouble, 0, '+');
  mpi_message(me, 3, kMsgDouble, 0, '+');
  if (!master) return;
  std::copy_n(g.data(), 3 * n, G);
  for (int k = 0; k < 3; ++k) mu[k] += me[k];
  std::printf(" gmax = %10.8lf\n", n > 0 ? rnmax(g.data(), 3 * n, 3) : 0.0);
  std::fflush(stdout);
}

}  // namespace qv
