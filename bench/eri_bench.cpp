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

#include "caffeine.hpp"
#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

#ifdef QV_BENCH_LIBINT2
#include <malloc.h>
#endif
#include "process_main.hpp"
#include "with_libint2.hpp"

namespace {

using namespace qv;

// Atoms (bohr): C, N, O, H and a second C for classes with d on the fourth centre.
constexpr int kAtoms = 5;
const int kZ[kAtoms] = {6, 7, 8, 1, 6};
const double kXyz[kAtoms][3] = {
    {0.0, 0.0, 0.0}, {2.5, 0.3, -0.4}, {-0.7, 2.2, 1.0}, {1.1, -1.6, 1.9}, {-1.9, -0.8, -1.5}};

BasisBlock* basis = nullptr;
AtomicBasisBlock* single[4] = {};  // one primitive per l = 0..5 on each centre

struct Class {
  int l[4];
  bool contracted;
  const AtomicBasisBlock* bas[4];
  const double* R[4];
  PrimitivePair *bra = nullptr, *ket = nullptr;
  int32_t nbra = 0, nket = 0;
  int64_t quartets = 0, integrals = 0;
  std::string name;
};
std::vector<Class> classes;

const char* kLetter = "spdfgh";

void load_basis() {
  qv_bench::open_memory_store(64, uint64_t{1} << 31);
  AtomEntry* e = arena_alloc<AtomEntry>(kAtoms);
  std::memset(e, 0, sizeof(AtomEntry) * kAtoms);
  for (int i = 0; i < kAtoms; ++i) {
    for (int d = 0; d < 3; ++d) e[i].xyz[d] = kXyz[i][d];
    e[i].z = kZ[i];
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "cc-pVDZ");
  }
  MoleculeBlock* m = mol_conv(e, kAtoms, kAtoms);
  for (int i = 0; i < kAtoms; ++i) m->charge[i] = kZ[i];
  wrmol("Molecule", m);
  basis = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", m);
  for (int c = 0; c < 4; ++c) {
    std::vector<StagedShell> shells(6);
    for (int l = 0; l <= 5; ++l) {
      std::memset(&shells[l], 0, sizeof(StagedShell));
      shells[l].l = l;
      shells[l].n = 1;
      shells[l].exponent[0] = 0.45 + 0.3 * c + 0.11 * l;
      shells[l].c[0][0] = shells[l].c[2][0] = 1.0;
    }
    single[c] = atbset(shells.data(), 6, 0);
    atbnorm(single[c], 0);
  }
}

void add_class(int la, int lb, int lc, int ld, bool contracted) {
  Class k;
  const int l[4] = {la, lb, lc, ld};
  std::memcpy(k.l, l, sizeof l);
  k.contracted = contracted;
  const int atom[4] = {0, 1, 2, ld <= 1 ? 3 : 4};
  for (int c = 0; c < 4; ++c) {
    k.bas[c] = contracted ? basis->atoms[atom[c]] : single[c];
    k.R[c] = contracted ? basis->xyz + 3 * atom[c] : kXyz[c == 3 ? 4 : c];
  }
  setdLL(&k.bra, &k.nbra, k.bas[0], k.bas[1], k.R[0], k.R[1], 0.0, la, lb, 0, 1);
  prodLL(k.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], k.nbra, la, lb);
  setdLL(&k.ket, &k.nket, k.bas[2], k.bas[3], k.R[2], k.R[3], 0.0, lc, ld, 0, 1);
  prodLL(k.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], k.nket, lc, ld);
  k.quartets = 1;
  k.integrals = 1;
  for (int c = 0; c < 4; ++c) {
    k.quartets *= k.bas[c]->nsl[l[c]];
    k.integrals *= k.bas[c]->nsl[l[c]] * (2 * l[c] + 1);
  }
  char name[64];
  std::snprintf(name, sizeof name, "%s/(%c%c|%c%c)", contracted ? "contracted" : "primitive", kLetter[la],
                kLetter[lb], kLetter[lc], kLetter[ld]);
  k.name = name;
  classes.push_back(k);
}

// Every class up to (dd|dd) once under the 8-fold symmetry: bra pair >= ket
// pair, each pair's first l >= its second.
void make_classes() {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a <= 2; ++a)
    for (int b = 0; b <= a; ++b) pairs.push_back({a, b});
  for (bool contracted : {true, false})
    for (size_t i = 0; i < pairs.size(); ++i)
      for (size_t j = 0; j <= i; ++j)
        add_class(pairs[i].first, pairs[i].second, pairs[j].first, pairs[j].second, contracted);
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
// libint2's pure functions run m = -l .. l; ours m = 0, +1, -1, +2, -2, ...
int libint_index(int l, int k) {
  if (k == 0) return l;
  const int m = (k + 1) / 2;
  return k % 2 == 1 ? l + m : l - m;
}

