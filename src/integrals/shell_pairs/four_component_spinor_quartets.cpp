// Two-spinor four-component shell quartets in three layers:
//   V5: the 5 x 5 real Coulomb blocks between the component densities of a
//       bra and a ket primitive pair. A five-set record is, to the Hermite
//       scheme, a record of five times the function pairs with one set
//       each (pair 5 j + c), so one Vaiajakal call gives all 25 blocks on
//       one cube; the gradient regroups each 35-set record into 5 n pairs
//       of seven sets (value, six derivatives) for VaiajakaxlD. All values
//       have degree at most L - 1 there, so the Boys order stays L_bra +
//       L_ket - 1.
//   V44: the real table to the four complex spinor blocks (Vnnnn_spinor;
//       slot [k'][b'] holds ket small component k', bra b', a large side
//       using its scalar slot only), and back for the density
//       (Dnnnn_spinor, its adjoint under the real dot product).
//   V44LLLL / V44xLLLLD: the contraction scheme of VLLLL with add44ij and
//       add44kl weighting each spinor by the coefficient set of its j; the
//       small-set values are halved on reading (1/4 per side on a product
//       of two small coefficients).
//
// Tests: tests/integrals/shell_pairs/four_component_spinor_quartets_test.cpp.
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"

#include <cassert>
#include <cmath>
#include <cstdint>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/coulomb_quartet.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kComps = 5;
constexpr double kHalfSmall = 0.5;  // per small coefficient: 1/4 on a product of two
// choose_path: the largest contracted tables the pattern form may take
// (doubles, 32 MB).
constexpr int64_t kPatternTableWords = int64_t{1} << 22;

// The four coefficient values of primitive p in shell fsl[l] + k, in the
// order large j-, small j-, large j+, small j+ (small ones halved); false
// when all vanish.
bool spinor_coefficients(const AtomicBasisBlock* b, int p, int l, int k, double c[4]) {
  const int64_t at = int64_t{p} * b->ns + b->fsl[l] + k;
  c[0] = b->c1[at];
  c[1] = kHalfSmall * b->c2[at];
  c[2] = b->c3[at];
  c[3] = kHalfSmall * b->c4[at];
  return c[0] != 0.0 || c[1] != 0.0 || c[2] != 0.0 || c[3] != 0.0;
}

// True when the shells of degree l of b have the same sets for both j
// (always for l = 0, which has one j).
bool j_free(const AtomicBasisBlock* b, int l) {
  if (l == 0) return true;
  for (int p = 0; p < b->np; ++p)
    for (int k = 0; k < b->nsl[l]; ++k) {
      const int64_t at = int64_t{p} * b->ns + b->fsl[l] + k;
      if (b->c1[at] != b->c3[at] || b->c2[at] != b->c4[at]) return false;
    }
  return true;
}

struct Counts {
  int nA, nB, nC, nD, nbra, nket;
  int64_t g2;  // doubles of one spinor block (2g complex numbers)
};

Counts counts(const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
              const AtomicBasisBlock* basD, int la, int lb, int lc, int ld) {
  return {shell_count(basA, la),
          shell_count(basB, lb),
          shell_count(basC, lc),
          shell_count(basD, ld),
          (2 * la + 1) * (2 * lb + 1),
          (2 * lc + 1) * (2 * ld + 1),
          2 * spinor_quartet_size(la, lb, lc, ld)};
}

bool quartet_screened(const PrimitivePair* bra, const PrimitivePair* ket, Threshold threshold) {
  const double alpha = bra->p * ket->p / (bra->p + ket->p);
  return threshold.value >= std::fabs(std::sqrt(alpha) * kInvTwoPi52 * bra->prefactor * ket->prefactor);
}

