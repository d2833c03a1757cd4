// Doubles into quadruples: with antisymmetric inputs every element of the
// result is the antisymmetrised product P(ab/cd) P(ij/kl) T2 Rvvoo at that
// position, the kernel is adjoint to the quadruples-into-doubles term under
// the 1/4 and 1/576 scalar products and symmetric in its two arrays; only
// the canonical elements of the result are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/quadruples_update.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

double plain_dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

// P(pq/rs) over the six splits with their signs, for one class.
double split_sum(const std::array<I, 4>& v, const std::array<I, 4>& o,
                 const std::function<double(I, I, I, I, I, I, I, I)>& f) {
  // (first pair, second pair, sign) of P(pq/rs) f(p,q;r,s).
  static constexpr int kSplit[6][5] = {{0, 1, 2, 3, 1},  {0, 2, 1, 3, -1}, {0, 3, 1, 2, 1},
                                       {1, 2, 0, 3, 1},  {1, 3, 0, 2, -1}, {2, 3, 0, 1, 1}};
  double s = 0;
  for (const auto& x : kSplit)
    for (const auto& y : kSplit)
      s += x[4] * y[4] * f(v[x[0]], v[x[1]], v[x[2]], v[x[3]], o[y[0]], o[y[1]], o[y[2]], o[y[3]]);
  return s;
}

TEST(QuadruplesTerms, DoublesIntoQuadruplesIsTheAntisymmetrisedProduct) {
  const I no = 4, nv = 5;
  const Vec t2 = antisymmetric_doubles(no, nv, 1), r = antisymmetric_doubles(no, nv, 2);
  const I n = nv * nv * nv * nv * no * no * no * no;
  Vec r4(n, 0.0);
  sci_H4T2(r4.data(), t2.data(), r.data(), static_cast<int>(no), static_cast<int>(nv));
  auto f = [&](I a, I b, I c, I d, I i, I j, I k, I l) {
    return t2[at4(a, b, i, j, nv, nv, no)] * r[at4(c, d, k, l, nv, nv, no)];
  };
  double size = 0;
  for (I e = 0; e < n; ++e) {
    std::array<I, 4> v, o;
    I m = e;
    for (auto& x : v) x = m % nv, m /= nv;
    for (auto& x : o) x = m % no, m /= no;
    const double want = split_sum(v, o, f);
    size = std::fmax(size, std::fabs(want));
    ASSERT_NEAR(r4[e], want, 1e-13) << e;
  }
  EXPECT_GT(size, 0.5);
  // Symmetric in the two arrays.
  Vec s4(n, 0.0);
  sci_H4T2(s4.data(), r.data(), t2.data(), static_cast<int>(no), static_cast<int>(nv));
  EXPECT_LT(max_diff(r4, s4), 1e-13);
}

TEST(QuadruplesTerms, AdjointToQuadruplesIntoDoubles) {
  const I no = 5, nv = 6;
  const Vec x = antisymmetric_doubles(no, nv, 3), r = antisymmetric_doubles(no, nv, 4),
            y = antisymmetric_quadruples(no, nv, 5);
  Vec hx(y.size(), 0.0), hy(x.size(), 0.0);
  sci_H4T2(hx.data(), x.data(), r.data(), static_cast<int>(no), static_cast<int>(nv));
  sci_H2T4(hy.data(), y.data(), r.data(), static_cast<int>(no), static_cast<int>(nv));
  const double l = plain_dot(x, hy) / 4, rr = plain_dot(y, hx) / 576;
  EXPECT_NEAR(l, rr, 1e-12 * std::fabs(rr));
  EXPECT_GT(std::fabs(rr), 1e-2);
}

