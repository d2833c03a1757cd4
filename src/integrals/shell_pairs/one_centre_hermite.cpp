// One-centre Hermite data. The transposed harmonic transform (spharm mode 1)
// turns the unit vector of component s into the Cartesian weights T_l(s, .),
// written straight into the degree-l positions cartoff(l).. of block s.
//
// Tests: tests/integrals/shell_pairs/pair_hermite_test.cpp (one-centre cases).
#include "integrals/shell_pairs/one_centre_hermite.hpp"

#include <cassert>
#include <cmath>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "integrals/shell_pairs/pair_expansion.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Blocks s = 0..2l of length h (h >= h3(l)) at out: w T_l(s, .) at degree l.
void harmonic_blocks(double* out, int l, int h, double w) {
  // h may exceed h3(l): prodb passes h3 of the primitive's highest degree so that all its blocks
  // share one stride, and the surplus stays zero. unit has room for 2l + 1 values up to l = 9.
  assert(l >= 0 && l <= kPairMaxL && h >= h3(l));
  double unit[19];
  for (int s = 0; s <= 2 * l; ++s) {
    double* b = out + int64_t{s} * h;
    clear(b, h, 0.0);
    for (int k = 0; k <= 2 * l; ++k) unit[k] = k == s ? w : 0.0;
    // Only the degree-l stretch is written here, so the clear above supplies the zeros at the
    // other degrees. w enters through the unit vector and scales the whole row.
    spharm(b + cartoff(l), unit, l, 1);
  }
}

// prim_a and density must be set on entry: the first picks the exponent, the second receives the
// blocks. The weight is (2a)^(-l), so l = 2 and a = 2 give 0.25^2 = 0.0625; a negative shell
// leaves the coefficient out.
void one_list(PrimitivePair* list, int count, const AtomicBasisBlock* block, int l, int shell) {
  for (int k = 0; k < count; ++k) {
    PrimitivePair* r = list + k;
    const double a = block->exps[r->prim_a];
    double w = l == 0 ? 1.0 : std::pow(0.5 / a, l);
    if (shell >= 0) w *= block->c1[r->prim_a * block->ns + shell];
    harmonic_blocks(r->density, l, h3(l), w);
  }
}

}  // namespace

void prodbL(PrimitivePair* const* table, const int32_t* counts, const AtomicBasisBlock* block, const double*) {
  for (int l = 0; l <= block->lmax; ++l) one_list(table[l], counts[l], block, l, -1);
}

void prodL(PrimitivePair* list, int count, const AtomicBasisBlock* block, const double*, int l) {
  one_list(list, count, block, l, -1);
}

// table needs ns + 1 entries: a list's length is the distance to the start of the next one, so the
// lists lie back to back and the last entry marks the end.
void prodbk(PrimitivePair* const* table, const AtomicBasisBlock* block, const double*) {
  for (int s = 0; s < block->ns; ++s)
    one_list(table[s], static_cast<int>(table[s + 1] - table[s]), block, block->lshell[s], s);
}

void prodb(PrimitivePair** list, const double* centre, const AtomicBasisBlock* block) {
  const int np = block->np;
  if (np == 0) {
    *list = nullptr;
    return;
  }
  // A non-zero llow means that the primitive serves lhigh alone. The helpers of
  // one_centre_coulomb.cpp read the block the same way and must stay in step with this.
  auto lowest = [&](int p) { return block->llow[p] != 0 ? block->lhigh[p] : 0; };
  auto nfun = [&](int p) {
    const int l = block->lhigh[p];
    return lowest(p) == l ? 2 * l + 1 : (l + 1) * (l + 1);
  };
  // The extra record only carries a density pointer to the end of the arrays; its other fields are
  // not set here.
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{np} + 1);
  int64_t total = 0;
  for (int p = 0; p < np; ++p) total += int64_t{nfun(p)} * h3(block->lhigh[p]);
  double* at = arena_alloc<double>(total);
  for (int p = 0; p < np; ++p) {
    PrimitivePair* r = rec + p;
    const double a = block->exps[p];
    const int lmax = block->lhigh[p];
    r->p = a;
    r->prefactor = 1.0;
    for (int k = 0; k < 3; ++k) r->centre[k] = centre[k];
    r->density_max = 1.0;
    r->L = lmax;
    r->prim_a = p;
    r->prim_b = -1;
    r->kind = kPrefactorFitPrimitive;
    // Both pointers name one array, so a write through either changes both.
    r->density = r->potential = at;
    const int h = h3(lmax);
    // Ascending l puts degree d at block d^2, where the Coulomb kernels look for it: with degrees
    // 0 to 2 the blocks start at 0, 1 and 4.
    for (int l = lowest(p); l <= lmax; ++l) {
      harmonic_blocks(at, l, h, std::pow(a, -1.5) * std::pow(2.0 * a, -l));
      at += int64_t{2 * l + 1} * h;
    }
  }
  rec[np].density = at;
  *list = rec;
}

void prodqii(double* out, const double* expA, const double* expB, const double* coefA, const double* coefB, int nA,
             int nB, int lA, int lB) {
  const int h = h3(lA + lB);
  const int64_t n = int64_t{2 * lA + 1} * (2 * lB + 1) * h;
  clear(out, n, 0.0);
  double* work = arena_alloc<double>(3 * int64_t{kHermTable} + n);
  double* E[3] = {work, work + kHermTable, work + 2 * kHermTable};
  double* pair = work + 3 * kHermTable;
  MonomialDegrees Lx;
  const int32_t* Ixyz;
  initLxyz(&Lx, &Ixyz, nullptr);
  constexpr double kPi32 = 5.568327996831708;
  for (int j = 0; j < nB; ++j)
    for (int i = 0; i < nA; ++i) {
      const double p = expA[i] + expB[j];
      // With a common centre both distances are zero, so the three axis tables are equal and the
      // factor below has no exponential in it. For p = 4 that factor is kPi32 / 8, about 0.696,
      // times the coefficients.
      for (int d = 0; d < 3; ++d) xxcoef(E[d], lA, lB, 0.0, 0.0, p);
      daaij(pair, E[0], E[1], E[2], Ixyz, Lx, h, lA, lB);
      add(out, pair, n, coefA[i] * coefB[j] * kPi32 / (p * std::sqrt(p)));
    }
  arena_free(work);
}

}  // namespace qv
