// The long-range U and U6 terms: the domain schedule of 1, 2 and 3
// processes against the all-pairs sums (r^-6 potentials against -1/r^6
// written out, charges against 1/r), which process takes which pair of
// domains, the gradients against central differences of the bilinear
// energy with mixed orders, the pattern forms against the list forms, and
// the per-atom conversions against their adjoints over a random set, and
// the tensors kept once per geometry against those formed in every call.
#include "models/qm/fock/multipole_terms_n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/fock/solid_multipoles_n.hpp"
#include "runtime/process.hpp"
#include "support/stop_expect.hpp"

namespace qv::multipole_terms_n_test {
namespace {

using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

constexpr int kN = 7;
const double kX[3 * kN] = {0.0, 0.0, 0.0, 2.1, 0.3,  -0.4, -1.7, 2.2, 0.9, 0.5, -2.4,
                           1.3, 3.3, 2.8, 1.9, -2.6, -1.1, -2.0, 1.2, 1.0, 3.4};
// Atoms grouped by domain: {3, 0}, {5}, {1, 6}, {2, 4}.
const ivec kOrder = {3, 0, 5, 1, 6, 2, 4};
const ivec kStart = {0, 2, 3, 5, 7};

struct Tables {
  dvec data;
  std::vector<double*> t;
  explicit Tables(const ivec& orders) {
    std::vector<size_t> at;
    for (int L : orders) {
      at.push_back(data.size());
      data.resize(data.size() + (L + 1) * (L + 2) * (L + 3) / 6, 0.0);
    }
    for (size_t o : at) t.push_back(data.data() + o);
  }
  const double* const* c() const { return t.data(); }
};

Tables moments(const ivec& orders, double phase) {
  Tables M(orders);
  for (size_t q = 0; q < M.data.size(); ++q) M.data[q] = std::sin(phase + 0.7 * q);
  return M;
}

ivec owners(int nproc) {
  ivec o(4);
  for (int d = 0; d < 4; ++d) o[d] = (d * 5) % nproc;
  return o;
}

double dist(const double* X, int a, int b) {
  double r2 = 0;
  for (int c = 0; c < 3; ++c) r2 += (X[3 * a + c] - X[3 * b + c]) * (X[3 * a + c] - X[3 * b + c]);
  return std::sqrt(r2);
}

class QmLongRange : public ::testing::Test {
 protected:
  void TearDown() override {
    Iproc = 0;
    Nproc = 1;
  }
};

TEST_F(QmLongRange, ScheduleCoversEveryPairOnce) {
  dvec D6(kN);
  for (int a = 0; a < kN; ++a) D6[a] = 1.0 + 0.1 * a * a;
  dvec ref(kN, 0.0);
  dvec charges(kN, 0.0);
  for (int a = 0; a < kN; ++a)
    for (int b = 0; b < kN; ++b)
      if (b != a) {
        ref[a] -= D6[b] / std::pow(dist(kX, a, b), 6);
        charges[a] += D6[b] / dist(kX, a, b);
      }
  const ivec zero(kN, 0);
  for (int nproc = 1; nproc <= 3; ++nproc) {
    Nproc = nproc;
    const ivec owner = owners(nproc);
    dvec V6(kN, 0.0);
    Tables M(zero), V(zero);
    for (int a = 0; a < kN; ++a) M.t[a][0] = D6[a];
    for (int p = 0; p < nproc; ++p) {
      Iproc = p;
      qm_U6J(V6.data(), D6.data(), kX, kOrder.data(), kStart.data(), owner.data(), 4);
      qm_UJ(V.t.data(), M.c(), kX, zero.data(), zero.data(), kOrder.data(), kStart.data(), owner.data(), 4);
    }
    for (int a = 0; a < kN; ++a) {
      EXPECT_NEAR(V6[a], ref[a], 1e-14 * std::fabs(ref[a])) << nproc << " " << a;
      EXPECT_NEAR(V.t[a][0], charges[a], 1e-13 * charges[a]) << nproc << " " << a;
    }
  }
}

// Two processes, one domain each: process 0 takes the cross pair. Two
// domains each: process 0 the even ordinal sums (1+1, 2+2), process 1 the odd.
TEST_F(QmLongRange, WhoTakesWhichDomainPair) {
  Nproc = 2;
  const ivec order = {0, 1, 2, 3};
  const dvec D6 = {1, 1, 1, 1};
  {
    const ivec start = {0, 1, 2}, owner = {0, 1};
    for (int p = 0; p < 2; ++p) {
      Iproc = p;
      dvec V6(4, 0.0);
      qm_U6J(V6.data(), D6.data(), kX, order.data(), start.data(), owner.data(), 2);
      EXPECT_EQ(V6[0] != 0.0, p == 0);  // one-atom domains: no pair inside
    }
  }
  const ivec start = {0, 1, 2, 3, 4}, owner = {0, 1, 0, 1};
  // Process 0: (0,1) 1+1, (2,3) 2+2 and its own (0,2); process 1: (0,3), (2,1), (1,3).
  const bool on0[4][4] = {
      {false, true, true, false}, {true, false, false, false}, {true, false, false, true}, {false, false, true, false}};
  for (int p = 0; p < 2; ++p) {
    Iproc = p;
    for (int a = 0; a < 4; ++a) {
      dvec one(4, 0.0), V6(4, 0.0);
      one[a] = 1.0;  // V6[b] != 0 exactly when the pair (a, b) was taken
      qm_U6J(V6.data(), one.data(), kX, order.data(), start.data(), owner.data(), 4);
      for (int b = 0; b < 4; ++b) {
        if (b == a) continue;
        const bool taken0 = on0[a][b];
        EXPECT_EQ(V6[b] != 0.0, p == 0 ? taken0 : !taken0) << p << " " << a << " " << b;
      }
    }
  }
}

// E = sum_a A_a . V_a(B) with potential orders of A and moment orders of B
// differing per atom: qm_UxJ (factor 1) summed over processes against
// central differences; qm_UxJn over the whole lower triangle likewise.
TEST_F(QmLongRange, GradientsAgainstDifferences) {
  const ivec ao = {1, 0, 2, 3, 1, 2, 0}, bo = {2, 1, 0, 1, 3, 2, 1};
  const Tables A = moments(ao, 0.3), B = moments(bo, 1.1);
  ivec cols, rs = {0};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k <= i; ++k) cols.push_back(k);
    rs.push_back(static_cast<int32_t>(cols.size()));
  }
  auto energy = [&](const double* X, int nproc, bool pattern) {
    Tables V(ao);
    if (pattern) {
      qm_UJn(V.t.data(), B.c(), X, ao.data(), bo.data(), cols.data(), rs.data(), kN);
    } else {
      Nproc = nproc;
      const ivec owner = owners(nproc);
      for (int p = 0; p < nproc; ++p) {
        Iproc = p;
        qm_UJ(V.t.data(), B.c(), X, ao.data(), bo.data(), kOrder.data(), kStart.data(), owner.data(), 4);
      }
    }
    double e = 0;
    for (size_t q = 0; q < V.data.size(); ++q) e += V.data[q] * A.data[q];
    return e;
  };
  for (int nproc : {1, 2, 3, 0}) {  // 0: the pattern forms
    dvec g(3 * kN, 0.0);
    if (nproc == 0) {
      qm_UxJn(g.data(), B.c(), A.c(), kX, bo.data(), ao.data(), 1.0, cols.data(), rs.data(), kN);
    } else {
      Nproc = nproc;
      const ivec owner = owners(nproc);
      for (int p = 0; p < nproc; ++p) {
        Iproc = p;
        qm_UxJ(g.data(), A.c(), B.c(), kX, ao.data(), bo.data(), 1.0, kOrder.data(), kStart.data(), owner.data(), 4);
      }
    }
    const double e1 = energy(kX, 1, false);
    EXPECT_NEAR(energy(kX, std::max(nproc, 1), nproc == 0), e1, 1e-13 * std::fabs(e1));
    for (int q = 0; q < 3 * kN; ++q) {
      double xp[3 * kN], xm[3 * kN];
      for (int r = 0; r < 3 * kN; ++r) xp[r] = xm[r] = kX[r];
      xp[q] += 1e-4;
      xm[q] -= 1e-4;
      const double d = (energy(xp, std::max(nproc, 1), nproc == 0) - energy(xm, std::max(nproc, 1), nproc == 0)) / 2e-4;
      EXPECT_NEAR(g[q], d, 1e-7 * std::max(1.0, std::fabs(d))) << nproc << " " << q;
    }
  }
}

