// CISD. Several states: a subspace iteration over the CIS guess and the
// reference, collapsed every pass to the NE Ritz vectors (so at most 2 NE
// vectors, kept in "ci_TN" with their sigma vectors in "ci_GN"), corrections
// by the orbital-energy diagonal (the state energy never enters a
// denominator), one modified Gram-Schmidt pass. The ground state alone:
// the lowest root of a growing subspace over the reference and the start
// amplitudes, each pass adding the residual over the same diagonal (a plain
// T += (G - E T) / D falls by about half a pass and misses its threshold),
// printed as (1, T1, T2) in intermediate normalisation; at its pass limit it
// gives no energy. Then the densities of the normalised state. The
// unrestricted states: the same iteration over alpha and beta blocks, the
// alpha-beta doubles stored once and weighted 1 in every product.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (a brute-force
// determinant CI), tests/decks/correlation/[su]_bench_*cisd*.in.
#include "correlation/in_core/cisd_drivers.hpp"
#include "correlation/in_core/cisdt_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/records.hpp"
#include "correlation/in_core/state_iteration.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

void read(const char* name, double* x, int64_t n) { disk_read(name, 0, x, 8 * n); }
void write(const char* name, const double* x, int64_t n) { disk_write(name, 0, x, 8 * n); }

void title() {
  std::printf("\n CISD:\n");
  std::fflush(stdout);
}

// One state vector c0, c1, c2 of L = 1 + Ns + Nd doubles and its slots.
struct Space {
  int64_t Ns, Nd, L;
  double dot(const double* x, const double* y) const {
    return x[0] * y[0] + qv::dot(x + 1, y + 1, Ns) + 0.25 * qv::dot(x + 1 + Ns, y + 1 + Ns, Nd);
  }
  void get(const char* rec, int slot, double* x) const { disk_read(rec, 8 * L * slot, x, 8 * L); }
  void put(const char* rec, int slot, const double* x) const { disk_write(rec, 8 * L * slot, x, 8 * L); }
};

// The nine input blocks of one pass.
struct Blocks {
  double *Foo, *Fvo, *Fvv, *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvo, *Rvvvv;
};

// G = H T over the reference, singles and doubles.
void sigma(const Blocks& b, const Space& s, const double* T, double* G, int No, int Nv) {
  clear(G, s.L, 0.0);
  const double *c1 = T + 1, *c2 = T + 1 + s.Ns;
  double *g1 = G + 1, *g2 = G + 1 + s.Ns;
  G[0] = dot(b.Fvo, c1, s.Ns) + 0.25 * dot(b.Rvvoo, c2, s.Nd);
  add(g1, b.Fvo, s.Ns, T[0]);
  sci_H1T1(g1, c1, b.Foo, b.Fvv, b.Rvovo, No, Nv);
  sci_H1T2(g1, c2, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
  add(g2, b.Rvvoo, s.Nd, T[0]);
  sci_H2T1(g2, c1, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
  sci_H2T2_lanes(g2, c2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvvv, No, Nv);
}


}  // namespace

void s_ECISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, int No, int Nv, int NE) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = oo * vv;
  const Space sp{Ns, Nd, 1 + Ns + Nd};
  title();
  disk_alloc(ic::kTN, 8 * 3 * NE * sp.L);
  disk_alloc(ic::kGN, 8 * 3 * NE * sp.L);
  sci_state_guess(Foo, Fvv, Rvovo, No, Nv, NE, sp.L);
  const int64_t sizes[] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv};
  const char* in[] = {Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv};
  double* p[9] = {};
  double* w = nullptr;
  Blocks b{};
  StateIteration s;
  s.driver = "s_ECISD";
  s.L = sp.L;
  s.product = [&](const double* x, const double* y) { return sp.dot(x, y); };
  s.load = [&] {
    w = arena_carve(p, 9, [&](int k) { return sizes[k]; });
    for (int k = 0; k < 9; ++k) read(in[k], p[k], sizes[k]);
    b = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]};
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* T, double* G) { sigma(b, sp, T, G, No, Nv); };
  s.precondition = [&](const double* r, double* X) {
    sci_T1(X + 1, r + 1, b.Foo, b.Fvv, 0.0, No, Nv);
    sci_T2(X + 1 + Ns, r + 1 + Ns, b.Foo, b.Fvv, 0.0, No, Nv);
  };
  std::vector<double> E(NE);
  state_iteration(s, NE, E.data(), [](const double*) {});
  double* x = arena_alloc<double>(sp.L);
  for (int k = 0; k < NE; ++k) {
    sp.get(ic::kTN, k, x);
    std::printf(" St. %2d: E=%11.8lf, T0=%10.8lf, T1=%10.8lf, T2=%10.8lf\n", k, E[k], std::fabs(x[0]),
                std::sqrt(dot(x + 1, x + 1, Ns)), std::sqrt(0.25 * dot(x + 1 + Ns, x + 1 + Ns, Nd)));
  }
  std::fflush(stdout);
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

