// The QM_N2 SCF over the one-spin density D. The energy is that of the
// purified R = 3 P^2 - 2 P^3 of the truncated P = s * D, with the
// idempotency penalty a Q, Q = 2 tr((P - P^2)^2), and the truncation
// penalty Eo on D in the switching zone. Its gradient (E changes by
// 2 tr(G dD)) is
//   G = s * [3 (F P + P F) - 2 (F P^2 + P^2 F + P F P) + 2a P - 6a P^2 + 4a P^3]
//       + b (1 - s) D.
// Each evaluation is followed by Newton steps: the model solve of qm_n2_X,
// made conjugate to the previous direction, measured exactly along its
// direction (model part plus the Fock response), the gradient updated by
// the quadratic model, and the step clipped to 0.125 in its largest element.
// A model solve nearly orthogonal to the gradient is solved again, truncated
// at its first negative model curvature.
// A converged point is then tested: the lowest curvature of the exact
// second derivative (Rayleigh-Ritz over a Krylov space from a noise start
// fixed by the global indices) is negative at a saddle, which symmetric
// starts reach with zero gradient. The SCF says so in one line, steps along
// that direction (McWeeny's steps back to an idempotent density of the same
// count) to the lowest energy of a few lengths, converges at twice the
// penalty (the descent crosses densities where a pair would empty) and then
// at the penalty asked, at most four times; still a saddle is no result.
// What could go wrong: a step formed from one process's sums would move the
// blocks of each process differently; every coefficient of the direction and
// every chosen length comes from sums all processes receive.
//
// Tests: tests/models/qm/energy/n2_scf_mpi_test.cpp (SaddleIsLeftForTheMinimum:
// water and its dimer end at theory QM's minima, lowest curvature not
// negative by Lanczos and second differences);
// tests/decks/model_energies/qm_n2_water_trimer_minima.py (the stall and its
// two minima on 1, 2 and 3 processes); qm_n2_water_pairs and
// qm_n2_water_dimer_saddle (the saddles left on 1, 2 and 3 processes).
#include "models/qm/energy/n2/n2_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "models/qm/energy/n2/n2_energy.hpp"
#include "models/qm/energy/n2/n2_newton_model.hpp"
#include "models/qm/energy/n2/n2_newton_step.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/lowest_eigen.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using L = QmN2List;

// A step whose cosine with the gradient is below this moves the energy by
// less than a thousandth of the gradient's slope along it.
constexpr double kOrthogonal = 1e-3;

// The largest absolute element of this process's blocks (mi_amaxm before
// its maximum over the processes).
void amax_here(double* out, const SparseBlockMatrix* M, const int32_t* o, int n) {
  double m = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = M->row_start[i]; j < M->row_start[i + 1]; ++j) {
      const int k = M->col_list[j], R = o[i + 1] - o[i], C = o[k + 1] - o[k];
      for (int e = 0; e < R * C; ++e) m = std::max(m, std::fabs(M->table[j][e]));
    }
  *out = m;
}

// The stability check after convergence: a lowest curvature (second
// derivative of E along a unit change of D) below kSaddle makes the point a
// saddle (a minimum's zero modes come out near 1e-10); restarts along its
// direction, at most kRestarts; the Krylov space of the lowest eigenvalue
// (at most kKrylov vectors, ended at a residual norm of kResidual) and the
// lengths tried along the direction, in the norm of tr(X X).
constexpr double kSaddle = -1e-6;
constexpr int kRestarts = 4;
constexpr int kKrylov = 32;
constexpr double kResidual = 1e-6;
constexpr double kDownhillSteps[] = {0.05, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2};
constexpr int kMcWeeny = 12;
constexpr double kHold = 2.0;
constexpr double kTie = 1e-12;

