// Spin-orbital CCSD. With P = T1 T1 antisymmetrised (sci_S2T11 with factor
// f adds 2f P) and tau(f) = T2 + 2f P, the residual of sci_G_CCSD_0 is
//   Fvo + H1(T1) + H1(tau(1/2)) - E T1,
//   Rvvoo + H2(T1) + H2(tau(1/2)) - E tau(1/2) + H12(T1, tau(1/6))
//     + [H22(T2, tau(1)) + H22(tau(1), T2)] / 2 + H22(2P, 2P) / 12,
// E = <Fvo|T1> + <Rvvoo|tau(1/2)>: the projections of (H - E) e^T|0> up to
// its quadruples; sci_G_CCSD adds the same by powers of T1, and
// sci_GX_CCSD_0 is the exact derivative of each step. The driver moves the
// amplitudes along preconditioned residuals by steps s = -<U|G>/<U|V> on
// the local linear model.
// s_ECCSD_n8 forms the connected terms of the coefficient form from explicit
// triples and quadruples arrays instead, and probes the T1 T2 product terms
// with unit integral elements: each probe is one element of a density block.
// Tests: tests/correlation/in_core/ground_state_drivers_test.cpp (the two
// residuals agree; the Jacobian against central differences; the closed
// shell gives the restricted CCSD energy; the explicit-array pass against
// the factorised residual, the probed densities against the kernels).
#include "correlation/in_core/spin_ccsd.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cubic_singles_doubles.hpp"
#include "correlation/amplitude_terms/cubic_singles_terms.hpp"
#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/quadratic_singles_terms.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/coefficient_ccsd.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Non-owning view of the nine integral blocks. The pointers must stay valid while the view is in
// use, and nothing here frees them.
struct Blocks {
  const double *Foo, *Fvo, *Fvv, *Roooo, *Rvooo, *Rvovo, *Rvvoo, *Rvvvo, *Rvvvv;
  int No, Nv;
  // n1 = No Nv is the length of a singles vector and L = n1 n1 that of a doubles array in full,
  // unpacked storage. With No = 4 and Nv = 8, n1 = 32 and L = 1024.
  int64_t n1, L;
};

// Full storage holds each antisymmetric pair element four times, as (ab,ij), (ba,ij), (ab,ji) and
// (ba,ji). The signs cancel in the product, so the quarter counts every distinct element once.
// Singles products take a plain dot.
double s2(const double* x, const double* y, int64_t L) { return 0.25 * dot(x, y, L); }

// x = y + 2 f A B (antisymmetrised).
void tau(double* x, const double* y, const double* A, const double* B, double f, const Blocks& b) {
  // The copy has to come first because sci_S2T11 adds to its target. The callers use f = 1/2 for y
  // + P, 1/6 for y + P/3 and 1 for y + 2P.
  copy(x, y, b.L);
  sci_S2T11(x, A, B, f, b.No, b.Nv);
}

// Adds the part of H that is linear in (x1, x2) to g1 and g2, so the caller must load a source or
// zeros first. Being linear, it serves the amplitudes, a search direction and the left-hand
// vectors alike; x2 may be any effective doubles array, such as T2 + P.
void linear(double* g1, double* g2, const double* x1, const double* x2, const Blocks& b) {
  sci_H1T1(g1, x1, b.Foo, b.Fvv, b.Rvovo, b.No, b.Nv);
  sci_H1T2(g1, x2, b.Fvo, b.Rvooo, b.Rvvvo, b.No, b.Nv);
  sci_H2T1(g2, x1, b.Fvo, b.Rvooo, b.Rvvvo, b.No, b.Nv);
  sci_H2T2_lanes(g2, x2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvvv, b.No, b.Nv);
}

// Rvovo comes before Rvvoo here, while the drivers' record lists have Rvvoo first. Both have the
// same type and length, so swapped arguments would compile and give wrong numbers.
Blocks make_blocks(const double* Foo, const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo,
              const double* Rvovo, const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv) {
  // The cast comes before the product, so the lengths are formed in 64 bits even where the int
  // product would overflow.
  const int64_t n1 = int64_t{No} * Nv;
  return {Foo, Fvo, Fvv, Roooo, Rvooo, Rvovo, Rvvoo, Rvvvo, Rvvvv, No, Nv, n1, n1 * n1};
}

}  // namespace

