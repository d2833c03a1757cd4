// The single-process SCF of the QM model through its driver (kinds 2 and
// 3, the coupling to the second set), on a parameter set of random tables:
// the converged orbitals are stationary (central differences of the energy
// under rotations of the returned orbitals vanish while they do not at the
// start), a symmetric two-atom case whose lower symmetric orbital is a
// saddle ends below it at a minimum, so do H2 and water on the model-kind-2
// set of the QM_N3 decks (second differences over every rotation pair),
// restricted equals unrestricted for a closed
// shell, a translation and a rotation leave the energy unchanged, the dipole
// equals the field derivative of the energy, the gradient equals central
// differences of the energy (with and without a field) and sums to zero
// without one, the Hessian, dipole derivatives and polarisability equal
// central differences of the gradient and the dipole, and an SCF stopped at its limit says so.
// The differences start from the lowest state the SCF reaches from turns of
// its orbitals (the driver's own start can end on a saddle).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/single_process/molecules_and_sets.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/rotations.hpp"

namespace qv {
namespace {

using test::kWater;
using test::Mol;
const Mol kHydroxyl{{8, 1}, {0.0, 0.0, 0.0, 0.1, 0.2, 1.83}, 0, 2};
// The cation's doublet: the diatomic's lowest unrestricted doublet is a
// family turned about the bond (the one-centre terms are isotropic), along
// which the dipole moves at no cost: without a field it has no second
// derivatives.
const Mol kWaterCation{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85}, 1, 2};
const Mol kH2{{1, 1}, {0.0, 0.0, 0.0, 0.0, 0.0, 1.4}};

// Rotates every occupied column against every virtual one by h p (p fixed
// random, one set or each of two).
std::vector<double> turned(const std::vector<double>& C, int n, int nocc_a, int nocc_b, int sets, double h,
                           unsigned seed = 3) {
  std::vector<double> D = C;
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int s = 0; s < sets; ++s) {
    const int no = s == 0 ? nocc_a : nocc_b;
    double* Cs = D.data() + s * n * n;
    std::vector<double> T((n - no) * no);
    for (double& t : T) t = h * u(g);
    rot2x2na(Cs + n * no, Cs, T.data(), n, n - no, no);
  }
  return D;
}

