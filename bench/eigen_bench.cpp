// Speed of the symmetric eigen-solver diagm beside LAPACK's dsyevd from
// OpenBLAS (one thread) when the build found it, on the same random
// symmetric matrices of orders 200, 500, 1000 and 2000.
//
// Counters: orth = max |V^T V - 1|, resid = max_k |A v_k - w_k v_k| / |A|
// (2-norms, |A| = max |w|), both checked against 1e-13 after the timing (a
// run above the bound is reported as an error), and MiB = the peak memory of
// the call: for diagm the packed matrix, V, w and the arena's high-water
// mark; for dsyevd the full matrix, w and the workspaces it asks for.
//
//   OPENBLAS_NUM_THREADS=1 bench_eigen --benchmark_filter=/2000
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/mulmm.hpp"

#ifdef QV_BENCH_OPENBLAS
extern "C" {
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
             const int* lwork, int* iwork, const int* liwork, int* info);
void openblas_set_num_threads(int);
}
#endif

namespace {

constexpr double kBound = 1e-13;

// Values in [-1, 1) from a linear congruential sequence.
std::vector<double> fill(int64_t count, uint64_t seed) {
  std::vector<double> v(count);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(seed >> 11) * 0x1.0p-52 - 1.0;
  }
  return v;
}

// Packed (row k = A(k, 0 .. k)) into full column-major storage.
std::vector<double> unpack(const std::vector<double>& P, int n) {
  std::vector<double> F(int64_t{n} * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) F[i + j * n] = F[j + i * n] = P[i * (i + 1) / 2 + j];
  return F;
}

// Orthogonality and scaled residual of the pairs (w, V) of the full matrix F.
void check(benchmark::State& state, const std::vector<double>& F, const std::vector<double>& V,
           const std::vector<double>& w, int n) {
  const int64_t nn = n;
  std::vector<double> G(nn * nn), R(nn * nn);
  qv::mulmm(V.data(), V.data(), G.data(), n, n, n, 1.0, 0.0, -1, 1, 1);
  qv::mulmm(F.data(), V.data(), R.data(), n, n, n, 1.0, 0.0, 1, 1, 1);
  double orth = 0.0, resid = 0.0, norm = 0.0;
  for (int64_t k = 0; k < nn; ++k) {
    norm = std::max(norm, std::fabs(w[k]));
    double r2 = 0.0;
    for (int64_t i = 0; i < nn; ++i) {
      orth = std::max(orth, std::fabs(G[i + k * nn] - (i == k ? 1.0 : 0.0)));
      const double r = R[i + k * nn] - w[k] * V[i + k * nn];
      r2 += r * r;
    }
    resid = std::max(resid, std::sqrt(r2));
  }
  resid /= std::max(norm, 1e-300);
  state.counters["orth"] = orth;
  state.counters["resid"] = resid;
  if (!(orth <= kBound && resid <= kBound)) state.SkipWithError("eigenpairs beyond 1e-13");
}

void BM_diagm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int64_t nn = n;
  const std::vector<double> A0 = fill(nn * (nn + 1) / 2, 5);
  std::vector<double> A(A0.size()), V(nn * nn), w(n);
  qv::memm(nullptr, (uint64_t{4} * nn * nn + (1 << 20)) * sizeof(double), 0);
  uint64_t high = 0;
  qv::memm(&high, 0, 'v');
  // One call outside the timing touches the arena's pages, as dsyevd's
  // workspace is touched when it is allocated.
  std::copy(A0.begin(), A0.end(), A.begin());
  qv::diagm(A.data(), V.data(), w.data(), n);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(A0.begin(), A0.end(), A.begin());
    state.ResumeTiming();
    qv::diagm(A.data(), V.data(), w.data(), n);
    benchmark::ClobberMemory();
  }
  qv::memm(&high, 0, 'u');
  state.counters["MiB"] = static_cast<double>((A.size() + V.size() + w.size()) * sizeof(double) + high) / 1048576.0;
  check(state, unpack(A0, n), V, w, n);
}

#ifdef QV_BENCH_OPENBLAS
void BM_dsyevd(benchmark::State& state) {
  openblas_set_num_threads(1);
  const int n = static_cast<int>(state.range(0));
  const int64_t nn = n;
  const std::vector<double> F0 = unpack(fill(nn * (nn + 1) / 2, 5), n);
  std::vector<double> F(F0.size()), w(n);
  int lwork = -1, liwork = -1, info = 0, iquery = 0;
  double query = 0.0;
  dsyevd_("V", "L", &n, F.data(), &n, w.data(), &query, &lwork, &iquery, &liwork, &info);
  lwork = static_cast<int>(query);
  liwork = iquery;
  std::vector<double> work(lwork);
  std::vector<int> iwork(liwork);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(F0.begin(), F0.end(), F.begin());
    state.ResumeTiming();
    dsyevd_("V", "L", &n, F.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info);
    benchmark::ClobberMemory();
  }
  state.counters["MiB"] =
      static_cast<double>((F.size() + w.size() + work.size()) * sizeof(double) + iwork.size() * sizeof(int)) /
      1048576.0;
  check(state, F0, F, w, n);
}
#endif

}  // namespace

BENCHMARK(BM_diagm)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
#ifdef QV_BENCH_OPENBLAS
BENCHMARK(BM_dsyevd)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
#endif
