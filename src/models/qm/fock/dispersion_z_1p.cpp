// Single-process r^-6 and Z contractions: single passes over the packed
// r^-6 matrix, and the J rule over one atom's Z blocks at a time.
// Tests: tests/models/qm/fock/dispersion_z_1p_test.cpp.
#include "models/qm/fock/dispersion_z_1p.hpp"

#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/fock/stream_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {

using qmf::pk;

// Contracts packed matrices and the one-centre stream in single passes, adding to the caller's
// arrays. The r^-6 routines work directly on packed elements, J through diagonals and K element by
// element. The Z routines expand one atom's block at a time into arena scratch, contract it and
// release it, while a running position tracks the stream. That position is returned, and qm_FZ_1p
// uses it to find where term 1 starts.
void qm_F6J_1p(double* F, const double* D, const double* G6, int n) {
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < r; ++c) {
      const double g = G6[pk(r, c)];
      F[pk(c, c)] += g * D[pk(r, r)];
      F[pk(r, r)] += g * D[pk(c, c)];
    }
    // The diagonal pair is added once, outside the loop that serves both partners. For n = 2, F00
    // gets G00 D00 + G10 D11.
    F[pk(r, r)] += G6[pk(r, r)] * D[pk(r, r)];
  }
}

void qm_D6J_1p(const double* D, const double* D2, double* P6, int n) {
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c)
      P6[pk(r, c)] += D2 ? 0.5 * (D[pk(c, c)] * D2[pk(r, r)] + D2[pk(c, c)] * D[pk(r, r)]) : D[pk(c, c)] * D[pk(r, r)];
}

void qm_F6K_1p(double* F, const double* D, const double* G6, int n, double x) {
  if (n <= 0) return;
  const double f = -x / 2;
  for (int64_t k = 0; k < packed_size(n); ++k) F[k] += f * G6[k] * D[k];
}

void qm_D6K_1p(const double* D, const double* D2, double* P6, int n, double x) {
  if (n <= 0) return;
  const double f = -x / 2;
  for (int64_t k = 0; k < packed_size(n); ++k) P6[k] += f * D[k] * (D2 ? D2[k] : D[k]);
}

// Returns the number of doubles walked, which is the start of whatever follows in the stream.
int qm_FZ0_1p(double* F, const double* D, const double* Z, const int32_t* off, int N) {
  int64_t at = 0;
  for (int i = 0; i < N; ++i) {
    const int n = off[i + 1] - off[i], o = off[i];
    const int64_t e = packed_size(n);
    if (n > 0) {
      double* B = arena_alloc<double>(int64_t{n} * n * n * n);
      qm_moviiii(const_cast<double*>(Z + at), B, 0, 0, 0, 0, n, n, n, n, 1);
      // F is packed, so only a >= b is formed, but c and d run over the full square to count both
      // orders of an off-diagonal density element.
      for (int b = 0; b < n; ++b)
        for (int a = b; a < n; ++a) {
          double s = 0;
          for (int d = 0; d < n; ++d)
            for (int c = 0; c < n; ++c) s += B[a + n * (b + n * (c + n * d))] * D[pk(o + c, o + d)];
          F[pk(o + a, o + b)] += s;
        }
      arena_free(B);
    }
    // Stays outside the test so the position follows every atom. With n = 4, e is 10 and the atom
    // takes 55 doubles.
    at += e * (e + 1) / 2;
  }
  return static_cast<int>(at);
}

int qm_FZ1_1p(double* F, const double* D, const double* Z1, const int32_t* off, int N) {
  int64_t at = 0;
  for (int i = 0; i < N; ++i) {
    // The set-1 offsets continue the same array from off[N], so off needs 2N + 1 entries.
    const int n = off[i + 1] - off[i], o = off[i], m = off[N + i + 1] - off[N + i], o1 = off[N + i];
    const int64_t e = packed_size(n);
    if (n > 0 && m > 0) {
      double* B = arena_alloc<double>(int64_t{m} * n * n * n);
      qm_movijjj(const_cast<double*>(Z1 + at), B, m, n, 1, 0, 0, 0, 0, m, n, n, n, 1);
      for (int b = 0; b < n; ++b)
        for (int a = 0; a < m; ++a) {
          double s = 0;
          for (int d = 0; d < n; ++d)
            for (int c = 0; c < n; ++c) s += B[a + m * (b + n * (c + n * d))] * D[pk(o + c, o + d)];
          F[pk(o1 + a, o + b)] += s;
        }
      for (int d = 0; d < n; ++d)
        for (int c = d; c < n; ++c) {
          double s = 0;
          for (int b = 0; b < n; ++b)
            for (int a = 0; a < m; ++a) s += B[a + m * (b + n * (c + n * d))] * D[pk(o1 + a, o + b)];
          // The stream holds the mixed pair in one order only; the factor 2 stands for (a, b) and
          // (b, a) of the symmetric density.
          F[pk(o + c, o + d)] += 2 * s;
        }
      arena_free(B);
    }
    at += int64_t{m} * n * e;
  }
  return static_cast<int>(at);
}

int qm_FZ_1p(double* F, const double* D, const double* Z, const int32_t* off, int N, int term1) {
  // Term 0 must run first even when only its length matters, since term 1 begins at Z + n0.
  const int n0 = qm_FZ0_1p(F, D, Z, off, N);
  if (term1 <= 0) return n0;
  return qm_FZ1_1p(F, D, Z + n0, off, N);
}

}  // namespace qv
