// The QM_N3 SCF by direct minimisation over occupied-virtual rotations.
// With dP = P - diag(p0) the energy of a pass is
//   E = tr(H P) + E0 + 1/2 tr(J dP) + 1/2 tr(K dP) (+ 1/2 tr(Ks S)) + E2,
// J, K the Coulomb- and exchange-type terms of dP (K scaled by -1/2) and
// E2 the second order in the set-1 coupling F1; its coupling density Y
// feeds back into F, so F is the whole derivative of E with P. The step is
// the gradient preconditioned by orbital-energy differences with a level
// shift that keeps them above 1/4, corrected by BFGS pairs of the inverse
// Hessian in product form, and capped at 1/4 per angle. Orbital energies
// come from the Fock matrix within the occupied and virtual blocks in the
// first and the last pass only. After convergence the lowest curvature of
// the orbital Hessian (Davidson's method over products by central
// differences of the gradient): a negative one makes the point a saddle,
// which a symmetric start reaches with zero gradient; the SCF says so in
// one line, turns the orbitals along that rotation to the lowest of a few
// angles and converges again (at most four times), taking back any step
// that raises the energy; a point still a saddle is not converged. The
// plain SCF turns careful at its first step that raises the energy by
// more than kRise (off symmetry the start runs near a saddle that is not
// stationary there). A minimum keeps the numbers of its last pass to the bit.
//
// Tests: tests/models/qm/energy/n3_driver_mpi_test.cpp;
// tests/decks/model_energies/qm_n3_gradient_differences.py (structures off
// symmetry), qm_n3_theory_qm_kind2.in and qm_n3_kind2_saddle_h2.in (the
// saddles of theory QM's SCF left for its minima, the curvature theory QM's,
// on 1, 2 and 3 processes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "models/qm/energy/n3/n3_kernels.hpp"
#include "models/qm/energy/n3/n3_work.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/direct_jk_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/lowest_eigen.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

double* at(double* p, int64_t k) { return p ? p + k : nullptr; }

// C = alpha op(A) op(B) + beta C, nothing for an empty result; an empty
// inner dimension leaves beta C.
void mul(const double* A, const double* B, double* C, int n, int k, int m, double alpha, double beta, int ca, int cb,
         int cc) {
  if (n <= 0 || m <= 0) return;
  if (k <= 0) {
    if (master) scale(C, cc == kStorePacked ? packed_size(m) : int64_t{n} * m, beta);
    return;
  }
  multiply(A, B, C, n, k, m, alpha, beta, ca, cb, cc);
}

void scale_matrix(SparseBlockMatrix* M, double x) { scale(M->table[0], M->count, x); }

void zero(SparseBlockMatrix* M) { std::fill_n(M->table[0], M->count, 0.0); }

struct Scratch {
  double *X = nullptr, *X2 = nullptr, *Yw = nullptr, *F1w = nullptr, *T = nullptr, *Ts = nullptr;
  double *g = nullptr, *x = nullptr, *gp = nullptr, *qp = nullptr, *sp = nullptr, *u = nullptr, *v = nullptr;
};

// The stability check after convergence, on the master: the orbitals the
// last pass of the SCF started from (Clast) and ended with (C0), the best
// turned ones, Davidson's subspace (B, AB), the diagonal of the
// preconditioner, the lowest vector v, a gradient and a residual (t).
struct Stability {
  double *Clast = nullptr, *C0 = nullptr, *best = nullptr, *B = nullptr, *AB = nullptr, *diag = nullptr, *v = nullptr,
         *g = nullptr, *t = nullptr;
  int most = 0;
};

// A lowest curvature of the orbital Hessian below kSaddle makes the point
// a saddle (a minimum's zero modes come out near 1e-8 by the differences);
// restarts along the negative curvature, at most kRestarts; Davidson's
// subspace (at most kDavidson vectors from kDavidsonStart unit rotations,
// ended at a residual norm of kDavidsonResidual); the Hessian products by
// central differences of the gradient over a turn of kTurn; the angles
// tried along the rotation.
constexpr double kSaddle = -1e-5;
constexpr int kRestarts = 4;
constexpr int kDavidson = 16;
constexpr int kDavidsonStart = 4;
constexpr double kDavidsonResidual = 1e-5;
constexpr double kTurn = 1e-4;
constexpr double kDownhillAngles[] = {0.05, 0.1, 0.2, 0.4, 0.8, 1.2, 1.6};
constexpr double kTie = 1e-12;
// A rise of the plain SCF's energy, relative to 1 + |E|, that turns it
// careful: far above the quasi-Newton steps' wobble near convergence (1e-9).
constexpr double kRise = 1e-6;
constexpr double kCap = 0.25;  // the largest angle of a step

