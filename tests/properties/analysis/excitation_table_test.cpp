// The excitation table: orbitals orthonormal in the overlap give the same
// transition dipoles wherever the origin is (K + a S between orthogonal
// orbitals adds nothing); pairs ascend in energy difference; no virtual
// orbitals leave the headings alone.
#include "properties/analysis/excitation_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "property_fixture.hpp"

namespace qv {
namespace {

std::vector<TestAtom> water(double shift) {
  return {{8, shift, -0.143225816552 - shift, 0.3 * shift, "cc-pVDZ"},
          {1, 1.638036840407 + shift, 1.136548822547 - shift, 0.3 * shift, "cc-pVDZ"},
          {1, -1.638036840407 + shift, 1.136548822547 - shift, 0.3 * shift, "cc-pVDZ"}};
}

// Random orbitals, orthonormal in the overlap (Gram-Schmidt), energies ascending.
void orbitals(const BasisBlock* b) {
  const int n = b->nbf;
  std::vector<double> S(n * (n + 1) / 2), C(n * n), e(n);
  SbbNN(S.data(), b, 1e-15);
  const auto s = [&](int p, int q) { return p >= q ? S[p * (p + 1) / 2 + q] : S[q * (q + 1) / 2 + p]; };
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double& x : C) x = u(rng);
  const auto dot = [&](int i, int j) {
    double x = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) x += C[p + n * i] * s(p, q) * C[q + n * j];
    return x;
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const double o = dot(i, j);
      for (int p = 0; p < n; ++p) C[p + n * i] -= o * C[p + n * j];
    }
    const double norm = std::sqrt(dot(i, i));
    for (int p = 0; p < n; ++p) C[p + n * i] /= norm;
    e[i] = -1.0 + 0.1 * i + 0.01 * u(rng);
  }
  disk_write("C", 0, C.data(), 8 * int64_t{n} * n);
  disk_write("e", 0, e.data(), 8 * int64_t{n});
}

TEST_F(PropertyRecords, ExcitationTableIsOriginIndependent) {
  BasisBlock* b = load(water(0.0));
  orbitals(b);
  testing::internal::CaptureStdout();
  scf_evo("Molecule", "Basis", "C", "e", 5, 0, 1e-12);
  const std::string here = testing::internal::GetCapturedStdout();
  // The same orbitals about a shifted origin.
  test_molecule(water(2.5));
  testing::internal::CaptureStdout();
  scf_evo("Molecule", "Basis", "C", "e", 5, 0, 1e-12);
  const std::string there = testing::internal::GetCapturedStdout();
  EXPECT_EQ(here, there);
  // 5 x 19 pairs, ascending.
  const size_t start = here.find("z        \n") + 11;
  double last = -1.0;
  int lines = 0;
  for (size_t at = start; at < here.size();) {
    const size_t end = here.find('\n', at);
    int o, v;
    double d;
    ASSERT_EQ(std::sscanf(here.c_str() + at, "%d %d %lf", &o, &v, &d), 3);
    EXPECT_GE(d, last);
    last = d;
    ++lines;
    at = end + 1;
  }
  EXPECT_EQ(lines, 5 * 19);
  testing::internal::CaptureStdout();
  scf_evo("Molecule", "Basis", "C", "e", 24, 0, 1e-12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n one-electron approximation to excitation energies\n and transition dipole moments:\n"
            "  io   iv      ev - eo    x            y            z        \n");
}

}  // namespace
}  // namespace qv
