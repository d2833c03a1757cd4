// Two-centre Hamiltonian block. With R = ri - rj, the local block A(r) of a
// degree pair (la, lb) goes to the molecular frame as B = Rot_la A Rot_lb^T;
// its derivatives by R follow from the product rule over the rotations
// (frame derivatives of Axyz2c through rotCll) and the radial derivatives
// along u = R / r:
//   dB/dR_a = dRot_la A Rot_lb^T + Rot_la A dRot_lb^T + u_a Rot_la A' Rot_lb^T,
// and likewise for the second derivatives.
// Tests: tests/models/qm/blocks/two_centre_block_test.cpp.
#include "models/qm/blocks/two_centre_block.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

// Packed index of a symmetric pair: (2, 0) and (0, 2) both give 3.
constexpr int kPair[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};

// Rotation data of degree l: block 0 the matrix, 1..3 first, 4..9 second
// derivatives, each row by row.
struct Rotations {
  // One array per degree 0 to 3, each with ten blocks of at most 7 x 7, so LA and LB may not
  // exceed 3.
  double h[4][10 * 49];
  // Blocks are packed by their real size, not by 49: for l = 1 block 2 starts at 18.
  const double* at(int l, int block) const { return h[l] + block * (2 * l + 1) * (2 * l + 1); }
};

// X = P A Q^T for P (da x da), A (da x db, first index fastest), Q (db x db).
void sandwich(double* X, const double* P, const double* A, const double* Q, int da, int db) {
  double T[49];
  for (int n = 0; n < db; ++n)  // T = P A
    for (int p = 0; p < da; ++p) {
      double s = 0;
      for (int m = 0; m < da; ++m) s += P[p * da + m] * A[m + da * n];
      T[p + da * n] = s;
    }
  for (int q = 0; q < db; ++q)
    for (int p = 0; p < da; ++p) {
      double s = 0;
      for (int n = 0; n < db; ++n) s += T[p + da * n] * Q[q * db + n];
      X[p + da * q] = s;
    }
}

void axpy(double* y, const double* x, double a, int n) {
  for (int k = 0; k < n; ++k) y[k] += a * x[k];
}

// Positive code puts la on the rows with leading dimension RA; otherwise the transpose is written
// with lb on the rows and leading dimension RB.
void store(double* out, const double* B, int la, int lb, int RA, int RB, int code) {
  const int da = 2 * la + 1, db = 2 * lb + 1;
  for (int q = 0; q < db; ++q)
    for (int p = 0; p < da; ++p) {
      if (code > 0)
        out[(la * la + p) + RA * (lb * lb + q)] = B[p + da * q];
      else
        out[(lb * lb + q) + RB * (la * la + p)] = B[p + da * q];
    }
}

}  // namespace

