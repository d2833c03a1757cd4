// Population and bond-index analysis of an AM SCF in the orthonormal basis:
// shell populations q_A,l = sum over the shell's functions of (Pa + Pb)_mm
// (complete shells only), and B_AC = 2 (|Pa_AC|^2 + |Pb_AC|^2), the squared
// Frobenius norms of the inter-atomic blocks (for a closed shell the bond
// index sum P_mn^2 of the total density). Printed only.
#include "models/am/scf/am_bond.hpp"

#include <cstdio>
#include <vector>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void am_bond(const double* Pa, const double* Pb, const int* offs, int natom) {
  std::puts(" pop:");
  for (int A = 0; A < natom; ++A) {
    const int first = offs[A], m = offs[A + 1] - offs[A];
    for (int l = 0; (l + 1) * (l + 1) <= m; ++l) {
      double q = 0.0;
      for (int mu = first + l * l; mu < first + (l + 1) * (l + 1); ++mu)
        q += Pa[packed_index(mu, mu)] + Pb[packed_index(mu, mu)];
      std::printf(" %8.5lf", q);
    }
    std::printf("\n");
  }
  std::vector<double> B(natom > 0 ? packed_size(natom) : 0, 0.0);
  for (int A = 0; A < natom; ++A)
    for (int C = 0; C < A; ++C) {
      double s = 0.0;
      for (int mu = offs[A]; mu < offs[A + 1]; ++mu)
        for (int nu = offs[C]; nu < offs[C + 1]; ++nu) {
          const double a = Pa[packed_index(mu, nu)], b = Pb[packed_index(mu, nu)];
          s += a * a + b * b;
        }
      B[packed_index(A, C)] = 2.0 * s;
    }
  std::puts(" bond:");
  if (natom > 0) prmat(B.data(), natom, 0, 0);
  std::fflush(stdout);
}

}  // namespace qv
