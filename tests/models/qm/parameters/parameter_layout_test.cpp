// The layout of the parameter block against sizes and offsets summed by hand
// from the table lengths of the format (literal numbers, not the layout's
// constants), and the pointer step against a moved copy.
#include <gtest/gtest.h>

#include <vector>

#include "models/qm/parameters/parameter_layout.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::f64;
using test::i32;
using test::ptr;

struct Decl {
  int32_t cls[103], L0[103], L1[103], L2[103], el[4 * 103] = {};
  char m[64] = {};
  Decl() {
    for (int z = 0; z < 103; ++z) cls[z] = L0[z] = L1[z] = L2[z] = -1;
  }
  void element(int z, int c, int l0, int l1, int l2) {
    cls[z] = c;
    L0[z] = l0;
    L1[z] = l1;
    L2[z] = l2;
  }
  void kinds(int model, int e, int f, int u, int set2) {
    std::memcpy(m + 16, &model, 4);
    std::memcpy(m + 44, &e, 4);
    std::memcpy(m + 48, &f, 4);
    std::memcpy(m + 52, &u, 4);
    std::memcpy(m + 56, &set2, 4);
  }
  char* lay(int nk, int nx) {
    char* b = nullptr;
    qm_pset(&b, cls, L0, L1, L2, el, m, nk, nx);
    return b;
  }
};

using QmLayout = test::QmParameters;

TEST_F(QmLayout, EmptySetsAndTheKArea) {
  const struct {
    int nk, nx, bytes;
  } cases[] = {{0, 0, 12540}, {0, 2, 12580}, {2, 1, 12632}};
  for (const auto& c : cases) {
    Decl d;
    char* b = d.lay(c.nk, c.nx);
    EXPECT_EQ(i32(b, 812), c.bytes);
    EXPECT_EQ(i32(b, 784), 0);
    EXPECT_EQ(i32(b, 788), 0);
    EXPECT_EQ(i32(b, 792), -1);
    for (int k = 0; k < 87; ++k) {
      if (k == 656 / 8 || k == 664 / 8 || k == 672 / 8) continue;
      if (c.nk == 0) {
        EXPECT_EQ(ptr(b, 8 * k) - b, 12536) << k;
      }
    }
    if (c.nk == 2) {
      EXPECT_EQ(ptr(b, 680) - b, 12536);             // two entry pointers
      EXPECT_EQ(ptr(b, 200) - b, 12552);             // two entry values
      EXPECT_EQ(ptr(b, 688) - b, 12568);             // first-entry table
      EXPECT_EQ(ptr(ptr(b, 680), 0) - b, 12572);     // the k area
      EXPECT_EQ(ptr(ptr(b, 680), 8) - b, 12572 + 40);  // no end record yet: the last
    }
    arena_free(b);
  }
}

TEST_F(QmLayout, TwoTypesTwoClasses) {
  Decl d;
  d.element(1, 0, 0, 0, -1);
  d.element(6, 1, 1, 1, -1);
  char* b = d.lay(0, 0);
  EXPECT_EQ(i32(b, 812), 36456);
  EXPECT_EQ(ptr(b, 8) - b, 12536);   // "fa" pointer array
  EXPECT_EQ(ptr(b, 0) - b, 13904);   // "ea" values
  EXPECT_EQ(ptr(b, 656), nullptr);
  EXPECT_EQ(ptr(b, 664), nullptr);
  EXPECT_EQ(ptr(b, 672), nullptr);
  EXPECT_EQ(i32(b, 816 + 4 * 6), 1);
  EXPECT_EQ(i32(b, 816 + 4 * 7), -1);
  EXPECT_EQ(i32(b, 1636 + 4), 6);
  // A type without shell set 2: its "ce" row is empty and designates the next row.
  EXPECT_EQ(ptr(ptr(b, 40), 0), ptr(ptr(b, 48), 0));
  arena_free(b);
}

TEST_F(QmLayout, ThreeTypesWithTriplesAndK) {
  Decl d;
  d.element(1, 0, 0, 0, 0);
  d.element(6, 1, 1, 1, 1);
  d.element(17, 1, 2, 1, 2);
  d.kinds(3, 3, 3, 3, 1);
  char* b = d.lay(2, 1);
  EXPECT_EQ(i32(b, 788), 2);
  EXPECT_EQ(i32(b, 792), 2);
  EXPECT_EQ(i32(b, 2044 + 4), 17);  // representative of class 1
  const int m[3][2] = {{0, 2}, {0, 1}, {0, 2}};
  for (int s = 0; s < 3; ++s)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(i32(b, 5308 + 408 * s + 4 * c), m[s][c]) << s << c;
  EXPECT_EQ(i32(b, 812), 286129);
  EXPECT_EQ(ptr(b, 0) - b, 14528);
  EXPECT_EQ(ptr(b, 656) - b, 100720);
  EXPECT_EQ(ptr(ptr(b, 680), 0) - b, 241056);
  EXPECT_EQ(ptr(b, 6536) - b, 241116);  // slot 0
  EXPECT_EQ(i32(b, 10536), 1);
  EXPECT_EQ(i32(b, 10536 + 4 * 3), 0);  // qm_lga(3): beyond lmax
  EXPECT_EQ(ptr(b, 6536 + 8 * 3), nullptr);

  // The pointer step on a copy elsewhere moves every pointer by the distance.
  const int n = i32(b, 812);
  std::vector<char> copy(b, b + n);
  qm_pmem(copy.data());
  const std::ptrdiff_t shift = copy.data() - b;
  for (int k = 0; k < 87; ++k) EXPECT_EQ(ptr(copy.data(), 8 * k) - ptr(b, 8 * k), shift) << k;
  for (int s = 0; s < 500; ++s)
    if (ptr(b, 6536 + 8 * s)) {
      EXPECT_EQ(ptr(copy.data(), 6536 + 8 * s) - ptr(b, 6536 + 8 * s), shift) << s;
    }
  EXPECT_EQ(ptr(ptr(copy.data(), 440), 16) - ptr(ptr(b, 440), 16), shift);
  EXPECT_EQ(std::memcmp(copy.data() + 241116, b + 241116, n - 241116), 0);  // the lists are data
  arena_free(b);
}

}  // namespace
}  // namespace qv
