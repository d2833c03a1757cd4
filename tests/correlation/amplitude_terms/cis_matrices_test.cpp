// CIS matrices against the H-times-T kernels applied to every unit vector
// (the matrix of the linear map, already proven against textbook forms), the
// fit's normal equations against the residual sum of squares written out,
// and the second-order matrix against the doubles reached through those
// kernels from the reference and from each single.
#include <gtest/gtest.h>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Reads a symmetric matrix stored as its upper triangle, column after column. Element (1,2) is at
// 1 + 2 * 3 / 2 = 4, and (2,1) is swapped to the same place.
double packed_at(const Vec& h, I x, I y) { return x <= y ? h[x + y * (y + 1) / 2] : h[y + x * (x + 1) / 2]; }

Vec apply_packed(const Vec& h, const Vec& t) {
  const I n = t.size();
  Vec g(n, 0.0);
  // Both loops run over the full range, so each stored off-diagonal element acts twice, once for
  // its row and once for its column.
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < n; ++q) g[p] += packed_at(h, p, q) * t[q];
  return g;
}

TEST(CisMatrices, SpinOrbitalIsSinglesMap) {
  const SpinSystem s = open_system(4, 2, 1, 1000);
  const I no = s.no(), nv = s.nv(), n = no * nv;
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), vovo = s.so_block("vovo");
  // The fill of -7 shows that the kernels overwrite the matrix: an element they skipped or added
  // to would keep a trace of it.
  Vec h(n * (n + 1) / 2, -7.0), hm(h);
  sci_H11(h.data(), foo.data(), fvv.data(), vovo.data(), no, nv);
  uci_Hm11(hm.data(), foo.data(), fvv.data(), vovo.data(), no, nv);
  EXPECT_EQ(h, hm);
  const Vec t = random_vec(n, 1);
  Vec g(n, 0.0);
  sci_H1T1(g.data(), t.data(), foo.data(), fvv.data(), vovo.data(), no, nv);
  // One random vector mixes all columns of the matrix, so a single product checks the whole map
  // against the kernel that never forms the matrix.
  EXPECT_LT(max_diff(apply_packed(h, t), g), 1e-12);

  // Without integrals: Fvv(b,a) within an occupied, -Foo(j,i) within a virtual.
  const Vec zero(vovo.size(), 0.0);
  sci_H11(h.data(), foo.data(), fvv.data(), zero.data(), no, nv);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) {
      // Singles are numbered a + nv * i, virtual fastest. With nv = 5, p = 7 is a = 2, i = 1.
      const I a = p % nv, i = p / nv, b = q % nv, j = q / nv;
      const double e = (i == j ? fvv[b + nv * a] : 0.0) - (a == b ? foo[j + no * i] : 0.0);
      EXPECT_EQ(h[q + p * (p + 1) / 2], e);
    }
}

TEST(CisMatrices, UnrestrictedIsSinglesMap) {
  const SpinSystem s = open_system(5, 3, 1, 1100);
  // Alpha singles come first, then beta ones. The same split gives the beta amplitudes their start
  // at t.data() + oa * va and fixes the order in which ga and gb are joined.
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), n = oa * va + ob * vb;
  const Vec fooa = s.u_fock("oo", 'a'), foob = s.u_fock("oo", 'b'), fvva = s.u_fock("vv", 'a'),
            fvvb = s.u_fock("vv", 'b');
  const Vec raa = s.u_block("vovo", "aa"), rbb = s.u_block("vovo", "bb"), rab = s.u_block("vvoo", "ab");
  Vec h(n * (n + 1) / 2, -7.0);
  uci_H11(h.data(), fooa.data(), foob.data(), fvva.data(), fvvb.data(), raa.data(), rbb.data(), rab.data(), oa, ob,
          va, vb);
  const Vec t = random_vec(n, 2);
  Vec ga(oa * va, 0.0), gb(ob * vb, 0.0);
  uci_H1T1(ga.data(), gb.data(), t.data(), t.data() + oa * va, fooa.data(), foob.data(), fvva.data(), fvvb.data(),
           raa.data(), rbb.data(), rab.data(), oa, ob, va, vb);
  Vec g(ga);
  g.insert(g.end(), gb.begin(), gb.end());
  EXPECT_LT(max_diff(apply_packed(h, t), g), 1e-12);
}

