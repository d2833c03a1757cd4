// Closed-shell perturbative triples, one occupied triple (i, j, k) at a time.
//
//   W0_abc = - sum_d R_abdj T_dcik - sum_d T_adik R_cbdj + sum_d R_abdi T_dcjk
//            + sum_d T_adjk R_cbdi + sum_d (T_adji - T_daji) R_bcdk
//            - sum_l (S_alji - S_alij) T_bclk + sum_l T_ablj S_clki
//            + sum_l S_alik T_cblj - sum_l T_abli S_clkj - sum_l S_aljk T_cbli
//   W_abc  = W0_abc - W0_bac,   D_abc = eo_i + eo_j + eo_k - ev_a - ev_b - ev_c
//   F_abc  = W_abc - W_cba - W_acb (fully antisymmetric)
//   E32    = sum_abc [c W_abc^2 + e F_abc^2] / D_abc,
// c = 1, e = 1/9 for i != j (1/2, 1/18 for i = j). The singles part uses
//   W1_abc = B_abji t_ck + B_bcik t_aj + B_cakj t_bi (antisymmetrised in a, b),
//   E31    = sum_abc [c W_abc W1_abc + e F_abc F1_abc] / D_abc.
// Summing over i > j and every k gives the closed-shell (T) energy of the
// spin-orbital form (1/36) sum t(c) D (t(c) + t(d)).
//
// Slices, first index fastest: T_x[a,b,l] = T_{ab,lx} (amplitudes), R_x[a,b,c]
// = "ci.Rvvvo" slice x, (ac|bx); S_x[a,l,m] = "ci.Rvooo" slice x, (am|lx);
// B_x[a,b,l] = "ci.Rvvoo" slice x, (al|bx); t[a,l]; W, V [a,b,c].
//
// The derivative kernels: rP32vvv adds dE/dR and dE/dS to P and Q exactly,
// and to G the amplitude derivative g in the contravariant form of the
// closed-shell doubles, G = (2 g + g~)/3 (g~: the two virtuals exchanged);
// rP31vvv adds dE31/dB to PB exactly and half of dE31/dt to Y.
//
// Tests: tests/correlation/sd/triples_test.cpp (against the spin-orbital
// triples energy of dense arrays, central differences of rE32vvv, and
// central differences of the triple's energy for the derivative kernels).
#include "correlation/sd/triples/triples_kernels.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

void rG32vvv(double* W, const double* Sj, const double* Si, const double* Sk, const double* Rj, const double* Ri,
             const double* Rk, const double* Tj, const double* Ti, const double* Tk, int j, int i, int k, int No,
             int Nv) {
  const int64_t v = Nv, o = No, vv = v * v, vo = v * o;
  if (v <= 0) return;
  // Every term is a matrix product. Those whose result runs W(ab, c) or
  // W(a, bc) fill W whole; those that pair a with the third virtual of an
  // integral slice, W(a, c) at fixed b, go one b at a time.
  const int n = Nv, nn = Nv * Nv, m = No;
  mulmm_ld(Rj, nn, 1, Tk + vv * i, n, 1, W, nn, nn, n, n, -1.0, 0.0);
  mulmm_ld(Ri, nn, 1, Tk + vv * j, n, 1, W, nn, nn, n, n, 1.0, 1.0);
  // X(a, d) = T_adji - T_daji; Y(a, l) = S_alji - S_alij.
  double* X = arena_alloc<double>(vv + vo + 1);
  double* Y = X + vv;
  const double* Tij = Ti + vv * j;
  for (int64_t d = 0; d < v; ++d)
    for (int64_t a = 0; a < v; ++a) X[a + v * d] = Tij[a + v * d] - Tij[d + v * a];
  mulmm_ld(X, n, 1, Rk, nn, -1, W, n, n, n, nn, 1.0, 1.0);
  if (o > 0) {
    for (int64_t l = 0; l < o; ++l)
      for (int64_t a = 0; a < v; ++a) Y[a + v * l] = Si[a + v * l + vo * j] - Sj[a + v * l + vo * i];
    mulmm_ld(Y, n, 1, Tk, nn, -1, W, n, n, m, nn, -1.0, 1.0);
    mulmm_ld(Tj, nn, 1, Si + vo * k, n, -1, W, nn, nn, m, n, 1.0, 1.0);
    mulmm_ld(Ti, nn, 1, Sj + vo * k, n, -1, W, nn, nn, m, n, -1.0, 1.0);
  }
  for (int64_t b = 0; b < v; ++b) {
    double* Wb = W + v * b;
    mulmm_ld(Tk + vv * i, n, 1, Rj + v * b, nn, -1, Wb, nn, n, n, n, -1.0, 1.0);
    mulmm_ld(Tk + vv * j, n, 1, Ri + v * b, nn, -1, Wb, nn, n, n, n, 1.0, 1.0);
    if (o == 0) continue;
    mulmm_ld(Sk + vo * i, n, 1, Tj + v * b, nn, -1, Wb, nn, n, m, n, 1.0, 1.0);
    mulmm_ld(Sk + vo * j, n, 1, Ti + v * b, nn, -1, Wb, nn, n, m, n, -1.0, 1.0);
  }
  arena_free(X);
  for (int64_t c = 0; c < v; ++c) {
    double* s = W + vv * c;
    for (int64_t b = 0; b < v; ++b) {
      for (int64_t a = 0; a < b; ++a) {
        const double x = s[a + v * b] - s[b + v * a];
        s[a + v * b] = x;
        s[b + v * a] = -x;
      }
      s[b + v * b] = 0.0;
    }
  }
}

