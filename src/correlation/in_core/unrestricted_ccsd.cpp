// Unrestricted CCSD over the coefficients of e^T|0>: C1 = T1, C2 = T2 +
// T1^2/2, whose triples and quadruples are C1 (C2 - C1^2/3) and
// C2^2/2 - C1^4/12; the residual is the singles and doubles projection of
// (H - E) on |0> + C1 + C2 + C3 + C4, E the quotient
// (E1 + E2 + <C|G>) / (1 + <C|C>), with <U|W> = U1a.W1a + U1b.W1b
// + (U2aa.W2aa + U2bb.W2bb) / 4 + U2ab.W2ab. The unrestricted case of the
// coefficient-form driver (coefficient_ccsd.hpp), whose vectors are the five
// spin blocks; its own: the metric, the kernels over the blocks, a DIIS
// ring over the five blocks in that metric (plain steps creep over a
// strongly spin-contaminated reference: SH at 2.40 A, <S^2> 1.67, falls
// 1.5 % a pass) and no first-order line of E.
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the
// closed shell gives the restricted energy), tests/decks/correlation/
// u_bench_*.in (open shell against the spin-orbital bench).
#include "correlation/in_core/unrestricted_ccsd.hpp"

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
#include "correlation/in_core/coefficient_ccsd.hpp"
#include "correlation/in_core/diis_ring.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// p: the 27 blocks, then C, G, X (five blocks each: 1a, 1b, 2aa, 2bb, 2ab)
// and N (three doubles blocks).
enum { kC = 27, kG = 32, kX = 37, kN = 42, kSlots = 45 };
// The pairs of the DIIS ring, as the restricted stacks hold.
constexpr int64_t kRing = 6;

struct Uccsd {
  int Noa, Nob, Nva, Nvb;
  int64_t v5[5];
  SpinParts n1, L;
  double* p[kSlots];
  double* w;
  double* src[5];  // Fvo and Rvvoo
  DiisRing* ring;  // over (C, G): each five blocks, one after another in the arena
  const double *Fooa, *Foob, *Fvoa, *Fvob, *Fvva, *Fvvb;
  const double* const* R;  // the 21 integral blocks in their order

