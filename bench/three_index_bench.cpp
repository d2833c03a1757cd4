// Speed of the three-index fit records on caffeine in cc-pVDZ with its
// default fit set (cc-pVDZ-JKFIT; geometry shared/data/caffeine.xyz,
// angstrom), tau = 1e-10: the writers VfffI and VfffI_L1 (wall and CPU
// time, values and record size of each process, the stored fraction of
// nfit n^2) and the gradient VfffxDI over the same records. A
// process-group program (MPI), not a Google Benchmark:
//   bench_three_index [--only=VfffI|VfffI_L1] [--no-gradient] [--files=DIR] [caffeine.xyz]
//   mpiexec.mpich -n 8 bench_three_index --only=VfffI --files=/tmp
// The value record of one process reaches about a gigabyte: --files keeps
// the store in files under DIR. The largest resident size of any process
// is printed at the end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "caffeine.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "process_clocks.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace {

using namespace qv;
using qv_bench::cpu_seconds;
using qv_bench::largest;
using qv_bench::wall_seconds;

constexpr double kTau = 1e-10;

// A broadcast that every process waits for: the clocks start together.
void sync() {
  char x = 0;
  mpi_message(&x, 1, kMsgChar, 0, 'b');
}

}  // namespace

int main(int argc, char** argv) {
  beginp(&argc, &argv);
  std::string only, files, xyz = QV_CAFFEINE;
  bool gradient = true;
  for (int a = 1; a < argc; ++a) {
    if (std::strncmp(argv[a], "--only=", 7) == 0)
      only = argv[a] + 7;
    else if (std::strcmp(argv[a], "--no-gradient") == 0)
      gradient = false;
    else if (std::strncmp(argv[a], "--files=", 8) == 0)
      files = argv[a] + 8;
    else
      xyz = argv[a];
  }
  memm(nullptr, uint64_t{1} << 30, 0);
  std::string path = files.empty() ? "" : files + "/";
  disk_open(path.data(), files.empty() ? -(1200 / Nproc + 200) : 4);
  MoleculeBlock* molecule = qv_bench::caffeine_molecule(xyz.c_str());
  BasisBlock* basis = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", molecule);
  int32_t nucleus = -1;
  if (master)
    inpbas(QV_DATA_DIR "/basis.lib", "basis2", "Basis2", "Molecule", "Nfit", nullptr, 137.0359895, &nucleus, 0, 0, 0,
           -1);
  BasisBlock* fit = rdbas(1, "Basis2", molecule);
  const int nsh = basis->nshell, nat = basis->natom;
  std::vector<double> Q(int64_t{nsh} * (nsh + 1) / 2 + 1);
  QffNN(basis, Q.data(), kTau);
  std::vector<int32_t> owner(nat), partners(int64_t{nat} * nat);
  std::vector<int64_t> shell_pairs(Nproc + 1), function_pairs(Nproc + 1);
  vrrmap1nn(Q.data(), basis->fshell, basis->satom, partners.data(), owner.data(), shell_pairs.data(), kTau,
            function_pairs.data(), nsh, nat);
  if (master)
    std::printf(" caffeine: %d atoms, %d functions, %d fit functions, %d processes\n", nat, basis->nbf, fit->nbf,
                Nproc);
  for (const char* name : {"VfffI", "VfffI_L1"}) {
    if (!only.empty() && only != name) continue;
    std::vector<int64_t> integrals = function_pairs, blocks = shell_pairs;
    sync();
    const double w0 = wall_seconds(), c0 = cpu_seconds();
    (std::strcmp(name, "VfffI") == 0 ? VfffI : VfffI_L1)("VMNN", "IMNN", basis, fit, owner.data(), partners.data(),
                                                         kTau, integrals.data(), blocks.data(), 0);
    const double cpu = largest(cpu_seconds() - c0);
    sync();
    const double wall = largest(wall_seconds() - w0);
    if (master) {
      const double full = double(fit->nbf) * basis->nbf * basis->nbf;
      std::printf(" %-8s wall %7.2f s  cpu %7.2f s (largest process)  stored %lld doubles (%.1f%% of nfit n^2),"
                  " largest process %.1f MB\n",
                  name, wall, cpu, static_cast<long long>(integrals[Nproc]), 100.0 * integrals[Nproc] / full,
                  [&] {
                    int64_t m = 0;
                    for (int p = 0; p < Nproc; ++p) m = std::max(m, integrals[p]);
                    return 8.0 * m / 1048576.0;
                  }());
    }
    if (gradient) {
      std::vector<double> g(3 * nat, 0.0);
      sync();
      const double g0 = wall_seconds(), gc = cpu_seconds();
      VfffxDI("VMNN", "IMNN", basis, fit, g.data(), owner.data(), kTau, partners.data(), 0);
      const double gcpu = largest(cpu_seconds() - gc);
      sync();
      const double gwall = largest(wall_seconds() - g0);
      if (master) std::printf(" VfffxDI  wall %7.2f s  cpu %7.2f s (the integrals as weights)\n", gwall, gcpu);
    }
    disk_free("VMNN");
    disk_free("IMNN");
  }
  const double peak = qv_bench::peak_mb();
  if (master) std::printf(" peak resident size of the largest process %.0f MB\n", peak);
  disk_close();
  endp();
  return 0;
}
