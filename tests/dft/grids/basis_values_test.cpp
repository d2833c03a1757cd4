// Basis-function values at points on water (oxygen 5s3p1d, hydrogens 3s1p):
// every derivative component against central differences of the order
// below, closed forms at a nucleus, the screening rules, the list layout,
// and the normalisation of every function on an atom-centred grid.
#include "dft/grids/basis_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/radial.hpp"

namespace qv {
namespace {

class BasisValues : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -32);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    bfsiz(basis_, 1e-14);
    nbf_ = basis_->nbf;
    values_.assign(20 * nbf_, 0.0);
    index_.assign(nbf_, 0);
    offsets_.assign(8, 0);
  }
  void TearDown() override { disk_close(); }

  // Values of order N at P for the atoms (all three by default).
  int eval(int N, const double* P, const int32_t* atoms = kAll) {
    switch (N) {
      case 0: return bfval0(basis_, P, atoms, values_.data(), index_.data(), offsets_.data());
      case 1: return bfval1(basis_, P, atoms, values_.data(), index_.data(), offsets_.data());
      case 2: return bfval2(basis_, P, atoms, values_.data(), index_.data(), offsets_.data());
      default: return bfval3(basis_, P, atoms, values_.data(), index_.data(), offsets_.data());
    }
  }
  // Full table (nbf x ncomp(N)) of the order-N values at P.
  std::vector<double> table(int N, const double* P) {
    const int n = eval(N, P);
    const int nc = ncomp(N);
    std::vector<double> t(nbf_ * nc, 0.0);
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < nc; ++c) t[index_[k] * nc + c] = values_[k * nc + c];
    return t;
  }
  static constexpr int32_t kAll[4] = {0, 1, 2, -1};
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  int nbf_ = 0;
  std::vector<double> values_;
  std::vector<int32_t> index_, offsets_;
};

// Component position of d/dx_a applied to component c (order <= 2), or -1.
int raise(int c, int a) {
  static const int table[10][3] = {{1, 2, 3},    {4, 7, 8},    {7, 5, 9},    {8, 9, 6},    {10, 13, 14},
                                   {15, 11, 16}, {17, 18, 12}, {13, 15, 19}, {14, 19, 17}, {19, 16, 18}};
  return c < 10 ? table[c][a] : -1;
}

TEST_F(BasisValues, DerivativesAgainstCentralDifferences) {
  const double points[][3] = {{0.3, -0.4, 0.5}, {0.1, 1.2, -0.7}, {-0.9, -1.6, -1.1}, {1.4, 0.2, 1.9}};
  const double h = 1e-4;
  for (const auto& P : points) {
    const std::vector<double> t3 = table(3, P);
    // Lower orders give the same leading components.
    for (int N = 0; N < 3; ++N) {
      const std::vector<double> t = table(N, P);
      for (int f = 0; f < nbf_; ++f)
        for (int c = 0; c < ncomp(N); ++c) EXPECT_NEAR(t[f * ncomp(N) + c], t3[f * 20 + c], 1e-15 * (1 + std::fabs(t3[f * 20 + c])));
    }
    for (int a = 0; a < 3; ++a) {
      double Pp[3] = {P[0], P[1], P[2]}, Pm[3] = {P[0], P[1], P[2]};
      Pp[a] += h;
      Pm[a] -= h;
      const std::vector<double> tp = table(2, Pp), tm = table(2, Pm);
      for (int f = 0; f < nbf_; ++f)
        for (int c = 0; c < 10; ++c) {
          const double fd = (tp[f * 10 + c] - tm[f * 10 + c]) / (2 * h);
          const double an = t3[f * 20 + raise(c, a)];
          EXPECT_NEAR(an, fd, 2e-6 * (1 + std::fabs(an))) << "function " << f << " component " << c << " d/d" << a;
        }
    }
  }
}

