// The default DM variant against central differences of itself: gradient,
// dipole (dE/dF), Hessian, dipole derivatives and the field-field block;
// invariance under translation, rotation and renumbering; the charge sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <cmath>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Checks the default energy path by displacing coordinates and field, moving and renumbering
// molecules, and provoking refusals and a failed response. Each test gets its own parameter block,
// built in SetUp and freed in TearDown, so a test may overwrite entries of it without touching the
// next one. Most tests go through evaluate(), which sizes the outputs, runs the driver and expects
// a good status; those that need a bad status or multipole outputs call the driver themselves.
// TearDown runs even when the assertion in SetUp fails, hence its null check.
class DmDefault : public ::testing::Test {
 protected:
  void SetUp() override {
    test::dm_arena();
    b_ = test::dm_fixture_block();
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    if (b_ != nullptr) arena_free(b_);
  }
  DmData* b_ = nullptr;
};

struct Molecule {
  // The length of Z sets the atom count; xyz must hold three values for each of them, in the same
  // order.
  const char* name;
  std::vector<double> xyz;
  std::vector<int32_t> Z;
  int charge;
};

// Bohr; slightly distorted so that no symmetry hides a fault.
const Molecule kMolecules[] = {
    {"water", {0.01, -0.02, 0.03, 1.45, 1.09, -0.05, -1.41, 1.13, 0.08}, {8, 1, 1}, 0},
    {"ammonia", {0.02, 0.01, 0.21, 1.78, 0.05, -0.52, -0.93, 1.55, -0.49, -0.88, -1.58, -0.47}, {7, 1, 1, 1}, 0},
    {"ethane",
     {0.02, -0.01, 0.03, 2.91, 0.04, -0.02, -0.70, 1.95, 0.08, -0.66, -0.93, 1.71, -0.71, -1.02, -1.65, 3.63, 1.01,
      1.64, 3.58, 0.90, -1.73, 3.62, -1.96, 0.05},
     {6, 6, 1, 1, 1, 1, 1, 1},
     0},
    {"hydroxide", {0.0, 0.0, 0.0, 0.3, 0.2, 1.8}, {8, 1}, -1},
};

// H and ff are packed lower triangles, and dX has three dipole components per coordinate. These
// three stay empty unless second derivatives are asked for.
struct Result {
  double E = 0;
  std::vector<double> g, mu, H, dX, ff, q;
};

// A null F means no field. For water the second-derivative outputs have 45, 27 and 6 values. The
// status check is not fatal, so a result is returned even after a failure and the caller's
// comparisons still run.
Result evaluate(DmData* b, const Molecule& m, const double* xyz, const double* F, bool second) {
  const int n = static_cast<int>(m.Z.size());
  Result r;
  r.g.assign(3 * n, 0);
  r.mu.assign(3, 0);
  r.q.assign(n, 0);
  if (second) {
    r.H.assign(3 * n * (3 * n + 1) / 2, 0);
    r.dX.assign(9 * n, 0);
    r.ff.assign(6, 0);
  }
  int32_t status = -1;
  dm_energy_1p(&r.E, r.g.data(), r.mu.data(), second ? r.H.data() : nullptr, second ? r.dX.data() : nullptr,
               second ? r.ff.data() : nullptr, nullptr, nullptr, r.q.data(), nullptr, nullptr, nullptr, nullptr, F, xyz,
               m.Z.data(), nullptr, &status, b, m.charge, n, 0, 0, 0);
  EXPECT_EQ(status, kDmGood) << m.name;
  return r;
}