struct Ops {
  const QmN2Setup& s;
  const double* xyz;
  QmN2Model* m;
  const int32_t* o() const { return s.off0.data(); }
  // C += the terms alpha B A.
  void mul(SparseBlockMatrix* C, L lc, int wc, std::initializer_list<QmN2Term> terms) const {
    qm_n2_mul(m, s, C, lc, wc, terms);
  }
  // C (d lower) += x B (dd: lower by mode 0, full by modes 1 and -1).
  void from_dd(SparseBlockMatrix* C, SparseBlockMatrix* B, double x, int mode) const {
    mi_addmmj(C->table, B->table, o(), o(), C->col_list, B->col_list, x, C->row_start, B->row_start, s.dd.cols.data(),
              s.odd.data(), s.dd.rows.data(), s.n, mode);
  }
  void add(SparseBlockMatrix* C, SparseBlockMatrix* B, double x) const {
    for (int32_t q = 0; q < C->count; ++q) C->table[0][q] += x * B->table[0][q];
  }
  void zero(SparseBlockMatrix* M) const { std::fill_n(M->table[0], M->count, 0.0); }
  void copy(SparseBlockMatrix* to, SparseBlockMatrix* from) const {
    std::copy_n(from->table[0], from->count, to->table[0]);
  }
  void cut(SparseBlockMatrix* M) const {
    qm_On(M->table, nullptr, nullptr, xyz, s.rdens.data(), o(), s.w, 1.0, M->col_list, M->row_start, s.n, 1);
  }
  double trace(SparseBlockMatrix* A, SparseBlockMatrix* B) const {
    double t = 0.0;
    mi_trmm1(&t, A->table, B->table, o(), o(), A->col_list, A->row_start, s.n);
    return t;
  }
  double amax(SparseBlockMatrix* M) const {
    double t = 0.0;
    mi_amaxm(&t, M->table, o(), M->col_list, M->row_start, s.n, 0);
    return t;
  }
  // Y = 3 (M + M^T) - 2 (F P2 + P2 F + P M) on d lower, M = F P on dd full
  // (for the gradient with F, for the curvature with a change of F).
  void chain(SparseBlockMatrix* Y, SparseBlockMatrix* M, SparseBlockMatrix* F, SparseBlockMatrix* P,
             SparseBlockMatrix* P2) const {
    from_dd(Y, M, 3.0, 1);
    from_dd(Y, M, 3.0, -1);
    mul(Y, L::d, 0,
        {{P2, F, L::ddl, L::d, 0, 0, -2.0}, {F, P2, L::d, L::ddl, 0, 0, -2.0}, {M, P, L::ddf, L::d, 1, 0, -2.0}});
  }
};

// A value in [-1, 1) of the key (splitmix64): the start of the eigenvalue
// solve, a function of the element's global indices alone, is the same on
// any number of processes.
double noise(uint64_t k) {
  uint64_t z = k + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

// V (d lower) = symmetric noise on this process's blocks.
void start_vector(SparseBlockMatrix* V, const int32_t* o, int n) {
  const uint64_t N = static_cast<uint64_t>(o[n]);
  for (int i = 0; i < n; ++i)
    for (int j = V->row_start[i]; j < V->row_start[i + 1]; ++j) {
      const int k = V->col_list[j], R = o[i + 1] - o[i], C = o[k + 1] - o[k];
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
          const uint64_t p = static_cast<uint64_t>(o[i] + r), q = static_cast<uint64_t>(o[k] + c);
          V->table[j][r * C + c] = noise(std::min(p, q) * N + std::max(p, q));
        }
    }
}

}  // namespace

const QmN2Far* qm_n2_far(QmN2Far* far, const QmN2Terms& t, const QmN2Setup& s) {
  if (s.direct == 0) return nullptr;
  const int n = s.n;
  const QmN2Pattern* lists[2] = {&s.u, &s.v};
  const int nl = s.direct >= 2 ? 2 : 1;
  int64_t size[2][3] = {}, total = 0;
  for (int k = 0; k < nl; ++k) {
    const int32_t *c = lists[k]->cols.data(), *r = lists[k]->rows.data();
    size[k][0] = qm_UVn(nullptr, t.xyz, t.L0, t.L0, c, r, n);
    size[k][1] = qm_UVn(nullptr, t.xyz, t.L1, t.L0, c, r, n);
    size[k][2] = qm_U6Vn(nullptr, t.xyz, c, r, n);
    total += size[k][0] + size[k][1] + size[k][2];
  }
  uint64_t room = 0;
  memm(&room, 0, 'm');
  const uint64_t need = sizeof(double) * static_cast<uint64_t>(total + 2 * s.storage) + 64 * 1024;
  if (room < need) return nullptr;
  double* at = arena_alloc<double>(std::max<int64_t>(total, 1));
  for (int k = 0; k < nl; ++k) {
    const int32_t *c = lists[k]->cols.data(), *r = lists[k]->rows.data();
    qm_UVn(at, t.xyz, t.L0, t.L0, c, r, n);
    far->u0[k] = at;
    at += size[k][0];
    qm_UVn(at, t.xyz, t.L1, t.L0, c, r, n);
    far->u1[k] = at;
    at += size[k][1];
    qm_U6Vn(at, t.xyz, c, r, n);
    far->u6[k] = at;
    at += size[k][2];
  }
  return far;
}

