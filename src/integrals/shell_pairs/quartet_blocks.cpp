// Contraction of primitive-quartet blocks into the contracted blocks of a
// shell quartet, split in two halves so that the primitive kernel runs once
// per primitive quartet for all contracted shells together:
//   T(a, b) = sum over bra records of cA cB X   (per ket record, T cleared),
//   out(a, b, c, d) += cC cD T(a, b)            (once per ket record).
// The back-contraction of the D forms mirrors it: the density is projected
// onto the ket record (cC cD) once per ket record and onto the bra record
// (cA cB) per bra record, then handed to the primitive gradient kernel.
// Coefficient products that are exactly zero are skipped, so a primitive
// absent from a shell never touches its block.
//
// The Schwarz estimates of add_QLL: |(ab|cd)| <= sqrt((ab|ab)(cd|cd)) for
// each primitive quartet, and the contracted estimate adds |cA cB| times the
// primitive bound over the records.
//
// Tests: tests/integrals/shell_pairs/quartet_blocks_test.cpp.
#include "integrals/shell_pairs/quartet_blocks.hpp"

#include <cassert>
#include <cmath>

#include "control/runtime/arena.hpp"
#include "integrals/shell_pairs/coulomb_quartet.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

struct Shells {
  int nA, nB, nC, nD;
  int nbra, nket;
};

Shells shells(const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
              const AtomicBasisBlock* basD, int la, int lb, int lc, int ld) {
  assert(la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  assert(lc >= 0 && lc <= kPairMaxL && ld >= 0 && ld <= kPairMaxL);
  return {shell_count(basA, la), shell_count(basB, lb), shell_count(basC, lc), shell_count(basD, ld),
          (2 * la + 1) * (2 * lb + 1), (2 * lc + 1) * (2 * ld + 1)};
}

// The forward contraction; kernel(X, bra, ket) returns 1 when screened.
template <class Kernel>
void forward(double* out, int64_t q, const PrimitivePair* bra, const PrimitivePair* ket,
             const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
             const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld,
             const Shells& n, Kernel kernel) {
  const int64_t nab = int64_t{n.nA} * n.nB;
  clear(out, nab * n.nC * n.nD * q, 0.0);
  if (nbrarec <= 0 || nketrec <= 0) return;
  double* T = arena_alloc<double>(nab * q + q);
  double* X = T + nab * q;
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(T, nab * q, 0.0);
    bool filled = false;
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      if (kernel(X, &bp, &kp) != 0 || nab == 0) continue;
      const double* cA = coef_row(basA, bp.prim_a, la);
      const double* cB = coef_row(basB, bp.prim_b, lb);
      for (int b = 0; b < n.nB; ++b)
        for (int a = 0; a < n.nA; ++a) {
          const double f = cA[a] * cB[b];
          if (f == 0.0) continue;
          add(T + (b * n.nA + a) * q, X, q, f);
          filled = true;
        }
    }
    if (!filled || n.nC == 0 || n.nD == 0) continue;
    const double* cC = coef_row(basC, kp.prim_a, lc);
    const double* cD = coef_row(basD, kp.prim_b, ld);
    for (int d = 0; d < n.nD; ++d)
      for (int c = 0; c < n.nC; ++c) {
        const double g = cC[c] * cD[d];
        if (g != 0.0) add(out + (int64_t{d} * n.nC + c) * nab * q, T, nab * q, g);
      }
  }
  arena_free(T);
}

