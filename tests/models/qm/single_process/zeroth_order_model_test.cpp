// The zeroth-order model on a parameter set of random tables (water): its
// Fock pair is the derivative of its energy (central differences, open and
// closed shell, with and without exchange-type terms); with the correction
// the accumulated pair is the pair of the relaxed density (the pair is
// affine in the density) and the stores gain the cross products; the Fock
// response is the change of the pair, and the correction's second
// derivatives are central second differences of its energy.
#include "models/qm/single_process/zeroth_order_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/single_process/second_order_vo.hpp"

namespace qv::zeroth_order_model_test {
namespace {

using Vec = std::vector<double>;
const std::vector<int32_t> kZ{8, 1, 1};
// Three coordinates per atom. The two hydrogens are deliberately unlike (x of 0 and 0.1, z of
// -0.89 and -0.85), so no mirror symmetry can hide exchanged atoms or vanishing terms.
const std::vector<double> kX{0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85};

// The packed trace for a size known only at run time: off-diagonal elements are stored once and
// therefore count twice.
double trp(const Vec& A, const Vec& B, int n) {
  double s = 0.0;
  for (int i = 0, k = 0; i < n; ++i, ++k) {
    for (int j = 0; j < i; ++j, ++k) s += 2.0 * A[k] * B[k];
    s += A[k] * B[k];
  }
  return s;
}

// Holds what stays fixed while densities vary: sizes, one-electron matrix, tables and an orbital
// set. The parameter block b is read only in the constructor and no pointer to it is kept; run()
// is const, so evaluations do not affect each other.
struct Model {
  int n = 0, np = 0, natm = 3, tflags = 0, kmode = 0, na = 0, nb = 0, e2mode = 0;
  double kfac = 0;
  std::vector<int32_t> off;
  Vec H0, R0, R6, pop0, C, e, Gorb;
  Model(const char* b, int nalpha, int nbeta) : na(nalpha), nb(nbeta) {
    off.assign(6 * natm + 2, 0);
    int32_t T0 = 0, T1 = 0;
    qm_num(off.data(), nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ.data(), b, natm);
    // The model works in the first shell set only, n = T0. The second count T1 enters just the
    // length of pop0, which qm_d0 fills without being told a size.
    n = T0, np = n * (n + 1) / 2;
    tflags = qmp::geti(b, qmp::kTwoCentre), kmode = qmp::geti(b, qmp::kKOption);
    // Without a K option in the model line the factor is zero and the model has no exchange-type
    // terms.
    kfac = kmode ? qmp::getd(b, qmp::kK1) : 0.0;
    int32_t nR0 = 0, nR1 = 0;
    qm_numR(&nR0, &nR1, off.data(), natm, tflags, 1);
    H0.assign(np, 0.0), R0.assign(nR0, 0.0), R6.assign(np, 0.0), pop0.assign(n + T1, 0.0);
    qm_H0n_1p(H0.data(), kX.data(), kZ.data(), b, natm, 0);
    qm_R0n_1p(R0.data(), nullptr, kX.data(), kZ.data(), b, natm, 0);
    qm_R6n_1p(R6.data(), kX.data(), kZ.data(), b, natm);
    qm_d0(pop0.data(), kZ.data(), b, natm);
    // A fixed orthonormal orbital set with ascending energies.
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    C.assign(n * n, 0.0), e.assign(n, 0.0), Gorb.assign(np, 0.0);
    // The generator has a fixed seed, so models of equal size share the same orbitals and energies
    // whatever their electron counts.
    for (double& x : C) x = u(g);
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < k; ++j) {
        double d = 0.0;
        for (int i = 0; i < n; ++i) d += C[k * n + i] * C[j * n + i];
        // Earlier orbitals are already normalised, so the projection needs no division, and d is
        // taken from the vector as already reduced by the previous j.
        for (int i = 0; i < n; ++i) C[k * n + i] -= d * C[j * n + i];
      }
      double r = 0.0;
      for (int i = 0; i < n; ++i) r += C[k * n + i] * C[k * n + i];
      for (int i = 0; i < n; ++i) C[k * n + i] /= std::sqrt(r);
      // Levels rise by 0.35, so each denominator is at least 0.35: with five alpha electrons the
      // highest occupied level is 0.20 and the next 0.55. They are not eigenvalues of any matrix
      // here; the tests only need equal input on both sides.
      e[k] = -1.2 + 0.35 * k;
    }
    for (double& x : Gorb) x = 0.1 * u(g);
  }
  struct Out {
    double E = 0, E2 = 0;
    Vec Facc, Faccs, F, Fs, G2, Prel, Dsrel, P2, P2s, dj, d6, W2;
  };
  // One evaluation at density P and spin density Ds, with all outputs cleared first. Mode 0 leaves
  // the correction out, a positive mode takes its restricted form and a negative one the
  // unrestricted form.
  Out run(const Vec& P, const Vec& Ds, int mode) const {
    Out o;
    o.Facc.assign(np, 0.0), o.Faccs.assign(np, 0.0), o.F.assign(np, 0.0), o.Fs.assign(np, 0.0);
    o.G2.assign(np, 0.0), o.Prel.assign(np, 0.0), o.Dsrel.assign(np, 0.0), o.P2.assign(np, 0.0);
    o.P2s.assign(np, 0.0), o.dj.assign(R0.size(), 0.0), o.d6.assign(np, 0.0), o.W2.assign(n * n, 0.0);
    qm_E0HF_1p(&o.E, &o.E2, o.Facc.data(), o.Faccs.data(), o.F.data(), o.Fs.data(), o.G2.data(), o.Prel.data(),
               o.Dsrel.data(), o.P2.data(), o.P2s.data(), P.data(), Ds.data(), o.dj.data(), o.d6.data(), o.W2.data(),
               C.data(), e.data(), Gorb.data(), H0.data(),
               {R0.data(), nullptr, R6.data(), nullptr, off.data(), natm, tflags, kmode, kfac}, pop0.data(), na, nb,
               mode);
    return o;
  }
  // Draws a symmetric density with its direction of change. It comes from no orbitals and has no
  // exact electron count; the derivative relations hold for arbitrary symmetric matrices, so none
  // is needed.
  void density(std::mt19937& g, Vec& P, Vec& Ds, Vec& dP, Vec& dDs) const {
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    P.assign(np, 0.0), Ds.assign(np, 0.0), dP.assign(np, 0.0), dDs.assign(np, 0.0);
    for (int i = 0, k = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j, ++k) {
        P[k] = (i == j ? 0.8 : 0.0) + 0.2 * u(g), dP[k] = u(g);
        Ds[k] = 0.2 * u(g), dDs[k] = u(g);
      }
  }
};

