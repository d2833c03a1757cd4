// One- and two-particle densities of a symmetric determinant matrix C over
// the complete layout: gamma_pq = sum_KL C_KL <L|E_pq|K> and
// Gamma_pqrs = sum_KL C_KL <L| sum_st a+ps a+rt a_st a_qs |K>, gathered in
// full n^2 and n^4 tables over each process's determinants K (K mod Nproc)
// and folded on the master: D1(p,q) is the mean of gamma_pq and gamma_qp,
// D2(P,R) half the mean of Gamma over the eight index orders of (pq|rs),
// so that sum_{P>=R} w w w (pq|rs) D2 + sum_{p>=q} w h D1 is the energy.
// Checked in the tests by that energy and against bit-pattern densities.
#include <cmath>
#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/density_walk.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace fci {

void fold_densities(const double* g, double* D1, double* D2, int n) {
  const int64_t n1 = n, n2 = n1 * n1, n3 = n2 * n1;
  const double* G = g + n2;
  const auto at = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return G[p * n3 + q * n2 + r * n1 + s]; };
  for (int64_t p = 0; p < n1; ++p)
    for (int64_t q = 0; q <= p; ++q) {
      D1[packed_size(p) + q] = 0.5 * (g[p * n1 + q] + g[q * n1 + p]);
      const int64_t P = packed_size(p) + q;
      for (int64_t r = 0; r < n1; ++r)
        for (int64_t s = 0; s <= r; ++s) {
          const int64_t R = packed_size(r) + s;
          if (R > P) break;
          D2[packed_size(P) + R] = (at(p, q, r, s) + at(q, p, r, s) + at(p, q, s, r) + at(q, p, s, r) + at(r, s, p, q) +
                                    at(s, r, p, q) + at(r, s, q, p) + at(s, r, q, p)) /
                                   16.0;
        }
    }
}

}  // namespace fci

namespace {

// Tables over this process's share, summed on the master and folded there.
template <class Term, class Skip>
void densities(Term&& term, Skip&& skip, double* D1, double* D2, int na, int nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(na, n, true), B = fci::spin_strings(nb, n, true);
  std::vector<double> g = fci::density_tables(A, B, term, skip);
  mpi_message(g.data(), static_cast<int64_t>(g.size()), kMsgDouble, 0, '+');
  if (master) fci::fold_densities(g.data(), D1, D2, n);
}

}  // namespace

void ciDMM(const double* C, double* D1, double* D2, int na, int nb, int n) {
  const int64_t NE = int64_t{ncomb(n, na)} * ncomb(n, nb), NN = packed_size(NE);
  std::vector<double> own;
  const double* c = C;
  if (!master) {
    own.assign(NN, 0.0);
    c = own.data();
  }
  mpi_message(const_cast<double*>(c), NN, kMsgDouble, 0, 'b');
  densities([&](int64_t K, int64_t L) { return c[packed_index(K, L)]; }, [](int64_t) { return false; }, D1, D2, na, nb,
            n);
}

void ciDMMT(const double* x, const double* y, double* D1, double* D2, int na, int nb, int n) {
  const int64_t NE = int64_t{ncomb(n, na)} * ncomb(n, nb);
  std::vector<double> own;
  const double *xx = x, *yy = y;
  if (!master) {
    own.assign(2 * NE, 0.0);
    yy = own.data();
    xx = yy + NE;
  }
  mpi_message(const_cast<double*>(yy), NE, kMsgDouble, 0, 'b');
  if (master && x == y) xx = yy;
  int32_t same = master && x == y ? 1 : 0;
  mpi_message(&same, 1, kMsgInt32, 0, 'b');
  if (same) xx = yy;
  else mpi_message(const_cast<double*>(xx), NE, kMsgDouble, 0, 'b');
  densities([&](int64_t K, int64_t L) { return 0.5 * (xx[L] * yy[K] + yy[L] * xx[K]); },
            [&](int64_t K) { return std::fabs(xx[K]) + std::fabs(yy[K]) <= 1e-15; }, D1, D2, na, nb, n);
}

}  // namespace qv
