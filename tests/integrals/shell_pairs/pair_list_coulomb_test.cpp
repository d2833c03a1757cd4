// Pair-list Coulomb kernels on shell-pair lists with the contraction inside:
// equal to the contracted shell-quartet blocks whichever list is outside,
// derivatives equal to the quartet derivative blocks, the tie of the record
// screen, the derivatives contracted with a density block, point potentials
// equal to the shell-pair point blocks and their far limit, and the magnetic
// three-index components equal to the quartet field derivatives with an
// exponent-0 s beside the fit function.
#include "integrals/shell_pairs/pair_list_coulomb.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"

namespace qv {
namespace {

constexpr Threshold kExact(0.0);

const double kR[4][3] = {{0.1, -0.3, 0.2}, {1.3, 0.4, -0.6}, {-0.7, 1.1, 0.9}, {0.5, -1.2, 1.6}};

struct ShellLists {
  PrimitivePair** table;
  int32_t* counts;
  const AtomicBasisBlock *first, *second;
  // List of shell sj of the first block and si of the second.
  const PrimitivePair* list(int sj, int si) const { return table[si * first->ns + sj]; }
  int count(int sj, int si) const { return counts[si * first->ns + sj]; }
};

class PairListCoulomb : public CoulombTest {
 protected:
  void SetUp() override {
    CoulombTest::SetUp();
    A = block({staged_shell(0, {4.0, 0.9}, {0.3, 0.8}), staged_shell(0, {4.0, 0.9}, {-0.5, 0.9}),
               staged_shell(1, {1.3, 0.5}, {0.6, 0.5})});
    B = block({staged_shell(0, {2.0, 0.5}, {0.7, 0.4}), staged_shell(2, {0.7}, {1.0})});
  }
  // Shell-pair lists of every shell pair; form 0 plain, 1 derivatives, 2 magnetic.
  static ShellLists lists(const AtomicBasisBlock* f, const AtomicBasisBlock* s, const double* Rf, const double* Rs,
                          int form) {
    static const int extra[] = {0, 1, 1}, comps[] = {1, 7, 4};
    ShellLists L{nullptr, nullptr, f, s};
    setdbbij(&L.table, &L.counts, f, s, Rf, Rs, 0.0, extra[form], comps[form]);
    if (form == 0) prodbbij(L.table, f, s, Rf, Rs);
    if (form == 1) prodbbxij(L.table, f, s, Rf, Rs);
    if (form == 2) prodbbhij(L.table, f, s, Rf, Rs);
    return L;
  }
  AtomicBasisBlock *A = nullptr, *B = nullptr;
};

// Contracted shell index within its l.
int within(const AtomicBasisBlock* b, int shell) { return shell - b->fsl[b->lshell[shell]]; }

// Vaijakl against VLLLL for every shell quartet of (A A | B A) with the two
// lists in both roles (one has more records: both loop orders run).
TEST_F(PairListCoulomb, EqualsContractedQuartetsInEitherOrder) {
  const ShellLists P = lists(A, A, kR[0], kR[1], 0), Q = lists(B, A, kR[2], kR[3], 0);
  int checked = 0;
  for (int sa = 0; sa < A->ns; ++sa)
    for (int sb = 0; sb < A->ns; ++sb)
      for (int sc = 0; sc < B->ns; ++sc)
        for (int sd = 0; sd < A->ns; ++sd) {
          const int la = A->lshell[sa], lb = A->lshell[sb], lc = B->lshell[sc], ld = A->lshell[sd];
          const int nbra = (2 * la + 1) * (2 * lb + 1), nket = (2 * lc + 1) * (2 * ld + 1);
          const int np = P.count(sa, sb), nq = Q.count(sc, sd);
          if (np == nq) continue;
          std::vector<double> pq(nbra * nket), qp(nbra * nket);
          Vaijakl(pq.data(), P.list(sa, sb), Q.list(sc, sd), np, nq, nbra, kExact, nket);
          Vaijakl(qp.data(), Q.list(sc, sd), P.list(sa, sb), nq, np, nket, kExact, nbra);
          const ClassList bra = pairs(A, A, kR[0], kR[1], la, lb), ket = pairs(B, A, kR[2], kR[3], lc, ld);
          const int nA = nshell(A, la), nB = nshell(A, lb), nC = nshell(B, lc);
          std::vector<double> full(nA * nB * nC * nshell(A, ld) * nbra * nket);
          VLLLL(full.data(), nullptr, bra.list, ket.list, A, A, kExact, B, A, bra.n, ket.n, la, lb, lc, ld);
          const int64_t at =
              (((int64_t{within(A, sd)} * nC + within(B, sc)) * nB + within(A, sb)) * nA + within(A, sa)) * nbra * nket;
          for (int k = 0; k < nket; ++k)
            for (int j = 0; j < nbra; ++j) {
              ASSERT_NEAR(pq[k * nbra + j], full[at + j + nbra * k], 1e-13);
              ASSERT_NEAR(qp[j * nket + k], full[at + j + nbra * k], 1e-13);
            }
          ++checked;
        }
  EXPECT_GT(checked, 10);
}

// Vaijaxkl against VxLLLL; Vaijaklx is the value followed by the twelve.
TEST_F(PairListCoulomb, DerivativeKernels) {
  const ShellLists P = lists(A, B, kR[0], kR[1], 1), Q = lists(B, A, kR[2], kR[3], 1);
  const int sa = 2, sb = 1, sc = 0, sd = 1;  // p, d | s, s
  const int la = 1, lb = 2, lc = 0, ld = 0, nbra = 15, nket = 1, nn = nbra * nket;
  std::vector<double> x(12 * nn), xv(13 * nn), v(nn);
  Vaijaxkl(x.data(), P.list(sa, sb), Q.list(sc, sd), P.count(sa, sb), Q.count(sc, sd), nbra, kExact, nket);
  Vaijaklx(xv.data(), P.list(sa, sb), Q.list(sc, sd), P.count(sa, sb), Q.count(sc, sd), nbra, kExact, nket);
  const ShellLists Pv = lists(A, B, kR[0], kR[1], 0), Qv = lists(B, A, kR[2], kR[3], 0);
  Vaijakl(v.data(), Pv.list(sa, sb), Qv.list(sc, sd), Pv.count(sa, sb), Qv.count(sc, sd), nbra, kExact, nket);
  const ClassList bra = pairs(A, B, kR[0], kR[1], la, lb, Form::kX), ket = pairs(B, A, kR[2], kR[3], lc, ld, Form::kX);
  const int nA = nshell(A, la), nB = nshell(B, lb), nC = nshell(B, lc), nD = nshell(A, ld);
  std::vector<double> full(12 * nA * nB * nC * nD * nn);
  VxLLLL(full.data(), nullptr, bra.list, ket.list, A, B, kExact, B, A, bra.n, ket.n, la, lb, lc, ld);
  const int64_t at = ((int64_t{within(A, sd)} * nC + within(B, sc)) * nB + within(B, sb)) * nA + within(A, sa);
  for (int c = 0; c < 12; ++c)
    for (int e = 0; e < nn; ++e) {
      EXPECT_NEAR(x[c * nn + e], full[(at * 12 + c) * nn + e], 1e-12) << c;
      EXPECT_NEAR(xv[(c + 1) * nn + e], x[c * nn + e], 1e-13) << c;
    }
  for (int e = 0; e < nn; ++e) EXPECT_NEAR(xv[e], v[e], 1e-13);
}

// VaijaxklD = the twelve Vaijaxkl planes dotted with the density block, for
// every shell quartet of (A B | B A) with either list outside (their record
// counts differ); it adds to what grad held, the four centres' derivatives
// sum to zero, and a zero block adds nothing.
TEST_F(PairListCoulomb, DensityContractedDerivatives) {
  const ShellLists P = lists(A, B, kR[0], kR[1], 1), Q = lists(B, A, kR[2], kR[3], 1);
  int checked = 0, swapped = 0;
  for (int sa = 0; sa < A->ns; ++sa)
    for (int sb = 0; sb < B->ns; ++sb)
      for (int sc = 0; sc < B->ns; ++sc)
        for (int sd = 0; sd < A->ns; ++sd) {
          const int nbra = (2 * A->lshell[sa] + 1) * (2 * B->lshell[sb] + 1);
          const int nket = (2 * B->lshell[sc] + 1) * (2 * A->lshell[sd] + 1), nn = nbra * nket;
          const int np = P.count(sa, sb), nq = Q.count(sc, sd);
          std::vector<double> x(12 * nn), d(nn);
          for (int e = 0; e < nn; ++e) d[e] = e % 5 == 3 ? 0.0 : std::sin(1.0 + 0.7 * e + sa - 2 * sd);
          Vaijaxkl(x.data(), P.list(sa, sb), Q.list(sc, sd), np, nq, nbra, kExact, nket);
          double want[12], scale = 0.0;
          for (int c = 0; c < 12; ++c) {
            want[c] = 0.25 * c;
            for (int e = 0; e < nn; ++e) want[c] += d[e] * x[c * nn + e];
            scale = std::max(scale, std::fabs(want[c] - 0.25 * c));
          }
          double g[12];
          for (int c = 0; c < 12; ++c) g[c] = 0.25 * c;
          VaijaxklD(g, d.data(), P.list(sa, sb), Q.list(sc, sd), np, nq, nbra, kExact, nket);
          for (int c = 0; c < 12; ++c) ASSERT_NEAR(g[c], want[c], 1e-13 * scale + 1e-15) << c;
          for (int k = 0; k < 3; ++k) {
            double moved = 0.0;  // translational invariance
            for (int c = k; c < 12; c += 3) moved += g[c] - 0.25 * c;
            ASSERT_NEAR(moved, 0.0, 1e-12 * scale + 1e-14) << k;
          }
          if (np < nq) ++swapped;
          ++checked;
        }
  EXPECT_GT(checked, 20);
  EXPECT_GT(swapped, 0);
  double g[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<double> zero(5 * 5, 0.0);
  VaijaxklD(g, zero.data(), P.list(1, 1), Q.list(1, 1), P.count(1, 1), Q.count(1, 1), 5, kExact, 5);
  for (int c = 0; c < 12; ++c) EXPECT_EQ(g[c], c + 1.0);
}

// The record screen keeps a record pair whose estimate equals the threshold.
TEST_F(PairListCoulomb, ThresholdTieKeeps) {
  AtomicBasisBlock* S = block({staged_shell(0, {0.9}, {1.0})});
  const ShellLists P = lists(S, S, kR[0], kR[1], 0), Q = lists(S, S, kR[2], kR[3], 0);
  const PrimitivePair &b = P.table[0][0], &k = Q.table[0][0];
  const double mu = b.p * k.p / (b.p + k.p);
  const double estimate = std::sqrt(mu) * (0.028582178201868143 * b.prefactor * k.prefactor);
  double exact = 0.0, tie = 0.0, above = 5.0;
  Vaijakl(&exact, P.table[0], Q.table[0], 1, 1, 1, kExact, 1);
  Vaijakl(&tie, P.table[0], Q.table[0], 1, 1, 1, Threshold(estimate), 1);
  Vaijakl(&above, P.table[0], Q.table[0], 1, 1, 1, Threshold(std::nextafter(estimate, 1.0)), 1);
  EXPECT_GT(exact, 0.0);
  EXPECT_EQ(tie, exact);
  EXPECT_EQ(above, 0.0);
  double none = 3.0;
  Vaijakl(&none, P.table[0], nullptr, 1, 0, 1, kExact, 1);
  EXPECT_EQ(none, 0.0);
}

// Point potentials over shell-pair lists: equal to the class blocks for the
// same shells; far away the charge of the records over the distance.
TEST_F(PairListCoulomb, PointPotentials) {
  const ShellLists P = lists(A, B, kR[0], kR[1], 0), Px = lists(A, B, kR[0], kR[1], 1);
  const double point[3] = {0.4, 0.9, -1.1};
  for (int sa = 0; sa < A->ns; ++sa)
    for (int sb = 0; sb < B->ns; ++sb) {
      const int la = A->lshell[sa], lb = B->lshell[sb], nf = (2 * la + 1) * (2 * lb + 1);
      std::vector<double> v(nf), vx(7 * nf);
      Vaijq(v.data(), point, P.list(sa, sb), P.count(sa, sb), nf);
      Vaxijq(vx.data(), point, Px.list(sa, sb), Px.count(sa, sb), nf);
      const ClassList c = pairs(A, B, kR[0], kR[1], la, lb), cx = pairs(A, B, kR[0], kR[1], la, lb, Form::kX);
      const int nA = nshell(A, la), nB = nshell(B, lb);
      std::vector<double> w(nA * nB * nf), wx(7 * nA * nB * nf);
      add_VqLL(w.data(), point, c.list, A, B, c.n, kExact, la, lb);
      add_VqLLx(wx.data(), point, cx.list, A, B, cx.n, kExact, la, lb);
      const int at = within(B, sb) * nA + within(A, sa);
      for (int j = 0; j < nf; ++j) {
        ASSERT_NEAR(v[j], w[at * nf + j], 1e-13);
        for (int d = 0; d < 7; ++d) ASSERT_NEAR(vx[d * nf + j], wx[(at * 7 + d) * nf + j], 1e-12);
      }
    }
  // Far away: sum over records of density[0] K/(2 pi) over their distance.
  const double far[3] = {300.0, -400.0, 0.0};
  double v = 0.0, want = 0.0;
  Vaijq(&v, far, P.list(0, 0), P.count(0, 0), 1);
  for (int r = 0; r < P.count(0, 0); ++r) {
    const PrimitivePair& rec = P.list(0, 0)[r];
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) d2 += (rec.centre[k] - far[k]) * (rec.centre[k] - far[k]);
    want += rec.density[0] * rec.prefactor / (2 * M_PI) / std::sqrt(d2);
  }
  EXPECT_NEAR(v, want, 1e-15);
  double none[7] = {1, 1, 1, 1, 1, 1, 1};
  Vaxijq(none, far, nullptr, 0, 1);
  for (double x : none) EXPECT_EQ(x, 0.0);
}

// Vakahij: the field components of (fit | magnetic pair) equal the
// ket-carried components of VhLLLL with the fit shell times an exponent-0 s
// as bra.
TEST_F(PairListCoulomb, MagneticThreeIndex) {
  AtomicBasisBlock* K = block({staged_shell(0, {2.5, 0.6}, {0.5, 0.6}), staged_shell(1, {1.4}, {1.0})});
  AtomicBasisBlock* Z = block({staged_shell(0, {0.0}, {1.0})}, true);
  PrimitivePair** fits;
  int32_t* fcounts;
  setdbk(&fits, &fcounts, K, kR[0], 0, 1);
  prodbk(fits, K, kR[0]);
  const ShellLists P = lists(A, B, kR[1], kR[2], 2);
  PrimitivePair* tb[100];
  PrimitivePair* tk[100];
  int32_t cb[100], ck[100];
  setdbbLL(tb, cb, K, Z, kR[0], kR[0], 0.0, 1, 4);
  prodbbhLL(tb, cb, K, Z, kR[0], kR[0]);
  setdbbLL(tk, ck, A, B, kR[1], kR[2], 0.0, 1, 4);
  prodbbhLL(tk, ck, A, B, kR[1], kR[2]);
  for (int sk = 0; sk < K->ns; ++sk)
    for (int sa = 0; sa < A->ns; ++sa)
      for (int sb = 0; sb < B->ns; ++sb) {
        const int lk = K->lshell[sk], la = A->lshell[sa], lb = B->lshell[sb];
        const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1), nn = nk * nab;
        std::vector<double> out(3 * nn);
        Vakahij(out.data(), fits[sk], P.list(sa, sb), fcounts[sk], P.count(sa, sb), nk, nab);
        const int nK = nshell(K, lk), nA = nshell(A, la), nB = nshell(B, lb);
        std::vector<double> h(6 * nK * nA * nB * nn);
        VhLLLL(h.data(), tb[lk], tk[10 * lb + la], K, Z, A, kExact, B, cb[lk], ck[10 * lb + la], lk, 0, la, lb);
        const int64_t at = (int64_t{within(B, sb)} * nA + within(A, sa)) * nK + within(K, sk);
        for (int c = 0; c < 3; ++c)
          for (int j = 0; j < nab; ++j)
            for (int i = 0; i < nk; ++i)
              ASSERT_NEAR(out[c * nn + j * nk + i], h[(at * 6 + 3 + c) * nn + i + nk * j], 1e-13) << c;
      }
  std::vector<double> none(3, 2.0);
  Vakahij(none.data(), nullptr, P.list(0, 0), 0, P.count(0, 0), 1, 1);
  for (double x : none) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv
