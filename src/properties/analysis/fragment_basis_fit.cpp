// Fragment fits over basis functions. The Hessian is inverted through its
// eigenvalues: directions below 1e-8 of the largest are dropped. With the
// constraint the step is the Newton step subject to q + J^T step = 0, so each
// fragment's dipole about its nucleus vanishes to first order: lambda =
// (J^T H+ J)+ (q - J^T H+ g), g += J lambda (constraint combinations below
// 1e-6 of the largest eigenvalue dropped). Points with rho <= 0 are skipped;
// where F <= 0 the objective falls back to the quadratic form and the shares
// are not taken.
// Tests: tests/properties/atomic_fragments_test.cpp (the index kernels,
// gradient and Hessian against differences, dipole derivatives, the fit of a
// density that the basis holds exactly, the constrained dipoles).
#include "properties/analysis/fragment_basis_fit.hpp"

#include <cmath>
#include <cstdio>

#include "dft/grids/basis_values.hpp"
#include "integrals/harmonics/harmonic_values.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kHessianCut = 1e-8;
constexpr double kConstraintCut = 1e-6;

// Sparse basis values at one point, with per-atom offsets into the list.
struct PointValues {
  // m is the number of values at the current point. Atom a owns the entries offsets[a] up to
  // offsets[a + 1] of v and idx, so one slice holds the functions of one atom.
  int atoms = 0, m = 0;
  double* v = nullptr;
  int32_t* list = nullptr;
  int32_t* offsets = nullptr;
  int32_t* idx = nullptr;
  explicit PointValues(const BasisBlock* basis) : atoms(basis->natom) {
    v = arena_alloc<double>(basis->nbf + 1);
    list = arena_alloc<int32_t>(int64_t{basis->nbf} + 2 * atoms + 2);
    offsets = list + atoms + 1;
    idx = offsets + atoms + 1;
    for (int a = 0; a < atoms; ++a) list[a] = a;
    list[atoms] = -1;
  }
  void at(const BasisBlock* basis, const double* x) { m = bfval0(basis, x, list, v, idx, offsets); }
  // v is the first allocation, and callers count on its release to give back list and their own
  // later scratch as well. Keep it first.
  void release() { arena_free(v); }
};

// First index k with h_k > cut h_(n-1) (n when none).
int first_kept(const double* h, int n, double cut) {
  // Reads h as ascending, with the largest value last. With h = (1e-12, 1e-3, 2) and cut = 1e-8
  // the threshold is 2e-8 and the result is 1. A largest value of zero or less keeps nothing.
  for (int k = 0; k < n; ++k)
    if (h[k] > cut * h[n - 1]) return k;
  return n;
}

// The packed pseudo-inverse sum_k>=K0 C_k C_k^T / |h_k| of a symmetric
// matrix from its eigenpairs (collective; A destroyed, result in A).
int pseudo_inverse(double* A, double* C, double* h, int n, double cut, const char* first, const char* values,
                   const char* vectors) {
  diagonalize(A, C, h, n);
  int32_t k0 = 0;
  if (master) {
    k0 = first_kept(h, n, cut);
    std::printf("%s=%d\n", first, k0);
    std::printf("%s\n", values);
    prmat(h, 1, n, 0);
    std::printf("%s\n", vectors);
    prmat(C, n, n, 0);
    // Scales each kept column by 1 / sqrt|h_k|, so the plain product of the block with its
    // transpose below already carries the factor 1 / |h_k|.
    normv(C + int64_t{k0} * n, h + k0, n, n - k0, 1);
  }
  // The cut is found on the master alone. Every process needs the same k0, because it sets the
  // column count and decides whether the multiply is entered at all.
  mpi_message(&k0, 1, kMsgInt32, 0, 'b');
  if (k0 < n) {
    multiply(C + int64_t{k0} * n, C + int64_t{k0} * n, A, n, n - k0, n, 1.0, 0.0, kStoreFull, kStoreTransposed,
             kStorePacked);
  } else if (master) {
    // diagonalize has overwritten A, so with no direction kept it is cleared by hand; the step
    // built from it is then zero.
    for (int64_t e = 0; e < packed_size(n); ++e) A[e] = 0.0;
  }
  return k0;
}

