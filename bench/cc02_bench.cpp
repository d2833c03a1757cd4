// Speed of the unrestricted CC02 Jacobian product (uci_GX_CC02_c) and its
// transpose, the multiplier terms (uci_YX_CC02_c), on random blocks of one
// core orbital, four active occupied and Nv = 19 or 38 virtual orbitals of
// each spin (water in cc-pVDZ and twice its virtual space). The costliest
// nests grow as No Nv^4, so the time from 19 to 38 should grow by at most
// 1.3 x 2^4, and the transpose should take at most twice the product's time.
//
//   bench_cc02 --benchmark_filter=uci
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "correlation/cc02/uci_gx_cc02_c.hpp"
#include "correlation/cc02/uci_yx_cc02_c.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr int kNc = 1, kNo = 4;

// The 96 blocks of the argument list: class letters and spins.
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

std::vector<double> fill(int64_t count, uint64_t seed) {
  std::vector<double> v(count);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(seed >> 11) * 0x1.0p-52 - 0.5;
  }
  return v;
}

void BM_uci_CC02(benchmark::State& state, bool left) {
  const int nv = static_cast<int>(state.range(0));
  static bool arena = false;
  if (!arena) qv::memm(nullptr, uint64_t{1} << 28, 0), arena = true;
  auto count = [&](char cls) -> int64_t { return cls == 'c' ? kNc : cls == 'o' ? kNo : nv; };
  std::vector<std::vector<double>> blocks;
  uint64_t seed = 1;
  for (const auto& b : kBlocks) {
    const std::string cls = b[0];
    int64_t n = 1;
    for (char x : cls) n *= count(x);
    blocks.push_back(fill(n, ++seed));
  }
  std::vector<const double*> P;
  for (const auto& b : blocks) P.push_back(b.data());
  const int64_t no = kNo, nc = kNc, v = nv, d2 = v * v * no * no;
  std::vector<double> out[9] = {std::vector<double>(no * nc), std::vector<double>(no * nc), std::vector<double>(v * nc),
                                std::vector<double>(v * nc),  std::vector<double>(v * no),  std::vector<double>(v * no),
                                std::vector<double>(d2),      std::vector<double>(d2),      std::vector<double>(d2)};
  std::vector<double> in[12];
  for (int k = 0; k < 12; ++k) in[k] = fill(static_cast<int64_t>(out[k < 3 ? 6 + k : k - 3].size()), 100 + k);
  auto kernel = left ? qv::uci_YX_CC02_c : qv::uci_GX_CC02_c;
  for (auto _ : state) {
    kernel(out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(), out[5].data(), out[6].data(),
           out[7].data(), out[8].data(), in[0].data(), in[1].data(), in[2].data(), in[3].data(), in[4].data(),
           in[5].data(), in[6].data(), in[7].data(), in[8].data(), in[9].data(), in[10].data(), in[11].data(), P[0],
           P[1], P[2], P[3], P[4], P[5], P[6], P[7], P[8], P[9], P[10], P[11], P[12], P[13], P[14], P[15], P[16], P[17],
           P[18], P[19], P[20], P[21], P[22], P[23], P[24], P[25], P[26], P[27], P[28], P[29], P[30], P[31], P[32],
           P[33], P[34], P[35], P[36], P[37], P[38], P[39], P[40], P[41], P[42], P[43], P[44], P[45], P[46], P[47],
           P[48], P[49], P[50], P[51], P[52], P[53], P[54], P[55], P[56], P[57], P[58], P[59], P[60], P[61], P[62],
           P[63], P[64], P[65], P[66], P[67], P[68], P[69], P[70], P[71], P[72], P[73], P[74], P[75], P[76], P[77],
           P[78], P[79], P[80], P[81], P[82], P[83], P[84], P[85], P[86], P[87], P[88], P[89], P[90], P[91], P[92],
           P[93], P[94], P[95], kNc, kNo, kNo, nv, nv);
    benchmark::DoNotOptimize(out[8].data());
  }
}

void BM_uci_GX_CC02(benchmark::State& state) { BM_uci_CC02(state, false); }
void BM_uci_YX_CC02(benchmark::State& state) { BM_uci_CC02(state, true); }

BENCHMARK(BM_uci_GX_CC02)->Arg(19)->Arg(38)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_uci_YX_CC02)->Arg(19)->Arg(38)->Unit(benchmark::kMillisecond);

}  // namespace
