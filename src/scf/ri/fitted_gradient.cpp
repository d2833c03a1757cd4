// Nuclear gradient terms of the fitted energies.
//
// The fit-metric term and the three-index terms: E depends on the nuclei
// through V_fg = (f|g) and (f|mu nu); the SCF leaves dE/dV in "PMM" and
// dE/d(f|mu nu) either in the stored value record (over the stored pairs)
// or, recomputed, as fit coefficients with the total density (Coulomb) and
// a half-transformed density (exchange). The derivative integrals are the
// kernels of integrals/two_electron; each sums over the processes onto the
// master's gradient. The kernels time themselves under "Coulomb-type
// Gradient", so the drivers here only reset and report that timer.
// Tests: tests/decks/scf/rihf_gradient_differences.py (central differences of
// the energy, every driver and spin case, 1 and 2 processes).
#include "scf/ri/fitted_gradient.hpp"

#include <cstdint>
#include <vector>

#include "integrals/one_electron/overlap_derivatives.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "integrals/two_electron/pair_fit.hpp"
#include "integrals/two_electron/three_index_gradient.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "Coulomb-type Gradient";
constexpr double kOverlapThreshold = 5.421010862427522e-20;  // 2^-64

// The master's gradient (3 natom, read), zeros elsewhere.
double* read_gradient(const char* gradient, int natom) {
  const int64_t m = 3 * int64_t{natom};
  double* g = arena_alloc<double>(m);
  for (int64_t k = 0; k < m; ++k) g[k] = 0.0;
  if (master) disk_read(gradient, 0, g, 8 * m);
  return g;
}

// Both triangles of the plan (owner of each atom, partner rows), read on
// the master and broadcast; owner first in the block.
int32_t* read_plan(const char* Kpr, const char* Krr, int natom) {
  const int64_t a = natom, aa = a * a;
  int32_t* plan = arena_alloc<int32_t>(aa + a);
  if (master) {
    disk_read(Kpr, 0, plan, 4 * a);
    disk_read(Krr, 0, plan + a, 4 * aa);
  }
  mpi_message(plan + a, aa, kMsgInt32, 0, 'b');
  mpi_message(plan, a, kMsgInt32, 0, 'b');
  return plan;
}

}  // namespace

