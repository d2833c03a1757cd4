// Atom-adapted minimal valence orbitals of water in STO-3G (atomic functions
// set by hand: O 1s core, O 2s 2p and H 1s valence). In a minimal basis the
// valence space is every orbital but the core one, so the orbital energies
// seen on it are exactly the SCF energies 2 .. 7; with the whole minimal
// sets (no core set aside) all seven. Each atom's block of overlaps with its
// own functions ends symmetric, and the space stays orthogonal to the core
// orbital.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hf_fixture.hpp"

namespace qv {
namespace {

class MinimalProjection : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water());
    fake_atomic_sets(b_);
    wrbas("Basis", b_);
    const double enn = prepare();
    scf(enn, 5, 5, 1, 40, 1e-10);
  }
};

// Unit function columns (N = 7) of the rows given.
std::vector<double> units(const std::vector<int>& rows) {
  std::vector<double> P(7 * rows.size(), 0.0);
  for (size_t k = 0; k < rows.size(); ++k) P[k * 7 + rows[k]] = 1.0;
  return P;
}

TEST_F(MinimalProjection, ValenceSpaceOfWater) {
  const auto S = record("S", npk());
  const auto C = record("Ca", 49);
  const auto e = record("ea", 7);
  int nc = -1, nf = -1;
  testing::internal::CaptureStdout();
  atproj("Molecule", "Basis", "Cnf", "Ca", "S", &nc, &nf, 5, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nc, 1);
  EXPECT_EQ(nf, 6);
  EXPECT_NE(out.find("\n N=7, Nf=6, No=5, Nc=1, Nr=3\n"), std::string::npos) << out;
  for (const char* line : {" atom   1: r=", " atom   2: r=", " atom   3: r="})
    EXPECT_NE(out.find(line), std::string::npos) << out;

  const auto E = record("Cnf", 7 * 6);
  // Valence functions in the order of the atoms' sets: O s (row 4), p
  // (rows 1-3), H (5), H (6); O owns the first four columns.
  const auto P = units({4, 1, 2, 3, 5, 6});
  const int first[4] = {0, 4, 5, 6};
  for (int A = 0; A < 3; ++A)
    for (int i = first[A]; i < first[A + 1]; ++i)
      for (int j = first[A]; j < i; ++j)
        EXPECT_NEAR(sandwich(S, &E[i * 7], &P[j * 7], 7), sandwich(S, &E[j * 7], &P[i * 7], 7), 1e-10)
            << A << " " << i << " " << j;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(sandwich(S, &E[i * 7], &C[0], 7), 0.0, 1e-10) << i;

  projCmo("Cm", "em", "Ca", "ea", "Cnf", "S", nc, 5, 7, nf);
  const auto em = record("em", 6);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(em[k], e[k + 1], 1e-10) << k;
  // The vectors are orthonormal.
  const auto U = record("Cm", 36);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0.0;
      for (int p = 0; p < 6; ++p) x += U[i * 6 + p] * U[j * 6 + p];
      EXPECT_NEAR(x, i == j ? 1.0 : 0.0, 1e-12);
    }
}

TEST_F(MinimalProjection, WholeMinimalSets) {
  const auto e = record("ea", 7);
  int nc = -1, nf = -1;
  testing::internal::CaptureStdout();
  atproj("Molecule", "Basis", "Cnf", "Ca", "S", &nc, &nf, 5, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nc, 0);
  EXPECT_EQ(nf, 7);
  EXPECT_NE(out.find("\n N=7, Nf=7, No=5, Nc=0, Nr=3\n"), std::string::npos) << out;
  projCmo("Cm", "em", "Ca", "ea", "Cnf", "S", nc, 5, 7, nf);
  const auto em = record("em", 7);
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(em[k], e[k], 1e-9) << k;
}

}  // namespace
}  // namespace qv
