// The pair-packed two-electron array of the AM model against the dense
// array of every ordered block quadruple (coverage of the canonical walk and
// the packing), the virtual limit, and the gradient contraction against
// central differences of the full-sum energy with translation invariance.
#include "models/am/integrals/am_two_electron.hpp"

#include <random>

#include "models/am/am_elements.hpp"
#include "models/am/integrals/am_basis.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "support/stop_expect.hpp"

namespace qv::test {
namespace {

struct Molecule {
  Element a{1, {0.9, 0.6}, {1, 0}, {}, {0.3}};
  Element b{2, {1.3}, {2}};
  Element c{3, {0.7}, {1}, {}, {0.4, 0.5}};
  AmEl atoms[3] = {a.el(), b.el(), c.el()};
  double R[9] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.1, 0.7, 0.2, -0.6};
};

int64_t at4(int p, int q, int r, int s) { return packed_index(packed_index(p, q), packed_index(r, s)); }

// Dense n^4 array (p fastest) from am_V0ijkl over every ordered block quadruple.
std::vector<double> dense(const double* R, const AmEl* atoms, int N, int doubled, int* n_out) {
  const int B = am::block_count(N, doubled), n = am::basis_size(atoms, N, doubled);
  std::vector<double> D(size_t(n) * n * n * n), blk(16 * 16 * 16 * 16);
  for (int i = 0; i < B; ++i)
    for (int j = 0; j < B; ++j)
      for (int k = 0; k < B; ++k)
        for (int l = 0; l < B; ++l) {
          const am::BasisBlock b[4] = {am::basis_block(atoms, N, i), am::basis_block(atoms, N, j),
                                       am::basis_block(atoms, N, k), am::basis_block(atoms, N, l)};
          am_V0ijkl(blk.data(), R + 3 * b[0].atom, R + 3 * b[1].atom, R + 3 * b[2].atom, R + 3 * b[3].atom,
                    atoms[b[0].atom], atoms[b[1].atom], atoms[b[2].atom], atoms[b[3].atom], b[0].set, b[1].set,
                    b[2].set, b[3].set, 0, 0, 0, 0, 0);
          for (int s = 0; s < b[3].size; ++s)
            for (int r = 0; r < b[2].size; ++r)
              for (int q = 0; q < b[1].size; ++q)
                for (int p = 0; p < b[0].size; ++p)
                  D[(b[0].first + p) +
                    n * (b[1].first + q + size_t(n) * (b[2].first + r + size_t(n) * (b[3].first + s)))] =
                      blk[p + b[0].size * (q + b[1].size * (r + b[2].size * s))];
        }
  *n_out = n;
  return D;
}

TEST_F(AmArena, PackedArrayHoldsEveryIntegralUpToTheVirtualLimit) {
  Molecule m;
  int n;
  const std::vector<double> D = dense(m.R, m.atoms, 3, 1, &n);
  ASSERT_EQ(n, 11);
  const int no = 6;  // plain functions come first
  for (int vmax : {4, 1, 0}) {
    const int nb = vmax ? n : no;
    std::vector<double> V(packed_size(packed_size(nb)), -99.0);
    am_Vnnnn_1p(V.data(), m.R, m.atoms, 3, vmax);
    for (int s = 0; s < nb; ++s)
      for (int r = 0; r < nb; ++r)
        for (int q = 0; q < nb; ++q)
          for (int p = 0; p < nb; ++p) {
            const int virt = (p >= no) + (q >= no) + (r >= no) + (s >= no);
            const double want = virt > vmax ? 0.0 : D[p + n * (q + size_t(n) * (r + size_t(n) * s))];
            ASSERT_NEAR(V[at4(p, q, r, s)], want, 1e-14) << vmax << ": " << p << q << r << s;
          }
  }
}

TEST_F(AmArena, GradientContractionMatchesDifferencesOfTheFullSum) {
  Molecule m;
  const int n = 11;
  const int64_t len = packed_size(packed_size(n));
  std::vector<double> G(len), V(len);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (auto& g : G) g = u(gen);
  for (int vmax : {4, 2}) {
    // E = sum over ordered quadruples of G (pq|rs).
    auto energy = [&](const double* R) {
      am_Vnnnn_1p(V.data(), R, m.atoms, 3, vmax);
      double e = 0.0;
      for (int s = 0; s < n; ++s)
        for (int r = 0; r < n; ++r)
          for (int q = 0; q < n; ++q)
            for (int p = 0; p < n; ++p) e += G[at4(p, q, r, s)] * V[at4(p, q, r, s)];
      return e;
    };
    double grad[9] = {};
    am_VxDnnnn_1p(G.data(), grad, m.R, m.atoms, 3, vmax);
    const double h = 1e-4;
    double total[3] = {};
    for (int a = 0; a < 9; ++a) {
      double R[9];
      std::copy(m.R, m.R + 9, R);
      R[a] += h;
      const double ep = energy(R);
      R[a] -= 2 * h;
      const double em = energy(R);
      EXPECT_NEAR(grad[a], (ep - em) / (2 * h), 1e-7 * std::max(1.0, std::abs(grad[a]))) << vmax << " " << a;
      total[a % 3] += grad[a];
    }
    for (double t : total) EXPECT_NEAR(t, 0.0, 1e-11);
  }
  // One atom: every quadruple is one-centre, nothing is added.
  double g1[3] = {0.5, 0.5, 0.5};
  am_VxDnnnn_1p(G.data(), g1, m.R, m.atoms, 1, 4);
  for (double g : g1) EXPECT_EQ(g, 0.5);
}

TEST_F(AmArena, TwoAtomsAtOnePointAreDifferentiated) {
  // Two atoms of one element at the same point: the cross quadruples have
  // derivatives that cancel in the sum but not per atom.
  const Element e(1, {0.9, 0.6}, {1, 0});
  const AmEl atoms[2] = {e.el(), e.el()};
  const double R[6] = {0.2, 0.1, -0.3, 0.2, 0.1, -0.3};
  const int n = 8;
  const int64_t len = packed_size(packed_size(n));
  std::vector<double> G(len);
  // Weight only (p0 p0 | p0 q1): s of atom 0 three times, p_z of atom 1.
  G[at4(0, 0, 0, 5)] = 1.0;
  double g[6] = {};
  am_VxDnnnn_1p(G.data(), g, R, atoms, 2, 0);
  EXPECT_GT(std::abs(g[2]), 1e-3);
  EXPECT_NEAR(g[2] + g[5], 0.0, 1e-13);
}

TEST(AmTwoElectronDeathTest, ThreeIndexFormStops) {
  am_Vnn1nn_1p(nullptr, nullptr, nullptr, 0);
  QV_EXPECT_STOP(am_Vnn1nn_1p(nullptr, nullptr, nullptr, 1), "three-index AM variant not available");
}

}  // namespace
}  // namespace qv::test
