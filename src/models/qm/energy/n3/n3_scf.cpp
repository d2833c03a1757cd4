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
// first and the last pass only.
//
// Tests: tests/models/qm/energy/n3_driver_mpi_test.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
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
  void kernel(double* X, double* Y, const double* F1, const double* P);
  void fock_k(SparseBlockMatrix* F, SparseBlockMatrix* D, double* const* R, int mode, const int32_t* near_c,
              const int32_t* near_r);

  QmN3Work& w_;
  const QmN3Setup& s_;
  int m_ = 0;          // BFGS pairs
  double sigma_ = 0.0;  // level shift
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
  Scratch r;
  double* store = nullptr;
  if (master) {
    const int64_t bfgs = 5 * M + 2 * M * std::max(nit, 0);
    store = arena_alloc<double>(2 * Nt + 2 * N01 + 2 * NA + bfgs + 1);
    double* p = store;
    auto take = [&](int64_t k) {
      double* q = p;
      p += k;
      return q;
    };
    r.X = take(Nt), r.X2 = take(Nt), r.Yw = take(N01), r.F1w = take(N01), r.T = take(NA), r.Ts = take(NA);
    r.g = take(M), r.x = take(M), r.gp = take(M), r.qp = take(M), r.sp = take(M);
    r.u = take(M * std::max(nit, 0)), r.v = take(M * std::max(nit, 0));
    clear(r.Yw, N01, 0.0);
  }
  int32_t converged = 0;
  for (int j = 0;; ++j) {
    const bool last = converged || j >= nit;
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
    if (j == 0 || last) orbital_energies(r, j);
    gradient(r);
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
    if (master) {
      const double xm = step(r, j, gm);
      converged = gm <= w_.eps && xm <= w_.eps ? 1 : 0;
      std::printf(" x=%12.10lf\n", xm);
      if (converged) std::printf("converged!\n");
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    rotate_orbitals(r.x);
  }
  if (master) arena_free(store);
  summary();
  w_.converged = converged;
  return converged != 0;
}

}  // namespace

bool qm_n3_scf(QmN3Work& w) {
  Scf scf(w);
  return scf.run();
}

}  // namespace qv
