// Shell-pair estimates and the work plan on one process. References: the
// Schwarz inequality over the integrals of VbbbbN4 (itself checked against
// the Obara-Saika reference), the Psi4 value of (O1s O1s|O1s O1s), rotated
// molecules, and plans counted out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Largest |(ij|kl)| of every shell quartet, from VbbbbN4.
std::vector<double> quartet_maxima(const BasisBlock* b) {
  const int64_t N = b->nbf, P = tri(N), S = b->nshell;
  std::vector<double> n4(tri(P));
  VbbbbN4(b, n4.data(), 1e-16);
  std::vector<double> m(tri(tri(S)), 0.0);
  const int32_t* f = b->fshell;
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < S; ++k)
        for (int l = 0; l <= k; ++l) {
          const int64_t ij = tri(i) + j, kl = tri(k) + l;
          if (kl > ij) continue;
          double& x = m[tri(ij) + kl];
          for (int64_t p = f[i]; p < f[i + 1]; ++p)
            for (int64_t q = f[j]; q < f[j + 1]; ++q)
              for (int64_t r = f[k]; r < f[k + 1]; ++r)
                for (int64_t s = f[l]; s < f[l + 1]; ++s) {
                  const int64_t pq = p >= q ? tri(p) + q : tri(q) + p, rs = r >= s ? tri(r) + s : tri(s) + r;
                  x = std::max(x, std::fabs(n4[pq >= rs ? tri(pq) + rs : tri(rs) + pq]));
                }
        }
  return m;
}

TEST_F(TwoElectron, EstimatesBoundEveryQuartet) {
  for (const auto& atoms : {water_b(), water_a("cc-pVDZ")}) {
    load(atoms);
    const int64_t P = tri(b_->nshell);
    std::vector<double> qff(P), qbb(P);
    QffNN(b_, qff.data(), 1e-10);
    QbbNN(b_, qbb.data(), 1e-10);
    const std::vector<double> m = quartet_maxima(b_);
    for (int64_t ij = 0; ij < P; ++ij)
      for (int64_t kl = 0; kl <= ij; ++kl) {
        const double v = m[tri(ij) + kl];
        EXPECT_GE(qbb[ij] * qbb[kl] * (1 + 1e-12) + 1e-14, v) << ij << " " << kl;
        EXPECT_GE(qff[ij] * qff[kl] * (1 + 1e-12) + 1e-14, v) << ij << " " << kl;
      }
    // The contracted factor is the diagonal block's largest eigenvalue: its
    // largest element for pairs of s shells, at least that for the others;
    // the primitive sum bounds it by the triangle inequality.
    const int32_t* f = b_->fshell;
    for (int s = 0, ij = 0; s < b_->nshell; ++s)
      for (int t = 0; t <= s; ++t, ++ij) {
        const double d = m[tri(ij) + ij];
        if (f[s + 1] - f[s] == 1 && f[t + 1] - f[t] == 1) {
          EXPECT_NEAR(qbb[ij] * qbb[ij], d, 1e-12 * std::max(1.0, d));
        }
        EXPECT_GE(qbb[ij] * qbb[ij] * (1 + 1e-12), d);
        EXPECT_GE(qff[ij] * (1 + 1e-12), qbb[ij]);
      }
  }
}

TEST_F(TwoElectron, EstimateOfOxygenCore) {
  load(water_b());
  std::vector<double> q(tri(b_->nshell));
  QbbNN(b_, q.data(), 1e-10);
  EXPECT_NEAR(q[0], std::sqrt(4.7850654047), 1e-10);
}

TEST_F(TwoElectron, EstimatesIgnoreOrientation) {
  // Euler angles 0.7, 1.1, -0.4 about z, x, z, after a shift.
  const double ca = std::cos(0.7), sa = std::sin(0.7), cb = std::cos(1.1), sb = std::sin(1.1), cc = std::cos(-0.4),
               sc = std::sin(-0.4);
  const double R[9] = {ca * cc - sa * cb * sc, -ca * sc - sa * cb * cc, sa * sb, sa * cc + ca * cb * sc,
                       -sa * sc + ca * cb * cc, -ca * sb, sb * sc, sb * cc, cb};
  std::vector<TestAtom> turned = water_a("cc-pVDZ");
  for (TestAtom& a : turned) {
    const double in[3] = {a.x + 0.3, a.y - 1.2, a.z_ + 0.5};
    a.x = R[0] * in[0] + R[1] * in[1] + R[2] * in[2];
    a.y = R[3] * in[0] + R[4] * in[1] + R[5] * in[2];
    a.z_ = R[6] * in[0] + R[7] * in[1] + R[8] * in[2];
  }
  std::vector<double> q[4];
  int k = 0;
  for (const auto& atoms : {water_a("cc-pVDZ"), turned}) {
    load(atoms);
    q[k].resize(tri(b_->nshell));
    q[k + 1].resize(tri(b_->nshell));
    QffNN(b_, q[k].data(), 1e-10);
    QbbNN(b_, q[k + 1].data(), 1e-10);
    k += 2;
  }
  for (int c = 0; c < 2; ++c)
    for (size_t x = 0; x < q[c].size(); ++x) EXPECT_NEAR(q[c][x], q[c + 2][x], 1e-12 * std::max(1.0, q[c][x]));
}

