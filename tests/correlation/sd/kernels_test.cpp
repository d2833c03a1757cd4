// The contraction kernels against their slow references (kernel_reference.hpp)
// on tensors without structure, No = 3 and Nv = 5 for the restricted members
// and unequal extents for the unrestricted ones, inside a process group
// (ctest runs 1, 2, 3 and 5 processes: with 5 some own no slice). The
// memory-blocked ladder and the restricted rings also with an arena that
// leaves room for one slice per batch; F2 with e = 0 over a result full of
// NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/spin_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "kernel_reference.hpp"

namespace qv {
namespace {

namespace sdk = sd_rec;

// A "ci." record of the singles-and-doubles methods from its letters and spin
// suffix: ("Rvvoo", "ab") is "ci.Rvvooab" (the tests' own tables name blocks by letters).
inline sd_rec::SdName ci_name(const char* letters, const char* spin = "") {
  // The joined string is a temporary that lives only until the end of this statement, so the
  // pointer handed to spin_name is good for the duration of that call and no longer. Called as
  // ci_name("Rvvoo", "ab") the letters part is "ci.Rvvoo"; with one argument the spin suffix is
  // the empty default.
  return sd_rec::spin_name((std::string("ci.") + letters).c_str(), spin);
}

using test::Dense;

// Record names of the operands (any names serve; these are of the family).
constexpr const char* kR = sdk::kGvvoo;
// The three operand names must differ from each other, because check keeps the records of X, Y and
// R alive at the same time. They sit at namespace scope as constexpr pointers, which lets the run
// lambdas of the tables use them even with an empty capture list.
constexpr const char* kX = sdk::kRvvvv;
constexpr const char* kY = sdk::kTvvoo;

// Gives each test a fresh arena and a fresh record store, so a test can squeeze the arena or leave
// a failed case behind without touching the next test. Records made inside a test are still freed
// there, because the cases of one test reuse the same names.
class Kernels : public testing::Test {
 protected:
  void SetUp() override {
    // Sizes the arena at 2^24 = 16777216, far above the few thousand bytes a squeezed case leaves
    // over. The squeezed runs later take nearly the whole of it back with one block, so the size
    // here only has to exceed what they keep.
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  // Closes the store that SetUp opened; the two calls must stay paired, since SetUp opens it again
  // for the next test.
  void TearDown() override { disk_close(); }
};

using Shape = std::array<int64_t, 4>;
// Spreads a Shape into the four extents of test::dense. The tag shifts the phase and the offset of
// the values: the same tag and shape give the same tensor again, different tags give different
// ones, so a kernel that mixes up two operands shows in the result.
Dense make(int tag, const Shape& s) { return test::dense(tag, s[0], s[1], s[2], s[3]); }
// A start value for results that a kernel has to overwrite. NaN times zero is still NaN, so a
// kernel that scales the old result by e = 0 instead of ignoring it leaves NaN behind;
// relative_error then returns NaN, and EXPECT_LT on a NaN fails.
Dense nan_tensor(const Shape& s) {
  // Only the extents of this tensor matter; the loop below replaces each value, so the tag 0 has
  // no effect.
  Dense t = make(0, s);
  for (double& x : t.v) x = std::numeric_limits<double>::quiet_NaN();
  return t;
}

// One kernel call with its reference. run works on the records kR, kX and kY and takes its extents
// and factors from its own lambda, while ref works on tensors in memory; a factor written in one
// must be written in the other too, since nothing else ties them together.
struct Case {
  // More than a label: some tests pick the cases to repeat in a squeezed arena by the start of
  // this name, and the three-operand test reads its first letter to choose the spin of the
  // operands. Renaming a case can therefore drop it from those runs without a failure.
  std::string name;
  Dense R0, X, Y;
  std::function<void()> run;
  // Receives a copy of R0 as its first argument and turns it into the expected result in place, so
  // a formula that adds finds the start values there and a formula with e = 0 has to ignore them.
  std::function<void(Dense&, const Dense&, const Dense&)> ref;
  Dense start() const { return R0; }
};

// Writes the operands, runs the kernel, gathers the result and compares it with the reference. It
// has to be entered by each process of the group in the same order of cases, since put writes only
// the slices a process owns and gather exchanges messages among them.
void check(const Case& k) {
  SCOPED_TRACE(k.name);
  test::put(kX, k.X);
  test::put(kY, k.Y);
  test::put(kR, k.R0);
  k.run();
  // Brings the sliced result back whole on each process: gather fills the slices it does not own
  // with zeros and sums over the group, so a NaN left in one slice reaches the comparison on all
  // processes.
  const Dense got = test::gather(kR, k.R0.d[0], k.R0.d[1], k.R0.d[2], k.R0.d[3]);
  // Starts from R0 and not from zeros, because many of the formulas add to the old result or scale
  // it. The tensor in the case itself stays untouched, which is why the same case can be checked
  // again with a squeezed arena.
  Dense want = k.R0;
  k.ref(want, k.X, k.Y);
  // The error is measured against the largest element of the expected tensor, not element by
  // element, so small elements next to large ones do not fail on rounding. The strict comparison
  // is false for NaN, which makes a value left unset a failure.
  EXPECT_LT(test::relative_error(got, want), 1e-12);
  // The records go in the reverse order of their creation, and the names are free again for the
  // next case, which may give them other extents.
  disk_free(kR);
  disk_free(kY);
  disk_free(kX);
}

// check with the arena squeezed to a kernel's fixed part and one and a half
// slots of its batch (one slice a batch).
void check_squeezed(const Case& k, int64_t fixed, int64_t slot) {
  // Both this trace and the one in check appear in a failure message, so a case that breaks only
  // in the squeezed arena can be told from the same case in the full one.
  SCOPED_TRACE("one slice per batch");
  uint64_t free_bytes = 0;
  // Asks the arena how much is free at this moment. The figure has to be taken right before the
  // large block is claimed, or the space left over would not be the intended one.
  memm(&free_bytes, 0, 'm');
  // Counts in doubles, hence the factor 8, with 128 bytes on top. One and a half slots hold one
  // slice but not two. For rsd_XijklYabkl fixed is 2 * 75 + 27 + 9 + 1 = 187 and slot is 75 + 27 =
  // 102, so 8 * (187 + 153) + 128 = 2848 bytes stay free.
  const uint64_t keep = 8 * (fixed + 3 * slot / 2) + 128;
  // Claims the rest of the arena, so the kernel inside check finds only keep bytes. The
  // subtraction is unsigned: free_bytes must be larger than keep, or the request would wrap round
  // to a huge number.
  void* hog = memm(nullptr, free_bytes - keep, 1);
  check(k);
  // Handed back only after check has finished. The EXPECT in check records a failure and goes on,
  // so this line is reached after a mismatch too and the next case starts from a full arena.
  arena_free(hog);
}

// The two extents differ, so a kernel that swaps them reads or writes elements at the wrong place
// instead of passing by luck. The numbers in the squeezed runs follow from them: a slice of a (5,
// 5, 3, 3) record holds 75 doubles.
constexpr int kNo = 3, kNv = 5;
// No two of the extents Ni and Nj, or Na and Nb, agree, and the last extent of a shape decides how
// many slices it has: a record over j has 2 slices, one over i has 3.
constexpr int Ni = 3, Nj = 2, Na = 4, Nb = 5;  // unequal spin extents
// The last extent is the sliced one in each shape. kVvoo and kOooo have 3 slices of 75 and 27
// doubles, kVvvv has 5 slices of 125.
const Shape kVvoo{kNv, kNv, kNo, kNo}, kVvvv{kNv, kNv, kNv, kNv}, kOooo{kNo, kNo, kNo, kNo};
// First and third index belong to one spin, second and fourth to the other. kIjij is square as a
// matrix of pairs (Ni * Nj = 6 rows and columns), though its single extents are not equal.
const Shape kAbij{Na, Nb, Ni, Nj}, kAbcd{Na, Nb, Na, Nb}, kIjij{Ni, Nj, Ni, Nj};

// Runs the kernels that sum over a whole index pair against ref_XabcdYcdij, ref_XabijYcdij,
// ref_XijklYabkl and ref_XabklYabij. One reference serves several kernels, with its last flags
// choosing the triangular, adapted or transposed form.
TEST_F(Kernels, PairPairMembersAreTheirFormulas) {
  using namespace test;
  // Two cases need care. With tri set the blocks i > j are expected to keep their start values,
  // and those are compared as well. In "e=2 adds" a nonzero e means adding without scaling: the
  // expected value is R0 + 1.3 times the sum and not 2 R0 + 1.3 times the sum. The cases with e =
  // 0 start from NaN.
  const Case cases[] = {
      {"rsd_XabcdYcdij", pair_symmetric(make(1, kVvoo)), pair_symmetric(make(2, kVvvv)), pair_symmetric(make(3, kVvoo)),
       [] { rsd_XabcdYcdij(kR, kX, kY, kNo, kNv); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabcdYcdij(R, X, Y, 1.0, true); }},
      {"usd_XabcdYcdij full", make(1, kAbij), make(2, kAbcd), make(3, kAbij),
       [] { usd_XabcdYcdij(kR, kX, kY, Ni, Nj, Na, 0.7, Nb, 0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabcdYcdij(R, X, Y, 0.7, false); }},
      {"usd_XabcdYcdij tri", make(1, {Na, Na, Ni, Ni}), make(2, {Na, Na, Na, Na}), make(3, {Na, Na, Ni, Ni}),
       [] { usd_XabcdYcdij(kR, kX, kY, Ni, Ni, Na, 0.5, Na, 1); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabcdYcdij(R, X, Y, 0.5, true); }},
      {"rsd_XabijYcdij e=0", nan_tensor(kVvvv), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabijYcdij(kR, kX, kY, kNo, kNv, -0.8, 0.0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabijYcdij(R, X, Y, -0.8, 0.0, true); }},
      {"rsd_XabijYcdij e=2 adds", make(1, kVvvv), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabijYcdij(kR, kX, kY, kNo, kNv, 1.3, 2.0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabijYcdij(R, X, Y, 1.3, 2.0, true); }},
      {"usd_XabijYcdij", make(1, kAbcd), make(2, kAbij), make(3, kAbij),
       [] { usd_XabijYcdij(kR, kX, kY, Ni, Nj, Na, 0.9, 1.0, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabijYcdij(R, X, Y, 0.9, 1.0, false); }},
      {"rsd_XijklYabkl", make(1, kVvoo), make(2, kOooo), make(3, kVvoo), [] { rsd_XijklYabkl(kR, kX, kY, kNo, kNv); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, 1.0, false); }},
      {"usd_XijklYabkl", make(1, kAbij), make(2, kIjij), make(3, kAbij),
       [] { usd_XijklYabkl(kR, kX, kY, Ni, Nj, Na, -0.3, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, -0.3, false); }},
      {"rsd_XklijYabkl", make(1, kVvoo), make(2, kOooo), make(3, kVvoo),
       [] { rsd_XklijYabkl(kR, kX, kY, kNo, kNv, 0.6); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, 0.6, true); }},
      {"usd_XklijYabkl", make(1, kAbij), make(2, kIjij), make(3, kAbij),
       [] { usd_XklijYabkl(kR, kX, kY, Ni, Nj, Na, 1.1, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, 1.1, true); }},
      {"rsd_XabklYabij mode -2 e=0", nan_tensor(kOooo), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabklYabij(kR, kX, kY, kNo, kNv, -2, 1.0, 0.0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabklYabij(R, X, Y, 1.0, 0.0, true); }},
      {"rsd_XabklYabij mode 1", make(1, kOooo), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabklYabij(kR, kX, kY, kNo, kNv, 1, -0.4, 0.5); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabklYabij(R, X, Y, -0.4, 0.5, false); }},
      {"usd_XabklYabij", make(1, kIjij), make(2, kAbij), make(3, kAbij),
       [] { usd_XabklYabij(kR, kX, kY, Ni, Nj, Na, 0.8, -1.5, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabklYabij(R, X, Y, 0.8, -1.5, false); }},
  };
  // The first pass runs with the full arena, so a later failure in a squeezed run points to the
  // batching and not to the formula.
  for (const Case& k : cases) check(k);
  // Without room to keep their slices the two read them once per result slice.
  constexpr int64_t S = int64_t{kNv} * kNv * kNo, SX = int64_t{kNo} * kNo * kNo;
  // The case list is gone through again and not merged with the loop above, so both kernels first
  // prove their formula with memory to spare.
  for (const Case& k : cases) {
    // The slot is one Y slice plus one X slice, 75 + 27 = 102 doubles, since this kernel sums over
    // the slice index of both operands.
    if (k.name == "rsd_XijklYabkl") check_squeezed(k, 2 * S + SX + kNo * kNo + 1, S + SX);
    // rfind with position 0 is a test for the beginning of the name, so the cases "mode -2 e=0"
    // and "mode 1" are both repeated, while the usd_ case is not. Here the slot is a single slice
    // of 75 doubles, and fixed is 27 + 150 + 9 + 1 = 187.
    if (k.name.rfind("rsd_XabklYabij", 0) == 0) check_squeezed(k, SX + 2 * S + kNo * kNo + 1, S);
  }
}

// With R, Y and X pair-symmetric the triangular ladder and the pair
// symmetrisation give R + the whole sum; a nearly full arena (one slice per
// batch) changes nothing.
TEST_F(Kernels, LadderWithPairSymmetrisationIsTheWholeSum) {
  // The symmetry T_abij = T_baji of the three tensors is a precondition of this test, not a
  // convenience. The kernel fills only the blocks i <= j, and the missing half can be recovered
  // from the exchanged pair only if start value and sum both have this symmetry.
  const Dense R0 = test::pair_symmetric(make(4, kVvoo)), X = test::pair_symmetric(make(5, kVvvv)),
              Y = test::pair_symmetric(make(6, kVvoo));
  Dense want = R0;
  // Here tri is false: the expected result is the plain sum over all blocks with weight one. For a
  // pair i < j the kernel gives R + 2 W at (a, b, i, j) and leaves R at (b, a, j, i); their mean
  // is R + W, which is this value.
  test::ref_XabcdYcdij(want, X, Y, 1.0, false);
  // Both rounds put the operands anew, since the ladder and the symmetrisation change kR in place
  // and the round ends by freeing the three records.
  for (bool squeeze : {false, true}) {
    SCOPED_TRACE(squeeze ? "one slice per batch" : "one batch");
    test::put(kX, X);
    test::put(kY, Y);
    test::put(kR, R0);
    // Stays null in the round without squeezing, which is how the release further down knows
    // whether there is a block to give back.
    void* hog = nullptr;
    if (squeeze) {
      uint64_t free_bytes = 0;
      // Read after the three puts, directly before the block is claimed, so that the space left is
      // computed from the state the kernel will meet.
      memm(&free_bytes, 0, 'm');
      // Room for the fixed part and one and a half slots of the batch.
      const uint64_t keep = 8 * (kNv * kNv * kNv + kNo * kNv + 3 * kNo * kNv * kNv) + 128;
      // The fixed part is 125 + 15 = 140 doubles, a slot is 2 * 3 * 25 = 150, so one and a half
      // slots are 225 and the kernel keeps 8 * 365 + 128 = 3048 bytes.
      hog = memm(nullptr, free_bytes - keep, 1);
      // Proves that the squeeze works: with 150 doubles a slice and 140 fixed, batch_slices must
      // answer one slice. Without this check a change of the kernel's memory need could turn the
      // round into a second run of the one-batch path.
      EXPECT_EQ(sd::batch_slices(2 * kNo * kNv * kNv, kNv * kNv * kNv + kNo * kNv, kNo), 1);
    } else {
      // With the arena open the answer must be all 3 slices of the result, so the two rounds take
      // different paths through the batching.
      EXPECT_EQ(sd::batch_slices(2 * kNo * kNv * kNv, kNv * kNv * kNv + kNo * kNv, kNo), kNo);
    }
    // Leaves the triangular form in kR: diagonal blocks complete, blocks i < j with twice the sum,
    // blocks i > j as they were. The record is not a usable result until the exchange below has
    // run.
    rsd_XabcdYcdij(kR, kX, kY, kNo, kNv);
    // Given back before the symmetrisation, so only the ladder is tested with little memory;
    // rsd_Xbaji runs with the full arena in both rounds.
    if (hog != nullptr) arena_free(hog);
    // Mode 0 takes the mean of each element and its exchanged partner. Off the diagonal this
    // spreads the doubled sum over both blocks; for i = j both partners already hold R + W and the
    // mean changes nothing.
    rsd_Xbaji(kR, kNo, kNv, 0);
    EXPECT_LT(test::relative_error(test::gather(kR, kNv, kNv, kNo, kNo), want), 1e-12);
    disk_free(kR);
    disk_free(kY);
    disk_free(kX);
  }
}

// Checks the exchange kernels, which rewrite a record in place and take no second operand. The
// extents must be equal within each pair, as in kVvoo, because element (a, b, i, j) trades places
// with (b, a, j, i).
TEST_F(Kernels, PairExchanges) {
  const Dense X = make(7, kVvoo);
  // The expected tensor is worked out when the table is built, from the X in memory, so it does
  // not depend on what an earlier row did to the record.
  struct Row {
    const char* name;
    std::function<void()> run;
    Dense want;
  };
  // The row that exchanges twice expects X itself, since swapping a pair two times restores it.
  // The last row is the antisymmetric form: for a = b its four terms cancel, X_aaij - X_aaij -
  // X_aaji + X_aaji = 0, so a start value surviving there would show.
  const Row rows[] = {
      {"rsd_Xbaji 0", [] { rsd_Xbaji(kX, kNo, kNv, 0); }, test::ref_Xbaji(X, 0, false)},
      {"rsd_Xbaji 1", [] { rsd_Xbaji(kX, kNo, kNv, 1); }, test::ref_Xbaji(X, 1, false)},
      {"rsd_Xbaji 1 twice", [] { rsd_Xbaji(kX, kNo, kNv, 1), rsd_Xbaji(kX, kNo, kNv, 1); }, X},
      {"usd_Xbaji", [] { usd_Xbaji(kX, kNo, kNv); }, test::ref_Xbaji(X, 0, true)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // X has to be written again for each row, because the kernel of the row before replaced the
    // record's contents.
    test::put(kX, X);
    row.run();
    // The bound is close to rounding, tighter than for the contractions, because an element comes
    // from at most four stored values and not from a long sum.
    EXPECT_LT(test::relative_error(test::gather(kX, kNv, kNv, kNo, kNo), row.want), 1e-15);
    disk_free(kX);
  }
}

// The ring and mixed-class members, with their switches.
TEST_F(Kernels, ParticleHoleMembersAreTheirFormulas) {
  using test::ref_apply;
  // Extents of the two summed indices in the unrestricted rings. Nk differs from both Ni and Nj,
  // so a kernel that takes the summation range from one of its outer occupied indices misses terms
  // or reads past them.
  constexpr int Nk = 4, Nc = 3;
  // Restricted adapted operands.
  auto xr = [](const Dense& X, int xmode, int64_t a, int64_t c, int64_t i, int64_t k) {
    // Only the codes -1 and 2 are special here; others, among them the 1 and the 3 used below,
    // read the block as it is stored. Code 2 gives 2 X_acik - X_caik, code -1 the exchanged block
    // alone.
    return xmode == -1  ? X.at(c, a, i, k)
           : xmode == 2 ? 2.0 * X.at(a, c, i, k) - X.at(c, a, i, k)
                        : X.at(a, c, i, k);
  };
  auto yr = [](const Dense& Y, int ymode, int64_t c, int64_t b, int64_t k, int64_t j) {
    // Codes 2 and -2 are the adapted block and the adapted block with its two virtual indices
    // exchanged; -1 is the exchanged block without adaptation. The remaining codes, such as 1, 0
    // and 5 below, fall through to the stored block.
    return ymode == 2    ? 2.0 * Y.at(c, b, k, j) - Y.at(b, c, k, j)
           : ymode == -2 ? 2.0 * Y.at(b, c, k, j) - Y.at(c, b, k, j)
           : ymode == -1 ? Y.at(b, c, k, j)
                         : Y.at(c, b, k, j);
  };
  std::vector<Case> cases;
  // One choice of switches, used for two kernels: as it stands for rsd_XacikYcbkj and in a reduced
  // form for rsd_XcakiYcbkj. rmode -1 puts the term on the element with a and b exchanged.
  struct Ring {
    int rmode, xmode, ymode;
    double c, e;
  };
  // Five selected combinations, not the full product of switches. The fourth has e = 0 and so
  // starts from NaN; the last uses the codes 3 and 5, which the references treat as the plain
  // blocks, together with a negative e that scales the old result.
  for (const Ring& g : {Ring{1, 1, 2, 2.0, 1.0}, Ring{1, -1, 1, -2.0, 1.0}, Ring{-1, -1, -1, -2.0, 1.0},
                        Ring{1, 2, -2, 0.7, 0.0}, Ring{-1, 3, 5, 1.1, -0.5}}) {
    // The ring is captured by value since the lambdas are stored in the list and run after this
    // loop is over; a reference to g would point to an object that no longer exists.
    cases.push_back({"rsd_XacikYcbkj " + std::to_string(g.rmode) + std::to_string(g.xmode) + std::to_string(g.ymode),
                     g.e == 0.0 ? nan_tensor(kVvoo) : make(1, kVvoo), make(2, kVvoo), make(3, kVvoo),
                     [g] { rsd_XacikYcbkj(kR, kX, kY, kNo, kNv, g.rmode, g.c, g.e, g.xmode, g.ymode); },
                     [g, xr, yr](Dense& R, const Dense& X, const Dense& Y) {
                       // ref_apply first scales the start tensor by e, then adds c times this sum.
                       // The inner lambda may hold references because it is used up before
                       // ref_apply returns.
                       ref_apply(R, g.e, g.c, g.rmode == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < kNo; ++k)
                           for (int64_t c = 0; c < kNv; ++c) s += xr(X, g.xmode, a, c, i, k) * yr(Y, g.ymode, c, b, k, j);
                         return s;
                       });
                     }});
    // This kernel is asked for fewer codes, so they are mapped first: X is either exchanged (-1)
    // or plain (1), and a Y code of -2 becomes 0, which yr reads as the plain block. The fourth
    // ring, (1, 2, -2), is thus run as (1, 1, 0).
    const int xm = g.xmode == -1 ? -1 : 1, ym = g.ymode == -2 ? 0 : g.ymode;
    // The start tensor is finite here even for the ring with e = 0. The reference then drops the
    // old values, so a kernel that still adds them gives a wrong number.
    cases.push_back({"rsd_XcakiYcbkj " + std::to_string(g.rmode) + std::to_string(xm) + std::to_string(ym),
                     make(1, kVvoo), make(2, kVvoo), make(3, kVvoo),
                     [g, xm, ym] { rsd_XcakiYcbkj(kR, kX, kY, kNo, kNv, g.rmode, g.c, g.e, xm, ym); },
                     [g, xm, ym, yr](Dense& R, const Dense& X, const Dense& Y) {
                       // The X block is stored with its occupied pair in the order (k, i), so the
                       // outer index i is the sliced one, whereas in the ring above the summed
                       // index k was.
                       ref_apply(R, g.e, g.c, g.rmode == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < kNo; ++k)
                           for (int64_t c = 0; c < kNv; ++c)
                             s += (xm == 1 ? X.at(c, a, k, i) : X.at(a, c, k, i)) * yr(Y, ym, c, b, k, j);
                         return s;
                       });
                     }});
  }
  // Mode 5 is none of the three forms in the reference: no term is added, the sum stays 0 and the
  // expected result is the start tensor times 1.5. It pins down that an unknown mode still scales.
  for (int mode : {1, -1, 2, 5})
    cases.push_back({"rsd_XacikYcbkj_H22 " + std::to_string(mode), make(1, kVvoo), make(2, kVvoo), make(3, kVvoo),
                     [mode] { rsd_XacikYcbkj_H22(kR, kX, kY, kNo, kNv, mode, 0.9, 1.5); },
                     [mode](Dense& R, const Dense& X, const Dense& Y) {
                       // The scaling 1.5 applies once to the start tensor, although modes 1 and 2
                       // are made of two ring terms.
                       ref_apply(R, 1.5, 0.9, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < kNo; ++k)
                           for (int64_t c = 0; c < kNv; ++c) {
                             // Two terms: the ring itself and the one where a and b have changed
                             // roles, X_bcik Y_ackj. The second cannot be had by transposing the
                             // first, since i and j stay where they are.
                             if (mode == 1) s += X.at(a, c, i, k) * Y.at(c, b, k, j) + X.at(b, c, i, k) * Y.at(a, c, k, j);
                             // The same pair of terms with the virtual indices of both X blocks
                             // exchanged. Passing X with its first two indices swapped to mode 1
                             // gives the same result, which is what the folding test further down
                             // relies on.
                             if (mode == -1) s += X.at(c, a, i, k) * Y.at(c, b, k, j) + X.at(c, b, i, k) * Y.at(a, c, k, j);
                             // The adapted Y goes with the plain X and the plain Y with the
                             // exchanged X, the latter with a minus sign.
                             if (mode == 2)
                               s += X.at(a, c, i, k) * (2.0 * Y.at(c, b, k, j) - Y.at(b, c, k, j)) -
                                    X.at(c, a, i, k) * Y.at(c, b, k, j);
                           }
                         return s;
                       });
                     }});
  // Unrestricted rings: a Na, b Nb, c Nc, i Ni, j Nj, k Nk; stored blocks by code.
  for (const auto& [mx, my, mr] : {std::tuple{1, 1, 1}, {-1, 1, -1}, {1, -1, 1}, {-1, -1, -1}}) {
    // A code of -1 means the block is stored with its two virtual indices the other way round; mx,
    // my and mr say so for X, Y and R. The four sets change storage and not the formula, which is
    // why the loops below are the same apart from the element access.
    const std::string tag = std::to_string(mx) + std::to_string(my) + std::to_string(mr);
    // With mr = -1 the result has the extents (5, 4, 3, 2) and not (4, 5, 3, 2). The shape must
    // follow the code, since put writes slices of the shape given here.
    const Shape sr = mr == 1 ? Shape{Na, Nb, Ni, Nj} : Shape{Nb, Na, Ni, Nj};
    auto rx = [mx](const Dense& X, int64_t a, int64_t c, int64_t i, int64_t k) {
      return mx == 1 ? X.at(a, c, i, k) : X.at(c, a, i, k);
    };
    // The summed index k is the sliced one in X but lies inside a slice in Y. The operands' shapes
    // are switched by the same codes as the element access in the reference, and must be changed
    // together with it.
    cases.push_back({"usd_XacikYcbkj " + tag, make(1, sr), make(2, mx == 1 ? Shape{Na, Nc, Ni, Nk} : Shape{Nc, Na, Ni, Nk}),
                     make(3, my == 1 ? Shape{Nc, Nb, Nk, Nj} : Shape{Nb, Nc, Nk, Nj}),
                     [=] { usd_XacikYcbkj(kR, kX, kY, Ni, Nj, Nk, 0.6, 1.0, Na, Nb, Nc, mx, my, mr); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       // The transposed flag makes ref_apply take its loop bounds from the stored
                       // shape with the first two extents exchanged, so a still runs over Na and b
                       // over Nb when the record is (Nb, Na, Ni, Nj).
                       ref_apply(R, 1.0, 0.6, mr == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < Nk; ++k)
                           for (int64_t c = 0; c < Nc; ++c)
                             s += rx(X, a, c, i, k) * (my == 1 ? Y.at(c, b, k, j) : Y.at(b, c, k, j));
                         return s;
                       });
                     }});
    // Starts from NaN with e = 0. For Y the code -1 stands for (b, c, j, k), the order of the
    // letters in the kernel's name, and 1 for (c, b, j, k), so the plain code is not the one the
    // name suggests.
    cases.push_back({"usd_XacikYbcjk " + tag, nan_tensor(sr),
                     make(2, mx == 1 ? Shape{Na, Nc, Ni, Nk} : Shape{Nc, Na, Ni, Nk}),
                     make(3, my == -1 ? Shape{Nb, Nc, Nj, Nk} : Shape{Nc, Nb, Nj, Nk}),
                     [=] { usd_XacikYbcjk(kR, kX, kY, Ni, Nj, Nk, -0.4, 0.0, Na, Nb, Nc, mx, my, mr); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       // Both X and Y have the summed k as their last, sliced index here, while
                       // the result is sliced over j; a result slice needs contributions from each
                       // of the 4 slices of Y.
                       ref_apply(R, 0.0, -0.4, mr == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < Nk; ++k)
                           for (int64_t c = 0; c < Nc; ++c)
                             s += rx(X, a, c, i, k) * (my == -1 ? Y.at(b, c, j, k) : Y.at(c, b, j, k));
                         return s;
                       });
                     }});
    // In this kernel the summed k lies inside the slices of both operands, X being sliced over i
    // and Y over j. The factor 0.5 for the old result and 1.2 for the sum have to match the
    // reference below.
    cases.push_back({"usd_XcakiYcbkj " + tag, make(1, sr), make(2, mx == 1 ? Shape{Nc, Na, Nk, Ni} : Shape{Na, Nc, Nk, Ni}),
                     make(3, my == 1 ? Shape{Nc, Nb, Nk, Nj} : Shape{Nb, Nc, Nk, Nj}),
                     [=] { usd_XcakiYcbkj(kR, kX, kY, Ni, Nj, Nk, 1.2, 0.5, Na, Nb, Nc, mx, my, mr); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, 0.5, 1.2, mr == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < Nk; ++k)
                           for (int64_t c = 0; c < Nc; ++c)
                             s += (mx == 1 ? X.at(c, a, k, i) : X.at(a, c, k, i)) *
                                  (my == 1 ? Y.at(c, b, k, j) : Y.at(b, c, k, j));
                         return s;
                       });
                     }});
  }
  // Exchange rings.
  for (const auto& [xm, ym, rm] : {std::tuple{1, 1, 1}, {-1, 1, 1}, {1, -1, -1}, {-1, -1, 1}}) {
    // The operands have one virtual and three occupied indices, (5, 3, 3, 3). The codes xm and ym
    // exchange the last two occupied indices, and so decide which of them is the sliced one.
    cases.push_back({"rsd_XalikYbkjl " + std::to_string(xm) + std::to_string(ym) + std::to_string(rm), make(1, kVvoo),
                     make(2, {kNv, kNo, kNo, kNo}), make(3, {kNv, kNo, kNo, kNo}),
                     [=] { rsd_XalikYbkjl(kR, kX, kY, kNo, kNv, xm, 0.8, ym, rm); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       // k and l cross over: l is the second index of X and the last of Y, k the
                       // last of X and the second of Y. With xm = -1 X is read as (a, l, k, i).
                       ref_apply(R, 1.0, 0.8, rm == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < kNo; ++k)
                           for (int64_t l = 0; l < kNo; ++l)
                             s += (xm == -1 ? X.at(a, l, k, i) : X.at(a, l, i, k)) *
                                  (ym == -1 ? Y.at(b, k, l, j) : Y.at(b, k, j, l));
                         return s;
                       });
                     }});
  }
  // X and Y belong to different outer spins, with (4, 4, 3, 4) and (5, 4, 2, 4) as extents; the
  // summed k and l both run over Nk = 4.
  cases.push_back({"usd_XalikYbkjl", make(1, kAbij), make(2, {Na, Nk, Ni, Nk}), make(3, {Nb, Nk, Nj, Nk}),
                   [] { usd_XalikYbkjl(kR, kX, kY, Ni, Nj, Nk, -0.7, Na, Nb); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, -0.7, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Nk; ++k)
                         for (int64_t l = 0; l < Nk; ++l) s += X.at(a, l, i, k) * Y.at(b, k, j, l);
                       return s;
                     });
                   }});
  // Here the summed indices have different extents: k runs over Nj = 2 and l over Ni = 3. They
  // appear in opposite order in the two operands, so swapping their ranges would run over the end
  // of a block.
  cases.push_back({"usd_XblkiYaklj", make(1, kAbij), make(2, {Nb, Ni, Nj, Ni}), make(3, {Na, Nj, Ni, Nj}),
                   [] { usd_XblkiYaklj(kR, kX, kY, Ni, Nj, Na, 0.3, Nb); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     // X is sliced over i and Y over j, the index of the result's slices, so X
                     // slices have to travel between processes while Y slices are at hand.
                     ref_apply(R, 1.0, 0.3, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Nj; ++k)
                         for (int64_t l = 0; l < Ni; ++l) s += X.at(b, l, k, i) * Y.at(a, k, l, j);
                       return s;
                     });
                   }});
  // The sum runs over c and k, where k is the sliced index of X and an inner index of Y. This case
  // is repeated in a squeezed arena below, selected by its exact name.
  cases.push_back({"rsd_XabckYckij", make(1, kVvoo), make(2, {kNv, kNv, kNv, kNo}), make(3, {kNv, kNo, kNo, kNo}),
                   [] { rsd_XabckYckij(kR, kX, kY, kNo, kNv, 1.4); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, 1.4, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < kNo; ++k)
                         for (int64_t c = 0; c < kNv; ++c) s += X.at(a, b, c, k) * Y.at(c, k, i, j);
                       return s;
                     });
                   }});
  constexpr int N4 = 4;
  // The first virtual extent is 3 and the second 4, so the kernel cannot use one for both. The
  // kernel receives Nc in the place of the first and N4 as the last argument.
  cases.push_back({"usd_XabckYckij", make(1, {Nc, N4, Ni, Nj}), make(2, {Nc, N4, Nc, Nj}), make(3, {Nc, Nj, Ni, Nj}),
                   [] { usd_XabckYckij(kR, kX, kY, Ni, Nj, Nc, -1.1, N4); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, -1.1, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Nj; ++k)
                         for (int64_t c = 0; c < Nc; ++c) s += X.at(a, b, c, k) * Y.at(c, k, i, j);
                       return s;
                     });
                   }});
  // X has the pair in the order (b, a) and Y carries j before i: Y is sliced over i, but the
  // result over j. Both operands therefore have to be read across the slice boundaries of the
  // result.
  cases.push_back({"usd_XbackYckji", make(1, kAbij), make(2, {Nb, Na, Nb, Ni}), make(3, {Nb, Ni, Nj, Ni}),
                   [] { usd_XbackYckji(kR, kX, kY, Ni, Nj, Na, 0.45, Nb); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, 0.45, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Ni; ++k)
                         for (int64_t c = 0; c < Nb; ++c) s += X.at(b, a, c, k) * Y.at(c, k, j, i);
                       return s;
                     });
                   }});
  for (const Case& k : cases) check(k);
  // The restricted rings hold their X slices in memory by batches.
  constexpr int64_t S = int64_t{kNv} * kNv * kNo;
  // The size of a slot is what the multiplication library reports for a left operand of 15 rows
  // and 5 columns, not a plain 75 doubles; the batches must be reckoned with the same figure the
  // kernel uses.
  const int64_t left = mulmm_left_doubles(kNv * kNo, kNv);
  for (const Case& k : cases) {
    // The blank at the end of the prefix matters: without it the H22 cases, whose names go on with
    // an underscore, would match too and be squeezed to the wrong size. The fixed part is 4 * 75 +
    // 25 + 1 = 326 doubles.
    if (k.name.rfind("rsd_XacikYcbkj ", 0) == 0) check_squeezed(k, 4 * S + kNv * kNv + 1, left);
    // Mode 2 gets a slot of twice the size, in line with its formula, which needs X both plain and
    // exchanged with different Y factors. The fixed part is 5 * 75 + 2 * 25 + 1 = 426 doubles for
    // the four modes.
    if (k.name.rfind("rsd_XacikYcbkj_H22", 0) == 0)
      check_squeezed(k, 5 * S + 2 * kNv * kNv + 1, k.name == "rsd_XacikYcbkj_H22 2" ? 2 * left : left);
    // XabckYckij by batches of result slices, one a batch.
    if (k.name == "rsd_XabckYckij")
      check_squeezed(k, int64_t{kNv} * kNv * kNv + 1, 2 * (S + int64_t{kNv} * kNo * kNo + kNv * kNo) / 3);
  }
}

