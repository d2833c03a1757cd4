// Vector arithmetic: every routine against a plain reference loop written
// here (complex ones through std::complex), over lengths that hit every
// remainder of the four-way unrolling, with guard elements on both sides
// of every array; then the special cases by hand-computed values.
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_dots.hpp"

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_numbers.hpp"

namespace {

using cplx = std::complex<double>;

// Lengths 0 and -3 stand for the empty case and must leave arrays untouched. The positive ones
// cover bare remainders (1, 2, 3), whole groups of four (4, 8) and groups with a tail, such as 13
// = 3 * 4 + 1.
constexpr int kVectorLengths[] = {0, -3, 1, 2, 3, 4, 5, 7, 8, 13};
// Each length n gets 3n doubles, enough for the complex routines (2n) and for rows of three (3n),
// so one array layout serves real, complex and row kernels alike.
constexpr int kWidth = 3;   // doubles per element slot: complex pairs, rows of three
constexpr int kVectorGuards = 4;  // guard slots before and after every array
// Fill values stay within 3 in magnitude, so this value cannot occur among the data.
constexpr double kVectorGuard = 31415.25;
// Integer fill values reach at most 200 + 38 = 238 at the longest length, 13, so this marker
// cannot be mistaken for one.
constexpr int32_t kIntGuard = 0x5eadbeef;
using qv_test::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();

using qv_test::bits;

// Arrays of kWidth * max(n, 0) slots between guards, filled with values of
// mixed sign and size; p holds indices in [0, n) with repeats.
struct Arrays {
  // Kept exactly as passed, negative included, so that the kernels really receive -3 while the
  // buffers are sized as for 0.
  int n;
  // These vectors own the storage, guards included; the raw pointers below point into them. A
  // default copy of the struct would keep pointing into the source's buffers, so pass it by
  // reference or construct a fresh one.
  std::vector<double> va, vb, vc, vd;
  std::vector<int32_t> vi, vj, vp;
  double *a, *b, *c, *d;
  int32_t *i, *j, *p;

  // The contents depend on len alone, so two objects built with the same length start out
  // identical. The write tests rely on this when they run kernel and reference on separate
  // objects.
  explicit Arrays(int len) : n(len) {
    const int slots = kWidth * (n > 0 ? n : 0);
    // Fills the whole buffer with the guard, then overwrites the middle with data. For n <= 0
    // there are no data slots and the returned pointer sits between eight guards, so a stray write
    // within four slots on either side lands on one.
    auto make = [&](std::vector<double>& v, double seed) {
      v.assign(slots + 2 * kVectorGuards, kVectorGuard);
      for (int k = 0; k < slots; ++k) v[kVectorGuards + k] = (1 + k % 3) * std::sin(0.7 * k + seed);
      return v.data() + kVectorGuards;
    };
    // Seeds 1 and 2 give ranges from 100 and from 200 that do not overlap at the lengths used, so
    // an element that iswap failed to exchange is visible. Seed 0 gives 0, 1, 2, ..., of which the
    // first n are replaced below.
    auto make_int = [&](std::vector<int32_t>& v, int seed) {
      v.assign(slots + 2 * kVectorGuards, kIntGuard);
      for (int k = 0; k < slots; ++k) v[kVectorGuards + k] = 100 * seed + k;
      return v.data() + kVectorGuards;
    };
    a = make(va, 0.3);
    b = make(vb, 1.1);
    c = make(vc, 2.9);
    d = make(vd, 4.2);
    i = make_int(vi, 1);
    j = make_int(vj, 2);
    p = make_int(vp, 0);
    // For n = 5 this gives 1, 2, 0, 0, 2: indices 0 and 2 repeat, 3 and 4 are not hit. Scatter
    // routines thus meet both colliding targets and slots that must keep their old value. The loop
    // is skipped for n <= 0, so there is no remainder by zero.
    for (int k = 0; k < n; ++k) p[k] = (k * k + 1) % n;
  }
};

// Walks inwards from both ends and compares bit patterns, so even a change in the last bit shows.
// The vector must have been laid out with kVectorGuards slots at each end.
void expect_guards(const std::vector<double>& v, const std::string& what) {
  for (int k = 0; k < kVectorGuards; ++k) {
    EXPECT_EQ(bits(v[k]), bits(kVectorGuard)) << what << " guard before, slot " << k;
    EXPECT_EQ(bits(v[v.size() - 1 - k]), bits(kVectorGuard)) << what << " guard after, slot " << k;
  }
}

// Compares whole buffers, including slots a routine should not have touched. The tolerance is
// 1e-14 absolute up to magnitude 1 and relative above it; at the guard value that is about 3e-10,
// which is why the guards also get their own bitwise check.
void expect_near_all(const std::vector<double>& got, const std::vector<double>& want,
                     const std::string& what) {
  // A fatal failure here leaves this helper, not the calling test, which goes on with its next
  // check.
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    // NaN needs its own branch, because a difference with NaN compares false against any tolerance
    // and EXPECT_NEAR would fail even when both sides are NaN.
    if (std::isnan(want[k])) {
      EXPECT_TRUE(std::isnan(got[k])) << what << " slot " << k;
    } else {
      EXPECT_NEAR(got[k], want[k], 1e-14 * std::max(1.0, std::abs(want[k])))
          << what << " slot " << k;
    }
  }
}

