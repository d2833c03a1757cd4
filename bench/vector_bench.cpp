// Throughput of the most used vector kernels over lengths from cache
// resident (64) to memory bound (1 << 20). Bytes counted are those read and
// written per call.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_dots.hpp"

namespace {

constexpr int64_t kDouble = sizeof(double);

std::vector<double> ramp(int64_t n, double seed) {
  std::vector<double> v(n);
  for (int64_t k = 0; k < n; ++k) v[k] = seed + 1e-3 * (k % 1000);
  return v;
}

void BM_dot(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto a = ramp(n, 1.0), b = ramp(n, 2.0);
  for (auto _ : state) benchmark::DoNotOptimize(qv::dot(a.data(), b.data(), n));
  state.SetBytesProcessed(state.iterations() * 2 * n * kDouble);
  state.SetItemsProcessed(state.iterations() * n);
}

// dotseq over four vectors with one (the subspace solvers' Gram rows), one
// call after another and side by side (dotseqs): the same bits.
void BM_dotseq_four(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto a = ramp(n, 1.0), b0 = ramp(n, 2.0), b1 = ramp(n, 3.0), b2 = ramp(n, 4.0), b3 = ramp(n, 5.0);
  const double* b[4] = {b0.data(), b1.data(), b2.data(), b3.data()};
  for (auto _ : state)
    for (int k = 0; k < 4; ++k) benchmark::DoNotOptimize(qv::dotseq(a.data(), b[k], n));
  state.SetBytesProcessed(state.iterations() * 5 * n * kDouble);
}

void BM_dotseqs_four(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto a = ramp(n, 1.0), b0 = ramp(n, 2.0), b1 = ramp(n, 3.0), b2 = ramp(n, 4.0), b3 = ramp(n, 5.0);
  const double* b[4] = {b0.data(), b1.data(), b2.data(), b3.data()};
  double s[4];
  for (auto _ : state) {
    qv::dotseqs(s, a.data(), b, 4, n);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * 5 * n * kDouble);
}

// dot of eight vectors with one (the CISDSD subspace's S and H rows), one
// call after another and side by side (dots): the same bits.
void BM_dot_eight(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::vector<double>> a;
  for (int k = 0; k < 8; ++k) a.push_back(ramp(n, 2.0 + k));
  const auto b = ramp(n, 1.0);
  for (auto _ : state)
    for (int k = 0; k < 8; ++k) benchmark::DoNotOptimize(qv::dot(a[k].data(), b.data(), n));
  state.SetBytesProcessed(state.iterations() * 9 * n * kDouble);
}

void BM_dots_eight(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::vector<double>> a;
  for (int k = 0; k < 8; ++k) a.push_back(ramp(n, 2.0 + k));
  const auto b = ramp(n, 1.0);
  const double* p[8];
  for (int k = 0; k < 8; ++k) p[k] = a[k].data();
  double s[8];
  for (auto _ : state) {
    qv::dots(s, p, b.data(), 8, n);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * 9 * n * kDouble);
}

void BM_add(benchmark::State& state) {
  const int64_t n = state.range(0);
  auto a = ramp(n, 1.0);
  const auto b = ramp(n, 2.0);
  double x = 1e-9;
  for (auto _ : state) {
    qv::add(a.data(), b.data(), n, x);
    x = -x;  // keeps a bounded over many iterations
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 3 * n * kDouble);
  state.SetItemsProcessed(state.iterations() * n);
}

// add of one vector to five (the subspace solver's eigenvectors and
// residuals of five roots), one call after another and at one pass (adds):
// the same bits.
void BM_add_five(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::vector<double>> a(5, ramp(n, 1.0));
  const auto b = ramp(n, 2.0);
  double x[5] = {1e-9, 2e-9, 3e-9, 4e-9, 5e-9};
  for (auto _ : state) {
    for (int q = 0; q < 5; ++q) qv::add(a[q].data(), b.data(), n, x[q]);
    for (double& v : x) v = -v;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 11 * n * kDouble);
}

void BM_adds_five(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::vector<double>> a(5, ramp(n, 1.0));
  double* p[5] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data()};
  const auto b = ramp(n, 2.0);
  double x[5] = {1e-9, 2e-9, 3e-9, 4e-9, 5e-9};
  for (auto _ : state) {
    qv::adds(p, b.data(), x, 5, n);
    for (double& v : x) v = -v;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 11 * n * kDouble);
}

void BM_copy(benchmark::State& state) {
  const int64_t n = state.range(0);
  auto a = ramp(n, 0.0);
  const auto b = ramp(n, 2.0);
  for (auto _ : state) {
    qv::copy(a.data(), b.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * n * kDouble);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_scale(benchmark::State& state) {
  const int64_t n = state.range(0);
  auto a = ramp(n, 1.0);
  double x = 2.0;
  for (auto _ : state) {
    qv::scale(a.data(), n, x);
    x = 1.0 / x;  // alternating 2 and 1/2 keeps a exact
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * n * kDouble);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_dot)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_dotseq_four)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_dotseqs_four)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_dot_eight)->Arg(64)->Arg(6400)->Arg(1 << 20);
BENCHMARK(BM_dots_eight)->Arg(64)->Arg(6400)->Arg(1 << 20);
BENCHMARK(BM_add)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_add_five)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_adds_five)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_copy)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_scale)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace
