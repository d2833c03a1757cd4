// Gradient and energy from two-particle density records. References: the
// two-electron energy of a test density from the Obara-Saika integrals of
// the shell-pair tests over all N^4 function quartets (STO-3G) and from J
// and K over the integral record (cc-pVDZ); central differences
// of that energy driver along one direction that moves every atom, with the
// density record held fixed; translational invariance (the gradient sums to zero).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "record_scf.hpp"
#include "support/stop_expect.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kTauStoredGradient = 1e-12;

// 2 sum D_pq D_rs (pq|rs) - sum D_pr D_qs (pq|rs) over all quartets.
double reference_energy(const std::vector<double>& R, const std::vector<double>& D, int64_t n) {
  double e = 0.0;
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q < n; ++q)
      for (int64_t r = 0; r < n; ++r)
        for (int64_t s = 0; s < n; ++s)
          e += R[((p * n + q) * n + r) * n + s] * (2.0 * D[p * n + q] * D[r * n + s] - D[p * n + r] * D[q * n + s]);
  return e;
}

double& coordinate(TestAtom& a, int x) { return x == 0 ? a.x : x == 1 ? a.y : a.z_; }

class StoredGradient : public TwoElectron {
 protected:
  // The density record "G" over the quartets VbbbbI stores for atoms.
  std::vector<Entry> density_record(const std::vector<TestAtom>& atoms) {
    load(atoms);
    write_record("VNNNN", b_, Writer::kShells, kTauStoredGradient);
    std::vector<Entry> g = gamma_entries(read_record("VNNNN", b_), b_, test_density(n_));
    put_entries("G", b_, g);
    return g;
  }
  double energy_at(const std::vector<TestAtom>& atoms, const std::vector<Entry>& g) {
    load(atoms);
    put_entries("G", b_, g);
    double e = 0.0;
    VbbbbDI("G", &e, b_, kTauStoredGradient);
    return e;
  }
  std::vector<double> gradient(double start = 0.0) {
    std::vector<double> grad(3 * b_->natom, start);
    VbbbbxDI("G", grad.data(), b_, kTauStoredGradient);
    return grad;
  }
};

TEST_F(StoredGradient, EnergyIsTheTwoElectronEnergy) {
  density_record(water_b());
  double e = 0.0;
  VbbbbDI("G", &e, b_, kTauStoredGradient);
  const double want = reference_energy(reference_eri(b_), test_density(n_), n_);
  EXPECT_NEAR(e, want, 1e-10 * std::fabs(want));
  // With d shells, against J and K of P = 2D over the integral record (the
  // record's SCF reproduces Psi4 in cc-pVDZ): E2 = P.J/2 - P.K/4.
  density_record(water_b("cc-pVDZ"));
  VbbbbDI("G", &e, b_, kTauStoredGradient);
  std::vector<double> P = test_density(n_), J, K;
  for (double& x : P) x *= 2.0;
  test_scf::coulomb_exchange("VNNNN", b_, P, J, K);
  double e2 = 0.0;
  for (size_t x = 0; x < P.size(); ++x) e2 += P[x] * (0.5 * J[x] - 0.25 * K[x]);
  EXPECT_NEAR(e, e2, 1e-10 * std::fabs(e2));
}

TEST_F(StoredGradient, GradientMatchesDifferencesAndSumsToZero) {
  const double h = 1.25e-5;
  for (const char* set : {"STO-3G", "cc-pVDZ"}) {
    const std::vector<TestAtom> atoms = water_b(set);
    const std::vector<Entry> g = density_record(atoms);
    // The driver adds to what the gradient holds.
    std::vector<double> grad = gradient(1.0);
    for (double& x : grad) x -= 1.0;
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(grad[x] + grad[3 + x] + grad[6 + x], 0.0, 1e-10) << set;
    // Along one direction that moves every coordinate by a different amount.
    constexpr double dir[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};
    std::vector<TestAtom> plus = atoms, minus = atoms;
    double slope = 0.0;
    for (int a = 0; a < 3; ++a)
      for (int x = 0; x < 3; ++x) {
        coordinate(plus[a], x) += h * dir[3 * a + x];
        coordinate(minus[a], x) -= h * dir[3 * a + x];
        slope += dir[3 * a + x] * grad[3 * a + x];
      }
    const double diff = (energy_at(plus, g) - energy_at(minus, g)) / (2.0 * h);
    // At this step the difference is good to 2e-8 (cc-pVDZ; 2e-6 at 1e-4):
    // one component 3e-7 off fails.
    EXPECT_NEAR(slope, diff, 1e-7) << set;
  }
}

// Chunks of 83 (E + 2) words and up put a code word as the last word of a
// chunk and cut entries at every place; the sums must not change at all.
TEST_F(StoredGradient, ChunkSizeChangesNothing) {
  density_record(water_b());
  const std::vector<double> want = gradient();
  for (int64_t W = 83; W <= 120; ++W) {
    block_record::set_chunk_words(W);
    EXPECT_EQ(gradient(), want) << "W = " << W;
  }
}

TEST_F(StoredGradient, EmptyRecordAddsNothing) {
  load(water_b());
  put_entries("G", b_, {});
  EXPECT_EQ(gradient(0.25), std::vector<double>(9, 0.25));
  double e = 7.0;
  VbbbbDI("G", &e, b_, kTauStoredGradient);
  EXPECT_EQ(e, 0.0);
}

using StoredGradientDeath = StoredGradient;

TEST_F(StoredGradientDeath, ForeignRecordStops) {
  // The bytes of an STO-3G record under a cc-pVDZ basis.
  const std::vector<Entry> g = density_record(water_b());
  int64_t words = 0;
  for (const Entry& e : g) words += 1 + static_cast<int64_t>(e.v.size());
  std::vector<unsigned char> bytes(block_record::header_bytes(b_->nshell) + 8 * words);
  disk_read("G", 0, bytes.data(), static_cast<int64_t>(bytes.size()));
  load(water_b("cc-pVDZ"));
  disk_write("G", 0, bytes.data(), static_cast<int64_t>(bytes.size()));
  QV_EXPECT_STOP(gradient(), "'G' \\(5 shells, largest 81\\) is not of this basis");
}

}  // namespace
}  // namespace qv