// The closed-shell residuals fold their linear rings into the quadratic ones
// on the same amplitudes: 2 K S(T) + 2 Q1 S(T) as one ring of K + Q1, and
// -2 H22(-1) of J + 2 H22(1) of Q2 as one H22(1) of Q2 - J~ (J~_acik =
// J_caik, the exchanged pair blocks). Both routes on small random blocks.
TEST_F(Kernels, FoldedRingsAreTheSeparateOnes) {
  namespace r = sd_rec;
  // Named variables because rsd_add_vvoo takes the address of its factor, and a literal has none.
  const double one = 1.0, minus_one = -1.0;
  const Dense R0 = make(1, kVvoo), K = make(2, kVvoo), J = make(3, kVvoo), T = make(4, kVvoo);
  const Dense Q1 = make(5, kVvoo), Q2 = make(6, kVvoo);
  // K, J and T are written once, since both routes only read them. The records that a route
  // changes are written anew inside it.
  test::put(r::kRvvoo, K);
  test::put(r::kRvovo, J);
  test::put(r::kTvvoo, T);
  // Computes the same residual along either route from the same start. The folded route alters the
  // records of Q1 and Q2, so they are put back at the beginning of each call along with R0;
  // otherwise a second call would start from the sums.
  auto route = [&](bool folded) {
    test::put(r::kGvvoo, R0);
    test::put(r::kQvvoo, Q1);
    test::put(r::kAvvoo, Q2);
    if (folded) {
      // Turns the Q1 record into Q1 + K. The ring is linear in X, so one ring on the sum replaces
      // the two separate ones with the same factor 2.
      rsd_add_vvoo(r::kQvvoo, r::kRvvoo, &one, 0, 0, 1, 1.0, kNo, kNv, 0);
      rsd_XacikYcbkj(r::kGvvoo, r::kQvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0, 1, 2);
      // The last argument -1 adds the block with its first two indices exchanged, here with factor
      // -1, giving Q2_abij - J_baij. This matches the H22 mode -1, which reads X with its virtual
      // indices swapped.
      rsd_add_vvoo(r::kAvvoo, r::kRvovo, &minus_one, 0, 0, 1, 1.0, kNo, kNv, -1);
      rsd_XacikYcbkj_H22(r::kGvvoo, r::kAvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0);
    } else {
      // The separate route keeps the old result in each of the four calls by e = 1; a zero in one
      // of them would drop the terms before it.
      rsd_XacikYcbkj(r::kGvvoo, r::kRvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0, 1, 2);
      rsd_XacikYcbkj_H22(r::kGvvoo, r::kRvovo, r::kTvvoo, kNo, kNv, -1, -2.0, 1.0);
      rsd_XacikYcbkj(r::kGvvoo, r::kQvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0, 1, 2);
      rsd_XacikYcbkj_H22(r::kGvvoo, r::kAvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0);
    }
    return test::gather(r::kGvvoo, kNv, kNv, kNo, kNo);
  };
  // The order counts: the folded route runs last and leaves the folded operand in the kAvvoo
  // record, which is read back next. With the two calls swapped that record would hold the
  // unchanged Q2 and the comparison below would fail.
  const Dense plain = route(false), folded = route(true);
  // The exchanged copy itself, element by element.
  const Dense Q2J = test::gather(r::kAvvoo, kNv, kNv, kNo, kNo);
  // Builds Q2_abij - J_baij by hand. The index written out for J is that of element (b, a, i, j),
  // first index fastest, the layout also used by Dense::at.
  Dense want = Q2;
  for (int64_t a = 0; a < kNv; ++a)
    for (int64_t b = 0; b < kNv; ++b)
      for (int64_t i = 0; i < kNo; ++i)
        for (int64_t j = 0; j < kNo; ++j) want.at(a, b, i, j) -= J.v[b + kNv * (a + kNv * (i + kNo * j))];
  // One addition per element, so the bound can be close to rounding; a transposition error would
  // be seen here directly and not only through the rings.
  EXPECT_LT(test::relative_error(Q2J, want), 1e-15);
  // The rings move the result far beyond the tolerance.
  EXPECT_LT(test::relative_error(folded, plain), 1e-13);
  // Guards against an empty success: if the rings did nothing both routes would return R0 and
  // agree. The result has to differ from the start by more than one percent of its largest
  // element.
  EXPECT_GT(test::relative_error(plain, R0), 1e-2);
  for (const char* x : {r::kAvvoo, r::kQvvoo, r::kGvvoo, r::kTvvoo, r::kRvovo, r::kRvvoo}) disk_free(x);
}

