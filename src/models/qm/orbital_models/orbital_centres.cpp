// Orbital centres. The second derivative of the self-consistent centre,
//   d2R/dq_A dq_B = -J^-1 (d2z/dq_A dq_B + A_A r_B + A_B r_A),
// A_A = d2z/dq_A dR + (1/2) d2z/dR dR . r_A, is carried by the terms p, s,
// u, V, W of each atom:
//   d2R_k = (s_A p_B + s_B p_A)_k / 2 + (V_A^T u_B + V_B^T u_A)_k / 2
//           + (W_A^T r_B + W_B^T r_A)_k / 2.
// Tests: tests/models/qm/orbital_models/orbital_centres_test.cpp.
#include "models/qm/orbital_models/orbital_centres.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {
namespace {

// A centre R is sought that equals the mean of the atom positions weighted by w^2 q, where each w
// depends on the atom's distance from R itself. qm_oij gives one weight, the sums over atoms turn
// the weights into the residual z(R) with its derivatives, and qm_ron drives z to zero by Newton
// steps. At the solution it converts the charge derivatives of z into those of R, stored as
// per-atom factors rather than a full pair table. qm_ro0n is the one-pass variant with the plain
// charge centroid, and the test routines print differences against finite displacements.
constexpr double kShortest = 1e-15;
constexpr int kIterations = 32;
// It is compared with squares: the squared step length and half the squared residual. A step
// therefore counts as converged at a length of 1e-8.
constexpr double kConverged = 1e-16;
constexpr int kPair[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};  // packed position of (i, j)

// C = A B for 3 x 3 column-major matrices; At / Bt take the transposes.
void m33(double* C, const double* A, bool At, const double* B, bool Bt) {
  // The result is built in T so that C may be the same array as A or B, which qm_ron relies on.
  double T[9];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k) v += (At ? A[k + 3 * i] : A[i + 3 * k]) * (Bt ? B[j + 3 * k] : B[k + 3 * j]);
      T[i + 3 * j] = v;
    }
  for (int k = 0; k < 9; ++k) C[k] = T[k];
}

// y = A x (or A^T x) for a 3 x 3 matrix.
void mv3(double* y, const double* A, bool At, const double* x) {
  double t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = 0.0;
    for (int k = 0; k < 3; ++k) t[i] += (At ? A[k + 3 * i] : A[i + 3 * k]) * x[k];
  }
  for (int i = 0; i < 3; ++i) y[i] = t[i];
}

// Sums of the residual over the atoms: S, B and (with dS) their derivatives.
struct Sums {
  // dB[c + 3 j] is component c differentiated along j. d2S has one entry and d2B three consecutive
  // ones for each packed pair (i, j).
  double S = 0.0, B[3] = {0, 0, 0}, dS[3] = {0, 0, 0}, dB[9] = {0}, d2S[6] = {0}, d2B[18] = {0};
};

// Adds into t, which must start at zero. Derivative buffers are filled up to the requested order,
// so the early continues also keep unset values from being read.
void sums(Sums& t, const double* R, const double* xyz, const double* q, double d0, double d1, int natoms, int order) {
  for (int A = 0; A < natoms; ++A) {
    const double* X = xyz + 3 * A;
    double w = 0.0, g[3], h[6];
    qm_oij(&w, order > 0 ? g : nullptr, order > 1 ? h : nullptr, R, X, d0, d1);
    const double f = w * w * q[A];
    t.S += f;
    for (int c = 0; c < 3; ++c) t.B[c] += f * X[c];
    if (order < 1) continue;
    double df[3];
    for (int j = 0; j < 3; ++j) {
      df[j] = 2.0 * w * q[A] * g[j];
      t.dS[j] += df[j];
      for (int c = 0; c < 3; ++c) t.dB[c + 3 * j] += X[c] * df[j];
    }
    if (order < 2) continue;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) {
        const int p = kPair[i][j];
        // Second derivative of w^2 q: the product rule gives both the curvature of w and the
        // product of its slopes.
        const double d2f = 2.0 * q[A] * (w * h[p] + g[i] * g[j]);
        t.d2S[p] += d2f;
        for (int c = 0; c < 3; ++c) t.d2B[3 * p + c] += X[c] * d2f;
      }
  }
}

}  // namespace

