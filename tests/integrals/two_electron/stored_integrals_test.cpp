// The four-index writers on one process: water in STO-3G from data/basis.lib.
// References: Psi4 1.3.2 values (they agree with the library's
// STO-3G to 1e-10), the Obara-Saika reference of the shell-pair tests over
// every function quartet, and counts of significant shell quartets taken
// from that reference, independently of the writers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kTauStoredIntegrals = 1e-10;

struct Value {
  int p, q, r, s;
  double v;
};

TEST_F(TwoElectron, WaterValuesOverAllPermutations) {
  load(water_b());
  write_record("VNNNN", b_, Writer::kShells, kTauStoredIntegrals);
  const std::vector<double> X = expand(read_record("VNNNN", b_), b_);
  // Function order O1s, O2s, O2pz, O2px, O2py, H1, H2.
  const Value table[] = {
      {0, 0, 0, 0, 4.7850654047}, {1, 0, 0, 0, 0.7413803520}, {1, 1, 0, 0, 1.1189468663},
      {1, 0, 1, 0, 0.1368733854}, {5, 5, 5, 5, 0.7746059439}, {6, 6, 6, 6, 0.7746059439},
      {6, 5, 6, 5, 0.0353872650}, {6, 6, 5, 5, 0.3420839526}, {5, 0, 5, 0, 0.0072156057},
  };
  for (const Value& t : table) {
    // Every permutation of the indices carries the value once.
    EXPECT_NEAR(eri(X, t.p, t.q, t.r, t.s), t.v, 2e-10) << t.p << t.q << t.r << t.s;
    EXPECT_NEAR(eri(X, t.r, t.s, t.q, t.p), t.v, 2e-10) << t.p << t.q << t.r << t.s;
  }
}

TEST_F(TwoElectron, EveryWriterMatchesTheReference) {
  load(water_b());
  const std::vector<double> R = reference_eri(b_);
  std::vector<double> N4(tri(tri(n_)));
  VbbbbN4(b_, N4.data(), kTauStoredIntegrals);
  const struct {
    Writer w;
    const char* name;
  } writers[] = {{Writer::kShells, "V1"}, {Writer::kShells2, "V2"}, {Writer::kClasses, "V3"}, {Writer::kGroups, "V4"}};
  for (const auto& c : writers) {
    write_record(c.name, b_, c.w, kTauStoredIntegrals);
    const std::vector<double> X = expand(read_record(c.name, b_), b_);
    double err = 0.0, err4 = 0.0;
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q < n_; ++q)
        for (int r = 0; r < n_; ++r)
          for (int s = 0; s < n_; ++s) {
            err = std::max(err, std::fabs(eri(X, p, q, r, s) - eri(R, p, q, r, s)));
            const int64_t pq = p >= q ? tri(p) + q : tri(q) + p, rs = r >= s ? tri(r) + s : tri(s) + r;
            const double n4 = N4[pq >= rs ? tri(pq) + rs : tri(rs) + pq];
            err4 = std::max(err4, std::fabs(eri(X, p, q, r, s) - n4));
          }
    EXPECT_LT(err, 1e-10) << c.name;   // dropped blocks lie below tau
    EXPECT_LT(err4, 1e-10) << c.name;  // VbbbbN4 is the expanded record
  }
}

TEST_F(TwoElectron, CountsOfWaterAtGeometryB) {
  load(water_b());
  const Written w = write_record("VNNNN", b_, Writer::kShells, kTauStoredIntegrals);
  // Independent count: unique shell quartets (ket pair not after the bra
  // pair) and those whose largest reference value reaches tau.
  const std::vector<double> R = reference_eri(b_);
  const int S = b_->nshell;
  const int32_t* f = b_->fshell;
  int64_t quartets = 0, kept = 0, values = 0;
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= k; ++l) {
          if (tri(k) + l > tri(i) + j) continue;
          ++quartets;
          double m = 0.0;
          for (int a = f[i]; a < f[i + 1]; ++a)
            for (int c = f[j]; c < f[j + 1]; ++c)
              for (int d = f[k]; d < f[k + 1]; ++d)
                for (int g = f[l]; g < f[l + 1]; ++g) m = std::max(m, std::fabs(eri(R, a, c, d, g)));
          if (m >= kTauStoredIntegrals) {
            ++kept;
            values += int64_t{f[i + 1] - f[i]} * (f[j + 1] - f[j]) * (f[k + 1] - f[k]) * (f[l + 1] - f[l]);
          }
        }
  EXPECT_EQ(quartets, 120);
  EXPECT_EQ(kept, 112);
  EXPECT_EQ(values, 472);
  EXPECT_EQ(w.plan_blocks[0], 120);
  EXPECT_EQ(w.plan_blocks[1], w.plan_blocks[0]);
  EXPECT_LE(8 * (w.plan_blocks[0] + w.plan_values[0] + S + 5), 5392);
  EXPECT_EQ(w.blocks[0], kept);
  EXPECT_EQ(w.values[0], values);
  EXPECT_EQ(w.blocks[1], kept);
  EXPECT_EQ(w.values[1], values);
  for (int32_t t : w.table) EXPECT_EQ(t, 0);
  // The header tells what was stored; the master holds the estimates.
  int64_t head[2];
  disk_read("VNNNN", 0, head, sizeof head);
  EXPECT_EQ(head[0], kept);
  EXPECT_EQ(head[1], values);
  EXPECT_EQ(disk_inquire("QNN") >= 0, true);
}

