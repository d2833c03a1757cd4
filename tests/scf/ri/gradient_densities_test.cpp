// Gradient densities of the fitted SCF against dense references built
// from the unscreened three-index integrals and the exact inverse metric:
// the Coulomb part (b_f = sum_i w_i (f|ii), d = V^-1 b, E_J = b.d / 2,
// PMM = -d d^T / 2, P rows w_j d), its two-spin form (one set with no
// doubly occupied orbital equals two spins with an empty beta set), the
// exchange part (E_K = -(f/2) sum_ik (f|ik) V^-1 (g|ik), which equals
// (f/2) tr(-K D) of the plain exchange matrix; P = -f V^-1 (f|ik), PMM +=
// (f/2) sum x x^T; only the first g rows read), and the back transform to
// the integral layout (sum of integrals times back-transformed density
// equals sum (f|nu mu)(f|nu l) D(l, mu)); the fit-metric gradient term
// against central differences of sum P V over the moved fit basis (Coulomb
// metric, and the overlap for x < 0), accumulated in the gradient record;
// the two-centre fit term of riintVxD against central differences of
// sum w X of the fit riintV writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/pair_fit.hpp"
#include "integrals/two_electron/pair_fit_records.hpp"
#include "scf/ri/fitted_energy.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/fitted_gradient.hpp"
#include "scf/ri/gradient_densities.hpp"
#include "scf/ri/mo_transforms.hpp"
#include "fitted_fixture.hpp"

