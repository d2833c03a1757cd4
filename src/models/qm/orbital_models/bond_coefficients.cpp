// Coefficient functionals of bond orbitals. One routine forms the value and
// gradient and, along a direction D, the Hessian product: the normalised
// orbitals and their change Qd = d/|c| - ((c.d)/|c|^2) q, the overlap,
// energy and coupling terms by collective products (the subspace form with
// Z = S^-1 from the eigenpairs of S, dZ = -Z dS Z), the locality penalty
// last (its norm form reads the other terms' gradient), then the chain rule
// of the normalisation. The subspace form needs independent orbitals: an
// overlap eigenvalue at or below 1e-12 of the largest stops the run with one line.
// Tests: tests/models/qm/orbital_functionals/bond_coefficients_test.cpp.
#include "models/qm/orbital_models/bond_coefficients.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "models/qm/orbital_models/locality_penalty.hpp"
#include "models/qm/orbital_models/secant_search.hpp"
#include "models/qm/orbital_models/centre_functional.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

// Evaluates an energy of m orbitals that depends only on their directions, with its gradient and
// Hessian products, and minimises it over the raw coefficients. The public evaluators are thin
// fronts that choose value-and-gradient or product mode and the penalised or subspace form; the
// optimisers and the test routines reach the energy through the fronts driven by b. Products,
// diagonalisations and master_value are collective, so all processes must make the same calls in
// the same order, while the arrays and energies live on the master. Decisions are therefore taken
// there and broadcast before a loop branches on them.
constexpr double kEigenFloor = 1e-6, kNewtonRadius = 0.0625, kLineClip = 0.125, kMinCurvature = 1e-6;
// Bound on the energy evaluations of one line search; if none is accepted, C stays at the last
// point evaluated.
constexpr int kTrials = 12;
constexpr double kDependent = 1e-12;  // overlap eigenvalues relative to the largest
// The factors are tied to the step h = 2^-16: kFactor = 1/(2h) = 2^15 serves first derivatives and
// kFactor2 = 1/h^2 = 2^32 second ones. Changing one means changing all three.
constexpr double kStep = 1.52587890625e-05, kFactor = 32768, kFactor2 = 4294967296.0;

// Largest Euclidean norm over consecutive columns of n elements: (3, 4, 0, 1) with n = 2 gives 5.
// A tail shorter than n is skipped and count 0 gives 0; n must be positive or the loop would not
// advance.
double largest_block_norm(const double* x, int64_t count, int n) {
  double best = 0;
  for (int64_t o = 0; o + n <= count; o += n) best = std::max(best, std::sqrt(dot(x + o, x + o, n)));
  return best;
}

void limit_line(const char* what, int maxit) {
  std::printf(" %s stopped at its limit of %d iterations without converging\n", what, maxit);
  std::fflush(stdout);
}

