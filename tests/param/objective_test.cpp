// The fit objective: the restraint penalty against its closed form and
// differences, parameter activity where a greedy match fails, the
// schedule, and a BM objective's gradient and Hessian against differences
// of F, with its reaction residual the signed sum of its members'.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/bm/bm_fit.hpp"
#include "models/bm/bm_harness.hpp"
#include "param/objective.hpp"
#include "param/property_vector.hpp"

namespace qv {
namespace {

TEST(Objective, PenaltyAndItsDerivatives) {
  // The rows cover a purely quadratic penalty (b = 0), a damped one, and an interval of zero
  // width, which acts as a target value.
  const ParameterRestraint rows[] = {{-1, 1, 100, 0}, {0, 0.5, 3, 2}, {2, 2, 1, 0.25}};
  for (const ParameterRestraint& row : rows)
    for (double y : {-3.0, -1.0, 0.2, 0.7, 1.5, 4.0}) {
      double phi, d1, d2;
      param_fp4(y, &phi, &d1, &d2, row);
      // z is the signed distance outside [lo, hi] and 0 within it. For the first row y = 1.5 gives
      // z = 0.5 and a penalty of 100 * 0.25 / 2 = 12.5.
      const double z = y < row.lo ? y - row.lo : y > row.hi ? y - row.hi : 0;
      EXPECT_NEAR(phi, row.a * z * z / (2 * std::sqrt(1 + row.b * z * z)), 1e-14) << y;
      const double h = 1e-5;
      auto f = [&](double u) {
        double p;
        param_fp4(u, &p, nullptr, nullptr, row);
        return p;
      };
      auto df = [&](double u) {
        double p, q;
        param_fp4(u, &p, &q, nullptr, row);
        return q;
      };
      // The second derivative jumps at an interval edge, so a difference taken across it would
      // match neither side. Such points, for example y = -1 in the first row, skip the differences
      // but still get the closed form check.
      if (std::fabs(y - row.lo) > 2 * h && std::fabs(y - row.hi) > 2 * h) {
        EXPECT_NEAR(d1, (f(y + h) - f(y - h)) / (2 * h), 1e-6 * std::max(1.0, std::fabs(d1))) << y;
        EXPECT_NEAR(d2, (df(y + h) - df(y - h)) / (2 * h), 1e-6 * std::max(1.0, std::fabs(d2))) << y;
      }
      if (z == 0) {
        EXPECT_EQ(d1, 0);
        EXPECT_EQ(d2, 0);
      }
    }
}

TEST(Objective, ActivityFindsAnAssignment) {
  // Keys are pairs of inclusive atomic number ranges, with -1 for unused ones, and each range
  // needs an atom of its own. In the first case carbon fits just (1, 10), so hydrogen has to take
  // (1, 1). With no ranges at all the answer is 1.
  const struct {
    std::vector<int32_t> Z;
    int32_t keys[8];
    int want;
  } cases[] = {
      {{1, 6}, {1, 10, 1, 1, -1, -1, -1, -1}, 1},  // a greedy walk gives H to (1, 10) and fails
      {{6}, {1, 10, 1, 1, -1, -1, -1, -1}, 0},
      {{8, 1}, {-1, -1, -1, -1, -1, -1, -1, -1}, 1},
      {{6, 1}, {6, 6, 6, 6, -1, -1, -1, -1}, 0},
      {{6, 1, 6}, {6, 6, 6, 6, -1, -1, -1, -1}, 1},
      {{1, 1, 6, 8}, {1, 8, 6, 8, 6, 8, 6, 8}, 0},
      {{1, 1, 6, 8}, {1, 8, 1, 6, 6, 6, 8, 8}, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(param_qcheck(c.Z.data(), c.keys, static_cast<int>(c.Z.size())), c.want) << c.Z.size();
}

TEST(Objective, LongestFirstSchedule) {
  const double costs[] = {3, 5, 2, 4, 3};
  double loads[3];
  int32_t owner[5];
  // After 5 and 4, the two costs of 3 give loads of 8 and 7, and the final 2 goes to the lighter
  // process, which ends at 9 against 8.
  param_sched(loads, costs, owner, 5, 2);
  EXPECT_EQ(owner[1], 0);  // 5 first, to process 0
  EXPECT_EQ(owner[3], 1);  // 4 to the empty process 1
  EXPECT_EQ(loads[0] + loads[1], 17);
  EXPECT_LE(std::fabs(loads[0] - loads[1]), 3);
  const double equal[] = {1, 1};
  param_sched(loads, equal, owner, 2, 3);
  EXPECT_EQ(owner[0] + owner[1], 1);  // processes 0 and 1, never 2
}

// A two-molecule BM fit with one reaction and one restraint. The fixture owns all arrays that run
// points to, so they live as long as the test does.
class BmObjective : public test::BmBlockTest {
 protected:
  // block, and later the tm entry, point into these vectors; resizing them after SetUp would leave
  // those pointers dangling.
  struct Mol {
    std::vector<int32_t> Z;
    std::vector<double> R, g, q;
    int32_t charge[2] = {0, 0};
    MoleculeBlock block{};
  };
  void SetUp() override {
    test::BmBlockTest::SetUp();
    const test::BmMolecule m = test::bm_small_molecule();
    mols[0].Z.assign(m.Z.begin(), m.Z.end());
    mols[0].R = m.R;
    mols[1].Z = {8, 1, 1};
    mols[1].R = {0, 0, 0, 1.8, 0, 0, -0.5, 1.7, 0.2};
    for (int i = 0; i < 2; ++i) {
      Mol& m = mols[i];
      m.block.natom = static_cast<int32_t>(m.Z.size());
      m.block.z = m.Z.data();
      m.block.xyz = m.R.data();
      m.block.fragcharge = m.charge;
      m.g.assign(3 * m.Z.size(), 0.0);
      m.q.assign(m.Z.size(), 0.0);
      tm[i] = TrainingMolecule{};
      tm[i].N = m.block.natom;
      tm[i].kind = 1;
      tm[i].gradient = m.g.data();
      tm[i].charges = m.q.data();
      tm[i].energy = i == 0 ? -76.0 : -75.5;
      blocks[i] = &m.block;
      entries[i] = training_defaults();
      entries[i].w[kWe] = 1 + i;
      entries[i].w[kWg] = 0.01;
    }
    const char* sel[3] = {"ea:e:1", "ea:e:6", "ea:e:8"};
    for (int k = 0; k < 3; ++k) std::strcpy(params[k].name, sel[k]);
    // Binds the three records to the block B; a return of 3 means that all were accepted.
    ASSERT_EQ(bm_ppar(params, B, 3), 3);
    run.nmol = 2;
    run.np = 2;
    run.nfp = 3;
    run.nfun = 1;
    run.nrow = 1;
    run.family = kFamilyBM;
    run.d1 = 1e-4;
    run.molecules = blocks;
    run.tm = tm;
    run.entries = entries;
    run.names = names;
    run.block = B;
    run.params = params;
    run.numbers = numbers;
    run.lists = lists;
    run.owner = owner;
    run.rweight = rweight;
    run.rcoef = rcoef;
    run.rmember = rmember;
    run.roffset = roffset;
    run.A = A;
    run.rows = rows;
    // param_f0mol writes one molecule's reference values at the current end and returns how many
    // it wrote, so Rtot is both the next offset and, after the loop, the total length.
    for (int i = 0; i < 2; ++i)
      run.Rtot += param_f0mol(reference.data() + run.Rtot, &tm[i], 0, 0);
    run.reference = reference.data();
    run.residual = residual.data();
    run.wresidual = wresidual.data();
  }
  // Evaluates the objective at x; null g and H ask for the value alone. The reference vector is
  // saved and put back, so whatever a call writes there cannot leak into the next one, which the
  // differences below depend on.
  double F(const double* x, double* g = nullptr, double* H = nullptr) {
    double f;
    std::vector<double> ref(reference);
    testing::internal::CaptureStdout();
    param_func(&f, g, H, x, run, -1);
    testing::internal::GetCapturedStdout();
    reference = ref;
    run.reference = reference.data();
    return f;
  }
  Mol mols[2];
  TrainingMolecule tm[2];
  const MoleculeBlock* blocks[2];
  TrainingSetEntry entries[2];
  const char* names[2] = {"small", "water"};
  FitParameter params[3]{};
  // Three records share two parameters: the third is tied to the second with opposite sign.
  // Accordingly the lists start at area and area + 1 and end at area + 3.
  const int32_t numbers[3] = {1, 2, -2}, area[3] = {0, 1, 2};
  const int32_t* lists[3] = {area, area + 1, area + 3};
  const int32_t owner[2] = {0, 0};
  // The reaction is molecule 0 minus molecule 1, with weight 3; roffset brackets its members in
  // rmember and rcoef.
  const double rweight[1] = {3}, rcoef[2] = {1, -1};
  const int32_t rmember[2] = {0, 1}, roffset[2] = {0, 2};
  // At the test point the row gives -0.45 + 0.5 * -37.7 = -19.3, far below the lower bound -0.6,
  // so the penalty takes part in the gradient and Hessian.
  const double A[2] = {1, 0.5};
  const ParameterRestraint rows[1] = {{-0.6, -0.55, 10, 0.5}};
  FitRun run;
  std::vector<double> reference = std::vector<double>(200), residual = std::vector<double>(200),
                      wresidual = std::vector<double>(200);
};

TEST_F(BmObjective, GradientAndHessianAgreeWithDifferences) {
  const double x[2] = {-0.45, -37.7};
  // H is the packed lower triangle, so two parameters need three numbers: (0,0), (1,0), (1,1).
  double g[2], H[3];
  const double f = F(x, g, H);
  // The bound values follow x, O's with the opposite sign.
  EXPECT_EQ(bm_ea(B, bm_iq(B, 8))[0], 37.7);
  EXPECT_EQ(bm_ea(B, bm_iq(B, 1))[0], -0.45);
  // The reaction residual is the signed sum of its members' energy residuals.
  EXPECT_NEAR(residual[run.Rtot], residual[0] - residual[run.Rtot - (3 * 3 + 1 + 10 + 3)], 1e-12);
  for (int a = 0; a < 2; ++a) {
    const double h = 1e-3;
    double xp[2] = {x[0], x[1]}, xm[2] = {x[0], x[1]}, gp[2], gm[2], Hs[3];
    xp[a] += h;
    xm[a] -= h;
    const double fp = F(xp, gp, Hs), fm = F(xm, gm, Hs);
    EXPECT_NEAR(g[a], (fp - fm) / (2 * h), 1e-5 * std::max(1.0, std::fabs(g[a]))) << a;
    for (int b = 0; b < 2; ++b) {
      // Both index orders map to the same packed element: (1,0) and (0,1) give 1 * 2 / 2 + 0 = 1.
      // It is thus compared with the differences of both gradient components.
      const double Hab = H[a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a];
      EXPECT_NEAR(Hab, (gp[b] - gm[b]) / (2 * h), 1e-5 * std::max(1.0, std::fabs(Hab))) << a << b;
    }
  }
  // The value-only call gives the same F.
  EXPECT_DOUBLE_EQ(F(x), f);
}

}  // namespace
}  // namespace qv
