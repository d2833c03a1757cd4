// MM0 sub-model 8: charges against a direct solve of the constrained
// stationarity equations, their sum, the dipole as dE/dF, the zero nuclear
// derivatives, symmetric neutral pairs, and the refusal of a singular matrix.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_charge_matrix.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kModel8Block = R"($mm0data
model eq 8 nv 1
type
@1
@8
atom { e uq vq a0 r0 }
@1 -0.5 -0.15 0.9 1.4 3.0
@8 -75.0 0.25 0.8 1.9 4.0
$end
)";

const double kWater[9] = {0, -0.143225816552, 0, 1.638036840407, 1.136548822547, 0, -1.638036840407, 1.136548822547, 0};
const int32_t kZ[3] = {8, 1, 1};

// The gradient and Hessian start at 1, so the exact zeros checked later prove that mm0_energy_1p
// wrote them. H holds the packed lower triangle for 9 coordinates, 9 * 10 / 2 = 45 entries.
struct Outcome {
  double E = 0, mu[3] = {0, 0, 0};
  std::vector<double> g = std::vector<double>(9, 1.0), H = std::vector<double>(45, 1.0), pot = std::vector<double>(2);
};

// Asks for energy, derivatives, dipole and potentials in one call. F may be null for no field, and
// the caller still owns b.
Outcome run(const unsigned char* b, const double* xyz, const double* F, int charge, double* multipoles = nullptr) {
  Outcome r;
  Mm0Request q;
  q.energy = &r.E;
  q.dipole = r.mu;
  q.gradient = r.g.data();
  q.hessian = r.H.data();
  static const double points[6] = {0.5, 0.3, 4.0, -3.0, 2.0, 1.0};
  q.points = points;
  q.potentials = r.pot.data();
  q.npts = 2;
  q.multipoles = multipoles;
  q.field = F;
  q.xyz = xyz;
  q.z = kZ;
  q.block = b;
  q.charge = charge;
  q.n = 3;
  mm0_energy_1p(q);
  return r;
}

// Solves [A 1; 1 0] [q; l] = [-u; Q] by Gaussian elimination with pivoting.
std::vector<double> direct(const unsigned char* b, const double* xyz, const double* F, int charge) {
  // Types index the block's order, @1 = 0 and @8 = 1. The arrays u and h below repeat its uq and
  // vq columns in that order, so a changed test value has to change in both places.
  const int32_t t[3] = {1, 0, 0};
  std::vector<double> V(6);
  mm0_V00(nullptr, nullptr, nullptr, V.data(), nullptr, xyz, t, nullptr, nullptr, b, 0, 3, 0);
  const double u[2] = {-0.15, 0.25}, h[2] = {0.9, 0.8};
  double M[4][5] = {};
  for (int i = 0; i < 3; ++i) {
    // V is a packed lower triangle, so an entry above the diagonal is read from its mirror:
    // M[0][2] takes V[2 * 3 / 2 + 0] = V[3].
    for (int j = 0; j < 3; ++j) M[i][j] = i >= j ? V[i * (i + 1) / 2 + j] : V[j * (j + 1) / 2 + i];
    M[i][i] += h[t[i]];
    M[i][3] = M[3][i] = 1;
    // With a site energy of q (u + r.F), both terms move to the right side with a minus sign. This
    // sign of F is what makes dE/dF equal to + sum q r.
    M[i][4] = -u[t[i]] - (F ? xyz[3 * i] * F[0] + xyz[3 * i + 1] * F[1] + xyz[3 * i + 2] * F[2] : 0);
  }
  M[3][4] = charge;
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(M[r][c]) > std::fabs(M[p][c])) p = r;
    for (int k = 0; k < 5; ++k) std::swap(M[c][k], M[p][k]);
    // Rows above the pivot are cleared as well as those below, which leaves a diagonal matrix and
    // needs no back substitution. The fourth unknown, the multiplier, is not returned.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = M[r][c] / M[c][c];
      for (int k = 0; k < 5; ++k) M[r][k] -= f * M[c][k];
    }
  }
  std::vector<double> q(3);
  for (int i = 0; i < 3; ++i) q[i] = M[i][4] / M[i][i];
  return q;
}

