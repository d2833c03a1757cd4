// Model kind -16 through the single-process driver, on the fixture set of
// examples/ with a charge model of test values: the gradient equals central differences of the energy
// (so the density's response through F0 and through the charge-model
// targets is whole), sums to zero and is unchanged by a translation; the
// density's atom traces are the targets, half the valence counts less the
// charge-model charges. Kinds -36 and -32 give idempotent atom blocks of
// their targets, and an unsolved density is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "models/qm/single_process/molecules_and_sets.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

// Bonded pairs and the charge-model matrix of water (test values).
constexpr const char* kCharges =
    "ra 1 1.7\nra 8 2.4\nrb 1 1 0.0\nuna 1 -0.3 0.8\nuna 8 0.4 1.1\nasdb 1 0.9 1.2\nasdb 8 1.1 0.8\n"
    "sdb 1 1 0.5 0 0 1.0\nsdb 1 8 0.6 0 0 0.9\nsdb 8 8 0.7 0 0 1.1\n"
    "k 1 0.2 1  8 1 1 0 0\nk 8 -0.4 2  1 1 1 0 0  1 1 1 0 0\n";

const int32_t kZ[3] = {8, 1, 1};
const double kX[9] = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85};

// The fixture set of examples/ with the model kind set and the charge
// model added; mline the "m" line.
class QmA1Energy : public test::QmParameters {
 protected:
  // swap: a line that takes the place of the fixture's line with the same first 8 characters.
  char* make(const std::string& mline, const std::string& swap = "") {
    FILE* in = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
    EXPECT_NE(in, nullptr);
    std::string text, line;
    for (int ch; (ch = std::fgetc(in)) != EOF;) text += static_cast<char>(ch);
    std::fclose(in);
    const size_t m0 = text.find("\nm "), m1 = text.find('\n', m0 + 1);
    text.replace(m0 + 1, m1 - m0 - 1, mline);
    if (!swap.empty()) {
      const size_t s0 = text.find("\n" + swap.substr(0, 8)), s1 = text.find('\n', s0 + 1);
      EXPECT_NE(s0, std::string::npos) << swap;
      text.replace(s0 + 1, s1 - s0 - 1, swap);
    }
    const size_t n0 = text.rfind("\nn "), n1 = text.find('\n', n0 + 1);
    text.insert(n1 + 1, "l 1 2 7\n");
    text.insert(text.find("$end"), kCharges);
    const std::string path = write("a1.qm", text);
    char* b = test::read_qm_set(path.c_str());
    return b;
  }
  struct Result {
    double E = 0, M[3] = {0, 0, 0};
    std::vector<double> G, Q, D;
    int notconv = -1;
  };
  Result run(const char* b, const double* X, int mult = 1, int iprint = 0) {
    Result r;
    r.G.assign(9, 0.0);
    r.Q.assign(3, 0.0);
    int32_t T0 = 0, T1 = 0;
    qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ, b, 3);
    r.D.assign(2 * packed_size(T0), 0.0);
    Qm1pCall q;
    q.Eout = &r.E, q.Mout = r.M, q.Gout = r.G.data(), q.Qout = r.Q.data(), q.Dcopy = r.D.data();
    q.nHcopy = packed_size(T0), q.notconv = &r.notconv;
    q.xyz = X, q.Zat = kZ, q.qd = b, q.natm = 3, q.mult = mult, q.restricted = 1, q.iprint = iprint;
    qm_energy_1p(q);
    return r;
  }
};

TEST_F(QmA1Energy, GradientIsTheDerivativeOfTheEnergy) {
  const struct {
    const char* mline;
    int mult;
  } cases[] = {
      {"m -16 K*0.50000000, 0.25000000 0 0 0", 1},  // Coulomb- and exchange-type terms
      {"m -16 0 0 0", 1},           // Coulomb-type terms only
      {"m -16 K*0.50000000, 0.25000000 0 0 0", 3},  // the two-spin energy path
  };
  for (const auto& k : cases) {
    char* b = make(k.mline);
    const Result r = run(b, kX, k.mult);
    ASSERT_EQ(r.notconv, 0) << k.mline;
    ASSERT_TRUE(std::isfinite(r.E)) << k.mline;
    const double h = 1e-4;
    double sum[3] = {0, 0, 0}, largest = 0;
    for (int j = 0; j < 9; ++j) {
      std::vector<double> Y(kX, kX + 9);
      Y[j] += h;
      const double Ep = run(b, Y.data(), k.mult).E;
      Y[j] -= 2 * h;
      const double Em = run(b, Y.data(), k.mult).E;
      EXPECT_NEAR(r.G[j], (Ep - Em) / (2 * h), 2e-6) << k.mline << " " << j;
      sum[j % 3] += r.G[j];
      largest = std::max(largest, std::fabs(r.G[j]));
    }
    EXPECT_GT(largest, 1e-2) << k.mline;
    for (double x : sum) EXPECT_NEAR(x, 0.0, 1e-9) << k.mline;
    arena_free(b);
  }
}

TEST_F(QmA1Energy, AtomTracesAreTheChargeModelTargets) {
  char* b = make("m -16 K*0.50000000, 0.25000000 0 0 0");
  const Result r = run(b, kX);
  ASSERT_EQ(r.notconv, 0);
  int32_t off[7] = {};  // the combined form of both sets; set 0 first
  qm_num(off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ, b, 3);
  double q0[3], spread = 0;
  qm_q0(q0, kZ, b, 3);
  for (int i = 0; i < 3; ++i) {
    double t = 0;
    for (int f = off[i]; f < off[i + 1]; ++f) t += r.D[packed_size(f) + f];
    EXPECT_NEAR(2 * t, r.Q[i], 1e-6) << i;
    spread = std::max(spread, std::fabs(r.Q[i] - q0[i]));
  }
  EXPECT_GT(spread, 1e-3);  // the charge model moves the targets
  arena_free(b);
}

