// CISDTQ: the vector c0, c1 ... c4 with the metric x0 y0 + x1.y1 + x2.y2/4 +
// x3.y3/36 + x4.y4/576 (each distinct excitation once), its sigma vector
// G = (H - E_ref) c block by block, corrections by the orbital-energy
// diagonals of each level; residual norms (not squares) against 1e-6.
// CI12345 carries a quintuples block c5 (weight 1/14400) that no term and
// no correction reaches: it stays zero, and the states are CISDTQ's.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (four electrons:
// the full CI), tests/decks/correlation/s_bench_lih_cisdtq.in.
#include "correlation/in_core/cisdtq_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/quadruples_update.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/records.hpp"
#include "correlation/in_core/state_iteration.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

void spin_cisdtq(bool five, const char* const in[9], int No, int Nv, int NE) {
  const char* driver = five ? "s_ECI12345" : "s_ECISDTQ";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, N1 = o * v, N2 = N1 * N1, N3 = N2 * N1, N4 = N2 * N2;
  const int64_t N5 = five ? N4 * N1 : 0, L = 1 + N1 + N2 + N3 + N4 + N5;
  // The kernels index the quadruples, the vectors their elements, in 32 bits.
  if (N4 >= (int64_t{1} << 31))
    stop_together(" %s: (No Nv)^4 = %lld quadruples elements for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(N4), No, Nv);
  if (N5 >= (int64_t{1} << 31))
    stop_together(" %s: (No Nv)^5 = %lld quintuples elements for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(N5), No, Nv);
  if (five)
    std::printf("\n CI12345: N=%lld\n", static_cast<long long>(L));
  else
    std::printf("\n CISDTQ: N1=%lld N2=%lld N3=%lld N4=%lld\n", static_cast<long long>(N1),
                static_cast<long long>(N2), static_cast<long long>(N3), static_cast<long long>(N4));
  std::fflush(stdout);
  StateIteration s;
  // A space collapsed every pass leaves the higher states unconverged at
  // the pass limit; four vectors a state keep the records small.
  s.most = 4 * NE;
  disk_alloc(ic::kTN, 8 * state_slots(s, NE) * L);
  disk_alloc(ic::kGN, 8 * state_slots(s, NE) * L);
  sci_state_guess(in[0], in[2], in[6], No, Nv, NE, L);
  const int64_t at1 = 1, at2 = at1 + N1, at3 = at2 + N2, at4 = at3 + N3, at5 = at4 + N4;
  auto product = [&](const double* x, const double* y) {
    double d = x[0] * y[0] + dot(x + at1, y + at1, N1) + 0.25 * dot(x + at2, y + at2, N2) +
               dot(x + at3, y + at3, N3) / 36.0 + dot(x + at4, y + at4, N4) / 576.0;
    if (five) d += dot(x + at5, y + at5, N5) / 14400.0;
    return d;
  };
  const int64_t size[] = {oo, N1, vv, oo * oo, N1 * oo, N2, N2, vv * N1, vv * vv};
  double* p[9] = {};
  double* w = nullptr;
  s.driver = driver;
  s.L = L;
  s.product = product;
  s.norms = true;
  s.converged = 1e-6;
  s.keep = 1e-7;
  s.print_size = true;
  s.load = [&] {
    w = arena_carve(p, 9, [&](int k) { return size[k]; });
    for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* T, double* G) {
    const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5],
                 *Rvovo = p[6], *Rvvvo = p[7], *Rvvvv = p[8];
    const double *c1 = T + at1, *c2 = T + at2, *c3 = T + at3, *c4 = T + at4;
    double *g1 = G + at1, *g2 = G + at2, *g3 = G + at3, *g4 = G + at4;
    clear(G, L, 0.0);
    G[0] = dot(Fvo, c1, N1) + 0.25 * dot(Rvvoo, c2, N2);
    add(g1, Fvo, N1, T[0]);
    sci_H1T1(g1, c1, Foo, Fvv, Rvovo, No, Nv);
    sci_H1T2(g1, c2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H1T3(g1, c3, Rvvoo, No, Nv);
    add(g2, Rvvoo, N2, T[0]);
    sci_H2T1(g2, c1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T2(g2, c2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H2T3(g2, c3, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T4(g2, c4, Rvvoo, No, Nv);
    sci_H3T1(g3, c1, Rvvoo, No, Nv);
    sci_H3T2(g3, c2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H3T3(g3, c3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H3T4(g3, c4, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H4T2(g4, c2, Rvvoo, No, Nv);
    sci_H4T3(g4, c3, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H4T4(g4, c4, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
  };
  s.precondition = [&](const double* r, double* X) {
    sci_T1(X + at1, r + at1, p[0], p[2], 0.0, No, Nv);
    sci_T2(X + at2, r + at2, p[0], p[2], 0.0, No, Nv);
    sci_T3(X + at3, r + at3, p[0], p[2], 0.0, No, Nv);
    sci_T4(X + at4, r + at4, p[0], p[2], No, Nv, 0.0);
  };
  std::vector<double> E(NE);
  state_iteration(s, NE, E.data(), [](const double*) {});
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    std::printf(" St. %2d: E=%11.8lf, T0=%10.8lf,T1=%10.8lf,T2=%10.8lf,T3=%10.8lf,T4=%10.8lf", k, E[k],
                std::fabs(x[0]), std::sqrt(dot(x + at1, x + at1, N1)), std::sqrt(0.25 * dot(x + at2, x + at2, N2)),
                std::sqrt(dot(x + at3, x + at3, N3) / 36.0), std::sqrt(dot(x + at4, x + at4, N4) / 576.0));
    if (five) std::printf(",T5=%10.8lf", std::sqrt(dot(x + at5, x + at5, N5) / 14400.0));
    std::printf("\n");
  }
  std::fflush(stdout);
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

}  // namespace

void s_ECISDTQ(const char* const in[9], int No, int Nv, int NE) { spin_cisdtq(false, in, No, Nv, NE); }
void s_ECI12345(const char* const in[9], int No, int Nv, int NE) { spin_cisdtq(true, in, No, Nv, NE); }

}  // namespace qv
