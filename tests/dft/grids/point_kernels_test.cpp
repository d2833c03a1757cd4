// Point kernels on water: densities from a random packed density matrix and
// from random fit coefficients, their Cartesian derivatives against central
// differences of the order below, their nuclear derivatives against central
// differences in the atom positions (the point moving with its owner atom),
// translational invariance, and the potential kernels against dense products
// and against the density kernels (sum D F = w v . (rho, grad rho)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/block_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/point_blocks.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr int32_t kAll[4] = {0, 1, 2, -1};
constexpr double kHPointKernels = 1e-4;

class PointKernels : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -32);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    fit_ = rdbas(1, "Basis2", mol_);
    bfsiz(basis_, 1e-16);
    bfsiz(fit_, 1e-16);
    nbf_ = basis_->nbf;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    D_.resize(nbf_ * (nbf_ + 1) / 2);
    for (double& d : D_) d = u(gen);
    for (int i = 0; i < nbf_; ++i) D_[i * (i + 1) / 2 + i] += 1.5;
    c_.resize(fit_->nbf);
    for (double& c : c_) c = u(gen);
    values_.resize(20 * std::max(nbf_, fit_->nbf));
    index_.resize(std::max(nbf_, fit_->nbf));
  }
  void TearDown() override { disk_close(); }

  int values(const BasisBlock* b, int N, const double* P) {
    switch (N) {
      case 0: return bfval0(b, P, kAll, values_.data(), index_.data(), offs_);
      case 1: return bfval1(b, P, kAll, values_.data(), index_.data(), offs_);
      case 2: return bfval2(b, P, kAll, values_.data(), index_.data(), offs_);
      default: return bfval3(b, P, kAll, values_.data(), index_.data(), offs_);
    }
  }
  double Dfull(int i, int j) const { return i >= j ? D_[i * (i + 1) / 2 + j] : D_[j * (j + 1) / 2 + i]; }

  MoleculeBlock* mol_;
  BasisBlock* basis_;
  BasisBlock* fit_;
  int nbf_ = 0;
  std::vector<double> D_, c_, values_;
  std::vector<int32_t> index_;
  int32_t offs_[4];
};

const double kPoints[][3] = {{0.3, -0.4, 0.5}, {0.1, 1.2, -0.7}, {-0.5, -0.9, -0.4}};

// rho of one point's bfval0 list by the scalar quadratic form in ascending
// function order, one fused multiply-add chain per row:
// 2 sum_i phi_i (sum_{l<i} D_il phi_l + D_ii phi_i / 2).
double ascending_form(const std::vector<double>& D, const double* vals, const int32_t* idx, int count) {
  const auto full = [&](int a, int b) { return a >= b ? D[a * (a + 1) / 2 + b] : D[b * (b + 1) / 2 + a]; };
  std::vector<std::pair<int32_t, double>> f;
  for (int k = 0; k < count; ++k) f.emplace_back(idx[k], vals[k]);
  std::sort(f.begin(), f.end());
  double r = 0.0;
  for (size_t i = 0; i < f.size(); ++i) {
    double acc = 0.0;
    for (size_t l = 0; l < i; ++l) acc = std::fma(full(f[i].first, f[l].first), f[l].second, acc);
    acc = std::fma(0.5 * full(f[i].first, f[i].first), f[i].second, acc);
    r = std::fma(f[i].second, acc, r);
  }
  return 2.0 * r;
}

TEST_F(PointKernels, DensityAndItsCartesianDerivatives) {
  for (const auto& P : kPoints) {
    int n = values(basis_, 3, P);
    // Dense reference of rho and of the two contractions.
    double rho = 0.0, tau = 0.0, lap1 = 0.0, lap2 = 0.0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        const double* fa = values_.data() + 20 * a;
        const double* fb = values_.data() + 20 * b;
        const double d = Dfull(index_[a], index_[b]);
        rho += d * fa[0] * fb[0];
        tau += d * (fa[1] * fb[1] + fa[2] * fb[2] + fa[3] * fb[3]);
        const double la = fa[kDxx] + fa[kDyy] + fa[kDzz], lb = fb[kDxx] + fb[kDyy] + fb[kDzz];
        lap1 += d * la * fb[0];
        lap2 += d * la * lb;
      }
    double r, g[3], h[6], t[10];
    dens3bb(&r, g, h, t, D_.data(), values_.data(), index_.data(), 20, n);
    EXPECT_NEAR(r, rho, 1e-13 * (1 + std::fabs(rho)));
    double out[7];
    grid_DttbbNN(out, D_.data(), values_.data(), index_.data(), 20, n);
    EXPECT_NEAR(out[0], rho, 1e-13 * (1 + std::fabs(rho)));
    EXPECT_NEAR(out[4], tau, 1e-13 * (1 + std::fabs(tau)));
    EXPECT_NEAR(out[5], lap1, 1e-12 * (1 + std::fabs(lap1)));
    EXPECT_NEAR(out[6], lap2, 1e-12 * (1 + std::fabs(lap2)));
    double o5[5];
    grid_DtbbNN(o5, D_.data(), values_.data(), index_.data(), 20, n);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(o5[k], out[k], 1e-13 * (1 + std::fabs(out[k])));
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[1 + a], g[a], 1e-13 * (1 + std::fabs(g[a])));
    // Central differences: gradient of rho, Hessian of the gradient, third
    // derivatives of the Hessian (packed orders xx xy yy xz yz zz and
    // xxx xxy xyy yyy xxz xyz yyz xzz yzz zzz).
    const int hpos[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
    const int tpos[3][3][3] = {{{0, 1, 4}, {1, 2, 5}, {4, 5, 7}}, {{1, 2, 5}, {2, 3, 6}, {5, 6, 8}},
                               {{4, 5, 7}, {5, 6, 8}, {7, 8, 9}}};
    for (int a = 0; a < 3; ++a) {
      double Pp[3] = {P[0], P[1], P[2]}, Pm[3] = {P[0], P[1], P[2]};
      Pp[a] += kHPointKernels;
      Pm[a] -= kHPointKernels;
      double rp, rm, gp[3], gm[3], hp[6], hm[6];
      n = values(basis_, 2, Pp);
      dens2bb(&rp, gp, hp, D_.data(), values_.data(), index_.data(), 10, n);
      n = values(basis_, 2, Pm);
      dens2bb(&rm, gm, hm, D_.data(), values_.data(), index_.data(), 10, n);
      EXPECT_NEAR(g[a], (rp - rm) / (2 * kHPointKernels), 1e-7 * (1 + std::fabs(g[a])));
      for (int b = 0; b < 3; ++b) {
        EXPECT_NEAR(h[hpos[a][b]], (gp[b] - gm[b]) / (2 * kHPointKernels), 1e-6 * (1 + std::fabs(h[hpos[a][b]])));
        for (int c = 0; c <= b; ++c)
          EXPECT_NEAR(t[tpos[a][b][c]], (hp[hpos[b][c]] - hm[hpos[b][c]]) / (2 * kHPointKernels), 1e-5 * (1 + std::fabs(t[tpos[a][b][c]])));
      }
    }
  }
}

