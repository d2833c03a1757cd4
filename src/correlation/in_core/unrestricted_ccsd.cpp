// Unrestricted CCSD over the coefficients of e^T|0>: C1 = T1, C2 = T2 +
// T1^2/2, whose triples and quadruples are C1 (C2 - C1^2/3) and
// C2^2/2 - C1^4/12; the residual is the singles and doubles projection of
// (H - E) on |0> + C1 + C2 + C3 + C4, E the quotient
// (E1 + E2 + <C|G>) / (1 + <C|C>), with <U|W> = U1a.W1a + U1b.W1b
// + (U2aa.W2aa + U2bb.W2bb) / 4 + U2ab.W2ab.
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the
// closed shell gives the restricted energy), tests/decks/correlation/
// u_bench_*.in (open shell against the spin-orbital bench).
#include "correlation/in_core/unrestricted_ccsd.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Five blocks of a singles-doubles vector: 1a, 1b, 2aa, 2bb, 2ab.
struct Vec {
  double* x[5];
};

}  // namespace

void u_ECCSD(const char* const in[27], const char* const T[5], double* E, int Noa, int Nob, int Nva, int Nvb) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const int64_t v5[5] = {va * oa, vb * ob, va * va * oa * oa, vb * vb * ob * ob, va * vb * oa * ob};
  const int64_t blocks[27] = {oa * oa,           ob * ob,           va * oa,           vb * ob,
                              va * va,           vb * vb,           oa * oa * oa * oa, ob * ob * ob * ob,
                              oa * ob * oa * ob, va * oa * oa * oa, vb * ob * ob * ob, va * ob * oa * ob,
                              vb * oa * ob * oa, va * va * oa * oa, vb * vb * ob * ob, va * vb * oa * ob,
                              va * oa * va * oa, vb * ob * vb * ob, va * ob * va * ob, vb * oa * vb * oa,
                              va * va * va * oa, vb * vb * vb * ob, va * vb * va * ob, vb * va * vb * oa,
                              va * va * va * va, vb * vb * vb * vb, va * vb * va * vb};
  // The blocks, then C, G, X (five blocks each) and N (three doubles blocks).
  int64_t sizes[27 + 18];
  for (int k = 0; k < 27; ++k) sizes[k] = blocks[k];
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 5; ++k) sizes[27 + 5 * v + k] = v5[k];
  for (int k = 0; k < 3; ++k) sizes[42 + k] = v5[2 + k];
  double* p[45];
  double* w = arena_carve(p, 45, [&](int k) { return sizes[k]; });
  for (int k = 0; k < 27; ++k) disk_read(in[k], 0, p[k], 8 * blocks[k]);
  const double *Fooa = p[0], *Foob = p[1], *Fvoa = p[2], *Fvob = p[3], *Fvva = p[4], *Fvvb = p[5];
  const double* const* R = p + 6;  // the 21 integral blocks in their order
  Vec C{{p[27], p[28], p[29], p[30], p[31]}}, G{{p[32], p[33], p[34], p[35], p[36]}},
      X{{p[37], p[38], p[39], p[40], p[41]}}, N{{nullptr, nullptr, p[42], p[43], p[44]}};
  auto dot1 = [&](const Vec& a, const Vec& b) { return dot(a.x[0], b.x[0], v5[0]) + dot(a.x[1], b.x[1], v5[1]); };
  auto dot2 = [&](const Vec& a, const Vec& b) {
    return 0.25 * dot(a.x[2], b.x[2], v5[2]) + 0.25 * dot(a.x[3], b.x[3], v5[3]) + dot(a.x[4], b.x[4], v5[4]);
  };
  auto step = [&](Vec& x, const double* g1a, const double* g1b, const double* g2aa, const double* g2bb,
                  const double* g2ab) {
    uci_T1(x.x[0], x.x[1], g1a, g1b, Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva, Nvb);
    uci_T2(x.x[2], x.x[3], x.x[4], g2aa, g2bb, g2ab, Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva, Nvb);
  };
  auto first_order = [&](Vec& x) {
    for (int k = 0; k < 5; ++k) clear(x.x[k], v5[k], 0.0);
    step(x, Fvoa, Fvob, R[7], R[8], R[9]);
  };
  const Vec source{{p[2], p[3], p[13], p[14], p[15]}};  // Fvo and Rvvoo
  first_order(C);
  std::printf(" E1=%12.8lf, T1=%10.8lf\n", dot1(source, C), std::sqrt(dot1(C, C)));
  std::printf(" E2=%12.8lf, T2=%10.8lf\n", dot2(source, C), std::sqrt(dot2(C, C)));
  std::fflush(stdout);
  bool converged = false;
  for (int it = 0; it < 128 && !converged; ++it) {
    for (int k = 0; k < 5; ++k) copy(G.x[k], source.x[k], v5[k]);
    uci_H1T1(G.x[0], G.x[1], C.x[0], C.x[1], Fooa, Foob, Fvva, Fvvb, R[10], R[11], R[9], Noa, Nob, Nva, Nvb);
    uci_H1T2(G.x[0], G.x[1], C.x[2], C.x[3], C.x[4], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16], R[17], Noa,
             Nob, Nva, Nvb);
    uci_H2T1(G.x[2], G.x[3], G.x[4], C.x[0], C.x[1], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16], R[17],
             Noa, Nob, Nva, Nvb);
    uci_H2T2(G.x[2], G.x[3], G.x[4], C.x[2], C.x[3], C.x[4], Fooa, Foob, Fvva, Fvvb, R[0], R[1], R[2], R[10], R[11],
             R[12], R[13], R[9], R[18], R[19], R[20], Noa, Nob, Nva, Nvb);
    for (int k = 2; k < 5; ++k) copy(N.x[k], C.x[k], v5[k]);
    uci_S2T11(N.x[2], N.x[3], N.x[4], C.x[0], C.x[1], C.x[0], -1.0 / 3.0, C.x[1], Noa, Nob, Nva, Nvb);
    uci_H1T12(G.x[0], G.x[1], C.x[0], C.x[1], N.x[2], N.x[3], N.x[4], R[7], R[8], R[9], 1.0, Noa, Nob, Nva, Nvb);
    uci_H2T12(G.x[2], G.x[3], G.x[4], C.x[0], C.x[1], N.x[2], N.x[3], N.x[4], Fvoa, Fvob, R[3], R[4], R[5], R[6],
              R[14], R[15], R[16], R[17], 1.0, Noa, Nob, Nva, Nvb);
    uci_H2T22(G.x[2], G.x[3], G.x[4], C.x[2], C.x[3], C.x[4], 1.0, C.x[2], C.x[3], C.x[4], R[7], R[8], R[9], Noa, Nob,
              Nva, Nvb);
    uci_H2T1111(G.x[2], G.x[3], G.x[4], C.x[0], C.x[1], C.x[0], -1.0 / 12.0, C.x[1], R[7], R[8], R[9], Noa, Nob, Nva,
                Nvb);
    const double e1 = dot1(source, C), e2 = dot2(source, C), s1 = dot1(C, G), s2 = dot2(C, G);
    const double e = ic_finite("u_ECCSD", (((e1 + e2) + s1) + s2) / ((1.0 + dot1(C, C)) + dot2(C, C)));
    *E = e;
    for (int k = 0; k < 5; ++k) add(G.x[k], C.x[k], v5[k], -e);
    const double g1 = dot1(G, G), g2 = dot2(G, G);
    std::printf(" E =%12.8lf, T1=%10.8lf,T2=%10.8lf, G1=%10.8lf,G2=%10.8lf\n", e, std::sqrt(dot1(C, C)),
                std::sqrt(dot2(C, C)), std::sqrt(g1), std::sqrt(g2));
    std::fflush(stdout);
    converged = std::sqrt(g1 + g2) <= 1e-10;
    if (!converged) step(C, G.x[0], G.x[1], G.x[2], G.x[3], G.x[4]);
  }
  if (!converged) ic_not_converged("u_ECCSD");
  for (int k = 0; k < 5; ++k) disk_write(T[k], 0, C.x[k], 8 * v5[k]);
  first_order(X);
  Vec& Y = G;
  for (int k = 0; k < 5; ++k) clear(Y.x[k], v5[k], 0.0);
  uci_S12T12(Y.x[0], Y.x[1], Y.x[2], Y.x[3], Y.x[4], X.x[0], X.x[1], X.x[2], X.x[3], X.x[4], C.x[0], C.x[1], C.x[2],
             C.x[3], C.x[4], Noa, Nob, Nva, Nvb);
  std::printf("S12T12=%15.12lf\n", dot1(Y, X));
  std::printf("S12T12=%15.12lf\n", dot2(Y, X));
  for (int k = 0; k < 5; ++k) clear(Y.x[k], v5[k], 0.0);
  uci_H12T12(Y.x[0], Y.x[1], Y.x[2], Y.x[3], Y.x[4], X.x[0], X.x[1], X.x[2], X.x[3], X.x[4], C.x[0], C.x[1], C.x[2],
             C.x[3], C.x[4], Fooa, Foob, Fvva, Fvvb, R[0], R[1], R[2], R[10], R[11], R[12], R[13], R[9], R[18], R[19],
             R[20], Noa, Nob, Nva, Nvb);
  std::printf("E12T12=%15.12lf\n", dot1(Y, X));
  std::printf("E12T12=%15.12lf\n", dot2(Y, X));
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace qv
