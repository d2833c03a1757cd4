// The pair kernels of C6 model 2: the pair energy q_i0 q_j0 K(R^2, q_i1,
// q_j1) with the pair factor s (1/2 for a point with itself), R^2 = |x_i - x_j|^2:
//   kernel 0:  K = -1.5 s / (h_i h_j (h_i + h_j)), h = 1 + q1 R^2 (the VV10 form);
//   kernel 1:  the same with h = R^2 + q1;
//   kernel 2:  K = -0.75 s / (R^2 + (q_i1 + q_j1)/2)^3;
//   kernel 8:  K = -0.75 s S^3 F(S R^2), S = (9 pi/2)^(1/3) / (q_i1 + q_j1),
//              F(y) = (1 - e^-y (1 + y + y^2/2)) / y^3;
//   any other: K = -0.75 s [t^3 + 3 (c - a) t^4 + (2.8 c P^(1/2) + 3.2 c^(7/2) P^(-3/4)
//              + 2 a c - 8 c^2) t^5], t = 1/(R^2 + c), a = (q_i1 + q_j1)/2, P = q_i1 q_j1,
//              c the squared damping length (model 4's kernel on the two ratios).
// Every kernel tends to -0.75 s / R^6 at large R but kernel 0 (-1.5 s /
// (q_i1 q_j1 (q_i1 + q_j1) R^6)).
// Each kernel gives K and its derivatives in q_i1, q_j1 and R^2 up to second
// order; the five routine shapes (fij, fvij, fuij, fxij, fxyij) are written
// once over them. F near y = 0 comes from its series e^-y sum_k>=3 y^(k-3)/k!,
// where the closed form cancels.
//
// Tests: tests/dft/c6/c6_models_test.cpp (closed forms, self pairs,
// large-R limits, central differences through the checks below).
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/c6/c6_models.hpp"
#include "dft/c6/c6_pairs.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// Scale of kernel 8. It cancels at large R, where S^3 F(S R^2) tends to 1/R^6, and so only shapes
// the short range.
constexpr double kCubeRoot = 2.4179879310247046;  // (9 pi / 2)^(1/3)

// K and its derivatives: i, j the two ratios, R the squared distance.
struct PairK {
  // The kernels zero the struct first, so slots above the requested level read as 0. KR is filled
  // at every level, although the routines that need no positions ignore it.
  double K, Ki, Kj, KR;           // level 0 (K, Ki, Kj) and 1 (KR)
  double Kii, Kjj, Kij;           // level 2
  double KRR, KiR, KjR;           // level 3
};

// Derivatives in (h_i, h_j) of c / (h_i h_j (h_i + h_j)).
struct HK {
  double K, Ki, Kj, Kii, Kjj, Kij;
};
// Uses the logarithmic derivative: dK/dh_i = -K (1/h_i + 1/(h_i + h_j)), and once more for the
// second order. For h_i = h_j = 1 and c = -1.5: K = -0.75, K_i = 1.125, K_ii = -2.625, K_ij =
// -1.875. Neither h nor their sum may be zero.
HK h_kernel(double hi, double hj, double c, int level) {
  HK k{};
  const double l = 1.0 / (hi + hj), ii = 1.0 / hi, ij = 1.0 / hj;
  k.K = c * ii * ij * l;
  k.Ki = -k.K * (ii + l);
  k.Kj = -k.K * (ij + l);
  if (level >= 2) {
    k.Kii = 2.0 * k.K * (ii * ii + l * ii + l * l);
    k.Kjj = 2.0 * k.K * (ij * ij + l * ij + l * l);
    k.Kij = k.K * (ii * ij + l * (ii + ij) + 2.0 * l * l);
  }
  return k;
}

