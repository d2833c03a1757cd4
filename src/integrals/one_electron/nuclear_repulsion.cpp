// Nuclear repulsion energy with gradient and Hessian, and the point-charge
// moments. For a pair with d = R_J - R_I and w = q_I q_J: E = w/r,
// dE/dR_J = -w d/r^3, d2E/dR_J,a dR_J,b = w (3 d_a d_b - delta_ab r^2)/r^5,
// the cross block its negative.
//
// A charge-0 ghost may sit on a nucleus (counterpoise basis sets): such a
// pair adds nothing and is skipped before r is divided by.
//
// Tests: tests/integrals/one_electron/one_electron_test.cpp.
#include "integrals/one_electron/nuclear_repulsion.hpp"

#include <cmath>
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

double Enn(double* gradient, double* hessian, const double* xyz, const double* q, int natom) {
  if (!master) return 0.0;
  const int64_t n3 = 3 * int64_t{natom};
  if (gradient != nullptr) clear(gradient, n3, 0.0);
  if (hessian != nullptr) clear(hessian, packed_size(n3), 0.0);
  double E = 0.0;
  for (int I = 1; I < natom; ++I)
    for (int J = 0; J < I; ++J) {
      const double w = q[I] * q[J];
      if (w == 0.0) continue;
      const double d[3] = {xyz[3 * J] - xyz[3 * I], xyz[3 * J + 1] - xyz[3 * I + 1], xyz[3 * J + 2] - xyz[3 * I + 2]};
      const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (r2 == 0.0) stopf("\n Enn: atoms %d and %d are at the same point\n", J + 1, I + 1);
      const double r = std::sqrt(r2);
      E += w / r;
      if (gradient != nullptr) {
        const double f = w / (r2 * r);
        for (int a = 0; a < 3; ++a) {
          gradient[3 * J + a] -= f * d[a];
          gradient[3 * I + a] += f * d[a];
        }
      }
      if (hessian != nullptr) {
        const double f = w / (r2 * r2 * r);
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            const double h = f * (3.0 * d[a] * d[b] - (a == b ? r2 : 0.0));
            if (b <= a) {
              const int64_t jj = 3 * int64_t{J} + a, ii = 3 * int64_t{I} + a;
              hessian[packed_size(jj) + 3 * J + b] += h;
              hessian[packed_size(ii) + 3 * I + b] += h;
            }
            const int64_t row = 3 * int64_t{I} + a;
            hessian[packed_size(row) + 3 * J + b] -= h;
          }
      }
    }
  return E;
}

void ptquad(double* m, const double* xyz, const double* q, int natom) {
  clear(m, 9, 0.0);
  for (int a = 0; a < natom; ++a) {
    const double x = xyz[3 * a], y = xyz[3 * a + 1], z = xyz[3 * a + 2];
    const double v[9] = {x, y, z, x * x, y * y, z * z, x * y, x * z, y * z};
    for (int k = 0; k < 9; ++k) m[k] += q[a] * v[k];
  }
}

}  // namespace qv