// E and G (D null), or the Hessian product Hd along D (G then internal).
void coefficients(double* E, double* G, double* Hd, const double* F, const double* C, const double* D,
                  const int32_t* offsets, int natoms, int m, const BondCoefficients& p, bool subspace) {
  const int n = offsets[natoms];
  const int64_t L = int64_t{n} * m, M = packed_size(m), mm = int64_t{m} * m;
  const bool along = E == nullptr;  // the product form; D lives on the master only, E is alike everywhere
  double *block = nullptr, *Q = nullptr, *Qd = nullptr, *T = nullptr, *Tp = nullptr, *Gi = nullptr, *S = nullptr,
         *S0 = nullptr, *dS = nullptr, *dS0 = nullptr, *W = nullptr, *dW = nullptr, *Z = nullptr, *dZ = nullptr,
         *V = nullptr, *dV = nullptr, *U = nullptr, *X = nullptr, *Y = nullptr, *A1 = nullptr, *ev = nullptr,
         *nrm = nullptr, *Sc = nullptr;
  double e = 0;
  if (master) {
    // The size must match the carving below: five n x m arrays, eleven packed and four full m x m
    // ones, two vectors of m. For n = 3, m = 2 that is 30 + 33 + 16 + 4 = 83 doubles.
    block = arena_alloc<double>(5 * L + 11 * M + 4 * mm + 2 * int64_t{m});
    Q = block, Qd = Q + L, T = Qd + L, Tp = T + L, Gi = Tp + L, S = Gi + L, S0 = S + M, dS = S0 + M, dS0 = dS + M;
    W = dS0 + M, dW = W + M, Z = dW + M, dZ = Z + M, V = dZ + M, dV = V + M, Sc = dV + M, U = Sc + M, X = U + mm;
    Y = X + mm, A1 = Y + mm, ev = A1 + mm, nrm = ev + m;
    // The product mode needs the gradient too, for the penalty and the chain rule, so it gets an
    // internal one.
    if (!G) G = Gi;
    for (int i = 0; i < m; ++i) {
      const int64_t o = int64_t{n} * i;
      nrm[i] = dot(C + o, C + o, n);
      const double r = 1 / std::sqrt(nrm[i]);
      for (int mu = 0; mu < n; ++mu) Q[o + mu] = r * C[o + mu];
      if (along) {
        // The change of a unit vector has no part along it. For c = (3, 4) and d = (1, 0), q =
        // (0.6, 0.8), cd = 3/25 = 0.12 and Qd = (0.128, -0.096), whose product with q is 0.
        const double cd = dot(C + o, D + o, n) / nrm[i];
        for (int mu = 0; mu < n; ++mu) Qd[o + mu] = r * D[o + mu] - cd * Q[o + mu];
      }
    }
  }
  multiply(Q, Q, S, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (along) {
    // Neither product is symmetric alone; only their sum is, so both must be added into dS before
    // it is used as a packed symmetric matrix.
    multiply(Qd, Q, dS, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(Q, Qd, dS, m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  }
  if (master) {
    // The sum runs over pairs i > j, so the diagonal is cleared in a copy; the subspace form still
    // needs S with its unit diagonal.
    copy(S0, S, M);
    zer0m(S0, m);
    e = p.c * dot(S0, S0, M);
    if (along) copy(dS0, dS, M), zer0m(dS0, m);
  }
  // Each pair is stored once, yet S_ij depends on both q_i and q_j, so the gradient for q_i is 2c
  // times the sum of S_ij q_j. Factor 0.0 makes this the first write to G; later terms add to it.
  multiply(Q, S0, G, n, m, m, 2 * p.c, 0.0, kStoreFull, kStorePacked, kStoreFull);
  if (along) {
    multiply(Q, dS0, Hd, n, m, m, 2 * p.c, 0.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(Qd, S0, Hd, n, m, m, 2 * p.c, 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  multiply(F, Q, T, n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Q, T, W, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (along) {
    multiply(F, Qd, Tp, n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(Q, Tp, dW, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(Qd, T, dW, m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  }
  if (!subspace) {
    if (master) {
      // The diagonal of W has to be summed before it is cleared for the coupling term, which
      // counts pairs only.
      for (int i = 0; i < m; ++i) e += p.a * W[packed_index(i, i)];
      add(G, T, L, 2 * p.a);
      if (along) add(Hd, Tp, L, 2 * p.a);
      zer0m(W, m);
      e += p.b * dot(W, W, M);
      if (along) zer0m(dW, m);
    }
    multiply(T, W, G, n, m, m, 2 * p.b, 1.0, kStoreFull, kStorePacked, kStoreFull);
    if (along) {
      multiply(T, dW, Hd, n, m, m, 2 * p.b, 1.0, kStoreFull, kStorePacked, kStoreFull);
      multiply(Tp, W, Hd, n, m, m, 2 * p.b, 1.0, kStoreFull, kStorePacked, kStoreFull);
    }
  } else {
    // The diagonaliser gets a copy as its input, leaving S untouched.
    if (master) copy(Sc, S, M);
    diagonalize(Sc, U, ev, m);
    if (master) {
      // The negated comparison also stops on a NaN eigenvalue. With a largest eigenvalue of 2 the
      // limit is 2e-12.
      for (int k = 0; k < m; ++k)  // ascending: dependence shows in the lowest against the largest
        if (!(ev[k] > kDependent * ev[m - 1]))
          stopf(" Bond-orbital subspace functional: the orbitals are linearly dependent (overlap eigenvalue %.3e)\n",
                ev[k]);
      // The eigenvectors are scaled by the inverse square roots of their eigenvalues, so that U
      // U^T below is S^-1.
      normv(U, ev, m, m, 1);
    }
    multiply(U, U, Z, m, m, m, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    multiply(W, Z, X, m, m, m, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
    // V = Z W Z, built from X = W Z; it carries the response of S^-1 in the gradient 2 F Q Z - 2 Q
    // V.
    multiply(Z, X, V, m, m, m, 1.0, 0.0, kStorePacked, kStoreFull, kStorePacked);
    if (master)
      for (int i = 0; i < m; ++i) e += X[i + int64_t{m} * i];  // tr(W Z)
    multiply(T, Z, G, n, m, m, 2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(Q, V, G, n, m, m, -2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
    if (along) {
      // dZ has to be complete before A1 and dV, which both read it.
      multiply(dS, Z, Y, m, m, m, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
      multiply(Z, Y, dZ, m, m, m, -1.0, 0.0, kStorePacked, kStoreFull, kStorePacked);
      multiply(dW, Z, A1, m, m, m, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
      multiply(W, dZ, A1, m, m, m, 1.0, 1.0, kStorePacked, kStorePacked, kStoreFull);
      // Product rule on V = Z (W Z): dV = dZ X + Z A1, where A1 = dW Z + W dZ. Only the sum of the
      // two terms is symmetric.
      multiply(dZ, X, dV, m, m, m, 1.0, 0.0, kStorePacked, kStoreFull, kStorePacked);
      multiply(Z, A1, dV, m, m, m, 1.0, 1.0, kStorePacked, kStoreFull, kStorePacked);
      multiply(Tp, Z, Hd, n, m, m, 2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
      multiply(T, dZ, Hd, n, m, m, 2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
      multiply(Qd, V, Hd, n, m, m, -2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
      multiply(Q, dV, Hd, n, m, m, -2.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
    }
  }
  // The rest is serial. Since E is set only past this point, the other processes keep whatever
  // value their caller gave it.
  if (!master) return;
  for (int i = 0; i < m; ++i) {
    const int64_t o = int64_t{n} * i;
    if (!along) {
      // A positive s selects the penalty form that takes z and s; otherwise only w is passed. The
      // product mode must branch on the same test, or it would differentiate another functional.
      if (p.s > 0)
        qm_fCbn(&e, G + o, Q + o, offsets, natoms, p.w, p.z, p.s);
      else
        qm_fC0bn(&e, G + o, Q + o, offsets, natoms, p.w);
    } else if (p.s > 0) {
      qm_fxCbn(G + o, Hd + o, Q + o, Qd + o, offsets, natoms, p.w, p.z, p.s);
    } else {
      qm_fxC0bn(G + o, Hd + o, Q + o, Qd + o, offsets, natoms, p.w);
    }
    // From here derivatives with respect to q_i become derivatives with respect to c_i: divide by
    // |c_i|, then remove the part along q_i.
    const double len = std::sqrt(nrm[i]);
    scale(G + o, n, 1 / len);
    if (along) {
      scale(Hd + o, n, 1 / len);
      // The factor 1/|c| changes along D as well, by -(c.d)/|c|^2 times itself. G must already be
      // scaled and not yet projected here.
      add(Hd + o, G + o, n, -dot(C + o, D + o, n) / nrm[i]);
      // r and its change rp are both taken before G and Hd are altered; the three updates below
      // then differentiate G - r q term by term.
      const double r = dot(G + o, Q + o, n), rp = dot(Hd + o, Q + o, n) + dot(G + o, Qd + o, n);
      add(G + o, Q + o, n, -r);
      add(Hd + o, Qd + o, n, -r);
      add(Hd + o, Q + o, n, -rp);
    } else {
      // Stretching c_i leaves the energy unchanged, so the gradient can have no component along
      // q_i.
      add(G + o, Q + o, n, -dot(G + o, Q + o, n));
    }
  }
  if (E) *E = e;
  arena_free(block);
}

}  // namespace

// Penalised form whatever the sign of b; a negative b simply enters as a negative coupling weight.
void qm_t_EC0b(double* E, double* G, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
               const BondCoefficients& p) {
  coefficients(E, G, nullptr, F, C, nullptr, offsets, natoms, m, p, false);
}

// Subspace form whatever the value of b. Neither a nor b is read, as the trace has weight 1.
void qm_t_EC1b(double* E, double* G, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
               const BondCoefficients& p) {
  coefficients(E, G, nullptr, F, C, nullptr, offsets, natoms, m, p, true);
}

// Only the sign of b matters for the choice, and b = 0 is still penalised. qm_t_ExCb must use the
// same test so that value and product agree.
void qm_t_ECb(double* E, double* G, const double* F, const double* C, const int32_t* offsets, int natoms, int m,
              const BondCoefficients& p) {
  coefficients(E, G, nullptr, F, C, nullptr, offsets, natoms, m, p, p.b < 0);
}

void qm_t_ExC0b(double* Hd, const double* F, const double* C, const double* D, const int32_t* offsets, int natoms,
                int m, const BondCoefficients& p) {
  coefficients(nullptr, nullptr, Hd, F, C, D, offsets, natoms, m, p, false);
}

void qm_t_ExC1b(double* Hd, const double* F, const double* C, const double* D, const int32_t* offsets, int natoms,
                int m, const BondCoefficients& p) {
  coefficients(nullptr, nullptr, Hd, F, C, D, offsets, natoms, m, p, true);
}

void qm_t_ExCb(double* Hd, const double* F, const double* C, const double* D, const int32_t* offsets, int natoms, int m,
               const BondCoefficients& p) {
  coefficients(nullptr, nullptr, Hd, F, C, D, offsets, natoms, m, p, p.b < 0);
}

// Builds the full Hessian column by column in each iteration, one collective product per free
// coefficient, so the cost grows quickly with n and m.
int qm_t_ECb_opt2(const double* F, double* C, const int32_t* offsets, int natoms, int m, int maxit,
                  const BondCoefficients& p, double tol) {
  const int n = offsets[natoms];
  const int64_t L = int64_t{n} * m;
  // Scaling an orbital changes nothing, so one coefficient of each is held and n - 1 stay free: n
  // = 5, m = 2 gives len = 8. Freeing all would add a zero eigenvalue per orbital at a stationary
  // point.
  const int len = m * (n - 1);
  const int64_t ll = int64_t{len} * len;
  double *block = nullptr, *Hp = nullptr, *V = nullptr, *g = nullptr, *ev = nullptr, *gt = nullptr, *t = nullptr,
         *G = nullptr, *dir = nullptr, *col = nullptr;
  int32_t* list = nullptr;
  if (master) {
    block = arena_alloc<double>(packed_size(len) + ll + 4 * int64_t{len} + 3 * L + 1);
    Hp = block, V = Hp + packed_size(len), g = V + ll, ev = g + len, gt = ev + len, t = gt + len, G = t + len;
    dir = G + L, col = dir + L;
    list = arena_alloc<int32_t>(len + 1);
    clear(dir, L, 0.0);
  }
  int i = 0;
  bool converged = false;
  while (i < maxit) {
    double E = 0, gmax = 0;
    if (master) {
      // The gradient scales as 1/|c|, so without unit columns tol and the step radius would mean
      // something different for each orbital.
      for (int k = 0; k < m; ++k)
        scale(C + int64_t{n} * k, n, 1 / std::sqrt(dot(C + int64_t{n} * k, C + int64_t{n} * k, n)));
      // Maps the free variables to positions in C; it is made anew because C has changed since the
      // last step.
      qm_t_iCn(list, C, n, m);
    }
    qm_t_ECb(&E, G, F, C, offsets, natoms, m, p);
    if (master) {
      for (int j = 0; j < len; ++j) g[j] = G[list[j]];
      gmax = absmax(g, len);
      std::printf("It=%3d: f=%16.12lf g=%13.10lf\n", i, E, gmax);
      std::fflush(stdout);
    }
    // Reached only after the converged step: i was set to -2 and then incremented, so this pass
    // prints the energy of the final point as It= -1 and leaves.
    if (i < 0) {
      converged = true;
      break;
    }
    if (len >= 1) {
      for (int j = 0; j < len; ++j) {
        // dir is a unit vector for one product and goes back to zero afterwards; a leftover 1
        // would mix two columns.
        if (master) dir[list[j]] = 1;
        qm_t_ExCb(col, F, C, dir, offsets, natoms, m, p);
        if (!master) continue;
        dir[list[j]] = 0;
        // Symmetry lets column j supply only the rows l >= j of the packed Hessian.
        for (int l = j; l < len; ++l) Hp[packed_index(l, j)] = col[list[l]];
      }
      diagonalize(Hp, V, ev, len);
    }
    if (master) {
      // The gradient is turned into the eigenvector basis, where the step is found mode by mode,
      // and the step is turned back below.
      for (int k = 0; k < len; ++k) gt[k] = dot(V + int64_t{len} * k, g, len);
      // Applies the 1e-6 floor to the curvatures, so that flat modes do not give unbounded steps.
      vmaxabs(ev, len, kEigenFloor);
      if (len >= 1) rstep(t, gt, ev, nullptr, nullptr, len, kNewtonRadius);
      // Convergence does not skip the step: it is still added to C before the closing evaluation.
      if (tol >= gmax) i = -2;
    }
    i = master_value(i);
    if (master)
      for (int j = 0; j < len; ++j) {
        double x = 0;
        for (int k = 0; k < len; ++k) x += V[j + int64_t{len} * k] * t[k];
        C[list[j]] += x;
      }
    ++i;
  }
  if (master) {
    if (!converged) limit_line("Bond-coefficient Newton optimiser", maxit);
    arena_free(block);
  }
  return converged ? 0 : 1;
}

// The array T is read on the master only. Convergence is judged at the top of an iteration, on the
// largest gradient norm of one orbital rather than on single elements.
int qm_t_ECb_opt1(const double* F, double* C, const double* T, const int32_t* offsets, int natoms, int m, int maxit,
                  const BondCoefficients& p, double tol) {
  const int n = offsets[natoms];
  const int64_t L = int64_t{n} * m;
  double *block = nullptr, *G = nullptr, *d = nullptr, *pd = nullptr, *H = nullptr, *C0 = nullptr;
  if (master) {
    block = arena_alloc<double>(5 * L + m);
    G = block, d = G + L, pd = d + L, H = pd + L, C0 = H + L;
  }
  for (int i = 0; i < maxit; ++i) {
    double E = 0, gmax = 0;
    if (master) {
      if (T) muln(C, C, T, L);
      for (int k = 0; k < m; ++k)
        scale(C + int64_t{n} * k, n, 1 / std::sqrt(dot(C + int64_t{n} * k, C + int64_t{n} * k, n)));
    }
    qm_t_ECb(&E, G, F, C, offsets, natoms, m, p);
    int done = 0;
    if (master) {
      if (T) muln(G, G, T, L);
      gmax = largest_block_norm(G, L, n);
      std::printf("It=%4d: f=%16.12lf g=%13.10lf\n", i, E, gmax);
      std::fflush(stdout);
      done = tol >= gmax;
      // Scales the direction so that its longest orbital part has norm 1. A zero gradient has
      // already met a tol of zero or more, so it is not divided by.
      if (!done)
        for (int64_t x = 0; x < L; ++x) d[x] = -G[x] / gmax;
    }
    if (master_value(done)) {
      if (master) arena_free(block);
      return 0;
    }
    if (i > 0) {
      // Subtracting this multiple of the previous direction makes d.H.pd zero, with the Hessian
      // taken at the current C.
      qm_t_ExCb(H, F, C, pd, offsets, natoms, m, p);
      if (master) {
        add(d, pd, L, -dot(d, H, L) / dot(pd, H, L));
        // Restores the unit scale lost by the mixing, so that t again bounds the movement of each
        // orbital.
        scale(d, L, 1 / largest_block_norm(d, L, n));
      }
    }
    qm_t_ExCb(H, F, C, d, offsets, natoms, m, p);
    double t = 0, f0 = E, ta = 0, fa = 0, ga = 0, tb = 0, fb = 0, gb = 0;
    bool has_b = false;
    if (master) {
      const double g0 = dot(d, G, L);
      // Newton step along d, clipped: slope -0.5 and curvature 2 give 0.25, cut to 0.125. Negative
      // curvature is replaced by the 1e-6 floor, so the step still goes downhill.
      t = std::clamp(-g0 / std::max(dot(d, H, L), kMinCurvature), -kLineClip, kLineClip);
      copy(C0, C, L);
      std::printf(" d = %10.8lf f = %13.10lf g = %11.8lf\n", 0.0, 0.0, g0);
      fa = f0, ga = g0;
    }
    for (int j = 0; j < kTrials; ++j) {
      // Trials always start from C0, so they do not accumulate; the columns need no renormalising
      // here because the functional does it inside.
      if (master)
        for (int64_t x = 0; x < L; ++x) C[x] = C0[x] + t * d[x];
      qm_t_ECb(&E, G, F, C, offsets, natoms, m, p);
      int accept = 0;
      double gt = 0;
      if (master) {
        if (T) muln(G, G, T, L);
        gt = dot(d, G, L);
        std::printf(" d = %10.8lf f = %13.10lf g = %11.8lf\n", t, E - f0, gt);
        std::fflush(stdout);
        // Stops when the slope along d is small enough, or when the secant routine returns false;
        // otherwise that routine has set the next t.
        accept = std::fabs(gt) <= tol / 8 ||
                 !secant_next_trial(t, ta, fa, ga, tb, fb, gb, has_b, E, gt, f0, kLineClip, kMinCurvature);
      }
      if (master_value(accept)) break;
    }
    if (master) copy(pd, d, L);
  }
  if (master) {
    limit_line("Bond-coefficient optimiser", maxit);
    arena_free(block);
  }
  return 1;
}

// Prints each analytic derivative with its deviation from the difference quotient in brackets, so
// agreement shows as values near zero.
void qm_t_ECb_test(const double* F, const double* C, const int32_t* offsets, int natoms, int m,
                   const BondCoefficients& p) {
  const int n = offsets[natoms];
  const int64_t l = int64_t{n} * m;
  double *block = nullptr, *G0 = nullptr, *Gp = nullptr, *Gm = nullptr, *Hx = nullptr, *e = nullptr, *X = nullptr;
  if (master) {
    block = arena_alloc<double>(6 * l);
    G0 = block, Gp = G0 + l, Gm = Gp + l, Hx = Gm + l, e = Hx + l, X = e + l;
    copy(X, C, l);
    clear(e, l, 0.0);
  }
  double E0 = 0, Ep = 0, Em = 0;
  qm_t_ECb(&E0, G0, F, X, offsets, natoms, m, p);
  for (int64_t i = 0; i < l; ++i) {
    if (master) X[i] = C[i] + kStep;
    qm_t_ECb(&Ep, Gp, F, X, offsets, natoms, m, p);
    if (master) X[i] = C[i] - kStep;
    qm_t_ECb(&Em, Gm, F, X, offsets, natoms, m, p);
    if (master) {
      // X is restored before the Hessian product, which must be taken at C itself.
      X[i] = C[i], e[i] = 1;
      std::printf("g(%4d) = %11.8lf (%11.8lf)\n", static_cast<int>(i + 1), G0[i], G0[i] - (Ep - Em) * kFactor);
    }
    qm_t_ExCb(Hx, F, X, e, offsets, natoms, m, p);
    if (!master) continue;
    e[i] = 0;
    // The factor 2^32 magnifies rounding too: an error of 1e-15 in the energies shows up as about
    // 4e-6 here.
    std::printf("h(%4d) = %11.8lf (%11.8lf)\n", static_cast<int>(i + 1), Hx[i], Hx[i] - (Ep + Em - 2 * E0) * kFactor2);
    prmat(Hx, 1, static_cast<int>(l), 0);
    for (int64_t x = 0; x < l; ++x) Gp[x] = Hx[x] - (Gp[x] - Gm[x]) * kFactor;
    prmat(Gp, 1, static_cast<int>(l), 0);
    std::fflush(stdout);
  }
  if (master) arena_free(block);
}

// Each block is tested alone against the same E0, so the printed changes are not cumulative. An
// entry stays 0 when its block is kept.
void qm_t_ECb_c0_test(const double* F, const double* C, const int32_t* offsets, int natoms, int m,
                      const BondCoefficients& p, double thr) {
  const int n = offsets[natoms];
  const int64_t L = int64_t{n} * m;
  double *block = nullptr, *dE = nullptr, *X = nullptr, *G = nullptr;
  if (master) {
    block = arena_alloc<double>(int64_t{natoms} * m + 2 * L);
    dE = block, X = dE + int64_t{natoms} * m, G = X + L;
  }
  double E0 = 0, E = 0;
  qm_t_ECb(&E0, G, F, C, offsets, natoms, m, p);
  for (int k = 0; k < m; ++k)
    for (int A = 0; A < natoms; ++A) {
      int zeroed = 0;
      if (master) {
        // A fresh copy undoes the block zeroed in the previous pass.
        copy(X, C, L);
        const int64_t o = int64_t{n} * k + offsets[A];
        const int nA = offsets[A + 1] - offsets[A];
        dE[A + int64_t{natoms} * k] = 0;
        if (dot(X + o, X + o, nA) < thr) clear(X + o, nA, 0.0), zeroed = 1;
      }
      // The broadcast keeps all processes in step: each must either enter the evaluation below or
      // skip it.
      if (!master_value(zeroed)) continue;
      qm_t_ECb(&E, G, F, X, offsets, natoms, m, p);
      if (master) dE[A + int64_t{natoms} * k] = E - E0;
    }
  if (master) {
    std::printf("\ndE:\n");
    prmat(dE, natoms, m, 0);
    std::fflush(stdout);
    arena_free(block);
  }
}

}  // namespace qv
