// The occupation spectrum of a density, largest first, each vector's
// largest component positive. The master's copy of D is broadcast before
// the shared diagonalisation, so that any number of processes gives the
// same numbers. Tests: tests/models/qm/bench_kernels/occupation_print_test.cpp.
#include "models/qm/bench_kernels/occupation_print.hpp"

#include <cstdio>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_t_oD_print(const double* D, int n, int No, int level) {
  const int64_t np = packed_size(n);
  std::vector<double> A(np), V(int64_t{n} * n), e(n);
  if (master) std::copy(D, D + np, A.begin());
  mpi_message(A.data(), np, kMsgDouble, 0, 'b');
  diagonalize(A.data(), V.data(), e.data(), n);
  if (!master) return;
  ordev(V.data(), e.data(), n, n, -1);
  std::printf("\noD: %11.8lf %11.8lf %11.8lf %11.8lf\n\n", e[0], e[No - 1], e[No], e[n - 1]);
  const int Nv = n - No;
  if (level > 1) {
    std::printf("o:\n");
    prmat(e.data(), 1, No, 0);
    std::printf("C:\n");
    prmat(V.data(), n, No, 0);
    std::printf("o:\n");
    prmat(e.data() + No, 1, Nv, 0);
    std::printf("C:\n");
    prmat(V.data() + int64_t{No} * n, n, Nv, 0);
  } else if (level != 0) {
    std::printf("o:\n");
    prmat(e.data(), No, 1, 0);
    std::printf("v:\n");
    prmat(e.data() + No, Nv, 1, 0);
  }
}

}  // namespace qv
