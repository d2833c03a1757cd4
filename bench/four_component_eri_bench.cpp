// Scalar four-component electron-repulsion blocks beside the non-relativistic
// ones on the same shells: V4LLLL ((LL|LL) + 1/4 (SS|LL) + 1/4 (LL|SS) +
// 1/16 (SS|SS), two Hermite sets per function pair of two degrees more)
// against VLLLL per class, for the contracted cc-pVDZ shells of C, N, O and
// H with small = large coefficient / c (kinetic balance of each primitive).
// One core, no screening; the ratio of the two times is the cost of the
// four-component form (the target: at most four). The two-spinor V44LLLL
// (five Hermite sets per function pair, the 5 x 5 real table turned into
// the four complex spinor blocks) runs beside them on the same shells with
// sets 3, 4 equal to 1, 2; its output has 4 (2g) / (nbra nket) = 32 doubles
// per real integral, so the target is a component count (five) times.
// spinor/ is V44LLLL as it chooses its form, spinor_primitives/ and
// spinor_patterns/ the two forms forced; spinor_j* the same with j = l + 1/2
// sets 1.1 times the j = l - 1/2 ones (sets that depend on j). The
// gradients the same way: plain_grad/ is VxLLLLD, spinor_grad*/ V44xLLLLD
// in its three forms, each contracting a density of its output's layout.
//
//   bench_four_component_eri [--benchmark_min_time=0.2]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "eri_classes.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"

