// Cartesian multipole sums: pair energies of charges, dipoles and higher
// moments against closed forms, the force contraction against central
// differences, rotation invariance with tensor moments, the split over
// processes, the spherical conversions and the dispersion factors.
#include "models/mm/force_field/cartesian_multipoles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/model_hessian/multipole_tensors.hpp"
#include "models/mm/force_field/system_fixture.hpp"
#include "runtime/process.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Each test checks the multipole sums against an independent value: a closed form, a difference
// quotient, a rotated copy or a second routine. Moments and potentials are flat arrays with one
// block per atom, ordered by degree, whose length mm_ncomp gives from the atom's highest degree.
// The mm_Vnn2 sum turns moments into potentials, pair_energy contracts the two into an energy, and
// mm_uqxn contracts them into a gradient, which needs potentials one degree above the moments. The
// sums add into their output, so buffers start at zero, and tests that change the global Iproc put
// it back.
constexpr double kSqrt3 = 1.7320508075688772;

// Exponents of the 35 components of degrees 0 .. 4 in block order.
constexpr int kExp[35][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2},
                             {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0},
                             {2, 0, 1}, {1, 2, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}, {4, 0, 0},
                             {0, 4, 0}, {0, 0, 4}, {3, 1, 0}, {3, 0, 1}, {1, 3, 0}, {0, 3, 1}, {1, 0, 3},
                             {0, 1, 3}, {2, 2, 0}, {2, 0, 2}, {0, 2, 2}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}};

// Energy of the pairs once: half of sum_i Q_i . V_i after mm_Vnn2.
double pair_energy(const std::vector<double>& Q, const std::vector<double>& x, const std::vector<int32_t>& L,
                   std::vector<double>* V = nullptr, const std::vector<int32_t>* Lv = nullptr) {
  const int N = static_cast<int>(L.size());
  // Potentials may reach a higher degree than the moments, as the gradient requires, but lv[i]
  // must not be below L[i], or the contraction would read into the next atom's block.
  const std::vector<int32_t>& lv = Lv ? *Lv : L;
  // Every atom belongs to process 0, so the full energy comes out only while Iproc is 0.
  const std::vector<int32_t> owner(N, 0);
  std::vector<double> v(mm_nl(nullptr, lv.data(), N), 0.0);
  mm_Vnn2(v.data(), Q.data(), x.data(), lv.data(), L.data(), owner.data(), N);
  double e = 0;
  // Two running offsets are needed because the blocks differ in length: with L = 0 and lv = 1 an
  // atom takes one entry of Q but four of v.
  int64_t a = 0, b = 0;
  for (int i = 0; i < N; ++i) {
    // Each pair enters the potentials of both its atoms, so the plain sum Q . V holds it twice and
    // the factor 0.5 restores one count.
    for (int c = 0; c < mm_ncomp(L[i]); ++c) e += 0.5 * Q[b + c] * v[a + c];
    a += mm_ncomp(lv[i]);
    b += mm_ncomp(L[i]);
  }
  if (V) *V = v;
  return e;
}

// The shared fixture for its arena; these tests build no system.
class CartesianMultipoles : public test::MmSystemTest {};

// One row of the table: a single unit component at atom 1 and the energy it must give.
struct ClosedForm {
  const char* name;
  int component;                    // the one Cartesian component of the moment at atom 1
  double (*want)(const double* r);  // energy with a unit charge at atom 0, r = x1 - x0
};

double r2(const double* r) { return r[0] * r[0] + r[1] * r[1] + r[2] * r[2]; }

