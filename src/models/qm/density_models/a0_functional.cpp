// The closed-form a0 functional, its Hessian, the reduction onto shared
// values and the Newton optimiser over them.
//
// f = sum_k [-(c_k + 1/2) F_kk - a_k (c_k^2 - 1/4)] - sum_{k>l} F_kl beta_kl
// with c_k = -(F_kk - mu) / (2 a_k) and beta_kl the masked off-diagonal
// density; at fixed mu (stationary: tr D = N) df/da_k = 1/4 - c_k^2 -
// sum_l beta_kl^2, the diagonal of D - D^2. The Hessian couples every pair
// of values through mu. The optimiser's product and diagonalisation are
// shared by the processes; their operands are broadcast first so that any
// number of processes gives the same numbers.
// Tests: tests/models/qm/density_models/a0_functional_test.cpp (gradient and
// Hessian against differences, the trace and the defect sum, the reductions,
// the optimiser's idempotent diagonal).
#include "models/qm/density_models/a0_functional.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kFloor = 2.3283064365386963e-10;  // 2^-32
// Passed to rmstep as the bound on the Newton step.
constexpr double kRadius = 0.0625;
constexpr double kStep = 0x1p-12;

// Solves tr D = N, that is n / 2 + sum b_k (F_kk - mu) = N with b_k = -1 / (2 a_k). This mu has
// the opposite sign to the one of the block density, which adds mu to F: n = 1, a = 1, F = 0.2, N
// = 0.75 gives (0.5 - 0.1 - 0.75) / -0.5 = 0.7, there -0.7. With n = 0 the quotient is 0 / 0, so
// both callers return before it.
double multiplier(const double* a, const double* F, double N, int n) {
  double sb = 0, sbF = 0;
  for (int k = 0; k < n; ++k) {
    const double b = -0.5 / a[k];
    sb += b;
    sbF += b * F[packed_size(k) + k];
  }
  return (0.5 * n + sbF - N) / sb;
}

}  // namespace

void qm_t_fDDa0(double* f, double* G, const double* a, const double* F, const double* Z, const double* Zc, double N,
                int n) {
  *f = 0;
  if (n <= 0) return;
  const double mu = multiplier(a, F, N, n);
  double S = 0;
  for (int k = 0; k < n; ++k) {
    const double Fkk = F[packed_size(k) + k];
    // c is D_kk - 1/2, which makes 1/4 - c^2 equal to D_kk - D_kk^2: for D_kk = 0.75, c = 0.25 and
    // G = 0.1875.
    const double c = (Fkk - mu) * (-0.5 / a[k]);
    G[k] = 0.25 - c * c;
    S += -(c + 0.5) * Fkk - a[k] * (c * c - 0.25);
  }
  // The first loop assigns G, so the pair terms can be subtracted only after it. A pair adds F^2
  // z2 / ((a_k + a_l) z2 + Zc) to f, whose derivative by either a_k or a_l is -beta^2.
  for (int k = 1; k < n; ++k)
    for (int l = 0; l < k; ++l) {
      const int64_t p = packed_size(k) + l;
      const double z2 = Z[p] * Z[p];
      const double beta = -F[p] * z2 / ((a[k] + a[l]) * z2 + Zc[p]);
      G[k] -= beta * beta;
      G[l] -= beta * beta;
      S -= F[p] * beta;
    }
  *f = S;
}

void qm_t_f2DDa0(double* H, const double* a, const double* F, const double* Z, const double* Zc, int n, double N) {
  if (n <= 0) return;
  for (int64_t p = 0; p < packed_size(n); ++p) H[p] = 0;
  const double mu = multiplier(a, F, N, n);
  double sb = 0;
  for (int k = 0; k < n; ++k) sb += -0.5 / a[k];
  // sb is the derivative of the trace by -mu, so r turns a change of the trace into the change of
  // mu that undoes it.
  const double r = 1 / sb;
  for (int k = 0; k < n; ++k) {
    const double e = 1 / a[k], t = (F[packed_size(k) + k] - mu) * e;
    // The change of 1/4 - c^2 at fixed mu. The loop after it adds the part carried by mu, the
    // product of dG_k / dmu = t e / 2 and dmu / da_j = r (F_jj - mu) / (2 a_j^2). For n = 1, r =
    // -2 a and the two parts cancel: the trace alone fixes D, so the gradient does not depend on
    // a.
    H[packed_size(k) + k] += 0.5 * t * t * e;
    for (int j = 0; j <= k; ++j)
      H[packed_size(k) + j] += 0.25 * r * t * e * (F[packed_size(j) + j] - mu) / (a[j] * a[j]);
  }
  for (int k = 1; k < n; ++k)
    for (int l = 0; l < k; ++l) {
      const int64_t p = packed_size(k) + l;
      const double z2 = Z[p] * Z[p];
      const double w = z2 / ((a[k] + a[l]) * z2 + Zc[p]);
      // beta is -F w, and -beta^2 has the same derivative 2 F^2 w^3 by a_k and by a_l, so one v
      // serves both diagonal elements and the pair element.
      const double Fw = F[p] * w, v = 2 * Fw * Fw * w;
      H[packed_size(k) + k] += v;
      H[packed_size(l) + l] += v;
      H[p] += v;
    }
}

