// The spin-orbital orbital-optimised CC02 driver with a core class
// (sn_ecc02c.hpp), the cycle of sn_ECC02 over three rotation blocks: each
// step solves Jacobian x step = -(gradients, residual) approximately, a
// first step from the diagonal Fock differences of the two classes of each
// block (and the pair sums of the doubles), refined by a few passes with the
// Jacobian of sn_GX_CC02c_v; the multipliers solve the transposed equations
// by the same preconditioned iteration.
// Tests: tests/decks/correlation/ao_bench_sn_cc02c_* (on a closed shell the
// energy of the restricted bench's CC02 with the same core; an empty core
// the spin-orbital CC02; " E(D)=" equals the energy).
#include "correlation/orbital_optimised/sn_ecc02c.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/sn_cc02c_terms.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

constexpr int kIterations = 64;
constexpr int kRefinements = 16;
constexpr double kThreshold = 1e-8;

// Three rotation blocks and a doubles block, contiguous.
struct Set {
  double *co, *cv, *ov, *t2;
};

double norm(const double* a, I n) {
  double s = 0.0;
  for (I x = 0; x < n; ++x) s += a[x] * a[x];
  return std::sqrt(s);
}

}  // namespace

void sn_ECC02c(const char*, const char* H, const char* V, const char* orbitals, const char*, const char* D,
               double enn, const char* P, double* E, int N, int Nc, int No) {
  const int Nv = N - Nc - No;
  const I n = N, n2 = n * n, n4 = n2 * n2, co = I{Nc} * No, cv = I{Nc} * Nv, ov = I{No} * Nv, t2n = ov * ov,
          all = co + cv + ov + t2n;
  double* h = arena_alloc<double>(2 * n2 + n4 + I{Nc} * Nc + I{No} * No + I{Nv} * Nv + 6 * all + 1);
  double* v = h + n2;
  double* C = v + n4;
  double* Fcc = C + n2;
  double* Foo = Fcc + I{Nc} * Nc;
  double* Fvv = Foo + I{No} * No;
  double* T2 = Fvv + I{Nv} * Nv;
  auto carve = [&](int k) {
    double* a = T2 + k * all;
    return Set{a, a + co, a + co + cv, a + co + cv + ov};
  };
  const Set g = carve(1), x = carve(2), r = carve(3), b = carve(4), y = carve(5);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n4);
  read_doubles(orbitals, 0, C, n2);
  double* Cc = C;
  double* Co = C + n * Nc;
  double* Cv = Co + n * No;
  for (I q = 0; q < t2n; ++q) T2[q] = 0.0;
  auto precondition = [&](const Set& to, const Set& from) {
    sci_T1(to.co, from.co, Fcc, Foo, 0.0, Nc, No);
    sci_T1(to.cv, from.cv, Fcc, Fvv, 0.0, Nc, Nv);
    sci_T1(to.ov, from.ov, Foo, Fvv, 0.0, No, Nv);
    sci_T2(to.t2, from.t2, Foo, Fvv, 0.0, No, Nv);
  };
  auto norms = [&](const Set& s, double* g4) {
    const double g1 = norm(s.co, co), g2 = norm(s.cv, cv), g3 = norm(s.ov, ov);
    g4[0] = g1, g4[1] = g2, g4[2] = g3, g4[3] = norm(s.t2, t2n);
    return g1 + g2 + g3 + g4[3];
  };

  bool converged = false;
  for (int it = 0; it < kIterations; ++it) {
    double E0 = 0.0, E2 = 0.0, gn[4];
    sn_G_CC02c_v(h, v, C, T2, &E0, &E2, g.co, g.cv, g.ov, g.t2, Fcc, Foo, Fvv, N, Nc, No);
    E0 += enn;
    *E = E0 + E2;
    const double sum = norms(g, gn);
    std::printf("E0=%15.10lf\nE2=%15.10lf\nE =%15.10lf\n", E0, E2, E0 + E2);
    std::printf("it=%2d: E=%15.10lf g=%10.8lf,%10.8lf,%10.8lf,%10.8lf\n", it, E0 + E2, gn[0], gn[1], gn[2], gn[3]);
    std::fflush(stdout);
    if (sum < kThreshold) {
      converged = true;
      break;
    }
    for (I q = 0; q < all; ++q) x.co[q] = 0.0;
    precondition(x, g);
    for (int k = 0; k < kRefinements; ++k) {
      sn_GX_CC02c_v(h, v, C, T2, r.co, r.cv, r.ov, r.t2, x.co, x.cv, x.ov, x.t2, N, Nc, No, 0);
      for (I q = 0; q < all; ++q) r.co[q] += g.co[q];
      double rn[4];
      const double rsum = norms(r, rn);
      precondition(x, r);
      if (rsum < kThreshold) break;
    }
    rn_rotvo(Cc, Co, x.co, N, Nc, No);
    rn_rotvo(Cc, Cv, x.cv, N, Nc, Nv);
    rn_rotvo(Co, Cv, x.ov, N, No, Nv);
    for (I q = 0; q < t2n; ++q) T2[q] += x.t2[q];
  }
  if (!converged)
    stop_at_limit("SN_CC02C orbital and amplitude iterations", kIterations, "iterations", nullptr, nullptr);
  write_doubles(orbitals, 0, C, n2);
  if (D == nullptr) {
    arena_free(h);
    return;
  }

  // The multipliers: J^T y = -b.
  sn_Y_CC02c_v(h, v, C, T2, b.co, b.cv, b.ov, b.t2, N, Nc, No);
  for (I q = 0; q < all; ++q) y.co[q] = 0.0;
  converged = false;
  for (int it = 0; it < kIterations; ++it) {
    sn_GX_CC02c_v(h, v, C, T2, g.co, g.cv, g.ov, g.t2, y.co, y.cv, y.ov, y.t2, N, Nc, No, 1);
    for (I q = 0; q < all; ++q) g.co[q] += b.co[q];
    double gn[4];
    const double sum = norms(g, gn);
    std::printf("it=%2d: g=%10.8lf,%10.8lf,%10.8lf,%10.8lf\n", it, gn[0], gn[1], gn[2], gn[3]);
    std::fflush(stdout);
    if (sum < kThreshold) {
      converged = true;
      break;
    }
    precondition(y, g);
  }
  if (!converged) stop_at_limit("SN_CC02C multiplier equations", kIterations, "iterations", nullptr, nullptr);

  // The densities go over the integrals, which are read once more for the check.
  double* d = h;
  double* p4 = v;
  double* h0 = arena_alloc<double>(n2 + n4);
  double* v0 = h0 + n2;
  read_doubles(H, 0, h0, n2);
  read_doubles(V, 0, v0, n4);
  sn_D_CC02c_v(d, p4, C, T2, y.co, y.cv, y.ov, y.t2, N, Nc, No);
  double ed = enn;
  for (I q = 0; q < n2; ++q) ed += h0[q] * d[q];
  for (I q = 0; q < n4; ++q) ed += v0[q] * p4[q];
  std::printf(" E(D)=%15.10lf\n", ed);
  std::fflush(stdout);
  arena_free(h0);
  write_doubles(D, 0, d, n2);
  write_doubles(P, 0, p4, n4);
  arena_free(h);
}

