// Rotation matrices of Cartesian monomials: the driver over degrees and
// derivative blocks. The degree steps F_l(P, B) are bilinear, so the
// derivative blocks follow from the product rule
//   dM_l/dk = F(M_{l-1}, dR/dk) + F(dM_{l-1}/dk, R),
//   d2M_l/djdk = F(M, d2R) + F(dM/dk, dR/dj) + F(dM/dj, dR/dk) + F(d2M, R),
// summed in place (the steps add into their output). Steps 2..6 are generated
// (tools/gen, family cartesian_rotation). Tested in
// tests/integrals/auxiliary/cartesian_rotation_test.cpp against p(R x) evaluated directly.
#include "integrals/auxiliary/cartesian_rotation.hpp"

#include "integrals/auxiliary/angular_index.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

void xyzrot00(double*, const double*, const double*) {}

void xyzrot01(double* out, const double*, const double* B) {
  for (int i = 0; i < 9; i++) out[i] = B[i];
}

const XyzrotStep xyzrotl[kXyzrotMaxDegree + 1] = {xyzrot00, xyzrot01, xyzrot02, xyzrot03,
                                                  xyzrot04, xyzrot05, xyzrot06};

void xyzrot(double** M, const double* R, int L, int nd) {
  if (L < 0) return;
  // The step table ends at degree 6; a larger degree would read past it.
  if (L > kXyzrotMaxDegree) stopf("xyzrot: degree %d above %d\n", L, kXyzrotMaxDegree);
  const int nb = nd <= 0 ? 1 : (nd == 1 ? 4 : 10);
  M[0][0] = 1.0;
  if (nb > 1) clear(M[0] + 1, nb - 1, 0.0);
  if (L == 0) return;
  for (int b = 0; b < nb; b++) xyzrot01(M[1] + 9 * b, nullptr, R + 9 * b);
  for (int l = 2; l <= L; l++) {
    const XyzrotStep F = xyzrotl[l];
    const int s = ncart(l) * ncart(l);
    const int sp = ncart(l - 1) * ncart(l - 1);
    double* out = M[l];
    const double* P = M[l - 1];
    clear(out, static_cast<int64_t>(nb) * s, 0.0);
    F(out, P, R);
    if (nd >= 1) {
      for (int k = 1; k <= 3; k++) {
        F(out + k * s, P, R + 9 * k);
        F(out + k * s, P + k * sp, R);
      }
    }
    if (nd >= 2) {
      for (int j = 1; j <= 3; j++) {
        for (int k = 1; k <= j; k++) {
          const int o = 3 + j * (j - 1) / 2 + k;
          F(out + o * s, P, R + 9 * o);
          F(out + o * s, P + k * sp, R + 9 * j);
          F(out + o * s, P + j * sp, R + 9 * k);
          F(out + o * s, P + o * sp, R);
        }
      }
    }
  }
}

}  // namespace qv
