// Explicit-shell blocks, overlaps with one s-type Gaussian, and one-centre
// integrals over all space. The primitive-pair kernels and one-dimensional
// tables are those of overlap_kinetic.hpp; here one shell (or one s
// Gaussian) stands on each side instead of an atomic block.
//
// Tests: tests/integrals/shell_pairs/explicit_shells_test.cpp.
#include "integrals/shell_pairs/explicit_shells.hpp"

#include <cmath>
#include <cstdint>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/overlap_tables.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kPi = 3.141592653589793;
// pi^(3/2), the factor of the integral of exp(-P r^2) over all space, which is (pi/P)^(3/2).
constexpr double kPi32 = 5.568327996831708;
constexpr int kMaxL = 9;
constexpr int kStack = 3 * kPairBlock;  // one direction, derivative layers 0 .. 2

// Table shapes: overlap tables to first-centre power lA + sa, second lB + sb,
// derivative order sd; kinetic tables (when kinetic) to lA, lB, order sd.
struct Shape {
  // sa and sb are added to lA and lB when the overlap tables are filled. ncomp is the number of
  // blocks the kernel writes per primitive pair, and it sizes both the scratch block and the
  // output.
  int sa, sb, sd;
  bool kinetic;
  int ncomp;
};

// The result is compared with the exponent E of a primitive pair: thr = 1e-10 gives about 23.03,
// so pairs whose factor exp(-E) is below 1e-10 drop out.
double cutoff(double thr) { return thr > 0.0 ? -std::log(thr) : 50.0; }

// Must run before shell_pair, whose scratch has fixed sizes for l = 9 and order 2. A negative l
// converted to unsigned becomes huge and is stopped here too.
void check(const char* who, unsigned lA, unsigned lB, int order) {
  if (order < 0 || order > 2) stopf("\n %s: derivative order %d (0, 1 or 2)\n", who, order);
  if (lA > kMaxL || lB > kMaxL) stopf("\n %s: shells l = %u and %u (at most %d)\n", who, lA, lB, kMaxL);
}

// kernel(blk, S, T): S[3], T[3] the x, y, z stacks of one primitive pair.
template <class Kernel>
void shell_pair(double* out, const double* RA, const double* RB, const double* expA, const double* expB,
                const double* coefA, double thr, const double* coefB, int nA, int nB, int lA, int lB,
                const Shape& sh, Kernel kernel) {
  const int64_t nh = int64_t{2 * lA + 1} * (2 * lB + 1);
  // Clearing comes before the early return, so a shell without primitives yields zeros rather than
  // leftover data.
  clear(out, sh.ncomp * nh, 0.0);
  if (nA <= 0 || nB <= 0) return;
  const double d[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], cut = cutoff(thr);
  // 361 = 19 x 19 is the largest component block, two l = 9 shells. The six stacks behind it are
  // three for S and three for T, reserved even when no kinetic tables are built.
  double* work = arena_alloc<double>(sh.ncomp * 361 + 6 * int64_t{kStack});
  double* blk = work;
  double* S[3] = {work + sh.ncomp * 361, work + sh.ncomp * 361 + kStack, work + sh.ncomp * 361 + 2 * kStack};
  double* T[3] = {S[2] + kStack, S[2] + 2 * kStack, S[2] + 3 * kStack};
  for (int q = 0; q < nB; ++q) {
    const double b = expB[q];
    for (int p = 0; p < nA; ++p) {
      const double a = expA[p], P = a + b, E = a * b * R2 / P;
      // E is the exponent left by the Gaussian product: a = b = 1 at R2 = 4 gives E = 2. Shells on
      // one centre have E = 0.
      if (E > cut) continue;
      for (int k = 0; k < 3; ++k) {
        // The whole three-dimensional prefactor seeds the z table alone. Every integral multiplies
        // one x, one y and one z entry, so it enters exactly once; seeding all three would cube
        // it.
        S[k][0] = k == 2 ? kPi32 * std::exp(-E) / (P * std::sqrt(P)) : 1.0;
        sxint(S[k], lA + sh.sa, lB + sh.sb, sh.sd, a, b, d[k]);
        // The kinetic tables are derived from the finished overlap tables, so this call has to
        // follow sxint.
        if (sh.kinetic) txint(T[k], S[k], 0, lA, lB, sh.sd, a, b);
      }
      kernel(blk, S, T);
      // blk is not cleared between primitive pairs, so the kernel has to overwrite all ncomp * nh
      // values; anything left over would be contracted again with the wrong coefficients.
      add(out, blk, sh.ncomp * nh, coefA[p] * coefB[q]);
    }
  }
  arena_free(work);
}

