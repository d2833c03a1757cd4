// Speed of the basis-function ladder build FK22I (F_t(mu, la) = sum (mu nu|
// la si) X_t(nu, si) over the stored integrals, every stored value meeting
// the m pair matrices eight times) on a mid-size record: the first `atoms`
// atoms of caffeine (default 10: 140 cc-pVDZ functions; geometry
// shared/data/caffeine.xyz, angstrom), integrals written by VbbbbI at tau =
// 1e-10, pair matrices without structure. A process-group program:
//   bench_ao_ladder [--benchmark_filter=FK22I] [caffeine.xyz [atoms]]
//   mpiexec.mpich -n 4 bench_ao_ladder
// The counters give the multiply-adds per second (8 m per stored value).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stored_caffeine.hpp"
#include "process_main.hpp"
#include "runtime/message.hpp"
#include "correlation/conventional/shell_quadruples.hpp"
#include "integrals/two_electron/two_electron.hpp"

namespace {

using namespace qv;

constexpr double kTau = 1e-10;
int nbf = 0;
int64_t stored = 0;

void setup(int argc, char** argv) {
  const qv_bench::StoredCaffeine c = qv_bench::stored_caffeine(argc, argv, kTau);
  nbf = c.nbf;
  stored = c.stored;
}

// Arg: pair matrices in the batch.
void BM_FK22I(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const int64_t nn = int64_t{nbf} * nbf;
  if (master) {
    std::vector<double> X(nn * m);
    for (int64_t e = 0; e < nn * m; ++e) X[e] = 0.01 * std::sin(0.37 * e + 0.11);
    disk_write("X", 0, X.data(), 8 * nn * m);
  }
  for (auto _ : state) {
    FK22I("F", "X", "VNNNN", nullptr, m);
    if (master) disk_free("F");
  }
  if (master) disk_free("X");
  state.counters["madd/s"] = benchmark::Counter(8.0 * m * double(stored) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FK22I)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(argc, argv, setup, [] {
    std::printf("basis-function ladder build: %d functions, %lld stored values on %d processes\n", nbf,
                static_cast<long long>(stored), Nproc);
  });
}
