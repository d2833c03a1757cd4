// Pair weights of the BM model.
//
// o_m = exp(-f_m), f_m = c_m (r/R_m)^p_m; R_m = ob[m], or the mean of the two
// elements' oa[m] where ob[m] = 0. With o = sum of the components,
// w(x, y) = 1/(1 + exp(alpha (y - gamma x^2) + beta)) per atom at
// (o, s - oa[3]), alpha, beta, gamma geometric means of oa[6], oa[5], oa[7];
// with the pair's k and mu = mean oa[8] nonzero the coordination correction
//   rho = -ln((exp(-nu di) + exp(-nu dj))/2)/nu, t = exp(-mu di), u = exp(-mu dj),
//   W = (1/(1 + rho/(k3i + t + u)) + 1/(1 + rho/(k3j + t + u)))/2, d = s - k3,
// P = w_i w_j W, Q = w_i w_j W^2. One component: F = o P; three: blocks
// o P - (o_1 + o_2) Q, o_1 Q, o_2 Q. Derivatives are exact, carried as
// second-order jets over (o, s_i, s_j). Checked against central differences
// in tests/models/bm/pair_weights_test.cpp.
#include "models/bm/bm_pair_weights.hpp"

#include <cmath>
#include <cstring>

#include "models/bm/bm_jet.hpp"

namespace qv {

namespace {

using namespace bm_jet;

// One atom's switch over the variables of x and y.
template <int N>
Jet<N> switch_jet(const Jet<N>& x, const Jet<N>& y, double alpha, double beta, double gamma) {
  Jet<N> z = scale(alpha, y) + scale(-alpha * gamma, x * x);
  z.v += beta;
  // w = 1/(1 + e^z): dw/dz = -w(1 - w), d2w/dz2 = w(1 - w)(1 - 2w).
  const double w = 1 / (1 + std::exp(z.v));
  const double w1 = -w * (1 - w);
  return chain(z, w, w1, w1 * (2 * w - 1));
}

template <int N>
Jet<N> correction_jet(const Jet<N>& si, const Jet<N>& sj, int k3i, int k3j, double mu, double nu) {
  Jet<N> di = si, dj = sj;
  di.v -= k3i;
  dj.v -= k3j;
  Jet<N> mean = scale(0.5, jexp(scale(-nu, di)) + jexp(scale(-nu, dj)));
  Jet<N> rho = scale(-1 / nu, jlog(mean));
  Jet<N> tu = jexp(scale(-mu, di)) + jexp(scale(-mu, dj));
  Jet<N> ai = tu, aj = tu;
  ai.v += k3i;
  aj.v += k3j;
  Jet<N> fi = rho * inverse(ai), fj = rho * inverse(aj);
  fi.v += 1;
  fj.v += 1;
  return scale(0.5, inverse(fi) + inverse(fj));
}

void products(Jet<3>* P, Jet<3>* Q, double o, double si, double sj, int k3i, int k3j, double oi3, double oj3, double mu,
              double nu, double alpha, double beta, double gamma) {
  const Jet<3> x = variable<3>(0, o), yi = variable<3>(1, si - oi3), yj = variable<3>(2, sj - oj3);
  const Jet<3> w = switch_jet(x, yi, alpha, beta, gamma) * switch_jet(x, yj, alpha, beta, gamma);
  // A not-a-number mu applies the correction too.
  if (!(mu == 0)) {
    const Jet<3> W = correction_jet(variable<3>(1, si), variable<3>(2, sj), k3i, k3j, mu, nu);
    *P = w * W;
    *Q = *P * W;
  } else {
    *P = w;
    *Q = w;
  }
}

// A function of d: value, gradient, packed Hessian.
struct DJet {
  double v, g[3], h[6];
};

// Writes block c(d) X(o(d), s_i, s_j) at orders a and b.
void compose(double* out, const DJet& c, const DJet& o, const Jet<3>& X, int a, int b) {
  out[bw::kF] = c.v * X.v;
  if (b >= 1) {
    out[bw::kSi] = c.v * X.g[1];
    out[bw::kSi + 1] = c.v * X.g[2];
  } else {
    out[bw::kSi] = out[bw::kSi + 1] = 0;
  }
  if (b >= 2) {
    out[bw::kSS] = c.v * X.h[1][1];
    out[bw::kSS + 1] = c.v * X.h[1][2];
    out[bw::kSS + 2] = c.v * X.h[2][2];
  }
  if (a < 1) return;
  for (int x = 0; x < 3; ++x) out[bw::kD + x] = c.g[x] * X.v + c.v * X.g[0] * o.g[x];
  if (b >= 1)
    for (int x = 0; x < 3; ++x) {
      out[bw::kDSi + x] = c.g[x] * X.g[1] + c.v * X.h[0][1] * o.g[x];
      out[bw::kDSj + x] = c.g[x] * X.g[2] + c.v * X.h[0][2] * o.g[x];
    }
  if (a < 2) return;
  int at = 0;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y <= x; ++y, ++at)
      out[bw::kDD + at] = c.h[at] * X.v + X.g[0] * (c.g[x] * o.g[y] + o.g[x] * c.g[y]) + c.v * X.g[0] * o.h[at] +
                          c.v * X.h[0][0] * o.g[x] * o.g[y];
}

struct Means {
  double alpha, beta, gamma, mu, nu;
};
Means means(const double* oai, const double* oaj, int k) {
  Means m;
  m.alpha = std::sqrt(oai[6] * oaj[6]);
  m.beta = std::sqrt(oai[5] * oaj[5]);
  m.gamma = std::sqrt(oai[7] * oaj[7]);
  m.mu = k != 0 ? (oai[8] + oaj[8]) / 2 : 0;
  m.nu = k != 0 ? (oai[9] + oaj[9]) / 2 : 0;
  return m;
}

}  // namespace

