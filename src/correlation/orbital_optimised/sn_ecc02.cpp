// The spin-orbital orbital-optimised CC02 driver (sn_ecc02.hpp). Each step
// solves Jacobian x step = -(gradient, residual) approximately: a first
// step from the orbital-energy differences (Foo - Fvv and the pair sums),
// refined by a few passes with the Jacobian of sn_GX_CC02_v; the multipliers
// solve the transposed equations by the same preconditioned iteration.
// Everything is re-derived from the AO arrays and the current orbitals.
// Tests: tests/decks/correlation/ao_bench_sn_cc02_* (on a closed shell the
// energy of the restricted bench's CC02; " E(D)=" equals the energy).
#include "correlation/orbital_optimised/sn_ecc02.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/sn_cc02_terms.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

constexpr int kIterations = 64;
constexpr int kRefinements = 16;
// Compared with the plain sum of the two norms, singles block plus doubles block, never with
// squares; it ends the orbital cycle, the inner refinement and the multiplier passes alike.
constexpr double kThreshold = 1e-8;

// A rotation block with a doubles block.
struct Set {
  // The two blocks must lie back to back with ov first: loops over all entries start at ov and run
  // on into t2. Pointers only; the memory belongs to the arena block.
  double *ov, *t2;
};

double norm(const double* a, I n) {
  double s = 0.0;
  for (I x = 0; x < n; ++x) s += a[x] * a[x];
  return std::sqrt(s);
}

}  // namespace

void sn_ECC02(const char*, const char* H, const char* V, const char* orbitals, const char*, const char* D, double enn,
              const char* P, double* E, int N, int No) {
  const int Nv = N - No;
  // The products are formed in 64 bits because n4 soon outgrows an int. With N = 4 and No = 2: ov
  // = 4, t2n = 16, all = 20, n4 = 256.
  const I n = N, n2 = n * n, n4 = n2 * n2, ov = I{No} * Nv, t2n = ov * ov, all = ov + t2n;
  // One block holds every array, so freeing h releases them all. The six slots of length all are
  // T2 and the five sets below.
  double* h = arena_alloc<double>(2 * n2 + n4 + I{No} * No + I{Nv} * Nv + 6 * all + 1);
  double* v = h + n2;
  double* C = v + n4;
  double* Foo = C + n2;
  double* Fvv = Foo + I{No} * No;
  double* T2 = Fvv + I{Nv} * Nv;
  // Slot 0 belongs to T2 itself, which is why the sets are numbered from 1. With ov = 4 and all =
  // 20, carve(1) puts its ov at T2 + 20 and its t2 at T2 + 24.
  auto carve = [&](int k) { return Set{T2 + k * all, T2 + k * all + ov}; };
  const Set g = carve(1), x = carve(2), r = carve(3), b = carve(4), y = carve(5);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n4);
  read_doubles(orbitals, 0, C, n2);
  double* Co = C;
  // Orbitals are stored one after another, n coefficients each, so the virtuals start after No * n
  // numbers.
  double* Cv = C + n * No;
  for (I q = 0; q < t2n; ++q) T2[q] = 0.0;
  // The update is added to what the target already holds, so a fresh target has to be zeroed
  // first. Foo and Fvv are read as the last sn_G_CC02 call left them.
  auto precondition = [&](const Set& to, const Set& from) {
    sci_T1(to.ov, from.ov, Foo, Fvv, 0.0, No, Nv);
    sci_T2(to.t2, from.t2, Foo, Fvv, 0.0, No, Nv);
  };

  bool converged = false;
  for (int it = 0; it < kIterations; ++it) {
    double E0 = 0.0, E2 = 0.0;
    sn_G_CC02(h, v, C, T2, &E0, &E2, g.ov, g.t2, Foo, Fvv, N, No);
    E0 += enn;
    *E = E0 + E2;
    const double g1 = norm(g.ov, ov), g2 = norm(g.t2, t2n);
    std::printf("E0=%15.10lf\nE2=%15.10lf\nE =%15.10lf\n", E0, E2, E0 + E2);
    std::printf("it=%2d: E=%15.10lf g=%10.8lf,%10.8lf\n", it, E0 + E2, g1, g2);
    std::fflush(stdout);
    // Tested before the step, so on leaving, C, T2, Foo and Fvv all belong to the same point; the
    // multiplier equations below rely on that.
    if (g1 + g2 < kThreshold) {
      converged = true;
      break;
    }
    for (I q = 0; q < all; ++q) x.ov[q] = 0.0;
    precondition(x, g);
    for (int k = 0; k < kRefinements; ++k) {
      sn_GX_CC02_v(h, v, C, T2, r.ov, r.t2, x.ov, x.t2, N, No, 0);
      for (I q = 0; q < all; ++q) r.ov[q] += g.ov[q];
      const double r1 = norm(r.ov, ov), r2 = norm(r.t2, t2n);
      // The correction goes in before the test, so the residual just measured is still used.
      // Running through all the passes is no error, since the outer cycle measures the true
      // gradient again.
      precondition(x, r);
      if (r1 + r2 < kThreshold) break;
    }
    // Rotates C in place through both pointers; g, Foo and Fvv are stale until the next
    // evaluation.
    rn_rotvo(Co, Cv, x.ov, N, No, Nv);
    for (I q = 0; q < t2n; ++q) T2[q] += x.t2[q];
  }
  if (!converged) stop_at_limit("SN_CC02 orbital and amplitude iterations", kIterations, "iterations", nullptr, nullptr);
  // Stored ahead of the test on D, so the orbitals are kept even when no densities are wanted.
  write_doubles(orbitals, 0, C, n2);
  if (D == nullptr) {
    arena_free(h);
    return;
  }

  // The multipliers: J^T y = -b.
  sn_Y_CC02_v(h, v, C, T2, b.ov, b.t2, N, No);
  for (I q = 0; q < all; ++q) y.ov[q] = 0.0;
  converged = false;
  for (int it = 0; it < kIterations; ++it) {
    // The set g is reused for the multiplier residual; the orbital gradient is no longer needed.
    // With y zero, the first pass gives just b.
    sn_GX_CC02_v(h, v, C, T2, g.ov, g.t2, y.ov, y.t2, N, No, 1);
    for (I q = 0; q < all; ++q) g.ov[q] += b.ov[q];
    const double g1 = norm(g.ov, ov), g2 = norm(g.t2, t2n);
    std::printf("it=%2d: g=%10.8lf,%10.8lf\n", it, g1, g2);
    std::fflush(stdout);
    if (g1 + g2 < kThreshold) {
      converged = true;
      break;
    }
    precondition(y, g);
  }
  if (!converged) stop_at_limit("SN_CC02 multiplier equations", kIterations, "iterations", nullptr, nullptr);

  // The densities go over the integrals, which are read once more for the check.
  double* d = h;
  // From here h and v no longer hold integrals, so no term routine that reads them may be called
  // after the densities are formed.
  double* p4 = v;
  double* h0 = arena_alloc<double>(n2 + n4);
  double* v0 = h0 + n2;
  read_doubles(H, 0, h0, n2);
  read_doubles(V, 0, v0, n4);
  sn_D_CC02_v(d, p4, C, T2, y.ov, y.t2, N, No);
  double ed = enn;
  // At convergence the multiplier terms of the Lagrangian vanish with the gradient and residual,
  // so this sum reproduces E0 + E2 with enn included.
  for (I q = 0; q < n2; ++q) ed += h0[q] * d[q];
  for (I q = 0; q < n4; ++q) ed += v0[q] * p4[q];
  std::printf(" E(D)=%15.10lf\n", ed);
  std::fflush(stdout);
  arena_free(h0);
  write_doubles(D, 0, d, n2);
  write_doubles(P, 0, p4, n4);
  arena_free(h);
}