// The ring on an outer product of singles against the full ring on the
// tensor D_cbkj = Y_ck Z_bj stored as a doubles record (the route it
// replaces), every switch, over a start R and with e = 0 over NaN.
TEST_F(Kernels, RingOnSinglesProductIsTheRingOnItsTensor) {
  namespace r = sd_rec;
  // Two different tags for Y and Z, so the outer product is not symmetric and a kernel that
  // exchanges the two factors is found out. The matrices are held as tensors with two extents of
  // 1.
  const Dense X = make(2, kVvoo), Y = make(7, {kNv, kNo, 1, 1}), Z = make(8, {kNv, kNo, 1, 1});
  // Only the shape is taken from make; the loops fill in each element as Y(a, i) * Z(b, j), so the
  // first factor carries the indices of the first pair.
  Dense D = make(0, kVvoo);
  for (int64_t a = 0; a < kNv; ++a)
    for (int64_t b = 0; b < kNv; ++b)
      for (int64_t i = 0; i < kNo; ++i)
        for (int64_t j = 0; j < kNo; ++j) D.at(a, b, i, j) = Y.v[a + kNv * i] * Z.v[b + kNv * j];
  test::put(r::kQvvoo, X);
  test::put(r::kAvvoo, D);
  // Two-index operands are whole records: the allocation is called by each process, the data
  // written by the master alone.
  rsd_alloc(r::kTvo, kNv, kNo, 0, 0, 1);
  rsd_alloc(r::kZvo, kNv, kNo, 0, 0, 1);
  if (master) {
    disk_write(r::kTvo, 0, Y.v.data(), 8 * kNv * kNo);
    disk_write(r::kZvo, 0, Z.v.data(), 8 * kNv * kNo);
  }
  // The four loops make 2 * 3 * 4 * 2 = 48 combinations, each run along both routes.
  for (int rmode : {1, -1})
    for (int xmode : {1, -1, 2})
      for (int ymode : {1, 2, -2, -1})
        for (double e : {1.0, 0.0}) {
          SCOPED_TRACE(std::to_string(rmode) + " " + std::to_string(xmode) + " " + std::to_string(ymode) + " " +
                       std::to_string(e));
          // The start is built once per combination and written before each route, since the first
          // route overwrites the record the second one starts from.
          const Dense R0 = e == 0.0 ? nan_tensor(kVvoo) : make(1, kVvoo);
          test::put(r::kGvvoo, R0);
          rsd_XacikYcbkj(r::kGvvoo, r::kQvvoo, r::kAvvoo, kNo, kNv, rmode, -0.8, e, xmode, ymode);
          const Dense full = test::gather(r::kGvvoo, kNv, kNv, kNo, kNo);
          test::put(r::kGvvoo, R0);
          // Has the same switches, factor and e as the call above; the record of the tensor D is
          // replaced by its two factors, kTvo for the pair with c and k and kZvo for the pair with
          // b and j.
          rsd_XacikYckZbj(r::kGvvoo, r::kQvvoo, r::kTvo, r::kZvo, kNo, kNv, rmode, -0.8, e, xmode, ymode);
          const Dense got = test::gather(r::kGvvoo, kNv, kNv, kNo, kNo);
          EXPECT_LT(test::relative_error(got, full), 1e-14);
          // For e = 0 the start is all NaN, so relative_error would return NaN and the comparison
          // would fail for a correct result; the check that something has changed makes sense only
          // for the finite start.
          if (e != 0.0) {
            EXPECT_GT(test::relative_error(full, R0), 1e-2);
          }
        }
  // The two H22 forms as the rings they hold: mode 1 (x 1, y 1) + (x 1, y -1)
  // into R_ba, mode 2 (x 1, y 2) - (x -1, y 1).
  for (int mode : {1, 2}) {
    // The H22 forms are put together from two rings each, called one after the other on the same
    // result record.
    SCOPED_TRACE("H22 " + std::to_string(mode));
    const Dense R0 = make(1, kVvoo);
    test::put(r::kGvvoo, R0);
    rsd_XacikYcbkj_H22(r::kGvvoo, r::kQvvoo, r::kAvvoo, kNo, kNv, mode, 0.9, 1.5);
    const Dense full = test::gather(r::kGvvoo, kNv, kNv, kNo, kNo);
    test::put(r::kGvvoo, R0);
    // Carries the scaling 1.5 of the old result. The second ring must use e = 1.0, or the start
    // values would be scaled twice, by 2.25, and the first ring's term once more.
    rsd_XacikYckZbj(r::kGvvoo, r::kQvvoo, r::kTvo, r::kZvo, kNo, kNv, 1, 0.9, 1.5, 1, mode == 1 ? 1 : 2);
    // The element exchange of rmode -1 and the exchanged Y of ymode -1 together give X_bcik Y_ackj
    // on (a, b, i, j): the ring yields X_acik Y_bckj and stores it at (b, a, i, j), which is that
    // term after renaming a and b.
    if (mode == 1) rsd_XacikYckZbj(r::kGvvoo, r::kQvvoo, r::kTvo, r::kZvo, kNo, kNv, -1, 0.9, 1.0, 1, -1);
    // The minus sign of the second term sits in the factor -0.9; rmode stays 1 since both terms of
    // mode 2 land on (a, b).
    if (mode == 2) rsd_XacikYckZbj(r::kGvvoo, r::kQvvoo, r::kTvo, r::kZvo, kNo, kNv, 1, -0.9, 1.0, -1, 1);
    const Dense got = test::gather(r::kGvvoo, kNv, kNv, kNo, kNo);
    EXPECT_LT(test::relative_error(got, full), 1e-14);
    EXPECT_GT(test::relative_error(full, R0), 1e-2);
  }
  for (const char* x : {r::kGvvoo, r::kZvo, r::kTvo, r::kAvvoo, r::kQvvoo}) disk_free(x);
}

// The CCSD residuals run their rings on A = T2 - 2/3 T1 T1 as rings on T2
// that share the product of other rings on T2, plus the rings on the T1 T1
// part through rsd_XacikYckZbj. The residual: 2 X1 S(A) - 2 H22(1)(X2, A) +
// 2 X4 S(T2) + 2 H22(1)(X6, T2) as 2 (X1 + X4) S(T2) + 2 H22(1)(X6 - X2, T2) +
// the parts on D; the multipliers: H22(2)(Z, A) and the ring (-1, -1) of Z
// and A as twice those of Z and T2 at half weight + the parts on D. Both
// routes on random blocks.
TEST_F(Kernels, RingsOnSinglesDressedDoublesShareTheRingsOnT2) {
  namespace r = sd_rec;
  // Factors passed by address to rsd_add_vvoo; two serves the multipliers' part, where a product
  // of half weight is doubled.
  const double one = 1.0, minus_one = -1.0, two = 2.0;
  const Dense R0 = make(1, kVvoo), T = make(4, kVvoo), X1 = make(5, kVvoo), X2 = make(6, kVvoo);
  const Dense X4 = make(9, kVvoo), X6 = make(10, kVvoo), t1 = make(7, {kNv, kNo, 1, 1});
  // The singles are a whole record written by the master; each ring on the T1 T1 part reads the
  // same record for both of its factors.
  rsd_alloc(r::kTvo, kNv, kNo, 0, 0, 1);
  if (master) disk_write(r::kTvo, 0, t1.v.data(), 8 * kNv * kNo);
  test::put(r::kTvvoo, T);
  // The record starts as a copy of T and becomes A with the next call.
  test::put(r::kAvvoo, T);
  // Mode 1 of the outer product is symmetrised, x_ai y_bj + y_ai x_bj. With the same record as
  // both factors it gives 2 t_ai t_bj, so the factor -1/3 adds -2/3 t_ai t_bj; the final 1.0 keeps
  // the T already stored.
  rsd_XaiYbj(r::kAvvoo, r::kTvo, r::kTvo, kNo, kNv, 1, -1.0 / 3.0, 1.0);
  test::put(r::kRvvoo, X1);
  test::put(r::kRvovo, X2);
  // Both routes start from fresh copies of R0, X4 and X6, because the folded one adds X1 to the
  // record of X4 and subtracts X2 from that of X6. X1, X2, T and A are read only and stay in
  // place.
  auto residual = [&](bool folded) {
    test::put(r::kGvvoo, R0);
    test::put(r::kQvvoo, X4);
    test::put(r::kBvvoo, X6);
    if (folded) {
      // The factor comes from 2 * (-2/3) = -4/3: the ring has weight 2 and the singles product
      // enters A with -2/3. The Y code 2 provides the adapted form S.
      rsd_XacikYckZbj(r::kGvvoo, r::kRvvoo, r::kTvo, r::kTvo, kNo, kNv, 1, -4.0 / 3.0, 1.0, 1, 2);
      // This and the next call are the two terms of H22 mode 1 on the singles product. Their
      // factor is -2 * (-2/3) = +4/3, and e = 1 in both keeps what the first ring added.
      rsd_XacikYckZbj(r::kGvvoo, r::kRvovo, r::kTvo, r::kTvo, kNo, kNv, 1, 4.0 / 3.0, 1.0, 1, 1);
      rsd_XacikYckZbj(r::kGvvoo, r::kRvovo, r::kTvo, r::kTvo, kNo, kNv, -1, 4.0 / 3.0, 1.0, 1, -1);
      // Must come after the rings on the singles product and before the ring on T2 only as far as
      // X4 is concerned: from here on the kQvvoo record holds X1 + X4, which the next ring uses in
      // one product.
      rsd_add_vvoo(r::kQvvoo, r::kRvvoo, &one, 0, 0, 1, 1.0, kNo, kNv, 0);
      rsd_XacikYcbkj(r::kGvvoo, r::kQvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0, 1, 2);
      // The last argument is 0, so X2 is subtracted without exchanging its virtual indices; both
      // H22 terms are of mode 1 here, unlike in the test before, where one was of mode -1.
      rsd_add_vvoo(r::kBvvoo, r::kRvovo, &minus_one, 0, 0, 1, 1.0, kNo, kNv, 0);
      rsd_XacikYcbkj_H22(r::kGvvoo, r::kBvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0);
    } else {
      // The plain route builds the residual from A and T2 in four separate rings and serves as the
      // expected value.
      rsd_XacikYcbkj(r::kGvvoo, r::kRvvoo, r::kAvvoo, kNo, kNv, 1, 2.0, 1.0, 1, 2);
      rsd_XacikYcbkj_H22(r::kGvvoo, r::kRvovo, r::kAvvoo, kNo, kNv, 1, -2.0, 1.0);
      rsd_XacikYcbkj(r::kGvvoo, r::kQvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0, 1, 2);
      rsd_XacikYcbkj_H22(r::kGvvoo, r::kBvvoo, r::kTvvoo, kNo, kNv, 1, 2.0, 1.0);
    }
    return test::gather(r::kGvvoo, kNv, kNv, kNo, kNo);
  };
  const Dense plain = residual(false), folded = residual(true);
  // The bound is wider than for a single ring, since the two routes add the same terms in a
  // different order and with different intermediate sums.
  EXPECT_LT(test::relative_error(folded, plain), 1e-13);
  EXPECT_GT(test::relative_error(plain, R0), 1e-2);
  // The multipliers' two rings of Z (here X1) and A.
  for (int kind : {2, -1}) {
    // kind names the ring under test: 2 is the H22 form of mode 2, -1 the simple ring with both
    // operands exchanged.
    SCOPED_TRACE(kind);
    test::put(r::kGvvoo, R0);
    // Computes the expected value directly on A. With e = 0 the R0 just written must have no
    // influence on it.
    if (kind == 2) rsd_XacikYcbkj_H22(r::kGvvoo, r::kRvvoo, r::kAvvoo, kNo, kNv, 2, 1.0, 0.0);
    if (kind == -1) rsd_XacikYcbkj(r::kGvvoo, r::kRvvoo, r::kAvvoo, kNo, kNv, 1, 1.0, 0.0, -1, -1);
    const Dense want = test::gather(r::kGvvoo, kNv, kNv, kNo, kNo);
    // The ring on T2 goes to the kQvvoo record at half weight. That record is left over from the
    // residual part; e = 0 makes its old contents irrelevant, so it need not be cleared.
    if (kind == 2) rsd_XacikYcbkj_H22(r::kQvvoo, r::kRvvoo, r::kTvvoo, kNo, kNv, 2, 0.5, 0.0);
    if (kind == -1) rsd_XacikYcbkj(r::kQvvoo, r::kRvvoo, r::kTvvoo, kNo, kNv, 1, 0.5, 0.0, -1, -1);
    test::put(r::kGvvoo, R0);
    // Takes twice the half-weight product, 2 * 0.5 = 1, and the 0.0 drops the R0 written one line
    // earlier. The rings that follow then add with e = 1.
    rsd_add_vvoo(r::kGvvoo, r::kQvvoo, &two, 0, 0, 1, 0.0, kNo, kNv, 0);
    if (kind == 2) {
      // Mode 2 holds the ring (1, 2) minus the ring (-1, 1), so the weight -2/3 of the singles
      // product enters here with its sign and in the next call with the opposite one.
      rsd_XacikYckZbj(r::kGvvoo, r::kRvvoo, r::kTvo, r::kTvo, kNo, kNv, 1, -2.0 / 3.0, 1.0, 1, 2);
      rsd_XacikYckZbj(r::kGvvoo, r::kRvvoo, r::kTvo, r::kTvo, kNo, kNv, 1, 2.0 / 3.0, 1.0, -1, 1);
    } else {
      // The simple ring needs one call, with the exchanged codes -1 and -1 carried over from the
      // ring it stands for.
      rsd_XacikYckZbj(r::kGvvoo, r::kRvvoo, r::kTvo, r::kTvo, kNo, kNv, 1, -2.0 / 3.0, 1.0, -1, -1);
    }
    EXPECT_LT(test::relative_error(test::gather(r::kGvvoo, kNv, kNv, kNo, kNo), want), 1e-13);
    // The start tensor serves a second purpose here: a want that equals R0 would mean that the
    // ring had written nothing.
    EXPECT_GT(test::relative_error(want, R0), 1e-2);
  }
  for (const char* x : {r::kBvvoo, r::kQvvoo, r::kGvvoo, r::kRvovo, r::kRvvoo, r::kAvvoo, r::kTvvoo, r::kTvo})
    disk_free(x);
}

// A whole record on the master from a dense matrix, and back on every process.
void put_whole(const char* name, const std::vector<double>& v, int rows, int cols) {
  // Called by each process, though only the master goes on to write. The vector must hold rows *
  // cols values with the row index fastest; an empty one leaves the record allocated but
  // unwritten.
  rsd_alloc(name, rows, cols, 0, 0, 1);
  if (master && !v.empty()) disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
}
// The master reads, then the values are broadcast, so the assertions run on the same numbers in
// each process. It must therefore be called by the whole group, not inside a branch for the
// master.
std::vector<double> get_whole(const char* name, int64_t count) {
  std::vector<double> v(count);
  if (master && count > 0) disk_read(name, 0, v.data(), 8 * count);
  mpi_message(v.data(), count, kMsgDouble, 0, 'b');
  return v;
}
// The largest absolute difference, without the scaling that relative_error applies. The second
// vector must be at least as long as the first, since only the first gives the loop its length.
double worst_gap(const std::vector<double>& a, const std::vector<double>& b) {
  double w = 0.0;
  for (size_t x = 0; x < a.size(); ++x) {
    const double d = std::abs(a[x] - b[x]);
    // Needed because std::max(w, d) returns w when d is NaN: without this exit a NaN in the result
    // would be passed over and the gap would look small.
    if (std::isnan(d)) return d;
    w = std::max(w, d);
  }
  return w;
}

// Like Case, but with one sliced operand and a two-index result on the master. want gives the
// complete new element for (row, col), with the scaled old value included where the kernel keeps
// it.
struct TraceCase {
  std::string name;
  Dense X;
  int rows, cols;
  bool garbage;  // the old R is NaN (the kernel must not read it)
  std::function<void()> run;
  std::function<double(const Dense&, const std::vector<double>&, int64_t, int64_t)> want;  // (X, old R, row, col)
};

TEST_F(Kernels, PartialTracesAndDiagonals) {
  // The traced index of the unrestricted cases runs over Nj = 2 while the kept one runs over Ni =
  // 3, so tracing the wrong pair gives another number of terms.
  constexpr int Nl = Nj;
  const char* kQ = sdk::kFvo;  // any whole record
  // The flag after the extents must agree with e in the run lambda: usd_Xilkl with e = 0.0 starts
  // from NaN, usd_Xajij with 0.5 and usd_Xlilk with 2.0 start from finite values that appear in
  // the expected result.
  std::vector<TraceCase> cases = {
      {"rsd_Xajij", make(2, {kNv, kNo, kNo, kNo}), kNv, kNo, true, [=] { rsd_Xajij(kX, kQ, kNo, kNv); },
       [](const Dense& X, const std::vector<double>&, int64_t a, int64_t i) {
         double s = 0.0;
         for (int64_t j = 0; j < kNo; ++j) s += 2.0 * X.at(a, j, i, j) - X.at(a, j, j, i);
         return s;
       }},
      {"usd_Xajij", make(2, {Na, Nj, Ni, Nj}), Na, Ni, false, [=] { usd_Xajij(kX, kQ, Ni, Nj, Na, 0.7, 0.5); },
       [](const Dense& X, const std::vector<double>& R, int64_t a, int64_t i) {
         double s = 0.0;
         for (int64_t j = 0; j < Nj; ++j) s += X.at(a, j, i, j);
         return 0.5 * R[a + Na * i] + 0.7 * s;
       }},
      {"usd_Xilkl", make(2, {Ni, Nl, Ni, Nl}), Ni, Ni, true, [=] { usd_Xilkl(kX, kQ, Ni, Nl, -1.2, 0.0); },
       [](const Dense& X, const std::vector<double>&, int64_t i, int64_t k) {
         double s = 0.0;
         for (int64_t l = 0; l < Nl; ++l) s += X.at(i, l, k, l);
         return -1.2 * s;
       }},
      {"usd_Xlilk", make(2, {Nl, Ni, Nl, Ni}), Ni, Ni, false, [=] { usd_Xlilk(kX, kQ, Nl, Ni, 0.9, 2.0); },
       [](const Dense& X, const std::vector<double>& R, int64_t i, int64_t k) {
         double s = 0.0;
         for (int64_t l = 0; l < Nl; ++l) s += X.at(l, i, l, k);
         return 2.0 * R[i + Ni * k] + 0.9 * s;
       }},
  };
  // Mode -1 has a different effect in each of the three kernels: it moves the trace of rsd_Xilkl
  // to the first pair position, and transposes the result of rsd_Xaibi and rsd_Xaiaj.
  for (int mode : {1, -1}) {
    cases.push_back({"rsd_Xilkl " + std::to_string(mode), make(2, kOooo), kNo, kNo, true,
                     [=] { rsd_Xilkl(kX, kQ, kNo, mode); },
                     [mode](const Dense& X, const std::vector<double>&, int64_t i, int64_t k) {
                       // Both modes are adapted sums, twice the direct trace minus the one with
                       // the last two indices exchanged; what differs is whether l stands first or
                       // second in the pairs.
                       double s = 0.0;
                       for (int64_t l = 0; l < kNo; ++l)
                         s += mode == -1 ? 2.0 * X.at(l, i, l, k) - X.at(l, i, k, l)
                                         : 2.0 * X.at(i, l, k, l) - X.at(i, l, l, k);
                       return s;
                     }});
    cases.push_back({"rsd_Xaibi " + std::to_string(mode), make(2, kVvoo), kNv, kNv, false,
                     [=] { rsd_Xaibi(kX, kQ, kNo, kNv, mode, 0.6, -0.5); },
                     [mode](const Dense& X, const std::vector<double>& R, int64_t a, int64_t b) {
                       // Here both occupied indices are equal, i and i, so only the diagonal
                       // blocks of a slice contribute: from the slice i the block with third index
                       // i.
                       double s = 0.0;
                       for (int64_t i = 0; i < kNo; ++i) s += mode == -1 ? X.at(b, a, i, i) : X.at(a, b, i, i);
                       return -0.5 * R[a + kNv * b] + 0.6 * s;
                     }});
    cases.push_back({"rsd_Xaiaj " + std::to_string(mode), make(2, kVvoo), kNo, kNo, true,
                     [=] { rsd_Xaiaj(kX, kQ, kNo, kNv, mode, 1.3, 0.0); },
                     [mode](const Dense& X, const std::vector<double>&, int64_t i, int64_t j) {
                       // Sums over equal virtual indices; the mode decides whether row i belongs
                       // to the third or to the fourth index of X. The last index is the sliced
                       // one, so the mode also changes which process holds a column of the result.
                       double s = 0.0;
                       for (int64_t a = 0; a < kNv; ++a) s += mode == -1 ? X.at(a, a, j, i) : X.at(a, a, i, j);
                       return 1.3 * s;
                     }});
  }
  // No sum at all: the element (a, i) of the result is the single value X_aaii.
  cases.push_back({"rsd_Xaiai", make(2, kVvoo), kNv, kNo, true, [=] { rsd_Xaiai(kX, kQ, kNo, kNv); },
                   [](const Dense& X, const std::vector<double>&, int64_t a, int64_t i) { return X.at(a, a, i, i); }});
  for (const TraceCase& k : cases) {
    SCOPED_TRACE(k.name);
    const int64_t n = int64_t{k.rows} * k.cols;
    // Finite start values follow a cosine, so they differ from element to element and a scaling
    // applied to the wrong element is noticed; cases flagged as garbage start from NaN.
    std::vector<double> R0(n);
    for (int64_t x = 0; x < n; ++x)
      R0[x] = k.garbage ? std::numeric_limits<double>::quiet_NaN() : 0.3 * std::cos(1.1 * x + 0.2);
    test::put(kX, k.X);
    put_whole(kQ, R0, k.rows, k.cols);
    // Whatever the kernel prints on the master during run is captured and thrown away, and nothing
    // here checks it. Start and end of the capture must stay under the same condition.
    if (master) testing::internal::CaptureStdout();
    k.run();
    if (master) testing::internal::GetCapturedStdout();
    const std::vector<double> got = get_whole(kQ, n);
    // The expected matrix is filled element by element from the old values R0 in memory, not from
    // the record, which by now holds the new result.
    std::vector<double> want(n);
    for (int64_t c = 0; c < k.cols; ++c)
      for (int64_t p = 0; p < k.rows; ++p) want[p + k.rows * c] = k.want(k.X, R0, p, c);
    // An absolute bound, which is enough because the operands are of order one and the traces have
    // few terms.
    EXPECT_LT(worst_gap(got, want), 1e-13);
    disk_free(kQ);
    disk_free(kX);
  }
}