// Chain rule through h = 1 + q R, with dh/dq = R and dh/dR = q. At R = 0 both h are 1, so K =
// -0.75 s whatever the ratios are, and the derivatives in the ratios vanish. The damping argument
// is ignored.
template <int Level>
PairK kernel0(double R, double qi, double qj, double s, double) {
  const HK h = h_kernel(1.0 + qi * R, 1.0 + qj * R, -1.5 * s, Level);
  PairK k{};
  k.K = h.K;
  k.Ki = R * h.Ki;
  k.Kj = R * h.Kj;
  k.KR = qi * h.Ki + qj * h.Kj;
  if (Level >= 2) {
    k.Kii = R * R * h.Kii;
    k.Kjj = R * R * h.Kjj;
    k.Kij = R * R * h.Kij;
  }
  if (Level >= 3) {
    k.KRR = qi * qi * h.Kii + 2.0 * qi * qj * h.Kij + qj * qj * h.Kjj;
    // The first term appears because the factor R in Ki = R h.Ki depends on R itself.
    k.KiR = h.Ki + R * (qi * h.Kii + qj * h.Kij);
    k.KjR = h.Kj + R * (qj * h.Kjj + qi * h.Kij);
  }
  return k;
}

// Here h moves one to one with both q and R, so the R derivatives are plain sums of the h
// derivatives. The ratios must be positive for the self pair, where h = q.
template <int Level>
PairK kernel1(double R, double qi, double qj, double s, double) {
  const HK h = h_kernel(R + qi, R + qj, -1.5 * s, Level);
  PairK k{};
  k.K = h.K;
  k.Ki = h.Ki;
  k.Kj = h.Kj;
  k.KR = h.Ki + h.Kj;
  if (Level >= 2) {
    k.Kii = h.Kii;
    k.Kjj = h.Kjj;
    k.Kij = h.Kij;
  }
  if (Level >= 3) {
    k.KRR = h.Kii + 2.0 * h.Kij + h.Kjj;
    k.KiR = h.Kii + h.Kij;
    k.KjR = h.Kjj + h.Kij;
  }
  return k;
}

// K depends only on D = R + (q_i + q_j) / 2, and each ratio moves D by one half. For R = 1, ratios
// 1 and 3 and s = 1: iD = 1/3, K = -0.02778, KR = 0.02778, Ki = Kj = 0.01389.
template <int Level>
PairK kernel2(double R, double qi, double qj, double s, double) {
  const double iD = 2.0 / (2.0 * R + qi + qj);
  PairK k{};
  k.K = -0.75 * s * iD * iD * iD;
  const double KD = -3.0 * k.K * iD, KDD = 12.0 * k.K * iD * iD;
  k.Ki = k.Kj = 0.5 * KD;
  k.KR = KD;
  if (Level >= 2) k.Kii = k.Kjj = k.Kij = 0.25 * KDD;
  if (Level >= 3) {
    k.KRR = KDD;
    k.KiR = k.KjR = 0.5 * KDD;
  }
  return k;
}

// The ratios enter only through their sum, hence Ki = Kj and one common second derivative. S falls
// as 1/sum, so a derivative in a ratio acts on S^3 F(y) as -(3 + y d/dy) / sum.
template <int Level>
PairK kernel8(double R, double qi, double qj, double s, double) {
  const double sum = qi + qj, S = kCubeRoot / sum, y = S * R;
  double F[3] = {0, 0, 0};
  // F' is needed even at level 0, because Ki and Kj are part of that level. F'' is asked for only
  // from level 2 on.
  c6_fe3(F, Level >= 2 ? 2 : 1, y);
  const double c = -0.75 * s, S3 = S * S * S;
  PairK k{};
  k.K = c * S3 * F[0];
  k.Ki = k.Kj = -(3.0 * k.K + c * S3 * y * F[1]) / sum;
  k.KR = c * S3 * S * F[1];
  // Applying the scaling rule twice gives (3 + y d/dy)(4 + y d/dy) F, which expands to 12 F + 8 y
  // F' + y^2 F''.
  if (Level >= 2) k.Kii = k.Kjj = k.Kij = c * S3 / (sum * sum) * (12.0 * F[0] + 8.0 * y * F[1] + y * y * F[2]);
  if (Level >= 3) {
    k.KRR = c * S3 * S * S * F[2];
    k.KiR = k.KjR = -c * S3 * S / sum * (4.0 * F[1] + y * F[2]);
  }
  return k;
}