void bm_wbd(double* out, int order, double x, double y, double alpha, double beta, double gamma) {
  pack(out, switch_jet(variable<2>(0, x), variable<2>(1, y), alpha, beta, gamma), order);
}

void bm_wdd(double* out, int order, double si, double sj, int k3i, int k3j, double mu, double nu) {
  pack(out, correction_jet(variable<2>(0, si), variable<2>(1, sj), k3i, k3j, mu, nu), order);
}

void bm_wbdd(double* P, double* Q, int order, double o, double si, double sj, int k3i, int k3j, double oi3, double oj3,
             double mu, double nu, double alpha, double beta, double gamma) {
  Jet<3> p, q;
  products(&p, &q, o, si, sj, k3i, k3j, oi3, oj3, mu, nu, alpha, beta, gamma);
  pack(P, p, order);
  pack(Q, q, order);
}

void bm_wbij(double* P, double* Q, const double* oai, const double* oaj, int k3i, int k3j, double o, double si,
             double sj, int k, int order) {
  const Means m = means(oai, oaj, k);
  bm_wbdd(P, Q, order, o, si, sj, k3i, k3j, oai[3], oaj[3], m.mu, m.nu, m.alpha, m.beta, m.gamma);
}

void bm_oij(double* out, const double* Ri, const double* Rj, const double* ob, const double* oai, const double* oaj,
            int count, int order) {
  const double d[3] = {Ri[0] - Rj[0], Ri[1] - Rj[1], Ri[2] - Rj[2]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double r = std::sqrt(r2);
  const int stride = order == 0 ? 1 : order == 1 ? 4 : 10;
  for (int m = 0; m < count; ++m) {
    double* c = out + m * stride;
    const double R = ob[m] != 0 ? ob[m] : (oai[m] + oaj[m]) / 2;
    const double p = ob[6 + m];
    const double f = ob[3 + m] * std::pow(r / R, p);
    const double o = std::exp(-f);
    c[0] = o;
    if (order < 1) continue;
    const double G = -o * p * f / r2;
    for (int x = 0; x < 3; ++x) c[1 + x] = G * d[x];
    if (order < 2) continue;
    const double f1 = p * f / r;
    const double H = ((f1 * f1 - (p - 1) * f1 / r) * o - G) / r2;
    int at = 4;
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y <= x; ++y) c[at++] = H * d[x] * d[y] + (x == y ? G : 0);
  }
}

void bm_bwij(double* out, const double* Ri, const double* Rj, const double* ob, const double* oai, const double* oaj,
             double si, double sj, const int32_t* ni, const int32_t* nj, int a, int b) {
  const int count = ni[1] != 0 && nj[1] != 0 ? 3 : 1;
  double comp[30];
  bm_oij(comp, Ri, Rj, ob, oai, oaj, count, 2);
  DJet c[3];
  for (int m = 0; m < count; ++m) {
    const double* x = comp + 10 * m;
    c[m].v = x[0];
    for (int k = 0; k < 3; ++k) c[m].g[k] = x[1 + k];
    for (int k = 0; k < 6; ++k) c[m].h[k] = x[4 + k];
  }
  DJet o = c[0];
  for (int m = 1; m < count; ++m) {
    o.v += c[m].v;
    for (int k = 0; k < 3; ++k) o.g[k] += c[m].g[k];
    for (int k = 0; k < 6; ++k) o.h[k] += c[m].h[k];
  }
  int32_t k;
  std::memcpy(&k, ob + 9, sizeof k);
  const Means mm = means(oai, oaj, k);
  Jet<3> P, Q;
  products(&P, &Q, o.v, si, sj, ni[3], nj[3], oai[3], oaj[3], mm.mu, mm.nu, mm.alpha, mm.beta, mm.gamma);
  compose(out, o, o, P, a, b);
  if (count == 1) return;
  double* b1 = out + bw::kBlock;
  double* b2 = out + 2 * bw::kBlock;
  compose(b1, c[1], o, Q, a, b);
  compose(b2, c[2], o, Q, a, b);
  // Entries the orders asked for: block 0 is o P minus the pi blocks.
  auto written = [a, b](int e) {
    if (e == 0 || e == 1 || e == 2) return true;
    if (e < bw::kSS) return a >= 1;
    if (e < bw::kDSi) return b >= 2;
    if (e < bw::kDD) return a >= 1 && b >= 1;
    return a >= 2;
  };
  for (int e = 0; e < bw::kBlock; ++e)
    if (written(e)) out[e] -= b1[e] + b2[e];
}

}  // namespace qv