// The slots of Vnnnn_spinor and Dnnnn_spinor for the four spinor blocks of
// the real table T (25 blocks of q doubles): form 0 (LL|LL), 1 (SS|LL),
// 2 (LL|SS), 3 (SS|SS).
void slots(double* T, int64_t q, int form, double* V[4][4]) {
  for (int k = 0; k < 4; ++k)
    for (int b = 0; b < 4; ++b) V[k][b] = nullptr;
  const bool bra_small = form == 1 || form == 3, ket_small = form >= 2;
  for (int k = 0; k < (ket_small ? 4 : 1); ++k)
    for (int b = 0; b < (bra_small ? 4 : 1); ++b) {
      const int beta = bra_small ? 1 + b : 0, kappa = ket_small ? 1 + k : 0;
      V[k][b] = T + (beta + kComps * kappa) * q;
    }
}

}  // namespace

int V5aiajakal(double* const out[25], const PrimitivePair* bra, const PrimitivePair* ket, int nbra, int nket,
               Threshold threshold) {
  const int64_t n5 = int64_t{kComps} * nbra;
  double* X = arena_alloc<double>(25 * int64_t{nbra} * nket + 1);
  const int screened = Vaiajakal(X, nullptr, bra, ket, kComps * nbra, kComps * nket, threshold);
  if (screened == 0)
    for (int kappa = 0; kappa < kComps; ++kappa)
      for (int beta = 0; beta < kComps; ++beta) {
        double* o = out[beta + kComps * kappa];
        for (int k = 0; k < nket; ++k)
          for (int j = 0; j < nbra; ++j) o[j + int64_t{nbra} * k] = X[kComps * j + beta + n5 * (kComps * k + kappa)];
      }
  arena_free(X);
  return screened;
}

int V5aiajakaxlD(QuartetGradient* grad, const double* const density[25], const PrimitivePair* bra,
                 const PrimitivePair* ket, int nbra, int nket, Threshold threshold) {
  assert(bra->L + ket->L - 1 <= kBoysMaxOrder);
  if (quartet_screened(bra, ket, threshold)) return 1;
  const int64_t n5 = int64_t{kComps} * nbra;
  double* D = arena_alloc<double>(25 * int64_t{nbra} * nket + 1);
  for (int kappa = 0; kappa < kComps; ++kappa)
    for (int beta = 0; beta < kComps; ++beta) {
      const double* d = density[beta + kComps * kappa];
      for (int k = 0; k < nket; ++k)
        for (int j = 0; j < nbra; ++j) D[kComps * j + beta + n5 * (kComps * k + kappa)] = d[j + int64_t{nbra} * k];
    }
  PrimitivePair* b = regroup_components(bra, 1, nbra, kComps);
  PrimitivePair* k = regroup_components(ket, 1, nket, kComps);
  VaiajakaxlD(grad, D, nullptr, b, k, kComps * nbra, threshold, kComps * nket);
  arena_free(D);
  return 0;
}

int V44aiajakal(double* LLLL, double* SSLL, double* LLSS, double* SSSS, const PrimitivePair* bra,
                const PrimitivePair* ket, Threshold threshold, int la, int lb, int lc, int ld) {
  const int nbra = (2 * la + 1) * (2 * lb + 1), nket = (2 * lc + 1) * (2 * ld + 1);
  const int64_t q = int64_t{nbra} * nket;
  double* T = arena_alloc<double>(25 * q);
  double* blocks[25];
  for (int i = 0; i < 25; ++i) blocks[i] = T + i * q;
  const int screened = V5aiajakal(blocks, bra, ket, nbra, nket, threshold);
  if (screened == 0) {
    double* const Y[4] = {LLLL, SSLL, LLSS, SSSS};
    for (int form = 0; form < 4; ++form) {
      double* V[4][4];
      slots(T, q, form, V);
      const double* const C[4][4] = {{V[0][0], V[0][1], V[0][2], V[0][3]},
                                     {V[1][0], V[1][1], V[1][2], V[1][3]},
                                     {V[2][0], V[2][1], V[2][2], V[2][3]},
                                     {V[3][0], V[3][1], V[3][2], V[3][3]}};
      Vnnnn_spinor(Y[form], C, la, lb, lc, ld);
    }
  }
  arena_free(T);
  return screened;
}

