// The scalar four-component three-index records (four = 1) of one process,
// water in cc-pVDZ with cc-pVDZ-JKFIT, the small sets 0.3 of the large ones
// (so the small-component term is not a rounding): against the Coulomb
// matrices of the unit fit vectors of the integral-direct driver
// (V4bbaNN), a reference the records share no code with past the kernels;
// zero small sets give the plain records (to rounding relative to the
// largest value); the gradient of sum W (f|mu nu)
// against central differences of the same reference; codes other than 0
// and 1 stop with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/stop_expect.hpp"
#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class ThreeIndexFour : public TwoElectron {
 protected:
  FitBases load(double small) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    FitBases b = fit_bases(jk_water());
    for (int a = 0; a < b.basis->natom; ++a) {
      AtomicBasisBlock* x = b.basis->atoms[a];
      for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = small * x->c1[k];
    }
    return b;
  }
  // Writes the records at tau with the given code (as run_VfffI).
  FitRun run(const FitBases& b, double tau, bool by_degree, int four) {
    FitRun r;
    const int nsh = b.basis->nshell, nat = b.basis->natom;
    std::vector<double> Q(int64_t{nsh} * (nsh + 1) / 2 + 1);
    QffNN(b.basis, Q.data(), tau);
    r.owner.assign(nat, -7);
    r.partners.assign(int64_t{nat} * nat, -7);
    r.shell_pairs.assign(Nproc + 1, -7);
    r.function_pairs.assign(Nproc + 1, -7);
    vrrmap1nn(Q.data(), b.basis->fshell, b.basis->satom, r.partners.data(), r.owner.data(), r.shell_pairs.data(), tau,
              r.function_pairs.data(), nsh, nat);
    r.integrals = r.function_pairs;
    r.blocks = r.shell_pairs;
    (by_degree ? VfffI_L1 : VfffI)("VMNN", "IMNN", b.basis, b.fit, r.owner.data(), r.partners.data(), tau,
                                   r.integrals.data(), r.blocks.data(), four);
    return r;
  }
};

TEST_F(ThreeIndexFour, RecordsMatchTheDirectMatrices) {
  const FitBases b = load(0.3);
  const std::vector<double> ref = four_reference(b);
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf;
  // The small part is seen: the plain integrals differ from these.
  const std::vector<double> plain = three_index_reference(b.basis, b.fit);
  double apart = 0.0;
  for (size_t e = 0; e < ref.size(); ++e) apart = std::max(apart, std::fabs(ref[e] - plain[e]));
  EXPECT_GT(apart, 1e-2);
  for (const bool by_degree : {false, true}) {
    const FitRun r = run(b, 0.0, by_degree, 1);
    const FitRecords rec = read_fit_records("VMNN", "IMNN", r.integrals[1]);
    const int64_t stored = check_fit_records(rec, ref, b.basis, b.fit, r.owner.data(), r.partners.data(), 0.0);
    EXPECT_EQ(stored, nfit * n * n) << by_degree;
  }
}

// Zero small sets: the four-component records are the plain ones (same
// lists, values to rounding) at a working threshold.
TEST_F(ThreeIndexFour, ZeroSmallSetsGiveThePlainRecords) {
  const FitBases b = load(0.0);
  const double tau = 1e-10;
  for (const bool by_degree : {false, true}) {
    const FitRun r0 = run(b, tau, by_degree, 0);
    const FitRecords plain = read_fit_records("VMNN", "IMNN", r0.integrals[1]);
    const FitRun r1 = run(b, tau, by_degree, 1);
    const FitRecords four = read_fit_records("VMNN", "IMNN", r1.integrals[1]);
    EXPECT_EQ(four.index, plain.index) << by_degree;
    ASSERT_EQ(four.values.size(), plain.values.size());
    double worst = 0.0, largest = 0.0;
    for (size_t e = 0; e < plain.values.size(); ++e) {
      worst = std::max(worst, std::fabs(four.values[e] - plain.values[e]));
      largest = std::max(largest, std::fabs(plain.values[e]));
    }
    EXPECT_LE(worst, 1e-13 * largest) << by_degree;
    EXPECT_GT(largest, 1.0);
  }
}

TEST_F(ThreeIndexFour, GradientMatchesDifferences) {
  const FitBases b = load(0.3);
  const double tau = 1e-10;
  const FitRun r = run(b, tau, false, 1);
  FitRecords rec = read_fit_records("VMNN", "IMNN", r.integrals[Iproc]);
  for (size_t e = 0; e < rec.values.size(); ++e) rec.values[e] = std::sin(0.37 * e + 0.1);
  disk_write("VMNN", 0, rec.values.data(), 8 * int64_t(rec.values.size()));
  const std::vector<double> w = three_index_dense_weights(rec, b.basis, b.fit);
  std::vector<double> g(9, 0.0);
  VfffxDI("VMNN", "IMNN", b.basis, b.fit, g.data(), r.owner.data(), tau, r.partners.data(), 1);
  // Along one direction that moves every coordinate by a different amount.
  constexpr double dir[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};
  const auto weighted = [&](double h) {
    for (int k = 0; k < 9; ++k) {
      b.basis->xyz[k] += h * dir[k];
      if (b.fit->xyz != b.basis->xyz) b.fit->xyz[k] += h * dir[k];
    }
    const std::vector<double> ref = four_reference(b);
    for (int k = 0; k < 9; ++k) {
      b.basis->xyz[k] -= h * dir[k];
      if (b.fit->xyz != b.basis->xyz) b.fit->xyz[k] -= h * dir[k];
    }
    double s = 0.0;
    for (size_t e = 0; e < w.size(); ++e) s += w[e] * ref[e];
    return s;
  };
  const double h = 2.5e-5;
  const double fd = (weighted(h) - weighted(-h)) / (2 * h);
  double total[3] = {0.0, 0.0, 0.0}, biggest = 0.0, slope = 0.0;
  for (int k = 0; k < 9; ++k) {
    slope += dir[k] * g[k];
    total[k % 3] += g[k];
    biggest = std::max(biggest, std::fabs(g[k]));
  }
  // At this step the difference is good to 5e-8 (4 times worse at twice the
  // step): one component 6e-7 off fails.
  EXPECT_NEAR(slope, fd, 2e-7);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(total[c], 0.0, 1e-9);
  EXPECT_GT(biggest, 0.1) << "a gradient large enough for the differences to mean something";
  // The plain derivative kernels on the same weights miss the small part.
  std::vector<double> g0(9, 0.0);
  VfffxDI("VMNN", "IMNN", b.basis, b.fit, g0.data(), r.owner.data(), tau, r.partners.data(), 0);
  double off = 0.0;
  for (int e = 0; e < 9; ++e) off = std::max(off, std::fabs(g0[e] - g[e]));
  EXPECT_GT(off, 1e-3);
}

TEST_F(ThreeIndexFour, OtherCodesStop) {
  const FitBases b = load(0.3);
  QV_EXPECT_STOP(run(b, 1e-10, false, 2), "VfffI: Hamiltonian code 2 \\(0 or 1\\)");
  QV_EXPECT_STOP(run(b, 1e-10, true, 3), "VfffI_L1: Hamiltonian code 3 \\(0 or 1\\)");
}

}  // namespace
}  // namespace qv
