// s_E4T: the triples of second order X3 / D from X3 = <T|V T2> (connected
// terms only), and their best factorised form T3(A) = T3vooo(T2, Avooo) +
// T3vvvo(T2, Avvvo): A minimises Phi(A) = 2 <G|A> + <A|M A> with
// G = G3(X3) and M A = G3(h T3(A)), by preconditioned conjugate gradients
// (the preconditioner the diagonal of M). E(5)3 = <T3(A)|V T3(A)> / 36 is
// printed from stored triples, from their projection onto the factor
// shapes, and from the factorised kernels.
// Tests: tests/decks/correlation/s_bench_water_mp4t.in (E(2) and E(4)3
// against peer values; the three E(5)3 routes agree).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_fifth_order.hpp"
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"
#include "correlation/amplitude_terms/triples_source_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/mo_methods/perturbation.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void s_E4T(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvooo, const char* Rvovo,
           const char* Rvvoo, const char* Rvvvo, const char* Rvvvv, double* /*E*/, int No, int Nv) {
  std::printf("\n MP4:\n");
  std::fflush(stdout);
  const int64_t o = No, v = Nv, n1 = v * o, L = n1 * n1, a1 = v * o * o * o, a3 = v * v * v * o,
                L3 = v * v * v * o * o * o;
  // Foo, Fvv, Fvo (zero), the six blocks, T2, seven pairs, two triples arrays.
  int64_t sizes[10 + 14 + 2] = {o * o, v * v, n1, o * o * o * o, a1, L, L, a3, v * v * v * v, L};
  for (int k = 0; k < 7; ++k) sizes[10 + 2 * k] = a1, sizes[11 + 2 * k] = a3;
  sizes[24] = sizes[25] = L3;
  double* p[26];
  double* w = arena_carve(p, 26, [&](int k) { return sizes[k]; });
  double *fo = p[0], *fv = p[1], *fvo = p[2], *Ro = p[3], *Rvo = p[4], *Rr = p[5], *R = p[6], *R3 = p[7], *R4 = p[8],
         *T2 = p[9], *T3 = p[24], *W3 = p[25];
  // Pairs: X (solution), Rg (gradient), z, Mp, G, pp (previous), K.
  double *X[2] = {p[10], p[11]}, *Rg[2] = {p[12], p[13]}, *z[2] = {p[14], p[15]}, *Mp[2] = {p[16], p[17]},
         *G[2] = {p[18], p[19]}, *pp[2] = {p[20], p[21]}, *K[2] = {p[22], p[23]};
  const int64_t part[2] = {a1, a3};
  auto pdot = [&](double* const* x, double* const* y) { return dot(x[0], y[0], a1) + dot(x[1], y[1], a3); };
  disk_read(Foo, 0, fo, 8 * sizes[0]);
  disk_read(Fvv, 0, fv, 8 * sizes[1]);
  clear(fvo, n1, 0.0);
  const char* in[6] = {Roooo, Rvooo, Rvovo, Rvvoo, Rvvvo, Rvvvv};
  for (int k = 0; k < 6; ++k) disk_read(in[k], 0, p[3 + k], 8 * sizes[3 + k]);
  clear(T2, L, 0.0);
  sci_T2(T2, R, fo, fv, 0.0, No, Nv);
  std::printf(" E(2)  =%16.12lf\n", 0.25 * dot(R, T2, L));
  std::fflush(stdout);
  clear(W3, L3, 0.0);
  sci_H3T2(W3, T2, fvo, Rvo, R3, No, Nv);
  clear(T3, L3, 0.0);
  sci_T3(T3, W3, fo, fv, 0.0, No, Nv);
  std::printf(" E(4)3 =%16.12lf\n", dot(W3, T3, L3) / 36.0);
  std::fflush(stdout);
  for (int s = 0; s < 2; ++s) {
    clear(X[s], part[s], 0.0);
    clear(G[s], part[s], 0.0);
  }
  sci_G32TA(G[0], G[1], T2, Rvo, R3, No, Nv);
  for (int s = 0; s < 2; ++s) copy(Rg[s], G[s], part[s]);
  sci_F330(K[0], K[1], T2, fo, fv, No, Nv);
  double pMp = 0.0;
  for (int n = 0; n < 128; ++n) {
    const double e = pdot(G, X) + pdot(Rg, X);
    for (int s = 0; s < 2; ++s) {
      for (int64_t k = 0; k < part[s]; ++k) z[s][k] = Rg[s][k] / (K[s][k] + 1e-6);
    }
    if (n > 0) {
      const double beta = -pdot(z, Mp) / pMp;
      for (int s = 0; s < 2; ++s) add(z[s], pp[s], part[s], beta);
    }
    const double pn = std::sqrt(pdot(z, z));
    for (int s = 0; s < 2; ++s) clear(Mp[s], part[s], 0.0);
    sci_F33TA(Mp[0], Mp[1], z[0], z[1], T2, fo, fv, No, Nv);
    pMp = pdot(z, Mp);
    const double alpha = -pdot(z, Rg) / pMp;
    for (int s = 0; s < 2; ++s) {
      add(X[s], z[s], part[s], alpha);
      add(Rg[s], Mp[s], part[s], alpha);
    }
    std::printf("it %3d: E=%16.12lf x=%12.10lf\n", n, e, alpha * pn);
    std::fflush(stdout);
    if (std::abs(alpha) * pn <= 1e-5) break;
    for (int s = 0; s < 2; ++s) copy(pp[s], z[s], part[s]);
  }
  std::printf("Avooo=%10.8lf\n", std::sqrt(dot(X[0], X[0], a1)));
  std::printf("Avvvo=%10.8lf\n", std::sqrt(dot(X[1], X[1], a3)));
  clear(T3, L3, 0.0);
  sci_T3vooo(T3, T2, X[0], No, Nv);
  sci_T3vvvo(T3, T2, X[1], No, Nv);
  clear(W3, L3, 0.0);
  sci_H3T3(W3, T3, nullptr, nullptr, Ro, Rr, R4, No, Nv);
  std::printf(" E(5)3 =%18.14lf\n", dot(W3, T3, L3) / 36.0);
  sci_G3vooo(W3, nullptr, Rg[0], T2, X[0], No, Nv);
  sci_G3vvvo(W3, nullptr, Rg[1], T2, X[1], No, Nv);
  std::printf(" E(5)3 =%18.14lf\n", pdot(X, Rg));
  for (int s = 0; s < 2; ++s) clear(Rg[s], part[s], 0.0);
  sci_H3T3A_oooo(Rg[0], Rg[1], X[0], X[1], T2, Ro, No, Nv);
  sci_H3T3A_vvvv(Rg[0], Rg[1], X[0], X[1], T2, R4, No, Nv);
  sci_H3T3A_vovo(Rg[0], Rg[1], X[0], X[1], T2, Rr, No, Nv);
  std::printf(" E(5)3 =%18.14lf\n", pdot(X, Rg));
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace qv
