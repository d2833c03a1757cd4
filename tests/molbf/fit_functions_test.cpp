// Starting fit functions over two molecules (O H H and H H, weights 1 and
// 1/2, on different processes when there are several): the reference
// errors are mdf_DJm's on the master, and each element block of C
// solves (S P S) c = mu S c with P and S rebuilt here from mdf_DJm's weighted
// blocks divided by the element's atom weight: S-orthonormal eigenvectors,
// mu descending; the derived fixed functions carry qo.
#include "molbf/fit_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "molbf/fit_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using namespace qv_test;

class FitFunctions : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

TEST_F(FitFunctions, InitialBlocksSolveTheWeightedEigenproblem) {
  int32_t L[9] = {-1, 0, -1, -1, -1, -1, -1, -1, 1};
  int32_t n1[1] = {2}, n8[2] = {2, 2};
  const int32_t* n[9] = {nullptr, n1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n8};
  const int32_t m0[3] = {8, 1, 1}, m1[2] = {1, 1};
  const int32_t* elements[2] = {m0, m1};
  const int32_t Nq[2] = {3, 2}, owners[2] = {0, 1 % Nproc}, qo[9] = {0, 1, 0, 0, 0, 0, 0, 0, 6};
  // O s 2, O p 2 x 3 and two H with 2 each make 12; the second molecule has 2 x 2 = 4.
  const int nf[2] = {2 + 6 + 4, 4};
  std::mt19937 g(31);
  std::vector<Matrix> A, V;
  std::vector<std::vector<double>> Ap;
  for (int i = 0; i < 2; ++i) {
    A.push_back(random_spd(nf[i], g));
    Ap.push_back(pack(A.back(), nf[i]));
    V.push_back(random_matrix(nf[i], 4, g));
  }
  const double* a[2] = {Ap[0].data(), Ap[1].data()};
  const double* v[2] = {V[0].data(), V[1].data()};
  const double weights[2] = {1.0, 0.5}, w1 = 0.6;
  const char* names[2] = {"water", "dihydrogen"};
  std::vector<double> sdf1{0.9, 1.6}, sdf8s{1.1, 2.3}, sdf8p{0.2, 0.5};
  double* sd1[1] = {sdf1.data()};
  double* sd8[2] = {sdf8s.data(), sdf8p.data()};
  double** sdf[9] = {nullptr, sd1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, sd8};
  // Full 2 x 2 output blocks, column-major with one function per column; z1 and z8 have room for
  // two fixed functions, of which the first gets the charge.
  std::vector<double> c1(4), c8s(4), c8p(4), e1(2), e8s(2), e8p(2), z1(4), z8(4);
  double* b1[1] = {c1.data()};
  double* b8[2] = {c8s.data(), c8p.data()};
  double* v1[1] = {e1.data()};
  double* v8[2] = {e8s.data(), e8p.data()};
  double** C[9] = {nullptr, b1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b8};
  double** eps[9] = {nullptr, v1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, v8};
  double* C0[9] = {nullptr, z1.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, z8.data()};
  double errors[4];
  testing::internal::CaptureStdout();
  // One call gives the errors, functions, eigenvalues and fixed functions; stdout is captured
  // because a line with the molecule's name is expected from the master.
  mdf_C0(errors, C, eps, C0, sdf, a, v, w1, weights, elements, Nq, names, owners, qo, n, L, 2, 9, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  if (master) {
    EXPECT_NE(out.find(" water                            E="), std::string::npos);
  }

  // Reference blocks (packed 2 x 2) from mdf_DJm, molecule by molecule.
  std::vector<double> P1(3, 0.0), P8s(3, 0.0), P8p(3, 0.0), S1(3, 0.0), S8s(3, 0.0), S8p(3, 0.0);
  double* p1[1] = {P1.data()};
  double* p8[2] = {P8s.data(), P8p.data()};
  double* s1[1] = {S1.data()};
  double* s8[2] = {S8s.data(), S8p.data()};
  double** P[9] = {nullptr, p1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p8};
  double** S[9] = {nullptr, s1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s8};
  for (int i = 0; i < 2; ++i) {
    double e[2];
    // Each process runs both molecules itself, whoever owns them. The blocks were zeroed once
    // before the loop and collect both contributions: H gets 1 x 2 atoms + 0.5 x 2 atoms, the 3.0
    // used below as W.
    mdf_DJm(e, P, S, nullptr, a[i], v[i], weights[i], w1, elements[i], L, n, Nq[i]);
    if (master) {
      EXPECT_NEAR(errors[2 * i], e[0], 1e-12);
      EXPECT_NEAR(errors[2 * i + 1], e[1], 1e-12);
    }
  }
  struct Case {
    const double *Pp, *Sp, *c, *mu;
    double W;
  };
  const Case cases[] = {{P1.data(), S1.data(), c1.data(), e1.data(), 3.0},
                        {P8s.data(), S8s.data(), c8s.data(), e8s.data(), 1.0},
                        {P8p.data(), S8p.data(), c8p.data(), e8p.data(), 1.0}};
  for (const Case& cs : cases) {
    Matrix Pm = unpack(cs.Pp, 2), Sm = unpack(cs.Sp, 2);
    // Dividing by W turns the weighted sums into averages per atom. Without it S would be 3 times
    // as large for H, and functions normalised in the average would give 3 instead of 1 in the
    // norm check below.
    for (double& x : Pm) x /= cs.W;
    for (double& x : Sm) x /= cs.W;
    const Matrix SPS = mul(mul(Sm, Pm, 2, 2, 2), Sm, 2, 2, 2);
    // The eigenvalues stay on the master; the functions reach every process.
    if (master) {
      EXPECT_GE(cs.mu[0], cs.mu[1]);
    }
    for (int j = 0; j < 2; ++j) {
      const Matrix x(cs.c + 2 * j, cs.c + 2 * j + 2);
      const Matrix l = mul(SPS, x, 2, 2, 1), r = mul(Sm, x, 2, 2, 1);
      // This is the Rayleigh quotient without its division by x^T S x, which is right only for a
      // normalised x; the k = j case below checks that.
      const double mu = tmul(x, l, 2, 1, 1)[0];
      if (master) {
        EXPECT_NEAR(mu, cs.mu[j], 1e-10 * (1.0 + std::fabs(mu)));
      }
      // The quotient exists for an arbitrary x, so matching mu is not enough; the eigenvector
      // equation must hold in each component.
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(l[i], mu * r[i], 1e-10 * (1.0 + std::fabs(mu)));
      for (int k = 0; k <= j; ++k) {
        const Matrix y(cs.c + 2 * k, cs.c + 2 * k + 2);
        EXPECT_NEAR(tmul(x, mul(Sm, y, 2, 2, 1), 2, 1, 1)[0], k == j ? 1.0 : 0.0, 1e-10);
      }
    }
  }
  // Fixed functions: charge qo along function 0 of the new l = 0 blocks.
  EXPECT_NEAR(z1[0] * sdf1[0] + z1[1] * sdf1[1], 1.0, 1e-12);
  EXPECT_NEAR(z8[0] * sdf8s[0] + z8[1] * sdf8s[1], 6.0, 1e-12);
  // A zero cross product means the two vectors are parallel, whatever their length and sign; the
  // charge just checked fixes both.
  EXPECT_NEAR(z8[0] * c8s[1] - z8[1] * c8s[0], 0.0, 1e-12);
  EXPECT_NEAR(z1[2] * sdf1[0] + z1[3] * sdf1[1], 0.0, 1e-12);
}

// Read-in functions: orthonormal afterwards in S / W (S rebuilt from
// mdf_DJm's metric blocks), the first (kept) function still along the read
// one, and the fixed functions along the read ones with charge qo.
TEST_F(FitFunctions, ReadFunctionsBecomeOrthonormalInTheWeightedMetric) {
  int32_t L[9] = {-1, 0, -1, -1, -1, -1, -1, -1, 1};
  int32_t n1[1] = {2}, n8[2] = {2, 2}, c1[1] = {0}, c8[2] = {0, 0}, o1[1] = {1}, o8[2] = {1, 1};
  const int32_t* n[9] = {nullptr, n1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n8};
  const int32_t* c[9] = {nullptr, c1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c8};
  const int32_t* o[9] = {nullptr, o1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o8};
  const int32_t m0[3] = {8, 1, 1}, m1[2] = {1, 1};
  const int32_t* elements[2] = {m0, m1};
  const int32_t Nq[2] = {3, 2}, owners[2] = {0, 1 % Nproc}, qo[9] = {0, 1, 0, 0, 0, 0, 0, 0, 6};
  const int nf[2] = {12, 4};
  std::mt19937 g(5);
  std::vector<std::vector<double>> Ap;
  for (int i = 0; i < 2; ++i) Ap.push_back(pack(random_spd(nf[i], g), nf[i]));
  const double* a[2] = {Ap[0].data(), Ap[1].data()};
  const double weights[2] = {2.0, 1.0};
  std::vector<double> sdf1{0.9, 1.6}, sdf8s{1.1, 2.3}, sdf8p{0.2, 0.5};
  double* sd1[1] = {sdf1.data()};
  double* sd8[2] = {sdf8s.data(), sdf8p.data()};
  double** sdf[9] = {nullptr, sd1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, sd8};
  std::vector<double> b1v{1.0, 0.4, 0.3, 2.0}, b8s{0.5, 1.5, -1.0, 0.2}, b8p{2.0, -0.3, 0.7, 0.9};
  // mdf_C1 overwrites C and C0, so the read-in values are kept for the direction checks.
  const std::vector<double> r1 = b1v, r8s = b8s, r8p = b8p;
  std::vector<double> z1{0.7, 0.2, 0.0, 0.0}, z8{0.1, 0.9, 0.0, 0.0};
  const std::vector<double> t1 = z1, t8 = z8;
  double* b1[1] = {b1v.data()};
  double* b8[2] = {b8s.data(), b8p.data()};
  double** C[9] = {nullptr, b1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b8};
  double* C0[9] = {nullptr, z1.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, z8.data()};
  // C and C0 are input and output here. Unlike mdf_C0 the call takes no right-hand sides, just the
  // A blocks and sdf.
  mdf_C1(C, C0, sdf, a, weights, elements, Nq, owners, qo, n, c, o, L, 2, 9);

  std::vector<double> S1(3, 0.0), S8s(3, 0.0), S8p(3, 0.0);
  double* s1[1] = {S1.data()};
  double* s8[2] = {S8s.data(), S8p.data()};
  double** S[9] = {nullptr, s1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s8};
  // The right-hand sides play no part: P is null, the polarisation weight is 0 and e is not read,
  // so zeros do. 4 x 12 entries fit the larger molecule, and the smaller one uses the same buffer.
  std::vector<double> V(4 * 12, 0.0);
  for (int i = 0; i < 2; ++i) {
    double e[2];
    // S comes weighted and summed over the atoms of both calls, which the division by W below
    // undoes.
    mdf_DJm(e, nullptr, S, nullptr, a[i], V.data(), weights[i], 0.0, elements[i], L, n, Nq[i]);
  }
  struct Case {
    const double *Sp, *c, *ref;
    double W;
  };
  // W: H 2 x 2 + 2 x 1 = 6, O 2.
  const Case cases[] = {{S1.data(), b1v.data(), r1.data(), 6.0},
                        {S8s.data(), b8s.data(), r8s.data(), 2.0},
                        {S8p.data(), b8p.data(), r8p.data(), 2.0}};
  for (const Case& cs : cases) {
    Matrix Sm = unpack(cs.Sp, 2);
    for (double& x : Sm) x /= cs.W;
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k <= j; ++k) {
        const Matrix x(cs.c + 2 * j, cs.c + 2 * j + 2), y(cs.c + 2 * k, cs.c + 2 * k + 2);
        EXPECT_NEAR(tmul(x, mul(Sm, y, 2, 2, 1), 2, 1, 1)[0], k == j ? 1.0 : 0.0, 1e-12);
      }
    // Function 0 may be rescaled but not turned: for H the read column (1.0, 0.4) must keep c[1] /
    // c[0] = 0.4. Function 1 may have to turn to become orthogonal to it, so its direction is not
    // compared.
    EXPECT_NEAR(cs.c[0] * cs.ref[1] - cs.c[1] * cs.ref[0], 0.0, 1e-12);
  }
  // A set charge along the read vector means pure scaling: the read (0.7, 0.2) carries 0.7 x 0.9 +
  // 0.2 x 1.6 = 0.95, so z1 is expected at (0.7, 0.2) / 0.95.
  EXPECT_NEAR(z1[0] * sdf1[0] + z1[1] * sdf1[1], 1.0, 1e-12);
  EXPECT_NEAR(z8[0] * sdf8s[0] + z8[1] * sdf8s[1], 6.0, 1e-12);
  EXPECT_NEAR(z1[0] * t1[1] - z1[1] * t1[0], 0.0, 1e-12);
  EXPECT_NEAR(z8[0] * t8[1] - z8[1] * t8[0], 0.0, 1e-12);
  // The cross product alone would accept a reversed vector; the read (0.1, 0.9) carries a positive
  // 2.18, so the scale 6 / 2.18 is positive and the sign must be kept.
  EXPECT_GT(z8[0] * t8[0] + z8[1] * t8[1], 0.0);
  EXPECT_NEAR(z8[2] * sdf8s[0] + z8[3] * sdf8s[1], 0.0, 1e-12);
}

}  // namespace
}  // namespace qv
