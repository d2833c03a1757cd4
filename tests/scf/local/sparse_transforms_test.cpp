// The sparse local transforms against dense sums: the half transform of the
// stored integrals and of the pair-fit coefficients with the coefficients
// of each orbital cut to zero on the blocks where its largest coefficient
// is below the threshold, its back transform and its contraction (each
// against the dense sum over the record's own pattern, and against the
// other through <Y, C> = <P, R>), at threshold 0 (everything kept) and at
// thresholds that drop orbitals from blocks, on water cc-pVDZ with the
// cc-pVDZ-JKFIT fit set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/two_electron/pair_fit.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/local/sparse_transforms.hpp"
#include "scf/ri/fitted_fixture.hpp"

namespace qv {
namespace {

using sparse::HalfIndex;

// The functions of the listed blocks, in list order.
std::vector<int> functions(const std::vector<int32_t>& off, const int32_t* list, int count) {
  std::vector<int> f;
  for (int k = 0; k < count; ++k)
    for (int j = off[list[k]]; j < off[list[k] + 1]; ++j) f.push_back(j);
  return f;
}

// C with every coefficient of orbital o on block a zeroed when the largest
// one of o on a is below thr.
std::vector<double> screened(const std::vector<double>& C, const std::vector<int32_t>& off, int no, double thr) {
  const int64_t n = off.back();
  std::vector<double> S = C;
  for (int o = 0; o < no; ++o)
    for (size_t a = 0; a + 1 < off.size(); ++a) {
      double big = 0.0;
      for (int mu = off[a]; mu < off[a + 1]; ++mu) big = std::max(big, std::fabs(C[o * n + mu]));
      if (big < thr)
        for (int mu = off[a]; mu < off[a + 1]; ++mu) S[o * n + mu] = 0.0;
    }
  return S;
}

struct Case {
  double thr;
  int first, no;
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.thr << ',' << c.first << ',' << c.no; }
};
// Threshold 0 keeps everything; the others drop orbitals from some shells
// (checked below), from the first orbital and from an offset range.
const Case kCases[] = {{0.0, 0, 24}, {0.08, 0, 24}, {0.3, 3, 10}};

class SparseTransforms : public FittedRecords, public testing::WithParamInterface<Case> {};

TEST_P(SparseTransforms, HalfTransformBackTransformAndContraction) {
  const Case c = GetParam();
  le_RmnnCno("Rman", "Iman", "VMNN", "IMNN", "C", c.first, c.thr, c.no);
  const HalfIndex h = sparse::read_half_index("Iman");
  const sparse::IntegralIndex g = sparse::read_integral_index("IMNN");
  ASSERT_EQ(h.no, c.no);
  ASSERT_EQ(h.nB, g.nB);
  std::vector<double> Cs(c.no * n_);
  for (int64_t i = 0; i < c.no * n_; ++i) Cs[i] = C_[c.first * n_ + i];
  const std::vector<double> Cscr = screened(Cs, h.off, c.no, c.thr);
  const std::vector<double> R = read_doubles("Rman", 0, h.doubles());
  // Random P in the same layout, and Y = 0.5 beyond the range it writes.
  std::vector<double> P(R.size());
  for (size_t i = 0; i < P.size(); ++i) P[i] = std::sin(1.7 * double(i) + 0.3);
  disk_write("Pman", 0, P.data(), 8 * int64_t(P.size()));
  std::vector<double> Y0(n_ * n_, 0.5);
  disk_write("Y", 0, Y0.data(), 8 * n_ * n_);
  testing::internal::CaptureStdout();
  le_RmnnYno("Pman", "Iman", "VMNN", "IMNN", "Y", c.first, c.no);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Kc:"), std::string::npos);
  EXPECT_NE(printed.find("Y:"), std::string::npos);
  const std::vector<double> Y = read_doubles("Y", 0, n_ * n_);
  int64_t ints = 0;
  for (int b = 0; b < g.nB; ++b) ints += int64_t(h.nf(b)) * count_ni(g.off.data(), g.arows.data() + b * g.nA, g.acount[b]) * h.U(b);
  disk_alloc("Back", 8 * ints);
  le_PmonCno("Pman", "Iman", "Back", "IMNN", "C", c.first);
  const std::vector<double> B = read_doubles("Back", 0, ints);
  const std::vector<double> X = read_doubles("VMNN", 0, ints);

  // Kc of the back transforms: orbitals of every block with the shell as partner.
  std::vector<std::vector<char>> reached(h.nA, std::vector<char>(c.no, 0));
  int dropped = 0;  // (shell, orbital) coefficient blocks the threshold cuts
  for (int64_t i = 0; i < c.no * n_; ++i) dropped += Cscr[i] == 0.0 && Cs[i] != 0.0;
  for (int b = 0; b < h.nB; ++b)
    for (int k = 0; k < g.acount[b]; ++k)
      for (int t = 0; t < h.ocount[b]; ++t) reached[g.arows[b * g.nA + k]][h.olist[b * c.no + t]] = 1;
  std::vector<double> Yref(n_ * c.no, 0.0);
  double dR = 0.0, dB = 0.0, PR = 0.0;
  int64_t at = 0, xat = 0;
  for (int b = 0; b < h.nB; ++b) {
    const std::vector<int> mu_f = functions(g.off, g.arows.data() + b * g.nA, g.acount[b]);
    const std::vector<int> m_f = functions(h.moff, h.mlist.data() + b * h.nM, h.mcount[b]);
    const int nt = h.ocount[b];
    const int64_t T = int64_t(mu_f.size()), U = int64_t(m_f.size());
    // The orbital row: every orbital significant on some partner shell.
    std::vector<int32_t> want;
    for (int o = 0; o < c.no; ++o) {
      bool on = false;
      for (int mu : mu_f) on = on || Cscr[o * n_ + mu] != 0.0;
      if (on) want.push_back(o);
    }
    ASSERT_EQ(std::vector<int32_t>(h.olist.begin() + b * c.no, h.olist.begin() + b * c.no + nt), want);
    for (int nu = h.off[h.blk[b]]; nu < h.off[h.blk[b] + 1]; ++nu, at += nt * U, xat += T * U) {
      for (int t = 0; t < nt; ++t) {
        const int o = h.olist[b * c.no + t];
        for (int64_t m = 0; m < U; ++m) {
          double s = 0.0;
          for (int64_t i = 0; i < T; ++i) s += Cscr[o * n_ + mu_f[i]] * X[xat + i * U + m];
          dR = std::max(dR, std::fabs(R[at + t * U + m] - s));
          PR += P[at + t * U + m] * R[at + t * U + m];
        }
      }
      for (int64_t i = 0; i < T; ++i) {
        const int mu = mu_f[i];
        int blk = 0;
        while (h.off[blk + 1] <= mu) ++blk;
        for (int64_t m = 0; m < U; ++m) {
          double s = 0.0;
          for (int t = 0; t < nt; ++t) {
            const int o = h.olist[b * c.no + t];
            if (!reached[blk][o]) continue;
            s += Cs[o * n_ + mu] * P[at + t * U + m];
            Yref[o * n_ + mu] += P[at + t * U + m] * X[xat + i * U + m];
          }
          dB = std::max(dB, std::fabs(B[xat + i * U + m] - s));
        }
      }
    }
  }
  EXPECT_LT(dR, 1e-12);
  EXPECT_LT(dB, 1e-12);
  if (c.thr > 0.0) {
    EXPECT_GT(dropped, 0) << "the threshold should cut orbitals from some shells";
  }
  double dY = 0.0, YC = 0.0;
  for (int64_t i = 0; i < n_ * n_; ++i) {
    const int64_t o = i / n_ - c.first;
    if (o < 0 || o >= c.no) {
      EXPECT_EQ(Y[i], 0.5);
      continue;
    }
    dY = std::max(dY, std::fabs(Y[i] - Yref[o * n_ + i % n_]));
    YC += Y[i] * Cscr[o * n_ + i % n_];
  }
  EXPECT_LT(dY, 1e-11);
  EXPECT_NEAR(YC, PR, 1e-10 * std::max(1.0, std::fabs(PR)));
  // With nothing screened the transform is the dense one of the unscreened integrals.
  if (c.thr == 0.0) {
    at = 0;
    double dD = 0.0;
    for (int b = 0; b < h.nB; ++b) {
      const std::vector<int> m_f = functions(h.moff, h.mlist.data() + b * h.nM, h.mcount[b]);
      const int64_t U = int64_t(m_f.size());
      for (int nu = h.off[h.blk[b]]; nu < h.off[h.blk[b] + 1]; ++nu)
        for (int t = 0; t < h.ocount[b]; ++t, at += U)
          for (int64_t m = 0; m < U; ++m) {
            double s = 0.0;
            for (int64_t mu = 0; mu < n_; ++mu) s += eri_[(nu * n_ + mu) * m_ + m_f[m]] * Cs[h.olist[b * c.no + t] * n_ + mu];
            dD = std::max(dD, std::fabs(R[at + m] - s));
          }
    }
    EXPECT_LT(dD, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, SparseTransforms, testing::ValuesIn(kCases));

// The pair-fit form: Q(m; nu o) = sum_mu C(m; nu mu) C(mu, o) over the
// stored pairs, the coefficients screened per atom; every pair, and the
// H-H pair left out.
class PairFitTransform : public FittedRecords, public testing::WithParamInterface<int> {};

TEST_P(PairFitTransform, IsTheDenseSumOverTheStoredPairs) {
  const std::vector<int32_t> partners =
      GetParam() == 0 ? std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2} : std::vector<int32_t>{0, 1, 2, 0, 1, -1, 0, 2, -1};
  const std::vector<int32_t> owner = {0, 0, 0};
  CfffI("Cmnn", "ICmnn", b_.basis, b_.fit, owner.data(), partners.data(), 1e-10, 1e-10, kFitChargePotentials, 0);
  const BasisBlock* Bb = b_.basis;
  const BasisBlock* F = b_.fit;
  // Dense C(f; mu nu) of the stored pairs.
  std::vector<double> Cd(n_ * n_ * m_, 0.0);
  int64_t pos = 0;
  for (int a = 0; a < 3; ++a)
    for (int p = 0; p < 3 && partners[a * 3 + p] >= 0; ++p) {
      const int b = partners[a * 3 + p];
      const int na = Bb->fatom[a + 1] - Bb->fatom[a], nb = Bb->fatom[b + 1] - Bb->fatom[b];
      const int fa = F->fatom[a + 1] - F->fatom[a], fb = F->fatom[b + 1] - F->fatom[b];
      const int64_t u = int64_t{na} * nb;
      const std::vector<double> blk = read_doubles("Cmnn", pos, u * (fb + (a != b ? fa : 0)));
      for (int mu = 0; mu < na; ++mu)
        for (int nu = 0; nu < nb; ++nu) {
          const int64_t q = int64_t{mu} * nb + nu, row = ((Bb->fatom[a] + mu) * n_ + Bb->fatom[b] + nu) * m_;
          for (int f = 0; f < fb; ++f) Cd[row + F->fatom[b] + f] = blk[q * fb + f];
          if (a != b)
            for (int f = 0; f < fa; ++f) Cd[row + F->fatom[a] + f] = blk[u * fb + q * fa + f];
        }
      pos += int64_t(blk.size());
    }
  for (const double thr : {0.0, 0.1}) {
    const int first = 1, no = 12;
    le_QmnnCno("Qman", "Iqman", "Cmnn", "ICmnn", "C", first, thr, no);
    const HalfIndex h = sparse::read_half_index("Iqman");
    ASSERT_EQ(h.nA, 3);
    ASSERT_EQ(h.nB, 3);
    std::vector<double> Cs(no * n_);
    for (int64_t i = 0; i < no * n_; ++i) Cs[i] = C_[first * n_ + i];
    const std::vector<double> Cscr = screened(Cs, h.off, no, thr);
    const std::vector<double> Q = read_doubles("Qman", 0, h.doubles());
    double d = 0.0;
    int64_t at = 0;
    for (int b = 0; b < h.nB; ++b) {
      const int a = h.blk[b];
      const std::vector<int> m_f = functions(h.moff, h.mlist.data() + b * h.nM, h.mcount[b]);
      const int64_t U = int64_t(m_f.size());
      for (int mu = h.off[a]; mu < h.off[a + 1]; ++mu)
        for (int t = 0; t < h.ocount[b]; ++t, at += U)
          for (int64_t m = 0; m < U; ++m) {
            double s = 0.0;
            for (int64_t nu = 0; nu < n_; ++nu) s += Cd[(mu * n_ + nu) * m_ + m_f[m]] * Cscr[h.olist[b * no + t] * n_ + nu];
            d = std::max(d, std::fabs(Q[at + m] - s));
          }
    }
    EXPECT_EQ(at, int64_t(Q.size()));
    EXPECT_LT(d, 1e-12) << "threshold " << thr;
  }
}

INSTANTIATE_TEST_SUITE_P(Partners, PairFitTransform, testing::Values(0, 1));

}  // namespace
}  // namespace qv