TEST_F(Kernels, SmallMasterRecords) {
  const int n = 4;
  std::vector<double> A(n * n);
  for (int x = 0; x < n * n; ++x) A[x] = std::sin(0.8 * x + 0.1);
  put_whole(sdk::kFoo, A, n, n);
  // The start value -1.0 must not survive: a kernel that adds to t or sets it on the master only
  // gives a wrong number on some process.
  double t = -1.0;
  rsd_Xii(sdk::kFoo, &t, n);
  // In a matrix of 4 rows stored with the first index fastest the diagonal lies 5 apart, at 0, 5,
  // 10 and 15.
  EXPECT_NEAR(t, A[0] + A[5] + A[10] + A[15], 1e-15);
  // Replaces the record by its symmetric part in place, so the trace had to be taken either before
  // or after with the same value; the matrix A in memory keeps the old elements for the
  // comparison.
  rsd_Xji(sdk::kFoo, n);
  const auto S = get_whole(sdk::kFoo, n * n);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) EXPECT_NEAR(S[p + n * q], 0.5 * (A[p + n * q] + A[q + n * p]), 1e-15);
  disk_free(sdk::kFoo);
  // acomp: NaN before every number, the numbers decreasing.
  std::vector<double> v = {0.5, std::nan(""), -2.0, 3.0, std::nan(""), 0.5, -0.1};
  // qsort needs an ordering that stays consistent for NaN as well; the plain < is false in both
  // directions and would make NaN equal to each number.
  std::qsort(v.data(), v.size(), sizeof(double), acomp);
  EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]));
  // The two NaN values are cut off before comparing, since NaN is not equal to itself and the
  // vectors would differ even when sorted correctly.
  const std::vector<double> rest(v.begin() + 2, v.end());
  // Exact equality is right here: sorting moves values and does no arithmetic. The number 0.5
  // appears twice, so equal elements must both survive.
  EXPECT_EQ(rest, (std::vector<double>{3.0, 0.5, 0.5, -0.1, -2.0}));
}

// Orbital and pair domains of E_ai = X_ai^2 / (ev_a - eo_i) for thresholds
// below, between and above the estimates; ev_a = eo_i keeps a.
TEST_F(Kernels, OrbitalAndPairDomains) {
  // The last virtual energy, -0.5, lies below eo_2 = -0.3 and equals eo_1, so the estimates
  // include a negative one and one with a zero denominator besides the ordinary positive ones.
  std::vector<double> X(kNv * kNo), eo = {-1.0, -0.5, -0.3}, ev = {0.1, 0.2, 0.4, 0.9, -0.5};
  for (int x = 0; x < kNv * kNo; ++x) X[x] = 0.2 * std::sin(1.3 * x + 0.4) + 0.25;
  // Index 4 + 5 * 1 = 9 is the element (4, 1). A zero there makes the estimate 0 / 0, a NaN, and
  // not an infinity.
  X[4 + kNv * 1] = 0.0;  // ev_4 = eo_1: 0 / 0 is kept
  // The pair (4, 2) has the denominator -0.5 - (-0.3) = -0.2 and an estimate of about -0.20: kept
  // for the threshold -1, dropped for 0.02.
  auto E = [&](int a, int i) { return X[a + kNv * i] * X[a + kNv * i] / (ev[a] - eo[i]); };
  const auto Kvo = ci_name("Kvo"), Kvoo = ci_name("Kvoo");
  // The lowest threshold keeps everything, the middle one selects, and the highest drops all but
  // the NaN; the first and last have fixed answers that are checked in addition to the recomputed
  // ones.
  for (double threshold : {-1.0, 0.02, 1e9}) {
    SCOPED_TRACE(threshold);
    put_whole(sdk::kFvo, X, kNv, kNo);
    put_whole(sdk::kEo, eo, 1, kNo);
    put_whole(sdk::kEv, ev, 1, kNv);
    // Integers of 4 bytes: one count for each i, then a row of kNv entries for each i. That makes
    // 3 + 15 = 18 entries or 72 bytes.
    disk_alloc(Kvo, 4 * (kNo + kNo * kNv));
    // The same layout for pairs: 9 counts and 9 rows of 5 entries, 54 integers or 216 bytes.
    disk_alloc(Kvoo, 4 * (kNo * kNo + kNo * kNo * kNv));
    // Unlike in the trace test the captured text is used: the two headings are looked for below.
    if (master) testing::internal::CaptureStdout();
    rsd_Kvo(sdk::kFvo, sdk::kEo, sdk::kEv, Kvo, kNo, kNv, threshold);
    // Takes the orbital lists that rsd_Kvo has just written, so the two calls cannot change
    // places.
    rsd_Kvoo(Kvoo, Kvo, kNo, kNv);
    // Reading the lists and comparing them is left to the master, where the output was captured as
    // well. The processes meet again at the frees.
    if (master) {
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_NE(out.find("Evo:\n"), std::string::npos);
      EXPECT_NE(out.find("Kvoo:\n"), std::string::npos);
      std::vector<int32_t> k(kNo + kNo * kNv), p(kNo * kNo + kNo * kNo * kNv);
      disk_read(Kvo, 0, k.data(), 4 * static_cast<int64_t>(k.size()));
      disk_read(Kvoo, 0, p.data(), 4 * static_cast<int64_t>(p.size()));
      std::vector<std::vector<int>> sel(kNo);
      for (int i = 0; i < kNo; ++i) {
        // The condition is written as a negated comparison on purpose: for a NaN estimate
        // threshold > E is false and the orbital is kept, whereas threshold <= E would drop it.
        for (int a = 0; a < kNv; ++a)
          if (!(threshold > E(a, i))) sel[i].push_back(a);
        // An ASSERT, because the lines that follow use the count as an index; with a wrong count
        // they would compare entries of the next row.
        ASSERT_EQ(k[i], static_cast<int>(sel[i].size()));
        // The row of orbital i begins after the 3 counts at 3 + 5 * i, so for i = 1 at entry 8.
        // The orbitals are expected in increasing order, as sel collects them.
        for (size_t x = 0; x < sel[i].size(); ++x) EXPECT_EQ(k[kNo + i * kNv + x], sel[i][x]);
        // A list shorter than its row is closed by -1. A full row has no room for the mark, and
        // the entry after it already belongs to the next orbital, hence the condition.
        if (k[i] < kNv) {
          EXPECT_EQ(k[kNo + i * kNv + k[i]], -1);
        }
        if (threshold < 0.0) {
          EXPECT_EQ(k[i], kNv);
        }
        if (threshold > 1e8) {
          // Even with the threshold 1e9 orbital i = 1 keeps one entry, the NaN estimate, while the
          // other two lists are empty.
          EXPECT_EQ(k[i], i == 1 ? 1 : 0);  // only the 0 / 0 of (4, 1) stays
        }
      }
      for (int i = 0; i < kNo; ++i)
        for (int j = 0; j < kNo; ++j) {
          // The domain of a pair is the union of the two orbital domains: start with that of i,
          // add what j has in addition, then sort. For i = j it is the orbital domain itself.
          std::vector<int> u = sel[i];
          for (int a : sel[j])
            if (std::find(u.begin(), u.end(), a) == u.end()) u.push_back(a);
          std::sort(u.begin(), u.end());
          // Pairs are numbered i * 3 + j. The order (i, j) and (j, i) are both stored, with the
          // same list.
          ASSERT_EQ(p[i * kNo + j], static_cast<int>(u.size()));
          // The row of a pair begins at 9 + 5 * (3 i + j), for (1, 2) at entry 34. Only the
          // entries up to the count are compared.
          for (size_t x = 0; x < u.size(); ++x) EXPECT_EQ(p[kNo * kNo + (i * kNo + j) * kNv + x], u[x]);
        }
    }
    // The records are allocated again for the next threshold, so they are freed within the loop,
    // on each process.
    disk_free(Kvoo);
    disk_free(Kvo);
    disk_free(sdk::kEv);
    disk_free(sdk::kEo);
    disk_free(sdk::kFvo);
  }
}

// Three-operand and AO-pair kernels: the singles and orbital records whole on
// the master ("ci.Tvo", "ci.Zvo", "ci.Cno", "ci.Wno"), the rest sliced.
TEST_F(Kernels, ThreeOperandAndAoPairMembers) {
  // N is the row count of the coefficient matrices. Nc = 1 puts one column in front of the
  // occupied ones, so a kernel that forgets this offset takes its columns from the wrong place.
  constexpr int N = 6, Nc = 1;
  const auto kS1 = ci_name("Tvo"), kS2 = ci_name("Zvo"), kC1 = ci_name("Cno"), kC2 = ci_name("Cno_loc"),
             kW1 = ci_name("Wnoa"), kW2 = ci_name("Wnob");
  // Returns only the values of a dense matrix, row index fastest, in the form that put_whole
  // expects.
  auto matrix = [](int tag, int rows, int cols) {
    const Dense d = test::dense(tag, rows, cols, 1, 1);
    return d.v;
  };
  // The columns are ordered Nc, occupied, virtual. Both spins come to 8 columns (1 + 3 + 4 and 1 +
  // 2 + 5) though their virtual parts begin at different ones; the restricted matrix has 9.
  const int ncolA = Nc + Ni + Na, ncolB = Nc + Nj + Nb, ncolR = Nc + kNo + kNv;
  // Separate tags for each matrix, so using the coefficients of the other spin or the wrong
  // singles gives different numbers.
  const std::vector<double> Sa = matrix(11, Na, Ni), Sb = matrix(12, Nb, Nj), Sr1 = matrix(13, kNv, kNo),
                            Sr2 = matrix(14, kNv, kNo), Ca = matrix(15, N, ncolA), Cb = matrix(16, N, ncolB),
                            Cr = matrix(17, N, ncolR), Wa = matrix(18, N, ncolA), Wb = matrix(19, N, ncolB),
                            Wr = matrix(20, N, ncolR);
  // Gives row p of virtual column a by skipping the first Nc + kNo = 4 columns; the element (p, 0)
  // is entry p + 24. The two accessors below skip 4 and 3 columns.
  auto cr = [&](int64_t p, int64_t a) { return Cr[p + N * (Nc + kNo + a)]; };
  auto ca = [&](int64_t p, int64_t a) { return Ca[p + N * (Nc + Ni + a)]; };
  auto cb = [&](int64_t p, int64_t b) { return Cb[p + N * (Nc + Nj + b)]; };
  std::vector<Case> cases;
  // With flag 1 the product of the two singles is symmetrised by adding the term with Sr1 and Sr2
  // exchanged; with 0 only Sr1_ai Sr2_bj counts.
  for (int flag : {0, 1})
    cases.push_back({"rsd_XaiYbjZabkl " + std::to_string(flag), nan_tensor(kOooo), make(2, kVvoo), make(3, kVvoo),
                     [=] { rsd_XaiYbjZabkl(kR, kX, kS1, kS2, kNo, kNv, flag); },
                     [=](Dense& R, const Dense& Z, const Dense&) {
                       // The start is NaN, so the kernel must overwrite. The tensor Z comes from
                       // the kX record; the third tensor is only there because check writes a kY
                       // record, and the formula ignores it.
                       for (int64_t l = 0; l < kNo; ++l)
                         for (int64_t k = 0; k < kNo; ++k)
                           for (int64_t j = 0; j < kNo; ++j)
                             for (int64_t i = 0; i < kNo; ++i) {
                               double s = 0.0;
                               for (int64_t b = 0; b < kNv; ++b)
                                 for (int64_t a = 0; a < kNv; ++a)
                                   s += (Sr1[a + kNv * i] * Sr2[b + kNv * j] +
                                         (flag != 0 ? Sr2[a + kNv * i] * Sr1[b + kNv * j] : 0.0)) *
                                        Z.at(a, b, k, l);
                               // Assigned and not added: the result of this kernel has no factor
                               // and no part of the old record.
                               R.at(i, j, k, l) = s;
                             }
                     }});
  // Without a flag, since the two singles belong to different spins: a with i uses Sa, b with j
  // uses Sb, and exchanging them would not even fit the extents.
  cases.push_back({"usd_XaiYbjZabkl", nan_tensor(kIjij), make(2, kAbij), make(3, kAbij),
                   [=] { usd_XaiYbjZabkl(kR, kX, kS1, kS2, Ni, Nj, Na, Nb); },
                   [=](Dense& R, const Dense& Z, const Dense&) {
                     for (int64_t l = 0; l < Nj; ++l)
                       for (int64_t k = 0; k < Ni; ++k)
                         for (int64_t j = 0; j < Nj; ++j)
                           for (int64_t i = 0; i < Ni; ++i) {
                             double s = 0.0;
                             for (int64_t b = 0; b < Nb; ++b)
                               for (int64_t a = 0; a < Na; ++a) s += Sa[a + Na * i] * Sb[b + Nb * j] * Z.at(a, b, k, l);
                             R.at(i, j, k, l) = s;
                           }
                   }});
  // The counterpart of the kernel above: the singles turn the occupied indices k and l into a and
  // b and the result adds to the old one with weight 0.7.
  for (int flag : {0, 1})
    cases.push_back({"rsd_ZijklXakYbl " + std::to_string(flag), make(1, kVvoo), make(2, kOooo), make(3, kVvoo),
                     [=] { rsd_ZijklXakYbl(kR, kX, kS1, kS2, kNo, kNv, 0.7, flag); },
                     [=](Dense& R, const Dense& Z, const Dense&) {
                       test::ref_apply(R, 1.0, 0.7, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t l = 0; l < kNo; ++l)
                           for (int64_t k = 0; k < kNo; ++k)
                             s += Z.at(i, j, k, l) * (Sr1[a + kNv * k] * Sr2[b + kNv * l] +
                                                      (flag != 0 ? Sr2[a + kNv * k] * Sr1[b + kNv * l] : 0.0));
                         return s;
                       });
                     }});
  // The unrestricted form uses one product of singles; k runs over Ni and l over Nj, matching the
  // third and fourth index of Z.
  cases.push_back({"usd_ZijklXakYbl", make(1, kAbij), make(2, kIjij), make(3, kAbij),
                   [=] { usd_ZijklXakYbl(kR, kX, kS1, kS2, Ni, Nj, -0.9, Na, Nb); },
                   [=](Dense& R, const Dense& Z, const Dense&) {
                     test::ref_apply(R, 1.0, -0.9, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t l = 0; l < Nj; ++l)
                         for (int64_t k = 0; k < Ni; ++k) s += Z.at(i, j, k, l) * Sa[a + Na * k] * Sb[b + Nb * l];
                       return s;
                     });
                   }});
  // The source is the first argument and the target the second, the reverse of the other kernels
  // in this table. The virtual pair of X becomes a pair of row indices, so the result has slices
  // of 6 * 6 * 3 = 108 doubles.
  cases.push_back({"rsd_CnaCnbXabij", nan_tensor({N, N, kNo, kNo}), make(2, kVvoo), make(3, kVvoo),
                   [=] { rsd_CnaCnbXabij(kX, kR, kC1, N, Nc, kNo, kNv); },
                   [=](Dense& R, const Dense& X, const Dense&) {
                     test::ref_apply(R, 0.0, 1.0, false, [&](int64_t n, int64_t m, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t b = 0; b < kNv; ++b)
                         for (int64_t a = 0; a < kNv; ++a) s += cr(n, a) * X.at(a, b, i, j) * cr(m, b);
                       return s;
                     });
                   }});
  // Each index of the pair has its own coefficients: a with Ca, from column 4 on, and b with Cb,
  // from column 3 on.
  cases.push_back({"usd_CnaCnbXabij", nan_tensor({N, N, Ni, Nj}), make(2, kAbij), make(3, kAbij),
                   [=] { usd_CnaCnbXabij(kX, kR, kC1, kC2, N, Nc, Ni, Nj, Na, Nb); },
                   [=](Dense& R, const Dense& X, const Dense&) {
                     test::ref_apply(R, 0.0, 1.0, false, [&](int64_t n, int64_t m, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t b = 0; b < Nb; ++b)
                         for (int64_t a = 0; a < Na; ++a) s += ca(n, a) * X.at(a, b, i, j) * cb(m, b);
                       return s;
                     });
                   }});
  // The way back, from a pair of row indices to virtual ones. This kernel adds to the old record,
  // so its start is finite, while the forward transformation starts from NaN.
  cases.push_back({"rsd_CnaCnbXnnij", make(1, kVvoo), make(2, {N, N, kNo, kNo}), make(3, kVvoo),
                   [=] { rsd_CnaCnbXnnij(kR, kX, kC1, N, Nc, kNo, kNv); },
                   [=](Dense& R, const Dense& X, const Dense&) {
                     test::ref_apply(R, 1.0, 1.0, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t m = 0; m < N; ++m)
                         for (int64_t n = 0; n < N; ++n) s += cr(n, a) * X.at(n, m, i, j) * cr(m, b);
                       return s;
                     });
                   }});
  // The same accessors as in the forward case, with the sums now over the 6 rows of each matrix
  // and not over the virtual columns.
  cases.push_back({"usd_CnaCnbXnnij", make(1, kAbij), make(2, {N, N, Ni, Nj}), make(3, kAbij),
                   [=] { usd_CnaCnbXnnij(kR, kX, kC1, kC2, N, Nc, Ni, Nj, Na, Nb); },
                   [=](Dense& R, const Dense& X, const Dense&) {
                     test::ref_apply(R, 1.0, 1.0, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t m = 0; m < N; ++m)
                         for (int64_t n = 0; n < N; ++n) s += ca(n, a) * X.at(n, m, i, j) * cb(m, b);
                       return s;
                     });
                   }});
  // Whole records in the order freed last: singles, coefficients.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The prefix decides which operands go under the shared record names: usd_ names get the
    // matrices by spin, the others the restricted ones.
    const bool unrestricted = k.name[0] == 'u';
    // The extents given here must match the vector chosen beside them; the master writes as many
    // values as the vector has.
    put_whole(kS1, unrestricted ? Sa : Sr1, unrestricted ? Na : kNv, unrestricted ? Ni : kNo);
    put_whole(kS2, unrestricted ? Sb : Sr2, unrestricted ? Nb : kNv, unrestricted ? Nj : kNo);
    put_whole(kC1, unrestricted ? Ca : Cr, N, unrestricted ? ncolA : ncolR);
    // Written for the restricted cases too, though their calls name only kC1; that keeps the list
    // of frees the same for each case.
    put_whole(kC2, Cb, N, ncolB);
    check(k);
    disk_free(kC2);
    disk_free(kC1);
    disk_free(kS2);
    disk_free(kS1);
  }
  // Contractions into the virtual blocks of orbital-layout matrices.
  struct Row {
    const char* name;
    bool unrestricted;
    int mixed;
  };
  for (const Row& row : {Row{"rsd_XnbijYabij", false, 0}, Row{"usd_XnbijYabij mixed", true, 1},
                         Row{"usd_XnbijYabij one spin", true, 0}}) {
    SCOPED_TRACE(row.name);
    const bool u = row.unrestricted;
    // For one spin both virtual extents are Na, whereas the occupied ones stay Ni = 3 and Nj = 2
    // in both unrestricted rows.
    const int a_ext = u ? Na : kNv, b_ext = u ? (row.mixed != 0 ? Nb : Na) : kNv, i_ext = u ? Ni : kNo,
              j_ext = u ? Nj : kNo;
    const Dense Y = make(5, {a_ext, b_ext, i_ext, j_ext}), X = make(6, {N, N, i_ext, j_ext});
    const std::vector<double>& C1 = u ? Ca : Cr;
    const int n1 = u ? ncolA : ncolR;
    // For one spin the second coefficient block is the first (same offset).
    const std::vector<double> C2 = row.mixed != 0 ? Cb : C1;
    const int n2 = row.mixed != 0 ? ncolB : n1;
    // In the mixed row the virtual columns begin at 1 + 3 = 4 in the first matrix and at 1 + 2 = 3
    // in the second. In the other rows both offsets are the same, although j has an extent of its
    // own.
    const int off1 = Nc + i_ext, off2 = row.mixed != 0 ? Nc + j_ext : off1;
    test::put(kY, Y);
    test::put(kX, X);
    put_whole(kC1, C1, N, n1);
    put_whole(kC2, C2, N, n2);
    // The results start with values, as the kernel adds to them; want1 and want2 begin with the
    // same matrices.
    put_whole(kW1, u ? Wa : Wr, N, n1);
    put_whole(kW2, Wb, N, ncolB);
    const double c = 0.35;
    if (!u)
      rsd_XnbijYabij(kY, kX, kC1, kW1, N, Nc, c, kNo, kNv);
    else
      usd_XnbijYabij(kY, kX, kC1, kC2, kW1, kW2, c, N, Nc, Ni, Nj, a_ext, b_ext, row.mixed);
    // Copies of the whole matrices, so the comparison also covers the columns before the virtual
    // part, which have to stay as they were.
    std::vector<double> want1 = u ? Wa : Wr, want2 = Wb;
    auto c1 = [&](int64_t p, int64_t a) { return C1[p + N * (off1 + a)]; };
    auto c2 = [&](int64_t p, int64_t b) { return C2[p + N * (off2 + b)]; };
    // For one spin both terms accumulate in the first matrix. The reference avoids writing the
    // formula twice; in the restricted branch it is not used.
    std::vector<double>& into2 = row.mixed != 0 ? want2 : want1;
    for (int64_t j = 0; j < j_ext; ++j)
      for (int64_t i = 0; i < i_ext; ++i)
        for (int64_t n = 0; n < N; ++n)
          for (int64_t m = 0; m < N; ++m) {
            for (int64_t b = 0; b < b_ext; ++b)
              for (int64_t a = 0; a < a_ext; ++a) {
                if (!u) {
                  // Two adapted Y blocks, one for each order of the pair: y1 goes with X(n, m) and
                  // y2, with a and b exchanged, with X(m, n). Both contribute to the same element
                  // (n, a) of the result.
                  const double y1 = 2.0 * Y.at(a, b, i, j) - Y.at(b, a, i, j);
                  want1[n + N * (off1 + a)] += c * X.at(n, m, i, j) * c1(m, b) * y1;
                  const double y2 = 2.0 * Y.at(b, a, i, j) - Y.at(a, b, i, j);
                  want1[n + N * (off1 + a)] += c * X.at(m, n, i, j) * c1(m, b) * y2;
                } else {
                  // The first term sums over b with the second coefficients and leaves a; the next
                  // line sums over a with the first coefficients and leaves b. In the second one
                  // the row indices of X are exchanged as well.
                  want1[n + N * (off1 + a)] += c * X.at(n, m, i, j) * c2(m, b) * Y.at(a, b, i, j);
                  into2[n + N * (off2 + b)] += c * X.at(m, n, i, j) * c1(m, a) * Y.at(a, b, i, j);
                }
              }
          }
    EXPECT_LT(worst_gap(get_whole(kW1, int64_t{N} * n1), want1), 1e-13);
    // The second result is compared only where the kernel has to write it; in the other rows its
    // record is just an operand of the call.
    if (row.mixed != 0) {
      EXPECT_LT(worst_gap(get_whole(kW2, int64_t{N} * ncolB), want2), 1e-13);
    }
    // In the reverse order of creation, and inside the loop, because the next row allocates the
    // same names with other extents.
    for (const char* name : {kW2.c_str(), kW1.c_str(), kC2.c_str(), kC1.c_str(), kX, kY}) disk_free(name);
  }
}

