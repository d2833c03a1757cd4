// MM0 one-atom charge terms and the dipole maps: the constant that gives an
// isolated atom its energy e, the shapes' derivatives against central
// differences, their small-q behaviour, and the unit potentials and maps.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_dipole_maps.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_one_atom.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Test values, not physical: A plain, B the exponential form, C the damped
// polynomial.
const char* kOneAtomBlock = R"($mm0data
type
A
B
C
atom { e q0 uq vq v3q v4q avq }
A -0.5 -0.3 0.2 0.7 0 0 0
B -1.1 0.4 -0.1 0.9 0.15 0 0
C -0.2 0.1 0.3 0.5 0.2 -0.1 0.8
$end
)";

TEST(Mm0OneAtom, IsolatedAtomsHaveTheirEnergy) {
  unsigned char* b = mm0_read(kOneAtomBlock);
  const double* rows = mm0_atom_rows(b);
  const int32_t t[3] = {0, 1, 2}, sub[3] = {2, 0, 0};
  double Q[3], U[3], V[3];
  mm0_Q0r1(Q, U, V, t, sub, rows, 3);
  EXPECT_DOUBLE_EQ(Q[0], 1.7);  // q0 -0.3 plus the sub-index 2
  EXPECT_EQ(U[1], -0.1);
  EXPECT_EQ(V[2], 0.5);
  // E_i(q0) = c_i + u q0 + h q0^2/2 + F(q0) = e for every atom.
  const double e[3] = {-0.5, -1.1, -0.2};
  for (int i = 0; i < 3; ++i) {
    const double* p = rows + int64_t{i} * mm0col::kColumns;
    const double q0 = p[mm0col::kQ0];
    double E = 0, g = 0;
    mm0_E0r1(&E, t + i, rows, 1);
    mm0_Eq(&E, &g, nullptr, &q0, t + i, rows, 1);
    E += p[mm0col::kUq] * q0 + 0.5 * p[mm0col::kVq] * q0 * q0;
    EXPECT_NEAR(E, e[i], 1e-15) << i;
  }
  double E = 0, Uu[3], Vv[3];
  mm_U0r1(&E, Uu, Vv, t, rows, 3);
  EXPECT_DOUBLE_EQ(E, -1.8);
  arena_free(b);
  QV_EXPECT_STOP(mm0_read("$mm0data\ntype\nA\natom { v3q }\nA 0.1\n$end\n"),
                 "atom row A: v3q without v4q needs a non-zero vq");
}

TEST(Mm0OneAtom, ShapesAndTheirDerivatives) {
  // Small q: the exponential form starts as v3q q^3 (s = 6 v3q).
  double f[3];
  mm0_f3q(f, 2, 1e-3, 0.2, 0.9, 6 * 0.15);
  EXPECT_NEAR(f[0], 0.15e-9, 1e-13);
  mm0_f3q(f, 2, 0.0, 0.2, 0.9, 0.9);
  EXPECT_EQ(f[0], 0.0);
  EXPECT_EQ(f[1], 0.0);
  EXPECT_EQ(f[2], 0.0);
  double F, F1, F2;
  mm0_f4q(&F, &F1, &F2, 0.7, 0.0, 0.2, -0.1);
  EXPECT_NEAR(F, 0.2 * 0.343 - 0.1 * 0.2401, 1e-15);  // avq = 0: the plain polynomial
  const double h = 1e-5;
  for (double q : {-0.8, -0.1, 0.35, 1.2}) {
    double p[3], m[3];
    mm0_f3q(f, 2, q, 0.2, 0.9, 0.9);
    mm0_f3q(p, 1, q + h, 0.2, 0.9, 0.9);
    mm0_f3q(m, 1, q - h, 0.2, 0.9, 0.9);
    EXPECT_NEAR(f[1], (p[0] - m[0]) / (2 * h), 1e-9) << q;
    EXPECT_NEAR(f[2], (p[1] - m[1]) / (2 * h), 1e-8) << q;
    double Fp, F1p, Fm, F1m;
    mm0_f4q(&F, &F1, &F2, q, 0.8, 0.2, -0.1);
    mm0_f4q(&Fp, &F1p, nullptr, q + h, 0.8, 0.2, -0.1);
    mm0_f4q(&Fm, &F1m, nullptr, q - h, 0.8, 0.2, -0.1);
    EXPECT_NEAR(F1, (Fp - Fm) / (2 * h), 1e-9) << q;
    EXPECT_NEAR(F2, (F1p - F1m) / (2 * h), 1e-8) << q;
  }
  // mm0_Eq adds F'' to the packed diagonal only when asked.
  unsigned char* b = mm0_read(kOneAtomBlock);
  const int32_t t[2] = {2, 1};
  const double q[2] = {0.35, -0.1};
  double E = 1, g[2] = {0, 0}, Hq[3] = {0, 0, 0};
  mm0_Eq(&E, g, Hq, q, t, mm0_atom_rows(b), 2);
  mm0_f4q(&F, &F1, &F2, 0.35, 0.8, 0.2, -0.1);
  EXPECT_DOUBLE_EQ(g[0], F1);
  EXPECT_DOUBLE_EQ(Hq[0], F2);
  EXPECT_EQ(Hq[1], 0.0);
  EXPECT_NE(Hq[2], 0.0);
  arena_free(b);
}

