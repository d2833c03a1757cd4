// Nuclear derivatives of exchange-correlation energies and matrices on
// orbital-basis densities, on one process, against central differences
// (step 1e-4 bohr) of the energy, the matrices and the gradient along fixed
// directions that move every coordinate (coordinate by coordinate for the
// atomic-density partition's Hessian), with the weights rebuilt at each
// displaced geometry on the same sphere sizes and orientations; translational
// invariance; the window drivers' weight
// derivatives against differences of the weights; every partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/orbital_xc_derivatives.hpp"
#include "dft/grids/weight_derivatives.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"

namespace qv {
namespace {

FunctionalDescriptor functional_orbital_xc_derivatives(const char* name) {
  bool known = false;
  const FunctionalDescriptor f = test::named_functional(name, &known);
  EXPECT_TRUE(known) << name;
  return f;
}

class OrbitalXcDerivatives : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // A bent, asymmetric triatomic: no derivative vanishes by symmetry.
    const std::vector<test::Atom> atoms = {{8, 0.1, -0.05, 0.2217}, {1, 0.2, 1.4309, -0.8867}, {1, -0.1, -1.3, -0.95}};
    // Sphere sizes chosen with the analytic partition: the atomic-density
    // partition of these one-orbital atoms would ask for spheres beyond the
    // largest rule. The partition under test is set after the construction.
    test::open_molecule(atoms, 1e-5, 1e-4, -1);
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    nbf_ = basis_->nbf;
    h_ = nbf_ * (nbf_ + 1) / 2;
    N3_ = 3 * mol_->natom;
    Da_ = test::density_matrix(nbf_, 5, 7, 4.0);
    Db_ = test::density_matrix(nbf_, 4, 31, 5.0);
    // The atomic-density partition: one occupied orbital per atom, on its
    // two most diffuse s functions, so that the atom densities stay above
    // the partition's floor (1e-12, where it turns flat) wherever the
    // molecular density counts.
    for (int a = 0; a < basis_->natom; ++a) {
      AtomicBasisBlock* b = basis_->atoms[a];
      for (int k = 0; k < b->nf * b->nf; ++k) b->orb[k] = 0.0;
      for (int k = 0; k < b->nf; ++k) b->occ[k] = 0.0;
      int last = 0;
      for (int sh = 0; sh < b->ns; ++sh)
        if (b->lshell[sh] == 0) last = sh;
      b->orb[b->fshell[last]] = 1.0;
      b->orb[b->fshell[last - 1]] = 0.5;
      b->occ[0] = a == 0 ? 2.0 : 1.0;
    }
    testing::internal::CaptureStdout();
    gridKbb(basis_, grid_, Da_.data(), Da_.data(), 1, 2, functional_orbital_xc_derivatives("S"));
    testing::internal::GetCapturedStdout();
    // Functions and neighbour lists cut off far below what the differences
    // resolve: a cut-off that moves with the atoms is a step in the energy.
    grid_->cutoff[0] = grid_->cutoff[1] = 1e-17;
    grid_->type = GetParam();
  }
  void TearDown() override { disk_close(); }
  // Energy (and matrices) at the present coordinates, weights rebuilt.
  double energy(const FunctionalDescriptor& f, int restricted, std::vector<double>* Fa = nullptr) {
    std::vector<double> W(grid_->ngrid[0]), a(h_), b(h_);
    gridWbb(W.data(), nullptr, nullptr, basis_, grid_, 1);
    double e[3];
    gridFbb(e, a.data(), b.data(), Da_.data(), Db_.data(), basis_, grid_, W.data(), f, restricted, 1);
    if (Fa) *Fa = a;
    return e[0] + e[1] + e[2];
  }
  template <class G>
  std::vector<double> central(G value, int size) {
    std::vector<double> d;
    const double step = this->step();
    for (int K = 0; K < N3_; ++K) {
      const double x = mol_->xyz[K];
      mol_->xyz[K] = x + step;
      const std::vector<double> p = value();
      mol_->xyz[K] = x - step;
      const std::vector<double> m = value();
      mol_->xyz[K] = x;
      for (int k = 0; k < size; ++k) d.push_back((p[k] - m[k]) / (2 * step));
    }
    return d;
  }
  // The atomic-density partition varies faster: at 1e-4 the differences'
  // own error reaches 1.8e-6 (3e-5 brings it below 1e-7).
  double step() const { return GetParam() == 0 ? 3e-5 : 1e-4; }
  // The central difference along a direction of the nine coordinates (a
  // quarter of the step times it, so that the displacement stays below the
  // step of one coordinate).
  template <class G>
  std::vector<double> along(G value, const double* dir) {
    const double s = step() / 4;
    const std::vector<double> x0(mol_->xyz, mol_->xyz + N3_);
    auto place = [&](double t) {
      for (int K = 0; K < N3_; ++K) mol_->xyz[K] = x0[K] + t * dir[K];
    };
    place(s);
    const std::vector<double> p = value();
    place(-s);
    const std::vector<double> m = value();
    for (int K = 0; K < N3_; ++K) mol_->xyz[K] = x0[K];
    std::vector<double> d(p.size());
    for (size_t k = 0; k < p.size(); ++k) d[k] = (p[k] - m[k]) / (2 * s);
    return d;
  }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  GridBlock* grid_;
  int nbf_ = 0, h_ = 0, N3_ = 0;
  std::vector<double> Da_, Db_;
};

