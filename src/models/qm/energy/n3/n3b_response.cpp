// The second-order correction of the second QM_N3 driver and its orbital
// response. dE = tr(X P) from the set-1 coupling F1 of the converged
// density; its derivative by the density is Fx = X + J(Y) + K(Y), Y half the
// change of tr(X P) with F1, so the right-hand side b is the SCF gradient
// with F replaced by Fx. The response z solves A z = -b, A the orbital
// Hessian of the first-order energy (in the scale of the SCF gradient), by
// conjugate gradients preconditioned like the SCF step; each product is one
// set-0 Fock build of the trial density. The relaxation density Dz is the
// density change of the rotations z.
//
// Tests: tests/models/qm/energy/n3b_driver_mpi_test.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/qm/energy/n3/n3_kernels.hpp"
#include "models/qm/energy/n3/n3b_work.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

// Packed D (and Ds) = the density (and spin density) change of the
// rotations x, o -> o + v x, v -> v - o x^T of every block: nP (and nS)
// times (Co T^T + T Co^T), T = Cv x.
void rotation_density(const QmN3bWork& w, double* D, double* Ds, const double* x) {
  const int N = w.s.N;
  const int64_t Nt = w.s.Nt;
  std::fill_n(D, Nt, 0.0);
  if (Ds) std::fill_n(Ds, Nt, 0.0);
  for (const QmN3bBlock& b : w.blocks) {
    std::vector<double> T(static_cast<size_t>(N) * std::max(b.no, 1), 0.0);
    n3b::vmul(T.data(), w.orbitals(b.set, b.v0), b.nv, x + b.at, b.no, N);
    n3b::sym_outer(D, w.orbitals(b.set, b.o0), T.data(), b.no, N, b.nP);
    if (Ds && b.nS != 0.0) n3b::sym_outer(Ds, w.orbitals(b.set, b.o0), T.data(), b.no, N, b.nS);
  }
}

// Ap (master) = the change of the gradient blocks Cv^T (nP F + nS Fs) Co
// along the rotations p: the Fock change (G, Gs, the Fock terms of the
// trial density) and the turn of both orbital ranges of every block by the
// rotations of all blocks that share them.
void hessian_product(const QmN3bWork& w, double* Ap, const double* p, const double* G, const double* Gs) {
  const int N = w.s.N;
  const int64_t Nt = w.s.Nt;
  // The change of the orbitals of the range (set, first, count).
  auto turn = [&](int set, int first, int count) {
    std::vector<double> dC(static_cast<size_t>(N) * std::max(count, 1), 0.0), T;
    for (const QmN3bBlock& c : w.blocks) {
      if (c.set != set) continue;
      if (c.o0 == first) {  // o -> o + v x
        T.assign(static_cast<size_t>(N) * std::max(c.no, 1), 0.0);
        n3b::vmul(T.data(), w.orbitals(set, c.v0), c.nv, p + c.at, c.no, N);
        add(dC.data(), T.data(), int64_t{N} * count, 1.0);
      } else if (c.v0 == first) {  // v -> v - o x^T
        const double* Co = w.orbitals(set, c.o0);
        for (int a = 0; a < c.nv; ++a)
          for (int i = 0; i < c.no; ++i) add(dC.data() + int64_t{a} * N, Co + int64_t{i} * N, N, -p[c.at + int64_t{i} * c.nv + a]);
      }
    }
    return dC;
  };
  std::vector<double> A(Nt), dA(Nt), R;
  for (const QmN3bBlock& b : w.blocks) {
    const int64_t len = int64_t{b.no} * b.nv;
    for (int64_t q = 0; q < Nt; ++q) {
      A[q] = b.nP * w.F[q] + (b.nS != 0.0 ? b.nS * w.Fs[q] : 0.0);
      dA[q] = b.nP * G[q] + (b.nS != 0.0 ? b.nS * Gs[q] : 0.0);
    }
    const double *Co = w.orbitals(b.set, b.o0), *Cv = w.orbitals(b.set, b.v0);
    const std::vector<double> dCo = turn(b.set, b.o0, b.no), dCv = turn(b.set, b.v0, b.nv);
    R.assign(std::max<int64_t>(len, 1), 0.0);
    n3b::vao(Ap + b.at, Cv, b.nv, dA.data(), Co, b.no, N);
    n3b::vao(R.data(), dCv.data(), b.nv, A.data(), Co, b.no, N);
    add(Ap + b.at, R.data(), len, 1.0);
    n3b::vao(R.data(), Cv, b.nv, A.data(), dCo.data(), b.no, N);
    add(Ap + b.at, R.data(), len, 1.0);
  }
}

