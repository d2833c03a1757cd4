// The internally contracted CI on water in its RHF orbitals (O 1s frozen;
// see water_integrals.hpp). With a single reference configuration (o = 3, f
// = 1 with two electrons) the contracted space of level 2 is the whole CISD
// space and that of level 1 the singles: CCI2 gives Psi4's detci CISD energy,
// CCI1 the SCF energy. With the 36 references of o = 2, f = 4 (two electron
// pairs) the metric of the operator space reaches down to 5e-8 of its largest
// eigenvalue; the references there are the whole operator space solved at
// once by an independent brute-force CI over Psi4 integrals (the CCI values
// of the water checks; root 1 the solution with weight 0.96 on its own
// reference), the uncontracted GCI2 and GCI1 roots the bounds.
#include "correlation/configuration_ci/contracted_ci.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "correlation/configuration_ci/configuration_ci.hpp"
#include "correlation/configuration_ci/water_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::contracted_ci_test {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

class ContractedCi : public testing::Test {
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

struct Case {
  int No, Nf, Na, Nb, level, nroots;
  double e[2], tolerance, below;  // below: the uncontracted root of the level
};

TEST_F(ContractedCi, WaterRoots) {
  const test::Integrals x = test::freeze_one(test::read_fcidump(std::string(QV_CI_DATA) + "/water_6-31g.fcidump"));
  const Case cases[] = {{3, 1, 1, 1, 2, 1, {-76.094178721796}, 1e-9, -76.094178721796 - 1e-9},
                        {3, 1, 1, 1, 1, 1, {-75.952529075448}, 1e-9, -75.952529075448 - 1e-9},
                        {2, 4, 2, 2, 2, 2, {-76.094962321118, -75.865928086101}, 1e-9, -76.096784940267},
                        {2, 4, 2, 2, 1, 1, {-75.991298838005}, 1e-9, -75.991379077758}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "No=" << c.No << " level=" << c.level);
    const int Nm = x.n, Nv = Nm - c.No - c.Nf, La = c.No + c.Na, Lb = c.No + c.Nb;
    int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
    ExcitationClass classes[kMaxClasses];
    int nclass = 0;
    const int64_t n =
        gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, c.No, c.Nf, c.Na, c.Nb, Nv, c.level);
    Ints of(int64_t{NTo[nclass]} * (La + Lb));
    gci_conf(nullptr, of.data(), nullptr, NT, NTo, NTf, classes, &nclass, c.No, c.Nf, c.Na, c.Nb, Nv, c.level);
    put("ci.Fm", x.h);
    put("ci.Rmm", x.V);
    put("ci.Ko", of);
    disk_alloc("ci.E", 8 * c.nroots);
    disk_alloc("ci.T", 8 * c.nroots * n);
    gci2_ECCI("ci.Fm", "ci.Rmm", "ci.Ko", "ci.T", "ci.E", NTo, x.core, 1e-8, classes, Nm, La, Lb, c.No, c.Nf, nclass,
              c.nroots);
    Vec e(c.nroots);
    if (master) disk_read("ci.E", 0, e.data(), 8 * c.nroots);
    for (const char* name : {"ci.T", "ci.E", "ci.Ko", "ci.Rmm", "ci.Fm"}) disk_free(name);
    if (!master) continue;
    for (int r = 0; r < c.nroots; ++r) EXPECT_NEAR(e[r], c.e[r], c.tolerance) << r;
    EXPECT_GT(e[0], c.below);
  }
}

}  // namespace
}  // namespace qv::contracted_ci_test
