// The occupied-virtual corrections: the correction energy's derivatives by
// the one-electron operator (Da + Db), the basis transformation (W), the
// orbitals (Z) and the zeroth-order operator (D0) against central
// differences of the energy itself, and the edges (no v functions, closed
// shells, the failure count).
#include "models/am/scf/am_occupied_virtual.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "am_scf_model.hpp"
#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::am_occupied_virtual_test {
namespace {

using test::Model;
using test::rnd;
using Vec = std::vector<double>;

enum class Form { kFull, kVirtual, kZeroth, kOrthonormal };

class AmEvo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0);
    made = true;
  }
};

struct Out {
  Vec Da, Db, D0, W, Z;
  double E = 0.0;
  int nfail = 0;
};

// One case: the model's h (also F0 after a shift), its tensor, X of the
// split orthogonalisation, C a random orthonormal No x No matrix.
struct EvoCase {
  Model m{17};
  int No = 3, Nv = 3, N = 6;
  Vec X, C, F0, Dref;
  EvoCase(int no, int nv, uint64_t seed) : No(no), Nv(nv), N(no + nv) {
    X.assign(int64_t{N} * N, 0.0);
    am_S12_1p(X.data(), m.S.data(), No, Nv);
    uint64_t st = seed;
    C.assign(int64_t{No} * No, 0.0);
    for (int j = 0; j < No; ++j) {
      for (int i = 0; i < No; ++i) C[i + No * j] = (i == j ? 1.0 : 0.0) + 0.3 * rnd(st);
      for (int k = 0; k < j; ++k) {  // Gram-Schmidt
        double d = 0.0;
        for (int i = 0; i < No; ++i) d += C[i + No * j] * C[i + No * k];
        for (int i = 0; i < No; ++i) C[i + No * j] -= d * C[i + No * k];
      }
      double s = 0.0;
      for (int i = 0; i < No; ++i) s += C[i + No * j] * C[i + No * j];
      for (int i = 0; i < No; ++i) C[i + No * j] /= std::sqrt(s);
    }
    F0 = m.h;
    for (int i = 0; i < N; ++i) F0[packed_index(i, i)] += 0.1 * i;
    Dref.assign(packed_size(N), 0.0);
    for (int i = 0; i < No; ++i) Dref[packed_index(i, i)] = 0.3;
  }
  Out run(Form f, int Na, int Nb, int print = 0) const {
    Out o;
    const int64_t nh = packed_size(N), nn = int64_t{N} * N;
    o.Da.assign(nh, 0.0), o.Db.assign(nh, 0.0), o.D0.assign(nh, 0.0), o.W.assign(nn, 0.0);
    o.Z.assign(int64_t{No} * No, 0.0);
    int* nf = &o.nfail;
    switch (f) {
      case Form::kFull:
        am_EvoN4_1p(m.h.data(), m.T.data(), X.data(), C.data(), o.Da.data(), o.Db.data(), o.W.data(), o.Z.data(), &o.E,
                    nf, Na, Nb, No, Nv, print);
        break;
      case Form::kVirtual:
        am_Evo1N4_1p(m.h.data(), m.T.data(), X.data(), C.data(), o.Da.data(), o.Db.data(), o.W.data(), o.Z.data(),
                     &o.E, nf, Na, Nb, No, Nv, print);
        break;
      case Form::kZeroth:
        am_Evo0N4_1p(m.h.data(), m.T.data(), F0.data(), X.data(), C.data(), o.Da.data(), o.Db.data(), o.D0.data(),
                     o.W.data(), o.Z.data(), &o.E, nf, Na, Nb, No, Nv, print);
        break;
      case Form::kOrthonormal:
        am_Evo0N4s_1p(m.T.data(), F0.data(), Dref.data(), C.data(), o.Da.data(), o.Db.data(), o.D0.data(),
                      o.Z.data(), &o.E, nf, Na, Nb, No, Nv, 0, print);
        break;
    }
    return o;
  }
};

// Central difference of the correction energy along one element of v,
// Richardson-extrapolated from steps h and h/2 (a near-degenerate pair of
// the full form's virtual set makes the plain difference's h^2 error show).
template <class F>
double diff(Vec& v, int64_t k, double h, F energy) {
  const double v0 = v[k];
  auto central = [&](double d) {
    v[k] = v0 + d;
    const double ep = energy();
    v[k] = v0 - d;
    const double em = energy();
    v[k] = v0;
    return (ep - em) / (2 * d);
  };
  return (4.0 * central(0.5 * h) - central(h)) / 3.0;
}