// y = A x for packed symmetric A.
void packed_mv(double* y, const double* A, const double* x, int n) {
  for (int i = 0; i < n; ++i) y[i] = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* row = A + packed_size(i);
    for (int j = 0; j < i; ++j) {
      y[i] += row[j] * x[j];
      y[j] += row[j] * x[i];
    }
    y[i] += row[i] * x[i];
  }
}

}  // namespace

void add_bibi(double* acc, const double* v, const int32_t* idx, int m, double s) {
  for (int i = 0; i < m; ++i) acc[idx[i]] += s * v[i] * v[i];
}

void add_bic(double* a, const double* v, const int32_t* idx, int m, double s) {
  for (int i = 0; i < m; ++i) a[idx[i]] += s * v[i];
}

void add_bibjc(double* H, const double* v, const int32_t* idx, int m, double s) {
  for (int i = 0; i < m; ++i) {
    // Writes to the lower triangle need idx[j] <= idx[i], which holds because idx ascends. For idx
    // = (2, 5) row 5 starts at 15, so the entries 17 and 20 change, and row 2 adds to entry 5.
    double* row = H + packed_size(idx[i]);
    const double si = s * v[i];
    for (int j = 0; j <= i; ++j) row[idx[j]] += si * v[j];
  }
}

void dot_cnbi(double* out, const double* c, const double* v, const int32_t* idx, int m) {
  double s = 0.0;
  for (int i = 0; i < m; ++i) s += c[idx[i]] * v[i];
  *out = s;
}

void atpart_intfb(double* E, double* g, double* H, const double* p, const BasisBlock* basis, const double* rho,
                  const double* xyz, const double* weight, int kl, int64_t npts) {
  const int n = basis->nbf;
  for (int i = 0; i < n; ++i) g[i] = 0.0;
  for (int64_t e = 0; e < packed_size(n); ++e) H[e] = 0.0;
  PointValues pv(basis);
  double sum = 0.0;
  for (int64_t j = 0; j < npts; ++j) {
    const double r = rho[j];
    if (r <= 0.0) continue;
    pv.at(basis, xyz + 3 * j);
    double F = 0.0;
    if (pv.m > 0) dot_cnbi(&F, p, pv.v, pv.idx, pv.m);
    const double w = weight[j];
    double gc, hc;
    // With r = 1, F = 2 and w = 1 the sum grows by 1 - ln 2 = 0.307, the slope 1 - r / F is 0.5
    // and the curvature r / F^2 is 0.25.
    if (kl != 0 && F > 0.0) {
      sum += w * (F - r - r * std::log(F / r));
      gc = w * (F - r) / F;
      hc = w * r / (F * F);
    } else {
      // The curvature 1 / r equals r / F^2 at F = r, so both forms agree to second order near a
      // good fit. With kl = 0 it does not depend on p, so one Newton step reaches the minimum.
      sum += w * (F - r) * (F - r) / (2.0 * r);
      gc = w * (F - r) / r;
      hc = w / r;
    }
    // A point out of reach of all functions has F = 0 and has added w r / 2 to the objective, but
    // it has no gradient or Hessian entries.
    if (pv.m == 0) continue;
    add_bic(g, pv.v, pv.idx, pv.m, gc);
    add_bibjc(H, pv.v, pv.idx, pv.m, hc);
  }
  *E = sum;
  pv.release();
}

