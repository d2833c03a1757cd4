// Rotation functional of a bond-orbital set. The angle gradient of pair
// (i, j) is c_j . G_i - c_i . G_j with G the coefficient gradient; the
// Hessian product is the derivative along D = C K (K the antisymmetric
// matrix of X) with the second-order rotation term -K/2 of exp(K), which
// makes it the symmetric Hessian of E(C exp(K)). The optimisers stop at
// their limit with one line saying so; the last orbitals stand.
// Tests: tests/models/qm/orbital_functionals/bond_rotations_test.cpp.
#include "models/qm/orbital_models/bond_rotations.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/qm/orbital_models/locality_penalty.hpp"
#include "models/qm/orbital_models/secant_search.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kEigenFloor = 3.814697265625e-06;  // 2^-18
constexpr double kNewtonRadius = 0.03125, kLineClip = 0.125, kMinCurvature = 1e-6;
constexpr int kTrials = 12;
constexpr double kStep = 1.52587890625e-05, kFactor = 32768, kFactor2 = 4294967296.0;  // 2^-16, 1/(2h), 1/h^2

// The penalty of every orbital into E and G (E may be null for the product form).
void penalty(double* E, double* G, double* H, const double* C, const double* D, const int32_t* offsets, int natoms,
             int m, const BondPenalty& p) {
  const int64_t n = offsets[natoms];
  for (int i = 0; i < m; ++i) {
    const double* c = C + n * i;
    if (!H) {
      if (p.s > 0)
        qm_fCbn(E, G + n * i, c, offsets, natoms, p.w, p.z, p.s);
      else
        qm_fC0bn(E, G + n * i, c, offsets, natoms, p.w);
    } else if (p.s > 0) {
      qm_fxCbn(G + n * i, H + n * i, c, D + n * i, offsets, natoms, p.w, p.z, p.s);
    } else {
      qm_fxC0bn(G + n * i, H + n * i, c, D + n * i, offsets, natoms, p.w);
    }
  }
}

// g (code 3) from the full R(a, b) = c_a . G_b: the entry of pair (i, j), i > j, is R(j, i) - R(i, j).
void angle_gradient(double* g, const double* R, int m) {
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j) g[i * (i - 1) / 2 + j] = R[j + int64_t{m} * i] - R[i + int64_t{m} * j];
}

void limit_line(const char* what, int maxit) {
  std::printf(" %s stopped at its limit of %d iterations without converging\n", what, maxit);
  std::fflush(stdout);
}

}  // namespace

