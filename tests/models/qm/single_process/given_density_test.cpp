// The energy of a given density, on a parameter set of random tables: at
// the converged density of the weighted-coupling SCF (closed shell) it
// gives the SCF's energy and Fock matrix; and its Fock pair is the
// derivative of its energy (central differences along a random change of
// the total and the spin density, closed and two-spin paths, with and
// without the exchange-type terms).
#include "models/qm/single_process/given_density.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {
namespace {

// kX holds three coordinates per atom, in the order of kZ, so the two lists must change together;
// natm in Terms is set to the same three atoms.
const std::vector<int32_t> kZ{8, 1, 1};
const std::vector<double> kX{0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85};

// Trace of the product of two symmetric matrices stored as packed lower triangles, row by row. An
// off-diagonal pair is stored once but occurs twice in the trace, hence the factor 2; for n = 2
// the sum is A0 B0 + 2 A1 B1 + A2 B2. The inner loop stops k on the diagonal element and the outer
// loop steps past it.
double trp(const std::vector<double>& A, const std::vector<double>& B, int n) {
  double s = 0.0;
  for (int i = 0, k = 0; i < n; ++i, ++k) {
    for (int j = 0; j < i; ++j, ++k) s += 2.0 * A[k] * B[k];
    s += A[k] * B[k];
  }
  return s;
}

// The stores and one-electron terms of the water geometry.
struct Terms {
  int n = 0, m = 0, natm = 3, tflags = 0, kmode = 0;
  double wK = 0, wK1 = 0;
  std::vector<int32_t> off, wgrp;
  std::vector<double> H0, H1, R0, R1, R6, pop0, elev;
  double E0 = 0;
  Terms(const char* b) {
    off.assign(6 * natm + 2, 0);
    int32_t T0 = 0, T1 = 0;
    // Has to come first: n and m from this call size nearly every array below, and off is read
    // again by qm_numR and by each energy evaluation.
    qm_num(off.data(), nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ.data(), b, natm);
    n = T0, m = T1;
    // A copy of the tail of off, from entry 2 natm + 1 on: 13 of the 20 entries for three atoms.
    // qm_numm then works on the copy, not on off itself.
    wgrp.assign(off.begin() + 2 * natm + 1, off.end());
    qm_numm(wgrp.data(), kZ.data(), b, natm);
    tflags = qmp::geti(b, qmp::kTwoCentre), kmode = qmp::geti(b, qmp::kKOption);
    // A coupling factor is read from the set only if its option is nonzero; otherwise it stays 0.
    wK = kmode ? qmp::getd(b, qmp::kK1) : 0.0;
    wK1 = qmp::geti(b, qmp::kKOption2) ? qmp::getd(b, qmp::kK2) : 0.0;
    int32_t nR0 = 0, nR1 = 0;
    qm_numR(&nR0, &nR1, off.data(), natm, tflags, 1);
    const int np = n * (n + 1) / 2;
    H0.assign(np, 0.0), H1.assign(n * m, 0.0), R0.assign(nR0, 0.0), R1.assign(nR1, 0.0), R6.assign(np, 0.0);
    pop0.assign(n + m, 0.0), elev.assign(n + m, 0.0);
    qm_E0_1p(&E0, kX.data(), kZ.data(), b, natm, 0);
    qm_H0n_1p(H0.data(), kX.data(), kZ.data(), b, natm, 0);
    qm_H1n_1p(H1.data(), kX.data(), kZ.data(), b, natm, 1, 0);
    qm_R0n_1p(R0.data(), nullptr, kX.data(), kZ.data(), b, natm, 0);
    qm_R1n_1p(R1.data(), kX.data(), kZ.data(), b, natm, 1, 0);
    qm_R6n_1p(R6.data(), kX.data(), kZ.data(), b, natm);
    qm_d0(pop0.data(), kZ.data(), b, natm);
    qm_f0(elev.data(), kZ.data(), b, natm);
  }
  // Evaluates one density pair from the stored terms. The sum starts from E0 and the work arrays
  // are new on each call, so nothing carries over between the displaced evaluations of a
  // difference. F and Fs may be null when only the energy is wanted.
  double energy(const std::vector<double>& P, const std::vector<double>& Ds, int spin, std::vector<double>* F,
                std::vector<double>* Fs) const {
    const int np = n * (n + 1) / 2;
    std::vector<double> f(np), fs(np), v(n * m), dj(R0.size(), 0.0), d10(R1.size(), 0.0), d6(np, 0.0);
    double E = E0;
    qm_ED_1p(&E, f.data(), fs.data(), P.data(), v.data(), Ds.data(), dj.data(), d10.data(), d6.data(), H0.data(),
             H1.data(), R0.data(), R1.data(), R6.data(), pop0.data(), elev.data(), off.data(), wgrp.data(), n, m, natm,
             tflags, kmode, spin, wK, wK1);
    if (F) *F = f;
    if (Fs) *Fs = fs;
    return E;
  }
};

class QmGivenDensity : public test::RandomSet {};

TEST_F(QmGivenDensity, AtTheScfDensityItIsTheScf) {
  char* b = make("m 3 K*0.5,0.25 0 0 0", false);
  const Terms t(b);
  const int np = t.n * (t.n + 1) / 2;
  double E = 0;
  int notconv = -1;
  std::vector<double> Hc(np), Dc(np);
  Qm1pCall q;
  q.Eout = &E, q.Hcopy = Hc.data(), q.Dcopy = Dc.data(), q.nHcopy = np, q.notconv = &notconv;
  q.xyz = kX.data(), q.Zat = kZ.data(), q.qd = b, q.natm = 3;
  qm_energy_1p(q);
  // Only a converged density can reproduce both the energy and the Fock matrix.
  ASSERT_EQ(notconv, 0);
  std::vector<double> P(np), Ds(np, 0.0), F;
  // Dcopy holds half of the total density that energy() takes; the spin density stays zero for the
  // closed shell.
  for (int k = 0; k < np; ++k) P[k] = 2 * Dc[k];
  // The energy is stationary at the SCF solution, so a small density error enters it in second
  // order but the Fock matrix in first order; this bound can therefore be much tighter than the
  // one below.
  EXPECT_NEAR(t.energy(P, Ds, 0, &F, nullptr), E, 1e-10);
  for (int k = 0; k < np; ++k) EXPECT_NEAR(F[k], Hc[k], 1e-7) << k;
  arena_free(b);
}

TEST_F(QmGivenDensity, FockPairIsTheDerivativeOfTheEnergy) {
  struct Case {
    const char* mline;
    int spin;
  } cases[] = {
      {"m 3 0 0 0", 0},             // Coulomb-type terms only
      {"m 3 K*0.5,0.25 0 0 0", 0},  // exchange-type terms, closed path
      {"m 3 K*0.5,0.25 0 0 0", 1},  // the two-spin path
      {"m 3 K*0.5 0 0 0", 1},       // no exchange-type coupling
  };
  for (const Case& c : cases) {
    char* b = make(c.mline, false);
    const Terms t(b);
    const int n = t.n, np = n * (n + 1) / 2;
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    std::vector<double> P(np), Ds(np), dP(np), dDs(np), F, Fs;
    for (int i = 0, k = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j, ++k) {
        // The diagonal lies within 0.06 of 0.8 and the other elements within 0.06 of zero. Such a
        // density belongs to no SCF solution, so the derivative is tested away from a stationary
        // point.
        P[k] = (i == j ? 0.8 : 0.0) + 0.2 * u(g), dP[k] = u(g);
        // On the closed path the spin density and its change are zero, so Fs adds nothing to the
        // trace below.
        Ds[k] = c.spin ? 0.2 * u(g) : 0.0, dDs[k] = c.spin ? u(g) : 0.0;
      }
    const double E = t.energy(P, Ds, c.spin, &F, &Fs);
    ASSERT_TRUE(std::isfinite(E));
    const double h = 1e-4;
    // Moves both densities together along one random direction, so a single number tests the whole
    // Fock pair.
    auto at = [&](double s) {
      std::vector<double> Q(P), S(Ds);
      for (int k = 0; k < np; ++k) Q[k] += s * dP[k], S[k] += s * dDs[k];
      return t.energy(Q, S, c.spin, nullptr, nullptr);
    };
    const double want = (at(h) - at(-h)) / (2 * h);
    // Chain rule with P and Ds as independent variables: dE/ds = tr(F dP) + tr(Fs dDs).
    const double got = trp(F, dP, n) + trp(Fs, dDs, n);
    // Relative above 1, absolute below: a derivative of 50 is allowed an error of 5e-6.
    EXPECT_NEAR(got, want, 1e-7 * std::max(1.0, std::fabs(want))) << c.mline << " " << c.spin;
    // Keeps the comparison from passing merely because both sides are close to zero.
    EXPECT_GT(std::fabs(want), 1e-3) << c.mline;
    arena_free(b);
  }
}

}  // namespace
}  // namespace qv
