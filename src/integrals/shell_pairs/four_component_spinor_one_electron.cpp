// Spin-dependent four-component one-electron blocks. One pass over the
// primitive pairs gives, per (la, lb), the scalar overlap and kinetic
// blocks (Saaij, Taaij from one set of one-dimensional tables); each is
// turned once into its four spinor sub-blocks (j-, j-), (j+, j-), (j-, j+),
// (j+, j+) and added into every contracted pair with the real product of
// the two groups' coefficients:
//   S^LL: c1 c1, c3 c1, c1 c3, c3 c3 (overlap)
//   S^SS: c2 c2, c4 c2, c2 c4, c4 c4 (1/2 kinetic)
//   T^LS: c1 c2, c3 c2, c1 c4, c3 c4;  T^SL: c2 c1, c4 c1, c2 c3, c4 c3;
//   T^SS as S^SS (kinetic).
// The operators carry no spin, so only the scalar part of the spinor
// transform enters.
//
// The derivative forms take the same path with the A-derivative tables
// (Saaxij, Taaxij) and three components.
//
// Tests: tests/integrals/one_electron/four_component_matrices_test.cpp
// (through S44bbNN and T44bbNN); the derivative forms in
// tests/integrals/shell_pairs/four_component_spinor_one_electron_test.cpp.
#include "integrals/shell_pairs/four_component_spinor_one_electron.hpp"

#include <cmath>
#include <cstdint>

#include "integrals/auxiliary/overlap_tables.hpp"
#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kScalarBlock = 361;  // (2l + 1)^2 for l = 9
constexpr int kSpinorArea = 800;   // 20 x 20 complex per sub-block
constexpr double kPi32Spinor = 5.568327996831708;

// Which coefficient sets (0-based: c1, c2, c3, c4) weigh an output on the
// first and second atom, for the j- and j+ groups.
struct SetPair {
  int first_minus, first_plus, second_minus, second_plus;
};

const double* coefficient_set(const AtomicBasisBlock* b, int k) {
  return k == 0 ? b->c1 : k == 1 ? b->c2 : k == 2 ? b->c3 : b->c4;
}

bool any_coefficient(const AtomicBasisBlock* b, int p, int s) {
  const int64_t at = int64_t{p} * b->ns + s;
  return b->c1[at] != 0.0 || b->c2[at] != 0.0 || b->c3[at] != 0.0 || b->c4[at] != 0.0;
}

// One output: its set pair and the scalar block it is formed from (0 the
// overlap, 1 the kinetic block), times `scale`.
struct Output {
  double* out;
  SetPair sets;
  int block;
  double scale;
};

