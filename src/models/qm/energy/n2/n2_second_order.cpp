// Second order in the coupling F1 of set 0 to set 1, damped per shell.
// With T = F1 / (e1_c - e0_p) and the shell means w = 1 / (1 + <sum_c
// T_pc^2>), the Fock matrix takes -1/2 (Tw F1^T + F1 Tw^T) (Tw = diag(w) T),
// and the set-1 density is T2 = w (-1/2 R F1) / De - 1/2 R Tw - 2 o Tw / De
// with o = <sum_c F1_pc (w (-1/2 R F1) / De)_pc>, the shell means <.> over
// the functions of each set-0 shell. qm_n2_F2x differentiates every step.
//
// Tests: tests/models/qm/energy/n2_second_order_mpi_test.cpp.
#include "models/qm/energy/n2/n2_second_order.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/single_process/f11_coupling.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

struct Coupling {
  const QmN2Setup& s;
  const double* e0;
  const double* e1;
  const int32_t* shells;

  const int32_t* o0() const { return s.off0.data(); }
  const int32_t* o1() const { return s.off1.data(); }
  // Y /= e1_c - e0_p.
  void over_de(SparseBlockMatrix* Y) const {
    mi_evo(Y->table, e1, e0, o1(), o0(), Y->col_list, Y->row_start, s.n);
  }
  void rows(SparseBlockMatrix* Y, const dvec& v) const {
    mi_mulmn(Y->table, v.data(), o1(), o0(), Y->col_list, Y->row_start, s.n);
  }
  // v += the row dots of Y and Y' on this process.
  void dots(dvec& v, SparseBlockMatrix* Y, SparseBlockMatrix* Yp) const {
    mi_dotnm(v.data(), Y->table, Yp->table, o1(), o0(), Y->col_list, Y->row_start, s.n);
  }
  // Summed over processes, averaged over the shells on the master, broadcast.
  void shell_mean(dvec& v) const {
    mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, '+');
    if (master) qm_sm(v.data(), v.data(), shells);
    mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, 'b');
  }
  // Two of shell_mean in one sum and one broadcast.
  void shell_means(dvec& v, dvec& u) const {
    dvec both(v);
    both.insert(both.end(), u.begin(), u.end());
    mpi_message(both.data(), static_cast<int64_t>(both.size()), kMsgDouble, 0, '+');
    if (master) {
      qm_sm(both.data(), both.data(), shells);
      qm_sm(both.data() + v.size(), both.data() + v.size(), shells);
    }
    mpi_message(both.data(), static_cast<int64_t>(both.size()), kMsgDouble, 0, 'b');
    std::copy_n(both.begin(), v.size(), v.begin());
    std::copy_n(both.begin() + static_cast<int64_t>(v.size()), u.size(), u.begin());
  }
  // C (f full) += alpha B (d lower) A (f full).
  void d_times_f(SparseBlockMatrix* A, SparseBlockMatrix* B, SparseBlockMatrix* C, double alpha) const {
    mi_mulmmo(A->table, B->table, C->table, A->col_list, B->col_list, C->col_list, alpha, 0.0, A->row_start,
              B->row_start, C->row_start, o1(), o0(), o0(), s.domain.data(), s.dproc.data(), s.n, s.nd, 1, 0, 1);
  }
  // C (d lower) += alpha (Y X^T + X Y^T), X and Y on f full.
  void outer(SparseBlockMatrix* X, SparseBlockMatrix* Y, SparseBlockMatrix* C, double alpha) const {
    for (int k = 0; k < 2; ++k) {
      SparseBlockMatrix* a = k == 0 ? X : Y;
      SparseBlockMatrix* b = k == 0 ? Y : X;
      mi_mulmmo(a->table, b->table, C->table, a->col_list, b->col_list, C->col_list, alpha, 0.0, a->row_start,
                b->row_start, C->row_start, o0(), o1(), o0(), s.domain.data(), s.dproc.data(), s.n, s.nd, -1, 1, 0);
    }
  }
  SparseBlockMatrix* copy(SparseBlockMatrix* Y) const {
    SparseBlockMatrix* M = qm_n2_matrix(s.f_full, o0(), s.n, o1());
    std::copy_n(Y->table[0], Y->count, M->table[0]);
    return M;
  }
  // Y += x diag(v) Z / De.
  void add_over_de(SparseBlockMatrix* Y, SparseBlockMatrix* Zm, const dvec& v, double x) const {
    SparseBlockMatrix* W = copy(Zm);
    over_de(W);
    rows(W, v);
    for (int32_t q = 0; q < Y->count; ++q) Y->table[0][q] += x * W->table[0][q];
    arena_free(W);
  }
};

