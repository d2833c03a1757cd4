// The spin-orbit Kohn-Sham step over large and small components on generic
// blocks (positive definite overlap and metric, symmetric V and W0, dense T,
// antisymmetric W^z, W^x, W^y), against references that do not restate the
// two-step method:
//  - every spinor of diagF4nn satisfies F psi = e M psi with the four-group
//    operator applied directly in AO coefficients, and the spinors are
//    orthonormal in M (a wrong Pauli sign, a conjugated spin-orbit matrix or a
//    lost -2c^2 S_S leaves residuals of order 0.1 and more);
//  - the energies come in Kramers pairs (the operator commutes with time
//    reversal), the electronic half first, each half ascending;
//  - without W^x, W^y, W^z the spinors are real and of one spin each, every
//    electronic energy twice, and the three spin-orbit density blocks vanish;
//  - each density block of occD4nn contracted with its potential block (full
//    sums) equals the expectation value of that block's term of the operator
//    summed over the occupied spinors;
//  - the one-electron ion's 2p levels against the Dirac fine structure.
// Run with 1 and 2 processes (the eigensolvers are collective).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "dft/ks4/ks4.hpp"
#include "dft/ks4/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv {
namespace {

using cplx = std::complex<double>;

constexpr int kN = 4;
constexpr double kC = 2.5;
constexpr char kError[] = "test.G";

int64_t pk(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

// Element (i, j) of a packed symmetric or antisymmetric (code 2) block.
double el(const std::vector<double>& A, int i, int j, bool anti) {
  if (!anti) return A[pk(i, j)];
  if (i == j) return 0.0;
  return i < j ? A[pk(i, j)] : -A[pk(i, j)];
}

struct Blocks {
  std::vector<double> S;  // S_L, S_S
  std::vector<double> T;  // n x n
  std::vector<double> V;  // V, W0, W^z, W^x, W^y
};

Blocks generic(double so) {
  const int n = kN;
  const int64_t p = pk(n - 1, n - 1) + 1;
  Blocks b;
  b.S.assign(2 * p, 0.0);
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        b.S[s * p + pk(i, j)] = (i == j ? 1.0 + 0.1 * s : 0.0) + 0.15 * std::sin(1.3 + 0.7 * i + 0.4 * j + s);
  b.T.resize(int64_t{n} * n);
  for (int k = 0; k < n * n; ++k) b.T[k] = 0.8 * std::cos(0.37 * k + 0.2 * k * k);
  b.V.assign(5 * p, 0.0);
  for (int blk = 0; blk < 5; ++blk)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) {
        if (blk >= 2 && i == j) continue;
        const double x = std::sin(0.5 + 1.1 * blk + 0.9 * i + 0.3 * j + 0.2 * i * j);
        b.V[blk * p + pk(i, j)] = blk < 2 ? x - (i == j ? 1.5 : 0.0) : so * x;
      }
  return b;
}

class SpinOrbitStep : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<double>& v) {
    if (master) disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  static std::vector<double> get(const char* name, int64_t count) {
    std::vector<double> v(count);
    disk_read(name, 0, v.data(), 8 * count);
    return v;
  }
  // The spinors and energies of diagF4nn for the blocks (master).
  static void solve(const Blocks& b, std::vector<double>* C, std::vector<double>* e) {
    put(ks4::kSoS, b.S);
    put(ks4::kSoT, b.T);
    put(ks4::kSoV, b.V);
    diagF4nn(ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoC, ks4::kSoE, kN, kC);
    if (!master) return;
    *C = get(ks4::kSoC, 32 * kN * kN);
    *e = get(ks4::kSoE, 4 * kN);
  }
};

std::vector<cplx> spinor(const std::vector<double>& C, int k) {
  std::vector<cplx> v(4 * kN);
  for (int i = 0; i < 4 * kN; ++i) v[i] = cplx(C[2 * (4 * kN * k + i)], C[2 * (4 * kN * k + i) + 1]);
  return v;
}

