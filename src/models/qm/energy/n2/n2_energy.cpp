// One QM_N2 evaluation. With R' = R - nref/2 (the density measured from
// the reference occupations) the energy per spin pair is
//   E' = E0 + 2 tr(R F0) + EJ(R') + EK(R') + Ev + a Q,
// EJ from the on-site blocks of 2 R' through the stored Coulomb-type
// tensors, EK = -tr(K(R') R') over the near pairs, Ev the damped second
// order in the coupling F1 to shell set 1 (qm_n2_F2), whose set-1 density
// T2 feeds back into F so that F is the whole derivative.
//
// Tests: tests/models/qm/energy/n2_energy_mpi_test.cpp.
#include "models/qm/energy/n2/n2_energy.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "models/qm/energy/n2/n2_second_order.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

// A block-diagonal store (rows set 0, columns co) on every process.
struct Store {
  // The pointers in table address this vector, so data must not be resized after construction, and
  // a copied Store would still point into the original's storage.
  std::vector<double> data;
  std::vector<double*> table;
  Store(const int32_t* co, const int32_t* ro, int n) : table(n + 1) {
    table[0] = nullptr;
    // The first call, with a null table, only returns the number of doubles; the second fills the
    // per-atom pointers from the base in table[0]. At least one element is allocated, so that base
    // is valid even with no blocks.
    const int size = mi_a0n(nullptr, co, ro, n);
    data.assign(size > 0 ? size : 1, 0.0);
    table[0] = data.data();
    mi_a0n(table.data(), co, ro, n);
  }
  // Collective: a reduction followed by a broadcast, so every process ends with the same totals. A
  // second call would add those totals once per process.
  void sum() {
    mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, '+');
    mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, 'b');
  }
  // Both stores must have the same layout, since the loop runs over this one's length.
  double dot(const Store& o) const {
    double t = 0;
    for (size_t k = 0; k < data.size(); ++k) t += data[k] * o.data[k];
    return t;
  }
};

// Per-atom multipole tables of the given orders (moments or potentials).
struct Moments {
  std::vector<double> data;
  std::vector<double*> table;
  // Laid out by the same two calls as Store, with each atom's length set by its multipole order.
  Moments(const int32_t* orders, int n) : table(n + 1) {
    table[0] = nullptr;
    const int size = mi_a0l(nullptr, orders, n);
    data.assign(size > 0 ? size : 1, 0.0);
    table[0] = data.data();
    mi_a0l(table.data(), orders, n);
  }
};

// Only A's column list and row starts are passed, so B must have the same block pattern as A.
double trace(SparseBlockMatrix* A, SparseBlockMatrix* B, const QmN2Setup& s) {
  double t = 0.0;
  mi_trmm1(&t, A->table, B->table, s.off0.data(), s.off0.data(), A->col_list, A->row_start, s.n);
  return t;
}

void negate(SparseBlockMatrix* M) {
  for (int32_t q = 0; q < M->count; ++q) M->table[0][q] = -M->table[0][q];
}