// Divides by both ratios and by their product, so they must be positive. When both ratios equal c,
// W = 0 and V = (2.8 + 3.2 + 2 - 8) c^2 = 0, which leaves K = -0.75 s t^3; this is a handy point
// for checking the coefficients.
template <int Level>
PairK kernel_a3(double R, double qi, double qj, double s, double c) {
  const double t = 1.0 / (R + c), t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
  const double a = 0.5 * (qi + qj), P = qi * qj, sp = std::sqrt(P);
  const double lin = 2.8 * c * sp;                                // 2.8 c P^(1/2)
  const double inv = 3.2 * c * c * c * std::sqrt(c * sp) / P;    // 3.2 c^(7/2) P^(-3/4)
  const double W = 3.0 * (c - a), V = lin + inv + 2.0 * a * c - 8.0 * c * c;
  const double k0 = -0.75 * s;
  // Collects the powers of P in V: P^(1/2) gives 0.5 lin / q and P^(-3/4) gives -0.75 inv / q, so
  // dV/dq = c - Q / q.
  const double Q = 0.75 * inv - 0.5 * lin;
  PairK k{};
  k.K = k0 * (t3 + W * t4 + V * t5);
  k.Ki = k0 * (-1.5 * t4 + (c - Q / qi) * t5);
  k.Kj = k0 * (-1.5 * t4 + (c - Q / qj) * t5);
  k.KR = k0 * (-3.0 * t4 - 4.0 * W * t5 - 5.0 * V * t5 * t);
  if (Level >= 2) {
    // Second derivatives of the two powers of P: 0.5 * (-0.5) = -0.25 and 0.75 * 1.75 = 1.3125 for
    // one ratio twice, 0.25 and 0.5625 for the mixed one. The terms linear in a drop out.
    const double self = 1.3125 * inv - 0.25 * lin, cross = 0.5625 * inv + 0.25 * lin;
    k.Kii = k0 * t5 * self / (qi * qi);
    k.Kjj = k0 * t5 * self / (qj * qj);
    k.Kij = k0 * t5 * cross / (qi * qj);
  }
  if (Level >= 3) {
    const double t6 = t5 * t, t7 = t6 * t;
    k.KRR = k0 * (12.0 * t5 + 20.0 * W * t6 + 30.0 * V * t7);
    k.KiR = k0 * (6.0 * t5 - 5.0 * (c - Q / qi) * t6);
    k.KjR = k0 * (6.0 * t5 - 5.0 * (c - Q / qj) * t6);
  }
  return k;
}

// The five routine shapes over one kernel.
template <PairK (*K0)(double, double, double, double, double), PairK (*K1)(double, double, double, double, double),
          PairK (*K2)(double, double, double, double, double), PairK (*K3)(double, double, double, double, double)>
