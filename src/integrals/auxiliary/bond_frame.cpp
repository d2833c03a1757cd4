// The bond frame of a two-centre block: the frame of Axyz2c, its harmonic
// rotation blocks of rotCll laid out degree by degree, and the sandwich
// with both atoms' rotations. Only the direction of v matters.
// Tests: tests/integrals/auxiliary/bond_frame_test.cpp.
#include "integrals/auxiliary/bond_frame.hpp"

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kMaxDegree = 3;
constexpr int kMax = (kMaxDegree + 1) * (kMaxDegree + 1);

// R (row-major n x n, n = (L+1)^2): the block-diagonal rotation of degrees 0..L.
void rotation(double* R, double* const* H, int L) {
  const int n = (L + 1) * (L + 1);
  for (int k = 0; k < n * n; ++k) R[k] = 0;
  for (int l = 0; l <= L; ++l) {
    const int w = 2 * l + 1, o = l * l;
    for (int p = 0; p < w; ++p)
      for (int m = 0; m < w; ++m) R[(o + p) * n + o + m] = H[l][p + w * m];
  }
}

}  // namespace

void dmt_dijz(double* X, const double* v, int l1, int l2) {
  if (l1 < 0 || l2 < 0 || l1 > kMaxDegree || l2 > kMaxDegree)
    stopf("dmt_dijz: degrees %d, %d outside 0..%d\n", l1, l2, kMaxDegree);
  const int L = l1 > l2 ? l1 : l2, na = (l1 + 1) * (l1 + 1), nb = (l2 + 1) * (l2 + 1);
  double F[9], H0[1], H1[9], H2[25], H3[49], R1[kMax * kMax], R2[kMax * kMax], Y[kMax * kMax];
  double* H[4] = {H0, H1, H2, H3};
  Axyz2c(F, v, 0);
  rotCll(H, F, L, 0);
  rotation(R1, H, l1);
  rotation(R2, H, l2);
  // Y = R1 X, then X = Y R2^T (X and Y with the row index fastest).
  for (int b = 0; b < nb; ++b)
    for (int a = 0; a < na; ++a) {
      double s = 0;
      for (int k = 0; k < na; ++k) s += R1[a * na + k] * X[k + na * b];
      Y[a + na * b] = s;
    }
  for (int b = 0; b < nb; ++b)
    for (int a = 0; a < na; ++a) {
      double s = 0;
      for (int k = 0; k < nb; ++k) s += Y[a + na * k] * R2[b * nb + k];
      X[a + na * b] = s;
    }
}

}  // namespace qv
