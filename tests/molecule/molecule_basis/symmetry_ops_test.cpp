// Point-group operations and symmetry elements: generator codes, group
// orders and the counts of operation kinds against the class sizes of the
// character tables, closure of every list, the classes of elements with
// hand-counted sizes and image counts, and the operation kinds of known
// matrices.
#include "molecule/molecule_basis/symmetry_ops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "molecule/molecule_basis/point_group.hpp"
#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

using qv_test::dot3;
using qv_test::times3;

// The closed operation list of one point group. Matrix k occupies ops[9k] to ops[9k + 8], row by
// row, and only the first nops matrices count; the vector is larger than that.
struct Group {
  std::vector<double> ops;
  int nops = 0;
};

// Chains symmg, which writes the generators, into symmm, which multiplies them out to the whole
// group. Letter and suffix are character codes, with suffix 0 for none and order 0 where the
// symbol has no number. nops is -1 when the closure exceeds its limit, so callers compare it with
// a known order before indexing.
Group build(int letter, int order, int suffix) {
  Group g;
  double gens[27];
  int32_t nfix, nonpolar;
  const int ng = symmg(gens, &nfix, &nonpolar, letter, order, suffix);
  EXPECT_GE(ng, 0);
  // One matrix more than kSymMaxOps, because symmm stores the operation that breaks the limit
  // before it returns -1.
  g.ops.assign(9 * (kSymMaxOps + 1), 0.0);
  g.nops = symmm(g.ops.data(), gens, ng);
  return g;
}

class SymOps : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

