// The T1-dressed integrals of CC2 through the AO integrals, inside a
// process group (1, 2 and 5 processes; with 5 some own no slice). Water
// cc-pVDZ, five occupied orbitals, orbitals and singles without structure.
// References: the four-index sum (a~ i~|b~ j~) over the full integral array
// with holes C_o + C_v t1 and particles C_v - C_o t1^T, in one pass, in
// passes of four orbitals and one (the arena squeezed) and, with room for
// fewer than four, false and the record untouched; with the occupied
// columns of C zero (the holes C_v t1 alone) the AO ladder on t1 t1, r_H22Tnn, the
// route the four-virtual term took before.
#include "correlation/sd/methods/cc2_dressed_integrals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/conventional/record_shells.hpp"
#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"

namespace qv::cc2_dressed_integrals_test {
namespace {

namespace r = sd_rec;

constexpr char kV[] = "VNNNNs";
constexpr char kC[] = "cc2.C";
constexpr int kNc = 0, kNo = 5;

class Cc2Dressed : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    prepare();
    write_record(kV, b_, Writer::kGroups, 1e-14);
    n = n_;
    nv = n - kNc - kNo;
    C.resize(int64_t{n} * n);
    t.resize(int64_t{nv} * kNo);
    for (size_t x = 0; x < C.size(); ++x) C[x] = std::sin(0.61 * x + 0.2) * 0.4;
    for (size_t x = 0; x < t.size(); ++x) t[x] = std::cos(1.3 * x + 0.5) * 0.1;
    rsd_alloc(kC, n, n, 0, 0, 1);
    rsd_alloc(r::kTvo, nv, kNo, 0, 0, 1);
    put_orbitals();
    if (master) disk_write(r::kTvo, 0, t.data(), 8 * int64_t{nv} * kNo);
    for (const char* p : {r::kTnnoo, r::kGnnoo}) rsd_alloc(p, n, n, kNo, kNo, 1);
    for (const char* d : {r::kZvvoo, r::kGvvoo, r::kAvvoo}) rsd_alloc(d, nv, nv, kNo, kNo, 1);
  }
  void put_orbitals() const {
    if (master) disk_write(kC, 0, C.data(), 8 * int64_t{n} * n);
  }
  // A vvoo record of values without structure (tag 0: zero).
  void start(const char* name, int tag) const {
    const int64_t B = int64_t{nv} * nv;
    std::vector<double> s(B, 0.0);
    for (int j = 0; j < kNo; ++j)
      if (rsd_owns(j))
        for (int i = 0; i < kNo; ++i) {
          if (tag != 0)
            for (int64_t x = 0; x < B; ++x) s[x] = std::sin(0.3 * x + i + 2.0 * j + tag);
          disk_write(name, 8 * (rsd_slice_slot(j) * kNo + i) * B, s.data(), 8 * B);
        }
  }
  // Every element, block i of slice j at B (i + No j), a + Nv b inside.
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
  // (a~ i~|b~ j~) over the full array, one index at a time.
  std::vector<double> four_index() const {
    const int64_t N = n, o = kNo, v = nv;
    std::vector<double> Y(N * o), X(N * v);
    for (int64_t i = 0; i < o; ++i)
      for (int64_t m = 0; m < N; ++m) {
        double s = C[m + N * (kNc + i)];
        for (int64_t a = 0; a < v; ++a) s += C[m + N * (kNc + o + a)] * t[a + v * i];
        Y[m + N * i] = s;
      }
    for (int64_t a = 0; a < v; ++a)
      for (int64_t m = 0; m < N; ++m) {
        double s = C[m + N * (kNc + o + a)];
        for (int64_t i = 0; i < o; ++i) s -= C[m + N * (kNc + i)] * t[a + v * i];
        X[m + N * a] = s;
      }
    // (mu la|nu si) at ((mu N + la) N + nu) N + si.
    std::vector<double> q1(N * N * N * o, 0.0), q2(N * N * v * o, 0.0), q3(N * o * v * o, 0.0);
    for (int64_t x = 0; x < N * N * N; ++x)
      for (int64_t j = 0; j < o; ++j) {
        double s = 0.0;
        for (int64_t si = 0; si < N; ++si) s += integrals_[x * N + si] * Y[si + N * j];
        q1[x * o + j] = s;
      }
    for (int64_t x = 0; x < N * N; ++x)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t j = 0; j < o; ++j) {
          double s = 0.0;
          for (int64_t nu = 0; nu < N; ++nu) s += q1[(x * N + nu) * o + j] * X[nu + N * b];
          q2[(x * v + b) * o + j] = s;
        }
    for (int64_t mu = 0; mu < N; ++mu)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t bj = 0; bj < v * o; ++bj) {
          double s = 0.0;
          for (int64_t la = 0; la < N; ++la) s += q2[(mu * N + la) * v * o + bj] * Y[la + N * i];
          q3[(mu * o + i) * v * o + bj] = s;
        }
    const int64_t B = v * v;
    std::vector<double> g(B * o * o, 0.0);
    for (int64_t a = 0; a < v; ++a)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t j = 0; j < o; ++j) {
            double s = 0.0;
            for (int64_t mu = 0; mu < N; ++mu) s += q3[((mu * o + i) * v + b) * o + j] * X[mu + N * a];
            g[B * (i + o * j) + a + v * b] = s;
          }
    return g;
  }
  // Leaves the arena room for the fixed work and `orbitals` passes' H.
  double* squeeze(double orbitals) const {
    RecordShells sh = read_record_shells(kV, n);
    const int64_t W = std::max<int64_t>(sh.largest + 2, int64_t{1} << 16), ns = sh.ns;
    arena_free(sh.starts);
    const int64_t N = n, o = kNo, v = nv;
    const int64_t fixed = N * N * o * o + N * N + v * o + N * o + N * v + N * (o + 3) + o * o + W + ns + 1024;
    const int64_t room = fixed + static_cast<int64_t>(orbitals * static_cast<double>(N * N * N + N));
    uint64_t free = 0;
    memm(&free, 0, 'm');
    return arena_alloc<double>(static_cast<int64_t>(free / 8) - room - 64);
  }
  int n = 0, nv = 0;
  std::vector<double> C, t;
};

