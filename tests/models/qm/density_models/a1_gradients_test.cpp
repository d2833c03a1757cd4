// Parameter gradients of E = <H, D> for the a1 density against central
// differences of E over every element of R and e, and the Hessian products
// against central differences of the gradients along a direction (general
// dR: the maps are polynomial in R); the diagonal-block kernels with H
// moving, and the target-derivative gradient.
#include "models/qm/density_models/a1_gradients.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a1_gradients_test {
namespace {

using dmt::Mat;

// Every test calls this first, so a test run alone by a filter has its arena too. The static flag
// keeps memm to one call per process.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Block b covers functions kOffsets[b] up to but not including kOffsets[b + 1], so block 3 is
// functions 6 to 8. Five blocks need six offsets, and the literal 5 in the calls below is this
// block count.
const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9, 10};  // blocks 4, 1, 1, 3, 1
const std::vector<double> kTargets = {2.1, 0.4, 0.5, 1.3, 0.7};
// The error of a central difference falls as the step squared, about 1e-10 here, and rounding adds
// roughly 1e-16 / 1e-5 = 1e-11. Both stay below the 1e-8 and 1e-7 tolerances.
constexpr double kStep = 1e-5;
constexpr int kN = 10, kP = kN * (kN + 1) / 2;

// The packed triangle holds one element of each symmetric pair, so off-diagonal products count
// twice. For p = 2, q = 1 the index is 3 + 1 = 4, standing for both (2,1) and (1,2).
double contraction(const Mat& H, const Mat& D) {  // over all N^2 elements
  double s = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q) s += (p == q ? 1 : 2) * H[p * (p + 1) / 2 + q] * D[p * (p + 1) / 2 + q];
  return s;
}

struct Case {
  Mat R, e, F, H, dR, de;
};

// All members come from one generator, so the order of the draws is part of the case: a draw
// inserted early changes everything after it, even with the same seed.
Case random_case(unsigned seed) {
  std::mt19937 g(seed);
  Case c;
  c.R = dmt::random_block_rotations(g, kOffsets);
  c.e = dmt::random_matrix(g, kN, 1, 0.4, 2.0);
  c.F = dmt::random_symmetric_packed(g, kN);
  c.H = dmt::random_symmetric_packed(g, kN);
  c.dR = dmt::random_matrix(g, c.R.size(), 1);
  c.de = dmt::random_matrix(g, kN, 1);
  return c;
}

// F, H and the targets stay those of the case. Differences between two calls therefore come from R
// and e alone.
double energy(const Case& c, const Mat& R, const Mat& e) {
  Mat D(kP);
  qm_t_Da1N(D.data(), c.F.data(), kTargets.data(), R.data(), e.data(), kOffsets.data(), 5);
  return contraction(c.H, D);
}

TEST(QmA1Gradients, WholeMoleculeGradientAgainstCentralDifferences) {
  arena();
  const Case c = random_case(13);
  Mat GR(c.R.size(), 9.0), Ge(kN, 9.0);  // written, not added
  qm_t_Ga1N(c.H.data(), c.F.data(), kTargets.data(), GR.data(), Ge.data(), c.R.data(), c.e.data(), kOffsets.data(), 5);
  for (size_t k = 0; k < c.R.size(); ++k) {
    Mat Rp = c.R, Rm = c.R;
    Rp[k] += kStep, Rm[k] -= kStep;
    const double num = (energy(c, Rp, c.e) - energy(c, Rm, c.e)) / (2 * kStep);
    // The tolerance is absolute for derivatives below 1 and relative above, so small elements do
    // not demand impossible digits.
    EXPECT_NEAR(GR[k], num, 1e-8 * std::fmax(1, std::fabs(num))) << "R element " << k;
  }
  for (int k = 0; k < kN; ++k) {
    Mat ep = c.e, em = c.e;
    ep[k] += kStep, em[k] -= kStep;
    const double num = (energy(c, c.R, ep) - energy(c, c.R, em)) / (2 * kStep);
    EXPECT_NEAR(Ge[k], num, 1e-8 * std::fmax(1, std::fabs(num))) << "e element " << k;
  }
}

