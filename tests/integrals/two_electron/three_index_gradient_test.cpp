// Gradient of sum W (f|mu nu) over one process's three-index records of
// water (cc-pVDZ with cc-pVDZ-JKFIT): against central differences of the
// same weighted sum of the unscreened triple-by-triple reference, with the
// weights at the stored positions; the total force zero; zero weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class ThreeIndexGradient : public TwoElectron {};

TEST_F(ThreeIndexGradient, MatchesDifferencesOfTheWeightedSum) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const double tau = 1e-10;
  FitRun run = run_VfffI(b, tau);
  FitRecords rec = read_fit_records("VMNN", "IMNN", run.integrals[Iproc]);
  for (size_t e = 0; e < rec.values.size(); ++e) rec.values[e] = std::sin(0.37 * e + 0.1);
  disk_write("VMNN", 0, rec.values.data(), 8 * int64_t(rec.values.size()));
  const std::vector<double> w = three_index_dense_weights(rec, b.basis, b.fit);
  const std::vector<double> start = {0.1, -0.2, 0.3, 0.4, 0.5, -0.6, 0.7, 0.8, 0.9};
  std::vector<double> g = start;
  VfffxDI("VMNN", "IMNN", b.basis, b.fit, g.data(), run.owner.data(), tau, run.partners.data(), 0);
  const double h = 1e-4;
  double total[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      const double fd = (three_index_weighted_sum(b, w, a, c, h) - three_index_weighted_sum(b, w, a, c, -h)) / (2 * h);
      EXPECT_NEAR(g[3 * a + c] - start[3 * a + c], fd, 1e-6) << a << " " << c;
      total[c] += g[3 * a + c] - start[3 * a + c];
    }
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(total[c], 0.0, 1e-9);
  double biggest = 0.0;
  for (int e = 0; e < 9; ++e) biggest = std::max(biggest, std::fabs(g[e] - start[e]));
  EXPECT_GT(biggest, 0.1) << "a gradient large enough for the differences to mean something";
  // Zero weights: the gradient stays as it was, bit for bit.
  std::fill(rec.values.begin(), rec.values.end(), 0.0);
  disk_write("VMNN", 0, rec.values.data(), 8 * int64_t(rec.values.size()));
  g = start;
  VfffxDI("VMNN", "IMNN", b.basis, b.fit, g.data(), run.owner.data(), tau, run.partners.data(), 0);
  EXPECT_EQ(g, start);
}

}  // namespace
}  // namespace qv
