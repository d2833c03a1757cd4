// First-derivative electron-repulsion throughput on one core, per
// shell-quartet class, as the gradient drivers drive the quartet kernel:
// VxLLLLD contracts the twelve centre derivatives of every contracted
// quartet of a class with a density of the class (the exchange and Coulomb
// gradients), over the classes of eri_classes.hpp (contracted cc-pVDZ up to
// (dd|dd), single primitives up to (dd|dd) and the diagonal classes to
// (ff|ff) and (gg|gg)). The derivative integrals themselves (VxLLLL) are
// timed beside it.
//
// When libint2 is installed (libint2-dev), its Engine with deriv_order 1
// (Coulomb, precision 0, shell pairs precomputed, one call per contracted
// shell quartet) runs the same classes and contracts its twelve buffers with
// the same density, after a check that VxLLLL and libint2 give the same
// derivative integrals (function order and signs mapped); the table after the
// runs gives the time ratios of VxLLLLD and of VxLLLL to libint2 per class
// and the arena scratch of one VxLLLLD call (libint2's engine allocation is
// printed first).
// libint2 is a yardstick of this program only: nothing else links it.
//
//   bench_eri_gradient [--benchmark_filter=contracted] [--benchmark_min_time=0.2]
//                      [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "eri_classes.hpp"
#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"


