// Speed of the core-potential matrices against one direct Fock build on a
// molecule with four heavy atoms: Sb4 in def2-SVP with the def2 potentials
// (tetrahedron of edge 2.88 angstrom). ECPNN, ECLNN, and JbbNN plus FKff_L1
// for a fixed density at threshold 1e-10. Runs as one process or under
// mpiexec (the master reports):
//
//   bench_ecp
//   mpiexec.mpich -n 4 bench_ecp
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "caffeine.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "integrals/one_electron/ecp_matrices.hpp"
#include "integrals/two_electron/direct_coulomb.hpp"
#include "scf/kernels/direct_exchange.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "process_main.hpp"
#include "scf/kernels/block_index.hpp"

namespace {

using namespace qv;

constexpr double kThr = 1e-10;

BasisBlock* basis = nullptr;
std::vector<EcpEntry> ecp;

// The def2 potential of antimony (data/basis.lib, group ecp; Metz, Stoll,
// Dolg, J. Chem. Phys. 113, 2563 (2000)), read from the library file.
void setup() {
  qv_bench::open_memory_store(256);
  const double x[4][3] = {{0.0, 0.0, 0.0}, {2.88, 0.0, 0.0}, {1.44, 2.494, 0.0}, {1.44, 0.831, 2.351}};
  AtomEntry* e = arena_alloc<AtomEntry>(4);
  std::memset(e, 0, sizeof(AtomEntry) * 4);
  int32_t z[4];
  char labels[4][16] = {};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) e[i].xyz[k] = x[i][k] * kAngstromToBohr;
    e[i].z = z[i] = 51;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "def2-SVP");
    std::snprintf(labels[i], sizeof labels[i], "def2-SVP");
  }
  MoleculeBlock* m = mol_conv(e, 4, 4);
  for (int i = 0; i < 4; ++i) m->charge[i] = 51 - 28;
  wrmol("Molecule", m);
  basis = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", m);
  ecp.resize(4);
  if (master) {
    FILE* f = std::fopen(QV_DATA_DIR "/basis.lib", "r");
    if (f == nullptr) stopf("\n bench_ecp: cannot read the library\n");
    EcpEntry* got = ecp_input(f, z, &labels[0][0], 16, 4);
    std::fclose(f);
    if (got == nullptr) stopf("\n bench_ecp: no ecp group\n");
    std::memcpy(ecp.data(), got, sizeof(EcpEntry) * 4);
  }
  mpi_message(ecp.data(), static_cast<int64_t>(sizeof(EcpEntry)) * 4, kMsgChar, 0, 'b');
}

int64_t packed() { return int64_t{basis->nbf} * (basis->nbf + 1) / 2; }

void BM_ECPNN(benchmark::State& state) {
  std::vector<double> V(packed(), 0.0);
  for (auto _ : state) ECPNN(V.data(), basis, ecp.data(), 0);
}
void BM_ECLNN(benchmark::State& state) {
  std::vector<double> V(packed(), 0.0);
  for (auto _ : state) ECLNN(V.data(), basis, ecp.data());
}
void BM_FockBuild(benchmark::State& state) {
  const int nsh = basis->nshell;
  const int64_t nn = int64_t{basis->nbf} * basis->nbf;
  std::vector<int32_t> offsets(int64_t{nsh} * nsh + 1), sizes(nsh);
  nnind(offsets.data(), sizes.data(), basis->fshell, nsh);
  const int groups = bfNl(nullptr, basis->atoms, basis->natom);
  std::vector<int32_t> table(int64_t{groups} * (groups + 1) / 2);
  for (size_t k = 0; k < table.size(); ++k) table[k] = static_cast<int32_t>(k % Nproc);
  std::vector<double> D = qv_bench::model_density(nn), F(nn, 0.0), Dp = qv_bench::model_density(packed()),
                      J(packed(), 0.0);
  for (auto _ : state) {
    JbbNN(J.data(), Dp.data(), basis, 1, kThr);
    FKff_L1(F.data(), D.data(), nullptr, basis, offsets.data(), table.data(), kThr, 1);
    mpi_message(F.data(), nn, kMsgDouble, 0, '+');
  }
}

BENCHMARK(BM_ECPNN)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ECLNN)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FockBuild)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv, [](int, char**) { setup(); },
      [] { std::printf("Sb4 def2-SVP: %d functions, %d processes\n", basis->nbf, Nproc); });
}