class QmScf : public test::RandomSet {
 protected:
  bool gradient_ = false, hessian_ = false;
  qm_rec::QmControl controls(double conv, int maxit) {
    qm_rec::QmControl c{};
    c.convergence[0] = conv, c.convergence[1] = 0x1p-20;
    c.iterations[0] = maxit, c.iterations[1] = 24;
    return c;
  }
  struct Result {
    double E = 0, M[3] = {};
    std::vector<double> G, H, MX;
    double A[6] = {};
    int notconv = -1;
    std::vector<double> C;
  };
  // One evaluation; start orbitals C0 (empty: the driver's own), iterate 0
  // evaluates at C0.
  Result run(const char* b, const Mol& m, int restricted, const std::vector<double>& C0, int iterate = 1,
             const double* field = nullptr, const double* X = nullptr, double conv = 0x1p-40, int maxit = 64) {
    const int n = qm_num0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    Result r;
    r.C.assign((restricted ? 1 : 2) * n * n, 0.0);
    r.G.assign(3 * m.Z.size(), 0.0);
    const size_t n3 = 3 * m.Z.size();
    r.H.assign(n3 * (n3 + 1) / 2, 0.0);
    r.MX.assign(3 * n3, 0.0);
    const qm_rec::QmControl ctrl = controls(conv, maxit);
    Qm1pCall q;
    q.Eout = &r.E, q.Mout = r.M, q.Gout = gradient_ ? r.G.data() : nullptr,
    q.Hout = hessian_ ? r.H.data() : nullptr, q.MXout = hessian_ ? r.MX.data() : nullptr, q.Aout = hessian_ ? r.A : nullptr, q.Cout = r.C.data(), q.notconv = &r.notconv;
    q.Cstart = C0.empty() ? nullptr : C0.data();
    q.xyz = X ? X : m.X.data(), q.field = field, q.Zat = m.Z.data(), q.qd = b, q.ctrl = &ctrl;
    q.natm = static_cast<int>(m.Z.size()), q.charge = m.charge, q.mult = m.mult, q.restricted = restricted;
    q.iterate = iterate;
    qm_energy_1p(q);
    return r;
  }
  // The SCF from the driver's start, then re-converged from large turns of
  // its orbitals until none lowers the energy: on the random tables the
  // driver's start can end on a saddle of the orbital energy, and the
  // differences from its orbitals would then fall to the lower state. The
  // derivatives are those of the final, lowest run.
  Result lowest(const char* b, const Mol& m, int restricted, const double* field = nullptr) {
    const bool g = gradient_, hs = hessian_;
    gradient_ = hessian_ = false;
    const int n = qm_num0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    const int Ne = qm_Ne0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    int na = 0, nb = 0;
    qm_occupations(&na, &nb, Ne, m.charge, m.mult);
    const int sets = restricted ? 1 : 2;
    Result best = run(b, m, restricted, {}, 1, field);
    for (bool lowered = true; lowered && best.notconv == 0;) {
      lowered = false;
      for (const int no : {na, nb})
        for (unsigned seed = 1; seed <= 2 && !lowered; ++seed)
          for (const double h : {0.3, -0.3, 0.8}) {
            if (no == 0 || no == n) continue;
            // A loose trial; only a lower state is converged in full.
            const Result t =
                run(b, m, restricted, turned(best.C, n, no, nb, sets, h, seed), 1, field, nullptr, 0x1p-24, 16);
            if (t.E < best.E - 1e-6) {
              const Result u = run(b, m, restricted, t.C, 1, field);
              if (u.notconv != 0 || u.E >= best.E - 1e-8) continue;
              best = u, lowered = true;
              break;
            }
          }
    }
    gradient_ = g, hessian_ = hs;
    if (best.notconv != 0 || (!g && !hs)) return best;
    return run(b, m, restricted, best.C, 1, field);
  }
};

TEST_F(QmScf, ConvergedOrbitalsAreStationary) {
  struct Case {
    const char* mline;
    const Mol* mol;
    int restricted;
  } cases[] = {
      {"m 2 0 0 0", &kWater, 1},               // closed shell, plain coupling
      {"m 3 K*0.5,0.25 0 0 0", &kWater, 1},    // weighted coupling, exchange-type terms
      {"m 2 Ks*0.5,0.25 0 0 0", &kWater, 0},   // unrestricted closed shell
      {"m 2 K*0.5 a 0 0 0", &kWater, 1},       // atom-diagonal coupling
      {"m 2 K*0.5,0.25 0 0 0", &kHydroxyl, 0}, // unrestricted doublet
      {"m 3 K*0.5,0.25 0 0 0", &kHydroxyl, 1}, // restricted open-shell doublet
  };
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const int n = qm_num0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    const int Ne = qm_Ne0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    int na = 0, nb = 0;
    qm_occupations(&na, &nb, Ne, m.charge, m.mult);
    const Result r = lowest(b, m, k.restricted);
    ASSERT_EQ(r.notconv, 0) << k.mline;
    ASSERT_TRUE(std::isfinite(r.E));
    const int sets = k.restricted ? 1 : 2;
    // Restricted open shell: turning the occupied (closed and open) against
    // the virtual orbitals, alpha and beta alike; the closed-open rotations
    // are covered by the second call with nb occupied.
    const double h = 1e-4;
    for (const int no : {na, nb}) {
      if (no == 0 || no == n) continue;
      const double Ep = run(b, m, k.restricted, turned(r.C, n, no, nb, sets, h), 0).E;
      const double Em = run(b, m, k.restricted, turned(r.C, n, no, nb, sets, -h), 0).E;
      EXPECT_NEAR((Ep - Em) / (2 * h), 0.0, 1e-6) << k.mline << " " << no;
      EXPECT_GT(Ep + Em - 2 * r.E, 0.0) << k.mline;  // a minimum along the turn
      // The same turn from the start orbitals of the start matrix is not flat.
      std::vector<double> C0(sets * n * n, 0.0);
      for (int s = 0; s < sets; ++s)
        for (int i = 0; i < n; ++i) C0[s * n * n + i * n + i] = 1.0;
      const double Sp = run(b, m, k.restricted, turned(C0, n, no, nb, sets, h), 0).E;
      const double Sm = run(b, m, k.restricted, turned(C0, n, no, nb, sets, -h), 0).E;
      EXPECT_GT(std::fabs(Sp - Sm) / (2 * h), 1e-3) << k.mline;
    }
    arena_free(b);
  }
}