TEST(Mm0DipoleMaps, MapsAndUnitPotentials) {
  const double R[6] = {0.1, 0.2, 0.3, -1.0, 0.5, 2.0};
  double D[6];
  mm0_u0r(D, R, 2);
  EXPECT_EQ(D[1], -1.0);
  EXPECT_EQ(D[2], 0.2);
  EXPECT_EQ(D[5], 2.0);
  // Orders 2 and 0 and 1: only the first three positions of each atom with
  // l > 0 are written.
  const int32_t l[3] = {2, 0, 1};
  const int M = 8 + 0 + 3;
  std::vector<double> U(3 * M, -1.0);
  mm0_umr(U.data(), l, M, 3);
  const double s3 = std::sqrt(3.0);
  EXPECT_DOUBLE_EQ(U[0 * M + 1], s3);
  EXPECT_DOUBLE_EQ(U[1 * M + 2], s3);
  EXPECT_DOUBLE_EQ(U[2 * M + 0], s3);
  EXPECT_EQ(U[0 * M + 3], -1.0);  // order-2 position untouched
  EXPECT_DOUBLE_EQ(U[2 * M + 8], s3);
  EXPECT_DOUBLE_EQ(U[0 * M + 9], s3);
  const int32_t zero[2] = {0, 0};
  std::vector<double> Z(6, -1.0);
  mm0_umr(Z.data(), zero, 0, 2);
  for (double z : Z) EXPECT_EQ(z, -1.0);
  double G[6] = {0, 0, 0, 0, 0, 0};
  const double q[2] = {0.5, -2.0}, F[3] = {0.1, 0.2, 0.3};
  mm0_ux0r(G, q, F, 2);
  EXPECT_DOUBLE_EQ(G[4], -0.4);
  double X[18] = {};
  mm0_u0rx(X, q, 2);
  EXPECT_EQ(X[4], 0.5);
  EXPECT_EQ(X[9 + 8], -2.0);
  EXPECT_EQ(X[1], 0.0);
  // Potentials at unit distance: 1; the dipole component along the line of
  // centres: the potential of a point dipole, up to the solid-harmonic scale.
  const double P[3] = {0.1, 0.2, 1.3};
  double V0[2], Vm[3] = {7, 7, 7};
  mm0_v0r(V0, nullptr, P, R, nullptr, 1);
  EXPECT_DOUBLE_EQ(V0[0], 1.0);
  EXPECT_EQ(Vm[0], 7.0);
  const int32_t one[1] = {1};
  mm0_v0r(V0, Vm, P, R, one, 1);
  EXPECT_NEAR(std::fabs(Vm[0]), s3, 1e-12);  // z component, |R| = 1 along z
  EXPECT_NEAR(Vm[1], 0.0, 1e-15);
  EXPECT_NEAR(Vm[2], 0.0, 1e-15);
}

}  // namespace
}  // namespace qv
