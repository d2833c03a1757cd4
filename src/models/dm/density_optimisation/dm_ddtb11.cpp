// The DDb1 updated pair blocks. The sigma part is s u u^T with s the smooth
// squared amplitude of the fit; the pi part Pi = s1 P + s2 x1 x1^T takes the
// two squared pi amplitudes of the in-plane eigenvalues l1 <= l2 of P M P.
// Along a change of the reduced blocks dM' has no component along e, so
// first-order perturbation theory within the plane gives dl_k = x_k^T dM'
// x_k and dx1 = (x2^T dM' x1)/(l1 - l2) x2. Tested by
// tests/models/dm/ddb1_pair_transform_test.cpp against the transforms and
// central differences.
#include "models/dm/density_optimisation/dm_ddtb11.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/electronic/dm_ftb1.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Builds the packed blocks that a pair of one- or four-orbital atoms contributes, and their first
// derivatives along a change of the reduced blocks. Each routine projects the reduced blocks on
// the hybrid vectors, passes the result to dm_ftb0 and spreads the returned amplitude over an
// outer product. Pairs of two four-orbital atoms also go through frame, so value and derivative
// share one bond vector, hybrids and pi eigenpairs. The derivative routines rebuild the arguments
// of the value routines, because their slopes must belong to the same point.
constexpr int kPP[6] = {2, 4, 5, 7, 8, 9};  // the p-p part of a packed 4x4 block

// Components come out as (z, x, y) from positions in (x, y, z), matching the p order of the packed
// blocks. R1 and R2 must differ, since the distance is a divisor.
void bond(double* e, const double* R1, const double* R2) {
  const double d[3] = {R1[2] - R2[2], R1[0] - R2[0], R1[1] - R2[1]};
  const double ir = 1 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int a = 0; a < 3; ++a) e[a] = d[a] * ir;
}

// u^T D u from the lower triangle: an off-diagonal element is stored once and stands for two. For
// u = (1, 1, 0, 0) the sum is D[0] + 2 D[1] + D[2].
double quad(const double* D, const double* u) {
  double s = 0;
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) s += (i == j ? 1 : 2) * D[k] * u[i] * u[j];
  return s;
}

// B = s u u^T (packed).
void outer(double* B, double s, const double* u) {
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) B[k] = s * u[i] * u[j];
}

// The geometry and eigenpairs of a pair of two four-orbital atoms.
struct Frame {
  double e[3], ua[4], ub[4];
  // lam[0] and V + 0 belong to the bond direction, lam[1] and lam[2] to the plane across it; the
  // users of a Frame rely on this order.
  double lam[3], V[9];  // V + 3: x1, V + 6: x2
};

// pair counts from zero and is printed from one. The positions are printed only for a negative
// pair, as the first stopf ends the run.
void stop_pair(const char* what, double value, int pair, const double* R1, const double* R2) {
  if (pair >= 0) stopf(" updated pi block of pair %d: %s %g\n", pair + 1, what, value);
  stopf(" updated pi block of the pair at (%g,%g,%g), (%g,%g,%g): %s %g\n", R1[0], R1[1], R1[2], R2[0], R2[1], R2[2],
        what, value);
}

// P (c1 Ma + c2 Mb) P on the p-p parts, 3x3 full.
void projected(double* PM, const double* Da, const double* Db, double c1, double c2, const double* e) {
  double M[9], Me[3], eMe = 0;
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c <= a; ++c) {
      // Row a, column c of the p part sits at row a + 1, column c + 1 of the block: a = 2, c = 1
      // reads kPP[4] = 8 = 3 * 4 / 2 + 2.
      const int k = kPP[a * (a + 1) / 2 + c];
      M[3 * a + c] = M[3 * c + a] = c1 * Da[k] + c2 * Db[k];
    }
  for (int a = 0; a < 3; ++a) {
    Me[a] = M[3 * a] * e[0] + M[3 * a + 1] * e[1] + M[3 * a + 2] * e[2];
    eMe += e[a] * Me[a];
  }
  // P M P written out as M - e (Me)^T - (Me) e^T + (e.Me) e e^T. It maps e to zero only if e has
  // unit length, which frame needs below.
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) PM[3 * a + c] = M[3 * a + c] - e[a] * Me[c] - Me[a] * e[c] + eMe * e[a] * e[c];
}

