// Electrostatic and dispersion radial functions.
//
// E(x; xc) is expz with flag 1 (exp(-x), bridged smoothly to 0 at xc) and
// f_n(x; xc) is exppnz with flag 1 (Tang-Toennies, 1 from xc on); their
// x-derivatives times a (a^2) give the r-derivatives. A radial function
// g(r) goes to Cartesian form by gradient (g'/r) d and Hessian
// (g'' - g'/r) d d^T / r^2 + (g'/r) I. The damped tensors are F T with the
// bare solid-harmonic tensors T of mm_v0ll and the product rule for their
// derivatives: T'_k = F T_k + F_k T, T'_kl = F T_kl + F_k T_l + F_l T_k + F_kl T.
// Tests: tests/models/mm/force_field/electrostatic_functions_test.cpp.
#include "models/mm/force_field/electrostatic_functions.hpp"

#include <cmath>
#include <cstdint>

#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

// Entry p stands for (i, j) with p = i(i + 1)/2 + j, j <= i, so p = 3 is (2, 0), the xz element.
// The tables also pick the gradient blocks that go with each Hessian block in mm_fvll, so the
// order must stay that of mm_v0ll.
constexpr int kPackedI[6] = {0, 1, 1, 2, 2, 2};  // packed (xx, xy, yy, xz, yz, zz): rows
constexpr int kPackedJ[6] = {0, 0, 1, 0, 1, 2};  // and columns

double distance(double* d, const double* xa, const double* xb) {
  for (int k = 0; k < 3; ++k) d[k] = xa[k] - xb[k];
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Needs r > 0. For g = 1/r at d = (0, 0, 2), g1 = -1/4 and g2 = 1/4 give t = -1/8 and u = 3/32,
// hence z gradient -1/4, xx = -1/8 and zz = 3/32 * 4 - 1/8 = 1/4.
void radial(double* out, const double* d, double r, int order, double g, double g1, double g2) {
  out[0] = g;
  if (order < 1) return;
  const double t = g1 / r;
  for (int k = 0; k < 3; ++k) out[1 + k] = t * d[k];
  if (order < 2) return;
  const double u = (g2 - t) / (r * r);
  for (int p = 0; p < 6; ++p) out[4 + p] = u * d[kPackedI[p]] * d[kPackedJ[p]] + (kPackedI[p] == kPackedJ[p] ? t : 0);
}

// Negative orders count as 0 and orders above 2 as 2, so the callers fill at most ten components.
int clamp_order(int order) { return order <= 0 ? 0 : order == 1 ? 1 : 2; }

}  // namespace

void mm_v0(double* out, const double* xa, const double* xb, int order) {
  double d[3];
  const double r = distance(d, xa, xb);
  radial(out, d, r, clamp_order(order), 1 / r, -1 / (r * r), 2 / (r * r * r));
}

void mm_fv0(double* out, const double* xa, const double* xb, int full, int order, double b, double a, double rc) {
  double d[3];
  const double r = distance(d, xa, xb);
  const int o = clamp_order(order);
  // From rc on E stays zero, which leaves the bare 1/r with full set and exactly nothing without
  // it.
  double E[4] = {};
  if (r < rc) {
    expz(E, o, 1, a * r, a * rc);
    // expz differentiates by its argument a r; the factors a and a^2 turn that into derivatives by
    // r.
    E[1] *= a;
    E[2] *= a * a;
  }
  // The two forms differ by exactly 1/r, so full = 0 is the correction to add where the bare
  // interaction is already summed elsewhere.
  const double f0 = full ? 1.0 : 0.0;
  const double ri = 1 / r;
  const double v = f0 * ri - E[0] * ri + a * b * E[0];
  const double v1 = -f0 * ri * ri - (E[1] * ri - E[0] * ri * ri) + a * b * E[1];
  const double v2 = 2 * f0 * ri * ri * ri - (E[2] * ri - 2 * E[1] * ri * ri + 2 * E[0] * ri * ri * ri) + a * b * E[2];
  radial(out, d, r, o, v, v1, v2);
}

void mm_v6(double* out, const double* xa, const double* xb, int order) {
  double d[3];
  const double r = distance(d, xa, xb);
  const double r6 = 1 / std::pow(r, 6);
  radial(out, d, r, clamp_order(order), r6, -6 * r6 / r, 42 * r6 / (r * r));
}