// The curvature search runs on the master, which holds its vectors; every
// process forms each product. The others form those of the start vectors,
// then one a step while the master's flag says that a vector joined.
class MasterCurvatureSpace : public FlatCurvatureSpace {
 public:
  MasterCurvatureSpace(int64_t n, int first, double* B, double* AB, double* t, double* v, const double* d,
                       std::function<void(int)> product)
      : FlatCurvatureSpace(n, first, B, AB, t, v, d, nullptr, dot, nullptr), shared_(std::move(product)) {}
  void trial_start(int q) override {
    FlatCurvatureSpace::trial_start(q);
    starting_ = true;
  }
  bool append(int nb) override {
    const bool joined = orthonormalise(nb);
    if (starting_) {
      starting_ = false;
    } else {
      int32_t more = joined ? 1 : 0;
      mpi_message(&more, 1, kMsgInt32, 0, 'b');
    }
    if (joined) shared_(nb);
    return joined;
  }
  void done() override {
    int32_t more = 0;
    mpi_message(&more, 1, kMsgInt32, 0, 'b');
  }

 private:
  std::function<void(int)> shared_;
  bool starting_ = false;
};

class Scf {
 public:
  explicit Scf(QmN3Work& w) : w_(w), s_(*w.s) {}
  bool run();

 private:
  void densities();
  void scatter();
  void two_electron(Scratch& r, double* EJ, double* EK);
  void second_order(Scratch& r, double* E2);
  void response(Scratch& r);
  void orbital_energies(Scratch& r, int pass);
  void gradient(Scratch& r);
  double step(Scratch& r, int pass, double gm);
  void rotate_orbitals(const double* x);
  void summary();
  bool iterate(Scratch& r);
  void evaluate(Scratch& r, int pass = -1);
  void gradient_along(Scratch& r, const double* v, double h, double* out);
  double lowest_curvature(Scratch& r, Stability& t);
  double downhill(Scratch& r, Stability& t);
  bool stable(Scratch& r, Stability& t);
  void kernel(double* X, double* Y, const double* F1, const double* P);
  void fock_k(SparseBlockMatrix* F, SparseBlockMatrix* D, double* const* R, int mode, const int32_t* near_c,
              const int32_t* near_r);

  QmN3Work& w_;
  const QmN3Setup& s_;
  double* last_ = nullptr;  // master: the orbitals the last pass starts from
  double* prev_ = nullptr;  // master: the orbitals before a careful SCF's step
  bool careful_ = false;    // after a saddle: steps that raise the energy are taken back
  int m_ = 0;               // BFGS pairs
  double sigma_ = 0.0;      // level shift
};

