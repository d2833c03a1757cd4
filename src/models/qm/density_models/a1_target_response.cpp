// Target response of the a1 band energy.
//
// With L = E_F + lambda.r and lambda fixed, d2E_F/dq dq = L_qq + L_qx w +
// w^T L_xq + w^T L_xx w, w = dx/dq = -(X^T X)^+ X^T r_q: L_qq = lambda.r_qq
// (E_F is affine in each target), L_xq = dg/dq + d(lambda.r_q)/dx, L_xx =
// E_xx + (lambda.r)_xx.
// Tests: tests/models/qm/density_models/a1_target_response_test.cpp.
#include "models/qm/density_models/a1_target_response.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_energy_kernels.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_residual_weights.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"

namespace qv {
namespace {

constexpr int P = kStorePacked, Fu = kStoreFull, Tr = kStoreTransposed;

int32_t angle_count(const int32_t* offsets, int L) {
  int32_t Nr = 0;
  qm_nca(nullptr, &Nr, offsets, L);
  return Nr;
}

void zero(std::vector<double>& v) {
  for (double& x : v) x = 0;
}

// Hq(i, j) += S(i, j) + S(j, i), packed, S full L x L.
void add_symmetric(double* Hq, const double* S, int L) {
  for (int i = 0; i < L; ++i)
    for (int j = 0; j <= i; ++j) Hq[packed_size(i) + j] += S[int64_t{j} * L + i] + S[int64_t{i} * L + j];
}

}  // namespace

void qm_t_uDDa1_2(double* E, double* gq, double* Hq, const double* c, const double* a, const double* F,
                  const double* q, const int32_t* offsets, int L, int flag) {
  const int n = offsets[L], Nr = angle_count(offsets, L), m = Nr + n;
  const int64_t mm = int64_t{m} * m, mL = int64_t{m} * L;
  std::vector<double> X(mm, 0.0), V(mm, 0.0), G(packed_size(m), 0.0), Gi(packed_size(m), 0.0), h(m), g(m, 0.0),
      l(m), lambda(m, 0.0), e(m), Rq(mL, 0.0), Gq(mL, 0.0), B(mL, 0.0), w(mL, 0.0), u(L);
  if (master) {
    qm_t_EDa1(E, c, a, F, F, q, offsets, L);
    qm_t_GDa1o(g.data(), g.data() + Nr, c, a, F, F, q, offsets, L);
    if (flag == 0) {
      qm_t_DQa1n(Rq.data(), c, a, F, q, offsets, L);
      qm_t_GQa1n(Gq.data(), c, a, F, offsets, L);
      qm_t_ADXa1n(X.data(), c, a, F, q, offsets, L);
    } else {
      for (int i = 0; i < L; ++i) {
        zero(u);
        u[i] = 1;
        qm_t_DQa1(Rq.data() + int64_t{i} * m, c, a, F, q, u.data(), offsets, L, flag);
        qm_t_GQa1o(Gq.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m + Nr, c, a, F, u.data(), offsets, L);
      }
      for (int k = 0; k < m; ++k) {
        zero(e);
        e[k] = 1;
        qm_t_ADXa1o(X.data() + int64_t{k} * m, c, a, e.data(), e.data() + Nr, F, q, offsets, L, flag);
      }
    }
  }
  multiply(X.data(), X.data(), G.data(), m, m, m, 1, 0, Tr, Fu, P);
  mpi_message(G.data(), packed_size(m), kMsgDouble, 0, 'b');
  diagonalize(G.data(), V.data(), h.data(), m);
  if (master) {
    const double top = std::fabs(h[m - 1]), floor = top < 0x1p-40 ? 0x1p-80 : top * 0x1p-40;
    for (int k = 0; k < m; ++k) {
      const double s = 1 / std::sqrt(std::fabs(h[k]) < floor ? floor : std::fabs(h[k]));
      for (int i = 0; i < m; ++i) V[int64_t{k} * m + i] *= s;
    }
  }
  multiply(V.data(), V.data(), Gi.data(), m, m, m, 1, 0, Fu, Tr, P);
  int32_t second = 0;
  if (master) {
    qm_t_UDa1(gq, c, a, F, offsets, L);
    mulmv(Gi.data(), g.data(), l.data(), m, m, 0, -1, 0);
    mulmv(X.data(), l.data(), lambda.data(), m, m, 1, 1, 0);
    qm_t_UDDa1(gq, lambda.data(), c, a, F, q, offsets, L, flag);
    second = Hq != nullptr;
  }
  mpi_message(&second, 1, kMsgInt32, 0, 'b');
  if (!second) return;
  multiply(X.data(), Rq.data(), B.data(), m, m, L, 1, 0, Tr, Fu, Fu);
  multiply(Gi.data(), B.data(), w.data(), m, m, L, -1, 0, P, Fu, Fu);
  multiply(Gq.data(), w.data(), Hq, L, m, L, 1, 0, Tr, Fu, P);
  multiply(w.data(), Gq.data(), Hq, L, m, L, 1, 1, Tr, Fu, P);
  if (master)
    for (int i = 0; i < L; ++i) {
      const double* wi = w.data() + int64_t{i} * m;
      qm_t_YDa1o(Gq.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m + Nr, c, a, wi, wi + Nr, F, q, offsets, L);
    }
  multiply(w.data(), Gq.data(), Hq, L, m, L, 1, 1, Tr, Fu, P);
  if (master) {
    qm_t_VQQa1(Hq, lambda.data(), c, a, offsets, L, flag);
    if (flag == 0) {
      // T: row i (m doubles at i m) = d(lambda.r_qi)/dx, read as m x L.
      std::vector<double> T(mL, 0.0), S(int64_t{L} * L, 0.0), H2(packed_size(m), 0.0);
      qm_t_DUXa1n(T.data(), c, a, lambda.data(), F, q, offsets, L);
      for (int j = 0; j < L; ++j)
        for (int i = 0; i < L; ++i) {
          double s = 0;
          for (int k = 0; k < m; ++k) s += T[int64_t{i} * m + k] * w[int64_t{j} * m + k];
          S[int64_t{j} * L + i] = s;
        }
      add_symmetric(Hq, S.data(), L);
      qm_t_AGXa1n(H2.data(), c, a, lambda.data(), F, q, offsets, L);
      for (int i = 0; i < L; ++i)
        mulmv(H2.data(), w.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m, m, m, 0, 1, 0);
    } else {
      std::vector<double> v(L);
      for (int i = 0; i < L; ++i) {
        const double* wi = w.data() + int64_t{i} * m;
        zero(v);
        qm_t_DUXa1o(v.data(), c, a, wi, wi + Nr, lambda.data(), F, q, offsets, L, flag);
        for (int j = 0; j < L; ++j) Hq[i >= j ? packed_size(i) + j : packed_size(j) + i] += (i == j ? 2 : 1) * v[j];
      }
      for (int i = 0; i < L; ++i) {
        const double* wi = w.data() + int64_t{i} * m;
        qm_t_AGXa1o(Gq.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m + Nr, c, a, wi, wi + Nr, lambda.data(), F,
                    q, offsets, L, flag);
      }
    }
  }
  multiply(w.data(), Gq.data(), Hq, L, m, L, 1, 1, Tr, Fu, P);
}

void qm_t_uDDa1_opt2(double* c, double* a, const double* F, double* q, const double* q0, const double* M, double* dq,
                     const int32_t* offsets, int L, int flag, int maxit, double thr) {
  if (maxit < 1) return;
  const int64_t LL = int64_t{L} * L, Lp = packed_size(L);
  std::vector<double> gq(L), g(L), Hq(Lp), Hd(Lp), Mf(LL), Hf(LL), T(LL), V(LL), h(L), gc(L), hc(L), step(L), dc(L);
  int32_t it = 0;
  double E = 0;
  for (;;) {
    if (master) {
      mulmv(M, dq, q, L, L, 0, 1, 0);
      for (int i = 0; i < L; ++i) q[i] += q0[i];
    }
    qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr * 0x1p-16, flag, 1024, -1);
    qm_t_uDDa1_2(&E, gq.data(), Hq.data(), c, a, F, q, offsets, L, flag);
    double gmax = 0;
    if (master) {
      mulmv(M, gq.data(), g.data(), L, L, 0, 1, 0);
      for (int i = 0; i < L; ++i) gmax = std::fmax(gmax, std::fabs(g[i]));
      // Hd = M Hq M with full copies (L is the atom count).
      for (int i = 0; i < L; ++i)
        for (int j = 0; j < L; ++j) {
          const int64_t p = i >= j ? packed_size(i) + j : packed_size(j) + i;
          Mf[int64_t{j} * L + i] = M[p], Hf[int64_t{j} * L + i] = Hq[p];
        }
      for (int j = 0; j < L; ++j)
        for (int i = 0; i < L; ++i) {
          double s = 0;
          for (int k = 0; k < L; ++k) s += Hf[int64_t{k} * L + i] * Mf[int64_t{j} * L + k];
          T[int64_t{j} * L + i] = s;
        }
      for (int i = 0; i < L; ++i)
        for (int j = 0; j <= i; ++j) {
          double s = 0;
          for (int k = 0; k < L; ++k) s += Mf[int64_t{k} * L + i] * T[int64_t{j} * L + k];
          Hd[packed_size(i) + j] = s;
        }
      std::printf("It=%3d: E=%16.12lf g=%13.10lf\n", it, E, gmax);
      std::fflush(stdout);
    }
    if (it < 0) break;
    mpi_message(Hd.data(), Lp, kMsgDouble, 0, 'b');
    diagonalize(Hd.data(), V.data(), h.data(), L);
    if (master) {
      mulmv(V.data(), g.data(), gc.data(), L, L, -1, 1, 0);
      const double floor = std::fabs(h[L - 1]) < 1 ? 0x1p-24 : 0x1p-24 * std::fabs(h[L - 1]);
      for (int i = 0; i < L; ++i) hc[i] = h[i];
      vmaxabs(hc.data(), L, floor);
      rmstep(step.data(), dc.data(), gc.data(), hc.data(), V.data(), nullptr, 0.125, L, L, 1);
      if (thr >= gmax) it = -it - 2;
      std::printf("g:\n");
      prmat(gc.data(), 1, L, 0);
      std::printf("d:\n");
      prmat(dc.data(), 1, L, 0);
      std::printf("h:\n");
      prmat(h.data(), 1, L, 0);
      std::printf("C:\n");
      prmat(V.data(), L, L, 0);
      for (int i = 0; i < L; ++i) dq[i] += step[i];
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
    if (it >= maxit) break;
  }
}

void qm_t_uDDa1_test(double* c, double* a, const double* F, double* q, const int32_t* offsets, int L, int flag) {
  constexpr double h = 0x1p-12, thr = 0x1p-40;
  std::vector<double> Hq(packed_size(L)), gq(L), gp(L), gm(L);
  double E = 0, Ep = 0, Em = 0;
  qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, flag, 1024, 0);
  qm_t_uDDa1_2(&E, gq.data(), Hq.data(), c, a, F, q, offsets, L, flag);
  if (master) {
    std::printf("E = %15.10lf\n", E);
    std::printf("u:\n");
    prmat(gq.data(), L, 1, 0);
    std::printf("v:\n");
    prmat(Hq.data(), L, 0, 0);
  }
  for (int i = 0; i < L; ++i) {
    double keep = 0;
    if (master) keep = q[i], q[i] = keep + h;
    qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, flag, 1024, 0);
    qm_t_uDDa1_2(&Ep, gp.data(), nullptr, c, a, F, q, offsets, L, flag);
    if (master) q[i] = keep - h;
    qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, flag, 1024, 0);
    qm_t_uDDa1_2(&Em, gm.data(), nullptr, c, a, F, q, offsets, L, flag);
    if (master) {
      q[i] = keep;
      std::printf("u(%2d) = %12.8lf (%12.8lf)\n", i + 1, gq[i], gq[i] - (Ep - Em) * 0.5 * 4096);
      std::printf("v:");
      for (int j = 0; j < L; ++j) std::printf(" %12.8lf", Hq[i >= j ? packed_size(i) + j : packed_size(j) + i]);
      std::printf("  ");
      for (int j = 0; j < L; ++j)
        std::printf(" %12.8lf", Hq[i >= j ? packed_size(i) + j : packed_size(j) + i] - (gp[j] - gm[j]) * 2048);
      std::printf("\n");
    }
  }
}

}  // namespace qv
