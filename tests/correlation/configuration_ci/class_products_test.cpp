// The integral-driven products against the dense matrix of gci_Hnn (itself
// proved against an explicit CI over bit patterns) times random vectors: all
// 36 classes and the truncated levels, Nv = 1, 2, 3, one spin empty in the f
// space, the f space absent, the spin-orbital form; the second vector slots of
// the records; a vector zero in every class. The all-external kernels against
// their unblocked forms. Run alone and under mpiexec with 2 and 3 processes.
#include "correlation/configuration_ci/class_products.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "correlation/configuration_ci/class_kernels.hpp"
#include "correlation/configuration_ci/configuration_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

// Each test gets its own arena and record store, and the store is closed afterwards, so the short
// record names can be used again. put runs on every process, while get reads on master alone.
class ClassProducts : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -512);
  }
  void TearDown() override { disk_close(); }
  template <class T>
  static void put(const char* name, const std::vector<T>& v) {
    disk_alloc(name, int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
    disk_write(name, 0, v.data(), int64_t{sizeof(T)} * static_cast<int64_t>(v.size()));
  }
  // offset and n count doubles and become bytes in the read. A process other than master gets n
  // zeros back, so results may be compared only under master.
  static Vec get(const char* name, int64_t offset, int64_t n) {
    Vec v(n);
    if (master) disk_read(name, 8 * offset, v.data(), 8 * n);
    return v;
  }
};

Vec random_vector(int64_t n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(n);
  for (double& x : v) x = u(g);
  return v;
}

// y = H x over the packed lower triangle.
Vec times(const Vec& H, const Vec& x) {
  const int64_t n = static_cast<int64_t>(x.size());
  Vec y(n, 0.0);
  // Row i of the packed triangle starts at i(i + 1)/2, so element (2, 1) is H[4]. An off-diagonal
  // element stands for (i, j) and (j, i) and feeds two results; the test on j keeps the diagonal
  // from counting twice.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      const double h = H[i * (i + 1) / 2 + j];
      y[i] += h * x[j];
      if (j != i) y[j] += h * x[i];
    }
  return y;
}

double worst(const Vec& a, const Vec& b) {
  double w = 0;
  // The loop runs over a, so b must be at least as long. Two empty vectors give 0, which is what
  // the pair kernels with Nv = 1 compare.
  for (size_t i = 0; i < a.size(); ++i) w = std::max(w, std::fabs(a[i] - b[i]));
  return w;
}

struct Space {
  int No, Nf, Na, Nb, Nv, level;
};

