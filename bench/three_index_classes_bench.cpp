// Three-index throughput on one core, per class (fit L | La Lb), L <= 4 and
// La, Lb <= 2: add_VLLL over every contracted triple of a class (all fit
// shells of L on C, all shells of La on N and of Lb on O at once) with the
// cc-pVDZ shells of data/basis.lib and their default fit set cc-pVDZ-JKFIT,
// the atoms of eri_classes.hpp. That fit set has no g on C: the (g| classes
// take one normalised g primitive of eri_classes.hpp instead. Counters: triples (contracted shell
// triples) and integrals per second. Lists are built before the timing, no
// screening (threshold 0).
//
// When libint2 is installed (libint2-dev), its three-centre Coulomb engine
// (bra fit shell and unit shell, ket shell pairs precomputed, one call per
// contracted triple, general contractions split into segmented shells) runs
// the same classes after a check that both give the same values (its
// solid-harmonic order mapped onto ours); a table of time ratios follows the
// runs. libint2 is a yardstick of this program only: nothing else links it.
//
//   bench_three_index_classes [--benchmark_filter=quorvel] [--benchmark_min_time=0.2]
//                             [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "eri_classes.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/three_index.hpp"

namespace {

using namespace eri_classes;

// Fit shells on C (atom 0), the pair on N (atom 1) and O (atom 2).
constexpr int kFitAtom = 0, kFirstAtom = 1, kSecondAtom = 2;

struct Triple {
  int lk, la, lb;
  const AtomicBasisBlock *K, *A, *B;
  const double *RK, *RA, *RB;
  PrimitivePair *fits = nullptr, *pairs = nullptr;
  int32_t nfits = 0, npairs = 0;
  int64_t triples = 0, integrals = 0;
  std::string name;
#ifdef QV_BENCH_LIBINT2
  std::vector<libint2::Shell> shells[3];  // fit, first, second
  std::vector<libint2::ShellPair> ket;    // first fastest
#endif
};
std::deque<Triple> triples;

BasisBlock* fit_basis() {
  int32_t nucleus = -1;
  inpbas(QV_DATA_DIR "/basis.lib", "basis2", "Basis2", "Molecule", "Nfit", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
  return rdbas(1, "Basis2", rdmol(1, "Molecule"));
}

void make_triples(const BasisBlock* fit) {
  for (int lk = 0; lk <= 4; ++lk) {
    const AtomicBasisBlock* K = fit->atoms[kFitAtom];
    if (lk > K->lmax || K->nsl[lk] == 0) {
      K = single[kFitAtom];
      std::printf("no fit shell of l = %d on C: one normalised primitive (exponent %.2f) instead\n", lk, K->exps[lk]);
    }
    for (int la = 0; la <= 2; ++la)
      for (int lb = 0; lb <= 2; ++lb) {
        Triple& t = triples.emplace_back();
        t.lk = lk;
        t.la = la;
        t.lb = lb;
        t.K = K;
        t.A = basis->atoms[kFirstAtom];
        t.B = basis->atoms[kSecondAtom];
        t.RK = fit->xyz + 3 * kFitAtom;
        t.RA = basis->xyz + 3 * kFirstAtom;
        t.RB = basis->xyz + 3 * kSecondAtom;
        setdL(&t.fits, &t.nfits, t.K, t.RK, lk, 1);
        prodL(t.fits, t.nfits, t.K, t.RK, lk);
        setdLL(&t.pairs, &t.npairs, t.A, t.B, t.RA, t.RB, 0.0, la, lb, 0, 1);
        prodLL(t.pairs, t.A, t.B, t.RA, t.RB, t.npairs, la, lb);
        t.triples = int64_t{t.K->nsl[lk]} * t.A->nsl[la] * t.B->nsl[lb];
        t.integrals = t.triples * (2 * lk + 1) * (2 * la + 1) * (2 * lb + 1);
        char name[32];
        std::snprintf(name, sizeof name, "(%c|%c%c)", "spdfg"[lk], kLetter[la], kLetter[lb]);
        t.name = name;
        // The ratio table lists the classes of eri_classes by name.
        Class row{};
        row.name = name;
        classes.push_back(row);
      }
  }
}

void quorvel_values(const Triple& t, double* out) {
  add_VLLL(out, t.fits, t.pairs, t.K, t.A, t.B, t.RA, t.RB, Threshold(0.0), t.nfits, t.npairs, t.lk, t.la, t.lb);
}

void BM_Quorvel(benchmark::State& state, const Triple* t) {
  std::vector<double> out(t->integrals);
  for (auto _ : state) {
    quorvel_values(*t, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triples"] =
      benchmark::Counter(static_cast<double>(t->triples), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["integrals"] =
      benchmark::Counter(static_cast<double>(t->integrals), benchmark::Counter::kIsIterationInvariantRate);
}

Engine* engine3 = nullptr;  // the three-centre engine

#ifdef QV_BENCH_LIBINT2
void libint_triple(Triple& t) {
  t.shells[0] = to_libint(t.K, t.RK, t.lk);
  t.shells[1] = to_libint(t.A, t.RA, t.la);
  t.shells[2] = to_libint(t.B, t.RB, t.lb);
  const double ln_prec = std::numeric_limits<double>::lowest();
  for (auto& b : t.shells[2])
    for (auto& a : t.shells[1]) t.ket.emplace_back(a, b, ln_prec);
}

// Largest difference of the two sets of values (ours mapped: libint2 gives
// [fit][first][second], m = -l..l); -1 when libint2 screened a triple away.
double compare(const Triple& t) {
  std::vector<double> ours(t.integrals);
  quorvel_values(t, ours.data());
  const auto& buf = engine3->results();
  const int sK = static_cast<int>(t.shells[0].size()), sA = static_cast<int>(t.shells[1].size()),
            sB = static_cast<int>(t.shells[2].size());
  const int nk = 2 * t.lk + 1, na = 2 * t.la + 1, nb = 2 * t.lb + 1;
  double worst = 0.0;
  for (int cb = 0; cb < sB; ++cb)
    for (int ca = 0; ca < sA; ++ca)
      for (int ck = 0; ck < sK; ++ck) {
        engine3->compute2<libint2::Operator::coulomb, libint2::BraKet::xs_xx, 0>(
            t.shells[0][ck], libint2::Shell::unit(), t.shells[1][ca], t.shells[2][cb], nullptr, &t.ket[cb * sA + ca]);
        if (buf[0] == nullptr) return -1.0;
        const int64_t at = ((int64_t{cb} * sA + ca) * sK + ck) * nk * na * nb;
        for (int mb = 0; mb < nb; ++mb)
          for (int ma = 0; ma < na; ++ma)
            for (int mk = 0; mk < nk; ++mk) {
              const double mine = ours[at + (int64_t{mb} * na + ma) * nk + mk];
              const int64_t li =
                  (int64_t{libint_index(t.lk, mk)} * na + libint_index(t.la, ma)) * nb + libint_index(t.lb, mb);
              worst = std::max(worst, std::fabs(mine - buf[0][li]));
            }
      }
  return worst;
}

void BM_Libint2(benchmark::State& state, const Triple* t) {
  const size_t sK = t->shells[0].size(), sA = t->shells[1].size(), sB = t->shells[2].size();
  const auto& buf = engine3->results();
  for (auto _ : state) {
    for (size_t cb = 0; cb < sB; ++cb)
      for (size_t ca = 0; ca < sA; ++ca)
        for (size_t ck = 0; ck < sK; ++ck) {
          engine3->compute2<libint2::Operator::coulomb, libint2::BraKet::xs_xx, 0>(
              t->shells[0][ck], libint2::Shell::unit(), t->shells[1][ca], t->shells[2][cb], nullptr,
              &t->ket[cb * sA + ca]);
          benchmark::DoNotOptimize(buf[0]);
        }
  }
  state.counters["triples"] =
      benchmark::Counter(static_cast<double>(t->triples), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["integrals"] =
      benchmark::Counter(static_cast<double>(t->integrals), benchmark::Counter::kIsIterationInvariantRate);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  load_basis();
  const BasisBlock* fit = fit_basis();
  make_triples(fit);
  RatioReporter reporter;
#ifdef QV_BENCH_LIBINT2
  engine3 = libint_engine(4, 0);
  engine3->set(libint2::BraKet::xs_xx);
#endif
  int failed = 0;
  for (Triple& t : triples) {
    reporter.scratch_[t.name] = arena_scratch([&] {
      std::vector<double> out(t.integrals);
      quorvel_values(t, out.data());
    });
    benchmark::RegisterBenchmark(("quorvel/" + t.name).c_str(), BM_Quorvel, &t);
#ifdef QV_BENCH_LIBINT2
    libint_triple(t);
    const double worst = compare(t);
    if (worst < 0.0 || worst > 1e-10) {
      std::printf("%s: values differ from libint2 by %g; not timed\n", t.name.c_str(), worst);
      ++failed;
      continue;
    }
    benchmark::RegisterBenchmark(("libint2/" + t.name).c_str(), BM_Libint2, &t);
#endif
  }
  finish(reporter, engine3);
  return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
