// The zeroth-order hybrid optimiser on a random five-atom molecule (4, 1,
// 1, 4, 1 functions; hybrids from the coupling functional, groups from the
// builder): the energy falls to a point where its central differences
// along random angle directions vanish (outside the projected same-group
// pairs) and curve upwards, with either update form; two identical sets
// take the same steps with twice the energy; the edges of the iteration.
#include "models/qm/hybrid/zeroth_order_optimiser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "models/qm/hybrid/orbital_groups.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "runtime/arena.hpp"

namespace qv::zeroth_order_optimiser_test {
namespace {

using Vec = std::vector<double>;
// Atom i owns the functions kOff[i] to kOff[i + 1] - 1, so the differences 4, 1, 1, 4, 1 are the
// atoms' sizes and the last entry must equal kNf.
const std::vector<int32_t> kOff{0, 4, 5, 6, 10, 11};
constexpr int kN = 5, kNf = 11, kOcc = 5;

// SetUp runs before every test in the same process; the static flag lets memm run just once.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Blocks of different sizes together with the pointer table the kernels take: b owns the numbers
// and p[i] points into b[i]. Resizing a block after construction would leave its pointer dangling.
struct Store {
  std::vector<Vec> b;
  std::vector<double*> p;
  explicit Store(const std::vector<int>& sizes) : b(sizes.size()), p(sizes.size()) {
    for (size_t i = 0; i < sizes.size(); ++i) b[i].assign(sizes[i], 0.0), p[i] = b[i].data();
  }
  // The pointers are taken anew from the copied blocks. A memberwise copy would leave p aimed at
  // the source, and a kernel writing to the copy would change the original. Assignment is deleted
  // for the same reason.
  Store(const Store& o) : b(o.b), p(o.b.size()) {
    for (size_t i = 0; i < b.size(); ++i) p[i] = b[i].data();
  }
  Store& operator=(const Store&) = delete;
};

// GoogleTest builds a fresh fixture for each test and the generator seed is fixed, so every test
// starts from the same H, C and groups, whatever an earlier test wrote into U and e.
class QmZerothOrderOptimiser : public testing::Test {
 protected:
  void SetUp() override {
    arena();
    std::mt19937 g(6);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    // H holds one triangle packed by rows: element (i, j) with j <= i sits at i(i + 1)/2 + j, so
    // (3, 3) is entry 9. The diagonal is then overwritten with levels rising from -1.0 to 1.0 in
    // steps of 0.2, leaving the random numbers as couplings.
    H.resize(kNf * (kNf + 1) / 2);
    for (double& x : H) x = u(g);
    for (int i = 0; i < kNf; ++i) H[i * (i + 1) / 2 + i] = -1.0 + 0.2 * i;
    testing::internal::CaptureStdout();
    qm_cHaa_1p(C.p.data(), H.data(), kOff.data(), kN, 4, 128, 0x1p-20, 0);
    // Sized for the largest case, kNf groups of one hybrid each; goff needs one entry more to
    // close the last group.
    members.resize(kNf), goff.resize(kNf + 1), occ.resize(kNf + 1);
    G = qm_kca_1p(members.data(), goff.data(), occ.data(), kOff.data(), H.data(), C.p.data(), 0.5, 0.015625, 1, 16, kN,
                  kOcc, 0);
    testing::internal::GetCapturedStdout();
    map.resize(2 * kNf);
    // The map is derived from members and goff, so it has to follow the group builder, and the
    // sizes below need its G.
    i2list(map.data(), members.data(), goff.data(), G);
    std::vector<int> sq, vec;
    for (int k = 0; k < G; ++k) {
      const int m = goff[k + 1] - goff[k];
      sq.push_back(m * m), vec.push_back(m);
    }
    U = std::make_unique<Store>(sq), e = std::make_unique<Store>(vec);
  }
  // E0 of blocks C rotated by angles t from C.
  double energy(const Store& Cb, const Vec& t) const {
    Store R(Cb);
    qm_Ctaa_1p(R.p.data(), nullptr, Cb.p.data(), t.data(), nullptr, kOff.data(), kN);
    std::vector<int> packed;
    for (int k = 0; k < G; ++k) packed.push_back((goff[k + 1] - goff[k]) * (goff[k + 1] - goff[k] + 1) / 2);
    Store F(packed), D(packed), Uu(*U), ee(*e);
    qm_HBm_1p(F.p.data(), H.data(), R.p.data(), kOff.data(), map.data(), kN);
    double E = 0.0;
    qm_E0m_1p(&E, D.p.data(), F.p.data(), Uu.p.data(), ee.p.data(), goff.data(), occ.data(), G);
    return E;
  }
  Vec H;
  // One square block per atom: four functions give 16 numbers, one function gives 1.
  Store C{{16, 1, 1, 16, 1}};
  std::vector<int32_t> members, goff, occ, map;
  int G = 0;
  std::unique_ptr<Store> U, e;
};

TEST_F(QmZerothOrderOptimiser, FallsToAStationaryPoint) {
  // One angle per pair of hybrids on an atom: 4 * 3 / 2 = 6 for each four-function atom, none for
  // the atoms with one function.
  const int nt = 6 + 6;
  const Vec zero(nt, 0.0);
  for (int exact : {0, 1}) {
    Store Cw(C);
    const double E0 = energy(Cw, zero);
    double E = 0.0;
    const int rc =
        qm_E0m_opt_1p(&E, U->p.data(), nullptr, e->p.data(), nullptr, Cw.p.data(), 0.25, 0x1p-16, H.data(),
                      {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, exact,
                      32, 16, 1, 0);
    ASSERT_EQ(rc, 0) << exact;
    EXPECT_LT(E, E0 - 1e-4) << E0 - E;        // the start is not the minimum
    EXPECT_NEAR(energy(Cw, zero), E, 1e-12);  // C unchanged after the converged evaluation
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int rep = 0; rep < 3; ++rep) {
      Vec d(nt);
      for (double& x : d) x = u(g);
      // The direction loses its same-group components first, since the slope is expected to vanish
      // only outside them.
      qm_t0Caa(d.data(), kOff.data(), map.data(), nullptr, kN, 0);
      const double h = 1e-3;
      auto at = [&](double s) {
        Vec t(d);
        for (double& x : t) x *= s;
        return energy(Cw, t);
      };
      // Central differences at -h, 0 and h. Since energy() solves the groups at each point, the
      // curvature is that of the relaxed energy. It is divided by h * h = 1e-6, which magnifies
      // rounding, hence the small negative allowance below.
      const double slope = (at(h) - at(-h)) / (2 * h), curve = (at(h) - 2 * at(0) + at(-h)) / (h * h);
      EXPECT_NEAR(slope, 0.0, 1e-4) << exact;  // gradient below 2^-16 per angle
      EXPECT_GT(curve, -1e-6) << exact;
    }
  }
}

TEST_F(QmZerothOrderOptimiser, TwoLikeSetsAndEdges) {
  // Each run needs its own blocks, and the second set its own orbitals and energies, as these are
  // all outputs. With one set the second set's pointers are null and its group count is -1.
  Store C1(C), C2(C), U2(*U), e2(*e);
  double E1 = 0.0, E2 = 0.0;
  qm_E0m_opt_1p(&E1, U->p.data(), nullptr, e->p.data(), nullptr, C1.p.data(), 0.25, 0x1p-16, H.data(),
                {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 0, 32, 3, 1,
                0);
  qm_E0m_opt_1p(&E2, U->p.data(), U2.p.data(), e->p.data(), e2.p.data(), C2.p.data(), 0.25, 0x1p-16, H.data(),
                {kOff.data(), map.data(), map.data(), goff.data(), goff.data(), occ.data(), occ.data(), kN, G, G}, 0,
                32, 3, 1, 0);
  // Three outer iterations need not converge, so the return codes are not compared. Equal blocks
  // after the same few steps show that doubling the energy leaves the steps themselves unchanged.
  EXPECT_NEAR(E2, 2.0 * E1, 1e-12);
  for (int i = 0; i < kN; ++i)
    for (size_t k = 0; k < C1.b[i].size(); ++k) EXPECT_NEAR(C2.b[i][k], C1.b[i][k], 1e-13);
  // No outer iterations: nothing evaluated, -1.
  double E = 123.0;
  EXPECT_EQ(
      qm_E0m_opt_1p(&E, U->p.data(), nullptr, e->p.data(), nullptr, C1.p.data(), 0.25, 0x1p-16, H.data(),
                    {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 0, 32, 0,
                    1, 0),
      -1);
  // The exact comparison works because 123.0 is a marker that must not be overwritten.
  EXPECT_EQ(E, 123.0);
  // No inner passes: the blocks stay.
  Store C3(C);
  EXPECT_EQ(
      qm_E0m_opt_1p(&E, U->p.data(), nullptr, e->p.data(), nullptr, C3.p.data(), 0.25, 0x1p-16, H.data(),
                    {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 0, 0, 2,
                    1, 0),
      -1);
  for (int i = 0; i < kN; ++i)
    for (size_t k = 0; k < C3.b[i].size(); ++k) EXPECT_NEAR(C3.b[i][k], C.b[i][k], 1e-14);
}

// The response at the minimum: for random w, w' H z = -w' rhs, with w' H z
// the mixed second difference of E(t, y) (angles by the exact rotation,
// group orbitals turned by y) along w and z.
TEST_F(QmZerothOrderOptimiser, ResponseSolvesTheHessianEquations) {
  // The tighter threshold matters: away from a stationary point, second derivatives depend on how
  // the rotations are parametrised. The run also leaves in U and e the orbitals the response
  // starts from, so a failure has to end the test here.
  Store Cw(C);
  double E = 0.0;
  ASSERT_EQ(
      qm_E0m_opt_1p(&E, U->p.data(), nullptr, e->p.data(), nullptr, Cw.p.data(), 0.25, 0x1p-20, H.data(),
                    {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, 32, 32,
                    1, 0),
      0);
  const int nt = 12;
  int nv = 0;
  // One variable per occupied-virtual pair of a group: m = 3 with one occupied orbital gives 1 * 2
  // = 2, a full or empty group gives none. Vectors hold the nt angles first, then these nv turns.
  for (int k = 0; k < G; ++k) nv += occ[k] * (goff[k + 1] - goff[k] - occ[k]);
  ASSERT_GT(nv, 0);
  const int len = nt + nv;
  std::mt19937 g(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec rhs(len), z(len);
  for (double& x : rhs) x = 0.05 * u(g);
  qm_t0Caa(rhs.data(), kOff.data(), map.data(), nullptr, kN, 0);
  const int rc = qm_X0m_1p(z.data(), rhs.data(), Cw.p.data(), U->p.data(), nullptr, e->p.data(), 4.0, 0x1p-12, 1e-11,
                           nullptr, H.data(), nullptr,
                           {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1,
                           64, 1, 0);
  ASSERT_EQ(rc, 0);
  std::vector<int> packed;
  for (int k = 0; k < G; ++k) packed.push_back((goff[k + 1] - goff[k]) * (goff[k + 1] - goff[k] + 1) / 2);
  // Unlike energy(), this does not solve the groups again: t and y are independent variables, as
  // the coupled equations require. The energy is the sum of u' F u over the occupied columns of
  // the turned orbitals.
  auto Eyt = [&](const Vec& v) {
    Store R(Cw), Uy(*U), F(packed);
    qm_Ctaa_1p(R.p.data(), nullptr, Cw.p.data(), v.data(), nullptr, kOff.data(), kN);
    qm_Ct3m_1p(Uy.p.data(), U->p.data(), v.data() + nt, goff.data(), occ.data(), G);
    qm_HBm_1p(F.p.data(), H.data(), R.p.data(), kOff.data(), map.data(), kN);
    double s = 0.0;
    for (int k = 0; k < G; ++k) {
      const int m = goff[k + 1] - goff[k];
      for (int o = 0; o < occ[k]; ++o)
        for (int a = 0; a < m; ++a)
          for (int b = 0; b < m; ++b) {
            // F is packed, so each (a, b) is looked up with the larger index first: (1, 2) and (2,
            // 1) both read 2 * 3 / 2 + 1 = 4.
            const int hi = std::max(a, b), lo = std::min(a, b);
            s += Uy.b[k][a + o * m] * F.b[k][hi * (hi + 1) / 2 + lo] * Uy.b[k][b + o * m];
          }
    }
    return s;
  };
  for (int rep = 0; rep < 3; ++rep) {
    Vec w(len);
    for (double& x : w) x = u(g);
    // Only the leading angles are projected, as for rhs; the orbital turns behind them stay
    // random.
    qm_t0Caa(w.data(), kOff.data(), map.data(), nullptr, kN, 0);
    const double h = 1e-3;
    auto at = [&](double a, double b) {
      Vec v(len);
      for (int k = 0; k < len; ++k) v[k] = a * w[k] + b * z[k];
      return Eyt(v);
    };
    // With these signs the constant, the linear terms and the pure w and z squares cancel, leaving
    // 4 h² w' H z.
    const double wHz = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
    double wr = 0.0;
    for (int k = 0; k < len; ++k) wr += w[k] * rhs[k];
    EXPECT_NEAR(wHz, -wr, 1e-5 * std::max(1.0, std::fabs(wr))) << rep;
    // Guards against a comparison that would pass merely because both sides are nearly zero.
    EXPECT_GT(std::fabs(wr), 1e-3);
  }
  // A zero right-hand side: converged at once, z = 0; too few iterations: -1.
  Vec zero(len, 0.0);
  // z still holds the previous solution, so the exact zeros below show that it is overwritten.
  EXPECT_EQ(qm_X0m_1p(z.data(), zero.data(), Cw.p.data(), U->p.data(), nullptr, e->p.data(), 4.0, 0x1p-12, 1e-11,
                      nullptr, H.data(), nullptr,
                      {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, 64,
                      1, 0),
            0);
  for (double x : z) EXPECT_EQ(x, 0.0);
  // The same right-hand side converged above with a limit of 64; here the limit is 1.
  EXPECT_EQ(qm_X0m_1p(z.data(), rhs.data(), Cw.p.data(), U->p.data(), nullptr, e->p.data(), 4.0, 0x1p-12, 1e-11,
                      nullptr, H.data(), nullptr,
                      {kOff.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, 1, 1,
                      0),
            -1);
}

}  // namespace
}  // namespace qv::zeroth_order_optimiser_test