// The four-group Fock operator (mask: which potential blocks enter; the
// coupling T and the -2c^2 S_S shift only with full) and the metric.
std::vector<cplx> fock(const Blocks& b, const std::vector<cplx>& x, const bool mask[5], bool full) {
  const int n = kN;
  const int64_t p = pk(n - 1, n - 1) + 1;
  auto blk = [&](int k) { return std::vector<double>(b.V.begin() + k * p, b.V.begin() + (k + 1) * p); };
  const std::vector<double> V = blk(0), W0 = blk(1), Wz = blk(2), Wx = blk(3), Wy = blk(4);
  const std::vector<double> SS(b.S.begin() + p, b.S.end());
  std::vector<cplx> y(4 * n, 0.0);
  const cplx I(0.0, 1.0);
  for (int s = 0; s < 2; ++s) {
    const int L = 2 * s * n, S = L + n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (mask[0]) y[L + i] += V[pk(i, j)] * x[L + j];
        if (mask[1]) y[S + i] += W0[pk(i, j)] * x[S + j];
        if (full) {
          y[L + i] += b.T[i + int64_t{n} * j] * x[S + j];
          y[S + i] += b.T[j + int64_t{n} * i] * x[L + j] - 2.0 * kC * kC * SS[pk(i, j)] * x[S + j];
        }
      }
  }
  const int Sa = n, Sb = 3 * n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double z = el(Wz, i, j, true), wx = el(Wx, i, j, true), wy = el(Wy, i, j, true);
      if (mask[2]) {
        y[Sa + i] += -I * z * x[Sa + j];
        y[Sb + i] += I * z * x[Sb + j];
      }
      if (mask[3]) {
        y[Sa + i] += -I * wx * x[Sb + j];
        y[Sb + i] += -I * wx * x[Sa + j];
      }
      if (mask[4]) {
        y[Sa + i] += -wy * x[Sb + j];
        y[Sb + i] += wy * x[Sa + j];
      }
    }
  return y;
}

std::vector<cplx> metric(const Blocks& b, const std::vector<cplx>& x) {
  const int n = kN;
  const int64_t p = pk(n - 1, n - 1) + 1;
  std::vector<cplx> y(4 * n, 0.0);
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) y[g * n + i] += b.S[(g % 2) * p + pk(i, j)] * x[g * n + j];
  return y;
}

cplx dot(const std::vector<cplx>& a, const std::vector<cplx>& b) {
  cplx s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += std::conj(a[i]) * b[i];
  return s;
}

TEST_F(SpinOrbitStep, SpinorsSolveTheFourGroupOperatorInKramersPairs) {
  const Blocks b = generic(0.6);
  std::vector<double> C, e;
  solve(b, &C, &e);
  if (!master) return;
  const bool all[5] = {true, true, true, true, true};
  const int n4 = 4 * kN, n2 = 2 * kN;
  double residual = 0.0, ortho = 0.0;
  for (int k = 0; k < n4; ++k) {
    const std::vector<cplx> x = spinor(C, k), Fx = fock(b, x, all, true), Mx = metric(b, x);
    for (int i = 0; i < n4; ++i) residual = std::max(residual, std::abs(Fx[i] - e[k] * Mx[i]));
    for (int l = 0; l < n4; ++l) ortho = std::max(ortho, std::abs(dot(spinor(C, l), Mx) - (k == l ? 1.0 : 0.0)));
  }
  EXPECT_LT(residual, 1e-9);
  EXPECT_LT(ortho, 1e-10);
  for (int k = 0; k + 1 < n2; ++k) {
    EXPECT_LE(e[k], e[k + 1] + 1e-12);
    EXPECT_LE(e[n2 + k], e[n2 + k + 1] + 1e-12);
  }
  EXPECT_GT(e[0], e[n4 - 1]);  // the electronic half first
  double kramers = 0.0, split = 0.0;
  for (int k = 0; k < n4; k += 2) {
    kramers = std::max(kramers, std::abs(e[k] - e[k + 1]));
    if (k + 2 < n4 && k + 2 != n2) split = std::max(split, std::abs(e[k + 2] - e[k]));
  }
  EXPECT_LT(kramers, 1e-10);
  EXPECT_GT(split, 1e-3);  // the pairs are not all one level
}