TEST(CisMatrices, RestrictedSingletTripletAndOffDiagonalSum) {
  const SpinSystem s = closed_system(5, 2, 1200);
  const I no = s.noa, nv = s.nva(), n = no * nv;
  const Vec foo = s.u_fock("oo", 'a'), fvv = s.u_fock("vv", 'a'), vovo = s.r_block("vovo"),
            vvoo = s.r_block("vvoo");
  Vec h0(n * (n + 1) / 2, -7.0), h1(h0);
  // The last argument picks the spin case, 0 for singlet and 1 for triplet. Only the singlet
  // matrix is compared with rci_H1T1.
  rci_H11(h0.data(), foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv, 0);
  rci_H11(h1.data(), foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv, 1);
  const Vec t = random_vec(n, 3);
  Vec g(n, 0.0);
  rci_H1T1(g.data(), t.data(), foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv);
  EXPECT_LT(max_diff(apply_packed(h0, t), g), 1e-12);
  double squares = 0;
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) {
      const I a = p % nv, i = p / nv, b = q % nv, j = q / nv;
      // Fock and vovo terms are common to both spin cases and drop out of the difference; twice
      // the vvoo integral is what the singlet has in addition.
      EXPECT_NEAR(h0[q + p * (p + 1) / 2] - h1[q + p * (p + 1) / 2], 2 * vvoo[at4(b, a, j, i, nv, nv, no)], 1e-14);
      // Only q < p is summed, so each off-diagonal pair counts once and the diagonal not at all.
      if (q < p) squares += h0[q + p * (p + 1) / 2] * h0[q + p * (p + 1) / 2];
    }
  double f = -1;
  rci_fH11(&f, foo.data(), fvv.data(), vovo.data(), vvoo.data(), no, nv);
  EXPECT_NEAR(f, squares, 1e-12 * squares);
  const Vec zf(foo.size(), 0.0), zv(fvv.size(), 0.0), zr(vovo.size(), 0.0);
  rci_fH11(&f, zf.data(), zv.data(), zr.data(), zr.data(), no, nv);
  // f still holds the earlier sum on entry, so an exact zero also shows that rci_fH11 sets it
  // rather than adds to it.
  EXPECT_EQ(f, 0.0);
}

// f - 2 g.v + v.M v is the residual sum of squares of the fit v.
TEST(CisMatrices, OneParticleFit) {
  {
    // With one occupied and one virtual, x = 1.4 - 0.3 = 1.1 and the fit is v[1] - v[0]. Expanding
    // (x - v[1] + v[0])^2 gives f = x * x, g = (-x, x) and the packed M = (1, -1, 1).
    const double vovo = 0.3, vvoo = 0.7, x = 2 * vvoo - vovo;
    double f = 0, g[2], m[3];
    // The null pointers stand where the other kernels take foo and fvv; the expected values
    // contain no Fock term.
    rci_H11vo(&f, g, m, nullptr, nullptr, &vovo, &vvoo, 1, 1);
    EXPECT_EQ(f, x * x);
    EXPECT_EQ(g[0], -x);
    EXPECT_EQ(g[1], x);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[1], -1.0);
    EXPECT_EQ(m[2], 1.0);
  }
  // The parameters are two packed symmetric matrices: 2 * 3 / 2 = 3 occupied ones first, then 3 *
  // 4 / 2 = 6 virtual ones starting at lo.
  const I no = 2, nv = 3, lo = 3, lv = 6, n = lo + lv;
  const Vec vovo = random_vec(nv * no * nv * no, 4), vvoo = random_vec(nv * nv * no * no, 5), v = random_vec(n, 6);
  double f = 0;
  Vec g(n, 9.0), m(n * (n + 1) / 2, 9.0);
  rci_H11vo(&f, g.data(), m.data(), nullptr, nullptr, vovo.data(), vvoo.data(), no, nv);
  auto tri = [](I x, I y) { return x <= y ? x + y * (y + 1) / 2 : y + x * (x + 1) / 2; };
  double rss = 0;
  for (I i = 0; i < no; ++i)
    for (I j = 0; j < no; ++j)
      for (I a = 0; a < nv; ++a)
        for (I b = 0; b < nv; ++b) {
          const double x = 2 * vvoo[at4(b, a, j, i, nv, nv, no)] - vovo[at4(b, i, a, j, nv, no, nv)];
          // The occupied part enters with a minus sign, as -Foo does in the CIS matrix. Elements
          // with i = j and a = b receive both parts, which couples the two sets of parameters in
          // M.
          const double fit = (i == j ? v[lo + tri(a, b)] : 0.0) - (a == b ? v[tri(i, j)] : 0.0);
          rss += (x - fit) * (x - fit);
        }
  double quad = f;
  for (I p = 0; p < n; ++p) {
    quad -= 2 * g[p] * v[p];
    for (I q = 0; q < n; ++q) quad += v[p] * packed_at(m, p, q) * v[q];
  }
  EXPECT_NEAR(quad, rss, 1e-12 * rss);
}

