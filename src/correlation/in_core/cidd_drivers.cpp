// CIDD: the Rayleigh quotient of Phi0 + T + Q, Q = T ^ T / 2, stationary in
// T alone; the quadruples residual G4 = <Q|H - E|...> returns to the doubles
// through dQ/dT = T ^ (the S22T4 contraction). s_ECIDD does the same
// contractions without a quadruples array. Both start from CID, the shared
// doubles pass (doubles_pass.hpp).
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the two
// forms agree; for two electrons CIDD is CID), tests/decks/correlation/
// s_bench_*_cidd.in.
#include "correlation/in_core/cidd_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/doubles_pass.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Shared by the CID pass and both CIDD loops; in the CIDD loops the T column is sqrt(n), which
// includes the quadruples' share of the norm.
constexpr const char* kLine = " E=%14.10lf, T=%14.10lf, G=%14.10lf\n";  // E, |T|, |G|

// Carves one arena block into the six inputs, T, G and two work arrays. There is no destructor, so
// each driver must release w itself once it has finished with the arrays.
struct Cidd {
  int No, Nv;
  int64_t L, L4;
  double *Foo, *Fvv, *Ro, *R, *Rr, *Rv, *T, *G, *A, *B;  // A, B: Q4, G4 or S, H
  double* w;
  Cidd(const char* const in[6], int no, int nv, bool explicit_quadruples) : No(no), Nv(nv) {
    const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
    L = oo * vv;
    L4 = L * L;
    // A and B are doubles-shaped in the factorised form and quadruples-shaped in the explicit one.
    // With No=4 and Nv=8, L=1024 and L4=1048576, so each explicit array takes 8 MiB.
    const int64_t extra = explicit_quadruples ? L4 : L;
    const int64_t sizes[10] = {oo, vv, oo * oo, L, L, vv * vv, L, L, extra, extra};
    double* p[10];
    w = arena_carve(p, 10, [&](int k) { return sizes[k]; });
    Foo = p[0], Fvv = p[1], Ro = p[2], R = p[3], Rr = p[4], Rv = p[5], T = p[6], G = p[7], A = p[8], B = p[9];
    double* to[6] = {Foo, Fvv, Ro, R, Rr, Rv};
    for (int k = 0; k < 6; ++k) disk_read(in[k], 0, to[k], 8 * sizes[k]);
    std::printf("\n CIDD: N2=%d N4=%d\n", static_cast<int>(L), static_cast<int>(L4));
    std::fflush(stdout);
  }
  // The antisymmetric arrays hold each distinct double four times (two orders of the virtuals, two
  // of the occupieds), hence 1/4.
  double d(const double* x, const double* y) const { return 0.25 * dot(x, y, L); }
  void line(double e, double n, double g) const {
    std::printf(kLine, e, std::sqrt(n), g);
    std::fflush(stdout);
  }
  // The CID stage from the first-order doubles.
  void cid(const char* driver) {
    // sci_T2 adds to its target, so T must be zero here; the CIDD loops rely on the same
    // accumulation to step T.
    clear(T, L, 0.0);
    sci_T2(T, R, Foo, Fvv, 0.0, No, Nv);
    const DoublesPass<double*> pass = spin_cid_pass(driver, 128, 1e-6, kLine, {R, Foo, Fvv, Ro, Rr, Rv, No, Nv});
    double n = 0.0;
    doubles_pass(pass, R, T, G, &n);
  }
};

}  // namespace

