// The purification SCF. The density D of shell set 0 (symmetric, by half)
// never has orbitals: every new D is the canonical purification of a Fock
// matrix F = Heff + K0[dD] + J0[dD] + a[s] + F2 + K'[G2] + J'[G2], where dD
// = D - d0/2 is the deviation from the atoms' reference occupations, a the
// r^-6 potential of its populations s, F2 the second-order coupling of
// shell set 1 through V = H01 + K1[dD] + J1[dD], and K', J' the term-1
// Coulomb-like and exchange-like fields of its back-contribution G2. DIIS
// (Pulay) extrapolates F over at most NI iterations with the commutator
// e = (F D - D F)/2 as the error; its largest row norm is the convergence
// measure. Energy E = E0 + 2 tr(Heff D) + EJ + tr(K0 dD) + 2 tr(F2 D).
//
// The next density need not be idempotent beyond what the next commutator
// can show: its purification stops once the idempotency error is below
// g^2 (g this iteration's commutator), which a converging SCF does not
// undercut; near convergence that is below the products' noise, so the
// last densities are purified in full as before.
//
// The full-range exchange-like tensors of the atom pairs do not change
// during the SCF (the geometry is fixed): each is made the first time a
// pair of D or G2 needs it and kept for the later iterations, in place of
// being recomputed for every block of every K build. They are kept up to
// the arena space the SCF leaves free (the memory the run was given);
// pairs past that are recomputed each time as before.
//
// Every decision (convergence, DIIS coefficients) is taken on the master
// and broadcast before use. What an iteration needs past its end (D, the
// DIIS history) is kept as snapshots off the arena, so that the arena work
// of an iteration goes at once.
//
// Tests: tests/models/qm/energy/n2d_driver_mpi_test.cpp.
#include "models/qm/energy/n2d/n2d_scf.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/energy/n2b/n2b_purification.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/entry_kernels.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;

// a P + b Q over the set-0 rows and columns co (Q null: a P alone), with
// drop the cut-off of the sum.
M* add_scaled(const QmN2bSetup& s, M* P, M* Q, double a, double b, double drop, const int32_t* co, int wp, int wq,
              int wc) {
  return mi_addmma(P->table, Q ? Q->table : nullptr, P->col_list, Q ? Q->col_list : nullptr, P->row_start, a, b, drop,
                   Q ? Q->row_start : nullptr, co, s.off0.data(), s.domain.data(), s.dproc.data(), s.n, s.nd, wp, wq,
                   wc, kFrobenius);
}
constexpr int kPurificationSteps = 32;

void all_sum(std::vector<double>& v) {
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, '+');
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, 'b');
}

// A cleared matrix over the pattern of P, blocks sized by co and ro.
M* like(const M* P, const int32_t* co, const int32_t* ro, int n, int pair) {
  M* A = mi_ma0(n);
  std::copy(P->row_start, P->row_start + n + 1, A->row_start);
  A = mi_ma1(A, n);
  std::copy(P->col_list, P->col_list + P->row_start[n], A->col_list);
  A = mi_ma(A, co, ro, n, pair);
  std::fill_n(A->table[0], A->count, 0.0);
  return A;
}

void scale(M* A, double x) {
  for (int32_t k = 0; k < A->count; ++k) A->table[0][k] *= x;
}

double trace(const M* A, const M* B, const int32_t* o, int n) {
  double t = 0.0;
  mi_trmms(&t, A->table, B->table, o, A->col_list, B->col_list, A->row_start, B->row_start, n);
  return t;
}

