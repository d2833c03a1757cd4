// Functions assembled from the per-atom blocks and component averages of
// basis matrices, worked by hand on two atoms: O-like (s 2, p 1 radial
// functions: basis 0-1 s, 2-4 p) and H-like (s 1: basis 5).
#include "molbf/function_blocks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "support/stop_expect.hpp"

namespace qv::function_blocks_test {
namespace {

const int32_t L[2] = {1, 0};
const int32_t n0[2] = {2, 1}, n1[1] = {1};
const int32_t* n[2] = {n0, n1};
constexpr int N = 6;

TEST(FunctionBlocks, CnoSelectsRowsAndExpandsComponents) {
  // Square blocks: s of atom 0 rows (1, 2) and (3, 4); p (5); s of atom 1 (7).
  double s0[4] = {1, 2, 3, 4}, p0[1] = {5}, s1[1] = {7};
  double* c0[2] = {s0, p0};
  double* c1[1] = {s1};
  double** C[2] = {c0, c1};
  // The valence functions: row 1 of the s block of atom 0 (after one core),
  // the p function, the s function of atom 1.
  const int32_t f0[2] = {1, 0}, f1[1] = {0}, k0[2] = {1, 1}, k1[1] = {1};
  const int32_t* first[2] = {f0, f1};
  const int32_t* count[2] = {k0, k1};
  std::vector<double> B(N * 5, 9.0);
  ASSERT_EQ(mbf_Cno(B.data(), C, n, first, nullptr, count, L, nullptr, 2, 2), 5);
  std::vector<double> want(N * 5, 0.0);
  want[0] = 3, want[1] = 4;                    // s: row 1 of the s block
  for (int c = 0; c < 3; ++c) want[N * (1 + c) + 2 + c] = 5;  // p components
  want[N * 4 + 5] = 7;
  EXPECT_EQ(B, want);
  // Only atom 1, unit coefficients, one extra row skipped on atom 0 (listed second).
  const int32_t list[2] = {1, 0};
  const int32_t e0[2] = {-1, 0}, e1[1] = {0};
  const int32_t* extra[2] = {e0, e1};
  std::vector<double> U(N * 5);
  ASSERT_EQ(mbf_Cno(U.data(), nullptr, n, first, extra, count, L, list, 2, 2), 5);
  EXPECT_EQ(U[5], 1.0);              // atom 1 first
  EXPECT_EQ(U[N * 1 + 0], 1.0);      // row 1 - 1 = 0 of atom 0's s
  EXPECT_EQ(U[N * 2 + 2], 1.0);      // p, component 0
  EXPECT_EQ(U[N * 4 + 4], 1.0);      // p, component 2
  // Inverse radii in the same order.
  double r0s[2] = {0.5, 0.25}, r0p[1] = {2.0}, r1s[1] = {4.0};
  double* ra[2] = {r0s, r0p};
  double* rb[1] = {r1s};
  double** R[2] = {ra, rb};
  std::vector<double> w(5);
  ASSERT_EQ(mbf_wo(w.data(), R, first, count, L, nullptr, 2), 5);
  EXPECT_EQ(w, (std::vector<double>{4.0, 0.5, 0.5, 0.5, 0.25}));
}

TEST(FunctionBlocks, AddlnAveragesComponents) {
  // A = s block of atom 0 (2 x 2), p block P (x) 1 plus a component-odd
  // part that averages to 0.1 per diagonal, atom 1 s; atom-coupling entries.
  qv_test::Matrix A(N * N, 0.0);
  auto set = [&](int i, int j, double x) { A[i + N * j] = A[j + N * i] = x; };
  set(0, 0, 1.0), set(1, 0, 0.3), set(1, 1, 2.0);
  set(2, 2, 0.0), set(3, 3, 0.1), set(4, 4, 0.2);
  set(5, 5, 3.0), set(5, 0, 0.7), set(3, 2, 9.0);  // off-component and inter-atom: ignored
  const std::vector<double> Ap = qv_test::pack(A, N);
  // Both atoms into one row (an element row map), twice: sums accumulate.
  double ps[3] = {}, pp[1] = {};
  double* row[2] = {ps, pp};
  double** blocks[1] = {row};
  const int32_t rows[2] = {0, 0};
  const int32_t Lrow[2] = {1, -1};  // atom 1 skipped: a row holds one element
  mbf_addln(blocks, Ap.data(), n, Lrow, rows, 2, 2.0);
  EXPECT_DOUBLE_EQ(ps[0], 2.0);
  EXPECT_DOUBLE_EQ(ps[1], 0.6);
  EXPECT_DOUBLE_EQ(ps[2], 4.0);
  EXPECT_DOUBLE_EQ(pp[0], 2.0 * 0.3 / 3.0);
  double hs[1] = {};
  double* h1[1] = {hs};
  double* o1[2] = {ps, pp};
  double** each[2] = {o1, h1};
  mbf_addln(each, Ap.data(), n, L, nullptr, 2, 1.0);
  EXPECT_DOUBLE_EQ(hs[0], 3.0);
  EXPECT_DOUBLE_EQ(ps[0], 3.0);
}

// By hand, per spin orbital: a filled s (2 electrons) and a filled p (6 over
// its 6 spin orbitals) give 1 on every component, a half-filled p (3) and
// H-like 1s^1 give 1/2; an atom without an occupied l writes nothing.
TEST(FunctionBlocks, OnSpreadsValenceElectrons) {
  const int32_t o0[2] = {1, 1}, o1[1] = {1}, e0[2] = {2, 6}, e1[1] = {1};
  const int32_t* o[2] = {o0, o1};
  const int32_t* e[2] = {e0, e1};
  double occ[5] = {};
  ASSERT_EQ(mbf_on(occ, o, e, L, 2), 5);
  const double want[5] = {1.0, 1.0, 1.0, 1.0, 0.5};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(occ[i], want[i]) << i;
  const int32_t e_half[2] = {2, 3};
  const int32_t* e3[2] = {e_half, e1};
  ASSERT_EQ(mbf_on(occ, o, e3, L, 2), 5);
  for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(occ[i], 0.5) << i;
  const int32_t none[2] = {0, 0};
  const int32_t* o_none[2] = {none, o1};
  ASSERT_EQ(mbf_on(occ, o_none, e, L, 2), 1);
  EXPECT_DOUBLE_EQ(occ[0], 0.5);
}

TEST(FunctionBlocksDeath, OnRefusesTwoOccupiedFunctions) {
  const int32_t o0[2] = {1, 2}, o1[1] = {1}, e0[2] = {2, 6}, e1[1] = {1};
  const int32_t* o[2] = {o0, o1};
  const int32_t* e[2] = {e0, e1};
  double occ[8] = {};
  QV_EXPECT_STOP(mbf_on(occ, o, e, L, 2), "atom 1, l=1: 2 occupied valence functions");
}

}  // namespace
}  // namespace qv::function_blocks_test
