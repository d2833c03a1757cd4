// Arena allocate/release pairs and record-store write+read round trips, in
// memory and on files (in a temporary directory of the benchmark's own).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace {

constexpr uint64_t kArenaBytes = uint64_t{64} << 20;

void BM_ArenaAllocRelease(benchmark::State& state) {
  qv::memm(nullptr, kArenaBytes, 0);
  const auto bytes = static_cast<uint64_t>(state.range(0));
  // A few blocks below, as in a driver holding its long-lived data.
  for (int i = 0; i < 8; ++i) qv::memm(nullptr, 4096, 1);
  for (auto _ : state) {
    void* p = qv::memm(nullptr, bytes, 1);
    benchmark::DoNotOptimize(p);
    qv::memm(p, 0, -1);
  }
}
BENCHMARK(BM_ArenaAllocRelease)->Arg(8)->Arg(4096)->Arg(1 << 20);

// Drops the first of n blocks of 4 KiB and lays it again on top: the cost of
// moving the chain.
void BM_ArenaDropInner(benchmark::State& state) {
  qv::memm(nullptr, kArenaBytes, 0);
  const int64_t n = state.range(0);
  void* first = nullptr;
  for (int64_t i = 0; i < n; ++i) {
    void* p = qv::memm(nullptr, 4096, 1);
    if (i == 0) first = p;
  }
  for (auto _ : state) {
    qv::memm(first, 0, 2);
    benchmark::DoNotOptimize(qv::memm(nullptr, 4096, 1));
  }
}
BENCHMARK(BM_ArenaDropInner)->Arg(4)->Arg(64);

class TempDir {
 public:
  TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_bench_XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~TempDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  std::vector<char> text() const {
    std::vector<char> t(path_.begin(), path_.end());
    t.push_back('\0');
    return t;
  }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

// Writes and reads back one record of range(0) bytes among a few others, so
// that the look-up passes the cache.
void store_round_trip(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  std::vector<char> out(static_cast<size_t>(bytes), 'q');
  std::vector<char> in(static_cast<size_t>(bytes));
  qv::disk_alloc("orbitals", 4096);
  qv::disk_alloc("integrals", 1 << 20);
  qv::disk_write("work", 0, out.data(), bytes);
  for (auto _ : state) {
    qv::disk_write("work", 0, out.data(), bytes);
    qv::disk_read("work", 0, in.data(), bytes);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(state.iterations() * 2 * bytes);
}

void BM_StoreMemory(benchmark::State& state) {
  qv::memm(nullptr, kArenaBytes, 0);
  char path[] = "";
  qv::disk_open(path, -256);
  store_round_trip(state);
  qv::disk_close();
}
BENCHMARK(BM_StoreMemory)->Arg(64)->Arg(8 << 10)->Arg(1 << 20)->Arg(16 << 20);

void BM_StoreFiles(benchmark::State& state) {
  TempDir dir;
  if (!dir.ok()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  qv::memm(nullptr, kArenaBytes, 0);
  std::vector<char> path = dir.text();
  qv::disk_open(path.data(), 1);
  store_round_trip(state);
  qv::disk_close();
}
BENCHMARK(BM_StoreFiles)->Arg(64)->Arg(8 << 10)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace
