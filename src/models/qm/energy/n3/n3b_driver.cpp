// The second QM_N3 driver: entry, set-up and the first-order SCF. The SCF
// is the direct minimisation of the QM_N3 driver without the set-1 terms:
// densities from the orbitals, Coulomb-, exchange- and r^-6 Fock terms of
// shell set 0 on the stored tensors of this process's pairs, the
// occupied-virtual gradient, a step preconditioned by the block orbital
// energies with a level shift and corrected by BFGS pairs in product form,
// and rotations. Every decision is taken on the master and broadcast.
//
// Tests: tests/models/qm/energy/n3b_driver_mpi_test.cpp (gradient and dipole
// of the corrected energy against central differences on 1, 2 and 3
// processes, every form); tests/decks/model_energies/qm_n3_kind4_*.in (the
// theory word through the binary, the SCF limit, the refused iterations).
#include "models/qm/energy/n3/n3b_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n3/n3_core.hpp"
#include "models/qm/energy/n3/n3_kernels.hpp"
#include "models/qm/energy/n3/n3_start.hpp"
#include "models/qm/energy/n3/n3b_work.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace n3b {

// Off-diagonal elements are stored once but occur twice in the full trace, so they count double:
// for N = 2 the sum is A00 B00 + 2 A10 B10 + A11 B11.
double trace_pp(const double* A, const double* B, int N) {
  double t = 0.0;
  for (int i = 0; i < N; ++i) {
    const int64_t r = int64_t{i} * (i + 1) / 2;
    for (int j = 0; j < i; ++j) t += 2.0 * A[r + j] * B[r + j];
    t += A[r + i] * B[r + i];
  }
  return t;
}

// Forms R(i, a) = Co_i^T A Cv_a in two steps: T = A Co from the packed triangle, then dot products
// with the virtual orbitals. A is thus contracted once per occupied orbital and not once per pair.
void vao(double* R, const double* Cv, int nv, const double* A, const double* Co, int no, int N) {
  std::vector<double> T(static_cast<size_t>(N) * std::max(no, 1), 0.0);
  for (int i = 0; i < no; ++i)
    for (int mu = 0; mu < N; ++mu) {
      double x = 0.0;
      for (int nu = 0; nu < N; ++nu) x += A[packed_index(mu, nu)] * Co[int64_t{i} * N + nu];
      T[int64_t{i} * N + mu] = x;
    }
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) R[int64_t{i} * nv + a] = dot(Cv + int64_t{a} * N, T.data() + int64_t{i} * N, N);
}

// Adds x (U V^T + V U^T) to the packed lower triangle. With U = V this is 2x U U^T, which is why
// the densities pass x = 0.5 for one electron per orbital and x = 1.0 for two.
void sym_outer(double* A, const double* U, const double* V, int k, int N, double x) {
  for (int mu = 0; mu < N; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      double t = 0.0;
      for (int q = 0; q < k; ++q) {
        const int64_t o = int64_t{q} * N;
        t += U[o + mu] * V[o + nu] + V[o + mu] * U[o + nu];
      }
      A[packed_index(mu, nu)] += x * t;
    }
}

// Each run T_i is the sum over a of B(i, a) Cv_a, with B in the same i nv + a order that vao
// writes.
void vmul(double* T, const double* Cv, int nv, const double* B, int no, int N) {
  for (int i = 0; i < no; ++i)
    for (int mu = 0; mu < N; ++mu) {
      double t = 0.0;
      for (int a = 0; a < nv; ++a) t += Cv[int64_t{a} * N + mu] * B[int64_t{i} * nv + a];
      T[int64_t{i} * N + mu] = t;
    }
}

double absmax(const double* v, int64_t n) {
  double m = 0.0;
  for (int64_t k = 0; k < n; ++k) m = std::max(m, std::fabs(v[k]));
  return m;
}