struct Shapes {
  // Adds the derivatives of the pair energy in (q0, q1) of both ends. As the energy is bilinear in
  // the amplitudes, the new part of u_i0 times q_i0 is the whole pair energy. ui and uj may be the
  // same point, since only q is read.
  static void fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj,
                  double s, double c) {
    double d[3];
    const PairK k = K0(c6_dist2(xi, xj, d), qi[1], qj[1], s, c);
    const double qq = qi[0] * qj[0];
    ui[0] += k.K * qj[0];
    ui[1] += qq * k.Ki;
    uj[0] += k.K * qi[0];
    uj[1] += qq * k.Kj;
  }
  // Does the work of fij and adds each end's own second derivatives: slot 1 is q0-q1, slot 2 is
  // q1-q1. Slot 0 stays untouched because the energy is linear in each amplitude.
  static void fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
                   double c, const double* xi, const double* xj) {
    double d[3];
    const PairK k = K2(c6_dist2(xi, xj, d), qi[1], qj[1], s, c);
    const double qq = qi[0] * qj[0];
    ui[0] += k.K * qj[0];
    ui[1] += qq * k.Ki;
    uj[0] += k.K * qi[0];
    uj[1] += qq * k.Kj;
    di[1] += qj[0] * k.Ki;
    di[2] += qq * k.Kii;
    dj[1] += qi[0] * k.Kj;
    dj[2] += qq * k.Kjj;
  }
  // Second derivatives between the ends, overwritten rather than added. The order is (q_i0, q_j0),
  // (q_i1, q_j0), (q_i0, q_j1), (q_i1, q_j1), so the i index runs fastest; c6_2_Eu_n2 relies on
  // this.
  static void fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s,
                   double c) {
    double d[3];
    const PairK k = K2(c6_dist2(xi, xj, d), qi[1], qj[1], s, c);
    M[0] = k.K;
    M[1] = qi[0] * k.Ki;
    M[2] = qj[0] * k.Kj;
    M[3] = qi[0] * qj[0] * k.Kij;
  }
  // Adds to u but overwrites F, the derivative in x_i. The factor 2 d comes from differentiating
  // the squared distance; at zero distance F vanishes.
  static void fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
                   double c, const double* xj) {
    double d[3];
    const PairK k = K1(c6_dist2(xi, xj, d), qi[1], qj[1], s, c);
    const double qq = qi[0] * qj[0];
    ui[0] += k.K * qj[0];
    ui[1] += qq * k.Ki;
    uj[0] += k.K * qi[0];
    uj[1] += qq * k.Kj;
    for (int m = 0; m < 3; ++m) F[m] = 2.0 * qq * k.KR * d[m];
  }
  // Overwrites all three outputs and leaves u alone. A and B differentiate u_i and u_j in x_i,
  // stored as [2 * axis + quantity]. T is the second derivative in x_i, packed as xx, xy, yy, xz,
  // yz, zz.
  static void fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                    double c, const double* xj) {
    double d[3];
    const PairK k = K3(c6_dist2(xi, xj, d), qi[1], qj[1], s, c);
    const double qq = qi[0] * qj[0];
    for (int m = 0; m < 3; ++m) {
      A[2 * m] = 2.0 * qj[0] * k.KR * d[m];
      A[2 * m + 1] = 2.0 * qq * k.KiR * d[m];
      B[2 * m] = 2.0 * qi[0] * k.KR * d[m];
      B[2 * m + 1] = 2.0 * qq * k.KjR * d[m];
    }
    int n = 0;
    for (int b = 0; b < 3; ++b)
      for (int a = 0; a <= b; ++a) T[n++] = (a == b ? 2.0 * qq * k.KR : 0.0) + 4.0 * qq * k.KRR * d[a] * d[b];
  }
};

using S0 = Shapes<kernel0<0>, kernel0<1>, kernel0<2>, kernel0<3>>;
using S1 = Shapes<kernel1<0>, kernel1<1>, kernel1<2>, kernel1<3>>;
using S2 = Shapes<kernel2<0>, kernel2<1>, kernel2<2>, kernel2<3>>;
using S8 = Shapes<kernel8<0>, kernel8<1>, kernel8<2>, kernel8<3>>;
using S3 = Shapes<kernel_a3<0>, kernel_a3<1>, kernel_a3<2>, kernel_a3<3>>;

}  // namespace

// Gives each kernel plain functions whose addresses the family tables can hold. A new kernel needs
// a line in the list below and a case in both checked() here and family() in c6_model2.cpp.
#define QV_C6_2_SHAPES(name, S)                                                                                        \
  void c6_2##name##_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi,                \
                        const double* xj, double s, double c) {                                                      \
    S::fij(ui, uj, qi, qj, xi, xj, s, c);                                                                            \
  }                                                                                                                  \
  void c6_2##name##_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj,         \
                         double s, double c, const double* xi, const double* xj) {                                   \
    S::fvij(ui, uj, di, dj, qi, qj, s, c, xi, xj);                                                                   \
  }                                                                                                                  \
  void c6_2##name##_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj,          \
                         double s, double c) {                                                                       \
    S::fuij(M, qi, qj, xi, xj, s, c);                                                                                \
  }                                                                                                                  \
  void c6_2##name##_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi,    \
                         double s, double c, const double* xj) {                                                     \
    S::fxij(ui, uj, F, qi, qj, xi, s, c, xj);                                                                        \
  }                                                                                                                  \
  void c6_2##name##_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi,      \
                          double s, double c, const double* xj) {                                                    \
    S::fxyij(A, B, T, qi, qj, xi, s, c, xj);                                                                         \
  }

