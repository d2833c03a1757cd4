// Closed-shell perturbative triples over unique occupied triples i >= j >= k
// (Rendell, Lee and Komornicki, Chem. Phys. Lett. 178, 462 (1991)):
//
//   X_ijk^abc = P6 [ sum_d (bd|ai) T_cd,kj - sum_l (ck|jl) T_ba,li ],
//   Y_ijk^abc = t_ai (bj|ck) + t_bj (ai|ck) + t_ck (ai|bj),
//
// P6 the sum over the six simultaneous permutations of (i a), (j b), (k c).
// The ordered triple (p > q, r) of triples_kernels.cpp has W = X(b a c) - X
// and W1 = Y(b a c) - Y at (p, q, r); at its permutations (p, r, q) and
// (q, r, p) the same X with the first and third, second and third virtuals
// exchanged. With Z_s = X - s X over the three exchanges s and F the fully
// antisymmetrised X (F1 of Y), the triple stands for
//
//   E32 = sum_abc [w sum_s Z_s^2 + f F^2] / D,
//   E31 = sum_abc [w sum_s Z_s Z1_s + f F F1] / D,
//
// w = 1, f = 1/3 for three different orbitals, w = 1/2, f = 0 for two
// equal (each ordered triple is met twice), nothing for three.
//
// Slices as in triples_kernels.cpp, first index fastest: T_x[a,b,l] =
// T_{ab,lx}, R_x[a,b,c] = (ac|bx), S_x[a,l,m] = (am|lx), B_x[a,b,l] =
// (al|bx), t[a,l]; X, Y and their derivatives [a,b,c].
//
// Tests: tests/correlation/sd/triples_test.cpp (the drivers against the
// spin-orbital form, the derivatives against central differences of the
// driver energy).
#include "correlation/sd/triples/triples_unique_kernels.hpp"

#include <cstdint>

#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The six simultaneous permutations: roles of i', j', k' (and a', b', c').
constexpr int kPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// Strides of a, b, c in the base term's array Z[b' + v a' + v^2 c'].
struct Strides {
  int64_t s[3];
};
Strides perm_strides(const int p[3], int64_t v) {
  Strides r{};
  r.s[p[0]] = v;
  r.s[p[1]] = 1;
  r.s[p[2]] = v * v;
  return r;
}

}  // namespace

void rX32vvv(double* X, double* Z, TripleSlices S, TripleSlices R, TripleSlices T, const int ijk[3], int No, int Nv) {
  const int64_t v = Nv, o = No, vv = v * v, vo = v * o;
  if (v <= 0) return;
  clear(X, v * vv, 0.0);
  const int n = Nv, nn = Nv * Nv, m = No;
  for (const auto& p : kPerm) {
    const int ip = p[0], jp = p[1];
    const int64_t kp = ijk[p[2]];
    // Z(b'a', c') = R_i'(b'a', d) T_j'(c', d, k') - T_i'(b'a', l) S_j'(c', l, k')
    mulmm_ld(R.x[ip], nn, 1, T.x[jp] + vv * kp, n, -1, Z, nn, nn, n, n, 1.0, 0.0);
    if (o > 0) mulmm_ld(T.x[ip], nn, 1, S.x[jp] + vo * kp, n, -1, Z, nn, nn, m, n, -1.0, 1.0);
    const Strides st = perm_strides(p, v);
    for (int64_t c = 0; c < v; ++c)
      for (int64_t b = 0; b < v; ++b) {
        double* x = X + v * b + vv * c;
        const double* z = Z + st.s[1] * b + st.s[2] * c;
        for (int64_t a = 0; a < v; ++a) x[a] += z[st.s[0] * a];
      }
  }
}

void rX31vvv(double* Y, TripleSlices B, const double* t, const int ijk[3], int Nv) {
  const int64_t v = Nv, vv = v * v, i = ijk[0], j = ijk[1], k = ijk[2];
  const double* Bk = B.x[2];
  const double* Bj = B.x[1];
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a)
        Y[a + v * b + vv * c] = t[a + v * i] * Bk[b + v * c + vv * j] + t[b + v * j] * Bk[a + v * c + vv * i] +
                                t[c + v * k] * Bj[a + v * b + vv * i];
}