// The density with its gradient (the integration pass's kernel) for every
// length of list, so that each grouping of rows and each remainder is met, and
// for both strides of the values: against the dense sums over the listed
// functions.
TEST_F(PointKernels, DensityGradientEveryListLength) {
  for (const int N : {1, 3}) {
    const int nc = N == 1 ? 4 : 20;
    const int n = values(basis_, N, kPoints[0]);
    ASSERT_GE(n, 17);
    for (int m = 0; m <= n; ++m) {
      double rho = 0.0, grad[3] = {0.0, 0.0, 0.0};
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) {
          const double* fa = values_.data() + nc * a;
          const double* fb = values_.data() + nc * b;
          const double d = Dfull(index_[a], index_[b]);
          rho += d * fa[0] * fb[0];
          for (int c = 0; c < 3; ++c) grad[c] += 2.0 * d * fa[1 + c] * fb[0];
        }
      double out[4];
      grid_D1bbNN(out, D_.data(), values_.data(), index_.data(), nc, m);
      EXPECT_NEAR(out[0], rho, 1e-13 * (1 + std::fabs(rho))) << N << " " << m;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[1 + c], grad[c], 1e-13 * (1 + std::fabs(grad[c]))) << N << " " << m;
    }
  }
}

// Moves atom a by s along d (the molecule's coordinates are the basis's).
void shift_atom(MoleculeBlock* m, int a, int d, double s) { m->xyz[3 * a + d] += s; }

TEST_F(PointKernels, DensityNuclearDerivatives) {
  // The kernels treat every listed atom alike (no owner): moving atom A
  // moves only A's functions.
  const int L = 3;
  for (const auto& P : kPoints) {
    int n = values(basis_, 3, P);
    std::vector<double> d1(8 * 3 * L, -9.0), d2(8 * 9 * L * L, -9.0);
    double out[4];
    grid_D1bbxyNN(out, d1.data(), d2.data(), D_.data(), values_.data(), index_.data(), offs_, 20, n, L);
    // Translational invariance: the sum over atoms is minus the point derivative.
    for (int a = 0; a < 3; ++a) {
      double s = 0.0;
      for (int j = 0; j < L; ++j) s += d1[8 * (3 * j + a)];
      EXPECT_NEAR(s, -out[1 + a], 1e-12 * (1 + std::fabs(out[1 + a])));
    }
    for (int j = 0; j < L; ++j)
      for (int a = 0; a < 3; ++a) {
        double op[4], om[4];
        std::vector<double> p1(8 * 3 * L), m1(8 * 3 * L);
        shift_atom(mol_, j, a, kHPointKernels);
        n = values(basis_, 2, P);
        grid_D1bbxNN(op, p1.data(), D_.data(), values_.data(), index_.data(), offs_, 10, n, L);
        shift_atom(mol_, j, a, -2 * kHPointKernels);
        n = values(basis_, 2, P);
        grid_D1bbxNN(om, m1.data(), D_.data(), values_.data(), index_.data(), offs_, 10, n, L);
        shift_atom(mol_, j, a, kHPointKernels);
        const double* b = d1.data() + 8 * (3 * j + a);
        for (int s = 0; s < 4; ++s) EXPECT_NEAR(b[s], (op[s] - om[s]) / (2 * kHPointKernels), 1e-6 * (1 + std::fabs(b[s])));
        // Second derivatives: row (j, a) against the first derivatives of the
        // other coordinates; only blocks with column atom <= j are written.
        for (int k = 0; k <= j; ++k)
          for (int c = 0; c < 3; ++c) {
            const double* e = d2.data() + 8 * ((3 * j + a) * 3 * L + 3 * k + c);
            for (int s = 0; s < 4; ++s) {
              const double fd = (p1[8 * (3 * k + c) + s] - m1[8 * (3 * k + c) + s]) / (2 * kHPointKernels);
              EXPECT_NEAR(e[s], fd, 1e-5 * (1 + std::fabs(fd))) << j << a << k << c << s;
            }
          }
        for (int k = j + 1; k < L; ++k)
          for (int c = 0; c < 3; ++c) EXPECT_EQ(d2[8 * ((3 * j + a) * 3 * L + 3 * k + c)], -9.0);
      }
    // The order-0 forms agree with slot 0.
    n = values(basis_, 2, P);
    std::vector<double> e1(8 * 3 * L), e2(8 * 9 * L * L);
    double r0;
    grid_D0bbxyNN(&r0, e1.data(), e2.data(), D_.data(), values_.data(), index_.data(), offs_, 10, n, L);
    EXPECT_NEAR(r0, out[0], 1e-14 * (1 + std::fabs(r0)));
    for (int k = 0; k < 3 * L; ++k) EXPECT_NEAR(e1[8 * k], d1[8 * k], 1e-13 * (1 + std::fabs(d1[8 * k])));
  }
}

