// Fit-function one-centre transforms.
//
// A real solid-harmonic Gaussian S_lm(r - R) exp(-a |r - R|^2) equals
// (2a)^(-l) S_lm applied to the derivatives of exp(-a |r - R|^2) with
// respect to R, so its Hermite vector about R is (2a)^(-l) times the
// Cartesian weights of S_lm at degree l (spharm mode 1, the transpose of the
// harmonic transform). kVb applies the transposes of kDb's steps in reverse:
// the cumulative sums (each cumulative record w <= t adds into primitive t),
// then the harmonic transform (spharm mode 0) and the contraction weights.
// It works on a copy, so the lists stay as the kernels left them.
//
// Tests: tests/integrals/shell_pairs/fit_coulomb_test.cpp (adjointness of
// kDb and kVb, single primitives, cumulative sums).
#include "integrals/shell_pairs/fit_transforms.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// w[l] = a^(-3/2) (2a)^(-l), l = 0..lmax.
void weights(double* w, double a, int lmax) {
  w[0] = 1.0 / (a * std::sqrt(a));
  for (int l = 1; l <= lmax; ++l) w[l] = w[l - 1] / (2.0 * a);
}

}  // namespace

void kDb(PrimitivePair** list1, PrimitivePair** list2, int32_t* count, const double* R,
         const AtomicBasisBlock* basis, const double* coef, int nvec) {
  const int n = basis->np;
  PrimitivePair* prim = arena_alloc<PrimitivePair>(2 * (int64_t{n} + 1));
  PrimitivePair* cum = prim + n + 1;
  *list1 = prim;
  if (list2 != nullptr) *list2 = cum;
  *count = n;
  if (n == 0) {
    double* none = arena_alloc<double>(0);
    prim[0].density = prim[0].potential = none;
    cum[0].density = cum[0].potential = none;
    return;
  }
  int64_t total1 = 0, total2 = 0;
  int running = 0;
  for (int t = n - 1; t >= 0; --t) {
    assert(basis->lhigh[t] >= 0 && basis->lhigh[t] <= kPairMaxL);
    prim[t].L = basis->lhigh[t];
    running = std::max(running, prim[t].L);
    cum[t].L = running;
    total1 += h3(prim[t].L);
    total2 += h3(cum[t].L);
  }
  double* h = arena_alloc<double>(nvec * (total1 + total2));
  clear(h, nvec * (total1 + total2), 0.0);
  double* at1 = h;
  double* at2 = h + nvec * total1;
  for (int t = 0; t < n; ++t) {
    for (PrimitivePair* r : {prim + t, cum + t}) {
      r->p = basis->exps[t];
      r->prefactor = 1.0;
      for (int d = 0; d < 3; ++d) r->centre[d] = R[d];
      r->density_max = 1.0;
      r->prim_a = t;
      r->prim_b = -1;
      r->kind = kPrefactorFitPrimitive;
    }
    prim[t].density = prim[t].potential = at1;
    cum[t].density = cum[t].potential = at2;
    at1 += int64_t{nvec} * h3(prim[t].L);
    at2 += int64_t{nvec} * h3(cum[t].L);
  }
  prim[n].density = cum[0].density;
  cum[n].density = at2;
  if (coef == nullptr) return;
  const int ns = basis->ns, nf = basis->nf;
  double w[kPairMaxL + 1];
  double sph[(kPairMaxL + 1) * (kPairMaxL + 1)];
  for (int t = 0; t < n; ++t) {
    const int lt = prim[t].L, ht = h3(lt);
    weights(w, basis->exps[t], lt);
    for (int v = 0; v < nvec; ++v) {
      clear(sph, (lt + 1) * (lt + 1), 0.0);
      for (int s = 0; s < ns; ++s) {
        const double c = basis->c1[int64_t{t} * ns + s];
        if (c == 0.0) continue;
        const int l = basis->lshell[s];
        add(sph + l * l, coef + int64_t{v} * nf + basis->fshell[s], 2 * l + 1, c * w[l]);
      }
      double* block = prim[t].density + int64_t{v} * ht;
      for (int l = 0; l <= lt; ++l) spharm(block + cartoff(l), sph + l * l, l, 1);
    }
    for (int u = 0; u <= t; ++u)
      for (int v = 0; v < nvec; ++v)
        add(cum[u].density + int64_t{v} * h3(cum[u].L), prim[t].density + int64_t{v} * ht, ht, 1.0);
  }
}

void kVb(const PrimitivePair* list1, const PrimitivePair* list2, const AtomicBasisBlock* basis, double* out,
         int nvec) {
  const int n = basis->np, ns = basis->ns, nf = basis->nf;
  clear(out, int64_t{nvec} * nf, 0.0);
  if (n == 0) return;
  int lmax = 0;
  for (int t = 0; t < n; ++t) lmax = std::max(lmax, list1[t].L);
  double* pot = arena_alloc<double>(h3(lmax));
  double w[kPairMaxL + 1];
  double sph[(kPairMaxL + 1) * (kPairMaxL + 1)];
  for (int t = 0; t < n; ++t) {
    const int lt = list1[t].L, ht = h3(lt);
    assert(lt >= 0 && lt <= kPairMaxL);
    weights(w, basis->exps[t], lt);
    for (int v = 0; v < nvec; ++v) {
      copy(pot, list1[t].potential + int64_t{v} * ht, ht);
      if (list2 != nullptr)
        for (int u = 0; u <= t; ++u) add(pot, list2[u].potential + int64_t{v} * h3(list2[u].L), ht, 1.0);
      for (int l = 0; l <= lt; ++l) spharm(pot + cartoff(l), sph + l * l, l, 0);
      for (int s = 0; s < ns; ++s) {
        const double c = basis->c1[int64_t{t} * ns + s];
        if (c == 0.0) continue;
        const int l = basis->lshell[s];
        add(out + int64_t{v} * nf + basis->fshell[s], sph + l * l, 2 * l + 1, c * w[l]);
      }
    }
  }
  arena_free(pot);
}

}  // namespace qv