void qm_n2_HX(SparseBlockMatrix* HX, SparseBlockMatrix* X, const QmN2State& st, const QmN2Terms& t, const QmN2Setup& s,
              const double* xyz, double b, QmN2Model* m) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  SparseBlockMatrix *P = st.P, *P2 = st.P2;
  SparseBlockMatrix* Xt = qm_n2_matrix(s.d_lower, o, n);
  QmN2Model own;
  if (!m) {
    qm_n2_Hp(&own, s);
    qm_n2_Hk(&own, P, st.A1, st.A2);
    m = &own;
  }
  const Ops op{s, xyz, m};
  SparseBlockMatrix* PX = qm_n2_matrix(s.dd_full, o, n);
  SparseBlockMatrix* dR = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* dF = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* dF1 = qm_n2_matrix(s.f_full, o, n, s.off1.data());
  SparseBlockMatrix* dT2 = qm_n2_matrix(s.f_full, o, n, s.off1.data());
  SparseBlockMatrix* FA = qm_n2_matrix(s.dd_full, o, n);
  SparseBlockMatrix* Hr = qm_n2_matrix(s.d_lower, o, n);
  qm_n2_H(HX, X, Xt, PX, *m, xyz, s, b);
  // dR = 3 (P Xt + Xt P) - 2 (Xt P2 + P2 Xt + P Xt P), cut.
  op.from_dd(dR, PX, 3.0, 1);
  op.from_dd(dR, PX, 3.0, -1);
  op.mul(dR, L::d, 0,
         {{P2, Xt, L::ddl, L::d, 0, 0, -2.0}, {Xt, P2, L::d, L::ddl, 0, 0, -2.0}, {P, PX, L::d, L::ddf, 0, 1, -2.0}});
  op.cut(dR);
  qm_n2_Fx(dF, dF1, dT2, st.R, dR, st.F1, st.A, t, s, xyz, &m->coupling);
  op.mul(FA, L::ddf, 1, {{P, dF, L::d, L::d, 0, 0, 1.0}});
  op.chain(Hr, FA, dF, P, P2);
  op.cut(Hr);
  op.add(HX, Hr, 1.0);
  mi_sym1(HX->table, o, HX->col_list, HX->row_start, n);
  arena_free(Xt);
}