// r^-6: E = 1/2 sum_a D6_a V6_a; one table (weight D6_f D6_s) and two
// (E = sum_a D6b_a V6_a(D6a), the symmetric weight), schedule and pattern.
TEST_F(QmLongRange, R6GradientsAgainstDifferences) {
  dvec Da(kN), Db(kN);
  for (int a = 0; a < kN; ++a) {
    Da[a] = 1.0 + 0.3 * std::sin(a);
    Db[a] = 0.5 + 0.2 * std::cos(2.0 * a);
  }
  ivec cols, rs = {0};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k <= i; ++k) cols.push_back(k);
    rs.push_back(static_cast<int32_t>(cols.size()));
  }
  auto energy = [&](const double* X, const dvec& w) {
    dvec V6(kN, 0.0);
    qm_U6Jn(V6.data(), Da.data(), X, cols.data(), rs.data(), kN);
    double e = 0;
    for (int a = 0; a < kN; ++a) e += w[a] * V6[a];
    return &w == &Da ? 0.5 * e : e;
  };
  for (int two : {0, 1}) {
    const dvec& w = two ? Db : Da;
    dvec gs(3 * kN, 0.0), gn(3 * kN, 0.0);
    Nproc = 3;
    const ivec owner = owners(3);
    for (int p = 0; p < 3; ++p) {
      Iproc = p;
      qm_U6xJ(gs.data(), Da.data(), two ? Db.data() : nullptr, kX, kOrder.data(), kStart.data(), owner.data(), 4);
    }
    if (!two) qm_U6xJn(gn.data(), Da.data(), kX, cols.data(), rs.data(), kN);
    for (int q = 0; q < 3 * kN; ++q) {
      double xp[3 * kN], xm[3 * kN];
      for (int r = 0; r < 3 * kN; ++r) xp[r] = xm[r] = kX[r];
      xp[q] += 1e-4;
      xm[q] -= 1e-4;
      const double d = (energy(xp, w) - energy(xm, w)) / 2e-4;
      EXPECT_NEAR(gs[q], d, 1e-7 * std::max(1.0, std::fabs(d))) << two << " " << q;
      if (!two) {
        EXPECT_NEAR(gn[q], d, 1e-7 * std::max(1.0, std::fabs(d))) << q;
      }
    }
  }
}