// The derivatives are taken with respect to a; those for b have the opposite sign in dw and the
// same sign in d2w. A null dw also suppresses d2w.
void qm_oij(double* w, double* dw, double* d2w, const double* a, const double* b, double d0, double d1) {
  const double t[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  // The floor keeps the divisions by d defined when both points coincide.
  const double d = std::fmax(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), kShortest);
  // Maps d from d0 - d1 to d0 onto -1 to 1: with d0 = 5 and d1 = 2, distances 3, 4 and 5 give -1,
  // 0 and 1.
  const double x = (2.0 / d1) * (d - d0 + d1) - 1.0;
  double s[3] = {0, 0, 0};
  f01exp(s, d2w ? 2 : (dw ? 1 : 0), x);
  *w = 0.5 * (1.0 - s[0]);
  if (!dw) return;
  // m is the radial slope of w divided by d, so multiplying by t gives the gradient.
  const double m = -s[1] / (d1 * d);
  for (int k = 0; k < 3; ++k) dw[k] = m * t[k];
  if (!d2w) return;
  // The first term in the bracket is the radial second derivative. The Hessian is c t t^T + m I,
  // stored in the order xx, xy, yy, xz, yz, zz.
  const double c = (-2.0 * s[2] / (d1 * d1) - m) / (d * d);
  d2w[0] = c * t[0] * t[0] + m;
  d2w[1] = c * t[1] * t[0];
  d2w[2] = c * t[1] * t[1] + m;
  d2w[3] = c * t[2] * t[0];
  d2w[4] = c * t[2] * t[1];
  d2w[5] = c * t[2] * t[2] + m;
}

void qm_ro0n(double* w, double* g, double* h, double* r, double* p, double* s, double d0, double d1,
             const double* xyz, const double* q, int natoms) {
  if (natoms < 1) return;
  double Q = 0.0, R[3] = {0, 0, 0};
  for (int A = 0; A < natoms; ++A) {
    Q += q[A];
    for (int c = 0; c < 3; ++c) R[c] += q[A] * xyz[3 * A + c];
  }
  // The total charge Q must not be zero. Charges 1 and 3 at x = 0 and 2 give R = 1.5 and first
  // derivatives -0.375 and 0.125.
  for (int c = 0; c < 3; ++c) R[c] /= Q;
  for (int A = 0; A < natoms; ++A)
    qm_oij(w + A, g ? g + 3 * A : nullptr, g && h ? h + 6 * A : nullptr, R, xyz + 3 * A, d0, d1);
  if (!r) return;
  for (int A = 0; A < natoms; ++A)
    for (int c = 0; c < 3; ++c) {
      r[3 * A + c] = (xyz[3 * A + c] - R[c]) / Q;
      if (p) p[3 * A + c] = -2.0 * r[3 * A + c] / Q;
    }
  // With s = 1 the term (s_A p_B + s_B p_A) / 2 becomes -(r_A + r_B) / Q, the exact second
  // derivative of a charge centroid, so this case needs no u, V or W.
  if (p)
    for (int A = 0; A < natoms; ++A) s[A] = 1.0;
}

void qm_zron(double* z, double* J, double* K, const double* R, const double* xyz, const double* q, double d0,
             double d1, int natoms) {
  Sums t;
  sums(t, R, xyz, q, d0, d1, natoms, K ? 2 : (J ? 1 : 0));
  const double S = t.S;
  // S must be nonzero, so at least one charged atom has to carry weight at R.
  for (int c = 0; c < 3; ++c) z[c] = R[c] - t.B[c] / S;
  // K is filled just when J is given as well.
  if (!J) return;
  for (int j = 0; j < 3; ++j)
    for (int c = 0; c < 3; ++c)
      J[c + 3 * j] = (c == j ? 1.0 : 0.0) - t.dB[c + 3 * j] / S + t.B[c] * t.dS[j] / (S * S);
  if (!K) return;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      const int p = kPair[i][j];
      // Quotient rule applied twice to B / S, with the sign of z = R - B / S.
      for (int c = 0; c < 3; ++c)
        K[3 * p + c] = -t.d2B[3 * p + c] / S +
                       (t.dB[c + 3 * i] * t.dS[j] + t.dB[c + 3 * j] * t.dS[i] + t.B[c] * t.d2S[p]) / (S * S) -
                       2.0 * t.B[c] * t.dS[i] * t.dS[j] / (S * S * S);
    }
}

