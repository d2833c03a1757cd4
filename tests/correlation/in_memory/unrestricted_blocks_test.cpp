// The unrestricted CI blocks: the counts and offsets of the layout; every
// block into a lower level is the exact transpose of its partner into the
// higher one, NNAovov of NNBovov, and the same-level blocks are symmetric,
// for integrals of random orbitals with the eightfold symmetry. (The whole
// Hamiltonian is checked by the energies of tests/decks/correlation: UCI(K)
// equals CI(K) over spin orbitals and psi4's CI.)
#include "correlation/in_memory/unrestricted_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "correlation/in_memory/mo_transformation.hpp"
#include "correlation/in_memory/random_integrals.hpp"
#include "correlation/in_memory/unrestricted_layout.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::Vec;

// Holds at least one element even for n = 0, so that data() points to real storage for an empty
// sub-block.
Vec random_vec(int64_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(static_cast<size_t>(n > 0 ? n : 1));
  for (double& x : v) x = u(rng);
  return v;
}

// The length is passed separately because a vector for an empty sub-block still holds one element,
// which must not enter the sum.
double dot(const Vec& x, const Vec& y, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += x[k] * y[k];
  return s;
}

class UnrestrictedBlocks : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
};

TEST_F(UnrestrictedBlocks, CountsAndOffsets) {
  // In the order NoA, NoB, NvA, NvB. Singles are 2 x 2 = 4 for alpha and 1 x 3 = 3 for beta; level
  // 2 has 1 alpha pair, 4 x 3 = 12 mixed and no beta pair, in total 13.
  const UciDims d{2, 1, 2, 3};
  const int64_t naa[4] = {1, 4, 1, 0}, nbb[4] = {1, 3, 0, 0}, nt[4] = {1, 7, 13, 3};
  int64_t nk = 0;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(uci_sub_size(d, k, 0), naa[k]);
    EXPECT_EQ(uci_sub_size(d, 0, k), nbb[k]);
    EXPECT_EQ(uci_level_size(d, k), nt[k]);
    nk += nt[k];
  }
  // The levels together exhaust the space: C(4,2) = 6 alpha strings times C(4,1) = 4 beta strings.
  EXPECT_EQ(nk, 24);
  // Within level 2 the sub-block (2, 0) comes first, so (1, 1) starts right after it.
  EXPECT_EQ(uci_sub_offset(d, 1, 1), uci_sub_size(d, 2, 0));
}

// Random unrestricted integrals from random orbitals.
struct Ints {
  // Fock matrices and same-spin integrals are packed triangles; AB is a full square over the two
  // pair indices, since alpha and beta pairs cannot be exchanged.
  Vec fA, fB, AA, BB, AB;
};

// The arrays come from the real transformation with no core, so their packing is the one the
// blocks will read. NoA and NoB still matter because the Fock matrices sum over the occupied
// orbitals; the energy is dropped.
Ints random_ints(int n, int NoA, int NoB) {
  const auto g = test::random_integrals(n, 3u);
  const Vec H = test::random_packed(n, 4u);
  const Vec CA = test::random_orthogonal(n, 5u), CB = test::random_orthogonal(n, 6u);
  const int64_t t = n * (n + 1) / 2;
  Ints v{Vec(t), Vec(t), Vec(t * (t + 1) / 2), Vec(t * (t + 1) / 2), Vec(t * t)};
  double E = 0.0;
  uRNNNNmem(&E, v.fA.data(), v.fB.data(), v.AA.data(), v.BB.data(), v.AB.data(), CA.data(), CB.data(), H.data(),
            g.list.data(), 0, n, NoA, NoB, n);
  return v;
}