void mm_fv6(double* out, const double* xa, const double* xb, int n, int full, int order, double a, double rc) {
  double d[3];
  const double r = distance(d, xa, xb);
  const int o = clamp_order(order);
  // These values hold from rc on: undamped r^-6 with full set, and zero without it because F[0] -
  // c = 0.
  double F[3] = {1, 0, 0};
  if (r < rc) {
    exppnz(F, nullptr, n, o, 1, a * r, a * rc);
    F[1] *= a;
    F[2] *= a * a;
  }
  const double c = full ? 0.0 : 1.0;
  const double g = 1 / std::pow(r, 6), g1 = -6 * g / r, g2 = 42 * g / (r * r);
  // Product rule for (F - c) r^-6; the constant c drops out of F' and F'', so only the
  // undifferentiated factor carries it.
  radial(out, d, r, o, (F[0] - c) * g, F[1] * g + (F[0] - c) * g1, F[2] * g + 2 * F[1] * g1 + (F[0] - c) * g2);
}

void mm_fpv(double* out, const double* d, int kind, int n, int order, double a, double r0, double rc) {
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const int o = clamp_order(order);
  double f = 0, f1 = 0, f2 = 0;
  if (kind == 1 || kind == -1) {
    double F[3] = {1, 0, 0};
    if (r < rc) {
      // A tensor of total degree n is damped with order 2n, so a pair of degrees 2 and 1 uses f_6.
      exppnz(F, nullptr, 2 * n, o, 1, a * r, a * rc);
      F[1] *= a;
      F[2] *= a * a;
    }
    // Subtracting 1 leaves the derivatives as they are, so kinds 1 and -1 share f1 and f2.
    f = kind == 1 ? F[0] : F[0] - 1;
    f1 = F[1];
    f2 = F[2];
  } else {
    // Power factor P = c r^p with its logarithmic exponent p, times E.
    double P, p;
    // The last branch does not touch E, so its unit value leaves the plain power P undamped.
    double E[4] = {1, 0, 0, 0};
    if (kind == 2) {
      // r^(n+1) times (a r/n)^n grows as r^(2n+1): n = 2 gives p = 5. Degree 0 has no second
      // factor, and the test for it avoids dividing by n = 0.
      p = 2 * n + 1;
      P = std::pow(r, n + 1) * (n == 0 ? 1.0 : std::pow(a * r / n, n));
      expz(E, o, 1, a * r - n, a * rc - n);
      E[1] *= a;
      E[2] *= a * a;
    } else if (kind == 3) {
      // At r = r0 both the second power and the exponential are 1. With r0 = 0, as mm_fvm0 and
      // mm_fvmm pass it, the exponent a r0 is 0 and pow returns 1, leaving r^(n+1) E(a r).
      p = n + 1 + a * r0;
      P = std::pow(r, n + 1) * std::pow(r / r0, a * r0);
      expz(E, o, 1, a * (r - r0), a * (rc - r0));
      E[1] *= a;
      E[2] *= a * a;
    } else {
      p = n + 1;
      P = std::pow(r, n + 1);
    }
    // For a pure power P' = p P/r and P'' = p(p - 1)P/r^2; with p = 5 these are 5P/r and 20P/r^2.
    const double P1 = p * P / r, P2 = p * (p - 1) * P / (r * r);
    f = P * E[0];
    f1 = P1 * E[0] + P * E[1];
    f2 = P2 * E[0] + 2 * P1 * E[1] + P * E[2];
  }
  radial(out, d, r, o, f, f1, f2);
}

void mm_fvll(double* out, const double* xa, const double* xb, int kind, int la, int lb, double a, double r0,
             double rc, int order) {
  const int o = clamp_order(order);
  double d[3];
  distance(d, xa, xb);
  // The bare tensors are written into out and then damped in place, from the Hessian down to the
  // value. Each step reads lower blocks that must still be bare, so the three steps cannot change
  // places.
  mm_v0ll(out, d, la, lb, o);
  if (kind == 0) return;
  double F[10];
  mm_fpv(F, d, kind, la + lb, o, a, r0, rc);
  const int m = (2 * la + 1) * (2 * lb + 1);
  double* T = out;
  if (o >= 2) {
    for (int p = 0; p < 6; ++p) {
      // For la = 2, lb = 1 a block has m = 15 entries; the xz block (p = 3) starts at 105 and uses
      // the z gradient at 45 and the x gradient at 15.
      double* Tkl = out + (4 + p) * m;
      const double* Tk = out + (1 + kPackedI[p]) * m;
      const double* Tl = out + (1 + kPackedJ[p]) * m;
      for (int e = 0; e < m; ++e)
        Tkl[e] = F[0] * Tkl[e] + F[1 + kPackedI[p]] * Tl[e] + F[1 + kPackedJ[p]] * Tk[e] + F[4 + p] * T[e];
    }
  }
  if (o >= 1)
    for (int k = 0; k < 3; ++k) {
      double* Tk = out + (1 + k) * m;
      for (int e = 0; e < m; ++e) Tk[e] = F[0] * Tk[e] + F[1 + k] * T[e];
    }
  for (int e = 0; e < m; ++e) T[e] *= F[0];
}