// The packed tensors of terms 0 and 1 (range sign +1) by atom pair, made on
// first use and kept while they fit in budget doubles, in chunks (no copy
// as the store grows); other pointers stay valid until the next tensor().
class PairTensors {
 public:
  PairTensors(const double* X, const int32_t* Z, const char* qd, int n, int64_t budget)
      : X_(X), Z_(Z), qd_(qd), n_(n), budget_(budget), off0(n + 1), off1(n + 1) {
    qmk::function_offsets(off0.data(), off1.data(), Z, qd, n, "qm_n2d_scf");
  }
  double* tensor(int i, int j, int term) {
    const int64_t key = (int64_t{i} * n_ + j) * 2 + term;
    if (const auto at = place_.find(key); at != place_.end()) return at->second;
    const int64_t length = std::max<int64_t>(1, qmk::entry_doubles(Z_, qd_, i, j, term));
    double* t = nullptr;
    if (kept_ + length <= budget_) {
      if (chunks_.empty() || used_ + length > chunk_length_) {
        chunk_length_ = std::max(kChunk, length);
        chunks_.push_back(std::make_unique<double[]>(static_cast<size_t>(chunk_length_)));
        used_ = 0;
      }
      t = chunks_.back().get() + used_;
      used_ += length, kept_ += length;
      place_.emplace(key, t);
    } else {
      scratch_.resize(static_cast<size_t>(length));
      t = scratch_.data();
    }
    qmk::tensor_entry(t, X_, Z_, qd_, nullptr, nullptr, i, j, term, 1);
    return t;
  }
  // K of a D on its own pattern, as qm_FK0 and qm_FK1 (the same entries in
  // the same order).
  void k0(double* const* F, const double* const* D, const int32_t* cols, const int32_t* rs) {
    for (int i = 0; i < n_; ++i)
      for (int e = rs[i]; e < rs[i + 1]; ++e)
        if (const int j = cols[e]; j != i)
          qmk::fk_entry(F[e], nullptr, D[e], nullptr, tensor(i, j, 0), off0.data(), off1.data(), i, j, 0, W_);
  }
  void k1(double* const* F, const double* const* D, const int32_t* cols, const int32_t* rs, int direction) {
    const int mode = direction < 1 ? -1 : 1;
    for (int i = 0; i < n_; ++i)
      for (int e = rs[i]; e < rs[i + 1]; ++e)
        if (const int j = cols[e]; j != i) {
          const int64_t second = int64_t{off0[i + 1] - off0[i]} * (off1[j + 1] - off1[j]);
          double* Fji = mode > 0 ? F[e] + second : nullptr;
          const double* Dji = mode < 0 ? D[e] + second : nullptr;
          qmk::fk_entry(F[e], Fji, D[e], Dji, tensor(i, j, 1), off0.data(), off1.data(), i, j, mode, W_);
        }
  }

 private:
  const double* X_;
  const int32_t* Z_;
  const char* qd_;
  int n_;
  int64_t budget_, kept_ = 0, used_ = 0, chunk_length_ = 0;
  static constexpr int64_t kChunk = int64_t{1} << 20;
  std::vector<int32_t> off0, off1;
  std::unordered_map<int64_t, double*> place_;
  std::vector<std::unique_ptr<double[]>> chunks_;
  std::vector<double> scratch_, W_;
};

// The energy of D and its Fock matrix Ft (on the arena, above G2, which
// is left below it): every part in the order of the iteration.
struct Built {
  double E;
  M *G2, *Ft;
};