TEST_F(QmScf, SymmetricPairLeavesItsSaddle) {
  // Two like atoms with one first-set function each: the bonding and
  // antibonding orbitals (1, +-1)/sqrt 2 are stationary by symmetry. On
  // these tables the lower of them is a saddle (its energy falls along the
  // one rotation, second differences): the driver's start reaches it with
  // zero gradient, and the SCF leaves it along that rotation for a minimum
  // below it, flat and curved upward along the rotation, not above the SCF
  // from turns of the symmetric orbital either way.
  char* b = make("m 2 K*0.5,0.25 0 0 0", false);
  const double s = std::sqrt(0.5), h = 1e-4;
  const std::vector<double> plus{s, s, s, -s}, minus{s, -s, s, s};
  const double Eplus = run(b, kH2, 1, plus, 0).E, Eminus = run(b, kH2, 1, minus, 0).E;
  const std::vector<double>& low = Eplus < Eminus ? plus : minus;
  const double Elow = std::min(Eplus, Eminus);
  EXPECT_GT(std::fabs(Eplus - Eminus), 1e-3);  // the two are told apart
  const double saddle = run(b, kH2, 1, turned(low, 2, 1, 1, 1, h), 0).E +
                        run(b, kH2, 1, turned(low, 2, 1, 1, 1, -h), 0).E - 2 * Elow;
  EXPECT_LT(saddle, -1e-3 * h * h);
  const Result r = run(b, kH2, 1, {});
  ASSERT_EQ(r.notconv, 0);
  EXPECT_LT(r.E, Elow - 1e-3);
  const double Ep = run(b, kH2, 1, turned(r.C, 2, 1, 1, 1, h), 0).E;
  const double Em = run(b, kH2, 1, turned(r.C, 2, 1, 1, 1, -h), 0).E;
  EXPECT_NEAR((Ep - Em) / (2 * h), 0.0, 1e-6);
  EXPECT_GT(Ep + Em - 2 * r.E, 1e-3 * h * h);
  for (const double t : {0.3, -0.3, 0.8}) {
    const Result u = run(b, kH2, 1, turned(low, 2, 1, 1, 1, t));
    ASSERT_EQ(u.notconv, 0) << t;
    EXPECT_GE(u.E, r.E - 1e-9) << t;
  }
  arena_free(b);
}