int qm_t_Da0_B(double* B, double* a, const int32_t* offsets, int L, int type) {
  const int n = offsets[L];
  // Group g of function k, and the number of groups.
  std::vector<int> group(n, 0);
  int m = 0;
  if (type <= 0) {
    m = n > 0 ? 1 : 0;
  } else if (type == 1) {
    for (int i = 0; i < L; ++i)
      for (int k = offsets[i]; k < offsets[i + 1]; ++k) group[k] = i;
    m = L;
  } else if (type == 2) {
    for (int i = 0; i < L; ++i) {
      int k = offsets[i], shells = 0;
      const int ni = offsets[i + 1] - k;
      // Shell sizes run 1, 3, 5, ... and their sum after s shells is s^2, so the loop ends once
      // the block is covered. A block of 6 functions gives shells of 1, 3 and 2, the last cut off
      // by the min. m runs on across atoms, keeping shells of different atoms apart.
      while (shells * shells < ni) {
        const int size = 2 * shells + 1, end = std::min(k + size, offsets[i + 1]);
        for (; k < end; ++k) group[k] = m;
        ++shells, ++m;
      }
    }
  } else {
    for (int k = 0; k < n; ++k) group[k] = k;
    m = n;
  }
  // With a null B the count is returned before a is touched, so a may be null too; the optimiser
  // sizes its storage this way.
  if (!B) return m;
  for (int64_t p = 0; p < int64_t{n} * m; ++p) B[p] = 0;
  std::vector<double> sum(m, 0.0), count(m, 0.0);
  for (int k = 0; k < n; ++k) {
    B[int64_t{group[k]} * n + k] = 1;
    sum[group[k]] += a[k];
    count[group[k]] += 1;
  }
  // The loop runs over functions and not groups, so the zero count of an atom without functions is
  // not divided by.
  for (int k = 0; k < n; ++k) a[k] = sum[group[k]] / count[group[k]];
  return m;
}

int qm_t_fDDa0_opt2(double* a, const double* F, const double* Z, const double* Zc, const int32_t* offsets, int L,
                    double N, double s, double tol, int type, int maxit, int verbose) {
  const int n = offsets[L];
  const int m = qm_t_Da0_B(nullptr, nullptr, offsets, L, type);
  if (master && verbose >= 0) std::printf("N=%d L=%d\n", n, m);
  const int64_t nm = int64_t{n} * m, big = nm > int64_t{m} * m ? nm : int64_t{m} * m;
  double* B = arena_alloc<double>(nm + big + packed_size(n) + 6 * int64_t{m} + 3 * int64_t{n});
  double *W = B + nm, *H = W + big, *h = H + packed_size(n), *gr = h + m, *g = gr + m, *d = g + m, *hf = d + m,
         *step = hf + m, *G = step + m, *y = G + n, *Gy = y + n;
  // Averaging a first puts the start into the reduced space. The steps add one number per group,
  // so values of a group stay equal.
  if (master) qm_t_Da0_B(B, a, offsets, L, type);
  int32_t state[2] = {0, 1};  // the counter, the result
  int32_t& it = state[0];
  while (it < maxit) {
    int32_t stop = 0;
    if (master) {
      double f = 0;
      if (s < 0) {
        qm_t_fDDa0(&f, G, a, F, Z, Zc, N, n);
        qm_t_f2DDa0(H, a, F, Z, Zc, n, N);
      } else {
        for (int k = 0; k < n; ++k) y[k] = a[k] * a[k] + s;
        qm_t_fDDa0(&f, Gy, y, F, Z, Zc, N, n);
        qm_t_f2DDa0(H, y, F, Z, Zc, n, N);
        for (int k = 0; k < n; ++k) {
          // The chain rule for y = a^2 + s: d2f / da_k da_j = 4 a_k a_j H_y, plus 2 G_y on the
          // diagonal. The scaling of a row has to come before that addition, or 2 G_y would be
          // scaled as well.
          for (int j = 0; j <= k; ++j) H[packed_size(k) + j] *= 4 * a[k] * a[j];
          H[packed_size(k) + k] += 2 * Gy[k];
          G[k] = 2 * a[k] * Gy[k];
        }
      }
      double gmax = 0;
      for (int j = 0; j < m; ++j) {
        double x = 0;
        // A shared value moves all functions of its group, so its derivative is the sum of theirs.
        for (int k = 0; k < n; ++k) x += B[int64_t{j} * n + k] * G[k];
        gr[j] = x;
        gmax = std::fmax(gmax, std::fabs(x));
      }
      if (verbose >= 0) {
        std::printf(" It=%4d: E=%16.12lf g=%13.10lf\n", it, f, gmax);
        std::fflush(stdout);
      }
      if (it < 0) stop = 1;
      // A negative counter marks convergence. If it = 3 meets tol it becomes -5, this pass still
      // takes its step, and the increment makes it -4; the next pass evaluates the functional once
      // more and stops with result 0. The 2 keeps the mark negative after the increment even for
      // it = 0, which becomes -2 and then -1.
      if (gmax <= tol && it >= 0) it = -it - 2;
    }
    // The processes have to leave the loop together, since the calls below need them all.
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    if (stop) {
      state[1] = 0;
      break;
    }
    // H_r = B^T H B, then its eigenpairs (into W, h), on every process.
    double* Hr = H;
    // The product needs its own storage because the reduced Hessian is written over H.
    std::vector<double> HB(nm);
    mpi_message(H, packed_size(n), kMsgDouble, 0, 'b');
    mpi_message(B, nm, kMsgDouble, 0, 'b');
    multiply(H, B, HB.data(), n, n, m, 1, 0, kStorePacked, kStoreFull, kStoreFull);
    mpi_message(HB.data(), nm, kMsgDouble, 0, 'b');
    multiply(B, HB.data(), Hr, m, n, m, 1, 0, kStoreTransposed, kStoreFull, kStorePacked);
    mpi_message(Hr, packed_size(m), kMsgDouble, 0, 'b');
    diagonalize(Hr, W, h, m);
    if (master) {
      for (int k = 0; k < m; ++k) {
        double x = 0;
        for (int j = 0; j < m; ++j) x += W[int64_t{k} * m + j] * gr[j];
        g[k] = x;
      }
      const double floor = m > 0 && std::fabs(h[m - 1]) > 1 ? kFloor * std::fabs(h[m - 1]) : kFloor;
      // The floored copy drives the step, while h keeps the eigenvalues as computed for the
      // printed table.
      for (int k = 0; k < m; ++k) hf[k] = h[k];
      vmaxabs(hf, m, floor);
      rmstep(step, d, g, hf, W, nullptr, kRadius, m, m, 1);
      if (verbose > 0 && (it < 0 || it + 1 == maxit)) {
        std::printf("g:\n");
        prmat(g, 1, m, 0);
        std::printf("d:\n");
        prmat(d, 1, m, 0);
        std::printf("h:\n");
        prmat(h, 1, m, 0);
        std::printf("C:\n");
        prmat(W, m, m, 0);
      }
      for (int k = 0; k < n; ++k) {
        double x = 0;
        for (int j = 0; j < m; ++j) x += B[int64_t{j} * n + k] * step[j];
        a[k] += x;
      }
    }
    // The master may have turned the counter negative, so it is sent before the common increment;
    // otherwise the loop conditions would differ between processes.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
  }
  arena_free(B);
  return state[1];
}

