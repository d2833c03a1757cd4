// Coefficient groups: a printed group reads back to the same blocks (rows
// and atoms of one atomic number), malformed groups are refused with their
// line; the completion keeps the read functions and adds S-orthonormal
// eigenfunctions of H in their complement (checked against H x = e S x
// restricted there by the orthogonality and Rayleigh quotients).
#include "molbf/coefficient_groups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

// Row 8: s 2 radial (1 core, 1 occupied), p 1 (1 occupied); row 1: s 2 (1
// occupied); other rows empty.
struct Rows {
  int32_t L[9] = {-1, 0, -1, -1, -1, -1, -1, -1, 1};
  int32_t n8[2] = {2, 1}, c8[2] = {1, 0}, o8[2] = {1, 1}, n1[1] = {2}, c1[1] = {0}, o1[1] = {1};
  const int32_t* n[9] = {nullptr, n1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n8};
  const int32_t* c[9] = {nullptr, c1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c8};
  const int32_t* o[9] = {nullptr, o1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o8};
  std::vector<double> s8{0, 0, 0, 0}, p8{0}, s1{0, 0, 0, 0};
  double* b8[2] = {s8.data(), p8.data()};
  double* b1[1] = {s1.data()};
  double** C[9] = {nullptr, b1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b8};
};

FILE* deck(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

TEST(CoefficientGroups, PrintedGroupReadsBack) {
  Rows a;
  a.s8 = {0.9, 0.1, -0.2, 1.1};
  a.p8 = {1.0};
  a.s1 = {0.7, 0.3, 5.0, 5.0};  // the second function is not written
  testing::internal::CaptureStdout();
  mbf_print_ca(nullptr, a.C, a.n, a.c, a.o, nullptr, nullptr, a.L, 9);
  const std::string body = testing::internal::GetCapturedStdout();
  EXPECT_EQ(body.substr(0, 10), "  1 0\n   2");
  // Into the rows of atoms: three atoms with atomic numbers 8, 1, 1.
  Rows b;
  const int32_t Z[3] = {8, 1, 1};
  std::vector<double> t8(4, 0.0), u8(1, 0.0), t1(4, 0.0), t2(4, 0.0);
  double* r0[2] = {t8.data(), u8.data()};
  double* r1[1] = {t1.data()};
  double* r2[1] = {t2.data()};
  double** C[3] = {r0, r1, r2};
  const int32_t L[3] = {1, 0, 0};
  const int32_t* n[3] = {b.n8, b.n1, b.n1};
  const int32_t* c[3] = {b.c8, b.c1, b.c1};
  const int32_t* o[3] = {b.o8, b.o1, b.o1};
  FILE* f = deck("$control $end\n$at_c\n" + body + "$end\n");
  ASSERT_EQ(mbf_read_ca(f, "at_c", nullptr, C, n, c, o, nullptr, nullptr, L, Z, 3), 0);
  std::fclose(f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(t8[i], a.s8[i], 1e-14);
  EXPECT_NEAR(u8[0], 1.0, 1e-14);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(t1[i], a.s1[i], 1e-14);
    EXPECT_NEAR(t2[i], a.s1[i], 1e-14);
  }
  // Malformed: a wrong radial count, an unknown element, no group.
  const struct {
    const char* text;
    const char* line;
  } bad[] = {{"$at_c\n  1 0\n   3  1\n 1\n 0\n 0\n$end\n", "at_c: n, m ?\n"},
             {"$at_c\n  2 0\n   1  1\n 1\n$end\n", "at_c: q, l ?\n"},
             {"$other $end\n", " $at_c: no such group\n"}};
  for (const auto& k : bad) {
    FILE* g = deck(k.text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mbf_read_ca(g, "at_c", nullptr, C, n, c, o, nullptr, nullptr, L, Z, 3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), k.line);
    std::fclose(g);
  }
}

TEST(CoefficientGroups, CompletionKeepsTheReadFunctions) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(6);
  const int k = 4;
  const Matrix S = random_spd(k, g);
  Matrix H = random_matrix(k, k, g);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < i; ++j) H[j + k * i] = H[i + k * j];
  std::vector<double> Sp = pack(S, k), Hp = pack(H, k);
  // Two read functions, S-orthonormal: columns of S^(-1/2) R (R orthogonal).
  Matrix A = random_matrix(k, k, g), R;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < i; ++j) A[j + k * i] = A[i + k * j];
  std::vector<double> w;
  jacobi_eigen(A, k, w, R);
  const Matrix X = mul(matrix_power(S, k, -0.5), R, k, k, k);
  std::vector<double> block(k * k, 0.0), eps(k);
  for (int i = 0; i < 2 * k; ++i) block[i] = X[i];
  const std::vector<double> read(block.begin(), block.begin() + 2 * k);
  double* bl[1] = {block.data()};
  double** C[1] = {bl};
  double* el[1] = {eps.data()};
  double** E[1] = {el};
  double* hl[1] = {Hp.data()};
  double** Ht[1] = {hl};
  double* sl[1] = {Sp.data()};
  double** St[1] = {sl};
  const int32_t L[1] = {0}, n0[1] = {k}, c0[1] = {1}, o0[1] = {1};
  const int32_t* n[1] = {n0};
  const int32_t* c[1] = {c0};
  const int32_t* o[1] = {o0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(mbf_cdiag2(C, E, Ht, St, n, c, o, L, 1), 0);
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < 2 * k; ++i) EXPECT_NEAR(block[i], read[i], 1e-12);
  const Matrix O = tmul(block, mul(S, block, k, k, k), k, k, k), F = tmul(block, mul(H, block, k, k, k), k, k, k);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) EXPECT_NEAR(O[i + k * j], i == j ? 1.0 : 0.0, 1e-12) << i << j;
  // H is diagonal in the complement, ascending, with eps its diagonal.
  EXPECT_NEAR(F[2 + k * 3], 0.0, 1e-12);
  EXPECT_LE(F[2 + k * 2], F[3 + k * 3]);
  for (int i = 0; i < k; ++i) EXPECT_NEAR(eps[i], F[i + k * i], 1e-12);
  // A read pair that is not orthonormal is counted.
  for (int i = 0; i < k; ++i) block[i] = 1.1 * read[i];
  testing::internal::CaptureStdout();
  EXPECT_EQ(mbf_cdiag2(C, E, Ht, St, n, c, o, L, 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("k=0 l=0 so="), std::string::npos);
}

