// The direct Coulomb-exchange build and the direct SCF on water: the build
// against the stored-integral builders over the reference integrals, a
// zero density, the counts; the solver against the peer energies (psi4
// 1.3.2, conventional integrals, spherical functions, convergence 1e-10,
// tools/reference/psi4_hf_energies.py), its limits, its integral column,
// and Fock matrices formed from the final densities alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hf_fixture.hpp"

namespace qv {
namespace {

double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

// Lines of the direct table (" %3d%18.10lf%15.10lf%13.8lf%13.8lf%9.1lf%13lld"):
// the integral counts, in order.
std::vector<long long> table_counts(const std::string& out) {
  std::vector<long long> counts;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string l = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int it = 0;
    double x[5];
    long long c = 0;
    char extra = 0;
    if (std::sscanf(l.c_str(), "%d%lf%lf%lf%lf%lf%lld %c", &it, x, x + 1, x + 2, x + 3, x + 4, &c, &extra) == 7)
      counts.push_back(c);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return counts;
}

TEST_F(HfRecords, DirectBuildEqualsTheStoredBuilders) {
  for (const char* set : {"STO-3G", "cc-pVDZ"}) {
    load(water(set));
    prepare();
    estimates(1e-15);
    // Guess densities: 5 alpha, 4 beta orbitals.
    scfDnn("Da", nullptr, "Ca", n_, 5);
    scfDnn("Db", nullptr, "Ca", n_, 4);
    std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
    FJKrI("J", "K", "Da", "VNNNN", n_);
    FJKnn("Molecule", "Basis", "Da", "Db", "dJ", "dK", 1e-14, "dKb", "QNN", blocks.data(), values.data(), 1);
    EXPECT_LT(max_diff(record("J", npk()), record("dJ", npk())), 1e-11) << set;
    EXPECT_LT(max_diff(record("K", npk()), record("dK", npk())), 1e-11) << set;
    EXPECT_GT(values[Nproc], 0);
    FJKuI("Ju", "Ka", "Kb", "Da", "Db", "VNNNN", n_);
    FJKnn("Molecule", "Basis", "Da", "Db", "dJu", "dKa", 1e-14, "dKb", "QNN", blocks.data(), values.data(), 0);
    EXPECT_LT(max_diff(record("Ju", npk()), record("dJu", npk())), 1e-11) << set;
    EXPECT_LT(max_diff(record("Ka", npk()), record("dKa", npk())), 1e-11) << set;
    EXPECT_LT(max_diff(record("Kb", npk()), record("dKb", npk())), 1e-11) << set;
    arena_free(m_);
    TearDown();  // a fresh store for the larger basis
    SetUp();
  }
}

TEST_F(HfRecords, DirectBuildOfAZeroDensityIsZero) {
  load(water());
  prepare();
  estimates(1e-10);
  std::vector<double> zero(npk(), 0.0);
  if (master) {
    disk_write("Da", 0, zero.data(), 8 * npk());
    disk_write("Db", 0, zero.data(), 8 * npk());
  }
  std::vector<int64_t> blocks(Nproc + 1, 7), values(Nproc + 1, 7);
  for (int closed : {1, 0}) {
    FJKnn("Molecule", "Basis", "Da", "Db", "J", "Ka", 1e-10, "Kb", "QNN", blocks.data(), values.data(), closed);
    for (const char* r : {"J", "Ka"}) {
      const std::vector<double> m = record(r, npk());
      for (double x : m) ASSERT_EQ(x, 0.0) << r << closed;  // not NaN
    }
    for (int p = 0; p <= Nproc; ++p) {
      EXPECT_EQ(blocks[p], 0);
      EXPECT_EQ(values[p], 0);
    }
  }
  arena_free(m_);
}

TEST_F(HfRecords, DirectSolverReachesTheStoredEnergies) {
  struct Case {
    int na, nb, restricted;
    double e;  // psi4 1.3.2 (tools/reference/psi4_hf_energies.py)
  } cases[] = {
      {5, 5, 1, -74.942079928192},  // water_sto3g
      {5, 4, 1, -74.659251763736},  // water_cation_sto3g_rohf
      {5, 4, 0, -74.661784360456},  // water_cation_sto3g_uhf
  };
  for (const Case& c : cases) {
    load(water());
    const double enn = prepare();
    const Result r = direct(enn, c.na, c.nb, c.restricted, 64);
    EXPECT_NEAR(r.e, c.e, 1e-9) << c.na << c.nb << c.restricted;
    const std::size_t at = r.out.find(" converged!");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(table_counts(r.out.substr(at)).size(), 1u);
    EXPECT_NE(r.out.find(" it.       energy         change         gradient     change       time     integrals"),
              std::string::npos);
    EXPECT_EQ(r.out.find(" SCF not converged"), std::string::npos);

    // The Fock matrices are the core Hamiltonian plus the two-electron
    // matrices of the final densities, with nothing of earlier passes; the
    // last line counts the integral values of that build.
    std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
    const bool closed = c.restricted != 0 && c.na == c.nb;
    FJKnn("Molecule", "Basis", "Da", "Db", "J2", "Ka2", 1e-12, "Kb2", "QNN", blocks.data(), values.data(),
          closed ? 1 : 0);
    const std::vector<double> h = record("H", npk()), j = record("J2", npk());
    for (const char* spin : {"a", "b"}) {
      if (closed && spin[0] == 'b') break;
      const std::vector<double> k = record(spin[0] == 'a' ? "Ka2" : "Kb2", npk());
      const std::vector<double> f = record(spin[0] == 'a' ? "Fa" : "Fb", npk());
      std::vector<double> sum(npk());
      for (int64_t x = 0; x < npk(); ++x) sum[x] = h[x] + j[x] + k[x];
      EXPECT_LT(max_diff(f, sum), 1e-12) << spin;
    }
    if (master) {
      EXPECT_EQ(table_counts(r.out).back(), values[Nproc]);
      int64_t total = 0;
      for (int p = 0; p < Nproc; ++p) total += values[p];
      EXPECT_EQ(total, values[Nproc]);
    }
    arena_free(m_);
  }
}

// A limit below 1 still runs the one pass whose energies the caller reports.
TEST_F(HfRecords, DirectSolverLimitsRunAtLeastOnePass) {
  for (int limit : {0, 1, 3}) {
    load(water());
    const double enn = prepare();
    const Result r = direct(enn, 5, 5, 1, limit, 1e-12);
    EXPECT_EQ(table_counts(r.out).size(), static_cast<std::size_t>(std::max(limit, 1))) << r.out;
    EXPECT_EQ(r.out.find(" converged!"), std::string::npos);
    EXPECT_NE(r.out.find(" SCF not converged"), std::string::npos);
    // The pass's energy is the energy of the orbitals left behind.
    EXPECT_LT(r.e, -74.0);
    EXPECT_GT(r.e, -75.0);
    arena_free(m_);
  }
}

TEST_F(HfRecords, DirectSolverOnCcPvdz) {
  load(water("cc-pVDZ"));
  const double enn = prepare(nullptr, false);
  const Result r = direct(enn, 5, 5, 1, 64, 1e-8);
  EXPECT_NEAR(r.e, -75.989795819918, 1e-10);  // water_ccpvdz
}

}  // namespace
}  // namespace qv