class QmZerothOrderModel : public test::RandomSet {};

TEST_F(QmZerothOrderModel, FockPairIsTheDerivativeOfTheEnergy) {
  struct Case {
    const char* mline;
    int na, nb;
  } cases[] = {
      {"m 3 0 0 0", 4, 4},             // Coulomb-type terms only
      {"m 3 K*0.5,0.25 0 0 0", 4, 4},  // exchange-type terms, closed shell: no spin part
      {"m 3 K*0.5,0.25 0 0 0", 5, 4},  // open shell
  };
  for (const Case& c : cases) {
    char* b = make(c.mline, false);
    const Model t(b, c.na, c.nb);
    std::mt19937 g(5);
    Vec P, Ds, dP, dDs;
    t.density(g, P, Ds, dP, dDs);
    const Model::Out o = t.run(P, Ds, 0);
    ASSERT_TRUE(std::isfinite(o.E));
    const double h = 1e-4;
    // P and Ds move together, so one number tests both halves of the pair.
    auto at = [&](double s) {
      Vec Q(P), S(Ds);
      for (int k = 0; k < t.np; ++k) Q[k] += s * dP[k], S[k] += s * dDs[k];
      return t.run(Q, S, 0).E;
    };
    // The pair is affine in the density and the energy hence quadratic, which leaves the central
    // difference only rounding error.
    const double want = (at(h) - at(-h)) / (2 * h);
    EXPECT_NEAR(trp(o.F, dP, t.n) + trp(o.Fs, dDs, t.n), want, 1e-7 * std::max(1.0, std::fabs(want))) << c.mline;
    EXPECT_GT(std::fabs(want), 1e-3);
    // Ds is non-zero in all cases, yet closed shells and models without exchange-type terms must
    // give an Fs of exactly zero. As dDs is stepped too, the energy must then ignore Ds as well.
    double fs = 0.0;
    for (double x : o.Fs) fs = std::max(fs, std::fabs(x));
    if (c.na == c.nb || t.kmode == 0)
      EXPECT_EQ(fs, 0.0) << c.mline;
    else
      EXPECT_GT(fs, 1e-4) << c.mline;
    // Without the correction the relaxed density is P itself, and the accumulated pair, started
    // from zero, equals the plain pair bit for bit.
    for (int k = 0; k < t.np; ++k) {
      EXPECT_EQ(o.Prel[k], P[k]);
      EXPECT_EQ(o.Facc[k], o.F[k]);
    }
    EXPECT_EQ(o.E2, 0.0);
    for (double x : o.W2) EXPECT_EQ(x, 0.0);
    arena_free(b);
  }
}