// One scratch array S holds T2 plus a different multiple of P for each group of terms, so every
// group must finish before S is rebuilt. G1 and G2 are overwritten at the start and must not
// overlap T1 or T2, which are read to the end.
void sci_G_CCSD_0(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                  const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvovo,
                  const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv) {
  const Blocks b = make_blocks(Foo, Fvo, Fvv, Roooo, Rvooo, Rvovo, Rvvoo, Rvvvo, Rvvvv, No, Nv);
  double* S = arena_alloc<double>(b.L + 1);
  tau(S, T2, T1, T1, 0.5, b);
  // With S = T2 + P the quadratic singles energy is already inside the doubles product, so no
  // separate T1 T1 term appears.
  const double e = dot(Fvo, T1, b.n1) + s2(Rvvoo, S, b.L);
  *E = e;
  copy(G1, Fvo, b.n1);
  copy(G2, Rvvoo, b.L);
  linear(G1, G2, T1, S, b);
  // The unlinked term takes E times the same S as the linear terms. It must be subtracted before S
  // is rebuilt with another factor.
  add(G1, T1, b.n1, -e);
  add(G2, S, b.L, -e);
  // S becomes T2 + P/3: the T1 T2 product enters with weight one, while T1 cubed carries 1/3! from
  // the exponential.
  tau(S, T2, T1, T1, 1.0 / 6.0, b);
  sci_H1T12_lanes(G1, T1, S, Rvvoo, 1.0, No, Nv);
  sci_H2T12_lanes(G2, T1, S, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  // S becomes T2 + 2P. Half the sum of the two orders is then H22(T2,T2) + H22(T2,P) + H22(P,T2),
  // with no P P term; that one follows on its own with a different weight.
  tau(S, T2, T1, T1, 1.0, b);
  sci_H2T22_lanes(G2, T2, S, Rvvoo, 0.5, No, Nv);
  sci_H2T22_lanes(G2, S, T2, Rvvoo, 0.5, No, Nv);
  // S must be cleared because sci_S2T11 adds. It then holds 2P, and 1/12 of its square is
  // H22(P,P)/3.
  clear(S, b.L, 0.0);
  sci_S2T11(S, T1, T1, 1.0, No, Nv);
  sci_H2T22_lanes(G2, S, S, Rvvoo, 1.0 / 12.0, No, Nv);
  arena_free(S);
}

// Forms the same residual without a scratch array for tau, one kernel for each power of T1. This
// makes it an independent check of sci_G_CCSD_0, so a changed weight in one needs its counterpart
// in the other.
void sci_G_CCSD(double* E, double* G1, double* G2, const double* T1, const double* T2, const double* Foo,
                const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo, const double* Rvovo,
                const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No, int Nv) {
  const int64_t n1 = int64_t{No} * Nv, L = n1 * n1;
  double e11 = 0.0;
  // The factor 0.5 gives the <Rvvoo|P> part of the energy, which sci_G_CCSD_0 gets through S.
  sci_H0T11(&e11, T1, T1, Rvvoo, 0.5, No, Nv);
  const double e = dot(Fvo, T1, n1) + s2(Rvvoo, T2, L) + e11;
  *E = e;
  copy(G1, Fvo, n1);
  copy(G2, Rvvoo, L);
  sci_H1T1(G1, T1, Foo, Fvv, Rvovo, No, Nv);
  sci_H1T2(G1, T2, Fvo, Rvooo, Rvvvo, No, Nv);
  sci_H1T11(G1, T1, T1, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  sci_H1T12_lanes(G1, T1, T2, Rvvoo, 1.0, No, Nv);
  sci_H2T1(G2, T1, Fvo, Rvooo, Rvvvo, No, Nv);
  sci_H2T2_lanes(G2, T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
  sci_H2T11(G2, T1, T1, Foo, Fvv, Roooo, 0.5, Rvovo, Rvvvv, No, Nv);
  // The weight 1/3 matches tau(1/6) in the other form, where 2f = 2/6 multiplies P. The doubles
  // terms below carry 1/3! and 1/4! for the third and fourth powers.
  sci_H1T111(G1, T1, T1, T1, Rvvoo, 1.0 / 3.0, No, Nv);
  sci_H2T111(G2, T1, T1, Fvo, Rvooo, Rvvvo, 1.0 / 6.0, No, Nv);
  sci_H2T1111_lanes(G2, T1, T1, Rvvoo, 1.0 / 24.0, No, Nv);
  sci_H2T12_lanes(G2, T1, T2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  sci_H2T112(G2, T1, T1, T2, Rvvoo, 0.5, No, Nv);
  sci_H2T22_lanes(G2, T2, T2, Rvvoo, 1.0, No, Nv);
  add(G1, T1, n1, -e);
  add(G2, T2, L, -e);
  // The factor -0.5 e adds -e P, since sci_S2T11 doubles its factor. With the line above this
  // subtracts e (T2 + P), as in sci_G_CCSD_0.
  sci_S2T11(G2, T1, T1, -0.5 * e, No, Nv);
}

// Returns the change of the residual at (T1, T2) along the direction (U1, U2), by applying the
// product rule to each group of sci_G_CCSD_0 in the same order. A term changed there must be
// changed here too, or the step lengths in s_ECCSD are wrong. V1 and V2 are cleared before U is
// read, so they must not overlap it.
void sci_GX_CCSD_0(double* V1, double* V2, const double* T1, const double* T2, const double* U1, const double* U2,
                   const double* Foo, const double* Fvo, const double* Fvv, const double* Roooo, const double* Rvooo,
                   const double* Rvovo, const double* Rvvoo, const double* Rvvvo, const double* Rvvvv, int No,
                   int Nv) {
  const Blocks b = make_blocks(Foo, Fvo, Fvv, Roooo, Rvooo, Rvovo, Rvvoo, Rvvvo, Rvvvv, No, Nv);
  // S and W share one allocation, so freeing S at the end releases both.
  double* S = arena_alloc<double>(2 * b.L + 1);
  double* W = S + b.L;
  tau(S, T2, T1, T1, 0.5, b);
  // W is the derivative of S along U. Since (T1 + h U1)(T1 + h U1) changes by 2h T1 U1 to first
  // order, each factor is twice that of the matching S: 1/2 becomes 1, 1/6 becomes 1/3 and 1
  // becomes 2.
  tau(W, U2, T1, U1, 1.0, b);
  clear(V1, b.n1, 0.0);
  clear(V2, b.L, 0.0);
  linear(V1, V2, U1, W, b);
  // de is the derivative of the energy and e the energy itself. Differentiating -E tau needs both:
  // -de times the amplitudes and -e times the direction.
  const double de = dot(Fvo, U1, b.n1) + s2(Rvvoo, W, b.L), e = dot(Fvo, T1, b.n1) + s2(Rvvoo, S, b.L);
  add(V1, T1, b.n1, -de);
  add(V2, S, b.L, -de);
  add(V1, U1, b.n1, -e);
  add(V2, W, b.L, -e);
  tau(S, T2, T1, T1, 1.0 / 6.0, b);
  tau(W, U2, T1, U1, 1.0 / 3.0, b);
  // The first pair differentiates the T1 factor and the second pair the doubles factor. S and W
  // must both carry the cubic factors at this point.
  sci_H1T12_lanes(V1, U1, S, Rvvoo, 1.0, No, Nv);
  sci_H2T12_lanes(V2, U1, S, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  sci_H1T12_lanes(V1, T1, W, Rvvoo, 1.0, No, Nv);
  sci_H2T12_lanes(V2, T1, W, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
  tau(S, T2, T1, T1, 1.0, b);
  tau(W, U2, T1, U1, 2.0, b);
  // Two orders of the product times two differentiated factors give four terms, each keeping the
  // weight 0.5 of the residual.
  sci_H2T22_lanes(V2, U2, S, Rvvoo, 0.5, No, Nv);
  sci_H2T22_lanes(V2, S, U2, Rvvoo, 0.5, No, Nv);
  sci_H2T22_lanes(V2, T2, W, Rvvoo, 0.5, No, Nv);
  sci_H2T22_lanes(V2, W, T2, Rvvoo, 0.5, No, Nv);
  // S is 2P and W its derivative, each built from zero because T2 and U2 have no part in the P P
  // term.
  clear(S, b.L, 0.0);
  sci_S2T11(S, T1, T1, 1.0, No, Nv);
  clear(W, b.L, 0.0);
  sci_S2T11(W, T1, U1, 2.0, No, Nv);
  sci_H2T22_lanes(V2, S, W, Rvvoo, 1.0 / 12.0, No, Nv);
  sci_H2T22_lanes(V2, W, S, Rvvoo, 1.0 / 12.0, No, Nv);
  arena_free(S);
}

// Solves for the amplitudes in two nested loops: the outer one computes the true residual, the
// inner one moves T and the residual together along linearised steps. The Tvvoo record receives T2
// itself, without P, which is the form s_E1CCSD reads.
void s_ECCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
             const char* Tvvoo, double* E, int No, int Nv) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const int64_t o = No, v = Nv, n1 = o * v, L = n1 * n1;
  // Nine blocks in the order of the record list, then four singles and doubles pairs for T, G, U
  // and V. Rvvoo and Rvovo both have length L.
  const int64_t sizes[17] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v,
                             n1,    L,     n1,    L,             n1,            L, n1, L};
  double* p[17];
  double* w = arena_carve(p, 17, [&](int k) { return sizes[k]; });
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  double *fo = p[0], *fvo = p[1], *fv = p[2], *Ro = p[3], *Rvo = p[4], *V = p[5], *Rvovo_ = p[6], *R3 = p[7],
         *R4 = p[8];
  double *T1 = p[9], *T2 = p[10], *G1 = p[11], *G2 = p[12], *U1 = p[13], *U2 = p[14], *V1 = p[15], *V2 = p[16];
  clear(T1, n1, 0.0);
  clear(T2, L, 0.0);
  // The update adds to its target, so from cleared arrays it gives the first-order amplitudes.
  sci_T1(T1, fvo, fo, fv, 0.0, No, Nv);
  sci_T2(T2, V, fo, fv, 0.0, No, Nv);
  auto norm = [&](const double* x1, const double* x2) { return std::sqrt(dot(x1, x1, n1) + s2(x2, x2, L)); };
  double e = 0.0;
  bool converged = false;
  for (int it = 0; it < 256 && !converged; ++it) {
    sci_G_CCSD_0(&e, G1, G2, T1, T2, fo, fvo, fv, Ro, Rvo, Rvovo_, V, R3, R4, No, Nv);
    ic_finite("s_ECCSD", e);
    std::printf(" E=%15.12lf T=%14.12lf,%14.12lf G=%14.12lf,%14.12lf\n", e, std::sqrt(dot(T1, T1, n1)),
                std::sqrt(s2(T2, T2, L)), std::sqrt(dot(G1, G1, n1)), std::sqrt(s2(G2, G2, L)));
    std::fflush(stdout);
    // Convergence is judged on a freshly computed residual alone. A NaN norm fails the comparison
    // and cannot pass as converged.
    converged = 1e-10 >= norm(G1, G2);
    for (int step = 0; step < 32 && !converged; ++step) {
      // U must be zeroed each time: the update kernels add, and a leftover direction would mix
      // into the new preconditioned residual.
      clear(U1, n1, 0.0);
      clear(U2, L, 0.0);
      sci_T1(U1, G1, fo, fv, 0.0, No, Nv);
      sci_T2(U2, G2, fo, fv, 0.0, No, Nv);
      // The derivative is taken at the current T1 and T2, which move at every inner step, so V
      // cannot be carried over.
      sci_GX_CCSD_0(V1, V2, T1, T2, U1, U2, fo, fvo, fv, Ro, Rvo, Rvovo_, V, R3, R4, No, Nv);
      const double uv = dot(U1, V1, n1) + s2(U2, V2, L);
      // This s makes <U|G + s V> zero. With <U|G> = 0.02 and <U|V> = -0.04, s = 0.5 and 0.02 + 0.5
      // (-0.04) = 0.
      const double s = ic_finite("s_ECCSD", -(dot(U1, G1, n1) + s2(U2, G2, L)) / uv);
      add(T1, U1, n1, s);
      add(T2, U2, L, s);
      // The residual is advanced by the linear model instead of being recomputed. Terms of second
      // and higher order in the step are missing, and the next outer pass restores them.
      add(G1, V1, n1, s);
      add(G2, V2, L, s);
      std::printf("                   T=%14.12lf,%14.12lf G=%14.12lf,%14.12lf\n", std::sqrt(dot(T1, T1, n1)),
                  std::sqrt(s2(T2, T2, L)), std::sqrt(dot(G1, G1, n1)), std::sqrt(s2(G2, G2, L)));
      std::fflush(stdout);
      // A small model residual ends the inner loop without setting converged, so the outer loop
      // still has to confirm it with sci_G_CCSD_0.
      if (1e-10 >= norm(G1, G2)) break;
    }
  }
  if (!converged) ic_not_converged("s_ECCSD");
  *E = e;
  // On convergence no step follows the last residual, so the amplitudes written are exactly those
  // that gave e.
  disk_write(Tvo, 0, T1, 8 * n1);
  disk_write(Tvvoo, 0, T2, 8 * L);
  arena_free(w);
}

// Solves the left-hand equations for amplitudes already stored, then builds the density of every
// block. The records in D follow the same order as the nine input blocks, with Rvvoo before Rvovo.
void s_E1CCSD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
              const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
              const char* Tvvoo, const char* Zvo, const char* Zvvoo, const char* const D[9], int No, int Nv) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const int64_t o = No, v = Nv, n1 = o * v, L = n1 * n1;
  // Each block followed by its density, then T1, T2, Z1, Z2, G1, G2, W, S.
  const int64_t blocks[9] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v};
  int64_t sizes[26];
  // Block k sits at p[2k] and its density at p[2k + 1]; the eight vectors start at p[18]. The
  // loops that read, clear, contract and write rely on this pairing.
  for (int k = 0; k < 9; ++k) sizes[2 * k] = sizes[2 * k + 1] = blocks[k];
  const int64_t vectors[8] = {n1, L, n1, L, n1, L, L, L};
  for (int k = 0; k < 8; ++k) sizes[18 + k] = vectors[k];
  double* p[26];
  double* w = arena_carve(p, 26, [&](int k) { return sizes[k]; });
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[2 * k], 8 * blocks[k]);
  double *fo = p[0], *fvo = p[2], *fv = p[4], *Ro = p[6], *Rvo = p[8], *V = p[10], *Rr = p[12], *R3 = p[14],
         *R4 = p[16];
  double *Doo = p[1], *Dvo = p[3], *Dvv = p[5], *Poooo = p[7], *Pvooo = p[9], *Pvvoo = p[11], *Pvovo = p[13],
         *Pvvvo = p[15], *Pvvvv = p[17];
  double *T1 = p[18], *T2 = p[19], *Z1 = p[20], *Z2 = p[21], *G1 = p[22], *G2 = p[23], *W = p[24], *S = p[25];
  disk_read(Tvo, 0, T1, 8 * n1);
  disk_read(Tvvoo, 0, T2, 8 * L);
  double e11 = 0.0;
  sci_H0T11(&e11, T1, T1, V, 0.5, No, Nv);
  const double E = dot(fvo, T1, n1) + s2(V, T2, L) + e11;
  copy(Z1, T1, n1);
  copy(Z2, T2, L);
  double zt = 0.0;
  const SpinJacobi c{G1, G2, fo, fv, n1, L, No, Nv};
  const JacobiRun run{"s_E1CCSD", 256, 1e-10, " ZT=%14.12lf Z=%14.12lf,%14.12lf G=%14.12lf,%14.12lf\n",
                      PassLine::parts};
  // Each evaluation rebuilds G1 and G2 completely from the current Z. The gradient by T2 is
  // collected first, then passed on to T1 through P, with the weight that P has in each group.
  amplitude_jacobi(c, run, Z1, Z2, nullptr, [&] {
    // zt is the overlap of Z with the singles and doubles of the exponential: Z1 with T1, and Z2
    // with T2 + P. z11 supplies the P part.
    double z11 = 0.0;
    sci_H0T11(&z11, T1, T1, Z2, 0.5, No, Nv);
    zt = dot(Z1, T1, n1) + s2(Z2, T2, L) + z11;
    copy(G1, fvo, n1);
    add(G1, fvo, n1, -zt);
    add(G1, Z1, n1, -E);
    copy(G2, V, L);
    add(G2, V, L, -zt);
    add(G2, Z2, L, -E);
    sci_H1T1(G1, Z1, fo, fv, Rr, No, Nv);
    sci_H1T2(G1, Z2, fvo, Rvo, R3, No, Nv);
    sci_H2T1(G2, Z1, fvo, Rvo, R3, No, Nv);
    sci_H2T2_lanes(G2, Z2, fo, fv, Ro, Rr, R4, No, Nv);
    // G2 at this point is the gradient by T2 + P, so its T1 part follows by contracting with T1 at
    // weight one. It must run before W is added below, because the product terms hold P with
    // weight 1/3.
    sci_S11T2(G1, T1, G2, 1.0, No, Nv);
    clear(W, L, 0.0);
    sci_H12T1(G1, W, T1, T2, Z1, V, 1.0, No, Nv);
    sci_H12T2(G1, W, T1, T2, Z2, fvo, 1.0, Rvo, R3, No, Nv);
    add(G2, W, L, 1.0);
    // The doubles factor of the cubic terms is T2 + P/3, so the W that went into G2 at full weight
    // returns to G1 at one third.
    sci_S11T2(G1, T1, W, 1.0 / 3.0, No, Nv);
    // S = P/3 supplies the rest of the T1 gradient, with P/3 in the place of T2. What these two
    // calls leave in W is dropped by the next clear: the gradient by the doubles factor does not
    // contain that factor and has been counted already.
    clear(S, L, 0.0);
    sci_S2T11(S, T1, T1, 1.0 / 6.0, No, Nv);
    sci_H12T1(G1, W, T1, S, Z1, V, 1.0, No, Nv);
    sci_H12T2(G1, W, T1, S, Z2, fvo, 1.0, Rvo, R3, No, Nv);
    clear(W, L, 0.0);
    // The product is quadratic in T2, so its gradient has Z2 and V in both orders. It reaches G1
    // at weight one because H22(T2,P) + H22(P,T2) carries P in full.
    sci_H2T22_lanes(W, V, Z2, T2, 1.0, No, Nv);
    sci_H2T22_lanes(W, Z2, V, T2, 1.0, No, Nv);
    add(G2, W, L, 1.0);
    sci_S11T2(G1, T1, W, 1.0, No, Nv);
    // S = P adds the gradient of the mixed T2 P terms by T2. The two sci_H1111T2 calls then add
    // the T1 gradient of H22(P,P)/3.
    clear(S, L, 0.0);
    sci_S2T11(S, T1, T1, 0.5, No, Nv);
    sci_H2T22_lanes(G2, V, Z2, S, 1.0, No, Nv);
    sci_H2T22_lanes(G2, Z2, V, S, 1.0, No, Nv);
    sci_H1111T2(G1, T1, T1, Z2, V, No, 1.0 / 6.0, Nv);
    sci_H1111T2(G1, T1, T1, V, Z2, No, 1.0 / 6.0, Nv);
    return zt;
  });
  disk_write(Zvo, 0, Z1, 8 * n1);
  disk_write(Zvvoo, 0, Z2, 8 * L);
  for (int k = 0; k < 9; ++k) clear(p[2 * k + 1], blocks[k], 0.0);
  clear(S, L, 0.0);
  sci_S2T11(S, T1, T1, 0.5, No, Nv);
  // The densities are derivatives by the stored block elements. Doubles parts take 0.25 here
  // because later contractions are plain sums over full storage, without the quarter of s2.
  add(Dvo, Z1, n1, 1.0);
  add(Dvo, T1, n1, 1.0 - zt);
  add(Pvvoo, Z2, L, 0.25);
  add(Pvvoo, T2, L, 0.25 * (1.0 - zt));
  add(Pvvoo, S, L, 0.25 * (1.0 - zt));
  sci_D1T1(Z1, T1, Doo, Dvv, Pvovo, No, Nv);
  sci_D1T2(Z1, T2, Dvo, Pvooo, Pvvvo, No, Nv);
  sci_D1T2(Z1, S, Dvo, Pvooo, Pvvvo, No, Nv);
  sci_D1T2(T1, Z2, Dvo, Pvooo, Pvvvo, No, Nv);
  sci_D2T2(Z2, T2, Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);
  sci_D2T2(Z2, S, Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);
  sci_D1T12(Z1, T1, T2, Pvvoo, 1.0, No, Nv);
  sci_D2T12(Z2, T1, T2, Dvo, Pvooo, Pvvvo, 1.0, No, Nv);
  // S holds P, so the weight 1/3 completes the doubles factor T2 + P/3 of the cubic terms.
  sci_D1T12(Z1, T1, S, Pvvoo, 1.0 / 3.0, No, Nv);
  sci_D2T12(Z2, T1, S, Dvo, Pvooo, Pvvvo, 1.0 / 3.0, No, Nv);
  // G2 is free once the amplitudes are solved and serves as scratch. Putting Z2 in the place of
  // Rvvoo turns the residual product into the derivative by Rvvoo, and P P keeps its weight 1/3.
  clear(G2, L, 0.0);
  sci_H2T22_lanes(G2, T2, T2, Z2, 1.0, No, Nv);
  sci_H2T22_lanes(G2, S, T2, Z2, 1.0, No, Nv);
  sci_H2T22_lanes(G2, T2, S, Z2, 1.0, No, Nv);
  sci_H2T22_lanes(G2, S, S, Z2, 1.0 / 3.0, No, Nv);
  add(Pvvoo, G2, L, 0.25);
  // At convergence this sum reproduces the energy: the energy part gives (1 - zt) E and the
  // projection on Z gives zt E. With E = -0.2 and zt = 0.1 that is -0.18 - 0.02 = -0.2. A
  // difference points to a density term out of step with the residual.
  double hd = 0.0;
  for (int k = 0; k < 9; ++k) hd += dot(p[2 * k], p[2 * k + 1], blocks[k]);
  std::printf(" HD=%15.12lf\n", hd);
  std::printf("Doo:\n");
  prmat(Doo, No, No, 0);
  std::printf("Dvv:\n");
  prmat(Dvv, Nv, Nv, 0);
  for (int k = 0; k < 9; ++k) disk_write(D[k], 0, p[2 * k + 1], 8 * blocks[k]);
  arena_free(w);
}