TEST_F(CartesianMultipoles, OneMomentAgainstAUnitChargeMatchesItsClosedForm) {
  // Taylor moments: the potential of Q_b at s is Q_b d^b/ds^b 1/|r - s|.
  const ClosedForm cases[] = {
      {"charge", 0, [](const double* r) { return 1 / std::sqrt(r2(r)); }},
      {"dipole x", 1, [](const double* r) { return -r[0] / std::pow(r2(r), 1.5); }},
      {"dipole z", 3, [](const double* r) { return -r[2] / std::pow(r2(r), 1.5); }},
      {"xx", 4, [](const double* r) { return (3 * r[0] * r[0] - r2(r)) / std::pow(r2(r), 2.5); }},
      {"yz", 9, [](const double* r) { return 3 * r[1] * r[2] / std::pow(r2(r), 2.5); }},
      {"xyz", 19, [](const double* r) { return -15 * r[0] * r[1] * r[2] / std::pow(r2(r), 3.5); }},
      {"zzz", 12, [](const double* r) { return -(15 * std::pow(r[2], 3) - 9 * r[2] * r2(r)) / std::pow(r2(r), 3.5); }},
  };
  const std::vector<double> x = {0.3, -0.2, 0.5, 1.9, 1.1, -0.8};
  const double r[3] = {x[3] - x[0], x[4] - x[1], x[5] - x[2]};
  for (const ClosedForm& c : cases) {
    const std::vector<int32_t> L = {0, 3};
    // Atom 0 has one entry and atom 1 has the 20 of degrees 0 to 3, so component c sits at 1 + c;
    // xyz, component 19, is the last entry of Q.
    std::vector<double> Q(1 + mm_ncomp(3), 0.0);
    Q[0] = 1;
    Q[1 + c.component] = 1;
    EXPECT_NEAR(pair_energy(Q, x, L), c.want(r), 1e-13) << c.name;
  }
}

TEST_F(CartesianMultipoles, DipoleDipoleFromSphericalSlots) {
  // Slots (z, x, y) of size mu/sqrt(3) give Cartesian dipoles mu.
  const double m1[3] = {0.4, -0.7, 0.2}, m2[3] = {-0.3, 0.5, 0.9};
  const std::vector<double> x = {0.1, 0.2, -0.3, -1.2, 2.0, 0.7};
  const std::vector<int32_t> L = {1, 1};
  std::vector<double> M = {m1[2] / kSqrt3, m1[0] / kSqrt3, m1[1] / kSqrt3,
                           m2[2] / kSqrt3, m2[0] / kSqrt3, m2[1] / kSqrt3};
  // Each atom has four entries here, charge first. The charges at 0 and 4 stay zero, which leaves
  // the dipole-dipole term alone in the energy.
  std::vector<double> Q(2 * mm_ncomp(1), 0.0);
  mm_qnl(Q.data(), M.data(), L.data(), L.data(), 2, 1, 1.0);
  double n[3] = {x[3] - x[0], x[4] - x[1], x[5] - x[2]};
  const double R = std::sqrt(r2(n));
  // n becomes the unit vector from atom 0 to atom 1; R was taken before, since the closed form
  // still needs the distance.
  for (double& c : n) c /= R;
  const double d12 = m1[0] * m2[0] + m1[1] * m2[1] + m1[2] * m2[2];
  const double d1n = m1[0] * n[0] + m1[1] * n[1] + m1[2] * n[2], d2n = m2[0] * n[0] + m2[1] * n[1] + m2[2] * n[2];
  EXPECT_NEAR(pair_energy(Q, x, L), (d12 - 3 * d1n * d2n) / (R * R * R), 1e-14);
}

TEST_F(CartesianMultipoles, UnitChargesGivePotentialAndForce) {
  const double R = 2.5;
  const std::vector<double> x = {0, 0, 0, 0, 0, R}, Q = {1, 1};
  // Charges have degree 0, while the potentials go to degree 1 so that V also holds the field that
  // mm_uqxn needs.
  const std::vector<int32_t> L = {0, 0}, Lv = {1, 1};
  std::vector<double> V;
  pair_energy(Q, x, L, &V, &Lv);
  EXPECT_NEAR(V[0], 1 / R, 1e-15);
  // With four entries per atom, the potential at atom 1 is entry 4; both potentials are 1 / 2.5 =
  // 0.4.
  EXPECT_NEAR(V[4], 1 / R, 1e-15);
  std::vector<double> g(6, 0.0);
  // The result is the gradient of the energy, not the force: dE/dz is +0.16 at atom 0 and -0.16 at
  // atom 1 for R = 2.5.
  mm_uqxn(g.data(), V.data(), Q.data(), Lv.data(), L.data(), 2, 1.0);
  // Repulsion: the energy falls as atom 1 moves out along +z.
  const double want[6] = {0, 0, 1 / (R * R), 0, 0, -1 / (R * R)};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(g[k], want[k], 1e-15) << k;
}

// Three atoms of degrees 3, 2 and 1 with fixed moments.
struct Cluster {
  std::vector<int32_t> L = {3, 2, 1};
  std::vector<double> x = {0.2, -0.1, 0.4, 2.1, 0.7, -0.6, -0.9, 1.8, 1.2};
  std::vector<double> Q;
  Cluster() {
    // Degrees 3, 2 and 1 take 20 + 10 + 4 = 34 entries.
    Q.resize(mm_nl(nullptr, L.data(), 3));
    for (size_t k = 0; k < Q.size(); ++k) Q[k] = 0.3 * std::sin(1.7 * k + 0.4);
  }
};

