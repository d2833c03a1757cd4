// Direct Coulomb matrices through pair densities against the Coulomb matrix
// of the stored four-index record for the same density (every stored value
// under its eight permutations, record_scf.hpp), whose integrals are checked
// against Psi4 and the Obara-Saika reference in the stored-integral tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/direct_coulomb.hpp"
#include "record_scf.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

using Driver = double (*)(double*, const double*, const BasisBlock*, int, double);
const struct {
  const char* name;
  Driver run;
} kDrivers[] = {{"FJbbNN", FJbbNN}, {"JbbNN", JbbNN}};

std::vector<double> pack(const std::vector<double>& M, int64_t n) {
  std::vector<double> p(tri(n));
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) p[tri(i) + j] = M[i * n + j];
  return p;
}

// A second density, unlike the first.
std::vector<double> other_density(int64_t n) {
  std::vector<double> D(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) D[i * n + j] = D[j * n + i] = 0.2 * std::sin(0.7 * i * j + 1.1 * i + 0.3) + (i == j ? 0.3 : 0.0);
  return D;
}

class DirectCoulomb : public TwoElectron {
 protected:
  // Packed J of the record for the full density P (n x n).
  std::vector<double> record_J(const std::vector<double>& P) {
    test_scf::Matrix J, K;
    test_scf::coulomb_exchange("V1", b_, P, J, K);
    return pack(J, n_);
  }
};

// Br2 with an H beside it (atoms Br, H, Br): the Br-Br pair has more than 255 primitive pairs, so the outer
// pair (0, 2) closes a batch of its own before (1, 2) and (2, 2).
std::vector<TestAtom> bromine_pair() {
  return {{35, 0.0, 0.0, -2.2, "cc-pVDZ"}, {1, 2.8, 0.3, 0.2, "cc-pVDZ"}, {35, 0.0, 0.0, 2.2, "cc-pVDZ"}};
}

// The record of Br2 + H comes from the shell-group writer, which the
// stored-integral tests hold to the shell-quartet writer block by block; the
// shell-quartet writer takes seven times as long on bromine's contractions.
// Neither shares the pair-density walk and its batches with the drivers.
TEST_F(DirectCoulomb, EqualsTheCoulombMatrixOfTheRecord) {
  const struct {
    const char* what;
    std::vector<TestAtom> atoms;
    Writer writer;
  } cases[] = {{"water cc-pVDZ", water_b("cc-pVDZ"), Writer::kShells}, {"Br2 + H cc-pVDZ", bromine_pair(), Writer::kGroups}};
  for (const auto& c : cases) {
    load(c.atoms);
    write_record("V1", b_, c.writer, 1e-14);
    const std::vector<double> P = test_density(n_);
    const std::vector<double> Jref = record_J(P), Dp = pack(P, n_);
    double largest = 0.0;
    for (double x : Jref) largest = std::max(largest, std::fabs(x));
    for (const auto& d : kDrivers) {
      std::vector<double> J(tri(n_), 0.0);
      d.run(J.data(), Dp.data(), b_, 1, 1e-16);
      double err = 0.0;
      for (int64_t k = 0; k < tri(n_); ++k) err = std::max(err, std::fabs(J[k] - Jref[k]));
      EXPECT_LT(err, 1e-9 * std::max(1.0, largest)) << c.what << " " << d.name;
    }
  }
}

TEST_F(DirectCoulomb, OuterPairOverTheBatchLimit) {
  load(bromine_pair());
  int32_t count = 0;
  PrimitivePair* list = nullptr;
  ijbbset(&list, &count, b_->xyz, b_->xyz + 6, b_->atoms[0], b_->atoms[2], 1e-16, 0, 1, 1, -2);
  EXPECT_GT(count, 255);
  if (list != nullptr) arena_free(list);
}

