// The QM_N2 gradient. The density is stationary, so only the explicit
// dependence on the coordinates counts: the core energy, the one-electron
// blocks contracted with the total density 2R (the set-2 coupling with
// 2 (2R off the atoms) Cs, the set-1 blocks with 4 T2), the two-electron
// blocks with their density weights (Coulomb of 2R' = 2R - nref, the r^-6
// Coulomb of 2R, exchange of R' with factor -2), and the distance switch
// through P = s D, R = s (3P^2 - 2P^3) and the truncation penalty of D;
// with direct 1 the far pairs by the atoms' multipoles and r^-6
// coefficients; with direct 2 the near pairs too, their stored Coulomb
// blocks without the multipole part, exchange by the whole blocks.
//
// Tests: tests/models/qm/energy/n2_gradient_mpi_test.cpp,
// tests/decks/model_energies/qm_n2_gradient_differences.py.
#include "models/qm/energy/n2/n2_gradient.hpp"

#include <algorithm>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/timer.hpp"
#include "models/qm/energy/n2/n2_energy.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/energy/n2/n2_scf.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"

namespace qv {
namespace {

// The on-site blocks (rows set 0, columns co) of every atom, on every process.
struct OnSite {
  std::vector<double> data;
  std::vector<double*> table;
  OnSite(const int32_t* co, const int32_t* ro, int n) : table(n + 1) {
    table[0] = nullptr;
    const int size = mi_a0n(nullptr, co, ro, n);
    data.assign(size > 0 ? size : 1, 0.0);
    table[0] = data.data();
    mi_a0n(table.data(), co, ro, n);
  }
  void sum() {
    mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, '+');
    mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, 'b');
  }
};

}  // namespace

