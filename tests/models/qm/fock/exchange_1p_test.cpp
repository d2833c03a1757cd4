// Single-process K contractions against the dense exchange sum f sum
// (mu lambda|nu sigma) D(lambda, sigma) over the combinations the streams
// hold; the K density products against the K energy; the cross forms
// against their sums; r^-6 and Z against their closed forms.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/fock/block_rules.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/fock/qm_streams.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using qmf::pk;
using qmf::Stream;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{64} << 20, 0);
  made = true;
}

// A symmetric matrix kept as its lower triangle, so pk(a, b) and pk(b, a) name the same element.
// The 17 functions of Molecule3 give 17 * 18 / 2 = 153 values, and the fixed seed makes a failure
// repeat.
std::vector<double> density(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> D(n * (n + 1) / 2);
  for (auto& x : D) x = u(g);
  return D;
}

// Sums the element products over the dense form of each block, so a value packed once counts as
// often as it stands in the full block. That makes the result comparable with plain loops over a,
// b, c, d. P and R are taken by value because unpack wants a pointer to non-const data.
double unpacked_dot(Stream s, const test::Molecule3& m, int option, std::vector<double> P, std::vector<double> R,
                    bool pairs_only = false) {
  std::vector<double> a(17 * 17 * 17 * 17), b(a.size());
  double e = 0;
  qmf::walk(s, m.off, m.N, option, [&](const qmf::Block& k, int64_t at) {
    if (pairs_only && k.one_centre) return;
    qmf::unpack(k, P.data() + at, a.data(), 1);
    qmf::unpack(k, R.data() + at, b.data(), 1);
    for (int64_t i = 0; i < int64_t{k.x.n} * k.y.n * k.z.n * k.w.n; ++i) e += a[i] * b[i];
  });
  return e;
}

TEST(QmExchange1p, FockAgainstTheDenseExchangeSum) {
  arena();
  test::Molecule3 m(21);
  const int n = m.n, N = m.N;
  const std::vector<double> D = density(n, 22);
  for (int option : {0, 4, 12})
    for (int term1 : {0, 1}) {
      // Term 1 is built with option 0 for every option of term 0. Each stream vector is one
      // element longer than its tensor values, so the copy drops the last element of R0 and term 1
      // begins directly behind the term-0 values.
      std::vector<double> R0 = m.stream(Stream::kTerm0, option), R1 = m.stream(Stream::kTerm1, 0);
      std::vector<double> R(R0.size() - 1 + R1.size());
      std::copy(R0.begin(), R0.end() - 1, R.begin());
      std::copy(R1.begin(), R1.end(), R.begin() + (R0.size() - 1));
      std::vector<double> F(n * (n + 1) / 2, 0.0);
      qm_FK_1p(F.data(), D.data(), R.data(), m.off, N, option, 0.8, term1);
      for (int mu = 0; mu < n; ++mu)
        for (int nu = 0; nu <= mu; ++nu) {
          // The -0.4 below is -1/2 times the factor 0.8 given to qm_FK_1p. R holds term 1 even
          // when term1 is 0; held() then leaves those combinations out of the reference, so the
          // flag alone must keep them out of F.
          double want = 0;
          for (int s = 0; s < n; ++s)
            for (int l = 0; l < n; ++l)
              if (m.held(mu, l, nu, s, option, term1)) want += -0.4 * m.at(mu, l, nu, s) * D[pk(l, s)];
          EXPECT_NEAR(F[pk(mu, nu)], want, 1e-12) << option << " " << term1 << " " << mu << "," << nu;
        }
      std::vector<double> Z(F.size(), 0.0);
      qm_FK_1p(Z.data(), D.data(), R.data(), m.off, N, option, 0.0, term1);
      for (double x : Z) EXPECT_EQ(x, 0.0);
    }
}