TEST_F(CartesianMultipoles, ForceContractionMatchesCentralDifferences) {
  Cluster c;
  // One degree above the moments for each atom: moving an atom differentiates its potential once
  // more, so a moment of degree 3 meets derivatives of degree 4.
  const std::vector<int32_t> Lv = {4, 3, 2};
  std::vector<double> V;
  pair_energy(c.Q, c.x, c.L, &V, &Lv);
  std::vector<double> g(9, 0.0);
  mm_uqxn(g.data(), V.data(), c.Q.data(), Lv.data(), c.L.data(), 3, 1.0);
  // The truncation error of a central difference goes as h^2, about 1e-10 here, and the rounding
  // error as 1e-16 / h, about 1e-11; both lie well below the tolerance of 1e-8.
  const double h = 1e-5;
  for (int k = 0; k < 9; ++k) {
    std::vector<double> p = c.x, m = c.x;
    p[k] += h;
    m[k] -= h;
    // The moments stay fixed while the atoms move, so the quotient is the gradient at constant Q,
    // which is what the contraction gives.
    const double fd = (pair_energy(c.Q, p, c.L) - pair_energy(c.Q, m, c.L)) / (2 * h);
    EXPECT_NEAR(g[k], fd, 1e-8 * std::max(1.0, std::fabs(fd))) << k;
  }
}

// Taylor moments of degree l of the symmetric tensor a^(x l): the component
// of exponents (t, u, v) carries l!/(t! u! v!) a_x^t a_y^u a_z^v.
void tensor_moments(double* Q, const double* a, int l, double w) {
  // Factorials up to 4!, so l may be at most 4, which is also where kExp ends.
  const double fact[5] = {1, 1, 2, 6, 24};
  // The components of degree l alone: for l = 2 the entries 4 to 9. A degree of at least 1 is
  // expected, because the lower bound asks for mm_ncomp(l - 1).
  for (int b = mm_ncomp(l - 1); b < mm_ncomp(l); ++b) {
    const int* e = kExp[b];
    // The multinomial factor counts the equal elements of the full tensor: xy has exponents (1, 1,
    // 0) and gets 2! / (1! 1! 0!) = 2, for xy and yx together. Adding to Q lets several directions
    // build up one moment.
    Q[b] += w * fact[l] / (fact[e[0]] * fact[e[1]] * fact[e[2]]) * std::pow(a[0], e[0]) * std::pow(a[1], e[1]) *
            std::pow(a[2], e[2]);
  }
}

// Computes y = U x. The two arrays must not overlap, since y[0] is written before x[0] is read for
// the next row.
void rotate(double* y, const double* x, const double (*U)[3]) {
  for (int i = 0; i < 3; ++i) y[i] = U[i][0] * x[0] + U[i][1] * x[1] + U[i][2] * x[2];
}

