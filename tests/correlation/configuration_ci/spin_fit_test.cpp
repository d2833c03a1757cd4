// The spin-orbital integrals against their definition (every element of
// every spin block, the beta-beta|alpha-alpha ones included), and the maps of
// the contracted fits: C^T is the transpose of C, (C X) . w = X . (C^T w) for
// random X and w, for the spin-orbital map and for the restricted one of the
// contracted iteration, over spaces of several reference configurations.
// Run alone and under mpiexec with 2 and 3 processes.
#include "correlation/configuration_ci/spin_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "correlation/configuration_ci/configuration_ci.hpp"
#include "correlation/configuration_ci/contracted_ci.hpp"
#include "correlation/configuration_ci/gci_driver.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

// Every test starts on a new arena and an opened record store, so records never carry over between
// tests. Within one test the loop over spaces reuses the same names and frees them itself.
class SpinFit : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }
  template <class T>
  static void put(const char* name, const std::vector<T>& v) {
    disk_alloc(name, int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
    // An empty vector still gets its record, of length zero, so a later disk_free finds the name;
    // only the write is skipped.
    if (!v.empty()) disk_write(name, 0, v.data(), int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
  }
  // offset and n count doubles and are turned into bytes here. Processes other than the master get
  // n zeros, so values may be compared on the master only.
  static Vec get(const char* name, int64_t offset, int64_t n) {
    Vec v(n, 0.0);
    if (master) disk_read(name, 8 * offset, v.data(), 8 * n);
    return v;
  }
};

// The fixed seed gives each process the same vector. Seeds 1, 2 and 3 keep the coefficients, X and
// w from being copies of one another.
Vec random_vector(int64_t n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(n);
  for (double& x : v) x = u(g);
  return v;
}

double dot(const Vec& a, const Vec& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += a[i] * b[i];
  return d;
}

TEST_F(SpinFit, SpinOrbitalIntegralsAreTheSpatialOnesWithinSpins) {
  // The master runs this test alone, gsci_Hs included.
  if (!master) return;
  for (int m : {1, 3}) {
    Vec h, V;
    test::model_integrals(m, 4, &h, &V);
    put("hm", h);
    put("rm", V);
    const int n = 2 * m;
    // Q counts the packed pairs j >= k. For m = 3, n = 6 gives Q = 21 and 21 * 22 / 2 = 231
    // two-electron values.
    const int64_t Q = int64_t{n} * (n + 1) / 2;
    disk_alloc("hs", 8 * Q);
    disk_alloc("rs", 8 * Q * (Q + 1) / 2);
    gsci_Hs("hs", "rs", "hm", "rm", m);
    const Vec hs = get("hs", 0, Q), rs = get("rs", 0, Q * (Q + 1) / 2);
    EXPECT_EQ(hs.size(), m == 1 ? 3u : 21u);
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        // Spin orbital j is spatial orbital j / 2 with spin j % 2: (3, 5) must equal h(1, 2),
        // while (2, 3) shares orbital 1 but has opposite spins and must be 0. The comparison is
        // exact because the values are only copied.
        EXPECT_EQ(hs[test::pk(j, k)], j % 2 == k % 2 ? h[test::pk(j / 2, k / 2)] : 0.0);
        for (int l = 0; l < n; ++l)
          for (int q = 0; q < n; ++q) {
            // Spin has to match within each pair, not between the pairs. For m = 1, (0 0|1 1)
            // equals V(0 0|0 0), and (0 1|0 1) is 0.
            const bool same = j % 2 == k % 2 && l % 2 == q % 2;
            EXPECT_EQ(rs[test::vk(j, k, l, q)], same ? V[test::vk(j / 2, k / 2, l / 2, q / 2)] : 0.0);
          }
      }
    for (const char* name : {"rs", "hs", "rm", "hm"}) disk_free(name);
  }
}