TEST_F(AmEvo, DerivativesAreDifferencesOfTheCorrectionEnergy) {
  const Form forms[] = {Form::kFull, Form::kVirtual, Form::kZeroth, Form::kOrthonormal};
  const int occ[][2] = {{2, 1}, {1, 1}, {2, 2}, {3, 1}};
  for (Form f : forms)
    for (const auto& o : occ) {
      EvoCase s(3, 3, 5 + o[0] + 7 * o[1]);
      const int Na = o[0], Nb = o[1], N = s.N;
      const Out a = s.run(f, Na, Nb);
      const std::string what = "form " + std::to_string(int(f)) + " Na=" + std::to_string(Na) +
                               " Nb=" + std::to_string(Nb);
      ASSERT_NE(a.E, 0.0) << what;
      auto E = [&] { return s.run(f, Na, Nb).E; };
      double worst_h = 0.0, worst_x = 0.0, worst_c = 0.0, worst_f = 0.0;
      if (f != Form::kOrthonormal) {
        for (int i = 0; i < N; ++i)
          for (int j = 0; j <= i; ++j) {
            const int64_t k = packed_index(i, j);
            const double num = diff(s.m.h, k, 1e-5, E) * (i == j ? 1.0 : 0.5);
            worst_h = std::max(worst_h, std::fabs(num - a.Da[k] - a.Db[k]));
          }
        for (int64_t k = 0; k < int64_t{N} * N; ++k)
          worst_x = std::max(worst_x, std::fabs(diff(s.X, k, 1e-4, E) - a.W[k]));
      }
      for (int64_t k = 0; k < int64_t{s.No} * s.No; ++k)
        worst_c = std::max(worst_c, std::fabs(diff(s.C, k, 1e-4, E) - a.Z[k]));
      // F0 multiplies D0 alone, or in the orthonormal form (F0 in h's
      // place) D0 + Da + Db.
      if (f == Form::kZeroth || f == Form::kOrthonormal)
        for (int i = 0; i < N; ++i)
          for (int j = 0; j <= i; ++j) {
            const int64_t k = packed_index(i, j);
            const double num = diff(s.F0, k, 1e-5, E) * (i == j ? 1.0 : 0.5);
            const double an = a.D0[k] + (f == Form::kOrthonormal ? a.Da[k] + a.Db[k] : 0.0);
            worst_f = std::max(worst_f, std::fabs(num - an));
          }
      EXPECT_LT(worst_h, 1e-7) << what;
      EXPECT_LT(worst_x, 1e-7) << what;
      EXPECT_LT(worst_c, 1e-7) << what;
      EXPECT_LT(worst_f, 1e-7) << what;
    }
}

TEST_F(AmEvo, NoVirtualFunctionsAddNothingButTheFullFormCouplesTheOSpace) {
  EvoCase s(6, 0, 3);
  for (Form f : {Form::kVirtual, Form::kZeroth, Form::kOrthonormal}) {
    const Out o = s.run(f, 2, 1);
    EXPECT_EQ(o.E, 0.0);
    for (const Vec* v : {&o.Da, &o.Db, &o.D0, &o.W, &o.Z})
      for (double x : *v) EXPECT_EQ(x, 0.0);
  }
  EXPECT_LT(s.run(Form::kFull, 2, 1).E, 0.0);
}

TEST_F(AmEvo, ClosedShellsHaveNoOpenTermsAndEqualSpinDensities) {
  EvoCase s(3, 3, 11);
  for (Form f : {Form::kFull, Form::kVirtual}) {
    testing::internal::CaptureStdout();
    const Out o = s.run(f, 2, 2, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(o.Da, o.Db);
    EXPECT_EQ(out.find(" eb="), std::string::npos) << out;
    EXPECT_EQ(out.find(" es="), std::string::npos) << out;
    EXPECT_NE(out.find(" Evs=    0.0000000000\n"), std::string::npos) << out;
    if (f == Form::kFull) {
      EXPECT_NE(out.find(" Eso=    0.0000000000\n"), std::string::npos) << out;
    }
  }
}

TEST_F(AmEvo, AnInvertedOrderCountsTwoOnce) {
  EvoCase s(3, 3, 2);
  // A virtual function far below every o orbital: more than one of the
  // order conditions holds, the count still grows by 2.
  for (int i = 3; i < 6; ++i) s.m.h[packed_index(i, i)] -= 40.0;
  s.F0 = s.m.h;
  for (Form f : {Form::kFull, Form::kVirtual, Form::kZeroth}) EXPECT_EQ(s.run(f, 2, 1).nfail, 2);
  EvoCase t(3, 3, 2);
  for (Form f : {Form::kFull, Form::kVirtual, Form::kZeroth}) EXPECT_EQ(t.run(f, 2, 1).nfail, 0);
}

// The printing check of the full form holds its derivatives to its plain
// central differences (their h^2 error near 1e-6 here) and prints the six
// matrices.
TEST_F(AmEvo, TheDifferenceCheckOfTheFullFormPrintsAndHolds) {
  for (uint64_t seed : {5, 12}) {
    EvoCase s(3, 3, seed);
    testing::internal::CaptureStdout();
    const double worst = am_test_EvoN4_1p(s.m.h.data(), s.m.T.data(), s.X.data(), s.C.data(), 2, 1, s.No, s.Nv);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(worst, 1e-5) << seed;
    size_t at = 0;
    for (const char* head : {"D(num):\n", "D(diff):\n", "Y(num):\n", "Y(diff):\n", "Z(num):\n", "Z(diff):\n"}) {
      at = out.find(head, at);
      EXPECT_NE(at, std::string::npos) << head;
    }
  }
}

}  // namespace
}  // namespace qv::am_occupied_virtual_test