// Complex element k occupies doubles 2k (real) and 2k + 1 (imaginary).
cplx get(const double* v, int k) { return {v[2 * k], v[2 * k + 1]}; }
// Takes z by value, so a call such as put(a, k, z * get(a, k)) has finished reading both parts
// before either is overwritten. The in-place references depend on that.
void put(double* v, int k, cplx z) {
  v[2 * k] = z.real();
  v[2 * k + 1] = z.imag();
}

// ---------------------------------------------------------------------------
// Routines that write arrays: the kernel and the reference loop run on two
// copies of the same arrays, which must then agree everywhere, guards
// included.

constexpr double kX = -1.75;
// Both parts are nonzero, with different sizes and signs, so exchanging the parts or dropping a
// sign in a complex product changes the result.
constexpr cplx kZ{0.6, -1.3};

// Both members are plain function pointers, so the lambdas in the table must capture nothing and
// reach their data through the Arrays argument.
struct WriteCase {
  const char* name;
  void (*kernel)(Arrays&);
  void (*reference)(Arrays&);
};

// Reference loops run with k ascending, which defines the result where elements collide: in ai1mov
// the last write to a repeated index stays, and in addi the contributions add up. Rows named "in
// place", "onto itself" or "into d" pass the same array as source and destination. A new row is
// picked up by the test at each length.
const WriteCase kWriteCases[] = {
    {"clear", [](Arrays& s) { qv::clear(s.a, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = kX; }},
    {"copy", [](Arrays& s) { qv::copy(s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.b[k]; }},
    {"add", [](Arrays& s) { qv::add(s.a, s.b, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.a[k] + kX * s.b[k]; }},
    {"add onto itself", [](Arrays& s) { qv::add(s.a, s.a, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.a[k] + kX * s.a[k]; }},
    {"scale", [](Arrays& s) { qv::scale(s.a, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = kX * s.a[k]; }},
    {"muln", [](Arrays& s) { qv::muln(s.c, s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.c[k] = s.a[k] * s.b[k]; }},
    {"muln in place", [](Arrays& s) { qv::muln(s.a, s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.a[k] * s.b[k]; }},
    {"addmuln", [](Arrays& s) { qv::addmuln(s.c, s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.c[k] = s.c[k] + s.a[k] * s.b[k]; }},
    {"divn", [](Arrays& s) { qv::divn(s.c, s.a, s.d, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.c[k] = s.a[k] / (s.d[k] + kX); }},
    {"divn into d", [](Arrays& s) { qv::divn(s.d, s.a, s.d, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.d[k] = s.a[k] / (s.d[k] + kX); }},
    {"divn null a", [](Arrays& s) { qv::divn(s.c, nullptr, s.d, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.c[k] = 1.0 / (s.d[k] + kX); }},
    {"add1", [](Arrays& s) { qv::add1(s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.a[k] + s.b[k]; }},
    {"add1v", [](Arrays& s) { qv::add1v(s.a, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.a[k] + kX; }},
    {"addsub1", [](Arrays& s) { qv::addsub1(s.a, s.b, s.n); },
     [](Arrays& s) {
       for (int k = 0; k < s.n; ++k) {
         // Both inputs are read before either output is stored; otherwise the difference would use
         // the new a[k].
         const double x = s.a[k], y = s.b[k];
         s.a[k] = x + y;
         s.b[k] = x - y;
       }
     }},
    {"swap", [](Arrays& s) { qv::swap(s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) std::swap(s.a[k], s.b[k]); }},
    {"iswap", [](Arrays& s) { qv::iswap(s.i, s.j, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) std::swap(s.i[k], s.j[k]); }},
    {"aicopy", [](Arrays& s) { qv::aicopy(s.a, s.b, s.p, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.b[s.p[k]]; }},
    {"a1imov", [](Arrays& s) { qv::a1imov(s.a, s.b, s.p, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = s.b[s.p[k]]; }},
    {"ai1mov", [](Arrays& s) { qv::ai1mov(s.a, s.b, s.p, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[s.p[k]] = s.b[k]; }},
    {"addi", [](Arrays& s) { qv::addi(s.a, s.b, s.p, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[s.p[k]] = s.a[s.p[k]] + kX * s.b[k]; }},
    {"animov", [](Arrays& s) { qv::animov(s.a, s.b, s.p, kWidth, s.n); },
     [](Arrays& s) {
       // Row r of the result comes from source row p[r]. With n = 5, p[1] = 2, so doubles 3 to 5
       // of a receive doubles 6 to 8 of b.
       for (int r = 0; r < s.n; ++r)
         for (int k = 0; k < kWidth; ++k) s.a[kWidth * r + k] = s.b[kWidth * s.p[r] + k];
     }},
    {"ainmov", [](Arrays& s) { qv::ainmov(s.a, s.b, s.p, kWidth, s.n); },
     [](Arrays& s) {
       // Here p[r] selects the destination row. With p = 1, 2, 0, 0, 2, row 0 ends up holding
       // source row 3, row 2 holds source row 4, and rows 3 and 4 keep their old contents.
       for (int r = 0; r < s.n; ++r)
         for (int k = 0; k < kWidth; ++k) s.a[kWidth * s.p[r] + k] = s.b[kWidth * r + k];
     }},
    {"cclear", [](Arrays& s) { qv::cclear(s.a, s.n, kZ.real(), kZ.imag()); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, kZ); }},
    {"ccopy", [](Arrays& s) { qv::ccopy(s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, get(s.b, k)); }},
    {"cadd", [](Arrays& s) { qv::cadd(s.a, s.b, s.n, kZ.real(), kZ.imag()); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, get(s.a, k) + kZ * get(s.b, k)); }},
    {"cadd1", [](Arrays& s) { qv::cadd1(s.a, s.b, s.n, kX); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, get(s.a, k) + kX * get(s.b, k)); }},
    {"cscale", [](Arrays& s) { qv::cscale(s.a, s.n, kZ.real(), kZ.imag()); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, kZ * get(s.a, k)); }},
    {"cconj", [](Arrays& s) { qv::cconj(s.a, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, std::conj(get(s.a, k))); }},
    {"crcopy", [](Arrays& s) { qv::crcopy(s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, cplx(s.b[k], 0.0)); }},
    {"rccopy", [](Arrays& s) { qv::rccopy(s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) s.a[k] = get(s.b, k).real(); }},
    {"crmuln", [](Arrays& s) { qv::crmuln(s.c, s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.c, k, get(s.a, k) * s.b[k]); }},
    {"crmuln in place", [](Arrays& s) { qv::crmuln(s.a, s.a, s.b, s.n); },
     [](Arrays& s) { for (int k = 0; k < s.n; ++k) put(s.a, k, get(s.a, k) * s.b[k]); }},
};

TEST(VectorWrite, AgreesWithReferenceLoopAtEveryLength) {
  for (const WriteCase& wc : kWriteCases) {
    for (int n : kVectorLengths) {
      const std::string what = std::string(wc.name) + " n=" + std::to_string(n);
      // Two equal starting states, one for the kernel and one for the reference; anything that
      // differs afterwards is due to the routines.
      Arrays got(n), want(n);
      wc.kernel(got);
      wc.reference(want);
      // All four double arrays are compared whatever the routine writes, so a changed source is
      // caught, as is a write beyond the routine's extent: a real kernel at n = 5 may touch 5 of
      // the 15 data slots.
      expect_near_all(got.va, want.va, what + " a");
      expect_near_all(got.vb, want.vb, what + " b");
      expect_near_all(got.vc, want.vc, what + " c");
      expect_near_all(got.vd, want.vd, what + " d");
      // Integers need no tolerance, and comparing the whole vectors checks their guards at the
      // same time.
      EXPECT_EQ(got.vi, want.vi) << what;
      EXPECT_EQ(got.vj, want.vj) << what;
      for (const auto* v : {&got.va, &got.vb, &got.vc, &got.vd}) expect_guards(*v, what);
    }
  }
}

// ---------------------------------------------------------------------------
// Sums: tolerance relative to the sum of the magnitudes of the terms, since
// the order of summation is free.

struct SumRef {
  // The magnitude sums the absolute terms. Where positive and negative terms cancel, value may be
  // tiny although rounding errors stay proportional to magnitude, so the tolerance must be built
  // on the latter.
  double value, magnitude;
};

struct SumCase {
  const char* name;
  double (*kernel)(const Arrays&);
  SumRef (*reference)(const Arrays&);
};

// Every kernel returns one double, so ccdot appears twice, once for each part of its complex
// result.
const SumCase kSumCases[] = {
    {"dot", [](const Arrays& s) { return qv::dot(s.a, s.b, s.n); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       for (int k = 0; k < s.n; ++k) {
         const double t = s.a[k] * s.b[k];
         r = {r.value + t, r.magnitude + std::abs(t)};
       }
       return r;
     }},
    {"sumn", [](const Arrays& s) { return qv::sumn(s.a, s.n); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       for (int k = 0; k < s.n; ++k) r = {r.value + s.a[k], r.magnitude + std::abs(s.a[k])};
       return r;
     }},
    {"dist2", [](const Arrays& s) { return qv::dist2(s.a, s.b, s.n); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       for (int k = 0; k < s.n; ++k) {
         // Squares are not negative, so no cancellation can occur and the term itself serves as
         // its magnitude.
         const double t = std::pow(s.a[k] - s.b[k], 2);
         r = {r.value + t, r.magnitude + t};
       }
       return r;
     }},
    {"sumnn stride 1", [](const Arrays& s) { return qv::sumnn(s.a, 1, s.n); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       for (int k = 0; k < s.n; ++k) r = {r.value + s.a[k], r.magnitude + std::abs(s.a[k])};
       return r;
     }},
    {"sum4n", [](const Arrays& s) { return qv::sum4n(s.a, s.n); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       for (int k = 0; k < s.n; ++k) {
         const double t = std::pow(s.a[k], 4);
         r = {r.value + t, r.magnitude + t};
       }
       return r;
     }},
    {"dot3", [](const Arrays& s) { return qv::dot3(s.a, s.b, s.c, s.n); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       for (int k = 0; k < s.n; ++k) {
         const double t = s.a[k] * s.b[k] * s.c[k];
         r = {r.value + t, r.magnitude + std::abs(t)};
       }
       return r;
     }},
    {"rcdot", [](const Arrays& s) { return qv::rcdot(s.a, s.b, s.n); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       // The magnitude uses |a| |b| rather than the real part of the product: that part is a sum
       // of two products which may cancel, while their rounding errors do not shrink with it.
       for (int k = 0; k < s.n; ++k)
         r = {r.value + (std::conj(get(s.a, k)) * get(s.b, k)).real(),
              r.magnitude + std::abs(get(s.a, k)) * std::abs(get(s.b, k))};
       return r;
     }},
    {"ccdot real", [](const Arrays& s) { return qv::ccdot(s.a, s.b, s.n).real(); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       for (int k = 0; k < s.n; ++k)
         r = {r.value + (std::conj(get(s.a, k)) * get(s.b, k)).real(),
              r.magnitude + std::abs(get(s.a, k)) * std::abs(get(s.b, k))};
       return r;
     }},
    {"ccdot imaginary", [](const Arrays& s) { return qv::ccdot(s.a, s.b, s.n).imag(); },
     [](const Arrays& s) {
       SumRef r{0, 0};
       // The imaginary part of conj(a) b is re(a) im(b) - im(a) re(b), so conjugating the wrong
       // factor flips the sign of the whole sum.
       for (int k = 0; k < s.n; ++k)
         r = {r.value + (std::conj(get(s.a, k)) * get(s.b, k)).imag(),
              r.magnitude + std::abs(get(s.a, k)) * std::abs(get(s.b, k))};
       return r;
     }},
};

TEST(VectorSum, AgreesWithReferenceLoopAtEveryLength) {
  for (const SumCase& sc : kSumCases) {
    for (int n : kVectorLengths) {
      const std::string what = std::string(sc.name) + " n=" + std::to_string(n);
      const Arrays s(n);
      const double got = sc.kernel(s);
      const SumRef want = sc.reference(s);
      // An empty sum must be positive zero to the bit, which a plain comparison could not tell
      // from -0.
      if (n <= 0) {
        EXPECT_EQ(bits(got), bits(0.0)) << what;
      } else {
        // The allowance grows with the number of additions: for n = 13 and a magnitude of 10 it is
        // 4e-16 * 13 * 10 = 5.2e-14.
        EXPECT_NEAR(got, want.value, 4e-16 * n * want.magnitude) << what;
      }
    }
  }
}

// dotseq is one running sum from the first element, where dot's four
// interleaved partial sums round differently: 1e16 + 1 - 1e16 + 1 gives 1
// in order (the first 1 is lost against 1e16) and 0 in dot's lanes, where
// the second 1 is lost against -1e16 too.
TEST(VectorSum, InOrderDotRoundsLikeALeftToRightSum) {
  const double a[4] = {1e16, 1.0, -1e16, 1.0};
  const double b[4] = {1.0, 1.0, 1.0, 1.0};
  EXPECT_EQ(qv::dotseq(a, b, 4), ((1e16 + 1.0) - 1e16) + 1.0);
  EXPECT_EQ(qv::dotseq(a, b, 4), 1.0);
  EXPECT_EQ(qv::dot(a, b, 4), 0.0);
  // The arrays still hold data, so a length of 0 or -3 taken as positive would be likely to show
  // up as a nonzero sum.
  for (int64_t n : {int64_t{0}, int64_t{-3}}) EXPECT_EQ(bits(qv::dotseq(a, b, n)), bits(0.0));
}

// dotseqs runs its sums side by side: each must be dotseq's to the bit, for
// every count of vectors (the runs of four and each remainder) and length.
TEST(VectorSum, SideBySideInOrderDotsAreDotseqsToTheBit) {
  std::vector<std::vector<double>> b;
  // The fixed start value makes each run use the same numbers.
  uint64_t state = 12345;
  // Unsigned arithmetic wraps modulo 2^64 by definition. The top 53 bits are scaled to [0, 1) and
  // then moved to [-500, 500), giving full mantissas of both signs, for which a different
  // summation order usually changes the last bits.
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5) * 1e3;
  };
  const int64_t longest = 37;
  std::vector<double> a(longest);
  for (double& x : a) x = next();
  for (int k = 0; k < 9; ++k) {
    b.emplace_back(longest);
    for (double& x : b.back()) x = next();
  }
  std::vector<const double*> p;
  for (const auto& v : b) p.push_back(v.data());
  // Up to 9 = 2 * 4 + 1 vectors: no run, one run and two runs of four, with each remainder from 0
  // to 3 occurring.
  for (int m = 0; m <= 9; ++m)
    for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{5}, longest}) {
      // Ten slots for at most nine sums, so s[m] exists even at m = 9 and can show a write past
      // the last result. The -1 also reveals a sum left unwritten when n = 0, where dotseq gives
      // 0.
      std::vector<double> s(10, -1.0);
      qv::dotseqs(s.data(), a.data(), p.data(), m, n);
      for (int k = 0; k < m; ++k) EXPECT_EQ(bits(s[k]), bits(qv::dotseq(a.data(), b[k].data(), n))) << m << " " << n;
      EXPECT_EQ(s[m], -1.0);
    }
}

// dots runs dot's sums side by side over one shared vector: each must be
// dot's to the bit (its head and four partial sums), for every count of
// vectors (the runs of eight and each remainder) and length mod 4.
TEST(VectorSum, SideBySideDotsAreDotsToTheBit) {
  std::vector<std::vector<double>> a;
  uint64_t state = 54321;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5) * 1e3;
  };
  const int64_t longest = 39;
  std::vector<double> b(longest);
  for (double& x : b) x = next();
  for (int k = 0; k < 17; ++k) {
    a.emplace_back(longest);
    for (double& x : a.back()) x = next();
  }
  std::vector<const double*> p;
  for (const auto& v : a) p.push_back(v.data());
  // 17 = 2 * 8 + 1 reaches two runs of eight plus a remainder. The lengths leave remainders 0, 1,
  // 0, 2, 3 and 3 modulo 4, the last from 39 = 9 * 4 + 3.
  for (int m = 0; m <= 17; ++m)
    for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{4}, int64_t{6}, int64_t{7}, longest}) {
      // One slot more than the largest count, so that s[m] can be checked at m = 17.
      std::vector<double> s(18, -1.0);
      qv::dots(s.data(), p.data(), b.data(), m, n);
      for (int k = 0; k < m; ++k) EXPECT_EQ(bits(s[k]), bits(qv::dot(a[k].data(), b.data(), n))) << m << " " << n;
      EXPECT_EQ(s[m], -1.0);
    }
}

TEST(VectorSum, EmptyComplexDotIsExactZero) {
  // If an element entered the sum despite n <= 0, NaN would spread into the result.
  const double a[2] = {kNaN, kNaN};
  for (int n : {0, -1}) {
    const cplx z = qv::ccdot(a, a, n);
    EXPECT_EQ(bits(z.real()), bits(0.0));
    EXPECT_EQ(bits(z.imag()), bits(0.0));
  }
}

// ---------------------------------------------------------------------------
// Strided routines: strides 0, negative and > 1; a negative stride runs the
// array backwards from the given pointer, so the pointer sits at the top.

struct Strided {
  std::vector<double> v;
  // Element k of the sequence is p[k * s] for either sign of s.
  double* p;
  // For s = -2 and n = 4 the span is 2 * 3 + 1 = 7 slots and p points at the seventh, so the
  // elements p[0], p[-2], p[-4], p[-6] end exactly on the first. A stride of 0 needs a single
  // slot, and n <= 0 needs none.
  Strided(int s, int n, double seed) {
    const int64_t span = n > 0 ? int64_t{std::abs(s)} * (n - 1) + 1 : 0;
    v.assign(span + 2 * kVectorGuards, kVectorGuard);
    // The gaps between strided elements are filled as well, so a write into a gap differs from the
    // reference copy.
    for (int64_t k = 0; k < span; ++k) v[kVectorGuards + k] = std::cos(0.9 * k + seed) - 0.25;
    p = v.data() + kVectorGuards + (s < 0 && n > 0 ? span - 1 : 0);
  }
};

TEST(VectorStride, AgreesWithReferenceLoop) {
  // Pairs are destination stride, then source stride. A zero comes up on either side and on both,
  // and negative strides are paired with positive and negative ones.
  const int strides[][2] = {{1, 1}, {2, 3}, {0, 1}, {1, 0}, {-1, 2}, {-2, -1}, {3, -2}, {0, 0}};
  for (const auto& st : strides) {
    const int sa = st[0], sb = st[1];
    for (int n : kVectorLengths) {
      const std::string what =
          "sa=" + std::to_string(sa) + " sb=" + std::to_string(sb) + " n=" + std::to_string(n);
      {
        // a and ra share stride, length and seed and therefore start equal; b is read by both the
        // kernel and the reference loop.
        Strided a(sa, n, 0.1), b(sb, n, 0.7), ra(sa, n, 0.1);
        qv::addn(a.p, b.p, sa, sb, n, kX);
        // With sa = 0 each step lands on ra.p[0], so the reference accumulates all n terms there.
        for (int k = 0; k < n; ++k) ra.p[k * sa] = ra.p[k * sa] + kX * b.p[k * sb];
        expect_near_all(a.v, ra.v, "addn " + what);
        expect_guards(a.v, "addn " + what);
      }
      {
        Strided a(sa, n, 0.1), b(sb, n, 0.7), ra(sa, n, 0.1);
        qv::copyn(a.p, b.p, sa, sb, n);
        // With sa = 0 the destination is overwritten n times and the last source element, b.p[(n -
        // 1) * sb], remains.
        for (int k = 0; k < n; ++k) ra.p[k * sa] = b.p[k * sb];
        expect_near_all(a.v, ra.v, "copyn " + what);
        expect_guards(a.v, "copyn " + what);
      }
      {
        const Strided a(sa, n, 0.1);
        double want = 0, mag = 0;
        for (int k = 0; k < n; ++k) {
          want += a.p[k * sa];
          mag += std::abs(a.p[k * sa]);
        }
        // For n <= 0 mag is 0, so the tolerance vanishes and the sum has to be zero exactly. With
        // sa = 0 the same element is counted n times.
        EXPECT_NEAR(qv::sumnn(a.p, sa, n), want, 4e-16 * std::max(n, 1) * mag) << "sumnn " << what;
      }
    }
  }
}

TEST(VectorStride, ZeroDestinationStrideAccumulatesIntoFirstElement) {
  double a[2] = {1.0, kVectorGuard};
  // Stride 3 should pick 1, 2 and 4; reading one of the -9 fillers would spoil the sum. The values
  // involved are exact in binary, so equality can be demanded.
  const double b[9] = {1, -9, -9, 2, -9, -9, 4, -9, -9};
  qv::addn(a, b, 0, 3, 3, 0.5);  // 1 + 0.5 (1 + 2 + 4)
  EXPECT_EQ(a[0], 4.5);
  EXPECT_EQ(a[1], kVectorGuard);
}

TEST(VectorStride, NegativeStrideReversesAndZeroSourceStrideBroadcasts) {
  const double b[4] = {1, 2, 3, 4};
  double a[4] = {0, 0, 0, 0};
  // The source pointer starts at the last element and walks down, as a negative stride expects.
  qv::copyn(a, b + 3, 1, -1, 4);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{4, 3, 2, 1}));
  qv::copyn(a, b + 2, 1, 0, 4);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{3, 3, 3, 3}));
  // Starts at b[3] and steps back two: b[3] + b[1].
  EXPECT_EQ(qv::sumnn(b + 3, -2, 2), 4.0 + 2.0);
  // Stride 0 adds b[1] = 2 five times.
  EXPECT_EQ(qv::sumnn(b + 1, 0, 5), 10.0);
}

// ---------------------------------------------------------------------------
// Special values and the element order that makes aliasing work.

TEST(VectorScale, ZeroFactorClearsNanAndInfinityToPositiveZero) {
  for (double zero : {0.0, -0.0}) {
    double a[6] = {kNaN, kInf, -kInf, -3.0, 2.0, kVectorGuard};
    qv::scale(a, 5, zero);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(bits(a[k]), bits(0.0)) << "slot " << k;
    EXPECT_EQ(a[5], kVectorGuard);
  }
}

// The counterpart of the zero case: a NaN factor must go through the multiplication, even for an
// element that is 0.
TEST(VectorScale, NanFactorGivesNan) {
  double a[4] = {0.0, 1.0, -kInf, kVectorGuard};
  qv::scale(a, 3, kNaN);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isnan(a[k])) << "slot " << k;
  EXPECT_EQ(a[3], kVectorGuard);
}