TEST_F(DirectCoulomb, DensitiesAddUpAndZeroAddsNothing) {
  load(water_b("cc-pVDZ"));
  const int64_t np = tri(n_);
  const std::vector<double> D1 = pack(test_density(n_), n_), D2 = pack(other_density(n_), n_);
  std::vector<double> both(2 * np), start(2 * np);
  std::copy(D1.begin(), D1.end(), both.begin());
  std::copy(D2.begin(), D2.end(), both.begin() + np);
  for (int64_t k = 0; k < 2 * np; ++k) start[k] = 0.01 * std::cos(0.37 * k);
  for (const auto& d : kDrivers) {
    // Two densities in one call = two calls, added to what J held.
    std::vector<double> J2 = start, Ja(start.begin(), start.begin() + np), Jb(start.begin() + np, start.end());
    d.run(J2.data(), both.data(), b_, 2, 1e-16);
    d.run(Ja.data(), D1.data(), b_, 1, 1e-16);
    d.run(Jb.data(), D2.data(), b_, 1, 1e-16);
    for (int64_t k = 0; k < np; ++k) {
      ASSERT_NEAR(J2[k], Ja[k], 1e-13) << d.name << " " << k;
      ASSERT_NEAR(J2[np + k], Jb[k], 1e-13) << d.name << " " << k;
    }
    // A zero density leaves J as it was, to the bit.
    std::vector<double> Jz(start.begin(), start.begin() + np), zero(np, 0.0);
    d.run(Jz.data(), zero.data(), b_, 1, 1e-16);
    for (int64_t k = 0; k < np; ++k) ASSERT_EQ(Jz[k], start[k]) << d.name;
  }
}

// E_J = 1/2 tr(D J(D)) of a packed density through JbbNN.
double coulomb_energy(const BasisBlock* b, const std::vector<double>& D) {
  const int64_t n = b->nbf;
  std::vector<double> J(tri(n), 0.0);
  JbbNN(J.data(), D.data(), b, 1, 1e-16);
  double e = 0.0;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) e += (i == j ? 0.5 : 1.0) * D[tri(i) + j] * J[tri(i) + j];
  return e;
}

// One direction of water's nine coordinates, each moved by a different
// amount, none by less than half a unit; coulomb_place puts the atoms at
// x0 + t times it.
constexpr double kCoulombDirection[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};

void coulomb_place(BasisBlock* b, const std::vector<double>& x0, double t) {
  for (size_t c = 0; c < x0.size(); ++c) b->xyz[c] = x0[c] + t * kCoulombDirection[c];
}

// The gradient of E_J with D held fixed: the central difference of E_J
// along the direction (step 5e-5 bohr), and zero in sum over the atoms.
TEST_F(DirectCoulomb, GradientMatchesDifferences) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> D = pack(test_density(n_), n_);
  const int A = b_->natom;
  std::vector<double> G(3 * A, 0.25);
  JbbxDNN(G.data(), D.data(), b_, 1e-16);
  for (double& g : G) g -= 0.25;  // added to what G held
  const double h = 5e-5;
  const std::vector<double> x0(b_->xyz, b_->xyz + 3 * A);
  coulomb_place(b_, x0, h);
  const double ep = coulomb_energy(b_, D);
  coulomb_place(b_, x0, -h);
  const double em = coulomb_energy(b_, D);
  coulomb_place(b_, x0, 0.0);
  double slope = 0.0;
  for (int c = 0; c < 3 * A; ++c) slope += kCoulombDirection[c] * G[c];
  // The difference is good to 2e-7: one component 2.5e-6 off fails.
  EXPECT_NEAR(slope, (ep - em) / (2 * h), 1e-6);
  for (int d = 0; d < 3; ++d) {
    double sum = 0.0, size = 0.0;
    for (int a = 0; a < A; ++a) sum += G[3 * a + d], size += std::fabs(G[3 * a + d]);
    EXPECT_LT(std::fabs(sum), 1e-10 * std::max(1.0, size)) << d;
  }
}

// The derivative Coulomb matrices with D held fixed: the central difference
// of J(D) along the direction, and for each axis the sum over the atoms is
// the zero matrix.
TEST_F(DirectCoulomb, DerivativeMatricesMatchDifferences) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> D = pack(test_density(n_), n_);
  const int A = b_->natom;
  const int64_t np = tri(n_);
  std::vector<double> F(3 * A * np, 0.0);
  JbbxNN(F.data(), D.data(), b_, 1e-16);
  const double h = 5e-5;
  const std::vector<double> x0(b_->xyz, b_->xyz + 3 * A);
  std::vector<double> Jp(np, 0.0), Jm(np, 0.0);
  coulomb_place(b_, x0, h);
  JbbNN(Jp.data(), D.data(), b_, 1, 1e-16);
  coulomb_place(b_, x0, -h);
  JbbNN(Jm.data(), D.data(), b_, 1, 1e-16);
  coulomb_place(b_, x0, 0.0);
  double err = 0.0, size = 0.0;
  for (int64_t k = 0; k < np; ++k) {
    double x = 0.0;
    for (int c = 0; c < 3 * A; ++c) x += kCoulombDirection[c] * F[c * np + k];
    err = std::max(err, std::fabs(x - (Jp[k] - Jm[k]) / (2 * h)));
    size = std::max(size, std::fabs(x));
  }
  EXPECT_GT(size, 0.1);
  EXPECT_LT(err, 1e-6 * std::max(1.0, size));  // good to 1e-8 of the largest
  for (int d = 0; d < 3; ++d)
    for (int64_t k = 0; k < np; ++k) {
      double sum = 0.0;
      for (int a = 0; a < A; ++a) sum += F[(3 * a + d) * np + k];
      ASSERT_LT(std::fabs(sum), 1e-9) << d << " " << k;
    }
}