// Two directions that move every coordinate, none by less than half a unit:
// an error in any one component shows along them at half its size or more.
constexpr double kDirection[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};
constexpr double kOtherDirection[9] = {-0.62, 0.88, 0.55, 0.97, -0.51, -0.74, 0.66, -0.85, 0.59};

double dot(const std::vector<double>& a, const double* d) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * d[k];
  return s;
}

double largest(const std::vector<double>& v) {
  double b = 0.0;
  for (double x : v) b = std::max(b, std::fabs(x));
  return b;
}

TEST_P(OrbitalXcDerivatives, GradientAgainstDifferencesOfTheEnergy) {
  for (const char* name : {"VWN", "PBE"}) {
    const FunctionalDescriptor f = functional_orbital_xc_derivatives(name);
    for (int restricted : {1, 0}) {
      std::vector<double> g(N3_, 0.0);
      gridEbbx(g.data(), Da_.data(), Db_.data(), basis_, grid_, f, restricted, 0);
      const std::vector<double> fd = along([&] { return std::vector<double>{energy(f, restricted)}; }, kDirection);
      // The difference is good to 1e-7: one component 2e-6 off fails.
      EXPECT_NEAR(dot(g, kDirection), fd[0], 5e-7) << name << " " << restricted;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[c] + g[3 + c] + g[6 + c], 0.0, 1e-11) << name;
      // Adds to what the caller holds; equal spins give the restricted result.
      std::vector<double> pre(N3_, 1.0), ge(N3_, 0.0);
      gridEbbx(pre.data(), Da_.data(), Db_.data(), basis_, grid_, f, restricted, 0);
      for (int K = 0; K < N3_; ++K) EXPECT_NEAR(pre[K], 1.0 + g[K], 1e-13);
      if (restricted) {
        gridEbbx(ge.data(), Da_.data(), Da_.data(), basis_, grid_, f, 0, 0);
        for (int K = 0; K < N3_; ++K) EXPECT_NEAR(ge[K], g[K], 1e-12);
      }
    }
  }
}

