// Three-centre local-frame blocks and their derivatives in the transverse
// position (x, y) of the third centre.
//
// With C_n + i S_n = (x + iy)^n and d = k - j (C_d = C_|d|, S_d = sign(d)
// S_|d|), the ijk block at fixed values, each value times s_k = (-1)^(a-k):
//   (0, 0) = s_0 v;  (+k, 0) = s_k v C_k, (-k, 0) = s_k v S_k;
//   (0, +j) = s_0 v C_j, (0, -j) = s_0 v S_j;
//   (+k, +j) = s_k (p C_d + q C_(k+j)),  (-k, -j) = s_k (p C_d - q C_(k+j)),
//   (-k, +j) = s_k (p S_d + q S_(k+j)),  (+k, -j) = s_k (-p S_d + q S_(k+j)).
// The block is linear in the tables C, S, so its derivatives are the same walk
// over the derivative tables (d/dx (x+iy)^n = n (x+iy)^(n-1), d/dy = i n
// (x+iy)^(n-1)). The one-atom (iijk) blocks couple rows w of degree L, the
// ijk block of shells (0, L), to (a, b) through C(L, a, b).
// Tests: tests/models/am/local_frame/three_centre_blocks_test.cpp (central
// differences, turns about the axis, round trips at y = 0).
#include "models/am/local_frame/three_centre_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/auxiliary/coupling.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kMaxPower = 6;  // a + b of every form
constexpr double kStep = 1e-4;

// The tables C_n, S_n (n <= kMaxPower) or one of their derivatives.
struct Powers {
  double c[kMaxPower + 1];
  double s[kMaxPower + 1];
};

void powers(Powers& P, double x, double y, int n) {
  P.c[0] = 1.0;
  P.s[0] = 0.0;
  for (int i = 1; i <= n; ++i) {
    P.c[i] = x * P.c[i - 1] - y * P.s[i - 1];
    P.s[i] = y * P.c[i - 1] + x * P.s[i - 1];
  }
}

// First derivatives of the tables with respect to x and y.
void powers_x(Powers& X, Powers& Y, const Powers& P, int n) {
  X.c[0] = X.s[0] = Y.c[0] = Y.s[0] = 0.0;
  for (int i = 1; i <= n; ++i) {
    X.c[i] = i * P.c[i - 1];
    X.s[i] = i * P.s[i - 1];
    Y.c[i] = -i * P.s[i - 1];
    Y.s[i] = i * P.c[i - 1];
  }
}

// Second derivatives: xx, xy and yy = -xx.
void powers_xx(Powers& XX, Powers& XY, Powers& YY, const Powers& P, int n) {
  for (int i = 0; i <= n; ++i) {
    const double f = i * (i - 1.0);
    XX.c[i] = i >= 2 ? f * P.c[i - 2] : 0.0;
    XX.s[i] = i >= 2 ? f * P.s[i - 2] : 0.0;
    XY.c[i] = i >= 2 ? -f * P.s[i - 2] : 0.0;
    XY.s[i] = i >= 2 ? f * P.c[i - 2] : 0.0;
    YY.c[i] = -XX.c[i];
    YY.s[i] = -XX.s[i];
  }
}

int ijk_count(int a, int b) { return (a + 1) + b * (2 * a + 1); }

// The ijk walk over the tables T (value or derivative); every entry written.
void ijk_walk(double* out, const double* values, int a, int b, const Powers& T) {
  const int na = 2 * a + 1;
  const auto at = [&](int p, int q) -> double& { return out[p + na * q]; };
  const auto sd = [&](int d) { return d >= 0 ? T.s[d] : -T.s[-d]; };
  int v = 0;
  for (int j = 0; j <= b; ++j)
    for (int k = 0; k <= a; ++k) {
      const double sk = ((a - k) & 1) ? -1.0 : 1.0;
      if (j == 0 && k == 0) {
        at(0, 0) = sk * values[v++] * T.c[0];
      } else if (j == 0) {
        const double w = sk * values[v++];
        at(2 * k - 1, 0) = w * T.c[k];
        at(2 * k, 0) = w * T.s[k];
      } else if (k == 0) {
        const double w = sk * values[v++];
        at(0, 2 * j - 1) = w * T.c[j];
        at(0, 2 * j) = w * T.s[j];
      } else {
        const double p = sk * values[v], q = sk * values[v + 1];
        v += 2;
        const int d = k - j;
        const double cd = T.c[std::abs(d)], sdv = sd(d);
        at(2 * k - 1, 2 * j - 1) = p * cd + q * T.c[k + j];
        at(2 * k, 2 * j) = p * cd - q * T.c[k + j];
        at(2 * k, 2 * j - 1) = p * sdv + q * T.s[k + j];
        at(2 * k - 1, 2 * j) = -p * sdv + q * T.s[k + j];
      }
    }
}