namespace {

using namespace eri_classes;

// The four-component lists of a class (the plain ones are the class's own).
struct FourLists {
  PrimitivePair *bra = nullptr, *ket = nullptr;
  int32_t nbra = 0, nket = 0;
};
std::vector<FourLists> four_lists, spinor_lists, plain_grad_lists, spinor_grad_lists;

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

// Sets 3, 4 of the l > 0 shells of every atom: j_plus times sets 1, 2
// (1: the j-free basis of the other runs).
void j_sets(double j_plus) {
  for (int a = 0; a < basis->natom; ++a) {
    AtomicBasisBlock* x = basis->atoms[a];
    for (int p = 0; p < x->np; ++p)
      for (int sh = 0; sh < x->ns; ++sh) {
        const int64_t k = int64_t{p} * x->ns + sh;
        const double f = x->lshell[sh] == 0 ? 1.0 : j_plus;
        x->c3[k] = f * x->c1[k];
        x->c4[k] = f * x->c2[k];
      }
  }
}

void BM_Spinor(benchmark::State& state, const Class* k, const FourLists* f, V44Path path, double j_plus) {
  set_V44LLLL_path(path);
  j_sets(j_plus);
  const int64_t blocks = k->integrals / ((2 * k->l[0] + 1) * (2 * k->l[1] + 1) * (2 * k->l[2] + 1) * (2 * k->l[3] + 1));
  std::vector<double> out(blocks * 2 * spinor_quartet_size(k->l[0], k->l[1], k->l[2], k->l[3]));
  for (auto _ : state) {
    V44LLLL(out.data(), f->bra, f->ket, k->bas[0], k->bas[1], k->bas[2], Threshold(0.0), k->bas[3], f->nbra, f->nket,
            k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(out.data());
  }
  j_sets(1.0);
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainGradient(benchmark::State& state, const Class* k, const FourLists* f) {
  std::vector<double> density(k->integrals, 0.5);
  for (auto _ : state) {
    QuartetGradient g{};
    VxLLLLD(density.data(), &g, nullptr, f->bra, f->ket, k->bas[0], Threshold(0.0), k->bas[1], k->bas[2], k->bas[3],
            f->nbra, f->nket, k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(g.v);
  }
  state.counters["quartets"] =
      benchmark::Counter(static_cast<double>(k->quartets), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SpinorGradient(benchmark::State& state, const Class* k, const FourLists* f, V44Path path, double j_plus) {
  set_V44LLLL_path(path);
  j_sets(j_plus);
  const int64_t blocks = k->integrals / ((2 * k->l[0] + 1) * (2 * k->l[1] + 1) * (2 * k->l[2] + 1) * (2 * k->l[3] + 1));
  std::vector<double> density(blocks * 2 * spinor_quartet_size(k->l[0], k->l[1], k->l[2], k->l[3]), 0.5);
  for (auto _ : state) {
    QuartetGradient g{};
    V44xLLLLD(density.data(), &g, f->bra, f->ket, k->bas[0], k->bas[1], Threshold(0.0), k->bas[2], k->bas[3], f->nbra,
              f->nket, k->l[0], k->l[1], k->l[2], k->l[3]);
    benchmark::DoNotOptimize(g.v);
  }
  j_sets(1.0);
  set_V44LLLL_path(V44Path::kByClass);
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
    for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) {
      x->c2[k] = x->c1[k] / c;
      x->c3[k] = x->c1[k];
      x->c4[k] = x->c2[k];
    }
  }
  const int ls[][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {2, 1, 1, 0}, {2, 2, 1, 1}, {2, 2, 2, 2}};
  for (const auto& l : ls) add_class(l[0], l[1], l[2], l[3], true);
  four_lists.resize(classes.size());
  spinor_lists.resize(classes.size());
  plain_grad_lists.resize(classes.size());
  spinor_grad_lists.resize(classes.size());
  for (size_t i = 0; i < classes.size(); ++i) {
    const Class& k = classes[i];
    FourLists& f = four_lists[i];
    setdLL(&f.bra, &f.nbra, k.bas[0], k.bas[1], k.R[0], k.R[1], 0.0, k.l[0], k.l[1], 2, 2);
    setdLL(&f.ket, &f.nket, k.bas[2], k.bas[3], k.R[2], k.R[3], 0.0, k.l[2], k.l[3], 2, 2);
    prod4LL(f.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], f.nbra, k.l[0], k.l[1]);
    prod4LL(f.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], f.nket, k.l[2], k.l[3]);
    benchmark::RegisterBenchmark(("plain/" + k.name).c_str(), BM_Plain, &k);
    benchmark::RegisterBenchmark(("four/" + k.name).c_str(), BM_Four, &k, &f);
    FourLists& g = spinor_lists[i];
    setdLL(&g.bra, &g.nbra, k.bas[0], k.bas[1], k.R[0], k.R[1], 0.0, k.l[0], k.l[1], 2, 5);
    setdLL(&g.ket, &g.nket, k.bas[2], k.bas[3], k.R[2], k.R[3], 0.0, k.l[2], k.l[3], 2, 5);
    prod44LL(g.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], g.nbra, k.l[0], k.l[1]);
    prod44LL(g.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], g.nket, k.l[2], k.l[3]);
    // Both forms of V44LLLL and the choice between them, with sets that do
    // not depend on j and with j = l + 1/2 sets 1.1 times the j = l - 1/2 ones.
    const struct {
      const char* name;
      V44Path path;
    } forms[] = {{"", V44Path::kByClass}, {"_primitives", V44Path::kPrimitives}, {"_patterns", V44Path::kPatterns}};
    for (const auto& form : forms)
      for (const double j_plus : {1.0, 1.1})
        benchmark::RegisterBenchmark(
            ("spinor" + std::string(j_plus == 1.0 ? "" : "_j") + form.name + "/" + k.name).c_str(), BM_Spinor, &k, &g,
            form.path, j_plus);
    FourLists& px = plain_grad_lists[i];
    setdLL(&px.bra, &px.nbra, k.bas[0], k.bas[1], k.R[0], k.R[1], 0.0, k.l[0], k.l[1], 1, 7);
    setdLL(&px.ket, &px.nket, k.bas[2], k.bas[3], k.R[2], k.R[3], 0.0, k.l[2], k.l[3], 1, 7);
    prodxLL(px.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], px.nbra, k.l[0], k.l[1]);
    prodxLL(px.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], px.nket, k.l[2], k.l[3]);
    benchmark::RegisterBenchmark(("plain_grad/" + k.name).c_str(), BM_PlainGradient, &k, &px);
    FourLists& sx = spinor_grad_lists[i];
    setdLL(&sx.bra, &sx.nbra, k.bas[0], k.bas[1], k.R[0], k.R[1], 0.0, k.l[0], k.l[1], 3, 35);
    setdLL(&sx.ket, &sx.nket, k.bas[2], k.bas[3], k.R[2], k.R[3], 0.0, k.l[2], k.l[3], 3, 35);
    prod44xLL(sx.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], sx.nbra, k.l[0], k.l[1]);
    prod44xLL(sx.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], sx.nket, k.l[2], k.l[3]);
    for (const auto& form : forms)
      for (const double j_plus : {1.0, 1.1})
        benchmark::RegisterBenchmark(
            ("spinor_grad" + std::string(j_plus == 1.0 ? "" : "_j") + form.name + "/" + k.name).c_str(),
            BM_SpinorGradient, &k, &sx, form.path, j_plus);
  }
  benchmark::RunSpecifiedBenchmarks();
  disk_close();
  return 0;
}