TEST_F(DmDefault, DerivativesAgreeWithCentralDifferences) {
  // A field with three unlike components, so that the field terms enter the gradient and Hessian
  // as well.
  const double F0[3] = {0.004, -0.003, 0.005};
  constexpr double h = 0x1p-13;
  for (const Molecule& m : kMolecules) {
    const int n = static_cast<int>(m.Z.size()), K = 3 * n;
    std::vector<double> x = m.xyz;
    double F[3] = {F0[0], F0[1], F0[2]};
    const Result a = evaluate(b_, m, x.data(), F, true);
    double gmax = 0, hmax = 0, dmax = 0;
    for (int k = 0; k < K + 3; ++k) {
      // One loop covers coordinates and field: for water k = 0 to 8 moves an atom and k = 10
      // changes F[1]. The pointer lets both share the differencing and the restore.
      double* v = k < K ? &x[k] : &F[k - K];
      const double v0 = *v;
      *v = v0 + h;
      const Result p = evaluate(b_, m, x.data(), F, false);
      *v = v0 - h;
      const Result q = evaluate(b_, m, x.data(), F, false);
      *v = v0;
      const double dE = (p.E - q.E) / (2 * h);
      // The dipole is compared with plus dE/dF, sign included.
      const double an = k < K ? a.g[k] : a.mu[k - K];
      gmax = std::max(gmax, std::fabs(dE - an));
      for (int c = 0; c < K; ++c) {
        const double dg = (p.g[c] - q.g[c]) / (2 * h);
        if (k < K) {
          const int r = std::max(k, c), s = std::min(k, c);
          hmax = std::max(hmax, std::fabs(dg - a.H[r * (r + 1) / 2 + s]));
        } else {
          // dX is tested by two routes: here as the field derivative of the gradient, and below as
          // the coordinate derivative of the dipole. Both must give the same stored element.
          dmax = std::max(dmax, std::fabs(dg - a.dX[3 * c + (k - K)]));
        }
      }
      for (int c = 0; c < 3; ++c) {
        const double dmu = (p.mu[c] - q.mu[c]) / (2 * h);
        if (k < K) {
          dmax = std::max(dmax, std::fabs(dmu - a.dX[3 * k + c]));
        } else {
          const int r = std::max(k - K, c), s = std::min(k - K, c);
          // The field-field block shares the tolerance of the Hessian. Its element (2,0) sits at 2
          // * 3 / 2 + 0 = 3.
          hmax = std::max(hmax, std::fabs(dmu - a.ff[r * (r + 1) / 2 + s]));
        }
      }
    }
    // Only the largest deviations are tested, which gives at most three messages per molecule.
    EXPECT_LT(gmax, 1e-7) << m.name;
    EXPECT_LT(hmax, 1e-6) << m.name;
    EXPECT_LT(dmax, 1e-6) << m.name;
  }
}

// Rotation about an axis through the origin, then a shift.
std::vector<double> moved(const std::vector<double>& x, const double* Rm, const double* t) {
  // Rm is stored by rows; the shift is added after the rotation.
  std::vector<double> y(x.size());
  for (size_t a = 0; a < x.size() / 3; ++a)
    for (int r = 0; r < 3; ++r)
      y[3 * a + r] = Rm[3 * r] * x[3 * a] + Rm[3 * r + 1] * x[3 * a + 1] + Rm[3 * r + 2] * x[3 * a + 2] + t[r];
  return y;
}

