// Point-set drivers on water: the potential matrix as the adjoint of the
// density (sum_i w_i v_i . rho_i = tr(F D)), the multi-matrix forms against
// the single ones, nuclear derivatives against central differences with the
// points moving with their owner atoms, and the fitted expansion's adjoint
// pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dft/grids/grid_support.hpp"
#include "dft/grids/point_sets.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"

namespace qv {
namespace {

// Advances the caller's 64-bit state, which wraps modulo 2^64, and keeps its top 53 bits. Dividing
// by 9007199254740992 = 2^53 gives [0, 1), which is then stretched to [-1, 1). The sequence
// depends on the seed alone, so each run sees the same data.
double rnd(uint64_t& s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0;
}

class PointSets : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 29, 0);
    char path[] = "";
    disk_open(path, -128);
    const std::vector<test::Atom> atoms = {{8, 0.1, -0.05, 0.2217}, {1, 0.2, 1.4309, -0.8867}, {1, -0.1, -1.3, -0.95}};
    test::write_molecule("Molecule", atoms);
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    fit_ = rdbas(1, "Basis2", mol_);
    nbf_ = basis_->nbf;
    // Length of a packed lower triangle: the pair i >= j sits at i(i+1)/2 + j, so nbf = 3 gives 6
    // entries. Density, potential and derivative matrices here all use this layout.
    h_ = nbf_ * (nbf_ + 1) / 2;
    N3_ = 9;
    // One stream feeds all the data below, so adding, dropping or reordering a draw changes
    // everything generated after it.
    uint64_t s = 5;
    // Points around the atoms at 0.2 to 3 bohr, each owned by its centre.
    for (int i = 0; i < npt_; ++i) {
      const int A = i % 3;
      owners_.push_back(A);
      // The radius runs from 0.2 to 3.0. The two angles form a unit vector, so each offset has
      // exactly length r.
      const double r = 0.2 + 1.4 * (1.0 + rnd(s)), t = 3.0 * rnd(s), p = 1.5 * rnd(s);
      offsets_.push_back(r * std::cos(t) * std::cos(p));
      offsets_.push_back(r * std::sin(t) * std::cos(p));
      offsets_.push_back(r * std::sin(p));
      // Weights lie between 0.1 and 0.9, so no point drops out of the sums.
      w_.push_back(0.5 + 0.4 * rnd(s));
    }
    D_.resize(h_);
    for (int i = 0, k = 0; i < nbf_; ++i)
      for (int j = 0; j <= i; ++j, ++k) D_[k] = (i == j ? 0.3 : 0.05) * (1.0 + 0.5 * rnd(s));
    // Four potential values per point whatever the parameter, and ten second-derivative values,
    // the distinct entries of a symmetric 4 x 4 matrix.
    for (int k = 0; k < 4 * npt_; ++k) v_.push_back(rnd(s));
    for (int k = 0; k < 10 * npt_; ++k) f2_.push_back(0.3 * rnd(s));
  }
  void TearDown() override { disk_close(); }
  // Points at the present atom positions.
  std::vector<double> points() const {
    // Rebuilt from mol_->xyz on each call, so a displaced atom carries its own points along with
    // it.
    std::vector<double> P(3 * npt_);
    for (int i = 0; i < npt_; ++i)
      for (int c = 0; c < 3; ++c) P[3 * i + c] = mol_->xyz[3 * owners_[i] + c] + offsets_[3 * i + c];
    return P;
  }
  // Central differences of a vector-valued callable over the nuclear coordinates. The callable
  // must call points() itself, or the grid would stay behind when the atom moves. Results are
  // stored coordinate by coordinate: entry k for coordinate K is at K * size + k.
  template <class G>
  std::vector<double> central(G value) {
    std::vector<double> d;
    for (int K = 0; K < N3_; ++K) {
      const double x = mol_->xyz[K];
      mol_->xyz[K] = x + 1e-4;
      const std::vector<double> p = value();
      mol_->xyz[K] = x - 1e-4;
      const std::vector<double> m = value();
      // Restored from the saved value, not by adding the step back, so no rounding error builds up
      // in the shared geometry.
      mol_->xyz[K] = x;
      for (size_t k = 0; k < p.size(); ++k) d.push_back((p[k] - m[k]) / 2e-4);
    }
    return d;
  }
  static constexpr int npt_ = 60;
  static constexpr double eps_ = 1e-17;
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  BasisBlock* fit_;
  int nbf_ = 0, h_ = 0, N3_ = 0;
  std::vector<int32_t> owners_;
  std::vector<double> offsets_, w_, D_, v_, f2_;
};

