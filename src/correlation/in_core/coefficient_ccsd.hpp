// The coefficient-form CCSD driver, written once over a spin case (r_ECCSD
// over the closed-shell blocks, s_ECCSD_2 over the spin orbitals, u_ECCSD
// over the unrestricted spin blocks): T1 and
// C = T2 + P from first order, passes of the residual
//   Fvo, Rvvoo + Lin(T1, C) + the products of T1 with C - 2P/3 and of C, C
// less the energy times the vector, Jacobi steps (from DIIS extrapolations
// where the case asks), then the amplitudes written and the check lines
// "S12T12=" and "E12T12=" of the first-order vectors with (T1, C).
//
// A case is a struct giving the driver its arrays and kernels:
//   n1, L                          sizes (of one array, or SpinParts)
//   No, Nv                         the orbital counts (cases with DIIS)
//   T1(), C(), G1(), G2()          amplitudes and residual
//   Fvo(), V()                     the source blocks Fvo and Rvvoo
//   s1(x, y), s2(x, y)             the case's metric of singles and doubles
//   first_order(x1, x2)            x = (Fvo, Rvvoo) / D
//   terms()                        G += Lin(T1, C) and the products (G holds the sources)
//   energy()                       the energy of the pass, from G before the energy terms
//   symmetrise()                   the closed-shell pair symmetry of G2 (or nothing)
//   step(x1, x2)                   x += G / D
//   extrapolate()                  (spin blocks) the DIIS step of (x, G) before step
//   check_vectors(O1, O2)          room for the first-order vectors of the check lines
//   overlaps(O1, O2), hamiltonian(O1, O2)   G += the S12T12 and H12T12 kernels
// and a CoefficientRun its passes (amplitude_jacobi.hpp) and lines. The order
// of every step is that of the driver, so each case keeps its numbers to the bit.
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
#include <type_traits>

#include "correlation/in_core/amplitude_jacobi.hpp"
#include "correlation/in_core/diis_ring.hpp"
#include "correlation/in_core/doubles_diis.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

struct CoefficientRun {
  JacobiRun jacobi;            // the passes; the line's values E, |T1|, |C|, |G1|, |G2|
  bool diis;                   // steps from DIIS extrapolations (closed-shell metric)
  int ring;                    // where the passes stall at their limit: as many more over a DIIS ring of
                               // this many (T1, C) pairs (none where 0; one-array cases)
  const char* first_order[3];  // the lines of E1, E2 and E of first order (E: none where null)
};

// The parts of an unrestricted vector are arrays of spin blocks (singles 1a,
// 1b; doubles 2aa, 2bb, 2ab): a part's size is its blocks' lengths, and the
// driver's steps on it run block by block.
struct SpinParts {
  int64_t n[3];
  int blocks;
};
inline void clear(double* const* a, const SpinParts& s, double x) {
  for (int k = 0; k < s.blocks; ++k) clear(a[k], s.n[k], x);
}
inline void copy(double* const* a, const double* const* b, const SpinParts& s) {
  for (int k = 0; k < s.blocks; ++k) copy(a[k], b[k], s.n[k]);
}
inline void add(double* const* a, const double* const* b, const SpinParts& s, double x) {
  for (int k = 0; k < s.blocks; ++k) add(a[k], b[k], s.n[k], x);
}
// A part written to its record, or its blocks to theirs.
inline void write_part(const char* name, const double* x, int64_t n) { disk_write(name, 0, x, 8 * n); }
inline void write_part(const char* const* names, const double* const* x, const SpinParts& s) {
  for (int k = 0; k < s.blocks; ++k) disk_write(names[k], 0, x[k], 8 * s.n[k]);
}

// The lines of E1 = <Fvo|x1>, E2 = <Rvvoo|x2> and their sum with the norms.
template <class Case, class V>
void first_order_lines(const Case& c, const char* const lines[3], V x1, V x2) {
  const double e1 = c.s1(c.Fvo(), x1), e2 = c.s2(c.V(), x2), t1 = c.s1(x1, x1), t2 = c.s2(x2, x2);
  std::printf(lines[0], e1, std::sqrt(t1));
  std::printf(lines[1], e2, std::sqrt(t2));
  if (lines[2] != nullptr) std::printf(lines[2], e1 + e2, std::sqrt(t1 + t2));
  std::fflush(stdout);
}