// c6_2_fij ... (kernel 0), c6_2a_... (1), c6_2a1_... (2), c6_2e_... (8), c6_2a3_... (other).
QV_C6_2_SHAPES(, S0)
QV_C6_2_SHAPES(a, S1)
QV_C6_2_SHAPES(a1, S2)
QV_C6_2_SHAPES(e, S8)
QV_C6_2_SHAPES(a3, S3)
#undef QV_C6_2_SHAPES

int c6_fe3_0(double* out, int order, double y) {
  // Sums S = sum_k>=5 y^(k-5)/k! and builds the lower tails from it: G = S y + 1/24 starts at k =
  // 4, and G y + 1/6 at k = 3. F, F' and F'' then need only additions of positive terms for y > 0.
  // At y = 0 the results are 1/6, -1/8 and 1/10.
  const double e = std::exp(-y);
  double S = 1.0 / 120.0, tau = 1.0 / 120.0;
  int stop = 64;
  for (int i = 6; i < 64; ++i) {
    tau *= y / i;
    const double next = S + tau;
    if (next == S) {
      // Reports the index of the first term that no longer changes the sum; 64 means the loop ran
      // out before that. c6_fe3_test0 prints this number.
      stop = i;
      break;
    }
    S = next;
  }
  const double G = S * y + 1.0 / 24.0;
  out[0] = e * (G * y + 1.0 / 6.0);
  if (order >= 1) out[1] = -3.0 * e * G;
  if (order >= 2) out[2] = 12.0 * e * S;
  return stop;
}

// Closed form, which needs y away from 0. At y = 0.01, N is about 1.65e-7 but is formed by
// subtracting numbers near 1, so many digits are lost; at y = 0 it is 0/0.
void c6_fe3_1(double* out, int order, double y) {
  const double e = std::exp(-y), y2 = y * y, y3 = y2 * y;
  const double N = 1.0 - e - (y * e + y2 * e / 2.0);
  out[0] = N / y3;
  if (order >= 1) out[1] = -3.0 * (N - y3 * e / 6.0) / (y3 * y);
  if (order >= 2) out[2] = 12.0 * (N - y3 * e / 6.0 - y3 * y * e / 24.0) / (y3 * y2);
}

// Both branches describe the same function, so the switch at y = 1 changes only rounding; there F
// = 1 - 2.5/e = 0.0803. y = 1 itself takes the series.
void c6_fe3(double* out, int order, double y) {
  if (y > 1.0)
    c6_fe3_1(out, order, y);
  else
    c6_fe3_0(out, order, y);
}

namespace {

using Fij = void (*)(double*, double*, const double*, const double*, const double*, const double*, double, double);
using Fvij = void (*)(double*, double*, double*, double*, const double*, const double*, double, double, const double*,
                      const double*);
using Fuij = void (*)(double*, const double*, const double*, const double*, const double*, double, double);
using Fxij = void (*)(double*, double*, double*, const double*, const double*, const double*, double, double,
                      const double*);
using Fxyij = void (*)(double*, double*, double*, const double*, const double*, const double*, double, double,
                       const double*);

struct Checked {
  Fij fij;
  Fvij fvij;
  Fuij fuij;
  Fxij fxij;
  Fxyij fxyij;
};
// Has to map numbers to routines exactly as family() in c6_model2.cpp does, or the checks would
// test another kernel than the drivers use.
Checked checked(int kernel) {
  switch (kernel) {
    case 0:
      return {c6_2_fij, c6_2_fvij, c6_2_fuij, c6_2_fxij, c6_2_fxyij};
    case 1:
      return {c6_2a_fij, c6_2a_fvij, c6_2a_fuij, c6_2a_fxij, c6_2a_fxyij};
    case 2:
      return {c6_2a1_fij, c6_2a1_fvij, c6_2a1_fuij, c6_2a1_fxij, c6_2a1_fxyij};
    case 8:
      return {c6_2e_fij, c6_2e_fvij, c6_2e_fuij, c6_2e_fxij, c6_2e_fxyij};
    default:
      return {c6_2a3_fij, c6_2a3_fvij, c6_2a3_fuij, c6_2a3_fxij, c6_2a3_fxyij};
  }
}

}  // namespace