void mm_fvm0(double* out, const double* xa, const double* xb, const double* ea, int kind, int L, double b,
             double rc, int order) {
  const int o = clamp_order(order);
  const int nc = o == 0 ? 1 : o == 1 ? 4 : 10;
  const int slots = (L + 1) * (L + 1) - 1;
  // Room for degree 3 with all ten components, so L must not exceed 3.
  double block[7 * 10];
  for (int l = 1; l <= L; ++l) {
    // The harmonic mean of the two exponents: 2 and 6 give 24/8 = 3, and equal exponents give
    // themselves back.
    const double e = ea ? 2 * ea[l - 1] * b / (ea[l - 1] + b) : 0.0;
    mm_fvll(block, xa, xb, kind, l, 0, e, 0, rc, o);
    // Degree l starts at slot l^2 - 1, so degrees 1, 2 and 3 begin at 0, 3 and 8 of the 15 slots
    // for L = 3.
    for (int c = 0; c < nc; ++c)
      for (int s = 0; s < 2 * l + 1; ++s) out[c * slots + l * l - 1 + s] = block[c * (2 * l + 1) + s];
  }
}

void mm_fvmm(double* out, const double* xp, const double* xc, const double* ep, const double* ec, int kind,
             double rc, int Lp, int Lc, int order) {
  // With no multipoles on either side out is left untouched.
  if (Lp <= 0 || Lc <= 0) return;
  const int o = clamp_order(order);
  const int nc = o == 0 ? 1 : o == 1 ? 4 : 10;
  const int R = (Lp + 1) * (Lp + 1) - 1, C = (Lc + 1) * (Lc + 1) - 1;
  double block[49 * 10];
  for (int lc = 1; lc <= Lc; ++lc)
    for (int lp = 1; lp <= Lp; ++lp) {
      // ec is read whenever ep is given, so the two exponent lists must come together.
      const double e = ep ? 2 * ep[lp - 1] * ec[lc - 1] / (ep[lp - 1] + ec[lc - 1]) : 0.0;
      mm_fvll(block, xp, xc, kind, lp, lc, e, 0, rc, o);
      const int br = 2 * lp + 1, bc = 2 * lc + 1;
      // Each small block goes into the large column-major matrix. With Lp = 2 and Lc = 1, R = 8,
      // and the block lp = 2, lc = 1 starts at row 3: its first two columns begin at 3 and 11.
      for (int c = 0; c < nc; ++c)
        for (int j = 0; j < bc; ++j)
          for (int i = 0; i < br; ++i)
            out[int64_t{c} * R * C + (lc * lc - 1 + j) * R + lp * lp - 1 + i] = block[c * br * bc + j * br + i];
    }
}

void mm_fqmb(double* out, const double* xa, const double* xb, const double* c, int kind, int L, double a,
             double r0, double rc, int order) {
  if (L < 1) return;
  const int o = clamp_order(order);
  const int nd = o == 0 ? 1 : o == 1 ? 4 : 10;
  const int W = (L + 1) * (L + 1) - 1;
  double block[7 * 10];
  for (int l = 1; l <= L; ++l) {
    // One a and one r0 serve every degree here, unlike the combined exponents of mm_fvm0, but the
    // damping still changes with l because mm_fpv takes the total degree.
    mm_fvll(block, xa, xb, kind, l, 0, a, r0, rc, o);
    const double s = c ? c[l - 1] : 1.0;
    for (int k = 0; k < nd; ++k)
      for (int m = 0; m < 2 * l + 1; ++m) out[k * W + l * l - 1 + m] = s * block[k * (2 * l + 1) + m];
  }
}

}  // namespace qv
