// Three-dimensional Hermite coefficient sets of a pair of Cartesian
// components. The pair product factorises by direction, so the coefficient
// of the Hermite triple (t, u, v) is a product of one x, one y and one z row
// entry (McMurchie-Davidson); centre derivatives, the London phase factor
// and the magnetic-moment operator enter through the differentiated rows
// (derivative_tables.cpp) and through rows raised by one power, which carry
// one factor (x - A) or (x - B). An absolute coordinate r_d times a factor is
// merged into that factor of direction d: r E = A E + E(i+1) and so on.
//
// Layout: component c of the output at c n, triple (t, u, v) at
// idx[t + 23 u + 529 v]; every visited triple gets exactly one store, so the
// sets do not accumulate across calls.
//
// Tests: tests/integrals/auxiliary/cartesian_assembly_test.cpp (each set expanded at
// sample points against the Gaussian product and its analytic derivatives).
#include "integrals/auxiliary/cartesian_assembly.hpp"

#include <cassert>

#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Calls f(t, u, v, p) for every triple of the common rule with index margin
// k, p its position; the output (ncomp n doubles) is cleared first.
template <int k, typename F>
void visit(double* out, int ncomp, const int32_t* idx, int lx, int ly, int lz, int n, F f) {
  clear(out, static_cast<int64_t>(ncomp) * n, 0.0);
  if (lx < -k || ly < -k || lz < -k) return;
  assert(lx + k <= kPosMaxIndex && ly + k <= kPosMaxIndex && lz + k <= kPosMaxIndex);
  const int top = lx + ly + lz + k;
  for (int t = 0; t <= lx + k; ++t) {
    for (int u = 0; u <= ly + k && t + u <= top; ++u) {
      for (int v = 0; v <= lz + k && t + u + v <= top; ++v) {
        const int32_t p = idx[t + kPosStride * u + kPosStride * kPosStride * v];
        assert(p >= 0 && p < n);
        f(t, u, v, p);
      }
    }
  }
}

// Directions cyclically after d.
inline int next1(int d) { return d == 2 ? 0 : d + 1; }
inline int next2(int d) { return d == 0 ? 2 : d - 1; }

}  // namespace

void Cxyz(double* out, const double* Ex, const double* Ey, const double* Ez, const int32_t* idx, int lx, int ly, int lz,
          int n) {
  visit<0>(out, 1, idx, lx, ly, lz, n, [&](int t, int u, int v, int32_t p) { out[p] += Ex[t] * Ey[u] * Ez[v]; });
}

void Cxyzr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
           const double* Iz, const double* Jx, const double* Jy, const double* Jz, const int32_t* idx, int lx, int ly,
           int lz, int n) {
  visit<1>(out, 6, idx, lx, ly, lz, n, [&](int t, int u, int v, int32_t p) {
    double* o = out + p;
    o[0] += Ix[t] * Ey[u] * Ez[v];
    o[n] += Ex[t] * Iy[u] * Ez[v];
    o[2 * n] += Ex[t] * Ey[u] * Iz[v];
    o[3 * n] += Jx[t] * Ey[u] * Ez[v];
    o[4 * n] += Ex[t] * Jy[u] * Ez[v];
    o[5 * n] += Ex[t] * Ey[u] * Jz[v];
  });
}

void Cxyzrr(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* IIx,
            const double* IIy, const double* IIz, const double* JJx, const double* JJy, const double* JJz,
            const double* IJx, const double* IJy, const double* IJz, const int32_t* idx, int lx, int ly, int lz,
            int n) {
  visit<2>(out, 21, idx, lx, ly, lz, n, [&](int t, int u, int v, int32_t p) {
    double* o = out + p;
    const double ex = Ex[t], ey = Ey[u], ez = Ez[v];
    const double ix = Ix[t], iy = Iy[u], iz = Iz[v];
    const double jx = Jx[t], jy = Jy[u], jz = Jz[v];
    o[0] += IIx[t] * ey * ez;
    o[n] += ix * iy * ez;
    o[2 * n] += ex * IIy[u] * ez;
    o[3 * n] += ix * ey * iz;
    o[4 * n] += ex * iy * iz;
    o[5 * n] += ex * ey * IIz[v];
    o[6 * n] += JJx[t] * ey * ez;
    o[7 * n] += jx * jy * ez;
    o[8 * n] += ex * JJy[u] * ez;
    o[9 * n] += jx * ey * jz;
    o[10 * n] += ex * jy * jz;
    o[11 * n] += ex * ey * JJz[v];
    o[12 * n] += IJx[t] * ey * ez;
    o[13 * n] += jx * iy * ez;
    o[14 * n] += jx * ey * iz;
    o[15 * n] += ix * jy * ez;
    o[16 * n] += ex * IJy[u] * ez;
    o[17 * n] += ex * jy * iz;
    o[18 * n] += ix * ey * jz;
    o[19 * n] += ex * iy * jz;
    o[20 * n] += ex * ey * IJz[v];
  });
}

void Cxyzh(double* out, const double* Ex, const double* Ey, const double* Ez, const double* EuIx, const double* EuIy,
           const double* EuIz, double Ax, double Ay, double Az, double Bx, double By, double Bz, const int32_t* idx,
           int lx, int ly, int lz, int n) {
  const double A[3] = {Ax, Ay, Az};
  const double D[3] = {Bx - Ax, By - Ay, Bz - Az};
  visit<1>(out, 3, idx, lx, ly, lz, n, [&](int t, int u, int v, int32_t p) {
    const double e[3] = {Ex[t], Ey[u], Ez[v]};
    const double up[3] = {EuIx[t], EuIy[u], EuIz[v]};
    double r[3];  // the product times r_d in direction d
    for (int d = 0; d < 3; ++d) r[d] = A[d] * e[d] + up[d];
    for (int c = 0; c < 3; ++c) {
      const int c1 = next1(c), c2 = next2(c);
      out[c * n + p] += e[c] * (D[c1] * e[c1] * r[c2] - D[c2] * r[c1] * e[c2]);
    }
  });
}

