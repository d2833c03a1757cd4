// The shell-quartet classes the direct exchange build of an n-alkane spends
// its time on: VLLLL over the contracted cc-pVDZ shells of carbon and
// hydrogen (data/basis.lib) in an all-anti chain fragment (C-C 1.54, C-H
// 1.09 Angstrom, tetrahedral). The classes are those that took nine tenths
// of the class time of B3LYP n-butane, in that order: (ps|ss), (ss|ss),
// (ps|ps), (pp|ps), (ds|ps), (pp|ss), (ds|ss), (dp|ps), (ds|pp), (dp|ss),
// (dp|pp), (pp|pp). Each runs on two atom sets: "cc" (C1 C2 | C2 C3) and,
// where hydrogen carries the l (s or p), "ch" (C1 H1 | C2 H2), the two
// pairs about one bond apart as most pairs of the walk are. The pair lists
// and the primitive quartets are screened at 1e-10.
// Counters: contracted shell quartets and primitive quartets per second.
//
//   bench_exchange_classes [--benchmark_filter=cc/] [--benchmark_min_time=0.3s]
//                          [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "eri_classes.hpp"

namespace {

using namespace qv;

constexpr double kBohr = 0.52917721092;  // Angstrom (CODATA 2010)
constexpr double kTau = 1e-10;

// C1, C2, C3 of the zigzag chain, H1 on C1 and H2 on C2 (Angstrom).
constexpr int kAtoms = 5;
const int kZ[kAtoms] = {6, 6, 6, 1, 1};
const double kXyzA[kAtoms][3] = {{0.0, 0.0, 0.0},
                                 {1.25740473, 0.88911941, 0.0},
                                 {2.51480947, 0.0, 0.0},
                                 {0.0, -0.62931179, 0.88998127},
                                 {1.25740473, 1.51843121, 0.88998127}};

BasisBlock* basis = nullptr;

struct Class {
  int l[4];
  int atom[4];
  PrimitivePair *bra = nullptr, *ket = nullptr;
  int32_t nbra = 0, nket = 0;
  int64_t quartets = 0, integrals = 0;
  std::string name;
};
std::vector<Class> classes;

void load_basis() { basis = eri_classes::molecule_basis(kAtoms, kZ, kXyzA, kBohr, uint64_t{1} << 30); }

void add_class(const char* set, const int* atom, int la, int lb, int lc, int ld) {
  Class k;
  const int l[4] = {la, lb, lc, ld};
  std::memcpy(k.l, l, sizeof l);
  std::memcpy(k.atom, atom, sizeof k.atom);
  const AtomicBasisBlock* b[4];
  const double* R[4];
  for (int c = 0; c < 4; ++c) {
    b[c] = basis->atoms[atom[c]];
    R[c] = basis->xyz + 3 * atom[c];
    if (l[c] > b[c]->lmax) return;
  }
  setdLL(&k.bra, &k.nbra, b[0], b[1], R[0], R[1], kTau, la, lb, 0, 1);
  setdLL(&k.ket, &k.nket, b[2], b[3], R[2], R[3], kTau, lc, ld, 0, 1);
  prodLL(k.bra, b[0], b[1], R[0], R[1], k.nbra, la, lb);
  prodLL(k.ket, b[2], b[3], R[2], R[3], k.nket, lc, ld);
  k.quartets = 1;
  k.integrals = 1;
  for (int c = 0; c < 4; ++c) {
    k.quartets *= b[c]->nsl[l[c]];
    k.integrals *= b[c]->nsl[l[c]] * (2 * l[c] + 1);
  }
  const char* letter = "spd";
  char name[64];
  std::snprintf(name, sizeof name, "%s/(%c%c|%c%c)", set, letter[la], letter[lb], letter[lc], letter[ld]);
  k.name = name;
  classes.push_back(k);
}

void make_classes() {
  const int cls[][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {2, 0, 1, 0}, {1, 1, 0, 0},
                        {2, 0, 0, 0}, {2, 1, 1, 0}, {2, 0, 1, 1}, {2, 1, 0, 0}, {2, 1, 1, 1}, {1, 1, 1, 1}};
  const int cc[4] = {0, 1, 1, 2}, ch[4] = {0, 3, 1, 4};
  for (const auto& c : cls) add_class("cc", cc, c[0], c[1], c[2], c[3]);
  for (const auto& c : cls) add_class("ch", ch, c[0], c[1], c[2], c[3]);
}

void BM_Class(benchmark::State& state, const Class* k) {
  std::vector<double> out(k->integrals);
  const AtomicBasisBlock* const* a = basis->atoms;
  for (auto _ : state) {
    VLLLL(out.data(), nullptr, k->bra, k->ket, a[k->atom[0]], a[k->atom[1]], Threshold(kTau), a[k->atom[2]],
          a[k->atom[3]], k->nbra, k->nket, k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["primitive_quartets"] = benchmark::Counter(static_cast<double>(int64_t{k->nbra} * k->nket),
                                                            benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  load_basis();
  make_classes();
  for (const Class& k : classes) benchmark::RegisterBenchmark(k.name.c_str(), BM_Class, &k);
  benchmark::RunSpecifiedBenchmarks();
  disk_close();
  return 0;
}
