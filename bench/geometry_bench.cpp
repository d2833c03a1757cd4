// Internal coordinates and neighbour lists on large structures: building the
// redundant set plus one gradient and one step transformation (matrix-free)
// on caffeine (bench/caffeine.xyz, the benchmark geometry),
// a 976-atom diamond nanocrystal and a 1001-atom alkane chain (whose bending
// of the whole chain is so soft that the metric equations end at their
// iteration limit: the slow case), and the cell-sorted neighbour list from
// 1,000 to 100,000 atoms (time per atom should stay flat). Positions in bohr.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "geometry/coordinates/coordinates.hpp"
#include "geometry/model_hessian/model_hessian.hpp"
#include "runtime/arena.hpp"

namespace {

constexpr double kBohr = 1.8897259885789233;

struct Structure {
  std::vector<int32_t> z;
  std::vector<double> xyz;
};

// Polyethylene C_n H_(2n+2): a zigzag carbon chain with two hydrogens per carbon.
Structure chain(int carbons) {
  Structure s;
  const double cc = 1.54, ch = 1.09, half = 0.5 * 109.5 * 3.14159265358979 / 180;
  const double dx = cc * std::sin(half), dy = cc * std::cos(half);
  for (int i = 0; i < carbons; ++i) {
    const double x = i * dx, y = (i % 2) * dy;
    const double out = i % 2 ? 1 : -1;
    s.z.push_back(6);
    s.xyz.insert(s.xyz.end(), {x, y, 0});
    for (double side : {-1.0, 1.0}) {
      s.z.push_back(1);
      s.xyz.insert(s.xyz.end(), {x, y + out * ch * 0.55, side * ch * 0.83});
    }
  }
  for (int end : {0, carbons - 1}) {
    s.z.push_back(1);
    s.xyz.insert(s.xyz.end(), {end == 0 ? -ch : (carbons - 1) * dx + ch, (end % 2) * dy, 0});
  }
  for (double& v : s.xyz) v *= kBohr;
  return s;
}

Structure caffeine() {
  Structure s;
  s.z = {6, 7, 6, 7, 6, 6, 6, 8, 7, 6, 8, 7, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  s.xyz = {1.07317, 0.04885,  -0.07573, 2.51365, 0.01256,  -0.07580, 3.35199, 1.09592,  -0.07533, 4.61898, 0.73028,
           -0.07549, 4.57907, -0.63144, -0.07531, 3.30131, -1.10256, -0.07524, 2.98068, -2.48687, -0.07377, 1.82530,
           -2.90038, -0.07577, 4.11440, -3.30433, -0.06936, 5.45174, -2.85618, -0.07487, 6.38934, -3.65965, -0.07688,
           5.66240, -1.47682, -0.07199, 7.00439, -0.93701, -0.07646, 3.92610, -4.74977, -0.06835, 0.73426, 1.08695,
           -0.07411, 0.68941, -0.44882, -0.97695, 0.68825, -0.45232, 0.82584,  3.03499, 2.12678,  -0.07554, 7.71389,
           -1.77450, -0.07628, 7.14686, -0.32314, 0.82172,  7.14721, -0.31828, -0.97121, 2.85432, -4.95392, -0.07140,
           4.39242, -5.16289, 0.83223,  4.39045, -5.16369, -0.96874};
  for (double& v : s.xyz) v *= kBohr;
  return s;
}

// A hydrogen-capped diamond nanocrystal: the carbon atoms of 4 x 4 x 4 cubic
// cells (a = 3.567 Angstrom) with a hydrogen at 1.09 Angstrom on every
// dangling bond (976 atoms): a compact, stiff structure.
Structure diamond() {
  const double a = 3.567, bond = a * std::sqrt(3.0) / 4;
  const int cells = 4;
  std::vector<std::array<int, 3>> sites;  // quarter-cell units
  const int basis[8][3] = {{0, 0, 0}, {0, 2, 2}, {2, 0, 2}, {2, 2, 0}, {1, 1, 1}, {1, 3, 3}, {3, 1, 3}, {3, 3, 1}};
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j)
      for (int k = 0; k < cells; ++k)
        for (const auto& b : basis) sites.push_back({4 * i + b[0], 4 * j + b[1], 4 * k + b[2]});
  auto present = [&](int x, int y, int z) {
    for (const auto& t : sites)
      if (t[0] == x && t[1] == y && t[2] == z) return true;
    return false;
  };
  Structure s;
  for (const auto& t : sites) {
    s.z.push_back(6);
    for (int c = 0; c < 3; ++c) s.xyz.push_back(0.25 * a * t[c]);
  }
  for (const auto& t : sites) {
    const int sign = t[0] % 2 == 0 ? 1 : -1;  // the two sublattices bond in opposite directions
    const int dirs[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    for (const auto& d : dirs) {
      if (present(t[0] + sign * d[0], t[1] + sign * d[1], t[2] + sign * d[2])) continue;
      s.z.push_back(1);
      for (int c = 0; c < 3; ++c) s.xyz.push_back(0.25 * a * t[c] + sign * d[c] * 1.09 / std::sqrt(3.0));
    }
  }
  (void)bond;
  for (double& v : s.xyz) v *= kBohr;
  return s;
}

void arena() {
  static bool made = false;
  if (!made) qv::memm(nullptr, uint64_t{1} << 31, 0);
  made = true;
}

// CoordSet, then the B rows, one CoordGr and one CoordXr.
void set_and_transform(benchmark::State& state, const Structure& s) {
  arena();
  const int n = static_cast<int>(s.z.size()), ncart = 3 * n, maxk = 64 * ncart;
  std::vector<int32_t> list(5 * static_cast<size_t>(maxk) + 5);
  std::vector<double> g(ncart), dx(ncart);
  for (int k = 0; k < ncart; ++k) g[k] = 0.01 * std::sin(0.3 * k);
  int K = 0;
  for (auto _ : state) {
    K = qv::CoordSet(list.data(), s.xyz.data(), s.z.data(), n, maxk);
    std::vector<double> q(K), B(12 * static_cast<size_t>(K)), w(K, 1.0), gq(K);
    qv::CoordVal(q.data(), B.data(), nullptr, s.xyz.data(), list.data());
    qv::CoordGr(gq.data(), g.data(), s.xyz.data(), B.data(), w.data(), list.data(), ncart, K);
    qv::CoordXr(dx.data(), gq.data(), s.xyz.data(), B.data(), w.data(), list.data(), ncart, K);
    benchmark::DoNotOptimize(dx.data());
  }
  state.counters["atoms"] = n;
  state.counters["coordinates"] = K;
}

// The parts on the nanocrystal: the set alone, and one product with B and B^T.
void BM_CoordSet_diamond(benchmark::State& state) {
  arena();
  const Structure s = diamond();
  const int n = static_cast<int>(s.z.size()), maxk = 64 * 3 * n;
  std::vector<int32_t> list(5 * static_cast<size_t>(maxk) + 5);
  for (auto _ : state) benchmark::DoNotOptimize(qv::CoordSet(list.data(), s.xyz.data(), s.z.data(), n, maxk));
}

void BM_CoordMul_diamond(benchmark::State& state) {
  arena();
  const Structure s = diamond();
  const int n = static_cast<int>(s.z.size()), ncart = 3 * n, maxk = 64 * ncart;
  std::vector<int32_t> list(5 * static_cast<size_t>(maxk) + 5);
  const int K = qv::CoordSet(list.data(), s.xyz.data(), s.z.data(), n, maxk);
  std::vector<double> q(K), B(12 * static_cast<size_t>(K)), x(ncart, 0.1);
  qv::CoordVal(q.data(), B.data(), nullptr, s.xyz.data(), list.data());
  for (auto _ : state) {
    qv::CoordMul(B.data(), x.data(), q.data(), list.data(), 0);
    qv::CoordMul(B.data(), x.data(), q.data(), list.data(), 1);
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_CoordSetGrXr_chain(benchmark::State& state) { set_and_transform(state, chain(333)); }
void BM_CoordSetGrXr_caffeine(benchmark::State& state) { set_and_transform(state, caffeine()); }
void BM_CoordSetGrXr_diamond(benchmark::State& state) { set_and_transform(state, diamond()); }

// Cell-sorted list of N atoms at a constant density (one atom per 10 bohr^3)
// with radii 1.5 to 2.5 bohr.
void BM_Krr_n1p(benchmark::State& state) {
  arena();
  const int n = static_cast<int>(state.range(0));
  const double side = std::cbrt(10.0 * n);
  std::vector<double> xyz(3 * static_cast<size_t>(n)), radii(n);
  uint64_t seed = 99;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (auto& v : xyz) v = side * next();
  for (auto& r : radii) r = 1.5 + next();
  std::vector<int32_t> offsets(n + 1);
  std::vector<int32_t> columns;
  for (auto _ : state) {
    const int total = qv::Krr_n1p(nullptr, offsets.data(), xyz.data(), radii.data(), n, 0);
    columns.resize(total + 1);
    qv::Krr_n1p(columns.data(), offsets.data(), xyz.data(), radii.data(), n, 0);
    benchmark::DoNotOptimize(columns.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["pairs"] = offsets[n];
}

void BM_mm_H0_n2_caffeine(benchmark::State& state) {
  arena();
  const Structure s = caffeine();
  const int n = static_cast<int>(s.z.size());
  std::vector<double> H(3 * n * (3 * n + 1) / 2);
  for (auto _ : state) {
    qv::mm_H0_n2(H.data(), s.xyz.data(), s.z.data(), n);
    benchmark::DoNotOptimize(H.data());
  }
}

}  // namespace

BENCHMARK(BM_CoordSetGrXr_chain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoordSetGrXr_caffeine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoordSetGrXr_diamond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoordSet_diamond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoordMul_diamond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Krr_n1p)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mm_H0_n2_caffeine)->Unit(benchmark::kMillisecond);