void atpart_intfqrb(double* q, double* J, const double* p, const double* coords, const BasisBlock* basis,
                    const double* rho, const double* xyz, const double* weight, int64_t npts) {
  const int n = basis->nbf, natoms = basis->natom;
  for (int64_t k = 0; k < 3 * int64_t{natoms}; ++k) q[k] = 0.0;
  if (J != nullptr)
    for (int64_t k = 0; k < 3 * int64_t{natoms} * n; ++k) J[k] = 0.0;
  PointValues pv(basis);
  double* f = arena_alloc<double>(natoms + 1);
  for (int64_t j = 0; j < npts; ++j) {
    if (rho[j] <= 0.0) continue;
    const double* x = xyz + 3 * j;
    pv.at(basis, x);
    double F = 0.0;
    for (int A = 0; A < natoms; ++A) {
      const int b = pv.offsets[A], e = pv.offsets[A + 1];
      f[A] = 0.0;
      if (e > b) dot_cnbi(f + A, p, pv.v + b, pv.idx + b, e - b);
      F += f[A];
    }
    if (F <= 0.0) continue;
    const double scale = rho[j] * weight[j] / F;
    for (int A = 0; A < natoms; ++A) {
      const int b = pv.offsets[A], e = pv.offsets[A + 1];
      if (e <= b) continue;
      for (int c = 0; c < 3; ++c) {
        const double d = x[c] - coords[3 * A + c];
        q[3 * A + c] += f[A] * scale * d;
        if (J == nullptr) continue;
        double* column = J + (3 * int64_t{A} + c) * n;
        // Quotient rule for f_A / F: this term, from the change of F, goes to every function at
        // the point; the next adds chi / F for atom A's own functions. With f_A = 1, F = 4, chi =
        // 2 and rho w d = 1, an own function gets -0.125 + 0.5 = 0.375.
        add_bic(column, pv.v, pv.idx, pv.m, -f[A] * scale / F * d);
        add_bic(column, pv.v + b, pv.idx + b, e - b, scale * d);
      }
    }
  }
  arena_free(pv.v);
}

void atpart_intqlb(double* Q, const double* p, const double* coords, const BasisBlock* basis, const double* rho,
                   const double* xyz, const double* weight, int lmax, int64_t npts) {
  const int natoms = basis->natom;
  const int nc = (lmax + 1) * (lmax + 1);
  for (int64_t k = 0; k < int64_t{nc} * natoms; ++k) Q[k] = 0.0;
  PointValues pv(basis);
  double* f = arena_alloc<double>(natoms + 1);
  // Room for lmax up to 9: (9 + 1)^2 = 100 harmonics and 220 Cartesian monomials.
  double Y[100], stack[220];
  for (int64_t j = 0; j < npts; ++j) {
    if (rho[j] <= 0.0) continue;
    const double* x = xyz + 3 * j;
    pv.at(basis, x);
    double F = 0.0;
    for (int A = 0; A < natoms; ++A) {
      const int b = pv.offsets[A], e = pv.offsets[A + 1];
      f[A] = 0.0;
      if (e > b) dot_cnbi(f + A, p, pv.v + b, pv.idx + b, e - b);
      F += f[A];
    }
    if (F <= 0.0) continue;
    for (int A = 0; A < natoms; ++A) {
      if (pv.offsets[A + 1] <= pv.offsets[A]) continue;
      // The displacement goes in slots 1 to 3 without being scaled to unit length, so a harmonic
      // of degree l grows as r^l and Q holds moments, not angular averages.
      for (int c = 0; c < 3; ++c) stack[c + 1] = x[c] - coords[3 * A + c];
      shval0(Y, stack, lmax);
      const double s = rho[j] * weight[j] * f[A] / F;
      for (int c = 0; c < nc; ++c) Q[int64_t{A} * nc + c] += s * Y[c];
    }
  }
  arena_free(pv.v);
}

