// Speed of the stored-integral Hartree-Fock gradient stage on caffeine in
// cc-pVDZ (24 atoms, 246 functions; geometry shared/data/caffeine.xyz,
// angstrom): the integral records of intVI (threshold 1e-10, the default
// routine by shell groups, about 2.7 GB over all processes), then, for a
// fixed density, the three steps of the gradient stage: the separable
// two-particle density over the record (DJKrI), the one-electron terms
// (ExSTV) and the two-electron term (intVxDI); one Coulomb-exchange build
// (FJKrI) on the same record for scale; and the direct two-electron term
// (ExJKnn, derivative integrals on the fly). The density need not be
// converged: the stored steps' cost does not depend on its values; the
// direct one's does through its screening, and this density, which does not
// fall off with distance, keeps nearly every quartet (an upper bound; a
// converged density is timed by the decks' "Two-Electron Gradient"). The
// integral records are made before the first stored step runs, so that the
// direct term alone needs only the shell-pair estimates. The two
// two-electron terms carry the gradient's sum of squares (all digits) as
// their label. Runs as one process or under mpiexec (the master reports):
//
//   bench_hf_gradient [caffeine.xyz]
//   bench_hf_gradient --benchmark_filter=ExJKnn
//   mpiexec.mpich -n 8 bench_hf_gradient
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "caffeine.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/kernels/two_electron_gradient.hpp"
#include "process_main.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/kernels/kernels.hpp"

namespace {

using namespace qv;

constexpr double kCut = 1e-10;
int nbf = 0, natom = 0;

void setup(const char* xyz) {
  qv_bench::open_memory_store(3200 / Nproc + 200);
  MoleculeBlock* m = qv_bench::caffeine_molecule(xyz);
  BasisBlock* b = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", m);
  nbf = b->nbf;
  natom = b->natom;
  const int64_t np = int64_t{nbf} * (nbf + 1) / 2;
  if (master) {
    std::vector<double> D(np), W(np);
    for (int64_t k = 0; k < np; ++k) {
      D[k] = 0.01 * std::sin(0.37 * static_cast<double>(k));
      W[k] = -0.02 * std::cos(0.11 * static_cast<double>(k));
    }
    for (const char* r : {"Da", "D"}) disk_write(r, 0, D.data(), 8 * np);
    disk_write("W", 0, W.data(), 8 * np);
    disk_alloc("Gradient", 8 * 3 * int64_t{b->natom});
  }
  intVI(kCut, "Molecule", "Basis", "QNN", nullptr, nullptr, 0, 1, 1);
}

// The integral records, once (collective: every process runs the same benchmarks).
void stored_integrals() {
  static bool made = false;
  if (made) return;
  intVI(kCut, "Molecule", "Basis", "QNN", "VNNNN", nullptr, 0, 1, 1);
  made = true;
}

void BM_FJKrI(benchmark::State& state) {
  stored_integrals();
  for (auto _ : state) FJKrI("J", "K", "Da", "VNNNN", nbf);
}
void BM_DJKrI(benchmark::State& state) {
  stored_integrals();
  for (auto _ : state) DJKrI("VNNNN", "Da", "Da", nbf);
}
void BM_ExSTV(benchmark::State& state) {
  const double field[3] = {0, 0, 0};
  for (auto _ : state) ExSTV("Molecule", "Basis", nullptr, "D", "W", "Gradient", kCut, field, 1, 1, 0);
}
// The gradient record's sum of squares, all digits, as the label: a kernel
// change that keeps every operation keeps it to the bit.
void label_gradient(benchmark::State& state) {
  if (!master) return;
  std::vector<double> g(3 * static_cast<size_t>(natom));
  disk_read("Gradient", 0, g.data(), 8 * static_cast<int64_t>(g.size()));
  double s = 0.0;
  for (double x : g) s += x * x;
  char label[64];
  std::snprintf(label, sizeof label, "sum g^2 %.17g", s);
  state.SetLabel(label);
}
// The two-electron terms add to the gradient record, which is cleared first.
void clear_gradient() {
  if (!master) return;
  std::vector<double> g(3 * static_cast<size_t>(natom), 0.0);
  disk_write("Gradient", 0, g.data(), 8 * static_cast<int64_t>(g.size()));
}

void BM_intVxDI(benchmark::State& state) {
  stored_integrals();
  clear_gradient();
  for (auto _ : state) intVxDI(kCut, "Molecule", "Basis", "VNNNN", "Gradient", 0, 1);
  label_gradient(state);
}
void BM_ExJKnn(benchmark::State& state) {
  std::vector<int64_t> counts(2 * (Nproc + 1));
  clear_gradient();
  for (auto _ : state)
    ExJKnn("Molecule", "Basis", "Gradient", "Da", nullptr, nullptr, kCut, nullptr, nullptr, nullptr, "QNN",
           counts.data(), counts.data() + Nproc + 1, 0, 1, 0);
  label_gradient(state);
}

// In this order: the Fock build reads integrals before DJKrI replaces them.
BENCHMARK(BM_FJKrI)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DJKrI)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExSTV)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_intVxDI)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExJKnn)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv, [](int n, char** args) { setup(n > 1 ? args[1] : QV_CAFFEINE); },
      [] { std::printf("caffeine: %d functions, %d processes\n", nbf, Nproc); });
}