TEST_F(PointKernels, PotentialKernels) {
  const double v[5] = {0.7, -0.3, 0.4, 0.25, 0.6};
  const double w = 0.37;
  for (const auto& P : kPoints) {
    const int n = values(basis_, 1, P);
    const int64_t packed = nbf_ * (nbf_ + 1) / 2;
    std::vector<double> F0(packed, 0.0), F1(packed, 0.0), Ft(packed, 0.0);
    grid_V0bbNN(F0.data(), v, values_.data(), index_.data(), 4, n, w);
    grid_V1bbNN(F1.data(), v, values_.data(), index_.data(), 4, n, w);
    grid_VtbbNN(Ft.data(), v, values_.data(), index_.data(), 4, n, w);
    // Dense products.
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) {
        const double* fa = values_.data() + 4 * a;
        const double* fb = values_.data() + 4 * b;
        const int64_t at = int64_t{index_[a]} * (index_[a] + 1) / 2 + index_[b];
        const double v0 = w * v[0] * fa[0] * fb[0];
        double v1 = v0, vt = 0.0;
        for (int c = 1; c <= 3; ++c) {
          v1 += w * v[c] * (fa[c] * fb[0] + fa[0] * fb[c]);
          vt += w * v[4] * fa[c] * fb[c];
        }
        EXPECT_NEAR(F0[at], v0, 1e-15);
        EXPECT_NEAR(F1[at], v1, 1e-14);
        EXPECT_NEAR(Ft[at], v1 + vt, 1e-14);
      }
    // sum D F over the symmetric matrix = w (v0 rho + v . grad rho + v4 tau).
    double out[5];
    grid_DtbbNN(out, D_.data(), values_.data(), index_.data(), 4, n);
    double s = 0.0;
    for (int i = 0; i < nbf_; ++i)
      for (int j = 0; j <= i; ++j) s += (i == j ? 1.0 : 2.0) * D_[i * (i + 1) / 2 + j] * Ft[i * (i + 1) / 2 + j];
    const double expect = w * (v[0] * out[0] + v[1] * out[1] + v[2] * out[2] + v[3] * out[3] + v[4] * out[4]);
    EXPECT_NEAR(s, expect, 1e-12 * (1 + std::fabs(expect)));
  }
}

TEST_F(PointKernels, PotentialNuclearDerivatives) {
  // F(P; atoms) with P moving with its owner: central differences in every
  // atom coordinate against Fx; the owner's matrices are minus the sum of
  // the others'.
  const double v[4] = {0.7, -0.3, 0.4, 0.25};
  const double w = 0.37;
  const int64_t packed = nbf_ * (nbf_ + 1) / 2;
  for (int order = 0; order <= 1; ++order)
    for (int own = 0; own < 3; ++own) {
      double P[3] = {0.3, -0.4, 0.5};
      int n = values(basis_, 2, P);
      std::vector<double> Fx(9 * packed, 0.0);
      const int32_t atoms[3] = {0, 1, 2};
      if (order == 0)
        grid_V0bbxNN(Fx.data(), v, values_.data(), index_.data(), offs_, atoms, w, nbf_, 10, n, own, 3);
      else
        grid_V1bbxNN(Fx.data(), v, values_.data(), index_.data(), offs_, atoms, w, nbf_, 10, n, own, 3);
      for (int64_t e = 0; e < packed; ++e)
        for (int d = 0; d < 3; ++d) {
          double s = 0.0;
          for (int a = 0; a < 3; ++a) s += Fx[(3 * a + d) * packed + e];
          EXPECT_NEAR(s, 0.0, 1e-13);
        }
      for (int a = 0; a < 3; ++a)
        for (int d = 0; d < 3; ++d) {
          std::vector<double> Fp(packed, 0.0), Fm(packed, 0.0);
          for (int sign : {1, -1}) {
            shift_atom(mol_, a, d, sign * kHPointKernels);
            if (a == own) P[d] += sign * kHPointKernels;
            n = values(basis_, 1, P);
            std::vector<double>& F = sign > 0 ? Fp : Fm;
            if (order == 0)
              grid_V0bbNN(F.data(), v, values_.data(), index_.data(), 4, n, w);
            else
              grid_V1bbNN(F.data(), v, values_.data(), index_.data(), 4, n, w);
            shift_atom(mol_, a, d, -sign * kHPointKernels);
            if (a == own) P[d] -= sign * kHPointKernels;
          }
          for (int64_t e = 0; e < packed; ++e) {
            const double fd = (Fp[e] - Fm[e]) / (2 * kHPointKernels);
            EXPECT_NEAR(Fx[(3 * a + d) * packed + e], fd, 1e-6 * (1 + std::fabs(fd))) << order << own << a << d << e;
          }
        }
    }
}