void V44aiajakaxlD(QuartetGradient* grad, const double* DLL, const double* DSL, const double* DLS, const double* DSS,
                   const PrimitivePair* bra, Threshold threshold, const PrimitivePair* ket, int la, int lb, int lc,
                   int ld) {
  const int nbra = (2 * la + 1) * (2 * lb + 1), nket = (2 * lc + 1) * (2 * ld + 1);
  const int64_t q = int64_t{nbra} * nket;
  double* T = arena_alloc<double>(25 * q);
  const double* const Y[4] = {DLL, DSL, DLS, DSS};
  for (int form = 0; form < 4; ++form) {
    double* V[4][4];
    slots(T, q, form, V);
    Dnnnn_spinor(Y[form], V, la, lb, lc, ld);
  }
  const double* blocks[25];
  for (int i = 0; i < 25; ++i) blocks[i] = T + i * q;
  V5aiajakaxlD(grad, blocks, bra, ket, nbra, nket, threshold);
  arena_free(T);
}

void add44ij(double* target, const double* source, int la, int lb, int lc, int ld, double fA1, double fA2, double fB1,
             double fB2) {
  const int nsA = 4 * la + 2, nsB = 4 * lb + 2;
  const int64_t kets = int64_t{4 * lc + 2} * (4 * ld + 2);
  const int rowlen = 2 * nsA, split = 4 * la;  // complex entries of a row; the j- part
  for (int64_t kk = 0; kk < kets; ++kk)
    for (int kb = 0; kb < nsB; ++kb) {
      const double rf = kb < 2 * lb ? fB1 : fB2;
      const int64_t at = 2 * ((kk * nsB + kb) * rowlen);
      const double w1 = rf * fA1, w2 = rf * fA2;
      for (int e = 0; e < rowlen; ++e) {
        const double w = e < split ? w1 : w2;
        if (w == 0.0) continue;
        target[at + 2 * e] += w * source[at + 2 * e];
        target[at + 2 * e + 1] += w * source[at + 2 * e + 1];
      }
    }
}

void add44kl(double* target, const double* source, int la, int lb, int lc, int ld, double fC1, double fC2, double fD1,
             double fD2) {
  const int nsC = 4 * lc + 2, nsD = 4 * ld + 2;
  const int64_t part = 2 * int64_t{4 * la + 2} * (4 * lb + 2);  // complex numbers of one bra part
  for (int kd = 0; kd < nsD; ++kd)
    for (int kc = 0; kc < nsC; ++kc) {
      const double w = (kc < 2 * lc ? fC1 : fC2) * (kd < 2 * ld ? fD1 : fD2);
      if (w == 0.0) continue;
      const int64_t at = 2 * (int64_t{kc} + int64_t{nsC} * kd) * part;
      add(target + at, source + at, 2 * part, w);
    }
}

namespace {

V44Path v44_path = V44Path::kByClass;

// Per primitive quartet: the four spinor blocks, weighted into the
// contracted ones (four transforms per primitive quartet).
void V44LLLL_primitives(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
                        const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
                        const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Counts n = counts(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t g2 = n.g2, nab = int64_t{n.nA} * n.nB;
  clear(out, nab * n.nC * n.nD * g2, 0.0);
  if (nbrarec <= 0 || nketrec <= 0 || nab == 0 || n.nC == 0 || n.nD == 0) return;
  double* TL = arena_alloc<double>(2 * nab * g2 + 4 * g2);
  double* TS = TL + nab * g2;
  double* X = TS + nab * g2;  // (LL|LL), (SS|LL), (LL|SS), (SS|SS)
  double cA[4], cB[4], cC[4], cD[4];
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(TL, 2 * nab * g2, 0.0);
    bool filled = false;
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      if (V44aiajakal(X, X + g2, X + 2 * g2, X + 3 * g2, &bp, &kp, threshold, la, lb, lc, ld) != 0) continue;
      for (int b = 0; b < n.nB; ++b) {
        if (!spinor_coefficients(basB, bp.prim_b, lb, b, cB)) continue;
        for (int a = 0; a < n.nA; ++a) {
          if (!spinor_coefficients(basA, bp.prim_a, la, a, cA)) continue;
          double* tl = TL + (b * n.nA + a) * g2;
          double* ts = TS + (b * n.nA + a) * g2;
          add44ij(tl, X, la, lb, lc, ld, cA[0], cA[2], cB[0], cB[2]);
          add44ij(tl, X + g2, la, lb, lc, ld, cA[1], cA[3], cB[1], cB[3]);
          add44ij(ts, X + 2 * g2, la, lb, lc, ld, cA[0], cA[2], cB[0], cB[2]);
          add44ij(ts, X + 3 * g2, la, lb, lc, ld, cA[1], cA[3], cB[1], cB[3]);
          filled = true;
        }
      }
    }
    if (!filled) continue;
    for (int d = 0; d < n.nD; ++d) {
      if (!spinor_coefficients(basD, kp.prim_b, ld, d, cD)) continue;
      for (int c = 0; c < n.nC; ++c) {
        if (!spinor_coefficients(basC, kp.prim_a, lc, c, cC)) continue;
        double* o = out + (int64_t{d} * n.nC + c) * nab * g2;
        for (int64_t ab = 0; ab < nab; ++ab) {
          add44kl(o + ab * g2, TL + ab * g2, la, lb, lc, ld, cC[0], cC[2], cD[0], cD[2]);
          add44kl(o + ab * g2, TS + ab * g2, la, lb, lc, ld, cC[1], cC[3], cD[1], cD[3]);
        }
      }
    }
  }
  arena_free(TL);
}