// The DIIS error of diisF4nn vanishes for spinors that solve the operator
// (the edge case of its commutator) and not for a mixture of two of them.
TEST_F(SpinOrbitStep, DiisErrorVanishesForEigenspinorsOnly) {
  const Blocks b = generic(0.6);
  std::vector<double> C, e;
  solve(b, &C, &e);
  const int64_t size = 28 * kN * kN + 8 * (pk(kN - 1, kN - 1) + 1);
  auto norm = [&]() {
    testing::internal::CaptureStdout();
    diisF4nn(kError, ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoC, kN, kC, 3, 0);
    testing::internal::GetCapturedStdout();
    if (!master) return 0.0;
    double s = 0.0;
    for (double x : get(kError, size)) s += x * x;
    return std::sqrt(s);
  };
  const double exact = norm();
  if (master) {
    // Occupied spinor 2 mixed with the empty spinor 4: the occupied space moves.
    for (int i = 0; i < 8 * kN; ++i) C[8 * kN * 2 + i] = 0.8 * C[8 * kN * 2 + i] + 0.6 * C[8 * kN * 4 + i];
    put(ks4::kSoC, C);
  }
  const double mixed = norm();
  if (!master) return;
  EXPECT_LT(exact, 1e-9);
  EXPECT_GT(mixed, 1e-2);
}

TEST_F(SpinOrbitStep, WithoutSpinOrbitBlocksTheSpinFreeOrbitalsTwice) {
  const Blocks b = generic(0.0);
  std::vector<double> C, e;
  solve(b, &C, &e);
  occD4nn(ks4::kSoD, ks4::kSoC, 3, kN);
  if (!master) return;
  const bool all[5] = {true, true, true, true, true};
  const int n4 = 4 * kN, n = kN;
  for (int k = 0; k < n4; k += 2) EXPECT_NEAR(e[k], e[k + 1], 1e-10) << k;
  for (int k = 0; k < n4; ++k) {
    const std::vector<cplx> x = spinor(C, k), Fx = fock(b, x, all, true), Mx = metric(b, x);
    double alpha = 0.0, beta = 0.0, imag = 0.0, residual = 0.0;
    for (int i = 0; i < n4; ++i) {
      (i < 2 * n ? alpha : beta) += std::norm(x[i]);
      imag = std::max(imag, std::abs(x[i].imag()));
      residual = std::max(residual, std::abs(Fx[i] - e[k] * Mx[i]));
    }
    EXPECT_LT(std::min(alpha, beta), 1e-20) << k;
    EXPECT_LT(imag, 1e-12) << k;
    EXPECT_LT(residual, 1e-9) << k;
  }
  const std::vector<double> D = get(ks4::kSoD, 5 * (pk(n - 1, n - 1) + 1));
  const int64_t p = pk(n - 1, n - 1) + 1;
  for (int64_t q = 2 * p; q < 5 * p; ++q) EXPECT_EQ(D[q], 0.0) << q;
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(D[pk(i, i)], 0.0);
    EXPECT_GE(D[p + pk(i, i)], 0.0);
  }
}

TEST_F(SpinOrbitStep, DensityBlocksGiveTheExpectationValuesOfThePotentialBlocks) {
  const Blocks b = generic(0.6);
  std::vector<double> C, e;
  solve(b, &C, &e);
  const int nocc = 3;
  occD4nn(ks4::kSoD, ks4::kSoC, nocc, kN);
  if (!master) return;
  const int n = kN;
  const int64_t p = pk(n - 1, n - 1) + 1;
  const std::vector<double> D = get(ks4::kSoD, 5 * p);
  for (int blk = 0; blk < 5; ++blk) {
    bool mask[5] = {false, false, false, false, false};
    mask[blk] = true;
    cplx expect = 0.0;
    for (int k = 0; k < nocc; ++k) {
      const std::vector<cplx> x = spinor(C, k);
      expect += dot(x, fock(b, x, mask, false));
    }
    const std::vector<double> Vb(b.V.begin() + blk * p, b.V.begin() + (blk + 1) * p);
    const std::vector<double> Db(D.begin() + blk * p, D.begin() + (blk + 1) * p);
    double contracted = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) contracted += el(Vb, i, j, blk >= 2) * el(Db, i, j, blk >= 2);
    EXPECT_NEAR(contracted, expect.real(), 1e-11) << "block " << blk;
    EXPECT_NEAR(expect.imag(), 0.0, 1e-11) << "block " << blk;
    if (blk >= 2) {
      EXPECT_GT(std::abs(contracted), 1e-4) << "block " << blk;  // the spin-orbit blocks take part
    }
  }
}

