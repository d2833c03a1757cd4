// Preconditioned conjugate gradients for H(X) = -G on the d list, H the
// model operator of qm_n2_Z's matrices (no Coulomb or exchange response;
// the SCF measures the exact curvature along the step afterwards). With
// r the residual (r = G at X = 0), z = Z * r elementwise, the direction
// d = z + c d_prev, c = -tr(z H d_prev)/tr(d_prev H d_prev), and the exact
// model line length a = -tr(d r)/tr(d H d). The traces weigh every
// off-diagonal block twice (symmetric matrices stored by half). The model
// need not be positive (it leaves out the Fock response); truncated, the
// solve ends at a direction of no positive model curvature, so that X stays
// a descent direction, tr(X G) < 0 (X = -Z * G if that is the first).
//
// Tests: tests/models/qm/energy/n2_newton_step_mpi_test.cpp.
#include "models/qm/energy/n2/n2_newton_step.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_n2_Hp(QmN2Model* m, const QmN2Setup& s) {
  const int32_t* o = s.off0.data();
  mi_kdomain(&m->f, o, o, o, s.domain.data(), s.n, s.nd);
  const QmN2Pattern &d = s.d_lower, &ddf = s.dd_full, &ddl = s.dd_lower;
  struct Op {
    const QmN2Pattern *a, *b, *c;
    int wa, wb, wc;
  };
  // C += B A: PY = P Yt; H += A1 (P Yt)^T, P Yt A1, A2 Yt, Yt A2.
  const Op ops[5] = {{&d, &d, &ddf, 0, 0, 1},
                     {&ddf, &d, &d, -1, 0, 0},
                     {&d, &ddf, &d, 0, 1, 0},
                     {&d, &ddl, &d, 0, 0, 0},
                     {&ddl, &d, &d, 0, 0, 0}};
  for (int k = 0; k < 5; ++k) {
    const Op& q = ops[k];
    mi_kmulmmd(&m->p[k], m->f, q.a->cols.data(), q.a->rows.data(), q.b->cols.data(), q.b->rows.data(),
               q.c->cols.data(), q.c->rows.data(), q.wa, q.wb, q.wc);
  }
}

void qm_n2_Hk(QmN2Model* m, SparseBlockMatrix* P, SparseBlockMatrix* A1, SparseBlockMatrix* A2) {
  const DomainFrame& f = m->f;
  auto put = [&](int k, SparseBlockMatrix* M, int role) {
    return mi_movmmd(m->p[k], f, M->table, M->col_list, M->row_start, role);
  };
  m->kept = put(0, P, 1);
  SparseBlockMatrix* a1 = put(1, A1, 1);
  SparseBlockMatrix* a2 = put(3, A2, 1);
  const DomainGather g[5] = {{&m->p[0], 1, m->kept}, {&m->p[1], 1, a1}, {&m->p[2], 0, a1},
                             {&m->p[3], 1, a2},      {&m->p[4], 0, a2}};
  mi_movmmdk(m->fixed, g, 5, f, &m->kx);
  m->kx.kept = true;
}

