// The records of the QM parameter set: "qmctrl" against the defaults of its
// format (literal offsets), abbreviations of the "scf" keys, "qmdata" as
// n + 4 bytes with n at header byte 812, the copy every process loads, and
// the element tables against the periodic table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "models/qm/parameters/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::parameter_records_test {
namespace {

using test::f64;
using test::i32;
using test::ptr;

class QmRecords : public test::QmParameters {
 protected:
  // inpqm over a parameter file, with deck as the input deck on standard input.
  std::string input(const std::string& params, const std::string& deck) {
    // The redirection of standard input outlasts this call, so a test that depends on its deck
    // must come through here or reopen stdin itself. The capture starts after the reopening, so a
    // failure of that check is not swallowed into the returned text.
    const std::string p = write("set.qm", params), d = write("deck.in", deck);
    EXPECT_NE(std::freopen(d.c_str(), "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    inpqm(p.c_str(), qm_rec::kQmData, qm_rec::kQmCtrl, 0);
    return testing::internal::GetCapturedStdout();
  }
  // The whole control record: 15 doubles in bytes 0 to 119, then 16 four-byte integers, 120 + 64 =
  // 184.
  std::string control() {
    std::string c(184, '\0');
    disk_read(qm_rec::kQmCtrl, 0, c.data(), 184);
    return c;
  }
};

constexpr const char* kSet = "$qmdata\nm 1 0 0 0\nn 1 0 0 1\nn 8 1 1 2 4\nea 8 -1.5\n$end\n";

TEST_F(QmRecords, ControlDefaultsWithoutAnScfGroup) {
  const std::string out = input(kSet, "$control task=energy $end\n");
  EXPECT_NE(out.find("\n qm file: '"), std::string::npos);
  const std::string c = control();
  const char* r = c.data();
  // The small values are powers of two (2^-27, 2^-20, and 2^-6 for 0.015625), so exact comparison
  // is sound.
  const double d[] = {7.450580596923828e-9, 9.5367431640625e-7, 9.5367431640625e-7, 9.5367431640625e-7,
                      25.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.5, 0.015625, 0.0, 0.0};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(f64(r, 8 * i), d[i]) << i;
  const int n[] = {-1, -1, 25, 24, 4, 16, 128, 0, 0, 0, 0, -1, -1, 32, 1, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i32(r, 120 + 4 * i), n[i]) << i;
}

TEST_F(QmRecords, ScfKeysAndTheirAbbreviations) {
  // An index in parentheses counts from 1: iterations(2) turns the integer at byte 132 from its
  // default 24 into 30 and leaves the 25 at byte 128 alone.
  input(kSet, "$scf iterations(2)=30 n=8 c=1e-6 d=12 $end\n");
  const std::string c = control();
  EXPECT_EQ(i32(c.data(), 128), 25);
  EXPECT_EQ(i32(c.data(), 132), 30);
  EXPECT_EQ(i32(c.data(), 140), 8);        // "n" is "nb"
  EXPECT_EQ(f64(c.data(), 0), 1e-6);       // "c" is "convergence"
  EXPECT_EQ(f64(c.data(), 32), 12.0);      // "d" is "distance"
}

TEST_F(QmRecords, ParameterRecordAndTheLoadedCopy) {
  input(kSet, "");
  // The stored record opens with the length n of the block behind it. The block repeats n at its
  // own byte 812, which is therefore byte 4 + 812 of rec.
  const int32_t n = disk_read_int32(qm_rec::kQmData);
  std::string rec(static_cast<size_t>(n) + 4, '\0');
  disk_read(qm_rec::kQmData, 0, rec.data(), n + 4);
  EXPECT_EQ(i32(rec.data() + 4, 812), n);
  char* b = nullptr;
  qm_pread(&b, qm_rec::kQmData);
  EXPECT_EQ(i32(b, 812), n);
  EXPECT_EQ(f64(ptr(b, 0), 8), -1.5);  // "ea" of type 1 (O)
  // The first 87 eight-byte slots hold addresses or null. A set one must point into this very
  // copy; b + n itself is accepted, as an empty array at the end would give.
  for (int k = 0; k < 87; ++k)
    if (ptr(b, 8 * k)) {
      EXPECT_GE(ptr(b, 8 * k), b);
      EXPECT_LE(ptr(b, 8 * k), b + n);
    }
  arena_free(b);
}

TEST_F(QmRecords, MissingFileAndBadScfGroupStop) {
  QV_EXPECT_STOP(inpqm("no/such.qm", qm_rec::kQmData, nullptr, 0), "qm file: 'no/such.qm' \\?!");
  const std::string p = write("set.qm", kSet), d = write("deck.in", "$scf itera=x $end\n");
  QV_EXPECT_STOP(
      {
        std::freopen(d.c_str(), "r", stdin);
        inpqm(p.c_str(), qm_rec::kQmData, qm_rec::kQmCtrl, 0);
      },
      "error in '\\$scf'");
}

TEST(QmElementTables, ValenceElectronsAndDefaultL) {
  int32_t ne[103], l0[103];
  // The second argument is the last index written, not a count: 102 fills all 103 entries, index 0
  // included.
  qm_ne0(ne, 102);
  qm_L0(l0, 102);
  // A full d or f shell counts only up to the end of its block: 30 has 10 + 2 = 12 but 31 has 3,
  // and 70 has 14 + 2 = 16 but 71 has 3.
  const int z_ne[][2] = {{0, 0}, {1, 1}, {2, 2}, {6, 4}, {10, 8}, {11, 1}, {26, 8}, {30, 12}, {31, 3},
                         {36, 8}, {48, 12}, {49, 3}, {54, 8}, {55, 1}, {70, 16}, {71, 3}, {80, 12},
                         {81, 3}, {86, 8}, {87, 1}, {102, 16}};
  for (const auto& r : z_ne) EXPECT_EQ(ne[r[0]], r[1]) << r[0];
  const int z_l[][2] = {{0, -1}, {1, 0}, {2, 0}, {3, 1}, {19, 1}, {20, 2}, {29, 2}, {30, 1}, {38, 2},
                        {48, 1}, {56, 2}, {58, 3}, {70, 3}, {71, 2}, {81, 1}, {88, 2}, {90, 3}, {102, 3}};
  for (const auto& r : z_l) EXPECT_EQ(l0[r[0]], r[1]) << r[0];
  // A last index of -1 writes nothing; a last index of 1 stops before entry 2, which keeps its 7.
  int32_t few[3] = {7, 7, 7};
  qm_L0(few, -1);
  EXPECT_EQ(few[0], 7);
  qm_L0(few, 1);
  EXPECT_EQ(few[1], 0);
  EXPECT_EQ(few[2], 7);
}

}  // namespace
}  // namespace qv::parameter_records_test
