// The SCF by orbital rotations end to end on the reference integrals,
// against peer energies (psi4 1.3.2, conventional integrals,
// spherical functions, convergence 1e-10) and Szabo and Ostlund for H2:
// water in STO-3G (RHF), H2 (RHF), the H atom (UHF and ROHF), a closed
// shell run unrestricted; the pass count after convergence, the iteration
// limit and its warning, and a gradient equal to the threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

#include "hf_fixture.hpp"

namespace qv {
namespace {

// Table lines " %3d..." of an SCF output.
int table_lines(const std::string& out) {
  static const std::regex line(R"(^ +\d+ +-?\d+\.\d{10} +-?\d)");
  int count = 0;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string l = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (std::regex_search(l, line)) ++count;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return count;
}

TEST_F(HfRecords, WaterRhfSto3g) {
  load(water());
  const double enn = prepare();
  EXPECT_NEAR(enn, 8.002367061811, 1e-10);
  const Result r = scf(enn, 5, 5, 1, 64, 1e-8);
  EXPECT_NEAR(r.e, -74.942079928192, 1e-9);
  EXPECT_NEAR(r.ej, 46.2353145557, 1e-8);
  EXPECT_NEAR(r.ex, -8.9802026822, 1e-8);
  const std::vector<double> e = record("ea", n_);
  const double ea[] = {-20.262892, -1.209697, -0.547965, -0.436527, -0.387587, 0.477619, 0.588139};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(e[i], ea[i], 2e-6) << i;
  std::vector<double> T(npk()), D = record("D", npk());
  tracDnn("D", "T", T.data(), 0, 1, n_);
  EXPECT_NEAR(T[0], 74.33492518, 1e-7);
  EXPECT_NEAR(r.e1 - T[0], -194.53448405, 1e-7);
  double electrons = 0.0;
  tracDnn("D", "S", &electrons, 0, 1, n_);
  EXPECT_NEAR(electrons, 10.0, 1e-10);
  EXPECT_NE(r.out.find(" converged!"), std::string::npos);
}

// Natural orbitals of densities made from n_a and n_b of the SCF orbitals:
// occupations 2 for the doubly, 1 for the singly filled, then 0, descending;
// the first orbitals span the filled ones (weight 1 inside them).
TEST_F(HfRecords, NaturalOrbitalsOfWater) {
  load(water());
  const double enn = prepare();
  scf(enn, 5, 5, 1, 64, 1e-8);
  const struct {
    int na, nb;
    bool second;
  } cases[] = {{5, 5, true}, {5, 4, true}, {5, 0, false}};
  const std::vector<double> S = record("S", npk()), C = record("Ca", int64_t{n_} * n_);
  auto pk = [](int64_t p, int64_t q) { return p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; };
  for (const auto& c : cases) {
    scfDnn("Xa", nullptr, "Ca", n_, c.na);
    scfDnn("Xb", nullptr, "Ca", n_, c.nb);
    diagDnn("Xa", c.second ? "Xb" : nullptr, "S", "Ca", "Co", "on", n_);
    const std::vector<double> on = record("on", n_), Co = record("Co", int64_t{n_} * n_);
    for (int k = 0; k < n_; ++k) {
      const double expect = (k < c.na ? 1.0 : 0.0) + (c.second && k < c.nb ? 1.0 : 0.0);
      EXPECT_NEAR(on[k], expect, 1e-10) << c.na << c.nb << " " << k;
      // Weight of natural orbital k inside the first na SCF orbitals.
      double weight = 0.0;
      for (int i = 0; i < c.na; ++i) {
        double o = 0.0;
        for (int p = 0; p < n_; ++p)
          for (int q = 0; q < n_; ++q) o += Co[int64_t{k} * n_ + p] * S[pk(p, q)] * C[int64_t{i} * n_ + q];
        weight += o * o;
      }
      EXPECT_NEAR(weight, k < c.na ? 1.0 : 0.0, 1e-10) << c.na << c.nb << " " << k;
    }
  }
}

TEST_F(HfRecords, HydrogenMoleculeRhf) {
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}, {1, 0.0, 0.0, 1.4, "STO-3G"}});
  const double enn = prepare();
  EXPECT_NEAR(enn, 1.0 / 1.4, 1e-12);
  const Result r = scf(enn, 1, 1, 1, 64, 1e-8);
  EXPECT_NEAR(r.e, -1.116714325, 1e-8);
}

TEST_F(HfRecords, HydrogenAtomUnrestrictedAndRestrictedOpenShell) {
  for (int restricted : {0, 1}) {
    load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
    const double enn = prepare();
    const Result r = scf(enn, 1, 0, restricted, 64, 1e-8);
    EXPECT_NEAR(r.e, -0.466581850, 1e-8) << restricted;
    // Pass 0 converges (nothing to rotate) and exactly one more pass follows.
    EXPECT_EQ(table_lines(r.out), 2) << r.out;
    EXPECT_NE(r.out.find(" converged!"), std::string::npos);
    double s2 = 0.0;
    spin2nn("S", "Ca", "Cb", &s2, n_, 1, 0);
    if (restricted == 0 && master) {
      EXPECT_NEAR(s2, 0.75, 1e-12);
    }
    arena_free(m_);
  }
}

