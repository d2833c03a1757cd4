// The bench's kernel s4nci_Dij on a 2 x 3 result worked out by hand
// (out(0, 0): A C^T gives (2 + 2i, 2i), against conj(B) row 0 4 - 2i): it
// adds into what out holds and adds nothing for an empty sum.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "relativistic/ci_test_bench.hpp"

namespace qv::ci_test_bench_test {
namespace {

using cplx = std::complex<double>;
const double* d(const std::vector<cplx>& a) { return reinterpret_cast<const double*>(a.data()); }

TEST(CiTestBench, DijAddsTheTransformedProduct) {
  const int na = 2, nb = 3, nk = 2;
  using namespace std::complex_literals;
  // Column-major: B(l, j), A(j, k), C(i, k).
  const std::vector<cplx> B = {1.0 + 2i, 2.0, -1i, 1.0 + 1i};
  const std::vector<cplx> A = {1.0, 3i, 2.0 - 1i, -1.0};
  const std::vector<cplx> C = {1.0, 2.0 - 1i, 0.0, 1i, 0.0, 1.0 + 1i};
  const std::vector<cplx> want = {4.0 - 2i, 6.0 + 6i, -6.0 - 2i, 13.0 + 1i, 6.0 - 6i, 4.0 + 2i};
  std::vector<cplx> out(na * nb, 0.5);
  s4nci_Dij(d(A), reinterpret_cast<double*>(out.data()), d(B), d(C), na, nb, nk);
  for (int e = 0; e < na * nb; ++e) EXPECT_LT(std::abs(out[e] - (want[e] + 0.5)), 1e-14) << e;
  s4nci_Dij(d(A), reinterpret_cast<double*>(out.data()), d(B), d(C), na, nb, 0);
  for (int e = 0; e < na * nb; ++e) EXPECT_LT(std::abs(out[e] - (want[e] + 0.5)), 1e-14) << e;
}

}  // namespace
}  // namespace qv::ci_test_bench_test
