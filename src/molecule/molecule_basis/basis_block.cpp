// The atomic basis block: building from staged shells, relocation,
// normalisation, extents and the print.
//
// Normalisation of shell s of angular momentum l (c1 only enters):
//   N = sum_pq c1[p,s] c1[q,s] M(a_p, a_q),
//   M = S1r(2l + 2, a_p + a_q) (overlap of r^l exp(-a r^2) Y_lm) or
//   M = V2rL(l, a_q, a_p) (Coulomb self-metric of fit functions),
// then c1 .. c4 of the shell are multiplied by 1 / sqrt(N).
//
// Sizes are worked out in 64 bits; a block must fit its 32-bit size field.
// Tested by tests/molecule/molecule_basis/basis_block_test.cpp.
#include "molecule/molecule_basis/basis_block.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "molecule/molecule_basis/radial_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr int64_t kHeaderBytes = sizeof(AtomicBasisBlock);
constexpr int64_t kSizeMax = INT32_MAX;

// Functions per spatial function: 2 in the Dirac mode (large and small).
int64_t orbital_dimension(int mode, int64_t nf) { return mode == 0 || mode == 1 ? nf : 2 * nf; }

}  // namespace

int64_t atb_size(int mode, int lmax, int64_t np, int64_t ns, int64_t nf) {
  const int64_t nfp = orbital_dimension(mode, nf);
  const int64_t words = kHeaderBytes / 4 + 4 * np + 8 * np * ns + 2 * nfp * nfp + 4 * nfp + 3 * np + np * ns + 2 * ns +
                        5 * int64_t{lmax} + 7;
  return (4 * words + 7) / 8 * 8;
}

void atbmem(AtomicBasisBlock* b) {
  const int64_t np = b->np;
  const int64_t ns = b->ns;
  const int64_t nfp = orbital_dimension(b->mode, b->nf);
  const int64_t nl = int64_t{b->lmax} + 1;
  char* p = reinterpret_cast<char*>(b) + kHeaderBytes;
  auto reals = [&p](int64_t count) {
    double* a = reinterpret_cast<double*>(p);
    p += count * static_cast<int64_t>(sizeof(double));
    return a;
  };
  auto ints = [&p](int64_t count) {
    int32_t* a = reinterpret_cast<int32_t*>(p);
    p += count * static_cast<int64_t>(sizeof(int32_t));
    return a;
  };
  b->exps = reals(np);
  b->c1 = reals(np * ns);
  b->c2 = reals(np * ns);
  b->c3 = reals(np * ns);
  b->c4 = reals(np * ns);
  b->ca = b->c1;
  b->cb = b->c2;
  b->r2 = reals(np);
  b->orb = reals(nfp * nfp);
  b->eorb = reals(nfp);
  b->occ = reals(nfp);
  b->lhigh = ints(np);
  b->llow = ints(np);
  b->lshell = ints(ns);
  b->fshell = ints(ns + 1);
  b->nsp = ints(np);
  b->sp = ints(np * ns);
  b->nsl = ints(nl);
  b->fsl = ints(nl + 1);
  b->nminl = ints(nl);
  b->ncorel = ints(nl);
  b->nell = ints(nl);
}

