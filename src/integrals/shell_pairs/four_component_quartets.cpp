// Scalar four-component shell quartets. A two-set record is, to the Hermite
// scheme, a record of twice the function pairs with one set each (function
// pair j, set s at (2 j + s) h3(L)): the large set is the lower-degree one,
// padded with zeros to h3(L). So one Vaiajakal call on 2 nbra x 2 nket
// "pairs" gives all four component blocks on one cube, and the gradient
// regroups each fourteen-set record into 2 x the function pairs of seven
// sets (value, six derivatives) for VaiajakaxlD, once per list.
//
// Contraction (the scheme of VLLLL): per ket record the bra records are
// summed into two accumulators over the bra shells,
//   TL += V (LL|LL) + W (SS|LL),  TS += V (LL|SS) + W (SS|SS),
// V = cA1 cB1, W = 1/4 cA2 cB2, then out += G TL + H TS with G = cC1 cD1,
// H = 1/4 cC2 cD2; exactly zero products are skipped.
//
// Tests: tests/integrals/shell_pairs/four_component_quartets_test.cpp.
#include "integrals/shell_pairs/four_component_quartets.hpp"

#include <cassert>
#include <cstdint>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/shell_pairs/coulomb_quartet.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kSmallWeight4 = 4;  // 1/4 per side on the product of the two small coefficients

struct Counts {
  int nA, nB, nC, nD, nbra, nket;
};

Counts counts(const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
              const AtomicBasisBlock* basD, int la, int lb, int lc, int ld) {
  return {shell_count(basA, la), shell_count(basB, lb),       shell_count(basC, lc),
          shell_count(basD, ld), (2 * la + 1) * (2 * lb + 1), (2 * lc + 1) * (2 * ld + 1)};
}

// Second-set (small-component) coefficients of primitive p in the shells of l.
const double* small_row(const AtomicBasisBlock* b, int p, int l) { return b->c2 + int64_t{p} * b->ns + b->fsl[l]; }

}  // namespace

// A list of comps values and 6 comps derivative sets per function pair
// regrouped as comps n function pairs of seven sets, each h3(L): (comps j +
// c) holds set c (value) then sets comps + 6 c .. comps + 5 + 6 c. One arena
// block: the records, then their arrays.
PrimitivePair* regroup_components(const PrimitivePair* list, int count, int npairs, int comps) {
  if (count <= 0) return nullptr;
  const int sets = 7 * comps;
  int64_t doubles = 0;
  for (int r = 0; r < count; ++r) doubles += sets * int64_t{npairs} * h3(list[r].L);
  const int64_t record_doubles = (int64_t{count} * static_cast<int64_t>(sizeof(PrimitivePair)) + 7) / 8;
  double* block = arena_alloc<double>(record_doubles + doubles);
  PrimitivePair* out = reinterpret_cast<PrimitivePair*>(block);
  double* arrays = block + record_doubles;
  for (int r = 0; r < count; ++r) {
    out[r] = list[r];
    const int64_t H = h3(list[r].L);
    out[r].density = arrays;
    out[r].potential = arrays;
    for (int j = 0; j < npairs; ++j) {
      const double* src = list[r].density + sets * H * j;
      for (int c = 0; c < comps; ++c) {
        double* dst = arrays + (int64_t{comps} * j + c) * 7 * H;
        copy(dst, src + c * H, H);
        copy(dst + H, src + (comps + 6 * c) * H, 6 * H);
      }
    }
    arrays += sets * H * npairs;
  }
  return out;
}

PrimitivePair* regroup4x(const PrimitivePair* list, int count, int npairs) {
  return regroup_components(list, count, npairs, 2);
}

