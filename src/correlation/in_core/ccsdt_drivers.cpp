// CCSDT in the unlinked form: with C the coefficients of exp(T)|0> (C1 = T1,
// C2 = T2 + P/2, P = T1^T1, C3 = T3 + T1^T2 + T1^P/6, C4 = T2^T2/2 + P^T2/2 +
// P^P/24 + T1^T3, C5 entering the triples through Rvvoo) and E = Fvo.C1 +
// Rvvoo.C2/4, the residuals R_n = <n|H|exp(T)> - E C_n vanish for n = 1 to
// 3; Jacobi steps T_n += R_n / D_n. The factorised driver reaches C4 and C5
// through product kernels, the _n9 driver forms C4.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (three electrons:
// the full CI; the two forms agree), tests/decks/correlation/s_bench_*ccsdt*.in.
#include "correlation/in_core/ccsdt_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/singles_triples_products.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_matrix_products.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int kPasses = 64;
constexpr double kConverged = 1e-8;

void ccsdt(bool explicit_n9, const char* const in[9], int No, int Nv, SpinSplit spins) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, N1 = o * v, N2 = N1 * N1, N3 = N2 * N1;
  const int64_t N4 = explicit_n9 ? N2 * N2 : 0;
  const char* driver = explicit_n9 ? "s_ECCSDT_n9" : "s_ECCSDT";
  // The kernels index the triples (and the explicit quadruples) in 32 bits.
  if (N3 >= (int64_t{1} << 31) || N4 >= (int64_t{1} << 31))
    stop_together(" %s: %lld triples and %lld quadruples elements for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(N3), static_cast<long long>(N4), No, Nv);
  std::printf("\n CCSDT:\n");
  std::fflush(stdout);
  const int64_t size[] = {oo, N1, vv, oo * oo, N1 * oo, N2, N2, vv * N1, vv * vv, N1, N1, N1,
                          N2, N2, N2, N2, N3, N3, N3, N3, N2, N4};
  double* p[22];
  double* w = arena_carve(p, 22, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
               *Rvvvo = p[7], *Rvvvv = p[8];
  double *T1 = p[9], *C1 = p[10], *R1 = p[11], *T2 = p[12], *C2 = p[13], *P = p[14], *R2 = p[15], *T3 = p[16],
         *C3 = p[17], *X = p[18], *R3 = p[19], *Y = p[20], *C4 = p[21];
  // Y = y T2 + z P: the products are linear in each factor, so the terms that share a first factor are
  // formed in one call.
  auto mix = [&](double y, double z) {
    copy(Y, T2, N2);
    scale(Y, N2, y);
    add(Y, P, N2, z);
  };
  clear(T1, N1, 0.0);
  clear(T2, N2, 0.0);
  // The triples kernels leave the elements whose spins do not balance as they are: zero from here.
  clear(T3, N3, 0.0);
  clear(C3, N3, 0.0);
  clear(X, N3, 0.0);
  clear(R3, N3, 0.0);
  sci_T1(T1, Fvo, Foo, Fvv, 0.0, No, Nv);
  sci_T2(T2, Rvvoo, Foo, Fvv, 0.0, No, Nv);
  if (explicit_n9) {
    std::printf(" E2=%12.8lf, T2=%12.8lf\n", dot(Fvo, T1, N1) + 0.25 * dot(Rvvoo, T2, N2),
                std::sqrt(dot(T1, T1, N1) + 0.25 * dot(T2, T2, N2)));
    std::fflush(stdout);
  }
  // One phase: CCSD (triples held at zero) or CCSDT.
  auto phase = [&](bool triples) {
    bool converged = false;
    for (int it = 0; it < kPasses && !converged; ++it) {
      copy(R1, Fvo, N1);
      copy(R2, Rvvoo, N2);
      // The factorised route's terms and the update touch the canonical elements of R3 alone.
      if (triples && explicit_n9) clear(R3, N3, 0.0);
      if (triples && !explicit_n9) sci_T3_canonical(R3, R3, 0.0, No, Nv, spins);
      copy(C1, T1, N1);
      copy(C2, T2, N2);
      sci_S2T11(C2, T1, T1, 0.5, No, Nv);
      clear(P, N2, 0.0);
      sci_S2T11(P, T1, T1, 1.0, No, Nv);
      sci_T3_canonical(C3, T3, 1.0, No, Nv, spins);
      mix(1.0, 1.0 / 6.0);
      sci_T12_spread(C3, T1, Y, 1.0, No, Nv, Copies::written, spins);
      sci_H1T1(R1, C1, Foo, Fvv, Rvovo, No, Nv);
      sci_H1T2(R1, C2, Fvo, Rvooo, Rvvvo, No, Nv);
      sci_H2T1(R2, C1, Fvo, Rvooo, Rvvvo, No, Nv);
      sci_H2T2_mm(R2, C2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv, spins);
      sci_H1T3_mm(R1, C3, Rvvoo, No, Nv, spins);
      // The terms into R3 set its canonical elements; one sweep writes the copies after the last.
      if (triples) sci_H3T1_spread(R3, C1, Rvvoo, No, Nv, Copies::left, spins);
      sci_H2T3_mm(R2, C3, Fvo, Rvooo, Rvvvo, No, Nv, spins);
      if (triples) {
        sci_H3T2_spread(R3, C2, Fvo, Rvooo, Rvvvo, No, Nv, Copies::left, spins);
        sci_H3T3_mm(R3, C3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv, Copies::left, spins);
      }
      if (explicit_n9) {
        clear(C4, N4, 0.0);
        sci_T22(C4, T2, T2, 0.5, No, Nv);
        sci_T22(C4, P, T2, 0.5, No, Nv);
        sci_T22(C4, P, P, 1.0 / 24.0, No, Nv);
        sci_T1T3(C4, T1, T3, 1.0, No, Nv);
        sci_H2T4(R2, C4, Rvvoo, No, Nv);
        sci_H3T4(R3, C4, Fvo, Rvooo, Rvvvo, No, Nv);
      } else {
        // K(T2, T2 + P/2) + K(P, T2/2 + P/12) into doubles, half of each into triples.
        mix(1.0, 0.5);
        sci_H2T22_mm(R2, T2, Y, Rvvoo, 1.0, No, Nv, spins);
        if (triples) sci_H3T22_mm(R3, T2, Y, Fvo, Rvooo, Rvvvo, 0.5, No, Nv, Copies::left, spins);
        mix(0.5, 1.0 / 12.0);
        sci_H2T22_mm(R2, P, Y, Rvvoo, 1.0, No, Nv, spins);
        if (triples) {
          sci_H3T22_mm(R3, P, Y, Fvo, Rvooo, Rvvvo, 0.5, No, Nv, Copies::left, spins);
          sci_H2T13_mm(R2, T1, T3, Rvvoo, 1.0, No, Nv, spins);
          sci_H3T13_mm(R3, T1, T3, Fvo, Rvooo, Rvvvo, 1.0, No, Nv, Copies::left, spins);
        }
      }
      if (triples) {
        sci_T3_canonical(X, T3, 1.0, No, Nv, spins);
        mix(0.5, 1.0 / 6.0);
        sci_T12_spread(X, T1, Y, 1.0, No, Nv, Copies::written, spins);
        sci_H3T23_mm(R3, T2, X, Rvvoo, No, Nv, Copies::left, spins);
        sci_T3_canonical(X, T3, 0.5, No, Nv, spins);
        sci_T12_spread(X, T1, P, 1.0 / 120.0, No, Nv, Copies::written, spins);
        sci_H3T23_mm(R3, P, X, Rvvoo, No, Nv, Copies::left, spins);
        // The factorised route's terms set the canonical elements, all the update and the norm read.
        if (explicit_n9) sci_T3_copies(R3, No, Nv, spins);
      }
      const double E = ic_finite(driver, dot(Fvo, C1, N1) + 0.25 * dot(Rvvoo, C2, N2));
      add(R1, C1, N1, -E);
      add(R2, C2, N2, -E);
      if (triples && explicit_n9) add(R3, C3, N3, -E);
      if (triples && !explicit_n9) sci_T3_canonical_add(R3, C3, -E, No, Nv, spins);
      auto norm3 = [&](const double* X) {
        return explicit_n9 ? std::sqrt(dot(X, X, N3) / 36.0) : std::sqrt(sci_T3_canonical_dot(X, X, No, Nv, spins));
      };
      const double t1 = std::sqrt(dot(T1, T1, N1)), t2 = std::sqrt(0.25 * dot(T2, T2, N2)), t3 = norm3(T3),
                   g1 = std::sqrt(dot(R1, R1, N1)), g2 = std::sqrt(0.25 * dot(R2, R2, N2)),
                   g3 = triples ? norm3(R3) : 0.0;
      if (explicit_n9)
        std::printf(" E =%12.8lf, T =%12.8lf,%12.8lf,%12.8lf, G =%12.8lf,%12.8lf,%12.8lf\n", E, t1, t2, t3, g1, g2,
                    g3);
      else if (triples)
        std::printf(" E=%12.9lf T=%10.8lf,%10.8lf,%10.8lf G=%10.8lf,%10.8lf,%10.8lf\n", E, t1, t2, t3, g1, g2, g3);
      else
        std::printf(" E=%12.9lf T=%10.8lf,%10.8lf G=%10.8lf,%10.8lf\n", E, t1, t2, g1, g2);
      std::fflush(stdout);
      converged = std::sqrt(g1 * g1 + g2 * g2 + g3 * g3) <= kConverged;
      if (converged) break;
      sci_T1(T1, R1, Foo, Fvv, 0.0, No, Nv);
      sci_T2(T2, R2, Foo, Fvv, 0.0, No, Nv);
      if (triples) sci_T3_spread(T3, R3, Foo, Fvv, 0.0, No, Nv, spins);
    }
    if (!converged) ic_not_converged(driver);
  };
  if (!explicit_n9) phase(false);
  phase(true);
  arena_free(w);
}

}  // namespace

void s_ECCSDT(const char* const in[9], int No, int Nv, int Noa, int Nva) {
  ccsdt(false, in, No, Nv, SpinSplit{Noa, Nva});
}
void s_ECCSDT_n9(const char* const in[9], int No, int Nv) { ccsdt(true, in, No, Nv, SpinSplit{}); }

}  // namespace qv
