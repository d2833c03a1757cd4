// The MOLBF optimiser on two small synthetic molecules sharing two element
// rows (random SPD overlaps, random symmetric Fock matrices): the printed
// gradient check against central differences of the weighted objective,
// the analytic and the difference Hessian giving the same step and the
// same minimum, the gradient vanishing there, an element of no molecule
// left as it was, and one evaluation without a step.
#include "molbf/molbf_optimiser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "molbf/atomic_sets.hpp"
#include "molbf/coefficient_parameters.hpp"
#include "molbf/dense_reference.hpp"
#include "molbf/molecule_energy.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

constexpr int kRows = 6;
// Row 1 H-like (s 3: occupied 1, virtual 1); row 3 with a core (s 3: core
// 1, occupied 1, virtual 1; p 2: occupied 1); row 5 in no molecule (s 2,
// occupied 1).
struct Elements {
  int32_t L[kRows] = {-1, 0, -1, 1, -1, 0};
  int32_t n1[1] = {3}, n3[2] = {3, 2}, n5[1] = {2};
  int32_t c1[1] = {0}, c3[2] = {1, 0}, c5[1] = {0};
  int32_t o1[1] = {1}, o3[2] = {1, 1}, o5[1] = {1};
  int32_t v1[1] = {1}, v3[2] = {1, 0}, v5[1] = {0};
  int32_t* n[kRows] = {nullptr, n1, nullptr, n3, nullptr, n5};
  int32_t* c[kRows] = {nullptr, c1, nullptr, c3, nullptr, c5};
  int32_t* o[kRows] = {nullptr, o1, nullptr, o3, nullptr, o5};
  int32_t* v[kRows] = {nullptr, v1, nullptr, v3, nullptr, v5};
  MolbfElements sets(bool with_v) const {
    MolbfElements s;
    s.L = L, s.n = n, s.c = c, s.o = o, s.v = with_v ? v : nullptr, s.rows = kRows;
    return s;
  }
};

// Molecule 0: atoms on rows 3, 1 (N = 12, 3 + 3 electrons); molecule 1:
// rows 1, 1, 1 (N = 9, one pair).
struct Training {
  int32_t atoms0[2] = {3, 1}, atoms1[3] = {1, 1, 1};
  int32_t Nq[2] = {2, 3}, N[2] = {12, 9}, occupied[4] = {3, 3, 1, 1}, owners[2] = {0, 0};
  double w[2] = {1.0, 0.75}, E_ref[2] = {0.0, 0.0};
  std::vector<double> F[2], S[2];
  const double* Fp[2];
  const double* Sp[2];
  const int32_t* elements[2] = {atoms0, atoms1};
  char name0[8] = "mol0", name1[8] = "mol1";
  char* names[2] = {name0, name1};
  explicit Training(const Elements& e) {
    std::mt19937 g(20261220);
    for (int i = 0; i < 2; ++i) {
      const int m = N[i];
      Matrix s = random_spd(m, g), f = random_matrix(m, m, g);
      // Unit diagonal, as a basis of normalised functions, and a spread
      // of diagonal energies so that the occupied orbitals are well apart.
      std::vector<double> d(m);
      for (int k = 0; k < m; ++k) d[k] = 1.0 / std::sqrt(s[k + m * k]);
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) s[a + m * b] *= d[a] * d[b];
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < a; ++b) f[a + m * b] = f[b + m * a] = 0.2 * (f[a + m * b] + f[b + m * a]);
      for (int a = 0; a < m; ++a) f[a + m * a] = -2.0 + 0.4 * a;
      S[i] = pack(s, m), F[i] = pack(f, m);
      Fp[i] = F[i].data(), Sp[i] = S[i].data();
    }
    // The reference sums of the full bases (mbf_Dm with no density blocks
    // to add: weight 0 into a scratch table).
    double** P[kRows];
    double** Pp = nullptr;
    mbf_clmem(P, &Pp, e.n, e.L, kRows, kMbfPacked);
    for (int i = 0; i < 2; ++i)
      mbf_Dm(&E_ref[i], P, Fp[i], Sp[i], elements[i], e.L, 0.0, e.n, Nq[i], N[i], occupied[2 * i],
             occupied[2 * i + 1]);
    arena_free(Pp[0]);
    arena_free(Pp);
  }
  MolbfTraining view() const {
    MolbfTraining t;
    t.K = 2, t.F = Fp, t.S = Sp, t.w = w, t.E_ref = E_ref, t.elements = elements, t.Nq = Nq;
    t.occupied = occupied, t.owners = owners, t.names = names;
    return t;
  }
};

class MolbfOptimiser : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

// Square blocks of the rows, set to the identity.
struct Coefficients {
  double** C[kRows];
  double** pointers = nullptr;
  int64_t size = 0;
  explicit Coefficients(const Elements& e) {
    size = mbf_clmem(C, &pointers, e.n, e.L, kRows, kMbfSquare);
    mbf_c10(C, e.n, e.L, kRows);
  }
  std::vector<double> values() const { return std::vector<double>(pointers[0], pointers[0] + size); }
};