namespace {

// Z(a,b,i,j) and Z(b,a,j,i) set to their mean: the closed-shell doubles
// of a singlet have that symmetry, which rounding would otherwise let the
// subspace drift from, towards directions of no state.
void pair_symmetric(double* Z, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i <= j; ++i)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a) {
          double &x = Z[a + v * (b + v * (i + o * j))], &y = Z[b + v * (a + v * (j + o * i))];
          x = y = 0.5 * (x + y);
        }
}

// The ground state of s_ECISD1 (spin orbitals) and r_ECISD1 (closed shell):
// the same steps over the kernels, products and limits of the spin case.
void one_state(bool closed, const char* const in[9], const char* const D[9], double* E, int No, int Nv) {
  const char* driver = closed ? "r_ECISD1" : "s_ECISD1";
  const double threshold = closed ? 1e-8 : 1e-10;
  const int passes = closed ? 128 : 32;
  title();
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = oo * vv;
  // The nine inputs, the nine densities of the same shapes, then T1, T2
  // and the scaled copies B1, B2 of the closed shell.
  const int64_t shape[] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv};
  double* p[22];
  double* w = arena_carve(p, 22, [&](int k) { return k < 18 ? shape[k % 9] : (k % 2 == 0 ? Ns : Nd); });
  for (int k = 0; k < 9; ++k) read(in[k], p[k], shape[k]);
  const Blocks b{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]};
  double *T1 = p[18], *T2 = p[19], *B1 = p[20], *B2 = p[21];
  auto s1 = [&](const double* x, const double* y) {
    if (!closed) return dot(x, y, Ns);
    double s = 0.0;
    rci_S1(x, y, &s, No, Nv);
    return s;
  };
  auto s2 = [&](const double* x, const double* y) {
    if (!closed) return 0.25 * dot(x, y, Nd);
    double s = 0.0;
    rci_S2(x, y, &s, No, Nv);
    return s;
  };
  auto update = [&](const double* R1, const double* R2) {
    if (closed) {
      rci_T1(T1, R1, b.Foo, b.Fvv, 0.0, No, Nv);
      rci_T2(T2, R2, b.Foo, b.Fvv, 0.0, No, Nv);
    } else {
      sci_T1(T1, R1, b.Foo, b.Fvv, 0.0, No, Nv);
      sci_T2(T2, R2, b.Foo, b.Fvv, 0.0, No, Nv);
    }
  };
  clear(T1, Ns, 0.0);
  clear(T2, Nd, 0.0);
  update(b.Fvo, b.Rvvoo);
  {
    const double e1 = s1(b.Fvo, T1), e2 = s2(b.Rvvoo, T2), t1 = s1(T1, T1), t2 = s2(T2, T2);
    std::printf(" E1=%12.8lf, T1=%12.8lf\n", e1, std::sqrt(t1));
    std::printf(" E2=%12.8lf, T2=%12.8lf\n", e2, std::sqrt(t2));
    std::printf(" E =%12.8lf, T =%12.8lf\n", e1 + e2, std::sqrt(t1 + t2));
    std::fflush(stdout);
  }
  // The lowest root by a preconditioned subspace iteration over the
  // reference and the start amplitudes: each pass adds the residual of the
  // Ritz vector divided by the orbital-energy differences, made orthonormal
  // to the space. The Ritz vector x = c0 (1, T1, T2) prints in intermediate
  // normalisation: N = (1 - c0^2) / c0^2, G the norm of the residual over c0
  // (its reference part vanishes, the reference being in the space).
  const int64_t L = 1 + Ns + Nd;
  auto product = [&](const double* x, const double* y) {
    return x[0] * y[0] + s1(x + 1, y + 1) + s2(x + 1 + Ns, y + 1 + Ns);
  };
  auto sigma = [&](const double* x, double* g) {
    const double *x1 = x + 1, *x2 = x + 1 + Ns;
    double *g1 = g + 1, *g2 = g + 1 + Ns;
    g[0] = s1(b.Fvo, x1) + s2(b.Rvvoo, x2);
    clear(g1, Ns, 0.0);
    clear(g2, Nd, 0.0);
    add(g1, b.Fvo, Ns, x[0]);
    add(g2, b.Rvvoo, Nd, x[0]);
    if (closed) {
      rci_H1T1(g1, x1, b.Foo, b.Fvv, b.Rvovo, b.Rvvoo, No, Nv);
      rci_H1T2(g1, x2, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
      rci_H2T1(g2, x1, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
      rci_H2T2(g2, x2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvoo, b.Rvvvv, No, Nv);
    } else {
      sci_H1T1(g1, x1, b.Foo, b.Fvv, b.Rvovo, No, Nv);
      sci_H1T2(g1, x2, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
      sci_H2T1(g2, x1, b.Fvo, b.Rvooo, b.Rvvvo, No, Nv);
      sci_H2T2_lanes(g2, x2, b.Foo, b.Fvv, b.Roooo, b.Rvovo, b.Rvvvv, No, Nv);
    }
  };
  const int slots = passes + 1;
  disk_alloc(ic::kTN, 8 * slots * L);
  disk_alloc(ic::kGN, 8 * slots * L);
  auto get = [&](const char* rec, int k, double* x) { disk_read(rec, 8 * L * k, x, 8 * L); };
  auto put = [&](const char* rec, int k, const double* x) { disk_write(rec, 8 * L * k, x, 8 * L); };
  const int64_t sub[] = {packed_size(slots), int64_t{slots} * slots, slots, L, L, L};
  double* q[6];
  double* ws = arena_carve(q, 6, [&](int k) { return sub[k]; });
  double *A = q[0], *Q = q[1], *ev = q[2], *X = q[3], *Y = q[4], *V = q[5];
  // Adds V to the space when something is left of it after two
  // Gram-Schmidt passes; false when it lies in the space already.
  int m = 0;
  auto enter = [&](double* v) {
    const double before = std::sqrt(product(v, v));
    for (int twice = 0; twice < 2; ++twice)
      for (int l = 0; l < m; ++l) {
        get(ic::kTN, l, Y);
        add(v, Y, L, -product(Y, v));
      }
    const double norm = std::sqrt(product(v, v));
    if (!(norm > 1e-10 * before) || norm == 0.0) return false;
    scale(v, L, 1.0 / norm);
    put(ic::kTN, m, v);
    sigma(v, Y);
    put(ic::kGN, m, Y);
    ++m;
    return true;
  };
  clear(V, L, 0.0);
  V[0] = 1.0;
  enter(V);
  clear(V, L, 0.0);
  copy(V + 1, T1, Ns);
  copy(V + 1 + Ns, T2, Nd);
  enter(V);
  double e = 0.0, N = 0.0;
  bool converged = false;
  for (int it = 0; it < passes; ++it) {
    for (int k = 0; k < m; ++k) {
      get(ic::kGN, k, Y);
      for (int l = 0; l <= k; ++l) {
        get(ic::kTN, l, X);
        A[k * (k + 1) / 2 + l] = product(X, Y);
      }
    }
    diagm(A, Q, ev, m);
    e = ic_finite(driver, ev[0]);
    // The Ritz vector in X, H X in V, with c0 > 0.
    clear(X, L, 0.0);
    clear(V, L, 0.0);
    for (int l = 0; l < m; ++l) {
      get(ic::kTN, l, Y);
      add(X, Y, L, Q[l]);
      get(ic::kGN, l, Y);
      add(V, Y, L, Q[l]);
    }
    if (X[0] < 0.0) {
      scale(X, L, -1.0);
      scale(V, L, -1.0);
    }
    const double c0 = X[0];
    add(V, X, L, -e);
    V[0] = 0.0;
    const double r = c0 > 0.0 ? std::sqrt(product(V, V)) / c0 : HUGE_VAL;
    N = c0 > 0.0 ? (1.0 - c0 * c0) / (c0 * c0) : HUGE_VAL;
    std::printf(" E =%12.8lf, T =%12.8lf, G =%12.8lf\n", e, std::sqrt(N), r);
    std::fflush(stdout);
    converged = r <= threshold;
    if (converged || it + 1 == passes) break;
    clear(T1, Ns, 0.0);
    clear(T2, Nd, 0.0);
    update(V + 1, V + 1 + Ns);
    clear(V, L, 0.0);
    copy(V + 1, T1, Ns);
    copy(V + 1 + Ns, T2, Nd);
    if (closed) pair_symmetric(V + 1 + Ns, No, Nv);
    if (!enter(V)) break;
  }
  // A run at its limit hands on nothing: no energy, no densities.
  if (!converged) ic_not_converged(driver);
  scale(X, L, 1.0 / X[0]);
  copy(T1, X + 1, Ns);
  copy(T2, X + 1 + Ns, Nd);
  arena_free(ws);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
  *E = e;
  double** d = p + 9;
  for (int k = 0; k < 9; ++k) clear(d[k], shape[k], 0.0);
  if (closed) {
    // Each product pairs (1, T) / (1 + N) with (1, T).
    copy(B1, T1, Ns);
    copy(B2, T2, Nd);
    scale(B1, Ns, 1.0 / (1.0 + N));
    scale(B2, Nd, 1.0 / (1.0 + N));
    rci_D10(B1, d[1], 2.0, No, Nv);
    rci_D20(B2, d[5], 2.0, No, Nv);
    rci_D11(B1, T1, d[0], d[2], d[6], d[5], No, Nv);
    rci_D12(B1, T2, d[1], d[4], d[7], No, Nv);
    rci_D12(T1, B2, d[1], d[4], d[7], No, Nv);
    rci_D22(B2, T2, d[0], d[2], d[3], d[6], d[5], d[8], No, Nv);
  } else {
    // The normalised state c0 (1, T1, T2).
    const double c0 = 1.0 / std::sqrt(1.0 + N);
    scale(T1, Ns, c0);
    scale(T2, Nd, c0);
    add(d[1], T1, Ns, 2.0 * c0);
    add(d[5], T2, Nd, 0.5 * c0);
    sci_D1T1(T1, T1, d[0], d[2], d[6], No, Nv);
    sci_D1T2(T1, T2, d[1], d[4], d[7], No, Nv);
    sci_D1T2(T1, T2, d[1], d[4], d[7], No, Nv);
    sci_D2T2(T2, T2, d[0], d[2], d[3], d[6], d[8], No, Nv);
  }
  for (int k = 0; k < 9; ++k) write(D[k], d[k], shape[k]);
  arena_free(w);
}

}  // namespace

void s_ECISD1(const char* const in[9], const char* const D[9], double* E, int No, int Nv) {
  one_state(false, in, D, E, No, Nv);
}
void r_ECISD1(const char* const in[9], const char* const D[9], double* E, int No, int Nv) {
  one_state(true, in, D, E, No, Nv);
}

// Unrestricted CISD states. in: the 27 blocks Fooa, Foob, Fvoa, Fvob,
// Fvva, Fvvb, Rooooaa, Roooobb, Rooooab, Rvoooaa, Rvooobb, Rvoooab,
// Rvoooba, Rvvooaa, Rvvoobb, Rvvooab, Rvovoaa, Rvovobb, Rvovoab, Rvovoba,
// Rvvvoaa, Rvvvobb, Rvvvoab, Rvvvoba, Rvvvvaa, Rvvvvbb, Rvvvvab.
namespace {

// Clears the elements of a triples block X(a,b,c,i,j,k) (counts n[0..5],
// first fastest) that repeat an index of a same-spin pair (pairs the mask
// marks: bit 0 a=b, 1 b=c, 2 a=c, 3 i=j, 4 j=k, 5 i=k). They are no
// determinants, and the kernels leave open-shell terms in them.
void clear_repeats(double* X, const int64_t n[6], int mask) {
  int64_t at = 0;
  for (int64_t k = 0; k < n[5]; ++k)
    for (int64_t j = 0; j < n[4]; ++j)
      for (int64_t i = 0; i < n[3]; ++i)
        for (int64_t c = 0; c < n[2]; ++c)
          for (int64_t b = 0; b < n[1]; ++b)
            for (int64_t a = 0; a < n[0]; ++a, ++at) {
              const bool repeat = ((mask & 1) && a == b) || ((mask & 2) && b == c) || ((mask & 4) && a == c) ||
                                  ((mask & 8) && i == j) || ((mask & 16) && j == k) || ((mask & 32) && i == k);
              if (repeat) X[at] = 0.0;
            }
}

// The unrestricted states of CISD, or with `triples` of CISDT: the triples
// blocks aaa, bbb, aab, abb follow the doubles (weights 1/36, 1/36, 1/4,
// 1/4) and never enter the densities.
void unrestricted_states(bool triples, const char* const in[27], const char* const D[27], double* E, int Noa,
                         int Nob, int Nva, int Nvb, int NE, int IE) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  int64_t size[27];
  uci_in_sizes(size, Noa, Nob, Nva, Nvb);
  const int64_t s1a = size[2], s1b = size[3], Ns = s1a + s1b;
  const int64_t daa = size[13], dbb = size[14], dab = size[15], Nd = daa + dbb + dab;
  const int64_t taaa = triples ? daa * s1a : 0, tbbb = triples ? dbb * s1b : 0, taab = triples ? daa * s1b : 0,
                tabb = triples ? dbb * s1a : 0, Nt = taaa + tbbb + taab + tabb, L = 1 + Ns + Nd + Nt;
  // Offsets of c1a, c1b, c2aa, c2bb, c2ab, c3aaa, c3bbb, c3aab, c3abb.
  const int64_t o1a = 1, o1b = 1 + s1a, oaa = 1 + Ns, obb = oaa + daa, oab = obb + dbb, o3 = oab + dab,
                o3b = o3 + taaa, o3aab = o3b + tbbb, o3abb = o3aab + taab;
  auto repeats = [&](double* x) {
    const int64_t naaa[6] = {va, va, va, oa, oa, oa}, nbbb[6] = {vb, vb, vb, ob, ob, ob};
    const int64_t naab[6] = {va, va, vb, oa, oa, ob}, nabb[6] = {va, vb, vb, oa, ob, ob};
    clear_repeats(x + o3, naaa, 63);
    clear_repeats(x + o3b, nbbb, 63);
    clear_repeats(x + o3aab, naab, 1 | 8);
    clear_repeats(x + o3abb, nabb, 2 | 16);
  };
  auto t3 = [&](const double* x, const double* y) {
    return (dot(x + o3, y + o3, taaa) + dot(x + o3b, y + o3b, tbbb)) / 36.0 +
           0.25 * (dot(x + o3aab, y + o3aab, taab) + dot(x + o3abb, y + o3abb, tabb));
  };
  auto product = [&](const double* x, const double* y) {
    return x[0] * y[0] + dot(x + 1, y + 1, Ns) + 0.25 * dot(x + oaa, y + oaa, daa) +
           0.25 * dot(x + obb, y + obb, dbb) + dot(x + oab, y + oab, dab) + t3(x, y);
  };
  if (triples && (Nt >= (int64_t{1} << 31) || 3 * NE * L >= (int64_t{1} << 31)))
    stop_together(" u_ECISDT: %lld triples elements and 3 NE L = %lld for No=%d,%d, Nv=%d,%d, NE=%d, limit 2^31\n",
                  static_cast<long long>(Nt), static_cast<long long>(3 * NE * L), Noa, Nob, Nva, Nvb, NE);
  if (triples) {
    std::printf("\n CISDT: NT1=%d,NT2=%d,NT3=%d\n", static_cast<int>(Ns), static_cast<int>(Nd),
                static_cast<int>(Nt));
    std::fflush(stdout);
  } else {
    title();
  }
  disk_alloc(ic::kTN, 8 * 3 * NE * L);
  disk_alloc(ic::kGN, 8 * 3 * NE * L);
  {
    const char* F[4] = {in[0], in[1], in[4], in[5]};
    const char* R[3] = {in[16], in[17], in[15]};
    uci_state_guess(F, R, Noa, Nob, Nva, Nvb, NE, L);
  }
  double* p[27] = {};
  double* w = nullptr;
  StateIteration s;
  s.driver = triples ? "u_ECISDT" : "u_ECISD";
  s.L = L;
  s.converged = 1e-12;
  s.keep = 1e-13;
  s.product = product;
  s.load = [&] {
    w = arena_carve(p, 27, [&](int k) { return size[k]; });
    for (int k = 0; k < 27; ++k) read(in[k], p[k], size[k]);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* T, double* G) {
    double* const* b = p;
    clear(G, L, 0.0);
    G[0] = dot(b[2], T + o1a, s1a) + dot(b[3], T + o1b, s1b) + 0.25 * dot(b[13], T + oaa, daa) +
           0.25 * dot(b[14], T + obb, dbb) + dot(b[15], T + oab, dab);
    add(G + o1a, b[2], s1a, T[0]);
    add(G + o1b, b[3], s1b, T[0]);
    uci_H1T1(G + o1a, G + o1b, T + o1a, T + o1b, b[0], b[1], b[4], b[5], b[16], b[17], b[15], Noa, Nob, Nva, Nvb);
    uci_H1T2(G + o1a, G + o1b, T + oaa, T + obb, T + oab, b[2], b[3], b[9], b[10], b[11], b[12], b[20], b[21], b[22],
             b[23], Noa, Nob, Nva, Nvb);
    add(G + oaa, b[13], daa, T[0]);
    add(G + obb, b[14], dbb, T[0]);
    add(G + oab, b[15], dab, T[0]);
    uci_H2T1(G + oaa, G + obb, G + oab, T + o1a, T + o1b, b[2], b[3], b[9], b[10], b[11], b[12], b[20], b[21], b[22],
             b[23], Noa, Nob, Nva, Nvb);
    uci_H2T2(G + oaa, G + obb, G + oab, T + oaa, T + obb, T + oab, b[0], b[1], b[4], b[5], b[6], b[7], b[8], b[16],
             b[17], b[18], b[19], b[15], b[24], b[25], b[26], Noa, Nob, Nva, Nvb);
    if (!triples) return;
    uci_H3T1(G + o3, G + o3b, G + o3aab, G + o3abb, T + o1a, T + o1b, b[13], b[14], b[15], Noa, Nob, Nva, Nvb);
    uci_H1T3(G + o1a, G + o1b, T + o3, T + o3b, T + o3aab, T + o3abb, b[13], b[14], b[15], Noa, Nob, Nva, Nvb);
    uci_H3T2(G + o3, G + o3b, G + o3aab, G + o3abb, T + oaa, T + obb, T + oab, b[2], b[3], b[9], b[10], b[11], b[12],
             b[20], b[21], b[22], b[23], Noa, Nob, Nva, Nvb);
    uci_H2T3(G + oaa, G + obb, G + oab, T + o3, T + o3b, T + o3aab, T + o3abb, b[2], b[3], b[9], b[10], b[11], b[12],
             b[20], b[21], b[22], b[23], Noa, Nob, Nva, Nvb);
    uci_H3T3(G + o3, G + o3b, G + o3aab, G + o3abb, T + o3, T + o3b, T + o3aab, T + o3abb, b[0], b[1], b[4], b[5],
             b[6], b[7], b[8], b[16], b[17], b[18], b[19], b[15], b[24], b[25], b[26], Noa, Nob, Nva, Nvb);
    repeats(G);
  };
  s.precondition = [&](const double* r, double* X) {
    double* const* b = p;
    uci_T1(X + o1a, X + o1b, r + o1a, r + o1b, b[0], b[1], b[4], b[5], 0.0, Noa, Nob, Nva, Nvb);
    uci_T2(X + oaa, X + obb, X + oab, r + oaa, r + obb, r + oab, b[0], b[1], b[4], b[5], 0.0, Noa, Nob, Nva, Nvb);
    if (!triples) return;
    uci_T3(X + o3, X + o3b, X + o3aab, X + o3abb, r + o3, r + o3b, r + o3aab, r + o3abb, b[0], b[1], b[4], b[5], 0.0,
           Noa, Nob, Nva, Nvb);
    repeats(X);
  };
  std::vector<double> e(NE);
  state_iteration(s, NE, e.data(), [&](const double* Ek) { *E = Ek[IE]; });
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    const double t2 = 0.25 * dot(x + oaa, x + oaa, daa) + 0.25 * dot(x + obb, x + obb, dbb) + dot(x + oab, x + oab, dab);
    if (triples)
      std::printf(" St. %2d: E=%11.8lf, T0=%10.8lf, T1=%10.8lf, T2=%10.8lf, T3=%10.8lf\n", k, e[k], std::fabs(x[0]),
                  std::sqrt(dot(x + 1, x + 1, Ns)), std::sqrt(t2), std::sqrt(t3(x, x)));
    else
      std::printf(" St. %2d: E=%11.8lf, T0=%10.8lf, T1=%10.8lf, T2=%10.8lf\n", k, e[k], std::fabs(x[0]),
                  std::sqrt(dot(x + 1, x + 1, Ns)), std::sqrt(t2));
    std::fflush(stdout);
    if (k != IE) continue;
    double* d[27];
    double* wd = arena_carve(d, 27, [&](int j) { return size[j]; });
    for (int j = 0; j < 27; ++j) clear(d[j], size[j], 0.0);
    const double *c1a = x + o1a, *c1b = x + o1b, *caa = x + oaa, *cbb = x + obb, *cab = x + oab;
    add(d[2], c1a, s1a, 2.0 * x[0]);
    add(d[3], c1b, s1b, 2.0 * x[0]);
    add(d[13], caa, daa, 0.5 * x[0]);
    add(d[14], cbb, dbb, 0.5 * x[0]);
    add(d[15], cab, dab, 0.5 * x[0]);
    uci_D11(c1a, c1b, c1a, c1b, d[0], d[1], d[4], d[5], d[16], d[17], d[15], Noa, Nob, Nva, Nvb);
    for (int twice = 0; twice < 2; ++twice)
      uci_D12(c1a, c1b, caa, cbb, cab, d[2], d[3], d[9], d[10], d[11], d[12], d[20], d[21], d[22], d[23], Noa, Nob,
              Nva, Nvb);
    uci_D22(caa, cbb, cab, caa, cbb, cab, d[0], d[1], d[4], d[5], d[6], d[7], d[8], d[16], d[17], d[18], d[19], d[15],
            d[24], d[25], d[26], Noa, Nob, Nva, Nvb);
    for (int j = 0; j < 27; ++j) write(D[j], d[j], size[j]);
    arena_free(wd);
  }
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

}  // namespace

void u_ECISD(const char* const in[27], const char* const D[27], double* E, int Noa, int Nob, int Nva, int Nvb,
             int NE, int IE) {
  unrestricted_states(false, in, D, E, Noa, Nob, Nva, Nvb, NE, IE);
}
void u_ECISDT(const char* const in[27], const char* const D[27], double* E, int Noa, int Nob, int Nva, int Nvb,
              int NE, int IE) {
  unrestricted_states(true, in, D, E, Noa, Nob, Nva, Nvb, NE, IE);
}

}  // namespace qv