// The passes after a stall at the limit (the 6-pair stack crawls at |G| 4e-9
// on CS at 2.60 A in STO-3G): as many again, each step from the DIIS
// extrapolation over the last run.ring (T1, C) pairs, joined in one vector
// for the ring in the case's metric. At their limit the run is not converged.
// Judged at the limit, not by residual_stalls: the DIIS stack's |G| rises and falls pass to pass.
template <class Case, class Pass>
void ring_passes(const Case& c, const JacobiRun& run, int K, double* x1, double* x2, Pass pass, double* v) {
  const int64_t n1 = c.n1, L = c.L, m = n1 + L;
  double *G1 = c.G1(), *G2 = c.G2();
  const int64_t sizes[] = {K * m, K * m, packed_size(K), K, m, m};
  double* q[6];
  double* store = arena_carve(q, 6, [&](int k) { return sizes[k]; });
  DiisRing ring{q[0], q[1], q[2], q[3], m, K};
  double *x = q[4], *r = q[5];
  std::printf(" %s: |G| is above %.1e after %d passes: DIIS over %d passes from here\n", run.driver, run.thr,
              run.passes, K);
  std::fflush(stdout);
  const auto dot = [&](const double* a, const double* b) { return c.s1(a, b) + c.s2(a + n1, b + n1); };
  const bool done = jacobi_passes(
      c, run, x1, x2, pass,
      [&](double* y1, double* y2) {
        copy(x, y1, n1);
        copy(x + n1, y2, L);
        copy(r, G1, n1);
        copy(r + n1, G2, L);
        ic_diis_step(ring, x, r, nullptr, false, dot);
        copy(y1, x, n1);
        copy(y2, x + n1, L);
        copy(G1, r, n1);
        copy(G2, r + n1, L);
      },
      v);
  arena_free(store);
  if (!done) ic_not_converged(run.driver);
}

// Name: a record's name (one-array parts) or the array of the blocks' names.
template <class Case, class Name>
void coefficient_ccsd(const Case& c, const CoefficientRun& run, Name Tvo, Name Tvvoo, double* E) {
  const auto n1 = c.n1, L = c.L;
  const auto T1 = c.T1(), C = c.C(), G1 = c.G1(), G2 = c.G2();
  using V = std::remove_const_t<decltype(T1)>;
  c.first_order(T1, C);
  first_order_lines(c, run.first_order, T1, C);
  SinglesDoublesDiis diis;
  if constexpr (kOneArray<V>)
    if (run.diis) sd_diis_open(diis, c.No, c.Nv);
  const auto pass = [&] {
    copy(G1, c.Fvo(), n1);
    copy(G2, c.V(), L);
    c.terms();
    const double e = ic_finite(run.jacobi.driver, c.energy());
    add(G1, T1, n1, -e);
    add(G2, C, L, -e);
    c.symmetrise();
    return e;
  };
  if constexpr (kOneArray<V>) {
    if (run.ring > 0) {
      if (!jacobi_passes(
              c, run.jacobi, T1, C, pass,
              [&](double* x1, double* x2) {
                if (run.diis) sd_diis_step(diis, x1, x2, G1, G2);
              },
              E))
        ring_passes(c, run.jacobi, run.ring, T1, C, pass, E);
    } else {
      *E = amplitude_jacobi(c, run.jacobi, T1, C, run.diis ? &diis : nullptr, pass);
    }
  } else {
    *E = amplitude_jacobi(c, run.jacobi, T1, C, run.diis ? &diis : nullptr, pass);
  }
  write_part(Tvo, T1, n1);
  write_part(Tvvoo, C, L);
  // The two halves of each coupling of the first-order vectors with (T1, C).
  V O1 = nullptr, O2 = nullptr;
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

// The multipliers at the energy e (DIIS steps where diis is set, in the
// closed-shell metric; where those stall at the limit, as many more over a
// ring of `ring` pairs, none where 0); returns zt = <Z|T> of the last pass.
template <class Case>
double coefficient_multipliers(const Case& c, const JacobiRun& run, bool diis, int ring, double e) {
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c.T1(), *C = c.C(), *Z1 = c.Z1(), *Z2 = c.Z2(), *G1 = c.G1(), *G2 = c.G2();
  SinglesDoublesDiis stack;
  double* stacks = diis ? sd_diis_open(stack, c.No, c.Nv) : nullptr;
  const auto pass = [&] {
    const double zt = c.s1(Z1, T1) + c.s2(Z2, C);
    c.multiplier_sources(zt);
    c.multiplier_terms();
    add(G1, Z1, n1, -e);
    add(G2, Z2, L, -e);
    c.symmetrise();
    return zt;
  };
  double last = 0.0;
  if (ring > 0) {
    if (!jacobi_passes(
            c, run, Z1, Z2, pass,
            [&](double* x1, double* x2) {
              if (diis) sd_diis_step(stack, x1, x2, G1, G2);
            },
            &last))
      ring_passes(c, run, ring, Z1, Z2, pass, &last);
  } else {
    last = amplitude_jacobi(c, run, Z1, Z2, diis ? &stack : nullptr, pass);
  }
  if (stacks) arena_free(stacks);
  return last;
}

}  // namespace qv