// The products of qm_n2_F2x on kept domain blocks: each operand moved onto
// domain blocks once, the results accumulated there and taken back once.
// The numbers are those of Coupling's products one by one.
struct KeptCoupling {
  QmN2Coupling& k;

  KeptCoupling(QmN2Coupling& kc, const QmN2Setup& s) : k(kc) {
    if (k.ready) return;
    const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
    const QmN2Pattern &f = s.f_full, &d = s.d_lower;
    mi_kdomain(&k.fo, o0, o1, o0, s.domain.data(), s.n, s.nd);
    mi_kdomain(&k.ft, o1, o0, o0, s.domain.data(), s.n, s.nd);
    mi_kmulmmd(&k.po, k.fo, f.cols.data(), f.rows.data(), f.cols.data(), f.rows.data(), d.cols.data(),
               d.rows.data(), -1, 1, 0);
    mi_kmulmmd(&k.pt, k.ft, f.cols.data(), f.rows.data(), d.cols.data(), d.rows.data(), f.cols.data(),
               f.rows.data(), 1, 0, 1);
    k.ready = true;
  }
  static SparseBlockMatrix* put(const DomainProduct& p, const DomainFrame& f, SparseBlockMatrix* M, int role) {
    return M ? mi_movmmd(p, f, M->table, M->col_list, M->row_start, role)
             : mi_movmmd(p, f, nullptr, nullptr, nullptr, role);
  }
  SparseBlockMatrix* density(SparseBlockMatrix* R) const { return put(k.pt, k.ft, R, 1); }
  // C (d lower) += alpha (Y1 X1^T + X1 Y1^T + Y2 X2^T + X2 Y2^T), as
  // Coupling::outer(X1, Y1) then outer(X2, Y2).
  void outer2(SparseBlockMatrix* X1, SparseBlockMatrix* Y1, SparseBlockMatrix* X2, SparseBlockMatrix* Y2,
              SparseBlockMatrix* C, double alpha) const {
    const DomainProduct& p = k.po;
    SparseBlockMatrix* t[4] = {put(p, k.fo, X1, 0), put(p, k.fo, Y1, 0), put(p, k.fo, X2, 0), put(p, k.fo, Y2, 0)};
    SparseBlockMatrix* g[8];
    const DomainGather need[8] = {{&p, 0, t[0]}, {&p, 1, t[1]}, {&p, 0, t[1]}, {&p, 1, t[0]},
                                  {&p, 0, t[2]}, {&p, 1, t[3]}, {&p, 0, t[3]}, {&p, 1, t[2]}};
    mi_movmmdk(g, need, 8, k.fo, &k.xo);
    k.xo.kept = true;
    SparseBlockMatrix* tc = put(p, k.fo, C, 2);
    for (int j = 0; j < 4; ++j) mi_mulmmd(p, k.fo, g[2 * j], g[2 * j + 1], tc, alpha);
    mi_movdmm(p, k.fo, tc, C->table, C->col_list, C->row_start);
    arena_free(t[0]);
  }
  // C (f full; zero: from zero) += alpha (B1 A1 + B2 A2), b[0] and b[1] the
  // B (d lower) on domain blocks: two of Coupling::d_times_f, pair number w.
  void d_times_f2(SparseBlockMatrix* A1, SparseBlockMatrix** b, SparseBlockMatrix* A2, SparseBlockMatrix* C,
                  double alpha, bool zero, int w) const {
    const DomainProduct& p = k.pt;
    SparseBlockMatrix* a[2] = {put(p, k.ft, A1, 0), put(p, k.ft, A2, 0)};
    SparseBlockMatrix* g[4];
    const DomainGather need[4] = {{&p, 0, a[0]}, {&p, 1, b[0]}, {&p, 0, a[1]}, {&p, 1, b[1]}};
    mi_movmmdk(g, need, 4, k.ft, &k.xt[w]);
    k.xt[w].kept = true;
    SparseBlockMatrix* tc = put(p, k.ft, zero ? nullptr : C, 2);
    mi_mulmmd(p, k.ft, g[0], g[1], tc, alpha);
    mi_mulmmd(p, k.ft, g[2], g[3], tc, alpha);
    mi_movdmm(p, k.ft, tc, C->table, C->col_list, C->row_start);
    arena_free(a[0]);
  }
};

}  // namespace