void qm_Hij(double* out, const double* ri, const double* rj, const char* pairs, const double* si, const double* sj,
            double cutoff, const double* extra, int LA, int LB, int mode, int code, int order) {
  // Returns without writing to out.
  if (LA < 0 || LB < 0) return;
  const double R[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
  double r, u[3], hr[6];
  qm_rxx(&r, u, hr, R, order);
  double frame[90];
  Axyz2c(frame, R, order);
  Rotations rot;
  double* H[4] = {rot.h[0], rot.h[1], rot.h[2], rot.h[3]};
  rotCll(H, frame, std::max(LA, LB), order);
  const int RA = (LA + 1) * (LA + 1), RB = (LB + 1) * (LB + 1);
  // A one-centre symmetric block is stored twice, so the mirror follows rows
  // of equal size: RA = RB.
  int v = 0;
  // The records are read in this loop order through v, which must stay in step with it. Mode 0
  // runs over la <= lb and fills the other half by mirroring.
  for (int lb = 0; lb <= LB; ++lb)
    for (int la = 0; la <= (mode == 0 ? lb : LA); ++la) {
      // One radial function for each of the min(la, lb) + 1 axial components, so la = 1, lb = 2
      // uses two records.
      const int ns = std::min(la, lb) + 1, da = 2 * la + 1, db = 2 * lb + 1, size = da * db;
      const char* p0 = pairs + qmp::kPairRecordBytes * v;
      // Scale factors for exponent and prefactor stay 1 unless shell data are given and the flag
      // is set. The flag of the first record decides for all ns records of the degree pair.
      double J = 1, K = 1;
      if (si && qmp::geti(p0, qmp::kPfStars) != 0) {
        double ai = si[2 * la], bi = si[2 * la + 1];
        if (mode > 0) {
          const double aj = sj[2 * lb], bj = sj[2 * lb + 1];
          // Flag 2 takes the geometric mean, other nonzero values the harmonic one: for 2 and 8
          // that is 4 against 3.2. sj must be given in this branch.
          J = qmp::geti(p0, qmp::kPfStars) == 2 ? std::sqrt(ai * aj) : 2 * ai * aj / (ai + aj);
          K = bi * bj;
        } else {
          // For mode <= 0 a second shell table is optional and is averaged with the first; the
          // partner's two constants then come from extra, which must not be null here.
          if (sj) {
            ai = (ai + sj[2 * lb]) / 2;
            bi = (bi + sj[2 * lb + 1]) / 2;
          }
          J = 2 * ai * extra[0] / (ai + extra[0]);
          K = bi * extra[1];
        }
      }
      double f[4][3];
      for (int s = 0; s < ns; ++s)
        qm_fbij(&f[s][0], order >= 1 ? &f[s][1] : nullptr, order >= 2 ? &f[s][2] : nullptr,
                pairs + qmp::kPairRecordBytes * (v + s), J, K, r, cutoff);
      // Advanced before the early continues below, so every order leaves v at the next degree
      // pair.
      v += ns;
      double A[3][49];
      // The local block is linear in its radial values, so feeding the k-th radial derivatives
      // gives A, A' and A'' with the same routine.
      for (int k = 0; k <= order; ++k) {
        double fk[4];
        for (int s = 0; s < ns; ++s) fk[s] = f[s][k];
        if (mode > 0)
          am_vmmij(A[k], fk, la, lb);
        else
          am_vmmiij(A[k], fk, la, lb, la + lb);
      }
      const double* Ra = rot.at(la, 0);
      const double* Rb = rot.at(lb, 0);
      double B[49], X[49];
      auto put = [&](double* o, const double* M) {
        store(o, M, la, lb, RA, RB, code);
        // In mode 0 the same block also goes to the transposed place, which -code selects. Equal
        // degrees are skipped, as they already fill their diagonal part.
        if (mode == 0 && la != lb) store(o, M, la, lb, RA, RB, -code);
      };
      if (order == 0) {
        sandwich(B, Ra, A[0], Rb, da, db);
        put(out, B);
        continue;
      }
      double AR1[49];  // Rot A' Rot^T
      sandwich(AR1, Ra, A[1], Rb, da, db);
      double G[3][49];
      // G[a] gathers the three terms of dB/dR_a. R = ri - rj, so these are the derivatives by ri.
      for (int a = 0; a < 3; ++a) {
        sandwich(G[a], rot.at(la, 1 + a), A[0], Rb, da, db);
        sandwich(X, Ra, A[0], rot.at(lb, 1 + a), da, db);
        axpy(G[a], X, 1.0, size);
        axpy(G[a], AR1, u[a], size);
      }
      if (order == 1) {
        for (int a = 0; a < 3; ++a) put(out + RA * RB * a, G[a]);
        continue;
      }
      double W[3][49], AR2[49];
      sandwich(AR2, Ra, A[2], Rb, da, db);
      for (int c = 0; c < 3; ++c) {
        // W[c] is the derivative of the two rotations around A'. It is kept for each c because the
        // second derivatives need it with both u[a] and u[b].
        sandwich(W[c], rot.at(la, 1 + c), A[1], Rb, da, db);
        sandwich(X, Ra, A[1], rot.at(lb, 1 + c), da, db);
        axpy(W[c], X, 1.0, size);
      }
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b <= a; ++b) {
          const int ab = kPair[a][b];
          double Hm[49];
          // Terms in A: each rotation differentiated twice, then both rotations once, with a and b
          // assigned in either order.
          sandwich(Hm, rot.at(la, 4 + ab), A[0], Rb, da, db);
          sandwich(X, Ra, A[0], rot.at(lb, 4 + ab), da, db);
          axpy(Hm, X, 1.0, size);
          sandwich(X, rot.at(la, 1 + b), A[0], rot.at(lb, 1 + a), da, db);
          axpy(Hm, X, 1.0, size);
          sandwich(X, rot.at(la, 1 + a), A[0], rot.at(lb, 1 + b), da, db);
          axpy(Hm, X, 1.0, size);
          // Terms with one rotation and one radial derivative, in both pairings of a and b.
          axpy(Hm, W[b], u[a], size);
          axpy(Hm, W[a], u[b], size);
          // The radial part alone: A' with the second derivative of r, and A'' with u_a u_b.
          axpy(Hm, AR1, hr[ab], size);
          axpy(Hm, AR2, u[a] * u[b], size);
          put(out + RA * RB * ab, Hm);
        }
    }
}