TEST_F(CartesianMultipoles, EnergyIsUnchangedByARotation) {
  // Rotation by 0.7 rad about (1, 2, 2)/3 (Rodrigues).
  const double n[3] = {1 / 3.0, 2 / 3.0, 2 / 3.0}, c = std::cos(0.7), s = std::sin(0.7);
  double U[3][3];
  // The symmetric part of the rotation, cos I + (1 - cos) n n^T; the antisymmetric part with the
  // sine follows and needs n to be a unit vector.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) U[i][j] = (i == j ? c : 0) + (1 - c) * n[i] * n[j];
  U[0][1] -= s * n[2], U[1][0] += s * n[2], U[0][2] += s * n[1], U[2][0] -= s * n[1], U[1][2] -= s * n[0],
      U[2][1] += s * n[0];
  const std::vector<int32_t> L = {3, 2, 3};
  const std::vector<double> x = {0.2, -0.1, 0.4, 2.1, 0.7, -0.6, -0.9, 1.8, 1.2};
  // Two directions per atom, later summed with weights 1 and -0.6, so that the moments are more
  // general than powers of one vector.
  const double dirs[3][2][3] = {
      {{0.5, -0.2, 0.7}, {-0.3, 0.8, 0.1}}, {{0.9, 0.4, -0.2}, {0.1, -0.6, 0.5}}, {{-0.4, 0.3, 0.6}, {0.7, 0.2, -0.5}}};
  std::vector<double> Q0, Q1;
  std::vector<double> y(9);
  for (int i = 0; i < 3; ++i) rotate(&y[3 * i], &x[3 * i], U);
  // Pass 0 builds the moments from the given directions and pass 1 from the rotated ones; the
  // positions are rotated to match, so both sets describe the same body.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<double>& Q = pass ? Q1 : Q0;
    Q.assign(mm_nl(nullptr, L.data(), 3), 0.0);
    int64_t o = 0;
    for (int i = 0; i < 3; ++i) {
      // The charge is a scalar and takes the same value in both passes: -0.3, -0.1 and 0.1.
      Q[o] = 0.2 * (i + 1) - 0.5;
      for (int l = 1; l <= L[i]; ++l)
        for (int v = 0; v < 2; ++v) {
          double a[3];
          if (pass)
            rotate(a, dirs[i][v], U);
          else
            for (int k = 0; k < 3; ++k) a[k] = dirs[i][v][k];
          tensor_moments(&Q[o], a, l, v ? -0.6 : 1.0);
        }
      o += mm_ncomp(L[i]);
    }
  }
  const double e0 = pair_energy(Q0, x, L), e1 = pair_energy(Q1, y, L);
  // Two vanishing energies would agree trivially, so the energy must first be clearly nonzero.
  EXPECT_GT(std::fabs(e0), 1e-3);
  EXPECT_NEAR(e1, e0, 1e-13 * std::max(1.0, std::fabs(e0)));
}

TEST_F(CartesianMultipoles, ProcessesShareThePairsByTheHigherAtom) {
  Cluster c;
  const int n = mm_nl(nullptr, c.L.data(), 3);
  // With all zeros process 0 takes every pair; split gives the middle atom to process 1.
  const std::vector<int32_t> all(3, 0), split = {0, 1, 0};
  std::vector<double> whole(n, 0.0), parts(n, 0.0);
  mm_Vnn2(whole.data(), c.Q.data(), c.x.data(), c.L.data(), c.L.data(), all.data(), 3);
  // Iproc is global state, so it is saved here and restored before the checks; a changed value
  // would carry over into later tests.
  const int saved = Iproc;
  for (int p = 0; p < 2; ++p) {
    Iproc = p;
    // Both passes add into the same array. A pair skipped by both processes would leave parts too
    // small, and one taken twice would make it too large.
    mm_Vnn2(parts.data(), c.Q.data(), c.x.data(), c.L.data(), c.L.data(), split.data(), 3);
  }
  Iproc = saved;
  for (int k = 0; k < n; ++k) EXPECT_NEAR(parts[k], whole[k], 1e-15) << k;
  std::vector<double> one(mm_ncomp(3), 0.0);
  // One atom has no partner, so the output must keep its zeros exactly.
  mm_Vnn2(one.data(), c.Q.data(), c.x.data(), c.L.data(), c.L.data(), all.data(), 1);
  for (const double v : one) EXPECT_EQ(v, 0.0);
}

TEST_F(CartesianMultipoles, BatchedSumMatchesThePairSum) {
  // 23 atoms in a few degree classes: full batches of eight and remainders,
  // on two processes.
  const int N = 23;
  std::vector<int32_t> Lv(N), Lq(N), owner(N);
  std::vector<double> x(3 * N);
  for (int i = 0; i < N; ++i) {
    // Gives eight atoms of degree 3, eight of degree 1, four of degree 0 and three of degree 2.
    Lq[i] = i % 3 == 0 ? 3 : i % 4 == 1 ? 0 : 1 + i % 2;
    // Potentials go one degree above the moments but not beyond 3, and every fifth atom keeps
    // equal degrees. Atoms 1 and 5 both carry only a charge, yet get potentials of degree 1 and 0.
    Lv[i] = i % 5 == 0 ? Lq[i] : std::min(3, Lq[i] + 1);
    owner[i] = i % 2;
    // The drift of 0.4 per atom along x spreads the otherwise bounded sine positions.
    for (int c = 0; c < 3; ++c) x[3 * i + c] = 2.5 * std::sin(0.9 * i + 2.1 * c + 0.3) + 0.4 * i * (c == 0);
  }
  std::vector<double> Q(mm_nl(nullptr, Lq.data(), N));
  for (size_t k = 0; k < Q.size(); ++k) Q[k] = std::cos(0.37 * k + 0.2);
  const int nv = mm_nl(nullptr, Lv.data(), N);
  std::vector<double> pair(nv, 0.0), batch(nv, 0.0);
  const int saved = Iproc;
  for (int p = 0; p < 2; ++p) {
    Iproc = p;
    mm_Vnn2(pair.data(), Q.data(), x.data(), Lv.data(), Lq.data(), owner.data(), N);
    mm_Vnn2_8(batch.data(), Q.data(), x.data(), Lv.data(), Lq.data(), owner.data(), N);
  }
  Iproc = saved;
  // The two routines may add the pairs in a different order, so agreement is asked to rounding,
  // relative for large entries.
  for (int k = 0; k < nv; ++k) EXPECT_NEAR(batch[k], pair[k], 1e-12 * std::max(1.0, std::fabs(pair[k]))) << k;
}