void Scf::densities() {
  const int N = s_.N, Na = s_.Na, Nb = s_.Nb, Ns = s_.Ns;
  const int64_t NN = int64_t{N} * N, Nt = s_.Nt;
  if (w_.restricted) {
    mul(w_.C, w_.C, w_.P, N, Nb, N, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    if (s_.open) {
      mul(at(w_.C, int64_t{Nb} * N), at(w_.C, int64_t{Nb} * N), w_.S, N, Ns, N, 1.0, 0.0, kStoreFull,
          kStoreTransposed, kStorePacked);
      if (master) add(w_.P, w_.S, Nt, 1.0);
    }
    return;
  }
  mul(w_.C, w_.C, w_.P, N, Na, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  mul(at(w_.C, NN), at(w_.C, NN), w_.S, N, Nb, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (master)
    for (int64_t k = 0; k < Nt; ++k) {
      const double a = w_.P[k], b = w_.S[k];
      w_.P[k] = a + b, w_.S[k] = a - b;
    }
}

// dP (in P) and S onto the k list, the atoms' blocks of dP to everyone.
void Scf::scatter() {
  const int n = s_.n;
  const int32_t* o0 = s_.off0.data();
  if (master) mi_movA0n(w_.P, w_.Pd.table.data(), o0, o0, n, kStorePacked, 1);
  w_.Pd.broadcast();
  mi_movANN(w_.P, w_.Pk->table, o0, o0, w_.Pk->col_list, w_.Pk->row_start, n, n, kStorePacked, 0, 1);
  if (s_.open) mi_movANN(w_.S, w_.Sk->table, o0, o0, w_.Sk->col_list, w_.Sk->row_start, n, n, kStorePacked, 0, 1);
}

// F = K of D by the stored tensors R or recomputed ones (mode as qm_FKn).
void Scf::fock_k(SparseBlockMatrix* F, SparseBlockMatrix* D, double* const* R, int mode, const int32_t* nc,
                 const int32_t* nr) {
  const int n = s_.n;
  const int32_t *o0 = s_.off0.data(), *o1 = s_.off1.data(), *kc = s_.k.cols.data(), *kr = s_.k.rows.data();
  if (w_.direct == 0)
    qm_FKn(F->table, D->table, R, o0, o1, F->col_list, D->col_list, kc, F->row_start, D->row_start, kr, mode, n);
  else
    qm_FKnd(F->table, D->table, w_.xyz, w_.Z, w_.qd, kc, kr, nc, nr, mode, n);
}

void Scf::two_electron(Scratch& r, double* EJ, double* EK) {
  const int n = s_.n, N1 = s_.N1;
  const int32_t *o0 = s_.off0.data(), *o1 = s_.off1.data(), *kc = s_.k.cols.data(), *kr = s_.k.rows.data();
  const int32_t *gc = s_.g.cols.data(), *gr = s_.g.rows.data();
  const int64_t Nt = s_.Nt, N01 = int64_t{s_.N} * N1;
  double* const* Pd = w_.Pd.table.data();
  timer("J", '-');
  w_.Jd.zero();
  w_.J1d.zero();
  if (w_.direct == 0) {
    qm_FJn(w_.Jd.table.data(), Pd, w_.t.R0, o0, o1, kc, kr, 0, n);
    qm_F6Jn(w_.Jd.table.data(), Pd, w_.t.R6->table, o0, kc, kr, n);
    qm_FJn(w_.J1d.table.data(), Pd, w_.t.R1, o0, o1, kc, kr, 1, n);
  } else {
    qm_FJnd(w_.Jd.table.data(), Pd, w_.xyz, w_.Z, w_.qd, kc, kr, gc, gr, 0, n);
    qm_F6Jnd(w_.Jd.table.data(), Pd, w_.xyz, w_.Z, w_.qd, kc, kr, n);
    qm_FJnd(w_.J1d.table.data(), Pd, w_.xyz, w_.Z, w_.qd, kc, kr, nullptr, nullptr, 1, n);
  }
  w_.Jd.sum();
  w_.J1d.sum();
  timer("J", '+');

  timer("K", '-');
  auto exchange = [&](SparseBlockMatrix* K, SparseBlockMatrix* K1, SparseBlockMatrix* D) {
    zero(K);
    fock_k(K, D, w_.t.R0, 0, gc, gr);
    if (w_.direct == 0)
      qm_F6Kn(K->table, D->table, w_.t.R6->table, o0, K->col_list, kc, K->row_start, kr, n);
    else
      qm_F6K(K->table, D->table, w_.xyz, w_.Z, w_.qd, kc, kr, n);
    scale_matrix(K, -0.5);
    zero(K1);
    if (w_.exchange1) {
      fock_k(K1, D, w_.t.R1, 1, nullptr, nullptr);
      scale_matrix(K1, -0.5);
    }
  };
  exchange(w_.K0, w_.K1, w_.Pk);
  if (s_.open) exchange(w_.Ks, w_.K1s, w_.Sk);
  timer("K", '+');

  if (master) {
    clear(w_.F, Nt, 0.0);
    clear(w_.F1, N01, 0.0);
    qm_n3_add_diag(w_.F, w_.Jd, o0, n);
    qm_n3_add_diag1(w_.F1, w_.J1d, o0, o1, N1, n);
    *EJ = 0.5 * trace_packed(w_.F, w_.P, s_.N);
  }
  mi_movANN(r.X, w_.K0->table, o0, o0, w_.K0->col_list, w_.K0->row_start, n, n, kStorePacked, 0, 0);
  if (w_.exchange1)
    mi_movANN(r.Yw, w_.K1->table, o1, o0, w_.K1->col_list, w_.K1->row_start, n, n, kStoreTransposed, 1, 0);
  if (master) {
    *EK = 0.5 * trace_packed(r.X, w_.P, s_.N);
    add(w_.F, r.X, Nt, 1.0);
    add(w_.F, w_.H, Nt, 1.0);
    if (w_.exchange1) add(w_.F1, r.Yw, N01, 1.0);
    add(w_.F1, w_.H1, N01, 1.0);
    for (int i = 0; i < s_.N; ++i) w_.P[packed_index(i, i)] += w_.p0[i];
  }
  if (s_.open) {
    mi_movANN(w_.Fs, w_.Ks->table, o0, o0, w_.Ks->col_list, w_.Ks->row_start, n, n, kStorePacked, 0, 0);
    if (master) clear(w_.F1s, N01, 0.0);
    if (w_.exchange1)
      mi_movANN(w_.F1s, w_.K1s->table, o1, o0, w_.K1s->col_list, w_.K1s->row_start, n, n, kStoreTransposed, 1, 0);
    if (master) *EK += 0.5 * trace_packed(w_.Fs, w_.S, s_.N);
  }
}

void Scf::kernel(double* X, double* Y, const double* F1, const double* P) {
  if (w_.kind == 3)
    qm_n3_F2w(X, Y, F1, P, w_.w, w_.shells.data(), s_.N, s_.N1);
  else
    qm_n3_F2(X, Y, F1, P, w_.w, s_.N, s_.N1);
}

void Scf::second_order(Scratch& r, double* E2) {
  const int N = s_.N;
  const int64_t Nt = s_.Nt, N01 = int64_t{N} * s_.N1;
  if (!s_.open) {
    kernel(r.X, w_.Y, w_.F1, w_.P);
    if (master) {
      *E2 = trace_packed(r.X, w_.P, N);
      add(w_.F, r.X, Nt, 1.0);
    }
    return;
  }
  // Each spin apart: its own coupling F1 +- F1s and density (P +- S)/2.
  for (int spin = 0; spin < 2; ++spin) {
    const double sg = spin == 0 ? 1.0 : -1.0;
    if (master) {
      copy(r.F1w, w_.F1, N01);
      add(r.F1w, w_.F1s, N01, sg);
      for (int64_t k = 0; k < Nt; ++k) r.X2[k] = 0.5 * (w_.P[k] + sg * w_.S[k]);
    }
    kernel(r.X, r.Yw, r.F1w, r.X2);
    if (!master) continue;
    const double e2 = trace_packed(r.X, r.X2, N);
    *E2 = spin == 0 ? e2 : *E2 + e2;
    add(w_.F, r.X, Nt, 0.5);
    add(w_.Fs, r.X, Nt, 0.5 * sg);
    if (spin == 0) {
      copy(w_.Y, r.Yw, N01);
      copy(w_.Ys, r.Yw, N01);
    } else {
      add(w_.Y, r.Yw, N01, 1.0);
      add(w_.Ys, r.Yw, N01, -1.0);
    }
  }
}

// Y onto everyone's blocks, and the set-0 Fock terms of Y through set 1.
void Scf::response(Scratch& r) {
  const int n = s_.n;
  const int32_t *o0 = s_.off0.data(), *o1 = s_.off1.data(), *kc = s_.k.cols.data(), *kr = s_.k.rows.data();
  const int64_t Nt = s_.Nt;
  if (master) mi_movA0n(w_.Y, w_.Yd.table.data(), o1, o0, n, kStoreTransposed, 1);
  w_.Yd.broadcast();
  mi_movANN(w_.Y, w_.Yk->table, o1, o0, w_.Yk->col_list, w_.Yk->row_start, n, n, kStoreTransposed, 1, 1);
  if (s_.open)
    mi_movANN(w_.Ys, w_.Zk->table, o1, o0, w_.Zk->col_list, w_.Zk->row_start, n, n, kStoreTransposed, 1, 1);

  timer("J", '-');
  w_.Jd.zero();
  if (w_.direct == 0)
    qm_FJn(w_.Jd.table.data(), w_.Yd.table.data(), w_.t.R1, o0, o1, kc, kr, -1, n);
  else
    qm_FJnd(w_.Jd.table.data(), w_.Yd.table.data(), w_.xyz, w_.Z, w_.qd, kc, kr, nullptr, nullptr, -1, n);
  w_.Jd.sum();
  timer("J", '+');
  if (master) qm_n3_add_diag(w_.F, w_.Jd, o0, n);
  if (!w_.exchange1) return;
  timer("K", '-');
  zero(w_.K0);
  fock_k(w_.K0, w_.Yk, w_.t.R1, -1, nullptr, nullptr);
  scale_matrix(w_.K0, -0.5);
  if (s_.open) {
    zero(w_.Ks);
    fock_k(w_.Ks, w_.Zk, w_.t.R1, -1, nullptr, nullptr);
    scale_matrix(w_.Ks, -0.5);
  }
  timer("K", '+');
  mi_movANN(r.X, w_.K0->table, o0, o0, w_.K0->col_list, w_.K0->row_start, n, n, kStorePacked, 0, 0);
  if (master) add(w_.F, r.X, Nt, 1.0);
  if (s_.open) {
    mi_movANN(r.X, w_.Ks->table, o0, o0, w_.Ks->col_list, w_.Ks->row_start, n, n, kStorePacked, 0, 0);
    if (master) add(w_.Fs, r.X, Nt, 1.0);
  }
}

void Scf::orbital_energies(Scratch& r, int pass) {
  const int N = s_.N, Na = s_.Na, Nb = s_.Nb, Ns = s_.Ns, Nva = s_.Nva, Nvb = s_.Nvb;
  const int64_t NN = int64_t{N} * N, Nt = s_.Nt;
  double* C = w_.C;
  double* e = w_.e;
  double gap = 1024.0;
  if (w_.restricted) {
    qm_n3_eo(w_.F, C, e, N, Nb);
    qm_n3_eo(w_.F, at(C, int64_t{Nb} * N), at(e, Nb), N, Ns);
    qm_n3_eo(w_.F, at(C, int64_t{Na} * N), at(e, Na), N, Nva);
    if (master) {
      gap = devomin(e, e + Na, Nb, Nva, gap);
      gap = devomin(e + Nb, e + Na, Ns, Nva, gap);
      gap = devomin(e, e + Nb, Nb, Ns, gap);
    }
  } else {
    if (master)
      for (int64_t k = 0; k < Nt; ++k) r.X[k] = w_.F[k] + w_.Fs[k], r.X2[k] = w_.F[k] - w_.Fs[k];
    qm_n3_eo(r.X, C, e, N, Na);
    qm_n3_eo(r.X, at(C, int64_t{Na} * N), at(e, Na), N, Nva);
    qm_n3_eo(r.X2, at(C, NN), at(e, N), N, Nb);
    qm_n3_eo(r.X2, at(C, NN + int64_t{Nb} * N), at(e, N + Nb), N, Nvb);
    if (master) {
      gap = devomin(e, e + Na, Na, Nva, gap);
      gap = devomin(e + N, e + N + Nb, Nb, Nvb, gap);
    }
  }
  if (pass == 0) sigma_ = std::max(0.25 - gap, 0.0);
}

void Scf::gradient(Scratch& r) {
  const int N = s_.N, Na = s_.Na, Nb = s_.Nb, Ns = s_.Ns, Nva = s_.Nva, Nvb = s_.Nvb;
  const int64_t NN = int64_t{N} * N, Nt = s_.Nt;
  double* C = w_.C;
  const int F = kStoreFull, T = kStoreTransposed;
  if (w_.restricted) {
    double* sd = r.g;
    double* vd = at(r.g, int64_t{Ns} * Nb);
    double* vs = at(vd, int64_t{Nva} * Nb);
    mul(w_.F, C, r.T, N, N, Na, 1.0, 0.0, kStorePacked, F, F);
    mul(at(C, int64_t{Nb} * N), r.T, sd, Ns, N, Nb, 1.0, 0.0, T, F, F);
    mul(at(C, int64_t{Na} * N), r.T, vd, Nva, N, Nb, 2.0, 0.0, T, F, F);
    mul(at(C, int64_t{Na} * N), at(r.T, int64_t{Nb} * N), vs, Nva, N, Ns, 1.0, 0.0, T, F, F);
    if (s_.open) {
      mul(w_.Fs, C, r.Ts, N, N, Na, 1.0, 0.0, kStorePacked, F, F);
      mul(at(C, int64_t{Nb} * N), r.Ts, sd, Ns, N, Nb, -1.0, 1.0, T, F, F);
      mul(at(C, int64_t{Na} * N), at(r.Ts, int64_t{Nb} * N), vs, Nva, N, Ns, 1.0, 1.0, T, F, F);
    }
    return;
  }
  if (master)
    for (int64_t k = 0; k < Nt; ++k) r.X[k] = w_.F[k] + w_.Fs[k], r.X2[k] = w_.F[k] - w_.Fs[k];
  mul(r.X, C, r.T, N, N, Na, 1.0, 0.0, kStorePacked, F, F);
  mul(at(C, int64_t{Na} * N), r.T, r.g, Nva, N, Na, 1.0, 0.0, T, F, F);
  mul(r.X2, at(C, NN), r.T, N, N, Nb, 1.0, 0.0, kStorePacked, F, F);
  mul(at(C, NN + int64_t{Nb} * N), r.T, at(r.g, int64_t{Na} * Nva), Nvb, N, Nb, 1.0, 0.0, T, F, F);
}

// The master's step x from g; returns its largest element.
double Scf::step(Scratch& r, int pass, double) {
  const int N = s_.N, Na = s_.Na, Nb = s_.Nb, Ns = s_.Ns, Nva = s_.Nva, Nvb = s_.Nvb;
  const int64_t M = s_.M;
  const double* e = w_.e;
  double *g = r.g, *q = r.x;
  if (w_.restricted) {
    const int64_t vd = int64_t{Ns} * Nb, vs = vd + int64_t{Nva} * Nb;
    divvo(q, g, e, e + Nb, Nb, Ns, sigma_);
    divvo(q + vd, g + vd, e, e + Na, Nb, Nva, sigma_);
    scale(q + vd, int64_t{Nva} * Nb, 0.5);
    divvo(q + vs, g + vs, e + Nb, e + Na, Ns, Nva, sigma_);
  } else {
    divvo(q, g, e, e + Na, Na, Nva, sigma_);
    divvo(q + int64_t{Na} * Nva, g + int64_t{Na} * Nva, e + N, e + N + Nb, Nb, Nvb, sigma_);
  }
  if (pass == 0) m_ = 0;
  auto apply = [&](const double* u, const double* v) {
    const double ug = dot(u, g, M), vg = dot(v, g, M);
    add(q, u, M, ug + vg);
    add(q, v, M, ug);
  };
  for (int k = 0; k < m_; ++k) apply(r.u + k * M, r.v + k * M);
  if (pass > 0 && m_ < w_.nit) {
    add(r.gp, g, M, -1.0);  // y' = g_prev - g
    add(r.qp, q, M, -1.0);  // w' = q_prev - q
    const double a = dot(r.gp, r.qp, M), b = dot(r.gp, r.sp, M);
    if (b != 0.0) {
      const double rr = -1.0 / b, c = rr * (1.0 + rr * a);
      if (c > 0.0) {
        scale(r.sp, M, std::sqrt(c));
        scale(r.qp, M, rr / std::sqrt(c));
        copy(r.u + m_ * M, r.sp, M);
        copy(r.v + m_ * M, r.qp, M);
        apply(r.u + m_ * M, r.v + m_ * M);
        ++m_;
      }
    }
  }
  copy(r.gp, g, M);
  copy(r.qp, q, M);
  scale(q, M, -1.0);
  double xm = M > 0 ? absmax(q, static_cast<int>(M)) : 0.0;
  if (xm > 0.25) {
    scale(q, M, 0.25 / xm);
    xm = 0.25;
  }
  copy(r.sp, q, M);
  return xm;
}

void Scf::rotate_orbitals(const double* x) {
  const int N = s_.N, Na = s_.Na, Nb = s_.Nb, Ns = s_.Ns, Nva = s_.Nva, Nvb = s_.Nvb;
  const int64_t NN = int64_t{N} * N;
  double* C = w_.C;
  auto xa = [&](int64_t k) { return x ? x + k : nullptr; };
  if (w_.restricted) {
    const int64_t vd = int64_t{Ns} * Nb, vs = vd + int64_t{Nva} * Nb;
    rotate(at(C, int64_t{Nb} * N), C, xa(0), N, Ns, Nb);
    rotate(at(C, int64_t{Na} * N), C, xa(vd), N, Nva, Nb);
    rotate(at(C, int64_t{Na} * N), at(C, int64_t{Nb} * N), xa(vs), N, Nva, Ns);
    return;
  }
  rotate(at(C, int64_t{Na} * N), C, xa(0), N, Nva, Na);
  rotate(at(C, NN + int64_t{Nb} * N), at(C, NN), xa(int64_t{Na} * Nva), N, Nvb, Nb);
}

void Scf::summary() {
  const int N = s_.N, Na = s_.Na, Nb = s_.Nb, Ns = s_.Ns, Nva = s_.Nva;
  const double* e = w_.e;
  if (master && N > 0) {
    if (!s_.open) {
      std::printf(" e: %8.5lf %8.5lf\n", e[std::max(Nb - 1, 0)], e[std::min(Nb, N - 1)]);
    } else if (w_.restricted) {
      if (Nb >= 1) std::printf(" eo: %8.5lf\n", e[Nb - 1]);
      if (Ns >= 1) std::printf(" es: %8.5lf\n", e[Nb]);
      if (Ns > 1) std::printf(" es: %8.5lf\n", e[Na - 1]);
      if (Nva >= 1) std::printf(" ev: %8.5lf\n", e[Na]);
    } else {
      std::printf(" ea: %8.5lf %8.5lf\n", e[std::max(Na - 1, 0)], e[std::min(Na, N - 1)]);
      std::printf(" eb: %8.5lf %8.5lf\n", e[N + std::max(Nb - 1, 0)], e[N + std::min(Nb, N - 1)]);
    }
    if ((w_.print & 8) != 0 || w_.print >= 100) {
      double a = 0.0, b = 0.0;
      for (int k = 0; k < Na; ++k) a += e[k];
      for (int k = 0; k < Nb; ++k) b += e[k];
      std::printf(" E0a = %16.10lf\n", a);
      std::printf(" E0b = %16.10lf\n", b);
    }
    std::fflush(stdout);
  }
  if (w_.restricted) return;
  const int64_t NN = int64_t{N} * N;
  double* Q = master ? arena_alloc<double>(std::max<int64_t>(int64_t{Na} * Nb, 1)) : nullptr;
  if (master) clear(Q, int64_t{Na} * Nb, 0.0);
  mul(w_.C, at(w_.C, NN), Q, Na, N, Nb, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (master) {
    const double sz = 0.5 * (Na - Nb);
    const double s2 = 0.5 * (Na + Nb) + sz * sz - dot(Q, Q, int64_t{Na} * Nb);
    std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - sz * (sz + 1.0));
    std::fflush(stdout);
    arena_free(Q);
  }
}

bool Scf::run() {
  const int N = s_.N, N1 = s_.N1, Na = s_.Na;
  const int64_t M = s_.M, Nt = s_.Nt, N01 = int64_t{N} * N1, NA = int64_t{N} * std::max(Na, 1);
  const int nit = w_.nit;
  const int64_t Csize = (w_.restricted ? 1 : 2) * int64_t{N} * N;
  Scratch r;
  Stability t;
  t.most = static_cast<int>(std::min<int64_t>(M, kDavidson));
  double* store = nullptr;
  if (master) {
    const int64_t bfgs = 5 * M + 2 * M * std::max(nit, 0);
    const int64_t check = 4 * Csize + 2 * int64_t{t.most} * M + 4 * M;
    store = arena_alloc<double>(2 * Nt + 2 * N01 + 2 * NA + bfgs + check + 1);
    double* p = store;
    auto take = [&](int64_t k) {
      double* q = p;
      p += k;
      return q;
    };
    r.X = take(Nt), r.X2 = take(Nt), r.Yw = take(N01), r.F1w = take(N01), r.T = take(NA), r.Ts = take(NA);
    r.g = take(M), r.x = take(M), r.gp = take(M), r.qp = take(M), r.sp = take(M);
    r.u = take(M * std::max(nit, 0)), r.v = take(M * std::max(nit, 0));
    t.Clast = take(Csize), t.C0 = take(Csize), t.best = take(Csize), t.B = take(t.most * M), t.AB = take(t.most * M);
    t.diag = take(M), t.v = take(M), t.g = take(M), t.t = take(M);
    clear(r.Yw, N01, 0.0);
    last_ = t.Clast;
    prev_ = take(Csize);
  }
  bool converged = iterate(r);
  if (converged && nit > 0 && M > 0) converged = stable(r, t);
  if (master) arena_free(store);
  summary();
  w_.converged = converged ? 1 : 0;
  return converged;
}

// The SCF from the orbitals C: true once converged; its last pass leaves
// the orbital energies and the state of the final orbitals.
bool Scf::iterate(Scratch& r) {
  const int N = s_.N;
  const int64_t M = s_.M, Csize = (w_.restricted ? 1 : 2) * int64_t{N} * N;
  const int nit = w_.nit;
  int32_t converged = 0;
  // Careful (after a saddle, where the quasi-Newton steps wander uphill): a
  // step that raises the energy is taken back, the largest angle halved,
  // and the steps start afresh from the orbital energies there. A plain SCF
  // turns careful at its first step that raises the energy by more than
  // kRise: near a saddle that the structure's asymmetry keeps from being
  // stationary the plain steps roam uphill and downhill without end.
  double Eprev = 0.0, cap = kCap, xlast = kCap;
  bool fresh = true;
  for (int j = 0;; ++j) {
    const bool last = converged || j >= nit;
    if (last && master) copy(last_, w_.C, Csize);
    evaluate(r, j == 0 || last || (careful_ && fresh) ? (careful_ && fresh ? 0 : j) : -1);
    double gm = 0.0;
    if (master) {
      gm = M > 0 ? absmax(r.g, static_cast<int>(M)) : 0.0;
      if (w_.restricted) gm *= 0.5;
      std::printf("it=%2d: E=%15.10lf g=%12.10lf", j, w_.E, gm);
      if (last) {
        std::printf("\n");
        std::fflush(stdout);
      }
    }
    if (last) break;
    int32_t back = 0, rise = 0;
    if (master && !careful_ && j > 0 && w_.E > Eprev + kRise * (1.0 + std::fabs(Eprev))) {
      rise = 1;
      std::printf(" rises from E=%15.10lf: steps that raise the energy are taken back from here\n", Eprev);
    }
    mpi_message(&rise, 1, kMsgInt32, 0, 'b');
    if (rise) careful_ = true;
    if (master && careful_ && j > 0 && w_.E > Eprev + kTie * (1.0 + std::fabs(Eprev))) {
      back = 1;
      copy(w_.C, prev_, Csize);
      // Half the step taken back: a fresh step from the point restored is
      // the step that rose when that one was fresh too.
      cap = 0.5 * std::min(cap, xlast);
      clear(r.x, M, 0.0);
      std::printf(" back to E=%15.10lf, steps up to %.3e\n", Eprev, cap);
      std::fflush(stdout);
    }
    mpi_message(&back, 1, kMsgInt32, 0, 'b');
    if (back) {
      fresh = true;
      rotate_orbitals(r.x);
      continue;
    }
    if (master) {
      double xm = step(r, careful_ && fresh ? 0 : j, gm);
      if (careful_) {
        // A quasi-Newton step that does not go downhill starts afresh.
        if (dot(r.x, r.g, M) >= 0.0) xm = step(r, 0, gm);
        if (xm > cap) {
          scale(r.x, M, cap / xm);
          scale(r.sp, M, cap / xm);
          xm = cap;
        }
        cap = std::min(kCap, 2 * cap);
      }
      copy(prev_, w_.C, Csize), Eprev = w_.E, xlast = xm;
      converged = gm <= w_.eps && xm <= w_.eps ? 1 : 0;
      std::printf(" x=%12.10lf\n", xm);
      if (converged) std::printf("converged!\n");
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    fresh = false;
    rotate_orbitals(r.x);
  }
  return converged != 0;
}

// One evaluation of the energy and gradient at the orbitals C as they
// stand, as a pass of the SCF does them (no step; the orbital energies as
// pass takes them, or none where pass < 0).
void Scf::evaluate(Scratch& r, int pass) {
  const int N = s_.N;
  densities();
  double E1 = 0.0, EJ = 0.0, EK = 0.0, E2 = 0.0;
  if (master) {
    E1 = trace_packed(w_.H, w_.P, N);
    for (int i = 0; i < N; ++i) w_.P[packed_index(i, i)] -= w_.p0[i];
  }
  scatter();
  two_electron(r, &EJ, &EK);
  second_order(r, &E2);
  if (master) w_.E = E1 + w_.E0 + EJ + EK + E2;
  response(r);
  if (pass >= 0) orbital_energies(r, pass);
  gradient(r);
}

// out (master) = the gradient at C0 turned by h v, C0 as it was after.
void Scf::gradient_along(Scratch& r, const double* v, double h, double* out) {
  const int64_t M = s_.M;
  if (master)
    for (int64_t k = 0; k < M; ++k) r.x[k] = h * v[k];
  rotate_orbitals(r.x);
  evaluate(r);
  if (master) copy(out, r.g, M);
}

// The lowest eigenvalue of the orbital Hessian in the units of the
// gradient (its products by central differences of the gradient over a
// turn of kTurn) and its unit vector t.v, by Davidson's method from the
// rotations of the smallest orbital-energy differences. Collective; the
// master decides and says whether another product follows.
double Scf::lowest_curvature(Scratch& r, Stability& t) {
  const int64_t M = s_.M, Csize = (w_.restricted ? 1 : 2) * int64_t{s_.N} * s_.N;
  const int most = t.most;
  double* C = w_.C;
  // The product of vector j, on every process.
  auto product = [&](int j) {
    double* b = master ? t.B + j * M : nullptr;
    gradient_along(r, b, kTurn, t.g);
    if (master) copy(C, t.C0, Csize);
    gradient_along(r, b, -kTurn, master ? t.AB + j * M : nullptr);
    if (master) {
      copy(C, t.C0, Csize);
      double* ab = t.AB + j * M;
      for (int64_t k = 0; k < M; ++k) ab[k] = (t.g[k] - ab[k]) / (2 * kTurn);
    }
  };
  if (master) {
    // The step's preconditioner of a vector of ones: 1 / the differences.
    std::fill_n(t.t, M, 1.0);
    const int N = s_.N, Na = s_.Na, Nb = s_.Nb, Ns = s_.Ns, Nva = s_.Nva, Nvb = s_.Nvb;
    const double* e = w_.e;
    double* q = t.diag;
    if (w_.restricted) {
      const int64_t vd = int64_t{Ns} * Nb, vs = vd + int64_t{Nva} * Nb;
      divvo(q, t.t, e, e + Nb, Nb, Ns, sigma_);
      divvo(q + vd, t.t + vd, e, e + Na, Nb, Nva, sigma_);
      scale(q + vd, int64_t{Nva} * Nb, 0.5);
      divvo(q + vs, t.t + vs, e + Nb, e + Na, Ns, Nva, sigma_);
    } else {
      divvo(q, t.t, e, e + Na, Na, Nva, sigma_);
      divvo(q + int64_t{Na} * Nva, t.t + int64_t{Na} * Nva, e + N, e + N + Nb, Nb, Nvb, sigma_);
    }
    for (int64_t k = 0; k < M; ++k) t.diag[k] = 1.0 / t.diag[k];
  }
  const int first = std::min(most, kDavidsonStart);
  double theta = 0.0;
  if (master) {
    MasterCurvatureSpace space(M, first, t.B, t.AB, t.t, t.v, t.diag, product);
    theta = qv::lowest_curvature(
        space, {.most = most, .first = first, .residual = kDavidsonResidual, .solver = SubspaceSolver::kJacobi});
    // The sign that makes the largest element positive.
    largest_positive(t.v, M);
  } else if (most > 0) {
    int nb = 0;
    for (; nb < first; ++nb) product(nb);
    for (int32_t more = 0;; ++nb) {
      mpi_message(&more, 1, kMsgInt32, 0, 'b');
      if (more == 0) break;
      product(nb);
    }
  }
  mpi_message(&theta, 1, kMsgDouble, 0, 'b');
  return theta;
}

// Turns C0 along t.v to the lowest energy of a few angles either way and
// leaves C there; returns that energy (master). Collective.
double Scf::downhill(Scratch& r, Stability& t) {
  const int64_t Csize = (w_.restricted ? 1 : 2) * int64_t{s_.N} * s_.N;
  double* C = w_.C;
  double Ebest = 0.0;
  bool any = false;
  for (const double a : kDownhillAngles)
    for (const double sign : {1.0, -1.0}) {
      if (master) copy(C, t.C0, Csize);
      gradient_along(r, master ? t.v : nullptr, sign * a, t.g);
      // A mirror image of a symmetric saddle's minimum ties with it: the
      // earlier one (the positive turn) stands unless clearly above.
      if (master && (!any || w_.E < Ebest - kTie * (1.0 + std::fabs(Ebest)))) {
        Ebest = w_.E, any = true;
        copy(t.best, C, Csize);
      }
    }
  if (master) copy(C, t.best, Csize);
  return Ebest;
}

// After convergence: where the lowest curvature of the orbital Hessian is
// negative the point is a saddle (a symmetric start reaches one with zero
// gradient); the SCF says so, turns the orbitals along that rotation to
// the lowest energy it finds and converges again, a bounded number of
// times. A minimum keeps its final pass's state: the orbitals and one
// evaluation as that pass made it. Collective.
bool Scf::stable(Scratch& r, Stability& t) {
  const int64_t Csize = (w_.restricted ? 1 : 2) * int64_t{s_.N} * s_.N;
  double* C = w_.C;
  for (int restart = 0;; ++restart) {
    const double E0 = master ? w_.E : 0.0;
    if (master) copy(t.C0, C, Csize);
    const double lowest = lowest_curvature(r, t);
    if (!(lowest < kSaddle) || restart == kRestarts) {
      // The last pass again from its own start: its numbers to the bit.
      if (master) copy(C, t.Clast, Csize);
      evaluate(r, 1);  // the orbital energies as the last pass takes them
      if (lowest < kSaddle && master) {
        std::printf(" QM_N3 SCF: still a saddle point after %d restarts (orbital-rotation curvature %.6f)\n", kRestarts,
                    2.0 * lowest);
        std::fflush(stdout);
      }
      return !(lowest < kSaddle);
    }
    const double E1 = downhill(r, t);
    if (master) {
      std::printf(
          " QM_N3 SCF: converged to a saddle point, E=%.10f with orbital-rotation curvature %.6f; restarted"
          " along that rotation from E=%.10f\n",
          E0, 2.0 * lowest, E1);
      std::fflush(stdout);
    }
    careful_ = true;
    if (!iterate(r)) return false;
  }
}

}  // namespace

bool qm_n3_scf(QmN3Work& w) {
  Scf scf(w);
  return scf.run();
}

}  // namespace qv
