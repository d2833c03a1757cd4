// The CC2 ladder on tau = t1 t1 with the singles folded into the AO
// integrals, inside a process group (1, 2 and 5 processes; with 5 some own
// no slice). Water cc-pVDZ, one core, four occupied orbitals, orbitals and
// singles without structure. Reference: the pair route, r_H22Tnn on the
// doubles t_ai t_bj, added to the same start; in one pass, in passes of one
// orbital (the arena squeezed) and, with room for none, the pair route's
// turn: false and the record untouched.
#include "correlation/sd/methods/cc2_ladder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"

namespace qv::cc2_ladder_test {
namespace {

namespace r = sd_rec;

constexpr char kV[] = "VNNNNs";
constexpr char kC[] = "cc2.C";
constexpr int kNc = 0, kNo = 5;

class Cc2Ladder : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    prepare();
    write_record(kV, b_, Writer::kGroups, 1e-14);
    n = n_;
    nv = n - kNc - kNo;
    rsd_alloc(kC, n, n, 0, 0, 1);
    rsd_alloc(r::kTvo, nv, kNo, 0, 0, 1);
    if (master) {
      std::vector<double> C(int64_t{n} * n), t(int64_t{nv} * kNo);
      for (size_t x = 0; x < C.size(); ++x) C[x] = std::sin(0.61 * x + 0.2) * 0.4;
      for (size_t x = 0; x < t.size(); ++x) t[x] = std::cos(1.3 * x + 0.5) * 0.1;
      disk_write(kC, 0, C.data(), 8 * int64_t{n} * n);
      disk_write(r::kTvo, 0, t.data(), 8 * int64_t{nv} * kNo);
    }
    for (const char* p : {r::kTnnoo, r::kGnnoo}) rsd_alloc(p, n, n, kNo, kNo, 1);
    for (const char* d : {r::kZvvoo, r::kGvvoo, r::kAvvoo}) rsd_alloc(d, nv, nv, kNo, kNo, 1);
  }
  // The same start in a vvoo record, without structure.
  void start(const char* name) const {
    const int64_t B = int64_t{nv} * nv;
    std::vector<double> s(B);
    for (int j = 0; j < kNo; ++j)
      if (rsd_owns(j))
        for (int i = 0; i < kNo; ++i) {
          for (int64_t x = 0; x < B; ++x) s[x] = std::sin(0.3 * x + i + 2.0 * j);
          disk_write(name, 8 * (rsd_slice_slot(j) * kNo + i) * B, s.data(), 8 * B);
        }
  }
  std::vector<double> block(const char* name) const {
    const int64_t B = int64_t{nv} * nv;
    std::vector<double> all(B * kNo * kNo, 0.0);
    for (int j = 0; j < kNo; ++j) {
      double* s = all.data() + B * kNo * j;
      if (rsd_owns(j)) disk_read(name, 8 * rsd_slice_slot(j) * kNo * B, s, 8 * B * kNo);
      mpi_message(s, B * kNo, kMsgDouble, rsd_slice_owner(j), 'b');
    }
    return all;
  }
  // Leaves the arena room for the fixed work and `orbitals` passes' H.
  double* squeeze(double orbitals) const {
    RecordShells sh = read_record_shells(kV, n);
    const int64_t W = std::max<int64_t>(sh.largest + 2, int64_t{1} << 16), ns = sh.ns;
    arena_free(sh.starts);
    const int64_t N = n, o = kNo, v = nv;
    const int64_t fixed = N * N * o * o + N * v + v * o + N * o + N * (o + 3) + o * o + W + ns + 1024;
    const int64_t room = fixed + static_cast<int64_t>(orbitals * static_cast<double>(N * N * N + N));
    uint64_t free = 0;
    memm(&free, 0, 'm');
    return arena_alloc<double>(static_cast<int64_t>(free / 8) - room - 64);
  }
  int n = 0, nv = 0;
};

TEST_F(Cc2Ladder, FoldedSinglesAreThePairRoute) {
  start(r::kGvvoo);
  rsd_XaiYbj(r::kZvvoo, r::kTvo, r::kTvo, kNo, nv, 1, 0.5, 0.0);
  r_H22Tnn(kV, kC, r::kTnnoo, r::kGnnoo, r::kZvvoo, r::kGvvoo, n, kNc, kNo, nv);
  const std::vector<double> want = block(r::kGvvoo);
  start(r::kAvvoo);
  const std::vector<double> before = block(r::kAvvoo);
  double moved = 0.0, big = 0.0;
  for (size_t x = 0; x < want.size(); ++x) {
    moved = std::max(moved, std::abs(want[x] - before[x]));
    big = std::max(big, std::abs(want[x]));
  }
  ASSERT_GT(moved, 1e-3);  // the ladder term is no rounding of the start
  struct Case {
    double room;  // orbitals the arena holds; 1e9: no squeeze
    bool fits;
  };
  for (const Case c : {Case{1e9, true}, Case{4.5, true}, Case{3.5, false}}) {
    SCOPED_TRACE(testing::Message() << "room " << c.room);
    start(r::kAvvoo);
    double* held = c.room < 1e8 ? squeeze(c.room) : nullptr;
    const bool done = r_H22T1T1(kV, kC, r::kTvo, r::kGnnoo, r::kAvvoo, n, kNc, kNo, nv);
    if (held != nullptr) arena_free(held);
    EXPECT_EQ(done, c.fits);
    const std::vector<double> got = block(r::kAvvoo);
    const std::vector<double>& ref = c.fits ? want : before;
    double w = 0.0;
    for (size_t x = 0; x < got.size(); ++x) w = std::max(w, std::abs(got[x] - ref[x]));
    EXPECT_LE(w, 1e-12 * big);
  }
}

}  // namespace
}  // namespace qv::cc2_ladder_test