TEST_F(TwoElectron, CoincidenceFactors) {
  load(water_b());
  write_record("VNNNN", b_, Writer::kShells, kTauStoredIntegrals);
  const Canonical C = canonical(read_record("VNNNN", b_), b_);
  // Shells O1s 0, O2s 1, O2p 2, H1 3, H2 4; single-function shells, so
  // each block is one value, against the Psi4 numbers.
  const struct {
    int i, j, k, l;
    double factor, integral;
  } table[] = {
      {0, 0, 0, 0, 0.125, 4.7850654047},  // (ii|ii)
      {1, 1, 0, 0, 0.25, 1.1189468663},   // (ii|kk)
      {1, 0, 1, 0, 0.5, 0.1368733854},    // (ij|ij)
      {1, 0, 0, 0, 0.5, 0.7413803520},    // (ij|kk)
      {4, 3, 4, 3, 0.5, 0.0353872650},    // (ij|ij), two atoms
      {3, 0, 3, 0, 0.5, 0.0072156057},
      {4, 4, 3, 3, 0.25, 0.3420839526},
  };
  for (const auto& t : table) {
    const auto it = C.find({t.i, t.j, t.k, t.l});
    ASSERT_NE(it, C.end()) << t.i << t.j << t.k << t.l;
    EXPECT_NEAR(it->second[0], t.factor * t.integral, 2e-10);
  }
}

// VbbbbI skips primitive quartets whose estimate is below tau (its blocks
// may be off by a few tau), the class writers those below the pair
// threshold: at tau = 1e-13 all agree to 1e-12, and a block kept by one
// writer alone must lie within rounding of tau.
TEST_F(TwoElectron, WritersHoldTheSameBlocks) {
  const struct {
    std::vector<TestAtom> atoms;
    double tau;
  } cases[] = {{water_a(), 1e-13}, {water_b(), 1e-13}, {water_b("cc-pVDZ"), 1e-13}};
  for (const auto& c : cases) {
    load(c.atoms);
    write_record("A", b_, Writer::kShells, c.tau);
    const Canonical shells = canonical(read_record("A", b_), b_);
    write_record("B", b_, Writer::kClasses, c.tau);
    const Canonical classes = canonical(read_record("B", b_), b_);
    write_record("C", b_, Writer::kGroups, c.tau);
    const Canonical groups = canonical(read_record("C", b_), b_);
    for (const Canonical* other : {&classes, &groups}) {
      for (const Canonical* one : {&shells, other})
        for (const auto& [key, v] : *one) {
          const Canonical& two = one == &shells ? *other : shells;
          const auto it = two.find(key);
          if (it == two.end()) {
            double m = 0.0;
            for (double x : v) m = std::max(m, std::fabs(x));
            EXPECT_LT(m, 2 * c.tau) << std::get<0>(key) << std::get<1>(key) << std::get<2>(key) << std::get<3>(key);
            continue;
          }
          ASSERT_EQ(it->second.size(), v.size());
          for (size_t x = 0; x < v.size(); ++x) EXPECT_NEAR(it->second[x], v[x], 1e-12);
        }
    }
  }
}

