// r_E_CISDI: start vectors are the one-hole configurations of the n highest
// occupied orbitals, highest first. Each pass multiplies only the vectors
// added by the last one, adds their rows of the subspace matrix, and for
// every unconverged root adds its residual over the diagonal (-eo_i and
// ev_a - eo_i - eo_j), Gram-Schmidt against the basis, when more than 1e-12
// of its norm squared is left (relative: a small correction near
// convergence is not a dependent one). The loop ends when nothing is added or another full
// block would not fit. Decisions are the master's, broadcast as flags, so
// every process keeps the same basis. The subspace arrays live in memory on
// the master (M (M + 1) / 2 + M^2 doubles).
//
// Tests: tests/correlation/sd/ionised_states_test.cpp (roots against a
// spin-orbital determinant Hamiltonian, 1-3 processes).
#include "correlation/sd/methods/ionised_states.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/ionised_vector_ops.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/ionised_residuals.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace sd_rec;

struct Ionised {
  const char* X1;
  const char* X2;
  int No, Nv;
};

// Y[kY] = e Y[kY] + sum_k w_k X[kX + k] on both parts.
void ion_add(const char* Y1, const char* Y2, const char* X1, const char* X2, const double* w, int kY, int kX, int K,
             double e, int No, int Nv) {
  rsd_add_vo(Y1, X1, w, kY, kX, K, e, 1, No);
  usd_add_vvoo(Y2, X2, w, kY, kX, K, e, No, No, 1, Nv);
}

// out[k] += <X[kx + k] | Y[ky]> in the spin-adapted metric (master).
void ion_dot(const char* X1, const char* X2, const char* Y1, const char* Y2, double* out, int kx, int ky, int K,
             int No, int Nv) {
  rsd_dot_o(X1, Y1, out, kx, ky, K, No);
  rsd_dot_voo(X2, Y2, out, kx, ky, K, No, Nv);
}

int32_t bcast_flag(int32_t flag) {
  mpi_message(&flag, 1, kMsgInt32, 0, 'b');
  return flag;
}

}  // namespace

