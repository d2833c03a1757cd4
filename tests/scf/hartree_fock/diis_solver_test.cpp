// The SCF by DIIS on the reference integrals, against the energies the
// rotation solver reaches (psi4 1.3.2, conventional integrals, spherical
// functions, convergence 1e-10): water RHF and its cation ROHF, a closed
// shell run unrestricted, the H atom; the final pass after convergence,
// the iteration limit, an error equal to the threshold, and the effective
// open-shell Fock matrix left in "FJ".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "hf_fixture.hpp"

namespace qv {
namespace {

// Table lines " %3d%18.10lf%15.10lf%13.8lf%9.1lf" of the DIIS output.
int table_lines(const std::string& out) {
  int count = 0;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string l = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int it = 0;
    double x[4];
    char extra = 0;
    if (std::sscanf(l.c_str(), "%d%lf%lf%lf%lf %c", &it, x, x + 1, x + 2, x + 3, &extra) == 5) ++count;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return count;
}

TEST_F(HfRecords, DiisReachesTheRotationSolversEnergies) {
  struct Case {
    int na, nb, restricted;
    double e;  // psi4 1.3.2 (tools/reference/psi4_hf_energies.py)
  } cases[] = {
      {5, 5, 1, -74.942079928192},  // water_sto3g
      {5, 5, 0, -74.942079928192},  // the same closed shell, unrestricted
      {5, 4, 1, -74.659251763736},  // water_cation_sto3g_rohf
      {5, 4, 0, -74.661784360456},  // water_cation_sto3g_uhf
  };
  for (const Case& c : cases) {
    load(water());
    const double enn = prepare();
    const Result r = diis(enn, c.na, c.nb, c.restricted, 64, 1e-8);
    EXPECT_NEAR(r.e, c.e, 1e-9) << c.na << c.nb << c.restricted;
    const std::size_t at = r.out.find(" converged!");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(table_lines(r.out.substr(at)), 1);
    EXPECT_NE(r.out.find(" it.       energy       energy change    gradient     time"), std::string::npos);
    if (c.restricted == 1 && c.na != c.nb) {
      // "FJ" holds the effective Fock matrix of the last pass, which the
      // final orbitals reproduce to convergence.
      Fnn_ro("R", "Fa", "Fb", "S", "Ca", c.nb, c.na - c.nb, n_);
      const auto fj = record("FJ", npk()), ref = record("R", npk()), h = record("H", npk());
      double diff = 0.0, fromh = 0.0;
      for (int k = 0; k < npk(); ++k) {
        diff = std::max(diff, std::abs(fj[k] - ref[k]));
        fromh = std::max(fromh, std::abs(fj[k] - h[k]));
      }
      EXPECT_LT(diff, 1e-6);
      EXPECT_GT(fromh, 0.1);
    }
    arena_free(m_);
  }
}

TEST_F(HfRecords, DiisLimitRunsOneMorePassAndWarns) {
  for (int limit : {0, 1, 3}) {
    load(water());
    const double enn = prepare();
    const Result r = diis(enn, 5, 5, 1, limit, 1e-12);
    EXPECT_EQ(table_lines(r.out), (limit < 1 ? 1 : limit) + 1) << r.out;
    EXPECT_EQ(r.out.find(" converged!"), std::string::npos);
    EXPECT_NE(r.out.find(" SCF not converged"), std::string::npos);
    arena_free(m_);
  }
}

TEST_F(HfRecords, DiisErrorEqualToTheThresholdDoesNotConverge) {
  // The H atom's error vector is exactly 0: a threshold of 0 is never passed.
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
  const double enn = prepare();
  const Result r = diis(enn, 1, 0, 0, 3, 0.0);
  EXPECT_NEAR(r.e, -0.466581850, 1e-8);
  EXPECT_EQ(table_lines(r.out), 4);
  EXPECT_EQ(r.out.find(" converged!"), std::string::npos);
}

}  // namespace
}  // namespace qv