// Doubles-by-singles and singles-by-singles members: the two-index operands
// are whole master records "ci.Tvo" (Y, or X of the outer products) and
// "ci.Zvo" (Y of the outer products).
TEST_F(Kernels, SinglesProductMembersAreTheirFormulas) {
  using test::ref_apply;
  constexpr int Nc = 3;
  const auto kS1 = ci_name("Tvo"), kS2 = ci_name("Zvo");
  struct Row {
    // The full case for check, plus the shapes of the two-index operands that the loop at the end
    // has to write first.
    Case k;
    int r1, c1, r2, c2;  // two-index shapes (r2 = 0: none)
  };
  auto m = [](int tag, int rows, int cols) { return test::dense(tag, rows, cols, 1, 1).v; };
  std::vector<Row> rows;
  // Turns an elementwise formula into a Case. e and cf are the reference's factors and default to
  // adding with weight one; they have to repeat what the run lambda hands to the kernel.
  // transposed lands the term on (b, a).
  auto add = [&](std::string name, Dense R0, Dense X, int r1, int c1, int r2, int c2, std::function<void()> run,
                 std::function<double(const Dense&, const std::vector<double>&, const std::vector<double>&, int64_t,
                                      int64_t, int64_t, int64_t)>
                     f,
                 double e = 1.0, double cf = 1.0, bool transposed = false) {
    // Tags 31 and 32 are used again when the records are written at the end of the test. The
    // reference is right only as long as both places use the same tags and shapes.
    const std::vector<double> y1 = m(31, r1, c1), y2 = r2 > 0 ? m(32, r2, c2) : std::vector<double>{};
    // The kY operand is a single zero: the kernels here name no such operand, but check writes and
    // frees one in any case.
    Case k{name, R0, X, Dense{{1, 1, 1, 1}, {0.0}}, run,
           [=](Dense& R, const Dense& Xd, const Dense&) {
             ref_apply(R, e, cf, transposed, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
               return f(Xd, y1, y2, a, b, i, j);
             });
           }};
    rows.push_back({k, r1, c1, r2, c2});
  };
  using V = std::vector<double>;
  // Y accessors: y(p, q) of a rows-row matrix.
  const double c = 0.7, e = -0.6;
  // The two last arguments are e = 1.0 and the factor c of the reference. X and the result are
  // both sliced over j, so a slice of the result needs just the X slice with the same number.
  add("rsd_XabcjYci", make(1, kVvoo), make(2, {kNv, kNv, kNv, kNo}), kNv, kNo, 0, 0,
      [=] { rsd_XabcjYci(kR, kX, kS1, kNo, kNv, c); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t cc = 0; cc < kNv; ++cc) t += X.at(a, b, cc, j) * y[cc + kNv * i];
        return t;
      }, 1.0, c);
  add("usd_XabcjYci", make(1, kAbij), make(2, {Na, Nb, Na, Nj}), Na, Ni, 0, 0,
      [=] { usd_XabcjYci(kR, kX, kS1, Ni, Nj, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t cc = 0; cc < Na; ++cc) t += X.at(a, b, cc, j) * y[cc + Na * i];
        return t;
      }, 1.0, c);
  // Here X is sliced over i, with 3 slices, and the result over j, with 2, in contrast to the case
  // above; each result slice collects a column from each slice of X.
  add("usd_XbaciYcj", make(1, kAbij), make(2, {Nb, Na, Nb, Ni}), Nb, Nj, 0, 0,
      [=] { usd_XbaciYcj(kR, kX, kS1, Ni, Nj, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t cc = 0; cc < Nb; ++cc) t += X.at(b, a, cc, i) * y[cc + Nb * j];
        return t;
      }, 1.0, c);
  // Starts from NaN with e = 0. The summed index i lies inside the X slice, and the result gets a
  // virtual index in its place.
  add("rsd_XabijYci", nan_tensor({kNv, kNv, kNv, kNo}), make(2, kVvoo), kNv, kNo, 0, 0,
      [=] { rsd_XabijYci(kR, kX, kS1, kNo, kNv, c, 0.0); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t cc, int64_t j) {
        double t = 0.0;
        for (int64_t i = 0; i < kNo; ++i) t += (2.0 * X.at(a, b, i, j) - X.at(b, a, i, j)) * y[cc + kNv * i];
        return t;
      }, 0.0, c);
  // A nonzero e of -0.6 scales the old result here, so both numbers appear in the kernel call and
  // in the reference.
  add("usd_XabijYci", make(1, {Na, Nb, Na, Nj}), make(2, kAbij), Na, Ni, 0, 0,
      [=] { usd_XabijYci(kR, kX, kS1, Ni, Nj, Na, c, e, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t cc, int64_t j) {
        double t = 0.0;
        for (int64_t i = 0; i < Ni; ++i) t += X.at(a, b, i, j) * y[cc + Na * i];
        return t;
      }, e, c);
  // Mode -1 stores the result as (b, a, c, j). The shape, the transposed flag and the mode passed
  // to the kernel all depend on it and must agree.
  for (int mode : {1, -1})
    add("usd_XcbijYai " + std::to_string(mode), make(1, mode == 1 ? Shape{Na, Nb, Nc, Nj} : Shape{Nb, Na, Nc, Nj}),
        make(2, {Nc, Nb, Ni, Nj}), Na, Ni, 0, 0, [=] { usd_XcbijYai(kR, kX, kS1, Ni, Nj, Na, c, e, Nb, Nc, mode); },
        [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t cc, int64_t j) {
          double t = 0.0;
          for (int64_t i = 0; i < Ni; ++i) t += y[a + Na * i] * X.at(cc, b, i, j);
          return t;
        }, e, c, mode == -1);
  // The two modes exchange the roles of a and b: either Y supplies a and X holds (b, c), or the
  // other way round. As both virtual extents are equal, the shape does not change.
  for (int mode : {1, -1})
    add("rsd_XbcijYaj " + std::to_string(mode), make(1, {kNv, kNv, kNv, kNo}), make(2, kVvoo), kNv, kNo, 0, 0,
        [=] { rsd_XbcijYaj(kR, kX, kS1, kNo, kNv, mode, c, e); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t cc, int64_t i) {
          double t = 0.0;
          for (int64_t j = 0; j < kNo; ++j)
            t += mode == 1 ? y[a + kNv * j] * X.at(b, cc, i, j) : y[b + kNv * j] * X.at(a, cc, i, j);
          return t;
        }, e, c);
  // X is sliced over i while the result is sliced over k, which is an inner index of X; no result
  // slice can be made from one X slice.
  add("rsd_XabkiYbj", make(1, {kNv, kNo, kNo, kNo}), make(2, kVvoo), kNv, kNo, 0, 0,
      [=] { rsd_XabkiYbj(kR, kX, kS1, kNo, kNv, c); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t i, int64_t j, int64_t k) {
        double t = 0.0;
        for (int64_t b = 0; b < kNv; ++b) t += X.at(a, b, k, i) * y[b + kNv * j];
        return t;
      }, 1.0, c);
  // Differs from the case before in which of the two last result indices comes from Y: here it is
  // k, the sliced one, and j stays with X.
  add("rsd_XabjiYbk", make(1, {kNv, kNo, kNo, kNo}), make(2, kVvoo), kNv, kNo, 0, 0,
      [=] { rsd_XabjiYbk(kR, kX, kS1, kNo, kNv, c); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t i, int64_t j, int64_t k) {
        double t = 0.0;
        for (int64_t b = 0; b < kNv; ++b) t += X.at(a, b, j, i) * y[b + kNv * k];
        return t;
      }, 1.0, c);
  // The extents are passed as Nj before Ni, following the result shape (Na, Ni, Nj, Ni). The
  // summed b is the first index of X and has the extent Nb.
  add("usd_XbaijYbk", make(1, {Na, Ni, Nj, Ni}), make(2, {Nb, Na, Ni, Nj}), Nb, Ni, 0, 0,
      [=] { usd_XbaijYbk(kR, kX, kS1, Nj, Ni, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t i, int64_t j, int64_t k) {
        double t = 0.0;
        for (int64_t b = 0; b < Nb; ++b) t += X.at(b, a, i, j) * y[b + Nb * k];
        return t;
      }, 1.0, c);
  // X has two occupied indices of the same extent, i and k, and the new index j comes from Y with
  // extent Nj = 2.
  add("usd_XbaikYbj", make(1, {Na, Ni, Nj, Ni}), make(2, {Nb, Na, Ni, Ni}), Nb, Nj, 0, 0,
      [=] { usd_XbaikYbj(kR, kX, kS1, Nj, Ni, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t i, int64_t j, int64_t k) {
        double t = 0.0;
        for (int64_t b = 0; b < Nb; ++b) t += X.at(b, a, i, k) * y[b + Nb * j];
        return t;
      }, 1.0, c);
  for (int mode : {1, -1}) {
    // These kernels take neither a factor nor e; the reference therefore uses 0.0 and 1.0, and the
    // NaN start checks the overwriting.
    add("rsd_XcbajYci " + std::to_string(mode), nan_tensor(kVvoo), make(2, {kNv, kNv, kNv, kNo}), kNv, kNo, 0, 0,
        [=] { rsd_XcbajYci(kR, kX, kS1, kNo, kNv, mode); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
          double t = 0.0;
          for (int64_t cc = 0; cc < kNv; ++cc) t += (mode == -1 ? X.at(b, cc, a, j) : X.at(cc, b, a, j)) * y[cc + kNv * i];
          return t;
        }, 0.0, 1.0);
    // Mode -1 expects X as (b, c, a, j), otherwise (c, b, a, j). With Nb = 5 and Nc = 3 the two
    // layouts cannot be taken for each other.
    add("usd_XcbajYci " + std::to_string(mode), nan_tensor(kAbij),
        make(2, mode == -1 ? Shape{Nb, Nc, Na, Nj} : Shape{Nc, Nb, Na, Nj}), Nc, Ni, 0, 0,
        [=] { usd_XcbajYci(kR, kX, kS1, Ni, Nj, Na, Nb, Nc, mode); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
          double t = 0.0;
          for (int64_t cc = 0; cc < Nc; ++cc) t += (mode == -1 ? X.at(b, cc, a, j) : X.at(cc, b, a, j)) * y[cc + Nc * i];
          return t;
        }, 0.0, 1.0);
  }
  add("rsd_XakijYbk", make(1, kVvoo), make(2, {kNv, kNo, kNo, kNo}), kNv, kNo, 0, 0,
      [=] { rsd_XakijYbk(kR, kX, kS1, kNo, kNv, c); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t k = 0; k < kNo; ++k) t += X.at(a, k, i, j) * y[b + kNv * k];
        return t;
      }, 1.0, c);
  add("usd_XakijYbk", make(1, kAbij), make(2, {Na, Nj, Ni, Nj}), Nb, Nj, 0, 0,
      [=] { usd_XakijYbk(kR, kX, kS1, Ni, Nj, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t k = 0; k < Nj; ++k) t += X.at(a, k, i, j) * y[b + Nb * k];
        return t;
      }, 1.0, c);
  // X is sliced over i with its own j inside, so this is the case that crosses slices, whereas
  // usd_XakijYbk above has j last in both records.
  add("usd_XbkjiYak", make(1, kAbij), make(2, {Nb, Ni, Nj, Ni}), Na, Ni, 0, 0,
      [=] { usd_XbkjiYak(kR, kX, kS1, Ni, Nj, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t k = 0; k < Ni; ++k) t += y[a + Na * k] * X.at(b, k, j, i);
        return t;
      }, 1.0, c);
  // Mode -2 uses the adapted block 2 X_abij - X_baij. The second result index k replaces the
  // summed virtual index and is supplied by Y alone.
  for (int mode : {1, -2})
    add("rsd_XabijYbk " + std::to_string(mode), make(1, {kNv, kNo, kNo, kNo}), make(2, kVvoo), kNv, kNo, 0, 0,
        [=] { rsd_XabijYbk(kR, kX, kS1, kNo, kNv, mode, c, e); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t k, int64_t i, int64_t j) {
          double t = 0.0;
          for (int64_t b = 0; b < kNv; ++b)
            t += (mode == -2 ? 2.0 * X.at(a, b, i, j) - X.at(b, a, i, j) : X.at(a, b, i, j)) * y[b + kNv * k];
          return t;
        }, e, c);
  // The kernel gets e = 2.0 but the reference 1.0: a nonzero e means adding to the old result
  // unscaled. The restricted kernel above is different, its e of -0.6 does scale.
  add("usd_XabijYbk e=2 adds", make(1, {Na, Nj, Ni, Nj}), make(2, kAbij), Nb, Nj, 0, 0,
      [=] { usd_XabijYbk(kR, kX, kS1, Ni, Nj, Na, c, 2.0, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t k, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t b = 0; b < Nb; ++b) t += X.at(a, b, i, j) * y[b + Nb * k];
        return t;
      }, 1.0, c);
  // In the kernels of this loop mode -1 reads the square two-index operand transposed, while X
  // keeps its layout.
  for (int mode : {1, -1}) {
    // The summed k is the inner occupied index, so X and result slices correspond one to one.
    add("rsd_XabkjYki " + std::to_string(mode), make(1, kVvoo), make(2, kVvoo), kNo, kNo, 0, 0,
        [=] { rsd_XabkjYki(kR, kX, kS1, kNo, kNv, mode, c, e); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
          double t = 0.0;
          for (int64_t k = 0; k < kNo; ++k) t += X.at(a, b, k, j) * (mode == -1 ? y[i + kNo * k] : y[k + kNo * i]);
          return t;
        }, e, c);
    add("rsd_XcbijYca " + std::to_string(mode), make(1, kVvoo), make(2, kVvoo), kNv, kNv, 0, 0,
        [=] { rsd_XcbijYca(kR, kX, kS1, kNo, kNv, mode, c, e); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
          double t = 0.0;
          for (int64_t cc = 0; cc < kNv; ++cc)
            t += (mode == -1 ? y[a + kNv * cc] : y[cc + kNv * a]) * X.at(cc, b, i, j);
          return t;
        }, e, c);
    // Unlike the restricted kernel this one takes no e and adds to the old result, which is why
    // the reference has 1.0 there.
    add("usd_XcbijYca " + std::to_string(mode), make(1, kAbij), make(2, kAbij), Na, Na, 0, 0,
        [=] { usd_XcbijYca(kR, kX, kS1, Ni, Nj, Na, c, Nb, mode); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
          double t = 0.0;
          for (int64_t cc = 0; cc < Na; ++cc) t += (mode == -1 ? y[a + Na * cc] : y[cc + Na * a]) * X.at(cc, b, i, j);
          return t;
        }, 1.0, c);
    add("usd_XacijYcb " + std::to_string(mode), make(1, kAbij), make(2, kAbij), Nb, Nb, 0, 0,
        [=] { usd_XacijYcb(kR, kX, kS1, Ni, Nj, Na, c, Nb, mode); },
        [mode](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
          double t = 0.0;
          for (int64_t cc = 0; cc < Nb; ++cc) t += X.at(a, cc, i, j) * (mode == -1 ? y[b + Nb * cc] : y[cc + Nb * b]);
          return t;
        }, 1.0, c);
  }
  add("usd_XabkjYki", make(1, kAbij), make(2, kAbij), Ni, Ni, 0, 0,
      [=] { usd_XabkjYki(kR, kX, kS1, Ni, Nj, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t k = 0; k < Ni; ++k) t += X.at(a, b, k, j) * y[k + Ni * i];
        return t;
      }, 1.0, c);
  // The summed k is the sliced index of X: the result slice j gathers all slices of X, each
  // weighted by one element of Y. In the case before the sum stayed within a slice.
  add("usd_XabikYkj", make(1, kAbij), make(2, kAbij), Nj, Nj, 0, 0,
      [=] { usd_XabikYkj(kR, kX, kS1, Ni, Nj, Na, c, Nb); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t b, int64_t i, int64_t j) {
        double t = 0.0;
        for (int64_t k = 0; k < Nj; ++k) t += X.at(a, b, i, k) * y[k + Nj * j];
        return t;
      }, 1.0, c);
  // The result has four occupied indices; i comes from Y in place of the summed a. The kernel has
  // a factor but no e, and overwrites.
  add("rsd_XajklYai", nan_tensor(kOooo), make(2, {kNv, kNo, kNo, kNo}), kNv, kNo, 0, 0,
      [=] { rsd_XajklYai(kR, kX, kS1, kNo, kNv, c); },
      [](const Dense& X, const V& y, const V&, int64_t i, int64_t j, int64_t k, int64_t l) {
        double t = 0.0;
        for (int64_t a = 0; a < kNv; ++a) t += y[a + kNv * i] * X.at(a, j, k, l);
        return t;
      }, 0.0, c);
  add("usd_XajklYai", nan_tensor({Ni, Ni, Nj, Nj}), make(2, {Na, Ni, Nj, Nj}), Na, Ni, 0, 0,
      [=] { usd_XajklYai(kR, kX, kS1, Ni, Nj, Na, c); },
      [](const Dense& X, const V& y, const V&, int64_t i, int64_t j, int64_t k, int64_t l) {
        double t = 0.0;
        for (int64_t a = 0; a < Na; ++a) t += y[a + Na * i] * X.at(a, j, k, l);
        return t;
      }, 0.0, c);
  // X is sliced over k and the result over l, so the two are distributed differently over the
  // processes; X has 3 slices and the result 2.
  add("usd_XailkYaj", make(1, {Ni, Nj, Ni, Nj}), make(2, {Na, Ni, Nj, Ni}), Na, Nj, 0, 0,
      [=] { usd_XailkYaj(kR, kX, kS1, Ni, Nj, Na, c); },
      [](const Dense& X, const V& y, const V&, int64_t i, int64_t j, int64_t k, int64_t l) {
        double t = 0.0;
        for (int64_t a = 0; a < Na; ++a) t += X.at(a, i, l, k) * y[a + Na * j];
        return t;
      }, 1.0, c);
  // The adapted combination is taken over the first pair of the occupied block, 2 X_lijk - X_iljk,
  // since the summed l belongs to that pair.
  add("rsd_XlijkYal", make(1, {kNv, kNo, kNo, kNo}), make(2, kOooo), kNv, kNo, 0, 0,
      [=] { rsd_XlijkYal(kR, kX, kS1, kNo, kNv, c); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t i, int64_t j, int64_t k) {
        double t = 0.0;
        for (int64_t l = 0; l < kNo; ++l) t += y[a + kNv * l] * (2.0 * X.at(l, i, j, k) - X.at(i, l, j, k));
        return t;
      }, 1.0, c);
  // The extents come as Nj before Ni, with the summed l over Nj = 2. No adaptation here, because l
  // and i belong to different spins.
  add("usd_XlijkYal", make(1, {Na, Ni, Nj, Ni}), make(2, {Nj, Ni, Nj, Ni}), Na, Nj, 0, 0,
      [=] { usd_XlijkYal(kR, kX, kS1, Nj, Ni, Na, c); },
      [](const Dense& X, const V& y, const V&, int64_t a, int64_t i, int64_t j, int64_t k) {
        double t = 0.0;
        for (int64_t l = 0; l < Nj; ++l) t += y[a + Na * l] * X.at(l, i, j, k);
        return t;
      }, 1.0, c);
  // Outer products (X the first, Y the second two-index record).
  for (int mode : {1, -1})
    add("rsd_XaiYbj " + std::to_string(mode), make(1, kVvoo), make(2, {1, 1, 1, 1}), kNv, kNo, kNv, kNo,
        [=] { rsd_XaiYbj(kR, kS1, kS2, kNo, kNv, mode, c, e); },
        [mode](const Dense&, const V& x, const V& y, int64_t a, int64_t b, int64_t i, int64_t j) {
          // Symmetrised over the two operands. Mode -1 below exchanges the virtual indices a and b
          // in both products and leaves i and j.
          if (mode == 1) return x[a + kNv * i] * y[b + kNv * j] + y[a + kNv * i] * x[b + kNv * j];
          return x[b + kNv * i] * y[a + kNv * j] + y[b + kNv * i] * x[a + kNv * j];
        }, e, c);
  for (int mode : {2, 0, -1})
    add("usd_XaiYbj " + std::to_string(mode),
        make(1, mode == 0 ? Shape{Na, Na, Ni, Nj} : mode < 0 ? Shape{Nb, Na, Ni, Nj} : kAbij),
        make(2, {1, 1, 1, 1}), Na, Ni, mode == 0 ? Na : Nb, Nj,
        [=] { usd_XaiYbj(kR, kS1, kS2, Ni, Nj, Na, c, e, mode == 0 ? Na : Nb, mode); },
        [mode](const Dense&, const V& x, const V& y, int64_t a, int64_t b, int64_t i, int64_t j) {
          // Mode 0 works within one spin, so its second virtual extent is Na; the record under kS2
          // and the kernel's argument follow the same rule.
          const int64_t nb = mode == 0 ? Na : Nb;
          if (mode > 0) return x[a + Na * i] * y[b + nb * j];
          // The antisymmetric product for equal spins: for a = b the two terms cancel when both
          // are read at the same i and j, so the kernel's result keeps only e times the old value
          // there.
          if (mode == 0) return x[a + Na * i] * y[b + nb * j] - x[b + Na * i] * y[a + nb * j];
          // stored b fastest: element (b, a) at the product's (a, b)
          return -x[a + Na * i] * y[b + nb * j];
        }, e, c, mode < 0);
  for (const auto& [my, mr] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
    add(
        "rsd_XajYik " + std::to_string(my) + std::to_string(mr), make(1, {kNv, kNo, kNo, kNo}), make(2, {1, 1, 1, 1}),
        kNv, kNo, kNo, kNo, [=] { rsd_XajYik(kR, kS1, kS2, kNo, kNv, my, c, mr); },
        [=](const Dense&, const V& x, const V& y, int64_t a, int64_t i, int64_t j, int64_t k) {
          // my = -1 reads the square operand transposed; mr = -1 in the line after decides which
          // of the last two result indices, k or j, goes with X. The two switches are independent,
          // and the four pairs cover each combination.
          auto yp = [&](int64_t p, int64_t q) { return my == -1 ? y[q + kNo * p] : y[p + kNo * q]; };
          return mr == -1 ? x[a + kNv * k] * yp(i, j) : x[a + kNv * j] * yp(i, k);
        },
        1.0, c);
  for (int mode : {1, -1})
    add("usd_XajYik " + std::to_string(mode), make(1, {Na, Ni, mode == -1 ? Ni : Nj, Ni}), make(2, {1, 1, 1, 1}), Na,
        mode == -1 ? Ni : Nj, Ni, mode == -1 ? Ni : Ni,
        [=] { usd_XajYik(kR, kS1, kS2, mode == -1 ? Ni : Nj, Ni, Na, c, mode); },
        [=](const Dense&, const V& x, const V& y, int64_t a, int64_t i, int64_t j, int64_t k) {
          // For mode -1 the third result index has the extent Ni and comes from Y, otherwise it is
          // Nj and comes from X; the shapes in the call above depend on the mode in the same way.
          return mode == -1 ? x[a + Na * k] * y[i + Ni * j] : x[a + Na * j] * y[i + Ni * k];
        }, 1.0, c);
  for (const auto& [mx, mr] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
    add(
        "rsd_XacYbi " + std::to_string(mx) + std::to_string(mr), make(1, {kNv, kNv, kNv, kNo}), make(2, {1, 1, 1, 1}),
        kNv, kNv, kNv, kNo, [=] { rsd_XacYbi(kR, kS1, kS2, kNo, kNv, mx, c, mr); },
        [=](const Dense&, const V& x, const V& y, int64_t a, int64_t b, int64_t cc, int64_t i) {
          // The same scheme for three virtual indices: mx transposes X, mr exchanges which of a
          // and b is taken from X.
          auto xp = [&](int64_t p, int64_t q) { return mx == -1 ? x[q + kNv * p] : x[p + kNv * q]; };
          return mr == 1 ? xp(a, cc) * y[b + kNv * i] : xp(b, cc) * y[a + kNv * i];
        },
        1.0, c);
    add("usd_XacYbi " + std::to_string(mx) + std::to_string(mr),
        make(1, mr == 1 ? Shape{Na, Nb, Na, Ni} : Shape{Nb, Na, Na, Ni}), make(2, {1, 1, 1, 1}), Na, Na, Nb, Ni,
        [=] { usd_XacYbi(kR, kS1, kS2, Ni, Na, Nb, c, mx, mr); },
        [=](const Dense&, const V& x, const V& y, int64_t a, int64_t b, int64_t cc, int64_t i) {
          // The result exchange of mr = -1 is left to the transposed flag here, since the two
          // virtual extents differ and the stored shape changes with it; the formula itself only
          // deals with mx.
          const double xv = mx == -1 ? x[cc + Na * a] : x[a + Na * cc];
          return xv * y[b + Nb * i];
        }, 1.0, c, mr == -1);
  }
  // The two-index records are written before check and freed after it, outside the life of the
  // three sliced ones. Only rows with r2 above 0 have a second one.
  for (const Row& row : rows) {
    put_whole(kS1, m(31, row.r1, row.c1), row.r1, row.c1);
    if (row.r2 > 0) put_whole(kS2, m(32, row.r2, row.c2), row.r2, row.c2);
    check(row.k);
    if (row.r2 > 0) disk_free(kS2);
    disk_free(kS1);
  }
}

// Two-index results: the four-index operand sliced, the two-index operand
// "ci.Tvo" (and "ci.Zvo" for the master-only products), the result "ci.Fvo".
TEST_F(Kernels, TwoIndexResultMembersAreTheirFormulas) {
  const auto kS1 = ci_name("Tvo"), kS2 = ci_name("Zvo");
  const char* kQ = sdk::kFvo;
  using V = std::vector<double>;
  // Describes operands up to one four-index and two two-index ones. Shapes of 0 stand for an
  // absent operand; the loop below tests them before it writes or frees a record.
  struct Row {
    std::string name;
    Dense X;  // d[0] = 0: no four-index operand
    int r1, c1, r2, c2, rows, cols;
    bool garbage;
    std::function<void()> run;
    std::function<double(const Dense&, const V&, const V&, const V&, int64_t, int64_t)> want;
  };
  auto m = [](int tag, int rows, int cols) { return test::dense(tag, rows, cols, 1, 1).v; };
  const double c = 0.8, e = -0.3;
  // The extent 0 marks the kernels that work on two-index operands alone. The reference lambdas of
  // those rows do not touch this tensor, which has no elements.
  const Dense none{{0, 0, 0, 0}, {}};
  std::vector<Row> rows;
  // Mode -2 is twice the direct block minus the exchanged one, mode -1 the exchanged block alone.
  // The sum over b and j includes the sliced index, so the parts of the processes have to be added
  // up.
  for (int mode : {1, -1, -2})
    rows.push_back({"rsd_XabijYbj " + std::to_string(mode), make(2, kVvoo), kNv, kNo, 0, 0, kNv, kNo, false,
                    [=] { rsd_XabijYbj(kX, kS1, kQ, kNo, kNv, mode, c, e); },
                    [=](const Dense& X, const V& y, const V&, const V& R, int64_t a, int64_t i) {
                      double t = 0.0;
                      for (int64_t j = 0; j < kNo; ++j)
                        for (int64_t b = 0; b < kNv; ++b) {
                          const double x = mode == 1    ? X.at(a, b, i, j)
                                           : mode == -1 ? X.at(b, a, i, j)
                                                        : 2.0 * X.at(a, b, i, j) - X.at(b, a, i, j);
                          t += x * y[b + kNv * j];
                        }
                      return e * R[a + kNv * i] + c * t;
                    }});
  for (int mode : {1, -1}) {
    // The stored shape follows the mode, (4, 5, 3, 2) or (5, 4, 3, 2). As e is 0 here the result
    // starts from NaN.
    rows.push_back({"usd_XabijYbj " + std::to_string(mode),
                    make(2, mode == 1 ? Shape{Na, Nb, Ni, Nj} : Shape{Nb, Na, Ni, Nj}), Nb, Nj, 0, 0, Na, Ni, true,
                    [=] { usd_XabijYbj(kX, kS1, kQ, Ni, Nj, Na, c, 0.0, Nb, mode); },
                    [=](const Dense& X, const V& y, const V&, const V&, int64_t a, int64_t i) {
                      double t = 0.0;
                      for (int64_t j = 0; j < Nj; ++j)
                        for (int64_t b = 0; b < Nb; ++b)
                          t += (mode == 1 ? X.at(a, b, i, j) : X.at(b, a, i, j)) * y[b + Nb * j];
                      return c * t;
                    }});
    // The mirror of the case before: the sum runs over a and i and leaves b and j, with e = -0.3
    // scaling finite start values.
    rows.push_back({"usd_XabijYai " + std::to_string(mode),
                    make(2, mode == 1 ? Shape{Na, Nb, Ni, Nj} : Shape{Nb, Na, Ni, Nj}), Na, Ni, 0, 0, Nb, Nj, false,
                    [=] { usd_XabijYai(kX, kS1, kQ, Ni, Nj, Na, c, e, Nb, mode); },
                    [=](const Dense& X, const V& y, const V&, const V& R, int64_t b, int64_t j) {
                      double t = 0.0;
                      for (int64_t i = 0; i < Ni; ++i)
                        for (int64_t a = 0; a < Na; ++a)
                          t += (mode == 1 ? X.at(a, b, i, j) : X.at(b, a, i, j)) * y[a + Na * i];
                      return e * R[b + Nb * j] + c * t;
                    }});
    // The kernel takes Nj before Ni, as the summed k runs over Nj. Both modes give a square result
    // of extent 3.
    rows.push_back({"usd_XaikjYak " + std::to_string(mode), make(2, {Na, Ni, Nj, Ni}), Na, Nj, 0, 0, Ni, Ni, false,
                    [=] { usd_XaikjYak(kX, kS1, kQ, Nj, Ni, Na, c, e, mode); },
                    [=](const Dense& X, const V& y, const V&, const V& R, int64_t p, int64_t q) {
                      auto S = [&](int64_t i, int64_t j) {
                        double t = 0.0;
                        for (int64_t k = 0; k < Nj; ++k)
                          for (int64_t a = 0; a < Na; ++a) t += X.at(a, i, k, j) * y[a + Na * k];
                        return t;
                      };
                      // Mode -1 stores the transposed matrix: the element (p, q) of the record is
                      // S(q, p). The old values are scaled in place and are not transposed.
                      return e * R[p + Ni * q] + c * (mode < 0 ? S(q, p) : S(p, q));
                    }});
  }
  rows.push_back({"rsd_XacbiYci", make(2, {kNv, kNv, kNv, kNo}), kNv, kNo, 0, 0, kNv, kNv, true,
                  [=] { rsd_XacbiYci(kX, kS1, kQ, kNo, kNv); },
                  [](const Dense& X, const V& y, const V&, const V&, int64_t a, int64_t b) {
                    double t = 0.0;
                    for (int64_t i = 0; i < kNo; ++i)
                      for (int64_t cc = 0; cc < kNv; ++cc)
                        t += (2.0 * X.at(a, cc, b, i) - X.at(cc, a, b, i)) * y[cc + kNv * i];
                    return t;
                  }});
  rows.push_back({"rsd_XaikjYak", make(2, {kNv, kNo, kNo, kNo}), kNv, kNo, 0, 0, kNo, kNo, true,
                  [=] { rsd_XaikjYak(kX, kS1, kQ, kNo, kNv); },
                  [](const Dense& X, const V& y, const V&, const V&, int64_t j, int64_t i) {
                    // Mind the order: the row index of the result is j, the sliced index of X, and
                    // the column is i. With both extents equal to 3 an exchanged pair would show
                    // only in the values.
                    double t = 0.0;
                    for (int64_t k = 0; k < kNo; ++k)
                      for (int64_t a = 0; a < kNv; ++a)
                        t += (2.0 * X.at(a, i, k, j) - X.at(a, i, j, k)) * y[a + kNv * k];
                    return t;
                  }});
  // The summed j and k come from a square matrix, k being the sliced index of the first and an
  // inner one of the second term, so the exchange part needs the other slices' order.
  rows.push_back({"rsd_XajikYjk", make(2, {kNv, kNo, kNo, kNo}), kNo, kNo, 0, 0, kNv, kNo, false,
                  [=] { rsd_XajikYjk(kX, kS1, kQ, kNo, kNv, c); },
                  [=](const Dense& X, const V& y, const V&, const V& R, int64_t a, int64_t i) {
                    double t = 0.0;
                    for (int64_t k = 0; k < kNo; ++k)
                      for (int64_t j = 0; j < kNo; ++j)
                        t += (2.0 * X.at(a, j, i, k) - X.at(a, j, k, i)) * y[j + kNo * k];
                    return R[a + kNv * i] + c * t;
                  }});
  rows.push_back({"usd_XajikYjk", make(2, {Na, Nj, Ni, Nj}), Nj, Nj, 0, 0, Na, Ni, false,
                  [=] { usd_XajikYjk(kX, kS1, kQ, Ni, Nj, Na, c); },
                  [=](const Dense& X, const V& y, const V&, const V& R, int64_t a, int64_t i) {
                    double t = 0.0;
                    for (int64_t k = 0; k < Nj; ++k)
                      for (int64_t j = 0; j < Nj; ++j) t += X.at(a, j, i, k) * y[j + Nj * k];
                    return R[a + Na * i] + c * t;
                  }});
  rows.push_back({"rsd_XbaciYcb", make(2, {kNv, kNv, kNv, kNo}), kNv, kNv, 0, 0, kNv, kNo, false,
                  [=] { rsd_XbaciYcb(kX, kS1, kQ, kNo, kNv, c); },
                  [=](const Dense& X, const V& y, const V&, const V& R, int64_t a, int64_t i) {
                    double t = 0.0;
                    for (int64_t cc = 0; cc < kNv; ++cc)
                      for (int64_t b = 0; b < kNv; ++b)
                        t += (2.0 * X.at(b, a, cc, i) - X.at(a, b, cc, i)) * y[cc + kNv * b];
                    return R[a + kNv * i] + c * t;
                  }});
  // The extents are handed over as Ni, Nb, Na, with the summed one before the outer one, unlike in
  // usd_XajikYjk.
  rows.push_back({"usd_XbaciYcb", make(2, {Nb, Na, Nb, Ni}), Nb, Nb, 0, 0, Na, Ni, false,
                  [=] { usd_XbaciYcb(kX, kS1, kQ, Ni, Nb, Na, c); },
                  [=](const Dense& X, const V& y, const V&, const V& R, int64_t a, int64_t i) {
                    double t = 0.0;
                    for (int64_t cc = 0; cc < Nb; ++cc)
                      for (int64_t b = 0; b < Nb; ++b) t += X.at(b, a, cc, i) * y[cc + Nb * b];
                    return R[a + Na * i] + c * t;
                  }});
  for (int mode : {1, -1}) {
    // X is the record kS1 and Y is kS2; both and the result are whole records on the master, and
    // no sliced record is made for this row.
    rows.push_back({"rsd_XbaYbi " + std::to_string(mode), none, kNv, kNv, kNv, kNo, kNv, kNo, false,
                    [=] { rsd_XbaYbi(kQ, kS1, kS2, kNo, kNv, mode, c); },
                    [=](const Dense&, const V& x, const V& y, const V& R, int64_t a, int64_t i) {
                      double t = 0.0;
                      for (int64_t b = 0; b < kNv; ++b)
                        t += (mode == 1 ? x[b + kNv * a] : x[a + kNv * b]) * y[b + kNv * i];
                      return R[a + kNv * i] + c * t;
                    }});
    // Mode -1 transposes the square matrix X. The row carries e = -0.3, whereas rsd_XbaYbi above
    // adds to the old result unscaled.
    rows.push_back({"rsd_XjiYaj " + std::to_string(mode), none, kNo, kNo, kNv, kNo, kNv, kNo, false,
                    [=] { rsd_XjiYaj(kQ, kS1, kS2, kNo, kNv, mode, c, e); },
                    [=](const Dense&, const V& x, const V& y, const V& R, int64_t a, int64_t i) {
                      double t = 0.0;
                      for (int64_t j = 0; j < kNo; ++j)
                        t += y[a + kNv * j] * (mode == 1 ? x[j + kNo * i] : x[i + kNo * j]);
                      return e * R[a + kNv * i] + c * t;
                    }});
  }
  // Sums over the virtual index and gives an occupied matrix; rsd_XaiYbi in the next row sums over
  // the occupied one and gives a virtual matrix.
  rows.push_back({"rsd_XaiYaj", none, kNv, kNo, kNv, kNo, kNo, kNo, true,
                  [=] { rsd_XaiYaj(kQ, kS1, kS2, kNo, kNv, c, 0.0); },
                  [=](const Dense&, const V& x, const V& y, const V&, int64_t i, int64_t j) {
                    double t = 0.0;
                    for (int64_t a = 0; a < kNv; ++a) t += x[a + kNv * i] * y[a + kNv * j];
                    return c * t;
                  }});
  rows.push_back({"rsd_XaiYbi", none, kNv, kNo, kNv, kNo, kNv, kNv, false,
                  [=] { rsd_XaiYbi(kQ, kS1, kS2, kNo, kNv, c, e); },
                  [=](const Dense&, const V& x, const V& y, const V& R, int64_t a, int64_t b) {
                    double t = 0.0;
                    for (int64_t i = 0; i < kNo; ++i) t += x[a + kNv * i] * y[b + kNv * i];
                    return e * R[a + kNv * b] + c * t;
                  }});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t n = int64_t{row.rows} * row.cols;
    V R0(n);
    for (int64_t x = 0; x < n; ++x)
      R0[x] = row.garbage ? std::numeric_limits<double>::quiet_NaN() : 0.3 * std::cos(1.1 * x + 0.2);
    // The vectors serve both the records and the reference, so here the two cannot drift apart as
    // they could with separately repeated tags.
    const V y1 = m(41, row.r1, row.c1), y2 = row.r2 > 0 ? m(42, row.r2, row.c2) : V{};
    if (row.X.d[0] > 0) test::put(kX, row.X);
    put_whole(kS1, y1, row.r1, row.c1);
    if (row.r2 > 0) put_whole(kS2, y2, row.r2, row.c2);
    put_whole(kQ, R0, row.rows, row.cols);
    row.run();
    const V got = get_whole(kQ, n);
    V want(n);
    // want receives the old values R0 from memory. For rows with garbage set these are NaN, and
    // the lambda must leave them out.
    for (int64_t q = 0; q < row.cols; ++q)
      for (int64_t p = 0; p < row.rows; ++p) want[p + row.rows * q] = row.want(row.X, y1, y2, R0, p, q);
    EXPECT_LT(worst_gap(got, want), 1e-13);
    disk_free(kQ);
    if (row.r2 > 0) disk_free(kS2);
    disk_free(kS1);
    if (row.X.d[0] > 0) disk_free(kX);
  }
}

// Doubles by doubles into two-index results on the master ("ci.Fvo").
TEST_F(Kernels, DoublesDoublesMembersAreTheirFormulas) {
  const char* kQ = sdk::kFvo;
  using V = std::vector<double>;
  struct Row {
    std::string name;
    Dense X, Y;
    int rows, cols;
    double e;  // the form's scaling of the old R (1 for F0 and F1)
    std::function<void()> run;
    // Returns the sum with its factor; the part of the old result is added in the loop at the end,
    // using the e of the row.
    std::function<double(const Dense&, const Dense&, int64_t, int64_t)> sum;  // c sum, without e R
  };
  const double c = 0.6, e = -0.4;
  // A third occupied extent Nk = 4 and others that differ from the outer ones, so that the
  // summation ranges are passed on their own.
  constexpr int Nk = 4, Nl = 2, Nc = 3;
  // The e of a row is given twice, once to the kernel and once in the row, and both must be the
  // same; kernels without such an argument have 1.0 in the row. Several kernels differ only in the
  // order of the indices of Y, which decides whether both operands are sliced over the same index.
  std::vector<Row> rows = {
      {"rsd_XbcajYbcij", make(2, {kNv, kNv, kNv, kNo}), make(3, kVvoo), kNv, kNo, 1.0,
       [] { rsd_XbcajYbcij(kX, kY, sdk::kFvo, kNo, kNv); },
       [](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         // The adapted Y is formed from two elements of the same slice, as b and c are both inner
         // indices; X and Y are sliced over the same j.
         double t = 0.0;
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t cc = 0; cc < kNv; ++cc)
             for (int64_t b = 0; b < kNv; ++b) t += X.at(b, cc, a, j) * (2.0 * Y.at(b, cc, i, j) - Y.at(cc, b, i, j));
         return t;
       }},
      {"usd_XbcajYbcij", make(2, {Na, Nc, Na, Nj}), make(3, {Na, Nc, Ni, Nj}), Na, Ni, e,
       [=] { usd_XbcajYbcij(kX, kY, sdk::kFvo, Ni, Nj, Na, c, e, Nc); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t j = 0; j < Nj; ++j)
           for (int64_t cc = 0; cc < Nc; ++cc)
             for (int64_t b = 0; b < Na; ++b) t += X.at(b, cc, a, j) * Y.at(b, cc, i, j);
         return c * t;
       }},
      {"rsd_XbijkYbajk", make(2, {kNv, kNo, kNo, kNo}), make(3, kVvoo), kNv, kNo, e,
       [=] { rsd_XbijkYbajk(kX, kY, sdk::kFvo, kNo, kNv, c, e); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t k = 0; k < kNo; ++k)
           for (int64_t j = 0; j < kNo; ++j)
             for (int64_t b = 0; b < kNv; ++b) t += X.at(b, i, j, k) * (2.0 * Y.at(b, a, j, k) - Y.at(a, b, j, k));
         return c * t;
       }},
      {"usd_XbijkYbajk", make(2, {Nb, Ni, Nj, Ni}), make(3, {Nb, Na, Nj, Ni}), Na, Ni, 0.0,
       [=] { usd_XbijkYbajk(kX, kY, sdk::kFvo, Nj, Ni, Nb, c, 0.0, Na); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         // The extents go in as Nj, Ni, Nb, with Na last. Because e is 0.0 in this row the loop
         // below starts the record from NaN.
         double t = 0.0;
         for (int64_t k = 0; k < Ni; ++k)
           for (int64_t j = 0; j < Nj; ++j)
             for (int64_t b = 0; b < Nb; ++b) t += X.at(b, i, j, k) * Y.at(b, a, j, k);
         return c * t;
       }},
      {"rsd_XbjikYabjk", make(2, {kNv, kNo, kNo, kNo}), make(3, kVvoo), kNv, kNo, 1.0,
       [=] { rsd_XbjikYabjk(kX, kY, sdk::kFvo, kNo, kNv, c); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t k = 0; k < kNo; ++k)
           for (int64_t j = 0; j < kNo; ++j)
             for (int64_t b = 0; b < kNv; ++b) t += X.at(b, j, i, k) * Y.at(a, b, j, k);
         return c * t;
       }},
      {"usd_XbjikYabjk", make(2, {Na, Nj, Ni, Nj}), make(3, {Na, Na, Nj, Nj}), Na, Ni, 1.0,
       [=] { usd_XbjikYabjk(kX, kY, sdk::kFvo, Ni, Nj, Na, c); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t k = 0; k < Nj; ++k)
           for (int64_t j = 0; j < Nj; ++j)
             for (int64_t b = 0; b < Na; ++b) t += X.at(b, j, i, k) * Y.at(a, b, j, k);
         return c * t;
       }},
      {"rsd_XbjkiYabjk", make(2, {kNv, kNo, kNo, kNo}), make(3, kVvoo), kNv, kNo, 1.0,
       [=] { rsd_XbjkiYabjk(kX, kY, sdk::kFvo, kNo, kNv, c); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         // X is read as (b, j, k, i), so the free index i is its sliced one while Y is sliced over
         // the summed k. In the two rows before, X had k last and the slices matched.
         double t = 0.0;
         for (int64_t k = 0; k < kNo; ++k)
           for (int64_t j = 0; j < kNo; ++j)
             for (int64_t b = 0; b < kNv; ++b) t += X.at(b, j, k, i) * Y.at(a, b, j, k);
         return c * t;
       }},
      {"usd_XbjkiYabjk", make(2, {Nb, Ni, Nk, Ni}), make(3, {Na, Nb, Ni, Nk}), Na, Ni, 1.0,
       [=] { usd_XbjkiYabjk(kX, kY, sdk::kFvo, Ni, Nk, Na, c, Nb); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t k = 0; k < Nk; ++k)
           for (int64_t j = 0; j < Ni; ++j)
             for (int64_t b = 0; b < Nb; ++b) t += X.at(b, j, k, i) * Y.at(a, b, j, k);
         return c * t;
       }},
      {"rsd_XajklYijkl", make(2, {kNv, kNo, kNo, kNo}), make(3, kOooo), kNv, kNo, 1.0,
       [=] { rsd_XajklYijkl(kX, kY, sdk::kFvo, kNo, kNv, c); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t l = 0; l < kNo; ++l)
           for (int64_t k = 0; k < kNo; ++k)
             for (int64_t j = 0; j < kNo; ++j) t += X.at(a, j, k, l) * (2.0 * Y.at(i, j, k, l) - Y.at(j, i, k, l));
         return c * t;
       }},
      {"usd_XajklYijkl", make(2, {Na, Ni, Nl, Nl}), make(3, {Ni, Ni, Nl, Nl}), Na, Ni, 1.0,
       [=] { usd_XajklYijkl(kX, kY, sdk::kFvo, Ni, Nl, Na, c); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t l = 0; l < Nl; ++l)
           for (int64_t k = 0; k < Nl; ++k)
             for (int64_t j = 0; j < Ni; ++j) t += X.at(a, j, k, l) * Y.at(i, j, k, l);
         return c * t;
       }},
      {"usd_XajklYjilk", make(2, {Na, Nj, Ni, Nj}), make(3, {Nj, Ni, Nj, Ni}), Na, Ni, 1.0,
       [=] { usd_XajklYjilk(kX, kY, sdk::kFvo, Ni, Nj, Na, c); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         // Y carries its last pair as (l, k) and is sliced over k, X over l: 2 slices of X against
         // 3 of Y, so the two are never split alike.
         double t = 0.0;
         for (int64_t l = 0; l < Nj; ++l)
           for (int64_t k = 0; k < Ni; ++k)
             for (int64_t j = 0; j < Nj; ++j) t += X.at(a, j, k, l) * Y.at(j, i, l, k);
         return c * t;
       }},
      {"rsd_XajklYklij", make(2, {kNv, kNo, kNo, kNo}), make(3, kOooo), kNv, kNo, 1.0,
       [=] { rsd_XajklYklij(kX, kY, sdk::kFvo, kNo, kNv, c); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         // The summed k and l form the first pair of Y and the free i stands inside it; the slices
         // of Y belong to i, those of X to l.
         double t = 0.0;
         for (int64_t l = 0; l < kNo; ++l)
           for (int64_t k = 0; k < kNo; ++k)
             for (int64_t j = 0; j < kNo; ++j) t += X.at(a, j, k, l) * Y.at(k, l, i, j);
         return c * t;
       }},
      {"usd_XajklYklij", make(2, {Na, Nj, Ni, Nj}), make(3, {Ni, Nj, Ni, Nj}), Na, Ni, e,
       [=] { usd_XajklYklij(kX, kY, sdk::kFvo, Ni, Nj, Na, c, e); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         double t = 0.0;
         for (int64_t l = 0; l < Nj; ++l)
           for (int64_t k = 0; k < Ni; ++k)
             for (int64_t j = 0; j < Nj; ++j) t += X.at(a, j, k, l) * Y.at(k, l, i, j);
         return c * t;
       }},
      {"usd_XajklYlkji", make(2, {Na, Nj, Ni, Nj}), make(3, {Nj, Ni, Nj, Ni}), Na, Ni, e,
       [=] { usd_XajklYlkji(kX, kY, sdk::kFvo, Ni, Nj, Na, c, e); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
         // The whole of Y is read with both pairs reversed, Y(l, k, j, i), with the extents (2, 3,
         // 2, 3).
         double t = 0.0;
         for (int64_t l = 0; l < Nj; ++l)
           for (int64_t k = 0; k < Ni; ++k)
             for (int64_t j = 0; j < Nj; ++j) t += X.at(a, j, k, l) * Y.at(l, k, j, i);
         return c * t;
       }},
      {"rsd_XabikYabjk", make(2, kVvoo), make(3, kVvoo), kNo, kNo, e,
       [=] { rsd_XabikYabjk(kX, kY, sdk::kFvo, kNo, kNv, c, e); },
       [=](const Dense& X, const Dense& Y, int64_t i, int64_t j) {
         double t = 0.0;
         for (int64_t k = 0; k < kNo; ++k)
           for (int64_t b = 0; b < kNv; ++b)
             for (int64_t a = 0; a < kNv; ++a) t += X.at(a, b, i, k) * (2.0 * Y.at(a, b, j, k) - Y.at(b, a, j, k));
         return c * t;
       }},
      {"usd_XabikYabjk", make(2, {Na, Nb, Ni, Nk}), make(3, {Na, Nb, Ni, Nk}), Ni, Ni, e,
       [=] { usd_XabikYabjk(kX, kY, sdk::kFvo, Ni, Nk, Na, c, e, Nb); },
       [=](const Dense& X, const Dense& Y, int64_t i, int64_t j) {
         double t = 0.0;
         for (int64_t k = 0; k < Nk; ++k)
           for (int64_t b = 0; b < Nb; ++b)
             for (int64_t a = 0; a < Na; ++a) t += X.at(a, b, i, k) * Y.at(a, b, j, k);
         return c * t;
       }},
      {"usd_XabkiYabkj", make(2, {Na, Nb, Nk, Ni}), make(3, {Na, Nb, Nk, Ni}), Ni, Ni, e,
       [=] { usd_XabkiYabkj(kX, kY, sdk::kFvo, Nk, Ni, Na, c, e, Nb); },
       [=](const Dense& X, const Dense& Y, int64_t i, int64_t j) {
         // Both operands are sliced over their free index, i for X and j for Y. Each element of
         // the result joins one slice of X with one of Y, possibly from different processes,
         // whereas in the row before the two shared the summed k.
         double t = 0.0;
         for (int64_t k = 0; k < Nk; ++k)
           for (int64_t b = 0; b < Nb; ++b)
             for (int64_t a = 0; a < Na; ++a) t += X.at(a, b, k, i) * Y.at(a, b, k, j);
         return c * t;
       }},
      {"rsd_XacijYbcij", make(2, kVvoo), make(3, kVvoo), kNv, kNv, 0.0,
       [=] { rsd_XacijYbcij(kX, kY, sdk::kFvo, kNo, kNv, c, 0.0); },
       [=](const Dense& X, const Dense& Y, int64_t a, int64_t b) {
         double t = 0.0;
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t cc = 0; cc < kNv; ++cc)
               t += X.at(a, cc, i, j) * (2.0 * Y.at(b, cc, i, j) - Y.at(cc, b, i, j));
         return c * t;
       }},
  };
  for (int mode : {1, -1}) {
    // The kernel's codes are 0 for the form 2 X_abcj - X_bacj and -1 for the exchanged one; the
    // loop variable 1 is only this table's name for the first.
    rows.push_back({"rsd_XabcjYcbij " + std::to_string(mode), make(2, {kNv, kNv, kNv, kNo}), make(3, kVvoo), kNv, kNo,
                    1.0, [=] { rsd_XabcjYcbij(kX, kY, sdk::kFvo, kNo, kNv, mode == 1 ? 0 : -1, c); },
                    [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
                      double t = 0.0;
                      for (int64_t j = 0; j < kNo; ++j)
                        for (int64_t cc = 0; cc < kNv; ++cc)
                          for (int64_t b = 0; b < kNv; ++b) {
                            const double x = mode == 1 ? 2.0 * X.at(a, b, cc, j) - X.at(b, a, cc, j)
                                                       : 2.0 * X.at(b, a, cc, j) - X.at(a, b, cc, j);
                            t += x * Y.at(cc, b, i, j);
                          }
                      return c * t;
                    }});
    rows.push_back({"usd_XabcjYcbij " + std::to_string(mode),
                    make(2, mode == 1 ? Shape{Na, Nb, Nc, Nj} : Shape{Nb, Na, Nc, Nj}), make(3, {Nc, Nb, Ni, Nj}), Na,
                    Ni, 1.0, [=] { usd_XabcjYcbij(kX, kY, sdk::kFvo, Ni, Nj, Na, c, Nb, Nc, mode); },
                    [=](const Dense& X, const Dense& Y, int64_t a, int64_t i) {
                      double t = 0.0;
                      for (int64_t j = 0; j < Nj; ++j)
                        for (int64_t cc = 0; cc < Nc; ++cc)
                          for (int64_t b = 0; b < Nb; ++b)
                            t += (mode == 1 ? X.at(a, b, cc, j) : X.at(b, a, cc, j)) * Y.at(cc, b, i, j);
                      return c * t;
                    }});
    // Mode -1 changes the stored order of both operands at once, so X and Y have the same shape in
    // either mode.
    rows.push_back({"usd_XacijYbcij " + std::to_string(mode), make(2, mode == 1 ? Shape{Na, Nc, Ni, Nj} : Shape{Nc, Na, Ni, Nj}),
                    make(3, mode == 1 ? Shape{Na, Nc, Ni, Nj} : Shape{Nc, Na, Ni, Nj}), Na, Na, e,
                    [=] { usd_XacijYbcij(kX, kY, sdk::kFvo, Ni, Nj, Na, c, e, Nc, mode); },
                    [=](const Dense& X, const Dense& Y, int64_t a, int64_t b) {
                      double t = 0.0;
                      for (int64_t j = 0; j < Nj; ++j)
                        for (int64_t i = 0; i < Ni; ++i)
                          for (int64_t cc = 0; cc < Nc; ++cc)
                            t += mode == 1 ? X.at(a, cc, i, j) * Y.at(b, cc, i, j) : X.at(cc, a, i, j) * Y.at(cc, b, i, j);
                      return c * t;
                    }});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t n = int64_t{row.rows} * row.cols;
    V R0(n);
    // Takes the NaN start from e and not from a separate flag, so a row with e = 0 checks the
    // overwriting without further marking.
    for (int64_t x = 0; x < n; ++x)
      R0[x] = row.e == 0.0 ? std::numeric_limits<double>::quiet_NaN() : 0.3 * std::cos(1.1 * x + 0.2);
    test::put(kX, row.X);
    test::put(kY, row.Y);
    put_whole(kQ, R0, row.rows, row.cols);
    row.run();
    const V got = get_whole(kQ, n);
    // The old value is left out completely for e = 0, since 0 times NaN would make the expected
    // matrix NaN as well.
    V want(n);
    for (int64_t q = 0; q < row.cols; ++q)
      for (int64_t p = 0; p < row.rows; ++p)
        want[p + row.rows * q] = (row.e == 0.0 ? 0.0 : row.e * R0[p + row.rows * q]) + row.sum(row.X, row.Y, p, q);
    EXPECT_LT(worst_gap(got, want), 1e-13);
    disk_free(kQ);
    disk_free(kY);
    disk_free(kX);
  }
}