TEST_F(CartesianMultipoles, EightLaneContractionIsTheOneLaneContractionPerLane) {
  // Eight different random cubes and moment blocks, interleaved by lane:
  // every lane of mm_wnnd_8 equals mm_wnnd of its own cube, both signs,
  // every pair of degrees 0 .. 3.
  constexpr int kLanes = 8, kCube = kCubeEdge * kCubeEdge * kCubeEdge;
  // W holds the cubes one after another for the single-lane routine, T the same numbers with the
  // lane index running fastest.
  std::vector<double> W(kLanes * kCube), T(kLanes * kCube);
  for (int k = 0; k < kLanes; ++k)
    for (int e = 0; e < kCube; ++e) {
      W[k * kCube + e] = std::sin(0.71 * e + 1.3 * k + 0.1);
      T[kLanes * e + k] = W[k * kCube + e];
    }
  // Covers 16 pairs of degrees with two signs each, 32 cases in all.
  for (int lv = 0; lv <= 3; ++lv)
    for (int lq = 0; lq <= 3; ++lq)
      for (int mode : {1, -1}) {
        const int nv = mm_ncomp(lv), nq = mm_ncomp(lq);
        // Starting from 0.25 in place of zero shows whether both routines treat earlier contents
        // of the output alike.
        std::vector<double> Q(kLanes * nq), V(kLanes * nv, 0.25);
        for (int b = 0; b < nq; ++b)
          for (int k = 0; k < kLanes; ++k) Q[kLanes * b + k] = std::cos(0.53 * b + 0.9 * k);
        mm_wnnd_8(V.data(), T.data(), Q.data(), lv, lq, mode);
        for (int k = 0; k < kLanes; ++k) {
          std::vector<double> q(nq), v(nv, 0.25);
          for (int b = 0; b < nq; ++b) q[b] = Q[kLanes * b + k];
          mm_wnnd(v.data(), W.data() + k * kCube, q.data(), lv, lq, mode);
          for (int a = 0; a < nv; ++a)
            EXPECT_NEAR(V[kLanes * a + k], v[a], 1e-13) << lv << " " << lq << " " << mode << " lane " << k;
        }
      }
}