TEST(QmA1Gradients, HessianProductAgainstDifferencesOfTheGradient) {
  arena();
  const Case c = random_case(17);
  // The gradient at s steps along (dR, de), returned as one vector with the R part first and the e
  // part from R.size() on. Y below has the same layout, which lets one loop compare both parts.
  auto gradient = [&](double s) {
    Mat R = c.R, e = c.e, G(c.R.size() + kN);
    for (size_t i = 0; i < R.size(); ++i) R[i] += s * c.dR[i];
    for (int i = 0; i < kN; ++i) e[i] += s * c.de[i];
    qm_t_Ga1N(c.H.data(), c.F.data(), kTargets.data(), G.data(), G.data() + R.size(), R.data(), e.data(),
              kOffsets.data(), 5);
    return G;
  };
  const Mat Gp = gradient(kStep), Gm = gradient(-kStep);
  Mat Y(c.R.size() + kN, 0.0);
  qm_t_Ya1N(c.H.data(), c.F.data(), kTargets.data(), Y.data(), Y.data() + c.R.size(), c.R.data(), c.e.data(),
            c.dR.data(), c.de.data(), kOffsets.data(), 5);
  for (size_t k = 0; k < Y.size(); ++k) {
    const double num = (Gp[k] - Gm[k]) / (2 * kStep);
    EXPECT_NEAR(Y[k], num, 1e-7 * std::fmax(1, std::fabs(num))) << "element " << k;
  }
}

TEST(QmA1Gradients, DiagonalBlockWithMovingHAndTheTargetGradient) {
  arena();
  std::mt19937 g(19);
  const int n = 4, m = n * n;
  for (int flag : {1, 0}) {
    const Mat R = dmt::random_matrix(g, n, n), e = dmt::random_matrix(g, n, 1, 0.4, 2);
    const Mat F = dmt::random_matrix(g, n, n), H = dmt::random_matrix(g, n, n);
    const Mat dR = dmt::random_matrix(g, n, n), de = dmt::random_matrix(g, n, 1), dH = dmt::random_matrix(g, n, n);
    // H moves together with R and e while F is held, so the difference also contains the dH term
    // that qm_t_Ya1ii receives separately. The kernel works on fresh copies at each call, so
    // nothing it does to its buffers reaches the next evaluation.
    auto gradient = [&](double s) {
      Mat Rs = R, es = e, Hs = H, Fs = F, G(m + n, 0.0);
      for (int i = 0; i < m; ++i) Rs[i] += s * dR[i], Hs[i] += s * dH[i];
      for (int i = 0; i < n; ++i) es[i] += s * de[i];
      qm_t_Ga1ii(G.data(), G.data() + m, Hs.data(), Fs.data(), Rs.data(), es.data(), 1.7, n, flag);
      return G;
    };
    const Mat Gp = gradient(kStep), Gm = gradient(-kStep);
    Mat Y(m + n, 0.0), Hc = H, dHc = dH, Fc = F;
    // The value 1.7 stands last here but before n in qm_t_Ga1ii; the two must agree or the product
    // belongs to another function.
    qm_t_Ya1ii(Y.data(), Y.data() + m, Hc.data(), dHc.data(), Fc.data(), R.data(), e.data(), dR.data(), de.data(), n,
               flag, 1.7);
    for (int k = 0; k < m + n; ++k) {
      const double num = (Gp[k] - Gm[k]) / (2 * kStep);
      EXPECT_NEAR(Y[k], num, 1e-7 * std::fmax(1, std::fabs(num))) << "flag " << flag << " element " << k;
    }
    // u times the gradient of <H, X(I)> / tr X(I): its directional derivative.
    Mat GQ(m + n, 0.0), Hq = H;
    const double u = 0.8;
    qm_t_GQa1ii(GQ.data(), GQ.data() + m, Hq.data(), R.data(), e.data(), n, flag, u);
    Mat Rp = R, Rm = R, ep = e, em = e;
    for (int i = 0; i < m; ++i) Rp[i] += kStep * dR[i], Rm[i] -= kStep * dR[i];
    for (int i = 0; i < n; ++i) ep[i] += kStep * de[i], em[i] -= kStep * de[i];
    // H is fixed in this check and u multiplies the difference, because GQ already carries u.
    const double num =
        u *
        (qm_t_Ua1ii(H.data(), Rp.data(), ep.data(), n, flag) - qm_t_Ua1ii(H.data(), Rm.data(), em.data(), n, flag)) /
        (2 * kStep);
    // One directional number is compared instead of single elements: GQ is contracted with the
    // same dR and de that displaced Rp, Rm, ep and em.
    double an = 0;
    for (int i = 0; i < m; ++i) an += GQ[i] * dR[i];
    for (int i = 0; i < n; ++i) an += GQ[m + i] * de[i];
    EXPECT_NEAR(an, num, 1e-7 * std::fmax(1, std::fabs(num))) << "flag " << flag;
  }
}

}  // namespace
}  // namespace qv::a1_gradients_test