double worst(const std::vector<double>& a, const std::vector<double>& b) {
  double w = 0.0;
  for (size_t x = 0; x < a.size(); ++x) w = std::max(w, std::abs(a[x] - b[x]));
  return w;
}

double largest(const std::vector<double>& a) {
  double w = 0.0;
  for (const double x : a) w = std::max(w, std::abs(x));
  return w;
}

TEST_F(Cc2Dressed, DressedIntegralsAreTheFourIndexSum) {
  const std::vector<double> want = four_index();
  start(r::kAvvoo, 1);
  const std::vector<double> before = block(r::kAvvoo);
  const double big = largest(want);
  ASSERT_GT(big, 0.01);
  ASSERT_GT(worst(want, before), 0.1);
  struct Case {
    double room;  // orbitals the arena holds; 1e9: no squeeze
    bool fits;
  };
  for (const Case c : {Case{1e9, true}, Case{4.5, true}, Case{3.5, false}}) {
    SCOPED_TRACE(testing::Message() << "room " << c.room);
    start(r::kAvvoo, 1);
    double* held = c.room < 1e8 ? squeeze(c.room) : nullptr;
    const bool done = r_HK_CC2(kV, kC, r::kTvo, r::kAvvoo, n, kNc, kNo, nv);
    if (held != nullptr) arena_free(held);
    EXPECT_EQ(done, c.fits);
    EXPECT_LE(worst(block(r::kAvvoo), c.fits ? want : before), 1e-12 * big);
  }
}

TEST_F(Cc2Dressed, WithoutHolesTheyAreTheLadderOnT1T1) {
  for (int i = 0; i < kNo; ++i)
    for (int m = 0; m < n; ++m) C[m + int64_t{n} * (kNc + i)] = 0.0;
  put_orbitals();
  start(r::kGvvoo, 0);
  rsd_XaiYbj(r::kZvvoo, r::kTvo, r::kTvo, kNo, nv, 1, 0.5, 0.0);
  r_H22Tnn(kV, kC, r::kTnnoo, r::kGnnoo, r::kZvvoo, r::kGvvoo, n, kNc, kNo, nv);
  const std::vector<double> want = block(r::kGvvoo);
  start(r::kAvvoo, 1);
  EXPECT_TRUE(r_HK_CC2(kV, kC, r::kTvo, r::kAvvoo, n, kNc, kNo, nv));
  const double big = largest(want);
  ASSERT_GT(big, 1e-3);
  EXPECT_LE(worst(block(r::kAvvoo), want), 1e-12 * big);
}

}  // namespace
}  // namespace qv::cc2_dressed_integrals_test
