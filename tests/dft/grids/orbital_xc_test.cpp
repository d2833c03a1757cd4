// Exchange-correlation energies, Kohn-Sham matrices and their response on
// orbital-basis densities, on one process: the Slater exchange of a single
// Gaussian density against its closed form, dE = tr(F dD) and dF = F1 against
// central differences of the density matrix, restricted against unrestricted
// calls with equal spins, kept basis values against computed ones, and the
// refusal of functionals the grid cannot take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/orbital_xc_derivatives.hpp"
#include "dft/grids/xc_batches.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// tiny: no small-density damping (closed forms and finite differences see
// the bare functional).
FunctionalDescriptor functional_orbital_xc(const char* name, bool tiny = false) {
  FunctionalDescriptor f{};
  f.zero[0] = tiny ? 1e-30 : 7.62939453125e-06;  // 2^-17
  f.rho_floor = kRhoFloor;
  EXPECT_EQ(xcname(&f, name), 0) << name;
  return f;
}

// Packed tr(F X) of two symmetric matrices.
double trace(const std::vector<double>& F, const std::vector<double>& X, int nbf) {
  double t = 0.0;
  for (int i = 0, k = 0; i < nbf; ++i)
    for (int j = 0; j <= i; ++j, ++k) t += (i == j ? 1.0 : 2.0) * F[k] * X[k];
  return t;
}

class OrbitalXc : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 30, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }
  // Molecule, bases, a grid built on the diagonal density and its weights.
  void load(const std::vector<test::Atom>& atoms, double fine, int nadd) {
    test::write_molecule("Molecule", atoms);
    test::write_bases();
    test::write_default_grid(atoms, fine, 1e-5, -1, nadd);
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    nbf_ = basis_->nbf;
    h_ = nbf_ * (nbf_ + 1) / 2;
    D_ = test::density_matrix(nbf_, 5, 7, 4.0);
    testing::internal::CaptureStdout();
    gridKbb(basis_, grid_, D_.data(), D_.data(), 1, 2, functional_orbital_xc("S"));
    testing::internal::GetCapturedStdout();
    W_.resize(grid_->ngrid[0]);
    gridWbb(W_.data(), nullptr, nullptr, basis_, grid_, 1);
  }
  double energy(const FunctionalDescriptor& f, const std::vector<double>& Da, const std::vector<double>& Db,
                int restricted, std::vector<double>* Fa = nullptr, std::vector<double>* Fb = nullptr) {
    std::vector<double> a(h_), b(h_);
    double e[3];
    gridFbb(e, a.data(), b.data(), Da.data(), Db.data(), basis_, grid_, W_.data(), f, restricted, 1);
    if (Fa) *Fa = a;
    if (Fb) *Fb = b;
    return e[0] + e[1] + e[2];
  }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  GridBlock* grid_;
  int nbf_ = 0, h_ = 0;
  std::vector<double> D_, W_;
};

// rho_s = d phi^2, phi = N exp(-a r^2) one s function of a lone oxygen:
// E_x = -(3/4)(3/pi)^(1/3) 2^(4/3) (d N^2)^(4/3) (3 pi / (8 a))^(3/2).
TEST_F(OrbitalXc, SlaterExchangeOfAGaussianAgainstItsClosedForm) {
  load({{8, 0.0, 0.0, 0.0}}, 1e-8, 64);
  const AtomicBasisBlock* b = basis_->atoms[0];
  for (int s : {2, 3, 4}) {  // exponents 3.5, 0.9, 0.22
    ASSERT_EQ(b->lshell[s], 0);
    const int f = b->fshell[s];
    double a = 0.0;
    for (int p = 0; p < b->np; ++p)
      if (b->c1[p * b->ns + s] != 0.0) a = b->exps[p];
    std::vector<double> D(h_, 0.0);
    D[f * (f + 1) / 2 + f] = 0.8;
    // N from the basis values at the nucleus.
    const double P[3] = {0.0, 0.0, 0.0};
    const int32_t list[2] = {0, -1};
    std::vector<double> v(nbf_);
    std::vector<int32_t> index(nbf_), offs(2);
    bfsiz(basis_, 1e-20);
    const int n = bfval0(basis_, P, list, v.data(), index.data(), offs.data());
    double N = 0.0;
    for (int k = 0; k < n; ++k)
      if (index[k] == f) N = v[k];
    const double closed = -0.75 * std::cbrt(3.0 / std::numbers::pi) * std::cbrt(16.0) *
                          std::pow(0.8 * N * N, 4.0 / 3.0) * std::pow(3.0 * std::numbers::pi / (8.0 * a), 1.5);
    const double e = energy(functional_orbital_xc("S", true), D, D, 1);
    EXPECT_NEAR(e, closed, 1e-8 * std::fabs(closed)) << "exponent " << a;
  }
}