Frame frame(const double* Da, const double* Db, const double* csa, const double* csb, double c1, double c2,
            const double* R1, const double* R2, int pair) {
  Frame f;
  bond(f.e, R1, R2);
  const double* e = f.e;
  // e points from b to a, so the sign flip here and its absence in ub turn both hybrids toward the
  // partner for a positive sine.
  const double ua[4] = {csa[0], -csa[1] * e[0], -csa[1] * e[1], -csa[1] * e[2]};
  const double ub[4] = {csb[0], csb[1] * e[0], csb[1] * e[1], csb[1] * e[2]};
  for (int k = 0; k < 4; ++k) f.ua[k] = ua[k], f.ub[k] = ub[k];
  double PM[9], A[6];
  projected(PM, Da, Db, c1, c2, e);
  // e has eigenvalue 0 in PM and could sort between the in-plane ones. The shift moves it to -4
  // and leaves the others alone: 0, -0.3, 0.5 becomes -4, -0.3, 0.5, so x1 and x2 stay in slots 1
  // and 2.
  for (int a = 0, k = 0; a < 3; ++a)
    for (int c = 0; c <= a; ++c, ++k) A[k] = PM[3 * a + c] - 4 * e[a] * e[c];
  jacdiag(A, f.V, f.lam, 3, 0);
  // If the first eigenvector lies mostly along e, the lowest in-plane eigenvalue is lam[1];
  // otherwise an in-plane one has dropped below the shifted bond direction and stands in lam[0].
  const double low =
      std::fabs(f.V[0] * e[0] + f.V[1] * e[1] + f.V[2] * e[2]) >= std::sqrt(0.5) ? f.lam[1] : f.lam[0];
  // The negated comparison stops on a NaN as well.
  if (!(low > -4)) stop_pair("in-plane eigenvalue at or below -4:", low, pair, R1, R2);
  return f;
}

// Pi = s1 (I - e e^T) + s2 x1 x1^T + t (y x1^T + x1 y^T) onto the p-p
// positions of B (the s row left as it is).
void add_pi(double* B, double s1, double s2, double t, const double* e, const double* x1, const double* y) {
  // s1 acts on both in-plane directions and s2 on x1 alone, so x1 carries s1 + s2 and x2 carries
  // s1. The sum accumulates, so B must already hold its sigma part.
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c <= a; ++c)
      B[kPP[a * (a + 1) / 2 + c]] += s1 * ((a == c ? 1 : 0) - e[a] * e[c]) + s2 * x1[a] * x1[c] +
                                     t * (y[a] * x1[c] + x1[a] * y[c]);
}

}  // namespace

void dm_ddtb00(double* Q1, double* Q2, double D1, double D2, double beta, double omega, double c1, double c2,
               double p0) {
  double s;
  dm_ftb0(&s, 0, beta * omega - c1 * D1 - c2 * D2, omega, c1 + c2, p0);
  *Q1 = *Q2 = s;
}

void dm_ddtxb00(double* Q1, double* Q2, double D1, double D2, double dD1, double dD2, double beta, double omega,
                double c1, double c2, double p0) {
  double s[2];
  // s[1] is the slope over the third argument, which changes by -(c1 dD1 + c2 dD2). With c1 = c2 =
  // 1, dD1 = 0.1 and dD2 = 0.2 both outputs are -0.3 s[1].
  dm_ftb0(s, 1, beta * omega - c1 * D1 - c2 * D2, omega, c1 + c2, p0);
  *Q1 = *Q2 = -(c1 * dD1 + c2 * dD2) * s[1];
}