void qm_t_fCboo(double* E, double* g, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
                int k, const BondPenalty& p) {
  const int n = offsets[natoms];
  const int64_t L = int64_t{n} * m, mm = int64_t{m} * m, M = packed_size(m);
  double *block = nullptr, *R = nullptr, *W = nullptr, *G = nullptr, *T = nullptr;
  double e = 0;
  if (master) {
    block = arena_alloc<double>(mm + M + 2 * L);
    R = block, W = R + mm, G = W + M, T = G + L;
    clear(G, L, 0.0);
    penalty(&e, G, nullptr, C, nullptr, offsets, natoms, m, p);
  }
  if (F) {
    multiply(F, C, T, n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(C, T, W, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (master) {
      for (int i = 0; i < k; ++i) e += W[packed_index(i, i)];
      add(G, T, int64_t{n} * k, 2.0);
      zer0m(W, m);
      e += p.lam * dot(W, W, M);
    }
    multiply(T, W, G, n, m, m, 2 * p.lam, 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  multiply(C, G, R, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (!master) return;
  angle_gradient(g, R, m);
  *E = e;
  arena_free(block);
}

void qm_t_fxCboo(double* Hx, const double* F, const double* C, const double* X, const int32_t* offsets, int natoms,
                 int m, int k, const BondPenalty& p) {
  const int n = offsets[natoms];
  const int64_t L = int64_t{n} * m, mm = int64_t{m} * m, M = packed_size(m);
  double *block = nullptr, *K = nullptr, *R1 = nullptr, *R2 = nullptr, *W = nullptr, *V = nullptr, *D = nullptr,
         *G = nullptr, *H = nullptr, *T = nullptr, *U = nullptr;
  if (master) {
    block = arena_alloc<double>(3 * mm + 2 * M + 5 * L);
    K = block, R1 = K + mm, R2 = R1 + mm, W = R2 + mm, V = W + M, D = V + M, G = D + L, H = G + L, T = H + L;
    U = T + L;
    clear(K, mm, 0.0);
    for (int i = 1; i < m; ++i)
      for (int j = 0; j < i; ++j) {
        const double x = X[i * (i - 1) / 2 + j];
        K[j + int64_t{m} * i] = x;   // dc_i = x c_j
        K[i + int64_t{m} * j] = -x;  // dc_j = -x c_i
      }
  }
  multiply(C, K, D, n, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    clear(G, 2 * L, 0.0);
    penalty(nullptr, G, H, C, D, offsets, natoms, m, p);
  }
  if (F) {
    multiply(F, C, T, n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(F, D, U, n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(C, T, W, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(C, U, V, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(D, T, V, m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (master) {
      add(G, T, int64_t{n} * k, 2.0);
      add(H, U, int64_t{n} * k, 2.0);
      zer0m(W, m);
      zer0m(V, m);
    }
    multiply(T, W, G, n, m, m, 2 * p.lam, 1.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(T, V, H, n, m, m, 2 * p.lam, 1.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(U, W, H, n, m, m, 2 * p.lam, 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  multiply(C, G, R1, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(C, H, R2, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(D, G, R2, m, n, m, 0.5, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
  multiply(R1, K, R2, m, m, m, -0.5, 1.0, kStoreFull, kStoreFull, kStoreFull);
  if (!master) return;
  angle_gradient(Hx, R2, m);
  arena_free(block);
}

int qm_t_fCboo_opt2(const double* F, double* C, const int32_t* offsets, int natoms, int m, int k, const BondPenalty& p,
                    double tol, int maxit) {
  const int n = offsets[natoms];
  const int len = m * (m - 1) / 2;
  const int64_t ll = int64_t{len} * len;
  double *block = nullptr, *g = nullptr, *Hp = nullptr, *V = nullptr, *ev = nullptr, *gt = nullptr, *s = nullptr,
         *x = nullptr, *e = nullptr, *col = nullptr;
  if (master) {
    block = arena_alloc<double>(packed_size(len) + ll + 7 * int64_t{len} + 1);
    g = block, Hp = g + len, V = Hp + packed_size(len), ev = V + ll, gt = ev + len, s = gt + len, x = s + len;
    e = x + len, col = e + len;
    clear(e, len, 0.0);
  }
  int i = 0;
  bool converged = false;
  while (i < maxit) {
    double E = 0, gmax = 0;
    qm_t_fCboo(&E, g, F, C, offsets, natoms, m, k, p);
    if (master) {
      gmax = absmax(g, len);
      std::printf("It=%3d: E=%16.12lf g=%13.10lf\n", i, E, gmax);
      std::fflush(stdout);
    }
    if (i < 0) {
      converged = true;
      break;
    }
    if (len > 0) {
      for (int j = 0; j < len; ++j) {
        if (master) e[j] = 1;
        qm_t_fxCboo(col, F, C, e, offsets, natoms, m, k, p);
        if (!master) continue;
        e[j] = 0;
        for (int l = j; l < len; ++l) Hp[packed_index(l, j)] = col[l];
      }
      diagonalize(Hp, V, ev, len);
    }
    if (master) {
      vmaxabs(ev, len, kEigenFloor);
      for (int l = 0; l < len; ++l) gt[l] = dot(V + int64_t{len} * l, g, len);
      if (len > 0) rmstep(x, s, gt, ev, V, nullptr, kNewtonRadius, len, len, 1);
      if (tol >= gmax) i = -2;  // the step is still taken; one more evaluation under -1 ends the run
    }
    if (len > 0) rotate(C, C, x, n, m, m);
    i = master_value(i) + 1;
  }
  if (master) {
    if (!converged) limit_line("Bond-orbital Newton optimiser", maxit);
    arena_free(block);
  }
  return converged ? 0 : 1;
}

int qm_t_fCboo_opt1(const double* F, double* C, const int32_t* offsets, int natoms, int m, int k, const BondPenalty& p,
                    double tol, int maxit) {
  const int n = offsets[natoms];
  const int len = m * (m - 1) / 2;
  const int64_t L = int64_t{n} * m;
  double *block = nullptr, *g = nullptr, *d = nullptr, *pd = nullptr, *H = nullptr, *x = nullptr, *C0 = nullptr;
  if (master) {
    block = arena_alloc<double>(5 * int64_t{len} + L + 1);
    g = block, d = g + len, pd = d + len, H = pd + len, x = H + len, C0 = x + len;
  }
  for (int i = 0; i < maxit; ++i) {
    double E = 0, gmax = 0;
    qm_t_fCboo(&E, g, F, C, offsets, natoms, m, k, p);
    int done = 0;
    if (master) {
      gmax = absmax(g, len);
      std::printf("It=%4d: f=%16.12lf g=%13.10lf\n", i, E, gmax);
      std::fflush(stdout);
      done = gmax <= tol;
      if (!done)
        for (int l = 0; l < len; ++l) d[l] = -g[l] / gmax;
    }
    if (master_value(done)) {
      if (master) arena_free(block);
      return 0;
    }
    if (i > 0) {
      qm_t_fxCboo(H, F, C, pd, offsets, natoms, m, k, p);
      if (master) {
        const double beta = dot(d, H, len) / dot(pd, H, len);
        add(d, pd, len, -beta);
        scale(d, len, 1 / absmax(d, len));
      }
    }
    qm_t_fxCboo(H, F, C, d, offsets, natoms, m, k, p);
    double t = 0, f0 = E, ta = 0, fa = 0, ga = 0, tb = 0, fb = 0, gb = 0;
    bool has_b = false;
    if (master) {
      const double g0 = dot(d, g, len);
      t = std::clamp(-g0 / std::max(dot(d, H, len), kMinCurvature), -kLineClip, kLineClip);
      copy(C0, C, L);
      std::printf(" d = %10.8lf f = %13.10lf g = %11.8lf\n", 0.0, 0.0, g0);
      fa = f0, ga = g0;
    }
    for (int j = 0; j < kTrials; ++j) {
      if (master) {
        copy(C, C0, L);
        for (int l = 0; l < len; ++l) x[l] = t * d[l];
      }
      rotate(C, C, x, n, m, m);
      qm_t_fCboo(&E, g, F, C, offsets, natoms, m, k, p);
      int accept = 0;
      double gt = 0;
      if (master) {
        gt = dot(d, g, len);
        std::printf(" d = %10.8lf f = %13.10lf g = %11.8lf\n", t, E - f0, gt);
        std::fflush(stdout);
        accept = std::fabs(gt) <= tol / 8 ||
                 !secant_next_trial(t, ta, fa, ga, tb, fb, gb, has_b, E, gt, f0, kLineClip, kMinCurvature);
      }
      if (master_value(accept)) break;
    }
    if (master) copy(pd, d, len);
  }
  if (master) {
    limit_line("Bond-orbital optimiser", maxit);
    arena_free(block);
  }
  return 1;
}

void qm_t_fCboo_test(const double* F, const double* C, const int32_t* offsets, int natoms, int m, int k,
                     const BondPenalty& p) {
  const int n = offsets[natoms];
  const int len = m * (m - 1) / 2;
  const int64_t L = int64_t{n} * m;
  double *block = nullptr, *g0 = nullptr, *gp = nullptr, *gm = nullptr, *q = nullptr, *Hx = nullptr, *e = nullptr,
         *Cs = nullptr;
  if (master) {
    block = arena_alloc<double>(6 * int64_t{len} + L + 1);
    g0 = block, gp = g0 + len, gm = gp + len, q = gm + len, Hx = q + len, e = Hx + len, Cs = e + len;
    clear(e, len, 0.0);
  }
  double E0 = 0, Ep = 0, Em = 0;
  qm_t_fCboo(&E0, g0, F, C, offsets, natoms, m, k, p);
  if (m < 2) {
    if (master) arena_free(block);
    return;
  }
  for (int i = 0; i < len; ++i) {
    for (int sign = 1; sign >= -1; sign -= 2) {
      if (master) copy(Cs, C, L), e[i] = sign * kStep;
      rotate(Cs, Cs, e, n, m, m);
      qm_t_fCboo(sign > 0 ? &Ep : &Em, sign > 0 ? gp : gm, F, Cs, offsets, natoms, m, k, p);
    }
    if (master) {
      e[i] = 1;
      std::printf("g(%4d) = %11.8lf (%11.8lf)\n", i + 1, g0[i], g0[i] - (Ep - Em) * kFactor);
      for (int l = 0; l < len; ++l) q[l] = (gp[l] - gm[l]) * kFactor;
    }
    qm_t_fxCboo(Hx, F, C, e, offsets, natoms, m, k, p);
    if (!master) continue;
    e[i] = 0;
    std::printf("h(%4d) = %11.8lf (%11.8lf)\n", i + 1, Hx[i], Hx[i] - (Ep + Em - 2 * E0) * kFactor2);
    prmat(Hx, 1, len, 0);
    for (int l = 0; l < len; ++l) q[l] = Hx[l] - q[l];
    prmat(q, 1, len, 0);
    std::fflush(stdout);
  }
  if (master) arena_free(block);
}

}  // namespace qv