void take_diag(const double* A, QmN3Diag& D, const int32_t* off, int n) {
  // The last argument gives the direction: 1 takes the blocks out of the packed matrix, 0 (in
  // qm_n3b_fock0) goes the other way. The shared signature is what calls for the const_cast.
  mi_movA0n(const_cast<double*>(A), D.table.data(), off, off, n, kStorePacked, 1);
}

}  // namespace n3b

namespace {

using n3b::trace_pp;

void setup(QmN3bWork& w, double* C, double* e, const double* xyz, const int32_t* Z, const char* qd,
           const qm_rec::QmControl& ctrl, int n, int charge, int mult, int given) {
  QmN3Setup& s = w.s;
  qm_n3_setup(&s, xyz, Z, qd, n, charge, mult, w.restricted);
  qm_n3_mixing(ctrl, s.N, s.Na, s.Nb, w.restricted, given);
  const int N = s.N, N1 = s.N1;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  // The set-up makes open 1 for every unrestricted run, even with Na = Nb, so there are two sets
  // exactly when the run is not restricted.
  w.sets = s.open && !w.restricted ? 2 : 1;
  w.rohf = s.open && w.restricted ? 1 : 0;
  const int Na = s.Na, Nb = s.Nb, Ns = s.Na - s.Nb;
  // Each entry reads: orbital set, first occupied orbital and count, first virtual orbital and
  // count, weights nP and nS of F and Fs, offset. The restricted open shell has three kinds of
  // rotation: doubly to singly occupied (F - Fs), doubly occupied to virtual (2 F), and singly
  // occupied to virtual (F + Fs).
  if (w.sets == 2)
    w.blocks = {{0, 0, Na, Na, N - Na, 1.0, 1.0, 0}, {1, 0, Nb, Nb, N - Nb, 1.0, -1.0, 0}};
  else if (w.rohf)
    w.blocks = {{0, 0, Nb, Nb, Ns, 1.0, -1.0, 0}, {0, 0, Nb, Na, N - Na, 2.0, 0.0, 0},
                {0, Nb, Ns, Na, N - Na, 1.0, 1.0, 0}};
  else
    w.blocks = {{0, 0, Nb, Nb, N - Nb, 2.0, 0.0, 0}};
  int64_t at = 0;
  // The blocks lie end to end in one vector of length M. For a restricted open shell with Nb = 3,
  // Na = 4 and N = 6 they have 3, 6 and 2 elements at offsets 0, 3 and 9, and M = (2 + 1) 3 + 2 =
  // 11.
  for (QmN3bBlock& b : w.blocks) b.at = at, at += int64_t{b.no} * b.nv;

  timer("R", '0');
  timer("R", '-');
  qm_n3_tensors(&w.t, xyz, Z, qd, s);
  timer("R", '+');
  timer("R", 'r');
  w.Hs = qm_n2_matrix(s.h, o0, n);
  w.H2s = qm_n2_matrix(s.r, o0, n, s.off2.data());
  w.H1s = qm_n2_matrix(s.r, o0, n, o1);
  w.Pk = qm_n2_matrix(s.k, o0, n);
  w.K0 = qm_n2_matrix(s.k, o0, n);
  w.Yk = qm_n3_pairs(s.k, o0, o1, n);
  w.K1 = qm_n3_pairs(s.k, o0, o1, n);
  if (w.open()) {
    w.Sk = qm_n2_matrix(s.k, o0, n);
    w.Ks = qm_n2_matrix(s.k, o0, n);
    w.Zk = qm_n3_pairs(s.k, o0, o1, n);
    w.K1s = qm_n3_pairs(s.k, o0, o1, n);
  }
  w.Pd.layout(o0, o0, n);
  w.Jd.layout(o0, o0, n);
  w.Yd.layout(o1, o0, n);
  w.J1d.layout(o1, o0, n);

  const int64_t Nt = s.Nt, N01 = int64_t{N} * N1;
  w.p0.assign(N > 0 ? N : 1, 0.0);
  w.d6.assign(N > 0 ? N : 1, 0.0);
  if (master) {
    w.H.assign(Nt, 0.0), w.H1.assign(N01, 0.0), w.w.assign(N + N1, 0.0);
    w.P.assign(Nt, 0.0), w.S.assign(Nt, 0.0), w.dP.assign(Nt, 0.0), w.F.assign(Nt, 0.0), w.Fs.assign(Nt, 0.0);
  }
  timer("H", '0');
  timer("H", '-');
  // The core matrix is built from the r^-6 blocks in w.t.R6, so the tensors have to be filled
  // before this call.
  qm_n3_core(master ? w.H.data() : nullptr, master ? w.H1.data() : nullptr, w.p0.data(), w.d6.data(),
             master ? w.w.data() : nullptr, &w.E0, w.t.R6->table, xyz, Z, qd, s);
  if (master) qm_n3_field(w.H.data(), w.H1.data(), &w.E0, w.p0.data(), w.field, xyz, Z, qd, s);
  timer("H", '+');
  timer("H", 'r');
  // The set-2 blocks again: the gradient's set-2 density is formed from them.
  qm_Hn(w.H2s->table, xyz, Z, qd, w.H2s->col_list, w.H2s->row_start, -1, n);

  // Starting orbitals from the complete core matrix (field included).
  std::vector<double> A;
  // The start destroys the matrix it diagonalises, while H is needed again in every pass for the
  // energy and for F.
  if (master) A = w.H;
  qm_n3_start(C, e, master ? A.data() : nullptr, ctrl, N, s.Na, s.Nb, w.restricted, given);
}

void densities(QmN3bWork& w) {
  if (!master) return;
  const int N = w.s.N, Na = w.s.Na, Nb = w.s.Nb;
  const int64_t nn = int64_t{N} * N;
  std::fill(w.P.begin(), w.P.end(), 0.0);
  std::fill(w.S.begin(), w.S.end(), 0.0);
  if (w.sets == 1) {
    // P = 2 Cd Cd^T + Cs Cs^T, S = Cs Cs^T.
    n3b::sym_outer(w.P.data(), w.C.data(), w.C.data(), Nb, N, 1.0);
    const double* Cs = w.C.data() + int64_t{Nb} * N;
    n3b::sym_outer(w.P.data(), Cs, Cs, Na - Nb, N, 0.5);
    n3b::sym_outer(w.S.data(), Cs, Cs, Na - Nb, N, 0.5);
    return;
  }
  std::vector<double> Pb(w.P.size(), 0.0);
  n3b::sym_outer(w.P.data(), w.C.data(), w.C.data(), Na, N, 0.5);
  n3b::sym_outer(Pb.data(), w.C.data() + nn, w.C.data() + nn, Nb, N, 0.5);
  // P holds the alpha density at this point. S = Pa - Pb has to be taken first, before P is
  // overwritten with the total Pa + Pb.
  for (size_t k = 0; k < Pb.size(); ++k) w.S[k] = w.P[k] - Pb[k], w.P[k] += Pb[k];
}

// dP = P - diag(p0) on the master, its diagonal blocks on every process, dP
// on Pk and (open) S on Sk.
void spread(QmN3bWork& w) {
  const int n = w.n, N = w.s.N;
  const int32_t* o0 = w.s.off0.data();
  if (master) {
    w.dP = w.P;
    // i (i + 3) / 2 is the packed place of the diagonal: i = 2 gives 5, the same as 2 * 3 / 2 + 2.
    for (int i = 0; i < N; ++i) w.dP[int64_t{i} * (i + 3) / 2] -= w.p0[i];
    n3b::take_diag(w.dP.data(), w.Pd, o0, n);
  }
  w.Pd.broadcast();
  mi_movANN(master ? w.dP.data() : nullptr, w.Pk->table, o0, o0, w.Pk->col_list, w.Pk->row_start, n, n,
            kStorePacked, 0, 1);
  if (w.open())
    mi_movANN(master ? w.S.data() : nullptr, w.Sk->table, o0, o0, w.Sk->col_list, w.Sk->row_start, n, n,
              kStorePacked, 0, 1);
}

}  // namespace

