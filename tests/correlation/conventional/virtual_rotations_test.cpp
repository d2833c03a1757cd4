// The rotation kernels of the optimised virtual space on 1, 2 and 3
// processes against dense products written out here: the gradient and the
// Hessian product from their defining formulas, the first-order orbital
// change, the preconditioner's shift and its zero-density guard, one plane
// rotation against cos/sin of the two orbitals, and the semicanonical
// spaces (their Fock blocks diagonal, their span and the other orbitals kept).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/conventional/virtual_rotations.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

class VirtualRotations : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

constexpr int kNo = 2, kNv = 3, kN = 7, kNu = kN - kNo - kNv;

std::vector<double> generic(int64_t count, double s) {
  std::vector<double> x(count);
  for (int64_t i = 0; i < count; ++i) x[i] = std::sin(s + 0.37 * i + 0.011 * i * i);
  return x;
}

// Master records of generic content; F and D packed symmetric.
void put_master(const char* name, const std::vector<double>& x) {
  if (!master) return;
  disk_alloc(name, 8 * static_cast<int64_t>(x.size()));
  disk_write(name, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
}

std::vector<double> get_master(const char* name, int64_t count, int64_t offset = 0) {
  std::vector<double> x(count);
  if (master) disk_read(name, 8 * offset, x.data(), 8 * count);
  return x;
}

// Column-major element helpers over the orbital-column records.
double fpk(const std::vector<double>& P, int i, int j) { return P[packed_index(i, j)]; }

// Y'(mu, a) = Y(mu, no + a) + 2 sum_nu,b F(mu, nu) C(nu, no + b) D(no + b, no + a).
std::vector<double> dressed(const std::vector<double>& Y, const std::vector<double>& C, const std::vector<double>& F,
                            const std::vector<double>& D) {
  std::vector<double> r(kN * kNv);
  for (int a = 0; a < kNv; ++a)
    for (int mu = 0; mu < kN; ++mu) {
      double s = Y[mu + kN * (kNo + a)];
      for (int b = 0; b < kNv; ++b)
        for (int nu = 0; nu < kN; ++nu) s += 2.0 * fpk(F, mu, nu) * C[nu + kN * (kNo + b)] * fpk(D, kNo + b, kNo + a);
      r[mu + kN * a] = s;
    }
  return r;
}

TEST_F(VirtualRotations, GradientAndHessianProductMatchTheirFormulas) {
  SCOPED_TRACE(testing::Message() << "on " << Nproc);
  const std::vector<double> C = generic(kN * kN, 0.1), Y = generic(kN * kN, 0.7), Y1 = generic(kN * kN, 1.9),
                            F = generic(packed_size(kN), 1.3), D = generic(packed_size(kN), 2.1),
                            X1 = generic(2 * kNu * kNv, 0.4);
  put_master("C", C);
  put_master("Y", Y);
  put_master("Y1", Y1);
  put_master("F", F);
  put_master("D", D);
  put_master("X1", X1);
  put_master("G", std::vector<double>(kNu * kNv));
  put_master("S1", std::vector<double>(2 * kNu * kNv));
  put_master("C1", std::vector<double>(kN * kN, 0.0));
  double gnorm = -1.0;
  ociGuv("G", "Y", "C", "D", "F", &gnorm, kNo, kNv, kN);
  const int k = 1;
  ociX1uv("X1", "C1", "C", k, kNo, kNv, kN);
  ociG1uv("S1", "Y", "Y1", "C", "C1", "D", "F", k, kNo, kNv, kN);
  if (master) {
    const std::vector<double> G = get_master("G", kNu * kNv), C1 = get_master("C1", kN * kN),
                              S = get_master("S1", kNu * kNv, k * kNu * kNv);
    const std::vector<double> Yp = dressed(Y, C, F, D);
    // C1_v = C_u X, C1_u = -C_v X^T.
    std::vector<double> C1w(kN * kN, 0.0);
    for (int mu = 0; mu < kN; ++mu) {
      for (int a = 0; a < kNv; ++a)
        for (int w = 0; w < kNu; ++w) {
          const double x = X1[k * kNu * kNv + w + kNu * a];
          C1w[mu + kN * (kNo + a)] += C[mu + kN * (kNo + kNv + w)] * x;
          C1w[mu + kN * (kNo + kNv + w)] -= C[mu + kN * (kNo + a)] * x;
        }
    }
    double worst = 0.0, norm = 0.0;
    for (int64_t i = 0; i < kN * kN; ++i) worst = std::max(worst, std::abs(C1[i] - C1w[i]));
    const std::vector<double> Y1p = dressed(Y1, C1w, F, D);
    for (int a = 0; a < kNv; ++a)
      for (int w = 0; w < kNu; ++w) {
        double g = 0.0, s = 0.0;
        for (int mu = 0; mu < kN; ++mu) {
          g += C[mu + kN * (kNo + kNv + w)] * Yp[mu + kN * a];
          s += C[mu + kN * (kNo + kNv + w)] * Y1p[mu + kN * a] + C1w[mu + kN * (kNo + kNv + w)] * Yp[mu + kN * a];
        }
        norm += g * g;
        worst = std::max({worst, std::abs(G[w + kNu * a] - g), std::abs(S[w + kNu * a] - s)});
      }
    EXPECT_LT(worst, 1e-12);
    EXPECT_NEAR(gnorm, std::sqrt(norm), 1e-12);
    // The gradient is not small: the check above is not trivially met.
    EXPECT_GT(gnorm, 0.1);
  }
  if (master)
    for (const char* r : {"C1", "S1", "G", "X1", "D", "F", "Y1", "Y", "C"}) disk_free(r);
}

TEST_F(VirtualRotations, PreconditionerShiftsOverlappingSpacesAndSkipsZeroDensity) {
  struct Case {
    double e_last_v, e_first_u, shift;
  };
  for (const Case c : {Case{0.5, 1.0, 0.0}, Case{0.9, 1.0, 0.15}, Case{1.2, 1.0, 0.45}}) {
    std::vector<double> e(kN);
    for (int i = 0; i < kN; ++i) e[i] = -1.0 + 0.1 * i;
    e[kNo + kNv - 1] = c.e_last_v;
    e[kNo + kNv] = c.e_first_u;
    e[kNo + kNv + 1] = c.e_first_u + 0.3;
    std::vector<double> D = generic(packed_size(kN), 0.5);
    for (int a = 0; a < kNv; ++a) D[packed_index(kNo + a, kNo + a)] = 0.5 + a;
    D[packed_index(kNo + 1, kNo + 1)] = 0.0;
    put_master("e", e);
    put_master("D", D);
    put_master("A", std::vector<double>(kNu * kNv));
    ociAuv("A", "e", "D", kNo, kNv, kN);
    if (master) {
      const std::vector<double> A = get_master("A", kNu * kNv);
      for (int a = 0; a < kNv; ++a)
        for (int w = 0; w < kNu; ++w) {
          const double d = a == 1 ? 1.0 : 0.5 + a;
          EXPECT_NEAR(A[w + kNu * a], 0.25 / ((e[kNo + kNv + w] - e[kNo + a] + c.shift) * d), 1e-14);
          EXPECT_TRUE(std::isfinite(A[w + kNu * a]));
        }
      for (const char* r : {"A", "D", "e"}) disk_free(r);
    }
  }
}

TEST_F(VirtualRotations, OneAngleTurnsItsTwoOrbitals) {
  const std::vector<double> C = generic(kN * kN, 0.3);
  std::vector<double> X(kNu * kNv, 0.0);
  const int w = 1, a = 2;
  const double x = 0.3;
  X[w + kNu * a] = x;
  put_master("C", C);
  put_master("X", X);
  ociXuv("X", "C", kNo, kNv, kN);
  if (master) {
    const std::vector<double> R = get_master("C", kN * kN);
    const int pa = kNo + a, pw = kNo + kNv + w;
    double worst = 0.0;
    for (int p = 0; p < kN; ++p)
      for (int mu = 0; mu < kN; ++mu) {
        double want = C[mu + kN * p];
        if (p == pa) want = std::cos(x) * C[mu + kN * pa] + std::sin(x) * C[mu + kN * pw];
        if (p == pw) want = std::cos(x) * C[mu + kN * pw] - std::sin(x) * C[mu + kN * pa];
        worst = std::max(worst, std::abs(R[mu + kN * p] - want));
      }
    EXPECT_LT(worst, 1e-14);
    for (const char* r : {"X", "C"}) disk_free(r);
  }
}

TEST_F(VirtualRotations, SemicanonicalSpacesHaveDiagonalFockBlocks) {
  for (const int reorder : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "reorder " << reorder << " on " << Nproc);
    const std::vector<double> C = generic(kN * kN, 0.9), F = generic(packed_size(kN), 0.2);
    put_master("C", C);
    put_master("F", F);
    put_master("e", std::vector<double>(kN, 7.0));
    ociCnv("C", "e", "F", kNo, kNv, kN, reorder);
    if (master) {
      const std::vector<double> R = get_master("C", kN * kN), e = get_master("e", kN);
      auto fock = [&](const std::vector<double>& X, int p, int q) {
        double s = 0.0;
        for (int mu = 0; mu < kN; ++mu)
          for (int nu = 0; nu < kN; ++nu) s += X[mu + kN * p] * fpk(F, mu, nu) * X[nu + kN * q];
        return s;
      };
      double worst = 0.0, trace_old = 0.0, trace_new = 0.0;
      for (int p = 0; p < kNo; ++p)
        for (int mu = 0; mu < kN; ++mu) worst = std::max(worst, std::abs(R[mu + kN * p] - C[mu + kN * p]));
      for (const int first : {kNo, kNo + kNv}) {
        const int last = first == kNo ? kNo + kNv : kN;
        for (int p = first; p < last; ++p) {
          trace_old += fock(C, p, p);
          trace_new += fock(R, p, p);
          worst = std::max(worst, std::abs(fock(R, p, p) - e[p]));
          for (int q = first; q < last; ++q)
            if (q != p) worst = std::max(worst, std::abs(fock(R, p, q)));
          if (reorder == 0 && p > first) {
            EXPECT_LE(e[p - 1], e[p]);
          }
        }
      }
      for (int p = 0; p < kNo; ++p) EXPECT_EQ(e[p], 7.0);
      EXPECT_LT(worst, 1e-12);
      // Each space is turned within itself: the trace of F over it is kept.
      EXPECT_NEAR(trace_new, trace_old, 1e-12);
      for (const char* r : {"e", "F", "C"}) disk_free(r);
    }
  }
}

}  // namespace
}  // namespace qv