TEST_F(PointKernels, FittedDensityKernels) {
  const BasisBlock* f = fit_;
  const int nfit = f->nbf;
  const int L = 3;
  for (const auto& P : kPoints) {
    int n = values(f, 3, P);
    double direct[4] = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < 4; ++c) direct[c] += c_[index_[k]] * values_[20 * k + c];
    double out[4], out0[4];
    grid_d0a(out, c_.data(), values_.data(), index_.data(), 20, n, 1);
    grid_d0a(out0, c_.data(), values_.data(), index_.data(), 20, n, 0);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[c], direct[c], 1e-13 * (1 + std::fabs(direct[c])));
    EXPECT_EQ(out0[0], out[0]);
    EXPECT_EQ(out0[1], 0.0);
    EXPECT_EQ(out0[3], 0.0);
    std::vector<double> d1(8 * 3 * L), d2(8 * 9 * L * L, -9.0);
    double o2[4];
    Rho2a(o2, d1.data(), d2.data(), c_.data(), values_.data(), index_.data(), offs_, 20, L, 1);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(o2[c], out[c], 1e-14 * (1 + std::fabs(out[c])));
    double sx = 0.0;
    for (int j = 0; j < L; ++j) sx += d1[8 * 3 * j];
    EXPECT_NEAR(sx, -out[1], 1e-13 * (1 + std::fabs(out[1])));
    for (int j = 0; j < L; ++j)
      for (int a = 0; a < 3; ++a) {
        std::vector<double> p1(8 * 3 * L), m1(8 * 3 * L);
        double op[4], om[4];
        shift_atom(mol_, j, a, kHPointKernels);
        n = values(f, 2, P);
        grid_d1a(op, p1.data(), c_.data(), values_.data(), index_.data(), offs_, 10, L, 1);
        shift_atom(mol_, j, a, -2 * kHPointKernels);
        n = values(f, 2, P);
        grid_d1a(om, m1.data(), c_.data(), values_.data(), index_.data(), offs_, 10, L, 1);
        shift_atom(mol_, j, a, kHPointKernels);
        for (int s = 0; s < 4; ++s)
          EXPECT_NEAR(d1[8 * (3 * j + a) + s], (op[s] - om[s]) / (2 * kHPointKernels), 1e-6 * (1 + std::fabs(op[s])));
        for (int k = 0; k <= j; ++k)
          for (int c = 0; c < 3; ++c) {
            if (k == j && c > a) continue;  // the diagonal atom's lower triangle only
            const double* e = d2.data() + 8 * ((3 * j + a) * 3 * L + 3 * k + c);
            for (int s = 0; s < 4; ++s) {
              const double fd = (p1[8 * (3 * k + c) + s] - m1[8 * (3 * k + c) + s]) / (2 * kHPointKernels);
              EXPECT_NEAR(e[s], fd, 1e-5 * (1 + std::fabs(fd)));
            }
          }
      }
    // The transposes: V[idx] += w v . X, S and p.
    std::vector<double> V(nfit, 0.0);
    const double v[4] = {0.5, 0.1, -0.2, 0.3}, w = 0.8;
    n = values(f, 1, P);
    grid_v0a(v, &w, V.data(), values_.data(), index_.data(), 4, n, 1);
    double dotv = 0.0;
    for (int m = 0; m < nfit; ++m) dotv += c_[m] * V[m];
    grid_d0a(out, c_.data(), values_.data(), index_.data(), 4, n, 1);
    EXPECT_NEAR(dotv, w * (v[0] * out[0] + v[1] * out[1] + v[2] * out[2] + v[3] * out[3]), 1e-13);
    std::vector<double> S4(4 * nfit, 0.0), U(4 * nfit);
    for (int m = 0; m < 4 * nfit; ++m) U[m] = 0.01 * (m % 7) - 0.02;
    grid_s0a(v, S4.data(), values_.data(), index_.data(), 4, n);
    double p[4];
    grid_p0a(p, U.data(), values_.data(), index_.data(), 4, n);
    double su = 0.0, pv = 0.0;
    for (int m = 0; m < 4 * nfit; ++m) su += S4[m] * U[m];
    for (int j = 0; j < 4; ++j) pv += p[j] * v[j];
    EXPECT_NEAR(su, pv, 1e-14);
  }
}

// The batched kernels add in the single-vector kernels' order, so every count
// of vectors (whole blocks of four and each remainder) gives their results
// exactly, with and without gradients, the potentials by stride and by
// pointers alike.
TEST_F(PointKernels, BatchedFittedKernelsEqualSingleVectors) {
  const int nfit = fit_->nbf;
  const int n = values(fit_, 1, kPoints[1]);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (int flag = 0; flag < 2; ++flag)
    for (int m = 1; m <= 9; ++m) {
      std::vector<double> X(int64_t{m} * nfit), v(kDensityBlock * m), V(X.size()), Vb;
      for (double& x : X) x = u(gen);
      for (double& x : v) x = u(gen);
      for (double& x : V) x = u(gen);
      Vb = V;
      std::vector<double> Vc = V;
      std::vector<double> one(kDensityBlock * m, -7.0), many(one);
      const double w = 0.37;
      for (int k = 0; k < m; ++k) {
        grid_d0a(one.data() + kDensityBlock * k, X.data() + k * nfit, values_.data(), index_.data(), 4, n, flag);
        grid_v0a(v.data() + kDensityBlock * k, &w, V.data() + k * nfit, values_.data(), index_.data(), 4, n, flag);
      }
      grid_d0aN(many.data(), X.data(), nfit, m, values_.data(), index_.data(), 4, n, flag);
      grid_v0aN(v.data(), &w, Vb.data(), nfit, m, values_.data(), index_.data(), 4, n, flag);
      // The pointer form, its vectors listed last first.
      std::vector<const double*> vp(m);
      std::vector<double*> Vp(m);
      for (int k = 0; k < m; ++k) {
        vp[k] = v.data() + kDensityBlock * (m - 1 - k);
        Vp[k] = Vc.data() + (m - 1 - k) * int64_t{nfit};
      }
      grid_v0aV(vp.data(), &w, Vp.data(), m, values_.data(), index_.data(), 4, n, flag);
      for (size_t k = 0; k < one.size(); ++k) EXPECT_EQ(many[k], one[k]) << "flag " << flag << " m " << m << " " << k;
      for (size_t k = 0; k < V.size(); ++k) EXPECT_EQ(Vb[k], V[k]) << "flag " << flag << " m " << m << " " << k;
      for (size_t k = 0; k < V.size(); ++k) EXPECT_EQ(Vc[k], V[k]) << "flag " << flag << " m " << m << " " << k;
    }
}