std::string run(double* E, Coefficients& C, const Training& t, const Elements& e, int mode, int numeric,
                int iterations, int print) {
  testing::internal::CaptureStdout();
  molbf_opt(E, C.C, t.view(), e.sets(mode >= 2), 0.0625, 1e-9, mode, numeric, iterations, print);
  return testing::internal::GetCapturedStdout();
}

// The last " it N: f = x" of a report.
double last_objective(const std::string& out) {
  std::istringstream in(out);
  std::string line;
  double f = NAN;
  while (std::getline(in, line)) {
    int it = 0;
    double x = 0.0;
    if (std::sscanf(line.c_str(), " it %d: f = %lf", &it, &x) == 2) f = x;
  }
  return f;
}

TEST_F(MolbfOptimiser, GradientAgainstCentralDifferences) {
  const Elements e;
  const Training t(e);
  for (int mode : {0, 1, 3}) {
    Coefficients C(e);
    double E[2];
    const std::string out = run(E, C, t, e, mode, 1, 2, 2);
    std::istringstream in(out);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
      int k = 0;
      double g = 0.0, diff = 0.0;
      if (std::sscanf(line.c_str(), " g(%d)=%lf, %lf", &k, &g, &diff) != 3) continue;
      ++checked;
      // The difference error of the step 2^-16 is about 1e-10 here.
      EXPECT_LT(std::fabs(diff), 1e-7) << "mode " << mode << " parameter " << k << " g " << g;
    }
    const int nx = static_cast<int>(mbf_nx(nullptr, e.n, e.c, e.o, mode >= 2 ? e.v : nullptr, e.L, kRows, mode));
    EXPECT_EQ(checked, nx) << out;
    EXPECT_GT(nx, 0);
  }
}

TEST_F(MolbfOptimiser, AnalyticAndDifferenceHessiansAgree) {
  const Elements e;
  const Training t(e);
  for (int mode : {0, 1, 3}) {
    // One step each: the steps agree to the difference error.
    Coefficients A(e), B(e);
    double EA[2], EB[2];
    run(EA, A, t, e, mode, 0, 2, 0);
    run(EB, B, t, e, mode, 1, 2, 0);
    const std::vector<double> a = A.values(), b = B.values();
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    EXPECT_LT(worst, 1e-7) << "mode " << mode;
    // To convergence: the same minimum, below the start.
    Coefficients A2(e), B2(e), start(e);
    double E0[2];
    const double f0 = last_objective(run(E0, start, t, e, mode, 0, 1, 0));
    const double fa = last_objective(run(EA, A2, t, e, mode, 0, 60, 0));
    const double fb = last_objective(run(EB, B2, t, e, mode, 1, 60, 0));
    EXPECT_LT(fa, f0 - 1e-4) << "mode " << mode;
    EXPECT_NEAR(fa, fb, 1e-10) << "mode " << mode;
    EXPECT_NEAR(fa, t.w[0] * EA[0] + t.w[1] * EA[1], 1e-11);
    // At the minimum the gradient vanishes: a further run takes no
    // visible step (its first step is within the tolerance).
    double E2[2];
    const std::string again = run(E2, A2, t, e, mode, 0, 3, 0);
    EXPECT_NE(again.find("d=0.00000000"), std::string::npos) << again;
  }
}

TEST_F(MolbfOptimiser, AbsentElementKeptAndOneEvaluation) {
  const Elements e;
  const Training t(e);
  Coefficients C(e);
  double E[2] = {NAN, NAN};
  // Row 5's parameter has a zero Hessian row; the step stays finite and
  // leaves its block as it was.
  run(E, C, t, e, 0, 0, 10, 0);
  const double* b5 = C.C[5][0];
  EXPECT_EQ(b5[0], 1.0);
  EXPECT_EQ(b5[1], 0.0);
  EXPECT_EQ(b5[2], 0.0);
  EXPECT_EQ(b5[3], 1.0);
  for (double x : C.values()) EXPECT_TRUE(std::isfinite(x));
  // One evaluation: the per-molecule lines with their weights, no step.
  Coefficients D(e);
  const std::vector<double> before = D.values();
  const std::string out = run(E, D, t, e, 1, 0, 1, 0);
  EXPECT_NE(out.find(" mol1                             e = "), std::string::npos) << out;
  EXPECT_NE(out.find(" w = 0.75000000"), std::string::npos) << out;
  EXPECT_EQ(out.find(" h="), std::string::npos) << out;
  EXPECT_EQ(D.values(), before);
  EXPECT_GT(E[0], 0.0);  // a minimal set never goes below the full basis
  EXPECT_GT(E[1], 0.0);
}

}  // namespace
}  // namespace qv