// Three-occupied and three-virtual intermediates.
TEST_F(Kernels, IntermediateMembersAreTheirFormulas) {
  using test::ref_apply;
  // N4 = 3 is the second virtual extent of the two kernels that take one, against Na = 4; Nl = 4
  // is a summed occupied range that differs from both Ni and Nj.
  constexpr int Nl = 4, N4 = 3;
  const double c = 0.9, e = 0.4;
  // The order of this table matters: the squeezed runs at the end of the test address the first
  // two entries by their number. New cases belong after them.
  std::vector<Case> cases = {
      {"rsd_XbcakYbcij", nan_tensor({kNv, kNo, kNo, kNo}), make(2, {kNv, kNv, kNv, kNo}), make(3, kVvoo),
       [=] { rsd_XbcakYbcij(kR, kX, kY, kNo, kNv, c); },
       [=](Dense& R, const Dense& X, const Dense& Y) {
         // The four arguments are the positions of the result, whatever their names: the second
         // one is the occupied index k here, and it comes from the slice index of X.
         ref_apply(R, 0.0, c, false, [&](int64_t a, int64_t k, int64_t i, int64_t j) {
           double t = 0.0;
           for (int64_t cc = 0; cc < kNv; ++cc)
             for (int64_t b = 0; b < kNv; ++b) t += X.at(b, cc, a, k) * Y.at(b, cc, i, j);
           return t;
         });
       }},
      {"usd_XbcakYbcij", nan_tensor({Na, Nj, Ni, Nj}), make(2, {N4, Na, Na, Nj}), make(3, {N4, Na, Ni, Nj}),
       [=] { usd_XbcakYbcij(kR, kX, kY, Ni, Nj, Na, c, N4); },
       [=](Dense& R, const Dense& X, const Dense& Y) {
         ref_apply(R, 0.0, c, false, [&](int64_t a, int64_t k, int64_t i, int64_t j) {
           double t = 0.0;
           for (int64_t cc = 0; cc < Na; ++cc)
             for (int64_t b = 0; b < N4; ++b) t += X.at(b, cc, a, k) * Y.at(b, cc, i, j);
           return t;
         });
       }},
      {"rsd_XbiklYbajl", nan_tensor({kNv, kNo, kNo, kNo}), make(2, {kNv, kNo, kNo, kNo}), make(3, kVvoo),
       [] { rsd_XbiklYbajl(kR, kX, kY, kNo, kNv); },
       [](Dense& R, const Dense& X, const Dense& Y) {
         // Two terms with different use of Y: in the first the pair is (b, a) with j, in the
         // second (a, b) with i. Both sum over l, the sliced index of X and of Y.
         ref_apply(R, 0.0, 1.0, false, [&](int64_t a, int64_t k, int64_t i, int64_t j) {
           double t = 0.0;
           for (int64_t l = 0; l < kNo; ++l)
             for (int64_t b = 0; b < kNv; ++b) t += X.at(b, i, k, l) * Y.at(b, a, j, l) + X.at(b, j, k, l) * Y.at(a, b, i, l);
           return t;
         });
       }},
      {"rsd_XbjklYabil", nan_tensor({kNv, kNo, kNo, kNo}), make(2, {kNv, kNo, kNo, kNo}), make(3, kVvoo),
       [] { rsd_XbjklYabil(kR, kX, kY, kNo, kNv); },
       [](Dense& R, const Dense& X, const Dense& Y) {
         // The minus sign belongs to the kernel's own definition and is not passed to it; the
         // reference carries it as the factor -1.0.
         ref_apply(R, 0.0, -1.0, false, [&](int64_t a, int64_t k, int64_t i, int64_t j) {
           double t = 0.0;
           for (int64_t l = 0; l < kNo; ++l)
             for (int64_t b = 0; b < kNv; ++b) t += X.at(b, j, l, k) * (2.0 * Y.at(a, b, i, l) - Y.at(b, a, i, l));
           return t;
         });
       }},
      {"usd_XbilkYbalj", make(1, {Na, Nj, Ni, Nj}), make(2, {Nb, Ni, Nl, Nj}), make(3, {Nb, Na, Nl, Nj}),
       [=] { usd_XbilkYbalj(kR, kX, kY, Ni, Nj, Nl, c, e, Na, Nb); },
       [=](Dense& R, const Dense& X, const Dense& Y) {
         ref_apply(R, e, c, false, [&](int64_t a, int64_t k, int64_t i, int64_t j) {
           double t = 0.0;
           for (int64_t l = 0; l < Nl; ++l)
             for (int64_t b = 0; b < Nb; ++b) t += X.at(b, i, l, k) * Y.at(b, a, l, j);
           return t;
         });
       }},
      {"usd_XbiklYablj", nan_tensor({Na, Nj, Ni, Nj}), make(2, {Nb, Ni, Nj, Nl}), make(3, {Na, Nb, Nl, Nj}),
       [=] { usd_XbiklYablj(kR, kX, kY, Ni, Nj, Nl, c, 0.0, Na, Nb); },
       [=](Dense& R, const Dense& X, const Dense& Y) {
         // Here the summed l is the last index of X but an inner one of Y, so X slices from the
         // whole group enter each result slice j.
         ref_apply(R, 0.0, c, false, [&](int64_t a, int64_t k, int64_t i, int64_t j) {
           double t = 0.0;
           for (int64_t l = 0; l < Nl; ++l)
             for (int64_t b = 0; b < Nb; ++b) t += X.at(b, i, k, l) * Y.at(a, b, l, j);
           return t;
         });
       }},
      {"usd_XbjlkYabil", make(1, {Na, Nj, Ni, Nj}), make(2, {Nb, Nj, Nl, Nj}), make(3, {Na, Nb, Ni, Nl}),
       [=] { usd_XbjlkYabil(kR, kX, kY, Ni, Nj, Nl, c, e, Na, Nb); },
       [=](Dense& R, const Dense& X, const Dense& Y) {
         ref_apply(R, e, c, false, [&](int64_t a, int64_t k, int64_t i, int64_t j) {
           double t = 0.0;
           for (int64_t l = 0; l < Nl; ++l)
             for (int64_t b = 0; b < Nb; ++b) t += X.at(b, j, l, k) * Y.at(a, b, i, l);
           return t;
         });
       }},
      {"rsd_XabjkYcijk", make(1, {kNv, kNv, kNv, kNo}), make(2, kVvoo), make(3, {kNv, kNo, kNo, kNo}),
       [=] { rsd_XabjkYcijk(kR, kX, kY, kNo, kNv, c); },
       [=](Dense& R, const Dense& X, const Dense& Y) {
         // The result has three virtual indices and the last one, i, comes from the second
         // position of Y, while both operands are sliced over the summed k.
         ref_apply(R, 1.0, c, false, [&](int64_t a, int64_t b, int64_t cc, int64_t i) {
           double t = 0.0;
           for (int64_t k = 0; k < kNo; ++k)
             for (int64_t j = 0; j < kNo; ++j) t += (2.0 * X.at(a, b, j, k) - X.at(b, a, j, k)) * Y.at(cc, i, j, k);
           return t;
         });
       }},
      {"usd_XabjkYcijk", make(1, {N4, Na, Na, Ni}), make(2, {N4, Na, Nj, Ni}), make(3, {Na, Ni, Nj, Ni}),
       [=] { usd_XabjkYcijk(kR, kX, kY, Nj, Ni, Na, c, N4); },
       [=](Dense& R, const Dense& X, const Dense& Y) {
         ref_apply(R, 1.0, c, false, [&](int64_t a, int64_t b, int64_t cc, int64_t i) {
           double t = 0.0;
           for (int64_t k = 0; k < Ni; ++k)
             for (int64_t j = 0; j < Nj; ++j) t += X.at(a, b, j, k) * Y.at(cc, i, j, k);
           return t;
         });
       }},
  };
  // The full arena first, as in the other tests, so the squeezed runs below test the batching
  // alone.
  for (const Case& k : cases) check(k);
  // XbcakYbcij by batches of result slices: one slice a batch.
  const int64_t sr = int64_t{kNv} * kNo * kNo, sy = int64_t{kNv} * kNv * kNo;
  // check_squeezed leaves one and a half slots, so two thirds are passed to end up with exactly
  // one: 45 + 75 + 15 = 135 doubles become 90, and 3 * 90 / 2 is 135 again.
  check_squeezed(cases[0], int64_t{kNv} * kNv * kNv + 1, 2 * (sr + sy + kNv * kNo) / 3);
  // The same reckoning with unequal extents: 24 + 36 + 12 = 72 doubles, passed as 48 and restored
  // to 72. The sums must stay divisible so that no double is lost in the integer division.
  check_squeezed(cases[1], int64_t{N4} * Na * Na + 1, 2 * (int64_t{Na} * Nj * Ni + N4 * Na * Ni + Na * Ni) / 3);
}

