// The coefficient-form CCSD driver, written once over a spin case (r_ECCSD
// over the closed-shell blocks, s_ECCSD_2 over the spin orbitals): T1 and
// C = T2 + P from first order, passes of the residual
//   Fvo, Rvvoo + Lin(T1, C) + the products of T1 with C - 2P/3 and of C, C
// less the energy times the vector, Jacobi steps (from DIIS extrapolations
// where the case asks), then the amplitudes written and the check lines
// "S12T12=" and "E12T12=" of the first-order vectors with (T1, C).
//
// A case is a struct giving the driver its arrays and kernels:
//   n1, L, No, Nv                  sizes
//   T1(), C(), G1(), G2()          amplitudes and residual
//   Fvo(), V()                     the source blocks Fvo and Rvvoo
//   s1(x, y), s2(x, y)             the case's metric of singles and doubles
//   first_order(x1, x2)            x = (Fvo, Rvvoo) / D
//   terms()                        G += Lin(T1, C) and the products (G holds the sources)
//   energy()                       the energy of the pass, from G before the energy terms
//   symmetrise()                   the closed-shell pair symmetry of G2 (or nothing)
//   step(x1, x2)                   x += G / D
//   check_vectors(O1, O2)          room for the first-order vectors of the check lines
//   overlaps(O1, O2), hamiltonian(O1, O2)   G += the S12T12 and H12T12 kernels
// and a CoefficientRun its name, pass limit, threshold and lines. The order of
// every step is that of the driver, so each case keeps its numbers to the bit.
//
// coefficient_multipliers solves the left-hand equations of the same form for
// the multipliers Z from the start the caller put in Z1(), Z2(); the case adds
//   Z1(), Z2()                     the multipliers
//   multiplier_sources(zt)         G = the sources less zt (Fvo, Rvvoo), zt = <Z|T>
//   multiplier_terms()             G += Lin(Z) and the products of Z with T1 and C
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/in_core/doubles_diis.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

struct CoefficientRun {
  const char* driver;          // named by the refusals
  int passes;                  // the pass limit
  double thr;                  // stop where the residual norm is at most thr
  bool diis;                   // steps from DIIS extrapolations (closed-shell metric)
  const char* first_order[3];  // the lines of E1, E2 and E of first order
  const char* pass;            // the line of a pass: E, |T1|, |C|, |G1|, |G2|
};

struct MultiplierRun {
  const char* driver;
  int passes;
  double thr;
  bool diis;
  const char* pass;  // the line of a pass: ZT, |Z1|, |Z2|, |G1|, |G2| (or none)
  const char* norm;  // or the line ZT, |G|
};

template <class Case>
void coefficient_ccsd(const Case& c, const CoefficientRun& run, const char* Tvo, const char* Tvvoo, double* E) {
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c.T1(), *C = c.C(), *G1 = c.G1(), *G2 = c.G2();
  c.first_order(T1, C);
  const double e1 = c.s1(c.Fvo(), T1), e2 = c.s2(c.V(), C), t1 = c.s1(T1, T1), t2 = c.s2(C, C);
  std::printf(run.first_order[0], e1, std::sqrt(t1));
  std::printf(run.first_order[1], e2, std::sqrt(t2));
  std::printf(run.first_order[2], e1 + e2, std::sqrt(t1 + t2));
  std::fflush(stdout);
  SinglesDoublesDiis diis;
  if (run.diis) sd_diis_open(diis, c.No, c.Nv);
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < run.passes && !converged; ++it) {
    copy(G1, c.Fvo(), n1);
    copy(G2, c.V(), L);
    c.terms();
    e = ic_finite(run.driver, c.energy());
    add(G1, T1, n1, -e);
    add(G2, C, L, -e);
    c.symmetrise();
    std::printf(run.pass, e, std::sqrt(c.s1(T1, T1)), std::sqrt(c.s2(C, C)), std::sqrt(c.s1(G1, G1)),
                std::sqrt(c.s2(G2, G2)));
    std::fflush(stdout);
    converged = run.thr >= std::sqrt(c.s1(G1, G1) + c.s2(G2, G2));
    if (!converged) {
      if (run.diis) sd_diis_step(diis, T1, C, G1, G2);
      c.step(T1, C);
    }
  }
  if (!converged) ic_not_converged(run.driver);
  *E = e;
  disk_write(Tvo, 0, T1, 8 * n1);
  disk_write(Tvvoo, 0, C, 8 * L);
  // The two halves of each coupling of the first-order vectors with (T1, C).
  double *O1 = nullptr, *O2 = nullptr;
  c.check_vectors(O1, O2);
  c.first_order(O1, O2);
  clear(G1, n1, 0.0);
  clear(G2, L, 0.0);
  c.overlaps(O1, O2);
  std::printf("S12T12=%15.12lf\n", c.s1(G1, O1));
  std::printf("S12T12=%15.12lf\n", c.s2(G2, O2));
  clear(G1, n1, 0.0);
  clear(G2, L, 0.0);
  c.hamiltonian(O1, O2);
  std::printf("E12T12=%15.12lf\n", c.s1(G1, O1));
  std::printf("E12T12=%15.12lf\n", c.s2(G2, O2));
  std::fflush(stdout);
}

// The multipliers at the energy e; returns zt = <Z|T> of the last pass.
template <class Case>
double coefficient_multipliers(const Case& c, const MultiplierRun& run, double e) {
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c.T1(), *C = c.C(), *Z1 = c.Z1(), *Z2 = c.Z2(), *G1 = c.G1(), *G2 = c.G2();
  SinglesDoublesDiis diis;
  double* stacks = run.diis ? sd_diis_open(diis, c.No, c.Nv) : nullptr;
  for (int it = 0; it < run.passes; ++it) {
    const double zt = c.s1(Z1, T1) + c.s2(Z2, C);
    c.multiplier_sources(zt);
    c.multiplier_terms();
    add(G1, Z1, n1, -e);
    add(G2, Z2, L, -e);
    c.symmetrise();
    const double g = std::sqrt(c.s1(G1, G1) + c.s2(G2, G2));
    if (run.pass)
      std::printf(run.pass, zt, std::sqrt(c.s1(Z1, Z1)), std::sqrt(c.s2(Z2, Z2)), std::sqrt(c.s1(G1, G1)),
                  std::sqrt(c.s2(G2, G2)));
    if (run.norm) std::printf(run.norm, zt, g);
    if (run.pass || run.norm) std::fflush(stdout);
    if (run.thr >= g) {
      if (stacks) arena_free(stacks);
      return zt;
    }
    if (run.diis) sd_diis_step(diis, Z1, Z2, G1, G2);
    c.step(Z1, Z2);
  }
  ic_not_converged(run.driver);
}

}  // namespace qv