TEST_F(OrbitalXc, EnergyChangeIsTheTraceWithTheMatrix) {
  load(test::water(), 1e-7, 0);
  const std::vector<double> X = test::density_matrix(nbf_, 3, 11, 40.0), Y = test::density_matrix(nbf_, 4, 23, 50.0);
  const std::vector<double> Db = test::density_matrix(nbf_, 4, 31, 5.0);
  for (const char* name : {"S", "VWN", "PBE", "BLYP"}) {
    const FunctionalDescriptor f = functional_orbital_xc(name, true);
    std::vector<double> Fa, Fb, Ga, Gb;
    // Restricted: both spins change, dE = 2 tr(F dD).
    energy(f, D_, D_, 1, &Fa);
    const double eps = 1e-4;
    auto shifted = [&](const std::vector<double>& D, const std::vector<double>& Z, double t) {
      std::vector<double> r = D;
      for (int k = 0; k < h_; ++k) r[k] += t * Z[k];
      return r;
    };
    const double fd = (energy(f, shifted(D_, X, eps), shifted(D_, X, eps), 1) -
                       energy(f, shifted(D_, X, -eps), shifted(D_, X, -eps), 1)) / (2 * eps);
    EXPECT_NEAR(fd, 2.0 * trace(Fa, X, nbf_), 1e-7 * std::fabs(fd)) << name;
    // Unrestricted: each spin's matrix is its own derivative.
    // Alpha along X and beta along Y at once: one difference.
    const double e = energy(f, D_, Db, 0, &Ga, &Gb);
    const double fab = (energy(f, shifted(D_, X, eps), shifted(Db, Y, eps), 0) -
                        energy(f, shifted(D_, X, -eps), shifted(Db, Y, -eps), 0)) / (2 * eps);
    EXPECT_NEAR(fab, trace(Ga, X, nbf_) + trace(Gb, Y, nbf_), 1e-7 * std::fabs(fab)) << name;
    // Equal spins: the restricted call in the unrestricted form.
    std::vector<double> Ha, Hb;
    const double er = energy(f, D_, D_, 1, &Fa), eu = energy(f, D_, D_, 0, &Ha, &Hb);
    EXPECT_NEAR(er, eu, 1e-13 * std::fabs(er)) << name;
    for (int k = 0; k < h_; ++k) {
      EXPECT_NEAR(Ha[k], Fa[k], 1e-13 * (1.0 + std::fabs(Fa[k])));
      EXPECT_NEAR(Ha[k], Hb[k], 1e-13 * (1.0 + std::fabs(Fa[k])));
    }
    EXPECT_NE(e, er);
  }
}