TEST_F(ClassProducts, ProductIsTheMatrixTimesTheVector) {
  // The row with No = 0 allows no holes and the last row, with Nv = 0, no particles, so the
  // product must also work when whole groups of classes have nothing in them.
  const Space spaces[] = {{2, 3, 1, 1, 1, 4}, {2, 3, 1, 1, 2, 4}, {2, 2, 1, 1, 3, 4}, {2, 3, 2, 1, 3, 4},
                          {1, 2, 1, 0, 3, 4}, {2, 2, 1, 1, 3, 2}, {2, 2, 1, 1, 3, 1}, {3, 0, 0, 0, 3, 4},
                          {0, 3, 2, 1, 2, 4}, {2, 2, 1, 1, 0, 4}};
  for (const Space& s : spaces) {
    SCOPED_TRACE(testing::Message() << "No=" << s.No << " Nf=" << s.Nf << " Na=" << s.Na << " Nb=" << s.Nb
                                    << " Nv=" << s.Nv << " level=" << s.level);
    // One entry more than there are classes, because these are running offsets: class k spans
    // NT[k] to NT[k + 1], and entry nclass is the total.
    int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
    ExcitationClass classes[kMaxClasses];
    int nclass = 0;
    // With null lists the call only counts. Its result sizes the lists, and the same call with
    // real pointers then fills them.
    const int64_t n =
        gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
    const int La = s.No + s.Na, Lb = s.No + s.Nb, W = La + Lb, m = s.No + s.Nf + s.Nv;
    // At least one element, so that data() is a real pointer even for an empty list; a null
    // pointer is how the call above asks for counts alone.
    Ints full(std::max<int64_t>(1, n * W)), of(std::max<int64_t>(1, int64_t{NTo[nclass]} * W));
    gci_conf(full.data(), of.data(), nullptr, NT, NTo, NTf, classes, &nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
    Vec h, V;
    test::model_integrals(m, 21 + s.Nv, &h, &V);
    put("h", h);
    put("R", V);
    put("Kn", full);
    put("Ko", of);
    disk_alloc("H", 8 * n * (n + 1) / 2);
    gci_Hnn("H", "h", "R", "Kn", m, La, Lb, static_cast<int>(n));
    const Vec H = get("H", 0, n * (n + 1) / 2);
    // Vector 1 of T into vector 1 of HT (slot 0 holds other numbers), then a zero vector from slot 0.
    Vec T(2 * n, 0.0);
    const Vec x = random_vector(n, 5);
    std::copy(x.begin(), x.end(), T.begin() + n);
    put("T", T);
    disk_alloc("HT", 16 * n);
    const Vec junk(2 * n, 7.0);
    // Both slots start at 7, so a product that added to the old content or left an element
    // unwritten would fail one of the checks below.
    disk_write("HT", 0, junk.data(), 16 * n);
    gci2_HTn("HT", "T", "h", "R", "Ko", NTo, classes, m, La, Lb, s.No + s.Nf, nclass, 1, 1);
    gci2_HTn("HT", "T", "h", "R", "Ko", NTo, classes, m, La, Lb, s.No + s.Nf, nclass, 0, 0);
    // Both slots are read after the second product, so y also shows that writing slot 0 leaves
    // slot 1 alone.
    const Vec y = get("HT", n, n), z = get("HT", 0, n);
    // The records go before the early continue, so that every process frees them and the next
    // space can allocate the same names.
    for (const char* name : {"HT", "T", "H", "Ko", "Kn", "R", "h"}) disk_free(name);
    if (!master) continue;
    EXPECT_LT(worst(y, times(H, x)), 1e-12);
    // A largest and a smallest element of exactly 0 together mean that every element is 0; no
    // rounding is allowed for a zero vector.
    EXPECT_EQ(*std::max_element(z.begin(), z.end()), 0.0);
    EXPECT_EQ(*std::min_element(z.begin(), z.end()), 0.0);
  }
}

// Spin-orbital integrals of a restricted set: spin orbital 2p + s.
void spin_orbital(const Vec& h, const Vec& V, int m, Vec* hs, Vec* Vs) {
  // P / 2 is the spatial orbital and P % 2 the spin. P = 3, Q = 1 have the same spin and take h(1,
  // 0); P = 2, Q = 1 differ in spin and keep the zero set by assign.
  const int ms = 2 * m;
  const int64_t M = int64_t{ms} * (ms + 1) / 2;
  hs->assign(M, 0.0);
  Vs->assign(M * (M + 1) / 2, 0.0);
  for (int P = 0; P < ms; ++P)
    for (int Q = 0; Q <= P; ++Q) {
      if (P % 2 != Q % 2) continue;
      (*hs)[test::pk(P, Q)] = h[test::pk(P / 2, Q / 2)];
      // R runs over all spin orbitals, not just up to P, so an integral is reached from either
      // order of its two pairs and simply written again with the same value.
      for (int R = 0; R < ms; ++R)
        for (int S = 0; S <= R; ++S)
          if (R % 2 == S % 2) (*Vs)[test::vk(P, Q, R, S)] = V[test::vk(P / 2, Q / 2, R / 2, S / 2)];
    }
}

TEST_F(ClassProducts, SpinOrbitalProductIsTheMatrixTimesTheVector) {
  // The counts are spatial orbitals and are doubled in the calls. Na is here the number of all
  // electrons outside o, whatever their spin, and Nb is not used.
  const Space spaces[] = {{1, 2, 2, 0, 2, 2}, {2, 1, 2, 0, 1, 2}, {1, 1, 2, 0, 2, 1}, {1, 1, 1, 0, 2, 2}};
  for (const Space& s : spaces) {
    const int m = s.No + s.Nf + s.Nv, ms = 2 * m, ne = s.Na, W = 2 * s.No + ne;
    int32_t NT[kMaxSpinClasses + 1], NTo[kMaxSpinClasses + 1], NTf[kMaxSpinClasses + 1];
    SpinExcitationClass classes[kMaxSpinClasses];
    int nclass = 0;
    const int64_t n =
        gsci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, 2 * s.No, 2 * s.Nf, ne, 2 * s.Nv, s.level);
    Ints full(n * W), of(int64_t{NTo[nclass]} * W);
    gsci_conf(full.data(), of.data(), nullptr, NT, NTo, NTf, classes, &nclass, 2 * s.No, 2 * s.Nf, ne, 2 * s.Nv,
              s.level);
    Vec h, V, hs, Vs;
    test::model_integrals(m, 13, &h, &V);
    spin_orbital(h, V, m, &hs, &Vs);
    put("h", hs);
    put("R", Vs);
    put("Kn", full);
    put("Ko", of);
    disk_alloc("H", 8 * n * (n + 1) / 2);
    gsci_Hnn("H", "h", "R", "Kn", ms, W, static_cast<int>(n));
    const Vec H = get("H", 0, n * (n + 1) / 2);
    const Vec x = random_vector(n, 8);
    put("T", x);
    disk_alloc("HT", 8 * n);
    gsci2_HTn("HT", "T", "h", "R", "Ko", NTo, classes, nclass, ms, 2 * s.No + 2 * s.Nf, W, 0, 0);
    const Vec y = get("HT", 0, n);
    for (const char* name : {"HT", "T", "H", "Ko", "Kn", "R", "h"}) disk_free(name);
    if (!master) continue;
    EXPECT_LT(worst(y, times(H, x)), 1e-12);
  }
}