TEST_F(DmDefault, RigidMotionsAndRenumberingLeaveTheEnergy) {
  const double c = std::cos(0.7), s = std::sin(0.7), c2 = std::cos(-1.1), s2 = std::sin(-1.1);
  // Rz(0.7) Rx(-1.1)
  const double Rx[9] = {1, 0, 0, 0, c2, -s2, 0, s2, c2}, Rz[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  double Rm[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Rm[3 * i + j] = 0;
      // The rotation about x is the right-hand factor, so it acts on the coordinates first.
      for (int k = 0; k < 3; ++k) Rm[3 * i + j] += Rz[3 * i + k] * Rx[3 * k + j];
    }
  const double shift[3] = {3.2, -1.7, 0.4}, none[3] = {0, 0, 0};
  for (const Molecule& m : kMolecules) {
    const int n = static_cast<int>(m.Z.size());
    const Result a = evaluate(b_, m, m.xyz.data(), nullptr, false);
    const std::vector<double> y = moved(m.xyz, Rm, shift);
    const Result r = evaluate(b_, m, y.data(), nullptr, false);
    EXPECT_NEAR(r.E, a.E, 1e-11) << m.name;
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < 3; ++i) {
        double g = 0;
        // The gradient turns with the molecule, and the shift must not enter it.
        for (int j = 0; j < 3; ++j) g += Rm[3 * i + j] * a.g[3 * k + j];
        EXPECT_NEAR(r.g[3 * k + i], g, 1e-10) << m.name;
      }
    // The dipole of a charged system depends on the origin, so hydroxide is left out. For the
    // others the shifted and the unshifted copy must both give the rotated dipole.
    if (m.charge == 0) {
      const Result t = evaluate(b_, m, moved(m.xyz, Rm, none).data(), nullptr, false);
      for (int i = 0; i < 3; ++i) {
        double mu = 0;
        for (int j = 0; j < 3; ++j) mu += Rm[3 * i + j] * a.mu[j];
        EXPECT_NEAR(r.mu[i], mu, 1e-10) << m.name;
        EXPECT_NEAR(t.mu[i], mu, 1e-10) << m.name;
      }
    }
    // Atoms in reverse order: the same energy, the charges follow the atoms.
    Molecule p = m;
    for (int k = 0; k < n; ++k) {
      p.Z[k] = m.Z[n - 1 - k];
      for (int c3 = 0; c3 < 3; ++c3) p.xyz[3 * k + c3] = m.xyz[3 * (n - 1 - k) + c3];
    }
    // Atom k of the reversed molecule is atom n - 1 - k of the original, which is how the charges
    // are matched below.
    const Result q = evaluate(b_, p, p.xyz.data(), nullptr, false);
    EXPECT_NEAR(q.E, a.E, 1e-11) << m.name;
    for (int k = 0; k < n; ++k) EXPECT_NEAR(q.q[k], a.q[n - 1 - k], 1e-10) << m.name;
    // The charges sum to the electrons: the sum of zcore minus the charge.
    double sum = 0, electrons = -m.charge;
    for (int k = 0; k < n; ++k) {
      sum += a.q[k];
      electrons += b_->n[dm_iq(b_, m.Z[k])].zcore;
    }
    EXPECT_NEAR(sum, electrons, 1e-12) << m.name;
  }
}

TEST_F(DmDefault, WithoutMultipolesAndWithCodeMinusOne) {
  // Every lmul 0: the response is the charge block alone; still exact derivatives.
  for (int e = 0; e < b_->nelem; ++e) b_->n[e].lmul = 0;
  const Molecule& m = kMolecules[0];
  const Result a = evaluate(b_, m, m.xyz.data(), nullptr, true);
  constexpr double h = 0x1p-13;
  std::vector<double> x = m.xyz;
  for (int k = 0; k < 9; ++k) {
    const double v0 = x[k];
    x[k] = v0 + h;
    const Result p = evaluate(b_, m, x.data(), nullptr, false);
    x[k] = v0 - h;
    const Result q = evaluate(b_, m, x.data(), nullptr, false);
    x[k] = v0;
    EXPECT_NEAR((p.E - q.E) / (2 * h), a.g[k], 1e-7);
    // c stops at k, so the packed index needs no swap of row and column.
    for (int c = 0; c <= k; ++c) EXPECT_NEAR((p.g[c] - q.g[c]) / (2 * h), a.H[k * (k + 1) / 2 + c], 1e-6);
  }
  // Code -1 reports minus the reference charges and nothing else changes.
  b_->me = -1;
  // The derivatives above were taken before the code was changed. The block still has its
  // multipoles off, so the energy can be compared with a.E bit for bit.
  const Result r = evaluate(b_, m, m.xyz.data(), nullptr, false);
  EXPECT_EQ(r.E, a.E);
  double sum = 0;
  for (double q : r.q) sum += q;
  EXPECT_EQ(sum, 0.0);  // -qn of a neutral molecule
  // The two O-H distances differ in this distorted water, so exact equality shows that the
  // reported values do not follow the geometry.
  EXPECT_EQ(r.q[1], r.q[2]);
}