int V4aiajakal(double* LLLL, double* SSLL, double* LLSS, double* SSSS, const PrimitivePair* bra,
               const PrimitivePair* ket, Threshold threshold, int nbra, int nket) {
  const int64_t n2 = 2 * int64_t{nbra};
  double* X = arena_alloc<double>(4 * int64_t{nbra} * nket + 1);
  const int screened = Vaiajakal(X, nullptr, bra, ket, 2 * nbra, 2 * nket, threshold);
  if (screened == 0) {
    for (int k = 0; k < nket; ++k)
      for (int j = 0; j < nbra; ++j) {
        const int64_t o = j + int64_t{nbra} * k;
        LLLL[o] = X[2 * j + n2 * (2 * k)];
        SSLL[o] = X[2 * j + 1 + n2 * (2 * k)];
        LLSS[o] = X[2 * j + n2 * (2 * k + 1)];
        SSSS[o] = X[2 * j + 1 + n2 * (2 * k + 1)];
      }
  }
  arena_free(X);
  return screened;
}

void V4aiajakaxlD(QuartetGradient* grad, const double* DLL, const double* DSL, const double* DLS, const double* DSS,
                  const PrimitivePair* bra, Threshold threshold, const PrimitivePair* ket, int nbra, int nket) {
  assert(bra->L + ket->L - 1 <= kBoysMaxOrder);
  const int64_t n2 = 2 * int64_t{nbra};
  double* D = arena_alloc<double>(4 * int64_t{nbra} * nket + 1);
  for (int k = 0; k < nket; ++k)
    for (int j = 0; j < nbra; ++j) {
      const int64_t o = j + int64_t{nbra} * k;
      D[2 * j + n2 * (2 * k)] = DLL[o];
      D[2 * j + 1 + n2 * (2 * k)] = DSL[o];
      D[2 * j + n2 * (2 * k + 1)] = DLS[o];
      D[2 * j + 1 + n2 * (2 * k + 1)] = DSS[o];
    }
  PrimitivePair* b = regroup4x(bra, 1, nbra);
  PrimitivePair* k = regroup4x(ket, 1, nket);
  VaiajakaxlD(grad, D, nullptr, b, k, 2 * nbra, threshold, 2 * nket);
  arena_free(D);
}

void V4LLLL(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
            const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
            const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Counts n = counts(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t q = int64_t{n.nbra} * n.nket;
  const int64_t nab = int64_t{n.nA} * n.nB;
  clear(out, nab * n.nC * n.nD * q, 0.0);
  if (nbrarec <= 0 || nketrec <= 0 || nab == 0 || n.nC == 0 || n.nD == 0) return;
  double* TL = arena_alloc<double>(2 * nab * q + 4 * q);
  double* TS = TL + nab * q;
  double* X = TS + nab * q;  // (LL|LL), (SS|LL), (LL|SS), (SS|SS)
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(TL, 2 * nab * q, 0.0);
    bool filled = false;
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      if (V4aiajakal(X, X + q, X + 2 * q, X + 3 * q, &bp, &kp, threshold, n.nbra, n.nket) != 0) continue;
      const double *cA1 = coef_row(basA, bp.prim_a, la), *cB1 = coef_row(basB, bp.prim_b, lb);
      const double *cA2 = small_row(basA, bp.prim_a, la), *cB2 = small_row(basB, bp.prim_b, lb);
      for (int b = 0; b < n.nB; ++b)
        for (int a = 0; a < n.nA; ++a) {
          const double V = cA1[a] * cB1[b], W = cA2[a] * cB2[b] / kSmallWeight4;
          if (V == 0.0 && W == 0.0) continue;
          double* tl = TL + (b * n.nA + a) * q;
          double* ts = TS + (b * n.nA + a) * q;
          for (int64_t e = 0; e < q; ++e) {
            tl[e] += V * X[e] + W * X[q + e];
            ts[e] += V * X[2 * q + e] + W * X[3 * q + e];
          }
          filled = true;
        }
    }
    if (!filled) continue;
    const double *cC1 = coef_row(basC, kp.prim_a, lc), *cD1 = coef_row(basD, kp.prim_b, ld);
    const double *cC2 = small_row(basC, kp.prim_a, lc), *cD2 = small_row(basD, kp.prim_b, ld);
    for (int d = 0; d < n.nD; ++d)
      for (int c = 0; c < n.nC; ++c) {
        const double G = cC1[c] * cD1[d], H = cC2[c] * cD2[d] / kSmallWeight4;
        if (G == 0.0 && H == 0.0) continue;
        double* o = out + (int64_t{d} * n.nC + c) * nab * q;
        if (G != 0.0) add(o, TL, nab * q, G);
        if (H != 0.0) add(o, TS, nab * q, H);
      }
  }
  arena_free(TL);
}

