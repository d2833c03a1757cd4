// The unrestricted orbital-optimised CC02 driver with a core class
// (un_ecc02c.hpp), the cycle of sn_ECC02c over both spins: each step solves
// Jacobian x step = -(gradients, residuals) approximately, a first step from
// the diagonal Fock differences of each block's two classes, refined by a
// few passes with the Jacobian of un_GX_CC02c_v; the multipliers solve the
// transposed equations by the same preconditioned iteration. The mixed-spin
// doubles multipliers come at a quarter of their natural scale, as the
// right-hand sides and the transposed Jacobian give them.
// Tests: tests/decks/correlation/ao_bench_un_cc02c_* (on a closed shell the
// restricted and spin-orbital benches' CC02 with the same core; " E(D)="
// equals the energy).
#include "correlation/orbital_optimised/un_ecc02c.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/un_cc02c_terms.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

constexpr int kIterations = 64;
constexpr int kRefinements = 16;
constexpr double kThreshold = 1e-9;

// Nine arrays, contiguous: co a, co b, cv a, cv b, ov a, ov b, aa, bb, ab.
struct Set {
  double* a[9];
};

double sq(const double* a, I n) {
  double s = 0.0;
  for (I x = 0; x < n; ++x) s += a[x] * a[x];
  return s;
}

}  // namespace

