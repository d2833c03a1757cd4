// The two hottest kernels of the configuration-list products, on the space of
// water cc-pVDZ with the O 1s frozen (o = 2, f = 4 with two electrons of each
// spin, v = 17): the class routine of the 11:11 pairs over the class of one
// alpha and one beta hole and particle (class 25), and the all-external term
// of a 20 class over its configurations. Model integrals; one process.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "correlation/configuration_ci/configuration_ci.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr int kNo = 2, kNf = 4, kNa = 2, kNb = 2, kNv = 17, kNi = kNo + kNf, kNm = kNi + kNv;

struct Setup {
  std::vector<double> h, R, blocks, T, HT;
  std::vector<int32_t> of;
  qv::GciBlocks b{};
  int32_t NT[qv::kMaxClasses + 1], NTo[qv::kMaxClasses + 1], NTf[qv::kMaxClasses + 1];
  qv::ExcitationClass classes[qv::kMaxClasses];
  int nclass = 0;
  Setup() {
    qv::memm(nullptr, uint64_t{1} << 28, 0);
    const int64_t M = int64_t{kNm} * (kNm + 1) / 2;
    std::mt19937_64 g(5);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    h.resize(M);
    R.resize(M * (M + 1) / 2);
    for (auto& x : h) x = u(g);
    for (auto& x : R) x = u(g);
    blocks.resize(qv::gci2_blocks_size(kNi, kNv));
    b = qv::gci2_blocks(blocks.data(), h.data(), R.data(), kNi, kNv);
    qv::gci_conf(nullptr, nullptr, nullptr, NT, NTo, NTf, classes, &nclass, kNo, kNf, kNa, kNb, kNv, 4);
    of.resize(int64_t{NTo[nclass]} * (2 * kNo + kNa + kNb));
    qv::gci_conf(nullptr, of.data(), nullptr, NT, NTo, NTf, classes, &nclass, kNo, kNf, kNa, kNb, kNv, 4);
    T.resize(int64_t{1} << 20);
    HT.assign(T.size(), 0.0);
    for (auto& x : T) x = u(g);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_gci2_H1111(benchmark::State& state) {
  Setup& s = setup();
  const int k = 25, W = 2 * kNo + kNa + kNb;  // no = 1,1 nv = 1,1
  const qv::GciClass c{s.HT.data(), s.T.data(), s.of.data() + int64_t{s.NTo[k]} * W, s.NTo[k + 1] - s.NTo[k],
                       int64_t{kNv} * kNv};
  for (auto _ : state) {
    qv::gci2_H1111(c, c, s.b, true, kNo + kNa, kNo + kNb);
    benchmark::DoNotOptimize(s.HT.data());
  }
  state.SetItemsProcessed(state.iterations() * c.n);
}
BENCHMARK(BM_gci2_H1111)->Unit(benchmark::kMillisecond);

void BM_gci2_H2020RN(benchmark::State& state) {
  Setup& s = setup();
  const int n = 36;  // the o+f configurations of class 23 (no = 2,0 nv = 2,0)
  for (auto _ : state) {
    qv::gci2_H2020RN(s.HT.data(), s.T.data(), s.R.data(), kNi, kNv, n);
    benchmark::DoNotOptimize(s.HT.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_gci2_H2020RN)->Unit(benchmark::kMillisecond);

}  // namespace