// Differentiates z by each charge with R held fixed; the response of R is added by qm_ron. zq is
// the first derivative, and p and s factor the second one: d2z/dq_A dq_B = (s_A p_B + s_B p_A) /
// 2. s must be given whenever p is.
void qm_z1ron(double* w, double* g, double* h, double* zq, double* p, double* s, double d0, double d1, double* V,
              const double* R, const double* xyz, const double* q, int natoms) {
  Sums t;
  sums(t, R, xyz, q, d0, d1, natoms, V ? 1 : 0);
  const double S = t.S;
  const double m[3] = {t.B[0] / S, t.B[1] / S, t.B[2] / S};
  for (int A = 0; A < natoms; ++A) {
    const double* X = xyz + 3 * A;
    double wa = 0.0, ga[3], ha[6];
    // V contains the slope of w, so it is computed for V even when the caller does not want g.
    const bool need_g = g || V;
    qm_oij(&wa, need_g ? ga : nullptr, need_g && h ? ha : nullptr, R, X, d0, d1);
    if (w) w[A] = wa;
    if (g)
      for (int c = 0; c < 3; ++c) g[3 * A + c] = ga[c];
    if (g && h)
      for (int k = 0; k < 6; ++k) h[6 * A + k] = ha[k];
    const double w2 = wa * wa;
    for (int c = 0; c < 3; ++c) {
      if (zq) zq[3 * A + c] = -w2 * (X[c] - m[c]) / S;
      if (p) p[3 * A + c] = 2.0 * w2 * (X[c] - m[c]) / (S * S);
    }
    if (p) s[A] = w2;
    // V is the mixed derivative of z by q_A and R. The term in w2 follows the change of the mean
    // and of S, the other the change of this atom's own weight.
    if (V)
      for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 3; ++c)
          V[9 * A + c + 3 * j] = (w2 / (S * S)) * (t.dB[c + 3 * j] + (X[c] - 2.0 * m[c]) * t.dS[j]) -
                                 (2.0 * wa / S) * (X[c] - m[c]) * ga[j];
  }
}