TEST_F(SymOps, GeneratorCodes) {
  struct Case {
    int letter, order, suffix, result, nfix, nonpolar;
  } cases[] = {
      {'I', 0, 0, 2, 3, 1},   {'I', 0, 'h', 3, 3, 1}, {'O', 0, 0, 3, 3, 1},   {'O', 0, 'h', 3, 3, 1},
      {'T', 0, 0, 2, 3, 1},   {'T', 0, 'h', 3, 3, 1}, {'T', 0, 'd', 3, 3, 1}, {'D', 2, 0, 2, 2, 1},
      {'D', 6, 'h', 3, 2, 1}, {'D', 3, 'd', 2, 2, 1}, {'S', 4, 0, 1, 1, 1},   {'S', 8, 0, 1, 1, 1},
      {'C', 3, 0, 1, 1, 0},   {'C', 2, 'h', 2, 1, 1}, {'C', 4, 'v', 2, 2, 0}, {'C', 0, 's', 1, 1, 0},
      {'C', 0, 'i', 1, 0, 1}, {'C', 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double gens[27];
    // No row expects -5, so an output that symmg leaves unwritten fails the comparison.
    int32_t nfix = -5, nonpolar = -5;
    const std::string what = symstr(c.letter, c.order, c.suffix);
    EXPECT_EQ(symmg(gens, &nfix, &nonpolar, c.letter, c.order, c.suffix), c.result) << what;
    EXPECT_EQ(nfix, c.nfix) << what;
    EXPECT_EQ(nonpolar, c.nonpolar) << what;
  }
  // Symbols that must be refused: an odd order for S, an order given to a cubic group, a suffix
  // that does not belong to the letter, orders too low for the letter or suffix, and an unknown
  // letter. Only the return value is checked; nfix and nonpolar are not read after a refusal.
  struct Bad {
    int letter, order, suffix;
  } bad[] = {{'S', 3, 0}, {'S', 4, 'h'}, {'O', 4, 0}, {'T', 0, 'v'},  {'I', 0, 'd'}, {'C', 1, 'v'},
             {'C', 0, 0}, {'D', 1, 0},   {'X', 2, 0}, {'C', -1, 'v'}, {'D', 2, 'v'}, {'C', 2, 'd'}};
  for (const Bad& b : bad) {
    double gens[27];
    int32_t nfix, nonpolar;
    // The letter is an int and prints as its code, so a failure for S3 reads 8330: 83 for 'S',
    // then order 3 and suffix 0.
    EXPECT_EQ(symmg(gens, &nfix, &nonpolar, b.letter, b.order, b.suffix), -1) << b.letter << b.order << b.suffix;
  }
  // Two-fold rotations carry the rounding of sin(pi).
  double gens[27];
  int32_t nfix, nonpolar;
  symmg(gens, &nfix, &nonpolar, 'C', 2, 'v');
  // cos(pi) rounds to exactly -1, while sin(pi) in double precision is about 1.2e-16. Matrices
  // that went through such a rotation must therefore be compared with a tolerance, not bit by bit.
  EXPECT_EQ(gens[0], -1.0);
  EXPECT_NE(gens[1], 0.0);
  EXPECT_LT(std::fabs(gens[1]), 1e-15);
}

// Group orders, and how many operations of each kind (identity, inversion,
// reflections, proper rotations, improper rotations) the class sizes of the
// character tables give.
TEST_F(SymOps, OrdersAndKindsOfOperations) {
  // The five kinds add up to nops in each row. For D6h: 1 identity, 1 inversion, 7 mirrors (6
  // vertical and the horizontal one), 11 rotations (5 about z and 6 two-fold across it) and 4
  // improper rotations, 24 in all.
  struct Case {
    int letter, order, suffix;
    int nops, e, i, sigma, rot, improper;
  } cases[] = {
      {'C', 1, 0, 1, 1, 0, 0, 0, 0},      {'C', 0, 'i', 2, 1, 1, 0, 0, 0},      {'C', 0, 's', 2, 1, 0, 1, 0, 0},
      {'C', 5, 0, 5, 1, 0, 0, 4, 0},      {'C', 3, 'v', 6, 1, 0, 3, 2, 0},      {'C', 4, 'h', 8, 1, 1, 1, 3, 2},
      {'D', 2, 0, 4, 1, 0, 0, 3, 0},      {'D', 3, 0, 6, 1, 0, 0, 5, 0},        {'D', 2, 'h', 8, 1, 1, 3, 3, 0},
      {'D', 6, 'h', 24, 1, 1, 7, 11, 4},  {'D', 20, 'h', 80, 1, 1, 21, 39, 18}, {'D', 2, 'd', 8, 1, 0, 2, 3, 2},
      {'D', 3, 'd', 12, 1, 1, 3, 5, 2},   {'D', 4, 'd', 16, 1, 0, 4, 7, 4},     {'S', 4, 0, 4, 1, 0, 0, 1, 2},
      {'S', 6, 0, 6, 1, 1, 0, 2, 2},      {'S', 8, 0, 8, 1, 0, 0, 3, 4},        {'T', 0, 0, 12, 1, 0, 0, 11, 0},
      {'T', 0, 'h', 24, 1, 1, 3, 11, 8},  {'T', 0, 'd', 24, 1, 0, 6, 11, 6},    {'O', 0, 0, 24, 1, 0, 0, 23, 0},
      {'O', 0, 'h', 48, 1, 1, 9, 23, 14}, {'I', 0, 0, 60, 1, 0, 0, 59, 0},      {'I', 0, 'h', 120, 1, 1, 15, 59, 44},
  };
  for (const Case& c : cases) {
    const std::string what = symstr(c.letter, c.order, c.suffix);
    const Group g = build(c.letter, c.order, c.suffix);
    ASSERT_EQ(g.nops, c.nops) << what;
    // The identity has to come first and be exact, with ones at k = 0, 4 and 8. ImagesOfDirections
    // relies on index 0 being the identity.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(g.ops[k], k % 4 == 0 ? 1.0 : 0.0) << what;
    int count[5] = {0, 0, 0, 0, 0};  // kinds 1, 0, -1, 2, -2
    for (int a = 0; a < g.nops; ++a) {
      const double* A = &g.ops[9 * a];
      // Orthogonal by rows.
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot3(A + 3 * i, A + 3 * j), i == j ? 1.0 : 0.0, 1e-12) << what;
      }
      double axis[3];
      // The sign separates proper from improper operations and 2 marks a turn that needs an angle;
      // inversion is 0. The angle output may be null when only the kind is wanted.
      switch (symmt(axis, nullptr, A)) {
        case 1:
          ++count[0];
          break;
        case 0:
          ++count[1];
          break;
        case -1:
          ++count[2];
          break;
        case 2:
          ++count[3];
          break;
        case -2:
          ++count[4];
          break;
        default:
          ADD_FAILURE() << what;
      }
      // Closed under products.
      for (int b = 0; b < g.nops; ++b) {
        const double* B = &g.ops[9 * b];
        // P = A B. Closure is enough to prove a group here: in a finite set of invertible matrices
        // closed under products, the powers of a member come back to the identity, so its inverse
        // is in the set too.
        double P[9];
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j)
            P[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
        }
        bool found = false;
        for (int k = 0; k < g.nops && !found; ++k) found = da33(&g.ops[9 * k], P) < 1e-8;
        EXPECT_TRUE(found) << what << " " << a << " x " << b;
      }
    }
    EXPECT_EQ(count[0], c.e) << what;
    EXPECT_EQ(count[1], c.i) << what;
    EXPECT_EQ(count[2], c.sigma) << what;
    EXPECT_EQ(count[3], c.rot) << what;
    EXPECT_EQ(count[4], c.improper) << what;
  }
}