// The model-kind-2 set of the QM_N3 decks (qm_n3_water_kind2.qm), whose
// SCF reached saddles from the driver's start: H2 at -3.9286687 (its one
// rotation curved by -2.7) and water at -7.6704379 (an occupied level above
// an empty one). From there it leaves them: its end is not above the SCF
// from turns of its own orbitals, and the orbital Hessian at the end, from
// second differences of energies over every pair of occupied-virtual
// rotations, has no negative eigenvalue; the saddle's had one.
TEST_F(QmScf, KindTwoSetEndsAtMinima) {
  char* b = test::read_qm_set(QV_DECKS_DIR "/qm_n3_water_kind2.qm");
  ASSERT_NE(b, nullptr);
  const Mol water{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89}};
  struct Case {
    const Mol* mol;
    double saddle;  // the energy where the SCF stopped before
  } cases[] = {{&kH2, -3.9286686956350}, {&water, -7.6704378636315}};
  for (const Case& k : cases) {
    const Mol& m = *k.mol;
    const int n = qm_num0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    const int Ne = qm_Ne0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    int na = 0, nb = 0;
    qm_occupations(&na, &nb, Ne, m.charge, m.mult);
    const Result r = run(b, m, 1, {});
    ASSERT_EQ(r.notconv, 0);
    EXPECT_LT(r.E, k.saddle - 0.1);
    for (unsigned seed = 1; seed <= 2; ++seed)
      for (const double t : {0.3, -0.3, 0.8}) {
        const Result u = run(b, m, 1, turned(r.C, n, na, nb, 1, t, seed));
        EXPECT_EQ(u.notconv, 0) << seed << " " << t;
        EXPECT_GE(u.E, r.E - 1e-9) << seed << " " << t;
      }
    // The energy along single rotations of the final orbitals.
    const int nv = n - na, nr = nv * na;
    const double h = 1e-3;
    auto at = [&](int i, double x, int j, double y) {
      std::vector<double> T(nr, 0.0), C = r.C;
      T[i] += x;
      T[j] += y;
      rot2x2na(C.data() + n * na, C.data(), T.data(), n, nv, na);
      return run(b, m, 1, C, 0).E;
    };
    std::vector<double> Hp(nr * (nr + 1) / 2), U(nr * nr), ev(nr);
    for (int i = 0; i < nr; ++i)
      for (int j = 0; j <= i; ++j) {
        Hp[i * (i + 1) / 2 + j] =
            i == j ? (at(i, h, i, 0) + at(i, -h, i, 0) - 2 * r.E) / (h * h)
                   : (at(i, h, j, h) - at(i, h, j, -h) - at(i, -h, j, h) + at(i, -h, j, -h)) / (4 * h * h);
      }
    jacdiag(Hp.data(), U.data(), ev.data(), nr, 0);
    EXPECT_GT(*std::min_element(ev.begin(), ev.end()), -1e-4) << m.Z.size();
  }
  arena_free(b);
}

TEST_F(QmScf, InvariancesAndTheDipole) {
  char* b = make("m 3 K*0.5,0.25 0 0 0", false);
  const Result r = run(b, kWater, 1, {});
  ASSERT_EQ(r.notconv, 0);
  // Closed shell: unrestricted gives the restricted energy.
  EXPECT_NEAR(run(b, kWater, 0, {}).E, r.E, 1e-9);
  // A translation and a rotation (the one-centre terms turn with the atoms).
  std::vector<double> Y = kWater.X;
  for (int a = 0; a < 3; ++a) Y[3 * a] += 0.3, Y[3 * a + 1] -= 0.2, Y[3 * a + 2] += 0.5;
  EXPECT_NEAR(run(b, kWater, 1, {}, 1, nullptr, Y.data()).E, r.E, 1e-10);
  const double c = std::cos(0.7), s = std::sin(0.7), cb = std::cos(-1.1), sb = std::sin(-1.1);
  for (int a = 0; a < 3; ++a) {
    const double* x = &kWater.X[3 * a];
    const double y1 = c * x[1] - s * x[2], z1 = s * x[1] + c * x[2];  // about x, then about z
    Y[3 * a] = cb * x[0] - sb * y1, Y[3 * a + 1] = sb * x[0] + cb * y1, Y[3 * a + 2] = z1;
  }
  EXPECT_NEAR(run(b, kWater, 1, {}, 1, nullptr, Y.data()).E, r.E, 1e-9);
  // The dipole is the field derivative of the energy.
  const double h = 1e-4;
  for (int x = 0; x < 3; ++x) {
    double f[3] = {0, 0, 0};
    f[x] = h;
    const double Ep = run(b, kWater, 1, {}, 1, f).E;
    f[x] = -h;
    const double Em = run(b, kWater, 1, {}, 1, f).E;
    EXPECT_NEAR(r.M[x], (Ep - Em) / (2 * h), 1e-6) << x;
  }
  EXPECT_GT(std::fabs(r.M[0]) + std::fabs(r.M[1]) + std::fabs(r.M[2]), 1e-2);
  arena_free(b);
}