// r is required. Asking for p also requires s, u, V and W, as they are filled together. A zero
// start takes R as the initial guess and prints nothing.
int qm_ron(double* w, double* g, double* h, double* r, double* p, double* s, double d0, double d1, double* u,
           double* V, double* W, double* R, const double* xyz, const double* q, int natoms, int start) {
  if (start != 0) {
    // The atom with the largest charge is the starting point, the first one on a tie. It needs at
    // least one atom.
    int best = 0;
    for (int A = 1; A < natoms; ++A)
      if (q[A] > q[best]) best = A;
    for (int c = 0; c < 3; ++c) R[c] = xyz[3 * best + c];
  }
  double z[3], J[9], K[18];
  for (int it = 0; it < kIterations; ++it) {
    qm_zron(z, J, K, R, xyz, q, d0, d1, natoms);
    const double f = z[0] * z[0] + z[1] * z[1] + z[2] * z[2];
    double y[3], H[6], Z[9], lam[3], yt[3], st[3], dR[3];
    // The iteration minimises f / 2 = |z|^2 / 2, whose gradient is J^T z.
    mv3(y, J, true, z);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) {
        const int pq = kPair[i][j];
        double v = 0.0;
        for (int k = 0; k < 3; ++k) v += J[k + 3 * i] * J[k + 3 * j];
        // The curvature term z . K completes the Hessian J^T J + z . K and fades as z goes to
        // zero.
        for (int c = 0; c < 3; ++c) v += z[c] * K[3 * pq + c];
        H[pq] = v;
      }
    // The step is worked out in the eigenbasis of H and rotated back by Z.
    jacdiag(H, Z, lam, 3, 0);
    mv3(yt, Z, true, y);
    rstep(st, yt, lam, nullptr, nullptr, 3, d1 / 8.0);
    mv3(dR, Z, false, st);
    if (start != 0) std::printf("it=%2d: f=%7.1e\n", it, 0.5 * f);
    for (int c = 0; c < 3; ++c) R[c] += dR[c];
    // R has already moved when this is tested, so the last small step is kept.
    if (st[0] * st[0] + st[1] * st[1] + st[2] * st[2] <= kConverged) break;
  }
  // z, J and K belong to the point before the last step and are evaluated again. The status rests
  // on this final residual, so using up the iterations does not by itself mean failure.
  qm_zron(z, J, K, R, xyz, q, d0, d1, natoms);
  const int status = 0.5 * (z[0] * z[0] + z[1] * z[1] + z[2] * z[2]) <= kConverged ? 0 : -1;
  // M^-1 = (J^T J)^-1 = Z Z^T after scaling; P = J M^-1, so P^T = J^-1.
  double Mp[6], Z[9], lam[3], Minv[9], P[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k) v += J[k + 3 * i] * J[k + 3 * j];
      Mp[kPair[i][j]] = v;
    }
  jacdiag(Mp, Z, lam, 3, 0);
  normv(Z, lam, 3, 3, 1);
  m33(Minv, Z, false, Z, true);
  m33(P, J, false, Minv, false);
  // r, p and V first receive derivatives of z and are converted in place to those of R in the loop
  // below.
  qm_z1ron(w, g, h, r, p, s, d0, d1, p ? V : nullptr, R, xyz, q, natoms);
  for (int A = 0; A < natoms; ++A) {
    // a keeps dz/dq_A, which becomes u; r turns into -J^-1 a.
    double a[3] = {r[3 * A], r[3 * A + 1], r[3 * A + 2]};
    double rA[3];
    mv3(rA, P, true, a);
    for (int c = 0; c < 3; ++c) r[3 * A + c] = -rA[c];
    if (!p) continue;
    double pa[3];
    mv3(pa, P, true, p + 3 * A);
    for (int c = 0; c < 3; ++c) p[3 * A + c] = -pa[c];
    double AA[9], Y[9], T1[9], T2[9];
    for (int j = 0; j < 3; ++j)
      for (int c = 0; c < 3; ++c) {
        double v = V[9 * A + c + 3 * j];
        // This adds half of K times r_A, so r must already be the converted one. The half shares
        // the symmetric d2z/dR dR term between A and B.
        for (int l = 0; l < 3; ++l) v += 0.5 * K[3 * kPair[j > l ? j : l][j > l ? l : j] + c] * r[3 * A + l];
        AA[c + 3 * j] = v;
      }
    m33(T1, J, true, AA, false);
    m33(T2, AA, true, J, false);
    for (int k = 0; k < 9; ++k) Y[k] = T1[k] + T2[k];
    m33(T1, Minv, false, Y, false);
    m33(T1, T1, false, Minv, false);
    m33(T1, J, false, T1, false);
    m33(T2, AA, false, Minv, false);
    // With P^T = J^-1 the products reduce to V = P A_A^T P, so V_A^T u_B = -J^-1 A_A r_B.
    for (int k = 0; k < 9; ++k) V[9 * A + k] = T1[k] - T2[k];
    for (int c = 0; c < 3; ++c) u[3 * A + c] = a[c];
    m33(T1, AA, true, P, false);
    // W_A^T r_B gives the same vector as V_A^T u_B, which is why the halves of both terms add up
    // to the full contribution.
    for (int k = 0; k < 9; ++k) W[9 * A + k] = -T1[k];
  }
  return status;
}

void qm_zron_test(const double* R, const double* xyz, const double* q, int natoms, double d0, double d1) {
  static const char kXyz[3] = {'x', 'y', 'z'};
  const double h = 1e-4;
  double z[3], J[9], K[18], zp[3], zm[3], Jp[9], Jm[9], Rs[3];
  qm_zron(z, J, K, R, xyz, q, d0, d1, natoms);
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) Rs[c] = R[c];
    Rs[i] = R[i] + h;
    qm_zron(zp, Jp, nullptr, Rs, xyz, q, d0, d1, natoms);
    Rs[i] = R[i] - h;
    qm_zron(zm, Jm, nullptr, Rs, xyz, q, d0, d1, natoms);
    std::printf("%c: %12.8lf %12.8lf %12.8lf (%12.8lf %12.8lf %12.8lf)\n", kXyz[i], J[3 * i], J[3 * i + 1],
                J[3 * i + 2], (zp[0] - zm[0]) * 5000.0 - J[3 * i], (zp[1] - zm[1]) * 5000.0 - J[3 * i + 1],
                (zp[2] - zm[2]) * 5000.0 - J[3 * i + 2]);
    // The second derivatives are compared with differences of J, and 5000 is 1 / (2 h).
    for (int j = 0; j < 3; ++j) {
      const double* k = K + 3 * kPair[i][j];
      std::printf("%c%c: %12.8lf %12.8lf %12.8lf (%12.8lf %12.8lf %12.8lf)\n", kXyz[j], kXyz[i], k[0], k[1], k[2],
                  (Jp[3 * j] - Jm[3 * j]) * 5000.0 - k[0], (Jp[3 * j + 1] - Jm[3 * j + 1]) * 5000.0 - k[1],
                  (Jp[3 * j + 2] - Jm[3 * j + 2]) * 5000.0 - k[2]);
    }
  }
  std::fflush(stdout);
}

