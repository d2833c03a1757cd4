/*
 * Checks the byte layout of the sGrid and Grid records and the input that their routines refuse. A
 * layout test fills a block, writes it under a name and reads the raw bytes back at fixed offsets,
 * so a moved or resized field shows up. The round trip also goes through rdgrid and compares both
 * the block and its bytes. The fixture sets up the arena and the record store that the blocks and
 * records live in.
 */
#include "dft/grids/grid_record.hpp"
#include "dft/grids/sgrid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace {

// ---- Records -------------------------------------------------------------

class GridRecords : public ::testing::Test {
 protected:
  // Blocks from sgrid_m and rdgrid go back through arena_free, so the arena (8 << 20 = 8388608
  // bytes) is set up here, ahead of the first test statement.
  void SetUp() override {
    qv::memm(nullptr, 8u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -4);
  }
  void TearDown() override { qv::disk_close(); }
};

// Copies the value out with memcpy because record offsets need not suit the type: the sGrid
// doubles start at byte 52, which is no multiple of 8. There is no bounds check, so offset +
// sizeof(T) must stay within b.
template <class T>
T at(const std::vector<char>& b, int64_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// Reads from byte 0 of the named record, which must have been written before. The caller supplies
// the length, so a wrong size formula in a test shifts what the last offsets mean.
std::vector<char> record(const char* name, int64_t bytes) {
  std::vector<char> b(static_cast<size_t>(bytes));
  qv::disk_read(name, 0, b.data(), bytes);
  return b;
}

TEST_F(GridRecords, SGridRecordLayout) {
  EXPECT_EQ(qv::sgrid_bytes(2, 50), 1264);
  // The size is 30400000056 bytes, far beyond 32 bits; 104 * natom alone would already overflow an
  // int, so the product has to be formed in 64 bits.
  EXPECT_EQ(qv::sgrid_bytes(100000000, 1000000000), 56 + 10400000000LL + 20000000000LL);
  qv::SGrid* g = qv::sgrid_m(2, 5);
  EXPECT_EQ(g->natom, 2);
  EXPECT_EQ(g->nshell, 5);
  EXPECT_EQ(g->ntotal, 0);
  EXPECT_EQ(g->apow, 0.0);
  EXPECT_EQ(g->rthr, 0.0);
  g->ntotal = 50 + 86 + 110 + 26 + 26;
  // Running shell starts with natom + 1 entries: atom 0 has shells 0 to 2, atom 1 has shells 3 and
  // 4, and the last entry equals nshell.
  g->ishell[0] = 0;
  g->ishell[1] = 3;
  g->ishell[2] = 5;
  g->lbase[0] = 4;
  g->lbase[1] = 8;
  const int nang[5] = {50, 86, 110, 26, 26};
  for (int s = 0; s < 5; ++s) {
    g->nang[s] = nang[s];
    g->rad[s] = 0.5 * (s + 1);
    g->wrad[s] = 10.0 + s;
  }
  g->apow = 1.5;
  g->afac = 2.5;
  g->hlog = 3.5;
  g->acc = 4.5;
  g->rthr = 5.5;
  for (int a = 0; a < 2; ++a) {
    g->escale[a] = 100.0 + a;
    g->alpha[a] = 200.0 + a;
    g->rcut2[a] = 300.0 + a;
    for (int k = 0; k < 9; ++k) g->axes[9 * a + k] = 10.0 * a + k;
  }
  qv::sgrid_w("sGrid", g);
  // An atom takes 104 bytes (4 ishell, 4 lbase, 24 for escale, alpha and rcut2, 72 axes), a shell
  // 20 (4 nang, 16 rad and wrad). The fixed 56 are three counts, the extra ishell entry and five
  // doubles. Here that makes 364.
  const int64_t bytes = 56 + 104 * 2 + 20 * 5;
  const std::vector<char> b = record("sGrid", bytes);
  EXPECT_EQ(at<int32_t>(b, 0), 2);
  EXPECT_EQ(at<int32_t>(b, 4), 5);
  EXPECT_EQ(at<int32_t>(b, 8), 298);
  // With three ishell entries, lbase starts at 12 + 12 = 24, nang at 24 + 8 = 32 and the doubles
  // at 32 + 20 = 52, without padding.
  EXPECT_EQ(at<int32_t>(b, 12 + 8), 5);          // ishell[2]
  EXPECT_EQ(at<int32_t>(b, 24 + 4), 8);          // lbase[1]
  EXPECT_EQ(at<int32_t>(b, 32 + 16), 26);        // nang[4]
  EXPECT_EQ(at<double>(b, 52), 1.5);             // apow
  EXPECT_EQ(at<double>(b, 52 + 32), 5.5);        // rthr
  EXPECT_EQ(at<double>(b, 92 + 8), 101.0);       // escale[1]
  EXPECT_EQ(at<double>(b, 108 + 8), 201.0);      // alpha[1]
  EXPECT_EQ(at<double>(b, 124 + 8), 301.0);      // rcut2[1]
  EXPECT_EQ(at<double>(b, 140 + 8 * 17), 18.0);  // axes[1][8]
  EXPECT_EQ(at<double>(b, 284 + 8 * 4), 2.5);    // rad[4]
  EXPECT_EQ(at<double>(b, 324 + 8 * 4), 14.0);   // wrad[4], the last field
  qv::arena_free(g);
}

TEST_F(GridRecords, GridRecordLayout) {
  // One hydrogen atom, 56 shells, the 22 levels of the grid input.
  const int nr = 56;
  std::vector<int32_t> shells(2 * nr);
  for (int s = 0; s < nr; ++s) {
    shells[2 * s] = 1202;
    shells[2 * s + 1] = 302;
  }
  int32_t nrs[1] = {nr};
  double axes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  double rscale[1] = {5.0};
  int32_t* shell_table[1] = {shells.data()};
  // Deliberately not the sum of the 1202-point shells above: the check at byte 328 shows that
  // wrgrid stores the totals as given.
  int32_t natpt[2] = {5810 * nr, 5810 * nr};
  qv::GridBlock g{};
  g.accuracy[0] = 1e-8;
  g.accuracy[1] = 1e-5;
  g.cutoff[0] = 1e-10;
  g.cutoff[1] = 1e-7;
  g.type = -1;
  g.natom = 1;
  g.nshell = nr;
  g.ngrid[0] = g.ngrid[1] = 5810 * nr;
  g.nlevel = 22;
  g.use43 = 1;
  for (int l = 0; l < 22; ++l) {
    // Made-up levels that differ in every slot, so a shifted table is noticed. The shell sizes
    // 1202 and 302 are not among them; that check belongs to rdgrid, which this test does not
    // call.
    g.degree[l] = 7 + l;
    g.npoint[l] = 1000 + l;
  }
  g.nr = nrs;
  g.axes = axes;
  g.rscale = rscale;
  g.shell = shell_table;
  g.natpt = natpt;
  qv::wrgrid("Grid", &g);
  // 68 fixed bytes, 8 per level, 92 per atom (nr, nine axes, rscale, two natpt) and 8 per shell:
  // 68 + 176 + 92 + 448 = 784.
  EXPECT_EQ(qv::grid_bytes(1, 56, 22), 784);
  const std::vector<char> b = record("Grid", 784);
  EXPECT_EQ(at<int32_t>(b, 0), 1);
  EXPECT_EQ(at<int32_t>(b, 4), 56);
  EXPECT_EQ(at<double>(b, 8), 1e-8);
  EXPECT_EQ(at<double>(b, 16), 1e-5);
  EXPECT_EQ(at<double>(b, 24), 1e-10);
  EXPECT_EQ(at<double>(b, 32), 1e-7);
  EXPECT_EQ(at<int32_t>(b, 40), -1);
  EXPECT_EQ(at<int32_t>(b, 44), 1);
  EXPECT_EQ(at<int32_t>(b, 48), 5810 * 56);
  EXPECT_EQ(at<int32_t>(b, 52), 5810 * 56);
  EXPECT_EQ(at<int32_t>(b, 56), 0);
  EXPECT_EQ(at<int32_t>(b, 64), 22);
  EXPECT_EQ(at<int32_t>(b, 68), 7);
  EXPECT_EQ(at<int32_t>(b, 68 + 88), 1000);
  EXPECT_EQ(at<int32_t>(b, 68 + 176), 56);    // nr
  EXPECT_EQ(at<double>(b, 248 + 64), 9.0);    // axes[8]
  EXPECT_EQ(at<double>(b, 320), 5.0);         // rscale
  EXPECT_EQ(at<int32_t>(b, 328), 5810 * 56);  // natpt
  EXPECT_EQ(at<int32_t>(b, 336), 1202);       // first shell pair
  EXPECT_EQ(at<int32_t>(b, 784 - 4), 302);    // last shell pair
}

// Writes a two-atom grid (5 and 3 shells) and reads it back.
qv::GridBlock* two_atom_grid(int32_t bad_size = 0) {
  // Static arrays keep their contents between calls, so every one that changes is refilled below
  // and a bad size from one call cannot leak into the next.
  static int32_t nr[2] = {5, 3};
  static double axes[18], rscale[2] = {5.0, 7.0};
  static int32_t pairs[16], natpt[4];
  static int32_t* shell[2] = {pairs, pairs + 10};
  static const int32_t sizes[4] = {26, 50, 302, 1202};
  for (int k = 0; k < 18; ++k) axes[k] = 0.25 * k - 1.0;
  for (int s = 0; s < 8; ++s) {
    pairs[2 * s] = sizes[s % 4];
    pairs[2 * s + 1] = sizes[(s + 1) % 4];
  }
  // Entry 13 is the second size of shell index 6, which the stop message counts from one as shell
  // 7. It normally holds 1202.
  if (bad_size != 0) pairs[13] = bad_size;
  natpt[0] = natpt[1] = natpt[2] = natpt[3] = 0;
  for (int s = 0; s < 8; ++s) {
    // s / 5 is 0 for the five shells of the first atom and 1 for the other three. The first sizes
    // add up to 1606 and 1554, so ngrid[0] becomes 3160. Summing after the bad size is planted
    // keeps the totals consistent with it.
    natpt[2 * (s / 5)] += pairs[2 * s];
    natpt[2 * (s / 5) + 1] += pairs[2 * s + 1];
  }
  qv::GridBlock g{};
  g.accuracy[0] = 1e-7;
  g.accuracy[1] = 2e-4;
  g.cutoff[0] = 3e-9;
  g.cutoff[1] = 4e-6;
  g.type = 4;
  g.natom = 2;
  g.nshell = 8;
  g.ngrid[0] = natpt[0] + natpt[2];
  g.ngrid[1] = natpt[1] + natpt[3];
  g.maxdeg[0] = 59;
  g.maxdeg[1] = 29;
  const int32_t degree[4] = {7, 11, 29, 59};
  for (int l = 0; l < 4; ++l) {
    g.degree[l] = degree[l];
    g.npoint[l] = sizes[l];
  }
  g.nlevel = 4;
  g.use43 = 0;
  g.nr = nr;
  g.axes = axes;
  g.rscale = rscale;
  g.shell = shell;
  g.natpt = natpt;
  qv::wrgrid("Grid", &g);
  // The returned block is the caller's to release with arena_free.
  return qv::rdgrid(0, "Grid");
}

TEST_F(GridRecords, RoundTrip) {
  qv::GridBlock* g = two_atom_grid();
  EXPECT_EQ(g->natom, 2);
  EXPECT_EQ(g->nshell, 8);
  EXPECT_EQ(g->accuracy[0], 1e-7);
  EXPECT_EQ(g->accuracy[1], 2e-4);
  EXPECT_EQ(g->cutoff[0], 3e-9);
  EXPECT_EQ(g->cutoff[1], 4e-6);
  EXPECT_EQ(g->type, 4);
  EXPECT_EQ(g->use43, 0);
  EXPECT_EQ(g->maxdeg[0], 59);
  EXPECT_EQ(g->maxdeg[1], 29);
  EXPECT_EQ(g->nlevel, 4);
  EXPECT_EQ(g->degree[3], 59);
  EXPECT_EQ(g->npoint[2], 302);
  EXPECT_EQ(g->nr[0], 5);
  EXPECT_EQ(g->nr[1], 3);
  EXPECT_EQ(g->rscale[1], 7.0);
  for (int k = 0; k < 18; ++k) EXPECT_EQ(g->axes[k], 0.25 * k - 1.0);
  // Two numbers per shell and five shells put the second atom 10 entries on. The pairs lie in one
  // run, which lets the loop below reach all eight shells through shell[0].
  EXPECT_EQ(g->shell[1] - g->shell[0], 10);
  const int32_t sizes[4] = {26, 50, 302, 1202};
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(g->shell[0][2 * s], sizes[s % 4]);
    EXPECT_EQ(g->shell[0][2 * s + 1], sizes[(s + 1) % 4]);
  }
  EXPECT_EQ(g->ngrid[0], g->natpt[0] + g->natpt[2]);
  EXPECT_EQ(g->ngrid[1], g->natpt[1] + g->natpt[3]);
  // Written again, the record is the same bytes.
  const std::vector<char> first = record("Grid", qv::grid_bytes(2, 8, 4));
  // The bytes in first have to be copied out before this call, since it writes to the same record
  // name.
  qv::wrgrid("Grid", g);
  EXPECT_EQ(record("Grid", qv::grid_bytes(2, 8, 4)), first);
  qv::arena_free(g);
}

using GridRecordsDeath = GridRecords;

TEST_F(GridRecordsDeath, RefusesForeignSphereSizes) {
  // A size that is no level of the grid (the walks' sphere buffer holds the
  // largest level only), and one that is a level of no grid at all.
  QV_EXPECT_STOP(two_atom_grid(110), "rdgrid: 'Grid' shell 7 has a sphere of 110 points, not a level size");
  QV_EXPECT_STOP(two_atom_grid(9000), "rdgrid: 'Grid' shell 7 has a sphere of 9000 points");
}

TEST_F(GridRecordsDeath, RefusesImpossibleCounts) {
  qv::GridBlock g{};
  g.natom = 1;
  // One more than the 22 levels of the grid input. The table pointers in g are still null, so the
  // counts have to be refused before the tables are read.
  g.nlevel = 23;
  QV_EXPECT_STOP(qv::wrgrid("Grid", &g), "Grid 'Grid': 1 atoms, 0 shells, 23 levels\\?");
  QV_EXPECT_STOP(qv::sgrid_m(-1, 3), "sGrid: -1 atoms, 3 shells\\?");
}

}  // namespace