// The potential kernels take four listed functions at a time: against the
// scalar sum V[idx] += ((f0 x0 + f1 x1) + f2 x2) + f3 x3 (f = w v) bit for bit,
// for every list length's remainder, and the two-spin kernel against two
// single calls.
TEST_F(PointKernels, FittedPotentialsEqualScalarSums) {
  const int nfit = fit_->nbf;
  const int full = values(fit_, 1, kPoints[2]);
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (int flag = 0; flag < 2; ++flag)
    for (int n = std::max(full - 7, 0); n <= full; ++n) {
      double va[4], vb[4];
      for (double& x : va) x = u(gen);
      for (double& x : vb) x = u(gen);
      const double w = 0.61;
      std::vector<double> Va(nfit), Vb(nfit);
      for (double& x : Va) x = u(gen);
      for (double& x : Vb) x = u(gen);
      std::vector<double> Ra = Va, Rb = Vb, A = Va, B = Vb;
      const double fa[4] = {w * va[0], w * va[1], w * va[2], w * va[3]};
      const double fb[4] = {w * vb[0], w * vb[1], w * vb[2], w * vb[3]};
      for (int k = 0; k < n; ++k) {
        const double* x = values_.data() + 4 * k;
        if (flag == 0) {
          Ra[index_[k]] += fa[0] * x[0];
          Rb[index_[k]] += fb[0] * x[0];
        } else {
          Ra[index_[k]] += fa[0] * x[0] + fa[1] * x[1] + fa[2] * x[2] + fa[3] * x[3];
          Rb[index_[k]] += fb[0] * x[0] + fb[1] * x[1] + fb[2] * x[2] + fb[3] * x[3];
        }
      }
      grid_v0a(va, &w, Va.data(), values_.data(), index_.data(), 4, n, flag);
      grid_v0a2(va, vb, &w, A.data(), B.data(), values_.data(), index_.data(), 4, n, flag);
      for (int m = 0; m < nfit; ++m) {
        EXPECT_EQ(Va[m], Ra[m]) << "flag " << flag << " n " << n << " " << m;
        EXPECT_EQ(A[m], Ra[m]) << "flag " << flag << " n " << n << " " << m;
        EXPECT_EQ(B[m], Rb[m]) << "flag " << flag << " n " << n << " " << m;
      }
    }
}

// addi2 and addi5 add four terms at a time, as one vector where the numbers
// run on by one: against the scalar sums bit for bit, on lists with runs,
// gaps and every remainder of four.
TEST(PotentialRows, LaneRowsEqualScalarSums) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<int32_t> index;
  for (int f = 0; static_cast<int>(index.size()) < 40; f += 1 + (f % 7 == 3 ? 2 : 0)) index.push_back(f);
  const int nrow = index.back() + 1;
  for (int n = 0; n <= static_cast<int>(index.size()); ++n) {
    std::vector<double> b[5];
    for (auto& v : b) {
      v.resize(n);
      for (double& x : v) x = u(gen);
    }
    double x[5];
    for (double& t : x) t = u(gen);
    std::vector<double> a2(nrow), a5(nrow);
    for (double& t : a2) t = u(gen);
    for (double& t : a5) t = u(gen);
    std::vector<double> r2 = a2, r5 = a5;
    for (int k = 0; k < n; ++k) {
      r2[index[k]] += b[0][k] * x[0] + b[1][k] * x[1];
      r5[index[k]] += b[0][k] * x[0] + b[1][k] * x[1] + b[2][k] * x[2] + b[3][k] * x[3] + b[4][k] * x[4];
    }
    addi2(a2.data(), b[0].data(), b[1].data(), index.data(), n, x[0], x[1]);
    addi5(index.data(), a5.data(), b[0].data(), b[1].data(), b[2].data(), b[3].data(), x[0], x[1], x[2], x[3], x[4],
          b[4].data(), n);
    for (int f = 0; f < nrow; ++f) {
      EXPECT_EQ(a2[f], r2[f]) << "n " << n << " " << f;
      EXPECT_EQ(a5[f], r5[f]) << "n " << n << " " << f;
    }
  }
}

