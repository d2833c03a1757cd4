// Single-process J contractions against the dense contraction of the
// tensor the streams were written from, restricted to the combinations the
// streams hold (derived from the block kinds by the labels of the four
// functions); the density products against the J energy; the cross-stream
// forms against their sums; the three-body term against its six-index sum.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/qm_streams.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using qmf::pk;
using qmf::Stream;

// Sum over the unpacked blocks of a stream of P times R: the energy the
// products stand for.
double unpacked_dot(Stream s, const test::Molecule3& m, int option, std::vector<double> P, std::vector<double> R,
                    bool pairs_only = false) {
  // Room for four indices of up to 17 functions each, 83521 doubles per buffer. The sum below
  // reads only the x.n * y.n * z.n * w.n entries of the current block, so leftovers of a larger
  // earlier block stay out of it.
  std::vector<double> a(17 * 17 * 17 * 17), b(a.size());
  double e = 0;
  qmf::walk(s, m.off, m.N, option, [&](const qmf::Block& k, int64_t at) {
    // One-centre blocks have to drop out when P was not written for them; whatever P held there
    // would otherwise be added to the energy.
    if (pairs_only && k.one_centre) return;
    qmf::unpack(k, P.data() + at, a.data(), 1);
    qmf::unpack(k, R.data() + at, b.data(), 1);
    for (int64_t i = 0; i < int64_t{k.x.n} * k.y.n * k.z.n * k.w.n; ++i) e += a[i] * b[i];
  });
  return e;
}

// All four tests call this first. The static flag lets memm run once per process, whichever test
// comes first or is run alone.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{64} << 20, 0);
  made = true;
}

// Packed lower triangle of n(n + 1)/2 values between -1 and 1, one entry for both orders of a
// pair. A fixed seed repeats the same density, and different seeds give the unrelated densities
// the two-density checks need.
std::vector<double> density(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> D(n * (n + 1) / 2);
  for (auto& x : D) x = u(g);
  return D;
}

TEST(QmCoulomb1p, FockAgainstTheDenseContraction) {
  arena();
  test::Molecule3 m(1);
  const int n = m.n, N = m.N;
  const std::vector<double> D = density(n, 2);
  for (int option : {0, 4, 12})
    for (int term1 : {0, 1}) {
      // Each stream has one entry more than the routines count, hence the size() - 1 in the
      // checks.
      std::vector<double> R0 = m.stream(Stream::kTerm0, option), R1 = m.stream(Stream::kTerm1, 0);
      std::vector<double> R(R0.size() - 1 + R1.size());
      std::copy(R0.begin(), R0.end() - 1, R.begin());
      // Term 1 starts on the extra last entry of term 0, so the counted entries of both adjoin
      // behind the single pointer that qm_FJ_1p gets. Streams of 101 and 41 entries would join to
      // 141, with term 1 from index 100.
      std::copy(R1.begin(), R1.end(), R.begin() + (R0.size() - 1));
      std::vector<double> F(n * (n + 1) / 2, 0.0);
      const int count = qm_FJ_1p(F.data(), D.data(), R.data(), m.off, N, option, term1);
      // With term 1 on, the count returned is that of the term-1 part alone, not of the joined
      // stream.
      EXPECT_EQ(count, static_cast<int>(term1 ? R1.size() - 1 : R0.size() - 1));
      for (int mu = 0; mu < n; ++mu)
        for (int nu = 0; nu <= mu; ++nu) {
          double want = 0;
          // Both orders of l and s are summed, so an off-diagonal density element counts twice
          // although it is stored once. With term1 set, held admits the combinations of both
          // streams, as the joined R does.
          for (int s = 0; s < n; ++s)
            for (int l = 0; l < n; ++l)
              if (m.held(mu, nu, l, s, option, term1)) want += m.at(mu, nu, l, s) * D[pk(l, s)];
          EXPECT_NEAR(F[pk(mu, nu)], want, 1e-12) << option << " " << term1 << " " << mu << "," << nu;
        }
    }
  // With no atoms the stream may be null and the count is 0.
  std::vector<double> F(1, 0);
  EXPECT_EQ(qm_FJ0_1p(F.data(), D.data(), nullptr, m.off, 0, 0), 0);
}

