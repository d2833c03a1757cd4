// The lowest roots of the configuration-list Hamiltonian of water in its RHF
// orbitals (the FCIDUMP files Psi4 wrote for the determinant CI tests, see
// tests/correlation/determinant_ci/data/water_reference.py; the O 1s folded
// in here) against Psi4 1.3.2: the SCF energy for the singles space, fci for
// the f space alone (CISD: subspace_solver_test.cpp, disk_solver_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "correlation/configuration_ci/configuration_ci.hpp"
#include "correlation/configuration_ci/water_integrals.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv::water_roots_test {
namespace {

struct Space {
  int No, Nf, Na, Nb, Nv, level;
};

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
using test::freeze_one;
using test::Integrals;
using test::read_fcidump;

// Water at geometry A, O 1s frozen: Psi4 1.3.2 detci and fci on the same spaces.
TEST(WaterConfigurationCi, RootsAreThePeerValues) {
  struct Case {
    const char* file;
    Space s;
    double e0, e1;
  };
  const Case cases[] = {{"water_6-31g.fcidump", {3, 1, 1, 1, 8, 4}, -76.094178721796, 0},  // CISD (NT = 1425)
                        {"water_6-31g.fcidump", {3, 1, 1, 1, 8, 1}, -75.952529075448, 0},  // singles: the SCF energy
                        {"water_sto-3g.fcidump", {0, 6, 4, 4, 0, 4}, -75.012917213977, -74.736405820409}};  // full CI
  for (const Case& c : cases) {
    const Integrals x = freeze_one(read_fcidump(std::string(QV_CI_DATA) + "/" + c.file));
    const Space& s = c.s;
    int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
    ExcitationClass classes[kMaxClasses];
    int nclass = 0;
    const int64_t n =
        gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
    const int La = s.No + s.Na, Lb = s.No + s.Nb;
    ASSERT_EQ(s.No + s.Nf + s.Nv, x.n);
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -256);
    Ints full(n * (La + Lb));
    gci_conf(full.data(), nullptr, nullptr, NT, NTo, NTf, classes, &nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
    auto put = [](const char* name, const void* data, int64_t bytes) {
      disk_alloc(name, bytes);
      disk_write(name, 0, data, bytes);
    };
    put("h", x.h.data(), 8 * static_cast<int64_t>(x.h.size()));
    put("R", x.V.data(), 8 * static_cast<int64_t>(x.V.size()));
    put("Kn", full.data(), 4 * static_cast<int64_t>(full.size()));
    Vec H(n * (n + 1) / 2);
    disk_alloc("H", 8 * n * (n + 1) / 2);
    gci_Hnn("H", "h", "R", "Kn", x.n, La, Lb, static_cast<int>(n));
    disk_read("H", 0, H.data(), 8 * n * (n + 1) / 2);
    disk_close();
    Vec vectors(n * n), values(n);
    diagm(H.data(), vectors.data(), values.data(), static_cast<int>(n));
    EXPECT_NEAR(values[0] + x.core, c.e0, 1e-9) << c.file;
    if (c.e1 != 0) {
      EXPECT_NEAR(values[1] + x.core, c.e1, 1e-9);
    }
  }
}

}  // namespace
}  // namespace qv::water_roots_test
