// Electron-repulsion throughput on one core, per shell-quartet class: VLLLL
// over every contracted quartet of a class (all shells of each l on four
// atoms at once) in two sets, (a) the contracted cc-pVDZ shells of C, N, O
// and H (data/basis.lib), every class up to (dd|dd), and (b) single
// primitives, every class up to (dd|dd) and the diagonal classes up to
// (hh|hh). Counters: quartets (contracted shell quartets) and integrals per
// second. Pair lists are built before the timing, no screening
// (threshold 0).
//
// When libint2 is installed (libint2-dev), the same classes run through its
// Engine (Coulomb operator, precision 0, shell pairs precomputed, one call
// per contracted shell quartet, general contractions split into segmented
// shells), after a check that both give the same values (function order and
// signs mapped); a table of time ratios follows the runs. libint2 is a
// yardstick of this program only: nothing else links it.
//
//   bench_eri [--benchmark_filter=contracted] [--benchmark_min_time=0.2]
//             [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "eri_classes.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"

#include "with_libint2.hpp"

namespace {

using namespace eri_classes;

// Every class up to (dd|dd) and some larger primitive classes.
void make_classes() {
  add_classes_to_dd(false);
  for (int l = 3; l <= 5; ++l) add_class(l, l, l, l, false);
  add_class(3, 2, 3, 2, false);
  add_class(4, 0, 4, 0, false);
}

std::vector<double> quorvel_values(const Class& k) {
  int64_t n = k.integrals;
  std::vector<double> out(n);
  VLLLL(out.data(), nullptr, k.bra, k.ket, k.bas[0], k.bas[1], Threshold(0.0), k.bas[2], k.bas[3], k.nbra, k.nket,
        k.l[0], k.l[1], k.l[2], k.l[3]);
  return out;
}

void BM_Quorvel(benchmark::State& state, const Class* k) {
  std::vector<double> out(k->integrals);
  for (auto _ : state) {
    VLLLL(out.data(), nullptr, k->bra, k->ket, k->bas[0], k->bas[1], Threshold(0.0), k->bas[2], k->bas[3], k->nbra,
          k->nket, k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["quartets"] = benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["integrals"] = benchmark::Counter(static_cast<double>(k->integrals), benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef QV_BENCH_LIBINT2
using LibintClass = LibintShells;
std::map<const Class*, LibintClass> libint_classes;

// Largest difference of the two sets of values (ours mapped); -1 when
// libint2 screened a quartet away.
double compare(const Class& k) {
  const auto ours = quorvel_values(k);
  LibintClass& c = libint_classes[&k];
  const auto& buf = engine->results();
  const int n[4] = {static_cast<int>(c.shells[0].size()), static_cast<int>(c.shells[1].size()),
                    static_cast<int>(c.shells[2].size()), static_cast<int>(c.shells[3].size())};
  const int f[4] = {2 * k.l[0] + 1, 2 * k.l[1] + 1, 2 * k.l[2] + 1, 2 * k.l[3] + 1};
  const int64_t q = int64_t{f[0]} * f[1] * f[2] * f[3];
  double worst = 0.0;
  for (int d = 0; d < n[3]; ++d)
    for (int cc = 0; cc < n[2]; ++cc)
      for (int b = 0; b < n[1]; ++b)
        for (int a = 0; a < n[0]; ++a) {
          engine->compute2<libint2::Operator::coulomb, libint2::BraKet::xx_xx, 0>(
              c.shells[0][a], c.shells[1][b], c.shells[2][cc], c.shells[3][d], &c.bra[b * n[0] + a],
              &c.ket[d * n[2] + cc]);
          if (buf[0] == nullptr) return -1.0;
          const int64_t at = (((int64_t{d} * n[2] + cc) * n[1] + b) * n[0] + a) * q;
          for (int id = 0; id < f[3]; ++id)
            for (int ic = 0; ic < f[2]; ++ic)
              for (int ib = 0; ib < f[1]; ++ib)
                for (int ia = 0; ia < f[0]; ++ia) {
                  const double mine = ours[at + ia + f[0] * (ib + int64_t{f[1]} * (ic + int64_t{f[2]} * id))];
                  const int64_t li =
                      ((int64_t{libint_index(k.l[0], ia)} * f[1] + libint_index(k.l[1], ib)) * f[2] +
                       libint_index(k.l[2], ic)) * f[3] + libint_index(k.l[3], id);
                  worst = std::max(worst, std::fabs(mine - buf[0][li]));
                }
        }
  return worst;
}

void BM_Libint2(benchmark::State& state, const Class* k) {
  LibintClass& c = libint_classes[k];
  const size_t n0 = c.shells[0].size(), n1 = c.shells[1].size(), n2 = c.shells[2].size(), n3 = c.shells[3].size();
  const auto& buf = engine->results();
  for (auto _ : state) {
    for (size_t d = 0; d < n3; ++d)
      for (size_t cc = 0; cc < n2; ++cc)
        for (size_t b = 0; b < n1; ++b)
          for (size_t a = 0; a < n0; ++a) {
            engine->compute2<libint2::Operator::coulomb, libint2::BraKet::xx_xx, 0>(
                c.shells[0][a], c.shells[1][b], c.shells[2][cc], c.shells[3][d], &c.bra[b * n0 + a],
                &c.ket[d * n2 + cc]);
            benchmark::DoNotOptimize(buf[0]);
          }
  }
  state.counters["quartets"] = benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["integrals"] = benchmark::Counter(static_cast<double>(k->integrals), benchmark::Counter::kIsIterationInvariantRate);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Bench b;
  b.max_l = 5;
  b.call = [](const Class& k) { quorvel_values(k); };
  b.ours = [](const Class* k) { benchmark::RegisterBenchmark(("quorvel/" + k->name).c_str(), BM_Quorvel, k); };
#ifdef QV_BENCH_LIBINT2
  b.agrees = [](const Class& k) {
    libint_shells(k, libint_classes[&k]);
    const double worst = compare(k);
    if (worst >= 0.0 && worst <= 1e-10) return true;
    std::printf("%s: values differ from libint2 by %g; not timed\n", k.name.c_str(), worst);
    return false;
  };
  b.theirs = BM_Libint2;
#endif
  return bench_main(argc, argv, make_classes, b);
}