TEST_F(SymOps, C2vOperationOrder) {
  const Group g = build('C', 2, 'v');
  ASSERT_EQ(g.nops, 4);
  // Diagonals of the four matrices: identity, half turn about z, reflection of y, reflection of x.
  // The last is the product of the two before it: (-1, -1, 1) times (1, -1, 1) gives (-1, 1, 1).
  const double expect[4][3] = {{1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}};
  for (int op = 0; op < 4; ++op) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(g.ops[9 * op + 3 * i + j], i == j ? expect[op][i] : 0.0, 1e-15);
    }
  }
}

TEST_F(SymOps, ClosureLimits) {
  double gens[27], ops[9 * (kSymMaxOps + 1)];
  int32_t nfix, nonpolar;
  ASSERT_EQ(symmg(gens, &nfix, &nonpolar, 'I', 0, 'h'), 3);
  EXPECT_EQ(symmm(ops, gens, 3), 120);
  // A four-fold axis added to the icosahedral rotations generates no finite
  // group within 120 operations: the 121st is stored, then -1.
  const double c4[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // Offset 18 is the third generator, so the first two icosahedral ones stay in place.
  for (int k = 0; k < 9; ++k) gens[18 + k] = c4[k];
  EXPECT_EQ(symmm(ops, gens, 3), -1);
  EXPECT_EQ(symmm(ops, gens, 0), 1);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(ops[k], k % 4 == 0 ? 1.0 : 0.0);
  // The matrices differ only in the last entry, 9 against 8.5. The values are exact in binary,
  // which allows an exact comparison.
  const double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b[9] = {1, 2, 3, 4, 5, 6, 7, 8, 8.5};
  EXPECT_EQ(da33(a, b), 0.5);
  EXPECT_EQ(da33(a, a), 0.0);
}

// Axes and angles are compared by absolute value, because a turn by t about v and a turn by -t
// about -v are the same operation, and a mirror normal has no preferred sign.
TEST_F(SymOps, KindsOfSingleOperations) {
  double axis[3], angle;
  const double sz[9] = {1, 0, 0, 0, 1, 0, 0, 0, -1};
  EXPECT_EQ(symmt(axis, &angle, sz), -1);
  EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-15);
  const double inv[9] = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
  EXPECT_EQ(symmt(axis, &angle, inv), 0);
  // Inversion singles out no direction, so the axis comes back as the zero vector and must not be
  // normalised.
  EXPECT_EQ(dot3(axis, axis), 0.0);
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(symmt(axis, nullptr, id), 1);
  const double s4[9] = {0, 1, 0, -1, 0, 0, 0, 0, -1};
  EXPECT_EQ(symmt(axis, &angle, s4), -2);
  EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-15);
  EXPECT_NEAR(std::fabs(angle), kPi / 2, 1e-15);
  // This matrix permutes the coordinates cyclically. Its trace is 0, so cos(angle) = (0 - 1) / 2
  // and the angle is 120 degrees; the axis is (1, 1, 1) / sqrt(3), whose components sum to 3d.
  const double c3[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(symmt(axis, &angle, c3), 2);
  const double d = 1 / std::sqrt(3.0);
  EXPECT_NEAR(std::fabs(axis[0] + axis[1] + axis[2]), 3 * d, 1e-15);
  EXPECT_NEAR(std::fabs(angle), 2 * kPi / 3, 1e-14);
  // n = 2 is the delicate case: a half turn is a symmetric matrix, so its antisymmetric part,
  // which gives the axis at other angles, vanishes up to rounding.
  for (int n = 2; n <= 7; ++n) {
    double M[9];
    const double z[3] = {0, 0, 1};
    a3rot(M, z, 1, 2 * kPi / n);
    EXPECT_EQ(symmt(axis, &angle, M), 2) << n;
    EXPECT_NEAR(std::fabs(angle), 2 * kPi / n, 1e-12) << n;
    EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-14) << n;
  }
  // A mirror with a general normal: the normal comes back.
  const double n[3] = {0.48, -0.6, 0.64};
  double M[9];
  // n is a unit vector: 0.2304 + 0.36 + 0.4096 = 1.
  a3ref(M, n);
  EXPECT_EQ(symmt(axis, nullptr, M), -1);
  EXPECT_NEAR(std::fabs(dot3(axis, n)), 1.0, 1e-14);
}

