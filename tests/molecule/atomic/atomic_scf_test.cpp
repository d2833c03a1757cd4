// Kohn-Sham SCF of one spherical atom (Becke 88 exchange only, cc-pVTZ from
// data/basis.lib) against independent values of the same model:
//  - tools/reference/atomic_scf_ref.py, a pure-Python solver written apart
//    (its own basis parser, numerical radial quadrature of every integral on
//    1500 points, Hartree potential by radial Poisson integration, Becke 88
//    and the small-density damping written from their formulas, Jacobi
//    eigen-solver). "model": exchange-correlation on this program's 30/40/60
//    point radial grid (what the program must reproduce); "fine": on the
//    1500-point grid (the converged model; 3000 points agree to 1e-10).
//  - psi4 1.3.2 (Debian), UKS with a Becke-88-exchange-only functional
//    (x_functionals GGA_X_B88, no correlation), cc-pVTZ with spherical
//    functions, 300 radial x 590 angular points (500 x 974 changes nothing
//    above 3e-10), e_convergence 1e-11: tools/reference/psi4_b88x_atoms.py.
//    psi4 has no damping and no shared alpha/beta orbitals: it is compared
//    with this program's undamped runs, plus the restricted-minus-unrestricted
//    gap of the Python solver for the open shells Li, N, Na. The Python
//    solver in unrestricted undamped mode reproduces psi4 to 2e-8 hartree for
//    all seven atoms (validating its integrals and functional).
// Tolerances: 2e-7 hartree against the "model" values (the SCF stops at an
// energy change below 1e-8 with damped densities); 5e-5 against "fine"
// (the 30-60 point radial grid with the damping's sharp small-density
// switch); 1e-5 against psi4 for undamped runs (grid error below 1.2e-6).
#include "molecule/atomic/atomic_scf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kC;
constexpr int kWidth = 32;
const std::string kLibrary = std::string(QV_DATA_DIR) + "/basis.lib";

constexpr double kModelTol = 2e-7;
constexpr double kGridTol = 5e-5;
constexpr double kPsi4Tol = 1e-5;

// Ground-state electrons per l of the neutral atoms used here.
std::vector<int> electrons(int Z) {
  switch (Z) {
    case 1:
      return {1};
    case 2:
      return {2};
    case 3:
      return {3};
    case 6:
      return {4, 2};
    case 7:
      return {4, 3};
    case 8:
      return {4, 4};
    case 10:
      return {4, 6};
    case 11:
      return {5, 6};
    case 18:
      return {6, 12};
    default:
      return {};
  }
}

// The B88-only descriptor the atomic guess passes.
FunctionalDescriptor becke88(bool damped = true) {
  FunctionalDescriptor f;
  std::memset(&f, 0, sizeof f);
  f.dft_frac = 1.0;
  f.xcode = 8;
  f.ccode = 0;
  f.level = 1;
  f.rho_floor = kRhoFloor;
  if (damped) {
    f.zero[0] = std::ldexp(1.0, -16);
    f.zero[1] = std::ldexp(1.0, -13);
  } else {
    f.zero[0] = 1e-30;  // one fixed threshold far below every density that counts
    f.zero[1] = 0.0;
  }
  return f;
}

// Per-l work of one atom: occupations and start orbitals from the core
// Hamiltonian diagonalised in the orthonormalised basis.
struct Problem {
  const AtomicBasisBlock* block = nullptr;
  std::vector<std::vector<double>> na, nb, C, e;
  std::vector<double*> pna, pnb, pC, pe;