// Moments of a density block and the Fock block of potentials are adjoint
// (sum M . P = sum D . F), both terms; the r^-6 coefficient of a block
// equals that of its diagonal vector, and back.
using QmLongRangeSet = test::RandomSet;

TEST_F(QmLongRangeSet, ConversionsAreAdjoint) {
  char* b = make("m 1 K 0 fo 0", true);
  const int32_t* Z = test::kZ4;
  for (int term : {0, 1}) {
    ivec orders(4);
    const int total = qm_Ldn(orders.data(), Z, b, term, 4);
    int sum = 0;
    for (int L : orders) {
      EXPECT_GE(L, 0);
      EXPECT_LE(L, 3);
      sum += (L + 1) * (L + 2) * (L + 3) / 6;
    }
    EXPECT_EQ(total, sum);
    std::vector<dvec> D(4), F(4);
    std::vector<const double*> Dp(4);
    std::vector<double*> Fp(4);
    for (int a = 0; a < 4; ++a) {
      const int t = qmp::type_of(b, Z[a]);
      const int n0 = (qmp::lset(b, t, 0) + 1) * (qmp::lset(b, t, 0) + 1);
      const int nc = term == 0 ? n0 : (qmp::lset(b, t, 1) + 1) * (qmp::lset(b, t, 1) + 1);
      D[a].resize(n0 * nc);
      F[a].assign(n0 * nc, 0.0);
      for (int q = 0; q < n0 * nc; ++q) D[a][q] = std::cos(0.4 * q + a);
      if (term == 0)  // a symmetric density block
        for (int r = 0; r < n0; ++r)
          for (int c = 0; c < r; ++c) D[a][c * n0 + r] = D[a][r * n0 + c];
      Dp[a] = D[a].data();
      Fp[a] = F[a].data();
    }
    Tables M(orders);
    const Tables P = moments(orders, 0.9);
    qm_dLn(Dp.data(), M.t.data(), orders.data(), Z, b, term, 4);
    qm_vLn(Fp.data(), P.c(), orders.data(), Z, b, term, 4);
    double mp = 0, df = 0, mnorm = 0;
    for (size_t q = 0; q < M.data.size(); ++q) {
      mp += M.data[q] * P.data[q];
      mnorm += std::fabs(M.data[q]);
    }
    for (int a = 0; a < 4; ++a)
      for (size_t q = 0; q < D[a].size(); ++q) df += D[a][q] * F[a][q];
    EXPECT_GT(mnorm, 0.1);
    EXPECT_NEAR(mp, df, 1e-12 * std::max(1.0, std::fabs(mp))) << term;
    if (term == 0) {
      dvec d6(4, 0.0), d60(4, 0.0), diag, V6 = {0.3, -0.2, 0.7, 1.1};
      for (int a = 0; a < 4; ++a) {
        const int n0 = static_cast<int>(std::lround(std::sqrt(static_cast<double>(D[a].size()))));
        for (int k = 0; k < n0; ++k) diag.push_back(D[a][k * n0 + k]);
      }
      qm_d6n(d6.data(), Dp.data(), Z, b, 4);
      qm_d60n(d60.data(), diag.data(), Z, b, 4);
      for (int a = 0; a < 4; ++a) EXPECT_NEAR(d6[a], d60[a], 1e-14 * std::fabs(d6[a]));
      dvec vec(diag.size(), 0.0);
      for (auto& f : F) std::fill(f.begin(), f.end(), 0.0);
      qm_v6n(Fp.data(), V6.data(), Z, b, 4);
      qm_v60n(vec.data(), V6.data(), Z, b, 4);
      double s1 = 0, s2 = 0;  // D . F = D6 . V6 both ways
      for (int a = 0; a < 4; ++a)
        for (size_t q = 0; q < D[a].size(); ++q) s1 += D[a][q] * F[a][q];
      for (size_t q = 0; q < vec.size(); ++q) s2 += vec[q] * diag[q];
      double ref = 0;
      for (int a = 0; a < 4; ++a) ref += d6[a] * V6[a];
      EXPECT_NEAR(s1, ref, 1e-13 * std::fabs(ref));
      EXPECT_NEAR(s2, ref, 1e-13 * std::fabs(ref));
    }
  }
  arena_free(b);
}