TEST_F(SymOps, ImagesOfDirections) {
  const Group d2h = build('D', 2, 'h');
  const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1}, y[3] = {0, 1, 0};
  int32_t list[kSymMaxOps];
  // With flag 0 symmp counts the distinct images of the direction itself: D2h takes x to +x and
  // -x. The list receives one operation index per image, beginning with the identity. With flag 1
  // the vector is a plane normal and the images of a general point in that plane are counted.
  EXPECT_EQ(symmp(list, d2h.ops.data(), x, 0, d2h.nops), 2);
  EXPECT_EQ(list[0], 0);
  double img[3];
  times3(img, x, &d2h.ops[9 * list[1]]);
  EXPECT_NEAR(img[0], -1.0, 1e-15);
  // A point in the xy plane of D2h has four images.
  EXPECT_EQ(symmp(nullptr, d2h.ops.data(), z, 1, d2h.nops), 4);
  const Group c2v = build('C', 2, 'v');
  // All four C2v operations keep z, leaving one image. A point in the xz plane (normal y) has two,
  // and an empty operation list gives none.
  EXPECT_EQ(symmp(nullptr, c2v.ops.data(), z, 0, c2v.nops), 1);
  EXPECT_EQ(symmp(nullptr, c2v.ops.data(), y, 1, c2v.nops), 2);
  EXPECT_EQ(symmp(nullptr, c2v.ops.data(), y, 1, 0), 0);
}

// One expected class. kind is the order of a proper axis, or -1 for a mirror plane; size counts
// elements, with an axis and its reverse as one; images counts the images of a general point on
// one of them. Oh has {4, 3, 6}: three four-fold axes, six directions. A mirror point is fixed by
// two operations, so its images are nops / 2.
struct ClassRow {
  int kind, size, images;
};
struct ClassCase {
  int letter, order, suffix;
  std::vector<ClassRow> rows;
};