// Sets up the arena before each test, because sci_H_CIS2 is checked for returning its work space.
// free_space asks for the amount now free, so equal values before and after mean nothing was kept.
class CisSecondOrder : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  static uint64_t free_space() {
    uint64_t m = 0;
    memm(&m, 0, 'm');
    return m;
  }
};

TEST_F(CisSecondOrder, AgainstDoublesOfTheKernels) {
  const SpinSystem s = open_system(4, 2, 1, 1300);
  // Index 0 is the reference, so single p sits at row and column p + 1.
  const I no = s.no(), nv = s.nv(), ns = no * nv, n = ns + 1;
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), fvo = s.so_fock("vo"), vooo = s.so_block("vooo"),
            vovo = s.so_block("vovo"), vvoo = s.so_block("vvoo"), vvvo = s.so_block("vvvo");
  const Vec zero_vvoo(vvoo.size(), 0.0), zero_ooo(vooo.size(), 0.0), zero_vvo(vvvo.size(), 0.0),
      zero_vo(fvo.size(), 0.0);
  Vec h11(ns * (ns + 1) / 2);
  sci_H11(h11.data(), foo.data(), fvv.data(), vovo.data(), no, nv);
  const uint64_t free_before = free_space();

  // No couplings to doubles: the CIS matrix bordered by a zero reference.
  Vec h(n * (n + 1) / 2, -5.0);
  sci_H_CIS2(h.data(), foo.data(), zero_vo.data(), fvv.data(), zero_ooo.data(), vovo.data(), zero_vvoo.data(),
             zero_vvo.data(), no, nv);
  EXPECT_EQ(free_space(), free_before);
  // Row 0, including H(0,0), must vanish; every other element is the CIS one with both indices
  // lowered by 1.
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) EXPECT_NEAR(packed_at(h, q, p), q == 0 ? 0.0 : packed_at(h11, q - 1, p - 1), 1e-14);

  // Only the reference's doubles: H(0,0) is E2 = 1/4 sum <ab||ij>^2 / D.
  auto denom = [&](I a, I b, I i, I j) {
    return foo[i * (no + 1)] + foo[j * (no + 1)] - fvv[a * (nv + 1)] - fvv[b * (nv + 1)];
  };
  double e2 = 0;
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) e2 += vvoo[at4(a, b, i, j, nv, nv, no)] * vvoo[at4(a, b, i, j, nv, nv, no)] /
                                         denom(a, b, i, j) / 4;
  sci_H_CIS2(h.data(), foo.data(), zero_vo.data(), fvv.data(), zero_ooo.data(), vovo.data(), vvoo.data(),
             zero_vvo.data(), no, nv);
  EXPECT_NEAR(h[0], e2, 1e-13);

  // No reference doubles: the singles block gains, in the column of each
  // single, the singles map of that single's doubles divided by D.
  const Vec zero_t(nv * nv * no * no, 0.0);
  sci_H_CIS2(h.data(), foo.data(), fvo.data(), fvv.data(), vooo.data(), vovo.data(), zero_vvoo.data(), vvvo.data(),
             no, nv);
  for (I p0 = 0; p0 < ns; ++p0) {
    Vec e(ns, 0.0), u(nv * nv * no * no, 0.0), v(u.size(), 0.0), w(ns, 0.0);
    e[p0] = 1;
    // A unit single goes up to the doubles, is divided by D, and comes back down to the singles.
    // u, v and w must start at zero, since sci_T2 adds to what v holds.
    sci_H2T1(u.data(), e.data(), fvo.data(), vooo.data(), vvvo.data(), no, nv);
    sci_T2(v.data(), u.data(), foo.data(), fvv.data(), 0.0, no, nv);
    sci_H1T2(w.data(), v.data(), fvo.data(), vooo.data(), vvvo.data(), no, nv);
    EXPECT_NEAR(packed_at(h, 0, p0 + 1), fvo[p0], 1e-13);
    for (I p = 0; p <= p0; ++p)
      EXPECT_NEAR(packed_at(h, p + 1, p0 + 1), packed_at(h11, p, p0) + w[p], 1e-12) << p << " " << p0;
  }
  EXPECT_EQ(h[0], 0.0);

  // Everything: the reference-single coupling, taken half from each side,
  // is Fvo plus the singles map of the reference's first-order doubles.
  sci_H_CIS2(h.data(), foo.data(), fvo.data(), fvv.data(), vooo.data(), vovo.data(), vvoo.data(), vvvo.data(), no,
             nv);
  // Starting from zero amplitudes, sci_T2 leaves the first-order doubles vvoo / D of the reference
  // in t; the checks below read them through tt.
  Vec t(zero_t), s1(ns, 0.0);
  sci_T2(t.data(), vvoo.data(), foo.data(), fvv.data(), 0.0, no, nv);
  sci_H1T2(s1.data(), t.data(), fvo.data(), vooo.data(), vvvo.data(), no, nv);
  EXPECT_NEAR(h[0], e2, 1e-13);
  for (I p = 0; p < ns; ++p) EXPECT_NEAR(packed_at(h, 0, p + 1), fvo[p] + s1[p], 1e-12);

  // The singles block: CIS, E2 on the diagonal, each single's doubles as
  // above, and the reference doubles' pair and orbital intermediates
  //   X6(a,i,b,j) - d(a,b) X7(i,j) - d(i,j) X8(a,b) as plain sums.
  auto tt = [&](I a, I b, I i, I j) { return t[at4(a, b, i, j, nv, nv, no)]; };
  auto rr = [&](I a, I b, I i, I j) { return vvoo[at4(a, b, i, j, nv, nv, no)]; };
  for (I p0 = 0; p0 < ns; ++p0) {
    Vec e(ns, 0.0), u(nv * nv * no * no, 0.0), v(u.size(), 0.0), w(ns, 0.0);
    e[p0] = 1;
    sci_H2T1(u.data(), e.data(), fvo.data(), vooo.data(), vvvo.data(), no, nv);
    sci_T2(v.data(), u.data(), foo.data(), fvv.data(), 0.0, no, nv);
    sci_H1T2(w.data(), v.data(), fvo.data(), vooo.data(), vvvo.data(), no, nv);
    const I b = p0 % nv, j = p0 / nv;
    for (I p = 0; p <= p0; ++p) {
      const I a = p % nv, i = p / nv;
      double x6 = 0, x7 = 0, x8 = 0;
      // Averaging the two orders keeps X6 symmetric under exchange of (a,i) with (b,j), although
      // the denominators inside tt differ between them.
      for (I k = 0; k < no; ++k)
        for (I c = 0; c < nv; ++c) x6 += (tt(a, c, i, k) * rr(b, c, j, k) + tt(b, c, j, k) * rr(a, c, i, k)) / 2;
      if (a == b)
        for (I k = 0; k < no; ++k)
          for (I c = 0; c < nv; ++c)
            for (I d = 0; d < nv; ++d) x7 += (tt(c, d, i, k) * rr(c, d, j, k) + tt(c, d, j, k) * rr(c, d, i, k)) / 4;
      if (i == j)
        for (I k = 0; k < no; ++k)
          for (I l = 0; l < no; ++l)
            for (I c = 0; c < nv; ++c) x8 += (tt(a, c, k, l) * rr(b, c, k, l) + tt(b, c, k, l) * rr(a, c, k, l)) / 4;
      // E2 belongs to the diagonal alone, while X7 and X8 stay zero unless the virtuals or the
      // occupieds match.
      const double ref = packed_at(h11, p, p0) + (p == p0 ? e2 : 0.0) + w[p] + x6 - x7 - x8;
      EXPECT_NEAR(packed_at(h, p + 1, p0 + 1), ref, 1e-12) << p << " " << p0;
    }
  }
  EXPECT_EQ(free_space(), free_before);
}

}  // namespace
}  // namespace qv