// Per j pattern: the spinor transform is linear and a spinor's sets depend
// only on its j group, so the weights go on the real tables, contracted per
// pattern, and each contracted quartet is transformed once per pattern.
void V44LLLL_patterns(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
                      const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
                      const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Counts n = counts(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t g2 = n.g2, nab = int64_t{n.nA} * n.nB, ncd = int64_t{n.nC} * n.nD;
  clear(out, nab * ncd * g2, 0.0);
  if (nbrarec <= 0 || nketrec <= 0 || nab == 0 || ncd == 0) return;
  const int64_t q = int64_t{n.nbra} * n.nket, table = 25 * q;
  // j groups per centre: l = 0 has only j = 1/2 (group 1), and a centre
  // whose sets do not depend on j needs only that one (it then stands for
  // both, in the weights and in the entries taken from the transform).
  const bool one[4] = {j_free(basA, la), j_free(basB, lb), j_free(basC, lc), j_free(basD, ld)};
  const int g0[4] = {one[0] ? 1 : 0, one[1] ? 1 : 0, one[2] ? 1 : 0, one[3] ? 1 : 0};
  // R: per bra shell pair and bra pattern (ja, jb) the weighted real table of
  // the current ket record; Q: per contracted quartet and pattern (ja, jb,
  // jc, jd) the contracted real table. The spinor transform is linear and
  // the set of a spinor depends only on its j group, so the weights go on
  // the real tables and each contracted quartet is transformed once per
  // pattern.
  double* R = arena_alloc<double>(nab * 4 * table + ncd * nab * 16 * table + table + 16 * q + 2 * g2);
  double* Q = R + nab * 4 * table;
  double* T = Q + ncd * nab * 16 * table;
  double* C = T + table;
  double* Y = C + 16 * q;
  clear(Q, ncd * nab * 16 * table, 0.0);
  double* blocks[25];
  for (int b = 0; b < 25; ++b) blocks[b] = T + b * q;
  double cA[4], cB[4], cC[4], cD[4];
  // Large and small weight of group j: sets 1, 2 (j-) or 3, 4 (j+), the
  // small ones halved already.
  auto large = [](const double* c, int j) { return j == 0 ? c[0] : c[2]; };
  auto small = [](const double* c, int j) { return j == 0 ? c[1] : c[3]; };
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(R, nab * 4 * table, 0.0);
    bool filled = false;
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      if (V5aiajakal(blocks, &bp, &kp, n.nbra, n.nket, threshold) != 0) continue;
      for (int b = 0; b < n.nB; ++b) {
        if (!spinor_coefficients(basB, bp.prim_b, lb, b, cB)) continue;
        for (int a = 0; a < n.nA; ++a) {
          if (!spinor_coefficients(basA, bp.prim_a, la, a, cA)) continue;
          for (int jb = g0[1]; jb < 2; ++jb)
            for (int ja = g0[0]; ja < 2; ++ja) {
              const double wl = large(cA, ja) * large(cB, jb), ws = small(cA, ja) * small(cB, jb);
              double* r = R + ((b * n.nA + a) * 4 + 2 * jb + ja) * table;
              for (int kappa = 0; kappa < 5; ++kappa) {
                if (wl != 0.0) add(r + kappa * 5 * q, T + kappa * 5 * q, q, wl);
                if (ws != 0.0) add(r + (kappa * 5 + 1) * q, T + (kappa * 5 + 1) * q, 4 * q, ws);
              }
            }
          filled = true;
        }
      }
    }
    if (!filled) continue;
    for (int d = 0; d < n.nD; ++d) {
      if (!spinor_coefficients(basD, kp.prim_b, ld, d, cD)) continue;
      for (int c = 0; c < n.nC; ++c) {
        if (!spinor_coefficients(basC, kp.prim_a, lc, c, cC)) continue;
        for (int jd = g0[3]; jd < 2; ++jd)
          for (int jc = g0[2]; jc < 2; ++jc) {
            const double wl = large(cC, jc) * large(cD, jd), ws = small(cC, jc) * small(cD, jd);
            for (int64_t ab = 0; ab < nab; ++ab)
              for (int p = 0; p < 4; ++p) {
                const double* r = R + (ab * 4 + p) * table;
                double* o = Q + (((d * n.nC + c) * nab + ab) * 16 + 4 * (2 * jd + jc) + p) * table;
                if (wl != 0.0) add(o, r, 5 * q, wl);
                if (ws != 0.0) add(o + 5 * q, r + 5 * q, 20 * q, ws);
              }
          }
      }
    }
  }
  // Per contracted quartet and pattern: the 16 slots (a large side adds
  // its scalar small component into slot 0), one spinor transform, and the
  // entries of the pattern's spinors into the output.
  const int nsA = 4 * la + 2, nsB = 4 * lb + 2, nsC = 4 * lc + 2;
  for (int64_t cd = 0; cd < ncd; ++cd)
    for (int64_t ab = 0; ab < nab; ++ab)
      for (int pat = 0; pat < 16; ++pat) {
        const int ja = pat & 1, jb = (pat >> 1) & 1, jc = (pat >> 2) & 1, jd = (pat >> 3) & 1;
        if (ja < g0[0] || jb < g0[1] || jc < g0[2] || jd < g0[3]) continue;
        const double* x = Q + ((cd * nab + ab) * 16 + 4 * (2 * jd + jc) + 2 * jb + ja) * table;
        const double* V[4][4];
        for (int kk = 0; kk < 4; ++kk)
          for (int bb = 0; bb < 4; ++bb) {
            double* slot = C + (bb + 4 * kk) * q;
            copy(slot, x + ((1 + bb) + 5 * (1 + kk)) * q, q);
            if (bb == 0) add(slot, x + 5 * (1 + kk) * q, q, 1.0);
            if (kk == 0) add(slot, x + (1 + bb) * q, q, 1.0);
            if (bb == 0 && kk == 0) add(slot, x, q, 1.0);
            V[kk][bb] = slot;
          }
        Vnnnn_spinor(Y, V, la, lb, lc, ld);
        double* o = out + (cd * nab + ab) * g2;
        for (int64_t e = 0; e < g2 / 2; ++e) {
          const int64_t ea = e % (2 * nsA), kb = (e / (2 * nsA)) % nsB, kk = e / (2 * int64_t{nsA} * nsB);
          const int64_t kc = kk % nsC, kd = kk / nsC;
          if ((!one[0] && (ea < 4 * la ? 0 : 1) != ja) || (!one[1] && (kb < 2 * lb ? 0 : 1) != jb) ||
              (!one[2] && (kc < 2 * lc ? 0 : 1) != jc) || (!one[3] && (kd < 2 * ld ? 0 : 1) != jd))
            continue;
          o[2 * e] = Y[2 * e];
          o[2 * e + 1] = Y[2 * e + 1];
        }
      }
  arena_free(R);
}

// The pattern form transforms each contracted quartet once per j pattern
// (one pattern when no centre's sets depend on j) instead of four times per
// primitive quartet, at the cost of contracted real tables for 16 patterns:
// taken when it does fewer transforms and those tables stay small.
V44Path choose_path(const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const AtomicBasisBlock* basC,
                    const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  const Counts n = counts(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t contracted = int64_t{n.nA} * n.nB * n.nC * n.nD;
  const int64_t patterns = int64_t{j_free(basA, la) ? 1 : 2} * (j_free(basB, lb) ? 1 : 2) * (j_free(basC, lc) ? 1 : 2) *
                           (j_free(basD, ld) ? 1 : 2);
  const int64_t tables = contracted * 16 * 25 * int64_t{n.nbra} * n.nket;
  const bool saves = contracted * patterns < 4 * int64_t{nbrarec} * nketrec;
  return saves && tables <= kPatternTableWords ? V44Path::kPatterns : V44Path::kPrimitives;
}

// Per primitive quartet: the contracted density weighted down to four
// primitive spinor densities, each transformed back (four transforms per
// primitive quartet).
void V44xLLLLD_primitives(const double* density, QuartetGradient* grad, const PrimitivePair* bra, const PrimitivePair* ket,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
               const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
               int lc, int ld) {
  const Counts n = counts(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t g2 = n.g2, nab = int64_t{n.nA} * n.nB;
  if (nbrarec <= 0 || nketrec <= 0 || nab == 0 || n.nC == 0 || n.nD == 0) return;
  double* TL = arena_alloc<double>(2 * nab * g2 + 4 * g2);
  double* TS = TL + nab * g2;
  double* D = TS + nab * g2;  // the four primitive spinor densities
  double cA[4], cB[4], cC[4], cD[4];
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(TL, 2 * nab * g2, 0.0);
    for (int d = 0; d < n.nD; ++d) {
      if (!spinor_coefficients(basD, kp.prim_b, ld, d, cD)) continue;
      for (int c = 0; c < n.nC; ++c) {
        if (!spinor_coefficients(basC, kp.prim_a, lc, c, cC)) continue;
        const double* s = density + (int64_t{d} * n.nC + c) * nab * g2;
        for (int64_t ab = 0; ab < nab; ++ab) {
          add44kl(TL + ab * g2, s + ab * g2, la, lb, lc, ld, cC[0], cC[2], cD[0], cD[2]);
          add44kl(TS + ab * g2, s + ab * g2, la, lb, lc, ld, cC[1], cC[3], cD[1], cD[3]);
        }
      }
    }
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      clear(D, 4 * g2, 0.0);
      for (int b = 0; b < n.nB; ++b) {
        if (!spinor_coefficients(basB, bp.prim_b, lb, b, cB)) continue;
        for (int a = 0; a < n.nA; ++a) {
          if (!spinor_coefficients(basA, bp.prim_a, la, a, cA)) continue;
          const double* tl = TL + (b * n.nA + a) * g2;
          const double* ts = TS + (b * n.nA + a) * g2;
          add44ij(D, tl, la, lb, lc, ld, cA[0], cA[2], cB[0], cB[2]);
          add44ij(D + g2, tl, la, lb, lc, ld, cA[1], cA[3], cB[1], cB[3]);
          add44ij(D + 2 * g2, ts, la, lb, lc, ld, cA[0], cA[2], cB[0], cB[2]);
          add44ij(D + 3 * g2, ts, la, lb, lc, ld, cA[1], cA[3], cB[1], cB[3]);
        }
      }
      V44aiajakaxlD(grad, D, D + g2, D + 2 * g2, D + 3 * g2, &bp, threshold, &kp, la, lb, lc, ld);
    }
  }
  arena_free(TL);
}

