// One-centre J and K of owned atoms: the shares of 1, 2 and 3 processes add
// up to the single-process J of the one-centre tensors alone; a process
// owning no atom changes nothing; the products add (twice doubles them, the
// two-density form with D2 = D equals the one-density form); the set-0 K
// from the mixed density changes the diagonal block symmetrically; a
// missing diagonal block is skipped by qm_FK0a and stops qm_FK1a, qm_DK0a.
#include "models/qm/fock/owned_one_centre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "runtime/process.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using OwnedVec = std::vector<double>;

// Atom count of the fixed set, used to size the per-atom tables, owner lists and row starts below.
constexpr int kN = 4;

// Number of elements in a packed lower triangle of x rows. It is nested for tensors: n = 4 gives
// t64(4) = 10 index pairs and t64(10) = 55 elements.
int64_t t64(int64_t x) { return x * (x + 1) / 2; }
// Packed position of a symmetric element with the indices in either order: pk(1, 2) and pk(2, 1)
// both give t64(2) + 1 = 4.
int64_t pk(int r, int c) { return r >= c ? t64(r) + c : t64(c) + r; }

// Fixture holding per-atom blocks and tensors. A test has to call set_up() itself before using
// them, and while Iproc is still 0, because the tensors are filled with every atom owned by
// process 0.
struct QmOwnedOneCentre : test::RandomSet {
  // comb holds the set-0 offsets followed by the set-1 offsets in one running count; off0 and off1
  // are the two parts, each starting at 0.
  ivec comb, off0, off1;
  // Each is indexed by atom: R0 and R1 are the one-centre tensors, D the square n x n densities, M
  // the rectangular n x m mixed densities.
  std::vector<OwnedVec> R0, R1, D, M;
  char* b = nullptr;
  int n(int a) const { return off0[a + 1] - off0[a]; }
  int m(int a) const { return off1[a + 1] - off1[a]; }
  void set_up() {
    b = make("m 1 0 0 0", false);
    comb.assign(2 * kN + 1, 0);
    qm_num(comb.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, kN);
    off0.assign(comb.begin(), comb.begin() + kN + 1);
    off1.resize(kN + 1);
    // comb[kN] is both the end of set 0 and the start of set 1, so subtracting it rebases set 1:
    // with comb[4] = 20 and comb[5] = 43, off1[1] is 23.
    for (int a = 0; a <= kN; ++a) off1[a] = comb[kN + a] - comb[kN];
    R0.resize(kN);
    R1.resize(kN);
    D.resize(kN);
    M.resize(kN);
    std::vector<double*> p0, p1;
    for (int a = 0; a < kN; ++a) {
      // A triangle over pairs of packed index pairs, whereas R1 below is rectangular: m * n rows
      // by t64(n) packed pairs.
      R0[a].resize(t64(t64(n(a))));
      R1[a].resize(int64_t{m(a)} * n(a) * t64(n(a)));
      p0.push_back(R0[a].data());
      p1.push_back(R1[a].data());
      D[a].resize(n(a) * n(a));
      // r + c and r * c do not change when r and c are swapped, so each block is symmetric and its
      // lower triangle alone can stand for it in the packed reference. Adding a makes the atoms
      // differ.
      for (int r = 0; r < n(a); ++r)
        for (int c = 0; c < n(a); ++c) D[a][r * n(a) + c] = std::cos(0.4 * (r + c) + 0.3 * r * c + a);
      M[a].resize(n(a) * m(a));
      for (size_t q = 0; q < M[a].size(); ++q) M[a][q] = std::sin(1.0 + 0.8 * q + a);
    }
    const ivec all0(kN, 0);
    ivec near_cols, near_rs{0};  // every atom a neighbour, as the single-process store has it
    for (int i = 0; i < kN; ++i) {
      for (int k = 0; k < kN; ++k) near_cols.push_back(k);
      near_rs.push_back(static_cast<int32_t>(near_cols.size()));
    }
    qm_R0a(p0.data(), kR4, kZ4, b, all0.data(), near_cols.data(), near_rs.data(), kN);
    qm_R1a(p1.data(), kR4, kZ4, b, all0.data(), kN);
  }
  // Builds the block table the routines take, as const or writable pointers over the same storage.
  // The table goes stale if an inner vector is later resized.
  template <class V>
  static std::vector<V*> ptrs(std::vector<OwnedVec>& B) {
    std::vector<V*> p;
    for (auto& x : B) p.push_back(x.data());
    return p;
  }
  // Accumulators of matching block shapes; they must start at zero because the products add to
  // what is there.
  static std::vector<OwnedVec> zeros_like(const std::vector<OwnedVec>& B) {
    std::vector<OwnedVec> Z;
    for (const auto& x : B) Z.emplace_back(x.size(), 0.0);
    return Z;
  }
  void TearDown() override {
    // Iproc and Nproc are globals that the tests overwrite, so they are put back to a single
    // process for whichever test runs next.
    Iproc = 0;
    Nproc = 1;
    if (b) arena_free(b);
    test::RandomSet::TearDown();
  }
};