TEST_F(QmZerothOrderModel, CorrectionFoldsIntoThePairAndTheProducts) {
  char* b = make("m 3 K*0.5,0.25 0 0 0", false);
  for (int mode : {1, -1}) {
    // Five alpha and four beta electrons are four closed orbitals and one open, the 4 and 1 passed
    // to the correction below.
    const Model t(b, 5, 4);
    std::mt19937 g(7);
    Vec P, Ds, dP, dDs;
    t.density(g, P, Ds, dP, dDs);
    const Model::Out o = t.run(P, Ds, mode);
    // The correction itself, of the pair of the density.
    double E2 = 0.0;
    Vec p1(t.np, 0.0), p1s(t.np, 0.0), p2(t.np, 0.0), w(t.n * t.n, 0.0);
    // The correction is built from F and Fs, so these must be the plain pair, before anything is
    // folded in; Facc and Faccs carry the folded result. Equal inputs to the same kernel justify
    // exact equality of the energies.
    qm_E2vo_1p(&E2, p1.data(), p1s.data(), p2.data(), w.data(), o.F.data(), o.Fs.data(), t.Gorb.data(), t.C.data(),
               t.e.data(), 4, 1, t.n, mode > 0);
    EXPECT_EQ(o.E2, E2);
    EXPECT_LT(E2, 0.0);
    // The accumulated pair is the pair of the relaxed density.
    const Model::Out r = t.run(o.Prel, o.Dsrel, 0);
    for (int k = 0; k < t.np; ++k) {
      EXPECT_NEAR(o.Prel[k], P[k] + o.P2[k], 1e-15);
      EXPECT_NEAR(o.Facc[k], r.F[k], 1e-12) << mode << " " << k;
      EXPECT_NEAR(o.Faccs[k], r.Fs[k], 1e-12) << mode << " " << k;
    }
    // The stores: those of W + P2vo less those of P2vo alone.
    Vec dj(r.dj), d6(r.d6);
    // The stores are quadratic in the density, and (a + b)^2 - b^2 = a^2 + 2ab: with a = 3 and b =
    // 0.5, 12.25 - 0.25 = 12 = 9 + 3. Cross products with P2 stay, its square does not. The calls
    // below add into the same arrays, hence the zero start.
    Vec mdj(t.R0.size(), 0.0), md6(t.np, 0.0);
    qm_DJ0_1p(o.P2.data(), nullptr, mdj.data(), t.off.data(), t.natm, t.tflags);
    qm_DK0_1p(o.P2.data(), nullptr, mdj.data(), t.off.data(), t.natm, t.tflags, t.kfac);
    qm_DK0_1p(o.P2s.data(), nullptr, mdj.data(), t.off.data(), t.natm, t.tflags, t.kfac);
    qm_D6J_1p(o.P2.data(), nullptr, md6.data(), t.n);
    qm_D6K_1p(o.P2.data(), nullptr, md6.data(), t.n, t.kfac);
    qm_D6K_1p(o.P2s.data(), nullptr, md6.data(), t.n, t.kfac);
    double big = 0.0;
    for (size_t k = 0; k < dj.size(); ++k) {
      EXPECT_NEAR(o.dj[k], dj[k] - mdj[k], 1e-11) << mode << " " << k;
      // If the products of P2 alone were negligible, leaving out the subtraction would go
      // unnoticed.
      big = std::max(big, std::fabs(mdj[k]));
    }
    for (int k = 0; k < t.np; ++k) EXPECT_NEAR(o.d6[k], d6[k] - md6[k], 1e-11) << mode << " " << k;
    EXPECT_GT(big, 1e-8);
  }
  arena_free(b);
}