void rEX321vvv(const double* X, const double* Y, double* VX, double* VY, const double* eo, const double* ev,
               double* do_, double* dv, double e[4], const int ijk[3], int Nv) {
  const int64_t v = Nv, vv = v * v;
  const int i = ijk[0], j = ijk[1], k = ijk[2];
  clear(VX, v * vv, 0.0);
  if (Y != nullptr) clear(VY, v * vv, 0.0);
  if (i == j && j == k) return;
  const bool distinct = i != j && j != k;
  const double w = distinct ? 1.0 : 0.5, f = distinct ? 1.0 / 3.0 : 0.0;
  const double eijk = eo[i] + eo[j] + eo[k];
  double s[4] = {0.0, 0.0, 0.0, 0.0}, so = 0.0;
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const int64_t abc = a + v * b + vv * c, bac = b + v * a + vv * c, cba = c + v * b + vv * a,
                      acb = a + v * c + vv * b, bca = b + v * c + vv * a, cab = c + v * a + vv * b;
        const double D = eijk - ev[a] - ev[b] - ev[c];
        const double x = X[abc];
        const double z12 = x - X[bac], z13 = x - X[cba], z23 = x - X[acb];
        const double F = z12 - X[cba] - X[acb] + X[bca] + X[cab];
        double zz = z12 * z12 + z13 * z13 + z23 * z23, g2 = w * zz + f * F * F;
        s[0] += f * F * F / D;
        s[1] += w * zz / D;
        double vx = 4.0 * w * (z12 + z13 + z23) + 12.0 * f * F;
        if (Y != nullptr) {
          const double y = Y[abc];
          const double y12 = y - Y[bac], y13 = y - Y[cba], y23 = y - Y[acb];
          const double F1 = y12 - Y[cba] - Y[acb] + Y[bca] + Y[cab];
          const double zy = z12 * y12 + z13 * y13 + z23 * y23;
          s[2] += f * F * F1 / D;
          s[3] += w * zy / D;
          g2 += w * zy + f * F * F1;
          vx += 2.0 * w * (y12 + y13 + y23) + 6.0 * f * F1;
          VY[abc] = (2.0 * w * (z12 + z13 + z23) + 6.0 * f * F) / D;
        }
        VX[abc] = vx / D;
        const double g = g2 / (D * D);
        so += g;
        dv[a] += g;
        dv[b] += g;
        dv[c] += g;
      }
  do_[i] -= so;
  do_[j] -= so;
  do_[k] -= so;
  for (int x = 0; x < 4; ++x) e[x] += s[x];
}

void rPX32vvv(const double* VX, double* Z, TripleSlices S, TripleSlices R, TripleSlices T, TripleOutputs Q,
              TripleOutputs P, TripleOutputs G, const int ijk[3], int No, int Nv) {
  const int64_t v = Nv, o = No, vv = v * v, vo = v * o, nT = o * vv;
  if (v <= 0 || o <= 0) return;
  // Plain derivatives with respect to the three amplitude slices, mapped to
  // the contravariant form at the end.
  double* g = arena_alloc<double>(3 * nT);
  clear(g, 3 * nT, 0.0);
  const int n = Nv, nn = Nv * Nv, m = No;
  for (const auto& p : kPerm) {
    const int ip = p[0], jp = p[1];
    const int64_t kp = ijk[p[2]];
    const Strides st = perm_strides(p, v);
    for (int64_t c = 0; c < v; ++c)
      for (int64_t b = 0; b < v; ++b) {
        const double* x = VX + v * b + vv * c;
        double* z = Z + st.s[1] * b + st.s[2] * c;
        for (int64_t a = 0; a < v; ++a) z[st.s[0] * a] = x[a];
      }
    // The transposes of rX32vvv's two products, each factor in turn.
    mulmm_ld(Z, nn, 1, T.x[jp] + vv * kp, n, 1, P.x[ip], nn, nn, n, n, 1.0, 1.0);
    mulmm_ld(Z, nn, -1, R.x[ip], nn, 1, g + nT * jp + vv * kp, n, n, nn, n, 1.0, 1.0);
    mulmm_ld(Z, nn, 1, S.x[jp] + vo * kp, n, 1, g + nT * ip, nn, nn, n, m, -1.0, 1.0);
    mulmm_ld(Z, nn, -1, T.x[ip], nn, 1, Q.x[jp] + vo * kp, n, n, nn, m, -1.0, 1.0);
  }
  // G += (2 g + g~)/3, g~ with the two virtual indices exchanged, so that
  // 2 G - G~ = g.
  for (int x = 0; x < 3; ++x) {
    const double* gx = g + nT * x;
    double* Gx = G.x[x];
    for (int64_t l = 0; l < o; ++l)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a)
          Gx[a + v * b + vv * l] += (2.0 * gx[a + v * b + vv * l] + gx[b + v * a + vv * l]) / 3.0;
  }
  arena_free(g);
}

void rPX31vvv(const double* VY, TripleSlices B, const double* t, TripleOutputs PB, double* Yt, const int ijk[3],
              int Nv) {
  const int64_t v = Nv, vv = v * v, i = ijk[0], j = ijk[1], k = ijk[2];
  const double* Bk = B.x[2];
  const double* Bj = B.x[1];
  double* Pk = PB.x[2];
  double* Pj = PB.x[1];
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const double y = VY[a + v * b + vv * c];
        const int64_t bcj = b + v * c + vv * j, aci = a + v * c + vv * i, abi = a + v * b + vv * i;
        Pk[bcj] += y * t[a + v * i];
        Pk[aci] += y * t[b + v * j];
        Pj[abi] += y * t[c + v * k];
        Yt[a + v * i] += 0.5 * y * Bk[bcj];
        Yt[b + v * j] += 0.5 * y * Bk[aci];
        Yt[c + v * k] += 0.5 * y * Bj[abi];
      }
}

}  // namespace qv