// The back-contraction; kernel(X, bra, ket) accumulates.
template <class Kernel>
void backward(const double* density, const PrimitivePair* bra, const PrimitivePair* ket,
              const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
              const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld,
              const Shells& n, Kernel kernel) {
  if (nbrarec <= 0 || nketrec <= 0) return;
  const int64_t q = int64_t{n.nbra} * n.nket;
  const int64_t nab = int64_t{n.nA} * n.nB;
  double* T = arena_alloc<double>(nab * q + q);
  double* X = T + nab * q;
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(T, nab * q, 0.0);
    if (n.nC > 0 && n.nD > 0) {
      const double* cC = coef_row(basC, kp.prim_a, lc);
      const double* cD = coef_row(basD, kp.prim_b, ld);
      for (int d = 0; d < n.nD; ++d)
        for (int c = 0; c < n.nC; ++c) {
          const double g = cC[c] * cD[d];
          if (g != 0.0) add(T, density + (int64_t{d} * n.nC + c) * nab * q, nab * q, g);
        }
    }
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      clear(X, q, 0.0);
      if (nab > 0) {
        const double* cA = coef_row(basA, bp.prim_a, la);
        const double* cB = coef_row(basB, bp.prim_b, lb);
        for (int b = 0; b < n.nB; ++b)
          for (int a = 0; a < n.nA; ++a) {
            const double f = cA[a] * cB[b];
            if (f != 0.0) add(X, T + (b * n.nA + a) * q, q, f);
          }
      }
      kernel(X, &bp, &kp);
    }
  }
  arena_free(T);
}

}  // namespace

void VLLLL(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
           const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
           const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
           int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  forward(out, int64_t{n.nbra} * n.nket, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld, n,
          [&](double* X, const PrimitivePair* b, const PrimitivePair* k) {
            return Vaiajakal(X, att, b, k, n.nbra, n.nket, threshold);
          });
}

void VhLLLL(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
            const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  forward(out, 6 * int64_t{n.nbra} * n.nket, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld, n,
          [&](double* X, const PrimitivePair* b, const PrimitivePair* k) {
            return Vhaiajakal(X, b, k, n.nbra, n.nket, threshold);
          });
}

void VxLLLL(double* out, const CoulombAttenuation* att, const PrimitivePair* bra, const PrimitivePair* ket,
            const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
            const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
            int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  forward(out, 12 * int64_t{n.nbra} * n.nket, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld,
          n, [&](double* X, const PrimitivePair* b, const PrimitivePair* k) {
            return Vaiajakaxl(X, att, b, k, n.nbra, n.nket, threshold);
          });
}

void VxLLLLD(const double* density, QuartetGradient* grad, const CoulombAttenuation* att, const PrimitivePair* bra,
             const PrimitivePair* ket, const AtomicBasisBlock* basA, Threshold threshold,
             const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec,
             int nketrec, int la, int lb, int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  backward(density, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld, n,
           [&](const double* X, const PrimitivePair* b, const PrimitivePair* k) {
             VaiajakaxlD(grad, X, att, b, k, n.nbra, threshold, n.nket);
           });
}

void VxyLLLLD(const double* density, QuartetHessian* hess, const CoulombAttenuation* att,
              const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA, Threshold threshold,
              const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD,
              int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Shells n = shells(basA, basB, basC, basD, la, lb, lc, ld);
  backward(density, bra, ket, basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld, n,
           [&](const double* X, const PrimitivePair* b, const PrimitivePair* k) {
             VaiajakaxylD(hess, X, att, b, k, n.nbra, threshold, n.nket);
           });
}

void add_QLL(double* out, const PrimitivePair* list, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
             int count, int la, Threshold threshold, int lb) {
  assert(la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  const int nA = shell_count(basA, la), nB = shell_count(basB, lb);
  clear(out, int64_t{nA} * nB, 0.0);
  if (count <= 0 || nA == 0 || nB == 0) return;
  const int nbra = (2 * la + 1) * (2 * lb + 1);
  double* X = arena_alloc<double>(int64_t{nbra} * nbra);
  for (int r = 0; r < count; ++r) {
    const PrimitivePair& p = list[r];
    if (Vaiajakal(X, nullptr, &p, &p, nbra, nbra, threshold) != 0) continue;
    const double m = std::sqrt(absmax(X, nbra * nbra));
    const double* cA = coef_row(basA, p.prim_a, la);
    const double* cB = coef_row(basB, p.prim_b, lb);
    for (int b = 0; b < nB; ++b)
      for (int a = 0; a < nA; ++a) {
        const double e = cA[a] * cB[b];
        if (e != 0.0) out[a + nA * b] += std::fabs(e) * m;
      }
  }
  arena_free(X);
}

}  // namespace qv