struct Plan {
  std::vector<int32_t> table;
  std::vector<int64_t> blocks, values;
};

Plan plan(const BasisBlock* b, const std::vector<double>& q, double tau, int triangular) {
  Plan p{std::vector<int32_t>(tri(b->natom), -7), std::vector<int64_t>(Nproc + 1, -7),
         std::vector<int64_t>(Nproc + 1, -7)};
  Nbbbb(q.data(), b->fshell, b->satom, p.table.data(), p.blocks.data(), p.values.data(), tau, b->nshell, b->natom,
        triangular);
  return p;
}

TEST_F(TwoElectron, PlanOnOneProcess) {
  load(water_b("cc-pVDZ"));
  const int64_t P = tri(b_->nshell);
  std::vector<double> q(P);
  QffNN(b_, q.data(), 1e-10);
  const double tau = 1e-6;
  const Plan one = plan(b_, q, tau, 1), all = plan(b_, q, tau, 0);
  for (int32_t t : one.table) EXPECT_EQ(t, 0);
  EXPECT_EQ(one.blocks[0], one.blocks[1]);
  EXPECT_EQ(one.values[0], one.values[1]);
  // Every ordered pair of significant shell pairs against the unordered
  // ones: twice the count less the diagonal.
  double qmax = 0.0;
  for (double x : q) qmax = std::max(qmax, x);
  const int32_t* f = b_->fshell;
  int64_t nd = 0, vd = 0, n1 = 0, v1 = 0;
  std::vector<int64_t> sig;
  for (int s = 0; s < b_->nshell; ++s)
    for (int t = 0; t <= s; ++t)
      if (q[tri(s) + t] * qmax > tau) sig.push_back(tri(s) + t);
  auto size = [&](int64_t st) {
    const int s = static_cast<int>((std::sqrt(8.0 * st + 1) - 1) / 2), t = static_cast<int>(st - tri(s));
    return int64_t{f[s + 1] - f[s]} * (f[t + 1] - f[t]);
  };
  for (size_t x = 0; x < sig.size(); ++x)
    for (size_t y = 0; y <= x; ++y)
      if (q[sig[x]] * q[sig[y]] > tau) {
        ++n1;
        v1 += size(sig[x]) * size(sig[y]);
        if (x == y) ++nd, vd += size(sig[x]) * size(sig[x]);
      }
  EXPECT_EQ(one.blocks[1], n1);
  EXPECT_EQ(one.values[1], v1);
  EXPECT_EQ(all.blocks[1], 2 * n1 - nd);
  EXPECT_EQ(all.values[1], 2 * v1 - vd);
}

TEST_F(TwoElectron, EmptyPlans) {
  load(water_b());
  const int64_t P = tri(b_->nshell);
  std::vector<double> zero(P, 0.0), q(P);
  QffNN(b_, q.data(), 1e-10);
  double qmax = 0.0;
  for (double x : q) qmax = std::max(qmax, x);
  for (const auto& [est, tau] : {std::pair{zero, 1e-10}, std::pair{q, 1.01 * qmax * qmax}, std::pair{zero, 0.0}}) {
    const Plan p = plan(b_, est, tau, 1);
    for (int32_t t : p.table) EXPECT_EQ(t, -1);
    for (int64_t x : p.blocks) EXPECT_EQ(x, 0);
    for (int64_t x : p.values) EXPECT_EQ(x, 0);
  }
  // All-zero estimates: no division by zero, and the writers store nothing.
  EXPECT_EQ(pair_threshold(zero.data(), P, 1e-10), 1e-10);
  EXPECT_EQ(pair_threshold(q.data(), P, 1e-10), 1e-10 / (8 * qmax));
  Plan p = plan(b_, zero, 1e-10, 1);
  VffffI("Z", b_, p.table.data(), p.values.data(), p.blocks.data(), 1e-10,
            pair_threshold(zero.data(), P, 1e-10));
  EXPECT_EQ(p.blocks[1], 0);
  EXPECT_EQ(read_record("Z", b_).size(), 0u);
}

TEST_F(TwoElectron, HalfTransformedPlanCountsBothOrders) {
  // One atom with a 1- and a 3-function shell, two occupied orbitals.
  const int32_t fshell[] = {0, 1, 4}, ashell[] = {0, 2};
  const double E[] = {1.0, 1.0, 1.0, 0.1};  // shell 1, orbital 1 small
  int32_t table = -7;
  int64_t blocks = -7, values = -7;
  Nbobo(E, fshell, ashell, &table, &blocks, &values, 0.5, 2, 1);
  // Pairs (s x, t y) with E_sx E_ty > 0.5: 16 minus the 7 that use (1, 1).
  EXPECT_EQ(table, 0);
  EXPECT_EQ(blocks, 9);
  // nf(s) nf(t) summed over them: (s, t) = (0, 0): 4 x 1; (0, 1) and
  // (1, 0): 2 x 3 each; (1, 1): 1 x 9.
  EXPECT_EQ(values, 4 + 6 + 6 + 9);
}

}  // namespace
}  // namespace qv