TEST_F(CartesianMultipoles, SphericalConversionAndItsTranspose) {
  // Slots start at degree 1 and number 3 for degree 1, so Ly takes 3 + 0 + 3 = 6 slots, while Lx
  // takes 10 + 1 + 20 = 31 components.
  const std::vector<int32_t> Lx = {2, 0, 3}, Ly = {1, 0, 1};
  std::vector<double> X(mm_nl(nullptr, Lx.data(), 3), 0.0), Y(6, 0.0);
  Y[1] = 1;  // atom 0, slot x
  mm_qnl(X.data(), Y.data(), Lx.data(), Ly.data(), 3, 1, 1.0);
  EXPECT_NEAR(X[1], kSqrt3, 1e-15);
  EXPECT_EQ(X[2] + X[3], 0.0);
  // Atom 1 has no slots: atom 2's slots follow atom 0's directly.
  std::vector<double> P(X.size(), 0.0), back(6, 0.0);
  // Atom 2's block starts at 10 + 1 = 11 and its x component is entry 12; in the slots it is entry
  // 3 + 1 = 4.
  P[mm_ncomp(2) + 1 + 1] = 1;  // atom 2, potential derivative x
  mm_qnl(P.data(), back.data(), Lx.data(), Ly.data(), 3, -1, 1.0);
  const double want[6] = {0, 0, 0, 0, kSqrt3, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[k], want[k], 1e-15) << k;
  // Charges to degree-0 components and back, scaled.
  const std::vector<double> q = {0.5, -1.0, 2.0};
  std::vector<double> C(X.size(), 0.0), v(3, 0.0);
  // A null Ly means one charge per atom. The cast is needed because this parameter is the output
  // when the direction is -1; here it is the input.
  mm_qnl(C.data(), const_cast<double*>(q.data()), Lx.data(), nullptr, 3, 1, 2.0);
  EXPECT_EQ(C[0], 1.0);
  EXPECT_EQ(C[mm_ncomp(2)], -2.0);
  EXPECT_EQ(C[mm_ncomp(2) + 1], 4.0);
  mm_qnl(C.data(), v.data(), Lx.data(), nullptr, 3, -1, 0.5);
  // Scaling by 2 and by 0.5 is exact in binary, so the round trip can be compared without a
  // tolerance.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], q[i]);
  // Degrees 2 and 3: the backward map is the transpose of the forward one.
  const std::vector<int32_t> L3 = {3};
  // Degree 3 has 3 + 5 + 7 = 15 slots against 20 Cartesian components.
  std::vector<double> y(15), z(15, 0.0), a(mm_ncomp(3), 0.0), b(mm_ncomp(3));
  for (int k = 0; k < 15; ++k) y[k] = std::cos(0.9 * k + 0.1);
  for (int k = 0; k < mm_ncomp(3); ++k) b[k] = std::sin(1.3 * k + 0.2);
  mm_qnl(a.data(), y.data(), L3.data(), L3.data(), 1, 1, 1.0);
  mm_qnl(b.data(), z.data(), L3.data(), L3.data(), 1, -1, 1.0);
  double ab = 0, yz = 0;
  // The sum starts at 1 because the slots have no charge part. For a = A y and z = A^T b, the
  // products a . b and y . z must agree.
  for (int k = 1; k < mm_ncomp(3); ++k) ab += a[k] * b[k];
  for (int k = 0; k < 15; ++k) yz += y[k] * z[k];
  EXPECT_GT(std::fabs(ab), 1e-2);
  EXPECT_NEAR(ab, yz, 1e-13);
  const std::vector<int32_t> small = {1};
  // Room for degree 1 cannot hold moments of degree 3, so the call must stop; the message counts
  // atoms from 1.
  QV_EXPECT_STOP(mm_qnl(a.data(), y.data(), small.data(), L3.data(), 1, 1, 1.0), "atom 1: moments of degree 3");
}

// Nitrogen has a type but no "qa" row, which the last check of the test below relies on.
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H 7 @N = N
fa { s r0 } C 4.0 5.0 H 1.0 4.0 N 1.0 4.0
qa { cq a c6 m6 } C 0.1 2.5 1.3 1 H -0.05 2.3 0.7 2
eb { mv } C 1 H 1 C 1 C 1
$end
)";

class DispersionFactors : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
  }
};

TEST_F(DispersionFactors, FactorsAndTheirBackwardTerm) {
  // The 9.0 must vanish: mode 1 overwrites w with c6 (q - cq).
  std::vector<double> q(N_), w(N_, 9.0);
  for (int i = 0; i < N_; ++i) q[i] = 0.2 * std::sin(i + 0.5);
  mm_q6(w.data(), q.data(), m_.system.atom_type, block_, N_, 1);
  for (int i = 0; i < N_; ++i) {
    const bool carbon = mol_->z[i] == 6;
    EXPECT_NEAR(w[i], (carbon ? 1.3 : 0.7) * (q[i] - (carbon ? 0.1 : -0.05)), 1e-15) << i;
  }
  std::vector<double> v(N_, 1.0);
  // Mode 0 goes backward, adding c6 w to v, where c6 is the derivative of the factor by the
  // charge; the starting 1.0 must survive.
  mm_q6(w.data(), v.data(), m_.system.atom_type, block_, N_, 0);
  for (int i = 0; i < N_; ++i) EXPECT_NEAR(v[i], 1.0 + (mol_->z[i] == 6 ? 1.3 : 0.7) * w[i], 1e-15) << i;
  const int32_t nitrogen = mm_ita(block_, "", 7) >= 0 ? block_->types[mm_ita(block_, "", 7)].t : -1;
  // An assertion that ends the test, so that a missing type is not passed on as -1.
  ASSERT_GE(nitrogen, 0);
  QV_EXPECT_STOP(mm_q6(w.data(), q.data(), &nitrogen, block_, 1, 1), "atom 1: its type has no \"qa\" row");
}

}  // namespace
}  // namespace qv
