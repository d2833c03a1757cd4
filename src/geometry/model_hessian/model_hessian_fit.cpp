// The model Hessian of the MM0 sub-model "h": the four H0 kinds of term with
// parameters per atom type, over all pairs, triples and quadruples of atoms.
// Pair rules of two atoms x, y: exponent a = 2 alpha_x alpha_y/(alpha_x +
// alpha_y), offset t = (s - (R_x - R_y)^2/(2 s))/2 with s = R_x + R_y (0 when
// s = 0), cut distance rho = (Rc_x + Rc_y)/2 + r0_n; a term weighs the product
// of its prefactors times exp(sum over its bonds of a t).
//
// Tests: tests/geometry/model_hessian/model_hessian_fit_test.cpp.
#include "geometry/model_hessian/model_hessian_fit.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "geometry/model_hessian/h0_kernels.hpp"
#include "models/mm/mm0_data/mm0_data.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

// View of the parameter table for one kind of term: the caller picks the columns and the offset,
// the methods apply the pair rules. It borrows block and type, so both must outlive it. The rules
// a, t and rho are symmetric in x and y.
struct Rules {
  const Mm0Data* block;
  const int32_t* type;
  int p, alpha, rc;  // columns of the prefactor, the exponent and the cut radius
  double r0;
  const double* row(int atom) const { return block->atom + static_cast<int64_t>(type[atom]) * mm0col::kColumns; }
  double pre(int x) const { return row(x)[p]; }
  // Harmonic mean of the two exponents: 1 and 3 give 2 * 3 / 4 = 1.5, equal ones give themselves.
  // The sum ax + ay must not be zero.
  double a(int x, int y) const {
    const double ax = row(x)[alpha], ay = row(y)[alpha];
    return 2 * ax * ay / (ax + ay);
  }
  // Reads column kRa whatever rc is, so torsions cut at kR0 still take their offset from kRa.
  // Radii 3 and 1 give s = 4 and 0.5 * (4 - 0.5) = 1.75; equal radii give that radius.
  double t(int x, int y) const {
    const double rx = row(x)[mm0col::kRa], ry = row(y)[mm0col::kRa], s = rx + ry;
    return s == 0 ? 0.0 : 0.5 * (s - 0.5 * (rx - ry) * (rx - ry) / s);
  }
  double rho(int x, int y) const { return 0.5 * (row(x)[rc] + row(y)[rc]) + r0; }
};

// Blocks run by rows of the lower triangle: 00, 01, 11, 02, 12, 22, 03, 13, 23, 33. Diagonal
// blocks are symmetric and go through mm_add6c, the others need all nine entries. The order of
// atom must be that of the kernel's coordinates.
void add_four(double* H, double (*B)[9], const int* atom, double w) {
  int b = 0;
  for (int p = 0; p < 4; ++p) {
    for (int q = 0; q < p; ++q) mm_add9c(H, B[b++], atom[q], atom[p], w);
    mm_add6c(H, B[b++], atom[p], atom[p], w);
  }
}

// Prints the packed Hessian of m atoms' blocks times w and its eigen-decomposition.
void print_kernel(double (*B)[9], const double* const* x, int m, double w) {
  std::printf("x:\n");
  for (int a = 0; a < m; ++a) std::printf(" %12.8lf %12.8lf %12.8lf\n", x[a][0], x[a][1], x[a][2]);
  const int n = 3 * m;
  // Sized for m = 4 at most: n = 12 gives 12 * 13 / 2 = 78 packed entries and 144 for V. H starts
  // at zero because the blocks are added to it.
  double H[78] = {}, V[144], e[12];
  int b = 0;
  for (int p = 0; p < m; ++p) {
    for (int q = 0; q < p; ++q) mm_add9c(H, B[b++], q, p, w);
    mm_add6c(H, B[b++], p, p, w);
  }
  std::printf("H:\n");
  prmat(H, n, 0, 0);
  jacdiag(H, V, e, n, 0);
  std::printf("h:\n");
  prmat(e, 1, n, 0);
  std::printf("C:\n");
  prmat(V, n, n, 0);
}

}  // namespace

void mm_H0r2(double* H, const double* xyz, const int32_t* type, const Mm0Data* block, int N) {
  const Rules r{block, type, mm0col::kCq, mm0col::kA0, mm0col::kRa, block->r0[0]};
  double S[6];
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) {
      const double w = r.pre(i) * r.pre(j) * std::exp(r.a(i, j) * r.t(i, j));
      mm_h0ij(S, xyz + 3 * j, xyz + 3 * i, r.a(i, j), r.rho(i, j));
      mm_add6c(H, S, i, i, w);
      mm_add6c(H, S, j, j, w);
      // The coupling block is minus the diagonal one, so the term adds nothing to the force when
      // both atoms shift together.
      mm_add6c(H, S, i, j, -w);
    }
}

