// The core Fock matrix F0 = C diag(s2) C^T (off the atoms) + H + diag(g)
// of the QM_N2 SCF, C the coupling of the orbital basis to shell set 2 and
// s2 its per-function values, H the one-electron matrix, g the r^-6
// potential of the reference occupations nref (the shell's reference
// electrons over its 2l + 1 functions). The core energy drops g . nref / 2
// so that the r^-6 energy of the reference occupations is not counted
// twice when the SCF density is measured from them.
//
// Tests: tests/models/qm/energy/n2_core_mpi_test.cpp.
#include "models/qm/energy/n2/n2_core.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_n2_core(SparseBlockMatrix* F0, double* E0, SparseBlockMatrix* H, SparseBlockMatrix* C, SparseBlockMatrix* Cs,
                double* const* R6v, double* const* R6u, const double* xyz, const int32_t* Z, const char* qd,
                const QmN2Setup& s) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o2 = s.off2.data();
  qm_Hn(H->table, xyz, Z, qd, H->col_list, H->row_start, 0, n);
  qm_Vn(H->table, xyz, Z, qd, H->col_list, H->row_start, s.h.cols.data(), s.h.rows.data(), 0, n);
  qm_Hn(C->table, xyz, Z, qd, C->col_list, C->row_start, -1, n);
  std::copy_n(C->table[0], C->count, Cs->table[0]);
  std::vector<double> s2(s.N2 > 0 ? s.N2 : 1);
  qm_fs(s2.data(), Z, qd, n);
  mi_mulnm(Cs->table, s2.data(), o2, o0, Cs->col_list, Cs->row_start, n);

  std::fill_n(F0->table[0], F0->count, 0.0);
  mi_mulmmo(Cs->table, C->table, F0->table, Cs->col_list, C->col_list, F0->col_list, 1.0, 0.0, Cs->row_start,
            C->row_start, F0->row_start, o0, o2, o0, s.domain.data(), s.dproc.data(), n, s.nd, -1, 1, 0);
  mi_zerm0(F0->table, o0, o0, F0->col_list, F0->row_start, n);
  mi_addmmj(F0->table, H->table, o0, o0, F0->col_list, H->col_list, 1.0, F0->row_start, H->row_start,
            s.h.cols.data(), s.oh.data(), s.h.rows.data(), n, 0);

  // The r^-6 response to the reference occupations.
  std::vector<double> nref(s.N > 0 ? s.N : 1), g(s.N > 0 ? s.N : 1, 0.0);
  qm_d0(nref.data(), Z, qd, n);
  qm_F6J0n(g.data(), nref.data(), R6v, o0, s.v.cols.data(), s.v.rows.data(), n);
  if (s.direct == 0) {
    qm_F6J0n(g.data(), nref.data(), R6u, o0, s.u.cols.data(), s.u.rows.data(), n);
  } else {
    std::vector<double> d6(n > 0 ? n : 1, 0.0), v6(n > 0 ? n : 1, 0.0);
    qm_d60n(d6.data(), nref.data(), Z, qd, n);
    qm_U6Jn(v6.data(), d6.data(), xyz, s.u.cols.data(), s.u.rows.data(), n);
    if (s.direct >= 2) qm_U6Jn(v6.data(), d6.data(), xyz, s.v.cols.data(), s.v.rows.data(), n);
    qm_v60n(g.data(), v6.data(), Z, qd, n);
  }
  mpi_message(g.data(), s.N, kMsgDouble, 0, '+');
  mpi_message(g.data(), s.N, kMsgDouble, 0, 'b');
  mi_addmv(F0->table, g.data(), o0, F0->col_list, F0->row_start, n, 1.0);

  double e = 0.0;
  qm_E0n(&e, xyz, Z, qd, H->col_list, H->row_start, s.h.cols.data(), s.h.rows.data(), n);
  mpi_message(&e, 1, kMsgDouble, 0, '+');
  if (master)
    for (int p = 0; p < s.N; ++p) e -= 0.5 * g[p] * nref[p];
  *E0 = e;
}

}  // namespace qv
