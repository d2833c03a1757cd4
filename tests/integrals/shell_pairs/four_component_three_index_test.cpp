// Scalar four-component three-index blocks: a fit shell times an
// exponent-0 s on its centre is a pair, so add_V4LLL must equal the
// four-component quartet block V4LLLL with that bra (whose small sets are
// zero); zero small sets give add_VLLL and add_V0LL; the small part scales
// with the square of the small coefficients; add_V4LLLxD matches central
// differences of the contracted add_V4LLL in both pair centres. The two-
// spinor form: V5akaiaj's five blocks are V5aiajakal's with the unit-s bra;
// with the sets of both j equal, add_V44LLL is the spinor transform of
// add_V4LLL where the spin-dependent pieces vanish (no small sets, or s
// shells on one centre, which take sets 3 and 4 only); with j-dependent sets
// each entry is that of the basis whose sets are those of its j.
#include "integrals/shell_pairs/four_component_three_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "integrals/shell_pairs/three_index.hpp"

namespace qv {
namespace {

// Builds small contracted basis blocks, turns them into primitive lists for given centres, runs
// the three-index kernels on those lists and compares the contracted blocks with results reached
// by another route. The coefficient sets are shared state that the tests rewrite in place: small()
// derives set 2 from set 1, and j_sets() derives sets 3 and 4 from sets 1 and 2, so they must run
// in that order. Lists are built again after each rewrite, and a result needed as a reference is
// computed before the next one. Lower bounds on the largest value stop a comparison from passing
// on blocks that are all zero.
constexpr Threshold kExact4(0.0);

class FourThreeIndex : public CoulombTest {
 protected:
  void SetUp() override {
    CoulombTest::SetUp();
    K = block({staged_shell(0, {3.0, 0.6}, {0.4, 0.7}), staged_shell(1, {3.0, 0.6}, {0.5, 0.6}),
               staged_shell(2, {1.1}, {1.0})});
    A = block({staged_shell(0, {4.0, 0.9}, {0.3, 0.8}), staged_shell(1, {1.3, 0.5}, {0.6, 0.5}),
               staged_shell(2, {0.8}, {1.0})});
    // Two s shells over the same exponents make nshell(B, 0) equal 2, so the lb = 0 cases also
    // test the order of shells within a block.
    B = block({staged_shell(0, {2.0, 0.5}, {0.7, 0.4}), staged_shell(0, {2.0, 0.5}, {-0.6, 1.0}),
               staged_shell(1, {0.7}, {1.0})});
    Z = block({staged_shell(0, {0.0}, {1.0})}, true);
    // Set 2 is computed from c1, so this has to follow the construction of A and B.
    small(A, 0.3);
    small(B, -0.2);
  }
  // Second sets f (c1 + 0.05 (k % 3)) where c1 is not zero.
  static void small(AtomicBasisBlock* b, double f) {
    // The k % 3 term keeps set 2 from being a plain multiple of set 1, so mixing up the two sets
    // cannot hide in an overall factor. With f = 0.3, c1 = 0.5 and k = 1 the result is 0.3 * 0.55
    // = 0.165. The value is linear in f and always starts from c1, so repeated calls replace each
    // other: doubling f doubles set 2, and f = 0 clears it.
    for (int64_t k = 0; k < int64_t{b->np} * b->ns; ++k)
      b->c2[k] = b->c1[k] != 0.0 ? f * (b->c1[k] + 0.05 * (k % 3)) : 0.0;
  }
  static ClassList fit_list(const AtomicBasisBlock* b, const double* R, int l) {
    ClassList c;
    setdL(&c.list, &c.n, b, R, l, 1);
    prodL(c.list, c.n, b, R, l);
    return c;
  }
  // Two-set (sets 2) or fourteen-set (sets 14) class list.
  static ClassList four_pairs(const AtomicBasisBlock* X, const AtomicBasisBlock* Y, const double* RX, const double* RY,
                              int lx, int ly, int sets = 2) {
    ClassList c;
    // The number of sets must agree with the product routine chosen below: two sets go with
    // prod4LL, fourteen with prod4xLL, whose list add_V4LLLxD reads.
    setdLL(&c.list, &c.n, X, Y, RX, RY, 0.0, lx, ly, sets == 2 ? 2 : 3, sets);
    if (sets == 2)
      prod4LL(c.list, X, Y, RX, RY, c.n, lx, ly);
    else
      prod4xLL(c.list, X, Y, RX, RY, c.n, lx, ly);
    return c;
  }
  // Doubles in a contracted class: shell triples times 2l + 1 components for each index. For lk =
  // 1, la = lb = 0 this is 1 * 1 * 2 shells times 3 components, or 6.
  int64_t size(int lk, int la, int lb) const {
    return int64_t{nshell(K, lk)} * nshell(A, la) * nshell(B, lb) * (2 * lk + 1) * (2 * la + 1) * (2 * lb + 1);
  }
  // Contracted (k|ab) class for the blocks' current coefficients, with both lists rebuilt for the
  // given centres on each call. That lets callers change coefficients or move a centre between
  // calls.
  std::vector<double> three(const double* RK, const double* RA, const double* RB, int lk, int la, int lb) {
    const ClassList f = fit_list(K, RK, lk), p = four_pairs(A, B, RA, RB, la, lb);
    // The fill of 7.0 shows that add_V4LLL overwrites its output despite its name; a kernel that
    // added to it would leave every entry off by 7.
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
        // K and Z share the centre kR4[0], so each bra product keeps the exponent and centre of
        // the K primitive.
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
                  // Both expressions give the same offset: k component fastest, then the ab
                  // component, then the shells of K, A and B. With lk = la = 1, lb = 0 and b = 1,
                  // a = c = 0, mab = 2, mk = 1, the first gives (3 + 2) * 3 + 1 = 16 and the
                  // second 9 + 1 + 6 = 16.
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
  // Must be computed before small() is called again below, because that changes A and B in place.
  const std::vector<double> with = three(kR4[0], kR4[1], kR4[2], lk, la, lb);
  const int64_t nab = int64_t{nshell(A, la)} * nshell(B, lb) * (2 * la + 1) * (2 * lb + 1);
  std::vector<double> q(nab), q0(nab), q2(nab), qplain(nab);
  {
    const ClassList p = four_pairs(A, B, kR4[1], kR4[2], la, lb);
    add_V04LL(q.data(), P, p.list, A, B, p.n, kExact4, la, lb);
  }
  // Both factors double relative to SetUp (0.3 to 0.6, -0.2 to -0.4), so a term with one small
  // coefficient from each centre grows by 2 * 2 = 4.
  small(A, 0.6);
  small(B, -0.4);
  const std::vector<double> twice = three(kR4[0], kR4[1], kR4[2], lk, la, lb);
  {
    const ClassList p = four_pairs(A, B, kR4[1], kR4[2], la, lb);
    add_V04LL(q2.data(), P, p.list, A, B, p.n, kExact4, la, lb);
  }
  // A zero factor leaves the large part alone, which serves as the baseline subtracted from both
  // other runs.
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
    // The large part does not depend on set 2, so it cancels in both differences and only the
    // quadratic small part is compared.
    EXPECT_NEAR(twice[k] - none[k], 4.0 * (with[k] - none[k]), 1e-12 * (1.0 + std::fabs(with[k])));
    part = std::max(part, std::fabs(with[k] - none[k]));
  }
  // Without this bound a kernel that ignored the small sets would pass, since the scaling check
  // would read 0 = 4 * 0.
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
  // A fixed density without symmetry gives every integral its own weight, so errors in single
  // components do not cancel by symmetry in the sum.
  for (size_t k = 0; k < dens.size(); ++k) dens[k] = std::cos(0.41 * k + 0.3);
  double grad[6] = {0, 0, 0, 0, 0, 0};
  {
    const ClassList f = fit_list(K, kR4[0], lk), p = four_pairs(A, B, kR4[1], kR4[2], la, lb, 14);
    add_V4LLLxD(dens.data(), grad, f.list, p.list, K, A, B, kExact4, f.n, p.n, lk, la, lb);
    arena_free(f.list);
  }
  const double h = 1e-4;
  // Entries 0 to 2 are x, y, z of the first pair centre and 3 to 5 those of the second; d = 4
  // moves R[2][1]. The fit centre R[0] stays fixed.
  for (int d = 0; d < 6; ++d) {
    double R[3][3];
    std::copy(&kR4[0][0], &kR4[0][0] + 9, &R[0][0]);
    double e[2];
    for (int t = 0; t < 2; ++t) {
      // Each step starts from kR4 rather than from R, so the minus step replaces the plus step
      // instead of adding to it.
      R[1 + d / 3][d % 3] = kR4[1 + d / 3][d % 3] + (t == 0 ? h : -h);
      const std::vector<double> v = three(R[0], R[1], R[2], lk, la, lb);
      e[t] = 0.0;
      for (size_t k = 0; k < v.size(); ++k) e[t] += dens[k] * v[k];
    }
    // The truncation error of the central difference goes as h squared, 1e-8 here, which sets the
    // scale of the tolerance below.
    const double fd = (e[0] - e[1]) / (2 * h);
    EXPECT_NEAR(grad[d], fd, 1e-8 * (1.0 + std::fabs(fd))) << d;
  }
}

// Sets 3 and 4: f3 times sets 1 and 2 for l > 0 (l = 0 repeats them).
void j_sets(AtomicBasisBlock* b, double f3, double f4) {
  for (int l = 0; l <= b->lmax; ++l)
    for (int p = 0; p < b->np; ++p)
      for (int s = b->fsl[l]; s < b->fsl[l + 1]; ++s) {
        const int64_t k = int64_t{p} * b->ns + s;
        // An s shell has only j = 1/2, so its sets 3 and 4 are plain copies whatever the factors
        // are.
        b->c3[k] = l == 0 ? b->c1[k] : f3 * b->c1[k];
        b->c4[k] = l == 0 ? b->c2[k] : f4 * b->c2[k];
      }
}

TEST_F(FourThreeIndex, SpinorFormOnTheQuartet) {
  // Factors of 1 make the sets of both j equal. The five-component lists below also use sets 3 and
  // 4, so these have to be filled first.
  j_sets(A, 1.0, 1.0);
  j_sets(B, 1.0, 1.0);
  const int lk = 1, la = 2, lb = 1, nk = 3, nab = 15;
  const ClassList f = fit_list(K, kR4[0], lk);
  ClassList bra, p;
  setdLL(&bra.list, &bra.n, K, Z, kR4[0], kR4[0], 0.0, lk, 0, 2, 5);
  prod44LL(bra.list, K, Z, kR4[0], kR4[0], bra.n, lk, 0);
  setdLL(&p.list, &p.n, A, B, kR4[1], kR4[2], 0.0, la, lb, 2, 5);
  prod44LL(p.list, A, B, kR4[1], kR4[2], p.n, la, lb);
  std::vector<double> T(5 * nk * nab), Q(25 * nk * nab);
  double* t[5];
  double* q[25];
  for (int c = 0; c < 5; ++c) t[c] = T.data() + c * nk * nab;
  for (int c = 0; c < 25; ++c) q[c] = Q.data() + c * nk * nab;
  int compared = 0;
  double so = 0.0;
  for (int i = 0; i < f.n; ++i)
    for (int j = 0; j < bra.n; ++j) {
      // Only a bra built on the same K primitive represents this fit record. The count after the
      // loops confirms that f.n * p.n combinations were really compared.
      if (bra.list[j].prim_a != f.list[i].prim_a) continue;
      for (int r = 0; r < p.n; ++r) {
        ASSERT_EQ(V5akaiaj(t, f.list + i, p.list + r, nk, nab, kExact4), 0);
        ASSERT_EQ(V5aiajakal(q, bra.list + j, p.list + r, nk, nab, kExact4), 0);
        for (int c = 0; c < 5; ++c)
          for (int e = 0; e < nk * nab; ++e) {
            // Of the 25 quartet blocks, only 0, 5, 10, 15 and 20 have a three-index counterpart;
            // the fit side has a single component.
            EXPECT_NEAR(t[c][e], q[5 * c][e], 1e-13 * std::max(1.0, std::fabs(q[5 * c][e])));
            // Blocks 2 to 4 are the spin-dependent ones, and their largest value shows that they
            // are not all zero.
            if (c >= 2) so = std::max(so, std::fabs(t[c][e]));
          }
        ++compared;
      }
    }
  EXPECT_EQ(compared, f.n * p.n);
  EXPECT_GT(so, 1e-4);
  arena_free(f.list);
}

TEST_F(FourThreeIndex, SpinorBlocks) {
  // The real blocks of add_V4LLL turned into spinor blocks block by block.
  auto spinor_of = [&](const std::vector<double>& real, int lk, int la, int lb, const AtomicBasisBlock* a,
                       const AtomicBasisBlock* b) {
    const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
    const int64_t nb = int64_t{nshell(K, lk)} * nshell(a, la) * nshell(b, lb);
    // Doubles per spinor block, with a real and an imaginary part for each entry. For (1, 2, 1)
    // this is 2 * 3 * 10 * 6 = 360, against 45 in the real block.
    const int64_t sb = 2 * int64_t{nk} * (4 * la + 2) * (4 * lb + 2);
    std::vector<double> X(nb * sb);
    // The null pointers stand for the three spin-dependent blocks, so only the scalar block is
    // transformed. The result is therefore a valid reference only where those pieces vanish.
    for (int64_t k = 0; k < nb; ++k)
      Vnij_spinor(X.data() + k * sb, real.data() + k * nk * nab, nullptr, nullptr, nullptr, la, lb, nk);
    return X;
  };
  auto spinor = [&](const AtomicBasisBlock* a, const AtomicBasisBlock* b, const double* RA, const double* RB, int lk,
                    int la, int lb) {
    const ClassList f = fit_list(K, kR4[0], lk);
    ClassList p;
    setdLL(&p.list, &p.n, a, b, RA, RB, 0.0, la, lb, 2, 5);
    prod44LL(p.list, a, b, RA, RB, p.n, la, lb);
    std::vector<double> out(
        2 * int64_t{nshell(K, lk)} * nshell(a, la) * nshell(b, lb) * (2 * lk + 1) * (4 * la + 2) * (4 * lb + 2), 7.0);
    add_V44LLL(out.data(), f.list, p.list, K, a, b, kExact4, f.n, p.n, lk, la, lb);
    arena_free(f.list);
    return out;
  };
  auto real = [&](const AtomicBasisBlock* a, const AtomicBasisBlock* b, const double* RA, const double* RB, int lk,
                  int la, int lb) {
    const ClassList f = fit_list(K, kR4[0], lk), p = four_pairs(a, b, RA, RB, la, lb);
    std::vector<double> out(int64_t{nshell(K, lk)} * nshell(a, la) * nshell(b, lb) * (2 * lk + 1) * (2 * la + 1) *
                            (2 * lb + 1));
    add_V4LLL(out.data(), f.list, p.list, K, a, b, kExact4, f.n, p.n, lk, la, lb);
    arena_free(f.list);
    return out;
  };
  auto expect_equal = [](const std::vector<double>& x, const std::vector<double>& y, const char* what) {
    ASSERT_EQ(x.size(), y.size());
    double largest = 0.0;
    for (size_t k = 0; k < x.size(); ++k) {
      EXPECT_NEAR(x[k], y[k], 1e-13 * std::max(1.0, std::fabs(y[k]))) << what;
      largest = std::max(largest, std::fabs(y[k]));
    }
    EXPECT_GT(largest, 1e-3) << what;
  };
  // s shells on one centre, with small sets; sets 1 and 2 of s shells unused.
  j_sets(A, 1.0, 1.0);
  {
    // The reference is taken before sets 1 and 2 are scaled, while they still equal sets 3 and 4.
    const std::vector<double> want = spinor_of(real(A, A, kR4[1], kR4[1], 1, 0, 0), 1, 0, 0, A, A);
    // Reading the wrong sets would show at once: both sides use A, so the large part would change
    // by 2 * 2 = 4 and the small part by (-3) * (-3) = 9.
    for (int p = 0; p < A->np; ++p)
      for (int s = A->fsl[0]; s < A->fsl[1]; ++s) A->c1[p * A->ns + s] *= 2.0, A->c2[p * A->ns + s] *= -3.0;
    expect_equal(spinor(A, A, kR4[1], kR4[1], 1, 0, 0), want, "s on one centre");
  }
  // No small sets: the spinor transform of the one-component block.
  small(A, 0.0);
  small(B, 0.0);
  // Set 4 still holds copies of the old small coefficients until this call derives it again from
  // the cleared set 2.
  j_sets(A, 1.0, 1.0);
  j_sets(B, 1.0, 1.0);
  expect_equal(spinor(A, B, kR4[1], kR4[2], 1, 2, 1), spinor_of(real(A, B, kR4[1], kR4[2], 1, 2, 1), 1, 2, 1, A, B),
               "no small sets");
  // j-dependent sets: each entry from the basis of its spinors' j.
  small(A, 0.3);
  small(B, -0.2);
  // Unequal factors make the sets of the two j differ on each centre, so picking the wrong j
  // changes the entry.
  j_sets(A, 1.3, 0.7);
  j_sets(B, 0.8, 1.4);
  const int lk = 1, la = 2, lb = 1, nk = 3, nsA = 4 * la + 2, nsB = 4 * lb + 2;
  const std::vector<double> full = spinor(A, B, kR4[1], kR4[2], lk, la, lb);
  // uniform() overwrites all four sets in place, and each later pattern needs the original values,
  // so they are saved here, after full has been computed.
  std::vector<double> c1A(A->c1, A->c1 + A->np * A->ns), c2A(A->c2, A->c2 + A->np * A->ns);
  std::vector<double> c3A(A->c3, A->c3 + A->np * A->ns), c4A(A->c4, A->c4 + A->np * A->ns);
  std::vector<double> c1B(B->c1, B->c1 + B->np * B->ns), c2B(B->c2, B->c2 + B->np * B->ns);
  std::vector<double> c3B(B->c3, B->c3 + B->np * B->ns), c4B(B->c4, B->c4 + B->np * B->ns);
  // Gives both j the sets of one of them: jg = 0 spreads sets 1 and 2, jg = 1 spreads sets 3 and
  // 4.
  auto uniform = [](AtomicBasisBlock* X, int jg, const std::vector<double>& c1, const std::vector<double>& c2,
                    const std::vector<double>& c3, const std::vector<double>& c4) {
    for (size_t k = 0; k < c1.size(); ++k) {
      X->c1[k] = X->c3[k] = jg == 0 ? c1[k] : c3[k];
      X->c2[k] = X->c4[k] = jg == 0 ? c2[k] : c4[k];
    }
  };
  int64_t checked = 0;
  for (int pattern = 0; pattern < 4; ++pattern) {
    // Bit 0 picks the j of A and bit 1 that of B, so the four patterns cover every combination;
    // pattern 2 means ja = 0, jb = 1.
    const int ja = pattern & 1, jb = pattern >> 1;
    uniform(A, ja, c1A, c2A, c3A, c4A);
    uniform(B, jb, c1B, c2B, c3B, c4B);
    const std::vector<double> part = spinor(A, B, kR4[1], kR4[2], lk, la, lb);
    for (size_t i = 0; i < full.size() / 2; ++i) {
      // i counts complex entries, with the k component fastest, then the spinor of A, then that of
      // B. For i = 100, iA = 33 % 10 = 3 and iB = 100 / 30 = 3.
      const int64_t iA = (i / nk) % nsA, iB = (i / (nk * nsA)) % nsB;
      // The first 2l spinors of a shell belong to j = l - 1/2 and the other 2l + 2 to j = l + 1/2.
      // Above, iA = 3 < 4 gives 0 and iB = 3 >= 2 gives 1, so entry 100 is checked under pattern 2
      // alone.
      if ((iA < 2 * la ? 0 : 1) != ja || (iB < 2 * lb ? 0 : 1) != jb) continue;
      for (int z = 0; z < 2; ++z)
        EXPECT_NEAR(full[2 * i + z], part[2 * i + z], 1e-13 * std::max(1.0, std::fabs(part[2 * i + z]))) << pattern;
      ++checked;
    }
  }
  // Each complex entry falls under exactly one pattern. Per shell triple the patterns check 24 +
  // 36 + 48 + 72 = 180 entries, which is 360 doubles.
  EXPECT_EQ(2 * checked, static_cast<int64_t>(full.size()));
}

}  // namespace
}  // namespace qv