// Trace of the product of two symmetric matrices from their packed triangles. Off-diagonal pairs
// are stored once but occur twice, hence the factor 2: for nbf = 2 it is F0 X0 + 2 F1 X1 + F2 X2.
double trace(const std::vector<double>& F, const double* X, int nbf) {
  double t = 0.0;
  for (int i = 0, k = 0; i < nbf; ++i)
    for (int j = 0; j <= i; ++j, ++k) t += (i == j ? 1.0 : 2.0) * F[k] * X[k];
  return t;
}

TEST_P(PointSets, PotentialIsTheAdjointOfTheDensity) {
  // r is the number of values per point: one for parameter 0, four otherwise.
  const int a = GetParam(), r = a != 0 ? 4 : 1;
  const std::vector<double> P = points();
  std::vector<double> rho(r * npt_), F(h_, 0.0), v(r * npt_);
  // gridVbb takes r values per point, so the stride-4 data is packed down first.
  for (int i = 0; i < npt_; ++i)
    for (int c = 0; c < r; ++c) v[r * i + c] = v_[4 * i + c];
  gridDbb(rho.data(), P.data(), D_.data(), basis_, a, npt_, eps_);
  gridVbb(F.data(), v.data(), w_.data(), P.data(), basis_, a, npt_, eps_);
  double s = 0.0;
  for (int i = 0; i < npt_; ++i)
    for (int c = 0; c < r; ++c) s += w_[i] * v[r * i + c] * rho[r * i + c];
  EXPECT_NEAR(trace(F, D_.data(), nbf_), s, 1e-12 * std::fabs(s));
  // Two matrices at once: the single forms, point-major records.
  std::vector<double> D1(2 * h_), out1(2 * r * npt_), out0(r * npt_), v2(2 * r * npt_), F1(2 * h_, 0.0), Fs(h_, 0.0);
  for (int k = 0; k < h_; ++k) {
    D1[k] = D_[k];
    D1[h_ + k] = 0.5 * D_[k] * (k % 3);
  }
  for (int i = 0; i < npt_; ++i)
    for (int c = 0; c < r; ++c) {
      v2[(2 * i) * r + c] = v[r * i + c];
      v2[(2 * i + 1) * r + c] = -2.0 * v[r * i + c];
    }
  gridD1bb(out1.data(), out0.data(), P.data(), D1.data(), D_.data(), basis_, a, npt_, 2, eps_);
  gridV1bb(F1.data(), v2.data(), w_.data(), P.data(), basis_, a, npt_, 2, eps_);
  std::vector<double> second(r * npt_);
  gridDbb(second.data(), P.data(), D1.data() + h_, basis_, a, npt_, eps_);
  for (int i = 0; i < npt_; ++i)
    for (int c = 0; c < r; ++c) {
      // Densities must agree bit for bit with the single-matrix driver; the potential matrices
      // further down are allowed rounding differences.
      EXPECT_EQ(out0[r * i + c], rho[r * i + c]);
      EXPECT_EQ(out1[(2 * i) * r + c], rho[r * i + c]);
      EXPECT_EQ(out1[(2 * i + 1) * r + c], second[r * i + c]);
    }
  for (int k = 0; k < h_; ++k) {
    EXPECT_NEAR(F1[k], F[k], 1e-14 * (1.0 + std::fabs(F[k])));
    EXPECT_NEAR(F1[h_ + k], -2.0 * F[k], 1e-13 * (1.0 + std::fabs(F[k])));
  }
  // No points: nothing touched.
  std::vector<double> keep(h_, 4.0);
  gridVbb(keep.data(), v.data(), w_.data(), P.data(), basis_, a, 0, eps_);
  for (double x : keep) EXPECT_EQ(x, 4.0);
}