// Compares the analytic derivatives of qm_Hij with central differences and prints both. No shell
// data are passed, so the scale factors stay 1 and are not exercised.
void qm_Hij_test(const double* ri, const double* rj, const char* pairs, int LA, int LB, int mode, double cutoff) {
  const int n = (LA + 1) * (LA + 1) * (LB + 1) * (LB + 1);
  std::vector<double> g(3 * n), h(6 * n), vp(n), vm(n), gp(3 * n), gm(3 * n), d(n);
  qm_Hij(g.data(), ri, rj, pairs, nullptr, nullptr, cutoff, nullptr, LA, LB, mode, 1, 1);
  qm_Hij(h.data(), ri, rj, pairs, nullptr, nullptr, cutoff, nullptr, LA, LB, mode, 1, 2);
  const char xyz[3] = {'x', 'y', 'z'};
  const int rows = (LA + 1) * (LA + 1), cols = (LB + 1) * (LB + 1);
  for (int c = 0; c < 3; ++c) {
    double x[3] = {ri[0], ri[1], ri[2]};
    // Step 1e-4 on each side, so the difference is divided by 2e-4, which is the factor 5000
    // below.
    x[c] = ri[c] + 1e-4;
    qm_Hij(vp.data(), x, rj, pairs, nullptr, nullptr, cutoff, nullptr, LA, LB, mode, 1, 0);
    qm_Hij(gp.data(), x, rj, pairs, nullptr, nullptr, cutoff, nullptr, LA, LB, mode, 1, 1);
    x[c] = ri[c] - 1e-4;
    qm_Hij(vm.data(), x, rj, pairs, nullptr, nullptr, cutoff, nullptr, LA, LB, mode, 1, 0);
    qm_Hij(gm.data(), x, rj, pairs, nullptr, nullptr, cutoff, nullptr, LA, LB, mode, 1, 1);
    double mx = 0;
    for (int k = 0; k < n; ++k) {
      d[k] = (vp[k] - vm[k]) * 5000 - g[c * n + k];
      mx = std::max(mx, std::fabs(d[k]));
    }
    std::printf("H%c: max=%12.10lf\n", xyz[c], mx);
    prmat(g.data() + c * n, rows, cols, 0);
    std::printf("diff:\n");
    prmat(d.data(), rows, cols, 0);
    // Second derivatives are compared with differences of the analytic gradient, not of the
    // values, so an error in the gradient shows up here as well.
    for (int e = 0; e < 3; ++e) {
      const double* he = h.data() + kPair[c][e] * n;
      mx = 0;
      for (int k = 0; k < n; ++k) {
        d[k] = (gp[e * n + k] - gm[e * n + k]) * 5000 - he[k];
        mx = std::max(mx, std::fabs(d[k]));
      }
      std::printf("H%c%c: max=%12.10lf\n", xyz[e], xyz[c], mx);
      prmat(he, rows, cols, 0);
      std::printf("diff:\n");
      prmat(d.data(), rows, cols, 0);
    }
  }
}

}  // namespace qv
