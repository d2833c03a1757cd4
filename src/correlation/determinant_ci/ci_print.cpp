// Occupation pictures of CI coefficients: one block of the string CI (alpha
// and beta strings of ones and zeros), or explicit full-CI roots (one symbol
// per orbital: . empty, + alpha, - beta, * both).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "correlation/determinant_ci/block_walk.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/process.hpp"

namespace qv {

// Coefficients are read in storage order: alpha particle sets run fastest, then beta particle
// sets, alpha hole sets and beta hole sets, so this loop nest must match the layout of the block.
void ciTprn(const double* block, int Na, int Nb, int n, int ia, int ib, double cutoff) {
  if (!master) return;
  const ci::LevelSets A = ci::level_sets(Na, n, ia), B = ci::level_sets(Nb, n, ib);
  // Starts from the N lowest orbitals filled, then empties the holes and fills the particles of
  // string s, both given as absolute orbital numbers: with n = 4, N = 2, hole 1 and particle 2,
  // 1100 becomes 1010.
  auto picture = [n](const ci::LevelSets& S, int N, int64_t s) {
    std::string p(n, '0');
    for (int r = 0; r < N; ++r) p[r] = '1';
    for (int j = 0; j < S.k; ++j) {
      p[S.holes[s * S.k + j]] = '0';
      p[S.particles[s * S.k + j]] = '1';
    }
    return p;
  };
  int64_t at = 0;
  for (int32_t bh = 0; bh < B.H; ++bh)
    for (int32_t ah = 0; ah < A.H; ++ah)
      for (int32_t bp = 0; bp < B.P; ++bp)
        for (int32_t ap = 0; ap < A.P; ++ap, ++at) {
          const double x = block[at];
          // The negated test skips a NaN too; at still advances, because its step is in the loop
          // header.
          if (!(std::fabs(x) >= cutoff)) continue;
          const std::string a = picture(A, Na, ap + int64_t{A.P} * ah), b = picture(B, Nb, bp + int64_t{B.P} * bh);
          std::printf(" |%s|%s|  %10.7lf\n", a.c_str(), b.c_str(), x);
        }
}

void ciTMprn(const double* vectors, const double* energies, int Na, int Nb, int n, int nroots, double cutoff) {
  const int64_t ca = Na ? ncomb(n, Na) : 1, cb = Nb ? ncomb(n, Nb) : 1, G = ca * cb;
  // This heading is n + 4 characters wide, like the picture column below, so each energy stands
  // over its root.
  std::printf("  %sE ", std::string(n, ' ').c_str());
  for (int r = 0; r < nroots; ++r) std::printf("%12.5lf", energies[r]);
  std::printf("\n");
  // Strings of N electrons in colex order.
  auto strings = [n](int N) {
    std::vector<std::vector<int>> list;
    std::vector<int> c(N);
    for (int j = 0; j < N; ++j) c[j] = j;
    for (;;) {
      list.push_back(c);
      int j = 0;
      while (j < N && c[j] + 1 >= (j + 1 < N ? c[j + 1] : n)) ++j;
      if (j >= N) break;
      ++c[j];
      for (int i = 0; i < j; ++i) c[i] = i;
    }
    return list;
  };
  const auto sa = strings(Na), sb = strings(Nb);
  int64_t at = 0;
  for (const auto& b : sb)
    for (const auto& a : sa) {
      double big = 0;
      for (int r = 0; r < nroots; ++r) big = std::fmax(big, std::fabs(vectors[r * G + at]));
      // A row is printed for all roots as soon as one of them reaches the cut-off.
      if (big >= cutoff) {
        std::vector<int> count(n, 0);
        for (int x : a) count[x] += 1;
        for (int x : b) count[x] += 2;
        std::string p(n, '.');
        for (int k = 0; k < n; ++k) p[k] = ".+-*"[count[k]];
        std::printf(" |%s| ", p.c_str());
        for (int r = 0; r < nroots; ++r) std::printf("%12.7lf", vectors[r * G + at]);
        std::printf("\n");
      }
      ++at;
    }
  std::fflush(stdout);
}

}  // namespace qv