TEST_P(PointSets, NuclearDerivativesAgainstDifferences) {
  // e counts the values per point and atom, three directions times r, so a point's record in rx
  // holds 3e values: 9 or 36.
  const int a = GetParam(), r = a != 0 ? 4 : 1, e = a != 0 ? 12 : 3;
  std::vector<double> P = points(), rho(r * npt_), rx(e * 3 * npt_);
  gridDbbx(rho.data(), rx.data(), P.data(), owners_.data(), D_.data(), basis_, a, npt_, eps_);
  const std::vector<double> fd = central([&] {
    std::vector<double> q(r * npt_);
    const std::vector<double> Q = points();
    gridDbb(q.data(), Q.data(), D_.data(), basis_, a, npt_, eps_);
    return q;
  });
  // Entry of point i, atom A, direction d, component c.
  auto x = [&](int i, int K, int c) { return rx[int64_t{i} * e * 3 + (a != 0 ? 4 * K + c : K)]; };
  // The tolerance scales with the largest derivative, because the difference error does not shrink
  // along with small entries.
  double big = 0.0;
  for (double t : rx) big = std::max(big, std::fabs(t));
  for (int K = 0; K < N3_; ++K)
    for (int i = 0; i < npt_; ++i)
      for (int c = 0; c < r; ++c) EXPECT_NEAR(x(i, K, c), fd[K * r * npt_ + r * i + c], 1e-7 * big) << K << i << c;
  // G = sum w v . drho; Gp the unweighted per-point terms.
  std::vector<double> G(N3_, 0.0), Gp(N3_ * npt_, 0.0), H(N3_ * (N3_ + 1) / 2, 0.0);
  // Both drivers read v at stride 4 even when r is 1, unlike gridVbb, so v_ is passed unpacked.
  gridVDbbx(G.data(), nullptr, D_.data(), v_.data(), w_.data(), P.data(), owners_.data(), basis_, a, npt_, eps_);
  gridVDbbxy(H.data(), Gp.data(), D_.data(), v_.data(), f2_.data(), w_.data(), P.data(), owners_.data(), basis_, a,
             npt_, eps_);
  for (int K = 0; K < N3_; ++K) {
    double s = 0.0;
    for (int i = 0; i < npt_; ++i) {
      double t = 0.0;
      for (int c = 0; c < r; ++c) t += v_[4 * i + c] * x(i, K, c);
      EXPECT_NEAR(Gp[i * N3_ + K], t, 1e-12 * (1.0 + std::fabs(t)));
      s += w_[i] * t;
    }
    EXPECT_NEAR(G[K], s, 1e-12 * (1.0 + std::fabs(s)));
  }
  // H: differences of G with v = v0 + f2 rho (f2 the symmetric 4 x 4 or 1 x 1
  // matrix of the ten values).
  static const int kSame[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 7}, {2, 5, 6, 8}, {3, 7, 8, 9}};
  // Subtracting f2 rho0 makes v0 + f2 rho equal v_ at the undisplaced geometry, the same potential
  // that was given to gridVDbbxy. Without it the differences would belong to another potential.
  std::vector<double> rho0(r * npt_), v0(4 * npt_);
  gridDbb(rho0.data(), P.data(), D_.data(), basis_, a, npt_, eps_);
  for (int i = 0; i < npt_; ++i)
    for (int c = 0; c < 4; ++c) {
      v0[4 * i + c] = v_[4 * i + c];
      if (c < r)
        for (int b = 0; b < r; ++b) v0[4 * i + c] -= f2_[10 * i + kSame[c][b]] * rho0[r * i + b];
    }
  // The potential is rebuilt from the displaced density, so the differences hold both the second
  // derivatives of the density and the f2 response term.
  const std::vector<double> fh = central([&] {
    std::vector<double> q(r * npt_), vv = v0, g(N3_, 0.0);
    const std::vector<double> Q = points();
    gridDbb(q.data(), Q.data(), D_.data(), basis_, a, npt_, eps_);
    for (int i = 0; i < npt_; ++i)
      for (int c = 0; c < r; ++c)
        for (int b = 0; b < r; ++b) vv[4 * i + c] += f2_[10 * i + kSame[c][b]] * q[r * i + b];
    gridVDbbx(g.data(), nullptr, D_.data(), vv.data(), w_.data(), Q.data(), owners_.data(), basis_, a, npt_, eps_);
    return g;
  });
  double bh = 0.0;
  for (double t : fh) bh = std::max(bh, std::fabs(t));
  // fh[S * N3_ + R] is the change of G[R] along coordinate S. For R = 2, S = 1, H[4] is compared
  // with fh[11].
  for (int R = 0; R < N3_; ++R)
    for (int S = 0; S <= R; ++S) EXPECT_NEAR(H[R * (R + 1) / 2 + S], fh[S * N3_ + R], 1e-7 * bh) << R << " " << S;
}

