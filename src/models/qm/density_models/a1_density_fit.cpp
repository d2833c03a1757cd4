// The fit of the a1 parameters to a given density.
//
// Block by block: a diagonal block adds 1/2 |R|^2 with R = P_ii - D0_ii and
// the gradient of <R, P_ii> at R fixed; a pair block adds |R|^2 (it and its
// transpose) and the gradient of <2 R, P_ji>. The Hessian product adds the
// change of those gradients with R moving by the change of P (Gauss-Newton
// part) and at R fixed (curvature of P).
// Tests: tests/models/qm/density_models/a1_density_fit_test.cpp.
#include "models/qm/density_models/a1_density_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_first_order.hpp"
#include "models/qm/density_models/a1_gradients.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Evaluates the squared misfit between the model's block density and a given one, with its
// gradient and Hessian-vector products, and minimises it. One internal pass serves both derivative
// orders and works on the elements of the rotation matrices c and the values a; thin wrappers
// convert between elements and rotation parameters. The optimiser builds a dense Hessian from one
// product per parameter, diagonalises it, takes a step limited by a radius and keeps the last
// accepted point for going back. A separate routine prints the analytic derivatives against
// central differences.
constexpr int kFlag = 1;  // atom basis in and out
constexpr double kRadius = 0.0625;  // the largest step component

struct Blocks {
  std::vector<int64_t> r;  // first element of block i in c
};

Blocks blocks(const int32_t* offsets, int L) {
  Blocks s;
  s.r.assign(L + 1, 0);
  // Each block takes n_i squared elements, so r is a running sum of squares: offsets 0, 1, 5 give
  // r = 0, 1, 17, and r[L] is the total length. The 64-bit cast keeps the product from overflowing
  // int.
  for (int i = 0; i < L; ++i) s.r[i + 1] = s.r[i] + int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i]);
  return s;
}

void take(const double* A, double* B, int N, int r0, int c0, int nr, int nc) {
  // The cast only satisfies submat's signature; callers pass const packed matrices here and expect
  // the dense nr x nc block in B.
  submat(const_cast<double*>(A), B, N, N, kStorePacked, r0, c0, nr, nc, 1);
}

double diagonal_sum(const double* A, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += A[i * (n + 1)];
  return s;
}

