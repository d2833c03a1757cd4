// The J and K contractions of the single-process stores set beside the
// four-index tensor the same stores expand to (qm_movRn_1p): the J energy
// two ways, and every K element of unit densities beside its tensor
// elements. With the exchange factor 1 the K build is -1/2 of the reference
// sum, so its printed differences are -3/2 of the reference: the print is a
// bench for the eye, not a pass or fail.
//
// Tests: tests/models/qm/energy_terms/fock_checks_1p_test.cpp.
#include "models/qm/energy_terms/fock_checks_1p.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/energy_terms/supermatrix_1p.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// The full n^4 array of a store expanded into the packed four-index form.
std::vector<double> full(const double* store, const int32_t* off, int N, int option, int n) {
  std::vector<double> packed(packed_size(packed_size(n)), 0.0), out(int64_t{n} * n * n * n, 0.0);
  qm_movRn_1p(packed.data(), store, off, N, option, 4, 1);
  submat4(packed.data(), out.data(), 0, 0, 0, 0, n, n, n, n, 1);
  return out;
}

}  // namespace

void qm_test_DJ(const double* D, const double* R, const int32_t* off, int N, int option) {
  if (N <= 0) return;
  const int n = off[2 * N];
  std::printf("N=%d\n", n);
  std::vector<double> F(packed_size(n), 0.0);
  qm_FJ_1p(F.data(), D, R, off, N, option, 1);
  const double E1 = 0.5 * trace_packed(F.data(), D, n);
  std::vector<double> P(int64_t{n} * n * n * n, 0.0);
  const int n0 = qm_DJ0_1p(D, nullptr, P.data(), off, N, option);
  qm_DJ1_1p(D, P.data() + n0, off, N);
  const std::vector<double> Pf = full(P.data(), off, N, option, n), Rf = full(R, off, N, option, n);
  double E2 = 0.0;
  for (size_t k = 0; k < Pf.size(); ++k) E2 += Pf[k] * Rf[k];
  std::printf("E=%12.8lf\n", E1);
  std::printf("E=%12.8lf\n", E2);
}

void qm_test_FK(const double* R, const int32_t* off, int N, int option) {
  if (N <= 0) return;
  const int n = off[2 * N];
  std::printf("N=%d\n", n);
  std::vector<double> S(packed_size(packed_size(n)), 0.0);
  qm_movRn_1p(S.data(), R, off, N, option, 4, 1);
  int32_t n0 = 0, n1 = 0;
  qm_numR(&n0, &n1, off, N, option, 4);
  // (ab|cd) of the packed four-index array.
  auto ref = [&](int a, int b, int c, int d) {
    const int64_t p = packed_size(std::max(a, b)) + std::min(a, b), q = packed_size(std::max(c, d)) + std::min(c, d);
    return S[packed_size(std::max(p, q)) + std::min(p, q)];
  };
  std::vector<double> U(packed_size(n)), F(packed_size(n));
  double largest = 0.0;
  int count = 0;
  for (int e = 0; e < n; ++e)
    for (int index = 0; index <= e; ++index) {
      std::fill(U.begin(), U.end(), 0.0);
      U[packed_size(e) + index] = 1.0;
      std::fill(F.begin(), F.end(), 0.0);
      qm_FK0_1p(F.data(), U.data(), R, off, N, option, 1.0);
      qm_FK1_1p(F.data(), U.data(), R + n0, off, N, 1.0);
      for (int c = 0; c < n; ++c)
        for (int i = 0; i <= c; ++i) {
          const double h = F[packed_size(c) + i];
          double r = ref(i, index, c, e);
          if (index != e) r += ref(c, index, i, e);
          std::printf("%2d %2d %2d %2d %12.8lf (%11.8lf)\n", i, c, index, e, h, h - r);
          largest = std::max(largest, std::fabs(h - r));
          if (std::fabs(h - r) > 1e-8) ++count;
        }
    }
  std::printf("max=%12.8lf n=%d\n", largest, count);
}

}  // namespace qv