void riVxDmm(const char* density, const char* gradient, const char* molecule, const char* basis, int slot, int kind,
             double x) {
  timer(kTimer, '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int64_t m = b->nbf, e = packed_size(m);
  double* g = read_gradient(gradient, mol->natom);
  double* P = arena_alloc<double>(e + 1);
  if (master) {
    disk_read(density, 8 * slot * e, P, 8 * e);
    if (kind > 1 && kind <= 4) {
      const double factorial = kind == 2 ? 2.0 : kind == 3 ? 6.0 : 24.0;
      const double s = 1.0 / (x * x * x * factorial);
      for (int64_t k = 0; k < e; ++k) P[k] *= s;
    }
  }
  if (x < 0.0)
    SbbxDNN(g, P, b, kOverlapThreshold);
  else
    VbbxDNN(g, P, b, kind > 0 ? kind : -1, x);
  if (master) disk_write(gradient, 0, g, 8 * 3 * int64_t{mol->natom});
  arena_free(g);
  arena_free(b);
  arena_free(mol);
}

void riVxDmm_shift(const char* density, const char* gradient, const char* molecule, const char* basis, int slot,
                   double x, int method, double v) {
  if (method < 2 || !(v > 0.0)) return;
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int m = b->nbf;
  const int64_t e = packed_size(m), mm = int64_t{m} * m;
  arena_free(b);
  arena_free(mol);
  const char* term = fit::kShiftedMetricTerm;
  if (master) disk_alloc(term, 8 * e);
  riVmm(term, nullptr, nullptr, molecule, basis, 0, x, 0);
  if (master) {
    // In the eigenvectors of V the map is diagonal: Q_ij = -v^2 P_ij / ((l_i + 2v)(l_j + 2v)).
    std::vector<double> V(e), U(mm), l(m), P(e), Y(mm), T(mm);
    disk_read(term, 0, V.data(), 8 * e);
    disk_read(density, 8 * slot * e, P.data(), 8 * e);
    diagm(V.data(), U.data(), l.data(), m);
    mulmm(P.data(), U.data(), Y.data(), m, m, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    mulmm(U.data(), Y.data(), T.data(), m, m, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    for (int64_t j = 0; j < m; ++j)
      for (int64_t i = 0; i < m; ++i) T[i + m * j] *= -v * v / ((l[i] + 2.0 * v) * (l[j] + 2.0 * v));
    mulmm(U.data(), T.data(), Y.data(), m, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    mulmm(Y.data(), U.data(), V.data(), m, m, m, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    disk_write(term, 0, V.data(), 8 * e);
  }
  riVxDmm(term, gradient, molecule, basis, 0, 0, x);
  if (master) disk_free(term);
}

void riVxDmDnn_d(const char* coefficients, const char* densities, const char* gradient, const char* molecule,
                 const char* basis, const char* fit, double cut, int k, int four) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* B = rdbas(1, basis, mol);
  BasisBlock* F = rdbas(1, fit, mol);
  const int64_t np = packed_size(B->nbf), m = F->nbf;
  double* g = read_gradient(gradient, mol->natom);
  double* work = arena_alloc<double>(k * (np + m) + 1);
  if (master) {
    disk_read(densities, 0, work, 8 * k * np);
    disk_read(coefficients, 0, work + k * np, 8 * k * m);
  }
  if (four != 0)
    V4abbxDDNN(g, work, work + k * np, B, F, k, cut, 1);
  else
    VabbxDDNN(g, work, work + k * np, B, F, k, 0.0, cut);
  if (master) disk_write(gradient, 0, g, 8 * 3 * int64_t{mol->natom});
  arena_free(g);
  arena_free(F);
  arena_free(B);
  arena_free(mol);
}

void riVxDmonCno_d(const char* half, const char* orbitals, const char* gradient, const char* molecule,
                   const char* basis, const char* fit, double cut, const char* Kpr, const char* Krr, int first,
                   int count, int four) {
  timer(kTimer, '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* B = rdbas(1, basis, mol);
  BasisBlock* F = rdbas(1, fit, mol);
  const int natom = mol->natom;
  int32_t* plan = read_plan(Kpr, Krr, natom);
  double* g = read_gradient(gradient, natom);
  VffoxDI(half, orbitals, B, F, g, plan, cut, plan + natom, first, count, four);
  if (master) disk_write(gradient, 0, g, 8 * 3 * int64_t{natom});
  timer(kTimer, 'r');
  arena_free(plan);
  arena_free(F);
  arena_free(B);
  arena_free(mol);
}

double riintVxD(const char* molecule, const char* basis, const char* fit, const char* Kpr, const char* Krr,
                double tau, double eps, const char* pair_index, const char* pair_values, const char* index,
                const char* values, const char* gradient, int four) {
  timer(kTimer, '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* B = rdbas(1, basis, mol);
  BasisBlock* F = rdbas(1, fit, mol);
  const int natom = mol->natom;
  double* g = read_gradient(gradient, natom);
  if (pair_values != nullptr) {
    timer("Two-Center Fit Gradient", '0');
    CfffxDI(pair_values, pair_index, B, F, g, kFitChargePotentials, tau, eps, four);
    timer("Two-Center Fit Gradient", 'r');
  }
  int32_t* plan = read_plan(Kpr, Krr, natom);
  if (values != nullptr) VfffxDI(values, index, B, F, g, plan, tau, plan + natom, four);
  arena_free(plan);
  if (master) disk_write(gradient, 0, g, 8 * 3 * int64_t{natom});
  arena_free(g);
  arena_free(F);
  arena_free(B);
  arena_free(mol);
  return timer(kTimer, 'r');
}

}  // namespace qv