// The second derivatives of E_J with D held fixed: the central difference of
// the gradient along the direction (step 5e-5 bohr); the packed triangle is
// added to.
TEST_F(DirectCoulomb, HessianMatchesDifferencesOfTheGradient) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> D = pack(test_density(n_), n_);
  const int n3 = 3 * b_->natom;
  std::vector<double> H(tri(n3), 1.5);
  JbbxyDNN(H.data(), D.data(), b_, 1e-16);
  for (double& x : H) x -= 1.5;
  const double h = 5e-5;
  const std::vector<double> x0(b_->xyz, b_->xyz + n3);
  std::vector<double> Gp(n3, 0.0), Gm(n3, 0.0);
  coulomb_place(b_, x0, h);
  JbbxDNN(Gp.data(), D.data(), b_, 1e-16);
  coulomb_place(b_, x0, -h);
  JbbxDNN(Gm.data(), D.data(), b_, 1e-16);
  coulomb_place(b_, x0, 0.0);
  double largest = 0.0;
  for (int r = 0; r < n3; ++r) {
    const double want = (Gp[r] - Gm[r]) / (2 * h);
    double got = 0.0;
    for (int c = 0; c < n3; ++c) got += kCoulombDirection[c] * H[r >= c ? tri(r) + c : tri(c) + r];
    largest = std::max(largest, std::fabs(want));
    EXPECT_NEAR(got, want, 1e-6) << r;  // good to 2e-7: one element 2.5e-6 off fails
  }
  EXPECT_GT(largest, 1.0);
}

// One atom: every interaction is an atom pair meeting itself; the gradient
// and the second derivatives vanish.
TEST_F(DirectCoulomb, GradientOfOneAtomIsZero) {
  load({{8, 0.1, -0.2, 0.3, "cc-pVDZ"}});
  const std::vector<double> D = pack(test_density(n_), n_);
  std::vector<double> G(3, 0.0), H(tri(3), 0.0);
  JbbxDNN(G.data(), D.data(), b_, 1e-16);
  JbbxyDNN(H.data(), D.data(), b_, 1e-16);
  for (double g : G) EXPECT_LT(std::fabs(g), 1e-10);
  for (double x : H) EXPECT_LT(std::fabs(x), 1e-9);
}

// h9 = 1..9 on the diagonal block adds 2, 6, 10, 10, 14, 18; (a, b) with h9
// equals (b, a) with its transpose.
TEST(HessianBlocks, PlacedInThePackedTriangle) {
  // Atom 1's diagonal block: (3,3), (4,3), (4,4), (5,3), (5,4), (5,5).
  const int64_t at[6] = {tri(3) + 3, tri(4) + 3, tri(4) + 4, tri(5) + 3, tri(5) + 4, tri(5) + 5};
  const double h9[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> H(tri(6), 0.0);
  addHij(H.data(), h9, 1, 1);
  const double want[6] = {2, 6, 10, 10, 14, 18};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(H[at[k]], want[k]);
  std::vector<double> H1(tri(6), 0.0), H2(tri(6), 0.0);
  double t9[9];
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) t9[3 * p + q] = h9[3 * q + p];
  addHij(H1.data(), h9, 0, 1);
  addHij(H2.data(), t9, 1, 0);
  EXPECT_EQ(H1, H2);
  EXPECT_EQ(H1[tri(3 + 2) + 1], h9[3 * 2 + 1]);  // (a=0, p=1), (b=1, q=2)
  std::vector<double> H3(tri(6), 0.0);
  const double h6[6] = {1, 2, 3, 4, 5, 6};
  addHii(H3.data(), h6, 1);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(H3[at[k]], h6[k]);
}

}  // namespace
}  // namespace qv