TEST(QmCoulomb1p, DensityProductsGiveTheJEnergy) {
  arena();
  test::Molecule3 m(3);
  const int n = m.n, N = m.N;
  const std::vector<double> D = density(n, 4), D2 = density(n, 5);
  for (int option : {0, 4, 12}) {
    std::vector<double> R0 = m.stream(Stream::kTerm0, option), R1 = m.stream(Stream::kTerm1, 0);
    // P1 starts at 7 so that a product added to the old value, or a pair block left unwritten,
    // would show up in e1.
    std::vector<double> P0(R0.size(), 0.0), P1(R1.size(), 7.0), Q(R0.size(), 0.0);
    EXPECT_EQ(qm_DJ0_1p(D.data(), nullptr, P0.data(), m.off, N, option), static_cast<int>(R0.size() - 1));
    qm_DJ0_1p(D.data(), D.data(), Q.data(), m.off, N, option);
    // A null second density has to act as the first one given twice.
    for (size_t k = 0; k < P0.size(); ++k) EXPECT_NEAR(P0[k], Q[k], 1e-14);
    qm_DJ1_1p(D.data(), P1.data(), m.off, N);
    const double e0 = unpacked_dot(Stream::kTerm0, m, option, P0, R0);
    // Products replace the term-1 pair blocks and leave the one-centre ones.
    const double e1 = unpacked_dot(Stream::kTerm1, m, 0, P1, R1, true);
    double r0 = 0, r1 = 0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c = 0; c < n; ++c)
          for (int d = 0; d < n; ++d) {
            // The loops meet (ab|cd) and (cd|ab) separately; the 0.5 makes up for that.
            const double x = 0.5 * m.at(a, b, c, d) * D[pk(a, b)] * D[pk(c, d)];
            if (m.held(a, b, c, d, option, false)) r0 += x;
            // held with term 1 on also admits the term-0 combinations, so at least one set-1
            // function is asked for. The atom test drops the one-centre part, just as pairs_only
            // does for e1.
            const bool any1 = m.set(a) + m.set(b) + m.set(c) + m.set(d) > 0;
            if (any1 && m.held(a, b, c, d, 0, true) && m.atom(a) != m.atom(c)) r1 += x;
          }
    EXPECT_NEAR(e0, r0, 1e-11) << option;
    EXPECT_NEAR(e1, r1, 1e-11) << option;
    // Two densities: the symmetric product.
    std::vector<double> S(R0.size(), 0.0);
    // The tensor does not change when its two pairs are swapped, so the reference sum below is the
    // same with D and D2 exchanged.
    qm_DJ0_1p(D.data(), D2.data(), S.data(), m.off, N, option);
    const double es = unpacked_dot(Stream::kTerm0, m, option, S, R0);
    double rs = 0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c = 0; c < n; ++c)
          for (int d = 0; d < n; ++d)
            if (m.held(a, b, c, d, option, false)) rs += 0.5 * m.at(a, b, c, d) * D[pk(a, b)] * D2[pk(c, d)];
    EXPECT_NEAR(es, rs, 1e-11);
  }
}

TEST(QmCoulomb1p, CrossStreamInBothMixedForms) {
  arena();
  test::Molecule3 m(6);
  // off lists the set-0 starts of the atoms and, from index N, their set-1 starts. Set-1 functions
  // are thus numbered after all T0 set-0 ones, and a - T0 is a column of the mixed matrix.
  const int n = m.n, N = m.N, T0 = m.off[N], T1 = m.off[2 * N] - T0;
  const std::vector<double> D = density(n, 7);
  const std::vector<double> R10 = m.stream(Stream::kCross, 0);
  std::mt19937 g(8);
  std::uniform_real_distribution<double> u(-1, 1);
  // Only blocks with row and column on the same atom are filled; the zeros elsewhere make this
  // form carry the same numbers as the per-atom one.
  std::vector<double> Mfull(T0 * T1, 0.0);
  for (int i = 0; i < N; ++i)
    for (int r = m.off[i]; r < m.off[i + 1]; ++r)
      for (int a = m.off[N + i]; a < m.off[N + i + 1]; ++a) Mfull[r * T1 + (a - T0)] = u(g);
  // The same blocks without the zeros: atom by atom, row by row, with the column running fastest.
  // The counter k further down relies on this order.
  std::vector<double> Matom;
  for (int i = 0; i < N; ++i)
    for (int r = m.off[i]; r < m.off[i + 1]; ++r)
      for (int a = m.off[N + i]; a < m.off[N + i + 1]; ++a) Matom.push_back(Mfull[r * T1 + (a - T0)]);
  auto cross = [&](int a1, int b, int c, int d) {  // a1 set 1, b set 0 of its atom; c, d set 0 of one atom
    return m.set(a1) == 1 && m.set(b) == 0 && m.atom(a1) == m.atom(b) && m.set(c) == 0 && m.set(d) == 0 &&
           m.atom(c) == m.atom(d);
  };
  // Mode 1 uses the full T0 x T1 matrix, mode -1 the per-atom blocks; both are held to the same
  // reference sums.
  for (int mode : {1, -1}) {
    std::vector<double> G(mode >= 0 ? T0 * T1 : Matom.size(), 0.0);
    EXPECT_EQ(qm_FJ10_1p(G.data(), D.data(), R10.data(), m.off, N, mode), static_cast<int>(R10.size() - 1));
    std::vector<double> F(n * (n + 1) / 2, 0.0);
    qm_FJ01_1p(F.data(), mode >= 0 ? Mfull.data() : Matom.data(), R10.data(), m.off, N, mode);
    int k = 0;
    for (int i = 0; i < N; ++i)
      for (int r = m.off[i]; r < m.off[i + 1]; ++r)
        for (int a = m.off[N + i]; a < m.off[N + i + 1]; ++a, ++k) {
          double want = 0;
          for (int c = 0; c < T0; ++c)
            for (int d = 0; d < T0; ++d)
              if (cross(a, r, c, d)) want += m.at(a, r, c, d) * D[pk(c, d)];
          EXPECT_NEAR(G[mode >= 0 ? r * T1 + (a - T0) : k], want, 1e-12);
        }
    for (int c = 0; c < T0; ++c)
      for (int d = 0; d <= c; ++d) {
        double want = 0;
        // Here a is always of set 1 and r of set 0, so the mirrored order (r, a) is not visited
        // and the factor 2 stands for it.
        for (int a = T0; a < n; ++a)
          for (int r = 0; r < T0; ++r)
            if (cross(a, r, c, d)) want += 2 * m.at(a, r, c, d) * Mfull[r * T1 + (a - T0)];
        EXPECT_NEAR(F[pk(c, d)], want, 1e-12);
      }
    // Products: 2 M D over the pair blocks only.
    std::vector<double> P10(R10.size(), 0.0);
    qm_DJ10_1p(mode >= 0 ? Mfull.data() : Matom.data(), D.data(), P10.data(), m.off, N, mode);
    // One-centre blocks are not skipped here. P10 starts at zero and the reference has no
    // one-centre terms, so those blocks must add nothing.
    const double e = unpacked_dot(Stream::kCross, m, 0, P10, R10);
    double want = 0;
    for (int a = T0; a < n; ++a)
      for (int r = 0; r < T0; ++r)
        for (int c = 0; c < T0; ++c)
          for (int d = 0; d < T0; ++d)
            if (cross(a, r, c, d) && m.atom(a) != m.atom(c)) want += 2 * m.at(a, r, c, d) * Mfull[r * T1 + (a - T0)] * D[pk(c, d)];
    EXPECT_NEAR(e, want, 1e-11);
  }
}

