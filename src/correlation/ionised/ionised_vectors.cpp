// Updates, scalar products and closed-shell densities of the ionised-state
// vectors. In the densities g(Z;a,i,j) = 2 Z(a;i,j) - Z(a;j,i), the
// closed-shell weight of a 2h1p element; every element is visited.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the CISD(I)
// densities are derivatives of the state's energy by the blocks).
#include "correlation/ionised/ionised_vectors.hpp"

#include <cstdint>

namespace qv {

namespace {

// Advances the one-hole and two-hole-one-particle amplitudes of an ionised state by a residual
// over an orbital-energy denominator, takes their scalar products, and forms their density
// contributions. The routines are free functions over dense arrays owned by the caller, and the
// 2h1p arrays have the particle index fastest, then the first hole. Updates and densities
// accumulate into their outputs, so the caller initialises those first, whereas the scalar
// products overwrite theirs. The unrestricted updates apply the same quotient to each spin block,
// with separate dimensions for the two holes.
inline int64_t x2(int a, int i, int j, int No, int Nv) { return a + int64_t{Nv} * (i + int64_t{No} * j); }

}  // namespace

// Only the diagonal of Foo is read, and Foo(i,i) + shift must be nonzero for each i. With R1 =
// 0.1, Foo(i,i) = -0.5 and no shift, the amplitude changes by -0.2.
void sci_TI1(double* X1, const double* R1, const double* Foo, int No, double shift) {
  for (int i = 0; i < No; ++i) X1[i] += R1[i] / (Foo[i + int64_t{No} * i] + shift);
}
// A single hole has no partner to exchange with, so the closed-shell step is the same division.
void rci_TI1(double* X1, const double* R1, const double* Foo, int No, double shift) { sci_TI1(X1, R1, Foo, No, shift); }

// The old value is read at i <= j alone; whatever the (j,i) image held before is overwritten,
// which restores exact antisymmetry at each update.
void sci_TI2(double* X2, const double* R2, const double* Foo, const double* Fvv, int No, int Nv, double shift) {
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i)
      for (int a = 0; a < Nv; ++a) {
        const int64_t at = x2(a, i, j, No, Nv);
        // A diagonal element i + o i is addressed as i (o + 1): for o = 5 and i = 2 that is 12.
        double x = X2[at] + R2[at] / (Foo[i * (o + 1)] + Foo[j * (o + 1)] - Fvv[a * (v + 1)] + shift);
        if (i == j) x = 0.0;
        X2[at] = x;
        X2[x2(a, j, i, No, Nv)] = -x;
      }
}
// Without spin labels X2(a;i,j) and X2(a;j,i) are independent, so the loop covers both hole orders
// and imposes no sign relation or zero diagonal.
void rci_TI2(double* X2, const double* R2, const double* Foo, const double* Fvv, int No, int Nv, double shift) {
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) {
        const int64_t at = x2(a, i, j, No, Nv);
        X2[at] += R2[at] / (Foo[i * (o + 1)] + Foo[j * (o + 1)] - Fvv[a * (v + 1)] + shift);
      }
}

void rci_SI1(const double* X, const double* Y, double* s, int n) {
  *s = 0.0;
  for (int i = 0; i < n; ++i) *s += X[i] * Y[i];
}
// The weight sits on X alone, yet exchanging X and Y gives the same value because both hole orders
// are summed. For i = j the bracket reduces to X(a;i,i), a weight of one.
void rci_SI2(const double* X, const double* Y, double* s, int No, int Nv) {
  *s = 0.0;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) *s += (2.0 * X[x2(a, i, j, No, Nv)] - X[x2(a, j, i, No, Nv)]) * Y[x2(a, i, j, No, Nv)];
}

// Averaging the two products keeps the added term symmetric in i and j. Its trace is -sum X1 Y1,
// so a normalised X1 = Y1 lowers the trace of Doo by one.
void rci_DI11(const double* X1, const double* Y1, double* Doo, int No) {
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i) Doo[i + int64_t{No} * j] -= 0.5 * (X1[j] * Y1[i] + X1[i] * Y1[j]);
}

void rci_DI12(const double* X1, const double* X2, double* Dvo, double* Pvooo, int No, int Nv) {
  const int64_t o = No, v = Nv;
  auto g = [&](int a, int i, int j) { return 2.0 * X2[x2(a, i, j, No, Nv)] - X2[x2(a, j, i, No, Nv)]; };
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a) {
      double s = 0.0;
      for (int k = 0; k < No; ++k) s += g(a, i, k) * X1[k];
      Dvo[a + v * i] += s;
    }
  // A plain outer product with no summation: k carries X1, while g takes its holes as (j,i), the
  // reverse of their nesting in the loops. The array order is a, k, j, i from the fastest index.
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j)
      for (int k = 0; k < No; ++k)
        for (int a = 0; a < Nv; ++a) Pvooo[a + v * (k + o * (j + o * i))] -= g(a, j, i) * X1[k];
}

