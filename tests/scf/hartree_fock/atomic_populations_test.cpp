// Orbitals atom by atom: the free-atom density is the block-diagonal sum of
// each atom's occupied functions (an atom with none adds nothing, nothing
// lies between atoms); populations of orthonormal SCF orbitals sum to one
// over the atoms, Loewdin ones (with S^(1/2)) are never negative; sums of
// values by fragment.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hf_fixture.hpp"

namespace qv {
namespace {

// The numbers of the lines after "pop:" (one line per atom).
std::vector<std::vector<double>> table(const std::string& out) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(out.substr(out.find("pop:\n") + 5));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<double> row;
    double x;
    while (words >> x) row.push_back(x);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

TEST_F(HfRecords, FreeAtomDensityIsBlockDiagonal) {
  load(water());
  fake_atomic_sets(b_);
  // O: core 2, p 4/3 each, s 2; the first H neutral; the second H with no
  // occupied functions (k = 0).
  const double o[5] = {2.0, 4.0 / 3.0, 4.0 / 3.0, 4.0 / 3.0, 2.0};
  for (int j = 0; j < 5; ++j) b_->atoms[0]->occ[j] = o[j];
  b_->atoms[1]->occ[0] = 1.0;
  b_->atoms[2]->occ[0] = 1.0;
  b_->atoms[2]->nmin = 0;
  // A mixed orbital on the first H would show up off its diagonal: none is
  // there, each H has one function.
  wrbas("Basis", b_);
  atD0nn("Molecule", "Basis", "D0");
  const auto D = record("D0", 28);
  const double diagonal[7] = {2.0, 4.0 / 3.0, 4.0 / 3.0, 4.0 / 3.0, 2.0, 1.0, 0.0};
  for (int p = 0; p < 7; ++p)
    for (int q = 0; q <= p; ++q) EXPECT_EQ(packed(D, p, q), p == q ? diagonal[p] : 0.0) << p << " " << q;
}

TEST_F(HfRecords, FreeAtomDensityOfMixedFunctions) {
  load(water());
  fake_atomic_sets(b_);
  // O orbital 0 mixes functions 0 and 4: its block holds w v v^T there.
  AtomicBasisBlock* a = b_->atoms[0];
  const double c = 0.6, s = 0.8;
  a->orb[0] = c;
  a->orb[4] = s;
  a->orb[4 * 5 + 0] = -s;
  a->orb[4 * 5 + 4] = c;
  for (int j = 0; j < 5; ++j) a->occ[j] = j == 0 ? 2.0 : 0.0;
  for (int A = 1; A < 3; ++A) b_->atoms[A]->occ[0] = 0.0;
  wrbas("Basis", b_);
  atD0nn("Molecule", "Basis", "D0");
  const auto D = record("D0", 28);
  EXPECT_NEAR(packed(D, 0, 0), 2 * c * c, 1e-15);
  EXPECT_NEAR(packed(D, 4, 0), 2 * c * s, 1e-15);
  EXPECT_NEAR(packed(D, 4, 4), 2 * s * s, 1e-15);
  EXPECT_EQ(packed(D, 5, 0), 0.0);
}

TEST_F(HfRecords, PopulationsOfWaterOrbitals) {
  load(water());
  const double enn = prepare();
  scf(enn, 5, 5, 1, 40);
  disk_write("n_basis", 0, b_->fatom, 4 * 4);
  struct Case {
    const char* S;
    int first, count, squared;
  };
  for (const Case& k : {Case{"S", 0, 7, 0}, Case{"S12", 0, 7, 1}, Case{"S", 2, 3, 0}}) {
    testing::internal::CaptureStdout();
    Spop(k.S, "Ca", "n_basis", 3, n_, k.first, k.count, k.squared);
    const auto rows = table(testing::internal::GetCapturedStdout());
    ASSERT_EQ(rows.size(), 3u) << k.S;
    for (const auto& r : rows) ASSERT_EQ(static_cast<int>(r.size()), k.count);
    for (int s = 0; s < k.count; ++s) {
      EXPECT_NEAR(rows[0][s] + rows[1][s] + rows[2][s], 1.0, 2e-8) << k.S << " " << s;
      if (k.squared != 0) {
        for (int A = 0; A < 3; ++A) EXPECT_GE(rows[A][s], 0.0);
      }
    }
    // The two hydrogens are mirror images.
    for (int s = 0; s < k.count; ++s) EXPECT_NEAR(rows[1][s], rows[2][s], 2e-8);
  }
}

TEST(Fragments, ValuesSummedByFragment) {
  const double v[2 * 4] = {1, 2, 3, 4, -1, 0.5, 0.25, 8};
  const int32_t frag[4] = {1, 0, 1, 2};
  double out[2 * 3] = {9, 9, 9, 9, 9, 9};
  fragsnn(out, v, frag, 2, 4, 3);
  const double want[6] = {2, 4, 4, 0.5, -0.75, 8};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], want[k]) << k;
}

}  // namespace
}  // namespace qv