// Ionised-state kernels: voo tensors as (Nv, No, 1, No) records, vvo as
// (Nv, Nv, 1, No); two-index and one-index operands whole on the master.
TEST_F(Kernels, IonisedStateMembersAreTheirFormulas) {
  const auto kS1 = ci_name("Tvo"), kS2 = ci_name("Zvo");
  const char* kQ = sdk::kFvo;
  // An operand or result with its record name. sliced selects put and gather for records split
  // over the group, otherwise put_whole and get_whole for those held by the master.
  struct Op {
    const char* name;
    bool sliced;
    Dense t;
  };
  // The order of ops is the order in which the reference sees them as o[0], o[1], and the result
  // must be last, since the loop below takes it from the end.
  struct Row {
    std::string name;
    std::vector<Op> ops;  // operands, then the result last
    std::function<void()> run;
    std::function<void(const std::vector<Dense>&, Dense&)> ref;  // result updated in place
  };
  const double c = 0.7, e = -0.5;
  // The third extent is 1, so the second occupied index is the last one and the record can be
  // split into slices like the four-index ones; a voo slice holds 15 doubles, a vvo slice 25.
  const Shape voo{kNv, kNo, 1, kNo}, vvo{kNv, kNv, 1, kNo};
  auto whole = [](int tag, int rows, int cols) { return test::dense(tag, rows, cols, 1, 1); };
  // The NaN start for whole records, as nan_tensor provides it for sliced ones; the tag is
  // irrelevant because the values are replaced.
  auto nanw = [](int rows, int cols) {
    Dense t = test::dense(0, rows, cols, 1, 1);
    for (double& x : t.v) x = std::numeric_limits<double>::quiet_NaN();
    return t;
  };
  // Hides the dummy third index. It fits both kinds of tensor: the middle argument is occupied for
  // voo and virtual for vvo.
  auto v3 = [](const Dense& t, int64_t a, int64_t i, int64_t j) { return t.at(a, i, 0, j); };  // voo / vvo
  auto w2 = [](const Dense& t, int64_t p, int64_t q) { return t.at(p, q, 0, 0); };
  // The adapted combination 2 t_ajk - t_akj. It exchanges the last two indices and so fits voo
  // tensors only; one of its two elements lies in another slice unless j = k.
  auto H = [&](const Dense& t, int64_t a, int64_t j, int64_t k) { return 2.0 * v3(t, a, j, k) - v3(t, a, k, j); };
  std::vector<Row> rows = {
      {"rsd_XaijYai",
       {{kX, true, make(2, voo)}, {kS1, false, whole(3, kNv, kNo)}, {kQ, false, whole(1, 1, kNo)}},
       [=] { rsd_XaijYai(kX, kS1, kQ, kNo, kNv, c, e); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // The occupied exchange is taken in X here, and the free index j is the sliced one in the
         // first term but an inner one in the second.
         for (int64_t j = 0; j < kNo; ++j) {
           double t = 0.0;
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) t += (2.0 * v3(o[0], a, i, j) - v3(o[0], a, j, i)) * w2(o[1], a, i);
           R.at(0, j, 0, 0) = e * R.at(0, j, 0, 0) + c * t;
         }
       }},
      {"rsd_XaijkYajk",
       {{kY, true, make(2, voo)}, {kX, true, make(3, {kNv, kNo, kNo, kNo})}, {kQ, false, whole(1, 1, kNo)}},
       [=] { rsd_XaijkYajk(kY, kX, kQ, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Note the order of the table: o[0] is the voo tensor from the kY record and o[1] the
         // four-index one from kX.
         for (int64_t i = 0; i < kNo; ++i) {
           double t = 0.0;
           for (int64_t k = 0; k < kNo; ++k)
             for (int64_t j = 0; j < kNo; ++j)
               for (int64_t a = 0; a < kNv; ++a) t += o[1].at(a, i, j, k) * H(o[0], a, j, k);
           R.at(0, i, 0, 0) += c * t;
         }
       }},
      {"rsd_XabjkYajk",
       {{kY, true, make(2, voo)}, {kX, true, make(3, kVvoo)}, {kQ, false, nanw(1, kNv)}},
       [=] { rsd_XabjkYajk(kY, kX, kQ, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // The result is indexed by a virtual orbital and starts from NaN, unlike the two rows
         // before, which add to finite values.
         for (int64_t b = 0; b < kNv; ++b) {
           double t = 0.0;
           for (int64_t k = 0; k < kNo; ++k)
             for (int64_t j = 0; j < kNo; ++j)
               for (int64_t a = 0; a < kNv; ++a)
                 t += (2.0 * o[1].at(a, b, j, k) - o[1].at(b, a, j, k)) * v3(o[0], a, j, k);
           R.at(0, b, 0, 0) = c * t;
         }
       }},
      {"rsd_XabijYabi",
       {{kX, true, make(2, kVvoo)}, {kY, true, make(3, vvo)}, {kQ, false, whole(1, 1, kNo)}},
       [=] { rsd_XabijYabi(kX, kY, kQ, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // For a vvo tensor the adaptation exchanges the two virtual indices, so it is written out
         // instead of using H.
         for (int64_t j = 0; j < kNo; ++j) {
           double t = 0.0;
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t b = 0; b < kNv; ++b)
               for (int64_t a = 0; a < kNv; ++a)
                 t += o[0].at(a, b, i, j) * (2.0 * v3(o[1], a, b, i) - v3(o[1], b, a, i));
           R.at(0, j, 0, 0) += c * t;
         }
       }},
      {"rsd_XaiYa",
       {{kS1, false, whole(2, kNv, kNo)}, {kS2, false, whole(3, kNv, 1)}, {kQ, false, whole(1, kNo, 1)}},
       [=] { rsd_XaiYa(kS1, kS2, kQ, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t i = 0; i < kNo; ++i)
           for (int64_t a = 0; a < kNv; ++a) R.at(i, 0, 0, 0) += c * w2(o[0], a, i) * w2(o[1], a, 0);
       }},
      {"rsd_XakiYakj",
       {{kX, true, make(2, voo)}, {kY, true, make(3, voo)}, {kQ, false, whole(1, kNo, kNo)}},
       [=] { rsd_XakiYakj(kQ, kX, kY, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Both positions of the summed occupied index contribute: once k stands before the free
         // index, once after it, each time with the adapted X.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i) {
             double t = 0.0;
             for (int64_t k = 0; k < kNo; ++k)
               for (int64_t a = 0; a < kNv; ++a)
                 t += H(o[0], a, k, i) * v3(o[1], a, k, j) + H(o[0], a, i, k) * v3(o[1], a, j, k);
             R.at(i, j, 0, 0) += c * t;
           }
       }},
      {"rsd_XaijYbij",
       {{kX, true, make(2, voo)}, {kY, true, make(3, voo)}, {kQ, false, nanw(kNv, kNv)}},
       [=] { rsd_XaijYbij(kQ, kX, kY, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t b = 0; b < kNv; ++b)
           for (int64_t a = 0; a < kNv; ++a) {
             double t = 0.0;
             for (int64_t j = 0; j < kNo; ++j)
               for (int64_t i = 0; i < kNo; ++i) t += H(o[0], a, i, j) * v3(o[1], b, i, j);
             R.at(a, b, 0, 0) = c * t;
           }
       }},
      {"rsd_XaijYj",
       {{kX, true, make(2, voo)}, {kS1, false, whole(3, 1, kNo)}, {kQ, false, nanw(kNv, kNo)}},
       [=] { rsd_XaijYj(kQ, kX, kS1, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // The one-index operand is stored as a single row, so it is read as w2(o, 0, j); in the
         // rsd_XiYj row the operands are single columns and read the other way.
         for (int64_t i = 0; i < kNo; ++i)
           for (int64_t a = 0; a < kNv; ++a) {
             double t = 0.0;
             for (int64_t j = 0; j < kNo; ++j) t += H(o[0], a, i, j) * w2(o[1], 0, j);
             R.at(a, i, 0, 0) = c * t;
           }
       }},
      {"rsd_XiYj",
       {{kS1, false, whole(2, kNo, 1)}, {kS2, false, whole(3, kNo, 1)}, {kQ, false, nanw(kNo, kNo)}},
       [=] { rsd_XiYj(kQ, kS1, kS2, kNo, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Symmetrised with weight one half, so for equal operands the result is c times the plain
         // product and not twice that.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             R.at(i, j, 0, 0) = 0.5 * c * (w2(o[0], i, 0) * w2(o[1], j, 0) + w2(o[1], i, 0) * w2(o[0], j, 0));
       }},
      {"rsd_XaiYj",
       {{kS1, false, whole(2, kNv, kNo)}, {kS2, false, whole(3, 1, kNo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XaiYj(kR, kS1, kS2, kNo, kNv, c, e); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a)
               R.at(a, i, 0, j) = e * R.at(a, i, 0, j) + c * w2(o[0], a, i) * w2(o[1], 0, j);
       }},
      {"rsd_XakijYk",
       {{kX, true, make(2, {kNv, kNo, kNo, kNo})}, {kS1, false, whole(3, 1, kNo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XakijYk(kR, kX, kS1, kNo, kNv, c, e); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t k = 0; k < kNo; ++k) t += o[0].at(a, k, i, j) * w2(o[1], 0, k);
               R.at(a, i, 0, j) = e * R.at(a, i, 0, j) + c * t;
             }
       }},
      {"rsd_XakjYki",
       {{kX, true, make(2, voo)}, {kS1, false, whole(3, kNo, kNo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XakjYki(kR, kX, kS1, kNo, kNv, c, e); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Compared with the row rsd_XaikYkj the summed index is the inner one; there it is the
         // sliced index of X and the sum runs over the slices.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t k = 0; k < kNo; ++k) t += v3(o[0], a, k, j) * w2(o[1], k, i);
               R.at(a, i, 0, j) = e * R.at(a, i, 0, j) + c * t;
             }
       }},
      {"rsd_XbijYba",
       {{kX, true, make(2, voo)}, {kS1, false, whole(3, kNv, kNv)}, {kR, true, make(1, voo)}},
       [=] { rsd_XbijYba(kR, kX, kS1, kNo, kNv, c, 0.0); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Y is read as (b, a), with the summed index first. Since e is 0.0 the old values drop
         // out, although the start is finite.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t b = 0; b < kNv; ++b) t += w2(o[1], b, a) * v3(o[0], b, i, j);
               R.at(a, i, 0, j) = c * t;
             }
       }},
      {"rsd_XaikYkj",
       {{kX, true, make(2, voo)}, {kS1, false, whole(3, kNo, kNo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XaikYkj(kR, kX, kS1, kNo, kNv, c, e); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t k = 0; k < kNo; ++k) t += v3(o[0], a, i, k) * w2(o[1], k, j);
               R.at(a, i, 0, j) = e * R.at(a, i, 0, j) + c * t;
             }
       }},
      {"rsd_XabijYj",
       {{kX, true, make(2, kVvoo)}, {kS1, false, whole(3, 1, kNo)}, {kR, true, make(1, vvo)}},
       [=] { rsd_XabijYj(kR, kX, kS1, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t i = 0; i < kNo; ++i)
           for (int64_t b = 0; b < kNv; ++b)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t j = 0; j < kNo; ++j) t += o[0].at(a, b, i, j) * w2(o[1], 0, j);
               R.at(a, b, 0, i) = c * t;
             }
       }},
      {"rsd_XijklYakl",
       {{kX, true, make(2, kOooo)}, {kY, true, make(3, voo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XijklYakl(kR, kX, kY, kNo, kNv); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // The kernel adds without a factor or e; the sum covers k and l of both operands, l being
         // sliced in each.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t l = 0; l < kNo; ++l)
                 for (int64_t k = 0; k < kNo; ++k) t += o[0].at(i, j, k, l) * v3(o[1], a, k, l);
               R.at(a, i, 0, j) += t;
             }
       }},
      {"rsd_XabikYbkj",
       {{kX, true, make(2, kVvoo)}, {kY, true, make(3, voo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XabikYbkj(kR, kX, kY, kNo, kNv); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Only here is the Y operand adapted; the next two rows subtract their terms and read Y
         // as it is.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t k = 0; k < kNo; ++k)
                 for (int64_t b = 0; b < kNv; ++b) t += o[0].at(a, b, i, k) * H(o[1], b, k, j);
               R.at(a, i, 0, j) += t;
             }
       }},
      {"rsd_XabkiYbkj",
       {{kX, true, make(2, kVvoo)}, {kY, true, make(3, voo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XabkiYbkj(kR, kX, kY, kNo, kNv); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t k = 0; k < kNo; ++k)
                 for (int64_t b = 0; b < kNv; ++b) t += o[0].at(a, b, k, i) * v3(o[1], b, k, j);
               R.at(a, i, 0, j) -= t;
             }
       }},
      {"rsd_XabkjYbik",
       {{kX, true, make(2, kVvoo)}, {kY, true, make(3, voo)}, {kR, true, make(1, voo)}},
       [=] { rsd_XabkjYbik(kR, kX, kY, kNo, kNv); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Y is read as (b, i, k), so the summed k is its sliced index, while X and the result are
         // both sliced over j.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t a = 0; a < kNv; ++a) {
               double t = 0.0;
               for (int64_t k = 0; k < kNo; ++k)
                 for (int64_t b = 0; b < kNv; ++b) t += o[0].at(a, b, k, j) * v3(o[1], b, i, k);
               R.at(a, i, 0, j) -= t;
             }
       }},
      {"rsd_XajkYi",
       {{kX, true, make(2, voo)}, {kS1, false, whole(3, 1, kNo)}, {kR, true, nan_tensor({kNv, kNo, kNo, kNo})}},
       [=] { rsd_XajkYi(kR, kX, kS1, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t k = 0; k < kNo; ++k)
           for (int64_t j = 0; j < kNo; ++j)
             for (int64_t i = 0; i < kNo; ++i)
               for (int64_t a = 0; a < kNv; ++a) R.at(a, i, j, k) = c * H(o[0], a, j, k) * w2(o[1], 0, i);
       }},
      {"rsd_XaijYakl",
       {{kX, true, make(2, voo)}, {kY, true, make(3, voo)}, {kR, true, nan_tensor(kOooo)}},
       [=] { rsd_XaijYakl(kR, kX, kY, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         for (int64_t l = 0; l < kNo; ++l)
           for (int64_t k = 0; k < kNo; ++k)
             for (int64_t j = 0; j < kNo; ++j)
               for (int64_t i = 0; i < kNo; ++i) {
                 double t = 0.0;
                 for (int64_t a = 0; a < kNv; ++a) t += H(o[0], a, i, j) * v3(o[1], a, k, l);
                 R.at(i, j, k, l) = c * t;
               }
       }},
      {"rsd_XbikYajk",
       {{kX, true, make(2, voo)}, {kY, true, make(3, voo)}, {kR, true, nan_tensor(kVvoo)}},
       [=] { rsd_XbikYajk(kR, kX, kY, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // The first operand supplies b with i, the second, adapted one a with j, against the
         // order of the result (a, b, i, j). The two terms differ in the position of the summed k.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t b = 0; b < kNv; ++b)
               for (int64_t a = 0; a < kNv; ++a) {
                 double t = 0.0;
                 for (int64_t k = 0; k < kNo; ++k)
                   t += v3(o[0], b, i, k) * H(o[1], a, j, k) + v3(o[0], b, k, i) * H(o[1], a, k, j);
                 R.at(a, b, i, j) = c * t;
               }
       }},
      {"rsd_XaikYbjk",
       {{kX, true, make(2, voo)}, {kY, true, make(3, voo)}, {kR, true, nan_tensor(kVvoo)}},
       [=] { rsd_XaikYbjk(kR, kX, kY, kNo, kNv, c); },
       [=](const std::vector<Dense>& o, Dense& R) {
         // Both operands are adapted here, and a now comes with i from the first one.
         for (int64_t j = 0; j < kNo; ++j)
           for (int64_t i = 0; i < kNo; ++i)
             for (int64_t b = 0; b < kNv; ++b)
               for (int64_t a = 0; a < kNv; ++a) {
                 double t = 0.0;
                 for (int64_t k = 0; k < kNo; ++k) t += H(o[0], a, i, k) * H(o[1], b, j, k);
                 R.at(a, b, i, j) = c * t;
               }
       }},
  };
  // Mode 0 is the simple sum, mode 2 a combination of adapted and exchanged terms; both overwrite
  // the NaN start.
  for (int mode : {0, 2})
    rows.push_back({"rsd_XcabjYcij " + std::to_string(mode),
                    {{kX, true, make(2, {kNv, kNv, kNv, kNo})}, {kY, true, make(3, voo)}, {kR, true, nan_tensor(vvo)}},
                    [=] { rsd_XcabjYcij(kX, kY, kR, kNo, kNv, mode); },
                    [=](const std::vector<Dense>& o, Dense& R) {
                      for (int64_t i = 0; i < kNo; ++i)
                        for (int64_t b = 0; b < kNv; ++b)
                          for (int64_t a = 0; a < kNv; ++a) {
                            // In mode 0 the free i stands before the summed j in Y, in mode 2 it
                            // stands in both places; the second X term has its first two indices
                            // exchanged and enters with a minus sign.
                            double t = 0.0;
                            for (int64_t j = 0; j < kNo; ++j)
                              for (int64_t cc = 0; cc < kNv; ++cc)
                                t += mode == 0 ? o[0].at(cc, a, b, j) * v3(o[1], cc, i, j)
                                               : o[0].at(a, cc, b, j) * (2.0 * v3(o[1], cc, j, i) - v3(o[1], cc, i, j)) -
                                                     o[0].at(cc, a, b, j) * v3(o[1], cc, j, i);
                            R.at(a, b, 0, i) = t;
                          }
                    }});
  // Works like check, but for a list of operands of mixed kinds, so that sliced and whole records
  // can serve in any place of a row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const Op& op : row.ops) {
      if (op.sliced)
        test::put(op.name, op.t);
      else
        put_whole(op.name, op.t.v, static_cast<int>(op.t.d[0]), static_cast<int>(op.t.d[1]));
    }
    row.run();
    // The result operand doubles as start value: its tensor was written to the record before run
    // and still holds the old elements in memory.
    const Op& res = row.ops.back();
    Dense got = res.t;
    if (res.sliced)
      got = test::gather(res.name, res.t.d[0], res.t.d[1], res.t.d[2], res.t.d[3]);
    else
      got.v = get_whole(res.name, static_cast<int64_t>(res.t.v.size()));
    // The reference gets copies of all entries, the start of the result included, and updates a
    // further copy in place, so the table is left as it was.
    std::vector<Dense> ops;
    for (const Op& op : row.ops) ops.push_back(op.t);
    Dense want = res.t;
    row.ref(ops, want);
    EXPECT_LT(test::relative_error(got, want), 1e-12);
    // Walks the list backwards to free the records in the reverse order of their creation; the
    // names come up again in the next row with other shapes.
    for (auto it = row.ops.rbegin(); it != row.ops.rend(); ++it) disk_free(it->name);
  }
}

}  // namespace
}  // namespace qv
