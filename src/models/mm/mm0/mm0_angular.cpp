// MM0 many-body angular factors.
//
// Three centres: with u = RJ^2, v = RK^2, w = rJ.rK, E = sum_n [t_n a_n(u)
// a'_n(v) + alphaJ alphaK t_(n+4) b_n(u) b'_n(v)] A_n(u, v, w), where
// A_n = RJ^n RK^n P_n(cos) is a polynomial (1, w, 1.5 w^2 - 0.5 u v,
// 2.5 w^3 - 1.5 w u v) and a_n = f R^-n, b_n = (R - rho) f R^-n. The
// Cartesian blocks follow from the nine derivatives of E in (u, v, w);
// the vertex blocks from translation invariance.
//
// Four centres: E = p0 fJ fK fL + (p1/2) T^2 hJ hK hL with h = f / R^2, over
// the nine arm coordinates (a, b, c); T is trilinear, d2T/da_r db_s =
// eps_rst c_t.
//
// Tests: tests/models/mm/mm0/mm0_angular_test.cpp (central differences of
// every block, translation, closed forms).
#include "models/mm/mm0/mm0_angular.hpp"

#include <cmath>

#include "models/mm/mm0_data/mm0_data.hpp"

namespace qv {

namespace {

// h(R) = s(R) f(R) R^-n (s = 1, or R - rho), as a function of u = R^2:
// out = h, dh/du, d2h/du2 up to order d.
void arm(double* out, int d, double R, double alpha, double rho, double cut, int n, bool shifted) {
  double f, f1 = 0, f2 = 0;
  mm0_fpe0(&f, d >= 1 ? &f1 : nullptr, d >= 2 ? &f2 : nullptr, R, alpha, rho, cut);
  const double p = std::pow(R, -n), p1 = -n * p / R, p2 = n * (n + 1) * p / (R * R);
  const double s = shifted ? R - rho : 1.0, s1 = shifted ? 1.0 : 0.0;
  out[0] = s * f * p;
  if (d < 1) return;
  const double h1 = s1 * f * p + s * f1 * p + s * f * p1;
  out[1] = h1 / (2 * R);
  if (d < 2) return;
  const double h2 = 2 * s1 * f1 * p + 2 * s1 * f * p1 + s * f2 * p + 2 * s * f1 * p1 + s * f * p2;
  out[2] = (h2 - h1 / R) / (4 * R * R);
}

void outer_add(double* M, const double* x, const double* y, double s) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) M[3 * r + c] += s * x[r] * y[c];
}

void pack6(double* out, const double* M) {
  out[0] = M[0];
  out[1] = M[3];
  out[2] = M[4];
  out[3] = M[6];
  out[4] = M[7];
  out[5] = M[8];
}

}  // namespace