void sn_ECC02_test(const char*, const char* H, const char* V, const char* orbitals, double enn, int N, int No) {
  const int Nv = N - No;
  const I n = N, n2 = n * n, n4 = n2 * n2, ov = I{No} * Nv, t2n = ov * ov, all = ov + t2n;
  // Five slots suffice, T2 and four sets, as there is no refinement residual.
  double* h = arena_alloc<double>(2 * n2 + n4 + I{No} * No + I{Nv} * Nv + 5 * all + 1);
  double* v = h + n2;
  double* C = v + n4;
  double* Foo = C + n2;
  double* Fvv = Foo + I{No} * No;
  double* T2 = Fvv + I{Nv} * Nv;
  auto carve = [&](int k) { return Set{T2 + k * all, T2 + k * all + ov}; };
  const Set g = carve(1), x = carve(2), b = carve(3), y = carve(4);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n4);
  read_doubles(orbitals, 0, C, n2);
  for (I q = 0; q < t2n; ++q) T2[q] = 0.0;
  // The plain diagonal steps, a fixed number of each.
  for (int it = 0; it < 20; ++it) {
    double E0 = 0.0, E2 = 0.0;
    sn_G_CC02(h, v, C, T2, &E0, &E2, g.ov, g.t2, Foo, Fvv, N, No);
    E0 += enn;
    std::printf("E0=%15.10lf\nE2=%15.10lf\nE =%15.10lf\n", E0, E2, E0 + E2);
    std::printf("it=%2d: E=%15.10lf g=%10.8lf,%10.8lf\n", it, E0 + E2, norm(g.ov, ov), norm(g.t2, t2n));
    std::fflush(stdout);
    // Without this the previous step would be added to the new one.
    for (I q = 0; q < all; ++q) x.ov[q] = 0.0;
    sci_T1(x.ov, g.ov, Foo, Fvv, 0.0, No, Nv);
    sci_T2(x.t2, g.t2, Foo, Fvv, 0.0, No, Nv);
    rn_rotvo(C, C + n * No, x.ov, N, No, Nv);
    for (I q = 0; q < t2n; ++q) T2[q] += x.t2[q];
  }
  sn_Y_CC02_v(h, v, C, T2, b.ov, b.t2, N, No);
  for (I q = 0; q < all; ++q) y.ov[q] = 0.0;
  for (int it = 0; it < 20; ++it) {
    sn_GX_CC02_v(h, v, C, T2, g.ov, g.t2, y.ov, y.t2, N, No, 1);
    for (I q = 0; q < all; ++q) g.ov[q] += b.ov[q];
    std::printf("it=%2d: g=%10.8lf,%10.8lf\n", it, norm(g.ov, ov), norm(g.t2, t2n));
    std::fflush(stdout);
    // Foo and Fvv date from the last orbital pass, before its final rotation; they only scale the
    // step.
    sci_T1(y.ov, g.ov, Foo, Fvv, 0.0, No, Nv);
    sci_T2(y.t2, g.t2, Foo, Fvv, 0.0, No, Nv);
  }
  arena_free(h);
}

}  // namespace qv
