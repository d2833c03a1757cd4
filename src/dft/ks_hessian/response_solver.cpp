// Subspace solution of A X_k = -Y_k, A v = (e_a - e_i) v + C_v^T F1[C_v v] C_o.
// A batch builds an orthonormal subspace from the preconditioned right-hand
// sides, projects A onto it, solves the small problem by its eigenvectors
// (eigenvalues below 1e-10 left out) and extends the subspace with the
// preconditioned residuals of the responses not yet below the threshold.
// The three field components always form the last batch of their own.
// Tests: tests/dft/ks_hessian (polarisability against finite fields).
#include "dft/ks_hessian/response_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/ks_hessian/records.hpp"
#include "dft/ks_hessian/response_matrices.hpp"
#include "runtime/record_store.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv::ksh {

namespace {

constexpr double kDropped = 1e-12;  // squared norm of a dependent direction
constexpr double kSmall = 1e-10;    // projected eigenvalues left out

// v(a, i) /= (e_a - e_i), per spin block.
void precondition(const HessianState& st, double* v) {
  for (int s = 0; s < st.sets; ++s) {
    const int no = st.no[s], nv = st.nv[s];
    const double* e = st.e[s].data();
    double* b = v + st.voff[s];
    for (int i = 0; i < no; ++i)
      for (int a = 0; a < nv; ++a) b[int64_t{i} * nv + a] /= e[no + a] - e[i];
  }
}

// AV (q vectors) = A V (q vectors). Collective; V on the master.
void apply(const HessianState& st, const double* V, double* AV, int q) {
  const int n = st.n;
  std::vector<double> C1(q * st.cslot, 0.0), F1C(q * st.cslot, 0.0);
  if (master)
    for (int j = 0; j < q; ++j)
      for (int s = 0; s < st.sets; ++s) {
        const int no = st.no[s], nv = st.nv[s];
        const double* v = V + j * st.len + st.voff[s];
        double* c1 = C1.data() + j * st.cslot + (s == 0 ? 0 : int64_t{n} * st.no[0]);
        const double* Cv = st.Cv(s);
        for (int i = 0; i < no; ++i)
          for (int a = 0; a < nv; ++a) add(c1 + int64_t{i} * n, Cv + int64_t{a} * n, n, v[int64_t{i} * nv + a]);
      }
  DFFC1a2(st, C1.data(), F1C.data(), q, st.cut[1], st.vcut[0]);
  if (!master) return;
  for (int j = 0; j < q; ++j)
    for (int s = 0; s < st.sets; ++s) {
      const int no = st.no[s], nv = st.nv[s];
      const double* e = st.e[s].data();
      const double* v = V + j * st.len + st.voff[s];
      double* av = AV + j * st.len + st.voff[s];
      const double* fc = F1C.data() + j * st.cslot + (s == 0 ? 0 : int64_t{n} * st.no[0]);
      transposed_times(st.Cv(s), fc, av, n, nv, no);
      for (int i = 0; i < no; ++i)
        for (int a = 0; a < nv; ++a) av[int64_t{i} * nv + a] += (e[no + a] - e[i]) * v[int64_t{i} * nv + a];
    }
}

// One batch: responses k0 .. k0 + nk - 1.
void solve_batch(HessianState& st, int k0, int nk) {
  const int64_t len = st.len;
  const int mmax = nk * st.subspace;
  if (master) std::printf(" Solving for responses %3d - %3d\n", k0 + 1, k0 + nk);
  std::vector<double> V, AV, cand, coef(int64_t{nk} * std::max(mmax, 1), 0.0);
  std::vector<double> G, B(int64_t{nk} * std::max(mmax, 1), 0.0), U, g;
  int nsub = 0;
  int32_t q = 0;
  if (master) {
    V.reserve(mmax * len);
    cand.assign(nk * len, 0.0);
    for (int k = 0; k < nk; ++k) {
      copy(cand.data() + k * len, st.Y.data() + (k0 + k) * len, len);
      precondition(st, cand.data() + k * len);
    }
    q = nk;
  }
  mpi_message(&q, 1, kMsgInt32, 0, 'b');
  if (2 * nk >= mmax) q = 0;  // an iteration limit of 2 or less: no iteration, zero solutions
  for (int iter = 0; q > 0; ++iter) {
    // Orthonormalise the candidates against the subspace and one another.
    int32_t kept = 0;
    if (master) {
      for (int c = 0; c < q; ++c) {
        double* x = cand.data() + c * len;
        const double nrm = std::sqrt(dot(x, x, len));
        if (nrm > 0.0) scale(x, len, 1.0 / nrm);
        for (int j = 0; j < nsub; ++j) add(x, V.data() + j * len, len, -dot(V.data() + j * len, x, len));
      }
      for (int c = 0; c < q; ++c) {
        double* x = cand.data() + c * len;
        const double n2 = dot(x, x, len);
        if (n2 < kDropped) continue;
        scale(x, len, 1.0 / std::sqrt(n2));
        V.insert(V.end(), x, x + len);
        for (int d = c + 1; d < q; ++d) add(cand.data() + d * len, x, len, -dot(x, cand.data() + d * len, len));
        ++kept;
      }
    }
    mpi_message(&kept, 1, kMsgInt32, 0, 'b');
    if (kept == 0) break;
    // Images of the new directions.
    std::vector<double> img(kept * len + 1, 0.0);
    apply(st, master ? V.data() + nsub * len : nullptr, img.data(), kept);
    int32_t more = 0;
    if (master) {
      AV.insert(AV.end(), img.begin(), img.begin() + kept * len);
      const int n0 = nsub;
      nsub += kept;
      G.resize(packed_size(nsub), 0.0);
      for (int j = n0; j < nsub; ++j) {
        for (int k = 0; k < nk; ++k) B[int64_t{k} * mmax + j] = dot(V.data() + j * len, st.Y.data() + (k0 + k) * len, len);
        for (int i = 0; i <= j; ++i) G[packed_size(j) + i] = dot(V.data() + i * len, AV.data() + j * len, len);
      }
      // Small solve through the eigenvectors of the projected matrix.
      std::vector<double> A(G);
      U.assign(int64_t{nsub} * nsub, 0.0);
      g.assign(nsub, 0.0);
      jacdiag(A.data(), U.data(), g.data(), nsub, 0);
      for (int k = 0; k < nk; ++k) {
        double* ck = coef.data() + int64_t{k} * mmax;
        clear(ck, nsub, 0.0);
        for (int s = 0; s < nsub; ++s) {
          if (g[s] < kSmall) continue;
          const double* u = U.data() + int64_t{s} * nsub;
          add(ck, u, nsub, -dot(u, B.data() + int64_t{k} * mmax, nsub) / g[s]);
        }
      }
      // Residuals R_k = Y_k + sum_j c_k(j) A v_j.
      cand.assign(nk * len, 0.0);
      double rmax = 0.0;
      std::vector<double> R(len);
      for (int k = 0; k < nk; ++k) {
        copy(R.data(), st.Y.data() + (k0 + k) * len, len);
        const double* ck = coef.data() + int64_t{k} * mmax;
        for (int j = 0; j < nsub; ++j) add(R.data(), AV.data() + j * len, len, ck[j]);
        const double rk = std::sqrt(dot(R.data(), R.data(), len));
        rmax = std::max(rmax, rk);
        if (rk < st.conv) continue;
        precondition(st, R.data());
        copy(cand.data() + more * len, R.data(), len);
        ++more;
      }
      std::printf(" iter = %2d  N = %3d  rmax = %10.8lf\n", iter, nsub, rmax);
      if (more == 0) {
        std::printf(" converged!\n");
      } else if (nsub + more + nk >= mmax) {
        std::printf(" no convergence...\n");
        stop_at_limit("Hessian response", nsub, "vectors", "iterations", "scf");
      }
      std::fflush(stdout);
    }
    mpi_message(&more, 1, kMsgInt32, 0, 'b');
    q = more;
  }
  if (!master) return;
  for (int k = 0; k < nk; ++k) {
    double* x = st.X.data() + (k0 + k) * len;
    clear(x, len, 0.0);
    const double* ck = coef.data() + int64_t{k} * mmax;
    for (int j = 0; j < nsub; ++j) add(x, V.data() + j * len, len, ck[j]);
  }
}

}  // namespace

void DFX1SCF(HessianState& st) {
  timer("Coulomb-type Integrals", '0');
  timer("Matrix Multiply", '0');
  if (master) st.X.assign(st.P * st.len, 0.0);
  const int nb = std::max(1, st.batch());
  for (int k0 = 0; k0 < st.P;) {
    int nk = std::min(nb, st.P - k0);
    if (nk > 3 && k0 + nk == st.P) nk -= 3;
    solve_batch(st, k0, nk);
    k0 += nk;
  }
  if (master) disk_write(kX, 0, st.X.data(), 8 * st.P * st.len);
  timer("Coulomb-type Integrals", 'r');
  timer("Matrix Multiply", 'r');
}

}  // namespace qv::ksh
