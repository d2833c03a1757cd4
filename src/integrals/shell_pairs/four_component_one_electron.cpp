// Scalar four-component one-electron blocks of one atom pair: one pass over
// the primitive pairs gives the overlap-type block and the kinetic-type
// block of every (la, lb), from one set of one-dimensional tables, and each
// is added into the two outputs of its coefficient sets:
//   S^LL  += c1A c1B S,   T^SL += c2A c1B T,
//   T^LS  += c1A c2B T,   T^SS += c2A c2B T.
// A contracted shell takes part when either of its coefficients on the
// primitive is non-zero (a small-only shell still reaches the T outputs).
// The primitive-pair kernels are those of the non-relativistic blocks
// (overlap_kinetic.hpp), so S^LL equals Sbbij and T^SS equals Tbbij formed
// with the second sets.
//
// Tests: tests/integrals/shell_pairs/four_component_one_electron_test.cpp.
#include "integrals/shell_pairs/four_component_one_electron.hpp"

#include <cmath>
#include <cstdint>

#include "integrals/auxiliary/overlap_tables.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kBlock = 361;  // (2l + 1)^2 for l = 9
constexpr int kStack = 3 * kPairBlock;
constexpr double kPi32 = 5.568327996831708;

// Tables of one member: overlap tables to powers lhigh(p) + sa, lhigh(q) + 1
// and derivative order nd; kinetic (and with moments the moment-kinetic)
// tables of the same order from them.
struct Form {
  int sa, nd;
  bool moments;
  int ncomp;
};

// Adds w times the ncomp primitive blocks blk (na x nb each) at o (leading
// dimension nA, component stride nAB).
void place(double* o, const double* blk, double w, int na, int nb, int nA, int64_t nAB, int ncomp) {
  for (int c = 0; c < ncomp; ++c) {
    const double* bc = blk + c * na * nb;
    double* oc = o + c * nAB;
    for (int kb = 0; kb < nb; ++kb)
      for (int ma = 0; ma < na; ++ma) oc[ma + int64_t{nA} * kb] += w * bc[ma + na * kb];
  }
}

// overlap(blk, S, la, lb) and kinetic(blk, S, T, M, la, lb) write the ncomp
// primitive blocks.
template <class Overlap, class Kinetic>
void run4(double* const out[4], const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA,
          const double* RB, double thr, const Form& f, Overlap overlap, Kinetic kinetic) {
  const int nA = A->nf, nB = B->nf;
  const int64_t nAB = int64_t{nA} * nB;
  for (int k = 0; k < 4; ++k) clear(out[k], f.ncomp * nAB, 0.0);
  const double d[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double cut = thr > 0.0 ? -std::log(thr) : 50.0;
  double* work = arena_alloc<double>(2 * int64_t{f.ncomp} * kBlock + 9 * kStack);
  double* sblk = work;
  double* tblk = sblk + f.ncomp * kBlock;
  double* tables = tblk + f.ncomp * kBlock;
  double* S[3] = {tables, tables + kStack, tables + 2 * kStack};
  double* T[3] = {tables + 3 * kStack, tables + 4 * kStack, tables + 5 * kStack};
  double* M[3] = {tables + 6 * kStack, tables + 7 * kStack, tables + 8 * kStack};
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
        sxint(S[k], lp + f.sa, lq + 1, f.nd, a, b, d[k]);
        txint(T[k], S[k], 0, lp, lq, f.nd, a, b);
        if (f.moments) txint(M[k], S[k], 1, lp, lq, f.nd, a, b);
      }
      for (int lb = lq0; lb <= lq; ++lb) {
        if (lb > B->lmax || B->nsl[lb] == 0) continue;
        for (int la = lp0; la <= lp; ++la) {
          if (la > A->lmax || A->nsl[la] == 0) continue;
          bool any = false;
          for (int sB = B->fsl[lb]; sB < B->fsl[lb + 1] && !any; ++sB)
            for (int sA = A->fsl[la]; sA < A->fsl[la + 1] && !any; ++sA) {
              const bool b_used = B->c1[q * B->ns + sB] != 0.0 || B->c2[q * B->ns + sB] != 0.0;
              const bool a_used = A->c1[p * A->ns + sA] != 0.0 || A->c2[p * A->ns + sA] != 0.0;
              any = a_used && b_used;
            }
          if (!any) continue;
          overlap(sblk, S, la, lb);
          kinetic(tblk, S, T, M, la, lb);
          const int na = 2 * la + 1, nb = 2 * lb + 1;
          for (int sB = B->fsl[lb]; sB < B->fsl[lb + 1]; ++sB) {
            const double c1B = B->c1[q * B->ns + sB], c2B = B->c2[q * B->ns + sB];
            if (c1B == 0.0 && c2B == 0.0) continue;
            for (int sA = A->fsl[la]; sA < A->fsl[la + 1]; ++sA) {
              const double c1A = A->c1[p * A->ns + sA], c2A = A->c2[p * A->ns + sA];
              if (c1A == 0.0 && c2A == 0.0) continue;
              const int64_t at = A->fshell[sA] + int64_t{nA} * B->fshell[sB];
              place(out[0] + at, sblk, c1A * c1B, na, nb, nA, nAB, f.ncomp);
              place(out[1] + at, tblk, c2A * c1B, na, nb, nA, nAB, f.ncomp);
              place(out[2] + at, tblk, c1A * c2B, na, nb, nA, nAB, f.ncomp);
              place(out[3] + at, tblk, c2A * c2B, na, nb, nA, nAB, f.ncomp);
            }
          }
        }
      }
    }
  }
  arena_free(work);
}

}  // namespace