TEST(QmCoulomb1p, ThreeBodyTerm) {
  arena();
  // One atom of 4 set-0 functions and one of 1: six-index tensors symmetric
  // within each pair and under any permutation of the pairs.
  const int32_t off[5] = {0, 4, 5, 5, 5};
  std::mt19937 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> R3;
  std::vector<std::vector<double>> full;
  for (int i = 0; i < 2; ++i) {
    // Four functions give 10 pairs and 10 * 11 * 12 / 6 = 220 distinct triples of pairs, one
    // function gives 1 and 1. R3 therefore has 221 entries, one atom after the other.
    const int nn = off[i + 1] - off[i], e = nn * (nn + 1) / 2;
    std::vector<double> t(e * (e + 1) * (e + 2) / 6);
    for (auto& x : t) x = u(g);
    R3.insert(R3.end(), t.begin(), t.end());
  }
  const std::vector<double> D = density(5, 10), D2 = density(5, 11);
  std::vector<double> F(15, 0.0), G(15, 0.0), H(15, 0.0);
  qm_FJ3_1p(F.data(), D.data(), D2.data(), R3.data(), off, 2);
  qm_FJ3_1p(G.data(), D.data(), nullptr, R3.data(), off, 2);
  qm_FJ3_1p(H.data(), D.data(), D.data(), R3.data(), off, 2);
  // The comparison is exact: a null second density must give the very same numbers as passing D
  // twice.
  EXPECT_EQ(G, H);
  const double* T = R3.data();
  for (int i = 0; i < 2; ++i) {
    const int o = off[i], nn = off[i + 1] - off[i];
    for (int e = 0; e < nn; ++e)
      for (int f = 0; f <= e; ++f) {
        double want = 0;
        // Every order of a, b and of c, d is summed with no prefactor, while R3 stores a triple of
        // pairs once; the index helpers are thus called with their arguments in any order.
        for (int a = 0; a < nn; ++a)
          for (int b = 0; b < nn; ++b)
            for (int c = 0; c < nn; ++c)
              for (int d = 0; d < nn; ++d)
                want += T[qm_triple(qm_pair(a, b), qm_pair(c, d), qm_pair(e, f))] * D[pk(o + a, o + b)] *
                        D2[pk(o + c, o + d)];
        EXPECT_NEAR(F[pk(o + e, o + f)], want, 1e-12);
      }
    const int ee = nn * (nn + 1) / 2;
    // Moves T to the next atom's entries, 220 further on after the first atom.
    T += ee * (ee + 1) * (ee + 2) / 6;
  }
  EXPECT_EQ(F[pk(4, 0)], 0.0);  // between the atoms nothing
  std::vector<double> Z(15, 0.0);
  // A null tensor must leave the output as it was, here all zero.
  qm_FJ3_1p(Z.data(), D.data(), nullptr, nullptr, off, 2);
  for (double x : Z) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv
