// sigma = H c over the complete layout without the matrix: every process
// takes the determinants I with I mod Nproc = Iproc (coefficients of 1e-15
// or less in magnitude cost nothing) and adds c_I H_JI for every coupled J
// (coupling_walk.hpp); the partial products are summed onto the master.
// Checked in the tests against an explicit Hamiltonian over bit patterns.
#include <cmath>
#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "correlation/fci/coupling_walk.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

void ciHMMT(double* sigma, const double* c, const double* h1, const double* h2, int na, int nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(na, n, true), B = fci::spin_strings(nb, n, true);
  const int64_t NE = int64_t{A.count} * B.count, M = packed_size(n), MM = packed_size(M);
  std::vector<double> own;
  double* s = sigma;
  const double *x = c, *h = h1, *V = h2;
  if (!master) {
    own.assign(2 * NE + M + MM, 0.0);
    s = own.data();
    x = s + NE;
    h = x + NE;
    V = h + M;
  }
  mpi_message(const_cast<double*>(x), NE, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(h), M, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(V), MM, kMsgDouble, 0, 'b');
  const std::vector<double> hf = fci::full_one_electron(h, n), Vf = fci::full_two_electron(V, n);
  int64_t I = 0;
  for (int32_t rb = 0; rb < B.count; ++rb)
    for (int32_t ra = 0; ra < A.count; ++ra, ++I) {
      if (static_cast<uint64_t>(I) % static_cast<uint64_t>(Nproc) != static_cast<uint64_t>(Iproc)) continue;
      const double cI = x[I];
      if (std::fabs(cI) <= 1e-15) continue;
      fci::walk_couplings(A, B, hf.data(), Vf.data(), ra, rb, [&](int64_t J, double v) { s[J] += v * cI; });
    }
  mpi_message(s, NE, kMsgDouble, 0, '+');
}

}  // namespace qv
