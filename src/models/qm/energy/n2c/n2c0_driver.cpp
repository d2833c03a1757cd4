// The orbital driver. Heff = H00 + H02 diag(f2) H02^T on the blocks
// between atoms, the atoms' own blocks those of H00 (no field, no r^-6
// reference term). The start orbitals come from hybrid clusters; each
// descent step rotates virtual orbitals into occupied ones to lower
// sum_i c_i' Heff c_i, and the rows are orthonormalised again after it.
// A descent still above its gradient threshold after its steps says so in
// one line (there is no result it could spoil).
//
// Tests: tests/models/qm/energy/n2c0_driver_mpi_test.cpp,
// tests/decks/model_energies (qm_n2c0_*).
#include "models/qm/energy/n2c/n2c0_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n2b/n2b_localisation.hpp"
#include "models/qm/energy/n2b/n2b_orbital_descent.hpp"
#include "models/qm/energy/n2b/n2b_orthonormalisation.hpp"
#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/energy/n2b/n2b_start_orbitals.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_products.hpp"

namespace qv {
namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;
constexpr int kDescentSteps = 8, kClusterLimit = 256;
constexpr double kProduct = 0x1p-20, kGradient = 0x1p-16;

void reset(const char* stage) { timer(stage, '0'); }
void report(const char* stage) { timer(stage, 'r'); }

// Heff on the arena (with the matrices it was made from below it).
M* effective(const QmN2bSetup& s, const double* xyz, const int32_t* Z, const char* qd) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o2 = s.off2.data();
  M* H00 = qm_n2_matrix(s.G, o0, n);
  qm_Hn(H00->table, xyz, Z, qd, H00->col_list, H00->row_start, 0, n);
  qm_Vn(H00->table, xyz, Z, qd, H00->col_list, H00->row_start, s.rr.cols.data(), s.rr.rows.data(), 0, n);
  M* H02 = qm_n2_matrix(s.M, o0, n, o2);
  qm_Hn(H02->table, xyz, Z, qd, H02->col_list, H02->row_start, -1, n);
  std::vector<double> f2(s.N2 > 0 ? s.N2 : 1, 0.0);
  qm_fs(f2.data(), Z, qd, n);
  reset("H");
  timer("H", '-');
  M* Cs = qm_n2_matrix(s.M, o0, n, o2);
  std::copy_n(H02->table[0], H02->count, Cs->table[0]);
  mi_mulnm(Cs->table, f2.data(), o2, o0, Cs->col_list, Cs->row_start, n);
  M* T = mi_movtm1a(H02->table, o2, o0, H02->col_list, H02->row_start, n, n);
  M* H = mi_mulmma(T->table, Cs->table, H00->table, T->col_list, Cs->col_list, 1.0, 1.0, s.z, s.z / 32,
                   H00->col_list, T->row_start, Cs->row_start, H00->row_start, o0, o2, o0, s.domain.data(),
                   s.dproc.data(), n, s.nd, 1, 1, 0, kFrobenius);
  mi_zerm0(H->table, o0, o0, H->col_list, H->row_start, n);
  mi_addmm0(H->table, H00->table, o0, o0, H->col_list, H00->col_list, H->row_start, H00->row_start, n, 1.0);
  timer("H", '+');
  report("H");
  return H;
}

// Up to kDescentSteps descent steps, each followed by the orthonormalisation.
void descend(M** Co, M** Cv, M* H, const QmN2bSetup& s, const int32_t* occ, const int32_t* virt) {
  const int32_t *o0 = s.off0.data(), *dom = s.domain.data(), *dp = s.dproc.data();
  reset("CH");
  reset("CSov");
  bool converged = false;
  for (int k = 0; k < kDescentSteps && !converged; ++k) {
    converged = qm_n1_CH(Co, Cv, H->table, o0, occ, virt, 0.125, 0.25, kProduct, kGradient, H->col_list,
                         H->row_start, dom, dp, s.n, s.nd, 32) < 0;
    if (!converged) qm_n1_CS(Co, Cv, o0, occ, virt, dom, kProduct, kProduct, kProduct, 0.0, dp, s.n, s.nd, 5);
  }
  report("CH");
  report("CSov");
  if (!converged && master) {
    std::printf(" QM_N2C0: the orbital descent is above its gradient threshold %g after %d steps\n", kGradient,
                kDescentSteps);
    std::fflush(stdout);
  }
}

}  // namespace

void qm_n2c0_energy(double*, double*, double*, const double* xyz, const int32_t* Z, const char* qd,
                    const qm_rec::QmControl& ctrl, int n, int charge, int mult) {
  QmN2bSetup s;
  qm_n2b_setup(&s, "QM_N2C0", xyz, Z, qd, ctrl, n, charge, mult, QmN2bHeader::orbitals);
  double* base = arena_alloc<double>(1);
  M* H = effective(s, xyz, Z, qd);
  std::vector<int32_t> occ(n + 1, 0), virt(n + 1, 0);
  M *Co = nullptr, *Cv = nullptr;
  qm_n1_C0(&Co, &Cv, occ.data(), virt.data(), H->table, s.off0.data(), s.b0, s.b1, kGradient, H->col_list,
           H->row_start, s.process.data(), s.domain.data(), s.dproc.data(), 1, s.Nb, n, s.nd, s.nb, kClusterLimit, 1);
  descend(&Co, &Cv, H, s, occ.data(), virt.data());
  reset("C4");
  reset("CS");
  qm_n1_C4(Co, s.off0.data(), occ.data(), s.domain.data(), 0x1p-8, 0.5, kGradient, kProduct, kProduct,
           s.dproc.data(), n, s.nd, 64, 64);
  report("C4");
  report("CS");
  descend(&Co, &Cv, H, s, occ.data(), virt.data());
  arena_free(base);
}

}  // namespace qv
