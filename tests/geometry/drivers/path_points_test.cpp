// Saved states of chain points: which records a theory keeps, under the
// names "<record>:<point>", and that one call stores a point and loads another.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "geometry/drivers/drivers.hpp"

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

}  // namespace
}  // namespace qv