void qm_n2_mul(QmN2Model* m, const QmN2Setup& s, SparseBlockMatrix* C, QmN2List lc, int wc,
               std::initializer_list<QmN2Term> terms) {
  auto list = [&](QmN2List l) -> const QmN2Pattern& {
    return l == QmN2List::d ? s.d_lower : l == QmN2List::ddl ? s.dd_lower : s.dd_full;
  };
  std::vector<int> batch;
  auto plan = [&](const QmN2Term& t) -> const DomainProduct& {
    const std::vector<int> key{static_cast<int>(t.la), static_cast<int>(t.lb), static_cast<int>(lc), t.wa, t.wb, wc};
    batch.insert(batch.end(), key.begin(), key.end());
    for (const auto& [k, p] : m->more)
      if (k == key) return *p;
    auto p = std::make_unique<DomainProduct>();
    const QmN2Pattern &a = list(t.la), &b = list(t.lb), &c = list(lc);
    mi_kmulmmd(p.get(), m->f, a.cols.data(), a.rows.data(), b.cols.data(), b.rows.data(), c.cols.data(),
               c.rows.data(), t.wa, t.wb, wc);
    m->more.emplace_back(key, std::move(p));
    return *m->more.back().second;
  };
  // An operand's domain blocks serve every term that reads it in the same
  // storage class (by half or general: the same local domain pattern).
  struct Form {
    SparseBlockMatrix* M;
    bool half;
    SparseBlockMatrix* T;
  };
  std::vector<Form> forms;
  std::vector<DomainGather> need;
  std::vector<const DomainProduct*> plans;
  auto form = [&](SparseBlockMatrix* M, int w, const DomainProduct& p, int role) {
    const bool half = (w & 1) == 0;
    for (const Form& f : forms)
      if (f.M == M && f.half == half) return f.T;
    forms.push_back({M, half, mi_movmmd(p, m->f, M->table, M->col_list, M->row_start, role)});
    return forms.back().T;
  };
  for (const QmN2Term& t : terms) {
    const DomainProduct& p = plan(t);
    plans.push_back(&p);
    need.push_back({&p, 0, form(t.A, t.wa, p, 0)});
    need.push_back({&p, 1, form(t.B, t.wb, p, 1)});
  }
  MoveExchange* x = nullptr;
  for (const auto& [k, e] : m->batches)
    if (k == batch) x = e.get();
  if (!x) {
    m->batches.emplace_back(batch, std::make_unique<MoveExchange>());
    x = m->batches.back().second.get();
  }
  std::vector<SparseBlockMatrix*> g(need.size());
  mi_movmmdk(g.data(), need.data(), static_cast<int>(need.size()), m->f, x);
  x->kept = true;
  SparseBlockMatrix* tc = mi_movmmd(*plans[0], m->f, C->table, C->col_list, C->row_start, 2);
  int k = 0;
  for (const QmN2Term& t : terms) {
    mi_mulmmd(*plans[k], m->f, g[2 * k], g[2 * k + 1], tc, t.alpha);
    ++k;
  }
  mi_movdmm(*plans[0], m->f, tc, C->table, C->col_list, C->row_start);
  arena_free(forms[0].T);
}

void qm_n2_H(SparseBlockMatrix* H, SparseBlockMatrix* Y, SparseBlockMatrix* Yt, SparseBlockMatrix* PY,
             QmN2Model& m, const double* xyz, const QmN2Setup& s, double b) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  const double* R = s.rdens.data();
  const DomainFrame& f = m.f;
  const DomainProduct* p = m.p;
  std::copy_n(Y->table[0], Y->count, Yt->table[0]);
  qm_On(Yt->table, nullptr, nullptr, xyz, R, o, s.w, 1.0, Yt->col_list, Yt->row_start, n, 1);
  std::fill_n(PY->table[0], PY->count, 0.0);
  std::fill_n(H->table[0], H->count, 0.0);
  // Yt on domain blocks once, for products 0, 3 and 4.
  SparseBlockMatrix* yt = mi_movmmd(p[0], f, Yt->table, Yt->col_list, Yt->row_start, 0);
  SparseBlockMatrix* y[3];
  const DomainGather gy[3] = {{&p[0], 0, yt}, {&p[3], 0, yt}, {&p[4], 1, yt}};
  mi_movmmdk(y, gy, 3, f, &m.yx);
  m.yx.kept = true;
  SparseBlockMatrix* py = mi_movmmd(p[0], f, nullptr, nullptr, nullptr, 2);
  mi_mulmmd(p[0], f, y[0], m.fixed[0], py, 1.0);
  // PY through its atom blocks, so that its operand holds its own list only.
  mi_movdmm(p[0], f, py, PY->table, PY->col_list, PY->row_start);
  SparseBlockMatrix* pyt = mi_movmmd(p[1], f, PY->table, PY->col_list, PY->row_start, 0);
  SparseBlockMatrix* x[2];
  const DomainGather gx[2] = {{&p[1], 0, pyt}, {&p[2], 1, pyt}};
  mi_movmmdk(x, gx, 2, f, &m.px);
  m.px.kept = true;
  SparseBlockMatrix* h = mi_movmmd(p[1], f, nullptr, nullptr, nullptr, 2);
  mi_mulmmd(p[1], f, x[0], m.fixed[1], h, 1.0);  // A1 Yt P = A1 (P Yt)^T
  mi_mulmmd(p[2], f, m.fixed[2], x[1], h, 1.0);  // P Yt A1
  mi_mulmmd(p[3], f, y[1], m.fixed[3], h, 1.0);
  mi_mulmmd(p[4], f, m.fixed[4], y[2], h, 1.0);
  mi_movdmm(p[1], f, h, H->table, H->col_list, H->row_start);
  arena_free(yt);
  qm_On(H->table, nullptr, nullptr, xyz, R, o, s.w, 1.0, H->col_list, H->row_start, n, 1);
  qm_On(H->table, Y->table, nullptr, xyz, R, o, s.w, b, H->col_list, H->row_start, n, -1);
  mi_sym1(H->table, o, H->col_list, H->row_start, n);
}