TEST_F(UnrestrictedBlocks, TransposesAndSymmetry) {
  const int NoA = 3, NoB = 2, n = 6, NvA = n - NoA, NvB = n - NoB;
  const UciDims d{NoA, NoB, NvA, NvB};
  const Ints v = random_ints(n, NoA, NoB);
  using Cross = std::function<void(double*, const double*, int, int)>;
  // A block and its partner. Here down maps the higher sub-block (ka, kb) to the lower one and up
  // maps back, yet both take the excitation counts of the higher one. AAoovv with (2, 1), for
  // example, connects it to (0, 1).
  struct Pair {
    Cross down, up;
    int dA, dB;  // the lower sub-block is (ka - dA, kb - dB)
    const char* name;
  };
  // The lambdas below copy these pointers and not the arrays, so v must outlive the use of pairs.
  const double *fA = v.fA.data(), *fB = v.fB.data(), *AA = v.AA.data(), *BB = v.BB.data(), *AB = v.AB.data();
  const Pair pairs[] = {
      {[=](double* y, const double* x, int a, int b) { uCI1NAov(y, fA, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN1Aov(y, fA, x, NoA, NoB, NvA, NvB, a, b); }, 1, 0, "Aov"},
      {[=](double* y, const double* x, int a, int b) { uCI1NBov(y, fB, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN1Bov(y, fB, x, NoA, NoB, NvA, NvB, a, b); }, 0, 1, "Bov"},
      {[=](double* y, const double* x, int a, int b) { uCI1NAooov(y, AA, AB, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN1Aooov(y, AA, AB, x, NoA, NoB, NvA, NvB, a, b); }, 1, 0,
       "Aooov"},
      {[=](double* y, const double* x, int a, int b) { uCI1NBooov(y, BB, AB, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN1Booov(y, BB, AB, x, NoA, NoB, NvA, NvB, a, b); }, 0, 1,
       "Booov"},
      {[=](double* y, const double* x, int a, int b) { uCI1NAovvv(y, AA, AB, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN1Aovvv(y, AA, AB, x, NoA, NoB, NvA, NvB, a, b); }, 1, 0,
       "Aovvv"},
      {[=](double* y, const double* x, int a, int b) { uCI1NBovvv(y, BB, AB, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN1Bovvv(y, BB, AB, x, NoA, NoB, NvA, NvB, a, b); }, 0, 1,
       "Bovvv"},
      {[=](double* y, const double* x, int a, int b) { uCI2NAAoovv(y, AA, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN2AAoovv(y, AA, x, NoA, NoB, NvA, NvB, a, b); }, 2, 0,
       "AAoovv"},
      {[=](double* y, const double* x, int a, int b) { uCI2NABoovv(y, AB, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN2ABoovv(y, AB, x, NoA, NoB, NvA, NvB, a, b); }, 1, 1,
       "ABoovv"},
      {[=](double* y, const double* x, int a, int b) { uCI2NBBoovv(y, BB, x, NoA, NoB, NvA, NvB, a, b); },
       [=](double* y, const double* x, int a, int b) { uCIN2BBoovv(y, BB, x, NoA, NoB, NvA, NvB, a, b); }, 0, 2,
       "BBoovv"},
  };
  // The bounds equal NoA and NoB, so each possible count of excited alpha and beta electrons
  // occurs.
  for (int ka = 0; ka <= 3; ++ka)
    for (int kb = 0; kb <= 2; ++kb)
      for (const Pair& p : pairs) {
        // A block that would remove more excitations than the sub-block has leads to no lower
        // sub-block.
        if (ka < p.dA || kb < p.dB) continue;
        SCOPED_TRACE(p.name);
        // Failure messages show both counts as one number: 21 means ka = 2, kb = 1.
        SCOPED_TRACE(ka * 10 + kb);
        const int64_t hi = uci_sub_size(d, ka, kb), lo = uci_sub_size(d, ka - p.dA, kb - p.dB);
        const Vec x = random_vec(hi, 7u), y = random_vec(lo, 8u);
        // The results start at zero so that the scalar products below contain this one block
        // alone.
        Vec bx(static_cast<size_t>(lo > 0 ? lo : 1), 0.0), by(static_cast<size_t>(hi > 0 ? hi : 1), 0.0);
        p.down(bx.data(), x.data(), ka, kb);
        p.up(by.data(), y.data(), ka, kb);
        // For a block B and its transpose, y.(B x) = (B^T y).x holds for any vectors. Random x and
        // y test all elements at once without building the matrix, although a failure does not
        // tell which element differs.
        const double a = dot(y, bx, lo), b = dot(by, x, hi);
        // The tolerance is relative for large products, and the added 1.0 keeps it usable when the
        // product is near zero.
        EXPECT_NEAR(a, b, 1e-11 * (1.0 + std::fabs(a)));
      }
  // Same-level symmetry and the pair of sub-block moves.
  for (int ka = 0; ka <= 3; ++ka)
    for (int kb = 0; kb <= 2; ++kb) {
      const int64_t m = uci_sub_size(d, ka, kb);
      if (m == 0) continue;
      const Vec x = random_vec(m, 9u), y = random_vec(m, 10u);
      Vec bx(static_cast<size_t>(m), 0.0), by(static_cast<size_t>(m), 0.0);
      // The five same-level blocks add into one result, so the check is on the symmetry of their
      // sum: s = 0 applies it to x and s = 1 to y.
      for (int s = 0; s < 2; ++s) {
        Vec& t = s == 0 ? bx : by;
        const Vec& z = s == 0 ? x : y;
        uCINNoo(t.data(), fA, fB, z.data(), NoA, NoB, NvA, NvB, ka, kb);
        uCINNvv(t.data(), fA, fB, z.data(), NoA, NoB, NvA, NvB, ka, kb);
        uCINNoooo(t.data(), AA, BB, AB, z.data(), NoA, NoB, NvA, NvB, ka, kb);
        uCINNvvvv(t.data(), AA, BB, AB, z.data(), NoA, NoB, NvA, NvB, ka, kb);
        uCINNovov(t.data(), AA, BB, AB, z.data(), NoA, NoB, NvA, NvB, ka, kb);
      }
      EXPECT_NEAR(dot(y, bx, m), dot(by, x, m), 1e-11 * (1.0 + std::fabs(dot(y, bx, m))));
      // Moving one excitation from beta to alpha keeps the level: (1, 1) with 9 x 8 = 72 elements
      // pairs with (2, 0) with 9.
      const int64_t m2 = uci_sub_size(d, ka + 1, kb - 1);
      // For ka = 3 there is no fourth alpha electron to excite, so the target is empty and the
      // move is skipped.
      if (kb >= 1 && m2 > 0) {
        const Vec w = random_vec(m2, 11u);
        Vec up(static_cast<size_t>(m2), 0.0), down(static_cast<size_t>(m), 0.0);
        // Unlike the pairs above, each of these two takes the counts of its source: (ka, kb) for
        // x, and (ka + 1, kb - 1) for w on the way back.
        uCINNAovov(up.data(), AB, x.data(), NoA, NoB, NvA, NvB, ka, kb);
        uCINNBovov(down.data(), AB, w.data(), NoA, NoB, NvA, NvB, ka + 1, kb - 1);
        EXPECT_NEAR(dot(w, up, m2), dot(down, x, m), 1e-11 * (1.0 + std::fabs(dot(w, up, m2))));
      }
    }
}

}  // namespace
}  // namespace qv