// F = J + K of the density D (shifted or a change) and F1 its coupling
// part; returns EJ (with D the shifted density). Near pairs for K, all for J.
double two_electron(SparseBlockMatrix* F, SparseBlockMatrix* F1, SparseBlockMatrix* D, const QmN2Terms& t,
                    const QmN2Setup& s) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  const int32_t *vc = s.v.cols.data(), *vr = s.v.rows.data(), *uc = s.u.cols.data(), *ur = s.u.rows.data();
  timer("J", '-');
  Store ad(o0, o0, n), f(o0, o0, n), f1(o1, o0, n);
  // The last argument sets the direction: 1 gathers the on-site blocks of the matrix into the
  // store, 0 adds the store back to the matrix.
  mi_addm0m(D->table, ad.table.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  // Each process has gathered only the blocks it holds, but its pairs can involve atoms held
  // elsewhere, so the sum must come before the contractions and the moments.
  ad.sum();
  qm_FJn(f.table.data(), ad.table.data(), t.v0, o0, o1, vc, vr, 0, n);
  qm_F6Jn(f.table.data(), ad.table.data(), t.v6, o0, vc, vr, n);
  qm_FJn(f1.table.data(), ad.table.data(), t.v1, o0, o1, vc, vr, 1, n);
  if (s.direct == 0) {
    qm_FJn(f.table.data(), ad.table.data(), t.u0, o0, o1, uc, ur, 0, n);
    qm_F6Jn(f.table.data(), ad.table.data(), t.u6, o0, uc, ur, n);
    qm_FJn(f1.table.data(), ad.table.data(), t.u1, o0, o1, uc, ur, 1, n);
  } else {
    Moments m0(t.L0, n), v0(t.L0, n), v1(t.L1, n);
    std::vector<double> d6(n > 0 ? n : 1, 0.0), v6(n > 0 ? n : 1, 0.0);
    qm_dLn(ad.table.data(), m0.table.data(), t.L0, t.Z, t.qmdata, 0, n);
    qm_d6n(d6.data(), ad.table.data(), t.Z, t.qmdata, n);
    // Pass 0 takes the far list, pass 1 the near list, and pass 1 runs only with direct 2, where
    // the stored near blocks lack their multipole part. Potentials from both passes pile up in v0,
    // v1 and v6 and become on-site blocks once, after the loop.
    for (int k = 0; k < 2; ++k) {
      const QmN2Pattern* l = k == 0 ? &s.u : &s.v;
      if (k == 1 && s.direct < 2) break;
      const int32_t *lc = l->cols.data(), *lr = l->rows.data();
      // Stored tensors are indexed by the same k as the lists, so entry 0 belongs to u and entry 1
      // to v.
      if (t.far) {
        qm_UJVn(v0.table.data(), m0.table.data(), t.far->u0[k], t.L0, t.L0, 0, lc, lr, n);
        qm_UJVn(v1.table.data(), m0.table.data(), t.far->u1[k], t.L1, t.L0, 0, lc, lr, n);
        qm_U6JVn(v6.data(), d6.data(), t.far->u6[k], lc, lr, n);
        continue;
      }
      qm_UJn(v0.table.data(), m0.table.data(), t.xyz, t.L0, t.L0, lc, lr, n);
      qm_UJn(v1.table.data(), m0.table.data(), t.xyz, t.L1, t.L0, lc, lr, n);
      qm_U6Jn(v6.data(), d6.data(), t.xyz, lc, lr, n);
    }
    qm_vLn(f.table.data(), v0.table.data(), t.L0, t.Z, t.qmdata, 0, n);
    qm_vLn(f1.table.data(), v1.table.data(), t.L1, t.Z, t.qmdata, 1, n);
    qm_v6n(f.table.data(), v6.data(), t.Z, t.qmdata, n);
  }
  // Until here f and f1 hold only the terms of this process's own pairs, also on the multipole
  // path, where the potentials were never summed themselves.
  f.sum();
  f1.sum();
  timer("J", '+');
  timer("K", '-');
  std::fill_n(F->table[0], F->count, 0.0);
  std::fill_n(F1->table[0], F1->count, 0.0);
  qm_FKn(F->table, D->table, exchange0(t), o0, o1, F->col_list, D->col_list, vc, F->row_start, D->row_start, vr, 0,
         n);
  // One list serves both F and D here, so D must have the block pattern of F.
  qm_F6Kn(F->table, D->table, exchange6(t), o0, F->col_list, vc, F->row_start, vr, n);
  qm_FKn(F1->table, D->table, exchange1(t), o0, o1, F1->col_list, D->col_list, vc, F1->row_start, D->row_start, vr,
         2, n);
  // The exchange routines add K with a positive sign. Flipping before the Coulomb blocks go in
  // gives J - K; flipping afterwards would reverse J as well.
  negate(F);
  negate(F1);
  timer("K", '+');
  mi_addm0m(F->table, f.table.data(), o0, o0, F->col_list, F->row_start, 1.0, n, 0);
  mi_addm0m(F1->table, f1.table.data(), o1, o0, F1->col_list, F1->row_start, 1.0, n, 0);
  // Because ad holds 2 D, half the product is the trace of f with D. Both stores are already
  // complete on every process, so no further reduction is needed.
  return f.dot(ad) / 2;
}

// F += J + K of the set-1 density T2.
void from_set1(SparseBlockMatrix* F, SparseBlockMatrix* T2, const QmN2Terms& t, const QmN2Setup& s) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  const int32_t *vc = s.v.cols.data(), *vr = s.v.rows.data();
  Store at(o1, o0, n), g(o0, o0, n);
  mi_addm0m(T2->table, at.table.data(), o1, o0, T2->col_list, T2->row_start, 2.0, n, 1);
  at.sum();
  qm_FJn(g.table.data(), at.table.data(), t.v1, o0, o1, vc, vr, -1, n);
  if (s.direct == 0) {
    qm_FJn(g.table.data(), at.table.data(), t.u1, o0, o1, s.u.cols.data(), s.u.rows.data(), -1, n);
  } else {
    Moments m1(t.L1, n), v0(t.L0, n);
    qm_dLn(at.table.data(), m1.table.data(), t.L1, t.Z, t.qmdata, 1, n);
    // The store holds 2 T2, so the doubled moments are those of 4 T2, the weight the gradient also
    // gives its set-1 moments.
    for (double& x : m1.data) x *= 2.0;
    if (t.far) {
      // The tensors of orders (L1, L0) serve (L0, L1) swapped.
      qm_UJVn(v0.table.data(), m1.table.data(), t.far->u1[0], t.L1, t.L0, 1, s.u.cols.data(), s.u.rows.data(), n);
      if (s.direct >= 2) qm_UJVn(v0.table.data(), m1.table.data(), t.far->u1[1], t.L1, t.L0, 1, vc, vr, n);
    } else {
      qm_UJn(v0.table.data(), m1.table.data(), t.xyz, t.L0, t.L1, s.u.cols.data(), s.u.rows.data(), n);
      if (s.direct >= 2) qm_UJn(v0.table.data(), m1.table.data(), t.xyz, t.L0, t.L1, vc, vr, n);
    }
    qm_vLn(g.table.data(), v0.table.data(), t.L0, t.Z, t.qmdata, 0, n);
  }
  g.sum();
  mi_addm0m(F->table, g.table.data(), o0, o0, F->col_list, F->row_start, 1.0, n, 0);
  // Subtracts K in place without a scratch matrix: an element 5 with an exchange term 2 goes to
  // -5, then -3, then 3. F keeps what it held on entry.
  negate(F);
  qm_FKn(F->table, T2->table, exchange1(t), o0, o1, F->col_list, T2->col_list, vc, F->row_start, T2->row_start, vr,
         -2, n);
  negate(F);
}

}  // namespace