namespace {

struct PairFactors {
  double c, e;
};
PairFactors pair_factors(int j, int i) { return i != j ? PairFactors{1.0, 1.0 / 9.0} : PairFactors{0.5, 1.0 / 18.0}; }

}  // namespace

double rE32vvv(const double* W, double* V, const double* eo, const double* ev, double* do_, double* dv, double* e1,
               double* e2, int j, int i, int k, int Nv) {
  const int64_t v = Nv, vv = v * v;
  const PairFactors f = pair_factors(j, i);
  const double eijk = eo[i] + eo[j] + eo[k];
  clear(V, v * vv, 0.0);
  double s1 = 0.0, s2 = 0.0, so = 0.0;
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const int64_t abc = a + v * b + vv * c, cba = c + v * b + vv * a, acb = a + v * c + vv * b;
        const double D = eijk - ev[a] - ev[b] - ev[c];
        const double t = W[abc] / D, F = W[abc] - W[cba] - W[acb], u = F / D;
        s2 += f.c * W[abc] * t;
        s1 += f.e * F * u;
        const double g = f.c * t * t + f.e * u * u;
        so += g;
        dv[a] += g;
        dv[b] += g;
        dv[c] += g;
        V[abc] += 2.0 * f.c * t + 2.0 * f.e * u;
        V[cba] -= 2.0 * f.e * u;
        V[acb] -= 2.0 * f.e * u;
      }
  do_[j] -= so;
  do_[i] -= so;
  do_[k] -= so;
  *e1 += s1;
  *e2 += s2;
  return 0.0;
}

void rG31vvv(double* W1, const double* Bj, const double* Bi, const double* Bk, const double* t, int j, int i, int k,
             int Nv) {
  const int64_t v = Nv, vv = v * v;
  auto B = [&](const double* X, int64_t a, int64_t b, int64_t l) { return X[a + v * b + vv * l]; };
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a)
        W1[a + v * b + vv * c] =
            B(Bi, a, b, j) * t[c + v * k] + B(Bk, b, c, i) * t[a + v * j] + B(Bj, c, a, k) * t[b + v * i];
  for (int64_t c = 0; c < v; ++c) {
    double* s = W1 + vv * c;
    for (int64_t b = 0; b < v; ++b) {
      for (int64_t a = 0; a < b; ++a) {
        const double x = s[a + v * b] - s[b + v * a];
        s[a + v * b] = x;
        s[b + v * a] = -x;
      }
      s[b + v * b] = 0.0;
    }
  }
}

double rE321vvv(const double* W, const double* W1, double* V, double* V1, const double* eo, const double* ev,
                double* do_, double* dv, double* e1, double* e2, double* e3, double* e4, int j, int i, int k, int Nv) {
  const int64_t v = Nv, vv = v * v;
  const PairFactors f = pair_factors(j, i);
  const double eijk = eo[i] + eo[j] + eo[k];
  clear(V, v * vv, 0.0);
  clear(V1, v * vv, 0.0);
  double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, so = 0.0;
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const int64_t abc = a + v * b + vv * c, cba = c + v * b + vv * a, acb = a + v * c + vv * b;
        const double D = eijk - ev[a] - ev[b] - ev[c];
        const double t = W[abc] / D, t1 = W1[abc] / D;
        const double F = W[abc] - W[cba] - W[acb], u = F / D;
        const double F1 = W1[abc] - W1[cba] - W1[acb], u1 = F1 / D;
        s1 += f.e * F * u;
        s2 += f.c * W[abc] * t;
        s3 += f.e * F * u1;
        s4 += f.c * W[abc] * t1;
        const double g = f.c * (t * t + t * t1) + f.e * (u * u + u * u1);
        so += g;
        dv[a] += g;
        dv[b] += g;
        dv[c] += g;
        V[abc] += f.c * (2.0 * t + t1) + f.e * (2.0 * u + u1);
        V[cba] -= f.e * (2.0 * u + u1);
        V[acb] -= f.e * (2.0 * u + u1);
        V1[abc] += f.c * t + f.e * u;
        V1[cba] -= f.e * u;
        V1[acb] -= f.e * u;
      }
  do_[j] -= so;
  do_[i] -= so;
  do_[k] -= so;
  *e1 += s1;
  *e2 += s2;
  *e3 += s3;
  *e4 += s4;
  return 0.0;
}