// A full complex product with 1 + 0i would alter these inputs: NaN - i inf becomes NaN in both
// parts through 0 * inf and 0 * NaN, and 1.5 - 0i loses the sign of its zero. Equal bits therefore
// require the unit factor to skip the arithmetic.
TEST(VectorScale, ComplexUnitLeavesNanUntouchedAndZeroClears) {
  const double start[6] = {kNaN, -kInf, 1.5, -0.0, kInf, kNaN};
  double a[7];
  auto reset = [&] {
    for (int k = 0; k < 6; ++k) a[k] = start[k];
    a[6] = kVectorGuard;
  };
  reset();
  qv::cscale(a, 3, 1.0, 0.0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(bits(a[k]), bits(start[k])) << "slot " << k;

  // Each sign combination of a zero factor must count as zero and store +0 in both parts.
  const double zeros[][2] = {{0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}};
  for (const auto& z : zeros) {
    reset();
    qv::cscale(a, 3, z[0], z[1]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(bits(a[k]), bits(0.0)) << "slot " << k;
    EXPECT_EQ(a[6], kVectorGuard);
  }
}

TEST(VectorScale, ComplexFactorByHand) {
  double a[4] = {1.0, 2.0, -3.0, 0.5};
  qv::cscale(a, 2, 0.0, 1.0);  // i (1 + 2i) = -2 + i; i (-3 + 0.5i) = -0.5 - 3i
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{-2.0, 1.0, -0.5, -3.0}));
}

