// Localised orthonormal AO functions (rn_rlocal.hpp). S^-1/2 = sum_k
// lambda_k^-1/2 u_k u_k^T; the Loewdin functions are its columns, their
// moment matrices X' = S^-1/2 X S^-1/2; the centroid localisation rotates
// them (local3oo) and B = S^-1/2 U^T holds the rotated functions. The sum of
// the centres is the trace of S^-1 X whatever the rotation.
// Tests: tests/decks/correlation/ao_bench_rlocal_* (the trace, the
// symmetry of a symmetric molecule's centres).
#include "correlation/orbital_optimised/rn_rlocal.hpp"

#include <cstdint>
#include <cstdio>

#include "molecule/molecule_basis/molecule_parser.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_access.hpp"
#include "scf/kernels/centroid_localisation.hpp"

namespace qv {

namespace {

using I = int64_t;

constexpr double kThreshold = 1e-10;

// Element (p, q) of a packed symmetric triangle.
inline double packed_at(const double* P, I p, I q) { return p >= q ? P[p * (p + 1) / 2 + q] : P[q * (q + 1) / 2 + p]; }

}  // namespace

void rn_rlocal(const char* S, const char* Sxyz, int N) {
  const I n = N, np = n * (n + 1) / 2, n2 = n * n;
  double* s = arena_alloc<double>(np + 3 * np + 3 * np + 4 * n2 + n + 3 * n);
  double* x = s + np;
  double* xl = x + 3 * np;
  double* U = xl + 3 * np;
  double* half = U + n2;
  double* R = half + n2;
  double* B = R + n2;
  double* lambda = B + n2;
  double* centres = lambda + n;
  read_doubles(S, 0, s, np);
  read_doubles(Sxyz, 0, x, 3 * np);
  // S^-1/2 from the eigenvectors scaled by |lambda|^-1/4.
  double* work = xl;  // S is destroyed by the diagonalisation
  for (I k = 0; k < np; ++k) work[k] = s[k];
  jacdiag(work, U, lambda, N, 0);
  normv(U, lambda, N, N, 2);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < n; ++q) {
      double t = 0.0;
      for (I k = 0; k < n; ++k) t += U[k * n + p] * U[k * n + q];
      half[p * n + q] = t;
    }
  std::printf("C:\n");
  prmat(half, N, N, 0);
  for (int c = 0; c < 3; ++c) {
    const double* X = x + c * np;
    double* out = xl + c * np;
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q) {
        double t = 0.0;
        for (I r = 0; r < n; ++r) t += packed_at(X, p, r) * half[r * n + q];
        R[p * n + q] = t;
      }
    for (I p = 0; p < n; ++p)
      for (I q = 0; q <= p; ++q) {
        double t = 0.0;
        for (I r = 0; r < n; ++r) t += half[r * n + p] * R[r * n + q];
        out[p * (p + 1) / 2 + q] = t;
      }
    std::printf("%c:\n", "XYZ"[c]);
    prmat(out, N, 0, 0);
  }
  local3oo(xl, U, centres, N, kThreshold);
  // Function l = sum_j U[l][j] (Loewdin function j), column l of B.
  for (I l = 0; l < n; ++l)
    for (I p = 0; p < n; ++p) {
      double t = 0.0;
      for (I j = 0; j < n; ++j) t += U[l * n + j] * half[p * n + j];
      B[p + n * l] = t;
    }
  std::printf("B:\n");
  prmat(B, N, N, 0);
  std::printf("x:\n");
  prmat(centres, 3, N, 0);
  std::printf("\n Atomic Coordinates:\n");
  for (I l = 0; l < n; ++l)
    std::printf("  %2d   %12.8lf %12.8lf %12.8lf\n", 0, centres[3 * l] * kBohrAngstrom,
                centres[3 * l + 1] * kBohrAngstrom, centres[3 * l + 2] * kBohrAngstrom);
  std::printf(" #\n");
  std::fflush(stdout);
  arena_free(s);
}

}  // namespace qv
