// Radial functions of an atomic basis block and the services over radial
// orbitals built on them.
#include "molecule/molecule_basis/atomic_radial.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Evaluates contracted radial functions at a radius and builds on them. The point evaluators clear
// their output, then accumulate primitive by primitive, so a function whose primitives are all
// screened out stays zero. The sign convention samples those values on a radial grid, while
// expectation values contract packed moment matrices instead. The index lists and default
// occupations use only the block's shell counts and follow its function order: l, then shell, then
// component. Their multi-atom forms step through the atoms by each block's counts.
constexpr double kMaxExponentArgument = 40.0;  // exp(-40) ~ 4e-18: beyond every printed digit

void clear_per_l(double* const* v, const AtomicBasisBlock* b) {
  for (int l = 0; l <= b->lmax; ++l)
    if (b->nsl[l] > 0) std::fill(v[l], v[l] + b->nsl[l], 0.0);
}

// Adds primitive p's value (and derivative when deriv is given) to every
// shell that uses it; the powers r^l are built up to the primitive's
// highest l.
void add_primitive(const AtomicBasisBlock* b, int p, double r, double* const* value, double* const* deriv) {
  const double a = b->exps[p];
  const double e = std::exp(-a * r * r);
  const int ns = b->ns;
  double rl = 1.0;   // r^l
  double rl1 = 0.0;  // l r^(l-1)
  for (int l = 0; l <= b->lhigh[p]; ++l) {
    // The derivative is the product rule, (l r^(l-1) - 2 a r^(l+1)) exp(-a r^2). Carrying l
    // r^(l-1) as its own running term avoids dividing by r, so r = 0 works: for l = 1 it gives
    // value 0 and slope 1.
    const double v = rl * e;
    const double d = (rl1 - 2.0 * a * rl * r) * e;
    for (int k = 0; k < b->nsp[p]; ++k) {
      const int s = b->sp[p * ns + k];
      if (b->lshell[s] != l) continue;
      const double c = b->c1[p * ns + s];
      // Shells are numbered across the whole block, while the outputs restart at 0 for each l.
      const int i = s - b->fsl[l];
      value[l][i] += c * v;
      if (deriv) deriv[l][i] += c * d;
    }
    // Must precede the update of rl: the next l needs (l + 1) r^l, with the power not yet raised.
    rl1 = (l + 1) * rl;
    rl *= r;
  }
}

}  // namespace

void atbfval(const AtomicBasisBlock* block, double* const* value, double* const* deriv, double r) {
  clear_per_l(value, block);
  clear_per_l(deriv, block);
  for (int p = 0; p < block->np; ++p)
    if (block->exps[p] * r * r <= kMaxExponentArgument) add_primitive(block, p, r, value, deriv);
}

void atbfval0(double* const* value, const AtomicBasisBlock* block, double r) {
  clear_per_l(value, block);
  for (int p = 0; p < block->np; ++p)
    if (block->exps[p] * r * r <= kMaxExponentArgument) add_primitive(block, p, r, value, nullptr);
}

void atafval(const AtomicBasisBlock* fit, double* value, double* deriv, double r) {
  const int nf = fit_s_count(fit);
  std::fill(value, value + nf, 0.0);
  std::fill(deriv, deriv + nf, 0.0);
  // This return also covers a null fit block, which is dereferenced just below.
  if (nf == 0) return;
  const int ns = fit->ns;
  for (int p = 0; p < fit->np; ++p) {
    const double a = fit->exps[p];
    if (a * r * r > kMaxExponentArgument) continue;
    const double e = std::exp(-a * r * r);
    const double d = -2.0 * a * r * e;
    for (int k = 0; k < fit->nsp[p]; ++k) {
      const int s = fit->sp[p * ns + k];
      if (fit->lshell[s] != 0) continue;
      const int i = s - fit->fsl[0];
      value[i] += fit->c1[p * ns + s] * e;
      deriv[i] += fit->c1[p * ns + s] * d;
    }
  }
}

// ---- sign convention, expectation values, index lists, occupations -------

namespace {

constexpr int kSignRadii = 51;         // radii 0.005 .. 10 bohr, evenly spaced in ln r
constexpr double kSignRmin = 0.005;    // bohr
constexpr double kSignRatio = 2000.0;  // r_max / r_min

}  // namespace

