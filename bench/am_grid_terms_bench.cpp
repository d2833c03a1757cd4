// Speed of the AM model grid's per-point four-index kernels: am_Dfff (the
// gradient's Q_i = sum_k p_k B_ik^T, B = D4 rho over the pairs) beside the
// plain two-way packed loop it replaced, and am_Vffff (the kernel's pair
// rows), for n basis functions (the argument; np = n (n + 1) / 2 pairs).
// The two am_Dfff loops are checked bit for bit before they are timed.
//
//   bench_am_grid_terms
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "models/am/scf/am_grid_terms.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace {

struct Point {
  int n = 0;
  std::vector<double> values, D4, Q, faa, fab;
};

// Values and derivatives (10 a function) and weights of fixed random draws.
Point make_point(int n) {
  Point p;
  p.n = n;
  const int64_t np = int64_t{n} * (n + 1) / 2;
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  p.values.resize(10 * static_cast<size_t>(n));
  for (double& x : p.values) x = u(gen);
  p.D4.resize(static_cast<size_t>(np * (np + 1) / 2));
  for (double& x : p.D4) x = 0.02 * u(gen);
  p.Q.resize(16 * static_cast<size_t>(n));
  p.faa.resize(10);
  p.fab.resize(16);
  for (double& x : p.faa) x = u(gen);
  for (double& x : p.fab) x = u(gen);
  return p;
}

// The loop as it was: B gathered over the packed D4 in place.
void dfff_plain(double* Q, const double* values, const double* D4, int n) {
  const int64_t np = static_cast<int64_t>(n) * (n + 1) / 2;
  std::vector<double> rho(4 * np), B(4 * np, 0.0);
  int64_t P = 0;
  for (int l = 0; l < n; ++l) {
    const double* pl = values + 10 * static_cast<int64_t>(l);
    for (int m = 0; m <= l; ++m, ++P) {
      const double* pm = values + 10 * static_cast<int64_t>(m);
      const double f = l == m ? 1.0 : 2.0;
      double* r = &rho[4 * P];
      r[0] = f * pl[0] * pm[0];
      for (int a = 1; a < 4; ++a) r[a] = f * (pm[0] * pl[a] + pl[0] * pm[a]);
    }
  }
  for (P = 0; P < np; ++P) {
    const double* row = D4 + P * (P + 1) / 2;
    double* bP = &B[4 * P];
    for (int64_t R = 0; R <= P; ++R) {
      const double x = row[R];
      for (int c = 0; c < 4; ++c) bP[c] += x * rho[4 * R + c];
      if (R != P)
        for (int c = 0; c < 4; ++c) B[4 * R + c] += x * rho[4 * P + c];
    }
  }
  for (int i = 0; i < n; ++i) {
    double* q = Q + 16 * static_cast<int64_t>(i);
    for (int t = 0; t < 16; ++t) q[t] = 0.0;
    for (int k = 0; k < n; ++k) {
      const double* pk = values + 10 * static_cast<int64_t>(k);
      const double* b = &B[4 * qv::packed_index(i, k)];
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) q[4 * r + c] += pk[r] * b[c];
    }
  }
}

void check_same(const Point& p) {
  std::vector<double> a(p.Q.size()), b(p.Q.size());
  qv::am_Dfff(a.data(), p.values.data(), p.D4.data(), p.n);
  dfff_plain(b.data(), p.values.data(), p.D4.data(), p.n);
  if (std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) != 0) {
    std::fprintf(stderr, "am_Dfff differs from the plain loop at n = %d\n", p.n);
    std::abort();
  }
}

void BM_Dfff(benchmark::State& state) {
  Point p = make_point(static_cast<int>(state.range(0)));
  check_same(p);
  for (auto _ : state) {
    qv::am_Dfff(p.Q.data(), p.values.data(), p.D4.data(), p.n);
    benchmark::DoNotOptimize(p.Q.data());
  }
  state.counters["pairs"] = static_cast<double>(int64_t{p.n} * (p.n + 1) / 2);
}

void BM_DfffPlain(benchmark::State& state) {
  Point p = make_point(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    dfff_plain(p.Q.data(), p.values.data(), p.D4.data(), p.n);
    benchmark::DoNotOptimize(p.Q.data());
  }
}

void BM_Vffff(benchmark::State& state) {
  Point p = make_point(static_cast<int>(state.range(0)));
  // am_Vffff reads 4 values a function.
  std::vector<double> values4(4 * static_cast<size_t>(p.n));
  for (int i = 0; i < p.n; ++i)
    for (int c = 0; c < 4; ++c) values4[4 * i + c] = p.values[10 * i + c];
  std::vector<double> V(p.D4.size(), 0.0);
  for (auto _ : state) {
    qv::am_Vffff(V.data(), values4.data(), p.faa.data(), p.fab.data(), p.faa.data(), p.n, 1e-3);
    benchmark::DoNotOptimize(V.data());
  }
}

}  // namespace

BENCHMARK(BM_Dfff)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_DfffPlain)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(BM_Vffff)->Arg(5)->Arg(10)->Arg(20);