void qm_t_fDDa0_test(const double* a, const double* F, const double* Z, const double* Zc, int n, double N, double s) {
  std::vector<double> y(n), G(n), Gp(n), Gm(n), Hn(int64_t{n} * n), Hp(packed_size(n)), Ha(packed_size(n));
  // The derivatives here are by y, not by the x of the optimiser's s >= 0 form.
  for (int k = 0; k < n; ++k) y[k] = s >= 0 ? a[k] * a[k] + s : a[k];
  double f = 0, fp = 0, fm = 0;
  qm_t_fDDa0(&f, G.data(), y.data(), F, Z, Zc, N, n);
  std::printf("\nf=%12.8lf\n", f);
  std::printf("g:\n");
  prmat(G.data(), n, 1, 0);
  for (int k = 0; k < n; ++k) {
    const double keep = y[k];
    y[k] = keep + kStep;
    qm_t_fDDa0(&fp, Gp.data(), y.data(), F, Z, Zc, N, n);
    y[k] = keep - kStep;
    qm_t_fDDa0(&fm, Gm.data(), y.data(), F, Z, Zc, N, n);
    y[k] = keep;
    // 2048 is 1 / (2 * 2^-12). The multiplier is solved again at both displaced points, so the
    // difference includes the coupling through mu.
    for (int j = 0; j < n; ++j) Hn[int64_t{k} * n + j] = (Gp[j] - Gm[j]) * 2048;
    std::printf("g(%2d) = %12.8lf (%11.8lf)\n", k + 1, G[k], G[k] - (fp - fm) * 2048);
  }
  double anti = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j <= k; ++j) {
      // The largest asymmetry of the difference Hessian, printed as a measure of its own error
      // beside the deviation from the closed form.
      anti = std::fmax(anti, std::fabs(Hn[int64_t{k} * n + j] - Hn[int64_t{j} * n + k]));
      Hp[packed_size(k) + j] = Hn[int64_t{j} * n + k];
    }
  std::printf("Hn(%5.0e):\n", anti);
  prmat(Hp.data(), n, 0, 0);
  qm_t_f2DDa0(Ha.data(), y.data(), F, Z, Zc, n, N);
  std::printf("H:\n");
  prmat(Ha.data(), n, 0, 0);
  double worst = 0;
  for (int64_t p = 0; p < packed_size(n); ++p) {
    Hp[p] = Ha[p] - Hp[p];
    worst = std::fmax(worst, std::fabs(Hp[p]));
  }
  std::printf("max=%5.0e\n", worst);
  prmat(Hp.data(), n, 0, 0);
}

}  // namespace qv
