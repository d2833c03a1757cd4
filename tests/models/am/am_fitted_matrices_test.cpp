// Fitted model matrices of a small molecule (Li and two H over random fits
// whose keys hold the records their shells need). References: central
// differences of the pair energy and of the full contractions sum S W,
// sum F D and sum V Gamma in every coordinate; one atom; the exchange of two
// atoms moves the blocks without changing them.
#include "models/am/scf/am_fitted_matrices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "models/am/am_random_fits.hpp"
#include "models/am/integrals/am_data.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::test {
namespace {

class AmFittedMatrices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    memm(nullptr, uint64_t{64} << 20, 0);
    record = build();
  }
  // A record of two elements: H (s occupied, s and p virtual) and Li (s and
  // p occupied, s and p virtual), up to the last triple block it uses.
  static std::vector<unsigned char> build() {
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int nel = 2, Zs[2] = {1, 3}, Lo[2] = {0, 1}, Lv[2] = {1, 1};
    const double E0[2] = {-0.5, -7.2};
    std::vector<unsigned char> b(amd::triple(amd::triple_index(2, 1, nel) + 1), 0);
    amd::set_i(b.data(), amd::kNel, nel);
    for (int z = 0; z <= amd::kMaxZ; ++z) amd::set_i(b.data(), amd::kSlot + 4 * z, -1);
    for (int s = 0; s < nel; ++s) {
      amd::set_i(b.data(), amd::kSlot + 4 * Zs[s], s);
      unsigned char* e = b.data() + amd::element(s);
      amd::set_i(e, amd::kZ, Zs[s]);
      amd::set_i(e, amd::kNeTot, Zs[s]);
      amd::set_i(e, amd::kL, Lo[s]);
      amd::set_i(e, amd::kLv, Lv[s]);
      amd::set_d(e, amd::kE0, E0[s]);
      std::vector<unsigned char> one = one_centre(Lo[s], Lv[s], g);
      const int counts[3] = {Lo[s] + 1, std::min(Lo[s], Lv[s]) + 1, Lv[s] + 1};
      for (int k = 0; k < 3; ++k) {
        amd::set_i(one.data(), amd::kOneCentreCounts + 4 * k, counts[k]);
        for (int l = 0; l < counts[k]; ++l) amd::set_d(one.data(), amd::kOneCentreKey[k].offset + 8 * l, 0.3 * u(g));
      }
      std::copy(one.begin(), one.end(), b.begin() + amd::one_centre(s));
    }
    for (int t = 0; t < nel; ++t)
      for (int s = 0; s <= t; ++s) {
        const Degrees d{Lo[s], Lo[t], Lv[s], Lv[t]};  // slot s has the lower atomic number
        const int p = amd::pair_index(s, t);
        std::vector<unsigned char> pair = pair_block(d, g);
        AmPairFit eij{};
        eij.n = 2;
        eij.a = 1.1;
        eij.q = Zs[s] * Zs[t];
        eij.c[0] = 0.4 * u(g);
        eij.c[1] = 0.2 * u(g);
        am_store_pair_fit(pair.data() + amd::kEij, eij);
        std::copy(pair.begin(), pair.end(), b.begin() + amd::pair(p));
        for (int c = 0; c < nel; ++c) {
          const std::vector<unsigned char> triple = triple_block(d, g);
          std::copy(triple.begin(), triple.end(), b.begin() + amd::triple(amd::triple_index(p, c, nel)));
        }
      }
    return b;
  }
  static std::vector<unsigned char> record;
};
std::vector<unsigned char> AmFittedMatrices::record;

std::vector<double> random_values(std::mt19937& g, int64_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(g);
  return v;
}

// Basis size of a molecule of these elements.
int basis(const std::vector<int32_t>& Z) {
  int n = 0;
  for (int z : Z) n += (z == 1 ? 1 : 4) + 4;
  return n;
}