TEST_P(OrbitalXcDerivatives, MatrixDerivativesAndHessianAgainstDifferences) {
  const FunctionalDescriptor f = functional_orbital_xc_derivatives("PBE");
  std::vector<double> Fx(N3_ * h_, 0.0), H(N3_ * (N3_ + 1) / 2, 0.0);
  gridFbbx(Fx.data(), Fx.data(), Da_.data(), Da_.data(), basis_, grid_, f, 1, 0);
  // The matrix derivatives along the direction, every element (the
  // difference good to 5e-9 of the largest: one element 1e-6 off fails).
  const std::vector<double> fd = along(
      [&] {
        std::vector<double> F;
        energy(f, 1, &F);
        return F;
      },
      kDirection);
  const double big = largest(fd);
  for (int k = 0; k < h_; ++k) {
    double x = 0.0;
    for (int K = 0; K < N3_; ++K) x += kDirection[K] * Fx[K * h_ + k];
    EXPECT_NEAR(x, fd[k], 1e-7 * big) << k;
  }
  gridEbbxy(H.data(), Da_.data(), Db_.data(), basis_, grid_, f, 0, 0);
  auto gradient = [&] {
    std::vector<double> g(N3_, 0.0);
    gridEbbx(g.data(), Da_.data(), Db_.data(), basis_, grid_, f, 0, 0);
    return g;
  };
  auto at = [&](int R, int S) { return R >= S ? H[R * (R + 1) / 2 + S] : H[S * (S + 1) / 2 + R]; };
  if (GetParam() == 0) {
    // The atomic-density partition's floor leaves kinks in its weight
    // derivatives far out: the differences of the gradient are symmetric
    // there only to 5e-6, so each element is checked on its own.
    const std::vector<double> fg = central(gradient, N3_);
    for (int R = 0; R < N3_; ++R)
      for (int S = 0; S <= R; ++S) {
        EXPECT_NEAR(at(R, S), fg[R * N3_ + S], 1e-5) << R << " " << S;
        EXPECT_NEAR(fg[R * N3_ + S], fg[S * N3_ + R], 1e-5);
      }
  } else {
    // H times each of two directions against differences of the gradient
    // along it (good to 6e-9: one element 1e-6 off fails), and the symmetry
    // of those differences, d2 . (J d1) = d1 . (J d2).
    const std::vector<double> fg1 = along(gradient, kDirection), fg2 = along(gradient, kOtherDirection);
    for (int R = 0; R < N3_; ++R) {
      double x1 = 0.0, x2 = 0.0;
      for (int S = 0; S < N3_; ++S) x1 += at(R, S) * kDirection[S], x2 += at(R, S) * kOtherDirection[S];
      EXPECT_NEAR(x1, fg1[R], 2e-7) << R;
      EXPECT_NEAR(x2, fg2[R], 2e-7) << R;
    }
    EXPECT_NEAR(dot(fg1, kOtherDirection), dot(fg2, kDirection), 2e-7);
  }
  // Each Hessian row sums to zero over the atoms in every direction.
  for (int R = 0; R < N3_; ++R)
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (int a = 0; a < 3; ++a) {
        const int S = 3 * a + c;
        s += R >= S ? H[R * (R + 1) / 2 + S] : H[S * (S + 1) / 2 + R];
      }
      EXPECT_NEAR(s, 0.0, 1e-10);
    }
}