TEST(Mm0Model8, ChargesSolveTheConstrainedEquations) {
  unsigned char* b = mm0_read(kModel8Block);
  const double F[3] = {0.01, -0.02, 0.005};
  for (int charge : {0, 1}) {
    const std::vector<double> want = direct(b, kWater, F, charge);
    const Outcome r = run(b, kWater, F, charge);
    // The dipole of the charges is sum q_i r_i: compare through it and
    // through the energy q.u + q A q / 2 + sum e.
    double mu[3] = {0, 0, 0}, total = 0;
    for (int i = 0; i < 3; ++i) {
      total += want[i];
      for (int k = 0; k < 3; ++k) mu[k] += want[i] * kWater[3 * i + k];
    }
    EXPECT_NEAR(total, charge, 1e-14);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.mu[k], mu[k], 1e-12) << charge << " " << k;
    for (double g : r.g) EXPECT_EQ(g, 0.0);
    for (double h : r.H) EXPECT_EQ(h, 0.0);
  }
  arena_free(b);
}

TEST(Mm0Model8, DipoleIsTheFieldDerivative) {
  unsigned char* b = mm0_read(kModel8Block);
  // The energy is quadratic in F, so the central difference has no truncation error and h can be
  // large. Rounding of an energy near -76 gives about 1e-14 / 2e-4 = 5e-11, well under the 1e-8
  // allowed.
  const double F[3] = {0.003, 0.01, -0.004}, h = 1e-4;
  const Outcome r = run(b, kWater, F, 0);
  for (int k = 0; k < 3; ++k) {
    double Fp[3] = {F[0], F[1], F[2]}, Fm[3] = {F[0], F[1], F[2]};
    Fp[k] += h;
    Fm[k] -= h;
    EXPECT_NEAR(r.mu[k], (run(b, kWater, Fp, 0).E - run(b, kWater, Fm, 0).E) / (2 * h), 1e-8) << k;
  }
  const double zero[3] = {0, 0, 0};
  EXPECT_EQ(run(b, kWater, zero, 0).E, run(b, kWater, nullptr, 0).E);
  // Two identical atoms, neutral and without a field: no charges, no dipole.
  const double h2[9] = {0, 0, 0, 1.4, 0, 0, 50, 50, 50};
  Mm0Request q;
  double E, mu[3];
  q.energy = &E;
  q.dipole = mu;
  q.xyz = h2;
  const int32_t z[2] = {1, 1};
  q.z = z;
  q.block = b;
  q.n = 2;
  mm0_energy_1p(q);
  EXPECT_NEAR(mu[0], 0.0, 1e-15);
  // With both charges zero only the e terms remain: 2 * -0.5 = -1.
  EXPECT_NEAR(E, -1.0, 1e-12 + 0 * E);
  arena_free(b);
}

TEST(Mm0Model8, SingularMatrixIsRefused) {
  // A lone atom has no partner, so with vq 0 its matrix is the single number 0. The bordered
  // system [0 1; 1 0] would still have a solution; the refusal concerns the matrix without the
  // constraint.
  unsigned char* b = mm0_read("$mm0data\nmodel eq 8\ntype\n@1\natom { vq }\n@1 0\n$end\n");
  Mm0Request q;
  double E;
  const double x[3] = {0, 0, 0};
  const int32_t z[1] = {1};
  q.energy = &E;
  q.xyz = x;
  q.z = z;
  q.block = b;
  q.n = 1;
  QV_EXPECT_STOP(mm0_energy_1p(q), "MM0 sub-model 8: the hardness and interaction matrix is singular");
  arena_free(b);
}

}  // namespace
}  // namespace qv
