// The block kernels of the level layout, block pair by block pair and
// element by element, against two independent operators: the Hamiltonian of
// determinants over bit patterns (explicit_ci.hpp, in the level order with
// its phases) and the complete layout's couplings taken over to the level
// layout (level_walk.hpp). Spaces with both spins, unequal spins, an empty
// or full spin, truncated and complete levels; one closed form of each
// double-excitation kind. Run alone and under mpiexec with 2 and 3
// processes (the master checks).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "correlation/determinant_ci/determinant_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "correlation/fci/fci.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "level_walk.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class LevelBlocks : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 27, 0); }
};

// The other block of each kernel, as (alpha, beta) level steps.
struct Kernel {
  const char* name;
  int da, db;
};
const Kernel kKernels[] = {{"cin_H00nn", 0, 0},  {"cin_Ha0nn", 1, -1},  {"cin_H1ann", -1, 0}, {"cin_H1bnn", 0, -1},
                           {"cin_H2aann", -2, 0}, {"cin_H2abnn", -1, -1}, {"cin_H2bbnn", 0, -2}};

void run(int k, double* buf, const double* Fa, const double* Fb, const double* V, int Na, int Nb, int n, int ia, int ib) {
  switch (k) {
    case 0: cin_H00nn(buf, Fa, Fb, V, Na, Nb, n, ia, ib); break;
    case 1: cin_Ha0nn(buf, V, Na, Nb, n, ia, ib); break;
    case 2: cin_H1ann(buf, Fa, V, Na, Nb, n, ia, ib); break;
    case 3: cin_H1bnn(buf, Fb, V, Na, Nb, n, ia, ib); break;
    case 4: cin_H2aann(buf, V, Na, Nb, n, ia, ib); break;
    case 5: cin_H2abnn(buf, V, Na, Nb, n, ia, ib); break;
    default: cin_H2bbnn(buf, V, Na, Nb, n, ia, ib); break;
  }
}

TEST_F(LevelBlocks, EveryBlockEqualsThePatternsAndTheCompleteLayout) {
  const int cases[][4] = {{2, 2, 4, 2}, {3, 2, 5, 3}, {0, 2, 4, 2}, {2, 1, 5, 3}, {3, 3, 3, 0},
                          {2, 2, 5, 4}, {3, 3, 6, 3}, {1, 3, 5, 4}, {2, 0, 4, 2}, {4, 3, 7, 2}};
  for (const auto& c : cases) {
    const int Na = c[0], Nb = c[1], n = c[2], K = c[3];
    SCOPED_TRACE(testing::Message() << Na << "," << Nb << " in " << n << " to level " << K);
    const test::ExplicitCi e = test::make_space(Na, Nb, n, K);
    const int64_t N = static_cast<int64_t>(e.bits.size()), M = int64_t{n} * (n + 1) / 2;
    Vec h, V;
    test::model_integrals(n, 5 + n, &h, &V);
    const Vec Hx = test::hamiltonian(e, h, V);
    Vec Hw(master ? N * (N + 1) / 2 : 0), Fa(M), Fb(M);
    double E0 = 0, E0w = 0;
    test::cin_HNN_walk(Hw.data(), &E0w, h.data(), V.data(), Na, Nb, n, K);
    ciF0(Fa.data(), Fb.data(), &E0, h.data(), V.data(), Na, Nb, n);
    const CiBlockTable T = ciNT(Na, Nb, n, K);
    ASSERT_EQ(T.NK, N);
    int visited[7] = {};
    for (int lv = 0; lv <= K; ++lv)
      for (int ib = 0; ib <= lv; ++ib) {
        const int ia = lv - ib;
        const int64_t g = T.size(ia, ib);
        for (int k = 0; k < 7; ++k) {
          const int oa = ia + kKernels[k].da, ob = ib + kKernels[k].db;
          if (g == 0 || oa < 0 || ob < 0 || T.size(oa, ob) == 0) continue;
          SCOPED_TRACE(testing::Message() << kKernels[k].name << " at " << ia << "," << ib);
          const int64_t g1 = T.size(oa, ob), q0 = T.at(ia, ib), r0 = T.at(oa, ob);
          Vec buf(g * g1, 7.0);  // earlier contents must not leak
          run(k, buf.data(), Fa.data(), Fb.data(), V.data(), Na, Nb, n, ia, ib);
          if (!master) continue;
          ++visited[k];
          double dx = 0, dw = 0;
          for (int64_t q = 0; q < g; ++q)
            for (int64_t r = 0; r < g1; ++r) {
              const int64_t I = q0 + q, J = r0 + r;
              const double b = buf[q * g1 + r];
              dx = std::max(dx, std::fabs(b + (I == J ? E0 : 0) - Hx[I * N + J]));
              dw = std::max(dw, std::fabs(b - Hw[packed_index(I, J)]));
            }
          EXPECT_LT(dx, 1e-12);
          EXPECT_LT(dw, 1e-12);
        }
      }
    arena_free(T.base);
    if (master && K >= 2 && Na >= 2 && Nb >= 2 && n - Na >= 2 && n - Nb >= 2) {
      for (int k = 0; k < 7; ++k) EXPECT_GT(visited[k], 0) << kKernels[k].name;
    }
  }
}

// Closed forms of the doubles: two alpha holes and particles on the
// reference, and one alpha plus one beta moved across the level step.
TEST_F(LevelBlocks, DoubleExcitationsOfTheReferenceHaveTheirClosedForms) {
  const int n = 4;
  Vec h, V;
  test::model_integrals(n, 3, &h, &V);
  const auto v = [&](int p, int q, int r, int s) { return V[packed_index(packed_index(p, q), packed_index(r, s))]; };
  Vec b(16);
  cin_H2aann(b.data(), V.data(), 2, 2, n, 2, 0);
  if (master) {
    EXPECT_NEAR(b[0], v(2, 0, 3, 1) - v(3, 0, 2, 1), 1e-14);
  }
  cin_Ha0nn(b.data(), V.data(), 2, 2, n, 0, 1);
  if (master) {
    // q = 0 (beta hole 0, particle 2), r = 3 (alpha hole 1, particle 3).
    EXPECT_NEAR(b[3], v(3, 1, 2, 0), 1e-14);
    for (double x : b) EXPECT_NE(x, 0.0);
  }
}

}  // namespace
}  // namespace qv
