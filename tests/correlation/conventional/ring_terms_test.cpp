// The closed-shell ring and particle-particle terms and their densities on
// 1, 2 and 3 processes: the residuals against the dense sums (with the
// pair-exchange of the ring term), the densities through the identity that
// makes them the derivatives of S'.(term) by the integrals, and the
// particle-particle density against its dense sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/conventional/ring_terms.hpp"
#include "slice_records.hpp"

namespace qv {
namespace {

using namespace slice_test;

using RingTerms = SliceRecords;

TEST_F(RingTerms, ParticleHoleResidualAndDensity) {
  for (const int no : {1, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "no " << no << " on " << Nproc);
    const int nv = 3;
    const Shape d{nv, nv, no, no};
    const Tensor T = smooth(0.3), G0 = smooth(1.7), K = smooth(-0.8), S = smooth(2.6), f = smooth(4.4);
    // J[l;k](a, c) = (ac|lk) is symmetric in a, c.
    const Tensor J = [&](int a, int c, int l, int k) { return f(a, c, l, k) + f(c, a, l, k); };
    write_record("G", d, G0);
    write_record("T", d, T);
    write_record("J", d, J);
    write_record("K", d, K);
    // X(a, b, l; i) = sum_k sum_c (-T(a,c,k;i) J(c,b,l;k) - J(a,c,l;k) T(c,b,k;i) + K(a,c,l;k) (2T(c,b,k;i) - T(b,c,k;i)))
    auto X = [&](int a, int b, int l, int i) {
      double s = 0.0;
      for (int k = 0; k < no; ++k)
        for (int c = 0; c < nv; ++c)
          s += -T(a, c, k, i) * J(c, b, l, k) - J(a, c, l, k) * T(c, b, k, i) +
               K(a, c, l, k) * (2.0 * T(c, b, k, i) - T(b, c, k, i));
      return s;
    };
    auto once = [&](int a, int b, int l, int i) { return X(a, b, l, i) + X(b, a, i, l); };
    TRvvooc("G", "T", "J", "K", no, nv);
    EXPECT_LT(worst("G", d, [&](int a, int b, int l, int i) { return G0(a, b, l, i) + once(a, b, l, i); }), 1e-13);
    TRvvooc("G", "T", "J", "K", no, nv);
    EXPECT_LT(worst("G", d, [&](int a, int b, int l, int i) { return G0(a, b, l, i) + 2.0 * once(a, b, l, i); }),
              1e-13);
    write_record("S", d, S);
    const Tensor zero = [](int, int, int, int) { return 0.0; };
    write_record("PJ", d, zero);
    write_record("PK", d, zero);
    TPvvooc("S", "T", "PJ", "PK", no, nv);
    const double PJK = dot_all("PJ", d, J) + dot_all("PK", d, K);
    double SX = 0.0;
    for (int i = 0; i < no; ++i)
      for (int l = 0; l < no; ++l)
        for (int b = 0; b < nv; ++b)
          for (int a = 0; a < nv; ++a) SX += 2.0 * (2.0 * S(a, b, l, i) - S(b, a, l, i)) * X(a, b, l, i);
    EXPECT_NEAR(PJK, SX, 1e-11 * std::max(1.0, std::abs(SX)));
    for (const char* r : {"PK", "PJ", "S", "K", "J", "T", "G"}) disk_free(r);
  }
}

TEST_F(RingTerms, ParticleParticleLadderAndDensity) {
  for (const int no : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "no " << no << " on " << Nproc);
    const int nv = 4;
    const Shape d{nv, nv, no, no}, w{nv, nv, nv, nv};
    const Tensor T = smooth(0.2), G0 = smooth(1.1), S = smooth(-1.9), f = smooth(3.3);
    // W(c, d, b; e) = (cb|de), symmetric in c, b.
    const Tensor W = [&](int c, int dd, int b, int e) { return f(c, dd, b, e) + f(b, dd, c, e); };
    write_record("G", d, G0);
    write_record("T", d, T);
    write_record("W", w, W);
    auto ladder = [&](int c, int dd, int k, int i) {
      double s = 0.0;
      for (int e = 0; e < nv; ++e)
        for (int b = 0; b < nv; ++b) s += W(c, dd, b, e) * T(b, e, k, i);
      return s;
    };
    TRvvvvc("G", "T", "W", no, nv);
    EXPECT_LT(worst("G", d, [&](int c, int dd, int k, int i) { return G0(c, dd, k, i) + ladder(c, dd, k, i); }), 1e-13);
    write_record("S", d, S);
    auto St = [&](int c, int dd, int k, int i) { return 2.0 * S(c, dd, k, i) - S(dd, c, k, i); };
    write_record("PW", w, smooth(7.0));
    TPvvvvc("S", "T", "PW", no, nv);
    EXPECT_LT(worst("PW", w,
                    [&](int c, int dd, int b, int e) {
                      double s = 0.0;
                      for (int i = 0; i < no; ++i)
                        for (int k = 0; k < no; ++k) s += St(c, dd, k, i) * T(b, e, k, i) + St(b, dd, k, i) * T(c, e, k, i);
                      return 0.5 * s;
                    }),
              1e-13);
    const double PWW = dot_all("PW", w, W);
    double SL = 0.0;
    for (int i = 0; i < no; ++i)
      for (int k = 0; k < no; ++k)
        for (int dd = 0; dd < nv; ++dd)
          for (int c = 0; c < nv; ++c) SL += St(c, dd, k, i) * ladder(c, dd, k, i);
    EXPECT_NEAR(PWW, SL, 1e-11 * std::max(1.0, std::abs(SL)));
    for (const char* r : {"PW", "S", "W", "T", "G"}) disk_free(r);
  }
}

// The unrestricted ring term of both groups, and of the three-record form,
// against the spin-orbital sum
// P(ij) P(ab) sum_kc <kb||cj> t(ik, ac) over a generic integral array of
// eight-fold symmetry and generic antisymmetric amplitudes; spin-orbitals
// are numbered occupied alpha, occupied beta, virtual alpha, virtual beta.
TEST_F(RingTerms, UnrestrictedRingMatchesTheSpinOrbitalSum) {
  const int no[2] = {3, 2}, nv[2] = {2, 3};
  SCOPED_TRACE(testing::Message() << "on " << Nproc);
  auto occ = [&](int s, int k) { return s == 0 ? k : no[0] + k; };
  auto vir = [&](int s, int a) { return no[0] + no[1] + (s == 0 ? a : nv[0] + a); };
  auto spin = [&](int p) {
    return p < no[0] ? 0 : p < no[0] + no[1] ? 1 : p < no[0] + no[1] + nv[0] ? 0 : 1;
  };
  auto pair = [](int p, int q) { return p > q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p; };
  auto w = [](int x, int y) { return std::sin(0.4 + 0.37 * x + 0.91 * y + 0.013 * x * y); };
  auto g = [&](int p, int q, int r, int t) {
    if (spin(p) != spin(q) || spin(r) != spin(t)) return 0.0;
    const int x = pair(p, q), y = pair(r, t);
    return w(x, y) + w(y, x);
  };
  auto u = [&](int A, int B, int I, int J) {
    if (spin(A) != spin(I) || spin(B) != spin(J)) return 0.0;
    return std::cos(0.2 + 0.6 * A - 0.45 * B + 1.3 * I + 0.8 * J + 0.07 * A * J);
  };
  // t(A, B, I, J): I excited to A, J to B.
  auto t = [&](int A, int B, int I, int J) { return u(A, B, I, J) - u(B, A, I, J) - u(A, B, J, I) + u(B, A, J, I); };
  auto f = [&](int A, int B, int I, int J) {
    double x = 0.0;
    // K over every occupied and C over every virtual spin-orbital.
    for (int K = 0; K < no[0] + no[1]; ++K)
      for (int C = vir(0, 0); C < vir(1, nv[1]); ++C) x += (g(K, C, B, J) - g(K, J, B, C)) * t(A, C, I, K);
    return x;
  };
  auto ring = [&](int A, int B, int I, int J) { return f(A, B, I, J) - f(B, A, I, J) - f(A, B, J, I) + f(B, A, J, I); };
  // Records of the group of outer spin s: index 0 alpha ("p"), 1 beta ("q").
  const char* Gss[2] = {"Gpp", "Gqq"};
  const char* Gos[2] = {"Gqp", "Gpq"};
  const char* Tss[2] = {"Tpp", "Tqq"};
  const char* Tos[2] = {"Tqp", "Tpq"};
  const char* Rss[2] = {"Rpp", "Rqq"};
  const char* Ros[2] = {"Rqp", "Rpq"};
  const char* Vos[2] = {"Vqp", "Vpq"};
  const Tensor G0 = smooth(0.9);
  for (int s = 0; s < 2; ++s) {
    const int o = 1 - s;
    const Shape ss{nv[s], nv[s], no[s], no[s]}, os{nv[o], nv[s], no[o], no[s]}, ro{nv[o], nv[o], no[s], no[s]};
    write_record(Gss[s], ss, G0);
    write_record(Gos[s], os, G0);
    write_record(Tss[s], ss, [&](int a, int b, int j, int i) { return t(vir(s, a), vir(s, b), occ(s, j), occ(s, i)); });
    write_record(Tos[s], os, [&](int a, int b, int j, int i) { return t(vir(o, a), vir(s, b), occ(o, j), occ(s, i)); });
    write_record(Rss[s], ss, [&](int a, int b, int k, int i) {
      return g(vir(s, a), vir(s, b), occ(s, k), occ(s, i)) - g(vir(s, a), occ(s, k), vir(s, b), occ(s, i));
    });
    write_record(Ros[s], ro, [&](int a, int b, int k, int i) { return g(vir(o, a), vir(o, b), occ(s, k), occ(s, i)); });
    write_record(Vos[s], os, [&](int a, int b, int l, int i) { return g(vir(o, a), occ(o, l), vir(s, b), occ(s, i)); });
  }
  for (int s = 0; s < 2; ++s) {
    const int o = 1 - s;
    TRvvoou(Gss[s], Gos[s], Tss[o], Tss[s], Tos[s], Rss[o], Rss[s], Ros[s], Ros[o], Vos[s], no[o], no[s], nv[o], nv[s]);
  }
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(testing::Message() << "outer spin " << s);
    const int o = 1 - s;
    const Shape ss{nv[s], nv[s], no[s], no[s]}, os{nv[o], nv[s], no[o], no[s]};
    EXPECT_LT(worst(Gss[s], ss,
                    [&](int a, int b, int l, int i) {
                      return G0(a, b, l, i) + ring(vir(s, a), vir(s, b), occ(s, l), occ(s, i));
                    }),
              1e-12);
    EXPECT_LT(worst(Gos[s], os,
                    [&](int a, int b, int l, int i) {
                      return G0(a, b, l, i) + ring(vir(o, a), vir(s, b), occ(o, l), occ(s, i));
                    }),
              1e-12);
  }
  // The three-record form from the same amplitudes and integrals: pp, qq and pq (beta outer).
  const Shape aa{nv[0], nv[0], no[0], no[0]}, bb{nv[1], nv[1], no[1], no[1]}, ab{nv[0], nv[1], no[0], no[1]};
  write_record("Hpp", aa, G0);
  write_record("Hqq", bb, G0);
  write_record("Hpq", ab, G0);
  TRvvoouI("Hpp", "Hqq", "Hpq", "Tpp", "Tqq", "Tpq", "Rpp", "Rqq", "Rpq", "Rqp", "Vpq", no[0], no[1], nv[0], nv[1]);
  EXPECT_LT(worst("Hpp", aa,
                  [&](int a, int b, int l, int i) {
                    return G0(a, b, l, i) + ring(vir(0, a), vir(0, b), occ(0, l), occ(0, i));
                  }),
            1e-12);
  EXPECT_LT(worst("Hqq", bb,
                  [&](int a, int b, int l, int i) {
                    return G0(a, b, l, i) + ring(vir(1, a), vir(1, b), occ(1, l), occ(1, i));
                  }),
            1e-12);
  EXPECT_LT(worst("Hpq", ab,
                  [&](int a, int b, int l, int i) {
                    return G0(a, b, l, i) + ring(vir(0, a), vir(1, b), occ(0, l), occ(1, i));
                  }),
            1e-12);
  for (const char* r : {"Hpq", "Hqq", "Hpp"}) disk_free(r);
  for (int s = 1; s >= 0; --s)
    for (const char* r : {Vos[s], Ros[s], Rss[s], Tos[s], Tss[s], Gos[s], Gss[s]}) disk_free(r);
}

}  // namespace
}  // namespace qv
