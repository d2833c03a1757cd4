// CISDT. The lowest NE states: the subspace iteration of the CI state
// drivers over vectors (c0, c1, c2, c3), the spin-orbital one shared with
// CISDTQ (spin_ci_levels). The ground state alone: (1, T1, T2, T3) in
// intermediate normalisation, E its Rayleigh quotient, T += (G - E T) / D
// with the orbital-energy diagonal (E never in a denominator), as the CISD
// ground state with the triples added.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CISDT is the
// full CI of three electrons), tests/decks/correlation/s_bench_*cisdt*.in.
#include "correlation/in_core/cisdt_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/restricted_triples_products.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/records.hpp"
#include "correlation/in_core/spin_ci_levels.hpp"
#include "correlation/in_core/state_iteration.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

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
  // Not amplitude_jacobi: three parts, each with its norms in the line.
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
  if (!converged) ic_not_converged("s_ECISDT1");
  arena_free(w);
}

void s_ECISDT(const char* const in[9], int No, int Nv, int NE) {
  const int64_t o = No, v = Nv, Ns = o * v, Nd = Ns * Ns, Nt = Nd * Ns;
  const int64_t L = 1 + Ns + Nd + Nt;
  if (Nt >= (int64_t{1} << 31) || 3 * NE * L >= (int64_t{1} << 31))
    stop_together(" s_ECISDT: (No Nv)^3 = %lld triples elements and 3 NE L = %lld for No=%d, Nv=%d, NE=%d, limit 2^31\n",
                  static_cast<long long>(Nt), static_cast<long long>(3 * NE * L), No, Nv, NE);
  std::printf("\n CISDT:\n");
  std::fflush(stdout);
  spin_ci_levels({"s_ECISDT", 3, false, 1e-12, 1e-13, false, 0, true}, in, No, Nv, NE);
}

void r_ECISDT(const char* const in[9], const char* const /*D*/[9], double* E, int No, int Nv, int NE, int IE) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = oo * vv, Nt = Nd * Ns;
  const int64_t L = 1 + Ns + Nd + Nt;
  if (Nt >= (int64_t{1} << 31) || 3 * NE * L >= (int64_t{1} << 31))
    stop_together(" r_ECISDT: (No Nv)^3 = %lld triples elements and 3 NE L = %lld for No=%d, Nv=%d, NE=%d, limit 2^31\n",
                  static_cast<long long>(Nt), static_cast<long long>(3 * NE * L), No, Nv, NE);
  std::printf("\n CISDT: NT1=%d,NT2=%d,NT3=%d\n", static_cast<int>(Ns), static_cast<int>(Nd), static_cast<int>(Nt));
  std::fflush(stdout);
  disk_alloc(ic::kTN, 8 * 3 * NE * L);
  disk_alloc(ic::kGN, 8 * 3 * NE * L);
  rci_state_guess(in[0], in[2], in[6], in[5], No, Nv, NE, L);
  auto s1 = [&](const double* x, const double* y) {
    double r = 0.0;
    rci_S1(x, y, &r, No, Nv);
    return r;
  };
  auto s2 = [&](const double* x, const double* y) {
    double r = 0.0;
    rci_S2(x, y, &r, No, Nv);
    return r;
  };
  auto s3 = [&](const double* x, const double* y) {
    double r = 0.0;
    rci_S3(x, y, &r, No, Nv);
    return r;
  };
  auto product = [&](const double* x, const double* y) {
    return x[0] * y[0] + s1(x + 1, y + 1) + s2(x + 1 + Ns, y + 1 + Ns) + s3(x + 1 + Ns + Nd, y + 1 + Ns + Nd);
  };
  const int64_t size[] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv};
  double* p[9] = {};
  double* w = nullptr;
  StateIteration s;
  s.driver = "r_ECISDT";
  s.L = L;
  s.product = product;
  s.load = [&] {
    w = arena_carve(p, 9, [&](int k) { return size[k]; });
    for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* T, double* G) {
    const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5],
                 *Rvovo = p[6], *Rvvvo = p[7], *Rvvvv = p[8];
    const double *c1 = T + 1, *c2 = c1 + Ns, *c3 = c2 + Nd;
    double *g1 = G + 1, *g2 = g1 + Ns, *g3 = g2 + Nd;
    clear(G, L, 0.0);
    G[0] = s1(Fvo, c1) + s2(Rvvoo, c2);
    add(g1, Fvo, Ns, T[0]);
    rci_H1T1(g1, c1, Foo, Fvv, Rvovo, Rvvoo, No, Nv);
    rci_H1T2(g1, c2, Fvo, Rvooo, Rvvvo, No, Nv);
    rci_H1T3(g1, c3, Rvvoo, No, Nv);
    add(g2, Rvvoo, Nd, T[0]);
    rci_H2T1(g2, c1, Fvo, Rvooo, Rvvvo, No, Nv);
    rci_H2T2(g2, c2, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
    rci_H2T3_mm(g2, c3, Fvo, Rvooo, Rvvvo, No, Nv);
    rci_H3T1(g3, c1, Rvvoo, No, Nv);
    rci_H3T2_mm(g3, c2, Fvo, Rvooo, Rvvvo, No, Nv);
    rci_H3T3_mm(g3, c3, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
    // The terms stand for a symmetric Hamiltonian only on vectors with the
    // closed-shell symmetries, which the products keep to rounding alone; a
    // part outside them is never reduced, and each correction, scaled up by
    // 1 over its residual, made it grow until the second root stalled.
    rci_G2_symmetric(g2, No, Nv);
    rci_G3_antisymmetric(g3, No, Nv);
  };
  // The orbital-energy sums of an element and its images round differently:
  // the corrections are put on the symmetries too, so that every vector of
  // the subspace keeps them to the bit.
  s.precondition = [&](const double* r, double* X) {
    rci_T1(X + 1, r + 1, p[0], p[2], 0.0, No, Nv);
    rci_T2(X + 1 + Ns, r + 1 + Ns, p[0], p[2], 0.0, No, Nv);
    rci_G2_symmetric(X + 1 + Ns, No, Nv);
    rci_T3(X + 1 + Ns + Nd, r + 1 + Ns + Nd, p[0], p[2], 0.0, No, Nv);
    rci_G3_antisymmetric(X + 1 + Ns + Nd, No, Nv);
  };
  s.converged = 1e-12;
  s.keep = 1e-13;
  s.jacobi = true;
  std::vector<double> e(NE);
  // The energy goes on to the result block: at the limit there is none.
  if (!state_iteration(s, NE, e.data(), [&](const double* now) { *E = now[IE]; })) ic_not_converged("r_ECISDT");
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    const double *c1 = x + 1, *c2 = c1 + Ns, *c3 = c2 + Nd;
    std::printf(" St. %2d: E=%11.8lf, T0=%10.8lf, T1=%10.8lf, T2=%10.8lf, T3=%10.8lf\n", k, e[k], std::fabs(x[0]),
                std::sqrt(s1(c1, c1)), std::sqrt(s2(c2, c2)), std::sqrt(s3(c3, c3)));
  }
  std::fflush(stdout);
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

}  // namespace qv
