// Speed of the serial product mulmm beside a plain triple loop and, when
// the build found OpenBLAS, beside its single-threaded dgemm (and dsyrk for
// the packed result A A^T), for square sizes 256, 1024 and 2048, and on
// the shapes of the correlated runs.
//
// The counter GFLOPS counts the products the result needs: 2 n^3 for a full
// C, n (n + 1) n for a packed one (its triangle only).
//
//   bench_mulmm --benchmark_filter='/1024'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "numlib/numerics/mulmm.hpp"
#include "uniform_values.hpp"

#ifdef QV_BENCH_OPENBLAS
extern "C" {
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc);
void openblas_set_num_threads(int);
}
#endif

namespace {

using bench::fill;

int64_t stored(int n, int code) {
  const int64_t nn = n;
  if (code == 0 || code == 2 || code == -2) return nn * (nn + 1) / 2;
  if (code == 3 || code == -3) return nn * (nn - 1) / 2;
  return nn * nn;
}

void set_flops(benchmark::State& state, int n, bool packed) {
  const double nn = n;
  const double flops = packed ? nn * (nn + 1) * nn : 2 * nn * nn * nn;
  state.counters["GFLOPS"] = benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: n, codeA, codeB, codeC.
void BM_mulmm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int ca = static_cast<int>(state.range(1)), cb = static_cast<int>(state.range(2));
  const int cc = static_cast<int>(state.range(3));
  const auto a = fill(stored(n, ca), 1), b = fill(stored(n, cb), 2);
  auto c = fill(stored(n, cc), 3);
  for (auto _ : state) {
    qv::mulmm(a.data(), b.data(), c.data(), n, n, n, 1.0, 0.0, ca, cb, cc);
    benchmark::ClobberMemory();
  }
  set_flops(state, n, cc != 1 && cc != -1);
}

// Rectangular products of the density-fitted MP2 (caffeine, cc-pVDZ with
// cc-pVDZ-JKFIT: M = 1210 fit functions, 195 virtual, 51 occupied, 246
// functions). Arguments: n, k, m, codeA, codeB (C full).
void BM_mulmm_shape(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  const int m = static_cast<int>(state.range(2));
  const int ca = static_cast<int>(state.range(3)), cb = static_cast<int>(state.range(4));
  const auto a = fill(ca == 0 ? stored(n, 0) : int64_t{n} * k, 1), b = fill(int64_t{k} * m, 2);
  auto c = fill(int64_t{n} * m, 3);
  for (auto _ : state) {
    qv::mulmm(a.data(), b.data(), c.data(), n, k, m, 1.0, 0.0, ca, cb, 1);
    benchmark::ClobberMemory();
  }
  state.counters["GFLOPS"] = benchmark::Counter(2.0 * n * k * m * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_mulmm_shape)
    ->Args({195, 1210, 195, -1, 1})   // pair integrals K = B_i^T C_j
    ->Args({1210, 195, 195, 1, 1})    // amplitude intermediate B_i T
    ->Args({1210, 195, 195, 1, -1})   // its transposed share C_j T^T
    ->Args({1210, 1210, 195, 0, 1})   // packed V^-1 B_k
    ->Args({1210, 1210, 195, 1, 1})   // the same with V^-1 unpacked
    ->Args({1210, 1210, 51, 0, 1})    // packed V^-1 times one orbital's fit vectors
    ->Args({1210, 1210, 51, 1, 1})    // the same with V^-1 unpacked
    ->Args({1210, 1210, 510, 1, 1})   // unpacked, ten orbitals at once
    ->Args({1210, 1210, 1968, 1, 1})  // V^-1 over a batch of eight orbitals' own functions
    ->Args({246, 1210, 51, -1, 1})    // exchange term (V^-1 B)^T Y
    ->Args({1210, 246, 51, 1, 1})     // (m|i o) = B_o C
    ->Args({300, 120, 51, 1, 1})      // one shell block of the half transform
    ->Unit(benchmark::kMillisecond);

// Shapes of the coupled-cluster runs: the triples' panels (benzene,
// cc-pVDZ: 93 x 93 pairs of virtuals by 8649 = 93^2), the doubles' o^2v^2
// contractions, a cube, and the small domain blocks of the QM model
// (32 x 32 and 64 x 32, many products in a row). Arguments: n, k, m, codeA,
// codeB (C full, beta = 1 so that the blocks add as the callers do).
// GFMA counts n k m fused multiply-adds per second.
void BM_mulmm_run_shapes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  const int m = static_cast<int>(state.range(2));
  const int ca = static_cast<int>(state.range(3)), cb = static_cast<int>(state.range(4));
  const auto a = fill(int64_t{n} * k, 1), b = fill(int64_t{k} * m, 2);
  auto c = fill(int64_t{n} * m, 3);
  for (auto _ : state) {
    qv::mulmm(a.data(), b.data(), c.data(), n, k, m, 1.0, 1.0, ca, cb, 1);
    benchmark::ClobberMemory();
  }
  state.counters["GFMA"] = benchmark::Counter(1.0 * n * k * m * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_mulmm_run_shapes)
    ->ArgNames({"n", "k", "m", "codeA", "codeB"})
    ->Args({8649, 108, 186, 1, 1})
    ->Args({8649, 108, 186, -1, 1})
    ->Args({93, 8649, 93, -1, 1})
    ->Args({93, 93, 8649, 1, 1})
    ->Args({93, 93, 8649, 1, -1})
    ->Args({300, 300, 300, 1, 1})
    ->Args({300, 300, 300, -1, -1})
    ->Args({2000, 200, 2000, 1, 1})
    ->Args({2000, 2000, 200, 1, 1})
    ->Args({2000, 2000, 200, -1, 1})
    ->Args({32, 32, 32, 1, 1})
    ->Args({32, 32, 32, -1, 1})
    ->Args({64, 32, 32, 1, 1})
    ->Args({64, 32, 32, 1, -1})
    ->Unit(benchmark::kMicrosecond);

// The same through mulmm_ld on blocks of larger arrays and through a left
// operand packed once (mulmm_packed_left). Arguments: n, k, m.
void BM_mulmm_ld(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  const int m = static_cast<int>(state.range(2));
  const int lda = n + 7, ldb = k + 5, ldc = n + 3;
  const auto a = fill(int64_t{lda} * k, 1), b = fill(int64_t{ldb} * m, 2);
  auto c = fill(int64_t{ldc} * m, 3);
  for (auto _ : state) {
    qv::mulmm_ld(a.data(), lda, 1, b.data(), ldb, 1, c.data(), ldc, n, k, m, 1.0, 1.0);
    benchmark::ClobberMemory();
  }
  state.counters["GFMA"] = benchmark::Counter(1.0 * n * k * m * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_mulmm_ld)
    ->ArgNames({"n", "k", "m"})
    ->Args({32, 32, 32})
    ->Args({64, 32, 32})
    ->Args({300, 300, 300})
    ->Unit(benchmark::kMicrosecond);

void BM_mulmm_packed_left(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  const int m = static_cast<int>(state.range(2));
  const auto a = fill(int64_t{n} * k, 1), b = fill(int64_t{k} * m, 2);
  auto c = fill(int64_t{n} * m, 3);
  std::vector<double> panels(qv::mulmm_left_doubles(n, k));
  qv::mulmm_pack_left(a.data(), n, k, 1, panels.data());
  for (auto _ : state) {
    qv::mulmm_packed_left(panels.data(), b.data(), c.data(), n, k, m, 1.0, 1.0, 1, 1);
    benchmark::ClobberMemory();
  }
  state.counters["GFMA"] = benchmark::Counter(1.0 * n * k * m * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_mulmm_packed_left)
    ->ArgNames({"n", "k", "m"})
    ->Args({32, 32, 32})
    ->Args({93, 93, 8649})
    ->Args({300, 300, 300})
    ->Unit(benchmark::kMicrosecond);

// C = A B column by column, the inner loop down a column of A.
void BM_triple_loop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int64_t nn = n;
  const auto a = fill(nn * nn, 1), b = fill(nn * nn, 2);
  std::vector<double> c(nn * nn);
  for (auto _ : state) {
    for (int64_t j = 0; j < nn; ++j) {
      double* cj = c.data() + j * nn;
      for (int64_t i = 0; i < nn; ++i) cj[i] = 0.0;
      for (int64_t l = 0; l < nn; ++l) {
        const double blj = b[l + j * nn];
        const double* al = a.data() + l * nn;
        for (int64_t i = 0; i < nn; ++i) cj[i] += al[i] * blj;
      }
    }
    benchmark::ClobberMemory();
  }
  set_flops(state, n, false);
}

#ifdef QV_BENCH_OPENBLAS
// Arguments: n, transa (0 or 1), transb (0 or 1).
void BM_dgemm(benchmark::State& state) {
  openblas_set_num_threads(1);
  const int n = static_cast<int>(state.range(0));
  const char ta = state.range(1) ? 'T' : 'N', tb = state.range(2) ? 'T' : 'N';
  const int64_t nn = n;
  const auto a = fill(nn * nn, 1), b = fill(nn * nn, 2);
  std::vector<double> c(nn * nn);
  const double one = 1.0, zero = 0.0;
  for (auto _ : state) {
    dgemm_(&ta, &tb, &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n);
    benchmark::ClobberMemory();
  }
  set_flops(state, n, false);
}

// Upper triangle of A A^T, the counterpart of mulmm codes (1, -1, 0).
void BM_dsyrk(benchmark::State& state) {
  openblas_set_num_threads(1);
  const int n = static_cast<int>(state.range(0));
  const int64_t nn = n;
  const auto a = fill(nn * nn, 1);
  std::vector<double> c(nn * nn);
  const double one = 1.0, zero = 0.0;
  const char uplo = 'U', trans = 'N';
  for (auto _ : state) {
    dsyrk_(&uplo, &trans, &n, &n, &one, a.data(), &n, &zero, c.data(), &n);
    benchmark::ClobberMemory();
  }
  set_flops(state, n, true);
}
#endif

constexpr int kSizes[] = {256, 1024, 2048};

void mulmm_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "codeA", "codeB", "codeC"});
  // Full (1, 1, 1), (-1, 1, 1), (1, -1, 1); packed operand (0, 1, 1);
  // packed results (1, -1, 0) = A A^T and (0, 0, 0).
  const int triples[][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {0, 1, 1}, {1, -1, 0}, {0, 0, 0}};
  for (int n : kSizes)
    for (const auto& t : triples) b->Args({n, t[0], t[1], t[2]});
}

}  // namespace

BENCHMARK(BM_mulmm)->Apply(mulmm_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_triple_loop)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
#ifdef QV_BENCH_OPENBLAS
BENCHMARK(BM_dgemm)
    ->ArgNames({"n", "transA", "transB"})
    ->Args({256, 0, 0})
    ->Args({1024, 0, 0})
    ->Args({2048, 0, 0})
    ->Args({1024, 1, 0})
    ->Args({1024, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dsyrk)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
#endif