// Signaling NaNs and payloads are included because arithmetic may quiet a NaN, while changing the
// sign bit alone keeps the rest. NaN also compares unequal to itself, so the checks use bit
// patterns.
TEST(VectorComplex, ConjugateFlipsOnlyTheSignBitAndTwiceRestoresEveryBit) {
  const double snan = std::numeric_limits<double>::signaling_NaN();
  const double nan_payload = std::bit_cast<double>(uint64_t{0x7ff8000000001234});
  const double start[10] = {1.0, 0.0, -2.0, -0.0, 3.0, nan_payload, snan, snan, 5.0, -kInf};
  double a[11];
  for (int k = 0; k < 10; ++k) a[k] = start[k];
  a[10] = kVectorGuard;
  qv::cconj(a, 5);
  for (int k = 0; k < 10; ++k) {
    // Odd slots hold imaginary parts: there the top bit must be inverted, and in the even slots
    // nothing may change.
    const uint64_t flip = (k % 2 == 1) ? uint64_t{1} << 63 : 0;
    EXPECT_EQ(bits(a[k]), bits(start[k]) ^ flip) << "slot " << k;
  }
  EXPECT_TRUE(std::signbit(a[1]));  // +0 became -0
  qv::cconj(a, 5);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(bits(a[k]), bits(start[k])) << "slot " << k;
  EXPECT_EQ(a[10], kVectorGuard);
}