// Full symmetric sum of a packed matrix with a packed weight.
double full_sum(const std::vector<double>& M, const std::vector<double>& W, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) s += (i == j ? 1.0 : 2.0) * M[packed_index(i, j)] * W[packed_index(i, j)];
  return s;
}

// Full four-index sum of pair-packed arrays.
double full_sum4(const std::vector<double>& V, const std::vector<double>& G, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int IJ = static_cast<int>(packed_index(i, j));
      for (int k = 0; k < n; ++k)
        for (int l = 0; l <= k; ++l) {
          const int KL = static_cast<int>(packed_index(k, l));
          if (KL > IJ) continue;
          const double w = (i != j ? 2.0 : 1.0) * (k != l ? 2.0 : 1.0) * (IJ != KL ? 2.0 : 1.0);
          s += w * V[packed_index(IJ, KL)] * G[packed_index(IJ, KL)];
        }
    }
  return s;
}

// The gradient of f(R) by central differences.
std::vector<double> differences(const std::function<double(const std::vector<double>&)>& f, std::vector<double> R) {
  const double h = 1e-5;
  std::vector<double> g(R.size());
  for (size_t c = 0; c < R.size(); ++c) {
    R[c] += h;
    const double p = f(R);
    R[c] -= 2 * h;
    const double m = f(R);
    R[c] += h;
    g[c] = (p - m) / (2 * h);
  }
  return g;
}

const std::vector<int32_t> kZ = {3, 1, 1};
const std::vector<double> kR = {0.0, 0.0, 0.0, 0.2, -0.3, 1.6, 1.5, 0.4, -0.5};

TEST_F(AmFittedMatrices, GradientsAreDifferenceQuotients) {
  const unsigned char* amd = record.data();
  const int N = 3, n = basis(kZ);
  std::mt19937 g(9);
  const std::vector<double> W = random_values(g, packed_size(n)), D = random_values(g, packed_size(n));
  const std::vector<double> Gamma = random_values(g, packed_size(packed_size(n)));
  // Pair energy.
  std::vector<double> G(3 * N);
  am_pExqq_1p(G.data(), kR.data(), kZ.data(), amd, N);
  auto want = differences(
      [&](const std::vector<double>& R) {
        double E;
        am_pEqq_1p(&E, R.data(), kZ.data(), amd, N);
        return E;
      },
      kR);
  for (int c = 0; c < 3 * N; ++c) EXPECT_NEAR(G[c], want[c], 1e-8) << "E " << c;
  // S, F and V contractions.
  struct Case {
    const char* name;
    std::function<double(const std::vector<double>&)> f;
    std::function<void(double*)> gradient;
  };
  const Case cases[] = {
      {"S",
       [&](const std::vector<double>& R) {
         std::vector<double> S(packed_size(n));
         am_pSnn_1p(S.data(), R.data(), kZ.data(), amd, N);
         return full_sum(S, W, n);
       },
       [&](double* G2) { am_pSxDnn_1p(W.data(), G2, kR.data(), kZ.data(), amd, N); }},
      {"F",
       [&](const std::vector<double>& R) {
         std::vector<double> F(packed_size(n));
         am_pFnn_1p(F.data(), R.data(), kZ.data(), amd, N);
         return full_sum(F, D, n);
       },
       [&](double* G2) { am_pFxDnn_1p(D.data(), G2, kR.data(), kZ.data(), amd, N); }},
      {"V",
       [&](const std::vector<double>& R) {
         std::vector<double> V(packed_size(packed_size(n)));
         am_pVSnnnn_1p(V.data(), R.data(), kZ.data(), amd, N);
         return full_sum4(V, Gamma, n);
       },
       [&](double* G2) { am_pVSxDnnnn_1p(Gamma.data(), G2, kR.data(), kZ.data(), amd, N); }},
  };
  for (const Case& c : cases) {
    std::vector<double> G2(3 * N, 0.0);
    c.gradient(G2.data());
    want = differences(c.f, kR);
    double scale = 1.0;
    for (double x : want) scale = std::max(scale, std::abs(x));
    for (int i = 0; i < 3 * N; ++i) EXPECT_NEAR(G2[i], want[i], 1e-7 * scale) << c.name << " coordinate " << i;
    EXPECT_GT(*std::max_element(want.begin(), want.end()) - *std::min_element(want.begin(), want.end()), 1e-4)
        << c.name << " depends on the geometry";
  }
}