// (p_A s_A|s_B s_B) at 4 bohr is a dipole-charge term, far below the
// Schwarz bound of its quartet, so its value does not depend on the
// threshold: tau equal to its largest value keeps it in VbbbbI (>=) and
// drops it in Vbbbb2I (>).
TEST_F(TwoElectron, BlockAtTheThreshold) {
  double xyz[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 4.0};
  b_ = staged_basis({{staged_shell(0, {1.0}, {1.0}), staged_shell(1, {0.8}, {1.0})}, {staged_shell(0, {0.6}, {1.0})}}, xyz);
  ASSERT_EQ(b_->nshell, 3);
  write_record("T0", b_, Writer::kShells, 1e-14);
  const Canonical C0 = canonical(read_record("T0", b_), b_);
  const auto it = C0.find({2, 2, 1, 0});
  ASSERT_NE(it, C0.end());
  double m = 0.0;
  for (double x : it->second) m = std::max(m, std::fabs(x));
  m *= 2.0;  // the stored block carries 1/2 (i = j)
  ASSERT_GT(m, 1e-3);
  write_record("T1", b_, Writer::kShells, m);
  EXPECT_EQ(canonical(read_record("T1", b_), b_).count({2, 2, 1, 0}), 1u);
  write_record("T2", b_, Writer::kShells2, m);
  const std::vector<Entry> e2 = read_record("T2", b_);
  for (const Entry& e : e2) EXPECT_FALSE((e.i == 2 && e.j == 2 && e.k == 1 && e.l == 0) ||
                                         (e.i == 1 && e.j == 0 && e.k == 2 && e.l == 2));
}

TEST_F(TwoElectron, StoresBothOrdersHalved) {
  load(water_b());
  write_record("V2", b_, Writer::kShells2, kTauStoredIntegrals);
  const std::vector<Entry> e = read_record("V2", b_);
  // (O2s O2s|O1s O1s) and (O1s O1s|O2s O2s) each with 1/8; (O1s O1s|O1s O1s)
  // once with 1/8.
  int found = 0;
  const struct {
    int i, j, k, l, tag;
    double v;
  } want[] = {{1, 1, 0, 0, 1, 1.1189468663}, {0, 0, 1, 1, 10, 1.1189468663}, {0, 0, 0, 0, 100, 4.7850654047}};
  for (const Entry& x : e)
    for (const auto& w : want)
      if (x.i == w.i && x.j == w.j && x.k == w.k && x.l == w.l) {
        found += w.tag;
        EXPECT_NEAR(x.v[0], w.v / 8, 1e-10);
      }
  EXPECT_EQ(found, 111);
}

TEST_F(TwoElectron, ClassWritersStoreGeneralContractions) {
  // A general contraction: two s shells on one atom sharing primitives.
  double xyz[6] = {0.0, 0.0, 0.0, 0.3, -0.4, 1.5};
  b_ = staged_basis({{staged_shell(0, {3.0, 0.5}, {0.6, 0.5}), staged_shell(0, {3.0, 0.5}, {-0.4, 1.0}),
                     staged_shell(1, {0.9}, {1.0})},
                    {staged_shell(0, {0.7}, {1.0})}},
                   xyz);
  n_ = b_->nbf;
  const std::vector<double> R = reference_eri(b_);
  for (Writer w : {Writer::kShells, Writer::kClasses, Writer::kGroups}) {
    const char* name = w == Writer::kShells ? "G1" : w == Writer::kClasses ? "G2" : "G3";
    write_record(name, b_, w, 1e-12);
    const std::vector<double> X = expand(read_record(name, b_), b_);
    for (size_t k = 0; k < X.size(); ++k) EXPECT_NEAR(X[k], R[k], 1e-11) << name << " " << k;
  }
}

TEST_F(TwoElectron, LargestBlockAndChunks) {
  // Lmax 7: E = 15^4, W = E + 2; up to Lmax 6 W = 32768.
  double xyz[3] = {0.0, 0.0, 0.0};
  b_ = staged_basis({{staged_shell(0, {1.0}, {1.0}), staged_shell(7, {0.5}, {1.0})}}, xyz);
  EXPECT_EQ(block_record::largest_block(b_), 50625);
  EXPECT_EQ(block_record::chunk_words(50625), 50627);
  EXPECT_EQ(block_record::chunk_words(13 * 13 * 13 * 13), 32768);
  EXPECT_EQ(block_record::chunk_words(32765), 32768);
  EXPECT_EQ(block_record::chunk_words(32766), 32768);
  EXPECT_EQ(block_record::chunk_words(32767), 32769);
}

}  // namespace
}  // namespace qv