// Fock terms of set 0 of the trial densities on Pd, Pk (and Sk): G = J + K
// (packed, master) and Gs = Ks (open). Collective.
void qm_n3b_fock0(QmN3bWork& w, double* G, double* Gs) {
  const int n = w.n;
  const int32_t *o0 = w.s.off0.data(), *o1 = w.s.off1.data(), *kc = w.s.k.cols.data(), *kr = w.s.k.rows.data();
  const int64_t Nt = w.s.Nt;
  timer("J", '-');
  // The Coulomb and r^-6 terms of this process's pairs both go into Jd, so it is cleared once per
  // build, and the partial sums of all processes are then added up on the master.
  w.Jd.zero();
  qm_FJn(w.Jd.table.data(), w.Pd.table.data(), w.t.R0, o0, o1, kc, kr, 0, n);
  qm_F6Jn(w.Jd.table.data(), w.Pd.table.data(), w.t.R6->table, o0, kc, kr, n);
  w.Jd.sum();
  timer("J", '+');
  timer("K", '-');
  // All processes have to make this call, also those passing a null out, since the closing move
  // gathers their blocks into the master's packed matrix. The factor -0.5 is applied once, after
  // both exchange terms are in K.
  auto exchange = [&](SparseBlockMatrix* K, SparseBlockMatrix* D, double* out) {
    std::fill_n(K->table[0], K->count, 0.0);
    qm_FKn(K->table, D->table, w.t.R0, o0, o1, K->col_list, D->col_list, kc, K->row_start, D->row_start, kr, 0, n);
    qm_F6Kn(K->table, D->table, w.t.R6->table, o0, K->col_list, kc, K->row_start, kr, n);
    scale(K->table[0], K->count, -0.5);
    mi_movANN(out, K->table, o0, o0, K->col_list, K->row_start, n, n, kStorePacked, 0, 0);
  };
  exchange(w.K0, w.Pk, G);
  if (master) {
    std::vector<double> J(Nt > 0 ? Nt : 1, 0.0);
    // J is unpacked into a buffer of its own and then added, so that the exchange part already in
    // G is kept.
    mi_movA0n(J.data(), w.Jd.table.data(), o0, o0, n, kStorePacked, 0);
    add(G, J.data(), Nt, 1.0);
  }
  // The spin density takes no Coulomb term, so Gs is exchange alone.
  if (w.open()) exchange(w.Ks, w.Sk, Gs);
  timer("K", '+');
}

