// Saved states of chain points: which records a theory keeps, under the
// names "<record>:<point>", and that one call stores a point and loads another;
// theory QM_N2's density record, whose size its first word gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

class PathPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 4u << 20, 0);
    char path[] = "";
    disk_open(path, -4);
  }
  void TearDown() override { disk_close(); }
  static void theory(const char* word, int32_t nbasis, int32_t closed) {
    char w[64] = {};
    std::strncpy(w, word, sizeof w - 1);
    disk_write("theory", 0, w, sizeof w);
    disk_write_int32("Nbasis", nbasis);
    disk_write_int32("closed", closed);
    disk_write_int32("grid", 0);
  }
  static void fill(const char* name, int64_t n, double v) {
    V a(n);
    for (int64_t k = 0; k < n; ++k) a[k] = v + k;
    disk_write(name, 0, a.data(), 8 * n);
  }
  static double first(const char* name) {
    double v = 0.0;
    disk_read(name, 0, &v, 8);
    return v;
  }
};

TEST_F(PathPoints, RecordsKeptByTheory) {
  struct Case {
    const char* theory;
    int32_t nbasis, closed;
    std::vector<const char*> kept, not_kept;
  };
  const Case cases[] = {
      {"HF", 3, 1, {"Ca:004", "ea:004"}, {"Cb:004", "eb:004", "C:004"}},
      {"HF", 3, 0, {"Ca:004", "ea:004", "Cb:004", "eb:004"}, {"C:004"}},
      {"QM_N3", 3, 0, {"Ca:004", "ea:004", "Cb:004", "eb:004"}, {"C:004"}},
      {"QM_N3", 3, 1, {"Ca:004", "ea:004"}, {"Cb:004", "eb:004", "C:004"}},
      {"MM0", 3, 1, {}, {"Ca:004", "C:004"}},
      {"6-12", 3, 1, {}, {"Ca:004", "C:004"}},
      {"HF", 0, 1, {}, {"Ca:004", "C:004"}},
  };
  for (const Case& c : cases) {
    disk_close();
    char path[] = "";
    disk_open(path, -4);
    theory(c.theory, c.nbasis, c.closed);
    const int64_t nn = int64_t{c.nbasis} * c.nbasis;
    fill("Ca", nn, 1.0), fill("Cb", nn, 2.0), fill("ea", c.nbasis, 3.0), fill("eb", c.nbasis, 4.0);
    fill("C", c.closed ? nn : 2 * nn, 5.0);
    EXPECT_EQ(nextmol(4, -1), 0);
    for (const char* r : c.kept) EXPECT_TRUE(disk_inquire(r)) << c.theory << " " << r;
    for (const char* r : c.not_kept) EXPECT_FALSE(disk_inquire(r)) << c.theory << " " << r;
  }
}

TEST_F(PathPoints, StoreOneLoadAnother) {
  theory("HF", 2, 1);
  fill("Ca", 4, 10.0), fill("ea", 2, 20.0);
  nextmol(0, -1);
  fill("Ca", 4, 30.0), fill("ea", 2, 40.0);
  nextmol(1, 0);  // point 1 stored, point 0 loaded
  EXPECT_EQ(first("Ca"), 10.0);
  EXPECT_EQ(first("ea"), 20.0);
  EXPECT_EQ(first("Ca:001"), 30.0);
  V c(4);
  disk_read("Ca", 0, c.data(), 32);
  EXPECT_EQ(c, (V{10.0, 11.0, 12.0, 13.0}));
  nextmol(0, 0);  // stores and loads the same point: nothing changes
  EXPECT_EQ(first("Ca"), 10.0);
  nextmol(1234, -1);
  EXPECT_TRUE(disk_inquire("Ca:1234"));
}

// A QM_N2 density record: its size in bytes, the atom count and function
// count, then doubles v, v + 1, ...
void density(const char* name, int64_t bytes, int32_t atoms, double v) {
  std::vector<char> b(bytes, 0);
  const int32_t head[2] = {atoms, 7};
  std::memcpy(b.data(), &bytes, 8);
  std::memcpy(b.data() + 8, head, 8);
  for (int64_t k = 16; k + 8 <= bytes; k += 8) {
    const double x = v + (k - 16) / 8;
    std::memcpy(b.data() + k, &x, 8);
  }
  disk_write(name, 0, b.data(), bytes);
}

struct Density {
  int64_t bytes;
  int32_t atoms;
  double first;
};

Density read_density(const char* name) {
  Density d{};
  int32_t head[2];
  disk_read(name, 0, &d.bytes, 8);
  disk_read(name, 8, head, 8);
  disk_read(name, 16, &d.first, 8);
  d.atoms = head[0];
  return d;
}

TEST_F(PathPoints, Qmn2KeepsItsDensityAndNoOrbitals) {
  char w[64] = "QM_N2";
  disk_write("theory", 0, w, sizeof w);  // QM_N2 writes no basis-function count
  density("C", 64, 3, 10.0);
  EXPECT_EQ(nextmol(2, -1), 0);
  EXPECT_FALSE(disk_inquire("Ca:002"));
  const Density kept = read_density("C:002");
  EXPECT_EQ(kept.bytes, 64);
  EXPECT_EQ(kept.atoms, 3);
  EXPECT_EQ(kept.first, 10.0);
  // The next point's density in place, then point 2's loaded back.
  density("C", 64, 3, 50.0);
  nextmol(5, 2);
  EXPECT_EQ(read_density("C").first, 10.0);
  EXPECT_EQ(read_density("C:005").first, 50.0);
  std::vector<double> tail(6);
  disk_read("C", 16, tail.data(), 48);
  EXPECT_EQ(tail, (V{10.0, 11.0, 12.0, 13.0, 14.0, 15.0}));
}

TEST_F(PathPoints, Qmn2DensityThatDoesNotFitMarksTheRecordEmpty) {
  char w[64] = "QM_N2";
  disk_write("theory", 0, w, sizeof w);
  // "C" of 48 bytes, then the copy of point 1 of 64 bytes after it: "C"
  // cannot grow, so loading point 1 leaves it holding no density.
  density("C", 48, 3, 1.0);
  density("C:001", 64, 3, 2.0);
  nextmol(-1, 1);
  EXPECT_EQ(read_density("C").bytes, 48);
  EXPECT_EQ(read_density("C").atoms, -1);
  // A smaller copy goes into a larger record, which keeps its size.
  density("C:002", 32, 3, 3.0);
  density("C:003", 80, 3, 4.0);
  nextmol(-1, 2);
  EXPECT_EQ(read_density("C").bytes, 48);
  EXPECT_EQ(read_density("C").atoms, 3);
  EXPECT_EQ(read_density("C").first, 3.0);
  // Saving into an older, smaller copy marks the copy empty; the newest
  // record grows to take it.
  density("C", 48, 3, 5.0);
  nextmol(2, -1);
  EXPECT_EQ(read_density("C:002").bytes, 32);
  EXPECT_EQ(read_density("C:002").atoms, -1);
  density("C:009", 16, 3, 0.0);
  nextmol(3, -1);  // C:003 (80 bytes, no longer the newest) keeps its size
  EXPECT_EQ(read_density("C:003").bytes, 80);
  EXPECT_EQ(read_density("C:003").first, 5.0);
  nextmol(9, -1);  // the newest record is resized to the density
  EXPECT_EQ(read_density("C:009").bytes, 48);
  EXPECT_EQ(read_density("C:009").first, 5.0);
}

}  // namespace
}  // namespace qv