// The quadruples energy against the explicit route: Q from sci_H4T2, T from
// Q / D by sci_T4 (shift 0), E = T . Q / 576; negative with occupied levels
// below the virtual ones; off-diagonal Fock elements and the old result are
// not read; symmetric in T2 and Rvvoo.
TEST(QuadruplesTerms, QuadruplesEnergyEqualsTheExplicitRoute) {
  const I no = 4, nv = 5, n = nv * nv * nv * nv * no * no * no * no;
  const Vec t2 = antisymmetric_doubles(no, nv, 9), r = antisymmetric_doubles(no, nv, 10);
  Vec foo = random_vec(no * no, 11), fvv = random_vec(nv * nv, 12);
  for (I p = 0; p < no; ++p) foo[p * (no + 1)] = -1.5 + 0.1 * p;
  for (I p = 0; p < nv; ++p) fvv[p * (nv + 1)] = 0.7 + 0.2 * p;
  const int o = static_cast<int>(no), v = static_cast<int>(nv);
  Vec q(n, 0.0), t(n, 0.0);
  sci_H4T2(q.data(), t2.data(), r.data(), o, v);
  sci_T4(t.data(), q.data(), foo.data(), fvv.data(), o, v, 0.0);
  const double explicit_route = plain_dot(t, q) / 576;
  double e = 123.0, swapped = -7.0;
  sci_E4(t2.data(), r.data(), foo.data(), fvv.data(), &e, o, v);
  sci_E4(r.data(), t2.data(), foo.data(), fvv.data(), &swapped, o, v);
  EXPECT_NEAR(e, explicit_route, 1e-12 * std::fabs(explicit_route));
  EXPECT_NEAR(swapped, e, 1e-13 * std::fabs(e));
  EXPECT_LT(e, -1e-3);
  // Fewer than four occupied: zero.
  const Vec t3 = antisymmetric_doubles(3, nv, 13);
  sci_E4(t3.data(), t3.data(), foo.data(), fvv.data(), &e, 3, v);
  EXPECT_NEAR(e, 0.0, 1e-15);
}

// Quadruples into quadruples: symmetric under the 1/576 scalar product with
// the blocks of one Hamiltonian; its Fock part acts on an antisymmetrised
// product of doubles A ^ B (built by sci_H4T2) as a derivation,
// F (A ^ B) = (F A) ^ B + A ^ (F B), with F A from the doubles Fock term;
// elements with a repeated index and spaces of fewer than four are left alone.
TEST(QuadruplesTerms, QuadruplesIntoQuadruples) {
  const SpinSystem s = open_system(5, 3, 2, 14);
  const I no = s.no(), nv = s.nv(), n = nv * nv * nv * nv * no * no * no * no;
  const int o = static_cast<int>(no), v = static_cast<int>(nv);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv");
  const Vec x = antisymmetric_quadruples(no, nv, 15), y = antisymmetric_quadruples(no, nv, 16);
  Vec hx(n, 0.0), hy(n, 0.0);
  sci_H4T4(hx.data(), x.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), o, v);
  sci_H4T4(hy.data(), y.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), o, v);
  const double xy = plain_dot(x, hy) / 576, yx = plain_dot(y, hx) / 576;
  EXPECT_NEAR(xy, yx, 1e-12 * std::fabs(xy));
  EXPECT_GT(std::fabs(xy), 1e-2);

  const Vec A = antisymmetric_doubles(no, nv, 17), B = antisymmetric_doubles(no, nv, 18);
  Vec FA(A.size(), 0.0), FB(B.size(), 0.0), AB(n, 0.0), left(n, 0.0), right(n, 0.0);
  sci_F2T2(FA.data(), A.data(), foo.data(), fvv.data(), o, v);
  sci_F2T2(FB.data(), B.data(), foo.data(), fvv.data(), o, v);
  sci_H4T2(AB.data(), A.data(), B.data(), o, v);
  const Vec zo(oooo.size(), 0.0), zvo(vovo.size(), 0.0), zv(vvvv.size(), 0.0);
  sci_H4T4(left.data(), AB.data(), foo.data(), fvv.data(), zo.data(), zvo.data(), zv.data(), o, v);
  sci_H4T2(right.data(), FA.data(), B.data(), o, v);
  sci_H4T2(right.data(), A.data(), FB.data(), o, v);
  double size = 0;
  for (double z : left) size = std::fmax(size, std::fabs(z));
  EXPECT_GT(size, 0.1);
  EXPECT_LT(max_diff(left, right), 1e-12 * size);

  // Repeated indices untouched; fewer than four occupied: nothing written.
  Vec r = random_vec(n, 19);
  const double repeated = r[0];  // (0,0,0,0,0,0,0,0)
  sci_H4T4(r.data(), x.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), o, v);
  EXPECT_EQ(r[0], repeated);
  Vec small = random_vec(nv * nv * nv * nv * 81, 20);
  const Vec keep = small, t = random_vec(small.size(), 21), f3(9, 1.0), o3(81, 1.0), vo3(nv * 3 * nv * 3, 1.0);
  sci_H4T4(small.data(), t.data(), f3.data(), fvv.data(), o3.data(), vo3.data(), vvvv.data(), 3, v);
  EXPECT_EQ(small, keep);
}