Built build(QmN2dWork& w, M* D, const double* xyz, const int32_t* Z, const char* qd, PairTensors& T) {
  const QmN2bSetup& s = w.s;
  QmN2bFixed& f = w.f;
  const int n = s.n, N = s.N, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *own = s.process.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data();
  const int32_t *Gc_ = s.G.cols.data(), *Gr_ = s.G.rows.data();
  const int32_t *ord = s.order.data(), *ds = s.dstart.data();
  const int32_t *L0 = w.L0.data(), *L1 = w.L1.data();
  const double z = s.z;
  auto sum = [&](M* P, M* Q, double a, double b, double drop, const int32_t* co, int wp, int wq, int wc) {
    return add_scaled(s, P, Q, a, b, drop, co, wp, wq, wc);
  };
  std::vector<double> sv(N > 0 ? N : 1), a(N > 0 ? N : 1), d6(n > 0 ? n : 1), v6(n > 0 ? n : 1);
  const double EH = 2.0 * trace(f.Heff, D, o0, n);
  if (master) std::printf("EH=%14.8lf\n", EH);
  mi_addmv(D->table, f.Z0.data(), o0, D->col_list, D->row_start, n, -0.5);

  stage_begin("J");
  w.S.clear();
  mi_addm0m(D->table, w.S.at.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  all_sum(w.S.data);
  w.J0.clear(), w.J1.clear();
  qm_FJ0a(w.J0.at.data(), w.S.at.data(), f.pR0.data(), o0, own, n);
  qm_FJ1a(w.J1.at.data(), w.S.at.data(), f.pR1.data(), o0, o1, own, n, 1);
  qm_FJ0s(w.J0.at.data(), w.S.at.data(), xyz, Z, qd, Gc_, Gr_, n);
  qm_FJ1s(w.J1.at.data(), w.S.at.data(), xyz, Z, qd, Gc_, Gr_, n, 1);
  w.m0.clear(), w.phi0.clear(), w.phi1.clear();
  qm_dLn(w.S.at.data(), w.m0.at.data(), L0, Z, qd, 0, n);
  qm_UJ(w.phi0.at.data(), w.m0.at.data(), xyz, L0, L0, ord, ds, dp, nd);
  qm_UJ(w.phi1.at.data(), w.m0.at.data(), xyz, L1, L0, ord, ds, dp, nd);
  qm_vLn(w.J0.at.data(), w.phi0.at.data(), L0, Z, qd, 0, n);
  qm_vLn(w.J1.at.data(), w.phi1.at.data(), L1, Z, qd, 1, n);
  all_sum(w.J0.data);
  all_sum(w.J1.data);
  stage_end("J");

  stage_begin("J6");
  mi_addm0v(w.S.at.data(), sv.data(), o0, n, 1, 1.0);
  qm_F6Js(a.data(), sv.data(), xyz, Z, qd, o0, Gc_, Gr_, n);
  qm_d60n(d6.data(), sv.data(), Z, qd, n);
  qm_U6J(v6.data(), d6.data(), xyz, ord, ds, dp, nd);
  qm_v60n(a.data(), v6.data(), Z, qd, n);
  mpi_message(a.data(), N, kMsgDouble, 0, '+');
  mpi_message(a.data(), N, kMsgDouble, 0, 'b');
  const double EJ =
      0.5 * dotseq(w.J0.data.data(), w.S.data.data(), std::ssize(w.S.data)) + 0.5 * dotseq(a.data(), sv.data(), N);
  if (master) std::printf("EJ=%14.8lf\n", EJ);
  stage_end("J6");

  stage_begin("K");
  M* K0 = like(D, o0, o0, n, 0);
  M* K1 = like(D, o1, o0, n, 1);
  qm_FK0a(K0->table, D->table, f.pR0.data(), o0, D->col_list, D->row_start, own, n);
  qm_FK1a(K1->table, D->table, f.pR1.data(), o0, o1, D->col_list, D->row_start, own, n, 1);
  T.k0(K0->table, D->table, D->col_list, D->row_start);
  T.k1(K1->table, D->table, D->col_list, D->row_start, 1);
  stage_end("K");
  stage_begin("K6");
  qm_F6K(K0->table, D->table, xyz, Z, qd, D->col_list, D->row_start, n);
  stage_end("K6");
  scale(K0, -1.0), scale(K1, -1.0);
  double EK = 0.0;
  mi_trmm1(&EK, K0->table, D->table, o0, o0, D->col_list, D->row_start, n);
  if (master) std::printf("EK=%14.8lf\n", EK);

  mi_addm0m(K0->table, w.J0.at.data(), o0, o0, K0->col_list, K0->row_start, 1.0, n, 0);
  mi_addm0m(K1->table, w.J1.at.data(), o1, o0, K1->col_list, K1->row_start, 1.0, n, 0);
  mi_addmv(K0->table, a.data(), o0, K0->col_list, K0->row_start, n, 1.0);
  mi_addmv(D->table, f.Z0.data(), o0, D->col_list, D->row_start, n, 0.5);
  M* F1 = sum(f.Heff, K0, 1.0, 1.0, z, o0, 0, 0, 0);
  M* V = mi_addmma(f.H01->table, K1->table, f.H01->col_list, K1->col_list, f.H01->row_start, 1.0, 1.0, z,
                   K1->row_start, o1, o0, dom, dp, n, nd, 1, 8, 1, kFrobenius);

  stage_begin("F2");
  M *F2 = nullptr, *G2 = nullptr;
  qm_n1_F2wa(&F2, &G2, nullptr, V, D, f.f01.data(), f.f01.data() + N, w.shells.data(), o0, o1, dom, dp, n, nd, z,
             z / 32);
  const double Ev = 2.0 * trace(F2, D, o0, n);
  stage_end("F2");
  const double E = f.E0 + EH + EJ + EK + Ev;
  if (master) {
    std::printf("Ev=%14.8lf\n", Ev);
    std::printf("E =%14.8lf\n", E);
  }
  M* F = sum(F1, F2, 1.0, 1.0, z, o0, 0, 0, 0);
  // Every atom's own block, which the one-centre terms read, even where the
  // coupling kernel dropped a small one (the pattern of H01 holds them all).
  M* Gu = mi_addmma(G2->table, f.H01->table, G2->col_list, f.H01->col_list, G2->row_start, 1.0, 0.0, -1.0,
                    f.H01->row_start, o1, o0, dom, dp, n, nd, 1, 1, 1, kFrobenius);
  M* Gc = mi_movmma(Gu->table, Gu->col_list, Gu->row_start, o1, o0, dom, dp, n, nd, 8, 1);

  stage_begin("J");
  w.S1.clear();
  mi_addm0m(Gc->table, w.S1.at.data(), o1, o0, Gc->col_list, Gc->row_start, 2.0, n, 1);
  all_sum(w.S1.data);
  w.J0.clear(), w.m1.clear(), w.phi0.clear();
  qm_FJ1a(w.J0.at.data(), w.S1.at.data(), f.pR1.data(), o0, o1, own, n, -1);
  qm_FJ1s(w.J0.at.data(), w.S1.at.data(), xyz, Z, qd, Gc_, Gr_, n, -1);
  qm_dLn(w.S1.at.data(), w.m1.at.data(), L1, Z, qd, 1, n);
  for (double& x : w.m1.data) x *= 2.0;
  qm_UJ(w.phi0.at.data(), w.m1.at.data(), xyz, L0, L1, ord, ds, dp, nd);
  qm_vLn(w.J0.at.data(), w.phi0.at.data(), L0, Z, qd, 0, n);
  all_sum(w.J0.data);
  stage_end("J");

  stage_begin("K");
  M* Kp = like(Gc, o0, o0, n, 0);
  qm_FK1a(Kp->table, Gc->table, f.pR1.data(), o0, o1, Gc->col_list, Gc->row_start, own, n, -1);
  T.k1(Kp->table, Gc->table, Gc->col_list, Gc->row_start, -1);
  scale(Kp, -1.0);
  mi_addm0m(Kp->table, w.J0.at.data(), o0, o0, Kp->col_list, Kp->row_start, 1.0, n, 0);
  M* Ft = sum(F, Kp, 1.0, 1.0, z, o0, 0, 0, 0);
  stage_end("K");
  return {E, G2, Ft};
}

}  // namespace