TEST_F(PointKernels, FittedPotentialNuclearDerivatives) {
  const BasisBlock* f = fit_;
  const int nfit = f->nbf;
  const int L = 3;
  const int32_t atoms[3] = {0, 1, 2};
  const double v[4] = {0.5, 0.1, -0.2, 0.3};
  const double w = 0.8;
  std::vector<double> dv(8 * 3 * L), dw(3 * L);
  for (int k = 0; k < 3 * L; ++k) {
    dw[k] = 0.05 * (k - 4);
    for (int s = 0; s < 4; ++s) dv[8 * k + s] = 0.01 * ((k * 3 + s) % 5) - 0.02;
  }
  for (int flag = 0; flag <= 1; ++flag)
    for (int own = 0; own < 3; ++own) {
      double P[3] = {0.1, 1.2, -0.7};
      int n = values(f, 2, P);
      std::vector<double> q(9 * nfit, 0.0);
      grid_v1a(v, dv.data(), &w, dw.data(), q.data(), values_.data(), index_.data(), offs_, atoms, 10, n, nfit, own, L,
               flag);
      for (int a = 0; a < 3; ++a)
        for (int d = 0; d < 3; ++d) {
          std::vector<double> Vp(nfit, 0.0), Vm(nfit, 0.0);
          for (int sign : {1, -1}) {
            shift_atom(mol_, a, d, sign * kHPointKernels);
            if (a == own) P[d] += sign * kHPointKernels;
            n = values(f, 1, P);
            double vs[4];
            for (int s = 0; s < 4; ++s) vs[s] = v[s] + sign * kHPointKernels * dv[8 * (3 * a + d) + s];
            const double ws = w + sign * kHPointKernels * dw[3 * a + d];
            grid_v0a(vs, &ws, (sign > 0 ? Vp : Vm).data(), values_.data(), index_.data(), 4, n, flag);
            shift_atom(mol_, a, d, -sign * kHPointKernels);
            if (a == own) P[d] -= sign * kHPointKernels;
          }
          for (int m = 0; m < nfit; ++m) {
            const double fd = (Vp[m] - Vm[m]) / (2 * kHPointKernels);
            EXPECT_NEAR(q[(3 * a + d) * nfit + m], fd, 1e-7 * (1 + std::fabs(fd))) << flag << own << a << d << m;
          }
        }
    }
  // Powers of plain vectors.
  std::vector<double> V(4, 0.0);
  const double chi[2] = {0.5, -2.0};
  const int32_t idx[2] = {1, 3};
  grid_bn(V.data(), chi, idx, 2, 3, 2.0);
  EXPECT_EQ(V[1], 0.25);
  EXPECT_EQ(V[3], -16.0);
  for (int p : {1, 5}) grid_bn(V.data(), chi, idx, 2, p, 1.0);
  EXPECT_EQ(V[1], 0.25);
}

// Densities of a block of points through the block's product (a compact
// cluster round the oxygen) and point by point (one point with a list, three
// far away with none), against the dense sums rho = sum_ab D_ab phi_a phi_b and
// rho_c = 2 sum_ab D_ab phi_c,a phi_b, for two matrices at once.
TEST_F(PointKernels, BlockDensitiesAgainstDenseSums) {
  bfsiz(basis_, 1e-3);  // lists that differ from point to point
  std::vector<double> D2(D_.size());
  for (size_t k = 0; k < D2.size(); ++k) D2[k] = 0.3 * std::cos(0.7 * k) + (k % 5 == 0 ? 1.0 : 0.0);
  const auto full = [&](const std::vector<double>& D, int a, int b) {
    return a >= b ? D[a * (a + 1) / 2 + b] : D[b * (b + 1) / 2 + a];
  };
  std::vector<std::vector<double>> cluster;
  const std::vector<std::vector<double>> apart = {{0.1, -0.1, 0.3}, {0.0, 9.0, 9.0}, {0.0, -9.0, 9.0}, {9.0, 0.0, -9.0}};
  for (int k = 0; k < 24; ++k)
    cluster.push_back({0.05 * (k % 3) - 0.1, 0.07 * (k % 4), 0.2217 + 0.04 * (k % 5) - 0.3 * (k % 2)});
  DensityBlock blk = density_block_take(nbf_, 32);
  for (int nc : {1, 4})
    for (const std::vector<std::vector<double>>* set : {static_cast<const decltype(apart)*>(&cluster), &apart}) {
      const int npt = static_cast<int>(set->size());
      std::vector<std::vector<double>> vals(npt, std::vector<double>(4 * nbf_));
      std::vector<std::vector<int32_t>> idx(npt, std::vector<int32_t>(nbf_));
      std::vector<const double*> vp(npt);
      std::vector<const int32_t*> ip(npt);
      std::vector<int32_t> count(npt);
      for (int p = 0; p < npt; ++p) {
        const double* P = (*set)[p].data();
        count[p] = nc == 4 ? bfval1(basis_, P, kAll, vals[p].data(), idx[p].data(), offs_)
                           : bfval0(basis_, P, kAll, vals[p].data(), idx[p].data(), offs_);
        vp[p] = vals[p].data();
        ip[p] = idx[p].data();
      }
      std::vector<double> ua(4 * npt, 0.0), ub(4 * npt, 0.0);
      const bool product =
          block_densities(ua.data(), ub.data(), D_.data(), D2.data(), vp.data(), ip.data(), count.data(), npt, nc, blk);
      EXPECT_EQ(product, set == &cluster) << nc;
      for (int p = 0; p < npt; ++p)
        for (int m = 0; m < 2; ++m) {
          const std::vector<double>& D = m == 0 ? D_ : D2;
          double expect[4] = {0.0, 0.0, 0.0, 0.0};
          for (int a = 0; a < count[p]; ++a)
            for (int b = 0; b < count[p]; ++b) {
              const double d = full(D, idx[p][a], idx[p][b]);
              expect[0] += d * vals[p][nc * a] * vals[p][nc * b];
              for (int c = 1; c < nc; ++c) expect[c] += 2.0 * d * vals[p][nc * a + c] * vals[p][nc * b];
            }
          const double* u = (m == 0 ? ua : ub).data() + 4 * p;
          for (int c = 0; c < nc; ++c)
            EXPECT_NEAR(u[c], expect[c], 1e-13 * (1 + std::fabs(expect[c]))) << nc << " point " << p << " c " << c;
        }
    }
  arena_free(blk.block);
}