// The slabs read from a packed block (in place for ijjj and ijkl, else
// unpacked) give the J and K rules of the unpacked dense block to the bit,
// for every layout of the streams.
TEST(QmExchange1p, PackedSlabsGiveTheDenseRulesExactly) {
  arena();
  test::Molecule3 m(29);
  const std::vector<double> D = density(m.n, 30);
  const int64_t side4 = 17 * 17 * 17 * 17, side2 = 17 * 17;
  std::vector<double> dense(side4), work(side4), t(2 * side2), u(side2);
  std::vector<int64_t> at(side2);
  int layouts = 0;
  for (Stream s : {Stream::kTerm0, Stream::kTerm1, Stream::kCross}) {
    const std::vector<double> R = m.stream(s, 12);
    qmf::walk(s, m.off, m.N, 12, [&](const qmf::Block& b, int64_t p) {
      // An empty block must not set its layout bit, or the final check could pass without any data
      // of that layout having been compared.
      if (b.x.n * b.y.n * b.z.n * b.w.n == 0) return;
      layouts |= 1 << static_cast<int>(b.layout);
      std::vector<double> Fs(D.size(), 0.0), Fd(D.size(), 0.0);
      const qmf::Slabs S = qmf::packed_slabs(b, R.data() + p, work.data(), at.data());
      // J goes before K on both sides with the same factors, because the sums are compared to the
      // last bit and floating-point results depend on the order of additions.
      qm_jslabs(Fs.data(), D.data(), b, S, u.data(), 0.7);
      qm_kslabs(Fs.data(), D.data(), b, S, t.data(), -0.3);
      qmf::unpack(b, const_cast<double*>(R.data() + p), dense.data(), 1);
      qm_jblock(Fd.data(), D.data(), b, dense.data(), 0.7);
      qm_kblock(Fd.data(), D.data(), b, dense.data(), t.data(), -0.3);
      EXPECT_EQ(Fs, Fd) << static_cast<int>(b.layout);
    });
  }
  EXPECT_EQ(layouts, 31);  // all five layouts met
}

TEST(QmExchange1p, DensityProductsGiveTheKEnergy) {
  arena();
  test::Molecule3 m(23);
  const int n = m.n, N = m.N;
  const std::vector<double> D = density(n, 24), D2 = density(n, 25);
  for (int option : {0, 4, 12}) {
    std::vector<double> R0 = m.stream(Stream::kTerm0, option), R1 = m.stream(Stream::kTerm1, 0);
    std::vector<double> P0(R0.size(), 0.0), Q0(R0.size(), 0.0), P1(R1.size(), 0.0), S(R0.size(), 0.0);
    qm_DK0_1p(D.data(), nullptr, P0.data(), m.off, N, option, 1.0);
    qm_DK0_1p(D.data(), D.data(), Q0.data(), m.off, N, option, 1.0);
    for (size_t k = 0; k < P0.size(); ++k) EXPECT_NEAR(P0[k], Q0[k], 1e-14);
    qm_DK1_1p(D.data(), P1.data(), m.off, N, 1.0);
    qm_DK0_1p(D.data(), D2.data(), S.data(), m.off, N, option, 1.0);
    double r0 = 0, r1 = 0, rs = 0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c = 0; c < n; ++c)
          for (int d = 0; d < n; ++d) {
            // Half the trace of D with the exchange matrix, which itself carries -1/2, gives the
            // factor -1/4.
            const double v = -0.25 * m.at(a, b, c, d);
            if (m.held(a, b, c, d, option, false)) {
              r0 += v * D[pk(a, c)] * D[pk(b, d)];
              rs += v * 0.5 * (D[pk(a, c)] * D2[pk(b, d)] + D2[pk(a, c)] * D[pk(b, d)]);
            }
            // held() with term 1 switched on also accepts pure set-0 combinations, so at least one
            // set-1 index is demanded here. The condition on the atoms of a and c matches the
            // one-centre blocks that pairs_only drops from the dot.
            const bool any1 = m.set(a) + m.set(b) + m.set(c) + m.set(d) > 0;
            if (any1 && m.held(a, b, c, d, 0, true) && m.atom(a) != m.atom(c)) r1 += v * D[pk(a, c)] * D[pk(b, d)];
          }
    EXPECT_NEAR(unpacked_dot(Stream::kTerm0, m, option, P0, R0), r0, 1e-11) << option;
    EXPECT_NEAR(unpacked_dot(Stream::kTerm1, m, 0, P1, R1, true), r1, 1e-11);
    EXPECT_NEAR(unpacked_dot(Stream::kTerm0, m, option, S, R0), rs, 1e-11);
  }
}