TEST_F(QmZerothOrderModel, ResponseAndSecondDerivatives) {
  char* b = make("m 3 K*0.5,0.25 0 0 0", false);
  for (int mode : {1, -1}) {
    const Model t(b, 5, 4);
    // Two perturbations, block j starting at j * np, so that H has a mixed element as well as
    // diagonal ones.
    const int np = t.np, p = 2;
    std::mt19937 g(9);
    Vec P, Ds, dP, dDs;
    t.density(g, P, Ds, dP, dDs);
    const Model::Out o = t.run(P, Ds, mode);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    Vec Pp(p * np), Dp(p * np), Fp(p * np), Fps(p * np);
    for (Vec* x : {&Pp, &Dp, &Fp, &Fps})
      for (double& y : *x) y = u(g);
    // The orbitals and Gorb do not change here; second derivatives come from the Fock changes
    // alone.
    const Vec Gp(p * np, 0.0), Cp(p * t.n * t.n, 0.0);
    Vec Fpacc(p * np, 0.0), Fpaccs(p * np, 0.0), W2x(p * t.n * t.n, 0.0), H(p * (p + 1) / 2, 0.0);
    // Fp and Fps are both input and output: the call adds the response to what they hold, so the
    // starting values must be saved for the comparison.
    const Vec Fp0(Fp), Fps0(Fps);
    // With no perturbations H must keep its zeros. The arrays are reused by the real call straight
    // after.
    qm_E0xxHF_1p(H.data(), Fpacc.data(), Fpaccs.data(), Pp.data(), Dp.data(), W2x.data(), Fp.data(), Fps.data(),
                 Gp.data(), Cp.data(), o.F.data(), o.Fs.data(), t.Gorb.data(), t.C.data(), t.e.data(),
                 {t.R0.data(), nullptr, t.R6.data(), nullptr, t.off.data(), t.natm, t.tflags, t.kmode, t.kfac}, 5, 4,
                 0, mode);
    for (double x : H) EXPECT_EQ(x, 0.0);
    qm_E0xxHF_1p(H.data(), Fpacc.data(), Fpaccs.data(), Pp.data(), Dp.data(), W2x.data(), Fp.data(), Fps.data(),
                 Gp.data(), Cp.data(), o.F.data(), o.Fs.data(), t.Gorb.data(), t.C.data(), t.e.data(),
                 {t.R0.data(), nullptr, t.R6.data(), nullptr, t.off.data(), t.natm, t.tflags, t.kmode, t.kfac}, 5, 4,
                 p, mode);
    // The response: the change of the (affine) pair.
    for (int j = 0; j < p; ++j) {
      Vec Q(P), S(Ds);
      // An affine pair changes by exactly its linear part, so the full perturbation is added at
      // once; no small step or division is needed.
      for (int k = 0; k < np; ++k) Q[k] += Pp[j * np + k], S[k] += Dp[j * np + k];
      const Model::Out r = t.run(Q, S, 0);
      for (int k = 0; k < np; ++k) {
        const double dF = r.F[k] - o.F[k], dFs = r.Fs[k] - o.Fs[k];
        EXPECT_NEAR(Fp[j * np + k], Fp0[j * np + k] + dF, 1e-12);
        EXPECT_NEAR(Fps[j * np + k], Fps0[j * np + k] + dFs, 1e-12);
        EXPECT_NEAR(Fpacc[j * np + k], Fp[j * np + k], 1e-12);
        EXPECT_NEAR(Fpaccs[j * np + k], Fps[j * np + k], 1e-12);
      }
    }
    // The correction is quadratic in the pair: exact central second differences.
    auto E2 = [&](double sj, double sk, int j, int k) {
      Vec fc(o.F), fs(o.Fs), p1(np, 0.0), p1s(np, 0.0), p2(np, 0.0), w(t.n * t.n, 0.0);
      for (int q = 0; q < np; ++q) {
        fc[q] += sj * Fp[j * np + q] + sk * Fp[k * np + q];
        fs[q] += sj * Fps[j * np + q] + sk * Fps[k * np + q];
      }
      double E = 0.0;
      qm_E2vo_1p(&E, p1.data(), p1s.data(), p2.data(), w.data(), fc.data(), fs.data(), t.Gorb.data(), t.C.data(),
                 t.e.data(), 4, 1, t.n, mode > 0);
      return E;
    };
    const double h = 1e-2;
    for (int j = 0; j < p; ++j)
      for (int k = 0; k <= j; ++k) {
        // For j = k the four points merge to (f(2h) - 2 f(0) + f(-2h)) / (4 h^2), again the second
        // derivative: f = x^2 gives 8h^2 / 4h^2 = 2. With no truncation error, h can be as large
        // as 0.01, which keeps rounding small.
        const double want = (E2(h, h, j, k) - E2(h, -h, j, k) - E2(-h, h, j, k) + E2(-h, -h, j, k)) / (4 * h * h);
        // H is the packed lower triangle over perturbations: (0,0), (1,0), (1,1) at 0, 1, 2.
        EXPECT_NEAR(H[j * (j + 1) / 2 + k], want, 1e-8 * std::max(1.0, std::fabs(want))) << mode << " " << j << k;
        EXPECT_GT(std::fabs(want), 1e-4);
      }
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv::zeroth_order_model_test