double qm_n2_EF(SparseBlockMatrix* F, SparseBlockMatrix* F1, SparseBlockMatrix* T2, SparseBlockMatrix* A,
                SparseBlockMatrix* R, const QmN2Terms& t, const QmN2Setup& s, const double* xyz, double a,
                double Q) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  // Taken before the shift below, since the core energy belongs to the full density and not to R'.
  const double EH = 2.0 * trace(R, t.F0, s);
  mi_addmv(R->table, t.nref, o0, R->col_list, R->row_start, n, -0.5);
  // F = J + K of R': tr(F R') = EJ + EK (the on-site J part gives f . a / 2).
  const double EJ = two_electron(F, F1, R, t, s);
  // F must still be J + K alone and R still shifted; adding F0 first would put core energy into
  // EK.
  const double EK = trace(F, R, s) - EJ;
  if (master) {
    std::printf("EJ=%14.8lf\nEK=%14.8lf\nE2=%14.8lf\nEH=%14.8lf\n", EJ, EK, EK + EJ, EH);
    std::fflush(stdout);
  }
  mi_addmm2(F->table, t.F0->table, o0, o0, F->col_list, t.F0->col_list, 1.0, F->row_start, t.F0->row_start, n);
  mi_addmmj(F1->table, t.H1->table, o1, o0, F1->col_list, t.H1->col_list, 1.0, F1->row_start, t.H1->row_start,
            s.h.cols.data(), s.oh.data(), s.h.rows.data(), n, 1);
  // Undoes the shift, as the second-order step and the traces around it use the full R. With nref
  // 1.5 a diagonal 0.8 became 0.05 and returns to 0.8.
  mi_addmv(R->table, t.nref, o0, R->col_list, R->row_start, n, 0.5);

  // Ev is read off as twice the change that qm_n2_F2 makes in this trace, so nothing else may
  // alter F or R between the two traces. A trace going from -10.00 to -10.25 gives Ev = -0.5.
  const double t1 = trace(F, R, s);
  qm_n2_F2(F, R, F1, T2, A, t.e0, t.e1, t.shells, s);
  const double Ev = 2.0 * (trace(F, R, s) - t1);
  // The penalty a Q enters only this sum; no term in a is added to F here.
  const double E = t.E0 + EH + EJ + EK + Ev + a * Q;
  if (master) {
    std::printf("Ev=%14.8lf\nE\"=%14.8lf\nE'=%14.8lf\n", Ev, E - a * Q, E);
    std::fflush(stdout);
  }
  // Needs the T2 just written by qm_n2_F2, and must follow the second trace, or its terms would be
  // counted in Ev. The distance switch comes last so that it acts on every contribution to F.
  from_set1(F, T2, t, s);
  qm_On(F->table, nullptr, nullptr, xyz, s.rdens.data(), o0, s.w, 1.0, F->col_list, F->row_start, n, 1);
  return E;
}

void qm_n2_Fx(SparseBlockMatrix* dF, SparseBlockMatrix* dF1, SparseBlockMatrix* dT2, SparseBlockMatrix* R,
              SparseBlockMatrix* dR, SparseBlockMatrix* F1, SparseBlockMatrix* A, const QmN2Terms& t,
              const QmN2Setup& s, const double* xyz, QmN2Coupling* kc) {
  // Overwrites dF and dF1. F0, H1 and the nref shift do not depend on the density and drop out of
  // a change, and the returned Coulomb energy is not used.
  two_electron(dF, dF1, dR, t, s);
  // Takes the dF1 formed above and writes the dT2 that from_set1 reads next, so the three steps
  // cannot be reordered.
  qm_n2_F2x(dF, R, dR, F1, dF1, dT2, A, t.e0, t.e1, t.shells, s, kc);
  from_set1(dF, dT2, t, s);
  qm_On(dF->table, nullptr, nullptr, xyz, s.rdens.data(), s.off0.data(), s.w, 1.0, dF->col_list, dF->row_start, s.n,
        1);
}

}  // namespace qv
