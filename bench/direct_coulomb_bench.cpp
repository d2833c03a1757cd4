// Speed of the direct Coulomb and exchange drivers on caffeine in cc-pVDZ
// (24 atoms, 246 functions; geometry shared/data/caffeine.xyz, angstrom):
// one JbbNN and one FJbbNN build, one JbbxDNN gradient and one FKff_L1
// exchange build for a fixed density, threshold 1e-10 as a direct SCF
// would pass (the exchange group pairs planned by Nbbbb from the shell-pair
// estimates at tau = 1e-10, outside the timing; the caller's sum of F over
// the processes is included); and one restricted Coulomb-exchange build of
// the direct SCF (FJKbb with mFJKr, atom pairs planned as the SCF plans
// them) with its atom-pair lists kept (kept:1) and with none kept, every
// list built where it is used (kept:0). Runs as one process or under mpiexec
// (every process runs the same fixed number of iterations, since the
// drivers are collective; the master reports):
//
//   bench_direct_coulomb [--benchmark_filter=JbbNN] [caffeine.xyz]
//   mpiexec.mpich -n 8 bench_direct_coulomb
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "caffeine.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/message.hpp"
#include "integrals/two_electron/direct_coulomb.hpp"
#include "integrals/two_electron/direct_quartets.hpp"
#include "scf/kernels/direct_exchange.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "integrals/two_electron/work_plan.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "process_main.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/block_kernels.hpp"

namespace {

using namespace qv;

constexpr double kThr = 1e-10;

MoleculeBlock* molecule = nullptr;
BasisBlock* basis = nullptr;
std::vector<double> density;

void setup(const char* xyz) {
  basis = qv_bench::caffeine_basis(xyz, QV_DATA_DIR "/basis.lib", &molecule);
  density = qv_bench::model_density(int64_t{basis->nbf} * (basis->nbf + 1) / 2);
}

int64_t packed() { return int64_t{basis->nbf} * (basis->nbf + 1) / 2; }

void BM_JbbNN(benchmark::State& state) {
  std::vector<double> J(packed(), 0.0);
  for (auto _ : state) JbbNN(J.data(), density.data(), basis, 1, kThr);
}
void BM_FJbbNN(benchmark::State& state) {
  std::vector<double> J(packed(), 0.0);
  for (auto _ : state) FJbbNN(J.data(), density.data(), basis, 1, kThr);
}
void BM_JbbxDNN(benchmark::State& state) {
  std::vector<double> g(3 * basis->natom, 0.0);
  for (auto _ : state) JbbxDNN(g.data(), density.data(), basis, kThr);
}

void BM_FKff_L1(benchmark::State& state) {
  const int nsh = basis->nshell;
  const int64_t nn = int64_t{basis->nbf} * basis->nbf;
  std::vector<int32_t> offsets(int64_t{nsh} * nsh + 1), sizes(nsh);
  nnind(offsets.data(), sizes.data(), basis->fshell, nsh);
  const int groups = bfNl(nullptr, basis->atoms, basis->natom);
  std::vector<int32_t> units(groups + 1), table(int64_t{groups} * (groups + 1) / 2);
  bfNl(units.data(), basis->atoms, basis->natom);
  std::vector<double> Q(int64_t{nsh} * (nsh + 1) / 2 + 1);
  QffNN(basis, Q.data(), kThr);
  mpi_message(Q.data(), int64_t{nsh} * (nsh + 1) / 2, kMsgDouble, 0, 'b');
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  Nbbbb(Q.data(), basis->fshell, units.data(), table.data(), blocks.data(), values.data(), kThr, nsh, groups, 1);
  std::vector<double> D = qv_bench::model_density(nn), F(nn, 0.0);
  for (auto _ : state) {
    FKff_L1(F.data(), D.data(), nullptr, basis, offsets.data(), table.data(), kThr, 1);
    mpi_message(F.data(), nn, kMsgDouble, 0, '+');
  }
}

// state.range(0): 1 keeps the atom-pair lists (the default share), 0 keeps none.
void BM_FJKbb(benchmark::State& state) {
  const int nsh = basis->nshell, natom = basis->natom;
  const int64_t nn = int64_t{basis->nbf} * basis->nbf, npairs = int64_t{nsh} * (nsh + 1) / 2;
  std::vector<int32_t> offsets(int64_t{nsh} * nsh + 1), sizes(nsh + 1);
  nnind(offsets.data(), sizes.data(), basis->fshell, nsh);
  std::vector<double> Q(npairs + 1), dm(npairs + 1, 0.0), D(nn), out(2 * nn, 0.0);
  QffNN(basis, Q.data(), kThr);
  mpi_message(Q.data(), npairs, kMsgDouble, 0, 'b');
  std::vector<double> P = density;
  nnmat(P.data(), D.data(), basis->fshell, offsets.data(), 0, 1, 0, 1, nsh, 0, 1);
  nnmax(P.data(), dm.data(), basis->fshell, nsh, 0);
  double dmax = 0.0;
  for (int64_t k = 0; k < npairs; ++k) dmax = dm[k] > dmax ? dm[k] : dmax;
  std::vector<int32_t> table(int64_t{natom} * (natom + 1) / 2 + 1);
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  Nbbbb(Q.data(), basis->fshell, basis->satom, table.data(), blocks.data(), values.data(), kThr / dmax, nsh, natom, 1);
  set_direct_list_share(state.range(0) != 0 ? -1.0 : 0.0);
  for (auto _ : state) {
    FJKbb(basis, out.data(), D.data(), Q.data(), dm.data(), kThr, offsets.data(), table.data(), blocks.data(),
          values.data(), mFJKr, 1, 2);
    mpi_message(out.data(), 2 * nn, kMsgDouble, 0, '+');
  }
  set_direct_list_share(-1.0);
}

BENCHMARK(BM_JbbNN)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FJbbNN)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_JbbxDNN)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FKff_L1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FJKbb)->ArgName("kept")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv, [](int n, char** args) { setup(n > 1 ? args[1] : QV_CAFFEINE); },
      [] { std::printf("caffeine: %d atoms, %d functions, %d processes\n", basis->natom, basis->nbf, Nproc); });
}