namespace {

// The trace tr(A B) summed over the processes, on every process.
double dot(const Ops& op, SparseBlockMatrix* A, SparseBlockMatrix* B) {
  double t = 0.0;
  const int32_t* o = op.o();
  mi_trmm2(&t, A->table, B->table, o, o, A->col_list, B->col_list, A->row_start, B->row_start, op.s.n, 0);
  mpi_message(&t, 1, kMsgDouble, 0, '+');
  mpi_message(&t, 1, kMsgDouble, 0, 'b');
  return t;
}

// The Krylov space of the curvature search over density matrices (lower
// blocks in the pattern d): every coefficient a sum over the processes that
// all of them receive. The residual r is the work vector and the next
// vector as it stands.
class KrylovSpace : public CurvatureSpace {
 public:
  using Product = std::function<void(SparseBlockMatrix* AX, SparseBlockMatrix* X)>;
  KrylovSpace(const QmN2Pattern& d, const int32_t* o, int n, const Ops& op, int most, SparseBlockMatrix* V,
              Product product)
      : o_(o), n_(n), op_(op), V_(V), product_(std::move(product)), B_(most), AB_(most), c_(most) {
    r_ = qm_n2_matrix(d, o, n);
    for (int j = 0; j < most; ++j) B_[j] = qm_n2_matrix(d, o, n), AB_[j] = qm_n2_matrix(d, o, n);
  }
  void trial_start(int) override { start_vector(r_, o_, n_); }
  // r, orthogonalised to the space twice and normalised, joins it.
  bool append(int nb) override {
    for (int pass = 0; pass < 2; ++pass) {
      std::fill(c_.begin(), c_.end(), 0.0);
      for (int j = 0; j < nb; ++j)
        mi_trmm2(&c_[j], B_[j]->table, r_->table, o_, o_, B_[j]->col_list, r_->col_list, B_[j]->row_start,
                 r_->row_start, n_, 0);
      mpi_message(c_.data(), nb, kMsgDouble, 0, '+');
      mpi_message(c_.data(), nb, kMsgDouble, 0, 'b');
      for (int j = 0; j < nb; ++j) op_.add(r_, B_[j], -c_[j]);
    }
    const double norm = std::sqrt(dot(op_, r_, r_));
    if (!(norm > 1e-8)) return false;
    op_.zero(B_[nb]);
    op_.add(B_[nb], r_, 1.0 / norm);
    product_(AB_[nb], B_[nb]);
    return true;
  }
  void couplings(int j, double* row) override {
    std::fill_n(row, 2 * (j + 1), 0.0);  // mi_trmm2 adds to its sum
    for (int i = 0; i <= j; ++i) {
      mi_trmm2(&row[2 * i], B_[i]->table, AB_[j]->table, o_, o_, B_[i]->col_list, AB_[j]->col_list, B_[i]->row_start,
               AB_[j]->row_start, n_, 0);
      mi_trmm2(&row[2 * i + 1], B_[j]->table, AB_[i]->table, o_, o_, B_[j]->col_list, AB_[i]->col_list,
               B_[j]->row_start, AB_[i]->row_start, n_, 0);
    }
    mpi_message(row, 2 * (j + 1), kMsgDouble, 0, '+');
    mpi_message(row, 2 * (j + 1), kMsgDouble, 0, 'b');
  }
  void ritz(const double* c, int nb, double theta) override {
    op_.zero(V_);
    op_.zero(r_);
    for (int j = 0; j < nb; ++j) {
      op_.add(V_, B_[j], c[j]);
      op_.add(r_, AB_[j], c[j]);
    }
    op_.add(r_, V_, -theta);
  }
  double residual_norm() override { return std::sqrt(dot(op_, r_, r_)); }
  void correct(double) override {}

 private:
  const int32_t* o_;
  int n_;
  const Ops& op_;
  SparseBlockMatrix* V_;
  Product product_;
  SparseBlockMatrix* r_ = nullptr;
  std::vector<SparseBlockMatrix*> B_, AB_;
  std::vector<double> c_;
};

// The lowest second derivative of the energy along a unit change of D
// (tr(V V) = 1) at the last evaluation of q and its direction V, by the
// Rayleigh-Ritz values of the Krylov space of the exact curvature qm_n2_HX
// from a noise start. Every coefficient comes from sums over the processes
// that all of them receive, so that V is the same matrix however its
// blocks are shared out. Collective.
double lowest_curvature(SparseBlockMatrix* V, QmN2State& q, const QmN2Terms& t, const QmN2Setup& s, const double* xyz,
                        double b, QmN2Model* model, const Ops& op) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  double size = V->count;
  mpi_message(&size, 1, kMsgDouble, 0, '+');
  mpi_message(&size, 1, kMsgDouble, 0, 'b');
  // The space takes two matrices a vector; it is kept to what the arena
  // holds beside the SCF's own storage (the room of qm_n2_HX's scratch), a
  // process's shortest room deciding for all.
  uint64_t room = 0;
  memm(&room, 0, 'm');
  const double each = 2.0 * (sizeof(double) * (V->count + 2.0 * n + 2.0) + 256.0);
  double fit = (static_cast<double>(room) - 2.0 * sizeof(double) * static_cast<double>(s.storage)) / each;
  mpi_message(&fit, 1, kMsgDouble, 0, '<');
  mpi_message(&fit, 1, kMsgDouble, 0, 'b');
  const int most = static_cast<int>(std::min<double>({double{kKrylov}, size, std::floor(fit)}));
  if (most < 1) {
    // Unchecked is not the same as a minimum: the report says so.
    if (master && size >= 1)
      std::printf(" QM_N2 SCF: no room in the arena for the saddle-point check; the point is not checked"
                  " (raise $system memory)\n");
    return 0.0;
  }
  qm_n2_Hk(model, q.P, q.A1, q.A2);
  KrylovSpace space(s.d_lower, o, n, op, most, V, [&](SparseBlockMatrix* AX, SparseBlockMatrix* X) {
    qm_n2_HX(AX, X, q, t, s, xyz, b, model);
  });
  const double theta = qv::lowest_curvature(
      space, {.most = most, .first = 1, .residual = kResidual, .solver = SubspaceSolver::kJacobi, .start_sign = true});
  arena_free(model->kept);
  return 2 * theta;
}