TEST_P(OrbitalXcDerivatives, WindowsOfWeightDerivatives) {
  const int fine = 0;
  // The window starts inside a sphere, among the inner shells of the oxygen:
  // there every atom density exceeds the atomic-density partition's floor
  // (1e-12), below which the weight is flat but its derivative, built from
  // the unfloored density derivatives, is not.
  const int64_t first = 40, count = 1500;
  std::vector<double> w(count), rows(count * N3_), X(3 * count);
  std::vector<int32_t> owner(count);
  gridWbbx(w.data(), rows.data(), X.data(), owner.data(), basis_, grid_, fine, first, count);
  const int64_t npt = grid_->ngrid[1];
  std::vector<double> W(npt), P(3 * npt);
  gridWbb(W.data(), P.data(), nullptr, basis_, grid_, fine);
  for (int64_t t = 0; t < count; ++t) {
    EXPECT_NEAR(w[t], W[first + t], 1e-15 * (1.0 + W[first + t]));
    EXPECT_EQ(X[3 * t + 2], P[3 * (first + t) + 2]);
    double rmax = 0.0;
    for (int K = 0; K < N3_; ++K) rmax = std::max(rmax, std::fabs(rows[t * N3_ + K]));
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(rows[t * N3_ + c] + rows[t * N3_ + 3 + c] + rows[t * N3_ + 6 + c], 0.0, 1e-14 * (1.0 + rmax));
  }
  // Rows against differences of the weights.
  const std::vector<double> fd = central(
      [&] {
        std::vector<double> V(npt);
        gridWbb(V.data(), nullptr, nullptr, basis_, grid_, fine);
        return std::vector<double>(V.begin() + first, V.begin() + first + count);
      },
      count);
  double big = 0.0;
  for (double x : rows) big = std::max(big, std::fabs(x));
  for (int K = 0; K < N3_; ++K)
    for (int64_t t = 0; t < count; t += 7) EXPECT_NEAR(rows[t * N3_ + K], fd[K * count + t], 1e-6 * big) << K << " " << t;
  // Gradient of sum e_t w_t; Hessian terms against differences of it.
  std::vector<double> e(count), gE(count * N3_, 0.0), grad(N3_, 0.0);
  for (int64_t t = 0; t < count; ++t) e[t] = std::sin(0.01 * t) + 0.5;
  gridEWbbx(grad.data(), nullptr, e.data(), basis_, grid_, fine, first, count);
  for (int K = 0; K < N3_; ++K) {
    double s = 0.0;
    for (int64_t t = 0; t < count; ++t) s += e[t] * rows[t * N3_ + K];
    EXPECT_NEAR(grad[K], s, 1e-13 * (1.0 + std::fabs(s)));
  }
  std::vector<double> H(N3_ * (N3_ + 1) / 2, 0.0);
  gridEWbbxy(H.data(), e.data(), gE.data(), basis_, grid_, fine, first, count);
  const std::vector<double> fg = central(
      [&] {
        std::vector<double> g(N3_, 0.0);
        gridEWbbx(g.data(), nullptr, e.data(), basis_, grid_, fine, first, count);
        return g;
      },
      N3_);
  const double bh = largest(fg);
  for (int R = 0; R < N3_; ++R)
    for (int S = 0; S <= R; ++S) EXPECT_NEAR(H[R * (R + 1) / 2 + S], fg[R * N3_ + S], 1e-6 * bh) << R << " " << S;
  // The g terms: dw (x) g + g (x) dw.
  for (auto& x : gE) x = 0.3;
  std::vector<double> H2(H.size(), 0.0);
  gridEWbbxy(H2.data(), e.data(), gE.data(), basis_, grid_, fine, first, count);
  for (int R = 0; R < N3_; ++R)
    for (int S = 0; S <= R; ++S) {
      double s = 0.0;
      for (int64_t t = 0; t < count; ++t) s += 0.3 * (rows[t * N3_ + R] + rows[t * N3_ + S]);
      EXPECT_NEAR(H2[R * (R + 1) / 2 + S] - H[R * (R + 1) / 2 + S], s, 1e-12 * (1.0 + std::fabs(s)));
    }
  // An empty window writes nothing.
  std::vector<double> keep(N3_, 2.0);
  gridEWbbx(keep.data(), nullptr, e.data(), basis_, grid_, fine, 0, 0);
  for (double x : keep) EXPECT_EQ(x, 2.0);
}

// Analytic partition, Becke's cells of order 4, the atomic-density partition.
INSTANTIATE_TEST_SUITE_P(Partitions, OrbitalXcDerivatives, testing::Values(-1, 4, 0));

}  // namespace
}  // namespace qv