namespace {

// One pass's Fock matrices and energy (master: F, Fs, E).
void fock(QmN3bWork& w) {
  const int N = w.s.N;
  const int64_t Nt = w.s.Nt;
  const double E1 = master ? trace_pp(w.H.data(), w.P.data(), N) : 0.0;
  // This puts the new densities on Pd, Pk and Sk, from which qm_n3b_fock0 reads; without it the
  // Fock terms would belong to the previous pass.
  spread(w);
  std::vector<double> G, Gs;
  if (master) G.assign(Nt, 0.0), Gs.assign(Nt, 0.0);
  qm_n3b_fock0(w, master ? G.data() : nullptr, master ? Gs.data() : nullptr);
  if (!master) return;
  // E = E1 + E0 + (1/2) tr(G dP) + (1/2) tr(Gs S).
  double E2 = 0.5 * trace_pp(G.data(), w.dP.data(), N);
  if (w.open()) E2 += 0.5 * trace_pp(Gs.data(), w.S.data(), N);
  for (int64_t k = 0; k < Nt; ++k) w.F[k] = G[k] + w.H[k];
  if (w.open()) w.Fs = Gs;
  w.E = E1 + w.E0 + E2;
}

// Block orbital energies and the level shift: the orbitals of each range
// (restricted: d, s, v with F; unrestricted: occupied and virtual of each
// spin with F + Fs and F - Fs) turned to diagonalise it. Collective.
void block_energies(QmN3bWork& w) {
  const int N = w.s.N, Na = w.s.Na, Nb = w.s.Nb;
  const int64_t nn = int64_t{N} * N;
  // The turns stay inside a range of equally occupied orbitals and so leave P, S and the energy as
  // they are. Every process has to make the same sequence of calls, with null pointers off the
  // master.
  auto range = [&](const std::vector<double>& A, int set, int first, int count) {
    qm_n3_eo(master ? A.data() : nullptr, master ? w.C.data() + set * nn + int64_t{first} * N : nullptr,
             master ? w.e.data() + set * N + first : nullptr, N, count);
  };
  // The start value stands when there is no occupied-virtual pair at all; the shift is then 0.
  double gap = 1024.0;
  if (w.sets == 1) {
    range(w.F, 0, 0, Nb);
    range(w.F, 0, Nb, Na - Nb);
    range(w.F, 0, Na, N - Na);
    if (master) {
      const double* e = w.e.data();
      gap = devomin(e, e + Na, Nb, N - Na, gap);
      gap = devomin(e + Nb, e + Na, Na - Nb, N - Na, gap);
      gap = devomin(e, e + Nb, Nb, Na - Nb, gap);
    }
  } else {
    for (int k = 0; k < 2; ++k) {
      std::vector<double> A;
      if (master) {
        A = w.F;
        add(A.data(), w.Fs.data(), static_cast<int64_t>(A.size()), k == 0 ? 1.0 : -1.0);
      }
      const int no = k == 0 ? Na : Nb;
      range(A, k, 0, no);
      range(A, k, no, N - no);
      if (master) gap = devomin(w.e.data() + k * N, w.e.data() + k * N + no, no, N - no, gap);
    }
  }
  // The shift lifts the smallest gap to at least 0.25: a gap of 0.1 gives 0.15, a gap of -0.05
  // gives 0.30, and a gap of 0.5 needs none.
  if (master) w.sigma = std::max(0.0, 0.25 - gap);
}

}  // namespace

