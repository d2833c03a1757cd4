// Per-molecule set-up: types and formal charges from type fields, orders and
// slot counts, owners, radii and the refusals of incomplete types.
#include "models/mm/force_field/molecule_setup.hpp"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/mm_fixture.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "models/mm/force_field/parameter_text.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::molecule_setup_test {
namespace {

constexpr const char* kSet = R"($mmdata
ta 6 @C = CG 6 CH3 1 @H = HC 8 O 7 N
fa { r0 } CG 3.0 CH3 3.2 HC 2.0 O 2.4 N 0.8
qa { q } CH3 -0.4 HC -1.2 O 0.3
pa { L L1 Lt } CH3 2 1 3 O 1 0 0
$end)";

class MoleculeSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    test::test_arena();
    FILE* f = test::text_stream(kSet);
    testing::internal::CaptureStdout();
    b_ = mm_input(f, "mmdata");
    std::fclose(f);
    if (b_) b_ = mm_index(b_);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override { arena_free(b_); }
  MmData* b_ = nullptr;
};

std::vector<char> fields(const std::vector<const char*>& names) {
  std::vector<char> f(32 * names.size(), 0);
  for (size_t i = 0; i < names.size(); ++i) std::strncpy(f.data() + 32 * i, names[i], 32);
  return f;
}

TEST_F(MoleculeSetup, TypesAndFormalCharges) {
  // The generic row "@C" comes first: every carbon is type 0 whatever its name.
  const std::vector<int32_t> z = {6, 6, 1, 1, 8};
  const auto f = fields({"CH3:-1", "X", "HC:-1", "", "O:2"});
  int32_t t[5], q[5];
  mm_str(t, q, z.data(), f.data(), 32, b_, 5);
  EXPECT_EQ(std::vector<int32_t>(t, t + 5), (std::vector<int32_t>{0, 0, 2, 2, 3}));
  // -1 less trunc(q): a type without "qa" row, then q = -1.2, none, 0.3.
  EXPECT_EQ(std::vector<int32_t>(q, q + 5), (std::vector<int32_t>{-1, 0, 0, 0, 2}));
  // Without fields the generic rows type by atomic number alone.
  mm_str(t, nullptr, z.data(), nullptr, 32, b_, 4);
  EXPECT_EQ(t[2], 2);
  const std::vector<int32_t> zn = {7};
  const auto bad = fields({"NX:1"});
  QV_EXPECT_STOP(
      mm_str(t, q, zn.data(), bad.data(), 32, b_, 1),
      "^ \\$mmdata has no type for atom 1 \\(N, Z = 7, label 'NX:1'\\): its types are @C, CG, CH3, @H, HC, O, N\n");
}

TEST_F(MoleculeSetup, ChargesOfANamedType) {
  // CH3 behind the generic carbon row is never reached by a carbon; an
  // explicit name with q = -0.4 on another element shows the truncation.
  const std::vector<int32_t> z = {0};
  const auto f = fields({"CH3:-1"});
  int32_t t[1], q[1];
  mm_str(t, q, z.data(), f.data(), 32, b_, 1);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(q[0], -1);
}

TEST_F(MoleculeSetup, OrdersSlotsAndOwners) {
  const std::vector<int32_t> type = {1, 2, 3, 1, 0};
  int32_t L[5], L1[5], Lt[5];
  int nL, nL1, nLt, sLt;
  mm_Lm(L, L1, Lt, &nL, &nL1, &nLt, &sLt, type.data(), b_, 5);
  EXPECT_EQ(std::vector<int32_t>(L, L + 5), (std::vector<int32_t>{2, 0, 1, 2, 0}));
  EXPECT_EQ(nL, 8 + 3 + 8);
  EXPECT_EQ(nL1, 3 + 3);
  EXPECT_EQ(nLt, 15 + 15);
  EXPECT_EQ(sLt, 6);
  int32_t mx[5], off[5];
  mm_Ln(mx, L, L1, 1, 5);
  EXPECT_EQ(mx[0], 3);
  EXPECT_EQ(mm_nl(off, L, 5), 10 + 1 + 4 + 10 + 1);
  EXPECT_EQ(off[3], 15);
  int32_t owner[5];
  mm_kn(owner, type.data(), b_->A, 5, 1);
  EXPECT_EQ(std::vector<int32_t>(owner, owner + 5), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  mm_kn(owner, type.data(), b_->A, 5, 2);
  EXPECT_EQ(std::vector<int32_t>(owner, owner + 5), (std::vector<int32_t>{0, 0, 0, 1, 0}));
  int32_t order[5], ko[17];
  const std::vector<int32_t> a = {2, 0, 2, 1, 0}, bb = {1, 0, 1, 0, 0};
  mm_kll(order, ko, a.data(), bb.data(), 5);
  EXPECT_EQ(std::vector<int32_t>(order, order + 5), (std::vector<int32_t>{1, 4, 3, 0, 2}));
  EXPECT_EQ(ko[1], 2);
  EXPECT_EQ(ko[6], 3);
  EXPECT_EQ(ko[7], 5);
  EXPECT_EQ(ko[16], 5);
}

TEST_F(MoleculeSetup, RadiiAndIncompleteTypes) {
  const std::vector<int32_t> type = {1, 2, 4};
  double r[3] = {};
  EXPECT_EQ(mm_r0(r, type.data(), b_, 2), 0);
  EXPECT_DOUBLE_EQ(r[0], 1.6);
  EXPECT_DOUBLE_EQ(r[1], 1.0);
  EXPECT_EQ(mm_r0(r, type.data(), b_, 3), -1);  // N: r0 0.8
  const auto f = fields({"CH3", "HC", "N"});
  QV_EXPECT_STOP(mm_check_atoms(type.data(), f.data(), 32, b_, 3), "atom 3, type 'N': no \"qa\" row");
  const std::vector<int32_t> carbon = {0};
  QV_EXPECT_STOP(mm_check_atoms(carbon.data(), f.data(), 32, b_, 1), "atom 1, type 'CH3': no \"qa\" row");
  const std::vector<int32_t> low = {3};
  mm_check_atoms(low.data(), f.data(), 32, b_, 1);
}

}  // namespace
}  // namespace qv::molecule_setup_test