// A one-electron ion of charge 3 (no fitted density: "fa" zero) in the
// even-tempered large/small oxygen sets of the Kohn-Sham decks: VDF4so's
// nuclear blocks and diagF4nn give the Dirac 2p levels, j = 1/2 as one
// Kramers pair below j = 3/2 as four degenerate spinors, split by the Dirac
// fine structure Z^4 / (32 c^2) = 1.348e-4 to the basis error (3%); the
// pair above the quartet, or a splitting off by a factor of two, is a wrong
// sign or weight of the spin-orbit blocks (before the sign of the integral
// drivers' triangle was taken into account the quartet lay lowest).
TEST_F(SpinOrbitStep, OneElectronIonHasTheDiracTwoPSplitting) {
  constexpr double c = 137.0359895;
  constexpr int z = 3;
  MoleculeBlock* mol = test_molecule({{8, 0.0, 0.0, 0.0, "even-tempered&even-fit"}});
  int32_t nucleus = -1;
  if (master) {
    testing::internal::CaptureStdout();
    inpbas(QV_FOUR_LIB, "basis", ks4::kBasis, ks4::kMolecule, "Nbasis", nullptr, c, &nucleus, 1, 0, 0, -1);
    inpbas(QV_FOUR_LIB, "basis2", ks4::kFitBasis, ks4::kMolecule, "Nfit", nullptr, c, &nucleus, 0, 0, 1, -1);
    testing::internal::GetCapturedStdout();
  }
  // The nucleus of the ion: the oxygen sets fit a 2p shell of charge 3.
  mol->charge[0] = z;
  if (master) wrmol(ks4::kMolecule, mol);
  BasisBlock* basis = rdbas(1, ks4::kBasis, mol);
  BasisBlock* fit = rdbas(1, ks4::kFitBasis, mol);
  const int n = basis->nbf, nf = fit->nbf;
  ASSERT_EQ(n, 8 + 4 * 3);  // eight s shells, then four p shells
  put(ks4::kFitFa, std::vector<double>(nf, 0.0));
  VDF4so(ks4::kSoV, ks4::kSoT, ks4::kSoS, nullptr, nullptr, ks4::kFitFa, 1e-20, ks4::kMolecule, ks4::kBasis,
         ks4::kFitBasis, nullptr, nullptr);
  testing::internal::CaptureStdout();
  diagF4nn(ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoC, ks4::kSoE, n, c);
  testing::internal::GetCapturedStdout();
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
  if (!master) return;
  const int n4 = 4 * n;
  const std::vector<double> C = get(ks4::kSoC, 2 * int64_t{n4} * n4), e = get(ks4::kSoE, n4);
  EXPECT_NEAR(e[0], e[1], 1e-9);
  // 1s: the Dirac level to the basis error (1e-4).
  EXPECT_NEAR(e[0], c * c * (std::sqrt(1.0 - z * z / (c * c)) - 1.0), 1e-3);
  std::vector<double> p;  // energies of the lowest large-component p spinors
  for (int k = 0; k < 2 * n && p.size() < 6; ++k) {
    double wp = 0.0, wall = 0.0;
    for (int g = 0; g < 4; g += 2)
      for (int i = 0; i < n; ++i) {
        const double w = std::norm(cplx(C[2 * (int64_t{n4} * k + g * n + i)], C[2 * (int64_t{n4} * k + g * n + i) + 1]));
        wall += w;
        if (i >= 8) wp += w;
      }
    if (wp > 0.5 * wall) p.push_back(e[k]);
  }
  ASSERT_EQ(p.size(), 6u);
  EXPECT_NEAR(p[0], p[1], 1e-9);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(p[k], p[2], 1e-9);
  const double fine = std::pow(z, 4) / (32.0 * c * c);
  EXPECT_NEAR(p[2] - p[0], fine, 0.1 * fine) << "2p1/2 " << p[0] << ", 2p3/2 " << p[2];
}

}  // namespace
}  // namespace qv