// out (a x b) += sum over L of C(L, a, b)[M, p, q] w_L[M], the rows w_L built
// by the ijk walk of shells (0, L) over the tables T[L]; returns the count.
// nout blocks at once, block o over the tables tables[o].
int iijk_sum(double* const* out, int nout, const Powers* const* tables, const double* values, int a, int b, int Lmax) {
  const int nab = (2 * a + 1) * (2 * b + 1);
  for (int o = 0; o < nout; ++o)
    for (int i = 0; i < nab; ++i) out[o][i] = 0.0;
  const int hi = std::min(a + b, Lmax);
  int count = 0;
  for (int L = std::abs(a - b); L <= hi; L += 2) {
    const int nL = 2 * L + 1;
    double* C = arena_alloc<double>(nab * nL);
    C0LLL(C, L, a, b);
    for (int o = 0; o < nout; ++o) {
      double w[2 * kMaxPower + 1];
      ijk_walk(w, values + count, 0, L, *tables[o]);
      for (int i = 0; i < nab; ++i) {
        double sum = 0.0;
        for (int M = 0; M < nL; ++M) sum += C[M + nL * i] * w[M];
        out[o][i] += sum;
      }
    }
    arena_free(C);
    count += L + 1;
  }
  return count;
}

}  // namespace

int am_vmmijk(double* out, const double* values, int a, int b, double x, double y) {
  if (a < 0 || b < 0) return 0;
  Powers P;
  powers(P, x, y, a + b);
  ijk_walk(out, values, a, b, P);
  return ijk_count(a, b);
}

int am_vmmijkx(double* out_x, double* out_y, const double* values, int a, int b, double x, double y) {
  if (a < 0 || b < 0) return 0;
  Powers P, X, Y;
  powers(P, x, y, a + b);
  powers_x(X, Y, P, a + b);
  ijk_walk(out_x, values, a, b, X);
  ijk_walk(out_y, values, a, b, Y);
  return ijk_count(a, b);
}

int am_vmmijkxx(double* out_xx, double* out_xy, double* out_yy, const double* values, int a, int b, double x,
                double y) {
  if (a < 0 || b < 0) return 0;
  Powers P, XX, XY, YY;
  powers(P, x, y, a + b);
  powers_xx(XX, XY, YY, P, a + b);
  ijk_walk(out_xx, values, a, b, XX);
  ijk_walk(out_xy, values, a, b, XY);
  ijk_walk(out_yy, values, a, b, YY);
  return ijk_count(a, b);
}

int am_ummijk(double* values, const double* B, int a, int b, double x) {
  if (a < 0 || b < 0) return 0;
  const int na = 2 * a + 1;
  double w[kMaxPower + 1];
  w[0] = 1.0;
  for (int n = 1; n <= a + b; ++n) w[n] = w[n - 1] / x;
  const auto at = [&](int p, int q) { return B[p + na * q]; };
  int v = 0;
  for (int j = 0; j <= b; ++j)
    for (int k = 0; k <= a; ++k) {
      const double sk = ((a - k) & 1) ? -1.0 : 1.0;
      if (j == 0 && k == 0) {
        values[v++] = sk * at(0, 0);
      } else if (j == 0) {
        values[v++] = sk * at(2 * k - 1, 0) * w[k];
      } else if (k == 0) {
        values[v++] = sk * at(0, 2 * j - 1) * w[j];
      } else {
        const double plus = at(2 * k - 1, 2 * j - 1), minus = at(2 * k, 2 * j);
        values[v++] = sk * 0.5 * (plus + minus) * w[std::abs(k - j)];
        values[v++] = sk * 0.5 * (plus - minus) * w[k + j];
      }
    }
  return v;
}

int am_vmmiijk(double* out, const double* values, int a, int b, int Lmax, double x, double y) {
  if (a < 0 || b < 0) return 0;
  Powers P;
  powers(P, x, y, a + b);
  const Powers* tables[1] = {&P};
  double* outs[1] = {out};
  return iijk_sum(outs, 1, tables, values, a, b, Lmax);
}

int am_vmmiijkx(double* out_x, double* out_y, const double* values, int a, int b, int Lmax, double x, double y) {
  if (a < 0 || b < 0) return 0;
  Powers P, X, Y;
  powers(P, x, y, a + b);
  powers_x(X, Y, P, a + b);
  const Powers* tables[2] = {&X, &Y};
  double* outs[2] = {out_x, out_y};
  return iijk_sum(outs, 2, tables, values, a, b, Lmax);
}

int am_vmmiijkxx(double* out_xx, double* out_xy, double* out_yy, const double* values, int a, int b, int Lmax, double x,
                 double y) {
  if (a < 0 || b < 0) return 0;
  Powers P, XX, XY, YY;
  powers(P, x, y, a + b);
  powers_xx(XX, XY, YY, P, a + b);
  const Powers* tables[3] = {&XX, &XY, &YY};
  double* outs[3] = {out_xx, out_xy, out_yy};
  return iijk_sum(outs, 3, tables, values, a, b, Lmax);
}