TEST_F(QmScf, GradientIsTheDerivativeOfTheEnergy) {
  struct Case {
    const char* mline;
    const Mol* mol;
    int restricted;
    bool field;
  } cases[] = {
      {"m 2 K*0.5,0.25 0 0 0", &kWater, 1, false},  // closed shell, plain coupling
      {"m 3 K*0.5,0.25 0 0 0", &kWater, 1, true},   // weighted coupling in a field
      {"m 2 K*0.5 a 0 0 0", &kWater, 1, false},     // atom-diagonal coupling
      {"m 3 Ks*0.5,0.25 0 0 0", &kHydroxyl, 0, false},  // unrestricted doublet
      {"m 2 K*0.5,0.25 0 0 0", &kHydroxyl, 1, true},    // restricted open shell in a field
  };
  const double field[3] = {0.02, -0.03, 0.05};
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const double* f = k.field ? field : nullptr;
    gradient_ = true;
    const Result r = lowest(b, m, k.restricted, f);
    gradient_ = false;
    ASSERT_EQ(r.notconv, 0) << k.mline;
    const double h = 1e-4;
    double sum[3] = {0, 0, 0}, largest = 0;
    for (size_t j = 0; j < m.X.size(); ++j) {
      std::vector<double> Y = m.X;
      Y[j] += h;
      const double Ep = run(b, m, k.restricted, r.C, 1, f, Y.data()).E;
      Y[j] -= 2 * h;
      const double Em = run(b, m, k.restricted, r.C, 1, f, Y.data()).E;
      EXPECT_NEAR(r.G[j], (Ep - Em) / (2 * h), 1e-6) << k.mline << " " << j;
      sum[j % 3] += r.G[j];
      largest = std::max(largest, std::fabs(r.G[j]));
    }
    EXPECT_GT(largest, 1e-2) << k.mline;  // far from a stationary geometry
    if (!k.field) {
      for (double x : sum) EXPECT_NEAR(x, 0.0, 1e-9) << k.mline;  // no net force without a field
    }
    arena_free(b);
  }
}

TEST_F(QmScf, SecondDerivativesAreDerivativesOfTheFirst) {
  struct Case {
    const char* mline;
    const Mol* mol;
    int restricted;
  } cases[] = {
      {"m 2 K*0.5,0.25 0 0 0", &kWater, 1},     // closed shell, plain coupling
      {"m 3 K*0.5,0.25 0 0 0", &kWater, 1},     // weighted coupling
      {"m 2 K*0.5 a 0 0 0", &kWater, 1},        // atom-diagonal coupling
      {"m 3 Ks*0.5,0.25 0 0 0", &kWaterCation, 0}, // unrestricted doublet
      {"m 2 K*0.5,0.25 0 0 0", &kWaterCation, 1},  // restricted open shell
  };
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const int n3 = 3 * static_cast<int>(m.Z.size());
    gradient_ = hessian_ = true;
    const int it = 1;
    const Result r = lowest(b, m, k.restricted);
    hessian_ = false;
    ASSERT_EQ(r.notconv, 0) << k.mline;
    const double h = 1e-4;
    double largest = 0;
    // Coordinates: the Hessian and the dipole derivatives from the gradient and dipole.
    for (int j = 0; j < n3; ++j) {
      std::vector<double> Y = m.X;
      Y[j] += h;
      const Result p = run(b, m, k.restricted, r.C, it, nullptr, Y.data());
      Y[j] -= 2 * h;
      const Result q = run(b, m, k.restricted, r.C, it, nullptr, Y.data());
      for (int i = 0; i < n3; ++i) {
        const double fd = (p.G[i] - q.G[i]) / (2 * h);
        EXPECT_NEAR(r.H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i], fd, 1e-5) << k.mline << " " << i << "," << j;
        largest = std::max(largest, std::fabs(fd));
      }
      for (int f = 0; f < 3; ++f) EXPECT_NEAR(r.MX[3 * j + f], (p.M[f] - q.M[f]) / (2 * h), 1e-5) << k.mline << " " << j;
    }
    // The field: the polarisability from the dipole, by the five-point rule
    // (the fixture's near-degenerate levels make the dipole far from linear).
    for (int g = 0; g < 3; ++g) {
      double M[4][3];
      const int steps[4] = {-2, -1, 1, 2};
      for (int t = 0; t < 4; ++t) {
        double f[3] = {0, 0, 0};
        f[g] = steps[t] * h;
        const Result p = run(b, m, k.restricted, r.C, it, f);
        for (int e = 0; e < 3; ++e) M[t][e] = p.M[e];
      }
      for (int e = g; e < 3; ++e)
        EXPECT_NEAR(r.A[e * (e + 1) / 2 + g], (8 * (M[2][e] - M[1][e]) - (M[3][e] - M[0][e])) / (12 * h), 1e-5)
            << k.mline;
    }
    EXPECT_GT(largest, 1e-1) << k.mline;
    gradient_ = false;
    arena_free(b);
  }
}