namespace {

// The blocks (with densities when asked) and the vectors of the coefficient-form drivers.
struct Coefficients {
  // Workspace in which the doubles unknown is the full coefficient C = T2 + P. The energy and the
  // normalisation then have no T1 T1 terms, and the weights of the product terms change to make up
  // for it. There is no destructor; each driver frees w itself.
  int No, Nv;
  int64_t n1, L, blocks[9];
  double* p[26];
  double* w;
  Coefficients(const char* const in[9], int no, int nv, bool densities) : No(no), Nv(nv) {
    const int64_t o = No, v = Nv;
    n1 = o * v;
    L = n1 * n1;
    const int64_t b[9] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, L, L, v * v * v * o, v * v * v * v};
    int64_t sizes[26];
    for (int k = 0; k < 9; ++k) {
      blocks[k] = b[k];
      sizes[2 * k] = b[k];
      // Without densities the odd slots have length zero and must not be written.
      sizes[2 * k + 1] = densities ? b[k] : 0;
    }
    // T1, C, Z1 (or O1), Z2 (or O2), G1, G2, W, N
    const int64_t vectors[8] = {n1, L, n1, L, n1, L, L, L};
    for (int k = 0; k < 8; ++k) sizes[18 + k] = vectors[k];
    w = arena_carve(p, 26, [&](int k) { return sizes[k]; });
    for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[2 * k], 8 * b[k]);
  }
  const double* Foo() const { return p[0]; }
  const double* Fvo() const { return p[2]; }
  const double* Fvv() const { return p[4]; }
  const double* Roooo() const { return p[6]; }
  const double* Rvooo() const { return p[8]; }
  const double* V() const { return p[10]; }
  const double* Rvovo() const { return p[12]; }
  const double* Rvvvo() const { return p[14]; }
  const double* Rvvvv() const { return p[16]; }
  double *T1() const { return p[18]; }
  double *C() const { return p[19]; }
  double *Z1() const { return p[20]; }
  double *Z2() const { return p[21]; }
  double *G1() const { return p[22]; }
  double *G2() const { return p[23]; }
  double *W() const { return p[24]; }
  double *N() const { return p[25]; }
  Blocks b() const { return make_blocks(Foo(), Fvo(), Fvv(), Roooo(), Rvooo(), Rvovo(), V(), Rvvvo(), Rvvvv(), No, Nv); }
  // N = C - 2P/3
  void reduced() const {
    // N equals T2 + P/3, the doubles factor of the cubic terms, since C - 2P/3 = T2 + P - 2P/3. It
    // has to be rebuilt whenever T1 or C changes.
    copy(N(), C(), L);
    sci_S2T11(N(), T1(), T1(), -1.0 / 3.0, No, Nv);
  }
  void first_order(double* x1, double* x2) const {
    clear(x1, n1, 0.0);
    clear(x2, L, 0.0);
    sci_T1(x1, Fvo(), Foo(), Fvv(), 0.0, No, Nv);
    sci_T2(x2, V(), Foo(), Fvv(), 0.0, No, Nv);
  }
  double norm(const double* x1, const double* x2) const { return std::sqrt(dot(x1, x1, n1) + s2(x2, x2)); }

  // The spin-orbital case of the coefficient-form driver (coefficient_ccsd.hpp):
  // the projected energy, plain Jacobi steps.
  double s1(const double* x, const double* y) const { return dot(x, y, n1); }
  double s2(const double* x, const double* y) const { return 0.25 * dot(x, y, L); }
  // Adds the H terms to G1 and G2 without loading Fvo and Rvvoo or subtracting the energy.
  // H22(C,C) contains P P with weight 1 where 1/3 is wanted; the quartic kernel gives 1/3 at
  // factor 1/24, so -1/12 removes the surplus 2/3.
  void terms() const {
    linear(G1(), G2(), T1(), C(), b());
    reduced();
    sci_H1T12_lanes(G1(), T1(), N(), V(), 1.0, No, Nv);
    sci_H2T12_lanes(G2(), T1(), N(), Fvo(), Rvooo(), Rvvvo(), 1.0, No, Nv);
    sci_H2T22_lanes(G2(), C(), C(), V(), 1.0, No, Nv);
    sci_H2T1111_lanes(G2(), T1(), T1(), V(), -1.0 / 12.0, No, Nv);
  }
  double energy() const { return dot(Fvo(), T1(), n1) + 0.25 * dot(V(), C(), L); }
  // Empty in the spin-orbital case; the hook is there for the shared driver's interface.
  void symmetrise() const {}
  // Overwrites G1 and G2, so it has to run before multiplier_terms, which adds to them.
  void multiplier_sources(double zt) const {
    copy(G1(), Fvo(), n1);
    scale(G1(), n1, 1.0 - zt);
    copy(G2(), V(), L);
    scale(G2(), L, 1.0 - zt);
  }
  void multiplier_terms() const {
    double *T1 = this->T1(), *G1 = this->G1(), *G2 = this->G2(), *W = this->W(), *N = this->N();
    linear(G1, G2, Z1(), Z2(), b());
    reduced();
    clear(W, L, 0.0);
    sci_H12T1(G1, W, T1, N, Z1(), V(), 1.0, No, Nv);
    sci_H12T2(G1, W, T1, N, Z2(), Fvo(), 1.0, Rvooo(), Rvvvo(), No, Nv);
    add(G2, W, L, 1.0);
    // T1 and C are the independent variables here, so W returns to G1 with the -2/3 that P has in
    // N, where s_E1CCSD uses +1/3. The gradient by C itself needs no such passing on.
    sci_S11T2(G1, T1, W, -2.0 / 3.0, No, Nv);
    sci_H2T22_lanes(G2, V(), Z2(), C(), 1.0, No, Nv);
    sci_H2T22_lanes(G2, Z2(), V(), C(), 1.0, No, Nv);
    // The T1 gradient of the surplus P P term: the weight 1/6 that belongs to P P/3 in s_E1CCSD
    // becomes -1/3 for -2/3.
    sci_H1111T2(G1, T1, T1, Z2(), V(), No, -1.0 / 3.0, Nv);
    sci_H1111T2(G1, T1, T1, V(), Z2(), No, -1.0 / 3.0, Nv);
  }
  void step(double* x1, double* x2) const {
    sci_T1(x1, G1(), Foo(), Fvv(), 0.0, No, Nv);
    sci_T2(x2, G2(), Foo(), Fvv(), 0.0, No, Nv);
  }
  // The check vectors share storage with Z1 and Z2, so taking them gives up any multipliers held
  // there.
  void check_vectors(double*& O1, double*& O2) const {
    O1 = Z1();
    O2 = Z2();
  }
  void overlaps(const double* O1, const double* O2) const { sci_S12T12(G1(), G2(), O1, O2, T1(), C(), No, Nv); }
  void hamiltonian(const double* O1, const double* O2) const {
    sci_H12T12(G1(), G2(), O1, O2, T1(), C(), Foo(), Fvv(), Roooo(), Rvovo(), Rvvvv(), No, Nv);
  }
};

}  // namespace

