// A dense four-index array with the symmetries of spinor integrals
// ((pq|rs) = (rs|pq), (pq|rs)* = (qp|sr)), (pq|rs) = sum_m A_m(p, q)
// A_m(r, s) with three Hermitian A_m, and the record "Vnnnn" of its
// canonical shell quartets in the writer's layout (V1 = (ij|kl), V2 =
// (ji|kl), 1/2 per coincidence), for the tests of the readers of the
// stored integrals.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "integrals/two_electron/spinor_four_index_integrals.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Position of (pq|rs) in the dense N^4 array, p fastest.
inline int64_t dense_at(int N, int p, int q, int r, int s) { return p + N * (q + N * (r + int64_t{N} * s)); }

// Fills R (N^4, N = off.back()) and writes "Vnnnn" for the spinor shells
// whose offsets off holds (shells of at most 6 spinors); returns the number
// of complex words after the header.
inline int64_t write_spinor_record(const std::vector<int32_t>& off, std::vector<std::complex<double>>& R) {
  using cplx = std::complex<double>;
  namespace sbr = spinor_block_record;
  const int S = static_cast<int>(off.size()) - 1, N = off[S];
  std::vector<cplx> A(3 * N * N);
  R.assign(int64_t{N} * N * N * N, 0.0);
  for (int m = 0; m < 3; ++m)
    for (int p = 0; p < N; ++p)
      for (int q = 0; q <= p; ++q) {
        const cplx a(std::sin(1.3 * p + 0.7 * q + m), p == q ? 0.0 : std::cos(0.4 * p - 1.1 * q + 2 * m));
        A[m * N * N + p + N * q] = a;
        A[m * N * N + q + N * p] = std::conj(a);
      }
  for (int s = 0; s < N; ++s)
    for (int r = 0; r < N; ++r)
      for (int q = 0; q < N; ++q)
        for (int p = 0; p < N; ++p) {
          cplx v{};
          for (int m = 0; m < 3; ++m) v += A[m * N * N + p + N * q] * A[m * N * N + r + N * s];
          R[dense_at(N, p, q, r, s)] = v;
        }
  std::vector<cplx> body;
  int64_t blocks = 0;
  auto pair = [](int x, int y) { return y * (y + 1) / 2 + x; };
  for (int L = 0; L < S; ++L)
    for (int K = 0; K <= L; ++K)
      for (int J = 0; J < S; ++J)
        for (int I = 0; I <= J; ++I) {
          if (pair(I, J) > pair(K, L)) continue;
          const double w = (I == J ? 0.5 : 1.0) * (K == L ? 0.5 : 1.0) * (I == K && J == L ? 0.5 : 1.0);
          cplx h;
          const int32_t head[4] = {I, J, K, L};
          std::memcpy(&h, head, sizeof head);
          body.push_back(h);
          for (int l = off[L]; l < off[L + 1]; ++l)
            for (int k = off[K]; k < off[K + 1]; ++k)
              for (int j = off[J]; j < off[J + 1]; ++j)
                for (int i = off[I]; i < off[I + 1]; ++i) {
                  body.push_back(w * R[dense_at(N, i, j, k, l)]);
                  body.push_back(w * R[dense_at(N, j, i, k, l)]);
                }
          ++blocks;
        }
  const int64_t words = static_cast<int64_t>(body.size());
  const int64_t counts[2] = {blocks, words - blocks};
  const int32_t fixed[2] = {2 * 6 * 6 * 6 * 6, S};
  disk_alloc("Vnnnn", sbr::header_bytes(S) + 16 * words);
  disk_write("Vnnnn", 0, counts, sizeof counts);
  disk_write("Vnnnn", sbr::kLargestAt, fixed, sizeof fixed);
  disk_write("Vnnnn", sbr::kTableAt, off.data(), 4 * (S + 1));
  disk_write("Vnnnn", sbr::header_bytes(S), body.data(), 16 * words);
  return words;
}

}  // namespace qv