void rP32vvv(const double* V, const double* Sj, const double* Si, const double* Sk, const double* Rj,
             const double* Ri, const double* Rk, const double* Tj, const double* Ti, const double* Tk, double* Qj,
             double* Qi, double* Qk, double* Pj, double* Pi, double* Pk, double* Gj, double* Gi, double* Gk, int j,
             int i, int k, int No, int Nv) {
  const int64_t v = Nv, o = No, vv = v * v, vo = v * o, nT = o * vv;
  if (v <= 0 || o <= 0) return;
  auto at3 = [&](int64_t a, int64_t b, int64_t c) { return a + v * b + vv * c; };
  // Plain derivatives with respect to the three amplitude slices, mapped to
  // the contravariant form at the end.
  double* gj = arena_alloc<double>(3 * nT);
  double* gi = gj + nT;
  double* gk = gi + nT;
  clear(gj, 3 * nT, 0.0);
  // The products of rG32vvv transposed, each factor's derivative in turn;
  // dE/dW0 = V - V(b,a,c) = 2 V, V being antisymmetric in (a, b), so every
  // product carries a factor 2.
  const int n = Nv, nn = Nv * Nv, m = No;
  mulmm_ld(V, nn, 1, Tk + vv * i, n, -1, Pj, nn, nn, n, n, -2.0, 1.0);
  mulmm_ld(Rj, nn, -1, V, nn, 1, gk + vv * i, n, n, nn, n, -2.0, 1.0);
  mulmm_ld(V, nn, 1, Tk + vv * j, n, -1, Pi, nn, nn, n, n, 2.0, 1.0);
  mulmm_ld(Ri, nn, -1, V, nn, 1, gk + vv * j, n, n, nn, n, 2.0, 1.0);
  // X(a, d) = T_adji - T_daji and Y(a, l) = S_alji - S_alij as in
  // rG32vvv, with their derivatives dX, dY.
  double* X = arena_alloc<double>(2 * (vv + vo) + 1);
  double* dX = X + vv;
  double* Y = dX + vv;
  double* dY = Y + vo;
  const double* Tij = Ti + vv * j;
  for (int64_t d = 0; d < v; ++d)
    for (int64_t a = 0; a < v; ++a) X[a + v * d] = Tij[a + v * d] - Tij[d + v * a];
  mulmm_ld(V, n, -1, X, n, 1, Pk, nn, nn, n, n, 2.0, 1.0);
  mulmm_ld(V, n, 1, Rk, nn, 1, dX, n, n, nn, n, 2.0, 0.0);
  double* gij = gi + vv * j;
  for (int64_t d = 0; d < v; ++d)
    for (int64_t a = 0; a < v; ++a) {
      gij[a + v * d] += dX[a + v * d];
      gij[d + v * a] -= dX[a + v * d];
    }
  for (int64_t l = 0; l < o; ++l)
    for (int64_t a = 0; a < v; ++a) Y[a + v * l] = Si[a + v * l + vo * j] - Sj[a + v * l + vo * i];
  mulmm_ld(V, n, -1, Y, n, 1, gk, nn, nn, n, m, -2.0, 1.0);
  mulmm_ld(V, n, 1, Tk, nn, 1, dY, n, n, nn, m, -2.0, 0.0);
  for (int64_t l = 0; l < o; ++l)
    for (int64_t a = 0; a < v; ++a) {
      Qi[a + v * l + vo * j] += dY[a + v * l];
      Qj[a + v * l + vo * i] -= dY[a + v * l];
    }
  mulmm_ld(V, nn, 1, Si + vo * k, n, 1, gj, nn, nn, n, m, 2.0, 1.0);
  mulmm_ld(V, nn, -1, Tj, nn, 1, Qi + vo * k, n, n, nn, m, 2.0, 1.0);
  mulmm_ld(V, nn, 1, Sj + vo * k, n, 1, gi, nn, nn, n, m, -2.0, 1.0);
  mulmm_ld(V, nn, -1, Ti, nn, 1, Qj + vo * k, n, n, nn, m, -2.0, 1.0);
  for (int64_t b = 0; b < v; ++b) {
    const double* Vb = V + v * b;
    const int64_t vb = v * b;
    mulmm_ld(Vb, nn, 1, Rj + vb, nn, 1, gk + vv * i, n, n, n, n, -2.0, 1.0);
    mulmm_ld(Vb, nn, -1, Tk + vv * i, n, 1, Pj + vb, nn, n, n, n, -2.0, 1.0);
    mulmm_ld(Vb, nn, 1, Ri + vb, nn, 1, gk + vv * j, n, n, n, n, 2.0, 1.0);
    mulmm_ld(Vb, nn, -1, Tk + vv * j, n, 1, Pi + vb, nn, n, n, n, 2.0, 1.0);
    mulmm_ld(Vb, nn, 1, Tj + vb, nn, 1, Qk + vo * i, n, n, n, m, 2.0, 1.0);
    mulmm_ld(Vb, nn, -1, Sk + vo * i, n, 1, gj + vb, nn, n, n, m, 2.0, 1.0);
    mulmm_ld(Vb, nn, 1, Ti + vb, nn, 1, Qk + vo * j, n, n, n, m, -2.0, 1.0);
    mulmm_ld(Vb, nn, -1, Sk + vo * j, n, 1, gi + vb, nn, n, n, m, -2.0, 1.0);
  }
  arena_free(X);
  // G += (2 g + g~)/3, g~ with the two virtual indices exchanged, so that
  // 2 G - G~ = g.
  const double* g[3] = {gj, gi, gk};
  double* G[3] = {Gj, Gi, Gk};
  for (int x = 0; x < 3; ++x)
    for (int64_t l = 0; l < o; ++l)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a)
          G[x][at3(a, b, l)] += (2.0 * g[x][at3(a, b, l)] + g[x][at3(b, a, l)]) / 3.0;
  arena_free(gj);
}

