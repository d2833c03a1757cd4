// Fitted two-electron elements of an atom pair. References: the unit atom
// blocks of the fitted overlap; central differences in r of the overlap,
// the two-centre elements and the orthogonalised pair elements, and in Ra
// (and Rb) of the molecular-frame elements; the cancellation of the
// one-centre elements over an empty pair block; covariance of the
// molecular-frame elements under a rigid rotation of the pair.
#include "models/am/scf/am_fitted_pair.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "models/am/am_random_fits.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/four_index_blocks.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::test {
namespace {

// The arena is made once, before the first test of the suite, and the tests share it; each test
// builds its own random fits from its own seed, so none depends on the order in which they run.
class AmFittedPair : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{64} << 20, 0); }
};

// Number of functions in a set holding every degree from 0 to L, the sum of 2l + 1: L = 1 gives 4
// and L = 2 gives 9. A degree of -1 marks an absent set and gives 0.
int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }
// Length of a tensor packed twice, first over the functions of a pair and then over the pairs: n =
// 2 has 3 pairs and 6 entries.
int64_t packed4(int n) { return packed_size(packed_size(n)); }

// Degrees in the order Lo_a, Lo_b, Lv_a, Lv_b. The cases cover both virtual sets present (4 + 1 +
// 4 + 4 = 13 functions), one on a only (9 + 4 + 4 = 17), and none (2). The last is also the one
// that reaches the s-only comparison in the molecular-frame test, so keep it when changing the
// list.
const Degrees kCases[] = {{1, 0, 1, 1}, {2, 1, 1, -1}, {0, 0, -1, -1}};

TEST_F(AmFittedPair, KeyNeeds) {
  std::mt19937 g(1);
  for (const Degrees& d : kCases) {
    const auto pair = pair_block(d, g);
    for (int key = 0; key < amd::kPairKeys; ++key) {
      const int have = amd::get_i(pair.data(), amd::kPairCounts + 4 * key);
      EXPECT_EQ(am_pair_key_need(key, d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b), have) << amd::kPairKey[key].name;
    }
  }
  // sooij, fooii and fvoii of two p sets and two d sets.
  EXPECT_EQ(am_pair_key_need(0, 1, 1, -1, -1), 5);
  // One element per pair of degrees l >= l' and per axial component 0..l' gives 1 + 1 + 2 + 1 + 2
  // + 3 = 10 for degrees up to 2.
  EXPECT_EQ(am_pair_key_need(8, 2, 2, -1, -1), 10);
  EXPECT_EQ(am_pair_key_need(9, 1, 0, 1, -1), 5);
  // A key that involves a virtual set needs nothing when that set is absent.
  EXPECT_EQ(am_pair_key_need(1, 1, 1, -1, -1), 0);
  EXPECT_EQ(am_triple_key_need(0, 2, 2, -1, -1), 45);
  EXPECT_EQ(am_triple_key_need(1, 0, 0, 1, -1), 3);
  EXPECT_EQ(am_triple_key_need(3, 0, 0, 1, -1), 0);
}

// ijsqrt gives the row of a packed index, so k must lie between the start of row i and the start
// of the next. Row starts are the delicate places: k = 2 is the last entry of row 1 and k = 3
// opens row 2.
TEST_F(AmFittedPair, PackedRows) {
  for (int k = 0; k < 200; ++k) {
    const int i = ijsqrt(k);
    EXPECT_TRUE(i * (i + 1) / 2 <= k && k < (i + 1) * (i + 2) / 2) << k;
  }
  EXPECT_EQ(ijsqrt(0), 0);
  EXPECT_EQ(ijsqrt(1), 1);
  EXPECT_EQ(ijsqrt(2), 1);
  EXPECT_EQ(ijsqrt(3), 2);
}