void qm_n2_F2(SparseBlockMatrix* F, SparseBlockMatrix* R, SparseBlockMatrix* F1, SparseBlockMatrix* T2,
              SparseBlockMatrix* A, const double* e0, const double* e1, const int32_t* shells, const QmN2Setup& s) {
  const Coupling c{s, e0, e1, shells};
  SparseBlockMatrix* Tw = c.copy(F1);
  c.over_de(Tw);
  dvec w(s.N, 0.0), o(s.N, 0.0);
  c.dots(w, Tw, Tw);
  c.shell_mean(w);
  qm_w1(w.data(), nullptr, s.N);
  c.rows(Tw, w);
  c.outer(Tw, F1, F, -0.5);

  std::fill_n(T2->table[0], T2->count, 0.0);
  c.d_times_f(F1, R, T2, -0.5);
  c.over_de(T2);
  if (A) std::copy_n(T2->table[0], T2->count, A->table[0]);
  c.rows(T2, w);
  c.dots(o, F1, T2);
  c.shell_mean(o);
  c.d_times_f(Tw, R, T2, -0.5);
  c.add_over_de(T2, Tw, o, -2.0);
  arena_free(Tw);
}

void qm_n2_F2x(SparseBlockMatrix* dF, SparseBlockMatrix* R, SparseBlockMatrix* dR, SparseBlockMatrix* F1,
               SparseBlockMatrix* dF1, SparseBlockMatrix* dT2, SparseBlockMatrix* A, const double* e0,
               const double* e1, const int32_t* shells, const QmN2Setup& s, QmN2Coupling* kc) {
  const Coupling c{s, e0, e1, shells};
  QmN2Coupling own;
  const KeptCoupling kept(kc ? *kc : own, s);
  SparseBlockMatrix* Tw = c.copy(F1);
  SparseBlockMatrix* dTw = c.copy(dF1);
  SparseBlockMatrix* Aw = c.copy(A);
  c.over_de(Tw);
  c.over_de(dTw);
  const int N = s.N;
  dvec w(N, 0.0), dw(N, 0.0), o(N, 0.0), dout(N, 0.0);
  c.dots(w, Tw, Tw);
  c.dots(dw, Tw, dTw);
  c.shell_means(w, dw);
  qm_w1(w.data(), dw.data(), N);
  // dTw = w dT + dw T, then Tw = w T.
  SparseBlockMatrix* T = c.copy(Tw);
  c.rows(dTw, w);
  c.rows(T, dw);
  for (int32_t q = 0; q < dTw->count; ++q) dTw->table[0][q] += T->table[0][q];
  arena_free(T);
  c.rows(Tw, w);
  kept.outer2(Tw, dF1, dTw, F1, dF, -0.5);

  std::fill_n(dT2->table[0], dT2->count, 0.0);
  SparseBlockMatrix* rd[2] = {kept.density(R), kept.density(dR)};
  kept.d_times_f2(dF1, rd, F1, dT2, -0.5, true, 0);
  c.over_de(dT2);
  c.rows(dT2, w);
  {
    SparseBlockMatrix* Ad = c.copy(A);
    c.rows(Ad, dw);
    for (int32_t q = 0; q < dT2->count; ++q) dT2->table[0][q] += Ad->table[0][q];
    arena_free(Ad);
  }
  c.rows(Aw, w);
  c.dots(o, F1, Aw);
  c.dots(dout, dF1, Aw);
  c.dots(dout, F1, dT2);
  c.shell_means(o, dout);
  kept.d_times_f2(dTw, rd, Tw, dT2, -0.5, false, 1);
  arena_free(rd[0]);
  c.add_over_de(dT2, dTw, o, -2.0);
  c.add_over_de(dT2, Tw, dout, -2.0);
  arena_free(Tw);
}

}  // namespace qv