void c6_2_fij_test(const double* qi0, const double* qj0, const double* xi, const double* xj, int kernel, double a2) {
  const Checked k = checked(kernel);
  // The amplitudes are scaled by 2^20, which is exact in binary. The energy therefore comes out
  // 2^40 times larger, and the printed numbers belong to the scaled quantities.
  double q[4] = {qi0[0] * std::ldexp(1.0, 20), qi0[1], qj0[0] * std::ldexp(1.0, 20), qj0[1]};
  auto pot = [&](const double* v, double* u) {  // u_i (2), u_j (2) at quantities v
    for (int m = 0; m < 4; ++m) u[m] = 0.0;
    k.fij(u, u + 2, v, v + 2, xi, xj, 1.0, a2);
  };
  double u[4], uv[4] = {0, 0, 0, 0}, d[6] = {0, 0, 0, 0, 0, 0}, M[4];
  pot(q, u);
  std::printf("e= %20.16lf\n", u[0] * q[0]);
  k.fvij(uv, uv + 2, d, d + 3, q, q + 2, 1.0, a2, xi, xj);
  double big = 0.0;
  for (int m = 0; m < 4; ++m) big = std::fmax(big, std::fabs(uv[m] - u[m]));
  // Prints only if fvij gives a different u from fij, so no line here means that the two levels of
  // the kernel agree to the last bit.
  if (big != 0.0) std::printf("%5e\n", big);
  k.fuij(M, q, q + 2, xi, xj, 1.0, a2);
  // Second derivatives in (q_i0, q_i1, q_j0, q_j1).
  const double H[4][4] = {{0.0, d[1], M[0], M[2]}, {d[1], d[2], M[1], M[3]}, {M[0], M[1], 0.0, d[4]},
                          {M[2], M[3], d[4], d[5]}};
  // Moves one of the four quantities at a time: the energy difference checks u[v], and the
  // difference of all four potentials checks row v of H.
  for (int v = 0; v < 4; ++v) {
    const double h = c6_qstep(q[v]);
    double qp[4], qm[4], up[4], um[4];
    for (int m = 0; m < 4; ++m) qp[m] = qm[m] = q[m];
    qp[v] += h;
    qm[v] -= h;
    pot(qp, up);
    pot(qm, um);
    // The displaced amplitudes must be used here; multiplying by the fixed q[0] would lose part of
    // the derivative when v = 0.
    const double e1 = (up[0] * qp[0] - um[0] * qm[0]) / (2 * h);
    std::printf("g= %20.16lf ( %20.16lf )\n", u[v], u[v] - e1);
    std::printf("h= ");
    for (int m = 0; m < 4; ++m) std::printf(" %14.6le", H[v][m]);
    std::printf("\nd= ");
    for (int m = 0; m < 4; ++m) std::printf(" %14.6le", (up[m] - um[m]) / (2 * h) - H[v][m]);
    std::printf("\n");
  }
}

void c6_2_fxij_test(const double* qi0, const double* qj0, const double* xi, const double* xj, int kernel, double a2) {
  const Checked k = checked(kernel);
  double q[4] = {qi0[0] * std::ldexp(1.0, 20), qi0[1], qj0[0] * std::ldexp(1.0, 20), qj0[1]};
  double x[3] = {xi[0], xi[1], xi[2]};
  auto energy = [&](const double* v, const double* p) {
    double u[4] = {0, 0, 0, 0};
    k.fij(u, u + 2, v, v + 2, p, xj, 1.0, a2);
    return u[0] * v[0];
  };
  double u[4] = {0, 0, 0, 0}, F[3];
  k.fxij(u, u + 2, F, q, q + 2, x, 1.0, a2, xj);
  std::printf("e= %20.16lf\n", u[0] * q[0]);
  // Variables 0 to 3 are the quantities of the two points, 4 to 6 the coordinates of x_i. Only x_i
  // is moved, which is enough because the kernel sees the distance alone.
  for (int v = 0; v < 7; ++v) {
    double qp[4], qm[4], xp[3], xm[3];
    for (int m = 0; m < 4; ++m) qp[m] = qm[m] = q[m];
    for (int m = 0; m < 3; ++m) xp[m] = xm[m] = x[m];
    double h;
    if (v < 4) {
      h = c6_qstep(q[v]);
      qp[v] += h;
      qm[v] -= h;
    } else {
      h = std::ldexp(1.0, -16);
      xp[v - 4] += h;
      xm[v - 4] -= h;
    }
    const double an = v < 4 ? u[v] : F[v - 4];
    std::printf("g= %20.16lf ( %20.16lf )\n", an, an - (energy(qp, xp) - energy(qm, xm)) / (2 * h));
  }
}

void c6_2_fxyij_test(const double* qi0, const double* qj0, const double* xi, const double* xj, int kernel,
                     double a2) {
  const Checked k = checked(kernel);
  const double q[4] = {qi0[0] * std::ldexp(1.0, 20), qi0[1], qj0[0] * std::ldexp(1.0, 20), qj0[1]};
  const char axis[3] = {'x', 'y', 'z'};
  std::printf("ci=%10.6lf,%10.6lf xi=%12.6lf,%12.6lf,%12.6lf\n", q[0], q[1], xi[0], xi[1], xi[2]);
  std::printf("cj=%10.6lf,%10.6lf xj=%12.6lf,%12.6lf,%12.6lf\n", q[2], q[3], xj[0], xj[1], xj[2]);
  double A[6], B[6], T[6], big = 0.0;
  k.fxyij(A, B, T, q, q + 2, xi, 1.0, a2, xj);
  const double h = std::ldexp(1.0, -16);
  for (int m = 0; m < 3; ++m) {
    double xp[3] = {xi[0], xi[1], xi[2]}, xm[3] = {xi[0], xi[1], xi[2]};
    xp[m] += h;
    xm[m] -= h;
    // fxij adds to u, so the arrays must start at zero for each displacement; Fp and Fm are
    // overwritten and need no start value.
    double up[4] = {0, 0, 0, 0}, um[4] = {0, 0, 0, 0}, Fp[3], Fm[3];
    k.fxij(up, up + 2, Fp, q, q + 2, xp, 1.0, a2, xj);
    k.fxij(um, um + 2, Fm, q, q + 2, xm, 1.0, a2, xj);
    for (int l = 0; l < 3; ++l) {
      const double num = (Fp[l] - Fm[l]) / (2 * h);
      const double an = T[packed_index(m, l)];
      // The final maximum covers only the position block T. Differences of A and B are shown in
      // the u lines and do not enter it.
      big = std::fmax(big, std::fabs(num - an));
      std::printf("f%c%c=%13.10lf (%13.10lf)\n", axis[m], axis[l], num, num - an);
    }
    double du[4];
    for (int c = 0; c < 4; ++c) du[c] = (up[c] - um[c]) / (2 * h);
    std::printf("u%c=%13.10lf %13.10lf %13.10lf %13.10lf\n  (%13.10lf %13.10lf %13.10lf %13.10lf)\n", axis[m],
                A[2 * m], A[2 * m + 1], B[2 * m], B[2 * m + 1], A[2 * m] - du[0], A[2 * m + 1] - du[1],
                B[2 * m] - du[2], B[2 * m + 1] - du[3]);
  }
  std::printf("max=%5.0e\n", big);
}

