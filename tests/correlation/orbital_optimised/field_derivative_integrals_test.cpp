// The dense field-derivative arrays from a model record: a derivative
// d(pq|rs) = a(pq; rs) + a(rs; pq) with a odd under p <-> q, written block by
// block as the integral writer lays it out, values [i][j][k][l] with the
// ket's lower shell fastest and the writer's coincidence factors (first
// kind: a, odd under the ket pair; second kind: odd under the bra pair).
// Every element of T_c is then a closed form; also: the writer's factors
// kept with scale 0, no blocks, one function, and small read windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "correlation/orbital_optimised/field_derivative_integrals.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv::field_derivative_integrals_test {
namespace {

using I = int64_t;

// h_c(P, Q) over pair indices; a_c(p, q; r, s) = (p - q) h_c(P(p, q), P(r, s)).
double h(int c, I P, I Q) { return std::cos(0.3 * static_cast<double>(P + 2 * Q) + c) + 0.1 * c + 0.05; }
double a(int c, I p, I q, I r, I s) { return static_cast<double>(p - q) * h(c, packed_index(p, q), packed_index(r, s)); }

double coincidence(int i, int j, int k, int l) {
  return (i == j ? 0.5 : 1.0) * (k == l ? 0.5 : 1.0) * ((i == k && j == l) ? 0.5 : 1.0);
}

// Every unique shell quartet (bra pair >= ket pair), six planes, the
// function of the ket's lower shell fastest.
void write_model(const char* name, const std::vector<int32_t>& first, bool any = true) {
  const int S = static_cast<int>(first.size()) - 1;
  int widest = 0;
  for (int s = 0; s < S; ++s) widest = std::max(widest, first[s + 1] - first[s]);
  std::vector<double> stream;
  int64_t blocks = 0, values = 0;
  for (int i = 0; i < S && any; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          const uint32_t code[2] = {static_cast<uint32_t>(l) | (static_cast<uint32_t>(k) << 16),
                                    static_cast<uint32_t>(j) | (static_cast<uint32_t>(i) << 16)};
          double word;
          std::memcpy(&word, code, 8);
          stream.push_back(word);
          ++blocks;
          const double f = coincidence(i, j, k, l);
          for (int plane = 0; plane < 6; ++plane)
            for (int p = first[i]; p < first[i + 1]; ++p)
              for (int b = first[j]; b < first[j + 1]; ++b)
                for (int c = first[k]; c < first[k + 1]; ++c)
                  for (int d = first[l]; d < first[l + 1]; ++d, ++values)
                    stream.push_back(f * (plane < 3 ? a(plane, d, c, b, p) : a(plane - 3, b, p, d, c)));
        }
  std::vector<unsigned char> bytes(24 + 4 * (S + 1) + 8 * stream.size());
  const int32_t largest = 6 * widest * widest * widest * widest;
  std::memcpy(bytes.data(), &blocks, 8);
  std::memcpy(bytes.data() + 8, &values, 8);
  std::memcpy(bytes.data() + 16, &largest, 4);
  std::memcpy(bytes.data() + 20, &S, 4);
  std::memcpy(bytes.data() + 24, first.data(), 4 * (S + 1));
  if (!stream.empty()) std::memcpy(bytes.data() + 24 + 4 * (S + 1), stream.data(), 8 * stream.size());
  disk_write(name, 0, bytes.data(), static_cast<int64_t>(bytes.size()));
}

class FieldDerivative : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  static std::vector<double> get(const char* name, I count) {
    std::vector<double> v(count);
    disk_read(name, 0, v.data(), 8 * count);
    return v;
  }
};

// Shells of 1, 3, 1 and 5 functions.
const std::vector<int32_t> kFirst = {0, 1, 4, 5, 10};
constexpr I kN = 10, kM = kN * (kN + 1) / 2;

TEST_F(FieldDerivative, EveryElementIsTheDerivativeOddInTheColumnPair) {
  write_model("Vh", kFirst);
  RnnnnhI("T", "Vh", 1);
  const auto T = get("T", 3 * kM * kM);
  // Column pair P = (u, w), u >= w, row pair Q: T_c[Q][P] = a_c(w, u; Q).
  for (int c = 0; c < 3; ++c)
    for (I r = 0; r < kN; ++r)
      for (I s = 0; s <= r; ++s)
        for (I u = 0; u < kN; ++u)
          for (I w = 0; w <= u; ++w)
            ASSERT_NEAR(T[(c * kM + packed_index(r, s)) * kM + packed_index(u, w)], a(c, w, u, r, s), 1e-14)
                << c << " " << r << s << u << w;
  // The diagonal pairs are even: zero columns.
  for (I u = 0; u < kN; ++u) EXPECT_EQ(T[packed_index(3, 1) * kM + packed_index(u, u)], 0.0);
}

TEST_F(FieldDerivative, ScaleZeroKeepsTheWritersFactors) {
  write_model("Vh", kFirst);
  RnnnnhI("T", "Vh", 0);
  const auto T = get("T", 3 * kM * kM);
  // Column (3, 2) in shell 1, row (6, 4) of shells 3 and 2 (the ket of
  // block (3 2|1 1): 1/2); column (9, 7) and row (9, 8) in shell 3 (1/8).
  EXPECT_NEAR(T[(kM + packed_index(6, 4)) * kM + packed_index(3, 2)], 0.5 * a(1, 2, 3, 6, 4), 1e-15);
  EXPECT_NEAR(T[(2 * kM + packed_index(9, 8)) * kM + packed_index(9, 7)], 0.125 * a(2, 7, 9, 9, 8), 1e-15);
}

TEST_F(FieldDerivative, NoBlocksAndOneFunction) {
  write_model("Vh0", kFirst, false);
  RnnnnhI("T0", "Vh0", 1);
  for (double x : get("T0", 3 * kM * kM)) ASSERT_EQ(x, 0.0);
  // One s function: the single element is a(0, 0; 0, 0) = 0 for the model;
  // write a record by hand holding 1 .. 6 instead.
  const std::vector<int32_t> one = {0, 1};
  write_model("Vh1", one);
  std::vector<unsigned char> bytes(32 + 8 * 7);
  disk_read("Vh1", 0, bytes.data(), static_cast<int64_t>(bytes.size()));
  for (int v = 0; v < 6; ++v) {
    const double x = v + 1.0;
    std::memcpy(bytes.data() + 32 + 8 * (v + 1), &x, 8);
  }
  disk_write("Vh1", 0, bytes.data(), static_cast<int64_t>(bytes.size()));
  RnnnnhI("T1", "Vh1", 1);
  // Factor 8; the second kind is placed last.
  EXPECT_EQ(get("T1", 3), (std::vector<double>{32.0, 40.0, 48.0}));
}

TEST_F(FieldDerivative, SmallReadWindowsGiveTheSameArrays) {
  write_model("Vh", kFirst);
  RnnnnhI("T", "Vh", 1);
  const auto whole = get("T", 3 * kM * kM);
  block_record::set_chunk_words(1);  // windows of E + 2 words: blocks cut by a window's end
  RnnnnhI("Ts", "Vh", 1);
  block_record::set_chunk_words(0);
  EXPECT_EQ(get("Ts", 3 * kM * kM), whole);
}

}  // namespace
}  // namespace qv::field_derivative_integrals_test