void sn_ECC02c_test(const char*, const char* H, const char* V, const char* orbitals, double enn, int N, int Nc,
                    int No) {
  const int Nv = N - Nc - No;
  const I n = N, n2 = n * n, n4 = n2 * n2, co = I{Nc} * No, cv = I{Nc} * Nv, ov = I{No} * Nv, t2n = ov * ov,
          all = co + cv + ov + t2n;
  double* h = arena_alloc<double>(2 * n2 + n4 + I{Nc} * Nc + I{No} * No + I{Nv} * Nv + 3 * all + 1);
  double* v = h + n2;
  double* C = v + n4;
  double* Fcc = C + n2;
  double* Foo = Fcc + I{Nc} * Nc;
  double* Fvv = Foo + I{No} * No;
  double* T2 = Fvv + I{Nv} * Nv;
  auto carve = [&](int k) {
    double* a = T2 + k * all;
    return Set{a, a + co, a + co + cv, a + co + cv + ov};
  };
  const Set g = carve(1), x = carve(2);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n4);
  read_doubles(orbitals, 0, C, n2);
  double* Cc = C;
  double* Co = C + n * Nc;
  double* Cv = Co + n * No;
  for (I q = 0; q < t2n; ++q) T2[q] = 0.0;
  // The plain diagonal steps over the AO-Fock form of the terms.
  for (int it = 0; it < 20; ++it) {
    double E0 = 0.0, E2 = 0.0;
    sn_G_CC02c(h, v, C, T2, &E0, &E2, g.co, g.cv, g.ov, g.t2, Fcc, Foo, Fvv, N, Nc, No);
    E0 += enn;
    std::printf("E0=%15.10lf\nE2=%15.10lf\nE =%15.10lf\n", E0, E2, E0 + E2);
    std::printf("it=%2d: E=%15.10lf g=%10.8lf,%10.8lf,%10.8lf,%10.8lf\n", it, E0 + E2, norm(g.co, co), norm(g.cv, cv),
                norm(g.ov, ov), norm(g.t2, t2n));
    std::fflush(stdout);
    for (I q = 0; q < all; ++q) x.co[q] = 0.0;
    sci_T1(x.co, g.co, Fcc, Foo, 0.0, Nc, No);
    sci_T1(x.cv, g.cv, Fcc, Fvv, 0.0, Nc, Nv);
    sci_T1(x.ov, g.ov, Foo, Fvv, 0.0, No, Nv);
    sci_T2(x.t2, g.t2, Foo, Fvv, 0.0, No, Nv);
    rn_rotvo(Cc, Co, x.co, N, Nc, No);
    rn_rotvo(Cc, Cv, x.cv, N, Nc, Nv);
    rn_rotvo(Co, Cv, x.ov, N, No, Nv);
    for (I q = 0; q < t2n; ++q) T2[q] += x.t2[q];
  }
  arena_free(h);
}

}  // namespace qv
