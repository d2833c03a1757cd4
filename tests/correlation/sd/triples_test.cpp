// The closed-shell perturbative triples against the spin-orbital form of
// dense arrays (Crawford and Schaefer, Rev. Comput. Chem. 14, 33 (2000)):
//   D t(c)_ijk^abc = P(i/jk) P(a/bc) [sum_e t_jk^ae <ei||bc> - sum_m t_im^bc <ma||jk>]
//   D t(d)_ijk^abc = P(i/jk) P(a/bc) t_i^a <jk||bc>
//   E32 = 1/36 sum t(c) D t(c),   E31 = 1/36 sum t(c) D t(d),
// over spin orbitals built from random closed-shell integrals (eightfold
// symmetric) and amplitudes (T_abij = T_baji); ctest runs 1, 2 and 3
// processes. Also: the orbital-energy derivatives against central
// differences of that energy, one occupied orbital, and the kernels' own
// difference check.
#include "correlation/sd/triples/triples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/records/records.hpp"
#include "kernel_reference.hpp"

namespace qv {
namespace {

namespace r = sd_rec;

struct Case {
  int No, Nv;
  std::vector<double> g;  // (pq|rs) over n = No + Nv orbitals, occupied first
  test::Dense T;          // T_abij
  std::vector<double> t;  // t_ai at a + Nv i
  std::vector<double> eo, ev;
  double G(int p, int q, int rr, int s) const {
    const int n = No + Nv;
    return g[p + n * (q + n * (rr + n * s))];
  }
};

Case make_case(int No, int Nv) {
  Case c{No, Nv, {}, {}, {}, {}, {}};
  const int n = No + Nv;
  c.g.assign(static_cast<size_t>(n) * n * n * n, 0.0);
  auto raw = [](int p, int q, int rr, int s) {
    return 0.3 * std::sin(1.3 * p + 0.7 * q * q + 2.1 * rr + 0.37 * s * p + 0.5 * s);
  };
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int rr = 0; rr < n; ++rr)
        for (int s = 0; s < n; ++s) {
          const double x = raw(p, q, rr, s) + raw(q, p, rr, s) + raw(p, q, s, rr) + raw(q, p, s, rr) +
                           raw(rr, s, p, q) + raw(s, rr, p, q) + raw(rr, s, q, p) + raw(s, rr, q, p);
          c.g[p + n * (q + n * (rr + n * s))] = x / 8.0;
        }
  c.T = test::pair_symmetric(test::dense(3, Nv, Nv, No, No));
  c.t.resize(static_cast<size_t>(No) * Nv);
  for (int x = 0; x < No * Nv; ++x) c.t[x] = 0.2 * std::cos(0.9 * x + 0.4);
  for (int i = 0; i < No; ++i) c.eo.push_back(-1.1 + 0.23 * i);
  for (int a = 0; a < Nv; ++a) c.ev.push_back(0.4 + 0.31 * a);
  return c;
}

// The spin-orbital reference: {E32, E31}.
std::pair<double, double> reference(const Case& c) {
  const int o = 2 * c.No, v = 2 * c.Nv, No = c.No;
  auto sp = [](int P) { return P % 2; };
  auto orb = [](int P) { return P / 2; };
  // <pq|rs> over spin orbitals; p, q, r, s numbered occupied first.
  auto phys = [&](int P, int Q, int R, int S) {
    if (sp(P) != sp(R) || sp(Q) != sp(S)) return 0.0;
    return c.G(orb(P), orb(R), orb(Q), orb(S));
  };
  auto anti = [&](int P, int Q, int R, int S) { return phys(P, Q, R, S) - phys(P, Q, S, R); };
  auto occ = [](int i) { return i; };
  auto vir = [&](int a) { return 2 * No + a; };
  auto t2 = [&](int i, int j, int a, int b) {  // t_ij^ab
    double x = 0.0;
    if (sp(a) == sp(i) && sp(b) == sp(j)) x += c.T.at(orb(a), orb(b), orb(i), orb(j));
    if (sp(b) == sp(i) && sp(a) == sp(j)) x -= c.T.at(orb(b), orb(a), orb(i), orb(j));
    return x;
  };
  auto t1 = [&](int i, int a) { return sp(i) == sp(a) ? c.t[orb(a) + c.Nv * orb(i)] : 0.0; };
  auto conn = [&](int i, int j, int k, int a, int b, int cc) {
    double x = 0.0;
    for (int e = 0; e < v; ++e) x += t2(j, k, a, e) * anti(vir(e), occ(i), vir(b), vir(cc));
    for (int m = 0; m < o; ++m) x -= t2(i, m, b, cc) * anti(occ(m), vir(a), occ(j), occ(k));
    return x;
  };
  auto disc = [&](int i, int j, int k, int a, int b, int cc) {
    return t1(i, a) * anti(occ(j), occ(k), vir(b), vir(cc));
  };
  // P(i/jk) P(a/bc) of f.
  auto perm = [](auto f, int i, int j, int k, int a, int b, int cc) {
    auto pa = [&](int x, int y, int z) { return f(x, y, z, a, b, cc) - f(x, y, z, b, a, cc) - f(x, y, z, cc, b, a); };
    return pa(i, j, k) - pa(j, i, k) - pa(k, j, i);
  };
  double e32 = 0.0, e31 = 0.0;
  for (int i = 0; i < o; ++i)
    for (int j = 0; j < o; ++j)
      for (int k = 0; k < o; ++k)
        for (int a = 0; a < v; ++a)
          for (int b = 0; b < v; ++b)
            for (int cc = 0; cc < v; ++cc) {
              const double D = c.eo[orb(i)] + c.eo[orb(j)] + c.eo[orb(k)] - c.ev[orb(a)] - c.ev[orb(b)] - c.ev[orb(cc)];
              const double wc = perm(conn, i, j, k, a, b, cc), wd = perm(disc, i, j, k, a, b, cc);
              e32 += wc * wc / D / 36.0;
              e31 += wc * wd / D / 36.0;
            }
  return {e32, e31};
}

class Triples : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }

  // Writes the records of a case.
  static void put_case(const Case& c) {
    const int No = c.No, Nv = c.Nv;
    test::Dense R{{Nv, Nv, Nv, No}, std::vector<double>(static_cast<size_t>(Nv) * Nv * Nv * No)};
    test::Dense S{{Nv, No, No, No}, std::vector<double>(static_cast<size_t>(Nv) * No * No * No)};
    test::Dense B{{Nv, Nv, No, No}, std::vector<double>(static_cast<size_t>(Nv) * Nv * No * No)};
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i) {
        for (int b = 0; b < Nv; ++b) {
          for (int cc = 0; cc < Nv; ++cc) R.at(a, b, cc, i) = c.G(No + a, No + cc, No + b, i);
          for (int j = 0; j < No; ++j) B.at(a, b, i, j) = c.G(No + a, i, No + b, j);
        }
        for (int j = 0; j < No; ++j)
          for (int k = 0; k < No; ++k) S.at(a, i, j, k) = c.G(No + a, j, i, k);
      }
    test::put(r::kRvvvo, R);
    test::put(r::kRvooo, S);
    test::put(r::kRvvoo, B);
    test::put(r::kTvvoo, c.T);
    for (const char* x : {r::kTvo, r::kEo, r::kEv, r::kDo, r::kDv}) {
      const int n = x == r::kTvo ? No * Nv : (x == r::kEo || x == r::kDo) ? No : Nv;
      rsd_alloc(x, 1, n, 0, 0, 1);
    }
    if (master) {
      disk_write(r::kTvo, 0, c.t.data(), 8 * No * Nv);
      disk_write(r::kEo, 0, c.eo.data(), 8 * No);
      disk_write(r::kEv, 0, c.ev.data(), 8 * Nv);
      const std::vector<double> junk(No + Nv, 7.0);  // overwritten by the drivers
      disk_write(r::kDo, 0, junk.data(), 8 * No);
      disk_write(r::kDv, 0, junk.data(), 8 * Nv);
    }
  }
  static std::vector<double> whole(const char* name, int n) {
    std::vector<double> x(n);
    if (master) disk_read(name, 0, x.data(), 8 * n);
    return x;
  }
};