// The pass over the primitive pairs for up to three outputs; nd 1 gives the
// three derivatives by A (component k at k (2nA)(2nB) complex numbers).
void spinor_pass(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
                 const Output* outs, int nout, bool overlap, double thr, int nd = 0) {
  const int nA = A->nf, nB = B->nf;
  const int ncomp = nd == 0 ? 1 : 3;
  const int64_t size = 2 * int64_t{2 * nA} * (2 * nB);  // doubles of one component
  for (int k = 0; k < nout; ++k) clear(outs[k].out, ncomp * size, 0.0);
  const double d[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double cut = thr > 0.0 ? -std::log(thr) : 50.0;
  const int64_t layers = nd + 1;
  double* work =
      arena_alloc<double>(2 * 8 * int64_t{kSpinorArea} + 2 * ncomp * int64_t{kScalarBlock} + 6 * layers * kPairBlock);
  double* sub = work;  // eight sub-block areas: overlap's four, kinetic's four
  double* sblk = sub + 2 * 8 * int64_t{kSpinorArea};
  double* tblk = sblk + ncomp * kScalarBlock;
  double* S[3];
  double* T[3];
  for (int k = 0; k < 3; ++k) {
    S[k] = tblk + ncomp * kScalarBlock + k * layers * kPairBlock;
    T[k] = S[k] + 3 * layers * kPairBlock;
  }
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
        S[k][0] = k == 2 ? kPi32Spinor * std::exp(-E) / (P * std::sqrt(P)) : 1.0;
        sxint(S[k], lp + 1, lq + 1, nd, a, b, d[k]);
        txint(T[k], S[k], 0, lp, lq, nd, a, b);
      }
      for (int lb = lq0; lb <= lq; ++lb) {
        if (lb > B->lmax || B->nsl[lb] == 0) continue;
        for (int la = lp0; la <= lp; ++la) {
          if (la > A->lmax || A->nsl[la] == 0) continue;
          bool any = false;
          for (int sB = B->fsl[lb]; sB < B->fsl[lb + 1] && !any; ++sB)
            for (int sA = A->fsl[la]; sA < A->fsl[la + 1] && !any; ++sA)
              any = any_coefficient(A, p, sA) && any_coefficient(B, q, sB);
          if (!any) continue;
          const int nam = 2 * la, nap = 2 * la + 2, nbm = 2 * lb, nbp = 2 * lb + 2;
          const int64_t nsub = int64_t{2 * la + 1} * (2 * lb + 1);
          // Sub-blocks of block t at sub + 2 (4t + u) kSpinorArea.
          auto area = [&](int t, int u) { return sub + 2 * int64_t{4 * t + u} * kSpinorArea; };
          if (overlap) {
            if (nd == 0)
              Saaij(sblk, S[0], S[1], S[2], nullptr, la, lb);
            else
              Saaxij(sblk, S[0], S[1], S[2], nullptr, la, lb);
          }
          if (nd == 0)
            Taaij(tblk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
          else
            Taaxij(tblk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
          for (int c = 0; c < ncomp; ++c) {
            if (overlap) Snn_spinor(area(0, 0), area(0, 1), area(0, 2), area(0, 3), sblk + c * nsub, la, lb, 1);
            Snn_spinor(area(1, 0), area(1, 1), area(1, 2), area(1, 3), tblk + c * nsub, la, lb, 1);
            for (int sB = B->fsl[lb]; sB < B->fsl[lb + 1]; ++sB) {
              if (!any_coefficient(B, q, sB)) continue;
              const int fB = 2 * B->fshell[sB];
              for (int sA = A->fsl[la]; sA < A->fsl[la + 1]; ++sA) {
                if (!any_coefficient(A, p, sA)) continue;
                const int fA = 2 * A->fshell[sA];
                const int64_t pa = int64_t{p} * A->ns + sA, qb = int64_t{q} * B->ns + sB;
                for (int k = 0; k < nout; ++k) {
                  const Output& o = outs[k];
                  const double am = coefficient_set(A, o.sets.first_minus)[pa];
                  const double ap = coefficient_set(A, o.sets.first_plus)[pa];
                  const double bm = coefficient_set(B, o.sets.second_minus)[qb];
                  const double bp = coefficient_set(B, o.sets.second_plus)[qb];
                  // Sub-block (iA, iB) column-major: as csubmatn's rows over
                  // B's spinors and columns over A's (leading dimension 2nA).
                  const double w[4] = {am * bm, ap * bm, am * bp, ap * bp};
                  const int c0[4] = {fA, fA + nam, fA, fA + nam}, r0[4] = {fB, fB, fB + nbm, fB + nbm};
                  const int nc[4] = {nam, nap, nam, nap}, nr[4] = {nbm, nbm, nbp, nbp};
                  for (int u = 0; u < 4; ++u)
                    if (w[u] != 0.0 && nc[u] > 0 && nr[u] > 0)
                      csubmatn(o.out + c * size, area(o.block, u), 2 * nA, c0[u], r0[u], nc[u], o.scale * w[u], nr[u]);
                }
              }
            }
          }
        }
      }
    }
  }
  arena_free(work);
}

}  // namespace

void S44bbij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* SLL,
             double* SSS, double thr) {
  const Output outs[2] = {{SLL, {0, 2, 0, 2}, 0, 1.0}, {SSS, {1, 3, 1, 3}, 1, 0.5}};
  spinor_pass(RA, RB, A, B, outs, 2, true, thr);
}

void T44bbij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* TLS,
             double* TSL, double thr, double* TSS) {
  const Output outs[3] = {{TLS, {0, 2, 1, 3}, 1, 1.0}, {TSL, {1, 3, 0, 2}, 1, 1.0}, {TSS, {1, 3, 1, 3}, 1, 1.0}};
  spinor_pass(RA, RB, A, B, outs, 3, false, thr);
}

void S44bbxij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* SLL,
              double* SSS, double thr) {
  const Output outs[2] = {{SLL, {0, 2, 0, 2}, 0, 1.0}, {SSS, {1, 3, 1, 3}, 1, 0.5}};
  spinor_pass(RA, RB, A, B, outs, 2, true, thr, 1);
}

void T44bbxij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* TLS,
              double* TSL, double thr, double* TSS) {
  const Output outs[3] = {{TLS, {0, 2, 1, 3}, 1, 1.0}, {TSL, {1, 3, 0, 2}, 1, 1.0}, {TSS, {1, 3, 1, 3}, 1, 1.0}};
  spinor_pass(RA, RB, A, B, outs, 3, false, thr, 1);
}

}  // namespace qv
