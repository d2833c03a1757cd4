// Basis transformations of the AM reference arrays against the explicit
// sums over all indices, composition, the derivative form against central
// differences, and the back-propagated weights against differences of the
// full-sum energy and the identity sum G' V = sum G V'.
#include "models/am/integrals/am_transforms.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "models/am/am_elements.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {
namespace {

using AmTransforms = AmArena;

// Checks in-place basis transformations on four orbitals, using random packed arrays and
// coefficient matrices stored column by column. explicit4 supplies the four-index reference
// straight from the definition. The forward transforms, compared with written-out sums, then serve
// as references for the derivative form and the back-propagated weights through central
// differences. full_sum4 and full_sum2 reduce packed arrays to scalar energies over ordered
// indices, the convention the weights are tested in. Because the routines overwrite their array
// arguments, the tests hand them copies and keep the inputs for comparison.
constexpr int kOrbitals = 4;
// Four orbitals give 4*5/2 = 10 pairs and 10*11/2 = 55 pairs of pairs, so 55 numbers stand for the
// 256 ordered quadruples.
constexpr int64_t kPairs = kOrbitals * (kOrbitals + 1) / 2, kLen = kPairs * (kPairs + 1) / 2;

// Callers pass indices in either order, so this relies on packed_index giving (p,q) and (q,p) the
// same position. Any packed vector, even a random one, therefore has the full permutation symmetry
// of the integrals.
int64_t at4(int p, int q, int r, int s) { return packed_index(packed_index(p, q), packed_index(r, s)); }

// The fixed seed repeats the same data from run to run; the tests use a different seed for each
// array so that no two inputs coincide.
std::vector<double> random_vec(size_t len, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(len);
  for (auto& x : v) x = u(gen);
  return v;
}

// (pq|rs)' = sum C(i,p) C(j,q) C(k,r) C(l,s) (ij|kl), written out.
std::vector<double> explicit4(const std::vector<double>& V, const std::vector<double>& C) {
  std::vector<double> out(kLen);
  for (int p = 0; p < kOrbitals; ++p)
    for (int q = 0; q <= p; ++q)
      for (int r = 0; r < kOrbitals; ++r)
        for (int s = 0; s <= r; ++s) {
          double sum = 0.0;
          for (int i = 0; i < kOrbitals; ++i)
            for (int j = 0; j < kOrbitals; ++j)
              for (int k = 0; k < kOrbitals; ++k)
                for (int l = 0; l < kOrbitals; ++l)
                  sum += C[i + kOrbitals * p] * C[j + kOrbitals * q] * C[k + kOrbitals * r] * C[l + kOrbitals * s] *
                         V[at4(i, j, k, l)];
          // The loops restrict the order within each pair but not between the pairs, so an element
          // with two different pairs is written twice, with sums equal up to rounding.
          out[at4(p, q, r, s)] = sum;
        }
  return out;
}
// Runs over ordered quadruples, so a packed element counts once per distinct ordering: eight times
// when p > q, r > s and the pairs differ, once when all four indices are equal.
double full_sum4(const std::vector<double>& A, const std::vector<double>& B) {
  double e = 0.0;
  for (int p = 0; p < kOrbitals; ++p)
    for (int q = 0; q < kOrbitals; ++q)
      for (int r = 0; r < kOrbitals; ++r)
        for (int s = 0; s < kOrbitals; ++s) e += A[at4(p, q, r, s)] * B[at4(p, q, r, s)];
  return e;
}
double full_sum2(const std::vector<double>& A, const std::vector<double>& B) {
  double e = 0.0;
  for (int p = 0; p < kOrbitals; ++p)
    for (int q = 0; q < kOrbitals; ++q) e += A[packed_index(p, q)] * B[packed_index(p, q)];
  return e;
}

TEST_F(AmTransforms, TransformsEqualTheExplicitSumsAndCompose) {
  const auto V = random_vec(kLen, 1), C = random_vec(kOrbitals * kOrbitals, 2),
             D = random_vec(kOrbitals * kOrbitals, 3), P = random_vec(kPairs, 4);
  std::vector<double> A(V);
  am_Vcccc(A.data(), C.data(), kOrbitals);
  const auto want = explicit4(V, C);
  for (int64_t i = 0; i < kLen; ++i) EXPECT_NEAR(A[i], want[i], 1e-12);
  // C then D equals C D.
  std::vector<double> CD(kOrbitals * kOrbitals, 0.0);
  // The product is built with the same storage as C and D, row index fastest, so column p of CD
  // expands the final function p in the original basis.
  for (int p = 0; p < kOrbitals; ++p)
    for (int i = 0; i < kOrbitals; ++i)
      for (int k = 0; k < kOrbitals; ++k) CD[i + kOrbitals * p] += C[i + kOrbitals * k] * D[k + kOrbitals * p];
  std::vector<double> B(V);
  // A already holds V transformed by C, so this second pass completes the composition; its
  // tolerance below is wider than that of a single pass.
  am_Vcccc(A.data(), D.data(), kOrbitals);
  am_Vcccc(B.data(), CD.data(), kOrbitals);
  for (int64_t i = 0; i < kLen; ++i) EXPECT_NEAR(A[i], B[i], 1e-11);
  // Two indices: C^T P C written out.
  std::vector<double> Q(P);
  am_Vcc(Q.data(), C.data(), kOrbitals);
  for (int p = 0; p < kOrbitals; ++p)
    for (int q = 0; q <= p; ++q) {
      double s = 0.0;
      for (int i = 0; i < kOrbitals; ++i)
        for (int j = 0; j < kOrbitals; ++j) s += C[i + kOrbitals * p] * P[packed_index(i, j)] * C[j + kOrbitals * q];
      EXPECT_NEAR(Q[packed_index(p, q)], s, 1e-13);
    }
  // The unit matrix leaves both unchanged.
  std::vector<double> I(kOrbitals * kOrbitals, 0.0);
  // The diagonal sits at multiples of 5, that is 0, 5, 10 and 15. Products with 0 and 1 are exact,
  // which is why the comparisons below demand equality and not closeness.
  for (int i = 0; i < kOrbitals; ++i) I[i * (kOrbitals + 1)] = 1.0;
  A = V;
  am_Vcccc(A.data(), I.data(), kOrbitals);
  Q = P;
  am_Vcc(Q.data(), I.data(), kOrbitals);
  for (int64_t i = 0; i < kLen; ++i) EXPECT_EQ(A[i], V[i]);
  for (int64_t i = 0; i < kPairs; ++i) EXPECT_EQ(Q[i], P[i]);
}

TEST_F(AmTransforms, DerivativeFormMatchesCentralDifferences) {
  const auto V = random_vec(kLen, 5), C = random_vec(kOrbitals * kOrbitals, 6),
             Cd = random_vec(kOrbitals * kOrbitals, 7), W0 = random_vec(kLen, 8);
  std::vector<double> A(V), W(W0);
  // W enters as the derivative of V and leaves as the derivative of the transformed array,
  // including the change Cd of the coefficients; A leaves as the plain transform.
  am_Vccccx(A.data(), W.data(), C.data(), Cd.data(), kOrbitals);
  const double h = 1e-4;
  std::vector<double> Vp(kLen), Vm(kLen), Cp(kOrbitals * kOrbitals), Cm(kOrbitals * kOrbitals);
  for (int64_t i = 0; i < kLen; ++i) {
    // V and C are displaced together by the same step, so the difference quotient contains both
    // contributions to the total derivative. Its truncation error is of order h*h = 1e-8, inside
    // the 1e-6 allowed.
    Vp[i] = V[i] + h * W0[i];
    Vm[i] = V[i] - h * W0[i];
  }
  for (int i = 0; i < kOrbitals * kOrbitals; ++i) {
    Cp[i] = C[i] + h * Cd[i];
    Cm[i] = C[i] - h * Cd[i];
  }
  am_Vcccc(Vp.data(), Cp.data(), kOrbitals);
  am_Vcccc(Vm.data(), Cm.data(), kOrbitals);
  for (int64_t i = 0; i < kLen; ++i) {
    EXPECT_NEAR(A[i], explicit4(V, C)[i], 1e-12);
    EXPECT_NEAR(W[i], (Vp[i] - Vm[i]) / (2 * h), 1e-6);
  }
  // C' = C and W = 0: four times the transformed array.
  A = V;
  std::fill(W.begin(), W.end(), 0.0);
  // The transform is of fourth degree in C, so its derivative along C itself is four times its
  // value. W must be cleared first, as it still holds the previous result.
  am_Vccccx(A.data(), W.data(), C.data(), C.data(), kOrbitals);
  for (int64_t i = 0; i < kLen; ++i) EXPECT_NEAR(W[i], 4.0 * A[i], 1e-12);
}

TEST_F(AmTransforms, BackPropagatedWeightsMatchTheEnergy) {
  auto V = random_vec(kLen, 9);
  const auto C = random_vec(kOrbitals * kOrbitals, 10), G4 = random_vec(kLen, 11), P = random_vec(kPairs, 12),
             G2 = random_vec(kPairs, 13);
  // Captures V by reference and transforms a fresh copy on each call, so the energies always start
  // from the untransformed array.
  auto E4 = [&](const std::vector<double>& c) {
    std::vector<double> A(V);
    am_Vcccc(A.data(), c.data(), kOrbitals);
    return full_sum4(G4, A);
  };
  auto E2 = [&](const std::vector<double>& c) {
    std::vector<double> Q(P);
    am_Vcc(Q.data(), c.data(), kOrbitals);
    return full_sum2(G2, Q);
  };
  std::vector<double> GC4(kOrbitals * kOrbitals, 0.0), GC2(kOrbitals * kOrbitals, 0.0), W4(G4), W2(G2);
  // W4 and W2 start as the weights of the transformed arrays and are overwritten with those of the
  // untransformed ones. The slopes below match GC4 only if V keeps its values through this call,
  // because E4 reads it again.
  am_Dcccc(W4.data(), V.data(), C.data(), GC4.data(), kOrbitals);
  am_Dcc(W2.data(), P.data(), C.data(), GC2.data(), kOrbitals);
  // The weight with respect to the untransformed array gives the energy back.
  EXPECT_NEAR(full_sum4(W4, V), E4(C), 1e-10);
  EXPECT_NEAR(full_sum2(W2, P), E2(C), 1e-12);
  const double h = 1e-5;
  for (int i = 0; i < kOrbitals * kOrbitals; ++i) {
    std::vector<double> Cp(C), Cm(C);
    Cp[i] += h;
    Cm[i] -= h;
    EXPECT_NEAR(GC4[i], (E4(Cp) - E4(Cm)) / (2 * h), 1e-6 * std::max(1.0, std::abs(GC4[i]))) << i;
    // E2 is quadratic in C, so its central difference has no truncation error, only rounding; E4
    // is quartic and gets the looser, relative bound above.
    EXPECT_NEAR(GC2[i], (E2(Cp) - E2(Cm)) / (2 * h), 1e-8) << i;
  }
}

}  // namespace
}  // namespace qv::test
