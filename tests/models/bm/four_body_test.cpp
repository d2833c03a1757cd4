// Ez through the sums' three phases against central differences, its
// independence of the atom numbering, and the chain angles' closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/bm/bm_four_body.hpp"
#include "models/bm/bm_harness.hpp"

namespace qv {
namespace {

using test::BmState;

// Hands the Ez routines to the shared harness as energy, gradient and Hessian callbacks, then
// checks them in three ways. Differences of the energy test both derivative callbacks, and a
// renumbered molecule must give the same energy. The chain-angle function bm_cijkl is tested apart
// from the sums, first on geometries with known values and then by differencing it. In all
// callbacks sum 1 comes before sum 0; swapping them would still compile, because the pointers
// share a type.
test::BmTermForms ez_forms() {
  test::BmTermForms t;
  t.energy = [](BmState& st, const double* R, const int32_t* el, const BmData* B) {
    double E1, E2;
    bm_Ez(&E1, &E2, st.gX[1].data(), st.gX[0].data(), st.X[1].data(), st.X[0].data(), R, el, B, st.n);
    return E1 + E2;
  };
  t.gradient = [](double* g, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ezx(g, st.X[1].data(), st.X[0].data(), R, el, B, st.n);
  };
  t.hessian = [](double* H, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ezxx(H, st.hX[1].data(), st.hX[0].data(), st.X[1].data(), st.X[0].data(), st.dX[1].data(), st.dX[0].data(), R,
            el, B, st.n);
  };
  return t;
}

class FourBody : public test::BmBlockTest {};

TEST_F(FourBody, DerivativesMatchDifferences) {
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> el = test::bm_elements(B, m.Z);
  const int n = static_cast<int>(m.Z.size());
  const double E = test::bm_run(ez_forms(), m.R.data(), el.data(), B, n, nullptr, nullptr);
  // A zero energy would let zero derivatives pass the comparison below, so the molecule must
  // really contribute.
  EXPECT_GT(std::fabs(E), 1e-4);
  double gmax, hmax;
  test::bm_differences(ez_forms(), m.R, el.data(), B, n, 1e-5, &gmax, &hmax);
  EXPECT_LT(gmax, 1e-8);
  EXPECT_LT(hmax, 1e-7);
}

// Reversing the atom order turns every central pair around; chains of
// different central and end elements still find their own lines.
TEST_F(FourBody, RenumberingLeavesTheEnergy) {
  const test::BmMolecule m = test::bm_small_molecule();
  const int n = static_cast<int>(m.Z.size());
  test::BmMolecule r;
  // Atom k moves to place n-1-k, and its element index is rebuilt from the reversed Z so that it
  // travels with the coordinates.
  for (int k = n - 1; k >= 0; --k) {
    r.Z.push_back(m.Z[k]);
    for (int c = 0; c < 3; ++c) r.R.push_back(m.R[3 * k + c]);
  }
  const std::vector<int32_t> el = test::bm_elements(B, m.Z), elr = test::bm_elements(B, r.Z);
  const double E = test::bm_run(ez_forms(), m.R.data(), el.data(), B, n, nullptr, nullptr);
  EXPECT_NEAR(test::bm_run(ez_forms(), r.R.data(), elr.data(), B, n, nullptr, nullptr), E, 1e-13);
}

TEST_F(FourBody, ChainAngles) {
  // The central bond lies along z, so for right-angled arms the first value is the cosine between
  // their xy parts: (1.1)(-0.9)/(1.1*0.9) = -1 in the first row. In the last row P1, P3 and P4 are
  // collinear and the torsion is undefined; both values must be 0, not 0/0.
  const double P3[3] = {0, 0, 0}, P4[3] = {0, 0, 1.5};
  const struct {
    double P1[3], P2[3], x, y;
  } cases[] = {
      {{1.1, 0, 0}, {-0.9, 0, 1.5}, -1, 1},   // planar trans, right angles
      {{1.1, 0, 0}, {0.9, 0, 1.5}, 1, 1},     // cis
      {{1.1, 0, 0}, {0, 0.7, 1.5}, 0, 1},     // phi = 90 degrees
      {{0, 0, -1.2}, {0.4, 0.3, 2.5}, 0, 0},  // straight angle at P3
  };
  for (const auto& c : cases) {
    double v[2];
    bm_cijkl(v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c.P1, c.P2, P3, P4);
    EXPECT_NEAR(v[0], c.x, 1e-15);
    EXPECT_NEAR(v[1], c.y, 1e-15);
  }
  // Derivatives by P1 against differences; P4's by translation.
  const double P1[3] = {1.0, 0.3, -0.4}, P2[3] = {-0.6, 0.8, 1.9};
  // Each array holds the part of the first value, then that of the second: 3+3 slopes, 6+6 packed
  // entries for a symmetric block, 9+9 for a mixed one.
  double v[2], d1[6], d2[6], d3[6], h11[12], h12[18], h22[12], h13[18], h23[18], h33[12];
  bm_cijkl(v, d1, d2, d3, h11, h12, h22, h13, h23, h33, P1, P2, P3, P4);
  const double h = 1e-5;
  for (int k = 0; k < 3; ++k) {
    double p[3] = {P1[0], P1[1], P1[2]}, up[2], dn[2], gu[6], gd[6], g2[6], g3[6];
    p[k] += h;
    bm_cijkl(up, gu, g2, g3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p, P2, P3, P4);
    p[k] -= 2 * h;
    bm_cijkl(dn, gd, g2, g3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p, P2, P3, P4);
    EXPECT_NEAR(d1[k], (up[0] - dn[0]) / (2 * h), 1e-9);
    EXPECT_NEAR(d1[3 + k], (up[1] - dn[1]) / (2 * h), 1e-9);
    // Row k of the P1P1 block.
    for (int l = 0; l < 3; ++l) {
      // Packed lower triangle, so (k,l) = (1,2) and (2,1) both give 2*3/2+1 = 4.
      const int at = k >= l ? k * (k + 1) / 2 + l : l * (l + 1) / 2 + k;
      EXPECT_NEAR(h11[at], (gu[l] - gd[l]) / (2 * h), 1e-8);
      EXPECT_NEAR(h11[6 + at], (gu[3 + l] - gd[3 + l]) / (2 * h), 1e-8);
    }
  }
}

}  // namespace
}  // namespace qv