TEST_F(DmDefault, RefusalsBeforeTheWork) {
  const Molecule& m = kMolecules[0];
  std::vector<double> x = m.xyz;
  // Puts the second atom exactly on the first. The message counts atoms from 1.
  x[3] = x[0];
  x[4] = x[1];
  x[5] = x[2];
  QV_EXPECT_STOP(evaluate(b_, m, x.data(), nullptr, false), "DM: atoms 1 and 2 are closer than 0.001 bohr");
  // The entries at indices 0 and 3 are made to cancel, while the message names the elements by
  // atomic number. The dollar sign is escaped because the expected text is a pattern.
  QV_EXPECT_STOP(
      {
        dm_ua(b_, 0)[4] = -dm_ua(b_, 3)[4];
        evaluate(b_, m, m.xyz.data(), nullptr, false);
      },
      "'\\$dmdata' ua a of elements 8 and 1 sum to zero");
  Molecule ion = m;
  // Neutral water has 8 electrons here, and a charge of -9 raises that to 17.
  ion.charge = -9;  // 17 electrons for 12 slots
  QV_EXPECT_STOP(evaluate(b_, ion, m.xyz.data(), nullptr, false),
                 "DM: charge -9 leaves 17 electrons for 12 slots of the occupation guess");
}

TEST_F(DmDefault, ANegativeResponseMatrixSetsTheStatus) {
  b_->ws[1] = -50;  // the ridge of the charge block made negative
  const Molecule& m = kMolecules[0];
  double E = 0;
  int32_t status = 0;
  testing::internal::CaptureStdout();
  // Only the energy and the status are requested. The last argument is 1 here and 0 in the other
  // calls, and the printed matrix and energy are looked for below.
  dm_energy_1p(&E, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, m.xyz.data(), m.Z.data(), nullptr, &status, b_, 0, 3, 0, 0, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // The failure is reported through the status and the run goes on: the energy line is still
  // printed.
  EXPECT_EQ(status, kDmUnconverged);
  EXPECT_NE(out.find("h:\n"), std::string::npos);
  EXPECT_NE(out.find("E = "), std::string::npos);
}

TEST_F(DmDefault, MultipoleOutputsAgreeWithTheDipole) {
  const Molecule& m = kMolecules[0];
  const int32_t ranks[3] = {2, 1, 1};
  // An atom of rank L has (L + 1)^2 components: 9 for rank 2 and 4 for rank 1, so Lm = 17 and the
  // packed response has 17 * 18 / 2 = 153 values.
  const int Lm = 9 + 4 + 4;
  std::vector<double> mult(Lm, 0), resp(Lm * (Lm + 1) / 2, 0), pot(2, 7.0);
  double E = 0, mu[3], q[3];
  dm_energy_1p(&E, nullptr, mu, nullptr, nullptr, nullptr, pot.data(), nullptr, q, mult.data(), resp.data(), nullptr,
               nullptr, nullptr, m.xyz.data(), m.Z.data(), ranks, nullptr, b_, 0, 3, 0, 0, 0);
  EXPECT_EQ(pot[0], 7.0);  // no points: untouched
  // Atom-major: the charge shift, then order 1 (z, x, y) times 3: mu = -sum (R q + sqrt 3 m).
  const int at[3] = {0, 9, 13};
  for (int c = 0; c < 3; ++c) {
    const int comp = c == 0 ? 2 : c == 1 ? 3 : 1;  // x at 1c, y at 1s, z at m = 0
    double v = 0;
    for (int a = 0; a < 3; ++a)
      v -= m.xyz[3 * a + c] * mult[at[a]] + std::sqrt(3.0) * mult[at[a] + comp] / 3;
    EXPECT_NEAR(v, mu[c], 1e-12) << c;
  }
  double sum = 0;
  for (int a = 0; a < 3; ++a) sum += mult[at[a]];
  EXPECT_NEAR(sum, 0, 1e-12);  // the shifts of a neutral molecule
  // The response of the charges is that of a Laplacian: its rows over the
  // charge positions sum to zero.
  for (int i = 0; i < Lm; ++i) {
    double r = 0;
    for (int a = 0; a < 3; ++a) {
      const int j = at[a];
      // The response is packed, so the larger index is the row. Row i = 4 adds resp[10], resp[49]
      // and resp[95]. The sum vanishes for multipole rows too, since a potential equal on all
      // atoms moves no charge.
      r += i >= j ? resp[i * (i + 1) / 2 + j] : resp[j * (j + 1) / 2 + i];
    }
    EXPECT_NEAR(r, 0, 1e-10) << i;
  }
}

}  // namespace
}  // namespace qv