// Against Slater-Condon matrix elements, all columns at once: the amplitudes
// are a combination sum_Y c_Y u_Y of unit amplitudes on canonical
// excitations Y (each on all its signed copies), c_Y from 0.5 to 1.5, and the
// canonical element X of the result is sum_Y c_Y <X| H - E0 |Y> over
// determinants (a wrong element shows with its own weight); the same for
// doubles into quadruples <X| H |D>, triples into quadruples and back.
double combination_weight(std::size_t k) { return 1.0 + 0.5 * std::cos(1.3 * static_cast<double>(k) + 0.4); }

TEST(QuadruplesTerms, MatchDeterminantMatrixElements) {
  const SpinSystem s = open_system(5, 3, 2, 22);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv(), n = nv * nv * nv * nv * no * no * no * no;
  const int o = static_cast<int>(no), v = static_cast<int>(nv);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv"), vvoo = s.so_block("vvoo");
  std::vector<std::array<I, 8>> quads;
  for (I l = 0; l < no; ++l)
    for (I k = 0; k < l; ++k)
      for (I j = 0; j < k; ++j)
        for (I i = 0; i < j; ++i)
          for (I d = 0; d < nv; ++d)
            for (I c = 0; c < d; ++c)
              for (I b = 0; b < c; ++b)
                for (I a = 0; a < b; ++a) quads.push_back({a, b, c, d, i, j, k, l});
  auto at8 = [&](const std::array<I, 8>& t) {
    return t[0] + nv * (t[1] + nv * (t[2] + nv * (t[3] + nv * (t[4] + no * (t[5] + no * (t[6] + no * t[7]))))));
  };
  auto det = [&](const std::array<I, 8>& t) {
    return oracle.excitation({int(t[0]), int(t[1]), int(t[2]), int(t[3])}, {int(t[4]), int(t[5]), int(t[6]), int(t[7])});
  };
  // Adds c times u to x.
  auto add = [](Vec& x, double c, const Vec& u) {
    for (std::size_t e = 0; e < x.size(); ++e) x[e] += c * u[e];
  };
  // The combination of the unit quadruples (576 signed copies each), and
  // each one's determinant with H on it.
  Vec x4(n, 0.0);
  std::vector<State> dq, hq;
  for (std::size_t k = 0; k < quads.size(); ++k) {
    add(x4, combination_weight(k), unit_excitation({quads[k].begin(), quads[k].end()}, 4, no, nv));
    dq.push_back(det(quads[k]));
    hq.push_back(oracle.hamiltonian(dq.back()));
  }
  // The largest |result - sum_Y c_Y <X|H|Y>| and the largest such sum over
  // the rows X.
  struct Figures {
    double worst = 0, size = 0;
    void add(double got, double want) {
      worst = std::fmax(worst, std::fabs(got - want));
      size = std::fmax(size, std::fabs(want));
    }
  };
  // Over the quadruples rows X of result r, the columns k with their
  // determinants d and H on them h.
  auto quadruples_rows = [&](const Vec& r, const std::vector<State>& d, const std::vector<State>& h) {
    Figures f;
    for (const auto& x : quads) {
      const State dx = det(x);
      double want = 0;
      for (std::size_t k = 0; k < d.size(); ++k) want += combination_weight(k) * oracle.element(dx, d[k], h[k]);
      f.add(r[at8(x)], want);
    }
    return f;
  };
  Vec r4(n, 0.0);
  sci_H4T4(r4.data(), x4.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), o, v);
  const Figures f4 = quadruples_rows(r4, dq, hq);
  EXPECT_GT(f4.size, 0.1);
  EXPECT_LT(f4.worst, 1e-12 * f4.size);

  // Doubles into quadruples: every canonical doubles amplitude (a < b,
  // i < j) on its four signed copies.
  Vec t2(nv * nv * no * no, 0.0);
  std::vector<State> dd, hd;
  std::size_t nd = 0;
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < j; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < b; ++a, ++nd) {
          const double c = combination_weight(nd);
          t2[at4(a, b, i, j, nv, nv, no)] = t2[at4(b, a, j, i, nv, nv, no)] = c;
          t2[at4(b, a, i, j, nv, nv, no)] = t2[at4(a, b, j, i, nv, nv, no)] = -c;
          dd.push_back(oracle.excitation({int(a), int(b)}, {int(i), int(j)}));
          hd.push_back(oracle.hamiltonian(dd.back()));
        }
  std::fill(r4.begin(), r4.end(), 0.0);
  sci_H4T2(r4.data(), t2.data(), vvoo.data(), o, v);
  const Figures f2 = quadruples_rows(r4, dd, hd);
  EXPECT_GT(f2.size, 0.1);
  EXPECT_LT(f2.worst, 1e-12 * f2.size);

  // Triples into quadruples and back: <X| H |T> for the combination of unit
  // triples (36 signed copies each), and <T| H |Y> for that of the unit
  // quadruples.
  const Vec fvo = s.so_fock("vo"), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  const I n3 = nv * nv * nv * no * no * no;
  std::vector<std::array<I, 6>> triples;
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < k; ++j)
      for (I i = 0; i < j; ++i)
        for (I c = 0; c < nv; ++c)
          for (I b = 0; b < c; ++b)
            for (I a = 0; a < b; ++a) triples.push_back({a, b, c, i, j, k});
  auto tdet = [&](const std::array<I, 6>& t) {
    return oracle.excitation({int(t[0]), int(t[1]), int(t[2])}, {int(t[3]), int(t[4]), int(t[5])});
  };
  Vec x3(n3, 0.0);
  std::vector<State> dt, ht;
  for (std::size_t k = 0; k < triples.size(); ++k) {
    add(x3, combination_weight(k), unit_excitation({triples[k].begin(), triples[k].end()}, 3, no, nv));
    dt.push_back(tdet(triples[k]));
    ht.push_back(oracle.hamiltonian(dt.back()));
  }
  std::fill(r4.begin(), r4.end(), 0.0);
  sci_H4T3(r4.data(), x3.data(), fvo.data(), vooo.data(), vvvo.data(), o, v);
  Figures f3 = quadruples_rows(r4, dt, ht);
  Vec r3(n3, 0.0);
  sci_H3T4(r3.data(), x4.data(), fvo.data(), vooo.data(), vvvo.data(), o, v);
  for (std::size_t q = 0; q < triples.size(); ++q) {
    const auto& t = triples[q];
    double want = 0;
    for (std::size_t k = 0; k < quads.size(); ++k) want += combination_weight(k) * oracle.element(dt[q], dq[k], hq[k]);
    f3.add(r3[at6(t[0], t[1], t[2], t[3], t[4], t[5], nv, nv, nv, no, no)], want);
  }
  EXPECT_GT(f3.size, 0.1);
  EXPECT_LT(f3.worst, 1e-12 * f3.size);
}