void s_ECIDD(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, double* E, int No, int Nv) {
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  Cidd c(in, No, Nv, false);
  c.cid("s_ECIDD");
  double *T = c.T, *G = c.G, *S = c.A, *H = c.B;
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < 128 && !converged; ++it) {
    clear(S, c.L, 0.0);
    sci_S22T22(S, T, T, T, 0.5, No, Nv);
    // S is Q contracted with T, and Q carries a factor 1/2, so <Q|Q> is half of d(S, T): 1/4 * 1/2
    // = 0.125. The H term of the energy takes the same weight.
    const double n = c.d(T, T) + 0.125 * dot(S, T, c.L);
    copy(G, c.R, c.L);
    sci_H2T2_lanes(G, T, c.Foo, c.Fvv, c.Ro, c.Rr, c.Rv, No, Nv);
    sci_H2T22_lanes(G, T, T, c.R, 1.0, No, Nv);
    clear(H, c.L, 0.0);
    // H gathers the quadruples residual already contracted with T: these two calls cover the
    // coupling of Q to T through Rvvoo, and sci_H22T22 the coupling of Q to itself.
    sci_H2T22_lanes(H, T, c.R, T, 1.0, No, Nv);
    sci_H2T22_lanes(H, c.R, T, T, 1.0, No, Nv);
    sci_H22T22(H, T, T, T, c.Foo, c.Fvv, 0.5, c.Ro, c.Rr, c.Rv, No, Nv);
    // G still lacks its -E T term here, so d(R, T) + d(G, T) gives both reference couplings plus
    // the doubles' share of <H>. Subtracting E T any earlier would corrupt the quotient.
    e = ic_finite("s_ECIDD", (c.d(c.R, T) + c.d(G, T) + 0.125 * dot(H, T, c.L)) / (1.0 + n));
    add(G, T, c.L, -e);
    add(G, H, c.L, 1.0);
    add(G, S, c.L, -e);
    const double g = std::sqrt(c.d(G, G));
    c.line(e, n, g);
    converged = g <= 1e-6;
    // Skipped on convergence, so the returned energy belongs to the T whose residual was tested.
    if (!converged) sci_T2(T, G, c.Foo, c.Fvv, 0.0, No, Nv);
  }
  if (!converged) ic_not_converged("s_ECIDD");
  *E = e;
  arena_free(c.w);
}

void s_ECIDD_n10(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
                 const char* Rvvvv, double* E, int No, int Nv) {
  const char* in[6] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv};
  Cidd c(in, No, Nv, true);
  c.cid("s_ECIDD_n10");
  double *T = c.T, *G = c.G, *Q4 = c.A, *G4 = c.B;
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < 128 && !converged; ++it) {
    clear(Q4, c.L4, 0.0);
    sci_T22(Q4, T, T, 0.5, No, Nv);
    // An antisymmetric quadruple is stored 4! * 4! = 576 times, once for each ordering of its
    // virtuals and occupieds.
    const double n = c.d(T, T) + dot(Q4, Q4, c.L4) / 576.0;
    copy(G, c.R, c.L);
    sci_H2T2_lanes(G, T, c.Foo, c.Fvv, c.Ro, c.Rr, c.Rv, No, Nv);
    sci_H2T4(G, Q4, c.R, No, Nv);
    // G4 collects H on T and on Q without the -E Q4 term, because the energy below needs the bare
    // product.
    clear(G4, c.L4, 0.0);
    sci_H4T2(G4, T, c.R, No, Nv);
    sci_H4T4(G4, Q4, c.Foo, c.Fvv, c.Ro, c.Rr, c.Rv, No, Nv);
    e = ic_finite("s_ECIDD_n10", (c.d(c.R, T) + c.d(G, T) + dot(G4, Q4, c.L4) / 576.0) / (1.0 + n));
    add(G, T, c.L, -e);
    // Folds the quadruples residual G4 - E Q4 into the doubles in two calls, leaving both large
    // arrays unchanged; these match adding H and -E S in s_ECIDD.
    sci_S22T4(G, T, G4, 1.0, No, Nv);
    sci_S22T4(G, T, Q4, -e, No, Nv);
    const double g = std::sqrt(c.d(G, G));
    c.line(e, n, g);
    converged = g <= 1e-6;
    if (!converged) sci_T2(T, G, c.Foo, c.Fvv, 0.0, No, Nv);
  }
  if (!converged) ic_not_converged("s_ECIDD_n10");
  *E = e;
  arena_free(c.w);
}

}  // namespace qv
