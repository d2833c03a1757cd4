// Model kind 0 through the single-process driver, on a parameter set of
// random tables: its energy less the zeroth-order energy is the sum of the
// occupied eigenvalues of the one-electron matrix over both spins (the
// eigenvalues from the driver's own Jacobi routine on the matrix built
// here), its gradient equals central differences of the energy and sums to
// zero, its Hessian equals central differences of the gradient, and its
// dipole stays zero; closed and open shells, restricted and unrestricted,
// with and without the start matrix F0 (whose rotational invariance
// leaves the radical's half-filled pi level degenerate: not a case).
// Kind -1, the model energy of the start matrix's density: its gradient
// and dipole equal central differences of the energy over the coordinates
// and the field (with and without F0, closed and open shell, in a field).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/single_process/molecules_and_sets.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/jacobi.hpp"

namespace qv {
namespace {

using test::kWater;
using test::Mol;
const Mol kHydroxyl{{8, 1}, {0.0, 0.0, 0.0, 0.1, 0.2, 1.83}, 0, 2};

struct Case {
  const char* mline;
  const Mol* mol;
  int restricted;
};
const Case kCases[] = {
    {"m 0 0 0 0", &kWater, 1},     // closed shell, the one-electron matrix
    {"m 0 d 0 0 0", &kWater, 1},   // closed shell, the start matrix F0
    {"m 0 0 0 0", &kHydroxyl, 1},  // restricted open-shell doublet
    {"m 0 0 0 0", &kHydroxyl, 0},  // unrestricted doublet
    {"m 0 d 0 0 0", &kWater, 0},   // unrestricted closed shell over F0
};

class QmOneMatrix : public test::RandomSet {
 protected:
  struct Result {
    double E = 0, M[3] = {1, 1, 1};
    std::vector<double> G, H;
  };
  Result run(const char* b, const Mol& m, int restricted, const double* X, bool grad, bool hess,
             const double* field = nullptr) {
    const size_t n3 = 3 * m.Z.size();
    Result r;
    r.G.assign(n3, 0.0);
    r.H.assign(n3 * (n3 + 1) / 2, 0.0);
    Qm1pCall q;
    q.Eout = &r.E, q.Mout = r.M, q.Gout = grad ? r.G.data() : nullptr, q.Hout = hess ? r.H.data() : nullptr;
    q.xyz = X, q.field = field, q.Zat = m.Z.data(), q.qd = b, q.natm = static_cast<int>(m.Z.size());
    q.charge = m.charge, q.mult = m.mult, q.restricted = restricted;
    qm_energy_1p(q);
    return r;
  }
};

TEST_F(QmOneMatrix, EnergyIsTheBandEnergyOverZerothOrder) {
  for (const Case& k : kCases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const int natm = static_cast<int>(m.Z.size());
    int32_t T0 = 0, T1 = 0;
    qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, m.Z.data(), b, natm);
    const int n = T0, N1 = T0 + T1;
    int na = 0, nb = 0;
    qm_occupations(&na, &nb, qm_Ne0(m.Z.data(), b, natm), m.charge, m.mult);
    std::vector<double> H(N1 * (N1 + 1) / 2, 0.0), C(n * n, 0.0), e(n);
    if (k.mline[4] == 'd')
      qm_F0n_1p(H.data(), m.X.data(), m.Z.data(), b, natm);
    else
      qm_Hn_1p(H.data(), m.X.data(), m.Z.data(), b, natm, 0);
    for (int i = 0; i < n; ++i) C[i * n + i] = 1.0;
    jacdiag(H.data(), C.data(), e.data(), n, n);
    std::sort(e.begin(), e.end());
    double E0 = 0.0, band = 0.0;
    qm_E0_1p(&E0, m.X.data(), m.Z.data(), b, natm, 0);
    for (int p = 0; p < na; ++p) band += e[p];
    for (int p = 0; p < nb; ++p) band += e[p];
    const Result r = run(b, m, k.restricted, m.X.data(), false, false);
    EXPECT_NEAR(r.E - E0, band, 1e-9) << k.mline;
    EXPECT_GT(std::fabs(band), 1e-2) << k.mline;
    for (double x : r.M) EXPECT_EQ(x, 0.0) << k.mline;  // no dipole: the field is not applied
    arena_free(b);
  }
}

TEST_F(QmOneMatrix, GradientAndHessianAreDerivatives) {
  for (const Case& k : kCases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const size_t n3 = m.X.size();
    const Result r = run(b, m, k.restricted, m.X.data(), true, true);
    const double h = 1e-4;
    double sum[3] = {0, 0, 0}, largest = 0;
    for (size_t j = 0; j < n3; ++j) {
      std::vector<double> Y = m.X;
      Y[j] += h;
      const Result p = run(b, m, k.restricted, Y.data(), true, false);
      Y[j] -= 2 * h;
      const Result q = run(b, m, k.restricted, Y.data(), true, false);
      EXPECT_NEAR(r.G[j], (p.E - q.E) / (2 * h), 1e-6) << k.mline << " " << j;
      for (size_t i = 0; i < n3; ++i) {
        const double want = (p.G[i] - q.G[i]) / (2 * h);
        const double got = i <= j ? r.H[j * (j + 1) / 2 + i] : r.H[i * (i + 1) / 2 + j];
        EXPECT_NEAR(got, want, 1e-5) << k.mline << " " << j << "," << i;
      }
      sum[j % 3] += r.G[j];
      largest = std::max(largest, std::fabs(r.G[j]));
    }
    EXPECT_GT(largest, 1e-2) << k.mline;
    for (double x : sum) EXPECT_NEAR(x, 0.0, 1e-9) << k.mline;
    arena_free(b);
  }
}

TEST_F(QmOneMatrix, StartDensityKindGradientAndDipole) {
  struct Case {
    const char* mline;
    const Mol* mol;
    bool field;
  } cases[] = {
      {"m -1 K*0.5,0.25 0 0 0", &kWater, false},    // closed shell over the one-electron matrix
      {"m -1 K*0.5,0.25 d 0 0 0", &kWater, true},   // over F0, in a field
      {"m -1 K*0.5,0.25 0 0 0", &kHydroxyl, true},  // open shell in a field: the two-spin energy
      {"m -1 d 0 0 0", &kWater, true},  // Coulomb-type terms only, over F0 (the radical would be degenerate)
  };
  const double field[3] = {0.02, -0.03, 0.05};
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const double* f = k.field ? field : nullptr;
    const Result r = run(b, m, 1, m.X.data(), true, false, f);
    ASSERT_TRUE(std::isfinite(r.E)) << k.mline;
    const double h = 1e-5;  // the field curvature of the open shell is large
    double largest = 0;
    for (size_t j = 0; j < m.X.size(); ++j) {
      std::vector<double> Y = m.X;
      Y[j] += h;
      const double Ep = run(b, m, 1, Y.data(), false, false, f).E;
      Y[j] -= 2 * h;
      const double Em = run(b, m, 1, Y.data(), false, false, f).E;
      EXPECT_NEAR(r.G[j], (Ep - Em) / (2 * h), 1e-6) << k.mline << " " << j;
      largest = std::max(largest, std::fabs(r.G[j]));
    }
    EXPECT_GT(largest, 1e-2) << k.mline;
    for (int x = 0; x < 3; ++x) {
      double g[3] = {f ? f[0] : 0, f ? f[1] : 0, f ? f[2] : 0};
      g[x] += h;
      const double Ep = run(b, m, 1, m.X.data(), false, false, g).E;
      g[x] -= 2 * h;
      const double Em = run(b, m, 1, m.X.data(), false, false, g).E;
      EXPECT_NEAR(r.M[x], (Ep - Em) / (2 * h), 1e-6) << k.mline << " field " << x;
    }
    arena_free(b);
  }
}

}  // namespace
}  // namespace qv