void qm_n2d_scf(QmN2dWork& w, M* D, const double* xyz, const int32_t* Z, const char* qd, double conv, int itmax,
                int NI) {
  const QmN2bSetup& s = w.s;
  const int n = s.n, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data();
  const double z = s.z;
  auto sum = [&](M* P, M* Q, double a, double b, double drop, const int32_t* co, int wp, int wq, int wc) {
    return add_scaled(s, P, Q, a, b, drop, co, wp, wq, wc);
  };

  SparseSnapshot Dk = sparse_snapshot(D, n);
  arena_free(D);
  std::vector<SparseSnapshot> hF, he;  // the DIIS history, oldest first
  std::vector<double> B;                // packed, on the master
  const int last = std::max(itmax, 1);
  w.converged = 0;
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  PairTensors T(xyz, Z, qd, n, static_cast<int64_t>(free_bytes / sizeof(double)));
  for (int i = 0; i < last; ++i) {
    double* mark = arena_alloc<double>(1);
    D = sparse_from_snapshot(Dk, o0, o0, n);
    if (static_cast<int>(hF.size()) == NI) {
      hF.erase(hF.begin()), he.erase(he.begin());
      if (master) {
        std::vector<double> Bt;
        for (int r = 1; r < NI; ++r)
          for (int c = 1; c <= r; ++c) Bt.push_back(B[r * (r + 1) / 2 + c]);
        B = Bt;
      }
    }
    const Built b = build(w, D, xyz, Z, qd, T);
    w.E = b.E;
    M *G2 = b.G2, *Ft = b.Ft;
    stage_begin("G");
    M* P = mi_mulmma(D->table, Ft->table, nullptr, D->col_list, Ft->col_list, 1.0, 0.0, z, z / 32, nullptr,
                     D->row_start, Ft->row_start, nullptr, o0, o0, o0, dom, dp, n, nd, 0, 0, 1, kFrobenius);
    M* e = sum(P, P, 0.5, -0.5, -1.0, o0, 1, -1, 2);
    double g = 0.0;
    mi_amaxs(&g, e->table, o0, e->col_list, e->row_start, n);
    stage_end("G");

    int32_t flag = 0;
    if (master) {
      const char* mark_text = "";
      if (g <= conv)
        flag = 1, mark_text = " +";
      else if (i + 1 >= itmax)
        flag = -1, mark_text = " !";
      std::printf(" g = %12.10lf%s\n", g, mark_text);
      std::fflush(stdout);
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    w.iterations = i + 1;
    if (flag != 0) {
      w.converged = flag > 0 ? 1 : 0;
      // D and G2 stay, laid out again where this iteration began.
      const SparseSnapshot Ds = sparse_snapshot(D, n), Gs = sparse_snapshot(G2, n);
      arena_free(mark);
      w.D = sparse_from_snapshot(Ds, o0, o0, n);
      w.G2 = sparse_from_snapshot(Gs, o1, o0, n);
      return;
    }

    hF.push_back(sparse_snapshot(Ft, n));
    he.push_back(sparse_snapshot(e, n));
    const int h = static_cast<int>(hF.size());
    std::vector<double> row(h, 0.0);
    for (int k = 0; k < h; ++k) {
      M* ek = k + 1 < h ? sparse_from_snapshot(he[k], o0, o0, n) : e;
      row[k] = trace(ek, e, o0, n);
      if (ek != e) arena_free(ek);
    }
    std::vector<double> c(h, 1.0);
    if (master) {
      B.insert(B.end(), row.begin(), row.end());
      diiseq(B.data(), c.data(), h);
      std::printf("w:\n");
      prmat(c.data(), 1, h, 10);
      std::printf("GG:\n");
      prmat(B.data(), h, 0, 10);
      std::fflush(stdout);
    }
    mpi_message(c.data(), h, kMsgDouble, 0, 'b');

    stage_begin("D");
    M* Fd = Ft;
    if (h >= 2) {
      M* F0 = sparse_from_snapshot(hF[0], o0, o0, n);
      M* F1k = sparse_from_snapshot(hF[1], o0, o0, n);
      Fd = sum(F0, F1k, c[0], c[1], z, o0, 0, 0, 0);
      for (int k = 2; k < h; ++k) {
        M* Fk = sparse_from_snapshot(hF[k], o0, o0, n);
        Fd = sum(Fd, Fk, 1.0, c[k], z, o0, 0, 0, 0);
      }
    }
    M* Dn = nullptr;
    qm_n1_D0(&Dn, Fd->table, o0, Fd->col_list, Fd->row_start, dom, z, dp, s.Nb, n, nd, kPurificationSteps, g * g);
    stage_end("D");
    Dk = sparse_snapshot(Dn, n);
    arena_free(mark);
  }
}

}  // namespace qv