TEST_F(QmOwnedOneCentre, SharesAddUpToTheOneCentreJ) {
  set_up();
  // Single process: the stream with its pair blocks cleared.
  OwnedVec R(1 << 14, 0.0), Dp(t64(comb[2 * kN]), 0.0), Fref(Dp.size(), 0.0);
  qm_R0n_1p(R.data(), nullptr, kR4, kZ4, b, kN, 0);
  // Walks the stream in its storage order: for atom i the pair blocks with each j < i, then its
  // own one-centre tensor. Pair blocks are zeroed and the one-centre part is stepped over. For
  // n(0) = 1 and n(1) = 4 that is 1 kept, 10 cleared, 55 kept.
  int64_t at = 0;
  for (int i = 0; i < kN; ++i) {
    for (int j = 0; j < i; ++j)
      for (int64_t q = 0; q < t64(n(i)) * t64(n(j)); ++q) R[at++] = 0.0;
    at += t64(t64(n(i)));
    // Only the diagonal atom blocks of the packed density are set; elements between different
    // atoms stay zero.
    for (int r = 0; r < n(i); ++r)
      for (int c = 0; c <= r; ++c) Dp[pk(off0[i] + r, off0[i] + c)] = D[i][r * n(i) + c];
  }
  qm_FJ0_1p(Fref.data(), Dp.data(), R.data(), comb.data(), kN, 0);
  auto Rc0 = ptrs<const double>(R0);
  auto Dc = ptrs<const double>(D);
  for (int nproc = 1; nproc <= 3; ++nproc) {
    Nproc = nproc;
    // Gives {0,0,0,0}, {1,0,0,1} and {2,0,1,2} for 1, 2 and 3 processes: every process owns an
    // atom, and owners are not in ascending order, so nothing can rely on contiguous ranges.
    const ivec owner = {nproc - 1, 0, nproc > 2 ? 1 : 0, nproc - 1};
    std::vector<OwnedVec> F = zeros_like(D);
    auto Fp = ptrs<double>(F);
    // Plays the processes one after another into the same F, which takes the place of a sum over
    // processes. An atom handled twice or by nobody would show up against the reference.
    for (int p = 0; p < nproc; ++p) {
      Iproc = p;
      qm_FJ0a(Fp.data(), Dc.data(), Rc0.data(), off0.data(), owner.data(), kN);
    }
    for (int i = 0; i < kN; ++i)
      for (int r = 0; r < n(i); ++r)
        for (int c = 0; c < n(i); ++c)
          EXPECT_NEAR(F[i][r * n(i) + c], Fref[pk(off0[i] + r, off0[i] + c)], 1e-12) << nproc << " " << i;
  }
  // A process that owns nothing.
  Nproc = 2;
  // Process 1 runs while all atoms belong to process 0, so each output must keep its exact zeros;
  // hence the comparison without tolerance.
  Iproc = 1;
  const ivec on0(kN, 0);
  std::vector<OwnedVec> F = zeros_like(D), G = zeros_like(M), P = zeros_like(R0);
  auto Fp = ptrs<double>(F), Gp = ptrs<double>(G), Pp = ptrs<double>(P);
  auto Rc1 = ptrs<const double>(R1);
  // Diagonal-only pattern: cols = {0,1,2,3}, rs = {0,1,2,3,4}. Entry number equals atom number, so
  // the per-atom tables serve as pattern block tables too.
  ivec cols, rs{0};
  for (int i = 0; i < kN; ++i) {
    cols.push_back(i);
    rs.push_back(i + 1);
  }
  qm_FJ0a(Fp.data(), Dc.data(), Rc0.data(), off0.data(), on0.data(), kN);
  qm_FJ1a(Gp.data(), Dc.data(), Rc1.data(), off0.data(), off1.data(), on0.data(), kN, 1);
  qm_DJ0a(Dc.data(), nullptr, Pp.data(), off0.data(), on0.data(), kN);
  qm_FK0a(Fp.data(), Dc.data(), Rc0.data(), off0.data(), cols.data(), rs.data(), on0.data(), kN);
  qm_DK0a(Dc.data(), nullptr, Pp.data(), off0.data(), cols.data(), rs.data(), -2.0, on0.data(), kN);
  for (auto* set : {&F, &G, &P})
    for (const auto& x : *set)
      for (double v : x) EXPECT_EQ(v, 0.0);
}

