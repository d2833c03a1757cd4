// Ec, Ecs and Ey through the sums' three phases against central
// differences; rotation invariance; the reference angle's closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "models/bm/bm_harness.hpp"
#include "models/bm/bm_three_body.hpp"

namespace qv {
namespace {

using test::BmState;

// Wraps three angle-dependent energies, Ec, Ecs and Ey, as callbacks of one shape, so a single
// loop can test each for its derivatives and for rotation invariance. The energy callback also
// receives the slope arrays gX, and the Hessian callback takes the sum derivatives dX together
// with hX. Each term passes just the sums it depends on, in descending order of index, and that
// order must be the same in every argument group. The reference angle bm_fcs is checked
// separately, without a molecule.
test::BmTermForms ec_forms() {
  test::BmTermForms t;
  t.energy = [](BmState& st, const double* R, const int32_t* el, const BmData* B) {
    double E;
    bm_Ec(&E, st.gX[5].data(), st.gX[2].data(), st.gX[1].data(), st.gX[0].data(), st.X[5].data(), st.X[2].data(),
          st.X[1].data(), st.X[0].data(), R, el, B, st.n);
    return E;
  };
  t.gradient = [](double* g, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ecx(g, st.X[5].data(), st.X[2].data(), st.X[1].data(), st.X[0].data(), R, el, B, st.n);
  };
  t.hessian = [](double* H, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ecxx(H, st.hX[5].data(), st.hX[2].data(), st.hX[1].data(), st.hX[0].data(), st.X[5].data(), st.X[2].data(),
            st.X[1].data(), st.X[0].data(), st.dX[5].data(), st.dX[2].data(), st.dX[1].data(), st.dX[0].data(), R, el,
            B, st.n);
  };
  return t;
}

test::BmTermForms ecs_forms() {
  test::BmTermForms t;
  t.energy = [](BmState& st, const double* R, const int32_t* el, const BmData* B) {
    double E1, E2;
    bm_Ecs(&E1, &E2, st.gX[1].data(), st.gX[0].data(), st.X[1].data(), st.X[0].data(), R, el, B, st.n);
    // The gradient and Hessian callbacks cover both parts together, so the differenced energy has
    // to be their sum.
    return E1 + E2;
  };
  t.gradient = [](double* g, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ecsx(g, st.X[1].data(), st.X[0].data(), R, el, B, st.n);
  };
  t.hessian = [](double* H, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Ecsxx(H, st.hX[1].data(), st.hX[0].data(), st.X[1].data(), st.X[0].data(), st.dX[1].data(), st.dX[0].data(), R,
             el, B, st.n);
  };
  return t;
}

test::BmTermForms ey_forms() {
  test::BmTermForms t;
  t.energy = [](BmState& st, const double* R, const int32_t* el, const BmData* B) {
    double E;
    // Sum 0 is the one sum passed for this term, so one slope array is enough.
    bm_Ey(&E, st.gX[0].data(), st.X[0].data(), R, el, B, st.n);
    return E;
  };
  t.gradient = [](double* g, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Eyx(g, st.X[0].data(), R, el, B, st.n);
  };
  t.hessian = [](double* H, BmState& st, const double* R, const int32_t* el, const BmData* B) {
    bm_Eyxx(H, st.hX[0].data(), st.X[0].data(), st.dX[0].data(), R, el, B, st.n);
  };
  return t;
}

class ThreeBody : public test::BmBlockTest {};

TEST_F(ThreeBody, DerivativesMatchDifferences) {
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> el = test::bm_elements(B, m.Z);
  const int n = static_cast<int>(m.Z.size());
  for (const auto& [name, forms] :
       {std::pair{"Ec", ec_forms()}, std::pair{"Ecs", ecs_forms()}, std::pair{"Ey", ey_forms()}}) {
    const double E = test::bm_run(forms, m.R.data(), el.data(), B, n, nullptr, nullptr);
    // Guards against a vacuous pass: a term that vanished for this molecule would agree with any
    // zero derivative.
    EXPECT_GT(std::fabs(E), 1e-4) << name;
    double gmax, hmax;
    test::bm_differences(forms, m.R, el.data(), B, n, 1e-5, &gmax, &hmax);
    EXPECT_LT(gmax, 1e-8) << name;
    EXPECT_LT(hmax, 1e-7) << name;
    // A rotation leaves the energy alone.
    std::vector<double> R = m.R;
    const double a = 0.7, cs = std::cos(a), sn = std::sin(a);
    for (int k = 0; k < n; ++k) {
      // Both coordinates are copied first, because the next line overwrites x while the new y
      // still needs the old one.
      const double x = R[3 * k], y = R[3 * k + 1];
      R[3 * k] = cs * x - sn * y;
      R[3 * k + 1] = sn * x + cs * y;
    }
    EXPECT_NEAR(test::bm_run(forms, R.data(), el.data(), B, n, nullptr, nullptr), E, 1e-13) << name;
  }
}

TEST_F(ThreeBody, ReferenceAngle) {
  double t[3];
  // Below z = 0 the expected angle is pi - 0.4*(1 - exp(-2*0.8)) = pi - 0.319 = 2.822 with no
  // slope. At z = 2.5 the reduction is gone and the angle must be pi exactly, hence EXPECT_EQ
  // there.
  bm_fcs(t, 2, -0.5, 0.4, 0.8, 1.5);
  EXPECT_NEAR(t[0], std::numbers::pi - 0.4 * (1 - std::exp(-1.6)), 1e-15);
  EXPECT_EQ(t[1], 0.0);
  bm_fcs(t, 2, 2.5, 0.4, 0.8, 1.5);
  EXPECT_EQ(t[0], std::numbers::pi);
  // Smooth across z = 1 where the two branches of G meet.
  double lo[3], hi[3];
  // The two points lie 2e-9 apart, so a smooth function changes by about that times its slope,
  // well within 1e-8. A jump in the value or in the first derivative at the join would show up.
  bm_fcs(lo, 2, 1 - 1e-9, 0.4, 0.8, 1.5);
  bm_fcs(hi, 2, 1 + 1e-9, 0.4, 0.8, 1.5);
  EXPECT_NEAR(lo[0], hi[0], 1e-8);
  EXPECT_NEAR(lo[1], hi[1], 1e-7);
}

}  // namespace
}  // namespace qv
