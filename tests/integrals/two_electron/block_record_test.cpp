// The integral block record: the byte layout the writer produces for every
// buffer size (entries that fill the buffer exactly, entries cut by its
// end, a record that outgrows its plan), reading back with every chunk size
// (a code word as a chunk's last word, entries straddling two chunks), and
// the checks a reader makes of a stale, foreign or damaged record.
// Reference: the layout written out by hand in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/atomic_support.hpp"
#include "numlib/numerics/vector.hpp"
#include "support/stop_expect.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

namespace br = block_record;

// Entries over water in STO-3G (shells O1s, O2s, O2p, H1, H2: 1, 1, 3, 1, 1
// functions), K + 1 words each: 82, 10, 4, 4 fill 100 words exactly.
std::vector<Entry> entries() {
  const int q[][4] = {{2, 2, 2, 2}, {2, 0, 2, 0}, {2, 1, 0, 0}, {2, 0, 1, 1}, {2, 2, 2, 0}, {4, 3, 4, 3},
                      {2, 2, 1, 0}, {3, 3, 3, 3}, {2, 2, 2, 1}, {4, 0, 2, 2}, {1, 1, 0, 0}, {2, 1, 2, 1}};
  const int nf[] = {1, 1, 3, 1, 1};
  std::vector<Entry> out;
  int seed = 0;
  for (const auto& e : q) {
    Entry x{e[0], e[1], e[2], e[3], {}};
    const int K = nf[e[0]] * nf[e[1]] * nf[e[2]] * nf[e[3]];
    for (int v = 0; v < K; ++v, ++seed) x.v.push_back(std::sin(0.37 * seed) + 0.01 * seed);
    out.push_back(x);
  }
  return out;
}

void write_entries(const char* name, const BasisBlock* b, const std::vector<Entry>& list, int64_t planned) {
  br::BlockWriter w = br::block_writer_open(name, b, planned, planned, br::largest_block(b));
  for (const Entry& e : list) {
    copy(w.entry + 1, e.v.data(), static_cast<int64_t>(e.v.size()));
    br::block_writer_append(w, br::pair_code(e.k, e.l), br::pair_code(e.i, e.j), static_cast<int64_t>(e.v.size()));
  }
  br::block_writer_close(w);
}

// The record as bytes, written out by hand.
std::vector<unsigned char> expected_bytes(const BasisBlock* b, const std::vector<Entry>& list) {
  std::vector<unsigned char> out(28 + 4 * b->nshell);
  int64_t B = static_cast<int64_t>(list.size()), V = 0;
  for (const Entry& e : list) V += static_cast<int64_t>(e.v.size());
  const int32_t E = 81, S = b->nshell;
  std::memcpy(out.data(), &B, 8);
  std::memcpy(out.data() + 8, &V, 8);
  std::memcpy(out.data() + 16, &E, 4);
  std::memcpy(out.data() + 20, &S, 4);
  std::memcpy(out.data() + 24, b->fshell, 4 * (S + 1));
  for (const Entry& e : list) {
    const uint32_t ket = static_cast<uint32_t>(e.l + (e.k << 16)), bra = static_cast<uint32_t>(e.j + (e.i << 16));
    unsigned char word[8];
    std::memcpy(word, &ket, 4);
    std::memcpy(word + 4, &bra, 4);
    out.insert(out.end(), word, word + 8);
    const auto* v = reinterpret_cast<const unsigned char*>(e.v.data());
    out.insert(out.end(), v, v + 8 * e.v.size());
  }
  return out;
}

void same_entries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t x = 0; x < a.size(); ++x) {
    EXPECT_EQ(a[x].i, b[x].i);
    EXPECT_EQ(a[x].j, b[x].j);
    EXPECT_EQ(a[x].k, b[x].k);
    EXPECT_EQ(a[x].l, b[x].l);
    EXPECT_EQ(a[x].v, b[x].v);
  }
}

TEST_F(TwoElectron, WriterLayoutForEveryBufferSize) {
  // Water has 5 shells (entries 8-byte aligned), with helium 6 (not).
  std::vector<TestAtom> with_helium = water_b();
  with_helium.push_back({2, 3.0, 0.5, -2.0, "STO-3G"});
  for (const auto& atoms : {water_b(), with_helium}) {
  load(atoms);
  const std::vector<Entry> list = entries();
  const std::vector<unsigned char> want = expected_bytes(b_, list);
  EXPECT_EQ(want.size() % 8, b_->nshell % 2 == 0 ? 4u : 0u);
  for (int W = 83; W <= 140; ++W) {
    br::set_chunk_words(W);
    char name[16];
    std::snprintf(name, sizeof name, "W%d", W);
    // Planned 0 blocks and values: the record grows with every buffer.
    write_entries(name, b_, list, 0);
    std::vector<unsigned char> got(want.size());
    disk_read(name, 0, got.data(), static_cast<int64_t>(got.size()));
    EXPECT_EQ(got, want) << "W = " << W;
    same_entries(read_record(name, b_), list);
  }
  }
  // W = 100: the first four entries fill the buffer exactly.
  EXPECT_EQ(82 + 10 + 4 + 4, 100);
}