struct LibintClass {
  std::vector<libint2::Shell> shells[4];
  std::vector<libint2::ShellPair> bra, ket;  // (a, b) with a fastest; (c, d) likewise
};
std::map<const Class*, LibintClass> libint_classes;
libint2::Engine* engine = nullptr;
size_t engine_bytes = 0;

// The contracted shells of l on a block as segmented libint2 shells; our
// coefficients multiply S_lm r^l exp(-a r^2), libint2's normalised
// primitives, so they are scaled by a^-(2l+3)/4 (libint2 renormalises).
std::vector<libint2::Shell> to_libint(const AtomicBasisBlock* b, const double* R, int l) {
  std::vector<libint2::Shell> out;
  for (int s = b->fsl[l]; s < b->fsl[l + 1]; ++s) {
    libint2::svector<double> exps, coefs;
    for (int p = 0; p < b->np; ++p) {
      const double c = b->c1[p * b->ns + s];
      if (c == 0.0) continue;
      exps.push_back(b->exps[p]);
      coefs.push_back(c * std::pow(b->exps[p], -(2 * l + 3) / 4.0));
    }
    libint2::svector<libint2::Shell::Contraction> contr(1);
    contr[0].l = l;
    contr[0].pure = true;
    contr[0].coeff = coefs;
    const std::array<double, 3> origin{R[0], R[1], R[2]};
    out.emplace_back(exps, contr, origin);
  }
  return out;
}

void prepare_libint(const Class& k) {
  LibintClass& c = libint_classes[&k];
  for (int i = 0; i < 4; ++i) c.shells[i] = to_libint(k.bas[i], k.R[i], k.l[i]);
  const double ln_prec = std::numeric_limits<double>::lowest();
  for (auto& b : c.shells[1])
    for (auto& a : c.shells[0]) c.bra.emplace_back(a, b, ln_prec);
  for (auto& d : c.shells[3])
    for (auto& cc : c.shells[2]) c.ket.emplace_back(cc, d, ln_prec);
}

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

// Prints the runs as usual, then the ratio of Quorvel's time to libint2's
// per class (CPU time of the one thread: steadier than wall time on a
// shared machine).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the class.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        times_[r.run_name.function_name] = r.GetAdjustedCPUTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %14s %14s %8s %12s\n", "class", "quorvel_ns", "libint2_ns", "ratio", "scratch_kB");
    for (const Class& k : classes) {
      auto q = times_.find("quorvel/" + k.name), l = times_.find("libint2/" + k.name);
      if (q == times_.end()) continue;
      const double lt = l == times_.end() ? 0.0 : l->second;
      std::printf("%-26s %14.1f %14.1f %8.2f %12.1f\n", k.name.c_str(), q->second, lt, lt > 0 ? q->second / lt : 0.0,
                  scratch_[k.name] / 1024.0);
    }
  }
  std::map<std::string, double> scratch_;

 private:
  std::map<std::string, double> times_;
};

RatioReporter reporter;

void setup() {
  load_basis();
  make_classes();
#ifdef QV_BENCH_LIBINT2
  libint2::initialize();
  const size_t before = mallinfo2().uordblks;
  engine = new libint2::Engine(libint2::Operator::coulomb, 16, 5, 0, 0.0);
  engine_bytes = mallinfo2().uordblks - before;
  if (master) std::printf("libint2 %s engine: %.1f kB allocated\n", LIBINT_VERSION, engine_bytes / 1024.0);
#endif
  for (const Class& k : classes) {
    // Scratch of one VLLLL call: the arena's high-water mark above its level.
    uint64_t level = 0, high = 0;
    memm(&level, 0, 'v');
    quorvel_values(k);
    memm(&high, 0, 'u');
    reporter.scratch_[k.name] = static_cast<double>(high - level);
    benchmark::RegisterBenchmark(("quorvel/" + k.name).c_str(), BM_Quorvel, &k);
#ifdef QV_BENCH_LIBINT2
    prepare_libint(k);
    const double worst = compare(k);
    if (worst < 0.0 || worst > 1e-10) {
      if (master) std::printf("%s: values differ from libint2 by %g; not timed\n", k.name.c_str(), worst);
      continue;
    }
    benchmark::RegisterBenchmark(("libint2/" + k.name).c_str(), BM_Libint2, &k);
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rc = qv_bench::process_main(argc, argv, [](int, char**) { setup(); }, [] {}, &reporter);
#ifdef QV_BENCH_LIBINT2
  delete engine;
  libint2::finalize();
#endif
  return rc;
}