  Problem(const AtomicBasisBlock* b, int Z, const std::vector<int>& el) : block(b) {
    const int L = b->lmax;
    na.resize(L + 1);
    nb.resize(L + 1);
    C.resize(L + 1);
    e.resize(L + 1);
    std::vector<std::vector<double>> S(L + 1), H(L + 1);
    std::vector<double*> pS, pH;
    for (int l = 0; l <= L; ++l) {
      const int n = b->nsl[l];
      S[l].assign(n * (n + 1) / 2 + 1, 0.0);
      H[l].assign(n * (n + 1) / 2 + 1, 0.0);
      pS.push_back(S[l].data());
      pH.push_back(H[l].data());
      // Shells of l filled in order, alpha first, g = 2l + 1 per spin.
      na[l].assign(n, 0.0);
      nb[l].assign(n, 0.0);
      int left = l < static_cast<int>(el.size()) ? el[l] : 0;
      const int g = 2 * l + 1;
      for (int k = 0; k < n && left > 0; ++k, left -= 2 * g) {
        na[l][k] = std::min(left, g);
        nb[l][k] = left > g ? std::min(left - g, g) : 0;
      }
    }
    atSbb(pS.data(), b);
    atTbb(pH.data(), b);
    atVbbq(pH.data(), b, Z, 0.0);
    for (int l = 0; l <= L; ++l) {
      const int n = b->nsl[l];
      std::vector<double> U(n * n + 1), s(n + 1), X(n * n + 1), T(n * n + 1), Hp(n * (n + 1) / 2 + 1);
      jacdiag(S[l].data(), U.data(), s.data(), n, 0);
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) X[k * n + i] = U[k * n + i] / std::sqrt(s[k]);
      // H' = X^T H X, packed.
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
          double v = 0.0;
          for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q) {
              const double h = p >= q ? H[l][p * (p + 1) / 2 + q] : H[l][q * (q + 1) / 2 + p];
              v += X[j * n + p] * h * X[i * n + q];
            }
          Hp[j * (j + 1) / 2 + i] = v;
        }
      C[l] = X;
      e[l].assign(n + 1, 0.0);
      jacdiag(Hp.data(), C[l].data(), e[l].data(), n, n);
    }
    for (int l = 0; l <= L; ++l) {
      pna.push_back(na[l].data());
      pnb.push_back(nb[l].data());
      pC.push_back(C[l].data());
      pe.push_back(e[l].data());
    }
  }

  double run(int Z, const FunctionalDescriptor& f, const AtomicBasisBlock* fit = nullptr, double* fitc = nullptr,
             int fitxc = 0) {
    return atomic(Z, 0, nullptr, &f, block, fit, 0.0, kC, pna.data(), pnb.data(), pC.data(), pe.data(), fitc, fitxc);
  }
};

class AtomicScf : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 27, 0); }

  // One element's block of a library set, normalised.
  static AtomicBasisBlock* load(int Z, const char* set, const char* group = "basis") {
    int32_t z = Z, nshells = 0, type = 0;
    std::vector<char> label(kWidth, '\0');
    std::strncpy(label.data(), set, kWidth - 1);
    StagedShell* staged = nullptr;
    testing::internal::CaptureStdout();
    inpbset(&staged, &nshells, &z, label.data(), kLibrary.c_str(), group, kC, &type, nullptr, kWidth, 0, 1, 0);
    testing::internal::GetCapturedStdout();
    AtomicBasisBlock* b = atbset(staged, nshells, 0);
    atbnorm(b, 0);
    return b;
  }

  static uint64_t free_space() {
    uint64_t left = 0;
    memm(&left, 0, 'm');
    return left;
  }
};

struct ModelRow {
  int Z;
  double model;  // atomic_scf_ref.py --points 1500 --xc-grid model
  double fine;   // atomic_scf_ref.py --points 1500
};