namespace qv {
namespace {

class GradientDensities : public FittedRecords {
 protected:
  void SetUp() override {
    FittedRecords::SetUp();
    disk_alloc("PMM", 8 * (m_ * (m_ + 1) / 2));
  }
  // (f|ik) for orbitals i, k.
  std::vector<double> pair(int i, int k) const {
    const std::vector<double> half = dense_half(eri_, C_, n_, m_, k);
    std::vector<double> x(m_, 0.0);
    for (int64_t f = 0; f < m_; ++f)
      for (int64_t mu = 0; mu < n_; ++mu) x[f] += C_[i * n_ + mu] * half[f * n_ + mu];
    return x;
  }
  std::vector<double> fit(const std::vector<double>& b) const {
    std::vector<double> d(m_, 0.0);
    for (int64_t f = 0; f < m_; ++f)
      for (int64_t g = 0; g < m_; ++g) d[f] += Vinv_[f * m_ + g] * b[g];
    return d;
  }
};

TEST_F(GradientDensities, CoulombPartMatchesTheDenseFit) {
  const int c = 5, a = 3;  // orbitals 0 .. 2 doubly, 3 and 4 singly occupied
  riRmon("H", "IMNN", "VMNN", "C", 0, c, 1);
  riRmvo("OO", "H", "C", 0, c, c);
  std::vector<double> b(m_, 0.0);
  for (int i = 0; i < c; ++i) {
    const std::vector<double> x = pair(i, i);
    for (int64_t f = 0; f < m_; ++f) b[f] += (i < a ? 2.0 : 1.0) * x[f];
  }
  const std::vector<double> d = fit(b);
  double ej_ref = 0.0;
  for (int64_t f = 0; f < m_; ++f) ej_ref += 0.5 * b[f] * d[f];
  double ej = 0.0;
  riEJmoor("OO", "VMM", "P", "PMM", &ej, c, a, int(m_));
  EXPECT_NEAR(ej, ej_ref, 1e-10 * std::fabs(ej_ref));
  const std::vector<double> pmm = read_doubles("PMM", 0, m_ * (m_ + 1) / 2);
  double worst = 0.0;
  for (int64_t f = 0; f < m_; ++f)
    for (int64_t g = 0; g <= f; ++g) worst = std::max(worst, std::fabs(pmm[packed(f, g)] + 0.5 * d[f] * d[g]));
  EXPECT_LT(worst, 1e-9);
  for (int j = 0; j < c; ++j) {
    const std::vector<double> block = read_doubles("P", j * c * m_, c * m_);
    for (int i = 0; i < c; ++i)
      for (int64_t f = 0; f < m_; f += 17)
        EXPECT_NEAR(block[i * m_ + f], i == j ? (j < a ? 2.0 : 1.0) * d[f] : 0.0, 1e-9) << i << " " << j;
  }
  // No doubly occupied orbital equals two spins with an empty beta set.
  double ea = 0.0, eb = 0.0;
  riEJmoor("OO", "VMM", "PA", "PMM", &ea, c, 0, int(m_));
  const std::vector<double> one = read_doubles("PMM", 0, m_ * (m_ + 1) / 2);
  riEJmoou("OO", "OO", "VMM", "QA", "QB", "PMM", &eb, c, 0, int(m_));
  const std::vector<double> two = read_doubles("PMM", 0, m_ * (m_ + 1) / 2);
  EXPECT_NEAR(ea, eb, 1e-12 * std::fabs(ea));
  for (size_t k = 0; k < one.size(); k += 13) EXPECT_NEAR(one[k], two[k], 1e-14 + 1e-12 * std::fabs(one[k]));
  const std::vector<double> pa = read_doubles("PA", 0, c * c * m_), qa = read_doubles("QA", 0, c * c * m_);
  for (size_t k = 0; k < pa.size(); ++k) EXPECT_EQ(pa[k], qa[k]);
}

TEST_F(GradientDensities, ExchangePartMatchesTheExchangeMatrix) {
  const int h = 5, g = 3;
  riRmon("H", "IMNN", "VMNN", "C", 0, h, 1);
  riRmvo("OO", "H", "C", 0, h, h);
  riFKnn_mon("K", "H", "VMM", h, 0);
  const std::vector<double> K = unpack(read_doubles("K", 0, n_ * (n_ + 1) / 2), n_);
  const std::vector<double> KB = dense_minus_K(eri_, Vinv_, C_, n_, m_, 0, g);
  // (f/2) tr(-K D) with D over the summed orbitals.
  auto trace = [&](const std::vector<double>& minus_K, int no) {
    double s = 0.0;
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t nu = 0; nu < n_; ++nu) {
        double D = 0.0;
        for (int o = 0; o < no; ++o) D += C_[o * n_ + mu] * C_[o * n_ + nu];
        s += minus_K[mu * n_ + nu] * D;
      }
    return s;
  };
  std::vector<double> zero(m_ * (m_ + 1) / 2, 0.0);
  disk_write("PMM", 0, zero.data(), 8 * int64_t(zero.size()));
  double e = 0.0;
  riEKmoo("OO", "VMM", "P", "PMM", &e, 0, 2.0, 1, h, h, h, int(m_));
  EXPECT_NEAR(e, trace(K, h), 1e-10);
  // The open-shell beta call: the first g rows of the first g blocks of h rows, added.
  double eb = 0.0;
  riEKmoo("OO", "VMM", "P", "PMM", &eb, 1, 1.0, 1, g, g, h, int(m_));
  EXPECT_NEAR(eb, 0.5 * trace(KB, g), 1e-10);
  // P = -2 V^-1 (f|ik) everywhere, plus -V^-1 (f|ik) for i, k < g; PMM the sum of both parts.
  std::vector<double> T(m_ * m_, 0.0);
  double worst = 0.0;
  for (int k = 0; k < h; ++k) {
    const std::vector<double> block = read_doubles("P", k * h * m_, h * m_);
    for (int i = 0; i < h; ++i) {
      const std::vector<double> x = fit(pair(i, k));
      const double w = 2.0 + (i < g && k < g ? 1.0 : 0.0);
      for (int64_t f = 0; f < m_; ++f) worst = std::max(worst, std::fabs(block[i * m_ + f] + w * x[f]));
      for (int64_t f = 0; f < m_; ++f)
        for (int64_t q = 0; q <= f; ++q) T[f * m_ + q] += 0.5 * w * x[f] * x[q];
    }
  }
  EXPECT_LT(worst, 1e-9);
  const std::vector<double> pmm = read_doubles("PMM", 0, m_ * (m_ + 1) / 2);
  double dt = 0.0;
  for (int64_t f = 0; f < m_; ++f)
    for (int64_t q = 0; q <= f; ++q) dt = std::max(dt, std::fabs(pmm[packed(f, q)] - T[f * m_ + q]));
  EXPECT_LT(dt, 1e-9);
}

TEST_F(GradientDensities, BackTransformRestoresTheIntegralLayout) {
  const int no = 4;
  riRmon("H", "IMNN", "VMNN", "C", 0, no, 1);
  // A value-shaped record as large as the integrals.
  const fit::Header h = fit::read_header("IMNN", true);
  int64_t count = 0;
  std::vector<int32_t> rows, cols;
  for (int b = 0; b < h.nblk; ++b) {
    const int32_t* x = h.entry(b);
    rows.clear();
    cols.clear();
    count += int64_t{h.width(b)} * fit::list_functions(x + 1, x[0], h.first(), rows) *
             fit::list_functions(x + h.ns + 2, x[h.ns + 1], h.fit_first(), cols);
  }
  disk_alloc("W", 8 * count);
  riPmon("H", "IMNN", "W", "C", 0, no, 0);
  const std::vector<double> v = read_doubles("VMNN", 0, count), w = read_doubles("W", 0, count);
  double s = 0.0;
  for (int64_t k = 0; k < count; ++k) s += v[k] * w[k];
  // sum_{f, nu, mu, l} (f|nu mu) (f|nu l) D(l, mu), D over the no orbitals.
  std::vector<double> D(n_ * n_, 0.0);
  for (int o = 0; o < no; ++o)
    for (int64_t l = 0; l < n_; ++l)
      for (int64_t mu = 0; mu < n_; ++mu) D[l * n_ + mu] += C_[o * n_ + l] * C_[o * n_ + mu];
  double ref = 0.0;
  for (int64_t nu = 0; nu < n_; ++nu)
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t l = 0; l < n_; ++l) {
        double t = 0.0;
        for (int64_t f = 0; f < m_; ++f) t += eri_[(nu * n_ + mu) * m_ + f] * eri_[(nu * n_ + l) * m_ + f];
        ref += t * D[l * n_ + mu];
      }
  EXPECT_NEAR(s, ref, 1e-9 * std::fabs(ref));
  // Accumulating doubles it.
  riPmon("H", "IMNN", "W", "C", 0, no, 1);
  const std::vector<double> w2 = read_doubles("W", 0, count);
  for (int64_t k = 0; k < count; k += 7) EXPECT_NEAR(w2[k], 2.0 * w[k], 1e-14 + 1e-13 * std::fabs(w[k]));
}