namespace {

using namespace eri_classes;

std::map<const Class*, std::vector<double>> densities;

void make_classes() {
  add_classes_to_dd(true);
  add_class(3, 3, 3, 3, false, true);
  add_class(4, 4, 4, 4, false, true);
  for (const Class& k : classes) {
    std::vector<double> D(k.integrals);
    for (int64_t x = 0; x < k.integrals; ++x) D[x] = std::cos(0.37 * x + 0.1);
    densities[&k] = D;
  }
}

QuartetGradient contracted(const Class& k) {
  QuartetGradient g{};
  VxLLLLD(densities[&k].data(), &g, nullptr, k.bra, k.ket, k.bas[0], Threshold(0.0), k.bas[1], k.bas[2], k.bas[3],
          k.nbra, k.nket, k.l[0], k.l[1], k.l[2], k.l[3]);
  return g;
}

void BM_Contracted(benchmark::State& state, const Class* k) {
  for (auto _ : state) {
    QuartetGradient g = contracted(*k);
    benchmark::DoNotOptimize(g.v);
  }
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Integrals(benchmark::State& state, const Class* k) {
  std::vector<double> out(12 * k->integrals);
  for (auto _ : state) {
    VxLLLL(out.data(), nullptr, k->bra, k->ket, k->bas[0], k->bas[1], Threshold(0.0), k->bas[2], k->bas[3], k->nbra,
           k->nket, k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef QV_BENCH_LIBINT2
struct LibintClass : LibintShells {
  // Our density of each quartet in libint2's function order.
  std::vector<double> density;
};
std::map<const Class*, LibintClass> libint_classes;

void prepare_libint(const Class& k) {
  LibintClass& c = libint_classes[&k];
  libint_shells(k, c);
  const int f[4] = {2 * k.l[0] + 1, 2 * k.l[1] + 1, 2 * k.l[2] + 1, 2 * k.l[3] + 1};
  const int64_t q = int64_t{f[0]} * f[1] * f[2] * f[3];
  const std::vector<double>& D = densities[&k];
  c.density.assign(D.size(), 0.0);
  for (int64_t s = 0; s < k.quartets; ++s)
    for (int id = 0; id < f[3]; ++id)
      for (int ic = 0; ic < f[2]; ++ic)
        for (int ib = 0; ib < f[1]; ++ib)
          for (int ia = 0; ia < f[0]; ++ia) {
            const int64_t li = ((int64_t{libint_index(k.l[0], ia)} * f[1] + libint_index(k.l[1], ib)) * f[2] +
                                libint_index(k.l[2], ic)) * f[3] + libint_index(k.l[3], id);
            c.density[s * q + li] = D[s * q + ia + f[0] * (ib + int64_t{f[1]} * (ic + int64_t{f[2]} * id))];
          }
}

// Runs libint2 over the class; with values, the largest difference from
// VxLLLL's derivative integrals (-1 when libint2 screened a quartet away);
// the contraction with the density into g either way.
double run_libint(const Class& k, double* g, const std::vector<double>* values) {
  LibintClass& c = libint_classes[&k];
  const auto& buf = engine->results();
  const int n[4] = {static_cast<int>(c.shells[0].size()), static_cast<int>(c.shells[1].size()),
                    static_cast<int>(c.shells[2].size()), static_cast<int>(c.shells[3].size())};
  const int f[4] = {2 * k.l[0] + 1, 2 * k.l[1] + 1, 2 * k.l[2] + 1, 2 * k.l[3] + 1};
  const int64_t q = int64_t{f[0]} * f[1] * f[2] * f[3];
  double worst = 0.0;
  for (int t = 0; t < 12; ++t) g[t] = 0.0;
  for (int d = 0; d < n[3]; ++d)
    for (int cc = 0; cc < n[2]; ++cc)
      for (int b = 0; b < n[1]; ++b)
        for (int a = 0; a < n[0]; ++a) {
          engine->compute2<libint2::Operator::coulomb, libint2::BraKet::xx_xx, 1>(
              c.shells[0][a], c.shells[1][b], c.shells[2][cc], c.shells[3][d], &c.bra[b * n[0] + a],
              &c.ket[d * n[2] + cc]);
          if (buf[0] == nullptr) return -1.0;
          const int64_t s = ((int64_t{d} * n[2] + cc) * n[1] + b) * n[0] + a;
          const double* P = c.density.data() + s * q;
          for (int t = 0; t < 12; ++t) {
            double sum = 0.0;
            for (int64_t x = 0; x < q; ++x) sum += P[x] * buf[t][x];
            g[t] += sum;
          }
          if (values == nullptr) continue;
          // VxLLLL: 12 blocks of q per quartet, block t at (s 12 + t) q.
          for (int t = 0; t < 12; ++t)
            for (int id = 0; id < f[3]; ++id)
              for (int ic = 0; ic < f[2]; ++ic)
                for (int ib = 0; ib < f[1]; ++ib)
                  for (int ia = 0; ia < f[0]; ++ia) {
                    const double mine =
                        (*values)[(s * 12 + t) * q + ia + f[0] * (ib + int64_t{f[1]} * (ic + int64_t{f[2]} * id))];
                    const int64_t li = ((int64_t{libint_index(k.l[0], ia)} * f[1] + libint_index(k.l[1], ib)) * f[2] +
                                        libint_index(k.l[2], ic)) * f[3] + libint_index(k.l[3], id);
                    worst = std::max(worst, std::fabs(mine - buf[t][li]));
                  }
        }
  return worst;
}

void BM_Libint2(benchmark::State& state, const Class* k) {
  double g[12];
  for (auto _ : state) {
    run_libint(*k, g, nullptr);
    benchmark::DoNotOptimize(g);
  }
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Bench b;
  b.max_l = 4;
  b.deriv = 1;
  b.call = [](const Class& k) { contracted(k); };
  b.ours = [](const Class* k) {
    benchmark::RegisterBenchmark(("quorvel/" + k->name).c_str(), BM_Contracted, k);
    benchmark::RegisterBenchmark(("integrals/" + k->name).c_str(), BM_Integrals, k);
  };
#ifdef QV_BENCH_LIBINT2
  b.agrees = [](const Class& k) {
    prepare_libint(k);
    std::vector<double> values(12 * k.integrals);
    VxLLLL(values.data(), nullptr, k.bra, k.ket, k.bas[0], k.bas[1], Threshold(0.0), k.bas[2], k.bas[3], k.nbra,
           k.nket, k.l[0], k.l[1], k.l[2], k.l[3]);
    double g[12];
    const double worst = run_libint(k, g, &values);
    const QuartetGradient ours = contracted(k);
    double gap = 0.0, size = 1.0;
    for (int t = 0; t < 12; ++t) {
      gap = std::max(gap, std::fabs(ours.v[t] - g[t]));
      size = std::max(size, std::fabs(g[t]));
    }
    if (worst >= 0.0 && worst <= 1e-9 && gap <= 1e-10 * size) return true;
    std::printf("%s: differs from libint2 (integrals %g, contraction %g); not timed\n", k.name.c_str(), worst, gap);
    return false;
  };
  b.theirs = BM_Libint2;
#endif
  return bench_main(argc, argv, make_classes, b);
}
