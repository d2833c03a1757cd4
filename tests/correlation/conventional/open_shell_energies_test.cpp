// The restricted open-shell classes against the same sums formed from the
// fully transformed integrals (pq|rs) with the class formulas written out
// as the textbook spin-orbital cases: doubly occupied d, singly occupied o,
// virtual v, shifted energies e_s + R_s (leaving) and e_s - R_s (entering).
// With no singly occupied orbital the total is the closed-shell kernel's
// E2; with one, the pair classes 6 and 7 are exactly zero.
#include <gtest/gtest.h>

#include <array>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv::open_shell_energies_test {
namespace {

class OpenShellEnergies : public TwoElectron {
 protected:
  void TearDown() override {
    set_transform_limits(0, 0);
    TwoElectron::TearDown();
  }
};

// The spaces follow each other: nc core orbitals left out of the sums, nd doubly occupied, ns
// singly occupied, then the virtuals. Case {1, 2, 2} has doubly occupied 1 and 2, singly occupied
// 3 and 4, and virtuals from 5.
struct Case {
  int nc, nd, ns;
};

TEST_F(OpenShellEnergies, ClassesAgainstTheTransformedIntegrals) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const std::vector<double> C = test::test_orbitals(N);
  const test::Tensor M = test::orbital_integrals(test::gathered_integrals("VNNNN", b_), C, N);
  auto mo = [&](int p, int q, int r, int s) { return M[((p * N + q) * N + r) * N + s]; };
  for (const Case& k : {Case{1, 3, 1}, Case{1, 2, 2}, Case{0, 3, 3}, Case{2, 0, 2}}) {
    SCOPED_TRACE(testing::Message() << "nc " << k.nc << " nd " << k.nd << " ns " << k.ns);
    const int fs = k.nc + k.nd, fv = fs + k.ns, na = k.nd + k.ns;
    std::vector<double> e(N), R(N, 0.0);
    for (int p = 0; p < N; ++p) e[p] = p < fv ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
    // Only singly occupied orbitals get a shift. Neighbouring occupied levels lie 0.13 apart and
    // the first shift is 0.05, so the class 6 denominator stays at or below 2 * (-0.13 + 0.05) =
    // -0.16.
    for (int s = fs; s < fv; ++s) R[s] = 0.05 + 0.02 * (s - fs);
    disk_write("Ca", 0, C.data(), 8 * N * N);
    disk_write("ea", 0, e.data(), 8 * N);
    disk_write("shift", 0, R.data(), 8 * N);

    // want[c] is class c + 1, while the kernel puts the total in got[0] and class c + 1 in got[1 +
    // c].
    std::array<double, 7> want{};
    for (int i = k.nc; i < fs; ++i)
      for (int a = fv; a < N; ++a) {
        // The sum over s is finished before squaring, so products between different singly
        // occupied orbitals count too.
        double g = 0.0;
        for (int s = fs; s < fv; ++s) g += mo(i, s, s, a);
        want[0] += 0.5 * g * g / (e[i] - e[a]);
      }
    for (int i = k.nc; i < fs; ++i)
      for (int j = k.nc; j < fs; ++j) {
        // i and j run over all ordered pairs, so the closed-shell expression needs no factor 1/2.
        for (int a = fv; a < N; ++a)
          for (int b = fv; b < N; ++b)
            want[1] += mo(i, a, j, b) * (2 * mo(i, a, j, b) - mo(i, b, j, a)) / (e[i] + e[j] - e[a] - e[b]);
        // Subtracting the entering energy e_s - R_s is why R[s] appears with a plus sign.
        for (int s = fs; s < fv; ++s)
          for (int b = fv; b < N; ++b)
            want[4] += mo(i, s, j, b) * (2 * mo(i, s, j, b) - mo(i, b, j, s)) / (e[i] + e[j] - e[s] + R[s] - e[b]);
        for (int s = fs; s < fv; ++s)
          for (int t = fs; t < fv; ++t) {
            // x vanishes for s = t, and 0.25 undoes the double counting of the pairs i, j and s,
            // t.
            const double x = mo(i, s, j, t) - mo(i, t, j, s);
            want[5] += 0.25 * x * x / (e[i] + e[j] - e[s] - e[t] + R[s] + R[t]);
          }
      }
    for (int i = k.nc; i < fs; ++i)
      for (int t = fs; t < fv; ++t) {
        // t leaves and s enters, so both shifts add. For s = t the orbital energies cancel and e_i
        // - e_b + 2 R_t remains.
        for (int s = fs; s < fv; ++s)
          for (int b = fv; b < N; ++b)
            want[2] += mo(i, s, t, b) * mo(i, s, t, b) / (e[i] + e[t] + R[t] - e[s] + R[s] - e[b]);
        for (int a = fv; a < N; ++a)
          for (int b = fv; b < N; ++b)
            want[3] += mo(i, a, t, b) * (2 * mo(i, a, t, b) - mo(i, b, t, a)) / (e[i] + e[t] + R[t] - e[a] - e[b]);
      }
    for (int s = fs; s < fv; ++s)
      for (int t = fs; t < fv; ++t)
        for (int a = fv; a < N; ++a)
          for (int b = fv; b < N; ++b) {
            // Both electrons leave singly occupied orbitals, so both shifts enter with plus, and s
            // = t again gives zero.
            const double x = mo(s, a, t, b) - mo(s, b, t, a);
            want[6] += 0.25 * x * x / (e[s] + R[s] + e[t] + R[t] - e[a] - e[b]);
          }

    // RnnnoI reads the orbitals from Ca, so that record must be written first.
    RnnnoI("Rnnna", "VNNNN", "Ca", n_, k.nc, na);
    double got[8] = {};
    E2rNNNoI("Rnnna", "Ca", "ea", "shift", got, k.nc, na, k.nd, n_);
    double total = 0.0;
    for (int c = 0; c < 7; ++c) {
      EXPECT_NEAR(got[1 + c], want[c], 1e-12) << "class " << c + 1;
      total += want[c];
    }
    EXPECT_NEAR(got[0], total, 1e-12);
    if (k.ns == 1) {
      EXPECT_EQ(got[6], 0.0);
      EXPECT_EQ(got[7], 0.0);
    }
    // Classes 1 to 6 each need a doubly occupied orbital i, so only class 7 is left.
    if (k.nd == 0) {
      for (int c = 1; c <= 6; ++c) EXPECT_EQ(got[c], 0.0) << c;
    }
    // The next case makes this record again, possibly with another number of occupied orbitals.
    disk_free("Rnnna");
  }
}