// The step of 1e-5 balances the truncation error, of order h squared, against rounding, of order
// 1e-16 / h, which leaves room below the 1e-9 and 1e-8 tolerances. Mind the calls: r stands at a
// different place in the argument lists of am_pSijr, am_pVijr and am_pVSijr, and C++ converts
// between int and double silently.
TEST_F(AmFittedPair, RadialDerivativesAreDifferenceQuotients) {
  std::mt19937 g(7);
  const double r = 2.3, h = 1e-5;
  for (const Degrees& d : kCases) {
    const auto pair = pair_block(d, g);
    const auto oa = one_centre(d.Lo_a, d.Lv_a, g), ob = one_centre(d.Lo_b, d.Lv_b, g);
    const int n = d.n();
    // Functions run o of a, o of b, v of a, v of b. In the first case a owns 0..3 and 5..8, b owns
    // 4 and 9..12; m = 5 is where the virtual sets begin.
    const int no_a = nset(d.Lo_a), m = no_a + nset(d.Lo_b);
    std::vector<double> S(packed_size(n)), dS(S.size()), Sp(S.size()), Sm(S.size());
    am_pSijr(S.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, r, 0);
    am_pSijr(dS.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, r, 1);
    am_pSijr(Sp.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, r + h, 0);
    am_pSijr(Sm.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, r - h, 0);
    // Atom blocks: the unit matrix, with zero derivative.
    const auto atom = [&](int i) { return (i < no_a || (i >= m && i < m + nset(d.Lv_a))) ? 0 : 1; };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        // Same atom includes its o-v block, which must be exactly zero. Only the blocks between
        // the atoms carry fitted values, and those are covered by the difference quotient below.
        if (atom(i) == atom(j)) {
          EXPECT_EQ(S[packed_index(i, j)], i == j ? 1.0 : 0.0);
          EXPECT_EQ(dS[packed_index(i, j)], 0.0);
        }
        EXPECT_NEAR(dS[packed_index(i, j)], (Sp[packed_index(i, j)] - Sm[packed_index(i, j)]) / (2 * h), 1e-9);
      }
    const int64_t P4 = packed4(n);
    std::vector<double> V(P4), dV(P4), Vp(P4), Vm(P4);
    am_pVijr(dV.data(), oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, r, d.Lv_a, d.Lv_b, 1);
    am_pVijr(Vp.data(), oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, r + h, d.Lv_a, d.Lv_b, 0);
    am_pVijr(Vm.data(), oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, r - h, d.Lv_a, d.Lv_b, 0);
    double vmax = 0;
    for (int64_t i = 0; i < P4; ++i) {
      // ASSERT stops at the first bad entry; the 13-function case alone has 4186 of them.
      ASSERT_NEAR(dV[i], (Vp[i] - Vm[i]) / (2 * h), 1e-9) << "V entry " << i;
      vmax = std::max(vmax, std::abs(Vp[i]));
    }
    // Guards against comparing zeros with zeros. The s-only case is left out of this check.
    if (d.Lo_a > 0) {
      EXPECT_GT(vmax, 1e-3);  // the keys reached the array
    }
    // With a derivative array this call fills both outputs; with nullptr it gives the values
    // alone. The arrays still hold the plain elements from above, so the calls must overwrite, not
    // add. V0 further down repeats the values without derivatives to show that both ways agree.
    am_pVSijr(V.data(), dV.data(), oa.data(), ob.data(), pair.data(), d.Lo_a, r, d.Lo_b, d.Lv_a, d.Lv_b);
    am_pVSijr(Vp.data(), nullptr, oa.data(), ob.data(), pair.data(), d.Lo_a, r + h, d.Lo_b, d.Lv_a, d.Lv_b);
    am_pVSijr(Vm.data(), nullptr, oa.data(), ob.data(), pair.data(), d.Lo_a, r - h, d.Lo_b, d.Lv_a, d.Lv_b);
    for (int64_t i = 0; i < P4; ++i) ASSERT_NEAR(dV[i], (Vp[i] - Vm[i]) / (2 * h), 1e-8) << "VS entry " << i;
    std::vector<double> V0(P4);
    am_pVSijr(V0.data(), nullptr, oa.data(), ob.data(), pair.data(), d.Lo_a, r, d.Lo_b, d.Lv_a, d.Lv_b);
    for (int64_t i = 0; i < P4; ++i) EXPECT_NEAR(V0[i], V[i], 1e-13);
  }
}

