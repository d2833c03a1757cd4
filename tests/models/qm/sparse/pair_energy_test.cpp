// The second-order pair energy over sparse blocks on three blocks (3, 2
// and 4 orbitals; one without virtual orbitals): the energy against the
// dense sum over every coupling of the stored pairs, W and Y against
// central differences (E2 is a rational function of F and C), D against
// its closed form, the same results with a pair stored the other way round,
// a diagonal-only pattern, and equal energies skipped and counted.
#include "models/qm/sparse/pair_energy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

using PairVec = std::vector<double>;
using Ints = std::vector<int32_t>;
const Ints kOff{0, 3, 5, 9}, kOcc{1, 2, 2};
constexpr int kN = 3, kNf = 9;

void pair_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

int nb(int i) { return kOff[i + 1] - kOff[i]; }

struct Fixture {
  std::mt19937 g{8};
  PairVec Fd = PairVec(kNf * kNf);  // dense symmetric, by rows
  std::vector<PairVec> C, e;
  Fixture() {
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    for (int r = 0; r < kNf; ++r)
      for (int c = 0; c <= r; ++c) Fd[r * kNf + c] = Fd[c * kNf + r] = u(g);
    for (int i = 0; i < kN; ++i) {
      C.emplace_back(nb(i) * nb(i));
      for (double& x : C.back()) x = u(g);
      e.emplace_back(nb(i));
      for (int k = 0; k < nb(i); ++k) e.back()[k] = (k < kOcc[i] ? -1.0 : 0.5) + 0.1 * k + 0.05 * i;
    }
  }
};

struct Matrix {
  Ints cols, rows;
  std::vector<PairVec> blocks;
  std::vector<double*> ptr;
};

// Entries (i, k) given row by row; blocks cut from the dense F.
Matrix matrix(const PairVec& Fd, const std::vector<std::vector<int>>& pattern) {
  Matrix M;
  M.rows.assign(1, 0);
  for (int i = 0; i < kN; ++i) {
    for (int k : pattern[i]) {
      M.cols.push_back(k);
      PairVec b(nb(i) * nb(k));
      for (int r = 0; r < nb(i); ++r)
        for (int c = 0; c < nb(k); ++c) b[r * nb(k) + c] = Fd[(kOff[i] + r) * kNf + kOff[k] + c];
      M.blocks.push_back(b);
    }
    M.rows.push_back(static_cast<int32_t>(M.cols.size()));
  }
  for (PairVec& b : M.blocks) M.ptr.push_back(b.data());
  return M;
}

struct Result {
  double E2 = 0.0;
  std::vector<PairVec> W, Y, D;
  int64_t skipped = 0;
};

Result run(const Matrix& M, const std::vector<PairVec>& C, const std::vector<PairVec>& e, bool outputs = true) {
  Result R;
  for (const PairVec& b : M.blocks) R.W.emplace_back(b.size(), 0.0);
  for (int i = 0; i < kN; ++i) R.Y.emplace_back(nb(i) * nb(i), 0.0), R.D.emplace_back(nb(i) * (nb(i) + 1) / 2, 0.0);
  std::vector<double*> w, y, d;
  std::vector<const double*> c, ee;
  for (PairVec& v : R.W) w.push_back(v.data());
  for (PairVec& v : R.Y) y.push_back(v.data());
  for (PairVec& v : R.D) d.push_back(v.data());
  for (const PairVec& v : C) c.push_back(v.data());
  for (const PairVec& v : e) ee.push_back(v.data());
  R.skipped =
      qm_n1_E2mm(&R.E2, outputs ? w.data() : nullptr, outputs ? y.data() : nullptr, outputs ? d.data() : nullptr,
                 M.ptr.data(), c.data(), ee.data(), kOff.data(), kOcc.data(), M.cols.data(), M.rows.data(), kN);
  return R;
}

// Reference: -sum over the couplings of the stored pairs, formed densely.
double dense_E2(const PairVec& Fd, const std::vector<PairVec>& C, const std::vector<PairVec>& e,
                const std::vector<std::pair<int, int>>& pairs) {
  double E = 0.0;
  auto coupling = [&](int O, int V) {
    for (int o = 0; o < kOcc[O]; ++o)
      for (int a = kOcc[V]; a < nb(V); ++a) {
        double x = 0.0;
        for (int p = 0; p < nb(O); ++p)
          for (int q = 0; q < nb(V); ++q)
            x += C[O][o * nb(O) + p] * Fd[(kOff[O] + p) * kNf + kOff[V] + q] * C[V][a * nb(V) + q];
        E -= x * x / (e[V][a] - e[O][o]);
      }
  };
  for (auto [i, k] : pairs) {
    coupling(i, k);
    if (k != i) coupling(k, i);
  }
  return E;
}

