// Centroid localisation: Jacobi rotations of pairs (l, j) of vectors that
// maximise the sum of the squared centroids, sum_j sum_c X_c(j, j)^2.
//
// For a pair, with d_c = X_c(j, j) - X_c(l, l): B = sum_c X_c(l, j) d_c and
// A = d.d / 4 - sum_c X_c(l, j)^2; the best rotation is by -atan2(B, A) / 4
// (J. M. Foster, S. F. Boys, Rev. Mod. Phys. 32 (1960) 300; the two-orbital
// form of C. Edmiston, K. Ruedenberg, Rev. Mod. Phys. 35 (1963) 457). A
// sweep rotates every pair whose angle reaches the threshold; the threshold
// then follows the sweep's largest angle down (a sixteenth of it) to a
// quarter of the requested value, and the run ends after a sweep without
// rotations once the threshold is at or below the requested one (at most
// 1024 sweeps). A pair whose B and A vanish (|B| + |A| <= 1e-15) is skipped.
// Tested by tests/scf/hartree_fock/centroid_localisation_test.cpp.
#include "scf/kernels/centroid_localisation.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

constexpr int kMaxSweeps = 1024;
constexpr double kSkip = 1e-15;


}  // namespace

void local3oo(double* X, double* U, double* centres, int m, double threshold) {
  const int64_t mm = m;
  const int64_t np = packed_size(mm);
  double* Xc[3] = {X, X + np, X + 2 * np};
  clear(U, mm * mm, 0.0);
  for (int64_t i = 0; i < mm; ++i) U[mm * i + i] = 1.0;
  auto functional = [&] {
    double s = 0.0;
    for (int64_t j = 0; j < mm; ++j)
      for (int c = 0; c < 3; ++c) s += Xc[c][packed_index(j, j)] * Xc[c][packed_index(j, j)];
    return s;
  };
  const double start = functional();
  double t = threshold;
  int total = 0;
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    double largest = 0.0;
    int rotations = 0;
    for (int j = 1; j < m; ++j) {
      for (int l = 0; l < j; ++l) {
        double d[3], B = 0.0, A = 0.0;
        for (int c = 0; c < 3; ++c) {
          d[c] = Xc[c][packed_index(j, j)] - Xc[c][packed_index(l, l)];
          const double x = Xc[c][packed_index(l, j)];
          B += x * d[c];
          A += 0.25 * d[c] * d[c] - x * x;
        }
        if (std::fabs(B) + std::fabs(A) <= kSkip) continue;
        const double quarter = std::fabs(std::atan2(B, A)) / 4.0;
        if (quarter > largest) largest = quarter;
        if (quarter < t) continue;
        const double phi = -std::atan2(B, A) / 4.0;
        const double s = std::sin(phi);
        const double co = std::cos(phi);
        rot2x2(U + mm * l, U + mm * j, m, s, co);
        for (int c = 0; c < 3; ++c) rot2x2m(Xc[c], l, j, m, s, co);
        ++rotations;
      }
    }
    total += rotations;
    if (rotations == 0 && t <= threshold) break;
    t = std::fmax(largest * 0.0625, threshold * 0.25);
  }
  std::printf(" localize: xx=%12.10lf,%12.10lf nij=%d t=%7.1e\n", functional(), start, total, t);
  if (centres != nullptr)
    for (int64_t j = 0; j < mm; ++j)
      for (int c = 0; c < 3; ++c) centres[3 * j + c] = Xc[c][packed_index(j, j)];
}

double localCno(const char* out, const char* U, const char* C, const char* Sxyz, int first, int m, int n) {
  timer("Localization", '-');
  const int64_t np = packed_size(n), nm = int64_t{n} * m, mm = int64_t{m} * m, mp = packed_size(m);
  double* B = hf::master_block(nm + np + nm + 3 * mp + mm);
  double* Sc = hf::at(B, nm);
  double* T = hf::at(Sc, np);
  double* X = hf::at(T, nm);
  double* R = hf::at(X, 3 * mp);
  if (master) {
    hf::get(C, int64_t{first} * n, B, nm);
    hf::get(Sxyz, 0, Sc, np);
  }
  for (int c = 0; c < 3 && m > 0 && n > 0; ++c) {
    multiply(Sc, B, T, n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(B, T, hf::at(X, c * mp), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    if (master && c < 2) hf::get(Sxyz, (c + 1) * np, Sc, np);
  }
  if (master) {
    local3oo(X, R, nullptr, m, 1e-12);
    if (U != nullptr) hf::put(U, 0, R, mm);
  }
  // Row l of R (row after row) holds localised orbital l over the old ones;
  // read column by column that array is R^T, so the new block is C_blk R^T.
  if (m > 0 && n > 0) multiply(B, R, T, n, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (master) {
    // A new record cannot grow later: it gets room up to these orbitals.
    if (first > 0 && disk_inquire(out) == 0) disk_alloc(out, 8 * (int64_t{first} * n + nm));
    hf::put(out, int64_t{first} * n, T, nm);
  }
  hf::drop(B);
  return timer("Localization", '+');
}

}  // namespace qv
