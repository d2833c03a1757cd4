// Gaussian and smoothed Gaussian random vectors (see random_vectors.hpp).
// Node j of the ring holds the vector of integer time b + ((j - b) mod 2m)
// relative to the node b the current time last passed; the newest node is m
// places ahead of b, so the kernel, which is negligible beyond m nodes, always
// finds its nodes in the ring. Right after initialisation the ring holds
// zeros and the amplitude builds up over the first m time units.
// Tests: tests/geometry/dynamics/random_vectors_test.cpp.
#include "geometry/dynamics/random_vectors.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/random.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kTestHalfWidth = 5;

double gaussian() { return erfinv(2.0 * frand48(0) - 1.0); }

}  // namespace

void erand(double* values, int n) {
  for (int i = 0; i < n; ++i) values[i] = gaussian();
}

double enrand(double* out, double* ring, double* phase, int32_t* index, int n, int m, double step) {
  const int ring_size = 2 * m;
  if (out == nullptr) {
    *phase = 1.0;
    *index = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(ring_size) * n; ++i) ring[i] = 0.0;
    return 0.0;
  }
  const double s = *phase + step;
  const double whole = std::floor(s);
  const double f = s - whole;
  *phase = f;
  int b = *index;
  for (int64_t k = 0; k < static_cast<int64_t>(whole); ++k) {
    b = (b + 1) % ring_size;
    erand(ring + static_cast<int64_t>((m + b) % ring_size) * n, n);
  }
  *index = b;
  for (int j = 0; j < n; ++j) out[j] = 0.0;
  double w = 0.0;
  for (int i = 1 - m; i <= m; ++i) {
    w = std::exp(-2.0 * (f - i) * (f - i));
    const double* node = ring + static_cast<int64_t>((b + ring_size + i) % ring_size) * n;
    for (int j = 0; j < n; ++j) out[j] += w * node[j];
  }
  return w;
}

void enrand_test(int n, int steps, double step) {
  double* out = arena_alloc<double>(static_cast<int64_t>(2 * kTestHalfWidth + 1) * n);
  double* ring = out + n;
  double phase;
  int32_t index;
  enrand(nullptr, ring, &phase, &index, n, kTestHalfWidth, 0.0);
  for (int i = 0; i < steps; ++i) {
    enrand(out, ring, &phase, &index, n, kTestHalfWidth, i == 0 ? 0.0 : step);
    std::printf("%12.8lf ", i * step);
    prmat(out, 1, n, 0);
  }
  arena_free(out);
}

}  // namespace qv
