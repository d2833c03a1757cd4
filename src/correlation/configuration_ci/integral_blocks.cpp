// The dense integral blocks of the class products, cut out of the packed
// active integrals once per product so that every kernel reads unit-stride
// runs over external orbitals. Proved through the products in
// tests/correlation/configuration_ci/class_products_test.cpp.
#include "correlation/configuration_ci/integral_blocks.hpp"

#include "correlation/configuration_ci/slater_condon.hpp"

namespace qv {

// Writes np * nq * nr * ns doubles in one sweep, p fastest and s slowest, and the readers' strides
// rely on that order. A non-zero mode changes only the pairing of the orbitals, p with s and q
// with r; the loop order and the size of the output stay the same.
void gci2_Rnnnn(double* out, const double* R, int p0, int q0, int r0, int s0, int np, int nq, int nr, int ns,
                int mode) {
  if (ns <= 0 || nr <= 0) return;
  for (int s = s0; s < s0 + ns; ++s)
    for (int r = r0; r < r0 + nr; ++r)
      for (int q = q0; q < q0 + nq; ++q)
        for (int p = p0; p < p0 + np; ++p) *out++ = mode == 0 ? gci_R(R, p, q, r, s) : gci_R(R, p, s, q, r);
}

void gci2_RJK(double* J, double* K, const double* R, int j0, int i0, int nj, int ni, int nk) {
  if (ni <= 0 || nj <= 0 || nk <= 0) return;
  const int64_t stride = int64_t{ni} * nj;
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j)
      for (int k = 0; k < nk; ++k) {
        // Each k owns a slab of ni rows of nj. With ni = 2 and nj = 3, the element k = 1, i = 1, j
        // = 2 lands at 6 + 3 + 2 = 11, the last of the second slab.
        const int64_t at = k * stride + int64_t{i} * nj + j;
        // k serves as the orbital number itself, so the repeated orbital counts from 0 whatever i0
        // and j0 are.
        J[at] = gci_R(R, i0 + i, j0 + j, k, k);
        K[at] = gci_R(R, i0 + i, k, j0 + j, k);
      }
}

// Has to equal the sum of the take() calls in gci2_blocks, so a block added there needs its term
// here. For Ni = 1 and Nv = 2 both give 40: 7 for h, 19 for the four-index blocks and 14 for J and
// K.
int64_t gci2_blocks_size(int Ni, int Nv) {
  const int64_t i = Ni, v = Nv;
  return i * i * i * i + i * i * i * v + 2 * i * i * v * v + i * v * v * v + 2 * i * i * i + 2 * i * i * v +
         2 * i * v * v + i * i + i * v + v * v;
}

// The result owns nothing: it points into store and at h and R, which must all outlive it.
GciBlocks gci2_blocks(double* store, const double* h, const double* R, int Ni, int Nv) {
  const int64_t i = Ni, v = Nv;
  GciBlocks b{};
  b.h = h;
  b.R = R;
  b.Ni = Ni;
  b.Nv = Nv;
  double* at = store;
  auto take = [&](int64_t n) {
    double* p = at;
    at += n;
    return p;
  };
  double *Hii = take(i * i), *Hie = take(i * v), *Hee = take(v * v);
  for (int p = 0; p < Ni; ++p)
    for (int q = 0; q < Ni; ++q) Hii[p * i + q] = h[packed_index(p, q)];
  for (int p = 0; p < Ni; ++p)
    for (int a = 0; a < Nv; ++a) Hie[p * v + a] = h[packed_index(p, Ni + a)];
  for (int a = 0; a < Nv; ++a)
    for (int c = 0; c < Nv; ++c) Hee[a * v + c] = h[packed_index(Ni + a, Ni + c)];
  double *Riiii = take(i * i * i * i), *Reiii = take(i * i * i * v), *Reeii = take(i * i * v * v),
         *Xeeii = take(i * i * v * v), *Reeei = take(i * v * v * v);
  gci2_Rnnnn(Riiii, R, 0, 0, 0, 0, Ni, Ni, Ni, Ni, 0);
  gci2_Rnnnn(Reiii, R, Ni, 0, 0, 0, Nv, Ni, Ni, Ni, 0);
  gci2_Rnnnn(Reeii, R, Ni, Ni, 0, 0, Nv, Nv, Ni, Ni, 0);
  gci2_Rnnnn(Xeeii, R, Ni, Ni, 0, 0, Nv, Nv, Ni, Ni, 1);
  gci2_Rnnnn(Reeei, R, Ni, Ni, Ni, 0, Nv, Nv, Nv, Ni, 0);
  double *Jii = take(i * i * i), *Kii = take(i * i * i), *Jie = take(i * i * v), *Kie = take(i * i * v),
         *Jee = take(i * v * v), *Kee = take(i * v * v);
  gci2_RJK(Jii, Kii, R, 0, 0, Ni, Ni, Ni);
  gci2_RJK(Jie, Kie, R, Ni, 0, Nv, Ni, Ni);
  gci2_RJK(Jee, Kee, R, Ni, Ni, Nv, Nv, Ni);
  b.Hii = Hii, b.Hie = Hie, b.Hee = Hee, b.Riiii = Riiii, b.Reiii = Reiii, b.Reeii = Reeii, b.Xeeii = Xeeii;
  b.Reeei = Reeei, b.Jii = Jii, b.Kii = Kii, b.Jie = Jie, b.Kie = Kie, b.Jee = Jee, b.Kee = Kee;
  return b;
}

}  // namespace qv