// Without the gradient a block's densities come from its lower triangle in
// lanes of points: each point's density must be, bit for bit, the scalar
// quadratic form taken in ascending function order with one fused
// multiply-add chain per row, rho = 2 sum_i phi_i (sum_{l<i} D_il phi_l +
// D_ii phi_i / 2), whatever the other points of its block and the
// instruction set. Block sizes off the lane width (21, 13 points) and lists
// that differ from point to point (functions absent from some points).
TEST_F(PointKernels, BlockFormEqualsAscendingChains) {
  bfsiz(basis_, 1e-3);
  std::vector<std::vector<double>> pts;
  for (int k = 0; k < 21; ++k)
    pts.push_back({0.06 * (k % 3) - 0.1, 0.25 * k - 2.5, 0.2217 + 0.05 * (k % 5) - 0.4 * (k % 2)});
  const int npt = static_cast<int>(pts.size());
  std::vector<std::vector<double>> vals(npt, std::vector<double>(nbf_));
  std::vector<std::vector<int32_t>> idx(npt, std::vector<int32_t>(nbf_));
  std::vector<int32_t> count(npt);
  std::vector<double> expect(npt);
  bool uneven = false;
  for (int p = 0; p < npt; ++p) {
    count[p] = bfval0(basis_, pts[p].data(), kAll, vals[p].data(), idx[p].data(), offs_);
    uneven = uneven || count[p] != count[0];
    expect[p] = ascending_form(D_, vals[p].data(), idx[p].data(), count[p]);
  }
  ASSERT_TRUE(uneven);
  DensityBlock blk = density_block_take(nbf_, 32);
  // The whole cluster, its reverse, and its first 13 points alone.
  for (int variant = 0; variant < 3; ++variant) {
    std::vector<int> order(npt);
    for (int p = 0; p < npt; ++p) order[p] = variant == 1 ? npt - 1 - p : p;
    const int n = variant == 2 ? 13 : npt;
    std::vector<const double*> vp(n);
    std::vector<const int32_t*> ip(n);
    std::vector<int32_t> cnt(n);
    for (int q = 0; q < n; ++q) {
      vp[q] = vals[order[q]].data();
      ip[q] = idx[order[q]].data();
      cnt[q] = count[order[q]];
    }
    std::vector<double> u(4 * n, 0.0);
    ASSERT_TRUE(block_densities(u.data(), nullptr, D_.data(), nullptr, vp.data(), ip.data(), cnt.data(), n, 1, blk))
        << variant;
    for (int q = 0; q < n; ++q) EXPECT_EQ(u[4 * q], expect[order[q]]) << "variant " << variant << " point " << q;
  }
  arena_free(blk.block);
}

// A block evaluated atom by atom straight into its form: every point's rho
// within rounding of the scalar form over that point's own bfval0 list (the
// exponentials come eight at a time, within 2 ulps), and bit for bit the same
// in any order of the points and however the block is cut, for both
// matrices: 46 points on a helix through the molecule and beyond it (lists
// from over 20 functions down to none, so the block is halved), a column
// limit that cuts it further, and one that no point near the oxygen fits
// (refused, nothing written).
TEST_F(PointKernels, BlockValuesAgainstPointLists) {
  bfsiz(basis_, 1e-3);
  std::vector<double> D2(D_.size());
  for (size_t k = 0; k < D2.size(); ++k) D2[k] = 0.3 * std::cos(0.7 * k) + (k % 5 == 0 ? 1.0 : 0.0);
  std::vector<double> absD(D_.size()), absD2(D_.size());
  for (size_t k = 0; k < D_.size(); ++k) {
    absD[k] = std::fabs(D_[k]);
    absD2[k] = std::fabs(D2[k]);
  }
  const int npt = 46;
  std::vector<double> pts(3 * npt);
  for (int k = 0; k < npt; ++k) {
    pts[3 * k] = 0.4 * std::sin(0.9 * k);
    pts[3 * k + 1] = -2.0 + 0.3 * k;
    pts[3 * k + 2] = 0.2217 + 0.4 * std::cos(0.9 * k);
  }
  std::vector<double> expect(2 * npt), bound(2 * npt), vals(nbf_), mags(nbf_);
  std::vector<int32_t> idx(nbf_), few;  // few: the points listing at most 12 functions
  int fewest = nbf_, most = 0;
  for (int p = 0; p < npt; ++p) {
    const int n = bfval0(basis_, &pts[3 * p], kAll, vals.data(), idx.data(), offs_);
    fewest = std::min(fewest, n);
    most = std::max(most, n);
    if (n <= 12) few.push_back(p);
    for (int k = 0; k < n; ++k) mags[k] = std::fabs(vals[k]);
    expect[2 * p] = ascending_form(D_, vals.data(), idx.data(), n);
    expect[2 * p + 1] = ascending_form(D2, vals.data(), idx.data(), n);
    bound[2 * p] = ascending_form(absD, mags.data(), idx.data(), n);
    bound[2 * p + 1] = ascending_form(absD2, mags.data(), idx.data(), n);
  }
  ASSERT_GT(most, 20);
  ASSERT_EQ(fewest, 0);
  ASSERT_GE(few.size(), 8u);
  ValueBlock v = value_block_take(basis_, 64);
  DensityBlock blk = density_block_take(nbf_, 64);
  std::vector<double> first(2 * npt);
  for (int variant = 0; variant < 3; ++variant) {
    std::vector<int32_t> ids(npt);
    for (int p = 0; p < npt; ++p) ids[p] = variant == 1 ? npt - 1 - p : p;
    if (variant == 2) ids = few;
    const int n = static_cast<int>(ids.size());
    blk.mmax = variant == 2 ? 12 : nbf_;
    std::vector<double> ua(4 * n, 0.0), ub(4 * n, 0.0);
    ASSERT_TRUE(block_rho(ua.data(), ub.data(), D_.data(), D2.data(), basis_, pts.data(), ids.data(), n, kAll, v, blk));
    for (int q = 0; q < n; ++q)
      for (int m = 0; m < 2; ++m) {
        const int k = 2 * ids[q] + m;
        const double u = (m == 0 ? ua : ub)[4 * q];
        EXPECT_NEAR(u, expect[k], 1e-14 * bound[k]) << "variant " << variant << " point " << q << " matrix " << m;
        if (variant == 0) first[k] = u;
        else EXPECT_EQ(u, first[k]) << "variant " << variant << " point " << q << " matrix " << m;
      }
  }
  blk.mmax = 12;
  std::vector<double> ua(4 * npt, -1.0);
  std::vector<int32_t> ids(npt);
  for (int p = 0; p < npt; ++p) ids[p] = p;
  EXPECT_FALSE(block_rho(ua.data(), nullptr, D_.data(), nullptr, basis_, pts.data(), ids.data(), npt, kAll, v, blk));
  for (double x : ua) EXPECT_EQ(x, -1.0);
  arena_free(v.block);
}

