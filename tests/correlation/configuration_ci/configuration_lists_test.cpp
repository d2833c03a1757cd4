// The configuration lists against an enumeration of bit patterns: every
// determinant with at most two holes in o and two particles in v (or the
// classes a level reaches) appears exactly once, in the class and position
// the index arithmetic gives; the o+f and f lists are the full list with its
// particles (and o orbitals) replaced; the counts of water's spaces are the
// determinant counts of Psi4's detci on the same RAS spaces. The phase of the
// comparison is the parity of the permutation that brings the differing
// orbitals of both lists to the front, computed here by counting inversions.
#include "correlation/configuration_ci/configuration_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

using Ints = std::vector<int32_t>;

struct Space {
  int No, Nf, Na, Nb, Nv, level;
};

class ConfigurationLists : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

struct Lists {
  Ints full, of, f;
  int32_t NT[kMaxClasses + 1], NTo[kMaxClasses + 1], NTf[kMaxClasses + 1];
  ExcitationClass classes[kMaxClasses];
  int nclass = 0;
};

Lists make(const Space& s) {
  Lists l;
  gci_conf(nullptr, nullptr, nullptr, l.NT, l.NTo, l.NTf, l.classes, &l.nclass, s.No, s.Nf, s.Na, s.Nb, s.Nv, s.level);
  const int Wn = 2 * s.No + s.Na + s.Nb, Wf = s.Na + s.Nb + 4;
  l.full.assign(int64_t{l.NT[l.nclass]} * Wn + 1, -7);
  l.of.assign(int64_t{l.NTo[l.nclass]} * Wn + 1, -7);
  l.f.assign(int64_t{l.NTf[l.nclass]} * Wf + 1, -7);
  gci_conf(l.full.data(), l.of.data(), l.f.data(), l.NT, l.NTo, l.NTf, l.classes, &l.nclass, s.No, s.Nf, s.Na, s.Nb,
           s.Nv, s.level);
  return l;
}

int count_in(const int32_t* x, int n, int lo, int hi) {
  return static_cast<int>(std::count_if(x, x + n, [&](int32_t v) { return v >= lo && v < hi; }));
}

// Counts of Psi4 detci on the RAS spaces of water (RAS1 = o, RAS2 = f, RAS3 = v).
TEST_F(ConfigurationLists, CountsOfWaterSpaces) {
  struct Case {
    Space s;
    int NTf, NTo, NT;
  };
  const Case cases[] = {{{2, 4, 2, 2, 6, 4}, 674, 1326, 18490}, {{2, 4, 2, 2, 6, 2}, -1, -1, 15100},
                        {{2, 4, 2, 2, 6, 1}, -1, -1, 1284},     {{3, 1, 1, 1, 8, 4}, -1, -1, 1425},
                        {{3, 1, 1, 1, 8, 1}, -1, -1, 65},       {{0, 6, 4, 4, 0, 4}, -1, -1, 225}};
  for (const Case& c : cases) {
    Lists l;
    const int64_t NT = gci_conf(nullptr, nullptr, nullptr, l.NT, l.NTo, l.NTf, l.classes, &l.nclass, c.s.No, c.s.Nf,
                                c.s.Na, c.s.Nb, c.s.Nv, c.s.level);
    EXPECT_EQ(NT, c.NT);
    EXPECT_EQ(l.NT[l.nclass], c.NT);
    if (c.NTf >= 0) {
      EXPECT_EQ(l.NTf[l.nclass], c.NTf);
      EXPECT_EQ(l.NTo[l.nclass], c.NTo);
    }
  }
}