void qm_n2_X(SparseBlockMatrix* X, SparseBlockMatrix* G, SparseBlockMatrix* P, SparseBlockMatrix* A1,
             SparseBlockMatrix* A2, SparseBlockMatrix* Z, const double* xyz, const QmN2Setup& s, double b, double t,
             int steps, QmN2Model* m, bool truncate) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  SparseBlockMatrix* d = qm_n2_matrix(s.d_lower, o, n);
  QmN2Model own;
  if (!m) {
    qm_n2_Hp(&own, s);
    qm_n2_Hk(&own, P, A1, A2);
    m = &own;
  }
  SparseBlockMatrix* r = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* dt = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* dp = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* Hd = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* Pd = qm_n2_matrix(s.dd_full, o, n);
  const int32_t len = X->count;
  std::copy_n(G->table[0], len, r->table[0]);
  std::fill_n(X->table[0], len, 0.0);
  // Every process forms the scalars from the same summed traces, so that
  // one sum serves each step's two traces and no broadcast follows.
  auto traces = [&](double* v, SparseBlockMatrix* A, SparseBlockMatrix* B, SparseBlockMatrix* C) {
    v[0] = v[1] = 0.0;
    mi_trmm2(v, A->table, B->table, o, o, A->col_list, A->col_list, A->row_start, A->row_start, n, 0);
    if (C) mi_trmm2(v + 1, A->table, C->table, o, o, A->col_list, A->col_list, A->row_start, A->row_start, n, 0);
    mpi_message(v, C ? 2 : 1, kMsgDouble, 0, '+');
    mpi_message(v, C ? 2 : 1, kMsgDouble, 0, 'b');
  };
  double s2 = 0.0;
  for (int k = 0; k < steps; ++k) {
    double* z = d->table[0];  // z = Z * r, then d = z + c dp in place
    for (int32_t q = 0; q < len; ++q) z[q] = Z->table[0][q] * r->table[0][q];
    if (k > 0) {
      double v[2];
      traces(v, d, Hd, nullptr);
      const double c = -v[0] / s2;
      for (int32_t q = 0; q < len; ++q) z[q] += c * dp->table[0][q];
    }
    qm_n2_H(Hd, d, dt, Pd, *m, xyz, s, b);
    double v[2];
    traces(v, d, r, Hd);
    // The model is not positive along d: a step along it leaves the descent
    // directions. The steps so far stand; a first one goes downhill along d.
    if (truncate && !(v[1] > 0.0)) {
      if (k == 0)
        for (int32_t q = 0; q < len; ++q) X->table[0][q] = -d->table[0][q];
      if (master) {
        std::printf("model curvature=%10.3e\n", v[1]);
        std::fflush(stdout);
      }
      break;
    }
    s2 = v[1];
    const double a = -v[0] / s2;
    for (int32_t q = 0; q < len; ++q) {
      X->table[0][q] += a * d->table[0][q];
      r->table[0][q] += a * Hd->table[0][q];
    }
    double gr = 0.0;
    mi_amaxm(&gr, r->table, o, r->col_list, r->row_start, n, 0);
    std::copy_n(d->table[0], len, dp->table[0]);
    if (master) {
      std::printf("cx=%12.8lf g=%10.8lf\n", a, gr);
      std::fflush(stdout);
    }
    if (gr <= t) break;
  }
  arena_free(d);
}

}  // namespace qv