void rci_DI22(const double* X, const double* Y, double* Doo, double* Dvv, double* Poooo, double* Pvovo, double* Pvvoo,
              int No, int Nv) {
  const int64_t o = No, v = Nv;
  // The weighted factor goes on one vector of each product, and the terms below come in pairs with
  // X and Y exchanged, so that the result does not depend on which vector is passed first.
  auto gx = [&](int a, int i, int j) { return 2.0 * X[x2(a, i, j, No, Nv)] - X[x2(a, j, i, No, Nv)]; };
  auto gy = [&](int a, int i, int j) { return 2.0 * Y[x2(a, i, j, No, Nv)] - Y[x2(a, j, i, No, Nv)]; };
  auto xx = [&](int a, int i, int j) { return X[x2(a, i, j, No, Nv)]; };
  auto yy = [&](int a, int i, int j) { return Y[x2(a, i, j, No, Nv)]; };
  // The density index takes the first hole place in two terms and the second in the other two,
  // since the places are not equivalent. If the weighted product of X and Y is S, the trace here
  // is -2S and that of Dvv below is +S: two holes and one particle, a net loss of one electron for
  // S = 1.
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j) {
      double s = 0.0;
      for (int k = 0; k < No; ++k)
        for (int a = 0; a < Nv; ++a)
          s += xx(a, j, k) * gy(a, i, k) + gx(a, i, k) * yy(a, j, k) + xx(a, k, j) * gy(a, k, i) +
               gx(a, k, i) * yy(a, k, j);
      Doo[j + o * i] -= 0.5 * s;
    }
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b) {
      double s = 0.0;
      for (int k = 0; k < No; ++k)
        for (int l = 0; l < No; ++l) s += gx(a, l, k) * yy(b, l, k) + xx(b, l, k) * gy(a, l, k);
      Dvv[b + v * a] += 0.5 * s;
    }
  // The particle e is summed away and both holes stay open, so the weighted vector carries (j,i)
  // and the plain one (l,k).
  for (int k = 0; k < No; ++k)
    for (int l = 0; l < No; ++l)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) {
          double s = 0.0;
          for (int e = 0; e < Nv; ++e) s += gx(e, j, i) * yy(e, l, k) + xx(e, l, k) * gy(e, j, i);
          Poooo[j + o * (i + o * (l + o * k))] += 0.5 * s;
        }
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a)
      for (int k = 0; k < No; ++k)
        for (int b = 0; b < Nv; ++b) {
          // Hole m is the spectator. In s, a goes with k and b with i, and m is summed in both
          // hole places; in t, b goes with k and a with i, both factors are weighted, and m stays
          // second.
          double s = 0.0, t = 0.0;
          for (int m = 0; m < No; ++m) {
            s += xx(a, k, m) * gy(b, i, m) + gy(b, m, i) * xx(a, m, k) + gx(b, i, m) * yy(a, k, m) +
                 gx(b, m, i) * yy(a, m, k);
            t += gx(b, k, m) * gy(a, i, m) + gx(a, i, m) * gy(b, k, m);
          }
          // The two targets order their indices differently, b, k, a, i here and b, a, k, i below,
          // so their strides cannot be interchanged.
          Pvovo[b + v * (k + o * (a + v * i))] -= 0.5 * s;
          Pvvoo[b + v * (a + v * (k + o * i))] += 0.5 * t;
        }
}

}  // namespace qv

namespace qv {

// The spins do not mix at this level: each has its own occupied count and Foo, and they share the
// shift.
void uci_TI1(double* X1a, double* X1b, const double* R1a, const double* R1b, const double* Fooa, const double* Foob,
             double shift, int Noa, int Nob) {
  sci_TI1(X1a, R1a, Fooa, Noa, shift);
  sci_TI1(X1b, R1b, Foob, Nob, shift);
}

namespace {

// X2(a;i,j) += R2(a;i,j) / (Fi(i,i) + Fj(j,j) - Fv(a,a) + shift).
void divide(double* X2, const double* R2, const double* Fi, const double* Fj, const double* Fv, double shift, int Ni,
            int Nj, int Nv) {
  // The stride over j is ni; nj serves only to reach the diagonal of Fj, so unequal hole counts
  // work. With Ni = 3, Nj = 2, Nv = 4, element (1;2,1) is at 1 + 4 (2 + 3) = 21 of 24.
  const int64_t ni = Ni, nj = Nj, v = Nv;
  for (int j = 0; j < Nj; ++j)
    for (int i = 0; i < Ni; ++i)
      for (int a = 0; a < Nv; ++a) {
        const int64_t at = a + v * (i + ni * j);
        X2[at] += R2[at] / (Fi[i * (ni + 1)] + Fj[j * (nj + 1)] - Fv[a * (v + 1)] + shift);
      }
}

}  // namespace

void uci_TI2(double* X2aa, double* X2bb, double* X2ab, double* X2ba, const double* R2aa, const double* R2bb,
             double shift, const double* R2ab, const double* R2ba, const double* Fooa, const double* Foob,
             const double* Fvva, const double* Fvvb, int Noa, int Nob, int Nva, int Nvb) {
  // Same-spin blocks are not antisymmetrised here. Their denominator is symmetric in the holes, so
  // they stay antisymmetric if the residual and the old vector are.
  divide(X2aa, R2aa, Fooa, Fooa, Fvva, shift, Noa, Noa, Nva);
  divide(X2bb, R2bb, Foob, Foob, Fvvb, shift, Nob, Nob, Nvb);
  // In the mixed blocks the particle and the first hole share a spin, and the second hole has the
  // other.
  divide(X2ab, R2ab, Fooa, Foob, Fvva, shift, Noa, Nob, Nva);
  divide(X2ba, R2ba, Foob, Fooa, Fvvb, shift, Nob, Noa, Nvb);
}

}  // namespace qv