// Bends l-c-f with centre c. Taking l < f counts each bend once: N = 3 gives 3 terms, N = 4 gives
// 12.
void mm_H0r3(double* H, const double* xyz, const int32_t* type, const Mm0Data* block, int N) {
  const Rules r{block, type, mm0col::kH11, mm0col::kA1, mm0col::kRa, block->r0[1]};
  double B[6][9];
  for (int c = 0; c < N; ++c)
    for (int f = 0; f < N; ++f)
      for (int l = 0; l < f; ++l) {
        if (l == c || f == c) continue;
        // Each bond brings the prefactors of both its atoms, so the centre, shared by two bonds,
        // enters squared.
        const double w =
            r.pre(l) * r.pre(f) * r.pre(c) * r.pre(c) * std::exp(r.a(l, c) * r.t(l, c) + r.a(f, c) * r.t(f, c));
        mm_h0ijk(B[0], B[1], B[2], B[3], B[4], B[5], r.a(l, c), r.a(f, c), r.rho(l, c), r.rho(f, c), xyz + 3 * l,
                 xyz + 3 * f, xyz + 3 * c);
        // Same block order as in add_four, for the atoms l, f, c.
        mm_add6c(H, B[0], l, l, w);
        mm_add9c(H, B[1], l, f, w);
        mm_add6c(H, B[2], f, f, w);
        mm_add9c(H, B[3], l, c, w);
        mm_add9c(H, B[4], f, c, w);
        mm_add6c(H, B[5], c, c, w);
      }
}

void mm_H0r4(double* H, const double* xyz, const int32_t* type, const Mm0Data* block, int N) {
  double B[10][9];
  const Rules o{block, type, mm0col::kH22, mm0col::kA2, mm0col::kRa, block->r0[2]};
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < N; ++k)
      for (int l = 0; l < k; ++l)
        for (int m = 0; m < l; ++m) {
          if (i == k || i == l || i == m) continue;
          const double pi = o.pre(i);
          // The centre belongs to three bonds, hence the cube of its prefactor.
          const double w = o.pre(m) * o.pre(l) * o.pre(k) * pi * pi * pi *
                           std::exp(o.a(m, i) * o.t(m, i) + o.a(l, i) * o.t(l, i) + o.a(k, i) * o.t(k, i));
          mm_h0ijkl(B[0], B[1], B[2], B[3], B[4], B[5], o.a(m, i), o.a(l, i), o.a(k, i), o.rho(m, i), o.rho(l, i),
                    o.rho(k, i), B[6], B[7], B[8], B[9], xyz + 3 * m, xyz + 3 * l, xyz + 3 * k, xyz + 3 * i);
          const int atom[4] = {m, l, k, i};
          add_four(H, B, atom, w);
        }
  // Torsions share the exponent column and offset with the out-of-plane terms but change the
  // prefactor and cut columns.
  const Rules t{block, type, mm0col::kH33, mm0col::kA2, mm0col::kR0, block->r0[2]};
  for (int L = 0; L < N; ++L)
    for (int K = 0; K < L; ++K)
      for (int i = 0; i < N; ++i) {
        if (i == K || i == L) continue;
        for (int j = 0; j < N; ++j) {
          if (j == K || j == L || j == i) continue;
          const double pK = t.pre(K), pL = t.pre(L);
          // K and L each lie in two of the three bonds and enter squared, the ends i and j once.
          const double w = t.pre(i) * pK * pK * pL * pL * t.pre(j) *
                           std::exp(t.a(i, K) * t.t(i, K) + t.a(j, L) * t.t(j, L) + t.a(K, L) * t.t(K, L));
          mm_h0iklj(B[0], B[1], B[2], B[3], B[4], B[5], t.a(i, K), t.a(j, L), t.a(K, L), t.rho(i, K), t.rho(j, L),
                    t.rho(K, L), B[6], B[7], B[8], B[9], xyz + 3 * i, xyz + 3 * j, xyz + 3 * K, xyz + 3 * L);
          // Ends first, then the axis atoms, as the coordinates are passed to mm_h0iklj.
          const int atom[4] = {i, j, K, L};
          add_four(H, B, atom, w);
        }
      }
}

// x3 is the centre; alpha1 and rc1 belong to the bond x1-x3, alpha2 and rc2 to x2-x3. The weight w
// is used as given, with no exponential factor added.
void mm_h0ijk_test(const double* x1, const double* x2, const double* x3, double alpha1, double alpha2, double rc1,
                   double rc2, double w) {
  double B[6][9];
  mm_h0ijk(B[0], B[1], B[2], B[3], B[4], B[5], alpha1, alpha2, rc1, rc2, x1, x2, x3);
  const double* x[3] = {x1, x2, x3};
  print_kernel(B, x, 3, w);
}

// x4 is the centre, and the numbered parameters follow its bonds to x1, x2 and x3.
void mm_h0ijkl_test(const double* x1, const double* x2, const double* x3, const double* x4, double alpha1,
                    double alpha2, double alpha3, double rc1, double rc2, double rc3, double w) {
  double B[10][9];
  mm_h0ijkl(B[0], B[1], B[2], B[3], B[4], B[5], alpha1, alpha2, alpha3, rc1, rc2, rc3, B[6], B[7], B[8], B[9], x1, x2,
            x3, x4);
  const double* x[4] = {x1, x2, x3, x4};
  print_kernel(B, x, 4, w);
}

// x1 and x2 are the ends, x3-x4 the axis: the parameters belong to x1-x3, x2-x4 and x3-x4 in that
// order.
void mm_h0iklj_test(const double* x1, const double* x2, const double* x3, const double* x4, double alpha1,
                    double alpha2, double alpha3, double rc1, double rc2, double rc3, double w) {
  double B[10][9];
  mm_h0iklj(B[0], B[1], B[2], B[3], B[4], B[5], alpha1, alpha2, alpha3, rc1, rc2, rc3, B[6], B[7], B[8], B[9], x1, x2,
            x3, x4);
  const double* x[4] = {x1, x2, x3, x4};
  print_kernel(B, x, 4, w);
}

}  // namespace qv