// Solid-harmonic tables: (L + 1)^2 values per atom.
struct Solid {
  dvec data;
  std::vector<double*> t;
  explicit Solid(const ivec& orders) {
    std::vector<size_t> at;
    for (int L : orders) {
      at.push_back(data.size());
      data.resize(data.size() + (L + 1) * (L + 1), 0.0);
    }
    for (size_t o : at) t.push_back(data.data() + o);
  }
  std::vector<const double*> c() const { return {t.begin(), t.end()}; }
};

// The solid-harmonic U term over a pattern: the Cartesian road (moments and
// potentials transformed degree by degree) equals the solid-harmonic
// matrices for mixed orders; charges alone give q / r; a diagonal entry is
// refused.
// The tensors kept once per geometry against the route that forms them in
// every call, bit for bit: equal orders, orders differing per atom (an atom
// without multipoles among them), each stored pair applied as stored and
// swapped, over a pattern with its diagonal and both triangles, some
// entries missing, added to tables that are not zero.
TEST(QmLongRangeKept, StoredTensorsGiveTheSameBits) {
  struct Case {
    ivec vo, mo;
  };
  const Case cases[] = {
      {{2, 1, 2, 2, 1, 1, 2}, {2, 1, 2, 2, 1, 1, 2}},
      {{3, 0, 2, 1, 1, 2, 0}, {2, 1, 0, 1, 3, 2, -1}},
      {{-1, 1, 2, 0, 2, 1, 3}, {1, 1, 2, 0, 2, 1, 3}},
  };
  ivec cols, rs = {0};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k)
      if ((i * 3 + k * 5) % 4 != 1 || k == i) cols.push_back(k);
    rs.push_back(static_cast<int32_t>(cols.size()));
  }
  for (const Case& c : cases) {
    const int64_t size = qm_UVn(nullptr, kX, c.vo.data(), c.mo.data(), cols.data(), rs.data(), kN);
    dvec T(size > 0 ? size : 1, 0.0);
    EXPECT_EQ(qm_UVn(T.data(), kX, c.vo.data(), c.mo.data(), cols.data(), rs.data(), kN), size);
    for (int swap : {0, 1}) {
      const ivec& vo = swap ? c.mo : c.vo;
      const ivec& mo = swap ? c.vo : c.mo;
      const Tables M = moments(mo, 0.4 + swap);
      Tables formed = moments(vo, 2.0), kept = moments(vo, 2.0);
      qm_UJn(formed.t.data(), M.c(), kX, vo.data(), mo.data(), cols.data(), rs.data(), kN);
      qm_UJVn(kept.t.data(), M.c(), T.data(), c.vo.data(), c.mo.data(), swap, cols.data(), rs.data(), kN);
      ASSERT_EQ(formed.data.size(), kept.data.size());
      for (size_t q = 0; q < formed.data.size(); ++q) EXPECT_EQ(kept.data[q], formed.data[q]) << swap << " " << q;
    }
  }
  const int64_t n6 = qm_U6Vn(nullptr, kX, cols.data(), rs.data(), kN);
  dvec T6(n6, 0.0), D6(kN), formed(kN), kept(kN);
  EXPECT_EQ(qm_U6Vn(T6.data(), kX, cols.data(), rs.data(), kN), n6);
  for (int a = 0; a < kN; ++a) D6[a] = 1.0 + 0.3 * std::sin(a), formed[a] = kept[a] = std::cos(a);
  qm_U6Jn(formed.data(), D6.data(), kX, cols.data(), rs.data(), kN);
  qm_U6JVn(kept.data(), D6.data(), T6.data(), cols.data(), rs.data(), kN);
  for (int a = 0; a < kN; ++a) EXPECT_EQ(kept[a], formed[a]) << a;
}