void r_E_CISDI(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* X1, const char* X2, const double* Eref,
               double* E, int No, int Nv, int g, int n, int maxit) {
  if (n < 1) return;
  const int M = n * ((maxit > 1 ? maxit : 1) + 1);
  rsd_alloc(kXo, No, 1, 0, 0, M);
  rsd_alloc(kYo, No, 1, 0, 0, M);
  rsd_alloc(kGo, No, 1, 0, 0, 1);
  rsd_alloc(kXvoo, Nv, No, 1, No, M);
  rsd_alloc(kYvoo, Nv, No, 1, No, M);
  rsd_alloc(kGvoo, Nv, No, 1, No, 1);
  const double one = 1.0;
  for (int k = 0; k < n; ++k) {
    ion_add(kXo, kXvoo, kXo, kXvoo, nullptr, k, 0, 0, 0.0, No, Nv);
    if (master && k < No) disk_write(kXo, 8 * (static_cast<int64_t>(k) * No + No - 1 - k), &one, 8);
  }
  std::vector<double> S, P, V, lam, gn(n, 0.0), c(M, 0.0);
  if (master) S.assign(static_cast<size_t>(M) * (M + 1) / 2, 0.0);
  int K = n, i0 = 0, Kd = n;
  bool all_converged = false;
  for (int pass = 0;; ++pass) {
    for (int k = i0; k < K; ++k) {
      ion_add(X1, X2, kXo, kXvoo, &one, 0, k, 1, 0.0, No, Nv);
      r_HT_CISDI(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, X1, X2, kGo, kGvoo, No, Nv);
      ion_add(kYo, kYvoo, kGo, kGvoo, &one, k, 0, 1, 0.0, No, Nv);
    }
    for (int l = i0; l < K; ++l) {
      double* row = master ? S.data() + static_cast<size_t>(l) * (l + 1) / 2 : c.data();
      ion_dot(kXo, kXvoo, kYo, kYvoo, row, 0, l, l + 1, No, Nv);
    }
    Kd = K;
    if (master) {
      P.assign(S.begin(), S.begin() + static_cast<size_t>(K) * (K + 1) / 2);
      V.assign(static_cast<size_t>(K) * K, 0.0);
      lam.assign(K, 0.0);
      jacdiag(P.data(), V.data(), lam.data(), K, 0);
    }
    int Kp = K;
    all_converged = true;
    for (int s = 0; s < n && s < K; ++s) {
      if (master)
        for (int k = 0; k < K; ++k) c[k] = V[static_cast<size_t>(s) * K + k];
      ion_add(X1, X2, kXo, kXvoo, c.data(), 0, 0, K, 0.0, No, Nv);
      ion_add(kGo, kGvoo, kYo, kYvoo, c.data(), 0, 0, K, 0.0, No, Nv);
      const double ml = master ? -lam[s] : 0.0;
      ion_add(kGo, kGvoo, X1, X2, &ml, 0, 0, 1, 1.0, No, Nv);
      double rr = 0.0;
      ion_dot(kGo, kGvoo, kGo, kGvoo, &rr, 0, 0, 1, No, Nv);
      if (master) gn[s] = std::sqrt(rr);
      if (bcast_flag(master && thr >= gn[s] ? 1 : 0) != 0) continue;
      all_converged = false;
      // The correction over the diagonal, orthogonalised to the basis.
      rsd_eo(X1, kGo, eo, No, -1, 0.0, 1.0);
      rsd_evoo(X2, kGvoo, eo, ev, No, Nv, 0.0, 1.0, -1);
      double q0 = 0.0;
      ion_dot(X1, X2, X1, X2, &q0, 0, 0, 1, No, Nv);
      std::vector<double> o(Kp, 0.0);
      ion_dot(kXo, kXvoo, X1, X2, o.data(), 0, 0, Kp, No, Nv);
      for (double& x : o) x = -x;
      ion_add(X1, X2, kXo, kXvoo, o.data(), 0, 0, Kp, 1.0, No, Nv);
      double q = 0.0;
      ion_dot(X1, X2, X1, X2, &q, 0, 0, 1, No, Nv);
      if (Kp >= M || bcast_flag(master && q > 1e-12 * q0 ? 1 : 0) == 0) continue;
      const double f = master ? 1.0 / std::sqrt(q) : 0.0;
      ion_add(kXo, kXvoo, X1, X2, &f, Kp, 0, 1, 0.0, No, Nv);
      ++Kp;
    }
    if (master) {
      std::printf(" Iteration %2d: K=%3d\n", pass, K);
      for (int s = 0; s < n && s < K; ++s) std::printf(" st. %2d: e=%12.10lf, g=%5.0e\n", s + 1, lam[s], gn[s]);
      std::fflush(stdout);
    }
    if (Kp == K) break;
    if (n + Kp >= M) break;
    i0 = K;
    K = Kp;
  }
  if (master && !all_converged) stop_at_limit("CISDI", Kd, "vectors", "iterations", "ci");
  if (master)
    for (int k = 0; k < Kd; ++k) c[k] = g < Kd ? V[static_cast<size_t>(g) * Kd + k] : 0.0;
  ion_add(X1, X2, kXo, kXvoo, c.data(), 0, 0, Kd, 0.0, No, Nv);
  double t1 = 0.0, t2 = 0.0;
  rsd_dot_o(X1, X1, &t1, 0, 0, 1, No);
  usd_dot_vvoo(X2, X2, &t2, 0, 0, 1, No, No, 1, Nv);
  if (master) {
    *E = lam[g] + *Eref;
    std::printf(" State %2d: Total Energy = %15.8lf\n", g + 1, *E);
    std::printf(" T1 = %10.7lf, T2 = %10.7lf\n", std::sqrt(t1), std::sqrt(t2));
    std::fflush(stdout);
  }
  rsd_print_o(X1, 0, No, 16, 0.1);
  disk_free(kGvoo);
  disk_free(kYvoo);
  disk_free(kXvoo);
  disk_free(kGo);
  disk_free(kYo);
  disk_free(kXo);
}

}  // namespace qv