void mm0_fijk(double* E, double* gJ, double* gK, double* gI, double* HJJ, double* HKJ, double alphaJ, double alphaK,
              double rhoJ, double rhoK, double cutJ, double cutK, double* HKK, double* HIJ, double* HIK, double* HII,
              const double* xJ, const double* xK, const double* xI, const double* t) {
  const int d = gJ == nullptr ? 0 : HJJ == nullptr ? 1 : 2;
  const double rJ[3] = {xJ[0] - xI[0], xJ[1] - xI[1], xJ[2] - xI[2]};
  const double rK[3] = {xK[0] - xI[0], xK[1] - xI[1], xK[2] - xI[2]};
  const double u = rJ[0] * rJ[0] + rJ[1] * rJ[1] + rJ[2] * rJ[2];
  const double v = rK[0] * rK[0] + rK[1] * rK[1] + rK[2] * rK[2];
  const double w = rJ[0] * rK[0] + rJ[1] * rK[1] + rJ[2] * rK[2];
  const double RJ = std::sqrt(u), RK = std::sqrt(v);
  // e[0] E; e[1..3] Eu, Ev, Ew; e[4..9] Euu, Evv, Eww, Euv, Euw, Evw.
  double e[10] = {};
  const double kappa = alphaJ * alphaK;
  for (int n = 0; n < 4; ++n) {
    // A_n and its derivatives: A, Au, Av, Aw, Auu, Avv, Aww, Auv, Auw, Avw.
    double A[10] = {};
    switch (n) {
      case 0:
        A[0] = 1;
        break;
      case 1:
        A[0] = w;
        A[3] = 1;
        break;
      case 2:
        A[0] = 1.5 * w * w - 0.5 * u * v;
        A[1] = -0.5 * v;
        A[2] = -0.5 * u;
        A[3] = 3 * w;
        A[6] = 3;
        A[7] = -0.5;
        break;
      default:
        A[0] = 2.5 * w * w * w - 1.5 * w * u * v;
        A[1] = -1.5 * w * v;
        A[2] = -1.5 * w * u;
        A[3] = 7.5 * w * w - 1.5 * u * v;
        A[6] = 15 * w;
        A[7] = -1.5 * w;
        A[8] = -1.5 * v;
        A[9] = -1.5 * u;
    }
    for (int shifted = 0; shifted < 2; ++shifted) {
      const double c = shifted ? kappa * t[n + 4] : t[n];
      if (c == 0) continue;
      double X[3] = {0, 0, 0}, Y[3] = {0, 0, 0};
      arm(X, d, RJ, alphaJ, rhoJ, cutJ, n, shifted != 0);
      arm(Y, d, RK, alphaK, rhoK, cutK, n, shifted != 0);
      const double XY = X[0] * Y[0];
      e[0] += c * XY * A[0];
      if (d < 1) continue;
      e[1] += c * (X[1] * Y[0] * A[0] + XY * A[1]);
      e[2] += c * (X[0] * Y[1] * A[0] + XY * A[2]);
      e[3] += c * XY * A[3];
      if (d < 2) continue;
      e[4] += c * (X[2] * Y[0] * A[0] + 2 * X[1] * Y[0] * A[1] + XY * A[4]);
      e[5] += c * (X[0] * Y[2] * A[0] + 2 * X[0] * Y[1] * A[2] + XY * A[5]);
      e[6] += c * XY * A[6];
      e[7] += c * (X[1] * Y[1] * A[0] + X[1] * Y[0] * A[2] + X[0] * Y[1] * A[1] + XY * A[7]);
      e[8] += c * (X[1] * Y[0] * A[3] + XY * A[8]);
      e[9] += c * (X[0] * Y[1] * A[3] + XY * A[9]);
    }
  }
  *E = e[0];
  if (d < 1) return;
  for (int k = 0; k < 3; ++k) {
    gJ[k] = 2 * e[1] * rJ[k] + e[3] * rK[k];
    gK[k] = 2 * e[2] * rK[k] + e[3] * rJ[k];
    gI[k] = -(gJ[k] + gK[k]);
  }
  if (d < 2) return;
  double jj[9] = {}, kj[9] = {}, kk[9] = {};
  for (int k = 0; k < 3; ++k) {
    jj[4 * k] += 2 * e[1];
    kk[4 * k] += 2 * e[2];
    kj[4 * k] += e[3];
  }
  outer_add(jj, rJ, rJ, 4 * e[4]);
  outer_add(jj, rJ, rK, 2 * e[8]);
  outer_add(jj, rK, rJ, 2 * e[8]);
  outer_add(jj, rK, rK, e[6]);
  outer_add(kk, rK, rK, 4 * e[5]);
  outer_add(kk, rK, rJ, 2 * e[9]);
  outer_add(kk, rJ, rK, 2 * e[9]);
  outer_add(kk, rJ, rJ, e[6]);
  outer_add(kj, rK, rJ, 4 * e[7]);
  outer_add(kj, rK, rK, 2 * e[9]);
  outer_add(kj, rJ, rJ, 2 * e[8]);
  outer_add(kj, rJ, rK, e[6]);
  double ii[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      HKJ[3 * r + c] = kj[3 * r + c];
      HIJ[3 * r + c] = -(jj[3 * r + c] + kj[3 * r + c]);
      HIK[3 * r + c] = -(kk[3 * r + c] + kj[3 * c + r]);
      ii[3 * r + c] = jj[3 * r + c] + kk[3 * r + c] + kj[3 * r + c] + kj[3 * c + r];
    }
  pack6(HJJ, jj);
  pack6(HKK, kk);
  pack6(HII, ii);
}