TEST_F(QmOwnedOneCentre, ProductsAddAndKIsSymmetric) {
  set_up();
  const ivec owner(kN, 0);
  ivec cols, rs{0};
  for (int i = 0; i < kN; ++i) {
    cols.push_back(i);
    rs.push_back(i + 1);
  }
  auto Dc = ptrs<const double>(D);
  auto Mc = ptrs<const double>(M);
  auto Rc0 = ptrs<const double>(R0), Rc1 = ptrs<const double>(R1);
  std::vector<OwnedVec> P1 = zeros_like(R0), P2 = zeros_like(R0), K1 = zeros_like(R0), K2 = zeros_like(R0);
  auto p1 = ptrs<double>(P1), p2 = ptrs<double>(P2), k1 = ptrs<double>(K1), k2 = ptrs<double>(K2);
  qm_DJ0a(Dc.data(), nullptr, p1.data(), off0.data(), owner.data(), kN);
  // Passing D as second density as well must reproduce the one-density result, not double it.
  qm_DJ0a(Dc.data(), Dc.data(), p2.data(), off0.data(), owner.data(), kN);
  qm_DK0a(Dc.data(), nullptr, k1.data(), off0.data(), cols.data(), rs.data(), -4.0, owner.data(), kN);
  qm_DK0a(Dc.data(), Dc.data(), k2.data(), off0.data(), cols.data(), rs.data(), -4.0, owner.data(), kN);
  // Copies of the first results, taken before the same calls run again on P1 and K1 to show that
  // they accumulate.
  std::vector<OwnedVec> once = P1, konce = K1;
  qm_DJ0a(Dc.data(), nullptr, p1.data(), off0.data(), owner.data(), kN);
  qm_DK0a(Dc.data(), nullptr, k1.data(), off0.data(), cols.data(), rs.data(), -4.0, owner.data(), kN);
  double norm = 0;
  for (int a = 0; a < kN; ++a)
    for (size_t q = 0; q < P1[a].size(); ++q) {
      norm += std::fabs(once[a][q]);
      EXPECT_NEAR(P2[a][q], once[a][q], 1e-14);
      EXPECT_NEAR(K2[a][q], konce[a][q], 1e-14);
      EXPECT_NEAR(P1[a][q], 2 * once[a][q], 1e-14);
      EXPECT_NEAR(K1[a][q], 2 * konce[a][q], 1e-14);
    }
  // Guards against a vacuous pass: all-zero products would satisfy every comparison above.
  EXPECT_GT(norm, 0.1);
  std::vector<OwnedVec> F = zeros_like(D);
  auto Fp = ptrs<double>(F);
  // M is rectangular and has no symmetry of its own, so the symmetry checked below has to come
  // from how the routine forms the block.
  qm_FK1a(Fp.data(), Mc.data(), Rc1.data(), off0.data(), off1.data(), cols.data(), rs.data(), owner.data(), kN, -1);
  double fn = 0;
  for (int a = 0; a < kN; ++a)
    for (int r = 0; r < n(a); ++r)
      for (int c = 0; c < n(a); ++c) {
        fn += std::fabs(F[a][r * n(a) + c]);
        EXPECT_NEAR(F[a][r * n(a) + c], F[a][c * n(a) + r], 1e-14);
      }
  EXPECT_GT(fn, 1e-3);
}

TEST_F(QmOwnedOneCentre, MissingDiagonalBlock) {
  set_up();
  const ivec owner(kN, 0);
  // Row 2 holds (2, 1) only.
  const ivec cols = {0, 1, 1, 3}, rs = {0, 1, 2, 3, 4};
  std::vector<OwnedVec> F = zeros_like(D);
  F[2].assign(n(1) * n(1), 0.0);
  // Taken after the assign above, which may move the storage of F[2].
  auto Fp = ptrs<double>(F);
  auto Dc = ptrs<const double>(D), Mc = ptrs<const double>(M);
  auto Rc0 = ptrs<const double>(R0), Rc1 = ptrs<const double>(R1);
  qm_FK0a(Fp.data(), Dc.data(), Rc0.data(), off0.data(), cols.data(), rs.data(), owner.data(), kN);
  // Entry 2 is the block of row 2 and must remain untouched, showing that the atom was passed over
  // and its result not written to the neighbouring block.
  for (double v : F[2]) EXPECT_EQ(v, 0.0);
  // The same pattern is an error here: the run has to stop with a message naming row 2, the only
  // one lacking its diagonal block.
  QV_EXPECT_STOP(
      qm_FK1a(Fp.data(), Mc.data(), Rc1.data(), off0.data(), off1.data(), cols.data(), rs.data(), owner.data(), kN, -1),
      "qm_FK1a: no block i,i=2,2");
  std::vector<OwnedVec> P = zeros_like(R0);
  auto Pp = ptrs<double>(P);
  QV_EXPECT_STOP(qm_DK0a(Dc.data(), nullptr, Pp.data(), off0.data(), cols.data(), rs.data(), -2.0, owner.data(), kN),
                 "qm_DK0a: no block i,i=2,2");
}

}  // namespace
}  // namespace qv