TEST(VectorComplex, DotConjugatesFirstArgument) {
  const double a[4] = {1.0, 2.0, 0.0, -1.0};  // 1 + 2i, -i
  const double b[4] = {3.0, 4.0, 2.0, 5.0};   // 3 + 4i, 2 + 5i
  // (1 - 2i)(3 + 4i) = 11 - 2i; (i)(2 + 5i) = -5 + 2i.
  const cplx z = qv::ccdot(a, b, 2);
  EXPECT_EQ(z, cplx(6.0, 0.0));
  // The imaginary parts of the two terms cancel in the full sum, so it takes the single-element
  // calls to pin down their sign; exchanging the arguments gives the conjugate.
  EXPECT_EQ(qv::ccdot(a, b, 1), cplx(11.0, -2.0));
  EXPECT_EQ(qv::ccdot(b, a, 1), cplx(11.0, 2.0));
  EXPECT_EQ(qv::rcdot(a, b, 2), 6.0);
  EXPECT_EQ(qv::rcdot(a, b, 1), 11.0);
}

TEST(VectorComplex, AddAndRealProductsByHand) {
  double a[4] = {1.0, 1.0, 0.0, 0.0};
  const double b[4] = {2.0, 3.0, -1.0, 0.5};
  qv::cadd(a, b, 2, 0.0, 1.0);  // i (2 + 3i) = -3 + 2i; i (-1 + 0.5i) = -0.5 - i
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{-2.0, 3.0, -0.5, -1.0}));
  // Continues from the sums just stored: -2 + 3i + 2 (2 + 3i) = 2 + 9i and -0.5 - i + 2 (-1 +
  // 0.5i) = -2.5 + 0i.
  qv::cadd1(a, b, 2, 2.0);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{2.0, 9.0, -2.5, 0.0}));
  const double r[2] = {3.0, -2.0};
  double c[4];
  qv::crmuln(c, b, r, 2);
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{6.0, 9.0, 2.0, -1.0}));
}

