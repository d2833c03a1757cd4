// The one-process model dynamics on an MM0 sub-model 2 fixture (test values,
// not physical): with E_start = E_end the scale factor s of the velocities
// stays near 1 once the lowest energy has settled, and halving the time step
// shrinks the energy the rescaling restores per step, (s - 1) K, by about 3
// (velocity Verlet; |s - 1| itself peaks at the turning points, where K is
// small); the wall adds nothing inside its radius and (d - r)^2/2 outside.
// On the QM model's fixture set the energy's gradient is its derivative and
// the minimiser ends where the gradient of the internal motions vanishes.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/drivers/rigid_motions.hpp"
#include "geometry/dynamics/model_dynamics_1p.hpp"
#include "runtime/record_store.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_text.hpp"

namespace qv {
namespace {

// Three hydrogens bound pairwise by b1 (r - ro)^2 / r (keb = 1), no charges
// and no multipoles: a smooth well of one minimum.
const char* kDynamicsBlock = R"($mm0data
# test values, not physical
model eq 2 nv 1
type
@1
atom { vq a0 r0 }
@1 1.0 1.5 6.0
bond { ro b0 b1 keb }
@1 0 @1 1.4 0 0.5 1
$end
)";

constexpr int kNd = 3;
const double kXd[3 * kNd] = {0, 0, 0, 1.45, 0, 0, 0.68, 1.24, 0.05};
const int32_t kZd[kNd] = {1, 1, 1};
const int32_t kBd[2 * kNd] = {-1, -1, -1, -1, -1, -1};
const int32_t kOd[2 * kNd] = {0, 0, 0, 0, 0, 0};

struct Deviation {
  double s = 0, energy = 0;  // largest |s - 1| and |(s - 1) K| after the first half
};

Deviation deviation(const unsigned char* b, double dt) {
  ModelContext c;
  c.z = kZd;
  c.bonds = kBd;
  c.bond_orders = kOd;
  c.block = b;
  c.width = 2;
  c.n = kNd;
  std::vector<double> x(kXd, kXd + 3 * kNd), v(3 * kNd, 0.0), store(3 * kNd), es(1);
  double lowest = 0;
  int dropped = 0;
  const int Nt = static_cast<int>(40 / dt);
  testing::internal::CaptureStdout();
  const int kept = mm_dynam_1p(store.data(), es.data(), x.data(), v.data(), &lowest, &dropped, 0, 0.002, 0.002, dt,
                               1e-8, c, Nt, Nt + 1, 0, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(kept, 0);  // nit 0: the snapshot of step 0 is not minimised
  EXPECT_EQ(dropped, 1);
  Deviation d;
  int step = 0;
  for (size_t p = out.find(" T="); p != std::string::npos; p = out.find(" T=", p + 1), ++step) {
    if (step <= Nt / 2) continue;
    const double T = std::stod(out.substr(p + 3)), s = std::stod(out.substr(out.find(" s=", p) + 3));
    d.s = std::fmax(d.s, std::fabs(s - 1));
    d.energy = std::fmax(d.energy, std::fabs((s - 1) * T / s));
  }
  EXPECT_EQ(step, Nt);
  return d;
}

TEST(ModelDynamics1p, VelocityVerletOnTheRamp) {
  unsigned char* b = mm0_read(kDynamicsBlock);
  const Deviation d1 = deviation(b, 0.2), d2 = deviation(b, 0.1);
  EXPECT_LT(d2.s, 0.1);
  EXPECT_LT(d2.s, d1.s);
  EXPECT_GT(d2.energy, 0.0);
  EXPECT_GT(d1.energy / d2.energy, 2.5);
  EXPECT_LT(d1.energy / d2.energy, 5.0);
  arena_free(b);
}

TEST(ModelDynamics1p, SphericalWall) {
  const double x[6] = {1, 2, 2, 0.5, 0, 0};  // |x_0| = 3
  double E = 0, g[6] = {};
  mm_vlim(&E, g, x, 2, 3.0);
  EXPECT_EQ(E, 0.0);
  for (double v : g) EXPECT_EQ(v, 0.0);
  mm_vlim(&E, g, x, 2, 2.0);
  EXPECT_DOUBLE_EQ(E, 0.5);
  EXPECT_DOUBLE_EQ(g[2], 2.0 / 3.0);
  EXPECT_EQ(g[3], 0.0);
  E = 0;
  mm_vlim(&E, g, x, 2, 0.0);
  EXPECT_EQ(E, 0.0);
}

// The QM model through the dynamics' energy: water on the fixture set. The
// gradient is the derivative of the energy, the orbitals kept in the work
// matrices make the next SCF start from them, and the minimiser ends at a
// point where the gradient of the internal motions vanishes.
TEST(ModelDynamics1p, QmEnergyAndMinimiser) {
  mm0_test_arena();
  char store[] = "";
  disk_open(store, -16);
  FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
  ASSERT_NE(f, nullptr);
  char* qd = nullptr;
  testing::internal::CaptureStdout();
  qm_input(&qd, f, "qmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  constexpr int N = 3;
  const int32_t z[N] = {8, 1, 1};
  double x[3 * N] = {0.0, 0.0, 0.25, 0.0, 1.40, -0.90, 0.05, -1.45, -0.85};
  const int nb = qm_num0(z, qd, N);
  std::vector<double> work(2 * nb * nb, 0.0);
  ModelContext c;
  c.z = z;
  c.block = reinterpret_cast<const unsigned char*>(qd);
  c.work = work.data();
  c.model = 1;
  c.n = N;
  double E = 0, g[3 * N], w[3 * N];
  m_energy_1p(&E, g, nullptr, x, c);
  double most = 0;
  for (double v : work) most = std::fmax(most, std::fabs(v));
  EXPECT_GT(most, 0.1);  // the orbitals are kept
  const double h = 1e-4;
  for (int k = 0; k < 3 * N; ++k) {
    double Ep = 0, Em = 0;
    const double x0 = x[k];
    x[k] = x0 + h;
    m_energy_1p(&Ep, w, nullptr, x, c);
    x[k] = x0 - h;
    m_energy_1p(&Em, w, nullptr, x, c);
    x[k] = x0;
    EXPECT_NEAR(g[k], (Ep - Em) / (2 * h), 1e-6) << k;
  }
  double Emin = 0;
  testing::internal::CaptureStdout();
  const int done = mm_optim_1p(x, &Emin, c, 0.25, 1e-8, 32, 0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(done, 1);
  EXPECT_LT(Emin, E);
  m_energy_1p(&E, g, nullptr, x, c);
  EXPECT_NEAR(E, Emin, 1e-10);
  // The fixture's random one-centre tables are not isotropic: the energy
  // turns with the molecule, and what vanishes is the gradient of the
  // internal motions, the rigid-body components taken out.
  double T[6 * 3 * N];
  const int m = tr6(T, x, 3 * N);
  for (int k = 0; k < m; ++k) {
    double s = 0;
    for (int a = 0; a < 3 * N; ++a) s += T[k * 3 * N + a] * g[a];
    for (int a = 0; a < 3 * N; ++a) g[a] -= s * T[k * 3 * N + a];
  }
  for (double v : g) EXPECT_NEAR(v, 0.0, 1e-7);
  arena_free(qd);
  disk_close();
}

}  // namespace
}  // namespace qv