// The atoms of the initial guess, C and O spherically averaged (p^2 as two
// alpha p electrons over three components, p^4 as three alpha and one beta).
TEST_F(AtomicScf, NineAtomsAgainstIndependentSolver) {
  const ModelRow rows[] = {
      {1, -0.4950400510, -0.4950389511},      {2, -2.8621156443, -2.8621257570},
      {3, -7.4192648104, -7.4192527988},      {6, -37.6748379202, -37.6748524592},
      {7, -54.3905646280, -54.3905846673},    {8, -74.8005092216, -74.8005009407},
      {10, -128.5680144818, -128.5680466194}, {11, -161.8657917328, -161.8657943176},
      {18, -526.7881902848, -526.7881921923},
  };
  const FunctionalDescriptor f = becke88();
  for (const ModelRow& row : rows) {
    AtomicBasisBlock* b = load(row.Z, "cc-pVTZ");
    Problem p(b, row.Z, electrons(row.Z));
    const uint64_t before = free_space();
    testing::internal::CaptureStdout();
    const double E = p.run(row.Z, f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "") << row.Z;               // converged: no message
    EXPECT_EQ(free_space(), before) << row.Z;  // all work storage released
    EXPECT_NEAR(E, row.model, kModelTol) << row.Z;
    EXPECT_NEAR(E, row.fine, kGridTol) << row.Z;
    arena_free(b);
  }
}

struct Psi4Row {
  int Z;
  double model;  // atomic_scf_ref.py --nodamp --points 1500 --xc-grid model
  double psi4;   // psi4 UKS B88 exchange only, cc-pVTZ
  double gap;    // restricted minus unrestricted, atomic_scf_ref.py --nodamp [--uks] --points 1500
};

// Without the small-density damping the model is plain Becke 88; for the
// closed shells and H it is psi4's UKS energy, for Li, N and Na that energy
// plus the cost of sharing the alpha and beta orbitals.
TEST_F(AtomicScf, UndampedAgainstPsi4) {
  const Psi4Row rows[] = {
      {1, -0.4975554188, -0.4975554205, 0.0},       {2, -2.8624705036, -2.8624704949, 0.0},
      {3, -7.4273736049, -7.4273777494, 3.7624e-6}, {7, -54.3926980346, -54.3944349353, 1.7374249e-3},
      {10, -128.5683720573, -128.5683721827, 0.0},  {11, -161.8748376108, -161.8749102213, 7.25709e-5},
      {18, -526.7888611425, -526.7888623373, 0.0},
  };
  const FunctionalDescriptor f = becke88(false);
  for (const Psi4Row& row : rows) {
    AtomicBasisBlock* b = load(row.Z, "cc-pVTZ");
    Problem p(b, row.Z, electrons(row.Z));
    const double E = p.run(row.Z, f);
    EXPECT_NEAR(E, row.model, kModelTol) << row.Z;
    EXPECT_NEAR(E - row.gap, row.psi4, kPsi4Tol) << row.Z;
    arena_free(b);
  }
}

// Electrons carried by fit coefficients: sum_k c_k 4 pi int f_k r^2 dr, each
// s primitive exp(-a r^2) integrating to (pi / a)^(3/2).
double fit_charge(const AtomicBasisBlock* fit, const std::vector<double>& c) {
  double q = 0.0;
  for (int s = 0; s < fit->nsl[0]; ++s)
    for (int p = 0; p < fit->np; ++p)
      q += c[s] * fit->c1[p * fit->ns + s] * std::pow(std::numbers::pi / fit->exps[p], 1.5);
  return q;
}

StagedShell s_shell(int l, double a) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = 1;
  s.exponent[0] = a;
  s.c[0][0] = 1.0;
  return s;
}

struct FitRow {
  int Z;
  const char* set;
  int nf;      // s functions of the set
  double tol;  // |E(fitted) - E(exact)|
};