TEST_F(OrbitalXc, ResponseIsTheDerivativeOfTheMatrix) {
  load(test::water(), 1e-7, 0);
  const int n = 2;
  std::vector<double> D1(n * h_), E1(n * h_);
  const std::vector<double> X = test::density_matrix(nbf_, 3, 11, 40.0), Y = test::density_matrix(nbf_, 2, 13, 30.0);
  const std::vector<double> Db = test::density_matrix(nbf_, 4, 31, 5.0);
  std::copy(X.begin(), X.end(), D1.begin());
  std::copy(Y.begin(), Y.end(), D1.begin() + h_);
  const std::vector<double> Z = test::density_matrix(nbf_, 2, 17, 35.0);
  std::copy(Z.begin(), Z.end(), E1.begin());
  std::copy(X.begin(), X.end(), E1.begin() + h_);
  const double eps = 1e-4;
  for (const char* name : {"S", "VWN", "PBE"}) {
    const FunctionalDescriptor f = functional_orbital_xc(name, true);
    for (int restricted : {1, 0}) {
      std::vector<double> F1a(n * h_, 0.0), F1b(n * h_, 0.0);
      gridF1bb(F1a.data(), restricted ? F1a.data() : F1b.data(), D1.data(), restricted ? D1.data() : E1.data(),
               D_.data(), restricted ? D_.data() : Db.data(), basis_, grid_, W_.data(), f, restricted, n);
      // Along one combination of the n response densities (weights c_l): the
      // sum of their matrices against the difference of the matrix.
      const double c[n] = {0.7, -1.3};
      auto at = [&](double t, std::vector<double>* Fa, std::vector<double>* Fb) {
        std::vector<double> a = D_, b = restricted ? D_ : Db;
        for (int l = 0; l < n; ++l)
          for (int k = 0; k < h_; ++k) {
            a[k] += t * c[l] * D1[l * h_ + k];
            b[k] += t * c[l] * (restricted ? D1 : E1)[l * h_ + k];
          }
        energy(f, a, b, restricted, Fa, Fb);
      };
      std::vector<double> pa, pb, ma, mb, Sa(h_, 0.0), Sb(h_, 0.0);
      at(eps, &pa, &pb);
      at(-eps, &ma, &mb);
      for (int l = 0; l < n; ++l)
        for (int k = 0; k < h_; ++k) {
          Sa[k] += c[l] * F1a[l * h_ + k];
          Sb[k] += c[l] * F1b[l * h_ + k];
        }
      double big = 0.0;
      for (int k = 0; k < h_; ++k) big = std::max(big, std::fabs(Sa[k]));
      for (int k = 0; k < h_; ++k) {
        EXPECT_NEAR(Sa[k], (pa[k] - ma[k]) / (2 * eps), 1e-6 * big) << name << restricted << k;
        if (!restricted) {
          EXPECT_NEAR(Sb[k], (pb[k] - mb[k]) / (2 * eps), 1e-6 * big) << name << k;
        }
      }
      // The driver adds: a second call doubles, n = 0 leaves what was there.
      std::vector<double> twice = F1a;
      gridF1bb(twice.data(), restricted ? twice.data() : F1b.data(), D1.data(), restricted ? D1.data() : E1.data(),
               D_.data(), restricted ? D_.data() : Db.data(), basis_, grid_, W_.data(), f, restricted, n);
      for (int k = 0; k < n * h_; ++k) EXPECT_NEAR(twice[k], 2.0 * F1a[k], 1e-14 * (1.0 + std::fabs(F1a[k])));
      std::vector<double> keep(h_, 3.0);
      gridF1bb(keep.data(), keep.data(), D1.data(), D1.data(), D_.data(), D_.data(), basis_, grid_, W_.data(), f, 1,
               0);
      for (double x : keep) EXPECT_EQ(x, 3.0);
    }
  }
}

// Basis values kept between calls are a cache: a later call with another
// density gives the bits of the call that computes them, whether all atoms,
// some or none fit the store.
TEST_F(OrbitalXc, KeptValuesGiveTheBitsOfComputedOnes) {
  load(test::water(), 1e-7, 0);
  const std::vector<double> Da = test::density_matrix(nbf_, 3, 11, 6.0), Db = test::density_matrix(nbf_, 4, 31, 5.0);
  for (const char* name : {"S", "BLYP"}) {
    const FunctionalDescriptor f = functional_orbital_xc(name);
    for (int restricted : {1, 0}) {
      const std::vector<double>& Dbeta = restricted ? Da : Db;
      auto call = [&](XcKept* kept, const std::vector<double>& A, const std::vector<double>& B,
                      std::vector<double>& out) {
        std::vector<double> Fa(h_), Fb(h_);
        double e[3];
        gridFbb(e, Fa.data(), restricted ? Fa.data() : Fb.data(), A.data(), B.data(), basis_, grid_, W_.data(), f,
                restricted, 1, kept);
        out.assign(e, e + 3);
        out.insert(out.end(), Fa.begin(), Fa.end());
        if (!restricted) out.insert(out.end(), Fb.begin(), Fb.end());
      };
      std::vector<double> want, got;
      call(nullptr, Da, Dbeta, want);
      XcKept count;
      call(&count, D_, D_, got);
      ASSERT_GT(count.need, 0);
      // capacity, atoms kept: all, one or two, none (the first batch does not fit).
      const int64_t capacities[] = {count.need, count.need / 2, 1};
      for (int64_t capacity : capacities) {
        XcKept kept;
        kept.capacity = capacity;
        kept.store = arena_alloc<double>(capacity);
        call(&kept, D_, D_, got);  // fills the store on another density
        for (int pass = 0; pass < 2; ++pass) {
          call(&kept, Da, Dbeta, got);
          ASSERT_EQ(got.size(), want.size());
          EXPECT_EQ(std::memcmp(got.data(), want.data(), 8 * want.size()), 0)
              << name << " restricted " << restricted << " capacity " << capacity << " pass " << pass;
        }
        if (capacity == count.need) {
          EXPECT_EQ(kept.atoms, 3);
          EXPECT_EQ(kept.used, count.need);
        } else if (capacity == 1) {
          EXPECT_EQ(kept.atoms, 0);
        } else {
          EXPECT_GE(kept.atoms, 0);
          EXPECT_LT(kept.atoms, 3);
          EXPECT_LE(kept.used, capacity);
        }
        arena_free(kept.store);
      }
    }
  }
}

