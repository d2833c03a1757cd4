// Speed of the lane forms of the spin-orbital doubles products sci_H2T12,
// sci_H2T22, of the doubles terms sci_H2T2 and of the quartic singles term
// sci_H2T1111 (lane_products.cpp), and of the state sigma's calls with one
// side kept (_kept: side 1 keeps T1 or X2, side 2 T2 or Y2), at the sizes of the several-state words'
// runs: No = 12, Nv = 8 spin orbitals (formaldehyde STO-3G, frozen core; its
// occupied outnumber its virtual, so the No^4 Nv^2 sums lead) and No = 10,
// Nv = 8 (HCN), beside No = 8, Nv = 24, where the No^2 Nv^4 and No^3 Nv^3
// sums lead. Each iteration is one call on arbitrary inputs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/quartic_singles_terms.hpp"
#include "runtime/arena.hpp"
#include "uniform_values.hpp"

namespace {

using bench::fill;

void h2t12_lanes(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int64_t ov = int64_t{no} * nv;
  const auto t1 = fill(ov, 150), t2 = fill(ov * ov, 151), fvo = fill(ov, 152), vooo = fill(ov * no * no, 153),
             vvvo = fill(ov * nv * nv, 154);
  std::vector<double> y2(ov * ov, 0.0);
  for (auto _ : state) {
    qv::sci_H2T12_lanes(y2.data(), t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, no, nv);
    benchmark::DoNotOptimize(y2.data());
  }
}
BENCHMARK(h2t12_lanes)
    ->Name("sci_H2T12_lanes")
    ->Args({12, 8})
    ->Args({10, 8})
    ->Args({8, 24})
    ->Unit(benchmark::kMicrosecond);

void h2t22_lanes(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int64_t n = int64_t{no} * nv * no * nv;
  const auto x2 = fill(n, 100), y2 = fill(n, 101), v2 = fill(n, 102);
  std::vector<double> r2(n, 0.0);
  for (auto _ : state) {
    qv::sci_H2T22_lanes(r2.data(), x2.data(), y2.data(), v2.data(), 0.5, no, nv);
    benchmark::DoNotOptimize(r2.data());
  }
}
BENCHMARK(h2t22_lanes)
    ->Name("sci_H2T22_lanes")
    ->Args({12, 8})
    ->Args({10, 8})
    ->Args({8, 24})
    ->Unit(benchmark::kMicrosecond);

void h2t2_lanes(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int64_t n = int64_t{no} * nv * no * nv;
  const auto t2 = fill(n, 90), foo = fill(int64_t{no} * no, 91), fvv = fill(int64_t{nv} * nv, 92),
             oooo = fill(int64_t{no} * no * no * no, 93), vovo = fill(n, 94),
             vvvv = fill(int64_t{nv} * nv * nv * nv, 95);
  std::vector<double> g2(n, 0.0);
  for (auto _ : state) {
    qv::sci_H2T2_lanes(g2.data(), t2.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), no, nv);
    benchmark::DoNotOptimize(g2.data());
  }
}
BENCHMARK(h2t2_lanes)
    ->Name("sci_H2T2_lanes")
    ->Args({12, 8})
    ->Args({10, 8})
    ->Args({8, 24})
    ->Unit(benchmark::kMicrosecond);

// The state sigma's calls: the side given (1 or 2) kept once, the other amplitude new each call.
void h2t12_kept(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int side = static_cast<int>(state.range(2));
  const int64_t ov = int64_t{no} * nv;
  const auto t1 = fill(ov, 150), t2 = fill(ov * ov, 151), fvo = fill(ov, 152), vooo = fill(ov * no * no, 153),
             vvvo = fill(ov * nv * nv, 154);
  std::vector<double> y2(ov * ov, 0.0);
  qv::KeptProduct kept;
  qv::sci_H2T12_keep(kept, side, side == 1 ? t1.data() : t2.data(), fvo.data(), vooo.data(), vvvo.data(), no, nv);
  for (auto _ : state) {
    qv::sci_H2T12_kept(y2.data(), kept, t1.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5);
    benchmark::DoNotOptimize(y2.data());
  }
}
BENCHMARK(h2t12_kept)
    ->Name("sci_H2T12_kept")
    ->Args({12, 6, 1})
    ->Args({12, 6, 2})
    ->Args({10, 8, 1})
    ->Args({10, 8, 2})
    ->Unit(benchmark::kMicrosecond);

void h2t22_kept(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int64_t n = int64_t{no} * nv * no * nv;
  const auto x2 = fill(n, 100), y2 = fill(n, 101), v2 = fill(n, 102);
  std::vector<double> r2(n, 0.0);
  qv::KeptProduct kept;
  qv::sci_H2T22_keep(kept, 1, x2.data(), v2.data(), no, nv);
  for (auto _ : state) {
    qv::sci_H2T22_kept(r2.data(), kept, x2.data(), y2.data(), v2.data(), 0.5);
    benchmark::DoNotOptimize(r2.data());
  }
}
BENCHMARK(h2t22_kept)->Name("sci_H2T22_kept")->Args({12, 6})->Args({10, 8})->Unit(benchmark::kMicrosecond);

// The generated loops, the lane form, and the lane form with X1 kept.
void h2t1111(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int form = static_cast<int>(state.range(2));
  const int64_t ov = int64_t{no} * nv;
  const auto x1 = fill(ov, 110), y1 = fill(ov, 111), v2 = fill(ov * ov, 112);
  std::vector<double> r2(ov * ov, 0.0);
  qv::KeptProduct kept;
  qv::sci_H2T1111_keep(kept, x1.data(), v2.data(), no, nv);
  for (auto _ : state) {
    if (form == 0)
      qv::sci_H2T1111(r2.data(), x1.data(), y1.data(), v2.data(), 0.5, no, nv);
    else if (form == 1)
      qv::sci_H2T1111_lanes(r2.data(), x1.data(), y1.data(), v2.data(), 0.5, no, nv);
    else
      qv::sci_H2T1111_kept(r2.data(), kept, x1.data(), y1.data(), 0.5);
    benchmark::DoNotOptimize(r2.data());
  }
}
BENCHMARK(h2t1111)
    ->Name("sci_H2T1111")
    ->Args({12, 6, 0})
    ->Args({12, 6, 1})
    ->Args({12, 6, 2})
    ->Args({10, 8, 0})
    ->Args({10, 8, 1})
    ->Args({10, 8, 2})
    ->Unit(benchmark::kMicrosecond);

void h1t12(benchmark::State& state) {
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  const int side = static_cast<int>(state.range(2));
  const int64_t ov = int64_t{no} * nv;
  const auto t1 = fill(ov, 120), t2 = fill(ov * ov, 121), vvoo = fill(ov * ov, 122);
  std::vector<double> y1(ov, 0.0);
  qv::KeptProduct kept;
  if (side > 0) qv::sci_H1T12_keep(kept, side, side == 1 ? t1.data() : t2.data(), vvoo.data(), no, nv);
  for (auto _ : state) {
    if (side == 0)
      qv::sci_H1T12_lanes(y1.data(), t1.data(), t2.data(), vvoo.data(), 0.5, no, nv);
    else
      qv::sci_H1T12_kept(y1.data(), kept, t1.data(), t2.data(), vvoo.data(), 0.5);
    benchmark::DoNotOptimize(y1.data());
  }
}
// Side 0: sci_H1T12_lanes; 1, 2: sci_H1T12_kept with T1 or T2 kept.
BENCHMARK(h1t12)
    ->Name("sci_H1T12_kept")
    ->Args({12, 6, 0})
    ->Args({12, 6, 1})
    ->Args({12, 6, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
