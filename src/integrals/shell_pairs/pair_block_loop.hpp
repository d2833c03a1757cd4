// The loop shared by the one-electron atom-pair kernels (overlap, kinetic,
// moments, their centre derivatives and field forms): primitive pairs of the
// two atomic blocks (second atom outer), the distance screen, the
// one-dimensional tables of the pair, one primitive-pair kernel call per
// (lb, la) of the two primitives' ranges, and the contraction into the
// atom-pair block (nA x nB, A's functions fastest, component c at c nA nB).
// Internal to the shell-pair kernels.
#pragma once
#include <cmath>
#include <cstdint>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/overlap_tables.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv::pair_block {

// Table shapes of one kernel: overlap tables to first-centre power
// lhigh(p) + sa, second lhigh(q) + sb, derivative order sd; kinetic tables
// (when kinetic) from them to powers lhigh(p) + ka, lhigh(q) + kb, order kd.
struct Shape {
  int sa, sb, sd;
  bool kinetic;
  int ka, kb, kd;
  int ncomp;
};

// Table access: element (i, j) of layer k.
inline double at(const double* t, int i, int j, int k = 0) { return t[i + kPairSide * j + kPairBlock * k]; }

// One Cartesian block per component over the monomial pairs (degree lb
// outer, la inner), f(vals, a, b) with a, b the exponent triples; then each
// component to real solid harmonics at out + c (2la+1)(2lb+1).
template <int NC, class F>
void cartesian_kernel(double* out, int la, int lb, F f) {
  const int nAc = ncart(la), nBc = ncart(lb);
  const int64_t n = int64_t{nAc} * nBc;
  double* C = arena_alloc<double>(NC * n);
  const int8_t* ca = cartlist(la);
  const int8_t* cb = cartlist(lb);
  double v[NC];
  for (int jb = 0; jb < nBc; ++jb)
    for (int ia = 0; ia < nAc; ++ia) {
      f(v, ca + 3 * ia, cb + 3 * jb);
      for (int c = 0; c < NC; ++c) C[c * n + nAc * jb + ia] = v[c];
    }
  const int nh = (2 * la + 1) * (2 * lb + 1);
  for (int c = 0; c < NC; ++c) spharm2(C + c * n, out + c * nh, la, lb, 0);
  arena_free(C);
}

// kernel(blk, S, T, la, lb, a, b): S[3], T[3] the x, y, z table stacks.
template <class Kernel>
void run(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
         double thr, const Shape& sh, Kernel kernel) {
  const int nA = A->nf, nB = B->nf;
  const int64_t nAB = int64_t{nA} * nB;
  clear(out, sh.ncomp * nAB, 0.0);
  const double d[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double cut = thr > 0.0 ? -std::log(thr) : 50.0;
  constexpr int kStack = 3 * kPairBlock;
  double* work = arena_alloc<double>(int64_t{sh.ncomp} * 361 + 6 * kStack);
  double* blk = work;
  double* S[3] = {work + sh.ncomp * 361, work + sh.ncomp * 361 + kStack, work + sh.ncomp * 361 + 2 * kStack};
  double* T[3] = {S[2] + kStack, S[2] + 2 * kStack, S[2] + 3 * kStack};
  constexpr double kPi32 = 5.568327996831708;
  for (int q = 0; q < B->np; ++q) {
    const double b = B->exps[q];
    const int lq = B->lhigh[q], lq0 = B->llow[q];
    for (int p = 0; p < A->np; ++p) {
      const double a = A->exps[p];
      const double P = a + b;
      const double E = a * b * R2 / P;
      if (E > cut) continue;
      const int lp = A->lhigh[p], lp0 = A->llow[p];
      for (int k = 0; k < 3; ++k) {
        S[k][0] = k == 2 ? kPi32 * std::exp(-E) / (P * std::sqrt(P)) : 1.0;
        sxint(S[k], lp + sh.sa, lq + sh.sb, sh.sd, a, b, d[k]);
        if (sh.kinetic) txint(T[k], S[k], 0, lp + sh.ka, lq + sh.kb, sh.kd, a, b);
      }
      for (int lb = lq0; lb <= lq; ++lb) {
        if (lb > B->lmax || B->nsl[lb] == 0) continue;
        for (int la = lp0; la <= lp; ++la) {
          if (la > A->lmax || A->nsl[la] == 0) continue;
          bool any = false;
          for (int sB = B->fsl[lb]; sB < B->fsl[lb + 1] && !any; ++sB)
            for (int sA = A->fsl[la]; sA < A->fsl[la + 1] && !any; ++sA)
              any = B->c1[q * B->ns + sB] != 0.0 && A->c1[p * A->ns + sA] != 0.0;
          if (!any) continue;
          kernel(blk, S, T, la, lb, a, b);
          const int na = 2 * la + 1, nb = 2 * lb + 1;
          for (int sB = B->fsl[lb]; sB < B->fsl[lb + 1]; ++sB) {
            const double cB = B->c1[q * B->ns + sB];
            if (cB == 0.0) continue;
            for (int sA = A->fsl[la]; sA < A->fsl[la + 1]; ++sA) {
              const double cA = A->c1[p * A->ns + sA];
              if (cA == 0.0) continue;
              const double w = cA * cB;
              double* o = out + A->fshell[sA] + int64_t{nA} * B->fshell[sB];
              for (int c = 0; c < sh.ncomp; ++c) {
                const double* bc = blk + c * na * nb;
                double* oc = o + c * nAB;
                for (int kb = 0; kb < nb; ++kb)
                  for (int ma = 0; ma < na; ++ma) oc[ma + int64_t{nA} * kb] += w * bc[ma + na * kb];
              }
            }
          }
        }
      }
    }
  }
  arena_free(work);
}

}  // namespace qv::pair_block