// The full list against every determinant of the space as a bit pattern.
TEST_F(ConfigurationLists, FullListIsTheSpaceOnceInItsOrder) {
  const Space spaces[] = {{2, 4, 2, 2, 3, 4}, {2, 3, 1, 2, 2, 4}, {1, 2, 2, 0, 3, 4}, {2, 3, 2, 1, 3, 2},
                          {3, 1, 1, 1, 2, 1}, {2, 2, 1, 1, 0, 4}, {0, 3, 2, 1, 2, 4}, {2, 0, 0, 0, 3, 4},
                          {2, 2, 2, 2, 1, 4}, {1, 3, 1, 1, 4, 0}};
  for (const Space& s : spaces) {
    SCOPED_TRACE(testing::Message() << "No=" << s.No << " Nf=" << s.Nf << " Na=" << s.Na << " Nb=" << s.Nb
                                    << " Nv=" << s.Nv << " level=" << s.level);
    const Lists l = make(s);
    const int La = s.No + s.Na, Lb = s.No + s.Nb, Wn = La + Lb, Wf = s.Na + s.Nb + 4, m = s.No + s.Nf + s.Nv;
    const int64_t NT = l.NT[l.nclass];
    // The space by bit patterns: alpha orbital p is bit p, beta bit m + p.
    std::set<uint64_t> expected;
    for (uint64_t bits = 0; bits < (uint64_t{1} << (2 * m)); ++bits) {
      const uint64_t a = bits & ((uint64_t{1} << m) - 1), b = bits >> m;
      if (__builtin_popcountll(a) != La || __builtin_popcountll(b) != Lb) continue;
      const uint64_t o = (uint64_t{1} << s.No) - 1,
                     v = ((uint64_t{1} << m) - 1) & ~((uint64_t{1} << (s.No + s.Nf)) - 1);
      const int ha = s.No - __builtin_popcountll(a & o), hb = s.No - __builtin_popcountll(b & o);
      const int pa = __builtin_popcountll(a & v), pb = __builtin_popcountll(b & v);
      const bool in = s.level == 0   ? ha + hb + pa + pb == 0
                      : s.level == 1 ? std::max(ha, pa) + std::max(hb, pb) <= 1
                      : s.level == 2 ? std::max(ha, pa) + std::max(hb, pb) <= 2
                                     : ha + hb <= 2 && pa + pb <= 2;
      if (in) expected.insert(bits);
    }
    ASSERT_EQ(NT, static_cast<int64_t>(expected.size()));
    std::set<uint64_t> seen;
    for (int k = 0; k < l.nclass; ++k) {
      const ExcitationClass& x = l.classes[k];
      const int64_t P = int64_t{l.NT[k + 1] - l.NT[k]} / std::max(1, l.NTo[k + 1] - l.NTo[k]);
      for (int64_t c = l.NT[k]; c < l.NT[k + 1]; ++c) {
        const int32_t* e = l.full.data() + c * Wn;
        uint64_t bits = 0;
        for (int i = 0; i < Wn; ++i) {
          ASSERT_TRUE(e[i] >= 0 && e[i] < m);
          if (i != 0 && i != La) {
            ASSERT_LT(e[i - 1], e[i]);
          }
          bits |= uint64_t{1} << (e[i] + (i < La ? 0 : m));
        }
        ASSERT_TRUE(seen.insert(bits).second);
        ASSERT_TRUE(expected.count(bits));
        // The class of the configuration.
        const int nov = s.No + s.Nf;
        EXPECT_EQ(s.No - count_in(e, La, 0, s.No), x.no_a);
        EXPECT_EQ(s.No - count_in(e + La, Lb, 0, s.No), x.no_b);
        EXPECT_EQ(count_in(e, La, nov, m), x.nv_a);
        EXPECT_EQ(count_in(e + La, Lb, nov, m), x.nv_b);
        // Its o+f configuration: particles replaced by pads No + Nf, at the
        // o+f index of the position, particle ranks innermost.
        const int64_t w = l.NTo[k] + (c - l.NT[k]) / P;
        Ints of(e, e + Wn);
        auto rank = [&](const int32_t* part, int n, int np) {
          int64_t r = 0;
          for (int t = 0; t < np; ++t) {
            const int a = part[n - np + t] - nov;
            r += t == 0 ? a : int64_t{a} * (a - 1) / 2;
          }
          return r;
        };
        const int64_t Pa = x.nv_a == 0 ? 1 : x.nv_a == 1 ? s.Nv : int64_t{s.Nv} * (s.Nv - 1) / 2;
        EXPECT_EQ((c - l.NT[k]) % P, rank(e + La, Lb, x.nv_b) * Pa + rank(e, La, x.nv_a));
        for (int i = La - x.nv_a; i < La; ++i) of[i] = nov;
        for (int i = Wn - x.nv_b; i < Wn; ++i) of[i] = nov;
        ASSERT_TRUE(std::equal(of.begin(), of.end(), l.of.begin() + w * Wn));
        // Its f entry: 2 - no fillers No - 1, the f orbitals, pads No + Nf.
        const int64_t fw = l.NTf[k] + (w - l.NTo[k]) / ((l.NTo[k + 1] - l.NTo[k]) / (l.NTf[k + 1] - l.NTf[k]));
        Ints fe;
        for (int spin = 0; spin < 2; ++spin) {
          const int32_t* part = e + (spin ? La : 0);
          const int n = spin ? Lb : La, holes = spin ? x.no_b : x.no_a, parts = spin ? x.nv_b : x.nv_a;
          const int width = (spin ? s.Nb : s.Na) + 2;
          const size_t start = fe.size();
          for (int i = 0; i < 2 - holes; ++i) fe.push_back(s.No - 1);
          for (int i = 0; i < n; ++i)
            if (part[i] >= s.No && part[i] < nov) fe.push_back(part[i]);
          for (int i = 0; i < parts; ++i) fe.push_back(nov);
          EXPECT_EQ(fe.size() - start, static_cast<size_t>(width));
        }
        ASSERT_TRUE(std::equal(fe.begin(), fe.end(), l.f.begin() + fw * Wf));
      }
    }
    // Nothing written past the lists.
    EXPECT_EQ(l.full.back(), -7);
    EXPECT_EQ(l.of.back(), -7);
    EXPECT_EQ(l.f.back(), -7);
  }
}