// The fitted path: Coulomb from the density fitted onto the s functions and
// exchange-correlation from the fitted density. For a closed shell it must
// come close to the exact path; the gap is first order in the fit error
// (exchange-correlation of the fitted density), observed 3.6e-4 (Ne) and
// 8e-5 (Ar) hartree with the cc-pVTZ-JKFIT s functions. The fit
// coefficients come out in both paths and carry the electrons (a Coulomb fit
// is not charge-constrained: 3e-3 for these s sets).
TEST_F(AtomicScf, FittedPathNearExactPath) {
  const FitRow rows[] = {{10, "cc-pVTZ-JKFIT", 10, 1e-3}, {18, "cc-pVTZ-JKFIT", 13, 1e-3}};
  const FunctionalDescriptor f = becke88();
  for (const FitRow& row : rows) {
    AtomicBasisBlock* b = load(row.Z, "cc-pVTZ");
    AtomicBasisBlock* fit = load(row.Z, row.set, "basis2");
    ASSERT_EQ(fit->nsl[0], row.nf);
    std::vector<double> cx(row.nf, NAN), cf(row.nf, NAN);
    Problem exact(b, row.Z, electrons(row.Z)), fitted(b, row.Z, electrons(row.Z));
    const double Ex = exact.run(row.Z, f, fit, cx.data(), 0);
    const double Ef = fitted.run(row.Z, f, fit, cf.data(), 1);
    EXPECT_NEAR(Ef, Ex, row.tol) << row.Z;
    EXPECT_NEAR(fit_charge(fit, cx), row.Z, 3e-3) << row.Z;
    EXPECT_NEAR(fit_charge(fit, cf), row.Z, 3e-3) << row.Z;
    arena_free(b);
  }
}

// In the fitted path alpha and beta see one density and one Fock matrix, so
// high-spin N (p: 3 alpha) lands on the exact path's spin-unpolarised N
// (p: 1.5 alpha, 1.5 beta), 0.137 hartree above the polarised one.
TEST_F(AtomicScf, FittedPathIgnoresSpinPolarisation) {
  const FunctionalDescriptor f = becke88();
  AtomicBasisBlock* b = load(7, "cc-pVTZ");
  AtomicBasisBlock* fit = load(7, "cc-pVTZ-JKFIT", "basis2");
  std::vector<double> c(fit->nsl[0]);
  Problem polarised(b, 7, electrons(7)), fitted(b, 7, electrons(7)), unpolarised(b, 7, electrons(7));
  unpolarised.na[1][0] = unpolarised.nb[1][0] = 1.5;
  const double Ep = polarised.run(7, f);
  const double Ef = fitted.run(7, f, fit, c.data(), 1);
  const double Eu = unpolarised.run(7, f);
  EXPECT_NEAR(Ef, Eu, 1e-3);
  EXPECT_GT(Ef - Ep, 0.1);
  arena_free(b);
}

// A fit block of 72 even-tempered s functions (more than any fixed-size
// buffer of 65) from 0.05 to 3.7e5 bohr^-2, with one p function that takes
// no row: every size follows the block. So many s functions represent the
// spherical Ne density almost exactly, so the fitted path meets the exact
// one closely and the coefficients of both paths carry the ten electrons.
TEST_F(AtomicScf, LargeFitBlockSizedFromTheBlock) {
  const FunctionalDescriptor f = becke88();
  AtomicBasisBlock* b = load(10, "cc-pVTZ");
  std::vector<StagedShell> shells;
  for (int k = 0; k < 72; ++k) shells.push_back(s_shell(0, 0.05 * std::pow(1.25, k)));
  shells.push_back(s_shell(1, 1.0));
  AtomicBasisBlock* fit = atbset(shells.data(), static_cast<int>(shells.size()), 0);
  atbnorm(fit, 1);
  ASSERT_EQ(fit->nsl[0], 72);
  std::vector<double> cx(72, NAN), cf(72, NAN);
  Problem exact(b, 10, electrons(10)), fitted(b, 10, electrons(10));
  const double Ex = exact.run(10, f, fit, cx.data(), 0);
  const double Ef = fitted.run(10, f, fit, cf.data(), 1);
  EXPECT_NEAR(Ex, -128.5680144818, kModelTol);  // the fit block does not touch the exact path
  EXPECT_NEAR(Ef, Ex, 1e-5);                    // observed 2.9e-6
  EXPECT_NEAR(fit_charge(fit, cx), 10.0, 1e-5);
  EXPECT_NEAR(fit_charge(fit, cf), 10.0, 1e-5);
  arena_free(b);
}

