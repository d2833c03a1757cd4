// Scalar four-component electron-repulsion blocks beside the non-relativistic
// ones on the same shells: V4LLLL ((LL|LL) + 1/4 (SS|LL) + 1/4 (LL|SS) +
// 1/16 (SS|SS), two Hermite sets per function pair of two degrees more)
// against VLLLL per class, for the contracted cc-pVDZ shells of C, N, O and
// H with small = large coefficient / c (kinetic balance of each primitive).
// One core, no screening; the ratio of the two times is the cost of the
// four-component form (the target: at most four).
//
//   bench_four_component_eri [--benchmark_min_time=0.2]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "eri_classes.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"

namespace {

using namespace eri_classes;

// The four-component lists of a class (the plain ones are the class's own).
struct FourLists {
  PrimitivePair *bra = nullptr, *ket = nullptr;
  int32_t nbra = 0, nket = 0;
};
std::vector<FourLists> four_lists;

void BM_Plain(benchmark::State& state, const Class* k) {
  std::vector<double> out(k->integrals);
  for (auto _ : state) {
    VLLLL(out.data(), nullptr, k->bra, k->ket, k->bas[0], k->bas[1], Threshold(0.0), k->bas[2], k->bas[3], k->nbra,
          k->nket, k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Four(benchmark::State& state, const Class* k, const FourLists* f) {
  std::vector<double> out(k->integrals);
  for (auto _ : state) {
    V4LLLL(out.data(), f->bra, f->ket, k->bas[0], k->bas[1], k->bas[2], Threshold(0.0), k->bas[3], f->nbra, f->nket,
           k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  load_basis();
  constexpr double c = 137.0359895;
  for (int a = 0; a < basis->natom; ++a) {
    AtomicBasisBlock* x = basis->atoms[a];
    for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = x->c1[k] / c;
  }
  const int ls[][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {2, 1, 1, 0}, {2, 2, 1, 1}, {2, 2, 2, 2}};
  for (const auto& l : ls) add_class(l[0], l[1], l[2], l[3], true);
  four_lists.resize(classes.size());
  for (size_t i = 0; i < classes.size(); ++i) {
    const Class& k = classes[i];
    FourLists& f = four_lists[i];
    setdLL(&f.bra, &f.nbra, k.bas[0], k.bas[1], k.R[0], k.R[1], 0.0, k.l[0], k.l[1], 2, 2);
    setdLL(&f.ket, &f.nket, k.bas[2], k.bas[3], k.R[2], k.R[3], 0.0, k.l[2], k.l[3], 2, 2);
    prod4LL(f.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], f.nbra, k.l[0], k.l[1]);
    prod4LL(f.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], f.nket, k.l[2], k.l[3]);
    benchmark::RegisterBenchmark(("plain/" + k.name).c_str(), BM_Plain, &k);
    benchmark::RegisterBenchmark(("four/" + k.name).c_str(), BM_Four, &k, &f);
  }
  benchmark::RunSpecifiedBenchmarks();
  disk_close();
  return 0;
}