// The all-external kernels: blocked against unblocked against one block at a
// time, the work of all processes summed.
TEST_F(ClassProducts, AllExternalKernelsAgree) {
  // Nv = 1 has no pair of different particles, so kind 0 runs there with w = 0 and empty vectors.
  // At Nv = 5 the widths are 10 and 25.
  for (int Nv : {1, 2, 3, 4, 5}) {
    const int Ni = 2, m = Ni + Nv, n = 3;
    Vec h, R;
    test::model_integrals(m, 17, &h, &R);
    for (int kind = 0; kind < 2; ++kind) {
      const int64_t w = kind == 0 ? int64_t{Nv} * (Nv - 1) / 2 : int64_t{Nv} * Nv;
      const Vec T = random_vector(n * w, 3);
      Vec a(n * w, 0.0), b(n * w, 0.0), c(n * w, 0.0);
      if (kind == 0) {
        gci2_H2020RN(a.data(), T.data(), R.data(), Ni, Nv, n);
        gci2_H2020RN_1(b.data(), T.data(), R.data(), Ni, Nv, n);
        // Block k starts at k * w in both vectors, so the single-block kernel needs only shifted
        // pointers to rebuild the whole result.
        for (int k = 0; k < n; ++k) gci2_H2020R(c.data() + k * w, T.data() + k * w, R.data(), Ni, Nv);
      } else {
        gci2_H1111RN(a.data(), T.data(), R.data(), Ni, Nv, n);
        gci2_H1111RN_1(b.data(), T.data(), R.data(), Ni, Nv, n);
        for (int k = 0; k < n; ++k) gci2_H1111R(c.data() + k * w, T.data() + k * w, R.data(), Ni, Nv);
      }
      // a and b are summed onto process 0 before they are compared. c is not summed, so the
      // single-block kernels must give the full result on master by themselves.
      mpi_message(a.data(), n * w, kMsgDouble, 0, '+');
      mpi_message(b.data(), n * w, kMsgDouble, 0, '+');
      if (!master) continue;
      EXPECT_LT(worst(a, c), 1e-13);
      EXPECT_LT(worst(b, c), 1e-13);
    }
  }
}

}  // namespace
}  // namespace qv