// No fits: the orthogonalisation is the identity and the one-centre
// elements cancel.
TEST_F(AmFittedPair, EmptyPairBlockCancels) {
  std::mt19937 g(3);
  const Degrees d{1, 1, 1, 0};
  const auto pair = pair_block(d, g, true);
  const auto oa = one_centre(d.Lo_a, d.Lv_a, g), ob = one_centre(d.Lo_b, d.Lv_b, g);
  // The fill of 5.0 makes an entry that is left unwritten fail the zero check.
  std::vector<double> V(packed4(d.n()), 5.0);
  am_pVSijr(V.data(), nullptr, oa.data(), ob.data(), pair.data(), d.Lo_a, 1.7, d.Lo_b, d.Lv_a, d.Lv_b);
  for (double v : V) EXPECT_NEAR(v, 0.0, 1e-15);
}

// Rotation matrices of the harmonics of degrees 0 to 3, each stored by columns: element (p, q) of
// degree l is at p + (2l + 1) q.
std::vector<std::vector<double>> harmonic(const double* Q) {
  std::vector<std::vector<double>> D(4);
  double* ptr[4];
  for (int l = 0; l <= 3; ++l) D[l].assign((2 * l + 1) * (2 * l + 1), 0.0), ptr[l] = D[l].data();
  rotCll(ptr, Q, 3, 0);
  return D;
}

