// The CI of water in its RHF orbitals against Psi4's determinant CI on the
// same orbitals (integrals read from the FCIDUMP files Psi4 wrote, see
// data/water_reference.py): full CI in STO-3G with all electrons, CISD and
// full CI in 6-31G with the O 1s frozen (folded into h and the constant here).
// The densities of the state give its energy back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "correlation/determinant_ci/determinant_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

struct Integrals {
  int n = 0, electrons = 0;
  double core = 0;
  Vec h, V;
};

Integrals read_fcidump(const std::string& path) {
  Integrals x;
  std::ifstream in(path);
  std::string line, head;
  while (std::getline(in, line)) {
    head += line;
    if (line.find("&END") != std::string::npos || line.find('/') != std::string::npos) break;
  }
  auto key = [&](const char* k) {
    const size_t at = head.find(k);
    return at == std::string::npos ? 0 : std::atoi(head.c_str() + at + std::strlen(k));
  };
  x.n = key("NORB=");
  x.electrons = key("NELEC=");
  const int64_t np = int64_t{x.n} * (x.n + 1) / 2;
  x.h.assign(np, 0.0);
  x.V.assign(np * (np + 1) / 2, 0.0);
  double v;
  int i, j, k, l;
  while (in >> v >> i >> j >> k >> l) {
    if (i == 0) x.core = v;
    else if (k == 0) x.h[test::pk(i - 1, j - 1)] = v;
    else x.V[test::vk(i - 1, j - 1, k - 1, l - 1)] = v;
  }
  return x;
}

// The lowest `frozen` orbitals as a doubly occupied core: h_pq += sum_c
// 2 (pq|cc) - (pc|cq), the constant gains their energy, the rest renumbered;
// the highest `deleted` orbitals left out.
Integrals freeze(const Integrals& x, int frozen, int deleted) {
  Integrals y;
  y.n = x.n - frozen - deleted;
  y.electrons = x.electrons - 2 * frozen;
  y.core = x.core;
  for (int c = 0; c < frozen; ++c) {
    y.core += 2 * x.h[test::pk(c, c)];
    for (int d = 0; d < frozen; ++d) y.core += 2 * x.V[test::vk(c, c, d, d)] - x.V[test::vk(c, d, c, d)];
  }
  const int64_t np = int64_t{y.n} * (y.n + 1) / 2;
  y.h.assign(np, 0.0);
  y.V.assign(np * (np + 1) / 2, 0.0);
  for (int p = 0; p < y.n; ++p)
    for (int q = 0; q <= p; ++q) {
      double v = x.h[test::pk(p + frozen, q + frozen)];
      for (int c = 0; c < frozen; ++c)
        v += 2 * x.V[test::vk(p + frozen, q + frozen, c, c)] - x.V[test::vk(p + frozen, c, c, q + frozen)];
      y.h[test::pk(p, q)] = v;
      for (int r = 0; r < y.n; ++r)
        for (int s = 0; s <= r; ++s)
          y.V[test::vk(p, q, r, s)] = x.V[test::vk(p + frozen, q + frozen, r + frozen, s + frozen)];
    }
  return y;
}

class WaterCi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -512);
  }
  void TearDown() override { disk_close(); }
};

void check(const char* file, int frozen, int deleted, int K, double energy);

// Psi4 1.4 (Debian) detci, e_convergence 1e-11, r_convergence 1e-9
// (data/water_reference.py; deleted virtuals by its frozen_uocc).
TEST_F(WaterCi, FullCiSto3g) { check("water_sto-3g.fcidump", 0, 0, 10, -75.012980198443); }
TEST_F(WaterCi, CisdFrozenCore631g) { check("water_6-31g.fcidump", 1, 0, 2, -76.094178721796); }
// 245,025 determinants: one process, Release only. The divided runs and the
// sanitizers see the same full-CI loops on the 15,876 of the case below.
TEST_F(WaterCi, FullCiFrozenCore631g) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers check the smaller full CI below";
#endif
  if (Nproc > 1) GTEST_SKIP() << "the divided runs check the smaller full CI below";
  check("water_6-31g.fcidump", 1, 0, 8, -76.103350368823);
}
TEST_F(WaterCi, FullCiFrozenCoreDeletedVirtuals631g) {  // 15,876 determinants
  check("water_6-31g.fcidump", 1, 3, 8, -76.035379651500);
}

void check(const char* file, int frozen, int deleted, int K, double energy) {
  const struct {
    const char* file;
    int frozen, deleted, K;
    double energy;
  } c{file, frozen, deleted, K, energy};
  {
    const Integrals x =
        freeze(read_fcidump(std::string(QV_CI_DATA) + "/" + c.file), c.frozen, c.deleted);
    ASSERT_GT(x.n, 0) << c.file;
    const int na = x.electrons / 2, n = x.n;
    const int64_t np = int64_t{n} * (n + 1) / 2, nV = np * (np + 1) / 2;
    const CiBlockTable t = ciNT(na, na, n, c.K);
    const int64_t NK = t.NK;
    arena_free(t.base);
    disk_write("h", 0, x.h.data(), 8 * np);
    disk_write("V", 0, x.V.data(), 8 * nV);
    disk_alloc("c", 8 * NK);
    disk_alloc("e", 8);
    disk_alloc("da", 8 * np);
    disk_alloc("db", 8 * np);
    disk_alloc("d", 8 * np);
    disk_alloc("d2", 8 * nV);
    ECInI("h", "V", "da", "db", "d", "d2", 1e-7, "c", "e", &x.core, nullptr, na, na, n, c.K, 1, 0, 0, 0, 0);
    if (master) {
      double e = 0;
      disk_read("e", 0, &e, 8);
      EXPECT_NEAR(e, c.energy, 1e-9) << c.file;
      Vec d(np), d2(nV);
      disk_read("d", 0, d.data(), 8 * np);
      disk_read("d2", 0, d2.data(), 8 * nV);
      double from_densities = x.core;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) from_densities += x.h[test::pk(p, q)] * d[test::pk(p, q)];
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q)
          for (int r = 0; r < n; ++r)
            for (int s = 0; s < n; ++s) from_densities += x.V[test::vk(p, q, r, s)] * d2[test::vk(p, q, r, s)];
      EXPECT_NEAR(from_densities, e, 1e-10) << c.file;
    }
    for (const char* r : {"d2", "d", "db", "da", "e", "c", "V", "h"}) disk_free(r);
  }
}

}  // namespace
}  // namespace qv