const std::vector<std::vector<int>> kLower{{0}, {0, 1}, {0, 1, 2}};
const std::vector<std::pair<int, int>> kLowerPairs{{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};

TEST(QmSparsePairEnergy, EnergyAndDerivatives) {
  pair_arena();
  Fixture f;
  const Matrix M = matrix(f.Fd, kLower);
  const Result R = run(M, f.C, f.e);
  EXPECT_NEAR(R.E2, dense_E2(f.Fd, f.C, f.e, kLowerPairs), 1e-13);
  EXPECT_EQ(R.skipped, 0);
  EXPECT_DOUBLE_EQ(run(M, f.C, f.e, false).E2, R.E2);
  const double h = 1e-5;
  // W: every element of every stored block.
  for (size_t b = 0; b < M.blocks.size(); ++b)
    for (size_t x = 0; x < M.blocks[b].size(); ++x) {
      Matrix P = M, Q = M;
      P.blocks[b][x] += h, Q.blocks[b][x] -= h;
      P.ptr.clear(), Q.ptr.clear();
      for (PairVec& v : P.blocks) P.ptr.push_back(v.data());
      for (PairVec& v : Q.blocks) Q.ptr.push_back(v.data());
      EXPECT_NEAR(R.W[b][x], (run(P, f.C, f.e, false).E2 - run(Q, f.C, f.e, false).E2) / (2 * h), 1e-8)
          << b << " " << x;
    }
  // Y: every orbital coefficient.
  for (int i = 0; i < kN; ++i)
    for (size_t x = 0; x < f.C[i].size(); ++x) {
      auto Cp = f.C, Cm = f.C;
      Cp[i][x] += h, Cm[i][x] -= h;
      EXPECT_NEAR(R.Y[i][x], (run(M, Cp, f.e, false).E2 - run(M, Cm, f.e, false).E2) / (2 * h), 1e-8) << i << " " << x;
    }
  // D: dE2/de is -D on the occupied and the virtual diagonal (E2 depends on
  // the energies through 1/(e_a - e_o): dE/de_a = sum T^2 = D_aa,
  // dE/de_o = -sum T^2 = D_oo).
  for (int i = 0; i < kN; ++i)
    for (int k = 0; k < nb(i); ++k) {
      auto ep = f.e, em = f.e;
      ep[i][k] += h, em[i][k] -= h;
      const double d = (run(M, f.C, ep, false).E2 - run(M, f.C, em, false).E2) / (2 * h);
      EXPECT_NEAR(R.D[i][k * (k + 1) / 2 + k], d, 1e-8) << i << " " << k;
    }
  // No element couples the occupied with the virtual block in D.
  for (int k = kOcc[2]; k < nb(2); ++k)
    for (int o = 0; o < kOcc[2]; ++o) EXPECT_EQ(R.D[2][k * (k + 1) / 2 + o], 0.0);
}

TEST(QmSparsePairEnergy, OrientationAndPatterns) {
  pair_arena();
  Fixture f;
  const Result R = run(matrix(f.Fd, kLower), f.C, f.e);
  // The pair (2, 0) stored in row 0 as F_02; (1, 0) in row 0 as F_01.
  const Matrix S = matrix(f.Fd, {{0, 1, 2}, {1}, {1, 2}});
  const Result T = run(S, f.C, f.e);
  EXPECT_NEAR(T.E2, R.E2, 1e-14);
  for (int i = 0; i < kN; ++i)
    for (size_t x = 0; x < R.Y[i].size(); ++x) EXPECT_NEAR(T.Y[i][x], R.Y[i][x], 1e-14);
  for (int i = 0; i < kN; ++i)
    for (size_t x = 0; x < R.D[i].size(); ++x) EXPECT_NEAR(T.D[i][x], R.D[i][x], 1e-14);
  // W of (0, 2) is the transpose of W of (2, 0).
  const PairVec& w20 = R.W[3];
  const PairVec& w02 = T.W[2];
  for (int r = 0; r < nb(2); ++r)
    for (int c = 0; c < nb(0); ++c) EXPECT_NEAR(w02[c * nb(2) + r], w20[r * nb(0) + c], 1e-14);
  // Diagonal only: the intra-block couplings, each once.
  const Result Dg = run(matrix(f.Fd, {{0}, {1}, {2}}), f.C, f.e);
  EXPECT_NEAR(Dg.E2, dense_E2(f.Fd, f.C, f.e, {{0, 0}, {1, 1}, {2, 2}}), 1e-14);
  // Block 1 has no virtual orbital: alone it gives nothing.
  EXPECT_EQ(run(matrix(f.Fd, {{}, {1}, {}}), f.C, f.e).E2, 0.0);
}

TEST(QmSparsePairEnergy, EqualEnergiesSkippedAndCounted) {
  pair_arena();
  Fixture f;
  f.e[2][2] = f.e[0][0];  // block 2's first virtual level at block 0's occupied one
  const Result R = run(matrix(f.Fd, {{}, {}, {0}}), f.C, f.e);
  EXPECT_EQ(R.skipped, 1);
  auto e = f.e;
  double E = 0.0;  // the dense sum without that coupling
  for (auto [O, V] : std::vector<std::pair<int, int>>{{2, 0}, {0, 2}})
    for (int o = 0; o < kOcc[O]; ++o)
      for (int a = kOcc[V]; a < nb(V); ++a) {
        if (e[V][a] == e[O][o]) continue;
        double x = 0.0;
        for (int p = 0; p < nb(O); ++p)
          for (int q = 0; q < nb(V); ++q)
            x += f.C[O][o * nb(O) + p] * f.Fd[(kOff[O] + p) * kNf + kOff[V] + q] * f.C[V][a * nb(V) + q];
        E -= x * x / (e[V][a] - e[O][o]);
      }
  EXPECT_NEAR(R.E2, E, 1e-14);
  EXPECT_TRUE(std::isfinite(R.E2));
}

}  // namespace
}  // namespace qv
