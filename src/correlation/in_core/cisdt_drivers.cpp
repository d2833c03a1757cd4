// CISDT for the ground state: (1, T1, T2, T3) in intermediate
// normalisation, E its Rayleigh quotient, T += (G - E T) / D with the
// orbital-energy diagonal (E never in a denominator), as the CISD ground
// state with the triples added.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CISDT is the
// full CI of three electrons), tests/decks/correlation/s_bench_*cisdt*.in.
#include "correlation/in_core/cisdt_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void s_ECISDT1(const char* const in[9], int No, int Nv) {
  constexpr double kConverged = 1e-6;
  constexpr int kPasses = 32;
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = oo * vv, Nt = Nd * Ns;
  // The kernels count triples elements in 32 bits.
  if (Nt >= (int64_t{1} << 31))
    stop_together(" s_ECISDT1: (No Nv)^3 = %lld triples elements for No=%d, Nv=%d, limit 2^31\n",
                  static_cast<long long>(Nt), No, Nv);
  std::printf("\n CISDT:\n");
  std::fflush(stdout);
  const int64_t size[] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Ns, Ns, Nd, Nd, Nt, Nt};
  double* p[15];
  double* w = arena_carve(p, 15, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
               *Rvvvo = p[7], *Rvvvv = p[8];
  double *T1 = p[9], *G1 = p[10], *T2 = p[11], *G2 = p[12], *T3 = p[13], *G3 = p[14];
  clear(T1, Ns, 0.0);
  clear(T2, Nd, 0.0);
  clear(T3, Nt, 0.0);
  sci_T1(T1, Fvo, Foo, Fvv, 0.0, No, Nv);
  sci_T2(T2, Rvvoo, Foo, Fvv, 0.0, No, Nv);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", dot(Fvo, T1, Ns) + 0.25 * dot(Rvvoo, T2, Nd),
              std::sqrt(dot(T1, T1, Ns) + 0.25 * dot(T2, T2, Nd)));
  std::fflush(stdout);
  constexpr double w3 = 1.0 / 36.0;
  bool converged = false;
  for (int it = 0; it < kPasses && !converged; ++it) {
    copy(G1, Fvo, Ns);
    copy(G2, Rvvoo, Nd);
    clear(G3, Nt, 0.0);
    sci_H1T1(G1, T1, Foo, Fvv, Rvovo, No, Nv);
    sci_H1T2(G1, T2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T1(G2, T1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T2(G2, T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H1T3(G1, T3, Rvvoo, No, Nv);
    sci_H3T1(G3, T1, Rvvoo, No, Nv);
    sci_H2T3(G2, T3, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H3T2(G3, T2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H3T3(G3, T3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    const double t1 = dot(T1, T1, Ns), t2 = 0.25 * dot(T2, T2, Nd), t3 = w3 * dot(T3, T3, Nt);
    const double eref = dot(Fvo, T1, Ns) + 0.25 * dot(Rvvoo, T2, Nd);
    const double h = dot(G1, T1, Ns) + 0.25 * dot(G2, T2, Nd) + w3 * dot(G3, T3, Nt);
    const double e = ic_finite("s_ECISDT1", (eref + h) / (1.0 + t1 + t2 + t3));
    add(G1, T1, Ns, -e);
    add(G2, T2, Nd, -e);
    add(G3, T3, Nt, -e);
    const double g1 = dot(G1, G1, Ns), g2 = 0.25 * dot(G2, G2, Nd), g3 = w3 * dot(G3, G3, Nt);
    std::printf(" E =%12.8lf, T =%12.8lf,%12.8lf,%12.8lf, G =%12.8lf,%12.8lf,%12.8lf\n", e, std::sqrt(t1),
                std::sqrt(t2), std::sqrt(t3), std::sqrt(g1), std::sqrt(g2), std::sqrt(g3));
    std::fflush(stdout);
    converged = std::sqrt(g1 + g2 + g3) <= kConverged;
    if (!converged) {
      sci_T1(T1, G1, Foo, Fvv, 0.0, No, Nv);
      sci_T2(T2, G2, Foo, Fvv, 0.0, No, Nv);
      sci_T3(T3, G3, Foo, Fvv, 0.0, No, Nv);
    }
  }
  if (!converged) {
    std::printf(" not converged\n");
    std::fflush(stdout);
  }
  arena_free(w);
}

}  // namespace qv
