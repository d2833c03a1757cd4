// The in-memory three-index array of water (cc-pVDZ with cc-pVDZ-JKFIT):
// every value against the triple-by-triple reference, and its contraction
// with a density against the fit vectors of VabbNN.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/stop_expect.hpp"
#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class ThreeIndexArray : public TwoElectron {};

TEST_F(ThreeIndexArray, ValuesAndContractionWithADensity) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_water());
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf, pairs = n * (n + 1) / 2;
  std::vector<double> out(nfit * pairs, -1.0);
  VabbMNN(b.basis, b.fit, out.data(), 1e-20);
  const std::vector<double> ref = three_index_reference(b.basis, b.fit);
  double worst = 0.0;
  for (int64_t nu = 0; nu < n; ++nu)
    for (int64_t mu = 0; mu <= nu; ++mu)
      for (int64_t k = 0; k < nfit; ++k)
        worst = std::max(worst, std::fabs(out[(nu * (nu + 1) / 2 + mu) * nfit + k] - ref[(mu * n + nu) * nfit + k]));
  EXPECT_LE(worst, 1e-12);
  std::vector<double> D(pairs), v(nfit), mine(nfit, 0.0);
  for (int64_t p = 0; p < pairs; ++p) D[p] = std::sin(0.3 * p + 0.5);
  VabbNN(D.data(), v.data(), b.basis, b.fit, 1, 0.0, 0.0);
  for (int64_t nu = 0; nu < n; ++nu)
    for (int64_t mu = 0; mu <= nu; ++mu) {
      const int64_t p = nu * (nu + 1) / 2 + mu;
      for (int64_t k = 0; k < nfit; ++k) mine[k] += (mu == nu ? 1.0 : 2.0) * D[p] * out[p * nfit + k];
    }
  for (int64_t k = 0; k < nfit; ++k) EXPECT_NEAR(mine[k], v[k], 1e-10 * std::max(1.0, std::fabs(v[k]))) << k;
}

// More than one process: one line on the stop path before anything is
// computed.
TEST_F(ThreeIndexArray, RefusesSeveralProcesses) {
  disk_close();
  char path[] = "";
  disk_open(path, -64);
  const FitBases b = fit_bases(jk_hydrogen());
  QV_EXPECT_STOP(
      {
        Nproc = 3;
        VabbMNN(b.basis, b.fit, nullptr, 1e-20);
      },
      "VabbMNN: the in-memory three-index integrals run on one process, not 3");
}

}  // namespace
}  // namespace qv