// sum_fg P_fg dV_fg/dR (both triangles) from riVxDmm, added twice to a
// gradient record that starts at 1 everywhere, against central differences
// (step 1e-4 bohr) of sum P V with the fit basis moved; slot 1 of a record
// of two triangles; Coulomb metric and overlap (x < 0).
TEST_F(GradientDensities, MetricTermMatchesDifferences) {
  const int64_t e = m_ * (m_ + 1) / 2, natom = 3;
  std::vector<double> P(2 * e);
  for (int64_t k = 0; k < 2 * e; ++k) P[k] = std::sin(0.37 * double(k) + 0.2) / double(1 + k % 11);
  disk_write("P2", 0, P.data(), 8 * 2 * e);
  const double h = 1e-4;
  std::vector<double> V(e);
  auto energy = [&](bool overlap, int a, int c, double step) {
    b_.fit->xyz[3 * a + c] += step;
    if (overlap)
      SbbNN(V.data(), b_.fit, 5.421010862427522e-20);
    else
      VbbNN(V.data(), b_.fit, -1, 0.0);
    b_.fit->xyz[3 * a + c] -= step;
    double s = 0.0;
    for (int64_t f = 0; f < m_; ++f)
      for (int64_t g = 0; g <= f; ++g) s += (f == g ? 1.0 : 2.0) * P[e + packed(f, g)] * V[packed(f, g)];
    return s;
  };
  for (const bool overlap : {false, true}) {
    std::vector<double> G(3 * natom, 1.0);
    disk_write("G", 0, G.data(), 8 * 3 * natom);
    riVxDmm("P2", "G", "Molecule", "Basis2", 1, 0, overlap ? -1.0 : 0.0);
    riVxDmm("P2", "G", "Molecule", "Basis2", 1, 0, overlap ? -1.0 : 0.0);
    G = read_doubles("G", 0, 3 * natom);
    for (int a = 0; a < natom; ++a)
      for (int c = 0; c < 3; ++c) {
        const double fd = (energy(overlap, a, c, h) - energy(overlap, a, c, -h)) / (2.0 * h);
        EXPECT_NEAR(0.5 * (G[3 * a + c] - 1.0), fd, 1e-7 * (1.0 + std::fabs(fd))) << overlap << " " << a << " " << c;
      }
  }
}

