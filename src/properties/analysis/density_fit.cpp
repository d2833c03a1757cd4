// Density-fit data. For a density D the best Coulomb fit c solves V c = v
// with V_ab = (a|b) and v_a = (a|rho); its energy 1/2 v . c is a lower bound
// of 1/2 (rho|rho) = 1/2 tr(J D), reached when the fit functions span rho.
// A scalar four-component density is projected with both components
// (V4abbNN) and its self-energy x is that of the four-component Coulomb
// matrix of the HF road (stored four-component integrals, FJKrI), so that
// the fit error x - 1/2 v . c keeps its sign.
// Tests: tests/decks/properties/prop_fit_checks.py (the fitted charge and the bound on
// water), tests/decks/properties/prop_four_checks.py (four-component: the limit of
// large c).
#include "properties/analysis/density_fit.hpp"

#include <cmath>
#include <cstdio>

#include "integrals/one_electron/basis_vectors.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/direct_coulomb.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

constexpr double kThreshold = 1e-16;

// 1/2 tr(J(D) D) of the first packed density of record Drec with the
// four-component integrals, held in scratch records only for this call
// (collective; the value on the master).
double four_component_self_energy(const char* molecule, const char* basis, const char* Drec, const double* D,
                                  int nb) {
  intVI(kThreshold, molecule, basis, props::kFitEstimates, props::kFitIntegrals, nullptr, 1, 0, 0);
  FJKrI(props::kFitJ, props::kFitK, Drec, props::kFitIntegrals, nb);
  double x = 0.0;
  if (master) {
    double* J = arena_alloc<double>(packed_size(nb));
    disk_read(props::kFitJ, 0, J, 8 * packed_size(nb));
    x = 0.25 * trace(J, D, nb, kStorePacked, kStorePacked);  // the record holds 2 J(D)
    arena_free(J);
    disk_free(props::kFitK);
    disk_free(props::kFitJ);
  }
  disk_free(props::kFitIntegrals);
  if (master) disk_free(props::kFitEstimates);
  return x;
}

}  // namespace

void fit_Dnn(const char* molecule, const char* basis, const char* fitbasis, const char* Drec, const char* Arec,
             const char* vrec, const char* srec, const char* Qrec, const char* qrec, const char* lrec, double* x, int c,
             int four) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  BasisBlock* fit = rdbas(1, fitbasis, mol);
  const int nb = bas->nbf, nf = fit->nbf;
  const int64_t pb = packed_size(nb), pf = packed_size(nf);
  double* D = nullptr;
  double* A = nullptr;
  double* v = nullptr;
  double* s = nullptr;
  if (master) {
    D = arena_alloc<double>(int64_t{c} * pb + 2 * pf + int64_t{c} * nf + 4 * int64_t{nf} + 1);
    A = D + int64_t{c} * pb;
    v = A + 2 * pf;
    s = v + int64_t{c} * nf;
    disk_read(Drec, 0, D, 8 * int64_t{c} * pb);
  }
  // The master computes the metric and the overlap; the others take part in
  // their timers.
  VbbNN(A, fit, 0, 0.0);
  SbbNN(master ? A + pf : nullptr, fit, kThreshold);
  if (master) disk_write(Arec, 0, A, 8 * 2 * pf);
  if (four != 0)
    V4abbNN(D, v, bas, fit, c, 1, kThreshold);
  else
    VabbNN(D, v, bas, fit, c, 0.0, kThreshold);
  if (master) {
    SbrN(fit, s);
    disk_write(vrec, 0, v, 8 * int64_t{c} * nf);
    disk_write(srec, 0, s, 8 * 4 * int64_t{nf});
  }
  int32_t want = x != nullptr ? 1 : 0;
  mpi_message(&want, 1, kMsgInt32, 0, 'b');
  if (want && four != 0) {
    const double self = four_component_self_energy(molecule, basis, Drec, D, nb);
    if (master) *x = self;
  } else if (want) {
    double* J = master ? arena_alloc<double>(pb) : nullptr;
    if (master)
      for (int64_t k = 0; k < pb; ++k) J[k] = 0.0;
    FJbbNN(J, D, bas, 1, kThreshold);
    if (master) {
      *x = 0.5 * trace(J, D, nb, kStorePacked, kStorePacked);
      arena_free(J);
    }
  }
  if (master) {
    if (Qrec != nullptr) disk_write(Qrec, 0, mol->charge, 8 * int64_t{mol->natom});
    if (lrec != nullptr) {
      int32_t* labels = arena_alloc<int32_t>(4 * int64_t{nf} + 1);
      double* values = arena_alloc<double>(int64_t{nf} + 1);
      bfklnm(labels, values, fit);
      // The labels last: the analyses free them first, the record store
      // freeing only its newest record.
      if (qrec != nullptr) disk_write(qrec, 0, values, 8 * int64_t{nf});
      disk_write(lrec, 0, labels, 4 * 4 * int64_t{nf});
      arena_free(labels);
    }
    arena_free(D);
  }
  arena_free(mol);
}

}  // namespace qv