// The class arrays have a border entry at each end. Entry 0 is the origin, with one image; classes
// 1 to nc follow, axes before planes; entry nc + 1 is the general position, with nops images. C1
// and Ci have no elements, so only the borders remain. S4 lists a two-fold axis, since its only
// proper turn is the half turn.
TEST_F(SymOps, ClassesOfElements) {
  const std::vector<ClassCase> cases = {
      {'C', 0, 's', {{-1, 1, 1}}},
      {'C', 2, 'v', {{2, 1, 1}, {-1, 1, 2}, {-1, 1, 2}}},
      {'C', 3, 'v', {{3, 1, 1}, {-1, 3, 3}}},
      {'C', 4, 'h', {{4, 1, 2}, {-1, 1, 4}}},
      {'D', 2, 'h', {{2, 1, 2}, {2, 1, 2}, {2, 1, 2}, {-1, 1, 4}, {-1, 1, 4}, {-1, 1, 4}}},
      {'D', 4, 'h', {{4, 1, 2}, {2, 2, 4}, {2, 2, 4}, {-1, 2, 8}, {-1, 2, 8}, {-1, 1, 8}}},
      {'D', 6, 'h', {{6, 1, 2}, {2, 3, 6}, {2, 3, 6}, {-1, 3, 12}, {-1, 3, 12}, {-1, 1, 12}}},
      {'D', 2, 'd', {{2, 1, 2}, {2, 2, 4}, {-1, 2, 4}}},
      {'D', 3, 'd', {{3, 1, 2}, {2, 3, 6}, {-1, 3, 6}}},
      {'S', 4, 0, {{2, 1, 2}}},
      {'T', 0, 'd', {{3, 4, 4}, {2, 3, 6}, {-1, 6, 12}}},
      {'O', 0, 'h', {{4, 3, 6}, {3, 4, 8}, {2, 6, 12}, {-1, 6, 24}, {-1, 3, 24}}},
      {'I', 0, 'h', {{5, 6, 12}, {3, 10, 20}, {2, 15, 30}, {-1, 15, 60}}},
      {'C', 1, 0, {}},
      {'C', 0, 'i', {}},
  };
  for (const ClassCase& c : cases) {
    const std::string what = symstr(c.letter, c.order, c.suffix);
    const Group g = build(c.letter, c.order, c.suffix);
    double elements[3 * kSymMaxOps];
    int32_t kinds[kSymMaxOps], cls[kSymMaxOps], kind[kSymClassRoom], size[kSymClassRoom], images[kSymClassRoom];
    const int ne = symst(elements, g.ops.data(), kinds, cls, kind, size, images, g.nops);
    int total = 0;
    for (const ClassRow& r : c.rows) total += r.size;
    ASSERT_EQ(ne, total) << what;
    EXPECT_EQ(kind[0], 0);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(images[0], 1);
    const int nc = static_cast<int>(c.rows.size());
    for (int k = 0; k < nc; ++k) {
      EXPECT_EQ(kind[k + 1], c.rows[k].kind) << what << " class " << k + 1;
      EXPECT_EQ(size[k + 1], c.rows[k].size) << what << " class " << k + 1;
      EXPECT_EQ(images[k + 1], c.rows[k].images) << what << " class " << k + 1;
    }
    EXPECT_EQ(kind[nc + 1], 0) << what;
    EXPECT_EQ(size[nc + 1], 0) << what;
    EXPECT_EQ(images[nc + 1], g.nops) << what;
    // Elements grouped by class, each with its class's kind; the set of
    // elements is mapped onto itself by every operation.
    int at = 0;
    for (int k = 1; k <= nc; ++k) {
      for (int m = 0; m < size[k]; ++m, ++at) {
        EXPECT_EQ(cls[at], k) << what;
        EXPECT_EQ(kinds[at], kind[k]) << what;
        EXPECT_NEAR(dot3(elements + 3 * at, elements + 3 * at), 1.0, 1e-12) << what;
      }
    }
    for (int e = 0; e < ne; ++e) {
      for (int op = 0; op < g.nops; ++op) {
        double d[3];
        times3(d, elements + 3 * e, &g.ops[9 * op]);
        bool found = false;
        for (int f = 0; f < ne && !found; ++f) {
          // The absolute value accepts a reversed direction as the same element. The image must
          // also stay in the class it came from, so a class split or merged wrongly fails here. A
          // cosine within 1e-10 of 1 allows an angle of about 1.4e-5.
          found = cls[f] == cls[e] && std::fabs(std::fabs(dot3(d, elements + 3 * f)) - 1.0) < 1e-10;
        }
        EXPECT_TRUE(found) << what << " element " << e << " operation " << op;
      }
    }
  }
}