void s_ECCSD_2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
               const char* Tvvoo, double* E, int No, int Nv) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  const Coefficients c(in, No, Nv, false);
  const CoefficientRun run{
      {"s_ECCSD_2", 128, 1e-10, " E =%16.12lf, T1=%10.8lf,T2=%10.8lf, G1=%10.8lf,G2=%10.8lf\n", PassLine::parts},
      false,
      0,
      {" E1=%16.12lf, T1=%10.8lf\n", " E2=%16.12lf, T2=%10.8lf\n", " E =%16.12lf, T =%10.8lf\n"}};
  coefficient_ccsd(c, run, Tvo, Tvvoo, E);
  arena_free(c.w);
}

// The Tvvoo record is read as C = T2 + P, not as T2. Amplitudes written by s_ECCSD have the other
// form and would give a wrong energy and wrong densities here.
void s_E1CCSD_2(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
                const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Tvo,
                const char* Tvvoo, const char* Zvo, const char* Zvvoo, const char* const D[9], int No, int Nv) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const char* in[9] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  const Coefficients c(in, No, Nv, true);
  const int64_t n1 = c.n1, L = c.L;
  double *T1 = c.T1(), *C = c.C(), *Z1 = c.Z1(), *Z2 = c.Z2(), *G2 = c.G2(), *N = c.N();
  const double* V = c.V();
  disk_read(Tvo, 0, T1, 8 * n1);
  disk_read(Tvvoo, 0, C, 8 * L);
  const double e = dot(c.Fvo(), T1, n1) + s2(V, C, L), n = dot(T1, T1, n1) + s2(C, C, L);
  copy(Z1, T1, n1);
  copy(Z2, C, L);
  // The starting guess is the amplitudes over 1 + n, the normalised form of the coefficient
  // vector: n = 0.25 scales them by 0.8.
  scale(Z1, n1, 1.0 / (1.0 + n));
  scale(Z2, L, 1.0 / (1.0 + n));
  const JacobiRun run{"s_E1CCSD_2", 128, 1e-10, " ZT=%16.12lf G =%12.8lf\n", PassLine::brief};
  const double zt = coefficient_multipliers(c, run, false, 0, e);
  disk_write(Zvo, 0, Z1, 8 * n1);
  disk_write(Zvvoo, 0, Z2, 8 * L);
  double* const* p = c.p;
  double *Doo = p[1], *Dvo = p[3], *Dvv = p[5], *Poooo = p[7], *Pvooo = p[9], *Pvvoo = p[11], *Pvovo = p[13],
         *Pvvvo = p[15], *Pvvvv = p[17];
  for (int k = 0; k < 9; ++k) clear(p[2 * k + 1], c.blocks[k], 0.0);
  add(Dvo, Z1, n1, 1.0);
  add(Dvo, T1, n1, 1.0 - zt);
  // C already contains P, so two additions do the work of three in s_E1CCSD.
  add(Pvvoo, Z2, L, 0.25);
  add(Pvvoo, C, L, 0.25 * (1.0 - zt));
  sci_D1T1(Z1, T1, Doo, Dvv, Pvovo, No, Nv);
  sci_D1T2(Z1, C, Dvo, Pvooo, Pvvvo, No, Nv);
  sci_D1T2(T1, Z2, Dvo, Pvooo, Pvvvo, No, Nv);
  sci_D2T2(Z2, C, Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);
  // N must match the final T1 and C, because the two cubic densities below use it as their doubles
  // factor.
  c.reduced();
  sci_D1T12(Z1, T1, N, Pvvoo, 1.0, No, Nv);
  sci_D2T12(Z2, T1, N, Dvo, Pvooo, Pvvvo, 1.0, No, Nv);
  clear(G2, L, 0.0);
  sci_H2T22_lanes(G2, C, C, Z2, 1.0, No, Nv);
  // Same correction as in terms(), with Z2 in the place of Rvvoo: it brings the weight of P P down
  // from 1 to 1/3.
  sci_H2T1111_lanes(G2, T1, T1, Z2, -1.0 / 12.0, No, Nv);
  add(Pvvoo, G2, L, 0.25);
  for (int k = 0; k < 9; ++k) disk_write(D[k], 0, p[2 * k + 1], 8 * c.blocks[k]);
  double hd = 0.0;
  for (int k = 0; k < 9; ++k) hd += dot(p[2 * k], p[2 * k + 1], c.blocks[k]);
  std::printf(" HD=%16.12lf\n", hd);
  std::printf("Doo:\n");
  prmat(Doo, No, No, 0);
  std::printf("Dvv:\n");
  prmat(Dvv, Nv, Nv, 0);
  arena_free(c.w);
}

