// The QM_N2 core Fock matrix and core energy over 1, 2 and 3 processes
// equal the same terms assembled here on one process from the kernels over
// the whole lists (every h pair, every near and far pair at once): the
// coupling product to shell set 2 off the atoms, the one-electron blocks
// mapped onto the d list and the r^-6 response to the reference
// occupations, by explicit far blocks (direct 0) or by per-atom
// coefficients (direct 1).
#include "models/qm/energy/n2/n2_core.hpp"

#include <gtest/gtest.h>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "n2_dense.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::dvec;

class QmN2CoreMpi : public test::QmN2Dense {
 protected:
  // The lower triangle (j <= i) of a list; far: the lower pairs not in it.
  QmN2Pattern lower(const QmN2Pattern& l, bool far) const {
    QmN2Pattern o;
    o.rows.assign(s.n + 1, 0);
    for (int i = 0; i < s.n; ++i) {
      for (int j = 0; j <= i; ++j) {
        bool has = false;
        for (int e = l.rows[i]; e < l.rows[i + 1]; ++e) has = has || l.cols[e] == j;
        if (has != far) o.cols.push_back(j);
      }
      o.rows[i + 1] = static_cast<int32_t>(o.cols.size());
    }
    return o;
  }
  // Dense rows x cols table of a matrix on one process (lower: mirrored).
  dvec dense(const SparseBlockMatrix* M, const int32_t* ro, const int32_t* co, int R, int Cn, bool mirror) const {
    dvec A(static_cast<size_t>(R) * Cn, 0.0);
    for (int i = 0; i < s.n; ++i)
      for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
        const int k = M->col_list[e], w = co[k + 1] - co[k];
        for (int p = ro[i]; p < ro[i + 1]; ++p)
          for (int q = co[k]; q < co[k + 1]; ++q) {
            const double v = M->table[e][(p - ro[i]) * w + q - co[k]];
            A[p * Cn + q] = v;
            if (mirror) A[q * Cn + p] = v;
          }
      }
    return A;
  }
};

TEST_F(QmN2CoreMpi, EqualsTheTermsOverTheWholeListsOnOneProcess) {
  for (int32_t direct : {0, 1}) {
    spacing = 2.8;
    build(12, 9.0, 1.0, 4, direct, true);
    const int n = s.n, N = s.N, N2 = s.N2;
    ASSERT_GT(N2, 0);
    const int32_t *o0 = s.off0.data(), *o2 = s.off2.data();
    SparseBlockMatrix* F0 = qm_n2_matrix(s.d_lower, o0, n);
    SparseBlockMatrix* H = qm_n2_matrix(s.h_lower, o0, n);
    SparseBlockMatrix* C = qm_n2_matrix(s.h_full, o0, n, o2);
    SparseBlockMatrix* Cs = qm_n2_matrix(s.h_full, o0, n, o2);
    SparseBlockMatrix* R6v = qm_n2_matrix(s.v, o0, n);
    SparseBlockMatrix* R6u = qm_n2_matrix(s.u, o0, n);
    qm_R6n(R6v->table, xyz.data(), Z.data(), qd, s.v.cols.data(), s.v.rows.data(), n, 1);
    qm_R6n(R6u->table, xyz.data(), Z.data(), qd, s.u.cols.data(), s.u.rows.data(), n, 1);
    double E0 = 0.0;
    qm_n2_core(F0, &E0, H, C, Cs, R6v->table, direct == 0 ? R6u->table : nullptr, xyz.data(), Z.data(), qd, s);

    // The same on this process over the whole lists.
    const QmN2Pattern hl = lower(s.h, false), near = lower(s.f, false), far = lower(s.f, true);
    ASSERT_GT(far.count(), 0);
    SparseBlockMatrix* Hw = qm_n2_matrix(hl, o0, n);
    SparseBlockMatrix* Cw = qm_n2_matrix(s.h, o0, n, o2);
    SparseBlockMatrix* Rn = qm_n2_matrix(near, o0, n);
    SparseBlockMatrix* Rf = qm_n2_matrix(far, o0, n);
    qm_Hn(Hw->table, xyz.data(), Z.data(), qd, hl.cols.data(), hl.rows.data(), 0, n);
    qm_Vn(Hw->table, xyz.data(), Z.data(), qd, hl.cols.data(), hl.rows.data(), s.h.cols.data(), s.h.rows.data(), 0,
          n);
    qm_Hn(Cw->table, xyz.data(), Z.data(), qd, s.h.cols.data(), s.h.rows.data(), -1, n);
    qm_R6n(Rn->table, xyz.data(), Z.data(), qd, near.cols.data(), near.rows.data(), n, 1);
    qm_R6n(Rf->table, xyz.data(), Z.data(), qd, far.cols.data(), far.rows.data(), n, 1);
    const dvec Hd = dense(Hw, o0, o0, N, N, true), Cd = dense(Cw, o0, o2, N, N2, false);
    dvec s2(N2), nref(N), g(N, 0.0);
    qm_fs(s2.data(), Z.data(), qd, n);
    qm_d0(nref.data(), Z.data(), qd, n);
    qm_F6J0n(g.data(), nref.data(), Rn->table, o0, near.cols.data(), near.rows.data(), n);
    if (direct == 0) {
      qm_F6J0n(g.data(), nref.data(), Rf->table, o0, far.cols.data(), far.rows.data(), n);
    } else {
      dvec d6(n, 0.0), v6(n, 0.0);
      qm_d60n(d6.data(), nref.data(), Z.data(), qd, n);
      qm_U6Jn(v6.data(), d6.data(), xyz.data(), far.cols.data(), far.rows.data(), n);
      qm_v60n(g.data(), v6.data(), Z.data(), qd, n);
    }
    dvec F(static_cast<size_t>(N) * N, 0.0);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        if (!in(s.d, p, q)) continue;
        double c = 0;
        if (atom[p] != atom[q])
          for (int t = 0; t < N2; ++t) c += Cd[p * N2 + t] * s2[t] * Cd[q * N2 + t];
        F[p * N + q] = c + (in(s.h, p, q) ? Hd[p * N + q] : 0.0) + (p == q ? g[p] : 0.0);
      }
    EXPECT_LT(diff(F0, F), 1e-12) << direct;
    double e = 0;
    qm_E0n(&e, xyz.data(), Z.data(), qd, hl.cols.data(), hl.rows.data(), s.h.cols.data(), s.h.rows.data(), n);
    for (int p = 0; p < N; ++p) e -= 0.5 * g[p] * nref[p];
    if (master) {
      EXPECT_NEAR(E0, e, 1e-12 * std::fmax(1.0, std::fabs(e))) << direct;
    }
    arena_free(F0);
  }
}

}  // namespace
}  // namespace qv