void qm_n3b_ovgradient(const QmN3bWork& w, double* g, const double* F, const double* Fs) {
  const int N = w.s.N;
  const int64_t Nt = w.s.Nt;
  std::vector<double> A(Nt);
  for (const QmN3bBlock& b : w.blocks) {
    // Fs is read only for blocks with a nonzero nS, so a closed shell does not depend on it.
    for (int64_t q = 0; q < Nt; ++q) A[q] = b.nP * F[q] + (b.nS != 0.0 ? b.nS * Fs[q] : 0.0);
    n3b::vao(g + b.at, w.orbitals(b.set, b.v0), b.nv, A.data(), w.orbitals(b.set, b.o0), b.no, N);
  }
}

void qm_n3b_precondition(const QmN3bWork& w, double* q, const double* g) {
  const int N = w.s.N;
  for (const QmN3bBlock& b : w.blocks) {
    const double* e = w.e.data() + b.set * N;
    divvo(q + b.at, g + b.at, e + b.o0, e + b.v0, b.no, b.nv, w.sigma);
    // The weight nP in the gradient is divided out again: for a closed shell g = 2 F(a, i), and q
    // becomes F(a, i) over the shifted energy difference.
    scale(q + b.at, int64_t{b.no} * b.nv, 1.0 / b.nP);
  }
}