TEST_F(HfRecords, ClosedShellUnrestrictedGivesTheRestrictedEnergy) {
  load(water());
  const double enn = prepare();
  const Result u = scf(enn, 5, 5, 0, 64, 1e-8);
  EXPECT_NEAR(u.e, -74.942079928192, 1e-9);
  double s2 = 1.0;
  spin2nn("S", "Ca", "Cb", &s2, n_, 5, 5);
  EXPECT_NEAR(s2, 0.0, 1e-10);
}

TEST_F(HfRecords, ConvergedIsFollowedByExactlyOnePass) {
  load(water());
  const double enn = prepare();
  const Result r = scf(enn, 5, 5, 1, 64, 1e-6);
  const std::size_t at = r.out.find(" converged!");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(table_lines(r.out.substr(at)), 1);
  EXPECT_EQ(r.out.find(" SCF not converged"), std::string::npos);
}

TEST_F(HfRecords, IterationLimitEndsWithAWarning) {
  load(water());
  const double enn = prepare();
  const Result one = scf(enn, 5, 5, 1, 1, 1e-6);
  EXPECT_EQ(table_lines(one.out), 1);
  EXPECT_EQ(one.out.find(" converged!"), std::string::npos);
  EXPECT_NE(one.out.find(" SCF not converged"), std::string::npos);
  guess();
  const Result three = scf(enn, 5, 5, 1, 3, 1e-12);
  EXPECT_EQ(table_lines(three.out), 3);
  EXPECT_NE(three.out.find(" SCF not converged"), std::string::npos);
}

TEST_F(HfRecords, GradientEqualToTheThresholdDoesNotConverge) {
  // The H atom has nothing to rotate: its gradient is exactly 0, so a
  // threshold of 0 is never passed and the iteration limit ends the run.
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
  const double enn = prepare();
  const Result r = scf(enn, 1, 0, 0, 3, 0.0);
  EXPECT_EQ(table_lines(r.out), 3);
  EXPECT_EQ(r.out.find(" converged!"), std::string::npos);
  EXPECT_NE(r.out.find(" SCF not converged"), std::string::npos);
}

// The report of a correlated density (here the density of 5 alpha and 4
// beta SCF orbitals in "D"): electron count tr(D S) = 9, the potential
// energy tr(D H) - T with both traces summed over the orbitals, "ET",
// "Ev" and "Dipole" written; the natural orbitals have occupations 2 x 4,
// 1, then 0, and are saved as text groups to the path ".".
TEST_F(HfRecords, CorrelatedDensityReportAndNaturalOrbitals) {
  load(water());
  std::vector<double> nuclear;
  const double enn = prepare(&nuclear);
  scf(enn, 5, 5, 1, 64, 1e-8);
  scfDnn("Xa", nullptr, "Ca", n_, 5);
  scfDnn("Xb", nullptr, "Ca", n_, 4);
  add_Xn("D", "Xa", "Xb", 0, 0, 0, 1.0, 1.0, npk());
  char dot[128] = ".";
  disk_write("nosave", 0, dot, sizeof dot);
  disk_alloc("Co", 8 * int64_t{n_} * n_);
  disk_alloc("on", 8 * int64_t{n_});
  testing::internal::CaptureStdout();
  correlated_density_report(nuclear.data(), n_, 0);
  natural_orbitals("Ca", "Co", "on", 1, 5, n_);
  const std::string out = testing::internal::GetCapturedStdout();

  const std::vector<double> C = record("Ca", int64_t{n_} * n_), H = record("H", npk()), T = record("T", npk());
  double t = 0.0, h = 0.0;
  for (int i = 0; i < 9; ++i) {
    const double* c = C.data() + int64_t{i % 5} * n_;
    t += sandwich(T, c, c, n_);
    h += sandwich(H, c, c, n_);
  }
  double et = 0.0, ev = 0.0;
  disk_read("ET", 0, &et, 8);
  disk_read("Ev", 0, &ev, 8);
  EXPECT_NEAR(et, t, 1e-10);
  EXPECT_NEAR(ev, h - t, 1e-10);
  char line[64];
  std::snprintf(line, sizeof line, " n = %15.11lf\n", 9.0);
  EXPECT_NE(out.find(line), std::string::npos) << out;
  std::snprintf(line, sizeof line, " Potential Energy = %15.8lf\n", h - t);
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_NE(out.find(" occupation numbers:\n"), std::string::npos);
  EXPECT_NE(out.find("$ca"), std::string::npos);
  const std::vector<double> on = record("on", n_);
  for (int k = 0; k < n_; ++k) EXPECT_NEAR(on[k], k < 4 ? 2.0 : k == 4 ? 1.0 : 0.0, 1e-10) << k;

  // A closed shell also halves "D" into "Da" and "Db".
  testing::internal::CaptureStdout();
  correlated_density_report(nuclear.data(), n_, 1);
  testing::internal::GetCapturedStdout();
  const std::vector<double> D = record("D", npk()), Da = record("Da", npk()), Db = record("Db", npk());
  for (int64_t k = 0; k < npk(); ++k) {
    EXPECT_EQ(Da[k], 0.5 * D[k]);
    EXPECT_EQ(Db[k], 0.5 * D[k]);
  }
}

}  // namespace
}  // namespace qv
