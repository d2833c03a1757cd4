// Four-component three-index Coulomb blocks beside the non-relativistic ones
// on the same shells, per class (fit L | La Lb), L, La, Lb <= 2: add_VLLL,
// the scalar add_V4LLL (part 1 the product, part 2 the scalar product of the
// gradients; pair records of two sets, two degrees more) and the two-spinor
// add_V44LLL (five sets per pair: the scalar and the z, x, y spin-dependent
// parts, turned into complex spinor blocks) over every contracted triple of
// a class: fit shells of cc-pVDZ-JKFIT on C, the cc-pVDZ shells of La on N
// and of Lb on O (the atoms of eri_classes.hpp), small = large coefficient /
// c, sets 3, 4 equal to 1, 2. One core, no screening, lists built before the
// timing. The scalar form is the cost of the four-component Hamiltonian
// (target: at most four times the plain one); the spinor form writes 8
// doubles per real integral (two complex values per spinor pair, 4 spinors
// per 2 functions), its target five (its component count) times.
//
//   bench_four_component_three_index [--benchmark_min_time=0.2]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "eri_classes.hpp"
#include "integrals/shell_pairs/four_component_three_index.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/three_index.hpp"

namespace {

using namespace eri_classes;

constexpr int kFitAtom = 0, kFirstAtom = 1, kSecondAtom = 2;

struct FourTriple {
  int lk, la, lb;
  const AtomicBasisBlock *K, *A, *B;
  const double *RA, *RB;
  PrimitivePair *fits = nullptr, *plain = nullptr, *four = nullptr, *spinor = nullptr;
  int32_t nfits = 0, nplain = 0, nfour = 0, nspinor = 0;
  int64_t triples = 0, integrals = 0;
  std::string name;
};
std::deque<FourTriple> four_triples;

enum class Form { kPlain, kScalar, kSpinor };

void BM_Form(benchmark::State& state, const FourTriple* t, Form form) {
  std::vector<double> out(form == Form::kSpinor ? 8 * t->integrals : t->integrals);
  for (auto _ : state) {
    if (form == Form::kPlain)
      add_VLLL(out.data(), t->fits, t->plain, t->K, t->A, t->B, t->RA, t->RB, Threshold(0.0), t->nfits, t->nplain,
               t->lk, t->la, t->lb);
    else if (form == Form::kScalar)
      add_V4LLL(out.data(), t->fits, t->four, t->K, t->A, t->B, Threshold(0.0), t->nfits, t->nfour, t->lk, t->la,
                t->lb);
    else
      add_V44LLL(out.data(), t->fits, t->spinor, t->K, t->A, t->B, Threshold(0.0), t->nfits, t->nspinor, t->lk,
                 t->la, t->lb);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triples"] =
      benchmark::Counter(static_cast<double>(t->triples), benchmark::Counter::kIsIterationInvariantRate);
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
  int32_t nucleus = -1;
  inpbas(QV_DATA_DIR "/basis.lib", "basis2", "Basis2", "Molecule", "Nfit", nullptr, c, &nucleus, 0, 0, 0, -1);
  const BasisBlock* fit = rdbas(1, "Basis2", rdmol(1, "Molecule"));
  for (int lk = 0; lk <= 2; ++lk)
    for (int la = 0; la <= 2; ++la)
      for (int lb = 0; lb <= 2; ++lb) {
        FourTriple& t = four_triples.emplace_back();
        t.lk = lk;
        t.la = la;
        t.lb = lb;
        t.K = fit->atoms[kFitAtom];
        t.A = basis->atoms[kFirstAtom];
        t.B = basis->atoms[kSecondAtom];
        const double* RK = fit->xyz + 3 * kFitAtom;
        t.RA = basis->xyz + 3 * kFirstAtom;
        t.RB = basis->xyz + 3 * kSecondAtom;
        setdL(&t.fits, &t.nfits, t.K, RK, lk, 1);
        prodL(t.fits, t.nfits, t.K, RK, lk);
        setdLL(&t.plain, &t.nplain, t.A, t.B, t.RA, t.RB, 0.0, la, lb, 0, 1);
        prodLL(t.plain, t.A, t.B, t.RA, t.RB, t.nplain, la, lb);
        setdLL(&t.four, &t.nfour, t.A, t.B, t.RA, t.RB, 0.0, la, lb, 2, 2);
        prod4LL(t.four, t.A, t.B, t.RA, t.RB, t.nfour, la, lb);
        setdLL(&t.spinor, &t.nspinor, t.A, t.B, t.RA, t.RB, 0.0, la, lb, 2, 5);
        prod44LL(t.spinor, t.A, t.B, t.RA, t.RB, t.nspinor, la, lb);
        t.triples = int64_t{t.K->nsl[lk]} * t.A->nsl[la] * t.B->nsl[lb];
        t.integrals = t.triples * (2 * lk + 1) * (2 * la + 1) * (2 * lb + 1);
        char name[32];
        std::snprintf(name, sizeof name, "(%c|%c%c)", "spd"[lk], kLetter[la], kLetter[lb]);
        t.name = name;
        benchmark::RegisterBenchmark(("plain/" + t.name).c_str(), BM_Form, &t, Form::kPlain);
        benchmark::RegisterBenchmark(("four/" + t.name).c_str(), BM_Form, &t, Form::kScalar);
        benchmark::RegisterBenchmark(("spinor/" + t.name).c_str(), BM_Form, &t, Form::kSpinor);
      }
  benchmark::RunSpecifiedBenchmarks();
  disk_close();
  return 0;
}