TEST_F(Triples, EnergiesMatchTheSpinOrbitalForm) {
  const Case c = make_case(3, 4);
  put_case(c);
  const auto ref = reference(c);
  double e32 = 123.0, e31 = 456.0, e3 = 789.0;
  rsd_E321(r::kRvvoo, r::kRvvvo, r::kRvooo, r::kTvo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, nullptr,
           nullptr, r::kDo, r::kDv, &e32, &e31, c.No, c.Nv);
  rsd_E32(r::kRvvvo, r::kRvooo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, r::kDo, r::kDv, &e3, c.No, c.Nv);
  if (master) {
    EXPECT_NEAR(e32, ref.first, 1e-12 * std::fabs(ref.first) + 1e-14);
    EXPECT_NEAR(e31, ref.second, 1e-12 * std::fabs(ref.second) + 1e-14);
    EXPECT_NEAR(e3, ref.first, 1e-12 * std::fabs(ref.first) + 1e-14);
    EXPECT_GT(std::fabs(ref.first), 1e-3);
    EXPECT_GT(std::fabs(ref.second), 1e-4);
  } else {
    EXPECT_EQ(e32, 123.0);
    EXPECT_EQ(e3, 789.0);
  }
}

TEST_F(Triples, OrbitalEnergyDerivativesMatchDifferences) {
  Case c = make_case(3, 3);
  put_case(c);
  double e32 = 0.0, e31 = 0.0;
  rsd_E321(r::kRvvoo, r::kRvvvo, r::kRvooo, r::kTvo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, nullptr,
           nullptr, r::kDo, r::kDv, &e32, &e31, c.No, c.Nv);
  const auto d_o = whole(r::kDo, c.No), d_v = whole(r::kDv, c.Nv);
  constexpr double h = 1e-4;
  auto energy = [&](std::vector<double>& e, int x, double s) {
    const double keep = e[x];
    e[x] = keep + s;
    const auto p = reference(c);
    e[x] = keep;
    return p.first + p.second;
  };
  if (!master) return;
  for (int i = 0; i < c.No; ++i)
    EXPECT_NEAR(d_o[i], (energy(c.eo, i, h) - energy(c.eo, i, -h)) / (2 * h), 1e-8) << "occupied " << i;
  for (int a = 0; a < c.Nv; ++a)
    EXPECT_NEAR(d_v[a], (energy(c.ev, a, h) - energy(c.ev, a, -h)) / (2 * h), 1e-8) << "virtual " << a;
}