void atpart_optfb(double* p, const double* coords, const BasisBlock* basis, const double* xyz, const double* weight,
                  const double* rho, double tol, int natoms, int64_t npts, int constrained, int maxit) {
  const int n = basis->nbf;
  const int L = 3 * natoms;
  const int64_t np = packed_size(n);
  const int64_t extra = constrained ? L + 2 * int64_t{L} * n + packed_size(L) + int64_t{L} * L + 2 * L : 0;
  double* H = arena_alloc<double>(np + int64_t{n} * n + 3 * int64_t{n} + extra + 1);
  double* C = H + np;
  double* h = C + int64_t{n} * n;
  double* g = h + n;
  double* step = g + n;
  double* q = step + n;
  double* J = q + L;
  double* B = J + int64_t{L} * n;
  double* M = B + int64_t{L} * n;
  double* Z = M + packed_size(L);
  double* a = Z + int64_t{L} * L;
  double* lambda = a + L;
  // Any incoming p is discarded. At p = 0 the model vanishes everywhere, which is why the first
  // pass uses the quadratic form and leaves out the constraint: F <= 0 would give q = 0 and J = 0.
  for (int i = 0; i < n; ++i) p[i] = 0.0;
  for (int It = 0; It < maxit; ++It) {
    // Only the master updates p, so it is sent out before each process integrates its own points.
    mpi_message(p, n, kMsgDouble, 0, 'b');
    double E = 0.0;
    atpart_intfb(&E, g, H, p, basis, rho, xyz, weight, It > 0 ? 1 : 0, npts);
    mpi_message(&E, 1, kMsgDouble, 0, '+');
    mpi_message(g, n, kMsgDouble, 0, '+');
    mpi_message(H, np, kMsgDouble, 0, '+');
    const bool constrain = constrained && It > 0;
    if (constrain) {
      atpart_intfqrb(q, J, p, coords, basis, rho, xyz, weight, npts);
      mpi_message(q, L, kMsgDouble, 0, '+');
      mpi_message(J, int64_t{L} * n, kMsgDouble, 0, '+');
    }
    pseudo_inverse(H, C, h, n, kHessianCut, "N0", "h:", "C:");
    if (constrain) {
      multiply(H, J, B, n, n, L, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(J, B, M, L, n, L, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      if (master) {
        std::printf("A:\n");
        prmat(M, L, 0, 0);
      }
      pseudo_inverse(M, Z, a, L, kConstraintCut, "K0", "a:", "Z:");
      if (master) {
        std::printf("A:\n");
        prmat(M, L, 0, 0);
        std::printf("q:\n");
        prmat(q, natoms, -3, 0);
        // B^T g equals J^T H+ g because H+ is symmetric. This needs the unconstrained g, so it
        // comes before J lambda is added.
        for (int k = 0; k < L; ++k) {
          double s = 0.0;
          for (int i = 0; i < n; ++i) s += B[int64_t{k} * n + i] * g[i];
          q[k] -= s;
        }
        packed_mv(lambda, M, q, L);
        for (int k = 0; k < L; ++k)
          for (int i = 0; i < n; ++i) g[i] += J[int64_t{k} * n + i] * lambda[k];
        std::printf("q1:\n");
        prmat(q, natoms, -3, 0);
        std::printf("b:\n");
        prmat(lambda, natoms, -3, 0);
      }
    }
    int32_t done = 0;
    if (master) {
      packed_mv(step, H, g, n);
      double d = 0.0;
      for (int i = 0; i < n; ++i) {
        // The step is -H+ g, and d = -g^T H+ g measures it in the metric of the Hessian. With one
        // function, H+ = 0.25 and g = 0.2, the step is -0.05, d = -0.01 and the printed g is 0.1.
        step[i] = -step[i];
        d += step[i] * g[i];
      }
      done = tol >= std::sqrt(std::fabs(d)) ? 1 : 0;
      std::printf(" It=%d E=%14.12lf g=%12.10lf\n", It, E, std::sqrt(std::fabs(d)));
      // The step is applied in the converged pass too, while the printed E belongs to p before it.
      for (int i = 0; i < n; ++i) p[i] += step[i];
      std::printf("p:\n");
      prmat(p, n, 1, 0);
    }
    // All processes must leave the loop together, or the next collective call would wait for those
    // that had left.
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done) break;
  }
  arena_free(H);
}

}  // namespace qv