void qm_n3b_scf(QmN3bWork& w) {
  const int N = w.s.N, Nit = w.Nit;
  const int64_t M = w.s.M, nn = int64_t{N} * N;
  std::vector<double> g, q, gp, qp, sp, U, V;
  if (master) {
    g.assign(M, 0.0), q.assign(M, 0.0), gp.assign(M, 0.0), qp.assign(M, 0.0), sp.assign(M, 0.0);
    // The master keeps room for Nit pairs of vectors, 2 M Nit doubles, so a large iteration limit
    // costs memory even if the SCF converges early.
    U.assign(M * Nit, 0.0), V.assign(M * Nit, 0.0);
  }
  int pairs = 0;
  int32_t converged = 0;
  // Nit counts steps, not evaluations: the pass j = Nit only evaluates energy, gradient and
  // orbital energies at the orbitals of the last step. A converged pass is likewise followed by
  // one more, since its step is still made.
  for (int j = 0; j <= Nit; ++j) {
    const bool last = converged != 0 || j >= Nit;
    densities(w);
    fock(w);
    // Diagonalising changes which orbitals the indices (i, a) stand for. It is therefore done
    // before the first gradient and after the last step only, so that all stored pairs refer to
    // one numbering; sigma and the denominators stay fixed in between.
    if (j == 0 || last) block_energies(w);
    if (master) {
      qm_n3b_ovgradient(w, g.data(), w.F.data(), w.Fs.data());
      const double gm = n3b::absmax(g.data(), M) * (w.sets == 1 ? 0.5 : 1.0);  // restricted: half
      std::printf("it=%2d: E=%17.10lf g=%12.10lf", j, w.E, gm);
      if (last) {
        std::printf("\n");
        std::fflush(stdout);
      } else {
        qm_n3b_precondition(w, q.data(), g.data());
        auto apply = [&](const double* u, const double* v) {
          // Adds (u u^T + u v^T + v u^T) g to q. Both products are taken with g, not with the
          // growing q, so the pairs simply add up.
          const double ug = dot(u, g.data(), M), vg = dot(v, g.data(), M);
          add(q.data(), u, M, ug + vg);
          add(q.data(), v, M, ug);
        };
        for (int k = 0; k < pairs; ++k) apply(&U[k * M], &V[k * M]);
        if (j > 0) {
          // With y the change of the gradient and B the inverse Hessian held so far, gp becomes -y
          // and qp becomes -B y. This needs q with all earlier pairs applied but not yet the new
          // one.
          for (int64_t k = 0; k < M; ++k) gp[k] -= g[k], qp[k] -= q[k];
          const double a = dot(gp.data(), qp.data(), M), b = dot(gp.data(), sp.data(), M);
          // Here a = y.B y and b = -s.y, hence r = 1 / s.y and c = r (1 + r a), the BFGS factor of
          // s s^T. For s.y = 0.5 and a = 0.25, r = 2 and c = 3.
          const double r = -1.0 / b, c = r * (1.0 + r * a);
          // The split into u = sqrt(c) s and v = -(r / sqrt(c)) B y needs a positive c. Otherwise
          // the pair is dropped and q keeps the earlier corrections. The second test keeps the
          // writes inside U and V.
          if (c > 0.0 && pairs < Nit) {
            scale(sp.data(), M, std::sqrt(c));
            scale(qp.data(), M, r / std::sqrt(c));
            std::copy(sp.begin(), sp.end(), U.begin() + pairs * M);
            std::copy(qp.begin(), qp.end(), V.begin() + pairs * M);
            apply(&U[pairs * M], &V[pairs * M]);
            ++pairs;
          }
        }
        // Saved after the new pair has been applied, so that the next difference qp - q is taken
        // with one and the same inverse Hessian.
        gp = g, qp = q;
        double xm = n3b::absmax(q.data(), M);
        // The whole step is scaled, which keeps its direction: a largest element of 1.0 gives f =
        // 0.25. sp holds the step really taken, as the next BFGS pair requires.
        const double f = xm > 0.25 ? 0.25 / xm : 1.0;
        for (int64_t k = 0; k < M; ++k) sp[k] = -f * q[k];
        xm = std::min(xm, 0.25);
        converged = gm <= w.eps && xm <= w.eps ? 1 : 0;
        std::printf(" x=%12.10lf\n", xm);
        if (converged) std::printf("converged!\n");
        std::fflush(stdout);
      }
    }
    // last follows from j and the broadcast flag, so all processes leave in the same pass and none
    // waits in the broadcast below.
    if (last) break;
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    // The blocks are rotated one after the other. In the restricted open shell they share
    // orbitals, so a later rotation acts on orbitals the earlier ones have already changed.
    for (const QmN3bBlock& b : w.blocks) {
      double* Co = master ? w.C.data() + b.set * nn + int64_t{b.o0} * N : nullptr;
      double* Cv = master ? w.C.data() + b.set * nn + int64_t{b.v0} * N : nullptr;
      rotate(Cv, Co, master ? sp.data() + b.at : nullptr, N, b.nv, b.no);
    }
  }
  if (converged == 0) stop_at_limit("QM_N3 (model kind 4) SCF", Nit, "iterations", "iterations", "scf");
  if (!master) return;
  const double* e = w.e.data();
  const int Na = w.s.Na, Nb = w.s.Nb;
  if (w.sets == 2) {
    std::printf(" ea: %8.5lf %8.5lf\n", e[std::max(Na - 1, 0)], e[std::min(Na, N - 1)]);
    std::printf(" eb: %8.5lf %8.5lf\n", e[N + std::max(Nb - 1, 0)], e[N + std::min(Nb, N - 1)]);
  } else if (w.rohf) {
    // Ranges can be empty here: Nb = 0 has no doubly occupied orbital and Na = N no virtual one.
    // At least one singly occupied orbital exists in this branch, so e[Nb] is valid.
    if (Nb >= 1) std::printf(" eo: %8.5lf\n", e[Nb - 1]);
    std::printf(" es: %8.5lf\n", e[Nb]);
    if (Na - Nb > 1) std::printf(" es: %8.5lf\n", e[Na - 1]);
    if (N - Na >= 1) std::printf(" ev: %8.5lf\n", e[Na]);
  } else {
    std::printf(" e: %8.5lf %8.5lf\n", e[std::max(Nb - 1, 0)], e[std::min(Nb, N - 1)]);
  }
  std::fflush(stdout);
}