TEST(VectorComplex, RealToComplexInPlaceAndBack) {
  for (int n : {1, 4, 5}) {
    std::vector<double> v(2 * n + 1, kVectorGuard);
    for (int k = 0; k < n; ++k) v[k] = 10.0 + k;
    // Real k expands into slots 2k and 2k + 1 of the same array. Going upwards one by one, k = 1
    // would overwrite reals 2 and 3 before they are read, so the expansion has to protect unread
    // input, for example by running from the end.
    qv::crcopy(v.data(), v.data(), n);
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(v[2 * k], 10.0 + k) << "n=" << n << " k=" << k;
      EXPECT_EQ(bits(v[2 * k + 1]), bits(0.0)) << "n=" << n << " k=" << k;
    }
    EXPECT_EQ(v[2 * n], kVectorGuard);
    // Packing back reads slot 2k and writes slot k, which is not ahead of the read position, so
    // ascending order is fine here.
    qv::rccopy(v.data(), v.data(), n);
    for (int k = 0; k < n; ++k) EXPECT_EQ(v[k], 10.0 + k) << "n=" << n << " k=" << k;
  }
}

TEST(VectorCopy, ShiftsDownInsideOneArray) {
  for (int n : {1, 2, 5, 8, 13}) {
    std::vector<double> a(n + 1);
    for (int k = 0; k < n; ++k) a[k] = k;
    a[n] = kVectorGuard;
    // Source and destination overlap by one element. Each store must come after the load of the
    // old value in that slot, which ascending order provides. For n = 1 the copy is empty.
    qv::copy(a.data(), a.data() + 1, n - 1);
    for (int k = 0; k + 1 < n; ++k) EXPECT_EQ(a[k], k + 1.0) << "n=" << n;
    EXPECT_EQ(a[n - 1], n - 1.0) << "n=" << n;  // the last element stays
    EXPECT_EQ(a[n], kVectorGuard);
  }
  std::vector<double> c(12);
  for (int k = 0; k < 12; ++k) c[k] = k;
  // Five complex elements move from doubles 2 to 11 down to 0 to 9, the same overlap with pairs.
  qv::ccopy(c.data(), c.data() + 2, 5);  // complex shift down by one element
  for (int k = 0; k < 10; ++k) EXPECT_EQ(c[k], k + 2.0);
}

