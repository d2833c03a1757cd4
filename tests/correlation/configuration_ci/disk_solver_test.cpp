// The record-store solver and the printers. Water in its RHF orbitals (O 1s
// frozen, o = 3, f = 1, v = 8): the stored matrix of gci2_HI gives Psi4's
// detci CISD energy. Model integrals over all 36 classes: three roots of the
// record-store solver equal those of the in-core solver. The pictures of the
// occupations, and the o+f printer prints the same table as the printer of
// the full list. Run alone and under mpiexec with 2 and 3 processes.
#include "correlation/configuration_ci/disk_solver.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "correlation/configuration_ci/ci_print.hpp"
#include "correlation/configuration_ci/configuration_ci.hpp"
#include "correlation/configuration_ci/subspace_solver.hpp"
#include "correlation/configuration_ci/water_integrals.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using DiskVec = std::vector<double>;
using Ints = std::vector<int32_t>;

class DiskSolver : public testing::Test {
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

struct Space {
  int No, Nf, Na, Nb, Nv, level;
};

struct Lists {
  Ints full, of;
  int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
  ExcitationClass classes[kMaxClasses];
  int nclass = 0, La = 0, Lb = 0, m = 0;
};

Lists make(const Space& s) {
  Lists l;
  gci_conf(nullptr, nullptr, nullptr, l.NT, l.NTo, l.NTf, l.classes, &l.nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
  l.La = s.No + s.Na;
  l.Lb = s.No + s.Nb;
  l.m = s.No + s.Nf + s.Nv;
  l.full.assign(int64_t{l.NT[l.nclass]} * (l.La + l.Lb), 0);
  l.of.assign(int64_t{l.NTo[l.nclass]} * (l.La + l.Lb), 0);
  gci_conf(l.full.data(), l.of.data(), nullptr, l.NT, l.NTo, l.NTf, l.classes, &l.nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv,
           s.level);
  return l;
}

// The record-store roots (records HI, T, E) of the lists over the integrals h, V.
DiskVec disk_roots(const Lists& l, int Nv, double E0, int nroots) {
  const int64_t n = l.NT[l.nclass];
  gci2_HI("HI", "h", "R", "Kn", "Ko", l.NT, l.NTo, l.classes, l.m, l.La, l.Lb, Nv, l.nclass);
  DiskCI("HI", "T", "E", "X", "Y", "A", E0, 1e-7, nroots, n, l.NT[1]);
  DiskVec e(nroots);
  if (master) disk_read("E", 0, e.data(), 8 * nroots);
  disk_free("HI");
  return e;
}

TEST_F(DiskSolver, WaterRootIsTheDetciValue) {
  const test::Integrals x = test::freeze_one(test::read_fcidump(std::string(QV_CI_DATA) + "/water_6-31g.fcidump"));
  const Lists l = make({3, 1, 1, 1, 8, 4});
  put("h", x.h);
  put("R", x.V);
  put("Kn", l.full);
  put("Ko", l.of);
  disk_alloc("E", 8);
  disk_alloc("T", 8 * int64_t{l.NT[l.nclass]});
  const DiskVec e = disk_roots(l, 8, x.core, 1);
  if (master) {
    EXPECT_NEAR(e[0], -76.094178721796, 1e-9);
  }
}

TEST_F(DiskSolver, RootsEqualTheInCoreRoots) {
  const Space s{2, 3, 1, 1, 3, 4};
  const Lists l = make(s);
  const int64_t n = l.NT[l.nclass];
  DiskVec h, V;
  test::model_integrals(l.m, 31, &h, &V);
  put("h", h);
  put("R", V);
  put("Kn", l.full);
  put("Ko", l.of);
  disk_alloc("E", 24);
  disk_alloc("T", 24 * n);
  const DiskVec d = disk_roots(l, s.Nv, 0.5, 3);
  gci2_En("h", "R", "Ko", "Kf", "T", "E", 0.5, 1e-7, "X", "Y", "G", "A", l.NT, l.NTo, l.NTf, l.classes, l.nclass, l.m,
          l.La, l.Lb, s.No, s.Nf, 3);
  DiskVec e(3);
  if (!master) return;
  disk_read("E", 0, e.data(), 24);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(d[r], e[r], 1e-10) << r;
}

TEST(CiPrint, Pictures) {
  memm(nullptr, uint64_t{1} << 20, 0);
  char buf[64];
  const int32_t a[] = {0, 1, 2}, b[] = {0, 1, 4};
  gci_str(buf, a, b, 3, 3, 2, 2, 4);
  EXPECT_STREQ(buf, "**|+.|-...");
  gci_str(buf, a, b, 3, 2, 3, 0, 0);
  EXPECT_STREQ(buf, "**+||");
  // Spin orbitals 2p + s: o = 0 .. 3 doubly occupied, 4 (alpha of f orbital 2), 11 (beta of v orbital 5).
  const int32_t so[] = {0, 1, 2, 3, 4, 11};
  gsci_str(buf, so, 6, 4, 4, 4);
  EXPECT_STREQ(buf, "**|+.|.-");
}

// Both printers over the same vectors, their output captured.
std::string captured(const std::function<void()>& print) {
  std::fflush(stdout);
  FILE* f = std::tmpfile();
  const int saved = dup(1);
  dup2(fileno(f), 1);
  print();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string out;
  std::rewind(f);
  char c[4096];
  size_t got;
  while ((got = std::fread(c, 1, sizeof c, f)) > 0) out.append(c, got);
  std::fclose(f);
  return out;
}

TEST_F(DiskSolver, PrintersAgree) {
  if (!master) return;
  const Space s{2, 2, 1, 1, 3, 4};
  const Lists l = make(s);
  const int64_t n = l.NT[l.nclass];
  DiskVec T(2 * n);
  for (int64_t i = 0; i < 2 * n; ++i) T[i] = ((i * 7919) % 101 - 50) * 1e-3;
  const DiskVec E = {-1.5, -1.25};
  put("T", T);
  put("E", E);
  put("Ko", l.of);
  const std::string a = captured(
      [&] { gci_print(T.data(), E.data(), l.full.data(), l.NT, s.No, s.Nf, 0.03, s.Na, s.Nb, s.Nv, l.nclass, 2); });
  const std::string b = captured(
      [&] { gci2_print("T", "E", "Ko", l.NTo, l.classes, s.No, 0.03, s.Nf, s.Na, s.Nb, s.Nv, l.nclass, n, 2); });
  EXPECT_EQ(a, b);
  EXPECT_GT(std::count(a.begin(), a.end(), '\n'), 10);
}

}  // namespace
}  // namespace qv