void dm_ddtb01(double* Q1, double* B, double D1, const double* D4, const double* cs, const double* R1, double beta,
               double omega, double c1, double c2, double p0, const double* R2) {
  double e[3], s;
  bond(e, R1, R2);
  const double u[4] = {cs[0], cs[1] * e[0], cs[1] * e[1], cs[1] * e[2]};
  dm_ftb0(&s, 0, beta * omega - c1 * D1 - c2 * quad(D4, u), omega, c1 + c2, p0);
  *Q1 = s;
  outer(B, s, u);
}

void dm_ddtxb01(double* Q1, double* B, double D1, const double* D4, double dD1, const double* dD4, double beta,
                double omega, double c1, double c2, double p0, const double* cs, const double* R1, const double* R2) {
  double e[3], s[2];
  bond(e, R1, R2);
  const double u[4] = {cs[0], cs[1] * e[0], cs[1] * e[1], cs[1] * e[2]};
  dm_ftb0(s, 1, beta * omega - c1 * D1 - c2 * quad(D4, u), omega, c1 + c2, p0);
  // u is fixed along the change, so the quadratic form is linear in the block and its derivative
  // is the same form on dD4.
  const double ds = -(c1 * dD1 + c2 * quad(dD4, u)) * s[1];
  *Q1 = ds;
  outer(B, ds, u);
}

void dm_ddtb11(double* Ba, double* Bb, const double* Da, const double* Db, const double* csa, const double* csb,
               double beta0, double beta1, double omega0, double omega1, double c1, double c2, double p0, double p1,
               const double* R1, const double* R2, double p2, int pair) {
  const Frame f = frame(Da, Db, csa, csb, c1, c2, R1, R2, pair);
  double s, s1, s2;
  dm_ftb0(&s, 0, beta0 * omega0 - c1 * quad(Da, f.ua) - c2 * quad(Db, f.ub), omega0, c1 + c2, p0);
  dm_ftb1n(&s1, &s2, 0, f.lam[1], f.lam[2], beta1, omega1, c1 + c2, p1, p2);
  // outer assigns all ten elements, so it has to run before add_pi.
  outer(Ba, s, f.ua);
  outer(Bb, s, f.ub);
  const double zero[3] = {0, 0, 0};
  // Both atoms receive the same pi part; with t = 0 the vector y drops out.
  add_pi(Ba, s1, s2, 0, f.e, f.V + 3, zero);
  add_pi(Bb, s1, s2, 0, f.e, f.V + 3, zero);
}

void dm_ddtxb11(double* Ba, double* Bb, const double* Da, const double* Db, const double* dDa, const double* dDb,
                double beta0, double beta1, double omega0, double omega1, double c1, double c2, double p0, double p1,
                const double* csa, const double* csb, const double* R1, const double* R2, double p2, int pair) {
  const Frame f = frame(Da, Db, csa, csb, c1, c2, R1, R2, pair);
  const double *x1 = f.V + 3, *x2 = f.V + 6;
  const double gap = f.lam[1] - f.lam[2];
  // t below divides by the gap, and x1 has no unique direction when the eigenvalues coincide. The
  // limit is relative with a floor of 2^-40, about 9e-13, so 0 and 1e-13 stop the run.
  if (!(std::fabs(gap) > 0x1p-40 * (std::fabs(f.lam[1]) + std::fabs(f.lam[2]) + 1)))
    stop_pair("equal in-plane eigenvalues", f.lam[1], pair, R1, R2);
  double s[2], F1[4], G2[4];
  dm_ftb0(s, 1, beta0 * omega0 - c1 * quad(Da, f.ua) - c2 * quad(Db, f.ub), omega0, c1 + c2, p0);
  const double ds = -(c1 * quad(dDa, f.ua) + c2 * quad(dDb, f.ub)) * s[1];
  // Element 0 of F1 and G2 is the value s1 or s2, elements 1 and 2 its slopes over lam[1] and
  // lam[2].
  dm_ftb1n(F1, G2, 1, f.lam[1], f.lam[2], beta1, omega1, c1 + c2, p1, p2);
  double dM[9];
  projected(dM, dDa, dDb, c1, c2, f.e);
  auto form = [&](const double* p, const double* q) {
    double v = 0;
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c) v += p[a] * dM[3 * a + c] * q[c];
    return v;
  };
  const double dl1 = form(x1, x1), dl2 = form(x2, x2), t = form(x2, x1) / gap;
  const double ds1 = F1[1] * dl1 + F1[2] * dl2, ds2 = G2[1] * dl1 + G2[2] * dl2;
  // y = s2 dx1 with dx1 = t x2. Passed with factor 1, it makes add_pi form s2 (dx1 x1^T + x1
  // dx1^T), the turning of the pi vector.
  const double y[3] = {G2[0] * t * x2[0], G2[0] * t * x2[1], G2[0] * t * x2[2]};
  outer(Ba, ds, f.ua);
  outer(Bb, ds, f.ub);
  add_pi(Ba, ds1, ds2, 1, f.e, x1, y);
  add_pi(Bb, ds1, ds2, 1, f.e, x1, y);
}