void un_ECC02c(const char*, const char* H, const char* V, const char* Ca_name, const char* Cb_name, const char*,
               double enn, const char* D, const char* P, double* E, int N, int Nc, int Noa, int Nob) {
  const int Nva = N - Nc - Noa, Nvb = N - Nc - Nob;
  const I n = N, n2 = n * n, n4 = n2 * n2;
  const I size[9] = {I{Nc} * Noa, I{Nc} * Nob, I{Nc} * Nva, I{Nc} * Nvb, I{Noa} * Nva, I{Nob} * Nvb,
                     I{Noa} * Noa * Nva * Nva, I{Nob} * Nob * Nvb * Nvb, I{Noa} * Nob * Nva * Nvb};
  I all = 0;
  for (I s : size) all += s;
  const I fock = 2 * I{Nc} * Nc + I{Noa} * Noa + I{Nob} * Nob + I{Nva} * Nva + I{Nvb} * Nvb;
  double* h = arena_alloc<double>(3 * n2 + n4 + fock + 6 * all + 1);
  double* v = h + n2;
  double* Ca = v + n4;
  double* Cb = Ca + n2;
  double* F[6];
  {
    const I fs[6] = {I{Nc} * Nc, I{Nc} * Nc, I{Noa} * Noa, I{Nob} * Nob, I{Nva} * Nva, I{Nvb} * Nvb};
    double* at = Cb + n2;
    for (int k = 0; k < 6; ++k) {
      F[k] = at;
      at += fs[k];
    }
  }
  double* sets = F[5] + I{Nvb} * Nvb;
  auto carve = [&](int k) {
    Set s;
    double* at = sets + k * all;
    for (int t = 0; t < 9; ++t) {
      s.a[t] = at;
      at += size[t];
    }
    return s;
  };
  const Set T = carve(0), g = carve(1), x = carve(2), r = carve(3), b = carve(4), y = carve(5);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n4);
  read_doubles(Ca_name, 0, Ca, n2);
  read_doubles(Cb_name, 0, Cb, n2);
  for (I q = 0; q < all; ++q) T.a[0][q] = 0.0;
  // The T2 arrays are the doubles of T (6, 7, 8).
  double *const *t = T.a + 6;
  auto precondition = [&](const Set& to, const Set& from) {
    uci_T1(to.a[0], to.a[1], from.a[0], from.a[1], F[0], F[1], F[2], F[3], 0.0, Nc, Nc, Noa, Nob);
    uci_T1(to.a[2], to.a[3], from.a[2], from.a[3], F[0], F[1], F[4], F[5], 0.0, Nc, Nc, Nva, Nvb);
    uci_T1(to.a[4], to.a[5], from.a[4], from.a[5], F[2], F[3], F[4], F[5], 0.0, Noa, Nob, Nva, Nvb);
    uci_T2(to.a[6], to.a[7], to.a[8], from.a[6], from.a[7], from.a[8], F[2], F[3], F[4], F[5], 0.0, Noa, Nob, Nva,
           Nvb);
  };
  auto norms = [&](const Set& s, double* gn) {
    gn[0] = std::sqrt(sq(s.a[0], size[0]) + sq(s.a[1], size[1]));
    gn[1] = std::sqrt(sq(s.a[2], size[2]) + sq(s.a[3], size[3]));
    gn[2] = std::sqrt(sq(s.a[4], size[4]) + sq(s.a[5], size[5]));
    gn[3] = std::sqrt(sq(s.a[6], size[6]) / 4 + sq(s.a[7], size[7]) / 4 + sq(s.a[8], size[8]));
    return gn[0] + gn[1] + gn[2] + gn[3];
  };
  auto jacobian = [&](const Set& out, const Set& in, int selector) {
    for (I q = 0; q < all; ++q) out.a[0][q] = 0.0;
    un_GX_CC02c_v(h, v, Ca, Cb, t[0], t[1], t[2], out.a[0], out.a[1], out.a[2], out.a[3], out.a[4], out.a[5],
                  out.a[6], out.a[7], out.a[8], in.a[0], in.a[1], in.a[2], in.a[3], in.a[4], in.a[5], in.a[6],
                  in.a[7], in.a[8], N, Nc, Noa, Nob, selector);
  };

  bool converged = false;
  for (int it = 0; it < kIterations; ++it) {
    double E0 = 0.0, E2 = 0.0, gn[4];
    un_G_CC02c_v(h, v, Ca, Cb, t[0], t[1], t[2], &E0, &E2, g.a[0], g.a[1], g.a[2], g.a[3], g.a[4], g.a[5], g.a[6],
                 g.a[7], g.a[8], F[0], F[1], F[2], F[3], F[4], F[5], N, Nc, Noa, Nob);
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
    for (I q = 0; q < all; ++q) x.a[0][q] = 0.0;
    precondition(x, g);
    for (int k = 0; k < kRefinements; ++k) {
      jacobian(r, x, 0);
      for (I q = 0; q < all; ++q) r.a[0][q] += g.a[0][q];
      double rn[4];
      const double rsum = norms(r, rn);
      precondition(x, r);
      if (rsum < kThreshold) break;
    }
    double* C[2] = {Ca, Cb};
    const int No[2] = {Noa, Nob}, Nv[2] = {Nva, Nvb};
    for (int s = 0; s < 2; ++s) rn_rotvo(C[s], C[s] + n * Nc, x.a[0 + s], N, Nc, No[s]);
    for (int s = 0; s < 2; ++s) rn_rotvo(C[s], C[s] + n * (Nc + No[s]), x.a[2 + s], N, Nc, Nv[s]);
    for (int s = 0; s < 2; ++s) rn_rotvo(C[s] + n * Nc, C[s] + n * (Nc + No[s]), x.a[4 + s], N, No[s], Nv[s]);
    for (int k = 6; k < 9; ++k)
      for (I q = 0; q < size[k]; ++q) T.a[k][q] += x.a[k][q];
  }
  if (!converged)
    stop_at_limit("UN_ orbital and amplitude iterations", kIterations, "iterations", nullptr, nullptr);
  write_doubles(Ca_name, 0, Ca, n2);
  write_doubles(Cb_name, 0, Cb, n2);
  if (D == nullptr) {
    arena_free(h);
    return;
  }

  // The multipliers: J^T y = -b.
  un_Y_CC02c_v(h, v, Ca, Cb, t[0], t[1], t[2], b.a[0], b.a[1], b.a[2], b.a[3], b.a[4], b.a[5], b.a[6], b.a[7],
               b.a[8], N, Nc, Noa, Nob);
  for (I q = 0; q < all; ++q) y.a[0][q] = 0.0;
  converged = false;
  for (int it = 0; it < kIterations; ++it) {
    jacobian(g, y, 1);
    for (I q = 0; q < all; ++q) g.a[0][q] += b.a[0][q];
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
  if (!converged) stop_at_limit("UN_ multiplier equations", kIterations, "iterations", nullptr, nullptr);

  // The densities go over the integrals, which are read once more for the check.
  double* d = h;
  double* p4 = v;
  double* h0 = arena_alloc<double>(n2 + n4);
  double* v0 = h0 + n2;
  read_doubles(H, 0, h0, n2);
  read_doubles(V, 0, v0, n4);
  un_D_CC02c_v(d, p4, Ca, Cb, t[0], t[1], t[2], y.a[0], y.a[1], y.a[2], y.a[3], y.a[4], y.a[5], y.a[6], y.a[7],
               y.a[8], N, Nc, Noa, Nob);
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

}  // namespace qv