TEST(QmExchange1p, CrossStream) {
  arena();
  test::Molecule3 m(26);
  // T0 counts the set-0 functions and T1 the set-1 functions. Set 1 follows set 0 in the
  // numbering, so a mixed matrix is T0 rows of T1 columns and a function a >= T0 sits in column a
  // - T0.
  const int n = m.n, N = m.N, T0 = m.off[N], T1 = m.off[2 * N] - T0;
  const std::vector<double> D = density(n, 27);
  const std::vector<double> R10 = m.stream(Stream::kCross, 0);
  std::mt19937 g(28);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> M(T0 * T1);
  for (auto& x : M) x = u(g);
  // The set-1 function is accepted in the first place only, so the references don't visit (b a1|c
  // d). One-centre combinations, with c on the atom of a1, are included.
  auto cross = [&](int a1, int b, int c, int d) {
    return m.set(a1) == 1 && m.set(b) == 0 && m.atom(a1) == m.atom(b) && m.set(c) == 0 && m.set(d) == 0 &&
           m.atom(c) == m.atom(d);
  };
  std::vector<double> G(T0 * T1, 0.0), F(n * (n + 1) / 2, 0.0), P(R10.size(), 0.0);
  EXPECT_EQ(qm_FK10_1p(G.data(), D.data(), R10.data(), m.off, N, 1.0), static_cast<int>(R10.size() - 1));
  qm_FK01_1p(F.data(), M.data(), R10.data(), m.off, N, 0.3);
  qm_DK10_1p(M.data(), D.data(), P.data(), m.off, N, 1.0);
  for (int c = 0; c < T0; ++c)
    for (int a = T0; a < n; ++a) {
      double want = 0;
      for (int b = 0; b < T0; ++b)
        for (int d = 0; d < T0; ++d)
          if (cross(a, b, c, d)) want += -0.5 * m.at(a, b, c, d) * D[pk(b, d)];
      EXPECT_NEAR(G[c * T1 + (a - T0)], want, 1e-12);
    }
  for (int mu = 0; mu < T0; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      double want = 0;
      for (int a = T0; a < n; ++a)
        for (int d = 0; d < T0; ++d) {
          // Both orientations enter the symmetric F, so a diagonal element mu = nu gets the same
          // sum twice. The factor 0.3 acts as it stands, without the -1/2 that qm_FK10_1p applies.
          if (cross(a, mu, nu, d)) want += 0.3 * m.at(a, mu, nu, d) * M[d * T1 + (a - T0)];
          if (cross(a, nu, mu, d)) want += 0.3 * m.at(a, nu, mu, d) * M[d * T1 + (a - T0)];
        }
      EXPECT_NEAR(F[pk(mu, nu)], want, 1e-12) << mu << "," << nu;
    }
  // Combinations with all functions on one atom are left out here, while unpacked_dot runs over
  // every block; the two agree only if the one-centre part of P adds nothing.
  double want = 0;
  for (int a = T0; a < n; ++a)
    for (int b = 0; b < T0; ++b)
      for (int c = 0; c < T0; ++c)
        for (int d = 0; d < T0; ++d)
          if (cross(a, b, c, d) && m.atom(a) != m.atom(c))
            want += -0.5 * m.at(a, b, c, d) * (M[c * T1 + (a - T0)] * D[pk(d, b)] + M[d * T1 + (a - T0)] * D[pk(c, b)]);
  EXPECT_NEAR(unpacked_dot(Stream::kCross, m, 0, P, R10), want, 1e-11);
}