namespace {

void print_block(const char* label, const double* x, int64_t rows, int64_t cols) {
  std::printf("%s:\n", label);
  prmat(x, static_cast<int>(rows), static_cast<int>(cols), 0);
  std::fflush(stdout);
}

}  // namespace

// Runs a single amplitude pass and a single left-hand pass with explicit arrays, then prints each
// product density from the kernels and from probes for comparison. The results go to E and the
// printout, not to records.
void s_ECCSD_n8(const char* const in[9], const char* const /*D*/[9], double* E, int No, int Nv) {
  std::printf("\n CCSD:\n");
  std::fflush(stdout);
  const Coefficients c(in, No, Nv, true);
  const Blocks b = c.b();
  const int64_t o = No, v = Nv, n1 = c.n1, L = c.L, L3 = n1 * n1 * n1, L4 = L * L;
  double *T1 = c.T1(), *C = c.C(), *Y1 = c.Z1(), *Y2 = c.Z2(), *G1 = c.G1(), *G2 = c.G2(), *W = c.W(), *X = c.N();
  double* const* p = c.p;
  double *Fvo = p[2], *Rvooo = p[8], *V = p[10], *Rvvvo = p[14];
  double *Doo = p[1], *Dvo = p[3], *Dvv = p[5], *Poooo = p[7], *Pvooo = p[9], *Pvvoo = p[11], *Pvovo = p[13],
         *Pvvvo = p[15], *Pvvvv = p[17];
  // The quadruples array grows as the fourth power of No Nv: with No = 4 and Nv = 8 it has 32^4 =
  // 1048576 doubles, so this suits small cases.
  double* N3 = arena_alloc<double>(L3 + L4);
  double* N4 = N3 + L3;
  c.first_order(T1, C);
  {
    const double e1 = dot(Fvo, T1, n1), e2 = s2(V, C, L), t1 = dot(T1, T1, n1), t2 = s2(C, C, L);
    std::printf(" E1=%12.8lf, T1=%12.8lf\n", e1, std::sqrt(t1));
    std::printf(" E2=%12.8lf, T2=%12.8lf\n", e2, std::sqrt(t2));
    std::printf(" E =%12.8lf, T =%12.8lf\n", e1 + e2, std::sqrt(t1 + t2));
    std::fflush(stdout);
  }
  // One amplitude pass with N3 = T1 (C - 2P/3), N4 = C^2/2 - (2P)^2/12.
  clear(X, L, 0.0);
  // X is P here but shares storage with N, so c.reduced() further down replaces it with C - 2P/3.
  sci_S2T11(X, T1, T1, 0.5, No, Nv);
  clear(N3, L3, 0.0);
  sci_T12(N3, T1, C, 1.0, No, Nv);
  sci_T12(N3, T1, X, -2.0 / 3.0, No, Nv);
  clear(N4, L4, 0.0);
  // T2 T2/2 + T2 P + P P/6 equals C C/2 - P P/3, since 1/2 - 1/3 = 1/6. That is the quadruples
  // part of the exponential written in C.
  sci_T22(N4, C, C, 0.5, No, Nv);
  sci_T22(N4, X, X, -1.0 / 3.0, No, Nv);
  copy(G1, Fvo, n1);
  copy(G2, V, L);
  linear(G1, G2, T1, C, b);
  sci_H1T3(G1, N3, V, No, Nv);
  sci_H2T3(G2, N3, Fvo, Rvooo, Rvvvo, No, Nv);
  sci_H2T4(G2, N4, V, No, Nv);
  const double n = dot(T1, T1, n1) + s2(C, C, L);
  // G still contains the sources and H terms at this point, so this is the energy quotient <T|H|T>
  // over 1 + <T|T>. It must be taken before e T is subtracted below.
  const double e = ic_finite("s_ECCSD_n8", (dot(Fvo, T1, n1) + s2(V, C, L) + dot(G1, T1, n1) + s2(G2, C, L)) / (1 + n));
  add(G1, T1, n1, -e);
  add(G2, C, L, -e);
  std::printf(" E =%12.8lf, T1=%10.8lf,T2=%10.8lf, G1=%10.8lf,G2=%10.8lf\n", e, std::sqrt(dot(T1, T1, n1)),
              std::sqrt(s2(C, C, L)), std::sqrt(dot(G1, G1, n1)), std::sqrt(s2(G2, G2, L)));
  std::fflush(stdout);
  // Written as a negated comparison, so the step is taken unless the norm is known to be small.
  if (!(1e-6 >= c.norm(G1, G2))) {
    sci_T1(T1, G1, c.Foo(), c.Fvv(), 0.0, No, Nv);
    sci_T2(C, G2, c.Foo(), c.Fvv(), 0.0, No, Nv);
  }
  *E = e;
  // One left-hand pass from Y = T / (1 + n), n of the pass above.
  copy(Y1, T1, n1);
  copy(Y2, C, L);
  scale(Y1, n1, 1.0 / (1.0 + n));
  scale(Y2, L, 1.0 / (1.0 + n));
  const double zt = dot(Y1, T1, n1) + s2(Y2, C, L);
  copy(G1, Fvo, n1);
  scale(G1, n1, 1.0 - zt);
  copy(G2, V, L);
  scale(G2, L, 1.0 - zt);
  linear(G1, G2, Y1, Y2, b);
  // From here X means C - 2P/3, built from the T1 and C just updated. The calls below depend on
  // that change of content.
  c.reduced();
  clear(W, L, 0.0);
  sci_H12T1(G1, W, T1, X, Y1, V, 1.0, No, Nv);
  sci_H12T2(G1, W, T1, X, Y2, Fvo, 1.0, Rvooo, Rvvvo, No, Nv);
  add(G2, W, L, 1.0);
  sci_S11T2(G1, T1, W, -2.0 / 3.0, No, Nv);
  sci_H2T22_lanes(G2, V, Y2, C, 1.0, No, Nv);
  sci_H2T22_lanes(G2, Y2, V, C, 1.0, No, Nv);
  sci_H1111T2(G1, T1, T1, Y2, V, No, -1.0 / 3.0, Nv);
  sci_H1111T2(G1, T1, T1, V, Y2, No, -1.0 / 3.0, Nv);
  add(G1, Y1, n1, -e);
  add(G2, Y2, L, -e);
  const double g = c.norm(G1, G2);
  std::printf(" G =%12.8lf\n", g);
  std::fflush(stdout);
  if (!(g <= 1e-6)) {
    sci_T1(Y1, G1, c.Foo(), c.Fvv(), 0.0, No, Nv);
    sci_T2(Y2, G2, c.Foo(), c.Fvv(), 0.0, No, Nv);
  }
  // Linear density terms.
  clear(Doo, o * o, 0.0);
  clear(Dvv, v * v, 0.0);
  clear(Poooo, o * o * o * o, 0.0);
  clear(Pvovo, L, 0.0);
  clear(Pvvvv, v * v * v * v, 0.0);
  sci_D1T1(Y1, T1, Doo, Dvv, Pvovo, No, Nv);
  sci_D2T2(Y2, C, Doo, Dvv, Poooo, Pvovo, Pvvvv, No, Nv);
  print_block("Doo", Doo, o, o);
  print_block("Dvv", Dvv, v, v);
  // The product densities, analytic.
  clear(Dvo, n1, 0.0);
  clear(Pvooo, v * o * o * o, 0.0);
  clear(Pvvoo, L, 0.0);
  clear(Pvvvo, v * v * v * o, 0.0);
  // These densities cover the T1 C product alone, not T1 N, so that they can be compared directly
  // with the probes, which apply the same product.
  sci_D2T12(Y2, T1, C, Dvo, Pvooo, Pvvvo, 1.0, No, Nv);
  sci_D1T12(Y1, T1, C, Pvvoo, 1.0, No, Nv);
  // The same by probes: one unit element at a time in the zeroed blocks.
  clear(Fvo, n1, 0.0);
  clear(Rvooo, v * o * o * o, 0.0);
  clear(V, L, 0.0);
  clear(Rvvvo, v * v * v * o, 0.0);
  // The kernel is linear in the integrals, so with a single element set to one <Y2|G2> is the
  // derivative by that element. Each element costs a full kernel call, and R[k] is reset so that
  // the next probe again sees one nonzero element.
  auto probe2 = [&](double* R, double* P, int64_t size) {
    for (int64_t k = 0; k < size; ++k) {
      R[k] = 1.0;
      clear(G2, L, 0.0);
      sci_H2T12_lanes(G2, T1, C, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
      P[k] = s2(G2, Y2, L);
      R[k] = 0.0;
    }
  };
  print_block("Dvo", Dvo, v, o);
  probe2(Fvo, Dvo, n1);
  print_block("Dvo", Dvo, v, o);
  print_block("Pvooo", Pvooo, v * o, o * o);
  probe2(Rvooo, Pvooo, v * o * o * o);
  print_block("Pvooo", Pvooo, v * o, o * o);
  for (int64_t j = 0; j < o; ++j)
    for (int64_t k = 0; k <= j; ++k)
      for (int64_t ai = 0; ai < v * o; ++ai) {
        // A probe sets one element without its antisymmetric partner, so the raw values need not
        // be antisymmetric. Half the difference restores this: 0.6 and 0 become 0.3 and -0.3. For
        // j = k both names refer to the same element, which becomes zero.
        double& x = Pvooo[ai + v * o * (k + o * j)];
        double& y = Pvooo[ai + v * o * (j + o * k)];
        x = 0.5 * (x - y);
        y = -x;
      }
  print_block("Pvooo", Pvooo, v * o, o * o);
  print_block("Pvvvo", Pvvvo, v * v, v * o);
  probe2(Rvvvo, Pvvvo, v * v * v * o);
  print_block("Pvvvo", Pvvvo, v * v, v * o);
  for (int64_t ci = 0; ci < v * o; ++ci)
    for (int64_t a = 0; a < v; ++a)
      for (int64_t bb = 0; bb <= a; ++bb) {
        // Same projection for the first two virtual indices; bb runs up to a so that each pair is
        // treated once.
        double& x = Pvvvo[a + v * (bb + v * ci)];
        double& y = Pvvvo[bb + v * (a + v * ci)];
        x = 0.5 * (x - y);
        y = -x;
      }
  print_block("Pvvvo", Pvvvo, v * v, v * o);
  print_block("Pvvoo", Pvvoo, v * v, o * o);
  // Rvvoo enters the singles residual through T1 C, so this probe contracts with Y1 and uses a
  // plain dot without the quarter.
  for (int64_t k = 0; k < L; ++k) {
    V[k] = 1.0;
    clear(G1, n1, 0.0);
    sci_H1T12_lanes(G1, T1, C, V, 1.0, No, Nv);
    Pvvoo[k] = dot(G1, Y1, n1);
    V[k] = 0.0;
  }
  print_block("Pvvoo", Pvvoo, v * v, o * o);
  // The first index runs fastest. With v = 4 and o = 2, at(1, 2, 0, 1) = 1 + 4 (2 + 4 (0 + 2)) =
  // 41.
  auto at = [&](int64_t a, int64_t bb, int64_t i, int64_t j) { return a + v * (bb + v * (i + o * j)); };
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i <= j; ++i)
      for (int64_t bb = 0; bb < v; ++bb)
        for (int64_t a = 0; a <= bb; ++a) {
          // Antisymmetrises in both index pairs at once. All four elements are read before any is
          // written: a lone 0.8 gives x = 0.2, stored as 0.2 twice and -0.2 twice. The loop limits
          // visit each set of four once, and equal indices give zero.
          const double x = 0.25 * (Pvvoo[at(a, bb, i, j)] - Pvvoo[at(bb, a, i, j)] - Pvvoo[at(a, bb, j, i)] +
                                   Pvvoo[at(bb, a, j, i)]);
          Pvvoo[at(a, bb, i, j)] = Pvvoo[at(bb, a, j, i)] = x;
          Pvvoo[at(bb, a, i, j)] = Pvvoo[at(a, bb, j, i)] = -x;
        }
  print_block("Pvvoo", Pvvoo, v * v, o * o);
  arena_free(c.w);
}

}  // namespace qv
