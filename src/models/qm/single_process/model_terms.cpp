// The fixed terms shared by the SCF kinds of the single-process driver, in
// one place so that every kind sees the same matrices and the same field.
//
// Tests: through the kinds that call it (qm_energy_1p_test.cpp,
// first_order_corrected_test.cpp, hybrid_corrected_test.cpp: dipoles
// against field differences of the energy).
#include "models/qm/single_process/model_terms.hpp"

#include <algorithm>

#include "models/qm/energy_terms/dipole_1p.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void qm_fixed_terms_1p(const Qm1pCall& c, const QmFixedTerms& t, int n, int64_t ncpl, int layout) {
  const int64_t np = packed_size(n);
  const char* qd = c.qd;
  const int natm = c.natm;
  const double* X = c.xyz;
  qm_E0_1p(c.Eout, X, c.Zat, qd, natm, 0);
  qm_d0(t.pop0, c.Zat, qd, natm);
  qm_f0(t.elev, c.Zat, qd, natm);
  qm_H0n_1p(t.H0, X, c.Zat, qd, natm, 0);
  qm_H1n_1p(t.H1, X, c.Zat, qd, natm, layout, 0);
  qm_H0rn_1p(t.Hr0, X, c.Zat, qd, np, natm);
  qm_H1rn_1p(t.Hr1, X, c.Zat, qd, ncpl, natm, layout);
  qm_R0n_1p(t.R0, nullptr, X, c.Zat, qd, natm, 0);
  qm_R1n_1p(t.R1, X, c.Zat, qd, natm, 1, 0);
  if (t.Zs) qm_Zn_1p(t.Zs, X, c.Zat, qd, natm);
  qm_R6n_1p(t.R6, X, c.Zat, qd, natm);
  if (t.c6) qm_c6n_1p(t.c6, c.Zat, qd, natm);
  if (!c.field) return;
  for (int x = 0; x < 3; ++x) {
    const double f = c.field[x];
    for (int64_t p = 0; p < np; ++p) t.H0[p] += f * t.Hr0[x * np + p];
    for (int64_t p = 0; p < ncpl; ++p) t.H1[p] += f * t.Hr1[x * ncpl + p];
    for (int i = 0; i < n; ++i) *c.Eout -= f * t.Hr0[x * np + packed_size(i) + i] * t.pop0[i];
  }
}

void qm_start_orbitals_1p(const Qm1pCall& c, const double* H0, double* S, double* C, double* e, int n, int sets) {
  const int64_t nn = int64_t{n} * n;
  if (c.Cstart) {
    std::copy_n(c.Cstart, sets * nn, C);
    return;
  }
  if (qmp::geti(c.qd, qmp::kDFlag) != 0)
    qm_F0n_1p(S, c.xyz, c.Zat, c.qd, c.natm);
  else
    std::copy_n(H0, packed_size(n), S);
  for (int i = 0; i < n; ++i) C[i + int64_t{n} * i] = 1.0;
  jacdiag(S, C, e, n, n);
  ordev(C, e, n, n, 1);
  if (sets == 2) std::copy_n(C, nn, C + nn);
}

}  // namespace qv