// riintV's two-centre fit (charge and potentials conserved) with weights w
// in place of its coefficients: riintVxD adds sum w dX/dR to a gradient
// record starting at 1 and leaves the three-index term out; central
// differences (step 1e-4 bohr) of sum w X with the atom moved in both bases
// over the plan riintV wrote. Without value records nothing is added.
TEST_F(GradientDensities, TwoCentreFitTermMatchesDifferences) {
  const double tau = 1e-10, eps = 1e-10;
  const int natom = 3;
  riintV("Molecule", "Basis", "Basis2", "QNN", "Kpr", "Krr", tau, eps, nullptr, nullptr, "ICmnn", "Cmnn", nullptr,
         nullptr, nullptr, nullptr, 0, 0);
  std::vector<int32_t> owner(natom), partners(natom * natom);
  disk_read("Kpr", 0, owner.data(), 4 * natom);
  disk_read("Krr", 0, partners.data(), 4 * natom * natom);
  int64_t count = 0;  // one process owns every pair
  for (int i = 0; i < natom; ++i)
    for (int p = 0; p < natom && partners[i * natom + p] >= 0; ++p) {
      const int j = partners[i * natom + p];
      count += pair_fit_records::pair_values(b_.basis->atoms[j]->nf, b_.basis->atoms[i]->nf, b_.fit->atoms[j]->nf,
                                             b_.fit->atoms[i]->nf, j == i);
    }
  ASSERT_GT(count, 0);
  std::vector<double> w(count);
  for (int64_t k = 0; k < count; ++k) w[k] = std::cos(0.71 * double(k) + 0.3);
  disk_write("Cmnn", 0, w.data(), 8 * count);
  std::vector<double> G(3 * natom, 1.0);
  disk_write("Gradient", 0, G.data(), 8 * 3 * natom);
  riintVxD("Molecule", "Basis", "Basis2", "Kpr", "Krr", tau, eps, nullptr, nullptr, nullptr, nullptr, "Gradient", 0);
  EXPECT_EQ(read_doubles("Gradient", 0, 3 * natom), G);
  riintVxD("Molecule", "Basis", "Basis2", "Kpr", "Krr", tau, eps, "ICmnn", "Cmnn", nullptr, nullptr, "Gradient", 0);
  G = read_doubles("Gradient", 0, 3 * natom);
  auto weighted = [&](int a, int c, double step) {
    // Both bases may share one coordinate array.
    b_.basis->xyz[3 * a + c] += step;
    if (b_.fit->xyz != b_.basis->xyz) b_.fit->xyz[3 * a + c] += step;
    CfffI("Cx", "ICx", b_.basis, b_.fit, owner.data(), partners.data(), tau, eps, kFitChargePotentials, 0);
    b_.basis->xyz[3 * a + c] -= step;
    if (b_.fit->xyz != b_.basis->xyz) b_.fit->xyz[3 * a + c] -= step;
    const std::vector<double> x = read_doubles("Cx", 0, count);
    disk_free("Cx");
    disk_free("ICx");
    double s = 0.0;
    for (int64_t k = 0; k < count; ++k) s += w[k] * x[k];
    return s;
  };
  const double h = 1e-4;
  double biggest = 0.0;
  for (int a = 0; a < natom; ++a)
    for (int c = 0; c < 3; ++c) {
      const double fd = (weighted(a, c, h) - weighted(a, c, -h)) / (2.0 * h);
      EXPECT_NEAR(G[3 * a + c] - 1.0, fd, 1e-6 * std::max(1.0, std::fabs(fd))) << a << " " << c;
      biggest = std::max(biggest, std::fabs(fd));
    }
  EXPECT_GT(biggest, 1e-2);
}

}  // namespace
}  // namespace qv