void V4xLLLLD(const double* density, QuartetGradient* grad, const PrimitivePair* bra, const PrimitivePair* ket,
              const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
              const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
              int lc, int ld) {
  assert(four_gradient_order(la, lb, lc, ld) <= kBoysMaxOrder);
  const Counts n = counts(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t q = int64_t{n.nbra} * n.nket;
  const int64_t nab = int64_t{n.nA} * n.nB;
  if (nbrarec <= 0 || nketrec <= 0 || nab == 0 || n.nC == 0 || n.nD == 0) return;
  PrimitivePair* b7 = regroup4x(bra, nbrarec, n.nbra);
  PrimitivePair* k7 = regroup4x(ket, nketrec, n.nket);
  double* TL = arena_alloc<double>(2 * nab * q + 4 * q);
  double* TS = TL + nab * q;
  double* D = TS + nab * q;  // the primitive density over 2 nbra x 2 nket pairs
  const int64_t n2 = 2 * int64_t{n.nbra};
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(TL, 2 * nab * q, 0.0);
    const double *cC1 = coef_row(basC, kp.prim_a, lc), *cD1 = coef_row(basD, kp.prim_b, ld);
    const double *cC2 = small_row(basC, kp.prim_a, lc), *cD2 = small_row(basD, kp.prim_b, ld);
    for (int d = 0; d < n.nD; ++d)
      for (int c = 0; c < n.nC; ++c) {
        const double G = cC1[c] * cD1[d], H = cC2[c] * cD2[d] / kSmallWeight4;
        const double* s = density + (int64_t{d} * n.nC + c) * nab * q;
        if (G != 0.0) add(TL, s, nab * q, G);
        if (H != 0.0) add(TS, s, nab * q, H);
      }
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      clear(D, 4 * q, 0.0);
      const double *cA1 = coef_row(basA, bp.prim_a, la), *cB1 = coef_row(basB, bp.prim_b, lb);
      const double *cA2 = small_row(basA, bp.prim_a, la), *cB2 = small_row(basB, bp.prim_b, lb);
      for (int b = 0; b < n.nB; ++b)
        for (int a = 0; a < n.nA; ++a) {
          const double V = cA1[a] * cB1[b], W = cA2[a] * cB2[b] / kSmallWeight4;
          if (V == 0.0 && W == 0.0) continue;
          const double* tl = TL + (b * n.nA + a) * q;
          const double* ts = TS + (b * n.nA + a) * q;
          for (int kk = 0; kk < n.nket; ++kk)
            for (int j = 0; j < n.nbra; ++j) {
              const int64_t e = j + int64_t{n.nbra} * kk;
              D[2 * j + n2 * (2 * kk)] += V * tl[e];
              D[2 * j + 1 + n2 * (2 * kk)] += W * tl[e];
              D[2 * j + n2 * (2 * kk + 1)] += V * ts[e];
              D[2 * j + 1 + n2 * (2 * kk + 1)] += W * ts[e];
            }
        }
      VaiajakaxlD(grad, D, nullptr, b7 + i, k7 + k, 2 * n.nbra, threshold, 2 * n.nket);
    }
  }
  arena_free(b7);
}

}  // namespace qv