// A copy must reproduce signaling NaNs, payloads, -0 and the smallest subnormal unchanged, which
// comparing values could not prove.
TEST(VectorCopy, MovesEveryBitPattern) {
  const double src[5] = {std::numeric_limits<double>::signaling_NaN(), -0.0,
                         std::bit_cast<double>(uint64_t{0xfff0000000000abc}),
                         std::numeric_limits<double>::denorm_min(), -kInf};
  double dst[5];
  qv::copy(dst, src, 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(bits(dst[k]), bits(src[k])) << "slot " << k;
  double cdst[6];
  const double csrc[6] = {src[0], src[1], src[2], src[3], src[4], src[0]};
  qv::ccopy(cdst, csrc, 3);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(bits(cdst[k]), bits(csrc[k])) << "slot " << k;
}

// adds runs add for several vectors in lanes of eight: each must be add's
// (and, with the factor negated, the plain loop a -= s b) to the bit, for
// every count of vectors and every remainder of the lanes; nothing past n.
TEST(VectorAdd, SeveralAtOnceAreAddsToTheBit) {
  uint64_t state = 271828;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5) * 1e3;
  };
  const int64_t longest = 37;
  std::vector<double> b(longest), x(9);
  for (double& v : b) v = next();
  // Scaled down to [-0.5, 0.5), one factor for each vector.
  for (double& v : x) v = next() * 1e-3;
  for (int m = 0; m <= 9; ++m)
    for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{8}, int64_t{9}, int64_t{17}, longest}) {
      // Each vector has one element more than the longest length, so even n = 37 leaves a slot
      // past the end to watch.
      std::vector<std::vector<double>> a(m, std::vector<double>(longest + 1)), want, minus;
      for (auto& v : a)
        for (double& e : v) e = next();
      // Both copies are taken before adds runs, so the three versions start from the same numbers.
      want = minus = a;
      std::vector<double*> p;
      for (auto& v : a) p.push_back(v.data());
      qv::adds(p.data(), b.data(), x.data(), m, n);
      for (int q = 0; q < m; ++q) {
        qv::add(want[q].data(), b.data(), n, x[q]);
        // Negating a factor is exact and rounding to nearest is symmetric, so a - (-x b) must
        // equal a + x b to the bit. Fusing the multiplication and addition in one of the routines
        // but not the others could break this.
        for (int64_t k = 0; k < n; ++k) minus[q][k] -= -x[q] * b[k];
        // Goes on past n to the end of the vector, where the copies still hold the starting
        // values.
        for (int64_t k = 0; k <= longest; ++k) {
          EXPECT_EQ(bits(a[q][k]), bits(want[q][k])) << m << " " << n << " " << q << " " << k;
          EXPECT_EQ(bits(a[q][k]), bits(minus[q][k])) << m << " " << n << " " << q << " " << k;
        }
      }
    }
}