// The s-Gaussian overlaps of one atom: kernel(blk, S, lb) for the degrees
// of each primitive of B, ncomp components of 2lb + 1 added per function.
template <class Kernel>
void s_overlap(double* out, const double* Sc, const double* RB, const double* e, const double* c,
               const AtomicBasisBlock* B, double thr, int ns, int order, int ncomp, Kernel kernel) {
  const int n = B->nf;
  clear(out, int64_t{ncomp} * n, 0.0);
  const double d[3] = {Sc[0] - RB[0], Sc[1] - RB[1], Sc[2] - RB[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], cut = cutoff(thr);
  // 19 = 2 x 9 + 1 values per component, since the s Gaussian contributes a single function.
  double* work = arena_alloc<double>(int64_t{ncomp} * 19 + 3 * int64_t{kStack});
  double* blk = work;
  double* S[3] = {work + ncomp * 19, work + ncomp * 19 + kStack, work + ncomp * 19 + 2 * kStack};
  for (int q = 0; q < B->np; ++q) {
    const double b = B->exps[q];
    for (int k = 0; k < ns; ++k) {
      const double a = e[k], P = a + b, E = a * b * R2 / P;
      if (E > cut) continue;
      for (int x = 0; x < 3; ++x) {
        S[x][0] = x == 2 ? kPi32 * std::exp(-E) / (P * std::sqrt(P)) : 1.0;
        // One table up to the highest degree of primitive q serves every lb in the loop below.
        sxint(S[x], 0, B->lhigh[q], order, a, b, d[x]);
      }
      for (int lb = B->llow[q]; lb <= B->lhigh[q]; ++lb) {
        // The lmax test comes first, so nsl is not read for a degree above lmax.
        if (lb > B->lmax || B->nsl[lb] == 0) continue;
        kernel(blk, S, lb);
        const int nb = 2 * lb + 1;
        // The block of degree lb is computed once and shared by all shells of that degree, which
        // differ only in coefficient and position.
        for (int s = B->fsl[lb]; s < B->fsl[lb + 1]; ++s) {
          const double cB = B->c1[q * B->ns + s];
          if (cB == 0.0) continue;
          // Components are n apart in out but nb apart in blk. With n = 5 and a p shell at
          // function 2, component 1 goes from blk + 3 to out + 7.
          for (int comp = 0; comp < ncomp; ++comp)
            add(out + int64_t{comp} * n + B->fshell[s], blk + comp * nb, nb, cB * c[k]);
        }
      }
    }
  }
  arena_free(work);
}

}  // namespace

void Sccij(double* out, const double* RA, const double* RB, const double* expA, const double* expB,
           const double* coefA, double thr, const double* coefB, int nA, int nB, unsigned lA, unsigned lB, int order) {
  check("Sccij", lA, lB, order);
  const int la = static_cast<int>(lA), lb = static_cast<int>(lB);
  // The component count follows from the order: 1, 3 or 6 for orders 0, 1 and 2. No kinetic tables
  // are requested, so the kernel ignores its third argument.
  shell_pair(out, RA, RB, expA, expB, coefA, thr, coefB, nA, nB, la, lb,
             Shape{0, 0, order, false, (order + 1) * (order + 2) / 2}, [&](double* blk, double* const* S, double* const*) {
               if (order == 0)
                 Saaij(blk, S[0], S[1], S[2], nullptr, la, lb);
               else if (order == 1)
                 Saaxij(blk, S[0], S[1], S[2], nullptr, la, lb);
               else
                 Saaxyij(blk, S[0], S[1], S[2], nullptr, la, lb);
             });
}

