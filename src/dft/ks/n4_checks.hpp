// Developer checks of the DFT_N4 derivative builders: each compares the
// analytic derivative with central differences (step 1e-4 bohr) of the
// quantity it differentiates and prints both. Collective; the master moves
// the nuclei of the molecule record, does the record traffic and prints;
// the record store ends as it began.
#pragma once

#include <cstdint>
#include <functional>

#include "dft/ks/n4_coulomb_exchange.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

void dfn4_ExyJ_test(const char* density, const char* molecule, const char* basis, double cutoff);
void dfn4_ExyK_test(const char* densityA, const char* densityB, const char* table, const char* molecule,
                    const char* basis, double factor, double cutoff, const ExchangeAttenuation* attenuation,
                    int closed);
void dfn4_FxJ_test(const char* density, const char* molecule, const char* basis, int64_t n, double cutoff);
void dfn4_FxK_test(const char* densityA, const char* densityB, const char* estimates, const char* table,
                   const char* molecule, const char* basis, const ExchangeAttenuation* attenuation, double factor,
                   double cutoff, int closed, int64_t n);
void dfn4_FxSTV_test(const char* molecule, const char* basis, const char* ecp, int64_t n, double cutoff);
void dfn4_ExyXC_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                     const char* grid, const FunctionalDescriptor* functional, int closed);
void dfn4_FxXC_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                    const char* grid, const FunctionalDescriptor* functional, int closed, int64_t n);
void dfn4_ExyC6_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                     const char* grid, const FunctionalDescriptor* functional, int closed);
void dfn4_FxC6_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                    const char* grid, const FunctionalDescriptor* functional, int closed, int64_t n);
void dfn4_FC6_test(const char* density, const char* molecule, const char* basis, const char* grid,
                   const char* weights, const FunctionalDescriptor* functional, int64_t n);
void dfn4_ExC6_test(const char* densityA, const char* densityB, const char* molecule, const char* basis,
                    const char* grid, const FunctionalDescriptor* functional, int closed, int64_t n);
// density: npair doubles; first_order: nvec packed matrices one after another.
void dfn4_F1C6_test(const char* density, const char* first_order, const char* molecule, const char* basis,
                    const char* grid, const char* weights, const FunctionalDescriptor* functional, int64_t n,
                    int nvec);

// The two skeletons the checks share; each returns the largest discrepancy
// (master; 0 elsewhere). Second derivatives: analytic(hessian record) adds
// the packed 3A triangle, gradient(gradient record) adds dE/dR.
using CheckBuild = std::function<void(const char*)>;
double n4_second_derivative_check(const char* molecule, const CheckBuild& analytic, const CheckBuild& gradient);
// Derivative matrices: analytic(alpha, beta records) adds 3A packed
// matrices of order n per spin (closed: alpha only); matrix(alpha, beta
// records) writes the matrices at the current geometry, taken times factor.
// names: analytic alpha, beta, displaced alpha, beta records; labels: the
// printed heads of the alpha and beta blocks; geometry: the record the
// starting geometry is read from; scratch: a record the start hook makes,
// freed first at the end.
using CheckMatrixBuild = std::function<void(const char*, const char*)>;
struct MatrixCheckNames {
  const char* analyticA;
  const char* analyticB;
  const char* matrixA;
  const char* matrixB;
  const char* labelA;
  const char* labelB;
  const char* geometry = rec::kMolecule;
  const char* scratch = nullptr;
};
// start, when given: run by all processes once the displaced-matrix records
// exist, before the first displacement.
double n4_matrix_check(const char* molecule, int64_t n, int closed, double factor, const MatrixCheckNames& names,
                       const CheckMatrixBuild& analytic, const CheckMatrixBuild& matrix,
                       const std::function<void()>& start = nullptr);

}  // namespace qv