TEST_F(BasisValues, ClosedFormsAtTheOxygenNucleus) {
  const double* O = mol_->xyz;
  const int n = eval(2, O, kAll);
  ASSERT_GT(n, 0);
  const AtomicBasisBlock* b = basis_->atoms[0];
  // First s shell of oxygen: one primitive of exponent 80, coefficient c.
  const double c = b->c1[(b->np - 1) * b->ns + 0];  // exponents ascend: 80 is the last primitive
  ASSERT_EQ(b->exps[b->np - 1], 80.0);
  EXPECT_EQ(index_[0], 0);
  EXPECT_NEAR(values_[0], c, 1e-12 * c);                // value R0 = c
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(values_[a], 0.0);  // no slope at the centre
  EXPECT_NEAR(values_[kDxx], -160.0 * c, 1e-10 * c);    // xx: R1 = -2 a c
  EXPECT_NEAR(values_[kDxy], 0.0, 1e-12);
  // A p_z function of exponent 1.6 at offset (0, 0, z): sqrt(3) z c e^(-1.6 z^2).
  const double P[3] = {O[0], O[1], O[2] + 0.35};
  const std::vector<double> t = table(0, P);
  int k = 0;  // exponents ascend over the whole atom
  while (k < b->np && b->exps[k] != 1.6) ++k;
  ASSERT_LT(k, b->np);
  int s = 0;
  while (!(b->lshell[s] == 1 && b->c1[k * b->ns + s] != 0.0)) ++s;
  const int pz = basis_->fatom[0] + b->fshell[s];  // m = 0 first: z
  const double cp = b->c1[k * b->ns + s];
  EXPECT_NEAR(t[pz], std::sqrt(3.0) * 0.35 * cp * std::exp(-1.6 * 0.35 * 0.35), 1e-13);
  EXPECT_EQ(t[pz + 1], 0.0);  // x
  EXPECT_EQ(t[pz + 2], 0.0);  // y
}

TEST_F(BasisValues, ScreeningAndListLayout) {
  // Ascending numbers, one contiguous run per atom.
  const double P[3] = {0.2, 0.3, 0.1};
  const int n = eval(1, P);
  EXPECT_EQ(offsets_[0], 0);
  EXPECT_EQ(offsets_[3], n);
  for (int k = 1; k < n; ++k) EXPECT_GT(index_[k], index_[k - 1]);
  for (int j = 0; j < 3; ++j)
    for (int k = offsets_[j]; k < offsets_[j + 1]; ++k) {
      EXPECT_GE(index_[k], basis_->fatom[j]);
      EXPECT_LT(index_[k], basis_->fatom[j + 1]);
    }
  // An empty list.
  const int32_t none[1] = {-1};
  EXPECT_EQ(eval(0, P, none), 0);
  EXPECT_EQ(offsets_[0], 0);
  // Far from hydrogen 2 (beyond its most diffuse radius) but near the
  // others: its entry is present and empty.
  const double* H2 = mol_->xyz + 6;
  const double far[3] = {H2[0], H2[1] + std::sqrt(basis_->r2max[2]) + 0.01, H2[2]};
  const int32_t h2first[4] = {2, 0, -1, 0};
  const int m = eval(0, far, h2first);
  EXPECT_EQ(offsets_[0], 0);
  EXPECT_EQ(offsets_[1], 0);
  EXPECT_EQ(offsets_[2], m);
  // r^2 equal to a primitive's radius includes it; beyond it excludes it.
  AtomicBasisBlock* h = basis_->atoms[1];
  const double* H1 = mol_->xyz + 3;
  const double at2[3] = {H1[0] + 2.0, H1[1], H1[2]};  // r^2 = 4 exactly
  const int32_t h1[2] = {1, -1};
  for (int j = 0; j < h->np; ++j) h->r2[j] = 4.0;
  EXPECT_EQ(eval(0, at2, h1), h->nf);
  for (int j = 0; j < h->np; ++j) h->r2[j] = 3.9999999999999996;
  EXPECT_EQ(eval(0, at2, h1), 0);
  // Only the diffuse s primitive (0.2) reaches: the shells without it are
  // left out rather than listed with zeros.
  for (int j = 0; j < h->np; ++j) h->r2[j] = h->exps[j] == 0.2 ? 4.0 : 1.0;
  const int k = eval(0, at2, h1);
  EXPECT_EQ(k, 1);
  EXPECT_NE(values_[0], 0.0);
}