TEST_F(SymOps, ClassOrderFollowsTheCoordinateAxes) {
  double elements[3 * kSymMaxOps];
  int32_t kinds[kSymMaxOps], cls[kSymMaxOps], kind[kSymClassRoom], size[kSymClassRoom], images[kSymClassRoom];
  // True when element e lies along the coordinate axis, in either sense.
  auto along = [&](int e, int axis) { return std::fabs(elements[3 * e + axis]) >= 0.99999999; };
  // C2v: the axis z, then the plane xz (normal y), then yz (normal x).
  Group g = build('C', 2, 'v');
  ASSERT_EQ(symst(elements, g.ops.data(), kinds, cls, kind, size, images, g.nops), 3);
  EXPECT_TRUE(along(0, 2));
  EXPECT_TRUE(along(1, 1));
  EXPECT_TRUE(along(2, 0));
  // D2h: axes z, x, y; normals y, x, z.
  g = build('D', 2, 'h');
  ASSERT_EQ(symst(elements, g.ops.data(), kinds, cls, kind, size, images, g.nops), 6);
  const int axes[6] = {2, 0, 1, 1, 0, 2};
  for (int e = 0; e < 6; ++e) EXPECT_TRUE(along(e, axes[e])) << e;
  // D6h: the two-fold class holding x before the one holding y; the mirror
  // class holding the y normal before the one holding x, sigma_h last.
  g = build('D', 6, 'h');
  ASSERT_EQ(symst(elements, g.ops.data(), kinds, cls, kind, size, images, g.nops), 14);
  // Searches the whole class, since the order of elements inside a class is not fixed by this
  // test.
  auto class_has = [&](int c, int axis) {
    bool has = false;
    for (int e = 0; e < 14; ++e) has = has || (cls[e] == c && along(e, axis));
    return has;
  };
  EXPECT_TRUE(class_has(1, 2));
  EXPECT_TRUE(class_has(2, 0));
  EXPECT_TRUE(class_has(3, 1));
  EXPECT_TRUE(class_has(4, 1));
  EXPECT_TRUE(class_has(5, 0));
  EXPECT_TRUE(class_has(6, 2));
  // Oh: the diagonal planes (size 6) before the coordinate planes.
  g = build('O', 0, 'h');
  ASSERT_EQ(symst(elements, g.ops.data(), kinds, cls, kind, size, images, g.nops), 22);
  // Three four-fold, four three-fold and six two-fold axes fill indices 0 to 12, so the mirrors
  // start at 13 and the second mirror class at 19. A diagonal normal has components of about
  // 0.707, far below the threshold of along.
  for (int e = 13; e < 19; ++e) EXPECT_FALSE(along(e, 0) || along(e, 1) || along(e, 2)) << e;
  for (int e = 19; e < 22; ++e) EXPECT_TRUE(along(e, 0) || along(e, 1) || along(e, 2)) << e;
}

TEST_F(SymOps, ElementWithoutImage) {
  // Not a group: the four-fold turn maps the mirror normal x to y, which is
  // no mirror normal of the list.
  const double ops[27] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 1};
  double elements[9];
  int32_t kinds[3], cls[3], kind[kSymClassRoom], size[kSymClassRoom], images[kSymClassRoom];
  EXPECT_EQ(symst(elements, ops, kinds, cls, kind, size, images, 3), -1);
  // With no operations there are no elements, and the general-position entry is 1 rather than the
  // operation count of 0.
  EXPECT_EQ(symst(elements, ops, kinds, cls, kind, size, images, 0), 0);
  EXPECT_EQ(images[1], 1);
}

TEST_F(SymOps, ReleasesItsWorkingRoom) {
  const Group g = build('O', 0, 'h');
  // Allocating and freeing a probe block records where the arena hands out memory next. The same
  // request after symst gets the same address only if symst gave back what it took.
  void* before = memm(nullptr, 64, 1);
  arena_free(before);
  double elements[3 * kSymMaxOps];
  int32_t kinds[kSymMaxOps], cls[kSymMaxOps], kind[kSymClassRoom], size[kSymClassRoom], images[kSymClassRoom];
  symst(elements, g.ops.data(), kinds, cls, kind, size, images, g.nops);
  void* after = memm(nullptr, 64, 1);
  EXPECT_EQ(before, after);
  arena_free(after);
}

}  // namespace
}  // namespace qv