TEST_P(PointSets, PotentialDerivativesAgainstDifferences) {
  const int a = GetParam(), r = a != 0 ? 4 : 1, e = a != 0 ? 12 : 3;
  // Weights w_i (1 + 0.1 alpha . R), potentials v0 + m rho_i(R) (m a scalar
  // on every component), both moving with the geometry.
  const double alpha[9] = {0.3, -0.2, 0.1, 0.5, 0.4, -0.6, 0.2, 0.1, -0.3}, m = 0.7;
  // Copy of the starting geometry. There t is zero and weights() returns w_ itself, which is why
  // gridVbbx below can be given w_ directly.
  std::vector<double> R0(mol_->xyz, mol_->xyz + 9);
  auto weights = [&] {
    double t = 0.0;
    for (int K = 0; K < 9; ++K) t += alpha[K] * (mol_->xyz[K] - R0[K]);
    std::vector<double> w(npt_);
    for (int i = 0; i < npt_; ++i) w[i] = w_[i] * (1.0 + 0.1 * t);
    return w;
  };
  auto potentials = [&](const std::vector<double>& Q) {
    std::vector<double> q(r * npt_), v(r * npt_);
    gridDbb(q.data(), Q.data(), D_.data(), basis_, a, npt_, eps_);
    // Here v_ is read contiguously, r values per point, not at stride 4 as in the tests above.
    for (int k = 0; k < r * npt_; ++k) v[k] = v_[k] + m * q[k];
    return v;
  };
  const std::vector<double> P = points(), v = potentials(P);
  std::vector<double> rho(r * npt_), rx(e * 3 * npt_), dv(N3_ * r * npt_), dw(N3_ * npt_);
  gridDbbx(rho.data(), rx.data(), P.data(), owners_.data(), D_.data(), basis_, a, npt_, eps_);
  for (int i = 0; i < npt_; ++i)
    for (int K = 0; K < N3_; ++K) {
      // Exact derivatives of the two model functions: the weight is linear in the coordinates, and
      // the potential follows the density with factor m. In dv the coordinate runs outside the
      // component.
      dw[i * N3_ + K] = 0.1 * alpha[K] * w_[i];
      for (int c = 0; c < r; ++c) dv[(i * N3_ + K) * r + c] = m * rx[int64_t{i} * e * 3 + (a != 0 ? 4 * K + c : K)];
    }
  std::vector<double> Fx(N3_ * h_, 0.0);
  gridVbbx(Fx.data(), dv.data(), dw.data(), v.data(), w_.data(), P.data(), owners_.data(), basis_, a, npt_, eps_);
  // Weights, potentials, points and basis centres all move together, so Fx has to contain every
  // one of these contributions.
  const std::vector<double> fd = central([&] {
    const std::vector<double> Q = points(), vv = potentials(Q), w = weights();
    std::vector<double> F(h_, 0.0);
    gridVbb(F.data(), vv.data(), w.data(), Q.data(), basis_, a, npt_, eps_);
    return F;
  });
  double big = 0.0;
  for (double t : fd) big = std::max(big, std::fabs(t));
  // Fx holds one packed triangle per coordinate, the same order central() produces, so one running
  // index serves both.
  for (int k = 0; k < N3_ * h_; ++k) EXPECT_NEAR(Fx[k], fd[k], 1e-7 * big) << k;
}

INSTANTIATE_TEST_SUITE_P(Levels, PointSets, testing::Values(0, 1));

// Runs once without a parameter, so neither this body nor SetUp may call GetParam().
TEST_F(PointSets, FittedExpansionAndProjectionAreAdjoint) {
  const std::vector<double> P = points();
  const int nfit = fit_->nbf;
  // s starts at 9 to show that gridSa overwrites its output, and the extra last slot of out
  // catches a write past the final point.
  std::vector<double> c(nfit), s(nfit, 9.0), out(npt_ + 1, -3.0), vals(npt_);
  for (int k = 0; k < nfit; ++k) c[k] = std::sin(k + 0.5);
  for (int i = 0; i < npt_; ++i) vals[i] = std::cos(0.3 * i);
  gridDa(out.data(), c.data(), P.data(), fit_, npt_, 0x1p-64);
  gridSa(s.data(), vals.data(), w_.data(), P.data(), fit_, npt_, 0x1p-64);
  EXPECT_EQ(out[npt_], -3.0);
  // Adjointness: contracting the projection s with c must equal the weighted sum of vals times the
  // expansion of c at the points.
  double left = 0.0, right = 0.0;
  for (int k = 0; k < nfit; ++k) left += c[k] * s[k];
  for (int i = 0; i < npt_; ++i) right += w_[i] * vals[i] * out[i];
  EXPECT_NEAR(left, right, 1e-13 * std::fabs(right));
  // No points: s still cleared, out untouched.
  gridSa(s.data(), vals.data(), w_.data(), P.data(), fit_, 0, 0x1p-64);
  for (double x : s) EXPECT_EQ(x, 0.0);
  std::vector<double> none(2, -3.0);
  gridDa(none.data(), c.data(), P.data(), fit_, 0, 0x1p-64);
  EXPECT_EQ(none[0], -3.0);
}

}  // namespace
}  // namespace qv