void Sccrrij(double* out, const double* RA, const double* RB, const double* expA, const double* expB,
             const double* coefA, double thr, const double* coefB, int nA, int nB, unsigned lA, unsigned lB) {
  check("Sccrrij", lA, lB, 0);
  const int la = static_cast<int>(lA), lb = static_cast<int>(lB);
  // sa = 2 because the second moments put two more powers of the coordinate on the first centre.
  // The ten components are one overlap, three first and six second moments.
  shell_pair(out, RA, RB, expA, expB, coefA, thr, coefB, nA, nB, la, lb, Shape{2, 0, 0, false, 10},
             [&](double* blk, double* const* S, double* const*) { Saarrij(blk, S[0], S[1], S[2], nullptr, la, lb); });
}

void Tccij(double* out, const double* RA, const double* RB, const double* expA, const double* expB,
           const double* coefA, double thr, const double* coefB, int nA, int nB, unsigned lA, unsigned lB, int order) {
  check("Tccij", lA, lB, order);
  const int la = static_cast<int>(lA), lb = static_cast<int>(lB);
  // The overlap tables go one power higher on both sides because the kinetic tables are built from
  // them.
  shell_pair(out, RA, RB, expA, expB, coefA, thr, coefB, nA, nB, la, lb,
             Shape{1, 1, order, true, (order + 1) * (order + 2) / 2},
             [&](double* blk, double* const* S, double* const* T) {
               if (order == 0)
                 Taaij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
               else if (order == 1)
                 Taaxij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
               else
                 Taaxyij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
             });
}

void Sobij(double* out, const double* Sc, const double* RB, const double* e, const double* c,
           const AtomicBasisBlock* B, double thr, int ns) {
  // The Gaussian takes the first-centre role with l = 0, which is why the derivative variants
  // below differentiate by its centre and not by RB.
  s_overlap(out, Sc, RB, e, c, B, thr, ns, 0, 1,
            [](double* blk, double* const* S, int lb) { Saaij(blk, S[0], S[1], S[2], nullptr, 0, lb); });
}

void Sobxij(double* out, const double* Sc, const double* RB, const double* e, const double* c,
            const AtomicBasisBlock* B, double thr, int ns) {
  s_overlap(out, Sc, RB, e, c, B, thr, ns, 1, 3,
            [](double* blk, double* const* S, int lb) { Saaxij(blk, S[0], S[1], S[2], nullptr, 0, lb); });
}

void Sobxyij(double* out, const double* Sc, const double* RB, const double* e, const double* c,
             const AtomicBasisBlock* B, double thr, int ns) {
  s_overlap(out, Sc, RB, e, c, B, thr, ns, 2, 6,
            [](double* blk, double* const* S, int lb) { Saaxyij(blk, S[0], S[1], S[2], nullptr, 0, lb); });
}

void S0bi(const AtomicBasisBlock* A, double* out) {
  clear(out, A->nf, 0.0);
  for (int p = 0; p < A->np; ++p) {
    // The integral of exp(-a r^2) over all space; a = pi gives exactly 1.
    const double f = std::pow(kPi / A->exps[p], 1.5);
    // Shells with l > 0 integrate to zero by symmetry and keep the cleared value. Testing lmax
    // first avoids reading nsl[0] for an atom without shells.
    if (A->lmax < 0 || A->nsl[0] == 0) continue;
    for (int s = A->fsl[0]; s < A->fsl[1]; ++s) out[A->fshell[s]] += f * A->c1[p * A->ns + s];
  }
}

}  // namespace qv