// A 302-point sphere in blocks of at most 40: every point once, eight blocks
// of 37 or 38 (three halvings), each inside a cap far smaller than the
// sphere; no points, no blocks.
TEST(PointBlocks, SphereInCompactBlocks) {
  std::vector<double> pts(3 * 302), w(302);
  ASSERT_EQ(sphere(pts.data(), w.data(), 302), 302);
  std::vector<int32_t> ids(302), ends(302);
  for (int k = 0; k < 302; ++k) ids[k] = 302 - 1 - k;
  const int nblock = point_blocks(ids.data(), ends.data(), 302, pts.data(), 40);
  ASSERT_EQ(nblock, 8);
  std::vector<int> seen(302, 0);
  for (int b = 0, first = 0; b < nblock; first = ends[b++]) {
    EXPECT_GE(ends[b] - first, 37);
    EXPECT_LE(ends[b] - first, 38);
    double widest = 0.0;
    for (int p = first; p < ends[b]; ++p) {
      ++seen[ids[p]];
      for (int q = first; q < p; ++q) {
        const double* a = pts.data() + 3 * ids[p];
        const double* c = pts.data() + 3 * ids[q];
        widest = std::max(widest, std::hypot(a[0] - c[0], a[1] - c[1], a[2] - c[2]));
      }
    }
    EXPECT_LT(widest, 1.5) << "block " << b;  // the sphere's own width is 2
  }
  for (int k = 0; k < 302; ++k) EXPECT_EQ(seen[k], 1) << k;
  EXPECT_EQ(point_blocks(ids.data(), ends.data(), 0, pts.data(), 40), 0);
}

// Functions numbered past 46,340, where f (f + 1) no longer fits in 32 bits:
// the kernels must reach the packed elements 64-bit offsets name. The
// matrices are sparse mappings of their full size (8.6 GB each, of which only
// the touched pages are ever backed); the expected values are the dense sums
// over the three functions.
TEST(PackedOffsets, FunctionsBeyond46340) {
  memm(nullptr, uint64_t{1} << 20, 0);  // the potential kernel's scratch
  const int32_t index[3] = {7, 46341, 50000};
  const int64_t size = int64_t{50001} * 50002 / 2;
  const auto at = [](int64_t i, int64_t j) { return i * (i + 1) / 2 + j; };
  void* mapD = mmap(nullptr, 8 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  void* mapF = mmap(nullptr, 8 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapD, MAP_FAILED);
  ASSERT_NE(mapF, MAP_FAILED);
  double* D = static_cast<double*>(mapD);
  double* F = static_cast<double*>(mapF);
  const double Dsmall[3][3] = {{0.5, 0.25, -0.125}, {0.25, 1.5, 0.75}, {-0.125, 0.75, 2.0}};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) D[at(index[a], index[b])] = Dsmall[a][b];
  // Values and gradients of the three functions (4 components each).
  const double values[12] = {0.3, 0.1, -0.2, 0.05, -0.6, 0.4, 0.15, -0.3, 0.9, -0.25, 0.35, 0.2};
  double rho = 0.0, grad[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      rho += Dsmall[a][b] * values[4 * a] * values[4 * b];
      for (int c = 0; c < 3; ++c) grad[c] += 2.0 * Dsmall[a][b] * values[4 * a + 1 + c] * values[4 * b];
    }
  double out0[1], out1[4];
  grid_D0bbNN(out0, D, values, index, 4, 3);
  grid_D1bbNN(out1, D, values, index, 4, 3);
  EXPECT_NEAR(out0[0], rho, 1e-15);
  EXPECT_NEAR(out1[0], rho, 1e-15);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out1[1 + c], grad[c], 1e-15) << c;
  // The potential lands on the same elements: w (v0 phi_a phi_b + v . grad(phi_a phi_b)).
  const double v[4] = {0.7, -0.3, 0.4, 0.25}, w = 0.5;
  grid_V1bbNN(F, v, values, index, 4, 3, w);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) {
      const double* fa = values + 4 * a;
      const double* fb = values + 4 * b;
      double e = w * v[0] * fa[0] * fb[0];
      for (int c = 1; c <= 3; ++c) e += w * v[c] * (fa[c] * fb[0] + fa[0] * fb[c]);
      EXPECT_NEAR(F[at(index[a], index[b])], e, 1e-15) << a << b;
    }
  munmap(mapD, 8 * size);
  munmap(mapF, 8 * size);
}

}  // namespace
}  // namespace qv
