// The coupling energy of a given density, on a parameter set of random
// tables: its Fock pair is the derivative of the energy (central
// differences along a random change of the total and the spin density) in
// the atom-diagonal, plain and weighted forms, closed and two-spin, with
// and without the exchange-type coupling terms and a level shift; the
// second-derivative form's Fock response and gradient change are central
// differences of the Fock pair and the gradient along each perturbation.
#include "models/qm/single_process/coupling_energy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/single_process/qm_ehf_1p.hpp"

namespace qv {
namespace {

// The third atom sits off the mirror image of the second (0.1 and -0.85 against 0 and -0.89), so
// the two like atoms are not equivalent by symmetry.
const std::vector<int32_t> kZ{8, 1, 1};
const std::vector<double> kX{0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85};

// Trace of the product of two symmetric matrices of order n, packed by rows of the lower triangle.
// An off-diagonal element stands for two and counts twice; the inner loop leaves k on the
// diagonal. For n = 2 the sum is A0 B0 + 2 A1 B1 + A2 B2.
double trp(const std::vector<double>& A, const std::vector<double>& B, int n) {
  double s = 0.0;
  for (int i = 0, k = 0; i < n; ++i, ++k) {
    for (int j = 0; j < i; ++j, ++k) s += 2.0 * A[k] * B[k];
    s += A[k] * B[k];
  }
  return s;
}

class QmCouplingEnergy : public test::RandomSet {};

TEST_F(QmCouplingEnergy, FockPairIsTheDerivativeOfTheEnergy) {
  struct Case {
    int cplform, spin, kcpl;
    double shift;
  } cases[] = {
      {-1, 0, 0, 0.0},  // atom-diagonal, closed shell
      {-1, 1, 1, 0.1},  // atom-diagonal, two spins (no exchange-type terms whatever kcpl says)
      {0, 0, 1, 0.0},   // plain, exchange-type coupling
      {0, 1, 1, 0.2},   // plain, two spins, shifted
      {1, 0, 0, 0.0},   // weighted, Coulomb-type only
      {1, 1, 1, 0.1},   // weighted, two spins
  };
  char* b = make("m 3 K*0.5,0.25 0 0 0", false);
  const int natm = 3;
  std::vector<int32_t> off(6 * natm + 2, 0);
  int32_t T0 = 0, T1 = 0;
  qm_num(off.data(), nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ.data(), b, natm);
  const int n = T0, m = T1, np = n * (n + 1) / 2;
  // The entries past the first 2 natm + 1 = 7 of the 20 go into wgrp, which qm_numm then takes, so
  // qm_num has to run first.
  std::vector<int32_t> wgrp(off.begin() + 2 * natm + 1, off.end());
  qm_numm(wgrp.data(), kZ.data(), b, natm);
  int32_t nR0 = 0, nR1 = 0;
  qm_numR(&nR0, &nR1, off.data(), natm, qmp::geti(b, qmp::kTwoCentre), 1);
  std::vector<double> R1(nR1, 0.0), pop0(n + m, 0.0), elev(n + m, 0.0);
  qm_R1n_1p(R1.data(), kX.data(), kZ.data(), b, natm, 1, 0);
  qm_d0(pop0.data(), kZ.data(), b, natm);
  qm_f0(elev.data(), kZ.data(), b, natm);
  for (const Case& c : cases) {
    // The coupling vector's length depends on the form, so H1, u and v are sized anew for each
    // case. H1 is built in one of two ways: -1 for the atom-diagonal form, 1 for the plain and
    // weighted ones.
    const int64_t nc = qm_ncpl(off.data(), natm, n, m, c.cplform);
    std::vector<double> H1(nc, 0.0);
    qm_H1n_1p(H1.data(), kX.data(), kZ.data(), b, natm, c.cplform < 0 ? -1 : 1, 0);
    // Fresh buffers on each call keep the displaced evaluations independent. A caller that passes
    // F must pass Fs too, as both are written under the one test of F.
    auto energy = [&](const std::vector<double>& P, const std::vector<double>& Ds, std::vector<double>* F,
                      std::vector<double>* Fs) {
      std::vector<double> f(np, 0.0), fs(np, 0.0), u(nc), us(nc), v(nc), vs(nc);
      double E = 0.0;
      qm_E1HF_1p(&E, f.data(), fs.data(), P.data(), Ds.data(), u.data(), us.data(), v.data(), vs.data(), H1.data(),
                 pop0.data(),
                 {R1.data(), elev.data(), wgrp.data(), off.data(), n, m, natm, c.kcpl, c.spin, c.cplform, c.shift,
                  0.25});
      if (F) *F = f, *Fs = fs;
      return E;
    };
    // Reseeding here makes a case's numbers independent of the cases before it.
    std::mt19937 g(9);
    std::uniform_real_distribution<double> r(-0.3, 0.3);
    std::vector<double> P(np), Ds(np), dP(np), dDs(np), F, Fs;
    for (int i = 0, k = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j, ++k) {
        P[k] = (i == j ? 0.8 : 0.0) + 0.2 * r(g), dP[k] = r(g);
        Ds[k] = c.spin ? 0.2 * r(g) : 0.0, dDs[k] = c.spin ? r(g) : 0.0;
      }
    const double E = energy(P, Ds, &F, &Fs);
    ASSERT_TRUE(std::isfinite(E));
    const double h = 1e-4;
    // Total and spin density move by the same s, so one difference is compared with the sum of
    // both traces, tr(F dP) + tr(Fs dDs).
    auto at = [&](double s) {
      std::vector<double> Q(P), S(Ds);
      for (int k = 0; k < np; ++k) Q[k] += s * dP[k], S[k] += s * dDs[k];
      return energy(Q, S, nullptr, nullptr);
    };
    const double want = (at(h) - at(-h)) / (2 * h);
    EXPECT_NEAR(trp(F, dP, n) + trp(Fs, dDs, n), want, 1e-7 * std::max(1.0, std::fabs(want)))
        << c.cplform << " " << c.spin << " " << c.kcpl;
    // A vanishing derivative would let a zero Fock pair pass the check above.
    EXPECT_GT(std::fabs(want), 1e-4) << c.cplform;

    // Two perturbations of (P, Ds) and of the density-independent part of u.
    const int p = 2;
    // Perturbation k starts at k np in the density arrays and at k nc in the coupling arrays. usx
    // stays zero, so only u is perturbed directly. H is a packed triangle, 3 elements for p = 2.
    std::vector<double> Pp(p * np), Dp(p * np), ux(p * nc), usx(p * nc, 0.0);
    for (double& x : Pp) x = r(g);
    for (double& x : Dp) x = c.spin ? r(g) : 0.0;
    for (double& x : ux) x = r(g);
    std::vector<double> Fp(p * np, 0.0), Fps(p * np, 0.0), H(p * (p + 1) / 2, 0.0);
    std::vector<double> u(nc), us(nc), v(nc), vs(nc), f(np, 0.0), fs(np, 0.0);
    double E0 = 0.0;
    // This run fills u and us at the unperturbed density; the second-derivative calls below take
    // them as input.
    qm_E1HF_1p(&E0, f.data(), fs.data(), P.data(), Ds.data(), u.data(), us.data(), v.data(), vs.data(), H1.data(),
               pop0.data(),
               {R1.data(), elev.data(), wgrp.data(), off.data(), n, m, natm, c.kcpl, c.spin, c.cplform, c.shift, 0.25});
    qm_E1xxHF_1p(H.data(), Fp.data(), Fps.data(), Pp.data(), Dp.data(), P.data(), Ds.data(), ux.data(), usx.data(),
                 u.data(), us.data(), 0,
                 {R1.data(), elev.data(), wgrp.data(), off.data(), n, m, natm, c.kcpl, c.spin, c.cplform, c.shift,
                  0.25});
    for (double x : Fp) ASSERT_EQ(x, 0.0) << "no perturbations change nothing";
    qm_E1xxHF_1p(H.data(), Fp.data(), Fps.data(), Pp.data(), Dp.data(), P.data(), Ds.data(), ux.data(), usx.data(),
                 u.data(), us.data(), p,
                 {R1.data(), elev.data(), wgrp.data(), off.data(), n, m, natm, c.kcpl, c.spin, c.cplform, c.shift,
                  0.25});
    std::vector<double> dv(p * nc);
    for (int k = 0; k < p; ++k) {
      // Fock pair and gradient at step s along perturbation k. The change ux is added to H1, so
      // the differences of v1 hold the response to ux and to the density change together.
      auto state = [&](double s, std::vector<double>& F1, std::vector<double>& Fs1, std::vector<double>& v1) {
        std::vector<double> Q(P), S(Ds), c0(H1), u1(nc), us1(nc), vs1(nc);
        for (int i = 0; i < np; ++i) Q[i] += s * Pp[k * np + i], S[i] += s * Dp[k * np + i];
        for (int i = 0; i < nc; ++i) c0[i] += s * ux[k * nc + i];
        F1.assign(np, 0.0), Fs1.assign(np, 0.0), v1.assign(nc, 0.0);
        double e = 0.0;
        qm_E1HF_1p(&e, F1.data(), Fs1.data(), Q.data(), S.data(), u1.data(), us1.data(), v1.data(), vs1.data(),
                   c0.data(), pop0.data(),
                   {R1.data(), elev.data(), wgrp.data(), off.data(), n, m, natm, c.kcpl, c.spin, c.cplform, c.shift,
                    0.25});
      };
      // Five-point differences (error h^4).
      std::vector<double> F1[4], Fs1[4], v1[4];
      // d1 relies on this order: x[0], x[1] at +h, -h and x[2], x[3] at +2h, -2h. A linear
      // function gives (8 * 2h - 4h) / 12h = 1, and a cubic term cancels, 8 * 2h^3 - 16h^3 = 0.
      const double st[4] = {h, -h, 2 * h, -2 * h};
      for (int q = 0; q < 4; ++q) state(st[q], F1[q], Fs1[q], v1[q]);
      auto d1 = [&](const std::vector<double>* x, int i) {
        return (8.0 * (x[0][i] - x[1][i]) - (x[2][i] - x[3][i])) / (12.0 * h);
      };
      double big = 0.0;
      for (int i = 0; i < np; ++i) {
        const double want_f = d1(F1, i), want_fs = d1(Fs1, i);
        EXPECT_NEAR(Fp[k * np + i], want_f, 1e-8) << c.cplform << " " << c.spin << " k" << k << " i" << i;
        EXPECT_NEAR(Fps[k * np + i], c.spin ? want_fs : 0.0, 1e-8) << c.cplform << " " << c.spin << " k" << k;
        big = std::max(big, std::fabs(want_f));
      }
      EXPECT_GT(big, 1e-3) << c.cplform;
      // Kept for both perturbations, since the mixed element of H below needs dv of j and of k.
      for (int i = 0; i < nc; ++i) dv[k * nc + i] = d1(v1, i);
    }
    auto dot = [nc](const double* a, const double* b2) {
      double s = 0.0;
      for (int64_t i = 0; i < nc; ++i) s += a[i] * b2[i];
      return s;
    };
    for (int j = 0; j < p; ++j)
      for (int k = 0; k <= j; ++k) {
        // Both orders of the pair contribute, which makes the reference symmetric in j and k; for
        // j = k it is twice the product of ux and dv.
        const double want_h = dot(&ux[j * nc], &dv[k * nc]) + dot(&dv[j * nc], &ux[k * nc]);
        EXPECT_NEAR(H[j * (j + 1) / 2 + k], want_h, 1e-8 * std::max(1.0, std::fabs(want_h))) << c.cplform;
      }
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
