// Cm test driver. t = 0: hybrids inside the atoms (bond form over the pairs
// of each atom block), then cycles of coupling pairs with the off-diagonal
// form, the occupied form and new occupied-virtual pairs (at most 32 cycles,
// couplings of at least 1/32). t = 1: grouping, block diagonalisation,
// occupation and mixing (couplings of at least 1/16) until nothing merges.
// Tests: tests/decks/model_energies/orbital_bench_rows.py (print 2000-2002).
#include "models/qm/orbital_models/cm_test.hpp"

#include <cstdio>
#include <vector>

#include "models/qm/density_models/coefficient_routines.hpp"
#include "models/qm/orbital_models/orbital_blocks.hpp"
#include "models/qm/orbital_models/rotation_sequences.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kGradient = 0x1p-24;
constexpr int kOuter = 128, kInner = 32, kCycles = 32;
constexpr double kPairCoupling = 1.0 / 32, kMixCoupling = 1.0 / 16;

// Theta is cleared once, so every later optimisation starts from the angles already found. The
// optimiser and the pair search work from F and theta; C and membership are derived from them in
// each cycle for the prints.
void rotation_sequences(const double* F, const int32_t* offsets, int32_t* membership, double* C, double* theta,
                        int No, int natoms) {
  const int N = offsets[natoms];
  // The list grows in place: the K0 pairs inside the atoms stay in front and found pairs are
  // counted on behind them, so theta and the earlier pairs keep their meaning.
  std::vector<int32_t> pairs(int64_t{N} * N);
  const int K0 = qm_t_ij1(pairs.data(), offsets, natoms);
  clear(theta, int64_t{N} * N, 0.0);
  qm_t_Etij_opt1(F, theta, pairs.data(), offsets, K0, N, kGradient, -1, kOuter, kInner);
  int added = qm_t_Eijt(F, theta, pairs.data(), K0, N, 0, kPairCoupling);
  if (added == 0) return;
  // The value m selects the form: -1 in the call above, 0 in the first cycle, No in all later
  // ones.
  int K = K0 + added, m = 0;
  for (int r = 0; r < kCycles; ++r) {
    qm_t_Etij_opt1(F, theta, pairs.data(), offsets, K, N, kGradient, m, kOuter, kInner);
    qm_t_Ctij(C, theta, membership, offsets, pairs.data(), K, natoms);
    std::printf("K:\n");
    primat(membership, natoms, N, 0);
    std::printf("C:\n");
    prmat(C, N, N, 0);
    std::fflush(stdout);
    // The first cycle only optimises the pairs found before the loop. From r = 1 on, each cycle
    // ends with a search, and what it adds is optimised in cycle r + 1; finding nothing ends the
    // run.
    if (r > 0) {
      added = qm_t_Eijt(F, theta, pairs.data(), K, N, No, kPairCoupling);
      if (added == 0) return;
      K += added;  // the new angles start at 0
    }
    m = No;
  }
}

// Each pass finds the blocks, diagonalises within them, fills them and mixes the strongly coupled
// ones; a mix that returns 0 ends the loop. C, membership and counts carry the state from pass to
// pass.
void block_mixing(const double* F, int32_t* membership, double* C, double* e, int32_t* offs, int32_t* counts, int No,
                  int natoms, int N) {
  int32_t nb = 0;
  // An upper bound on the passes only; the usual way out is the break.
  for (int64_t pass = 0; pass < packed_size(N); ++pass) {
    if (master) nb = qm_t_Ck_o(C, membership, offs, natoms, N);
    mpi_message(&nb, 1, kMsgInt32, 0, 'b');
    // The block offsets too: the collective products take their size from them.
    mpi_message(offs, nb + 1, kMsgInt32, 0, 'b');
    qm_t_Ck_e(F, C, e, offs, nb);
    if (master) {
      double out[3];
      qm_t_Ck_oe(out, counts, e, offs, nb, No);
      const int k = isum(membership, N * natoms);
      // The second number is the filled share of the membership table: a sum of 20 with N = 10 and
      // natoms = 4 prints 0.5.
      std::printf(" n = %3d k = %9d, %7.5lf E = %16.8lf eo = %12.8lf ev = %12.8lf\n", nb, k,
                  static_cast<double>(k) / (static_cast<double>(N) * natoms), out[0], out[1], out[2]);
      std::fflush(stdout);
    }
    // Called by all processes, and each breaks on its own return value, so that value has to agree
    // everywhere or the next collective call would not match.
    if (qm_t_Ck_mix(kMixCoupling, F, C, membership, counts, offs, natoms, nb) == 0) break;
  }
  if (master) qm_t_Ck_ov(C, membership, counts, offs, natoms, N, nb);
  std::vector<double> W(master ? int64_t{N} * N : 0), P(master ? packed_size(N) : 0);
  // Two products give C^T F C, the matrix F in the final orbitals: first W = F C, then P = C^T W
  // in packed form. Both are collective, with W and P allocated on the master alone.
  multiply(F, C, W.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, W.data(), P.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (master) {
    std::printf("F:\n");
    prmat(P.data(), N, 0, 0);
    std::fflush(stdout);
  }
}

}  // namespace

// The orbitals, energies and groupings live in local arrays and are dropped on return, so the
// prints are the only result.
void qm_t_Cm_test(const double* F, const double* xyz, const int32_t* offsets, const double* penalty,
                  const double* distance, int No, int natoms, int t) {
  (void)xyz, (void)penalty, (void)distance;
  // Only the t = 1 branch holds matching collective calls, so the other processes must stay for it
  // and may leave for every other t.
  if (t != 1 && !master) return;
  const int N = offsets[natoms];
  if (master) {
    std::printf("\n\n t = %d\n", t);
    std::printf("N=%d No=%d\n", N, No);
  }
  // The block offsets are a copy, because the block routines rewrite them while the caller's
  // offsets are const and are still needed per atom.
  std::vector<int32_t> membership(int64_t{N} * natoms, 0), counts(N, 0), members(natoms), groups(natoms + 1),
      order(N), blocks(offsets, offsets + natoms + 1);
  i1clear(members.data(), 0, natoms);
  i1clear(groups.data(), 0, natoms + 1);
  i1clear(order.data(), 0, N);
  std::vector<double> W(int64_t{N} * N, 0.0), C(int64_t{N} * N, 0.0), e(N, 0.0);
  // The orbitals start as the basis functions themselves.
  idenm(C.data(), N, 1, 1.0);
  qm_t_K1(membership.data(), offsets, natoms);
  // W is lent to the rotation branch as its table of angles, which that branch clears before use;
  // block_mixing has a work matrix of its own.
  if (t == 0) {
    rotation_sequences(F, offsets, membership.data(), C.data(), W.data(), No, natoms);
  } else if (t == 1) {
    block_mixing(F, membership.data(), C.data(), e.data(), blocks.data(), counts.data(), No, natoms, N);
  } else {
    qm_t_Cm_e(F, W.data(), C.data(), e.data(), offsets, members.data(), groups.data(), order.data(), blocks.data(),
              natoms, natoms, natoms, No, 1);
  }
}

}  // namespace qv