// Tabulates kernel 1 next to kernel 8 for unit amplitudes and ratios at n + 1 distances; n must be
// at least 1 because it divides. At r = 0 the values are -0.75 and -0.2209. The damping argument
// is 0 since neither kernel reads it.
void c6_2e_fij_test(int n, double r_max) {
  const double q[2] = {1.0, 1.0}, xi[3] = {0.0, 0.0, 0.0};
  double s1 = 0.0, s8 = 0.0;
  for (int k = 0; k <= n; ++k) {
    const double r = k * r_max / n, xj[3] = {r, 0.0, 0.0};
    double u1[4] = {0, 0, 0, 0}, u8[4] = {0, 0, 0, 0};
    c6_2a_fij(u1, u1 + 2, q, q, xi, xj, 1.0, 0.0);
    c6_2e_fij(u8, u8 + 2, q, q, xi, xj, 1.0, 0.0);
    const double e1 = u1[0] * q[0], e8 = u8[0] * q[0];
    std::printf("%12.8lf %12.8lf %12.8lf\n", r, e1, e8);
    // A bare sum of r^2 e, without the step r_max / n or an angular factor, so the totals compare
    // the two kernels only on the same grid.
    s1 += r * r * e1;
    s8 += r * r * e8;
  }
  std::printf("# %12.8lf\n", s1);
  std::printf("# %12.8lf\n", s8);
}

namespace {

// F by the branch rule of c6_fe3, with the check's own copies of the branches.
void fe3_check(double* out, double y) {
  // These formulas repeat c6_fe3_1 and c6_fe3_0 by hand. A change there does not reach this check
  // until it is copied here.
  if (y > 1.0) {
    const double e = std::exp(-y), y2 = y * y, y3 = y2 * y;
    const double N = 1.0 - e - (y * e + y2 * e / 2.0);
    out[0] = N / y3;
    out[1] = -3.0 * (N - y3 * e / 6.0) / (y3 * y);
    out[2] = 12.0 * (N - y3 * e / 6.0 - y3 * y * e / 24.0) / (y3 * y2);
    return;
  }
  const double e = std::exp(-y);
  double S = 1.0 / 120.0, tau = 1.0 / 120.0;
  for (int i = 6; i < 64; ++i) {
    tau *= y / i;
    if (S + tau == S) break;
    S += tau;
  }
  const double G = S * y + 1.0 / 24.0;
  out[0] = e * (G * y + 1.0 / 6.0);
  out[1] = -3.0 * e * G;
  out[2] = 12.0 * e * S;
}

}  // namespace

void c6_fe3_test2(double y) {
  // The step is relative to y, so y must not be 0. Close to y = 1 the two displaced points fall on
  // different branches, and any mismatch between them is magnified by 1/(2h), about 32768.
  const double h = y * std::ldexp(1.0, -16);
  double f[3], p[3], m[3];
  fe3_check(f, y);
  fe3_check(p, y + h);
  fe3_check(m, y - h);
  std::printf("x=%18.16lf f=%17.15lf g=%18.15lf (%18.15lf) h=%18.15lf (%18.15lf)\n", y, f[0], f[1],
              f[1] - (p[0] - m[0]) / (2 * h), f[2], f[2] - (p[1] - m[1]) / (2 * h));
}

void c6_fe3_test0(int n, int k) {
  // Walks 2n + 1 points spaced 2^-k around the switch and evaluates both branches at each. For n =
  // 2 and k = 3 these are 0.75, 0.875, 1, 1.125 and 1.25. Keep n below 2^k so that y stays
  // positive.
  for (int i = -n; i <= n; ++i) {
    const double y = 1.0 + i * std::ldexp(1.0, -k);
    double a[3], b[3];
    // Order 0 fills only the first slot, so a[1], a[2] and their b counterparts hold no values
    // here.
    c6_fe3_1(a, 0, y);
    const int stop = c6_fe3_0(b, 0, y);
    std::printf("x=%18.16lf f=%18.16lf,%18.16lf (%19.16lf) %3d\n", y, a[0], b[0], a[0] - b[0], stop);
    c6_fe3_test2(y);
  }
}

}  // namespace qv
