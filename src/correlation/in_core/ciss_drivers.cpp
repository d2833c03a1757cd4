// CISS, state by state: U = H2 X (the doubles of H on the CIS vector),
// E2 = U.(U / D2) / 4; then S from V / D1 with V = U . X, and Jacobi steps
// S += G / D1 on the projected gradient G = (A - E W) . X, W = X^S,
// A = U + H22 W, extrapolated by DIIS over the last six steps, until
// |G| < 1e-6. Doubles dot products weigh 1/4.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the
// stationary value of the Rayleigh quotient over the same family by brute
// force over the determinants), tests/decks/correlation/s_bench_*_ciss.in.
#include "correlation/in_core/ciss_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/step_diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kPasses = 32;
constexpr double kConverged = 1e-6;

}  // namespace

void s_ECISS(const char* const in[9], int No, int Nv, int count) {
  std::printf("\n CISS:\n");
  std::fflush(stdout);
  if (count < 1) return;
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns;
  // The nine inputs; X, S, Q, G; U, W, A; the CIS roots and vectors.
  const int64_t size[18] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Ns, Ns, Ns, Ns,
                            Nd, Nd, Nd, Ns, Ns * Ns};
  double* p[18];
  double* wb = arena_carve(p, 18, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvovo = p[6], *Rvvvo = p[7],
               *Rvvvv = p[8];
  double *S = p[10], *Q = p[11], *G = p[12], *U = p[13], *W = p[14], *A = p[15], *w = p[16], *C = p[17];
  sci_H11(A, Foo, Fvv, Rvovo, No, Nv);
  jacdiag(A, C, w, static_cast<int>(Ns), 0);
  std::printf(" E(CIS):\n");
  prmat(w, count, 1, 0);
  std::fflush(stdout);
  for (int k = 1; k <= count; ++k) {
    std::printf(" State %2d:\n", k);
    const double* X = C + Ns * (k - 1);
    const double omega = w[k - 1];
    clear(U, Nd, 0.0);
    sci_H2T1(U, X, Fvo, Rvooo, Rvvvo, No, Nv);
    clear(W, Nd, 0.0);
    sci_T2(W, U, Foo, Fvv, 0.0, No, Nv);
    const double e2 = ic_finite("s_ECISS", 0.25 * dot(U, W, Nd));
    std::printf(" E2=%12.8lf, E=%12.8lf\n", e2, omega + e2);
    clear(Q, Ns, 0.0);
    sci_S11T2(Q, X, U, 1.0, No, Nv);
    clear(S, Ns, 0.0);
    sci_T1(S, Q, Foo, Fvv, 0.0, No, Nv);
    StepDiis diis;
    double* wd = step_diis_open(diis, Ns);
    bool converged = false;
    for (int pass = 0; pass < kPasses; ++pass) {
      clear(W, Nd, 0.0);
      sci_S2T11(W, X, S, 1.0, No, Nv);
      clear(Q, Ns, 0.0);
      sci_S11T2(Q, X, W, 1.0, No, Nv);
      std::printf(" TT=%11.8lf\n", dot(S, Q, Ns));
      copy(A, U, Nd);
      sci_H2T2_lanes(A, W, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
      clear(G, Ns, 0.0);
      sci_S11T2(G, X, A, 1.0, No, Nv);
      std::printf(" GT=%11.8lf\n", dot(S, G, Ns));
      const double tt = 0.25 * dot(W, W, Nd), yt = 0.25 * dot(U, W, Nd), gt = 0.25 * dot(A, W, Nd);
      const double E = ic_finite("s_ECISS", (omega + yt + gt) / (1.0 + tt));
      add(G, Q, Ns, -E);
      const double g = std::sqrt(dot(G, G, Ns));
      std::printf(" YT=%11.8lf, GT=%11.8lf, T=%10.8lf, E=%11.8lf, G=%10.8lf\n", yt, gt, std::sqrt(tt), E, g);
      std::fflush(stdout);
      converged = g < kConverged;
      if (converged) break;
      // The Jacobi step G / D1 into Q, S + Q extrapolated.
      clear(Q, Ns, 0.0);
      sci_T1(Q, G, Foo, Fvv, 0.0, No, Nv);
      add(S, Q, Ns, 1.0);
      step_diis(diis, S, Q);
    }
    if (!converged) ic_not_converged("s_ECISS");
    arena_free(wd);
  }
  arena_free(wb);
}

}  // namespace qv