TEST(QuadruplesTerms, OnlyCanonicalElementsAreRead) {
  const I no = 4, nv = 4, n = 65536;
  const Vec zero(nv * nv * no * no, 0.0);
  Vec r4 = random_vec(n, 6);
  const double canonical = r4[0 + nv * (1 + nv * (2 + nv * (3 + nv * (0 + no * (1 + no * (2 + no * 3))))))];
  sci_H4T2(r4.data(), zero.data(), zero.data(), static_cast<int>(no), static_cast<int>(nv));
  // (1,0,2,3,0,1,2,3) and (3,2,1,0,0,1,2,3) now follow the canonical element;
  // a repeated index holds zero.
  EXPECT_EQ(r4[1 + nv * (0 + nv * (2 + nv * (3 + nv * (0 + no * (1 + no * (2 + no * 3))))))], -canonical);
  EXPECT_EQ(r4[3 + nv * (2 + nv * (1 + nv * (0 + nv * (0 + no * (1 + no * (2 + no * 3))))))], canonical);
  EXPECT_EQ(r4[0 + nv * (0 + nv * (1 + nv * (2 + nv * (0 + no * (1 + no * (2 + no * 3))))))], 0.0);
  // Fewer than four occupied: every element zero.
  Vec small = random_vec(nv * nv * nv * nv * 81, 7);
  const Vec t2 = antisymmetric_doubles(3, nv, 8);
  sci_H4T2(small.data(), t2.data(), t2.data(), 3, static_cast<int>(nv));
  for (const double v : small) ASSERT_EQ(v, 0.0);
}

}  // namespace
}  // namespace qv