void qm_n2_gradient(double* g, const QmN2State& st, SparseBlockMatrix* D, SparseBlockMatrix* Cs, const QmN2Terms& t,
                    const QmN2Setup& s, const double* xyz, const int32_t* z, const char* qd, double b) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *vc = s.v.cols.data(), *vr = s.v.rows.data(), *uc = s.u.cols.data(), *ur = s.u.rows.data();
  const int32_t *hc = s.h.cols.data(), *hr = s.h.rows.data();
  const bool far = s.direct == 0;
  SparseBlockMatrix *R = st.R, *F = st.F, *G = st.G, *P = st.P, *T2 = st.T2;

  // Densities of the one-electron blocks.
  SparseBlockMatrix* DT = qm_n2_matrix(s.d_lower, o0, n);
  SparseBlockMatrix* DH = qm_n2_matrix(s.h_lower, o0, n);
  SparseBlockMatrix* DC = qm_n2_matrix(s.h_full, o0, n, o2);
  SparseBlockMatrix* DY = qm_n2_matrix(s.h_full, o0, n, o1);
  for (int32_t q = 0; q < DT->count; ++q) DT->table[0][q] = 2.0 * R->table[0][q];
  mi_addmmj(DH->table, DT->table, o0, o0, DH->col_list, DT->col_list, 1.0, DH->row_start, DT->row_start,
            s.d.cols.data(), s.od.data(), s.d.rows.data(), n, 0);
  mi_zerm0(DT->table, o0, o0, DT->col_list, DT->row_start, n);
  mi_mulmmo(Cs->table, DT->table, DC->table, Cs->col_list, DT->col_list, DC->col_list, 2.0, 0.0, Cs->row_start,
            DT->row_start, DC->row_start, o2, o0, o0, s.domain.data(), s.dproc.data(), n, s.nd, 1, 0, 1);
  mi_addmmj(DY->table, T2->table, o1, o0, DY->col_list, T2->col_list, 4.0, DY->row_start, T2->row_start,
            s.f.cols.data(), s.of.data(), s.f.rows.data(), n, 1);

  // Coulomb weights: 2R' on the atoms with 2 T2 for the set-1 blocks; the
  // r^-6 Coulomb terms of the core matrix and of the SCF together are
  // those of 2R.
  timer("J", '-');
  OnSite ad(o0, o0, n), at(o1, o0, n);
  mi_addm0m(R->table, ad.table.data(), o0, o0, R->col_list, R->row_start, 2.0, n, 1);
  mi_addm0m(T2->table, at.table.data(), o1, o0, T2->col_list, T2->row_start, 2.0, n, 1);
  ad.sum();
  at.sum();
  std::vector<double> nref(t.nref, t.nref + s.N);
  mi_addm0v(ad.table.data(), nref.data(), o0, n, 0, -1.0);
  qm_DJn(ad.table.data(), nullptr, t.v0, o0, o1, vc, vr, 0, n);
  qm_DJn(ad.table.data(), at.table.data(), t.v1, o0, o1, vc, vr, 1, n);
  if (far) {
    qm_DJn(ad.table.data(), nullptr, t.u0, o0, o1, uc, ur, 0, n);
    qm_DJn(ad.table.data(), at.table.data(), t.u1, o0, o1, uc, ur, 1, n);
  }
  // Far pairs by their multipoles: the moments of 2R', of 4 T2 and the
  // r^-6 coefficients of 2R.
  std::vector<double> m0data, m1data, d6(n > 0 ? n : 1, 0.0);
  std::vector<double*> m0(n + 1, nullptr), m1(n + 1, nullptr);
  if (!far) {
    m0data.assign(std::max(mi_a0l(nullptr, t.L0, n), 1), 0.0);
    m1data.assign(std::max(mi_a0l(nullptr, t.L1, n), 1), 0.0);
    m0[0] = m0data.data();
    m1[0] = m1data.data();
    mi_a0l(m0.data(), t.L0, n);
    mi_a0l(m1.data(), t.L1, n);
    qm_dLn(ad.table.data(), m0.data(), t.L0, z, qd, 0, n);
    qm_dLn(at.table.data(), m1.data(), t.L1, z, qd, 1, n);
    for (double& v : m1data) v *= 2.0;
  }
  mi_addm0v(ad.table.data(), nref.data(), o0, n, 0, 1.0);
  qm_D6Jn(ad.table.data(), nullptr, t.v6, o0, vc, vr, n);
  if (far) qm_D6Jn(ad.table.data(), nullptr, t.u6, o0, uc, ur, n);
  if (!far) qm_d6n(d6.data(), ad.table.data(), z, qd, n);
  timer("J", '+');

  // Exchange weights (near pairs only).
  timer("K", '-');
  // Direct 2: the whole near blocks, kept apart, take the exchange weights.
  const bool apart = t.k0 != nullptr;
  double* const *x0 = exchange0(t), *const *x1 = exchange1(t), *const *x6 = exchange6(t);
  if (apart) {
    int64_t r6 = 0;
    for (int i = 0; i < n; ++i)
      for (int e = vr[i]; e < vr[i + 1]; ++e) r6 += int64_t{o0[i + 1] - o0[i]} * (o0[vc[e] + 1] - o0[vc[e]]);
    std::fill_n(x0[0], qm_bnn(nullptr, o0, nullptr, vc, vr, n), 0.0);
    std::fill_n(x1[0], qm_bnn(nullptr, o0, o1, vc, vr, n), 0.0);
    std::fill_n(x6[0], r6, 0.0);
  }
  mi_addmv(R->table, t.nref, o0, R->col_list, R->row_start, n, -0.5);
  qm_DKn(R->table, nullptr, x0, o0, o1, R->col_list, -2.0, nullptr, vc, R->row_start, nullptr, vr, 0, n);
  qm_DKn(R->table, T2->table, x1, o0, o1, R->col_list, -2.0, T2->col_list, vc, R->row_start, T2->row_start, vr, 2,
         n);
  mi_addmv(R->table, t.nref, o0, R->col_list, R->row_start, n, 0.5);
  qm_D6Kn(R->table, nullptr, x6, o0, R->col_list, vc, -2.0, R->row_start, vr, n);
  timer("K", '+');

  std::vector<double> x(3 * static_cast<size_t>(n), 0.0);
  double* gx = x.data();
  timer("Hx", '0');
  timer("Hx", '-');
  qm_E0xn(gx, xyz, z, qd, s.h_lower.cols.data(), s.h_lower.rows.data(), hc, hr, n);
  qm_Hxn(gx, DH->table, xyz, z, qd, DH->col_list, DH->row_start, 0, n);
  qm_Vxn(gx, DH->table, xyz, z, qd, DH->col_list, DH->row_start, hc, hr, 0, n);
  qm_Hxn(gx, DC->table, xyz, z, qd, DC->col_list, DC->row_start, -1, n);
  qm_Hxn(gx, DY->table, xyz, z, qd, DY->col_list, DY->row_start, 1, n);
  qm_Vxn(gx, DY->table, xyz, z, qd, DY->col_list, DY->row_start, hc, hr, 1, n);
  // The switch: the penalty of D, then P and R through the gradient and
  // the Fock matrix less that penalty's part.
  const double* rd = s.rdens.data();
  qm_Oxn(gx, D->table, D->table, xyz, rd, o0, s.w, 2.0 * b, D->col_list, D->row_start, n, -1);
  double Et = 0.0;
  qm_On(G->table, D->table, &Et, xyz, rd, o0, s.w, -b, G->col_list, G->row_start, n, -1);
  qm_Oxn(gx, P->table, G->table, xyz, rd, o0, s.w, 2.0, P->col_list, P->row_start, n, 1);
  qm_Oxn(gx, R->table, F->table, xyz, rd, o0, s.w, 2.0, R->col_list, R->row_start, n, 1);
  timer("Hx", '+');

  timer("Rx", '0');
  timer("Rx", '-');
  const int sign = apart ? -1 : 1;
  qm_Rxn(gx, t.v0, xyz, z, qd, vc, vr, hc, hr, 0, n, sign);
  qm_Rxn(gx, t.v1, xyz, z, qd, vc, vr, nullptr, nullptr, 1, n, sign);
  qm_R6xn(gx, t.v6, xyz, z, qd, vc, vr, n, sign);
  if (apart) {
    qm_Rxn(gx, x0, xyz, z, qd, vc, vr, hc, hr, 0, n, 1);
    qm_Rxn(gx, x1, xyz, z, qd, vc, vr, nullptr, nullptr, 1, n, 1);
    qm_R6xn(gx, x6, xyz, z, qd, vc, vr, n, 1);
    qm_UxJn(gx, m0.data(), m0.data(), xyz, t.L0, t.L0, 0.5, vc, vr, n);
    qm_UxJn(gx, m0.data(), m1.data(), xyz, t.L0, t.L1, 1.0, vc, vr, n);
    qm_U6xJn(gx, d6.data(), xyz, vc, vr, n);
  }
  if (far) {
    qm_Rxn(gx, t.u0, xyz, z, qd, uc, ur, nullptr, nullptr, 0, n, 1);
    qm_Rxn(gx, t.u1, xyz, z, qd, uc, ur, nullptr, nullptr, 1, n, 1);
    qm_R6xn(gx, t.u6, xyz, z, qd, uc, ur, n, 1);
  } else {
    qm_UxJn(gx, m0.data(), m0.data(), xyz, t.L0, t.L0, 0.5, uc, ur, n);
    qm_UxJn(gx, m0.data(), m1.data(), xyz, t.L0, t.L1, 1.0, uc, ur, n);
    qm_U6xJn(gx, d6.data(), xyz, uc, ur, n);
  }
  timer("Rx", '+');
  mpi_message(gx, 3 * int64_t{n}, kMsgDouble, 0, '+');
  if (g) std::copy(x.begin(), x.end(), g);
  arena_free(DT);
}

}  // namespace qv