TEST_F(TwoElectron, ReaderForEveryChunkSize) {
  load(water_b());
  const std::vector<Entry> list = entries();
  write_entries("R", b_, list, static_cast<int64_t>(list.size()) + 400);
  // Word offsets of the code words in the stream.
  std::vector<int64_t> at;
  int64_t w = 0;
  for (const Entry& e : list) {
    at.push_back(w);
    w += 1 + static_cast<int64_t>(e.v.size());
  }
  bool code_last = false, straddle = false;
  for (int W = 83; W <= 200; ++W) {
    br::set_chunk_words(W);
    for (size_t x = 0; x < at.size(); ++x) {
      code_last = code_last || at[x] % W == W - 1;
      const int64_t end = at[x] + static_cast<int64_t>(list[x].v.size());
      straddle = straddle || at[x] / W != end / W;
    }
    same_entries(read_record("R", b_), list);
  }
  EXPECT_TRUE(code_last);
  EXPECT_TRUE(straddle);
}

TEST_F(TwoElectron, PairCodesUseAllSixteenBits) {
  EXPECT_EQ(br::pair_code(65535, 65535), 0xffffffffu);
  EXPECT_EQ(br::code_higher(br::pair_code(40000, 3)), 40000);
  EXPECT_EQ(br::code_lower(br::pair_code(40000, 3)), 3);
  EXPECT_EQ(br::code_higher(br::pair_code(65535, 65534)), 65535);
  EXPECT_EQ(br::code_lower(br::pair_code(65535, 65534)), 65534);
  EXPECT_EQ(br::header_bytes(5), 48);
  EXPECT_EQ(br::block_value_index(1, 0, 2, 1, 1, 3, 3), ((1 * 1 + 0) * 3 + 2) * 3 + 1);
}

TEST_F(TwoElectron, PlanningRefusesTooManyShells) {
  QV_EXPECT_STOP(Nbbbb(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1e-10, 65537, 1, 1),
                 "Nbbbb: 65537 shells, but integral blocks name at most 65536 shells");
}

using TwoElectronDeath = TwoElectron;

TEST_F(TwoElectronDeath, ReaderRefusesForeignAndDamagedRecords) {
  double xyz[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 2.0};
  // s then p on one atom, and p and s on two atoms: same S and E, other table.
  BasisBlock* sp = staged_basis({{staged_shell(0, {1.0}, {1.0}), staged_shell(1, {0.7}, {1.0})}}, xyz);
  BasisBlock* ps = staged_basis({{staged_shell(1, {0.7}, {1.0})}, {staged_shell(0, {1.0}, {1.0})}}, xyz);
  BasisBlock* s3 = staged_basis({{staged_shell(0, {1.0}, {1.0}), staged_shell(0, {0.2}, {1.0})},
                                 {staged_shell(1, {0.7}, {1.0})}},
                                xyz);
  write_entries("sp", sp, {{1, 1, 0, 0, std::vector<double>(9, 0.5)}, {1, 0, 1, 0, std::vector<double>(9, 0.25)}}, 2);
  EXPECT_EQ(read_record("sp", sp).size(), 2u);
  QV_EXPECT_STOP(read_record("sp", s3), "'sp' \\(2 shells, largest 81\\) is not of this basis \\(3 shells");
  QV_EXPECT_STOP(read_record("sp", ps), "'sp': shell 1 starts at function 1, the basis at 3");
  // A bra code naming shell 7, then one with its shells in the wrong order.
  const int64_t first = br::header_bytes(2);
  uint32_t bad = br::pair_code(7, 0);
  disk_write("sp", first + br::kBraCodeAt, &bad, 4);
  QV_EXPECT_STOP(read_record("sp", sp), "entry 1 names shells \\(7 0\\|0 0\\) outside 0 .. 1");
  bad = br::pair_code(0, 1);
  disk_write("sp", first + br::kBraCodeAt, &bad, 4);
  QV_EXPECT_STOP(read_record("sp", sp), "out of order");
  bad = br::pair_code(1, 1);
  disk_write("sp", first + br::kBraCodeAt, &bad, 4);
  EXPECT_EQ(read_record("sp", sp).size(), 2u);
  // A value count that does not match the entries.
  const int64_t V = 17;
  disk_write("sp", br::kValuesAt, &V, 8);
  QV_EXPECT_STOP(read_record("sp", sp), "passes the largest block or the value count");
}

}  // namespace
}  // namespace qv
