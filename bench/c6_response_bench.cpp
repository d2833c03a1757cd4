// The C6 response sums (c6_Eu_n2) over the turned columns of a water-sized
// Hessian: n points on three atoms, 9 translation columns and the 9 turns of
// the spheres (zero at a point but for its own atom's three), all columns
// summed (Arg 0) or the turns' zeros skipped (Arg 1); one process.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dft/c6/c6_frame.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr int kPoints = 2000, kDense = 9, kCols = kDense + 9;

void run(benchmark::State& state, int type, int kernel) {
  qv::memm(nullptr, 16u << 20, 0);
  const bool skip = state.range(0) != 0;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int t = type, n = kPoints;
  std::vector<double> q(static_cast<size_t>(n) * t), x(3L * n), dq(static_cast<size_t>(n) * kCols * t, 0.0);
  std::vector<int> atom(n);
  for (int i = 0; i < n; ++i) {
    atom[i] = i % 3;
    for (int k = 0; k < 3; ++k) x[3 * i + k] = 1.5 * atom[i] + 6.0 * (u(gen) - 0.5);
    double* qi = q.data() + static_cast<size_t>(i) * t;
    qi[0] = 0.05 + u(gen);
    if (t == 2) qi[1] = 0.5 + 2.0 * u(gen);
    if (t == 3) qi[1] = 0.5 + u(gen), qi[2] = 1.0 + 2.0 * u(gen);
    for (int c = 0; c < kCols; ++c)
      if (c < kDense || (c - kDense) / 3 == atom[i])
        for (int k = 0; k < t; ++k) dq[(static_cast<size_t>(i) * kCols + c) * t + k] = u(gen) - 0.5;
  }
  std::vector<double> du(dq.size());
  for (auto _ : state) {
    std::fill(du.begin(), du.end(), 0.0);
    qv::c6_Eu_n2(du.data(), dq.data(), q.data(), x.data(), n, kCols, 4.0, t, kernel, skip ? atom.data() : nullptr,
                 kDense);
    benchmark::DoNotOptimize(du.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n / 2);
}

void BM_C6ResponseModel2(benchmark::State& state) { run(state, 2, 0); }
void BM_C6ResponseModel3(benchmark::State& state) { run(state, 3, 0); }
BENCHMARK(BM_C6ResponseModel2)->Arg(0)->Arg(1);
BENCHMARK(BM_C6ResponseModel3)->Arg(0)->Arg(1);

}  // namespace