// fitxc set without fit functions (no fit block, or one without s shells):
// nothing could carry the density, so the exact path runs, spin-polarised.
TEST_F(AtomicScf, FitxcWithoutFitFunctionsTakesExactPath) {
  const FunctionalDescriptor f = becke88();
  AtomicBasisBlock* b = load(7, "cc-pVTZ");
  const StagedShell p_only = s_shell(1, 0.8);
  AtomicBasisBlock* no_s = atbset(&p_only, 1, 0);
  double untouched = 7.0;
  Problem plain(b, 7, electrons(7)), nofit(b, 7, electrons(7)), empty(b, 7, electrons(7));
  const double E = plain.run(7, f);
  EXPECT_NEAR(E, -54.3905646280, kModelTol);
  EXPECT_EQ(nofit.run(7, f, nullptr, nullptr, 1), E);
  EXPECT_EQ(empty.run(7, f, no_s, &untouched, 1), E);
  EXPECT_EQ(untouched, 7.0);
  arena_free(b);
}

// Li with its valence electron put into the third s orbital (1s2 2s0 3s1)
// never settles: the energy swings by about 0.1 hartree to the end. The
// message names the atom and the 257th energy change, and the last orbitals
// come back S-orthonormal as if converged.
TEST_F(AtomicScf, NonConvergenceIsReported) {
  const FunctionalDescriptor f = becke88();
  AtomicBasisBlock* b = load(3, "cc-pVTZ");
  Problem p(b, 3, electrons(3));
  p.na[0][1] = 0.0;
  p.na[0][2] = 1.0;
  testing::internal::CaptureStdout();
  const double E = p.run(3, f);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(testing::internal::RE::FullMatch(out, "atom 3: iter 257, dE= *-?[0-9]+\\.[0-9]{10}\n")) << out;
  EXPECT_EQ(out.size(), std::string("atom 3: iter 257, dE=").size() + 15 + 1) << out;  // %15.10lf
  const double dE = std::strtod(out.c_str() + out.find('=') + 1, nullptr);
  EXPECT_GT(std::fabs(dE), 1e-8);
  EXPECT_TRUE(std::isfinite(E));
  std::vector<double> S(b->nsl[0] * (b->nsl[0] + 1) / 2 + 1);
  std::vector<double*> pS(b->lmax + 1, nullptr);
  std::vector<std::vector<double>> Sl(b->lmax + 1);
  for (int l = 0; l <= b->lmax; ++l) {
    Sl[l].assign(b->nsl[l] * (b->nsl[l] + 1) / 2 + 1, 0.0);
    pS[l] = Sl[l].data();
  }
  atSbb(pS.data(), b);
  for (int l = 0; l <= b->lmax; ++l) {
    const int n = b->nsl[l];
    for (int k = 0; k < n; ++k)
      for (int m = 0; m <= k; ++m) {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j)
            s += p.C[l][k * n + i] * p.C[l][m * n + j] *
                 (i >= j ? Sl[l][i * (i + 1) / 2 + j] : Sl[l][j * (j + 1) / 2 + i]);
        EXPECT_NEAR(s, k == m ? 1.0 : 0.0, 1e-10) << l << " " << k << " " << m;
      }
  }
  arena_free(b);
}

// Ne with two extra d electrons: the energy rises more than five times on
// the way (13 times from the core-Hamiltonian start), so the empty orbitals
// are shifted up by 2 hartree for the rest of the run. A second run from the
// converged orbitals converges at once without any shift; its orbital
// energies, all of them, equal the first run's: the reported energies carry
// no shift.
TEST_F(AtomicScf, LevelShiftNotInReportedEnergies) {
  const FunctionalDescriptor f = becke88();
  AtomicBasisBlock* b = load(10, "cc-pVTZ");
  Problem p(b, 10, {4, 6, 2});
  testing::internal::CaptureStdout();
  const double E1 = p.run(10, f);
  std::vector<std::vector<double>> e1 = p.e;
  const double E2 = p.run(10, f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NEAR(E2, E1, 1e-7);
  for (int l = 0; l <= b->lmax; ++l)
    for (int k = 0; k < b->nsl[l]; ++k) EXPECT_NEAR(p.e[l][k], e1[l][k], 1e-5) << l << " " << k;
  arena_free(b);
}

}  // namespace
}  // namespace qv
