// Atom environments: the radii table, bonds against distances, the layer
// records of water and of a three-ring against hand counts, the signature
// order, the compact print and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "param/environments.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Holds the radii tables read from an $rb deck: ra by atomic number, rb by pair. K stays 2 unless
// the deck gives an m entry, and most keeps the reader's return value.
struct Radii {
  std::vector<double> ra = std::vector<double>(kEnvZ), rb = std::vector<double>(kEnvPairs);
  int K = 2, most = 0;
  explicit Radii(const std::string& deck) {
    std::string text = deck;
    // The stream reads directly from text, so text must outlive it; fclose therefore runs before
    // the constructor returns.
    FILE* f = fmemopen(text.data(), text.size(), "r");
    most = abt_rab_r(f, ra.data(), rb.data(), &K, kEnvZ);
    std::fclose(f);
  }
};

// Signature of atom c.
std::vector<EnvRecord> signature(const std::vector<int32_t>& Z, const std::vector<double>& xyz, const Radii& r,
                                 int c, std::vector<int32_t>* mz = nullptr, std::vector<int32_t>* sb = nullptr) {
  const int n = static_cast<int>(Z.size());
  std::vector<int32_t> bond(n * n);
  abt_br(bond.data(), Z.data(), xyz.data(), r.rb.data(), n);
  // With null outputs abt_bn just counts the members. The second call fills arrays of that size
  // and has to return the same m.
  const int m = abt_bn(nullptr, Z.data(), nullptr, bond.data(), c, n, r.K);
  std::vector<int32_t> memberZ(m), sub(m * m);
  EXPECT_EQ(abt_bn(memberZ.data(), Z.data(), sub.data(), bond.data(), c, n, r.K), m);
  // One record more than there are members, for the closing record of -1s.
  std::vector<EnvRecord> rec(m + 1);
  abt_ca(rec.data(), memberZ.data(), sub.data(), m);
  abt_oa(rec.data(), memberZ.data(), sub.data(), m);
  if (mz != nullptr) *mz = memberZ;
  if (sb != nullptr) *sb = sub;
  return rec;
}

// Flattens records to integer rows in the order layer, z, prev, same, next, which gtest can
// compare and print.
std::vector<std::vector<int>> fields(const std::vector<EnvRecord>& r) {
  std::vector<std::vector<int>> out;
  for (const EnvRecord& e : r) out.push_back({e.layer, e.z, e.prev, e.same, e.next});
  return out;
}

TEST(Environments, RadiiTable) {
  const Radii r("$rb m 3 a 1 0.8 a 8 1.4 b 1 8 2.0 a 6 1.5 $end\n");
  EXPECT_EQ(r.K, 3);
  EXPECT_EQ(r.most, 8);
  // The explicit b entry wins over the mean 0.5 * (1.4 + 0.8) = 1.1, and it was given as 1 8 but
  // is looked up as 8, 1. Pair 6, 1 has no b entry and gets the mean 1.15; element 7 has no
  // radius, so its pair is 0.
  EXPECT_EQ(abt_rb(const_cast<double*>(r.rb.data()), 8, 1), 2.0);
  EXPECT_EQ(abt_rb(const_cast<double*>(r.rb.data()), 6, 1), 0.5 * (1.5 + 0.8));
  EXPECT_EQ(abt_rb(const_cast<double*>(r.rb.data()), 7, 1), 0.0);
  const Radii none("$file $end\n");
  // A deck without an $rb group returns -2 and leaves K alone.
  EXPECT_EQ(none.most, -2);
  EXPECT_EQ(none.K, 2);
  testing::internal::CaptureStdout();
  // Pair 1 6 is missing from the expected text because its radius is just the mean of the two
  // atoms.
  abt_rab_p(r.ra.data(), r.rb.data(), kEnvZ);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ra   1  0.8000000\nra   6  1.5000000\nra   8  1.4000000\nrb   1   8  2.0000000\n");
  QV_EXPECT_STOP(Radii("$rb a 103 1.0 $end\n"), "atomic number 103 outside");
}

TEST(Environments, WaterAndARing) {
  // O-H 1.8 bonded (radius 2.0), H-H 2.9 not (radius 1.6), K = 2.
  const Radii r("$rb a 1 1.6 a 8 2.4 $end\n");
  const std::vector<int32_t> Z = {8, 1, 1};
  const std::vector<double> xyz = {0, 0, 0, 1.8, 0, 0, -0.6, 1.7, 0};
  std::vector<int32_t> mz, sb;
  EXPECT_EQ(fields(signature(Z, xyz, r, 0, &mz, &sb)),
            (std::vector<std::vector<int>>{{0, 8, 0, 0, 2}, {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {-1, -1, -1, -1, -1}}));
  testing::internal::CaptureStdout();
  abt_pab(mz.data(), sb.data(), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  8  1:1  1:1\n");
  // Seen from a hydrogen, the other hydrogen lies two bonds away, so it appears in layer 2 because
  // K is 2.
  EXPECT_EQ(fields(signature(Z, xyz, r, 1)),
            (std::vector<std::vector<int>>{{0, 1, 0, 0, 1}, {1, 8, 1, 0, 1}, {2, 1, 1, 0, 0}, {-1, -1, -1, -1, -1}}));
  // A three-ring, K = 1: the two outer members bond each other.
  Radii ring("$rb m 1 a 6 3.0 $end\n");
  const std::vector<double> tri = {0, 0, 0, 2.5, 0, 0, 1.25, 2.1, 0};
  EXPECT_EQ(fields(signature({6, 6, 6}, tri, ring, 0)),
            (std::vector<std::vector<int>>{{0, 6, 0, 0, 2}, {1, 6, 1, 1, 0}, {1, 6, 1, 1, 0}, {-1, -1, -1, -1, -1}}));
  // A distance equal to the pair radius is no bond.
  Radii exact("$rb a 6 2.5 $end\n");
  // Two records are the centre and the closing record, so the second atom was not reached.
  EXPECT_EQ(signature({6, 6}, {0, 0, 0, 2.5, 0, 0}, exact, 0).size(), 2u);
  // Without radii every neighbourhood is its centre.
  Radii none("$file $end\n");
  EXPECT_EQ(signature(Z, xyz, none, 0).size(), 2u);
}

TEST(Environments, SignatureOrder) {
  const EnvRecord a[] = {{0, 6, 0, 0, 1}, {1, 1, 1, 0, 0}, {-1, -1, -1, -1, -1}};
  const EnvRecord b[] = {{0, 6, 0, 0, 1}, {-1, -1, -1, -1, -1}};
  const EnvRecord c[] = {{0, 6, 0, 0, 1}, {1, 8, 1, 0, 0}, {-1, -1, -1, -1, -1}};
  const EnvRecord *pa = a, *pb = b, *pc = c;
  // The arguments are addresses of pointers, the shape a sort over an array of signature pointers
  // hands to its comparator.
  EXPECT_EQ(abt_cmpn(&pb, &pa), -1);  // a proper beginning sorts first
  EXPECT_EQ(abt_cmpn(&pa, &pc), -1);
  EXPECT_EQ(abt_cmpn(&pc, &pa), 1);
  EXPECT_EQ(abt_cmpn(&pa, &pa), 0);
}

}  // namespace
}  // namespace qv
