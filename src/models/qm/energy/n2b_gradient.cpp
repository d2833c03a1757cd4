// The relaxed gradient of the hybrid-orbital SCF. The multipliers move the
// density as an SCF step would, to first order: the transforms turn as
// Y R(t) (first order Y X(t), X antisymmetric from the angles), the
// occupied cluster orbitals take in the virtual ones (D_c changes by
// W U_o' + U_o W', W = U_v u_c), and P = Y D Y' follows by the product rule.
//
// Tests: tests/models/qm/energy/n2b_gradient_mpi_test.cpp (the relaxation
// density against central differences of the density along the rotated
// transforms and cluster orbitals, on 1, 2 and 3 processes).
#include "models/qm/energy/n2b_gradient.hpp"

#include <algorithm>
#include <cstring>

#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

void qm_n2b_relaxation(SparseBlockMatrix* Pr, double* const* dY, double* const* dD, const double* lambda,
                       const QmN2bClusters& c, const QmN2bSetup& s) {
  const int n = s.n, Nc = c.Nc;
  const int32_t *o0 = s.off0.data(), *coff = c.coff.data();
  qm_Cxaa(dY, c.pY.data(), lambda, o0, s.process.data(), n);
  hybrid::sum_square(dY, o0, n);
  for (int k = 0; k < Nc; ++k) std::fill_n(dD[k], int64_t{coff[k + 1] - coff[k]} * (coff[k + 1] - coff[k] + 1) / 2, 0.0);
  qm_n1_Dxm(dD, lambda + s.nt, c.pU.data(), coff, c.nocc.data(), c.cproc.data(), Nc);
  hybrid::sum_packed(dD, coff, Nc);
  std::memset(Pr->table[0], 0, sizeof(double) * static_cast<size_t>(Pr->count));
  qm_n1_DBm(Pr->table, dD, c.pY.data(), o0, c.pairs.data(), Pr->col_list, Pr->row_start, n);
  qm_n1_DBxm(Pr->table, c.pD.data(), dY, c.pY.data(), o0, c.pairs.data(), Pr->col_list, Pr->row_start, n);
}

}  // namespace qv