void dm_ddtxb11_test(const double* Da, const double* Db, const double* dDa, const double* dDb, const double* csa,
                     const double* csb, double beta0, double beta1, double omega0, double omega1, double c1,
                     double c2, double p0, double p1, const double* R1, const double* R2, double p2) {
  constexpr double h = 0x1p-16;
  double Ax[20], Ap[20], Am[20], Dp[20], Dm[20], N[20], d[20];
  dm_ddtxb11(Ax, Ax + 10, Da, Db, dDa, dDb, beta0, beta1, omega0, omega1, c1, c2, p0, p1, csa, csb, R1, R2, p2);
  for (int k = 0; k < 10; ++k) {
    Dp[k] = Da[k] + h * dDa[k], Dp[10 + k] = Db[k] + h * dDb[k];
    Dm[k] = Da[k] - h * dDa[k], Dm[10 + k] = Db[k] - h * dDb[k];
  }
  dm_ddtb11(Ap, Ap + 10, Dp, Dp + 10, csa, csb, beta0, beta1, omega0, omega1, c1, c2, p0, p1, R1, R2, p2);
  dm_ddtb11(Am, Am + 10, Dm, Dm + 10, csa, csb, beta0, beta1, omega0, omega1, c1, c2, p0, p1, R1, R2, p2);
  double wa = 0, wb = 0;
  for (int k = 0; k < 20; ++k) {
    // 2^15 is 1/(2h) for h = 2^-16. Slots 0 to 9 hold block a and 10 to 19 block b, and each block
    // gets its own maximum.
    N[k] = (Ap[k] - Am[k]) * 0x1p15;
    d[k] = Ax[k] - N[k];
    (k < 10 ? wa : wb) = std::fmax(k < 10 ? wa : wb, std::fabs(d[k]));
  }
  std::printf("X:\n");
  prmat(dDa, 4, 0, 0);
  prmat(dDb, 4, 0, 0);
  std::printf("Px:\n");
  prmat(Ax, 4, 0, 0);
  prmat(Ax + 10, 4, 0, 0);
  std::printf("Pn:\n");
  prmat(N, 4, 0, 0);
  prmat(N + 10, 4, 0, 0);
  std::printf("d: max=%5.0e,%5.0e\n", wa, wb);
  prmat(d, 4, 0, 0);
  prmat(d + 10, 4, 0, 0);
}

void dm_ddtxb11_test2(const double* Da, const double* Db, const double* csa, const double* csb, const double* R1,
                      const double* R2, double beta0, double beta1, double omega0, double omega1, double c1,
                      double c2, double p0, double p1, double p2) {
  for (int i = 0; i < 20; ++i) {
    double v[20] = {0};
    // Directions 0 to 9 change an element of Da, 10 to 19 one of Db, because v + 10 is passed as
    // the second block.
    v[i] = 1;
    dm_ddtxb11_test(Da, Db, v, v + 10, csa, csb, beta0, beta1, omega0, omega1, c1, c2, p0, p1, R1, R2, p2);
  }
}

}  // namespace qv
