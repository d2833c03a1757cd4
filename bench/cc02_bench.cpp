// Speed of the unrestricted CC02 Jacobian product (uci_GX_CC02_c) and its
// transpose, the multiplier terms (uci_YX_CC02_c), on random blocks of one
// core orbital, four active occupied and Nv = 19 or 38 virtual orbitals of
// each spin (water in cc-pVDZ and twice its virtual space). The costliest
// nests grow as No Nv^4, so the time from 19 to 38 should grow by at most
// 1.3 x 2^4, and the transpose should take at most twice the product's time.
//
//   bench_cc02 --benchmark_filter=uci
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "correlation/cc02/uci_blocks.hpp"
#include "correlation/cc02/uci_gx_cc02_c.hpp"
#include "correlation/cc02/uci_yx_cc02_c.hpp"
#include "runtime/arena.hpp"

namespace {

// Times two kernels on the same made-up problem, so their figures can be compared directly. A
// table of class letters and spins gives each integral block both its size and the member it is
// bound to; generated vectors supply the amplitudes and the trial vector, and preallocated blocks
// take the result. All of this is built before the timed loop, which holds only the kernel call.
// The core and occupied counts are fixed here and the virtual count comes from the benchmark
// argument, the same for both spins.
constexpr int kNc = 1, kNo = 4;

// The 96 MO blocks the products read: class letters and spins.
const char* const kBlocks[96][2] = {
    {"cc", "aa"},     {"cc", "bb"},     {"oc", "aa"},     {"oc", "bb"},     {"vc", "aa"},     {"vc", "bb"},
    {"oo", "aa"},     {"oo", "bb"},     {"vo", "aa"},     {"vo", "bb"},     {"vv", "aa"},     {"vv", "bb"},
    {"cccc", "aaaa"}, {"cccc", "bbbb"}, {"cccc", "abab"}, {"occc", "aaaa"}, {"occc", "bbbb"}, {"occc", "abab"},
    {"occc", "baba"}, {"vccc", "aaaa"}, {"vccc", "bbbb"}, {"vccc", "abab"}, {"vccc", "baba"}, {"ococ", "aaaa"},
    {"ococ", "bbbb"}, {"ococ", "abab"}, {"ococ", "baba"}, {"oocc", "aaaa"}, {"oocc", "bbbb"}, {"oocc", "abab"},
    {"vcoc", "aaaa"}, {"vcoc", "bbbb"}, {"vcoc", "abab"}, {"vcoc", "baba"}, {"cvoc", "abab"}, {"cvoc", "baba"},
    {"vocc", "aaaa"}, {"vocc", "bbbb"}, {"vocc", "abab"}, {"vocc", "baba"}, {"vcvc", "aaaa"}, {"vcvc", "bbbb"},
    {"vcvc", "abab"}, {"vcvc", "baba"}, {"vvcc", "aaaa"}, {"vvcc", "bbbb"}, {"vvcc", "abab"}, {"oooc", "aaaa"},
    {"oooc", "bbbb"}, {"oooc", "abab"}, {"oooc", "baba"}, {"vooc", "aaaa"}, {"vooc", "bbbb"}, {"vooc", "abab"},
    {"vooc", "baba"}, {"voco", "abab"}, {"voco", "baba"}, {"oovc", "aaaa"}, {"oovc", "bbbb"}, {"oovc", "abab"},
    {"oovc", "baba"}, {"vovc", "aaaa"}, {"vovc", "bbbb"}, {"vovc", "abab"}, {"vovc", "baba"}, {"ovvc", "abab"},
    {"ovvc", "baba"}, {"vvoc", "aaaa"}, {"vvoc", "bbbb"}, {"vvoc", "abab"}, {"vvoc", "baba"}, {"vvvc", "aaaa"},
    {"vvvc", "bbbb"}, {"vvvc", "abab"}, {"vvvc", "baba"}, {"oooo", "aaaa"}, {"oooo", "bbbb"}, {"oooo", "abab"},
    {"vooo", "aaaa"}, {"vooo", "bbbb"}, {"vooo", "abab"}, {"vooo", "baba"}, {"vovo", "aaaa"}, {"vovo", "bbbb"},
    {"vovo", "abab"}, {"vovo", "baba"}, {"vvoo", "aaaa"}, {"vvoo", "bbbb"}, {"vvoo", "abab"}, {"vvvo", "aaaa"},
    {"vvvo", "bbbb"}, {"vvvo", "abab"}, {"vvvo", "baba"}, {"vvvv", "aaaa"}, {"vvvv", "bbbb"}, {"vvvv", "abab"},
};

// A block's member name in UciMoBlocks: "hvo_b", "A_vooo_a" (one spin,
// antisymmetrised), "I_vooo_ab" (mixed).
std::string block_name(const std::string& cls, const std::string& spins) {
  // The length test must come first: two-letter classes carry spins "aa" or "bb", which would miss
  // the "aaaa"/"bbbb" test and end as "I_".
  if (cls.size() == 2) return "h" + cls + "_" + spins.substr(0, 1);
  if (spins == "aaaa" || spins == "bbbb") return "A_" + cls + "_" + spins.substr(0, 1);
  return "I_" + cls + "_" + spins.substr(0, 2);
}

// Repeatable values from a 64-bit linear congruential generator, whose unsigned overflow wraps by
// definition; equal seeds give equal blocks.
std::vector<double> fill(int64_t count, uint64_t seed) {
  std::vector<double> v(count);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 53 bits, which a double holds exactly; scaled by 2^-52 they span
    // [0, 2), so the values lie in [-0.5, 1.5).
    x = static_cast<double>(seed >> 11) * 0x1.0p-52 - 0.5;
  }
  return v;
}