void S4bbij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
            double thr, const double* RA, const double* RB) {
  double* const out[4] = {SLL, TSL, TLS, TSS};
  run4(
      out, A, B, RA, RB, thr, Form{1, 0, false, 1},
      [](double* blk, double* const* S, int la, int lb) { Saaij(blk, S[0], S[1], S[2], nullptr, la, lb); },
      [](double* blk, double* const* S, double* const* T, double* const*, int la, int lb) {
        Taaij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
      });
}

void S4bbxij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
             double thr, const double* RA, const double* RB) {
  double* const out[4] = {SLL, TSL, TLS, TSS};
  run4(
      out, A, B, RA, RB, thr, Form{1, 1, false, 3},
      [](double* blk, double* const* S, int la, int lb) { Saaxij(blk, S[0], S[1], S[2], nullptr, la, lb); },
      [](double* blk, double* const* S, double* const* T, double* const*, int la, int lb) {
        Taaxij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
      });
}

void S4bbxyij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* SLL,
              double* TSL, double thr, double* TLS, double* TSS) {
  double* const out[4] = {SLL, TSL, TLS, TSS};
  run4(
      out, A, B, RA, RB, thr, Form{1, 2, false, 6},
      [](double* blk, double* const* S, int la, int lb) { Saaxyij(blk, S[0], S[1], S[2], nullptr, la, lb); },
      [](double* blk, double* const* S, double* const* T, double* const*, int la, int lb) {
        Taaxyij(blk, S[0], S[1], S[2], T[0], T[1], T[2], nullptr, la, lb);
      });
}

void S4bbrij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
             double thr, const double* RA, const double* RB) {
  double* const out[4] = {SLL, TSL, TLS, TSS};
  run4(
      out, A, B, RA, RB, thr, Form{2, 0, true, 4},
      [](double* blk, double* const* S, int la, int lb) { Saarij(blk, S[0], S[1], S[2], nullptr, la, lb); },
      [](double* blk, double* const* S, double* const* T, double* const* M, int la, int lb) {
        Taarij(blk, S[0], S[1], S[2], T[0], T[1], T[2], M[0], M[1], M[2], nullptr, la, lb);
      });
}

void S4bbxrij(double* SLL, double* TSL, double* TLS, double* TSS, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
              double thr, const double* RA, const double* RB) {
  double* const out[4] = {SLL, TSL, TLS, TSS};
  run4(
      out, A, B, RA, RB, thr, Form{2, 1, true, 16},
      [](double* blk, double* const* S, int la, int lb) { Saaxrij(blk, S[0], S[1], S[2], nullptr, la, lb); },
      [](double* blk, double* const* S, double* const* T, double* const* M, int la, int lb) {
        Taaxrij(blk, S[0], S[1], S[2], T[0], T[1], T[2], M[0], M[1], M[2], nullptr, la, lb);
      });
}

}  // namespace qv