TEST_F(Triples, OneOccupiedOrbitalGivesZeroes) {
  const Case c = make_case(1, 3);
  put_case(c);
  double e32 = 1.0, e31 = 1.0;
  rsd_E321(r::kRvvoo, r::kRvvvo, r::kRvooo, r::kTvo, r::kTvvoo, r::kEo, r::kEv, nullptr, nullptr, nullptr, nullptr,
           nullptr, r::kDo, r::kDv, &e32, &e31, c.No, c.Nv);
  if (!master) return;
  EXPECT_EQ(e32, 0.0);
  EXPECT_EQ(e31, 0.0);
  for (double x : whole(r::kDo, 1)) EXPECT_EQ(x, 0.0);
  for (double x : whole(r::kDv, 3)) EXPECT_EQ(x, 0.0);
}

TEST(TriplesKernels, DifferenceCheckReportsSmallDeviations) {
  memm(nullptr, uint64_t{1} << 22, 0);
  constexpr int Nv = 3;
  std::vector<double> W(Nv * Nv * Nv), V(W.size()), eo{-1.0, -0.8, -0.5}, ev{0.3, 0.6, 0.9}, d_o(3, 0.0), d_v(Nv, 0.0);
  for (size_t x = 0; x < W.size(); ++x) W[x] = std::sin(0.7 * x + 0.2);
  double e1 = 0.0, e2 = 0.0;
  testing::internal::CaptureStdout();
  test_rE32vvv(W.data(), V.data(), eo.data(), ev.data(), d_o.data(), d_v.data(), &e1, &e2, 0, 2, 1, 3, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  double a = 1.0, b = 1.0;
  if (master) {
    ASSERT_EQ(std::sscanf(out.c_str(), "dv: diff=%le\nP(diff): max=%le", &a, &b), 2) << out;
    EXPECT_LT(a, 1e-7);
    EXPECT_LT(b, 1e-7);
    EXPECT_NE(e1 + e2, 0.0);
  }
}

}  // namespace
}  // namespace qv
