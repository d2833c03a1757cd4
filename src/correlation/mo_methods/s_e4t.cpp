// s_E4T: the triples of second order X3 / D from X3 = <T|V T2> (connected
// terms only), and their best factorised form T3(A) = T3vooo(T2, Avooo) +
// T3vvvo(T2, Avvvo): A minimises Phi(A) = 2 <G|A> + <A|M A> with
// G = G3(X3) and M A = G3(h T3(A)), by preconditioned conjugate gradients
// (the preconditioner the diagonal of M). E(5)3 = <T3(A)|V T3(A)> / 36 is
// printed from stored triples, from their projection onto the factor
// shapes, and from the factorised kernels.
// The check routines form the same quantities from stored triples: f(A) =
// Phi(A) / 36 of the numerator X3, the pair R = G + M A through G3 of h T3 +
// X3, and the central differences of f, whose gradient is 2 R.
// Tests: tests/decks/correlation/s_bench_water_mp4t.in (E(2) and E(4)3
// against peer values; the three E(5)3 routes agree),
// tests/correlation/mo_methods/perturbation_test.cpp (the factorised
// kernels against the stored-triples references, these against differences
// of f).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/factorised_triples.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_fifth_order.hpp"
#include "correlation/amplitude_terms/triples_fock_coupling.hpp"
#include "correlation/amplitude_terms/triples_source_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/mo_methods/perturbation.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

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

namespace {

// T3 = T3(A) and W = h T3 (+ X3 when given), in two triples arrays from the arena.
double* triples_of(const double* Foo, const double* Fvv, const double* X3, const double* T2, const double* Avooo,
                   const double* Avvvo, int No, int Nv) {
  const int64_t L3 = int64_t{Nv} * Nv * Nv * No * No * No;
  double* T3 = arena_alloc<double>(2 * L3);
  double* W = T3 + L3;
  clear(T3, L3, 0.0);
  sci_T3vooo(T3, T2, Avooo, No, Nv);
  sci_T3vvvo(T3, T2, Avvvo, No, Nv);
  clear(W, L3, 0.0);
  sci_h33T(W, T3, Foo, Fvv, No, Nv);
  if (X3 != nullptr) add(W, X3, L3, 1.0);
  return T3;
}

void pair_of(double* Gvooo, double* Gvvvo, const double* T3, const double* T2, const double* Avooo,
             const double* Avvvo, int No, int Nv) {
  const int64_t L3 = int64_t{Nv} * Nv * Nv * No * No * No;
  sci_G3vooo(T3 + L3, nullptr, Gvooo, T2, Avooo, No, Nv);
  sci_G3vvvo(T3 + L3, nullptr, Gvvvo, T2, Avvvo, No, Nv);
}

}  // namespace

double s_f_E4T(const double* Foo, const double* Fvv, const double* X3, const double* T2, const double* Avooo,
               const double* Avvvo, int No, int Nv) {
  const int64_t L3 = int64_t{Nv} * Nv * Nv * No * No * No;
  double* T3 = triples_of(Foo, Fvv, nullptr, T2, Avooo, Avvvo, No, Nv);
  const double f = dot(T3 + L3, T3, L3) / 36.0 + dot(X3, T3, L3) / 18.0;
  arena_free(T3);
  return f;
}

void s_g_E4T(double* Gvooo, double* Gvvvo, const double* Foo, const double* Fvv, const double* X3, const double* T2,
             const double* Avooo, const double* Avvvo, int No, int Nv) {
  double* T3 = triples_of(Foo, Fvv, X3, T2, Avooo, Avvvo, No, Nv);
  pair_of(Gvooo, Gvvvo, T3, T2, Avooo, Avvvo, No, Nv);
  arena_free(T3);
}

void s_gx_E4T(double* Gvooo, double* Gvvvo, const double* Foo, const double* Fvv, const double* T2,
              const double* Avooo, const double* Avvvo, int No, int Nv) {
  double* T3 = triples_of(Foo, Fvv, nullptr, T2, Avooo, Avvvo, No, Nv);
  pair_of(Gvooo, Gvvvo, T3, T2, Avooo, Avvvo, No, Nv);
  arena_free(T3);
}

void s_gnum_E4T(const double* Foo, const double* Fvv, const double* X3, const double* T2, double* Avooo,
                double* Avvvo, int No, int Nv) {
  const int64_t o = No, v = Nv, a1 = v * o * o * o, a3 = v * v * v * o;
  double* G = arena_alloc<double>(a1 + a3);
  double* Gv = G + a1;
  auto print = [&] {
    std::printf("Gvooo:\n");
    prmat(G, Nv * No, No * No, 0);
    std::printf("Gvvvo:\n");
    prmat(Gv, Nv * Nv, Nv * No, 0);
    std::fflush(stdout);
  };
  // The gradient of f is 2 R: printed so, beside its differences.
  s_g_E4T(G, Gv, Foo, Fvv, X3, T2, Avooo, Avvvo, No, Nv);
  scale(G, a1 + a3, 2.0);
  print();
  const double h = 1e-4;
  // One antisymmetric pair (e1, e2) moved by +-h/2 against each other.
  auto difference = [&](double* A, double* g, int64_t e1, int64_t e2) {
    A[e1] += h / 2, A[e2] -= h / 2;
    const double fp = s_f_E4T(Foo, Fvv, X3, T2, Avooo, Avvvo, No, Nv);
    A[e1] -= h, A[e2] += h;
    const double fm = s_f_E4T(Foo, Fvv, X3, T2, Avooo, Avvvo, No, Nv);
    A[e1] += h / 2, A[e2] -= h / 2;
    g[e1] = (fp - fm) / (2 * h);
    g[e2] = (fm - fp) / (2 * h);
  };
  clear(G, a1 + a3, 0.0);
  for (int64_t k = 0; k < o; ++k)
    for (int64_t j = 0; j < k; ++j)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t a = 0; a < v; ++a)
          difference(Avooo, G, a + v * (i + o * (j + o * k)), a + v * (i + o * (k + o * j)));
  std::printf("Gvooo:\n");
  prmat(G, Nv * No, No * No, 0);
  std::fflush(stdout);
  for (int64_t i = 0; i < o; ++i)
    for (int64_t c = 0; c < v; ++c)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < b; ++a)
          difference(Avvvo, Gv, a + v * (b + v * (c + v * i)), b + v * (a + v * (c + v * i)));
  std::printf("Gvvvo:\n");
  prmat(Gv, Nv * Nv, Nv * No, 0);
  std::fflush(stdout);
  arena_free(G);
}

}  // namespace qv
