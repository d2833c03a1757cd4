// The kernels of one CISDTQ(I) sigma vector that reach the packed 4h3p
// block (sci_HI4T4_packed, sci_HI3T4_packed, sci_HI4T3_packed,
// sci_HI2T4_packed, sci_HI4T2_packed) and, for scale, the whole 3h2p ones
// beside them (sci_HI3T3, sci_HI2T3), on random integrals and vectors at
// the sizes of CO2's STO-3G cation (16 occupied and 8 virtual spin
// orbitals, the core frozen) and of the NO doublet's (11 and 5). One call
// of each per iteration: CISDTQ(I) makes one per sigma vector.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "correlation/ionised/ionised_quadruples.hpp"
#include "correlation/ionised/ionised_triples.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr uint64_t kArenaBytes = uint64_t{256} << 20;

struct Blocks {
  int o, v;
  std::vector<double> Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, Rvvvv, X2, X3, P4, R2, R3, Q4;
  Blocks(int No, int Nv) : o(No), v(Nv) {
    std::mt19937_64 gen(29);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto random = [&](int64_t n) {
      std::vector<double> x(n);
      for (double& y : x) y = u(gen);
      return x;
    };
    const int64_t oo = int64_t{o} * o, vv = int64_t{v} * v, n3 = vv * oo * o;
    Foo = random(oo), Fvo = random(v * o), Fvv = random(vv), Roooo = random(oo * oo), Rvooo = random(v * o * oo),
    Rvvoo = random(vv * oo), Rvovo = random(vv * oo), Rvvvo = random(vv * v * o), Rvvvv = random(vv * vv);
    // The whole 2h1p and 3h2p blocks need not be antisymmetric for timing.
    X2 = random(v * oo), X3 = random(n3), R2 = random(v * oo), R3 = random(n3);
    P4 = random(qv::sci_sizeI4(o, v)), Q4 = random(qv::sci_sizeI4(o, v));
  }
};

template <class F>
void run(benchmark::State& state, F call) {
  static const bool arena = [] {
    qv::memm(nullptr, kArenaBytes, 0);
    return true;
  }();
  benchmark::DoNotOptimize(arena);
  Blocks b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    call(b);
    benchmark::ClobberMemory();
  }
}

void BM_HI4T4_packed(benchmark::State& state) {
  run(state, [](Blocks& b) {
    qv::sci_HI4T4_packed(b.Q4.data(), b.P4.data(), b.Foo.data(), b.Fvv.data(), b.Roooo.data(), b.Rvovo.data(),
                         b.Rvvvv.data(), b.o, b.v);
  });
}
void BM_HI3T4_packed(benchmark::State& state) {
  run(state, [](Blocks& b) {
    qv::sci_HI3T4_packed(b.R3.data(), b.P4.data(), b.Fvo.data(), b.Rvooo.data(), b.Rvvvo.data(), b.o, b.v);
  });
}
void BM_HI4T3_packed(benchmark::State& state) {
  run(state, [](Blocks& b) {
    qv::sci_HI4T3_packed(b.Q4.data(), b.X3.data(), b.Fvo.data(), b.Rvooo.data(), b.Rvvvo.data(), b.o, b.v);
  });
}
void BM_HI2T4_packed(benchmark::State& state) {
  run(state, [](Blocks& b) { qv::sci_HI2T4_packed(b.R2.data(), b.P4.data(), b.Rvvoo.data(), b.o, b.v); });
}
void BM_HI4T2_packed(benchmark::State& state) {
  run(state, [](Blocks& b) { qv::sci_HI4T2_packed(b.Q4.data(), b.X2.data(), b.Rvvoo.data(), b.o, b.v); });
}
void BM_HI3T3(benchmark::State& state) {
  run(state, [](Blocks& b) {
    qv::sci_HI3T3(b.R3.data(), b.X3.data(), b.Foo.data(), b.Fvv.data(), b.Roooo.data(), b.Rvovo.data(), b.Rvvvv.data(),
                  b.o, b.v);
  });
}
void BM_HI2T3(benchmark::State& state) {
  run(state, [](Blocks& b) {
    qv::sci_HI2T3(b.R2.data(), b.X3.data(), b.Fvo.data(), b.Rvooo.data(), b.Rvvvo.data(), b.o, b.v);
  });
}

void sizes(benchmark::internal::Benchmark* b) { b->Args({16, 8})->Args({11, 5}); }

}  // namespace

BENCHMARK(BM_HI4T4_packed)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HI3T4_packed)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HI4T3_packed)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HI2T4_packed)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HI4T2_packed)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HI3T3)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HI2T3)->Apply(sizes)->Unit(benchmark::kMillisecond);