void rP31vvv(const double* V1, const double* Bj, const double* Bi, const double* Bk, const double* t, double* PBj,
             double* PBi, double* PBk, double* Y, int j, int i, int k, int Nv) {
  const int64_t v = Nv, vv = v * v;
  auto at3 = [&](int64_t a, int64_t b, int64_t c) { return a + v * b + vv * c; };
  for (int64_t c = 0; c < v; ++c)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        const double w = V1[at3(a, b, c)], u = 2.0 * w;
        PBi[at3(a, b, j)] += u * t[c + v * k];
        PBk[at3(b, c, i)] += u * t[a + v * j];
        PBj[at3(c, a, k)] += u * t[b + v * i];
        Y[c + v * k] += w * Bi[at3(a, b, j)];
        Y[a + v * j] += w * Bk[at3(b, c, i)];
        Y[b + v * i] += w * Bj[at3(c, a, k)];
      }
}

double test_rE32vvv(const double* W, double* V, const double* eo, const double* ev, double* do_, double* dv, double* e1,
                    double* e2, int j, int i, int k, int No, int Nv) {
  const int64_t v = Nv, n3 = v * v * v;
  constexpr double h = 1e-4;
  double* P = arena_alloc<double>(n3 + No + 2 * v + 1);
  double* od = P + n3;
  double* vd = od + No;
  double* fd = vd + v;
  double* Wc = arena_alloc<double>(n3 + 1);
  double* ec = arena_alloc<double>(v + 1);
  copy(Wc, W, n3);
  copy(ec, ev, v);
  auto energy = [&](const double* w, const double* e) {
    double a = 0.0, b = 0.0;
    clear(od, No, 0.0);
    clear(vd, v, 0.0);
    rE32vvv(w, V, eo, e, od, vd, &a, &b, j, i, k, Nv);
    return a + b;
  };
  for (int64_t x = 0; x < n3; ++x) {
    Wc[x] = W[x] + h;
    const double ep = energy(Wc, ev);
    Wc[x] = W[x] - h;
    const double em = energy(Wc, ev);
    Wc[x] = W[x];
    P[x] = (ep - em) / (2.0 * h);
  }
  for (int64_t a = 0; a < v; ++a) {
    ec[a] = ev[a] + h;
    const double ep = energy(W, ec);
    ec[a] = ev[a] - h;
    const double em = energy(W, ec);
    ec[a] = ev[a];
    fd[a] = (ep - em) / (2.0 * h);
  }
  energy(W, ev);
  double dmax = 0.0, pmax = 0.0;
  for (int64_t a = 0; a < v; ++a) dmax = std::fmax(dmax, std::fabs(fd[a] - vd[a]));
  for (int64_t x = 0; x < n3; ++x) {
    P[x] -= V[x];
    pmax = std::fmax(pmax, std::fabs(P[x]));
  }
  if (master) {
    std::printf("dv: diff=%8.1e\n", dmax);
    std::printf("P(diff): max=%8.1e\n", pmax);
  }
  arena_free(ec);
  arena_free(Wc);
  arena_free(P);
  return rE32vvv(W, V, eo, ev, do_, dv, e1, e2, j, i, k, Nv);
}

}  // namespace qv