void BM_uci_CC02(benchmark::State& state, bool left) {
  const int nv = static_cast<int>(state.range(0));
  static bool arena = false;
  // The flag is static because the library enters this function again for each argument and while
  // it settles the iteration count; both kernels share the one 256 MiB arena.
  if (!arena) qv::memm(nullptr, uint64_t{1} << 28, 0), arena = true;
  auto extent = [&](char cls) -> int64_t { return cls == 'c' ? kNc : cls == 'o' ? kNo : nv; };
  std::vector<std::vector<double>> blocks;
  uint64_t seed = 1;
  for (const auto& b : kBlocks) {
    const std::string cls = b[0];
    int64_t n = 1;
    // With nv = 19, "vovc" gives 19 * 4 * 19 * 1 = 1444 values.
    for (char x : cls) n *= extent(x);
    // Seeds run from 2 to 97 here, apart from the 100 to 111 of the vectors below.
    blocks.push_back(fill(n, ++seed));
  }
  qv::UciMoBlocks<const double> mo{};
  // mo holds only spans, so blocks must outlive every kernel call.
  for (size_t k = 0; k < blocks.size(); ++k)
    *qv::uci_block(mo, block_name(kBlocks[k][0], kBlocks[k][1])) = std::span<const double>(blocks[k]);
  // Doubles are stored in full, without packing of pairs: 19 * 19 * 4 * 4 = 5776 values for nv =
  // 19.
  const int64_t no = kNo, nc = kNc, v = nv, d2 = v * v * no * no;
  std::vector<double> out[9] = {std::vector<double>(no * nc), std::vector<double>(no * nc), std::vector<double>(v * nc),
                                std::vector<double>(v * nc),  std::vector<double>(v * no),  std::vector<double>(v * no),
                                std::vector<double>(d2),      std::vector<double>(d2),      std::vector<double>(d2)};
  std::vector<double> in[12];
  // Sizes are borrowed from out: in[0..2] match the doubles out[6..8], in[3..11] match out[0..8]
  // in order.
  for (int k = 0; k < 12; ++k) in[k] = fill(static_cast<int64_t>(out[k < 3 ? 6 + k : k - 3].size()), 100 + k);
  const qv::UciVector<double> G{out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8]};
  const qv::UciDoubles<const double> T{in[0], in[1], in[2]};
  const qv::UciVector<const double> X{in[3], in[4], in[5], in[6], in[7], in[8], in[9], in[10], in[11]};
  const qv::UciCounts count{kNc, kNo, kNo, nv, nv};
  auto kernel = left ? qv::uci_YX_CC02_c : qv::uci_GX_CC02_c;
  for (auto _ : state) {
    kernel(G, T, X, mo, count);
    benchmark::DoNotOptimize(out[8].data());
  }
}

void BM_uci_GX_CC02(benchmark::State& state) { BM_uci_CC02(state, false); }
void BM_uci_YX_CC02(benchmark::State& state) { BM_uci_CC02(state, true); }

// Compare 38 with 19 under one name for the growth, where the bound is 1.3 * 16 = 20.8 times, and
// the two names at equal argument for the cost of the transpose.
BENCHMARK(BM_uci_GX_CC02)->Arg(19)->Arg(38)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_uci_YX_CC02)->Arg(19)->Arg(38)->Unit(benchmark::kMillisecond);

}  // namespace