// Spreads the packed D (and Ds) of the master as the trial density.
void spread_trial(QmN3bWork& w, double* D, double* Ds) {
  const int n = w.n;
  const int32_t* o0 = w.s.off0.data();
  if (master) n3b::take_diag(D, w.Pd, o0, n);
  w.Pd.broadcast();
  mi_movANN(D, w.Pk->table, o0, o0, w.Pk->col_list, w.Pk->row_start, n, n, kStorePacked, 0, 1);
  if (w.open()) mi_movANN(Ds, w.Sk->table, o0, o0, w.Sk->col_list, w.Sk->row_start, n, n, kStorePacked, 0, 1);
}

}  // namespace

void qm_n3b_response(QmN3bWork& w) {
  const int n = w.n, N = w.s.N, N1 = w.s.N1;
  const int64_t Nt = w.s.Nt, N01 = int64_t{N} * N1, M = w.s.M;
  const int32_t *o0 = w.s.off0.data(), *o1 = w.s.off1.data(), *kc = w.s.k.cols.data(), *kr = w.s.k.rows.data();

  // Set-1 coupling of the converged density (still on Pd, Pk and Sk).
  std::vector<double> F1, F1s, tmp;
  if (master) F1.assign(N01 > 0 ? N01 : 1, 0.0), F1s.assign(N01 > 0 ? N01 : 1, 0.0), tmp.assign(F1.size(), 0.0);
  timer("J", '-');
  w.J1d.zero();
  qm_FJn(w.J1d.table.data(), w.Pd.table.data(), w.t.R1, o0, o1, kc, kr, 1, n);
  w.J1d.sum();
  timer("J", '+');
  timer("K", '-');
  auto exchange1 = [&](SparseBlockMatrix* K, SparseBlockMatrix* D, double* out) {
    std::fill_n(K->table[0], K->count, 0.0);
    if (w.exchange1) {
      qm_FKn(K->table, D->table, w.t.R1, o0, o1, K->col_list, D->col_list, kc, K->row_start, D->row_start, kr, 1, n);
      scale(K->table[0], K->count, -0.5);
    }
    if (N1 > 0) mi_movANN(out, K->table, o1, o0, K->col_list, K->row_start, n, n, kStoreTransposed, 1, 0);
  };
  exchange1(w.K1, w.Pk, master ? tmp.data() : nullptr);
  if (w.open()) exchange1(w.K1s, w.Sk, master ? F1s.data() : nullptr);
  timer("K", '+');
  if (master && N1 > 0) {
    mi_movA0n(F1.data(), w.J1d.table.data(), o1, o0, n, kStoreTransposed, 0);
    add(F1.data(), tmp.data(), N01, 1.0);
    add(F1.data(), w.H1.data(), N01, 1.0);
  }

  // dE = tr(X P) (closed) or the sum over both spins of tr(X_s P_s).
  double dE = 0.0;
  if (master) {
    w.X.assign(Nt, 0.0), w.Xs.assign(Nt, 0.0), w.Y.assign(N01 > 0 ? N01 : 1, 0.0), w.Ys.assign(w.Y.size(), 0.0);
  }
  if (!w.open()) {
    qm_n3_F2(master ? w.X.data() : nullptr, master ? w.Y.data() : nullptr, master ? F1.data() : nullptr,
             master ? w.P.data() : nullptr, master ? w.w.data() : nullptr, N, N1);
    if (master) dE = n3b::trace_pp(w.X.data(), w.P.data(), N);
  } else {
    for (int k = 0; k < 2; ++k) {
      const double sg = k == 0 ? 1.0 : -1.0;
      std::vector<double> F1k, Pk, Xk, Yk;
      if (master) {
        F1k = F1, Pk.assign(Nt, 0.0), Xk.assign(Nt, 0.0), Yk.assign(w.Y.size(), 0.0);
        add(F1k.data(), F1s.data(), static_cast<int64_t>(F1k.size()), sg);
        for (int64_t q = 0; q < Nt; ++q) Pk[q] = 0.5 * (w.P[q] + sg * w.S[q]);
      }
      qm_n3_F2(master ? Xk.data() : nullptr, master ? Yk.data() : nullptr, master ? F1k.data() : nullptr,
               master ? Pk.data() : nullptr, master ? w.w.data() : nullptr, N, N1);
      if (!master) continue;
      dE += n3b::trace_pp(Xk.data(), Pk.data(), N);
      add(w.X.data(), Xk.data(), Nt, 0.5);
      add(w.Xs.data(), Xk.data(), Nt, 0.5 * sg);
      add(w.Y.data(), Yk.data(), static_cast<int64_t>(w.Y.size()), 1.0);
      add(w.Ys.data(), Yk.data(), static_cast<int64_t>(w.Y.size()), sg);
    }
  }
  if (master) {
    w.E += dE;
    std::printf("      dE=%17.10lf\n", dE);
    std::printf("       E=%17.10lf\n", w.E);
    std::fflush(stdout);
  }

  // Fx = X + J(Y) + K(Y); open Fxs = Xs + Ks(Ys).
  if (master && N1 > 0) mi_movA0n(w.Y.data(), w.Yd.table.data(), o1, o0, n, kStoreTransposed, 1);
  w.Yd.broadcast();
  if (N1 > 0) {
    mi_movANN(master ? w.Y.data() : nullptr, w.Yk->table, o1, o0, w.Yk->col_list, w.Yk->row_start, n, n,
              kStoreTransposed, 1, 1);
    if (w.open())
      mi_movANN(master ? w.Ys.data() : nullptr, w.Zk->table, o1, o0, w.Zk->col_list, w.Zk->row_start, n, n,
                kStoreTransposed, 1, 1);
  }
  std::vector<double> Fx, Fxs;
  if (master) Fx = w.X, Fxs = w.Xs, tmp.assign(Nt, 0.0);
  timer("J", '-');
  w.Jd.zero();
  qm_FJn(w.Jd.table.data(), w.Yd.table.data(), w.t.R1, o0, o1, kc, kr, -1, n);
  w.Jd.sum();
  timer("J", '+');
  timer("K", '-');
  auto exchange_y = [&](SparseBlockMatrix* K, SparseBlockMatrix* D, double* out) {
    std::fill_n(K->table[0], K->count, 0.0);
    if (w.exchange1) {
      qm_FKn(K->table, D->table, w.t.R1, o0, o1, K->col_list, D->col_list, kc, K->row_start, D->row_start, kr, -1,
             n);
      scale(K->table[0], K->count, -0.5);
    }
    mi_movANN(out, K->table, o0, o0, K->col_list, K->row_start, n, n, kStorePacked, 0, 0);
  };
  exchange_y(w.K0, w.Yk, master ? tmp.data() : nullptr);
  if (master) {
    add(Fx.data(), tmp.data(), Nt, 1.0);
    std::fill(tmp.begin(), tmp.end(), 0.0);  // the J blocks alone
    mi_movA0n(tmp.data(), w.Jd.table.data(), o0, o0, n, kStorePacked, 0);
    add(Fx.data(), tmp.data(), Nt, 1.0);
  }
  if (w.open()) {
    exchange_y(w.Ks, w.Zk, master ? tmp.data() : nullptr);
    if (master) add(Fxs.data(), tmp.data(), Nt, 1.0);
  }
  timer("K", '+');

  // Conjugate gradients for A z = -b.
  std::vector<double> r, z, p, Ap, pp, App, D, Ds, G, Gs;
  if (master) {
    r.assign(M, 0.0), z.assign(M, 0.0), p.assign(M, 0.0), Ap.assign(M, 0.0), pp.assign(M, 0.0), App.assign(M, 0.0);
    D.assign(Nt, 0.0), Ds.assign(Nt, 0.0), G.assign(Nt, 0.0), Gs.assign(Nt, 0.0);
    qm_n3b_ovgradient(w, r.data(), Fx.data(), Fxs.data());
  }
  const double half = w.sets == 1 ? 0.5 : 1.0;  // restricted: half, as the SCF prints
  int32_t converged = 0;
  for (int j = 0; j <= w.Nit && !converged; ++j) {
    if (master) {
      const double gm = n3b::absmax(r.data(), M) * half;
      converged = gm <= w.eps ? 1 : 0;
      std::printf("it=%2d:  t=%12.10lf     g=%12.10lf", j, n3b::absmax(z.data(), M), gm);
      if (converged) std::printf(" +\n");
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged) break;
    double rho = 0.0, pm = 0.0;
    if (master) {
      qm_n3b_precondition(w, p.data(), r.data());
      if (j > 0) add(p.data(), pp.data(), M, -dot(p.data(), App.data(), M) / dot(pp.data(), App.data(), M));
      pm = n3b::absmax(p.data(), M);
      rho = dot(p.data(), r.data(), M);
      converged = rho <= w.eps * w.eps ? 1 : 0;
      if (converged) std::printf(" +\n");
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged) break;
    if (master) rotation_density(w, D.data(), w.open() ? Ds.data() : nullptr, p.data());
    spread_trial(w, master ? D.data() : nullptr, master ? Ds.data() : nullptr);
    qm_n3b_fock0(w, master ? G.data() : nullptr, master ? Gs.data() : nullptr);
    if (master) {
      hessian_product(w, Ap.data(), p.data(), G.data(), Gs.data());
      const double alpha = -rho / dot(p.data(), Ap.data(), M);
      add(z.data(), p.data(), M, alpha);
      add(r.data(), Ap.data(), M, alpha);
      pp = p, App = Ap;
      std::printf(" x=%12.10lf\n", std::fabs(alpha) * pm);
      std::fflush(stdout);
    }
  }
  if (!converged) stop_at_limit("QM_N3 (model kind 4) response", w.Nit, "iterations", "iterations", "scf");
  if (master) {
    w.Dz.assign(Nt, 0.0), w.Dzs.assign(Nt, 0.0);
    rotation_density(w, w.Dz.data(), w.open() ? w.Dzs.data() : nullptr, z.data());
  }
}

}  // namespace qv
