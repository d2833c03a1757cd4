// The three-body charge-transfer functions.
//
// f1 is the damped angle series of mm_fec on both arms. f2 = tau S with
// tau = tanh(ar x), x = ra - rb: tau_x = Y = ar (1 - tau^2), tau_xx = -2 ar tau Y,
// so by the product rule
//   d f2 = tau dS + S Y (ea, -eb),
//   d2 f2 = tau d2S + Y (e dS^T + dS e^T) + S (tau_xx e e^T + Y (I - ea ea^T)/ra
//           on the a block, - Y (I - eb eb^T)/rb on the b block),
// with e = (ea, -eb) the x-gradient over both arms (unit arm vectors ea, eb).
// Odd under the exchange of the arms with their parameters.
// Tests: tests/models/mm/force_field/charge_transfer_function_test.cpp.
#include "models/mm/force_field/charge_transfer_function.hpp"

#include <cmath>

#include "models/mm/force_field/energy_functions.hpp"

namespace qv {

void mm_fqc(double* f1, double* f2, const double* xa, const double* xb, const double* xc, const double* row,
            double ar, double aA, double aB, double r0A, double r0B, double rcA, double rcB, const double* m,
            int order) {
  const int o = order <= 0 ? 0 : order == 1 ? 1 : 2;
  mm_fec(f1, xa, xb, xc, row, 2, aA, aB, r0A, r0B, rcA, rcB, 2, o);
  double S[28];
  mm_fec(S, xa, xb, xc, m, 2, aA, aB, r0A, r0B, rcA, rcB, 2, o);
  double u[3], t[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = xa[k] - xc[k];
    t[k] = xb[k] - xc[k];
  }
  const double ra = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double rb = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  const double tau = std::tanh(ar * (ra - rb));
  f2[0] = tau * S[0];
  if (o < 1) return;
  const double Y = ar * (1 - tau * tau), Yx = -2 * ar * tau * Y;
  // e over the six coordinates (xa, then xb).
  double e[6];
  for (int k = 0; k < 3; ++k) {
    e[k] = u[k] / ra;
    e[3 + k] = -t[k] / rb;
  }
  for (int k = 0; k < 6; ++k) f2[1 + k] = tau * S[1 + k] + S[0] * Y * e[k];
  if (o < 2) return;
  const double* dS = S + 1;
  int at = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++at) {
      const double id = i == j ? 1.0 : 0.0;
      f2[7 + at] = tau * S[7 + at] + Y * (e[i] * dS[j] + dS[i] * e[j]) +
                   S[0] * (Yx * e[i] * e[j] + Y * (id - e[i] * e[j]) / ra);
      f2[22 + at] = tau * S[22 + at] + Y * (e[3 + i] * dS[3 + j] + dS[3 + i] * e[3 + j]) +
                    S[0] * (Yx * e[3 + i] * e[3 + j] - Y * (id - e[3 + i] * e[3 + j]) / rb);
    }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      f2[13 + 3 * j + i] = tau * S[13 + 3 * j + i] + Y * (e[3 + j] * dS[i] + dS[3 + j] * e[i]) +
                           S[0] * Yx * e[3 + j] * e[i];
}

}  // namespace qv
