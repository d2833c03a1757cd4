// Spin-orbital CCSD. With P = T1 T1 antisymmetrised (sci_S2T11 with factor
// f adds 2f P) and tau(f) = T2 + 2f P, the residual of sci_G_CCSD_0 is
//   Fvo + H1(T1) + H1(tau(1/2)) - E T1,
//   Rvvoo + H2(T1) + H2(tau(1/2)) - E tau(1/2) + H12(T1, tau(1/6))
//     + [H22(T2, tau(1)) + H22(tau(1), T2)] / 2 + H22(2P, 2P) / 12,
// E = <Fvo|T1> + <Rvvoo|tau(1/2)>: the projections of (H - E) e^T|0> up to
// its quadruples; sci_G_CCSD adds the same by powers of T1, and
// sci_GX_CCSD_0 is the exact derivative of each step. The driver moves the
// amplitudes along preconditioned residuals by steps s = -<U|G>/<U|V> on
// the local linear model.
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the two
// residuals agree; the Jacobian against central differences; the closed
// shell gives the restricted CCSD energy).
#include "correlation/in_core/spin_ccsd.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/quadratic_singles_terms.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

struct Blocks {
  const double *Foo, *Fvo, *Fvv, *Roooo, *Rvooo, *Rvovo, *Rvvoo, *Rvvvo, *Rvvvv;
  int No, Nv;
  int64_t n1, L;
};

double s2(const double* x, const double* y, int64_t L) { return 0.25 * dot(x, y, L); }

// x = y + 2 f A B (antisymmetrised).
void tau(double* x, const double* y, const double* A, const double* B, double f, const Blocks& b) {
  copy(x, y, b.L);
  sci_S2T11(x, A, B, f, b.No, b.Nv);
}

void linear(double* g1, double* g2, const double* x1, const double* x2, const Blocks& b) {
  sci_H1T1(g1, x1, b.Foo, b.Fvv, b.Rvovo, b.No, b.Nv);
  sci_H1T2(g1, x2, b.Fvo, b.Rvooo, b.Rvvvo, b.No, b.Nv);
  sci_H2T1(g2, x1, b.Fvo, b.Rvooo, b.Rvvvo, b.No, b.Nv);
  sci_H2T2(g2, x2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvvv, b.No, b.Nv);
}

Blocks blocks(const double* Foo, const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo,
              const double* Rvovo, const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv) {
  const int64_t n1 = int64_t{No} * Nv;
  return {Foo, Fvo, Fvv, Roooo, Rvooo, Rvovo, Rvvoo, Rvvvo, Rvvvv, No, Nv, n1, n1 * n1};
}

}  // namespace