// A translation keeps every atom's frame, so the solve from identity blocks
// meets the same solution. (A rotation need not: the idempotency conditions
// have several solutions and the start picks one.)
TEST_F(QmA1Energy, TranslationLeavesEnergyAndGradient) {
  char* b = make("m -16 K*0.50000000, 0.25000000 0 0 0");
  double Y[9];
  for (int j = 0; j < 9; ++j) Y[j] = kX[j] + (j % 3 == 0 ? 0.7 : j % 3 == 1 ? -0.4 : 1.1);
  const Result r = run(b, kX), s = run(b, Y);
  ASSERT_EQ(s.notconv, 0);
  EXPECT_NEAR(r.E, s.E, 1e-10);
  for (int j = 0; j < 9; ++j) EXPECT_NEAR(r.G[j], s.G[j], 1e-9) << j;
  arena_free(b);
}

// The packed matrix printed after the line "label:" (n rows of the lower
// triangle, eight decimals).
std::vector<double> printed_packed(const std::string& out, const std::string& label, int n) {
  std::vector<double> A;
  const size_t at = out.find("\n" + label + ":\n");
  if (at == std::string::npos) return A;
  const char* p = out.c_str() + at + label.size() + 3;
  for (int64_t k = 0; k < packed_size(n); ++k) {
    char* end = nullptr;
    A.push_back(std::strtod(p, &end));
    p = end;
  }
  return A;
}

// Kinds -36 and -32 print the a1 density and its bond indices, no energy.
// Its atom blocks are idempotent (the atom's diagonal block of D^2 - D
// vanishes, from the printed matrix), their traces are the
// targets: 4 pairs in all for -36; for -32 half the charge model's
// populations, which kind -16's checked run gives, and over F0 (flag d) the
// -32 density is kind -16's own.
TEST_F(QmA1Energy, DensityKindsGiveIdempotentBlocksOfTheirTargets) {
  char* b16 = make("m -16 K*0.50000000, 0.25000000 0 0 0");
  const Result r16 = run(b16, kX);
  ASSERT_EQ(r16.notconv, 0);
  int32_t off[7] = {}, T0 = 0;
  qm_num(off, nullptr, nullptr, nullptr, &T0, nullptr, nullptr, kZ, b16, 3);
  const int n = T0;
  const struct {
    const char* mline;
    bool totals;  // one total (-36) or the charge model's per-atom targets
    bool f0;      // over F0: the density of kind -16
  } cases[] = {
      {"m -36 K*0.50000000, 0.25000000 0 0 0", true, false},
      {"m -32 K*0.50000000, 0.25000000 0 0 0", false, false},
      {"m -32 K*0.50000000, 0.25000000 d 0 0 0", false, true},
  };
  for (const auto& k : cases) {
    char* b = make(k.mline);
    testing::internal::CaptureStdout();
    const Result r = run(b, kX, 1, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.notconv, 0) << k.mline;
    EXPECT_NE(out.find("\nbond:\n"), std::string::npos) << k.mline;
    const std::vector<double> D = printed_packed(out, "D", n);
    ASSERT_EQ(static_cast<int64_t>(D.size()), packed_size(n)) << k.mline << out;
    auto at = [&D](int i, int j) { return i >= j ? D[packed_size(i) + j] : D[packed_size(j) + i]; };
    double total = 0;
    for (int i = 0; i < 3; ++i) {
      double t = 0;
      for (int f = off[i]; f < off[i + 1]; ++f) {
        t += at(f, f);
        for (int g = off[i]; g <= f; ++g) {
          double y = -at(f, g);
          for (int h = 0; h < n; ++h) y += at(f, h) * at(h, g);
          EXPECT_NEAR(y, 0.0, 1e-7) << k.mline << " atom " << i << " (" << f << "," << g << ")";
        }
      }
      if (!k.totals) {
        EXPECT_NEAR(2 * t, r16.Q[i], 1e-7) << k.mline << " atom " << i;
      }
      total += t;
    }
    EXPECT_NEAR(total, 4.0, 1e-7) << k.mline;
    if (k.f0) {
      for (int64_t p = 0; p < packed_size(n); ++p) EXPECT_NEAR(D[p], r16.D[p], 1e-8) << k.mline << " " << p;
    }
    arena_free(b);
  }
  arena_free(b16);
}

// A solve that cannot converge (an oxygen parameter of 1e300 makes the
// residual overflow) sets the flag and says so in one line naming the a1 solve and
// its residual, without writing past the work block (the residual's n values).
TEST_F(QmA1Energy, UnsolvedDensityIsReported) {
  const struct {
    const char *mline, *swap;
  } cases[] = {
      {"m -16 K*0.50000000, 0.25000000 0 0 0", "fda  8 0  1e300"},  // F0
      {"m -32 K*0.50000000, 0.25000000 0 0 0", "fa  8 0  1e300"},   // the one-electron matrix
      {"m -36 K*0.50000000, 0.25000000 0 0 0", "fa  8 0  1e300"},
  };
  for (const auto& k : cases) {
    const char* mline = k.mline;
    char* b = make(mline, k.swap);
    testing::internal::CaptureStdout();
    const Result r = run(b, kX);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.notconv, 1) << mline;
    EXPECT_EQ(r.E, 0.0) << mline;
    EXPECT_NE(out.find(" QM: the a1 density solve stopped with residual "), std::string::npos) << mline << out;
    EXPECT_NE(out.find(" above 5.960e-08\n"), std::string::npos) << mline;
    arena_free(b);
  }
}

}  // namespace
}  // namespace qv
