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
  // The factors of each direction depend on its index alone: built once per
  // row entry, not once per triple (the triples of margin 3 are most of the
  // calls' work).
  struct Factors {
    double e, gi, gj, r, ri, rj, g, pp, gp, q;
  };
  Factors fac[3][kPosStride];
  const double* const rows[9][3] = {{Ex, Ey, Ez},       {Ix, Iy, Iz},       {Jx, Jy, Jz},
                                    {EuIx, EuIy, EuIz}, {EuJx, EuJy, EuJz}, {IuIx, IuIy, IuIz},
                                    {IuJx, IuJy, IuJz}, {JuIx, JuIy, JuIz}, {JuJx, JuJy, JuJz}};
  const double A[3] = {Ax, Ay, Az};
  const double B[3] = {Bx, By, Bz};
  const int lmax[3] = {lx, ly, lz};
  assert(lx + 3 <= kPosMaxIndex && ly + 3 <= kPosMaxIndex && lz + 3 <= kPosMaxIndex);
  for (int d = 0; d < 3 && lx >= -3 && ly >= -3 && lz >= -3; ++d) {
    for (int x = 0; x <= lmax[d] + 3; ++x) {
      Factors& f = fac[d][x];
      f.e = rows[0][d][x];
      f.gi = rows[1][d][x];
      f.gj = rows[2][d][x];
      const double eui = rows[3][d][x], euj = rows[4][d][x];
      const double iui = rows[5][d][x], iuj = rows[6][d][x];
      const double jui = rows[7][d][x], juj = rows[8][d][x];
      f.r = A[d] * f.e + eui;    // r_d times the product
      f.ri = B[d] * f.gi + iuj;  // r_d times the I factor
      f.rj = A[d] * f.gj + jui;  // r_d times the J factor
      f.g = f.gi + f.gj;
      f.pp = eui + euj;
      f.gp = iui + iuj + jui + juj;
      f.q = f.gi - f.gj;
    }
  }
  const double Dx = Bx - Ax, Dy = By - Ay, Dz = Bz - Az;
  visit<3>(out, 9, idx, lx, ly, lz, n, [&](int t, int u, int v, int32_t pos) {
    const Factors& fx = fac[0][t];
    const Factors& fy = fac[1][u];
    const Factors& fz = fac[2][v];
    const double ex = fx.e, ey = fy.e, ez = fz.e;
    const double gix = fx.gi, giy = fy.gi, giz = fz.gi;
    const double gjx = fx.gj, gjy = fy.gj, gjz = fz.gj;
    const double rx = fx.r, ry = fy.r, rz = fz.r;
    const double rix = fx.ri, riy = fy.ri, riz = fz.ri;
    const double rjx = fx.rj, rjy = fy.rj, rjz = fz.rj;
    const double gx = fx.g, gy = fy.g, gz = fz.g;
    const double ppx = fx.pp, ppy = fy.pp, ppz = fz.pp;
    const double gpx = fx.gp, gpy = fy.gp, gpz = fz.gp;
    // The product with Q_d in direction d and E in the other two.
    const double qex = fx.q * ey * ez, qey = fy.q * ez * ex, qez = fz.q * ex * ey;
    const double dq = Dx * qex + Dy * qey + Dz * qez;
    // Component 3 k + l: T1 + 2 T2 + T3 with T1 the k == l pair
    // terms or -G_k P_l E, T2 = L_k M_l (L = D x r, M = I x J; each r_qd
    // merged into the factor of direction qd), T3 = D_l QE_k (minus DQ on the
    // diagonal), each sum in the order of its terms.
    double* o = out + pos;
    o[0 * n] +=
        (gpy * ex * ez + gpz * ex * ey) +
        2.0 * (0.0 + Dy * (ex * giy * rjz) - Dy * (ex * riz * gjy) - Dz * (ex * riy * gjz) + Dz * (ex * giz * rjy)) +
        (Dx * qex - dq);
    o[1 * n] +=
        (-gx * ppy * ez) +
        2.0 * (0.0 + Dy * (ey * riz * gjx) - Dy * (ey * gix * rjz) - Dz * (ry * giz * gjx) + Dz * (ry * gix * gjz)) +
        (Dy * qex);
    o[2 * n] +=
        (-gx * ppz * ey) +
        2.0 * (0.0 + Dy * (rz * gix * gjy) - Dy * (rz * giy * gjx) - Dz * (ez * gix * rjy) + Dz * (ez * riy * gjx)) +
        (Dz * qex);
    o[3 * n] +=
        (-gy * ppx * ez) +
        2.0 * (0.0 + Dz * (rx * giy * gjz) - Dz * (rx * giz * gjy) - Dx * (ex * giy * rjz) + Dx * (ex * riz * gjy)) +
        (Dx * qey);
    o[4 * n] +=
        (gpz * ey * ex + gpx * ey * ez) +
        2.0 * (0.0 + Dz * (ey * giz * rjx) - Dz * (ey * rix * gjz) - Dx * (ey * riz * gjx) + Dx * (ey * gix * rjz)) +
        (Dy * qey - dq);
    o[5 * n] +=
        (-gy * ppz * ex) +
        2.0 * (0.0 + Dz * (ez * rix * gjy) - Dz * (ez * giy * rjx) - Dx * (rz * gix * gjy) + Dx * (rz * giy * gjx)) +
        (Dz * qey);
    o[6 * n] +=
        (-gz * ppx * ey) +
        2.0 * (0.0 + Dx * (ex * riy * gjz) - Dx * (ex * giz * rjy) - Dy * (rx * giy * gjz) + Dy * (rx * giz * gjy)) +
        (Dx * qez);
    o[7 * n] +=
        (-gz * ppy * ex) +
        2.0 * (0.0 + Dx * (ry * giz * gjx) - Dx * (ry * gix * gjz) - Dy * (ey * giz * rjx) + Dy * (ey * rix * gjz)) +
        (Dy * qez);
    o[8 * n] +=
        (gpx * ez * ey + gpy * ez * ex) +
        2.0 * (0.0 + Dx * (ez * gix * rjy) - Dx * (ez * riy * gjx) - Dy * (ez * rix * gjy) + Dy * (ez * giy * rjx)) +
        (Dz * qez - dq);
  });
  scale(out, 9 * static_cast<int64_t>(n), 0.25);
}

}  // namespace qv
