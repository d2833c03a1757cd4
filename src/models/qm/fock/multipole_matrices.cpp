// The multipole interaction matrices of the QM model's U terms: qm_Uij is
// the Cartesian tensor block of mm_v0nn for R = x_i - x_j, qm_Uij_l lays
// the solid-harmonic blocks of mm_v0ll degree by degree into one matrix,
// element (h^2 + p, i^2 + q) the value for component q of degree i at x_i
// and component p of degree h at x_j.
//
// Tests: tests/models/qm/fock/multipole_matrices_test.cpp (the bond-frame
// matrix, 1/r for two charges, the derivative blocks against central
// differences).
#include "models/qm/fock/multipole_matrices.hpp"

#include <vector>

#include "geometry/model_hessian/multipole_tensors.hpp"
#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"

namespace qv {

void qm_Uij(double* U, const double* xi, const double* xj, int a, int b, int order) {
  if (a < 0 || b < 0) return;
  const double R[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  mm_v0nn(U, R, a, b, order);
}

void qm_Uij_l(double* U, const double* xi, const double* xj, int La, int Lb) {
  if (La < 0 || Lb < 0) return;
  const double R[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  const int rows = (Lb + 1) * (Lb + 1);
  std::vector<double> T((2 * La + 1) * (2 * Lb + 1));
  for (int i = 0; i <= La; ++i)
    for (int h = 0; h <= Lb; ++h) {
      mm_v0ll(T.data(), R, i, h, 0);
      const int di = 2 * i + 1, dh = 2 * h + 1;
      for (int q = 0; q < di; ++q)
        for (int p = 0; p < dh; ++p) U[(h * h + p) + rows * (i * i + q)] = T[q + di * p];
    }
}

}  // namespace qv