// The spin-orbital lists: every determinant of ne + 2No electrons over the
// spin orbitals with at most two holes and two particles, once.
TEST_F(ConfigurationLists, SpinOrbitalListIsTheSpaceOnce) {
  const Space spaces[] = {{1, 2, 2, 0, 2, 2}, {2, 1, 1, 1, 1, 2}, {1, 1, 1, 0, 3, 1}, {0, 3, 3, 0, 2, 2}};
  for (const Space& s : spaces) {
    const int n = 2 * s.No, a = 2 * s.Nf, ne = s.Na, v = 2 * s.Nv, W = n + ne, ms = n + a + v;
    int32_t NT[kMaxSpinClasses + 1], NTo[kMaxSpinClasses + 1], NTf[kMaxSpinClasses + 1];
    SpinExcitationClass classes[kMaxSpinClasses];
    int nclass = 0;
    const int64_t total = gsci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, n, a, ne, v, s.level);
    Ints full(total * W), of(int64_t{NTo[nclass]} * W);
    gsci_conf(full.data(), of.data(), nullptr, NT, NTo, NTf, classes, &nclass, n, a, ne, v, s.level);
    std::set<uint64_t> expected, seen;
    for (uint64_t bits = 0; bits < (uint64_t{1} << ms); ++bits) {
      if (__builtin_popcountll(bits) != W) continue;
      const int h = n - __builtin_popcountll(bits & ((uint64_t{1} << n) - 1));
      const int p = __builtin_popcountll(bits >> (n + a));
      if (s.level == 1 ? std::max(h, p) <= 1 : h <= 2 && p <= 2) expected.insert(bits);
    }
    ASSERT_EQ(total, static_cast<int64_t>(expected.size()));
    for (int64_t c = 0; c < total; ++c) {
      uint64_t bits = 0;
      for (int i = 0; i < W; ++i) {
        if (i) {
          ASSERT_LT(full[c * W + i - 1], full[c * W + i]);
        }
        bits |= uint64_t{1} << full[c * W + i];
      }
      ASSERT_TRUE(seen.insert(bits).second);
      ASSERT_TRUE(expected.count(bits));
    }
  }
}

