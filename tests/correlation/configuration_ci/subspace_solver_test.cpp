// The in-core subspace solvers on water in its RHF orbitals against Psi4
// 1.3.2 (detci on the same RAS spaces, ms0 false; see water_integrals.hpp):
// the O 1s frozen, o the next 2 (or 3) orbitals, f the next 4 (or 1), v the
// rest. The spin-orbital solver over the same space gives the same lowest
// root. Run alone and under mpiexec with 2 and 3 processes.
#include "correlation/configuration_ci/subspace_solver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "correlation/configuration_ci/configuration_ci.hpp"
#include "correlation/configuration_ci/water_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

class SubspaceSolver : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -1024);
  }
  void TearDown() override { disk_close(); }
  template <class T>
  static void put(const char* name, const std::vector<T>& v) {
    disk_alloc(name, int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
    disk_write(name, 0, v.data(), int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
  }
};

const test::Integrals& water() {
  static const test::Integrals x =
      test::freeze_one(test::read_fcidump(std::string(QV_CI_DATA) + "/water_6-31g.fcidump"));
  return x;
}

struct Case {
  int No, Nf, Na, Nb, level, nroots;
  int64_t NT;
  double e[3];
};

TEST_F(SubspaceSolver, WaterRootsAreTheDetciValues) {
  // GCI and GCI2 of the first space run in the decks gci_water and gci2_water.
  const Case cases[] = {{2, 4, 2, 2, 1, 1, 1284, {-75.991379077758}}, {3, 1, 1, 1, 4, 1, 1425, {-76.094178721796}}};
  const test::Integrals& x = water();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " NT " << c.NT);
    const int Nm = x.n, Nv = Nm - c.No - c.Nf, La = c.No + c.Na, Lb = c.No + c.Nb;
    int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
    ExcitationClass classes[kMaxClasses];
    int nclass = 0;
    const int64_t n =
        gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, c.No, c.Nf, c.Na, c.Nb, Nv, c.level);
    ASSERT_EQ(n, c.NT);
    Ints of(int64_t{NTo[nclass]} * (La + Lb));
    gci_conf(nullptr, of.data(), nullptr, NT, NTo, NTf, classes, &nclass, c.No, c.Nf, c.Na, c.Nb, Nv, c.level);
    put("ci.Fm", x.h);
    put("ci.Rmm", x.V);
    put("ci.Ko", of);
    disk_alloc("ci.E", 8 * c.nroots);
    disk_alloc("ci.T", 8 * c.nroots * n);
    gci2_En("ci.Fm", "ci.Rmm", "ci.Ko", "ci.Kf", "ci.T", "ci.E", x.core, 1e-6, "ci.X", "ci.Y", "ci.G", "ci.A", NT, NTo,
            NTf, classes, nclass, Nm, La, Lb, c.No, c.Nf, c.nroots);
    Vec e(c.nroots);
    if (master) disk_read("ci.E", 0, e.data(), 8 * c.nroots);
    for (const char* name : {"ci.T", "ci.E", "ci.Ko", "ci.Rmm", "ci.Fm"}) disk_free(name);
    if (!master) continue;
    for (int r = 0; r < c.nroots; ++r) EXPECT_NEAR(e[r], c.e[r], 1e-9) << r;
  }
}

// Spin-orbital integrals of a restricted set: spin orbital 2p + s.
void spin_orbital(const Vec& h, const Vec& V, int m, Vec* hs, Vec* Vs) {
  const int ms = 2 * m;
  const int64_t M = int64_t{ms} * (ms + 1) / 2;
  hs->assign(M, 0.0);
  Vs->assign(M * (M + 1) / 2, 0.0);
  for (int P = 0; P < ms; ++P)
    for (int Q = 0; Q <= P; ++Q) {
      if (P % 2 != Q % 2) continue;
      (*hs)[test::pk(P, Q)] = h[test::pk(P / 2, Q / 2)];
      for (int R = 0; R < ms; ++R)
        for (int S = 0; S <= R; ++S)
          if (R % 2 == S % 2) (*Vs)[test::vk(P, Q, R, S)] = V[test::vk(P / 2, Q / 2, R / 2, S / 2)];
    }
}

// O 1s frozen, o = 3 orbitals, f = 1 with two electrons, v = 8: CISD (detci).
TEST_F(SubspaceSolver, SpinOrbitalLowestRootIsTheRestrictedOne) {
  const test::Integrals& x = water();
  const int No = 3, Nf = 1, ne = 2, Nv = x.n - No - Nf, W = 2 * No + ne;
  int32_t NT[kMaxSpinClasses + 1], NTo[kMaxSpinClasses + 1], NTf[kMaxSpinClasses + 1];
  SpinExcitationClass classes[kMaxSpinClasses];
  int nclass = 0;
  const int64_t n = gsci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, 2 * No, 2 * Nf, ne, 2 * Nv, 2);
  EXPECT_EQ(n, 3489);
  Ints of(int64_t{NTo[nclass]} * W);
  gsci_conf(nullptr, of.data(), nullptr, NT, NTo, NTf, classes, &nclass, 2 * No, 2 * Nf, ne, 2 * Nv, 2);
  Vec hs, Vs;
  spin_orbital(x.h, x.V, x.n, &hs, &Vs);
  put("ci.H", hs);
  put("ci.R", Vs);
  put("ci.Ko", of);
  disk_alloc("ci.E", 8);
  disk_alloc("ci.T", 8 * n);
  disk_alloc("ci.T0", 8 * NT[1]);
  gsci2_En("ci.H", "ci.R", "ci.Ko", "ci.T0", "ci.T", "ci.E", x.core, 1e-6, "ci.X", "ci.Y", "ci.G", "ci.A", NT, NTo,
           classes, nclass, 2 * x.n, 2 * No + 2 * Nf, W, 1);
  double e = 0;
  if (master) disk_read("ci.E", 0, &e, 8);
  if (master) {
    EXPECT_NEAR(e, -76.094178721796, 1e-9);
  }
}

}  // namespace
}  // namespace qv