TEST(QmDispersionZ1p, PairMatrixAndOneCentreZ) {
  arena();
  // Two functions on two atoms, G6 = (0, g, 0).
  const double G6[3] = {0, 0.7, 0}, D[3] = {0.5, 0.3, 0.2};
  double F[3] = {0, 0, 0}, K[3] = {0, 0, 0}, P[3] = {0, 0, 0}, Q[3] = {0, 0, 0}, P2[3] = {0, 0, 0};
  // Packed order is 00, 10, 11, so the lone atom pair sits at index 1. J couples diagonal elements
  // across it: F[0] = 0.7 * 0.2 = 0.14 comes from the density of the other atom, and F[2] = 0.7 *
  // 0.5 = 0.35 likewise.
  qm_F6J_1p(F, D, G6, 2);
  EXPECT_DOUBLE_EQ(F[0], 0.7 * 0.2);
  EXPECT_EQ(F[1], 0.0);
  EXPECT_DOUBLE_EQ(F[2], 0.7 * 0.5);
  qm_F6K_1p(K, D, G6, 2, 1.0);
  EXPECT_DOUBLE_EQ(K[1], -0.5 * 0.7 * 0.3);
  EXPECT_EQ(K[0], 0.0);
  qm_D6J_1p(D, nullptr, P, 2);
  qm_D6J_1p(D, D, Q, 2);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(P[k], Q[k]);
  double eJ = 0;
  for (int k = 0; k < 3; ++k) eJ += P[k] * G6[k];
  EXPECT_DOUBLE_EQ(eJ, 0.5 * (F[0] * D[0] + F[2] * D[2]));  // 1/2 trace(F D) of the diagonal F
  qm_D6K_1p(D, nullptr, P2, 2, 1.0);
  EXPECT_DOUBLE_EQ(P2[1] * G6[1], 0.5 * (2 * K[1] * D[1]));  // 1/2 trace(F_K D)
  // Z: one atom of 4 set-0 and 3 set-1 functions, tensors from a dense symmetric V.
  const int32_t off[3] = {0, 4, 7};
  test::Molecule3 m(30);  // a source of symmetric values over 17 functions
  // Four functions make 10 pairs and 10 * 11 / 2 = 55 packed term-0 values; 3 * 4 mixed products
  // times 10 pairs make the 120 values of term 1 behind them.
  std::vector<double> Zs(55 + 3 * 4 * 10);
  std::vector<double> B(4 * 4 * 4 * 4), C(3 * 4 * 4 * 4);
  for (int d = 0; d < 4; ++d)
    for (int c = 0; c < 4; ++c)
      for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) {
          B[a + 4 * (b + 4 * (c + 4 * d))] = m.at(a, b, c, d);
          if (a < 3) C[a + 3 * (b + 4 * (c + 4 * d))] = m.at(4 + a, b, c, d);
        }
  qm_moviiii(Zs.data(), B.data(), 0, 0, 0, 0, 4, 4, 4, 4, 0);
  qm_movijjj(Zs.data() + 55, C.data(), 3, 4, 1, 0, 0, 0, 0, 3, 4, 4, 4, 0);
  const std::vector<double> Dz = density(7, 31);
  std::vector<double> Fz(28, 0.0);
  EXPECT_EQ(qm_FZ_1p(Fz.data(), Dz.data(), Zs.data(), off, 1, 1), 120);
  for (int mu = 0; mu < 7; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      // With mu and nu both in set 1 no branch below applies, so those elements of Fz must stay
      // zero.
      double want = 0;
      for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 4; ++d) {
          if (mu < 4) want += m.at(mu, nu, c, d) * Dz[pk(c, d)];                  // term 0
          if (mu >= 4 && nu < 4) want += m.at(mu, nu, c, d) * Dz[pk(c, d)];       // (i1i0|cd) D(cd)
        }
      // The mixed density element stands for both (a, b) and (b, a), hence the 2.
      if (mu < 4)  // F(c, d) += 2 sum (a'b|cd) D(b, a')
        for (int a = 4; a < 7; ++a)
          for (int b = 0; b < 4; ++b) want += 2 * m.at(a, b, mu, nu) * Dz[pk(a, b)];
      EXPECT_NEAR(Fz[pk(mu, nu)], want, 1e-12) << mu << "," << nu;
    }
}

}  // namespace
}  // namespace qv