int am_ullijk(double* values, const double* A, int* idx, int La, int Lb, double x) {
  if (La < 0 || Lb < 0) return 0;
  const int na = (La + 1) * (La + 1);
  int total = 0, pair = 0;
  for (int lb = 0; lb <= Lb; ++lb)
    for (int la = 0; la <= La; ++la, ++pair) {
      const int ra = 2 * la + 1, rb = 2 * lb + 1;
      double* block = arena_alloc<double>(ra * rb);
      for (int q = 0; q < rb; ++q)
        for (int p = 0; p < ra; ++p) block[p + ra * q] = A[la * la + p + na * (lb * lb + q)];
      const int n = am_ummijk(values + total, block, la, lb, x);
      arena_free(block);
      if (idx != nullptr)
        for (int i = 0; i < n; ++i) idx[total + i] = pair;
      total += n;
    }
  return total;
}

int am_vllijk(double* A, const double* values, int La, int Lb, double x) {
  if (La < 0 || Lb < 0) return 0;
  const int na = (La + 1) * (La + 1);
  int total = 0;
  for (int lb = 0; lb <= Lb; ++lb)
    for (int la = 0; la <= La; ++la) {
      const int ra = 2 * la + 1, rb = 2 * lb + 1;
      double* block = arena_alloc<double>(ra * rb);
      total += am_vmmijk(block, values + total, la, lb, x, 0.0);
      for (int q = 0; q < rb; ++q)
        for (int p = 0; p < ra; ++p) A[la * la + p + na * (lb * lb + q)] = block[p + ra * q];
      arena_free(block);
    }
  return total;
}

void am_ullijk_test(const double* A, int La, int Lb, double x) {
  const int na = (La + 1) * (La + 1), nb = (Lb + 1) * (Lb + 1);
  const int size = na * nb;
  double* values = arena_alloc<double>(2 * size);
  double* rebuilt = values + size;
  const int nu = am_ullijk(values, A, nullptr, La, Lb, x);
  for (int i = 0; i < size; ++i) rebuilt[i] = 0.0;
  am_vllijk(rebuilt, values, La, Lb, x);
  double rmax = 0.0;
  for (int i = 0; i < size; ++i) {
    rebuilt[i] -= A[i];
    rmax = std::max(rmax, std::abs(rebuilt[i]));
  }
  std::printf("L=%d,%d nu=%d rmax=%17.15lf\n", La, Lb, nu, rmax);
  if (rmax > 1e-10) prmat(rebuilt, na, nb, 0);
  arena_free(values);
}

namespace {

// Prints "<name>: max=..." for the analytic block beside the central
// difference (f(+h) - f(-h)) / 2h, then the block and the difference.
void report(const char* name, const double* analytic, const double* plus, const double* minus, int na, int nb) {
  const int n = na * nb;
  double* d = arena_alloc<double>(n);
  double dmax = 0.0;
  for (int i = 0; i < n; ++i) {
    d[i] = (plus[i] - minus[i]) * (0.5 / kStep) - analytic[i];
    dmax = std::max(dmax, std::abs(d[i]));
  }
  std::printf("%s: max=%12.10lf\n", name, dmax);
  prmat(analytic, na, nb, 0);
  std::printf("d:\n");
  prmat(d, na, nb, 0);
  arena_free(d);
}

}  // namespace

void am_vmmijkx_test(const double* values, int a, int b, double x, double y) {
  if (a < 0 || b < 0) return;
  const int na = 2 * a + 1, nb = 2 * b + 1, n = na * nb;
  double* w = arena_alloc<double>(13 * n);
  double *gx = w, *gy = w + n, *xx = w + 2 * n, *xy = w + 3 * n, *yy = w + 4 * n;
  double *fp = w + 5 * n, *fm = w + 6 * n;
  double *px = w + 7 * n, *py = w + 8 * n, *mx = w + 9 * n, *my = w + 10 * n;
  am_vmmijkx(gx, gy, values, a, b, x, y);
  am_vmmijkxx(xx, xy, yy, values, a, b, x, y);
  am_vmmijk(fp, values, a, b, x + kStep, y);
  am_vmmijk(fm, values, a, b, x - kStep, y);
  report("vx", gx, fp, fm, na, nb);
  am_vmmijk(fp, values, a, b, x, y + kStep);
  am_vmmijk(fm, values, a, b, x, y - kStep);
  report("vy", gy, fp, fm, na, nb);
  am_vmmijkx(px, py, values, a, b, x + kStep, y);
  am_vmmijkx(mx, my, values, a, b, x - kStep, y);
  report("vxx", xx, px, mx, na, nb);
  report("vyx", xy, py, my, na, nb);
  am_vmmijkx(px, py, values, a, b, x, y + kStep);
  am_vmmijkx(mx, my, values, a, b, x, y - kStep);
  report("vxy", xy, px, mx, na, nb);
  report("vyy", yy, py, my, na, nb);
  arena_free(w);
}

}  // namespace qv
