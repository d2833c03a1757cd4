// The weighted response iteration of the a1 model.
//
// With Q = D^2 - D and G = w0 (Q D + D Q - Q) - A, the change of G along E
// (D moving by dD = the solved density's change along E) is Y = w0 (Q dD +
// dD Q + C D + D C - C) - E with C = D dD + dD D - dD; the step s =
// -tr(G Y) / tr(Y Y) minimises |G + s Y| to first order.
// Tests: tests/models/qm/density_models/solved_derivatives_test.cpp.
#include "models/qm/density_models/weighted_response.hpp"

#include <cstdio>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/solved_derivatives.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr int P = kStorePacked;

// C (packed) = beta C + A B for packed symmetric A and B (lower triangle).
void product(const double* A, const double* B, double* C, int n, double beta) {
  multiply(A, B, C, n, n, n, 1, beta, P, P, P);
}

}  // namespace

void qm_t_DDa1w_opt(double* D, double* A, const double* F, const double* q, double* c, double* a, double N, double w0,
                    double thr, const int32_t* offsets, int L, int mode, int iterations) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> work(7 * np);
  double *Fp = work.data(), *Q = Fp + np, *G = Q + np, *E = G + np, *dD = E + np, *C = dD + np, *Y = C + np;
  for (int pass = 0; pass < iterations; ++pass) {
    if (master)
      for (int64_t p = 0; p < np; ++p) Fp[p] = F[p] + A[p];
    if (qm_t_DDa1_opt2(c, a, Fp, q, offsets, L, N, 0, thr, mode, 1024, 1) != 0 && master)
      std::printf(" a1 solve of pass %d stopped short of %.3e; the pass goes on\n", pass, thr);
    if (master) {
      if (q)
        qm_t_Da1N(D, Fp, q, c, a, offsets, L);
      else
        qm_t_Da1QN(D, Fp, c, a, offsets, L, N, 1);
    }
    product(D, D, Q, n, 0);
    if (master)
      for (int64_t p = 0; p < np; ++p) Q[p] -= D[p];
    product(Q, D, G, n, 0);
    product(D, Q, G, n, 1);
    if (master) {
      for (int64_t p = 0; p < np; ++p) G[p] -= Q[p];
      std::printf("A:\n");
      prmat(A, n, 0, 0);
      std::printf("D:\n");
      prmat(D, n, 0, 0);
      std::printf("Q:\n");
      prmat(Q, n, 0, 0);
      std::printf("G:\n");
      prmat(G, n, 0, 0);
      for (int64_t p = 0; p < np; ++p) G[p] = w0 * G[p] - A[p];
      std::printf("gg = %12.8lf\n", trace(G, G, n, P, P));
      std::printf("G:\n");
      prmat(G, n, 0, 0);
      for (int64_t p = 0; p < np; ++p) E[p] = G[p];
    }
    qm_t_XDDa1(dD, c, a, E, Fp, q, offsets, L, N, 1, mode);
    product(D, dD, C, n, 0);
    product(dD, D, C, n, 1);
    if (master)
      for (int64_t p = 0; p < np; ++p) C[p] -= dD[p];
    product(Q, dD, Y, n, 0);
    product(dD, Q, Y, n, 1);
    product(C, D, Y, n, 1);
    product(D, C, Y, n, 1);
    if (master) {
      for (int64_t p = 0; p < np; ++p) Y[p] = w0 * (Y[p] - C[p]) - E[p];
      const double gy = trace(G, Y, n, P, P), yy = trace(Y, Y, n, P, P);
      const double s = yy > 0 ? -gy / yy : 0.0;
      std::printf("Y:\n");
      prmat(Y, n, 0, 0);
      std::printf("gy = %12.8lf\nyy = %12.8lf\ns  = %12.8lf\n", gy, yy, s);
      for (int64_t p = 0; p < np; ++p) A[p] += s * E[p];
    }
  }
}

}  // namespace qv