void qm_n3_energy2(double* energy, double* gradient, double* dipole, double* C, double* e, const double* xyz,
                   const double* field, const int32_t* Z, const char* qmdata, const qm_rec::QmControl& ctrl, int n,
                   int charge, int mult, int restricted, int given) {
  QmN3bWork w;
  w.xyz = xyz, w.field = field, w.Z = Z, w.qd = qmdata, w.n = n, w.restricted = restricted;
  w.eps = ctrl.convergence[0];
  w.Nit = ctrl.iterations[0];
  w.exchange1 = qmp::geti(qmdata, qmp::kKOption2) != 0 ? 1 : 0;
  if (w.Nit < 1)
    stop_together(" QM_N3 (model kind 4): $scf iterations = %d; the corrected energy needs converged orbitals\n",
                  w.Nit);
  // Marks the arena before the set-up allocates; freeing the mark at the end releases the tensors
  // and block matrices together.
  void* mark = arena_alloc<char>(1);
  setup(w, C, e, xyz, Z, qmdata, ctrl, n, charge, mult, given);
  const int64_t nn = int64_t{w.s.N} * w.s.N;
  if (master) {
    // C is read only after the set-up, which has written the starting orbitals into it or
    // orthonormalised the given ones in place. It holds one N x N set if restricted, else two.
    w.C.assign(C, C + w.sets * nn);
    // With given orbitals the start leaves e untouched; the first pass replaces these values
    // before the preconditioner reads them.
    w.e.assign(e, e + w.sets * w.s.N);
  }
  // The order is fixed: the response and the gradient work on the orbitals and Fock matrices that
  // the SCF leaves in w.
  qm_n3b_scf(w);
  qm_n3b_response(w);
  qm_n3b_gradient(w, gradient, dipole);
  if (master) {
    *energy = w.E;
    std::copy(w.C.begin(), w.C.end(), C);
    std::copy(w.e.begin(), w.e.end(), e);
  }
  arena_free(mark);
}

}  // namespace qv