// Per j pattern, the adjoint of V44LLLL_patterns: each contracted quartet's
// density, masked to a pattern's spinors, is transformed back once per
// pattern to the 16 slots and unfolded onto the 25 real blocks; the real
// tables are then weighted down to each primitive quartet.
void V44xLLLLD_patterns(const double* density, QuartetGradient* grad, const PrimitivePair* bra,
                        const PrimitivePair* ket, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
                        Threshold threshold, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec,
                        int nketrec, int la, int lb, int lc, int ld) {
  const Counts n = counts(basA, basB, basC, basD, la, lb, lc, ld);
  const int64_t g2 = n.g2, nab = int64_t{n.nA} * n.nB, ncd = int64_t{n.nC} * n.nD;
  if (nbrarec <= 0 || nketrec <= 0 || nab == 0 || ncd == 0) return;
  const int64_t q = int64_t{n.nbra} * n.nket, table = 25 * q;
  const bool one[4] = {j_free(basA, la), j_free(basB, lb), j_free(basC, lc), j_free(basD, ld)};
  const int g0[4] = {one[0] ? 1 : 0, one[1] ? 1 : 0, one[2] ? 1 : 0, one[3] ? 1 : 0};
  double* Q = arena_alloc<double>(ncd * nab * 16 * table + nab * 4 * table + table + 16 * q + g2);
  double* R = Q + ncd * nab * 16 * table;
  double* T = R + nab * 4 * table;
  double* C = T + table;
  double* Y = C + 16 * q;
  clear(Q, ncd * nab * 16 * table, 0.0);
  const int nsA = 4 * la + 2, nsB = 4 * lb + 2, nsC = 4 * lc + 2;
  double* V[4][4];
  for (int kk = 0; kk < 4; ++kk)
    for (int bb = 0; bb < 4; ++bb) V[kk][bb] = C + (bb + 4 * kk) * q;
  for (int64_t cd = 0; cd < ncd; ++cd)
    for (int64_t ab = 0; ab < nab; ++ab)
      for (int pat = 0; pat < 16; ++pat) {
        const int ja = pat & 1, jb = (pat >> 1) & 1, jc = (pat >> 2) & 1, jd = (pat >> 3) & 1;
        if (ja < g0[0] || jb < g0[1] || jc < g0[2] || jd < g0[3]) continue;
        const double* s = density + (cd * nab + ab) * g2;
        for (int64_t e = 0; e < g2 / 2; ++e) {
          const int64_t ea = e % (2 * nsA), kb = (e / (2 * nsA)) % nsB, kk = e / (2 * int64_t{nsA} * nsB);
          const int64_t kc = kk % nsC, kd = kk / nsC;
          const bool in = (one[0] || (ea < 4 * la ? 0 : 1) == ja) && (one[1] || (kb < 2 * lb ? 0 : 1) == jb) &&
                          (one[2] || (kc < 2 * lc ? 0 : 1) == jc) && (one[3] || (kd < 2 * ld ? 0 : 1) == jd);
          Y[2 * e] = in ? s[2 * e] : 0.0;
          Y[2 * e + 1] = in ? s[2 * e + 1] : 0.0;
        }
        Dnnnn_spinor(Y, V, la, lb, lc, ld);
        double* x = Q + ((cd * nab + ab) * 16 + 4 * (2 * jd + jc) + 2 * jb + ja) * table;
        for (int kk = 0; kk < 4; ++kk)
          for (int bb = 0; bb < 4; ++bb) {
            const double* slot = V[kk][bb];
            add(x + ((1 + bb) + 5 * (1 + kk)) * q, slot, q, 1.0);
            if (bb == 0) add(x + 5 * (1 + kk) * q, slot, q, 1.0);
            if (kk == 0) add(x + (1 + bb) * q, slot, q, 1.0);
            if (bb == 0 && kk == 0) add(x, slot, q, 1.0);
          }
      }
  const double* blocks[25];
  for (int b = 0; b < 25; ++b) blocks[b] = T + b * q;
  double cA[4], cB[4], cC[4], cD[4];
  auto large = [](const double* c, int j) { return j == 0 ? c[0] : c[2]; };
  auto small = [](const double* c, int j) { return j == 0 ? c[1] : c[3]; };
  for (int k = 0; k < nketrec; ++k) {
    const PrimitivePair& kp = ket[k];
    clear(R, nab * 4 * table, 0.0);
    bool filled = false;
    for (int d = 0; d < n.nD; ++d) {
      if (!spinor_coefficients(basD, kp.prim_b, ld, d, cD)) continue;
      for (int c = 0; c < n.nC; ++c) {
        if (!spinor_coefficients(basC, kp.prim_a, lc, c, cC)) continue;
        for (int jd = g0[3]; jd < 2; ++jd)
          for (int jc = g0[2]; jc < 2; ++jc) {
            const double wl = large(cC, jc) * large(cD, jd), ws = small(cC, jc) * small(cD, jd);
            for (int64_t ab = 0; ab < nab; ++ab)
              for (int p = 0; p < 4; ++p) {
                double* r = R + (ab * 4 + p) * table;
                const double* x = Q + (((d * n.nC + c) * nab + ab) * 16 + 4 * (2 * jd + jc) + p) * table;
                if (wl != 0.0) add(r, x, 5 * q, wl);
                if (ws != 0.0) add(r + 5 * q, x + 5 * q, 20 * q, ws);
              }
          }
        filled = true;
      }
    }
    if (!filled) continue;
    for (int i = 0; i < nbrarec; ++i) {
      const PrimitivePair& bp = bra[i];
      clear(T, table, 0.0);
      bool any = false;
      for (int b = 0; b < n.nB; ++b) {
        if (!spinor_coefficients(basB, bp.prim_b, lb, b, cB)) continue;
        for (int a = 0; a < n.nA; ++a) {
          if (!spinor_coefficients(basA, bp.prim_a, la, a, cA)) continue;
          for (int jb = g0[1]; jb < 2; ++jb)
            for (int ja = g0[0]; ja < 2; ++ja) {
              const double wl = large(cA, ja) * large(cB, jb), ws = small(cA, ja) * small(cB, jb);
              const double* r = R + ((b * n.nA + a) * 4 + 2 * jb + ja) * table;
              for (int kappa = 0; kappa < 5; ++kappa) {
                if (wl != 0.0) add(T + kappa * 5 * q, r + kappa * 5 * q, q, wl);
                if (ws != 0.0) add(T + (kappa * 5 + 1) * q, r + (kappa * 5 + 1) * q, 4 * q, ws);
              }
            }
          any = true;
        }
      }
      if (any) V5aiajakaxlD(grad, blocks, &bp, &kp, n.nbra, n.nket, threshold);
    }
  }
  arena_free(Q);
}

}  // namespace