  Uccsd(const char* const in[27], int oa, int ob, int va, int vb, DiisRing* d)
      : Noa(oa), Nob(ob), Nva(va), Nvb(vb), ring(d) {
    const int64_t Oa = oa, Ob = ob, Va = va, Vb = vb;
    const int64_t parts[5] = {Va * Oa, Vb * Ob, Va * Va * Oa * Oa, Vb * Vb * Ob * Ob, Va * Vb * Oa * Ob};
    for (int k = 0; k < 5; ++k) v5[k] = parts[k];
    n1 = {{v5[0], v5[1], 0}, 2};
    L = {{v5[2], v5[3], v5[4]}, 3};
    int64_t blocks[27];
    uci_in_sizes(blocks, oa, ob, va, vb);
    w = arena_carve(p, kSlots, [&](int k) { return k < kC ? blocks[k] : k < kN ? v5[(k - kC) % 5] : v5[k - kN + 2]; });
    for (int k = 0; k < 27; ++k) disk_read(in[k], 0, p[k], 8 * blocks[k]);
    Fooa = p[0], Foob = p[1], Fvoa = p[2], Fvob = p[3], Fvva = p[4], Fvvb = p[5];
    R = p + 6;
    const int source[5] = {2, 3, 13, 14, 15};
    for (int k = 0; k < 5; ++k) src[k] = p[source[k]];
  }
  double* const* T1() const { return p + kC; }
  double* const* C() const { return p + kC + 2; }
  double* const* G1() const { return p + kG; }
  double* const* G2() const { return p + kG + 2; }
  double* const* Fvo() const { return src; }
  double* const* V() const { return src + 2; }
  double s1(const double* const* a, const double* const* b) const {
    return dot(a[0], b[0], v5[0]) + dot(a[1], b[1], v5[1]);
  }
  double s2(const double* const* a, const double* const* b) const {
    return 0.25 * dot(a[0], b[0], v5[2]) + 0.25 * dot(a[1], b[1], v5[3]) + dot(a[2], b[2], v5[4]);
  }
  // x += (h1, h2) / D
  void update(double* const* x1, double* const* x2, const double* const* h1, const double* const* h2) const {
    uci_T1(x1[0], x1[1], h1[0], h1[1], Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva, Nvb);
    uci_T2(x2[0], x2[1], x2[2], h2[0], h2[1], h2[2], Fooa, Foob, Fvva, Fvvb, 0.0, Noa, Nob, Nva, Nvb);
  }
  void first_order(double* const* x1, double* const* x2) const {
    clear(x1, n1, 0.0);
    clear(x2, L, 0.0);
    update(x1, x2, Fvo(), V());
  }
  void step(double* const* x1, double* const* x2) const { update(x1, x2, G1(), G2()); }
  void terms() const {
    double *const *G = p + kG, *const *T = p + kC, *const *N = p + kN;
    uci_H1T1(G[0], G[1], T[0], T[1], Fooa, Foob, Fvva, Fvvb, R[10], R[11], R[9], Noa, Nob, Nva, Nvb);
    uci_H1T2(G[0], G[1], T[2], T[3], T[4], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16], R[17], Noa, Nob,
             Nva, Nvb);
    uci_H2T1(G[2], G[3], G[4], T[0], T[1], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16], R[17], Noa, Nob,
             Nva, Nvb);
    uci_H2T2(G[2], G[3], G[4], T[2], T[3], T[4], Fooa, Foob, Fvva, Fvvb, R[0], R[1], R[2], R[10], R[11], R[12], R[13],
             R[9], R[18], R[19], R[20], Noa, Nob, Nva, Nvb);
    copy(N, C(), L);
    uci_S2T11(N[0], N[1], N[2], T[0], T[1], T[0], -1.0 / 3.0, T[1], Noa, Nob, Nva, Nvb);
    uci_H1T12(G[0], G[1], T[0], T[1], N[0], N[1], N[2], R[7], R[8], R[9], 1.0, Noa, Nob, Nva, Nvb);
    uci_H2T12(G[2], G[3], G[4], T[0], T[1], N[0], N[1], N[2], Fvoa, Fvob, R[3], R[4], R[5], R[6], R[14], R[15], R[16],
              R[17], 1.0, Noa, Nob, Nva, Nvb);
    uci_H2T22(G[2], G[3], G[4], T[2], T[3], T[4], 1.0, T[2], T[3], T[4], R[7], R[8], R[9], Noa, Nob, Nva, Nvb);
    uci_H2T1111(G[2], G[3], G[4], T[0], T[1], T[0], -1.0 / 12.0, T[1], R[7], R[8], R[9], Noa, Nob, Nva, Nvb);
  }
  // The Rayleigh quotient over (1, C1, C2), G holding the sources and the terms.
  double energy() const {
    const double e1 = s1(Fvo(), T1()), e2 = s2(V(), C()), h1 = s1(T1(), G1()), h2 = s2(C(), G2());
    return (((e1 + e2) + h1) + h2) / ((1.0 + s1(T1(), T1())) + s2(C(), C()));
  }
  // <a|b> of two whole vectors, each its five blocks in a row.
  double product(const double* a, const double* b) const {
    const double* x[5];
    const double* y[5];
    for (int k = 0; k < 5; ++k) {
      x[k] = k == 0 ? a : x[k - 1] + v5[k - 1];
      y[k] = k == 0 ? b : y[k - 1] + v5[k - 1];
    }
    return s1(x, y) + s2(x + 2, y + 2);
  }
  void extrapolate() const {
    ic_diis_step(*ring, p[kC], p[kG], nullptr, false, [&](const double* a, const double* b) { return product(a, b); });
  }
  void symmetrise() const {}
  void check_vectors(double* const*& O1, double* const*& O2) const {
    O1 = p + kX;
    O2 = p + kX + 2;
  }
  void overlaps(const double* const* O1, const double* const* O2) const {
    double* const* G = p + kG;
    const double* const* T = p + kC;
    uci_S12T12(G[0], G[1], G[2], G[3], G[4], O1[0], O1[1], O2[0], O2[1], O2[2], T[0], T[1], T[2], T[3], T[4], Noa, Nob,
               Nva, Nvb);
  }
  void hamiltonian(const double* const* O1, const double* const* O2) const {
    double* const* G = p + kG;
    const double* const* T = p + kC;
    uci_H12T12(G[0], G[1], G[2], G[3], G[4], O1[0], O1[1], O2[0], O2[1], O2[2], T[0], T[1], T[2], T[3], T[4], Fooa,
               Foob, Fvva, Fvvb, R[0], R[1], R[2], R[10], R[11], R[12], R[13], R[9], R[18], R[19], R[20], Noa, Nob, Nva,
               Nvb);
  }
};

}  // namespace

void u_ECCSD(const char* const in[27], const char* const T[5], double* E, int Noa, int Nob, int Nva, int Nvb) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const int64_t Oa = Noa, Ob = Nob, Va = Nva, Vb = Nvb;
  const int64_t n = Va * Oa + Vb * Ob + Va * Va * Oa * Oa + Vb * Vb * Ob * Ob + Va * Vb * Oa * Ob;
  const int64_t store[] = {kRing * n, kRing * n, packed_size(kRing), kRing};
  double* q[4];
  double* wdiis = arena_carve(q, 4, [&](int k) { return store[k]; });
  DiisRing ring{q[0], q[1], q[2], q[3], n, static_cast<int>(kRing)};
  const Uccsd c(in, Noa, Nob, Nva, Nvb, &ring);
  const CoefficientRun run{
      {"u_ECCSD", 128, 1e-10, " E =%12.8lf, T1=%10.8lf,T2=%10.8lf, G1=%10.8lf,G2=%10.8lf\n", PassLine::parts},
      false,
      0,
      {" E1=%12.8lf, T1=%10.8lf\n", " E2=%12.8lf, T2=%10.8lf\n", nullptr}};
  coefficient_ccsd(c, run, T, T + 2, E);
  arena_free(c.w);
  arena_free(wdiis);
}

}  // namespace qv