TEST(CoefficientGroups, CorthKeepsLeadingSpansAndC0Blocks) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(12);
  const int k = 4;
  const Matrix S = random_spd(k, g);
  std::vector<double> Sp = pack(S, k);
  const double W[1] = {2.0};
  std::vector<double> block = random_matrix(k, k, g);
  block[k + 0] = 2 * block[0], block[k + 1] = 2 * block[1], block[k + 2] = 2 * block[2], block[k + 3] = 2 * block[3];
  const std::vector<double> in = block;  // function 1 repeats function 0
  double* bl[1] = {block.data()};
  double** C[1] = {bl};
  double* sl[1] = {Sp.data()};
  double** St[1] = {sl};
  const int32_t L[1] = {0}, n0[1] = {k}, c0[1] = {1}, o0[1] = {1};
  const int32_t* n[1] = {n0};
  const int32_t* c[1] = {c0};
  const int32_t* o[1] = {o0};
  mbf_corth(C, St, n, c, o, nullptr, L, W, 1);
  // Orthonormal in S / W; function 0 along input function 0.
  const Matrix O = tmul(block, mul(S, block, k, k, k), k, k, k);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) EXPECT_NEAR(O[i + k * j] / W[0], i == j ? 1.0 : 0.0, 1e-12);
  const double ratio = block[0] / in[0];
  for (int i = 0; i < k; ++i) EXPECT_NEAR(block[i], ratio * in[i], 1e-12);
  EXPECT_GT(ratio, 0.0);
  // Per-row fixed-function blocks: n^2 each, rows without functions none.
  const int32_t L3[3] = {0, -1, 0}, a[1] = {3}, b[1] = {2};
  const int32_t* n3[3] = {a, nullptr, b};
  double* table[3];
  EXPECT_EQ(mbf_c0mem(table, n3, L3, 3), 9 + 4);
  EXPECT_EQ(table[2] - table[0], 9);
  EXPECT_EQ(table[2][3], 0.0);
  // The block print opens each row with its number.
  testing::internal::CaptureStdout();
  mbf_prm(C, nullptr, nullptr, n, nullptr, L, 1, 1, 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 17), "\n atom   8:\n L=0\n");
}

}  // namespace
}  // namespace qv