TEST_F(AmFittedMatrices, OneAtom) {
  const unsigned char* amd = record.data();
  const std::vector<int32_t> Z = {3};
  const double R[3] = {0.1, 0.2, 0.3};
  const int n = basis(Z);
  double E;
  am_pEqq_1p(&E, R, Z.data(), amd, 1);
  EXPECT_EQ(E, -7.2);
  std::vector<double> S(packed_size(n), 9.0), G(3, 5.0);
  am_pSnn_1p(S.data(), R, Z.data(), amd, 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(S[packed_index(i, j)], i == j ? 1.0 : 0.0);
  am_pExqq_1p(G.data(), R, Z.data(), amd, 1);
  EXPECT_EQ(G, std::vector<double>(3, 0.0));
  am_pSxDnn_1p(S.data(), G.data(), R, Z.data(), amd, 1);
  am_pFxDnn_1p(S.data(), G.data(), R, Z.data(), amd, 1);
  EXPECT_EQ(G, std::vector<double>(3, 0.0));
  // F: the one-centre values on the diagonals of their degrees.
  std::vector<double> F(packed_size(n), 9.0);
  am_pFnn_1p(F.data(), R, Z.data(), amd, 1);
  const unsigned char* one = amd + amd::one_centre(1);
  EXPECT_EQ(F[packed_index(0, 0)], amd::get_d(one, amd::kOneCentreKey[0].offset));
  EXPECT_EQ(F[packed_index(2, 2)], amd::get_d(one, amd::kOneCentreKey[0].offset + 8));
  EXPECT_EQ(F[packed_index(4, 0)], amd::get_d(one, amd::kOneCentreKey[1].offset));
  EXPECT_EQ(F[packed_index(5, 0)], 0.0);
  EXPECT_EQ(F[packed_index(6, 6)], amd::get_d(one, amd::kOneCentreKey[2].offset + 8));
}

// (Li, H, H) and (H, Li, H): the same blocks at the places the order gives.
TEST_F(AmFittedMatrices, AtomOrderMovesBlocks) {
  const unsigned char* amd = record.data();
  const std::vector<int32_t> Z2 = {1, 3, 1};
  const std::vector<double> R2 = {kR[3], kR[4], kR[5], kR[0], kR[1], kR[2], kR[6], kR[7], kR[8]};
  const int n = basis(kZ);
  // Function of the first order at each place of the second: Li o 0..3, H o 4, H o 5, Li v 6..9, H v 10..13,
  // H v 14..17 against H o 0, Li o 1..4, H o 5, H v 6..9, Li v 10..13, H v 14..17.
  std::vector<int> map(n);
  map[0] = 4;
  for (int i = 0; i < 4; ++i) map[1 + i] = i;
  map[5] = 5;
  for (int i = 0; i < 4; ++i) map[6 + i] = 10 + i, map[10 + i] = 6 + i, map[14 + i] = 14 + i;
  std::vector<double> A(packed_size(n)), B(packed_size(n));
  for (auto build : {am_pSnn_1p, am_pFnn_1p}) {
    build(A.data(), kR.data(), kZ.data(), amd, 3);
    build(B.data(), R2.data(), Z2.data(), amd, 3);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_NEAR(B[packed_index(i, j)], A[packed_index(map[i], map[j])], 1e-14);
  }
}

}  // namespace
}  // namespace qv::test