TEST_F(AmFittedPair, MolecularFrameDerivativesAndRotation) {
  std::mt19937 g(11);
  const double Ra[3] = {0.3, -0.4, 1.1}, Rb[3] = {-0.2, 0.5, -0.7}, h = 1e-5;
  for (const Degrees& d : kCases) {
    const auto pair = pair_block(d, g);
    const auto oa = one_centre(d.Lo_a, d.Lv_a, g), ob = one_centre(d.Lo_b, d.Lv_b, g);
    const int n = d.n();
    const int64_t P4 = packed4(n);
    std::vector<double> V(P4), D(3 * P4), p(P4), m(P4);
    am_pVSiijj(V.data(), Ra, Rb, oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, 0);
    // D holds three tensors of P4 entries one after the other, the x, y and z derivatives in Ra.
    am_pVSiijj(D.data(), Ra, Rb, oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, 1);
    for (int c = 0; c < 6; ++c) {
      double A[3] = {Ra[0], Ra[1], Ra[2]}, B[3] = {Rb[0], Rb[1], Rb[2]};
      double* moved = c < 3 ? A : B;
      moved[c % 3] += h;
      am_pVSiijj(p.data(), A, B, oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, 0);
      moved[c % 3] -= 2 * h;
      am_pVSiijj(m.data(), A, B, oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, 0);
      // The elements depend on Ra - Rb only, so the derivative in Rb is minus the one in Ra and no
      // second array is needed.
      const double sign = c < 3 ? 1.0 : -1.0;
      for (int64_t i = 0; i < P4; ++i)
        ASSERT_NEAR(sign * D[P4 * (c % 3) + i], (p[i] - m[i]) / (2 * h), 1e-8) << "coordinate " << c << " " << i;
    }
    // An s function does not change under rotation, so the turn from the local frame leaves these
    // elements alone. The r below is |Ra - Rb| written out from the differences 0.5, -0.9 and 1.8;
    // it must follow any change of Ra or Rb.
    if (d.Lo_a == 0 && d.Lo_b == 0 && d.Lv_a < 0 && d.Lv_b < 0) {
      // s shells only: the local elements themselves.
      const double r = std::sqrt(0.25 + 0.81 + 3.24);
      std::vector<double> local(P4);
      am_pVSijr(local.data(), nullptr, oa.data(), ob.data(), pair.data(), 0, r, 0, -1, -1);
      for (int64_t i = 0; i < P4; ++i) EXPECT_NEAR(V[i], local[i], 1e-15);
    }
    // The pair turned by Q: every shell index turns by the harmonic rotation of Q.
    const double ax[3] = {0.6, 0.0, 0.8}, cs = std::cos(0.9), sn = std::sin(0.9);
    // Rotation by 0.9 radians about ax, stored by rows: the symmetric part first, then the sine
    // terms. The axis must have unit length or Q is not orthogonal.
    double Q[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Q[3 * i + j] = (i == j ? cs : 0.0) + (1 - cs) * ax[i] * ax[j];
    Q[1] -= sn * ax[2], Q[2] += sn * ax[1], Q[3] += sn * ax[2], Q[5] -= sn * ax[0], Q[6] -= sn * ax[1],
        Q[7] += sn * ax[0];
    double QRa[3] = {}, QRb[3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) QRa[i] += Q[3 * i + j] * Ra[j], QRb[i] += Q[3 * i + j] * Rb[j];
    std::vector<double> Vq(P4);
    am_pVSiijj(Vq.data(), QRa, QRb, oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b, 0);
    const auto Dh = harmonic(Q);
    std::vector<double> M(n * n, 0.0);  // block-diagonal D over the pair basis
    int at = 0;
    for (int L : {d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b})
      for (int l = 0; l <= L; ++l, at += 2 * l - 1)
        for (int p2 = 0; p2 <= 2 * l; ++p2)
          for (int q = 0; q <= 2 * l; ++q) M[at + p2 + n * (at + q)] = Dh[l][p2 + (2 * l + 1) * q];
    const int64_t n4 = int64_t{n} * n * n * n;
    std::vector<double> F(n4), G(n4);
    submat4(V.data(), F.data(), 0, 0, 0, 0, n, n, n, n, 1);
    // Each step turns one index and moves it to the end, so after four steps all are turned and
    // back in their first order. This costs n^5 per step instead of n^8 for a direct sum.
    for (int step = 0; step < 4; ++step) {
      // G(P, rest) = sum_p M(P, p) F(p, rest), then the first index moves last.
      const int64_t rest = n4 / n;
      for (int64_t x = 0; x < rest; ++x)
        for (int P = 0; P < n; ++P) {
          double s = 0;
          for (int p2 = 0; p2 < n; ++p2) s += M[P + n * p2] * F[p2 + n * x];
          G[x + rest * P] = s;
        }
      F.swap(G);
    }
    std::vector<double> Fq(n4);
    submat4(Vq.data(), Fq.data(), 0, 0, 0, 0, n, n, n, n, 1);
    double scale = 1.0;
    for (double x : F) scale = std::max(scale, std::abs(x));
    for (int64_t i = 0; i < n4; ++i) ASSERT_NEAR(Fq[i], F[i], 1e-13 * scale) << i << " of scale " << scale;
  }
}

TEST_F(AmFittedPair, ChecksPrintTheirMaxima) {
  std::mt19937 g(17);
  const Degrees d{1, 0, 0, -1};
  const auto pair = pair_block(d, g);
  const auto oa = one_centre(d.Lo_a, d.Lv_a, g), ob = one_centre(d.Lo_b, d.Lv_b, g);
  const double Ra[3] = {0.1, 0.2, 1.3}, Rb[3] = {0, 0, 0};
  testing::internal::CaptureStdout();
  am_pVijr_test1(oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, 1.9, d.Lv_b);
  am_pVSijr_test1(oa.data(), ob.data(), pair.data(), d.Lo_a, d.Lo_b, d.Lv_a, 1.9, d.Lv_b);
  am_pVSiijj_test1(oa.data(), ob.data(), pair.data(), Ra, Rb, d.Lo_a, d.Lo_b, d.Lv_a, d.Lv_b);
  const std::string out = testing::internal::GetCapturedStdout();
  int found = 0;
  // Reads the 12 characters after each "max=", enough for a value such as 0.0100000000, and
  // resumes one character later so that no match is counted twice.
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++found)
    EXPECT_LT(std::stod(out.substr(at + 4, 12)), 1e-6) << out.substr(at, 20);
  // Without this count the loop above would pass on output that has no maxima at all.
  EXPECT_EQ(found, 6);
  for (const char* key : {"r=1.9000000000\nS:", "V:\n", "Vr:\n", "Vx:\n", "Vy:\n", "Vz:\n"})
    EXPECT_NE(out.find(key), std::string::npos) << key;
}

}  // namespace
}  // namespace qv::test