void qm_ron_test(double* R, const double* xyz, double* q, int natoms, double d0, double d1) {
  const double h = 1e-8;
  const int n3 = 3 * natoms;
  std::vector<double> w(natoms), g(n3), hh(6 * natoms), r(n3), p(n3), s(natoms), u(n3), V(9 * natoms),
      W(9 * natoms), wp(natoms), wm(natoms), rp(n3), rm(n3), rowv(natoms), x(n3), d(n3);
  qm_ron(w.data(), g.data(), hh.data(), r.data(), p.data(), s.data(), d0, d1, u.data(), V.data(), W.data(), R, xyz, q,
         natoms, 1);
  std::printf("w:     ");
  prmat(w.data(), 1, natoms, 0);
  double worst = 0.0;
  // Each charge is shifted by h both ways and restored before the next atom. The shifted solves
  // start from the converged R, with start = 0, so they stay near that solution. 5e7 is 1 / (2 h).
  for (int A = 0; A < natoms; ++A) {
    double Rp[3], Rm[3];
    const double qa = q[A];
    for (int c = 0; c < 3; ++c) Rp[c] = Rm[c] = R[c];
    q[A] = qa + h;
    qm_ron(wp.data(), nullptr, nullptr, rp.data(), nullptr, nullptr, d0, d1, nullptr, nullptr, nullptr, Rp, xyz, q,
           natoms, 0);
    q[A] = qa - h;
    qm_ron(wm.data(), nullptr, nullptr, rm.data(), nullptr, nullptr, d0, d1, nullptr, nullptr, nullptr, Rm, xyz, q,
           natoms, 0);
    q[A] = qa;
    std::printf("xp:%3d: %11.8lf %11.8lf %11.8lf (%11.8lf %11.8lf %11.8lf)\n", A + 1, r[3 * A], r[3 * A + 1],
                r[3 * A + 2], (Rp[0] - Rm[0]) * 5e7 - r[3 * A], (Rp[1] - Rm[1]) * 5e7 - r[3 * A + 1],
                (Rp[2] - Rm[2]) * 5e7 - r[3 * A + 2]);
    // Chain rule: weight B changes with q_A through the motion of the centre, g_B . r_A.
    for (int B = 0; B < natoms; ++B)
      rowv[B] = g[3 * B] * r[3 * A] + g[3 * B + 1] * r[3 * A + 1] + g[3 * B + 2] * r[3 * A + 2];
    std::printf("wp:%3d:", A + 1);
    prmat(rowv.data(), 1, natoms, 0);
    for (int B = 0; B < natoms; ++B) {
      rowv[B] = (wp[B] - wm[B]) * 5e7 - rowv[B];
      // worst covers the weight differences; those of R are printed but do not enter it.
      worst = std::fmax(worst, std::fabs(rowv[B]));
    }
    std::printf("d:     ");
    prmat(rowv.data(), 1, natoms, 0);
    for (int B = 0; B < natoms; ++B) {
      double va[3], vb[3], wa[3], wb[3];
      mv3(va, V.data() + 9 * A, true, u.data() + 3 * B);
      mv3(vb, V.data() + 9 * B, true, u.data() + 3 * A);
      mv3(wa, W.data() + 9 * A, true, r.data() + 3 * B);
      mv3(wb, W.data() + 9 * B, true, r.data() + 3 * A);
      for (int c = 0; c < 3; ++c) {
        // Rebuilds d2R/dq_A dq_B from the per-atom factors, to be set against the difference of
        // the shifted first derivatives.
        x[3 * B + c] = 0.5 * (s[A] * p[3 * B + c] + s[B] * p[3 * A + c]) + 0.5 * (va[c] + vb[c]) + 0.5 * (wa[c] + wb[c]);
        d[3 * B + c] = (rp[3 * B + c] - rm[3 * B + c]) * 5e7 - x[3 * B + c];
      }
    }
    std::printf("xpp:%3d:\n", A + 1);
    prmat(x.data(), 3, natoms, 0);
    std::printf("dxpp:\n");
    prmat(d.data(), 3, natoms, 0);
  }
  std::printf("max=%7.1e\n", worst);
  std::fflush(stdout);
}

}  // namespace qv