AtomicBasisBlock* atbset(const StagedShell* shells, int nshells, int mode) {
  // Counts and the distinct exponents, ascending (exact comparison).
  int lmax = 0;
  int64_t nf = 0;
  std::vector<double> exps;
  for (int t = 0; t < nshells; ++t) {
    const StagedShell& sh = shells[t];
    if (sh.l < 0 || sh.l > kMaxBasisL) stopf("\n atbset: shell %d: l = %d outside 0..%d\n", t + 1, sh.l, kMaxBasisL);
    if (sh.n < 0 || sh.n > kMaxShellPrimitives)
      stopf("\n atbset: shell %d: %d primitives outside 0..%d\n", t + 1, sh.n, kMaxShellPrimitives);
    lmax = std::max(lmax, sh.l);
    nf += 2 * sh.l + 1;
    exps.insert(exps.end(), sh.exponent, sh.exponent + sh.n);
  }
  std::sort(exps.begin(), exps.end());
  exps.erase(std::unique(exps.begin(), exps.end()), exps.end());
  const int64_t np = static_cast<int64_t>(exps.size());
  const int64_t ns = nshells;

  const int64_t size = atb_size(mode, lmax, np, ns, nf);
  if (size > kSizeMax) stopf("\n atomic basis block of %lld bytes is too large\n", static_cast<long long>(size));
  auto* b = static_cast<AtomicBasisBlock*>(memm(nullptr, static_cast<uint64_t>(size), 1));
  std::memset(b, 0, static_cast<size_t>(size));
  b->size = static_cast<int32_t>(size);
  b->mode = mode;
  b->lmax = lmax;
  b->np = static_cast<int32_t>(np);
  b->ns = nshells;
  b->nf = static_cast<int32_t>(nf);
  atbmem(b);
  std::copy(exps.begin(), exps.end(), b->exps);

  // Shells ordered by l, stable; coefficients primitive-major. A repeated
  // exponent inside one shell adds its coefficients.
  int s = 0;
  int32_t f = 0;
  for (int l = 0; l <= lmax; ++l) {
    b->fsl[l] = s;
    for (int t = 0; t < nshells; ++t) {
      const StagedShell& sh = shells[t];
      if (sh.l != l) continue;
      b->lshell[s] = l;
      b->fshell[s] = f;
      f += 2 * l + 1;
      ++b->nsl[l];
      for (int i = 0; i < sh.n; ++i) {
        const int64_t p = std::lower_bound(exps.begin(), exps.end(), sh.exponent[i]) - exps.begin();
        const int64_t at = p * ns + s;
        b->c1[at] += sh.c[0][i];
        b->c2[at] += sh.c[1][i];
        b->c3[at] += sh.c[2][i];
        b->c4[at] += sh.c[3][i];
      }
      ++s;
    }
    b->nminl[l] = b->nsl[l];
  }
  b->fsl[lmax + 1] = s;
  b->fshell[ns] = f;
  b->nf = f;

  // Per primitive: the shells using it, its highest l and its lowest l (the
  // common l of those shells, else 0). A shell uses a primitive when any
  // coefficient set of the mode is not 0 there: a small-only primitive still
  // serves the small component, and the integral kernels size their work by
  // these degrees.
  const int sets = mode == 0 ? 1 : mode == 1 ? 2 : 4;
  const double* const set[4] = {b->c1, b->c2, b->c3, b->c4};
  int64_t pairs = 0;
  for (int64_t p = 0; p < np; ++p) {
    int32_t count = 0;
    int32_t high = 0;
    int32_t common = -1;
    bool mixed = false;
    for (int t = 0; t < nshells; ++t) {
      bool used = false;
      for (int k = 0; k < sets && !used; ++k) used = set[k][p * ns + t] != 0.0;
      if (!used) continue;
      const int32_t l = b->lshell[t];
      b->sp[p * ns + count++] = t;
      high = std::max(high, l);
      if (common < 0) common = l;
      if (common != l) mixed = true;
    }
    b->nsp[p] = count;
    b->lhigh[p] = high;
    b->llow[p] = count == 0 ? lmax : mixed ? 0 : common;
    pairs += count;
  }
  b->npairs = static_cast<int32_t>(pairs);
  return b;
}

void atbnorm(AtomicBasisBlock* b, int metric) {
  const int64_t np = b->np;
  const int64_t ns = b->ns;
  for (int64_t s = 0; s < ns; ++s) {
    const int l = b->lshell[s];
    double norm = 0.0;
    for (int64_t p = 0; p < np; ++p) {
      const double cp = b->c1[p * ns + s];
      if (cp == 0.0) continue;
      for (int64_t q = 0; q < np; ++q) {
        const double cq = b->c1[q * ns + s];
        if (cq == 0.0) continue;
        const double m = metric == 0 ? S1r(2 * l + 2, b->exps[p] + b->exps[q]) : V2rL(l, b->exps[q], b->exps[p]);
        norm += cp * cq * m;
      }
    }
    if (!(norm > 0.0) || !std::isfinite(norm))
      stopf("\n atbnorm: shell %lld (l = %d) has norm %g\n", static_cast<long long>(s + 1), l, norm);
    const double f = 1.0 / std::sqrt(norm);
    for (int64_t p = 0; p < np; ++p) {
      b->c1[p * ns + s] *= f;
      b->c2[p * ns + s] *= f;
      b->c3[p * ns + s] *= f;
      b->c4[p * ns + s] *= f;
    }
  }
}

void atbsiz(AtomicBasisBlock* b, double eps) {
  const double x = -std::log(eps);
  for (int p = 0; p < b->np; ++p) b->r2[p] = x / b->exps[p];
}

void pratb(const AtomicBasisBlock* b, int both, double c) {
  const int64_t ns = b->ns;
  std::printf("\n Lmax = %d, na = %2d, nc = %2d, nL = ", b->lmax, b->np, b->ns);
  for (int l = 0; l <= b->lmax; ++l) std::printf("%2d%c", b->nsl[l], l < b->lmax ? ',' : '\n');
  if (ns > 0) {
    std::printf("                L=       ");
    for (int64_t s = 0; s < ns; ++s) {
      std::printf("    %d    ", b->lshell[s]);
      if (both != 0) std::printf("         ");
    }
  }
  std::printf("\n");
  for (int64_t p = 0; p < b->np; ++p) {
    const double a = b->exps[p];
    std::printf(" a=%10.5e, L=%d,%d, c=", a, b->llow[p], b->lhigh[p]);
    for (int64_t s = 0; s < ns; ++s) {
      const double f = std::sqrt(S1r(2 * b->lshell[s] + 2, 2.0 * a));  // back to the normalised primitive
      std::printf(" %8.5lf", b->c1[p * ns + s] * f);
      if (both != 0) std::printf(" %8.5lf", c * b->c2[p * ns + s] * f);
    }
    std::printf("\n");
  }
}

}  // namespace qv
