// Scalar four-component three-index blocks: a fit shell times an
// exponent-0 s on its centre is a pair, so add_V4LLL must equal the
// four-component quartet block V4LLLL with that bra (whose small sets are
// zero); zero small sets give add_VLLL and add_V0LL; the small part scales
// with the square of the small coefficients; add_V4LLLxD matches central
// differences of the contracted add_V4LLL in both pair centres.
#include "integrals/shell_pairs/four_component_three_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "integrals/shell_pairs/three_index.hpp"

namespace qv {
namespace {

constexpr Threshold kExact4(0.0);

class FourThreeIndex : public CoulombTest {
 protected:
  void SetUp() override {
    CoulombTest::SetUp();
    K = block({staged_shell(0, {3.0, 0.6}, {0.4, 0.7}), staged_shell(1, {3.0, 0.6}, {0.5, 0.6}),
               staged_shell(2, {1.1}, {1.0})});
    A = block({staged_shell(0, {4.0, 0.9}, {0.3, 0.8}), staged_shell(1, {1.3, 0.5}, {0.6, 0.5}),
               staged_shell(2, {0.8}, {1.0})});
    B = block({staged_shell(0, {2.0, 0.5}, {0.7, 0.4}), staged_shell(0, {2.0, 0.5}, {-0.6, 1.0}),
               staged_shell(1, {0.7}, {1.0})});
    Z = block({staged_shell(0, {0.0}, {1.0})}, true);
    small(A, 0.3);
    small(B, -0.2);
  }
  // Second sets f (c1 + 0.05 (k % 3)) where c1 is not zero.
  static void small(AtomicBasisBlock* b, double f) {
    for (int64_t k = 0; k < int64_t{b->np} * b->ns; ++k) b->c2[k] = b->c1[k] != 0.0 ? f * (b->c1[k] + 0.05 * (k % 3)) : 0.0;
  }
  static ClassList fit_list(const AtomicBasisBlock* b, const double* R, int l) {
    ClassList c;
    setdL(&c.list, &c.n, b, R, l, 1);
    prodL(c.list, c.n, b, R, l);
    return c;
  }
  // Two-set (sets 2) or fourteen-set (sets 14) class list.
  static ClassList four_pairs(const AtomicBasisBlock* X, const AtomicBasisBlock* Y, const double* RX,
                              const double* RY, int lx, int ly, int sets = 2) {
    ClassList c;
    setdLL(&c.list, &c.n, X, Y, RX, RY, 0.0, lx, ly, sets == 2 ? 2 : 3, sets);
    if (sets == 2)
      prod4LL(c.list, X, Y, RX, RY, c.n, lx, ly);
    else
      prod4xLL(c.list, X, Y, RX, RY, c.n, lx, ly);
    return c;
  }
  int64_t size(int lk, int la, int lb) const {
    return int64_t{nshell(K, lk)} * nshell(A, la) * nshell(B, lb) * (2 * lk + 1) * (2 * la + 1) * (2 * lb + 1);
  }
  std::vector<double> three(const double* RK, const double* RA, const double* RB, int lk, int la, int lb) {
    const ClassList f = fit_list(K, RK, lk), p = four_pairs(A, B, RA, RB, la, lb);
    std::vector<double> out(size(lk, la, lb), 7.0);
    add_V4LLL(out.data(), f.list, p.list, K, A, B, kExact4, f.n, p.n, lk, la, lb);
    arena_free(f.list);
    return out;
  }
  AtomicBasisBlock *K = nullptr, *A = nullptr, *B = nullptr, *Z = nullptr;
};

const double kR4[3][3] = {{0.2, -0.4, 0.3}, {1.1, 0.5, -0.2}, {-0.6, 0.8, 0.9}};

TEST_F(FourThreeIndex, EqualsTheQuartetWithAUnitS) {
  for (int lk = 0; lk <= 2; ++lk)
    for (int la = 0; la <= 2; ++la)
      for (int lb = 0; lb <= 1; ++lb) {
        const std::vector<double> v = three(kR4[0], kR4[1], kR4[2], lk, la, lb);
        const ClassList bra = four_pairs(K, Z, kR4[0], kR4[0], lk, 0), ket = four_pairs(A, B, kR4[1], kR4[2], la, lb);
        std::vector<double> four(v.size());
        V4LLLL(four.data(), bra.list, ket.list, K, Z, A, kExact4, B, bra.n, ket.n, lk, 0, la, lb);
        arena_free(bra.list);
        const int nK = nshell(K, lk), nA = nshell(A, la), nB = nshell(B, lb);
        const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
        double largest = 0.0;
        for (int b = 0; b < nB; ++b)
          for (int a = 0; a < nA; ++a)
            for (int c = 0; c < nK; ++c)
              for (int mab = 0; mab < nab; ++mab)
                for (int mk = 0; mk < nk; ++mk) {
                  const double x = v[(((b * nA + a) * nK + c) * nab + mab) * nk + mk];
                  const double y = four[((b * nA + a) * nK + c) * nk * nab + mk + nk * mab];
                  ASSERT_NEAR(x, y, 1e-13 * std::max(1.0, std::fabs(y))) << lk << la << lb;
                  largest = std::max(largest, std::fabs(y));
                }
        EXPECT_GT(largest, 1e-3) << lk << la << lb;
      }
}

// Small sets zero: the one-component blocks; doubling them quadruples the
// small part.
TEST_F(FourThreeIndex, SmallPartReductions) {
  const int lk = 1, la = 2, lb = 1;
  const double P[3] = {0.4, 0.1, -0.7};
  const std::vector<double> with = three(kR4[0], kR4[1], kR4[2], lk, la, lb);
  const int64_t nab = int64_t{nshell(A, la)} * nshell(B, lb) * (2 * la + 1) * (2 * lb + 1);
  std::vector<double> q(nab), q0(nab), q2(nab), qplain(nab);
  {
    const ClassList p = four_pairs(A, B, kR4[1], kR4[2], la, lb);
    add_V04LL(q.data(), P, p.list, A, B, p.n, kExact4, la, lb);
  }
  small(A, 0.6);
  small(B, -0.4);
  const std::vector<double> twice = three(kR4[0], kR4[1], kR4[2], lk, la, lb);
  {
    const ClassList p = four_pairs(A, B, kR4[1], kR4[2], la, lb);
    add_V04LL(q2.data(), P, p.list, A, B, p.n, kExact4, la, lb);
  }
  small(A, 0.0);
  small(B, 0.0);
  const std::vector<double> none = three(kR4[0], kR4[1], kR4[2], lk, la, lb);
  std::vector<double> plain(none.size());
  {
    const ClassList f = fit_list(K, kR4[0], lk), p = pairs(A, B, kR4[1], kR4[2], la, lb);
    add_VLLL(plain.data(), f.list, p.list, K, A, B, kR4[1], kR4[2], kExact4, f.n, p.n, lk, la, lb);
    arena_free(f.list);
    const ClassList p4 = four_pairs(A, B, kR4[1], kR4[2], la, lb);
    add_V04LL(q0.data(), P, p4.list, A, B, p4.n, kExact4, la, lb);
    const ClassList pp = pairs(A, B, kR4[1], kR4[2], la, lb);
    add_V0LL(qplain.data(), P, pp.list, A, B, pp.n, kExact4, la, lb);
  }
  double part = 0.0;
  for (size_t k = 0; k < with.size(); ++k) {
    EXPECT_NEAR(none[k], plain[k], 1e-13 * (1.0 + std::fabs(plain[k])));
    EXPECT_NEAR(twice[k] - none[k], 4.0 * (with[k] - none[k]), 1e-12 * (1.0 + std::fabs(with[k])));
    part = std::max(part, std::fabs(with[k] - none[k]));
  }
  EXPECT_GT(part, 1e-3);
  for (int64_t k = 0; k < nab; ++k) {
    EXPECT_NEAR(q0[k], qplain[k], 1e-13 * (1.0 + std::fabs(qplain[k])));
    EXPECT_NEAR(q2[k] - q0[k], 4.0 * (q[k] - q0[k]), 1e-12 * (1.0 + std::fabs(q[k])));
  }
}

// d/dR of sum dens x (k|ab) by the first and second pair centres.
TEST_F(FourThreeIndex, GradientMatchesDifferences) {
  const int lk = 1, la = 1, lb = 1;
  std::vector<double> dens(size(lk, la, lb));
  for (size_t k = 0; k < dens.size(); ++k) dens[k] = std::cos(0.41 * k + 0.3);
  double grad[6] = {0, 0, 0, 0, 0, 0};
  {
    const ClassList f = fit_list(K, kR4[0], lk), p = four_pairs(A, B, kR4[1], kR4[2], la, lb, 14);
    add_V4LLLxD(dens.data(), grad, f.list, p.list, K, A, B, kExact4, f.n, p.n, lk, la, lb);
    arena_free(f.list);
  }
  const double h = 1e-4;
  for (int d = 0; d < 6; ++d) {
    double R[3][3];
    std::copy(&kR4[0][0], &kR4[0][0] + 9, &R[0][0]);
    double e[2];
    for (int t = 0; t < 2; ++t) {
      R[1 + d / 3][d % 3] = kR4[1 + d / 3][d % 3] + (t == 0 ? h : -h);
      const std::vector<double> v = three(R[0], R[1], R[2], lk, la, lb);
      e[t] = 0.0;
      for (size_t k = 0; k < v.size(); ++k) e[t] += dens[k] * v[k];
    }
    const double fd = (e[0] - e[1]) / (2 * h);
    EXPECT_NEAR(grad[d], fd, 1e-8 * (1.0 + std::fabs(fd))) << d;
  }
}

}  // namespace
}  // namespace qv