void set_V44LLLL_path(V44Path path) { v44_path = path; }

void V44LLLL(double* out, const PrimitivePair* bra, const PrimitivePair* ket, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, Threshold threshold,
             const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb, int lc, int ld) {
  V44Path path = v44_path;
  if (path == V44Path::kByClass) path = choose_path(basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld);
  if (path == V44Path::kPatterns)
    V44LLLL_patterns(out, bra, ket, basA, basB, basC, threshold, basD, nbrarec, nketrec, la, lb, lc, ld);
  else
    V44LLLL_primitives(out, bra, ket, basA, basB, basC, threshold, basD, nbrarec, nketrec, la, lb, lc, ld);
}

void V44xLLLLD(const double* density, QuartetGradient* grad, const PrimitivePair* bra, const PrimitivePair* ket,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold,
               const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec, int nketrec, int la, int lb,
               int lc, int ld) {
  assert(four_gradient_order(la, lb, lc, ld) <= kBoysMaxOrder);
  V44Path path = v44_path;
  if (path == V44Path::kByClass) path = choose_path(basA, basB, basC, basD, nbrarec, nketrec, la, lb, lc, ld);
  if (path == V44Path::kPatterns)
    V44xLLLLD_patterns(density, grad, bra, ket, basA, basB, threshold, basC, basD, nbrarec, nketrec, la, lb, lc, ld);
  else
    V44xLLLLD_primitives(density, grad, bra, ket, basA, basB, threshold, basC, basD, nbrarec, nketrec, la, lb, lc,
                         ld);
}

}  // namespace qv
