// r^-6 pair block and point-charge potential block. The r^-6 block is
// isotropic within each pair of shells: one damped C6 value per shell pair,
// chain-ruled by the distance. The potential block couples the atom's
// moments of degree k with a unit charge through k = |x - y| .. x + y,
// q / r^(k + 1) in the pair frame, rotated.
// Tests: tests/models/qm/blocks/dispersion_potential_test.cpp.
#include "models/qm/blocks/dispersion_potential_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/local_frame/coupled_blocks.hpp"
#include "models/qm/blocks/block_rotation.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/blocks/two_centre_tensors.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

// Fills atom-pair matrices that depend on a single distance: a damped r^-6 block that is constant
// over each shell pair, and a charge potential block built in the pair frame and then turned by
// qm_vcccc. Both take the distance from qm_rxx, keep shell l at functions l^2 .. l^2 + 2l, and
// overwrite their output. The potential routine reads its moment list through a running offset, so
// the order of its shell loops is part of the list's format. The printed check rebuilds the same
// matrix through qm_Riijj and subtracts.
void qm_R6ij(double* T, const double* xA, const double* xB, const double* pA, const double* pB, int La, double rc,
             int Lb, int g, int nder) {
  if (La < 0 || Lb < 0) return;
  const int order = nder > 0 ? nder : 0;
  const double R[3] = {xA[0] - xB[0], xA[1] - xB[1], xA[2] - xB[2]};
  double r, u[3], h[6];
  qm_rxx(&r, u, h, R, order);
  const int Na = (La + 1) * (La + 1), Nb = (Lb + 1) * (Lb + 1), n = Na * Nb;
  for (int o = 0; o <= Lb; ++o)
    for (int i = 0; i <= La; ++i) {
      double f[3] = {0, 0, 0};
      const double ai = pA[2 * i], ao = pB[2 * o];
      // A zero width on either side leaves f at zero, so that shell pair is written as zeros and
      // the quotient never divides by zero. The widths enter as their harmonic mean: 2 and 6 give
      // 2 * 12 / 8 = 3.
      if (ai > 0 && ao > 0)
        qm_f6ij(&f[0], &f[1], &f[2], g, order, 2 * ai * ao / (ai + ao), -(pA[2 * i + 1] * pB[2 * o + 1]), r, rc);
      double comp[6];
      int count = 1;
      if (order == 0) {
        comp[0] = f[0];
      } else if (order == 1) {
        count = 3;
        for (int k = 0; k < 3; ++k) comp[k] = f[1] * u[k];
      } else {
        count = 6;
        // Chain rule over the packed lower triangle: a = 2, b = 1 (yz) lands in component 2 * 3 /
        // 2 + 1 = 4.
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b <= a; ++b) comp[a * (a + 1) / 2 + b] = f[2] * u[a] * u[b] + f[1] * h[a * (a + 1) / 2 + b];
      }
      for (int c = 0; c < count; ++c)
        for (int q = o * o; q < (o + 1) * (o + 1); ++q)
          for (int p = i * i; p < (i + 1) * (i + 1); ++p) T[c * n + p + Na * q] = comp[c];
    }
}

void qm_c6i(double* v, const double* p, int L) {
  for (int j = 0; j <= L; ++j)
    for (int k = j * j; k <= j * j + 2 * j; ++k) v[k] = p[2 * j + 1];
}

void qm_V0ii(double* V, const double* xP, const double* xF, const double* q, int L1, int L2, int flag) {
  if (L1 < 0 || L2 < 0) return;
  const double R[3] = {xP[0] - xF[0], xP[1] - xF[1], xP[2] - xF[2]};
  double r, u[3], h[6];
  qm_rxx(&r, u, h, R, 0);
  double frame[9], rot[4][49];
  double* H[4] = {rot[0], rot[1], rot[2], rot[3]};
  Axyz2c(frame, R, 0);
  rotCll(H, frame, std::max(L1, L2), 0);
  const int N1 = (L1 + 1) * (L1 + 1);
  // Start of the current shell pair's moments in q. The k = 0 slot is counted although its value
  // is not read: x = y = 1 has k = 0, 2 and moves the offset by 2.
  int at = 0;
  for (int y = 0; y <= L2; ++y)
    for (int x = 0; x <= (flag ? L1 : y); ++x) {
      double f[7];
      int n = 0;
      for (int k = std::abs(x - y); k <= x + y; k += 2, ++n) {
        // The monopole term is the bare 1 / r within one shell set and vanishes between two
        // different sets.
        if (k == 0)
          f[n] = flag ? 0.0 : 1 / r;
        else
          qm_fv0ij(&f[n], nullptr, nullptr, k, r, q[at + n]);
      }
      at += n;
      const int wx = 2 * x + 1, wy = 2 * y + 1;
      double B[49];
      am_vmmimmj(B, f, 0, 0, x, y, x + y, 1);
      // The two leading indices of degree 0 have width 1, so the four-index routine serves here
      // for a wx x wy block.
      qm_vcccc(B, H[0], H[0], H[x], H[y], 0, 0, x, y);
      for (int c = 0; c < wy; ++c)
        for (int p = 0; p < wx; ++p) {
          V[(x * x + p) + N1 * (y * y + c)] = B[p + wx * c];
          // With flag 0 the loop stops at x = y, so the other triangle is filled by mirroring;
          // this needs L1 equal to L2.
          if (!flag) V[(y * y + c) + N1 * (x * x + p)] = B[p + wx * c];
        }
    }
}

void qm_V0ii_test(const double* x1, const double* x2, const double* q, int L1, int L2, int flag) {
  const int N1 = (L1 + 1) * (L1 + 1), N2 = (L2 + 1) * (L2 + 1);
  std::vector<double> V(N1 * N2), W(N1 * N2), T(N1 * N2 * (N2 + 1));
  qm_V0ii(V.data(), x1, x2, q, L1, L2, flag);
  // One record per radial function: exponent 100, all else 0.
  std::vector<char> recs(48 * 400, 0);
  for (int k = 0; k < 400; ++k) {
    const double e = 100;
    std::memcpy(recs.data() + 48 * k, &e, 8);
  }
  const double one = 1;
  qm_Riijj(T.data(), x2, x1, recs.data(), nullptr, nullptr, 0.0, nullptr, nullptr, q, &one, L1, L2, 0, 0, flag, 0, 0,
           1, 0);
  if (flag) {
    for (int k = 0; k < N1 * N2; ++k) W[k] = T[k];
  } else {
    // The symmetric tensor comes packed by pairs and is spread to a full square before the
    // comparison.
    for (int b = 0; b < N2; ++b)
      for (int a = 0; a < N2; ++a) W[a + N1 * b] = T[qm_pair(a, b)];
  }
  std::printf("V0:\n");
  prmat(V.data(), N1, N2, 0);
  double mx = 0;
  for (int k = 0; k < N1 * N2; ++k) {
    // W turns into tensor minus block here, so the second matrix printed is the difference.
    W[k] -= V[k];
    mx = std::max(mx, std::fabs(W[k]));
  }
  std::printf("max=%7.1e\n", mx);
  prmat(W.data(), N1, N2, 0);
}

}  // namespace qv