// Either the gradient (dc null) or the Hessian product along (dc, da).
void fit_pass(double* f, double* Gc, double* Ga, const double* D0, const double* F, const double* c, const double* a,
              const double* dc, const double* da, const int32_t* offsets, int L) {
  const Blocks s = blocks(offsets, L);
  const int N = offsets[L];
  if (f) *f = 0;
  for (int i = 0; i < L; ++i) {
    const int oi = offsets[i], ni = offsets[i + 1] - oi;
    const int64_t mi = int64_t{ni} * ni;
    // Outputs are cleared here because the derivative calls below add into them. Pairs run over j
    // < i only, so both blocks a pair touches are already cleared, and clearing block i later
    // would wipe its share.
    for (int64_t k = 0; k < mi; ++k) Gc[s.r[i] + k] = 0;
    for (int k = 0; k < ni; ++k) Ga[oi + k] = 0;
    {
      double* Fb = arena_alloc<double>(5 * mi);
      double *T = Fb + mi, *P = T + mi, *R = P + mi, *dP = R + mi;
      take(F, Fb, N, oi, oi, ni, ni);
      take(D0, T, N, oi, oi, ni, ni);
      // The trace target comes from D0 itself, so P and T have equal traces and the residual has
      // trace zero. It does not depend on c or a, hence it adds no derivative term of its own.
      const double t = diagonal_sum(T, ni);
      // Both branches must fill P, since the curvature term needs the residual as well as dP; dP
      // is set and read only in Hessian mode.
      if (dc)
        qm_t_Xa1ii(P, dP, Fb, c + s.r[i], a + oi, dc + s.r[i], t, da + oi, ni, kFlag);
      else
        qm_t_Da1ii(P, Fb, c + s.r[i], a + oi, ni, kFlag, t, kFlag);
      double x = 0;
      for (int64_t k = 0; k < mi; ++k) R[k] = P[k] - T[k], x += R[k] * R[k];
      if (f) *f += 0.5 * x;
      if (dc)
        qm_t_Ya1ii(Gc + s.r[i], Ga + oi, R, dP, Fb, c + s.r[i], a + oi, dc + s.r[i], da + oi, ni, kFlag, t);
      else
        qm_t_Ga1ii(Gc + s.r[i], Ga + oi, R, Fb, c + s.r[i], a + oi, t, ni, kFlag);
      arena_free(Fb);
    }
    // Pair blocks have the rows of j and the columns of i, with j before i, so each unordered pair
    // is visited once and the argument order is j first throughout.
    for (int j = 0; j < i; ++j) {
      const int oj = offsets[j], nj = offsets[j + 1] - oj;
      const int64_t m = int64_t{nj} * ni;
      double* Q = arena_alloc<double>(5 * m);
      double *T = Q + m, *P = T + m, *R = P + m, *dP = R + m;
      take(F, Q, N, oj, oi, nj, ni);
      take(D0, T, N, oj, oi, nj, ni);
      qm_t_Da1ij(P, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni, kFlag, kFlag);
      double x = 0;
      // The order matters: x sums the squares of the plain residual, and only then is R doubled to
      // serve as the weight for the derivatives. A residual of 0.1 adds 0.01 to x and leaves 0.2
      // in R.
      for (int64_t k = 0; k < m; ++k) R[k] = P[k] - T[k], x += R[k] * R[k], R[k] *= 2;
      if (f) *f += x;
      if (dc) {
        qm_t_Xa1ij(dP, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, dc + s.r[j], dc + s.r[i], da + oj, da + oi, nj, ni,
                   kFlag);
        // dP gets the same factor 2 as R, because it stands for the change of the doubled
        // residual.
        for (int64_t k = 0; k < m; ++k) dP[k] *= 2;
        qm_t_Ga1ij(Gc + s.r[j], Gc + s.r[i], Ga + oj, Ga + oi, dP, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni,
                   kFlag);
        qm_t_Ya1ij(Gc + s.r[j], Gc + s.r[i], Ga + oj, Ga + oi, R, Q, c + s.r[j], c + s.r[i], a + oj, a + oi,
                   dc + s.r[j], dc + s.r[i], da + oj, da + oi, nj, ni, kFlag);
      } else {
        qm_t_Ga1ij(Gc + s.r[j], Gc + s.r[i], Ga + oj, Ga + oi, R, Q, c + s.r[j], c + s.r[i], a + oj, a + oi, nj, ni,
                   kFlag);
      }
      arena_free(Q);
    }
  }
}

}  // namespace

void qm_t_fDa1D0(double* f, double* Gc, double* Ga, const double* D0, const double* F, const double* c,
                 const double* a, const int32_t* offsets, int L) {
  // With no blocks only f is set; the gradient arrays are left as they were.
  if (L < 1) {
    *f = 0;
    return;
  }
  fit_pass(f, Gc, Ga, D0, F, c, a, nullptr, nullptr, offsets, L);
}

void qm_t_fDa1D0o(double* f, double* Gr, double* Ga, const double* D0, const double* F, const double* c,
                  const double* a, const int32_t* offsets, int L) {
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  std::vector<double> Gc(Nc);
  qm_t_fDa1D0(f, Gc.data(), Ga, D0, F, c, a, offsets, L);
  qm_t_gca(Gr, Gc.data(), c, offsets, L);
}

void qm_t_fxDa1D0(double* Xc, double* Xa, const double* D0, const double* F, const double* c, const double* a,
                  const double* dc, const double* da, const int32_t* offsets, int L) {
  if (L < 1) return;
  fit_pass(nullptr, Xc, Xa, D0, F, c, a, dc, da, offsets, L);
}

void qm_t_fxDa1D0o(double* Xr, double* Xa, const double* D0, const double* F, const double* c, const double* a,
                   const double* dr, const double* da, const int32_t* offsets, int L) {
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  const int n = offsets[L];
  double* dc = arena_alloc<double>(3 * int64_t{Nc} + n);
  // Ga is needed only as an output slot for the gradient call and is then dropped. Gc is kept,
  // because the conversion back to rotation parameters takes the first-order gradient along with
  // the product Xc.
  double *Gc = dc + Nc, *Xc = Gc + Nc, *Ga = Xc + Nc;
  double f = 0;
  qm_t_xca(dc, c, dr, offsets, L);
  qm_t_fDa1D0(&f, Gc, Ga, D0, F, c, a, offsets, L);
  qm_t_fxDa1D0(Xc, Xa, D0, F, c, a, dc, da, offsets, L);
  qm_t_gxca(Xr, Gc, Xc, c, dc, dr, offsets, L);
  arena_free(dc);
}