// Parity of the permutation that moves the listed positions to the front, in order.
int front_parity(const Ints& list, const Ints& out) {
  std::vector<int> perm;
  for (int32_t x : out) perm.push_back(static_cast<int>(std::find(list.begin(), list.end(), x) - list.begin()));
  for (size_t i = 0; i < list.size(); ++i)
    if (std::find(out.begin(), out.end(), list[i]) == out.end()) perm.push_back(static_cast<int>(i));
  int inversions = 0;
  for (size_t i = 0; i < perm.size(); ++i)
    for (size_t j = i + 1; j < perm.size(); ++j) inversions += perm[i] > perm[j];
  return inversions & 1 ? -1 : 1;
}

TEST_F(ConfigurationLists, ComparisonGivesTheDifferencesAndTheirPhase) {
  struct Case {
    Ints A, B, outA, outB;
    int sign;
  };
  const Case cases[] = {{{0, 1, 2}, {0, 1, 2}, {}, {}, 1},
                        {{0, 1, 2}, {0, 1, 3}, {2}, {3}, 1},
                        {{0, 2}, {1, 2}, {0}, {1}, 1},
                        {{1, 2}, {0, 1}, {2}, {0}, -1},
                        {{0, 3, 5, 6}, {1, 3, 4, 6}, {0, 5}, {1, 4}, 1},
                        {{0, 1, 5}, {1, 3, 4}, {0, 5}, {3, 4}, -1}};
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.A.size());
    int32_t oa[8], ob[8];
    int nd = -1, sign = 0, sign2 = 0, signn = 0;
    cicmp(c.A.data(), c.B.data(), oa, ob, &nd, &sign, n);
    ASSERT_EQ(nd, static_cast<int>(c.outA.size()));
    EXPECT_EQ(Ints(oa, oa + nd), c.outA);
    EXPECT_EQ(Ints(ob, ob + nd), c.outB);
    EXPECT_EQ(sign, c.sign);
    EXPECT_EQ(cicmp2(c.A.data(), c.B.data(), oa, ob, &sign2, n), nd);
    EXPECT_EQ(sign2, c.sign);
    EXPECT_EQ(cicmpn(c.A.data(), c.B.data(), oa, ob, &signn, n), nd);
    EXPECT_EQ(signn, c.sign);
  }
  // Random pairs: the phase is the product of the two front parities; three
  // or more differences make cicmp2 return 3.
  std::mt19937 g(7);
  for (int t = 0; t < 400; ++t) {
    const int m = 10, n = 1 + static_cast<int>(g() % 6);
    Ints all(m);
    for (int i = 0; i < m; ++i) all[i] = i;
    std::shuffle(all.begin(), all.end(), g);
    Ints A(all.begin(), all.begin() + n);
    std::shuffle(all.begin(), all.end(), g);
    Ints B(all.begin(), all.begin() + n);
    std::sort(A.begin(), A.end());
    std::sort(B.begin(), B.end());
    int32_t oa[10], ob[10];
    int nd = 0, sign = 0, sign2 = 0;
    cicmp(A.data(), B.data(), oa, ob, &nd, &sign, n);
    Ints outA(oa, oa + nd), outB(ob, ob + nd);
    Ints onlyA, onlyB;
    std::set_difference(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(onlyA));
    std::set_difference(B.begin(), B.end(), A.begin(), A.end(), std::back_inserter(onlyB));
    ASSERT_EQ(outA, onlyA);
    ASSERT_EQ(outB, onlyB);
    EXPECT_EQ(sign, front_parity(A, outA) * front_parity(B, outB));
    const int k2 = cicmp2(A.data(), B.data(), oa, ob, &sign2, n);
    if (nd <= 2) {
      EXPECT_EQ(k2, nd);
      EXPECT_EQ(sign2, sign);
    } else {
      EXPECT_EQ(k2, 3);
    }
  }
}

}  // namespace
}  // namespace qv