TEST_F(QmScf, InAFieldAlongOneDisplacement) {
  // Every derivative in a field (whose term moves with the atoms), along one
  // displacement d that moves every coordinate and along one field
  // component; kind 1 (the second set explicit) here too.
  struct Case {
    const char* mline;
    const Mol* mol;
    int restricted;
  } cases[] = {{"m 1 Ks*0.5,0.25 0 0 0", &kWater, 0},
               {"m 1 Ks*0.5,0.25 0 0 0", &kHydroxyl, 1},
               {"m 3 K*0.5,0.25 0 0 0", &kWater, 1},
               {"m 2 Ks*0.5,0.25 0 0 0", &kHydroxyl, 0}};
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const int n3 = 3 * static_cast<int>(m.Z.size());
    const double field[3] = {0.02, -0.03, 0.05};
    gradient_ = hessian_ = true;
    const Result r = lowest(b, m, k.restricted, field);
    hessian_ = false;
    ASSERT_EQ(r.notconv, 0) << k.mline;
    std::vector<double> d(n3);
    for (int j = 0; j < n3; ++j) d[j] = 0.5 + 0.1 * (j % 4) * (j % 2 ? -1 : 1);
    const double h = 1e-4;
    Result e[2];
    for (int s = 0; s < 2; ++s) {
      std::vector<double> Y = m.X;
      for (int j = 0; j < n3; ++j) Y[j] += (s ? -h : h) * d[j];
      e[s] = run(b, m, k.restricted, r.C, 1, field, Y.data());
    }
    double gd = 0;
    for (int j = 0; j < n3; ++j) gd += r.G[j] * d[j];
    EXPECT_NEAR(gd, (e[0].E - e[1].E) / (2 * h), 1e-6) << k.mline;
    for (int i = 0; i < n3; ++i) {
      double hd = 0;
      for (int j = 0; j < n3; ++j) hd += r.H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * d[j];
      EXPECT_NEAR(hd, (e[0].G[i] - e[1].G[i]) / (2 * h), 1e-5) << k.mline << " " << i;
    }
    for (int f = 0; f < 3; ++f) {
      double md = 0;
      for (int j = 0; j < n3; ++j) md += r.MX[3 * j + f] * d[j];
      EXPECT_NEAR(md, (e[0].M[f] - e[1].M[f]) / (2 * h), 1e-5) << k.mline << " " << f;
    }
    // The polarisability along the field's z component, five-point rule.
    double M[4][3];
    const int steps[4] = {-2, -1, 1, 2};
    for (int t = 0; t < 4; ++t) {
      double f[3] = {field[0], field[1], field[2] + steps[t] * h};
      const Result p = run(b, m, k.restricted, r.C, 1, f);
      for (int c = 0; c < 3; ++c) M[t][c] = p.M[c];
    }
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(r.A[c >= 2 ? c * (c + 1) / 2 + 2 : 3 + c], (8 * (M[2][c] - M[1][c]) - (M[3][c] - M[0][c])) / (12 * h),
                  1e-5)
          << c;
    gradient_ = false;
    arena_free(b);
  }
}

TEST_F(QmScf, StoppedAtTheLimitSaysSo) {
  char* b = make("m 2 K*0.5,0.25 0 0 0", false);
  const Result r = run(b, kWater, 1, {}, 1, nullptr, nullptr, 0x1p-40, 1);  // 4 evaluations at most
  EXPECT_EQ(r.notconv, 1);
  arena_free(b);
}

}  // namespace
}  // namespace qv
