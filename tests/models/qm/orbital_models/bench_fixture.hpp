// Small fixtures of the orbital-bench tests: the arena, a reproducible
// symmetric model matrix and a slow reference diagonalisation.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::bench_test {

inline void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 22, 0);
  made = true;
}

// Packed N x N: a diagonal spread over [-1, 1] and couplings that fall off
// with |i - j|, from a fixed integer sequence.
inline std::vector<double> model_fock(int N, double coupling) {
  std::vector<double> F(packed_size(N));
  uint32_t s = 12345;
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i) {
      s = s * 1103515245u + 12345u;
      const double r = ((s >> 8) & 0xffff) / 65536.0 - 0.5;
      F[packed_index(i, j)] = i == j ? -1.0 + 2.0 * j / (N - 1) + 0.1 * r : coupling * r / (1 + j - i);
    }
  return F;
}

// Orbitals (N x N) and ascending energies of the packed F.
inline void eigen(const std::vector<double>& F, std::vector<double>& C, std::vector<double>& e, int N) {
  std::vector<double> A = F;
  C.assign(int64_t{N} * N, 0.0);
  e.assign(N, 0.0);
  diagm(A.data(), C.data(), e.data(), N);
}

// Packed projector on the first No orbitals.
inline std::vector<double> projector(const std::vector<double>& C, int N, int No) {
  std::vector<double> D(packed_size(N), 0.0);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i)
      for (int m = 0; m < No; ++m) D[packed_index(i, j)] += C[i + int64_t{N} * m] * C[j + int64_t{N} * m];
  return D;
}

}  // namespace qv::bench_test