// D moves along the unit direction V to the lowest energy of a few lengths
// either way (the energy falls along V at second order); returns that
// energy. Every process takes the length the master's energies chose (the
// energies are broadcast). Dt: scratch.
template <typename Evaluate, typename Idempotent>
double downhill(SparseBlockMatrix* D, SparseBlockMatrix* V, SparseBlockMatrix* Dt, Evaluate& evaluate,
                Idempotent& idempotent, const Ops& op) {
  double Ebest = 0.0, best = 0.0;
  bool any = false;
  for (const double h : kDownhillSteps)
    for (const double sign : {1.0, -1.0}) {
      op.copy(Dt, D);
      op.add(Dt, V, sign * h);
      idempotent(Dt);
      const double E = evaluate(Dt);
      // A mirror image of a symmetric saddle's minimum ties with it: the
      // earlier one (the positive step) stands unless clearly above.
      if (!any || E < Ebest - kTie * (1.0 + std::fabs(Ebest))) Ebest = E, best = sign * h, any = true;
    }
  op.copy(Dt, D);
  op.add(Dt, V, best);
  idempotent(Dt);
  op.copy(D, Dt);
  return Ebest;
}

}  // namespace

void qm_n2_scf(QmN2State* st, SparseBlockMatrix* D, const QmN2Terms& terms, const QmN2Setup& s, const double* xyz,
               double a, double b, double eps, int nit, int nn) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  QmN2Model model;
  qm_n2_Hp(&model, s);
  const Ops op{s, xyz, &model};
  auto d = [&] { return qm_n2_matrix(s.d_lower, o, n); };
  auto ddl = [&] { return qm_n2_matrix(s.dd_lower, o, n); };
  auto ddf = [&] { return qm_n2_matrix(s.dd_full, o, n); };
  auto ff = [&] { return qm_n2_matrix(s.f_full, o, n, s.off1.data()); };
  QmN2State& q = *st;
  q.P = d(), q.P2 = ddl(), q.R = d(), q.F = d(), q.F1 = ff(), q.T2 = ff(), q.A = ff(), q.G = d();
  q.A1 = d(), q.A2 = ddl(), q.Z = d();
  SparseBlockMatrix *A1 = q.A1, *A2 = q.A2, *Z = q.Z;
  SparseBlockMatrix *P3 = d(), *FP = ddf(), *X = d(), *HX = d(), *S = d(), *Xp = d(), *HXp = d();
  QmN2Far far{};
  QmN2Terms t = terms;
  t.far = qm_n2_far(&far, terms, s);
  q.converged = 0;
  q.evaluations = 0;
  q.restarts = 0;
  q.curvature = 0.0;
  const double asked = a;
  // The purified density of Dd in q (P, P2, P3, R, Q and the count) and,
  // from it, F and (on the master) E'.
  auto purify = [&](SparseBlockMatrix* Dd) {
    SparseBlockMatrix *P = q.P, *P2 = q.P2, *R = q.R;
    op.copy(P, Dd);
    op.cut(P);
    op.zero(P2);
    op.mul(P2, L::ddl, 0, {{P, P, L::d, L::d, 0, 0, 1.0}});
    op.zero(P3);
    op.mul(P3, L::d, 0, {{P, P2, L::d, L::ddl, 0, 0, 1.0}});
    op.zero(R);
    op.from_dd(R, P2, 3.0, 0);
    op.add(R, P3, -2.0);
    op.cut(R);
  };
  auto head = [&](SparseBlockMatrix* Dd, bool report) {
    SparseBlockMatrix *P = q.P, *P2 = q.P2, *R = q.R, *F = q.F;
    purify(Dd);
    double t2 = 0.0, t3 = 0.0, t4 = 0.0;
    mi_trm2(&t2, P->table, o, P->col_list, P->row_start, n);
    mi_trmmj(&t3, P->table, P2->table, o, o, P->col_list, P2->col_list, P->row_start, P2->row_start, s.dd.cols.data(),
             s.odd.data(), s.dd.rows.data(), n, 0);
    mi_trm2(&t4, P2->table, o, P2->col_list, P2->row_start, n);
    const double Q = 2 * (t2 - 2 * t3 + t4);
    q.ne = 3 * t2 - 2 * t3;
    q.Q = Q;
    if (master && report) {
      std::printf("na=%14.8lf\nnb=%14.8lf\nQ =%14.8lf\n", 3 * t2 - 2 * t3 - s.Na, 3 * t2 - 2 * t3 - s.Nb, Q);
      std::fflush(stdout);
    }
    return qm_n2_EF(F, q.F1, q.T2, q.A, R, t, s, xyz, a, Q);
  };
  // The energy E' + Eo at Dd, on every process (q.G its scratch).
  auto evaluate = [&](SparseBlockMatrix* Dd) {
    double E = head(Dd, false);
    double Et = 0.0;
    op.zero(q.G);
    qm_On(q.G->table, Dd->table, &Et, xyz, s.rdens.data(), o, s.w, b, q.G->col_list, q.G->row_start, n, -1);
    mpi_message(&Et, 1, kMsgDouble, 0, '+');
    if (master) E += 2 * Et;
    mpi_message(&E, 1, kMsgDouble, 0, 'b');
    return E;
  };
  // The SCF from D: q.converged set, the state of its last evaluation in q.
  auto converge = [&]() {
    for (int j = 1;; ++j) {
      SparseBlockMatrix *P = q.P, *P2 = q.P2, *F = q.F, *G = q.G;
      const double Ep = head(D, true);
      ++q.evaluations;

      op.zero(FP);
      op.mul(FP, L::ddf, 1, {{P, F, L::d, L::d, 0, 0, 1.0}});
      op.zero(G);
      op.chain(G, FP, F, P, P2);
      op.add(G, P, 2 * a);
      op.add(G, P3, 4 * a);
      op.from_dd(G, P2, -6 * a, 0);
      op.cut(G);
      double Et = 0.0;
      qm_On(G->table, D->table, &Et, xyz, s.rdens.data(), o, s.w, b, G->col_list, G->row_start, n, -1);
      mpi_message(&Et, 1, kMsgDouble, 0, '+');
      mi_sym1(G->table, o, G->col_list, G->row_start, n);
      double g = op.amax(G);
      qm_n2_Z(A1, A2, Z, F, P, FP, P2, xyz, s, a, b);
      op.zero(S);

      int32_t flag = 0;
      double gt = 0.0;
      if (master) {
        const double Eo = 2 * Et;
        q.E = Ep + Eo;
        flag = g <= eps ? 1 : j >= nit ? -1 : 0;
        gt = std::max(eps / 2, std::min(g / 16, 16 * g * g));
        std::printf("Eo=%14.8lf\nE =%14.8lf\nG=%10.8lf\n", Eo, q.E, g);
        std::fflush(stdout);
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      mpi_message(&gt, 1, kMsgDouble, 0, 'b');
      q.g = g;
      if (flag != 0) {
        q.converged = flag == 1 ? 1 : 0;
        break;
      }

      qm_n2_Hk(&model, P, A1, A2);
      double xyp = 0.0;
      for (int k = 0; k < nn; ++k) {
        // A model solve that ran past a negative model curvature can end
        // nearly orthogonal to G, its steps cancelling: the line step along
        // it moves nothing, the next solve repeats it and the conjugation
        // wipes it out, and the SCF stalled with G far above convergence. The
        // solve truncated at that curvature, a descent direction, takes its
        // place.
        double tr[4];
        for (const bool truncate : {false, true}) {
          qm_n2_X(X, G, P, A1, A2, Z, xyz, s, b, g / 8, 16, &model, truncate);
          if (k > 0) {
            double c = op.trace(X, HXp);
            if (master) c = -2 * c / xyp;
            mpi_message(&c, 1, kMsgDouble, 0, 'b');
            op.add(X, Xp, c);
          }
          qm_n2_HX(HX, X, q, t, s, xyz, b, &model);
          // Every process forms the step from the same summed and largest
          // values: one sum for the traces, one maximum for both largest
          // elements, no broadcasts.
          std::fill_n(tr, 4, 0.0);
          mi_trmm2(tr, X->table, G->table, o, o, X->col_list, G->col_list, X->row_start, G->row_start, n, 0);
          mi_trmm2(tr + 1, X->table, HX->table, o, o, X->col_list, HX->col_list, X->row_start, HX->row_start, n, 0);
          mi_trmm2(tr + 2, X->table, X->table, o, o, X->col_list, X->col_list, X->row_start, X->row_start, n, 0);
          mi_trmm2(tr + 3, G->table, G->table, o, o, G->col_list, G->col_list, G->row_start, G->row_start, n, 0);
          mpi_message(tr, 4, kMsgDouble, 0, '+');
          mpi_message(tr, 4, kMsgDouble, 0, 'b');
          const double angle = std::fabs(tr[0]) / std::sqrt(tr[2] * tr[3]);
          if (truncate || !(angle < kOrthogonal)) break;
          if (master) std::printf("step orthogonal to G (cosine %.1e): model solve truncated\n", angle);
        }
        const double xg = 2 * tr[0], xy = 2 * tr[1], xm = op.amax(X);
        double c = -xg / std::fabs(xy);
        const bool clip = std::fabs(c) * xm > 0.125;
        if (clip) c *= 0.125 / (std::fabs(c) * xm);
        if (master) std::printf("xg=%12.8lf\nxy=%12.8lf\ncx=%12.8lf x=%12.8lf\n", xg, xy, c, c * xm);
        op.add(S, X, c);
        op.add(G, HX, c);
        double gs[2] = {0.0, 0.0};
        amax_here(gs, G, o, n);
        amax_here(gs + 1, S, o, n);
        mpi_message(gs, 2, kMsgDouble, 0, '>');
        mpi_message(gs, 2, kMsgDouble, 0, 'b');
        g = gs[0];
        const double xs = gs[1];
        op.copy(Xp, X);
        op.copy(HXp, HX);
        xyp = xy;
        if (master) {
          std::printf("g=%10.8lf x=%10.8lf\n", g, xs);
          std::fflush(stdout);
        }
        if (g <= gt || xy < 0 || clip || xs > 0.125) break;
      }
      arena_free(model.kept);
      op.add(D, S, 1.0);
    }
  };
  converge();
  // A converged point is a minimum only where no change of D lowers the
  // energy at second order: a symmetric start reaches saddles with zero
  // gradient, which the Newton steps (their direction from the gradient)
  // never leave. Where the lowest curvature is negative the SCF steps along
  // its direction to the lowest energy of a few lengths and converges
  // again, a bounded number of times.
  for (int restart = 0; q.converged == 1; ++restart) {
    const double lowest = lowest_curvature(X, q, t, s, xyz, b, &model, op);
    if (!(lowest < kSaddle)) break;
    q.curvature = lowest;
    if (restart == kRestarts) {
      q.converged = -1;
      break;
    }
    double E0 = q.E;
    mpi_message(&E0, 1, kMsgDouble, 0, 'b');
    // McWeeny's steps (R of R) take D + h V back to an idempotent density
    // of the same count: for a rotation direction, D turned by the angle
    // of tan 2t = 2h.
    auto idempotent = [&](SparseBlockMatrix* Dd) {
      for (int k = 0; k < kMcWeeny; ++k) purify(Dd), op.copy(Dd, q.R);
    };
    const double E1 = downhill(D, X, S, evaluate, idempotent, op);
    if (master) {
      std::printf(
          " QM_N2 SCF: converged to a saddle point, E=%.10f with curvature %.6f; restarted along its"
          " direction from E=%.10f\n",
          E0, lowest, E1);
      std::fflush(stdout);
    }
    q.restarts = restart + 1;
    // The descent from the saddle crosses densities whose highest level
    // lies above a third of the penalty, where a pair empties (nothing else
    // holds the count): it runs at kHold times the penalty, and then the
    // SCF at the penalty asked for starts from its minimum. Both penalties
    // vanish on idempotent densities: the minima of the count are theirs.
    a = kHold * asked;
    converge();
    a = asked;
    if (q.converged == 1) converge();
  }
  mpi_message(&q.E, 1, kMsgDouble, 0, 'b');
  arena_free(P3);  // the work matrices, taken after the state's
}

}  // namespace qv
