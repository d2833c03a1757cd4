// Cost of one single-process QM Fock build's two-electron contractions over
// water-like atom labels (per molecule one atom of 4 + 4 functions in the
// shell sets 0 and 1 and two of 1 + 1): the J and K walks over the packed
// term-0 and term-1 streams (option 12: hybrid and (ij|ij) blocks), the
// cross walks of the coupling term, and the three-body term over the packed
// six-index one-centre tensors. The stream values are smooth fillers; the
// cost depends on the labels only. These run once per SCF iteration and in
// every orbital-Hessian product of the restricted step.
//
//   bench_qm_fock_contractions
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/fock/stream_blocks.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace {

struct Waters {
  int N = 0, n = 0;
  std::vector<int32_t> off;
  std::vector<double> R0, R1, R10, R3, D;
};

std::vector<double> filled(int64_t n, double phase) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) v[k] = 0.1 * std::sin(phase + 0.61 * k);
  return v;
}

Waters waters(int m) {
  static bool ready = false;
  if (!ready) {
    qv::memm(nullptr, uint64_t{256} << 20, 0);
    ready = true;
  }
  Waters w;
  w.N = 3 * m;
  w.off.assign(2 * w.N + 1, 0);
  for (int a = 0; a < w.N; ++a) w.off[a + 1] = w.off[a] + (a % 3 ? 1 : 4);
  for (int a = 0; a < w.N; ++a) w.off[w.N + a + 1] = w.off[w.N + a] + (a % 3 ? 1 : 4);
  w.n = w.off[2 * w.N];
  auto length = [&](qv::qmf::Stream s, int option) {
    return qv::qmf::walk(s, w.off.data(), w.N, option, [](const qv::qmf::Block&, int64_t) {});
  };
  w.R0 = filled(length(qv::qmf::Stream::kTerm0, 12), 0.2);
  w.R1 = filled(length(qv::qmf::Stream::kTerm1, 0), 0.7);
  w.R10 = filled(length(qv::qmf::Stream::kCross, 0), 1.3);
  int64_t n3 = 0;
  for (int a = 0; a < w.N; ++a) {
    const int64_t e = qv::packed_size(w.off[a + 1] - w.off[a]);
    n3 += e * (e + 1) * (e + 2) / 6;
  }
  w.R3 = filled(n3, 1.9);
  w.D = filled(qv::packed_size(w.n), 0.4);
  return w;
}

void report(benchmark::State& state, const Waters& w) {
  state.counters["atoms"] = w.N;
  state.counters["functions"] = w.n;
}

void BM_CoulombTerms01(benchmark::State& state) {
  const Waters w = waters(static_cast<int>(state.range(0)));
  std::vector<double> F(w.D.size());
  for (auto _ : state) {
    qv::qm_FJ0_1p(F.data(), w.D.data(), w.R0.data(), w.off.data(), w.N, 12);
    qv::qm_FJ1_1p(F.data(), w.D.data(), w.R1.data(), w.off.data(), w.N);
    benchmark::DoNotOptimize(F.data());
  }
  report(state, w);
}

void BM_ExchangeTerms01(benchmark::State& state) {
  const Waters w = waters(static_cast<int>(state.range(0)));
  std::vector<double> F(w.D.size());
  for (auto _ : state) {
    qv::qm_FK0_1p(F.data(), w.D.data(), w.R0.data(), w.off.data(), w.N, 12, 0.5);
    qv::qm_FK1_1p(F.data(), w.D.data(), w.R1.data(), w.off.data(), w.N, 0.5);
    benchmark::DoNotOptimize(F.data());
  }
  report(state, w);
}

void BM_CrossTerms(benchmark::State& state) {
  const Waters w = waters(static_cast<int>(state.range(0)));
  const int T0 = w.off[w.N], T1 = w.n - T0;
  std::vector<double> F(w.D.size()), G(static_cast<size_t>(T0) * T1);
  const std::vector<double> M = filled(static_cast<int64_t>(T0) * T1, 2.3);
  for (auto _ : state) {
    qv::qm_FJ10_1p(G.data(), w.D.data(), w.R10.data(), w.off.data(), w.N, 1);
    qv::qm_FK10_1p(G.data(), w.D.data(), w.R10.data(), w.off.data(), w.N, 0.5);
    qv::qm_FJ01_1p(F.data(), M.data(), w.R10.data(), w.off.data(), w.N, 1);
    qv::qm_FK01_1p(F.data(), M.data(), w.R10.data(), w.off.data(), w.N, -0.25);
    benchmark::DoNotOptimize(F.data());
    benchmark::DoNotOptimize(G.data());
  }
  report(state, w);
}

void BM_ThreeBodyTerm(benchmark::State& state) {
  const Waters w = waters(static_cast<int>(state.range(0)));
  std::vector<double> F(w.D.size());
  for (auto _ : state) {
    qv::qm_FJ3_1p(F.data(), w.D.data(), nullptr, w.R3.data(), w.off.data(), w.N);
    benchmark::DoNotOptimize(F.data());
  }
  report(state, w);
}

}  // namespace

BENCHMARK(BM_CoulombTerms01)->Arg(8)->Arg(27);
BENCHMARK(BM_ExchangeTerms01)->Arg(8)->Arg(27);
BENCHMARK(BM_CrossTerms)->Arg(8)->Arg(27);
BENCHMARK(BM_ThreeBodyTerm)->Arg(8)->Arg(27);
