// The spin-orbital CI states of CISDT, CISDTQ and CI12345: one subspace
// iteration over the levels, the blocks of the higher level left out where
// the driver stops at the triples. Every term is called in the order the
// drivers called them, so their numbers are kept to the bit.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CISDT the full CI
// of three electrons, CISDTQ of four), tests/decks/correlation/
// s_bench_*cisdt*.in.
#include "correlation/in_core/spin_ci_levels.hpp"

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
#include "runtime/record_store.hpp"

namespace qv {

// Lays each CI vector out as one flat array of levels, stores the trial vectors and their sigma
// vectors as disk records, and hands a subspace iteration the callbacks it needs. The load
// callback must have filled the nine integral blocks before sigma or the preconditioner runs,
// since both read them through the shared pointers p until unload frees them. The converged
// vectors are then read back one by one for the norm of each level, and both records are released.
void spin_ci_levels(const SpinCiLevels& d, const char* const in[9], int No, int Nv, int NE) {
  const bool four = d.top >= 4;
  // Blocks are stored unpacked, over all index values. With No = 2 and Nv = 3, N1 = 6, N2 = 36 and
  // N3 = 216, so without quadruples L = 259.
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, N1 = o * v, N2 = N1 * N1, N3 = N2 * N1;
  // A level left out has length zero, so its offset falls on L and its pointer must not be read.
  // N5 is built from N4, so quintuples take space only when quadruples do.
  const int64_t N4 = four ? N2 * N2 : 0, N5 = d.five ? N4 * N1 : 0, L = 1 + N1 + N2 + N3 + N4 + N5;
  const int64_t at1 = 1, at2 = at1 + N1, at3 = at2 + N2, at4 = at3 + N3, at5 = at4 + N4;
  constexpr double w3 = 1.0 / 36.0;
  // <x3|y3> with its weight, in the driver's form.
  auto triples = [&](const double* x, const double* y) {
    return d.triples_by_product ? w3 * dot(x + at3, y + at3, N3) : dot(x + at3, y + at3, N3) / 36.0;
  };
  StateIteration s;
  // Set before the allocations because state_slots takes s to size both records.
  s.most = d.most;
  disk_alloc(ic::kTN, 8 * state_slots(s, NE) * L);
  disk_alloc(ic::kGN, 8 * state_slots(s, NE) * L);
  sci_state_guess(in[0], in[2], in[6], No, Nv, NE, L);
  auto product = [&](const double* x, const double* y) {
    // An antisymmetric block holds each distinct excitation n! squared times, hence the weights
    // 1/4, 1/36, 1/576 and 1/14400 for doubles to quintuples.
    double p = x[0] * y[0] + dot(x + at1, y + at1, N1) + 0.25 * dot(x + at2, y + at2, N2) + triples(x, y);
    if (four) p += dot(x + at4, y + at4, N4) / 576.0;
    if (d.five) p += dot(x + at5, y + at5, N5) / 14400.0;
    return p;
  };
  // Element counts in the order of the names in `in`; load pairs them by index, so the two orders
  // must match.
  const int64_t size[] = {oo, N1, vv, oo * oo, N1 * oo, N2, N2, vv * N1, vv * vv};
  double* p[9] = {};
  double* w = nullptr;
  s.driver = d.driver;
  s.L = L;
  s.product = product;
  s.norms = d.norms;
  s.converged = d.converged;
  s.keep = d.keep;
  s.print_size = true;
  s.load = [&] {
    w = arena_carve(p, 9, [&](int k) { return size[k]; });
    for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* T, double* G) {
    const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
                 *Rvvvo = p[7], *Rvvvv = p[8];
    const double *c1 = T + at1, *c2 = T + at2, *c3 = T + at3, *c4 = T + at4;
    double *g1 = G + at1, *g2 = G + at2, *g3 = G + at3, *g4 = G + at4;
    // The terms below accumulate into G, and the quintuples part gets no term, so this clear is
    // what leaves it zero.
    clear(G, L, 0.0);
    // No reference energy times T[0] appears here, so eigenvalues come out relative to the
    // reference.
    G[0] = dot(Fvo, c1, N1) + 0.25 * dot(Rvvoo, c2, N2);
    add(g1, Fvo, N1, T[0]);
    sci_H1T1(g1, c1, Foo, Fvv, Rvovo, No, Nv);
    sci_H1T2(g1, c2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H1T3(g1, c3, Rvvoo, No, Nv);
    add(g2, Rvvoo, N2, T[0]);
    sci_H2T1(g2, c1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T2(g2, c2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H2T3(g2, c3, Fvo, Rvooo, Rvvvo, No, Nv);
    if (four) sci_H2T4(g2, c4, Rvvoo, No, Nv);
    // A two-body Hamiltonian changes the excitation level by at most two, so triples get nothing
    // from T[0], nor quadruples from singles.
    sci_H3T1(g3, c1, Rvvoo, No, Nv);
    sci_H3T2(g3, c2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H3T3(g3, c3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    if (!four) return;
    sci_H3T4(g3, c4, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H4T2(g4, c2, Rvvoo, No, Nv);
    sci_H4T3(g4, c3, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H4T4(g4, c4, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
  };
  // Leaves X[0] and any quintuples unwritten, as no orbital-energy correction is made for them.
  s.precondition = [&](const double* r, double* X) {
    sci_T1(X + at1, r + at1, p[0], p[2], 0.0, No, Nv);
    sci_T2(X + at2, r + at2, p[0], p[2], 0.0, No, Nv);
    sci_T3(X + at3, r + at3, p[0], p[2], 0.0, No, Nv);
    if (four) sci_T4(X + at4, r + at4, p[0], p[2], No, Nv, 0.0);
  };
  std::vector<double> E(NE);
  state_iteration(s, NE, E.data(), [](const double*) {});
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    // The overall sign of an eigenvector is arbitrary, so T0 is printed as a magnitude. The
    // squares of the printed norms add up to product(x, x).
    std::printf(" St. %2d: E=%11.8lf, T0=%10.8lf,T1=%10.8lf,T2=%10.8lf,T3=%10.8lf", k, E[k], std::fabs(x[0]),
                std::sqrt(dot(x + at1, x + at1, N1)), std::sqrt(0.25 * dot(x + at2, x + at2, N2)),
                std::sqrt(triples(x, x)));
    if (four) std::printf(",T4=%10.8lf", std::sqrt(dot(x + at4, x + at4, N4) / 576.0));
    if (d.five) std::printf(",T5=%10.8lf", std::sqrt(dot(x + at5, x + at5, N5) / 14400.0));
    std::printf("\n");
  }
  std::fflush(stdout);
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

}  // namespace qv