// A density matrix over s functions only is the same in any orientation; the
// grid's axes follow the molecule, so a rigid rotation leaves the energy
// unchanged and turns the gradient with it.
TEST_F(OrbitalXc, RotationLeavesTheEnergyAndTurnsTheGradient) {
  const double axis[3] = {0.48, -0.6, 0.64};
  double R[9];
  test::rotation(R, axis, 0.7);
  const double shift[3] = {0.3, -0.2, 0.1};
  const FunctionalDescriptor f = functional_orbital_xc("PBE");
  double E[2];
  std::vector<double> G[2];
  for (int turn = 0; turn < 2; ++turn) {
    if (turn == 1) {
      disk_close();
      char path[] = "";
      disk_open(path, -256);
    }
    const std::vector<test::Atom> atoms = turn == 0 ? test::water() : test::moved(test::water(), R, shift);
    load(atoms, 1e-7, 0);
    std::vector<double> D(h_, 0.0);
    std::vector<int> s;
    for (int a = 0; a < basis_->natom; ++a)
      for (int sh = 0; sh < basis_->atoms[a]->ns; ++sh)
        if (basis_->atoms[a]->lshell[sh] == 0) s.push_back(basis_->fatom[a] + basis_->atoms[a]->fshell[sh]);
    for (size_t i = 0; i < s.size(); ++i)
      for (size_t j = 0; j <= i; ++j) D[s[i] * (s[i] + 1) / 2 + s[j]] = i == j ? 0.4 : 0.05;
    // The sphere sizes chosen on this density, the same in both orientations.
    testing::internal::CaptureStdout();
    gridKbb(basis_, grid_, D.data(), D.data(), 1, 2, functional_orbital_xc("S"));
    testing::internal::GetCapturedStdout();
    W_.resize(grid_->ngrid[0]);
    gridWbb(W_.data(), nullptr, nullptr, basis_, grid_, 1);
    std::vector<double> F(h_);
    double e[3];
    gridFbb(e, F.data(), F.data(), D.data(), D.data(), basis_, grid_, W_.data(), f, 1, 1);
    E[turn] = e[0] + e[1] + e[2];
    G[turn].assign(3 * basis_->natom, 0.0);
    gridEbbx(G[turn].data(), D.data(), D.data(), basis_, grid_, f, 1, 1);
  }
  EXPECT_NEAR(E[1], E[0], 1e-9 * std::fabs(E[0]));
  for (int a = 0; a < 3; ++a)
    for (int r = 0; r < 3; ++r) {
      double t = 0.0;
      for (int c = 0; c < 3; ++c) t += R[3 * r + c] * G[0][3 * a + c];
      EXPECT_NEAR(G[1][3 * a + r], t, 1e-7) << a << " " << r;
    }
}

class OrbitalXcDeath : public OrbitalXc {};

TEST_F(OrbitalXcDeath, FunctionalsOutsideTheGradientLevels) {
  load({{1, 0.0, 0.0, 0.0}}, 1e-6, 0);
  FunctionalDescriptor f = functional_orbital_xc("S");
  f.level = 2;
  std::vector<double> F(h_);
  double e[3];
  QV_EXPECT_STOP(gridFbb(e, F.data(), F.data(), D_.data(), D_.data(), basis_, grid_, W_.data(), f, 1, 1),
                 "gridFbb: the functional with exchange code 1 and correlation code 0 \\(gradient level 2\\)");
  QV_EXPECT_STOP(gridF1bb(F.data(), F.data(), D_.data(), D_.data(), D_.data(), D_.data(), basis_, grid_, W_.data(), f,
                          1, 1),
                 "gridF1bb: the functional");
}

}  // namespace
}  // namespace qv