TEST_F(SpinFit, SpinOrbitalMapTransposes) {
  struct Space {
    int No, Nf, ne, Nv;
  };
  for (const Space s : {Space{1, 2, 2, 2}, Space{1, 2, 1, 3}, Space{2, 1, 1, 1}}) {
    const int a = 2 * s.No + 2 * s.Nf, b = 2 * s.Nv, W = 2 * s.No + s.ne;
    int32_t NT[kMaxSpinClasses + 1], NTo[kMaxSpinClasses + 1], NTf[kMaxSpinClasses + 1];
    SpinExcitationClass classes[kMaxSpinClasses];
    int nclass = 0;
    // With null lists this call gives only the counts and classes; the second call fills the list
    // once it can be sized.
    const int64_t n =
        gsci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, 2 * s.No, 2 * s.Nf, s.ne, b, 2);
    Ints of(int64_t{NTo[nclass]} * W);
    gsci_conf(nullptr, of.data(), nullptr, NT, NTo, NTf, classes, &nclass, 2 * s.No, 2 * s.Nf, s.ne, b, 2);
    const int64_t l = gsci2_CX_count(a, b);
    put("Ko", of);
    put("T0", random_vector(NT[1], 1));
    put("X", random_vector(l, 2));
    put("w", random_vector(n, 3));
    disk_alloc("CX", 8 * n);
    disk_alloc("Cw", 8 * l);
    // The last argument sets the direction: 1 reads X and writes CX, -1 reads w and writes Cw. The
    // configuration side comes first in both calls.
    gsci2_CX("CX", "X", "T0", "Ko", NTo, classes, nclass, a, b, W, 0, 0, 0, 1);
    gsci2_CX("w", "Cw", "T0", "Ko", NTo, classes, nclass, a, b, W, 0, 0, 0, -1);
    const Vec cx = get("CX", 0, n), cw = get("Cw", 0, l), x = get("X", 0, l), w = get("w", 0, n);
    // All processes free the records before the others skip the checks, since the next space
    // allocates the same names with other lengths.
    for (const char* name : {"Cw", "CX", "w", "X", "T0", "Ko"}) disk_free(name);
    if (!master) continue;
    // Two maps that both returned zero would pass the transpose check, so the product must first
    // be clearly nonzero.
    EXPECT_GT(std::fabs(dot(cx, w)), 1e-3);
    // The tolerance is absolute for small products and relative for large ones: a product of 50
    // allows 5.1e-11.
    EXPECT_NEAR(dot(cx, w), dot(x, cw), 1e-12 * (1 + std::fabs(dot(cx, w))));
  }
}

TEST_F(SpinFit, ContractedMapTransposes) {
  struct Space {
    int No, Nf, Na, Nb, Nv, level;
  };
  // The second space has unequal alpha and beta counts (La = 3, Lb = 2), and the third stops at
  // level 1.
  for (const Space s : {Space{2, 3, 1, 1, 2, 2}, Space{1, 3, 2, 1, 3, 2}, Space{2, 2, 1, 1, 2, 1}}) {
    const int La = s.No + s.Na, Lb = s.No + s.Nb, W = La + Lb, Nm = s.No + s.Nf + s.Nv;
    int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
    ExcitationClass classes[kMaxClasses];
    int nclass = 0;
    const int64_t n =
        gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
    Ints of(int64_t{NTo[nclass]} * W);
    gci_conf(nullptr, of.data(), nullptr, NT, NTo, NTf, classes, &nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
    std::vector<int64_t> Lk(nclass + 1);
    // The total l sizes both X and Cw, the operator side of the map.
    const int64_t l = gci2_CX_count(Lk.data(), classes, nclass, s.No, s.Nf, s.Nv);
    put("Ko", of);
    // The coefficients form a square of order NT[1] here, where the spin-orbital map takes a
    // single vector of that length.
    put("C0", random_vector(int64_t{NT[1]} * NT[1], 1));
    put("X", random_vector(l, 2));
    put("w", random_vector(n, 3));
    disk_alloc("CX", 8 * n);
    disk_alloc("Cw", 8 * l);
    gci2_CX("CX", "X", "C0", "Ko", NTo, classes, Nm, s.No, s.Nf, La, Lb, nclass, 0, 0, 1, 1);
    gci2_CX("w", "Cw", "C0", "Ko", NTo, classes, Nm, s.No, s.Nf, La, Lb, nclass, 0, 0, 1, -1);
    const Vec cx = get("CX", 0, n), cw = get("Cw", 0, l), x = get("X", 0, l), w = get("w", 0, n);
    for (const char* name : {"Cw", "CX", "w", "X", "C0", "Ko"}) disk_free(name);
    if (!master) continue;
    EXPECT_GT(std::fabs(dot(cx, w)), 1e-3);
    EXPECT_NEAR(dot(cx, w), dot(x, cw), 1e-12 * (1 + std::fabs(dot(cx, w))));
  }
}

}  // namespace
}  // namespace qv