// No singly occupied orbital: the seven classes reduce to the closed-shell
// kernel's energy (class 2), the others zero.
TEST_F(OpenShellEnergies, ClosedShellIsTheClosedShellKernel) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_, np = N * (N + 1) / 2;
  const int nc = 1, no = 4;
  const std::vector<double> C = test::test_orbitals(N);
  std::vector<double> e(N), zero(N * N, 0.0);
  for (int p = 0; p < N; ++p) e[p] = p < nc + no ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
  disk_write("Ca", 0, C.data(), 8 * N * N);
  disk_write("ea", 0, e.data(), 8 * N);
  disk_write("shift", 0, zero.data(), 8 * N);
  disk_write("Da", 0, zero.data(), 8 * np);
  disk_write("Ya", 0, zero.data(), 8 * N * N);
  RnnnoI("Rnnna", "VNNNN", "Ca", n_, nc, no);
  double got[8] = {};
  // Passing no for both occupied counts leaves no singly occupied orbital.
  E2rNNNoI("Rnnna", "Ca", "ea", "shift", got, nc, no, no, n_);
  double Rc[4] = {};
  E2cNNNoI("Rnnna", "Ca", "ea", "Da", "Ya", Rc, nc, no, n_);
  EXPECT_NEAR(got[0], Rc[0], 1e-12);
  // got[2] is class 2, which must carry the whole energy by itself.
  EXPECT_NEAR(got[2], Rc[0], 1e-12);
  for (int c : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(got[c], 0.0) << c;
  disk_free("Rnnna");
}

}  // namespace
}  // namespace qv::open_shell_energies_test