TEST_F(BasisValues, DensityWithoutStoredValuesEqualsTheSumOverThem) {
  // bfrho0 against grid_d0a on bfval0's values, bit for bit: near and at a
  // nucleus, between the atoms, far out (screened primitives and shells),
  // with one and two coefficient vectors, over every list and a partial one.
  std::vector<double> ca(nbf_), cb(nbf_);
  for (int f = 0; f < nbf_; ++f) {
    ca[f] = std::sin(1.0 + 0.7 * f);
    cb[f] = std::cos(0.3 + 1.3 * f) * 1e-3;
  }
  const double* H2 = mol_->xyz + 6;
  const double points[][3] = {
      {0.3, -0.4, 0.5},   {0.1, 1.2, -0.7}, {mol_->xyz[0], mol_->xyz[1], mol_->xyz[2]},
      {-0.9, -1.6, -1.1}, {1.4, 0.2, 1.9},  {H2[0], H2[1] + std::sqrt(basis_->r2max[2]) - 0.3, H2[2]},
      {7.0, -6.0, 9.0}};
  const int32_t h2first[3] = {2, 0, -1};
  for (const auto& P : points)
    for (const int32_t* atoms : {kAll, h2first}) {
      const int n = eval(0, P, atoms);
      double a[4], b[4];
      grid_d0a(a, ca.data(), values_.data(), index_.data(), 1, n, 0);
      grid_d0a(b, cb.data(), values_.data(), index_.data(), 1, n, 0);
      double rho[2] = {-1.0, -1.0};
      bfrho0(rho, basis_, P, atoms, ca.data(), cb.data());
      EXPECT_EQ(rho[0], a[0]);
      EXPECT_EQ(rho[1], b[0]);
      EXPECT_EQ(rho[0] != 0.0, n > 0);  // the far point lists nothing
      bfrho0(rho, basis_, P, atoms, ca.data(), nullptr);
      EXPECT_EQ(rho[0], a[0]);
      EXPECT_EQ(rho[1], 0.0);
    }
}

TEST_F(BasisValues, EveryFunctionHasUnitNormOnAnAtomGrid) {
  // Oxygen's functions on its own grid: 150 shells of scale 5 times the
  // 434-point sphere; overlaps of two functions of one atom vanish between
  // different angular parts and are checked on the diagonal only.
  const int nr = 150, na = 434;
  std::vector<double> u(3 * na), v(na);
  sphere(u.data(), v.data(), na);
  const int32_t oxygen[2] = {0, -1};
  const AtomicBasisBlock* b = basis_->atoms[0];
  std::vector<double> norm(b->nf, 0.0);
  for (int i = 0; i < nr; ++i) {
    double r, wr;
    radq(&r, &wr, nr, i, 5.0);
    for (int k = 0; k < na; ++k) {
      const double P[3] = {mol_->xyz[0] + r * u[3 * k], mol_->xyz[1] + r * u[3 * k + 1], mol_->xyz[2] + r * u[3 * k + 2]};
      const int n = eval(0, P, oxygen);
      for (int f = 0; f < n; ++f) norm[index_[f]] += 4 * M_PI * v[k] * r * r * wr * values_[f] * values_[f];
    }
  }
  for (int f = 0; f < b->nf; ++f) EXPECT_NEAR(norm[f], 1.0, 1e-7) << "function " << f;
}

}  // namespace
}  // namespace qv
