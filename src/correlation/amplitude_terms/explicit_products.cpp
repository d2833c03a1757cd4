// Explicit products and contractions, no Fock or integral block
// (summation over repeated indices c, d virtual, k, l occupied):
//   sci_S2T11  R2(a,b,i,j) += x [U1(a,i) V1(b,j) + V1(a,i) U1(b,j) - U1(a,j) V1(b,i) - V1(a,j) U1(b,i)]
//   uci_S2T11  same-spin blocks as sci_S2T11, the mixed block
//              R2ab(a,B,i,J) += x [V1a(a,i) U1b(B,J) + U1a(a,i) V1b(B,J)]
//   rci_S2T11  R2(a,b,i,j) += x [U1(a,i) V1(b,j) + V1(a,i) U1(b,j)]
//   sci_S11T2  R1(a,i) += x X2(a,c,i,k) U1(c,k)
//   rci_S11T2  R1(a,i) += x [2 X2(a,c,i,k) - X2(c,a,i,k)] U1(c,k)
//   sci_T12    the nine cyclic products U1(p,m) X2(q,r,n,o) on each canonical
//              triple, written on its 36 signed positions
//   rci_T12    R3 += x [(X2(a,b,i,j) - X2(b,a,i,j)) U1(c,k) + X2(b,c,j,k) U1(a,i)
//              - X2(a,c,j,k) U1(b,i) - X2(b,c,i,k) U1(a,j) + X2(a,c,i,k) U1(b,j)]
//   sci_S21T3  U1(c,k) X3(a,b,c,i,j,k) on each canonical pair, four signed positions
//   sci_S12T3  R1(a,i) += x/4 X2(c,d,k,l) X3(a,c,d,i,k,l)
//   rci_S12T3  its closed-shell form over restricted triples of rci_T12 shape
// No scratch; positions in 64 bits.
//
// Tests: tests/correlation/amplitude_terms/explicit_products_test.cpp.
#include "correlation/amplitude_terms/explicit_products.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

// The antisymmetrised singles product into one same-spin doubles block.
void same_spin_s2t11(double* R2, const double* U1, const double* V1, double x, Index no, Index nv) {
  // U1 and V1 share the virtual extent nv as leading dimension, so one extent places both.
  auto u = [&](Index a, Index i) { return U1[at2(a, i, nv)]; };
  auto v = [&](Index a, Index i) { return V1[at2(a, i, nv)]; };
  // The sum runs over all positions without a canonical restriction. Swapping a with b or i with j
  // only changes the sign, so R2 keeps the antisymmetry it came with. For a = b or i = j the four
  // products cancel in pairs, up to rounding.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          R2[at4(a, b, i, j, nv, nv, no)] +=
              x * (u(a, i) * v(b, j) + v(a, i) * u(b, j) - u(a, j) * v(b, i) - v(a, j) * u(b, i));
}

}  // namespace

void sci_S2T11(double* R2, const double* U1, const double* V1, double x, int No, int Nv) {
  same_spin_s2t11(R2, U1, V1, x, No, Nv);
}

// The scale x stands between V1a and V1b, so the vectors cannot be passed in one run.
void uci_S2T11(double* R2aa, double* R2bb, double* R2ab, const double* U1a, const double* U1b, const double* V1a,
               double x, const double* V1b, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  same_spin_s2t11(R2aa, U1a, V1a, x, oa, va);
  same_spin_s2t11(R2bb, U1b, V1b, x, ob, vb);
  // An alpha index never exchanges with a beta one, so the two exchange products of the same-spin
  // blocks are absent and each spin keeps its own extents.
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a)
          R2ab[at4(a, b, i, j, va, vb, oa)] +=
              x * (V1a[at2(a, i, va)] * U1b[at2(b, j, vb)] + U1a[at2(a, i, va)] * V1b[at2(b, j, vb)]);
}

// Exchanging the pairs (a,i) and (b,j) leaves the sum unchanged, so R2(a,b,i,j) = R2(b,a,j,i)
// survives the update. Elements with a = b do not vanish here: with U1 = V1 each element gains 2x
// U1(a,i) U1(b,j).
void rci_S2T11(double* R2, const double* U1, const double* V1, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a)
          R2[at4(a, b, i, j, nv, nv, no)] +=
              x * (U1[at2(a, i, nv)] * V1[at2(b, j, nv)] + V1[at2(a, i, nv)] * U1[at2(b, j, nv)]);
}

// R1 must not overlap U1 or X2, since it is written while later elements still read them.
void sci_S11T2(double* R1, const double* U1, const double* X2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += X2[at4(a, c, i, k, nv, nv, no)] * U1[at2(c, k, nv)];
      R1[at2(a, i, nv)] += x * s;
    }
}

