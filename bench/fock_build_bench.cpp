// Speed of the Coulomb and exchange build from stored integrals on the shell
// structure of caffeine in cc-pVDZ (24 atoms, 246 functions; geometry
// shared/data/caffeine.xyz, angstrom): an integral block record of random
// values over the shell quartets that a crude estimate keeps (shell pairs
// screened by the overlap of their most diffuse primitives, quartets by the
// product of the pair estimates at 1e-10), read by FJKrI (restricted) and
// FJKuI (unrestricted). Reports the values walked per second.
//
//   bench_fock_build [--benchmark_filter=FJKrI] [caffeine.xyz]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "caffeine.hpp"
#include "process_main.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace {

using namespace qv;

int nbf = 0;
int64_t values = 0, blocks = 0;

void setup(const char* xyz) {
  qv_bench::open_memory_store(6144);
  BasisBlock* b = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", qv_bench::caffeine_molecule(xyz));
  nbf = b->nbf;

  // Shells: atom, centre, smallest exponent, first function.
  const int nsh = b->nshell;
  std::vector<int> atom(nsh);
  std::vector<double> amin(nsh);
  for (int A = 0; A < b->natom; ++A)
    for (int s = b->satom[A]; s < b->satom[A + 1]; ++s) {
      const AtomicBasisBlock* a = b->atoms[A];
      const int local = s - b->satom[A];
      double small = 1e30;
      for (int p = 0; p < a->np; ++p)
        if (a->c1[p * a->ns + local] != 0.0) small = std::min(small, a->exps[p]);
      atom[s] = A;
      amin[s] = small;
    }
  auto Q = [&](int i, int j) {
    double r2 = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double d = b->xyz[3 * atom[i] + c] - b->xyz[3 * atom[j] + c];
      r2 += d * d;
    }
    return std::exp(-amin[i] * amin[j] / (amin[i] + amin[j]) * r2);
  };
  std::vector<double> words;
  int32_t largest = 0;
  const int32_t* off = b->fshell;
  for (int i = 0; i < nsh; ++i)
    for (int j = 0; j <= i; ++j) {
      const double qij = Q(i, j);
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          if (qij * Q(k, l) < 1e-10) continue;
          const int32_t size =
              (off[i + 1] - off[i]) * (off[j + 1] - off[j]) * (off[k + 1] - off[k]) * (off[l + 1] - off[l]);
          int32_t code[2] = {i + (j << 16), k + (l << 16)};
          double word;
          std::memcpy(&word, code, 8);
          words.push_back(word);
          for (int v = 0; v < size; ++v) words.push_back(1e-3 * std::sin(0.001 * static_cast<double>(words.size())));
          largest = std::max(largest, size);
          values += size;
          ++blocks;
        }
    }
  disk_alloc("V", 28 + 4 * int64_t{nsh} + 8 * static_cast<int64_t>(words.size()));
  disk_write("V", 0, &blocks, 8);
  disk_write("V", 8, &values, 8);
  disk_write("V", 16, &largest, 4);
  disk_write("V", 20, &nsh, 4);
  disk_write("V", 24, off, 4 * (int64_t{nsh} + 1));
  disk_write("V", 28 + 4 * int64_t{nsh}, words.data(), 8 * static_cast<int64_t>(words.size()));
  const std::vector<double> D = qv_bench::model_density(int64_t{nbf} * (nbf + 1) / 2);
  disk_write("Da", 0, D.data(), 8 * static_cast<int64_t>(D.size()));
  disk_write("Db", 0, D.data(), 8 * static_cast<int64_t>(D.size()));
}

void BM_FJKrI(benchmark::State& state) {
  for (auto _ : state) FJKrI("J", "K", "Da", "V", nbf);
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_FJKuI(benchmark::State& state) {
  for (auto _ : state) FJKuI("J", "Ka", "Kb", "Da", "Db", "V", nbf);
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsIterationInvariantRate);
}
// The floor: reading the record in the builders' chunks.
void BM_ReadRecord(benchmark::State& state) {
  std::vector<double> chunk(32768);
  int32_t nsh = 0;
  disk_read("V", 20, &nsh, 4);
  int64_t words[2];
  disk_read("V", 0, words, sizeof words);
  for (auto _ : state) {
    int64_t left = words[0] + words[1];
    disk_seek("V", 28 + 4 * int64_t{nsh}, 0);
    while (left > 0) {
      const int64_t m = std::min<int64_t>(left, 32768);
      disk_read("V", -1, chunk.data(), 8 * m);
      left -= m;
    }
    benchmark::DoNotOptimize(chunk.data());
  }
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FJKrI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FJKuI)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv, [](int n, char** args) { setup(n > 1 ? args[1] : QV_CAFFEINE); },
      [] {
        std::printf(" %d functions, %lld blocks, %lld values\n", nbf, static_cast<long long>(blocks),
                    static_cast<long long>(values));
      });
}