TEST(VectorAdd, ZeroFactorStillReadsSource) {
  double a[2] = {1.0, 2.0};
  const double b[4] = {kNaN, 3.0, 4.0, kNaN};
  // Unlike scale, add has no shortcut for a zero factor: 0 * NaN is NaN and must reach the
  // destination.
  qv::add(a, b, 2, 0.0);
  EXPECT_TRUE(std::isnan(a[0]));
  EXPECT_EQ(a[1], 2.0);
  double c[4] = {1.0, 1.0, 1.0, 1.0};
  qv::cadd(c, b, 2, 0.0, 0.0);
  EXPECT_TRUE(std::isnan(c[0]));
  EXPECT_TRUE(std::isnan(c[1]));  // 0 * NaN enters the imaginary part too
  EXPECT_TRUE(std::isnan(c[2]));
  EXPECT_TRUE(std::isnan(c[3]));
}

TEST(VectorDivide, NullNumeratorAndZeroDenominatorGiveInfinity) {
  const double x = 0.5;
  // -0.5 + 0.5 is exactly +0, so the quotient 1 / +0 is positive infinity; the middle element
  // gives 1 / 2. A null numerator stands for ones.
  const double d[3] = {-0.5, 1.5, -0.5};
  double c[4] = {0, 0, 0, kVectorGuard};
  qv::divn(c, nullptr, d, 3, x);
  EXPECT_EQ(c[0], kInf);
  EXPECT_EQ(c[1], 0.5);
  EXPECT_EQ(c[2], kInf);
  EXPECT_EQ(c[3], kVectorGuard);
}

TEST(VectorGather, ScatterKeepsLastAndScatterAddAccumulates) {
  const double b[6] = {1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
  const int32_t p[6] = {2, 0, 2, 2, 0, 1};
  double a[4] = {0.0, 0.0, 0.0, kVectorGuard};
  // Slot 0 receives 2 and then 16, slot 1 receives 32, slot 2 receives 1, 4 and then 8; the last
  // value in list order stays.
  qv::ai1mov(a, b, p, 6);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{16.0, 32.0, 8.0, kVectorGuard}));
  double s[4] = {0.5, 0.5, 0.5, kVectorGuard};
  qv::addi(s, b, p, 6, 2.0);  // slot 0: 2 (2 + 16); slot 1: 2 * 32; slot 2: 2 (1 + 4 + 8)
  EXPECT_EQ(std::vector<double>(s, s + 4), (std::vector<double>{36.5, 64.5, 26.5, kVectorGuard}));
  double g[6];
  qv::aicopy(g, b, p, 6);
  EXPECT_EQ(std::vector<double>(g, g + 6), (std::vector<double>{4.0, 1.0, 4.0, 4.0, 1.0, 2.0}));
  // Wipes the result of aicopy, so a1imov has to write all six slots itself to match.
  qv::clear(g, 6, -1.0);
  qv::a1imov(g, b, p, 6);
  EXPECT_EQ(std::vector<double>(g, g + 6), (std::vector<double>{4.0, 1.0, 4.0, 4.0, 1.0, 2.0}));
}

TEST(VectorGather, RowsMoveWholeThroughTheIndexList) {
  const double b[6] = {1, 2, 3, 4, 5, 6};  // three rows of two
  const int32_t p[3] = {2, 0, 2};
  double g[7];
  g[6] = kVectorGuard;
  // The row width comes before the row count; rows 2, 0, 2 give 5 6, 1 2, 5 6.
  qv::animov(g, b, p, 2, 3);
  EXPECT_EQ(std::vector<double>(g, g + 7), (std::vector<double>{5, 6, 1, 2, 5, 6, kVectorGuard}));
  double s[7] = {0, 0, 0, 0, 0, 0, kVectorGuard};
  qv::ainmov(s, b, p, 2, 3);  // row 2 receives source rows 0 then 2: the last stays
  EXPECT_EQ(std::vector<double>(s, s + 7), (std::vector<double>{3, 4, 0, 0, 5, 6, kVectorGuard}));
  // s still holds the earlier result, so a stray write by either empty call would be seen in the
  // comparison below.
  qv::ainmov(s, b, p, 0, 3);  // empty rows move nothing
  qv::animov(s, b, p, 2, 0);
  EXPECT_EQ(std::vector<double>(s, s + 7), (std::vector<double>{3, 4, 0, 0, 5, 6, kVectorGuard}));
}

// Terms and partial sums are integers far below 2^53, so nothing is rounded, the order of
// summation does not matter and exact equality is justified.
TEST(VectorSum, ClosedForms) {
  std::vector<double> a(100), b(100);
  for (int k = 0; k < 100; ++k) {
    a[k] = k + 1;
    b[k] = 1.0;
  }
  EXPECT_EQ(qv::sumn(a.data(), 100), 5050.0);
  EXPECT_EQ(qv::dot(a.data(), a.data(), 100), 338350.0);  // n(n+1)(2n+1)/6
  EXPECT_EQ(qv::dot3(a.data(), b.data(), a.data(), 100), 338350.0);
  EXPECT_EQ(qv::sum4n(a.data(), 10), 25333.0);  // sum k^4, k = 1..10
  EXPECT_EQ(qv::dist2(a.data(), b.data(), 3), 0.0 + 1.0 + 4.0);
  EXPECT_EQ(qv::sumnn(a.data(), 2, 50), 2500.0);  // odd numbers 1..99
}

}  // namespace