void atfsign(double* const* C, const AtomicBasisBlock* block, const int32_t* norb, int lmax) {
  double* value[kMaxBasisL + 1];
  double* extreme[kMaxBasisL + 1];
  double* vstore = arena_carve(value, block->lmax + 1, [block](int l) { return int64_t{block->nsl[l]}; });
  // norb is read only up to lmax; higher l of the block get no storage, and a negative count is
  // taken as 0.
  arena_carve(extreme, block->lmax + 1, [norb, lmax](int l) { return l <= lmax ? int64_t{std::max(norb[l], 0)} : 0; });
  for (int l = 0; l <= lmax && l <= block->lmax; ++l) std::fill(extreme[l], extreme[l] + std::max(norb[l], 0), 0.0);

  for (int i = 0; i < kSignRadii; ++i) {
    // Runs from 0.005 at i = 0 through about 0.22 at i = 25 to 10 at i = 50.
    const double r = kSignRmin * std::pow(kSignRatio, i / static_cast<double>(kSignRadii - 1));
    atbfval0(value, block, r);
    for (int l = 0; l <= lmax && l <= block->lmax; ++l) {
      const int n = block->nsl[l];
      for (int k = 0; k < norb[l]; ++k) {
        const double* c = C[l] + int64_t{k} * n;
        double phi = 0.0;
        for (int p = 0; p < n; ++p) phi += c[p] * value[l][p];
        const double v = r * phi;
        // The strict comparison keeps the innermost radius on a tie. An orbital that is zero at
        // every radius keeps extreme 0 and is not flipped.
        if (std::fabs(v) > std::fabs(extreme[l][k])) extreme[l][k] = v;
      }
    }
  }
  for (int l = 0; l <= lmax && l <= block->lmax; ++l) {
    const int n = block->nsl[l];
    for (int k = 0; k < norb[l]; ++k)
      if (extreme[l][k] < 0.0) scale(C[l] + int64_t{k} * n, n, -1.0);
  }
  arena_free(vstore);
}

void atffr(double* const* result, double* const* C, const AtomicBasisBlock* block, const int32_t* norb, int p,
           int lmax) {
  double* M[kMaxBasisL + 1];
  // Sized for every l of the block, even when lmax is lower, because the matrix builders fill them
  // all.
  double* store = arena_carve(M, block->lmax + 1, [block](int l) { return packed_size(block->nsl[l]); });
  if (block->mode == 0)
    atSbbr(M, block, p);
  else
    atS4bbr(M, block, p);
  for (int l = 0; l <= lmax && l <= block->lmax; ++l) {
    const int n = block->nsl[l];
    for (int k = 0; k < norb[l]; ++k) {
      const double* c = C[l] + int64_t{k} * n;
      double sum = 0.0;
      for (int i = 0; i < n; ++i) {
        // Row i of the packed lower triangle starts at i (i + 1) / 2. Off-diagonal elements are
        // stored once and so count twice: for n = 2 the sum is c0² M00 + 2 c1 c0 M10 + c1² M11.
        // Nothing is divided by the norm, so the orbitals must already be normalised.
        const double* row = M[l] + packed_size(i);
        for (int j = 0; j < i; ++j) sum += 2.0 * c[i] * row[j] * c[j];
        sum += c[i] * row[i] * c[i];
      }
      result[l][k] = sum;
    }
  }
  arena_free(store);
}

void aticov(int32_t* core, int32_t* valence, int32_t* virt, const AtomicBasisBlock* block, int32_t first) {
  int32_t index = first;
  for (int l = 0; l <= block->lmax; ++l)
    for (int s = 0; s < block->nsl[l]; ++s)
      for (int m = 0; m <= 2 * l; ++m, ++index) {
        // Shells of one l are taken in block order: with 3 p shells, ncorel 1 and nminl 2, the
        // first three functions are core, the next three valence and the last three virtual.
        if (s < block->ncorel[l])
          *core++ = index;
        else if (s < block->nminl[l])
          *valence++ = index;
        else
          *virt++ = index;
      }
}

void bficov(int32_t* core, int32_t* valence, int32_t* virt, AtomicBasisBlock* const* blocks, int natom) {
  int32_t first = 0;
  for (int i = 0; i < natom; ++i) {
    const AtomicBasisBlock* b = blocks[i];
    aticov(core, valence, virt, b, first);
    // aticov advances only its own copies of the pointers. These steps match what it wrote only if
    // ncore and nmin equal the sums of (2l + 1) ncorel[l] and (2l + 1) nminl[l].
    core += b->ncore;
    valence += b->nmin - b->ncore;
    virt += b->nf - b->nmin;
    first += b->nf;
  }
}

void ato1n(double* occ, const AtomicBasisBlock* block) {
  for (int l = 0; l <= block->lmax; ++l) {
    const int g = 2 * l + 1;
    // A negative count (no electrons to place) leaves every shell empty.
    double e = std::max(block->nell[l], 0);
    for (int s = block->fsl[l]; s < block->fsl[l] + block->nsl[l]; ++s) {
      double x;
      // The count is whole, so this means at least 2g electrons remain and the shell fills. The
      // remainder is spread evenly over the next shell's components: 8 p electrons give 2 per
      // component, then 2/3, then 0.
      if (e > 2 * g - 1) {
        x = 2.0;
        e -= 2 * g;
      } else {
        x = e / g;
        e = 0.0;
      }
      std::fill(occ + block->fshell[s], occ + block->fshell[s] + g, x);
    }
  }
}

void bfo1n(double* occ, AtomicBasisBlock* const* blocks, int natom) {
  for (int i = 0; i < natom; ++i) {
    ato1n(occ, blocks[i]);
    occ += blocks[i]->nf;
  }
}

}  // namespace qv