TEST(QmLongRangeSolid, CartesianAndSolidRoadsAgree) {
  const ivec vorder = {3, 1, 2, 0, 3, 2, 1}, morder = {2, 3, 1, 2, 0, 3, 1};
  // Every unordered pair once, as (i, g) with g < i.
  ivec cols, rs = {0};
  for (int i = 0; i < kN; ++i) {
    for (int g = 0; g < i; ++g) cols.push_back(g);
    rs.push_back(static_cast<int32_t>(cols.size()));
  }
  Solid M(morder), V1(vorder), V2(vorder);
  for (size_t q = 0; q < M.data.size(); ++q) M.data[q] = std::sin(0.4 + 1.3 * q);
  auto Mc = M.c();
  qm_UJn_l(V1.t.data(), Mc.data(), kX, vorder.data(), morder.data(), cols.data(), rs.data(), kN);
  qm_UJn_l0(V2.t.data(), Mc.data(), kX, vorder.data(), morder.data(), cols.data(), rs.data(), kN);
  double norm = 0;
  for (size_t q = 0; q < V1.data.size(); ++q) {
    EXPECT_NEAR(V2.data[q], V1.data[q], 1e-12 * std::max(1.0, std::fabs(V1.data[q]))) << q;
    norm += std::fabs(V1.data[q]);
  }
  EXPECT_GT(norm, 1.0);
  // Charges: V_f = sum over the other atoms of q_s / r.
  const ivec zero(kN, 0);
  Solid Q(zero), W1(zero), W2(zero);
  for (int a = 0; a < kN; ++a) Q.data[a] = 0.3 * (a + 1) - 1.0;
  auto Qc = Q.c();
  qm_UJn_l(W1.t.data(), Qc.data(), kX, zero.data(), zero.data(), cols.data(), rs.data(), kN);
  qm_UJn_l0(W2.t.data(), Qc.data(), kX, zero.data(), zero.data(), cols.data(), rs.data(), kN);
  for (int f = 0; f < kN; ++f) {
    double v = 0;
    for (int s = 0; s < kN; ++s) {
      if (s == f) continue;
      const double dx = kX[3 * f] - kX[3 * s], dy = kX[3 * f + 1] - kX[3 * s + 1], dz = kX[3 * f + 2] - kX[3 * s + 2];
      v += Q.data[s] / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    EXPECT_NEAR(W1.data[f], v, 1e-13);
    EXPECT_NEAR(W2.data[f], v, 1e-13);
  }
  const ivec dc = {0, 1}, drs = {0, 0, 2, 2, 2, 2, 2, 2};
  QV_EXPECT_STOP(qm_UJn_l(V1.t.data(), Mc.data(), kX, vorder.data(), morder.data(), dc.data(), drs.data(), kN),
                 "qm_UJn_l: diagonal entry \\(2,2\\)");
  QV_EXPECT_STOP(qm_UJn_l0(V1.t.data(), Mc.data(), kX, vorder.data(), morder.data(), dc.data(), drs.data(), kN),
                 "qm_UJn_l0: diagonal entry \\(2,2\\)");
}

}  // namespace
}  // namespace qv::multipole_terms_n_test