void Cxyzm(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
           const double* Iz, const double* Jx, const double* Jy, const double* Jz, const int32_t* idx, int lx, int ly,
           int lz, int n) {
  visit<2>(out, 3, idx, lx, ly, lz, n, [&](int t, int u, int v, int32_t p) {
    const double e[3] = {Ex[t], Ey[u], Ez[v]};
    const double gi[3] = {Ix[t], Iy[u], Iz[v]};
    const double gj[3] = {Jx[t], Jy[u], Jz[v]};
    for (int c = 0; c < 3; ++c) {
      const int c1 = next1(c), c2 = next2(c);
      out[c * n + p] += e[c] * (gi[c1] * gj[c2] - gj[c1] * gi[c2]);
    }
  });
}

void Cxyzmh(double* out, const double* Ex, const double* Ey, const double* Ez, const double* Ix, const double* Iy,
            const double* Iz, const double* Jx, const double* Jy, const double* Jz, const double* EuIx,
            const double* EuIy, const double* EuIz, const double* EuJx, const double* EuJy, const double* EuJz,
            const double* IuIx, const double* IuIy, const double* IuIz, const double* IuJx, const double* IuJy,
            const double* IuJz, const double* JuIx, const double* JuIy, const double* JuIz, const double* JuJx,
            const double* JuJy, const double* JuJz, double Ax, double Ay, double Az, double Bx, double By, double Bz,
            const int32_t* idx, int lx, int ly, int lz, int n) {
  const double A[3] = {Ax, Ay, Az};
  const double B[3] = {Bx, By, Bz};
  const double D[3] = {Bx - Ax, By - Ay, Bz - Az};
  const double* const rows[9][3] = {{Ex, Ey, Ez},       {Ix, Iy, Iz},       {Jx, Jy, Jz},
                                    {EuIx, EuIy, EuIz}, {EuJx, EuJy, EuJz}, {IuIx, IuIy, IuIz},
                                    {IuJx, IuJy, IuJz}, {JuIx, JuIy, JuIz}, {JuJx, JuJy, JuJz}};
  visit<3>(out, 9, idx, lx, ly, lz, n, [&](int t, int u, int v, int32_t pos) {
    const int ti[3] = {t, u, v};
    double e[3], gi[3], gj[3], r[3], ri[3], rj[3], g[3], pp[3], gp[3], q[3];
    for (int d = 0; d < 3; ++d) {
      const int x = ti[d];
      e[d] = rows[0][d][x];
      gi[d] = rows[1][d][x];
      gj[d] = rows[2][d][x];
      const double eui = rows[3][d][x], euj = rows[4][d][x];
      const double iui = rows[5][d][x], iuj = rows[6][d][x];
      const double jui = rows[7][d][x], juj = rows[8][d][x];
      r[d] = A[d] * e[d] + eui;    // r_d times the product
      ri[d] = B[d] * gi[d] + iuj;  // r_d times the I factor
      rj[d] = A[d] * gj[d] + jui;  // r_d times the J factor
      g[d] = gi[d] + gj[d];
      pp[d] = eui + euj;
      gp[d] = iui + iuj + jui + juj;
      q[d] = gi[d] - gj[d];
    }
    // The product with Q_d in direction d and E in the other two.
    double qe[3];
    for (int d = 0; d < 3; ++d) qe[d] = q[d] * e[next1(d)] * e[next2(d)];
    const double dq = D[0] * qe[0] + D[1] * qe[1] + D[2] * qe[2];

    for (int k = 0; k < 3; ++k) {
      const int k1 = next1(k), k2 = next2(k);
      for (int l = 0; l < 3; ++l) {
        double t1;
        if (k == l) {
          t1 = gp[k1] * e[k] * e[k2] + gp[k2] * e[k] * e[k1];
        } else {
          const int third = 3 - k - l;
          t1 = -g[k] * pp[l] * e[third];
        }
        // L_k M_l, L = D x r, M = I x J: terms eps(k,pd,qd) eps(l,s,w) D_pd r_qd I_s J_w,
        // r_qd merged into the factor of direction qd.
        const int l1 = next1(l), l2 = next2(l);
        double t2 = 0.0;
        for (int a = 0; a < 2; ++a) {
          const int pd = a == 0 ? k1 : k2, qd = a == 0 ? k2 : k1;
          const double sa = a == 0 ? 1.0 : -1.0;
          for (int b = 0; b < 2; ++b) {
            const int s = b == 0 ? l1 : l2, w = b == 0 ? l2 : l1;
            const double sb = b == 0 ? 1.0 : -1.0;
            const double fl = qd == l ? r[l] : e[l];
            const double fs = qd == s ? ri[s] : gi[s];
            const double fw = qd == w ? rj[w] : gj[w];
            t2 += sa * sb * D[pd] * (fl * fs * fw);
          }
        }
        double t3 = D[l] * qe[k];
        if (k == l) t3 -= dq;
        out[(3 * k + l) * n + pos] += t1 + 2.0 * t2 + t3;
      }
    }
  });
  scale(out, 9 * static_cast<int64_t>(n), 0.25);
}

}  // namespace qv