int qm_t_fDa1D0_opt2(const double* D0, const double* F, double* c, double* a, const int32_t* offsets, int L,
                     double tol, int maxit) {
  const int n = offsets[L];
  int32_t Nc = 0, Nr = 0;
  qm_nca(&Nc, &Nr, offsets, L);
  // The unknowns are the Nr rotation parameters followed by the n values of a; G, u and e all use
  // this order.
  const int m = Nr + n;
  const int64_t mm = int64_t{m} * m;
  std::vector<double> H(packed_size(m)), Z(mm), h(m), g(m), d(m), G(m), e(m), u(m), Gc(Nc);
  // The last accepted point: a step that raises f is taken back and the
  // radius quartered (the Newton steps of the fixed radius climbed from 0.23
  // to 1e3 on a methane matrix and never came back).
  std::vector<double> c0(c, c + (master ? Nc : 0)), a0(a, a + (master ? n : 0)), G0(m);
  double f0 = 0, g0 = 0, radius = kRadius;
  int32_t it = 0, converged = 0;
  while (it < maxit) {
    int32_t stop = 0;
    double gmax = 0;
    if (master) {
      double f = 0;
      qm_t_fDa1D0(&f, Gc.data(), G.data() + Nr, D0, F, c, a, offsets, L);
      qm_t_gca(G.data(), Gc.data(), c, offsets, L);
      for (double x : G) gmax = std::fmax(gmax, std::fabs(x));
      std::printf("It=%3d: f=%16.12lf g=%13.10lf\n", it, f, gmax);
      // The first pass has no earlier point to compare with. On a rise, G, f and gmax are restored
      // with c and a, so the Hessian and step below belong to the restored point. The radius then
      // goes from 0.0625 to 0.015625, and an accepted step doubles it to 0.03125, capped at
      // 0.0625.
      if (it > 0 && f > f0) {
        std::copy(c0.begin(), c0.end(), c);
        std::copy(a0.begin(), a0.end(), a);
        G = G0, f = f0, gmax = g0;
        radius *= 0.25;
        std::printf("        f rose: step taken back, radius %.3e\n", radius);
      } else {
        std::copy(c, c + Nc, c0.begin());
        std::copy(a, a + n, a0.begin());
        G0 = G, f0 = f, g0 = gmax;
        if (it > 0) radius = std::fmin(kRadius, 2 * radius);
      }
      std::fflush(stdout);
      if (it < 0) stop = 1;
    }
    // Only the master knows f and the gradient, so the decision is broadcast. All ranks must meet
    // the three messages of a pass in the same order: stop, H, it.
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    if (stop) {
      converged = 1;
      break;
    }
    if (master) {
      // Applying the product to unit vectors gives the Hessian column by column. Z holds these
      // columns only until they are averaged into H; diagonalize then reuses it for the
      // eigenvectors.
      for (int j = 0; j < m; ++j) {
        u[j] = 1;
        qm_t_fxDa1D0o(Z.data() + int64_t{j} * m, Z.data() + int64_t{j} * m + Nr, D0, F, c, a, u.data(), u.data() + Nr,
                      offsets, L);
        u[j] = 0;
      }
      // The packed Hessian, its two triangles averaged.
      for (int k = 0; k < m; ++k)
        for (int l = 0; l <= k; ++l) H[packed_size(k) + l] = 0.5 * (Z[int64_t{l} * m + k] + Z[int64_t{k} * m + l]);
    }
    mpi_message(H.data(), packed_size(m), kMsgDouble, 0, 'b');
    diagonalize(H.data(), Z.data(), h.data(), m);
    if (master) {
      // The factor is 2^-24, relative to the last eigenvalue but never below 2^-24 itself: for h[m
      // - 1] = 100 the floor is about 5.96e-6.
      const double floor = 5.960464477539063e-08 * std::fmax(1.0, std::fabs(h[m - 1]));
      vmaxabs(h.data(), m, floor);
      // Projects the gradient onto the eigenvectors, the k-th being column k of Z.
      for (int k = 0; k < m; ++k) {
        double x = 0;
        for (int i = 0; i < m; ++i) x += Z[int64_t{k} * m + i] * G[i];
        g[k] = x;
      }
      rmstep(e.data(), d.data(), g.data(), h.data(), Z.data(), nullptr, radius, m, m, 1);
      // Convergence is signalled through the counter: -2 is broadcast and incremented to -1, so
      // the loop runs once more, evaluates the point after this last step and stops there on it <
      // 0.
      if (tol >= gmax) it = -2;
      if (it < 0 || it == maxit - 1) {
        std::printf("g:\n");
        prmat(g.data(), 1, m, 0);
        std::printf("d:\n");
        prmat(d.data(), 1, m, 0);
        std::printf("h:\n");
        prmat(h.data(), 1, m, 0);
        std::printf("Z:\n");
        prmat(Z.data(), m, m, 0);
      }
      // The rotation part of the step is applied to the matrices in c through carot, while the
      // values in a are simply shifted. Only the master's c and a change.
      qm_t_carot(c, e.data(), offsets, L);
      for (int k = 0; k < n; ++k) a[k] += e[Nr + k];
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
  }
  // When the iterations run out, the last step has been applied but never evaluated, so the last
  // accepted point is put back.
  if (!converged && master) {
    // The point left is the best one met, not the last step's.
    std::copy(c0.begin(), c0.end(), c);
    std::copy(a0.begin(), a0.end(), a);
  }
  return converged ? 0 : 1;
}

void qm_t_fDa1D0_test(const double* D0, const double* F, const double* c, const double* a, const int32_t* offsets,
                      int L) {
  const int n = offsets[L];
  int32_t Nc = 0;
  qm_nca(&Nc, nullptr, offsets, L);
  const int m = Nc + n;
  // c and a are copied into one array so that a single index j can step through both, leaving the
  // inputs untouched. Here the elements of c move one at a time, not along rotations.
  std::vector<double> x(m), G(m), Gp(m), Gm(m), u(m, 0.0), X(m);
  for (int k = 0; k < Nc; ++k) x[k] = c[k];
  for (int k = 0; k < n; ++k) x[Nc + k] = a[k];
  double f = 0, fp = 0, fm = 0;
  qm_t_fDa1D0(&f, G.data(), G.data() + Nc, D0, F, x.data(), x.data() + Nc, offsets, L);
  std::printf("f = %12.8lf\n", f);
  constexpr double kStep = 0x1p-16;
  double gmax = 0, hmax = 0;
  for (int j = 0; j < m; ++j) {
    const double keep = x[j];
    x[j] = keep + kStep;
    qm_t_fDa1D0(&fp, Gp.data(), Gp.data() + Nc, D0, F, x.data(), x.data() + Nc, offsets, L);
    x[j] = keep - kStep;
    qm_t_fDa1D0(&fm, Gm.data(), Gm.data() + Nc, D0, F, x.data(), x.data() + Nc, offsets, L);
    // Restoring the saved value, not undoing the shift by arithmetic, keeps rounding from building
    // up over the loop.
    x[j] = keep;
    // The two points lie 2 * 2^-16 = 2^-15 apart, so dividing by the distance is multiplying by
    // 32768.
    const double gn = (fp - fm) * 32768;
    std::printf("g%c(%3d) = %12.8lf (%12.8lf)", j < Nc ? 'c' : 'a', j < Nc ? j + 1 : j - Nc + 1, G[j], G[j] - gn);
    gmax = std::fmax(gmax, std::fabs(G[j] - gn));
    u[j] = 1;
    qm_t_fxDa1D0(X.data(), X.data() + Nc, D0, F, x.data(), x.data() + Nc, u.data(), u.data() + Nc, offsets, L);
    u[j] = 0;
    std::printf(" h =");
    for (int k = 0; k < m; ++k) std::printf(" %12.8lf", X[k]);
    // The 41 blanks match the width of the text before the first Hessian entry, so each error is
    // printed under its entry.
    std::printf("\n%41s", "");
    for (int k = 0; k < m; ++k) {
      const double dk = X[k] - (Gp[k] - Gm[k]) * 32768;
      std::printf(" %12.8lf", dk);
      hmax = std::fmax(hmax, std::fabs(dk));
    }
    std::printf("\n");
  }
  // These are the largest deviations from the differences, not the largest derivatives.
  std::printf("gmax = %16.12lf\nhmax = %16.12lf\n", gmax, hmax);
}

}  // namespace qv