void mm0_fijkl(double* E, double* gL, double* gJ, double* gK, double* gI, double* HLL, double alphaL, double alphaJ,
               double alphaK, double rhoL, double rhoJ, double rhoK, double cutL, double cutJ, double* HJL, double* HJJ,
               double* HKL, double* HKJ, double* HKK, double* HIL, double* HIJ, double* HIK, double* HII,
               const double* xL, const double* xJ, const double* xK, const double* xI, const double* p, double cutK) {
  const int d = gL == nullptr ? 0 : HLL == nullptr ? 1 : 2;
  // Arms 0 = a (J), 1 = b (K), 2 = c (L): y[3 arm + k].
  double y[9];
  for (int k = 0; k < 3; ++k) {
    y[k] = xJ[k] - xI[k];
    y[3 + k] = xK[k] - xI[k];
    y[6 + k] = xL[k] - xI[k];
  }
  const double al[3] = {alphaJ, alphaK, alphaL}, rh[3] = {rhoJ, rhoK, rhoL}, cu[3] = {cutJ, cutK, cutL};
  // Per arm: f and h = f / R^2 as functions of u = R^2 (value, d/du, d2/du2).
  double F[3][3] = {}, Hh[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    const double* r = y + 3 * i;
    const double R = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    arm(F[i], d, R, al[i], rh[i], cu[i], 0, false);
    arm(Hh[i], d, R, al[i], rh[i], cu[i], 2, false);
  }
  const double* a = y;
  const double* b = y + 3;
  const double* c = y + 6;
  const double bc[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
  const double ca[3] = {c[1] * a[2] - c[2] * a[1], c[2] * a[0] - c[0] * a[2], c[0] * a[1] - c[1] * a[0]};
  const double ab[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double T = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
  const double Pf = F[0][0] * F[1][0] * F[2][0], Ph = Hh[0][0] * Hh[1][0] * Hh[2][0];
  *E = p[0] * Pf + 0.5 * p[1] * T * T * Ph;
  if (d < 1) return;
  // Gradient and Hessian over the nine arm coordinates of the two products
  // (Pf and Ph) and of S = T^2.
  double gT[9];
  for (int k = 0; k < 3; ++k) {
    gT[k] = bc[k];
    gT[3 + k] = ca[k];
    gT[6 + k] = ab[k];
  }
  auto product = [&](double (*X)[3], double* g, double* H) {
    for (int i = 0; i < 3; ++i) {
      const double rest = X[(i + 1) % 3][0] * X[(i + 2) % 3][0];
      for (int k = 0; k < 3; ++k) g[3 * i + k] = 2 * X[i][1] * y[3 * i + k] * rest;
    }
    if (H == nullptr) return;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int r = 0; r < 3; ++r)
          for (int s = 0; s < 3; ++s) {
            double h;
            if (i == j) {
              const double rest = X[(i + 1) % 3][0] * X[(i + 2) % 3][0];
              h = (4 * X[i][2] * y[3 * i + r] * y[3 * i + s] + (r == s ? 2 * X[i][1] : 0.0)) * rest;
            } else {
              const int o = 3 - i - j;
              h = 4 * X[i][1] * X[j][1] * y[3 * i + r] * y[3 * j + s] * X[o][0];
            }
            H[(3 * i + r) * 9 + 3 * j + s] = h;
          }
  };
  double gf[9], gh[9], Hf[81], Hp[81];
  product(F, gf, d >= 2 ? Hf : nullptr);
  product(Hh, gh, d >= 2 ? Hp : nullptr);
  double g[9];
  for (int k = 0; k < 9; ++k) g[k] = p[0] * gf[k] + 0.5 * p[1] * (2 * T * gT[k] * Ph + T * T * gh[k]);
  for (int k = 0; k < 3; ++k) {
    gJ[k] = g[k];
    gK[k] = g[3 + k];
    gL[k] = g[6 + k];
    gI[k] = -(g[k] + g[3 + k] + g[6 + k]);
  }
  if (d < 2) return;
  // d2T between arms i != j: eps_rst times the third arm, signed by the
  // order of the arms (a, b, c cyclic).
  auto d2T = [&](int i, int r, int j, int s) {
    if (i == j) return 0.0;
    const int o = 3 - i - j;
    double sum = 0;
    for (int t = 0; t < 3; ++t) {
      // T = eps_{xyz} a_x b_y c_z: place indices by arm.
      int idx[3];
      idx[i] = r;
      idx[j] = s;
      idx[o] = t;
      const int e = (idx[0] - idx[1]) * (idx[1] - idx[2]) * (idx[2] - idx[0]);  // Levi-Civita up to a factor 2
      sum += (e > 0 ? 1 : e < 0 ? -1 : 0) * y[3 * o + t];
    }
    return sum;
  };
  double H[81];
  for (int x = 0; x < 9; ++x)
    for (int z = 0; z < 9; ++z) {
      const double S2 = 2 * gT[x] * gT[z] + 2 * T * d2T(x / 3, x % 3, z / 3, z % 3);
      H[x * 9 + z] = p[0] * Hf[x * 9 + z] +
                     0.5 * p[1] * (S2 * Ph + 2 * T * gT[x] * gh[z] + 2 * T * gh[x] * gT[z] + T * T * Hp[x * 9 + z]);
    }
  // Arm blocks to atom blocks: arm 2 = L, 0 = J, 1 = K; I = -(sum).
  auto block = [&](int i, int j, double* M) {  // rows arm i, columns arm j; -1 for I
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) {
        double v = 0;
        for (int ii = 0; ii < 3; ++ii) {
          if (i >= 0 && ii != i) continue;
          for (int jj = 0; jj < 3; ++jj) {
            if (j >= 0 && jj != j) continue;
            v += H[(3 * ii + r) * 9 + 3 * jj + s];
          }
        }
        M[3 * r + s] = (i < 0 ? -1.0 : 1.0) * (j < 0 ? -1.0 : 1.0) * v;
      }
  };
  double M[9];
  block(2, 2, M);
  pack6(HLL, M);
  block(0, 2, HJL);
  block(0, 0, M);
  pack6(HJJ, M);
  block(1, 2, HKL);
  block(1, 0, HKJ);
  block(1, 1, M);
  pack6(HKK, M);
  block(-1, 2, HIL);
  block(-1, 0, HIJ);
  block(-1, 1, HIK);
  block(-1, -1, M);
  pack6(HII, M);
}

}  // namespace qv