void sci_G_CCSD_0(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                  const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvovo,
                  const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv) {
  const Blocks b = blocks(Foo, Fvo, Fvv, Roooo, Rvooo, Rvovo, Rvvoo, Rvvvo, Rvvvv, No, Nv);
  double* S = arena_alloc<double>(b.L + 1);
  tau(S, T2, T1, T1, 0.5, b);
  const double e = dot(Fvo, T1, b.n1) + s2(Rvvoo, S, b.L);
  *E = e;
  copy(G1, Fvo, b.n1);
  copy(G2, Rvvoo, b.L);
  linear(G1, G2, T1, S, b);
  add(G1, T1, b.n1, -e);
  add(G2, S, b.L, -e);
  tau(S, T2, T1, T1, 1.0 / 6.0, b);
  sci_H1T12(G1, T1, S, Rvvoo, 1.0, No, Nv);
  sci_H2T12(G2, T1, S, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  tau(S, T2, T1, T1, 1.0, b);
  sci_H2T22(G2, T2, S, Rvvoo, 0.5, No, Nv);
  sci_H2T22(G2, S, T2, Rvvoo, 0.5, No, Nv);
  clear(S, b.L, 0.0);
  sci_S2T11(S, T1, T1, 1.0, No, Nv);
  sci_H2T22(G2, S, S, Rvvoo, 1.0 / 12.0, No, Nv);
  arena_free(S);
}

void sci_G_CCSD(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvovo,
                const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv) {
  const int64_t n1 = int64_t{No} * Nv, L = n1 * n1;
  double e11 = 0.0;
  sci_H0T11(&e11, T1, T1, Rvvoo, 0.5, No, Nv);
  const double e = dot(Fvo, T1, n1) + s2(Rvvoo, T2, L) + e11;
  *E = e;
  copy(G1, Fvo, n1);
  copy(G2, Rvvoo, L);
  sci_H1T1(G1, T1, Foo, Fvv, Rvovo, No, Nv);
  sci_H1T2(G1, T2, Fvo, Rvooo, Rvvvo, No, Nv);
  sci_H1T11(G1, T1, T1, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  sci_H1T12(G1, T1, T2, Rvvoo, 1.0, No, Nv);
  sci_H2T1(G2, T1, Fvo, Rvooo, Rvvvo, No, Nv);
  sci_H2T2(G2, T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
  sci_H2T11(G2, T1, T1, Foo, Fvv, Roooo, 0.5, Rvovo, Rvvvv, No, Nv);
  sci_H1T111(G1, T1, T1, T1, Rvvoo, 1.0 / 3.0, No, Nv);
  sci_H2T111(G2, T1, T1, Fvo, Rvooo, Rvvvo, 1.0 / 6.0, No, Nv);
  sci_H2T1111(G2, T1, T1, Rvvoo, 1.0 / 24.0, No, Nv);
  sci_H2T12(G2, T1, T2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  sci_H2T112(G2, T1, T1, T2, Rvvoo, 0.5, No, Nv);
  sci_H2T22(G2, T2, T2, Rvvoo, 1.0, No, Nv);
  add(G1, T1, n1, -e);
  add(G2, T2, L, -e);
  sci_S2T11(G2, T1, T1, -0.5 * e, No, Nv);
}

void sci_GX_CCSD_0(double* V1, double* V2, const double* T1, const double* T2, const double* U1, const double* U2,
                   const double* Foo, const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo,
                   const double* Rvovo, const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No,
                   int Nv) {
  const Blocks b = blocks(Foo, Fvo, Fvv, Roooo, Rvooo, Rvovo, Rvvoo, Rvvvo, Rvvvv, No, Nv);
  double* S = arena_alloc<double>(2 * b.L + 1);
  double* W = S + b.L;
  tau(S, T2, T1, T1, 0.5, b);
  tau(W, U2, T1, U1, 1.0, b);
  clear(V1, b.n1, 0.0);
  clear(V2, b.L, 0.0);
  linear(V1, V2, U1, W, b);
  const double de = dot(Fvo, U1, b.n1) + s2(Rvvoo, W, b.L), e = dot(Fvo, T1, b.n1) + s2(Rvvoo, S, b.L);
  add(V1, T1, b.n1, -de);
  add(V2, S, b.L, -de);
  add(V1, U1, b.n1, -e);
  add(V2, W, b.L, -e);
  tau(S, T2, T1, T1, 1.0 / 6.0, b);
  tau(W, U2, T1, U1, 1.0 / 3.0, b);
  sci_H1T12(V1, U1, S, Rvvoo, 1.0, No, Nv);
  sci_H2T12(V2, U1, S, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  sci_H1T12(V1, T1, W, Rvvoo, 1.0, No, Nv);
  sci_H2T12(V2, T1, W, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  tau(S, T2, T1, T1, 1.0, b);
  tau(W, U2, T1, U1, 2.0, b);
  sci_H2T22(V2, U2, S, Rvvoo, 0.5, No, Nv);
  sci_H2T22(V2, S, U2, Rvvoo, 0.5, No, Nv);
  sci_H2T22(V2, T2, W, Rvvoo, 0.5, No, Nv);
  sci_H2T22(V2, W, T2, Rvvoo, 0.5, No, Nv);
  clear(S, b.L, 0.0);
  sci_S2T11(S, T1, T1, 1.0, No, Nv);
  clear(W, b.L, 0.0);
  sci_S2T11(W, T1, U1, 2.0, No, Nv);
  sci_H2T22(V2, S, W, Rvvoo, 1.0 / 12.0, No, Nv);
  sci_H2T22(V2, W, S, Rvvoo, 1.0 / 12.0, No, Nv);
  arena_free(S);
}

void s_ECCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
             const char* Tvvoo, double* E, int No, int Nv) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const int64_t o = No, v = Nv, n1 = o * v, L = n1 * n1;
  const int64_t sizes[17] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v,
                             n1,    L,     n1,    L,             n1,            L, n1, L};
  double* p[17];
  double* w = arena_carve(p, 17, [&](int k) { return sizes[k]; });
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  double *fo = p[0], *fvo = p[1], *fv = p[2], *Ro = p[3], *Rvo = p[4], *V = p[5], *Rvovo_ = p[6], *R3 = p[7],
         *R4 = p[8];
  double *T1 = p[9], *T2 = p[10], *G1 = p[11], *G2 = p[12], *U1 = p[13], *U2 = p[14], *V1 = p[15], *V2 = p[16];
  clear(T1, n1, 0.0);
  clear(T2, L, 0.0);
  sci_T1(T1, fvo, fo, fv, 0.0, No, Nv);
  sci_T2(T2, V, fo, fv, 0.0, No, Nv);
  auto norm = [&](const double* x1, const double* x2) { return std::sqrt(dot(x1, x1, n1) + s2(x2, x2, L)); };
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < 256 && !converged; ++it) {
    sci_G_CCSD_0(&e, G1, G2, T1, T2, fo, fvo, fv, Ro, Rvo, Rvovo_, V, R3, R4, No, Nv);
    ic_finite("s_ECCSD", e);
    std::printf(" E=%15.12lf T=%14.12lf,%14.12lf G=%14.12lf,%14.12lf\n", e, std::sqrt(dot(T1, T1, n1)),
                std::sqrt(s2(T2, T2, L)), std::sqrt(dot(G1, G1, n1)), std::sqrt(s2(G2, G2, L)));
    std::fflush(stdout);
    converged = 1e-10 >= norm(G1, G2);
    for (int step = 0; step < 32 && !converged; ++step) {
      clear(U1, n1, 0.0);
      clear(U2, L, 0.0);
      sci_T1(U1, G1, fo, fv, 0.0, No, Nv);
      sci_T2(U2, G2, fo, fv, 0.0, No, Nv);
      sci_GX_CCSD_0(V1, V2, T1, T2, U1, U2, fo, fvo, fv, Ro, Rvo, Rvovo_, V, R3, R4, No, Nv);
      const double uv = dot(U1, V1, n1) + s2(U2, V2, L);
      const double s = ic_finite("s_ECCSD", -(dot(U1, G1, n1) + s2(U2, G2, L)) / uv);
      add(T1, U1, n1, s);
      add(T2, U2, L, s);
      add(G1, V1, n1, s);
      add(G2, V2, L, s);
      std::printf("                   T=%14.12lf,%14.12lf G=%14.12lf,%14.12lf\n", std::sqrt(dot(T1, T1, n1)),
                  std::sqrt(s2(T2, T2, L)), std::sqrt(dot(G1, G1, n1)), std::sqrt(s2(G2, G2, L)));
      std::fflush(stdout);
      if (1e-10 >= norm(G1, G2)) break;
    }
  }
  if (!converged) ic_not_converged("s_ECCSD");
  *E = e;
  disk_write(Tvo, 0, T1, 8 * n1);
  disk_write(Tvvoo, 0, T2, 8 * L);
  arena_free(w);
}

}  // namespace qv
