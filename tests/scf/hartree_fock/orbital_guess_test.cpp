// The guess from input Fock and overlap matrices: with the converged Fock
// matrix of water (STO-3G, reference integrals) the orbitals are orthonormal
// in S and diagonalise F, and the SCF started from them is converged at pass
// 0 at the peer's energy; given per spin ("fa", "fb"), the beta orbitals,
// solved in the alpha orbitals' basis, are the same orbitals up to sign.
// Population localisation of water's occupied SCF orbitals raises the summed
// squared populations, keeps the orbitals orthonormal, and on orbitals that
// are already local stops after one sweep without a rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hf_fixture.hpp"
#include "scf/kernels/population_localisation.hpp"
#include "support/scratch_dir.hpp"

namespace qv {
namespace {

// The group "fmatrix" with the given words, made the standard input.
void fmatrix_input(const std::string& dir, int n, const std::vector<std::pair<const char*, std::vector<double>>>& words) {
  const std::string path = dir + "/fmatrix.in";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "$fmatrix n=%d\n", n);
  for (const auto& [word, values] : words) {
    std::fprintf(f, " %s=", word);
    for (double v : values) std::fprintf(f, " %.17g", v);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "$end\n");
  std::fclose(f);
  ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
}

TEST_F(HfRecords, GuessFromConvergedFockMatrix) {
  load(water());
  const double enn = prepare();
  scf(enn, 5, 5, 1, 64, 1e-10);
  const int n = n_;
  const std::vector<double> S = record("S", npk()), F = record("Fa", npk());
  const test::ScratchDir scratch("qv_fmatrix");
  const std::string dir = scratch.path();

  for (int spins = 1; spins <= 2; ++spins) {
    SCOPED_TRACE(spins);
    if (spins == 1)
      fmatrix_input(dir, n, {{"s", S}, {"f", F}});
    else
      fmatrix_input(dir, n, {{"s", S}, {"fa", F}, {"fb", F}});
    if (master) testing::internal::CaptureStdout();
    guess_F_inp("Ca", "Cb", "ea", "eb", "S", "guess_na", "guess_nb", n, 0);
    if (master) testing::internal::GetCapturedStdout();
    const auto Ca = record("Ca", int64_t{n} * n), Cb = record("Cb", int64_t{n} * n);
    const auto ea = record("ea", n), eb = record("eb", n);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(eb[i], ea[i], 1e-10) << i;
      for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(sandwich(S, &Ca[i * n], &Ca[j * n], n), i == j ? 1.0 : 0.0, 1e-10);
        EXPECT_NEAR(sandwich(F, &Ca[i * n], &Ca[j * n], n), i == j ? ea[i] : 0.0, 1e-10);
        // Nondegenerate orbitals: beta = alpha up to sign.
        EXPECT_NEAR(std::fabs(sandwich(S, &Ca[i * n], &Cb[j * n], n)), i == j ? 1.0 : 0.0, 1e-8);
      }
    }
    const Result r = scf(enn, 5, 5, 1, 64, 1e-8);
    EXPECT_NEAR(r.e, -74.942079928192, 1e-9);  // psi4 1.3.2, tools/reference/psi4_hf_energies.py
    // Converged at pass 0: the test line follows the first row.
    const std::size_t first = r.out.find("\n   0 ");
    ASSERT_NE(first, std::string::npos);
    const std::size_t next = r.out.find('\n', first + 1);
    EXPECT_EQ(r.out.compare(next + 1, 11, " converged!"), 0) << r.out;
  }
}

TEST_F(HfRecords, PopulationLocalisationOfWater) {
  load(water());
  const double enn = prepare();
  scf(enn, 5, 5, 1, 64, 1e-10);
  if (!master) return;
  const int n = n_, m = 5;
  const std::vector<double> S = record("S", npk());
  std::vector<double> C = record("Ca", int64_t{n} * m), SC(C.size(), 0.0);
  for (int s = 0; s < m; ++s)
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) SC[s * n + p] += packed(S, p, q) * C[s * n + q];
  const std::vector<double> before = C;
  testing::internal::CaptureStdout();
  const double w0 = prloc(C.data(), SC.data(), b_->fatom, n, m, 3);
  localize(C.data(), SC.data(), b_->fatom, n, m, 3);
  const double w1 = prloc(C.data(), SC.data(), b_->fatom, n, m, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_GT(w1, w0 + 0.1);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      EXPECT_NEAR(sandwich(S, &C[i * n], &C[j * n], n), i == j ? 1.0 : 0.0, 1e-12);
      // SC was rotated with C.
      double x = 0.0;
      for (int p = 0; p < n; ++p) x += C[i * n + p] * SC[j * n + p];
      EXPECT_NEAR(x, i == j ? 1.0 : 0.0, 1e-12);
    }
  // The same occupied space: the old orbitals project fully onto the new.
  for (int i = 0; i < m; ++i) {
    double w = 0.0;
    for (int j = 0; j < m; ++j) w += std::pow(sandwich(S, &before[i * n], &C[j * n], n), 2);
    EXPECT_NEAR(w, 1.0, 1e-12) << i;
  }
  testing::internal::CaptureStdout();
  localize(C.data(), SC.data(), b_->fatom, n, m, 3);
  const std::string again = testing::internal::GetCapturedStdout();
  std::size_t lines = 0;
  for (std::size_t at = again.find("  nt = "); at != std::string::npos; at = again.find("  nt = ", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << again;
  EXPECT_NE(again.find("  nt =      0,"), std::string::npos) << again;
}

}  // namespace
}  // namespace qv
