// Fitted two-centre blocks: the local block V of each shell pair from the
// radial values of its fits (am_vmmij between two atoms, am_vmmiij for one
// atom in an axial field), rotated by the harmonic rotations T_l of the
// frame of X = Ra - Rb: B = T_la^T V T_lb. Derivatives by X_k:
//   dT_la^T V T_lb + T_la^T V dT_lb + (X_k / r) T_la^T V' T_lb,
// V' the local block of the radial derivatives. V is unchanged by turns
// about the axis, so B does not depend on the frame's choice of e1.
// Tests: tests/models/am/am_fitted_blocks_test.cpp (central differences,
// rigid rotations of the pair, the record counts).
#include "models/am/integrals/am_fitted_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/local_frame/axial_blocks.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

constexpr int kMaxDegree = 3;
constexpr int kSide = 2 * kMaxDegree + 1;
constexpr double kStep = 1e-4;

// out (leading dimension ld, at row r0, column c0) = Ta^T V Tb, and its
// transpose at (c0, r0) when mirror is set.
void rotate_into(double* out, int ld, int r0, int c0, bool mirror, const double* Ta, const double* V, const double* Tb,
                 int na, int nb, double scale, bool add) {
  double W[kSide * kSide];
  for (int Q = 0; Q < nb; ++Q)
    for (int p = 0; p < na; ++p) {
      double s = 0.0;
      for (int q = 0; q < nb; ++q) s += V[p + na * q] * Tb[q + nb * Q];
      W[p + na * Q] = s;
    }
  for (int Q = 0; Q < nb; ++Q)
    for (int P = 0; P < na; ++P) {
      double s = 0.0;
      for (int p = 0; p < na; ++p) s += Ta[p + na * P] * W[p + na * Q];
      s *= scale;
      double& at = out[r0 + P + ld * (c0 + Q)];
      at = add ? at + s : s;
      if (mirror) out[c0 + Q + ld * (r0 + P)] = at;
    }
}

}  // namespace

void am_pFij(double* out, const double* Ra, const double* Rb, const unsigned char* fits, int la, int lb, int mode,
             int deriv) {
  if (lb < 0 || (la < 0 && mode != 0)) return;
  const int ld = (la + 1) * (la + 1), size = ld * (lb + 1) * (lb + 1);
  const double X[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  const double r = std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]);
  const int nd = deriv != 0 ? 1 : 0, nb = deriv != 0 ? 4 : 1;
  double frame[36];
  Axyz2c(frame, X, nd);
  const int L = std::max(la, lb);
  double store[4 * (1 + 9 + 25 + 49)];
  double* T[kMaxDegree + 1];
  for (int l = 0, at = 0; l <= std::min(L, kMaxDegree); ++l) {
    T[l] = store + at;
    at += nb * (2 * l + 1) * (2 * l + 1);
  }
  rotCll(T, frame, L, nd);
  int record = 0;
  for (int b = 0; b <= lb; ++b) {
    const int top = mode != 0 ? la : b;
    for (int a = 0; a <= top; ++a) {
      const int n = std::min(a, b) + 1, na = 2 * a + 1, nbb = 2 * b + 1;
      double v[kMaxDegree + 1], dv[kMaxDegree + 1];
      for (int k = 0; k < n; ++k) {
        const AmPairFit fit = am_pair_fit(fits + amd::kFitBytes * (record + k));
        am_ufij(&v[k], deriv != 0 ? &dv[k] : nullptr, fit, r);
      }
      record += n;
      double V[kSide * kSide], dV[kSide * kSide];
      if (mode > 0) {
        am_vmmij(V, v, a, b);
        if (deriv != 0) am_vmmij(dV, dv, a, b);
      } else {
        am_vmmiij(V, v, a, b, a + b);
        if (deriv != 0) am_vmmiij(dV, dv, a, b, a + b);
      }
      const bool mirror = mode == 0 && a != b;
      const int sa = na * na, sb = nbb * nbb;
      if (deriv == 0) {
        rotate_into(out, ld, a * a, b * b, mirror, T[a], V, T[b], na, nbb, 1.0, false);
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        double* o = out + size * k;
        rotate_into(o, ld, a * a, b * b, false, T[a] + sa * (k + 1), V, T[b], na, nbb, 1.0, false);
        rotate_into(o, ld, a * a, b * b, false, T[a], V, T[b] + sb * (k + 1), na, nbb, 1.0, true);
        rotate_into(o, ld, a * a, b * b, mirror, T[a], dV, T[b], na, nbb, X[k] / r, true);
      }
    }
  }
}

void am_pFii(double* out, const double* values, int la, int lb) {
  const int na = (la + 1) * (la + 1), nb = (lb + 1) * (lb + 1);
  for (int i = 0; i < na * nb; ++i) out[i] = 0.0;
  for (int l = 0; l <= std::min(la, lb); ++l)
    for (int p = l * l; p < (l + 1) * (l + 1); ++p) out[p + na * p] = values[l];
}

void am_pFij_test(const double* Ra, const double* Rb, const unsigned char* fits, int la, int lb, int mode) {
  const int na = (la + 1) * (la + 1), nb = (lb + 1) * (lb + 1), size = na * nb;
  double* analytic = arena_alloc<double>(5 * size);
  double *plus = analytic + 3 * size, *minus = plus + size;
  am_pFij(analytic, Ra, Rb, fits, la, lb, mode, 1);
  double R[3] = {Ra[0], Ra[1], Ra[2]};
  const char axis[3] = {'x', 'y', 'z'};
  for (int k = 0; k < 3; ++k) {
    R[k] = Ra[k] + kStep;
    am_pFij(plus, R, Rb, fits, la, lb, mode, 0);
    R[k] = Ra[k] - kStep;
    am_pFij(minus, R, Rb, fits, la, lb, mode, 0);
    R[k] = Ra[k];
    for (int i = 0; i < size; ++i) plus[i] = (plus[i] - minus[i]) * (0.5 / kStep);
    std::printf("F%c:\n", axis[k]);
    prmat(analytic + size * k, na, nb, 0);
    std::printf("F%c':\n", axis[k]);
    prmat(plus, na, nb, 0);
  }
  arena_free(analytic);
}

}  // namespace qv