void rci_S11T2(double* R1, const double* U1, const double* X2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      // For c = a the two X2 elements coincide and the weight 2 - 1 leaves X2(a,a,i,k) once.
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c)
          s += (2 * X2[at4(a, c, i, k, nv, nv, no)] - X2[at4(c, a, i, k, nv, nv, no)]) * U1[at2(c, k, nv)];
      R1[at2(a, i, nv)] += x * s;
    }
}

void sci_T12(double* R3, const double* U1, const double* X2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto u = [&](Index a, Index i) { return U1[at2(a, i, nv)]; };
  auto t = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  // The ordered loops include equal indices, so that the zeros of those positions get written as
  // well.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j <= k; ++j)
      for (Index i = 0; i <= j; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b <= c; ++b)
            for (Index a = 0; a <= b; ++a) {
              const Index v[3] = {a, b, c}, o[3] = {i, j, k};
              double s = 0;
              // Cyclic shifts of three indices are even, so all nine products enter with a plus
              // sign. For p = 1, m = 2 the product is U1(b,k) X2(c,a,i,j). This relies on X2 being
              // antisymmetric, as X2(c,a,i,j) stands for -X2(a,c,i,j).
              for (int p = 0; p < 3; ++p)
                for (int m = 0; m < 3; ++m)
                  s += u(v[p], o[m]) * t(v[(p + 1) % 3], v[(p + 2) % 3], o[(m + 1) % 3], o[(m + 2) % 3]);
              // Only the canonical element's old value is carried over. R3 must therefore be
              // antisymmetric on entry, or what its other positions held is lost.
              double y = R3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] + x * s;
              // With a <= b <= c and i <= j <= k, comparing neighbours finds every repeated index.
              // Signed copies of opposite sign then share a position, so only zero is consistent.
              if (a == b || b == c || i == j || j == k) y = 0;
              amplitude::scatter_triples(R3, {a, b, c}, {i, j, k}, y, nv, no);
            }
}

// R3 is antisymmetric in a, b and in i, j but not in c or k, which is why every position is summed
// directly instead of being scattered from a canonical one. The i, j part needs X2(a,b,i,j) =
// X2(b,a,j,i).
void rci_T12(double* R3, const double* U1, const double* X2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto u = [&](Index a, Index i) { return U1[at2(a, i, nv)]; };
  auto t = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a)
              R3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] +=
                  x * ((t(a, b, i, j) - t(b, a, i, j)) * u(c, k) + t(b, c, j, k) * u(a, i) - t(a, c, j, k) * u(b, i) -
                       t(b, c, i, k) * u(a, j) + t(a, c, i, k) * u(b, j));
}

void sci_S21T3(double* R2, const double* U1, const double* X3, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          double s = 0;
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c) s += U1[at2(c, k, nv)] * X3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
          // The other three positions are overwritten below, so their earlier contents count only
          // through the antisymmetry of R2.
          double y = R2[at4(a, b, i, j, nv, nv, no)] + x * s;
          // For a = b the positions of y and -y coincide, and without this the last write would
          // decide the value.
          if (a == b || i == j) y = 0;
          R2[at4(a, b, i, j, nv, nv, no)] = y;
          R2[at4(b, a, j, i, nv, nv, no)] = y;
          R2[at4(b, a, i, j, nv, nv, no)] = -y;
          R2[at4(a, b, j, i, nv, nv, no)] = -y;
        }
}

void sci_S12T3(double* R1, const double* X2, const double* X3, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  // The free sums meet each pair c < d, k < l four times, with the signs of X2 and X3 cancelling
  // in the product, so a quarter counts it once.
  const double f = 0.25 * x;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k)
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c)
              s += X2[at4(c, d, k, l, nv, nv, no)] * X3[at6(a, c, d, i, k, l, nv, nv, nv, no, no)];
      R1[at2(a, i, nv)] += f * s;
    }
}

void rci_S12T3(double* R1, const double* X2, const double* X3, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  const double f = 0.25 * x;
  auto t = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto w = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return X3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k)
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) {
              // These three elements enter only with the weight t(c,d,k,l) - t(d,c,k,l), so they
              // drop out wherever X2 is symmetric in c and d.
              const double cycl = w(c, d, a, i, k, l) + w(d, a, c, i, k, l) + w(c, d, a, k, l, i);
              // One of the two w(a,c,d,i,k,l) joins cycl under that difference. The other,
              // w(a,d,c,i,l,k), the t(c,d,l,k) product and t(d,c,k,l) w(a,d,c,i,k,l) give four
              // equal sums once c, d and k, l are relabelled, given X2(c,d,k,l) = X2(d,c,l,k). The
              // factor 0.25 turns the four into one, so changing a single term breaks the balance.
              s += t(c, d, k, l) * (2 * w(a, c, d, i, k, l) + cycl + w(a, d, c, i, l, k)) +
                   t(c, d, l, k) * w(a, c, d, i, l, k) +
                   t(d, c, k, l) * (w(a, d, c, i, k, l) - w(a, c, d, i, k, l) - cycl);
            }
      R1[at2(a, i, nv)] += f * s;
    }
}

}  // namespace qv
