// Speed of the stored four-index integrals on caffeine in cc-pVDZ (24 atoms,
// 246 functions; geometry shared/data/caffeine.xyz, angstrom), tau = 1e-10:
// the writers VbbbbI, VffffI and VffffI_L1 (wall time, blocks, values and
// record size of the largest process) and one full read of the record as a
// Fock builder reads it (block reader, every value touched), in GB/s, from
// the memory store or from files. With libint2 installed (libint2-dev), its
// engine computes the same unique shell quartets (same estimates and test,
// results touched but not stored) as a yardstick; the program never links
// it. A process-group program (MPI), not a Google Benchmark:
//   bench_stored_integrals [--only=VbbbbI|VffffI|VffffI_L1|libint2]
//                          [--files=DIR] [caffeine.xyz]
//   mpiexec.mpich -n 4 bench_stored_integrals --only=VbbbbI
// Run one writer per invocation to measure its peak memory (the program
// prints the largest resident size of any process at the end).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "caffeine.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "process_clocks.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

#include "eri_classes.hpp"

namespace {

using namespace qv;
using qv_bench::cpu_seconds;
using qv_bench::largest;

constexpr double kTau = 1e-10;

MoleculeBlock* molecule = nullptr;
BasisBlock* basis = nullptr;

void setup(const char* xyz) {
  molecule = qv_bench::caffeine_molecule(xyz);
  basis = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", molecule);
}

int64_t tri(int64_t i) { return i * (i + 1) / 2; }

std::vector<double> estimates() {
  std::vector<double> Q(tri(basis->nshell));
  QffNN(basis, Q.data(), kTau);
  mpi_message(Q.data(), static_cast<int64_t>(Q.size()), kMsgDouble, 0, 'b');
  return Q;
}

// Plans and writes the record "VNNNN" with one writer; prints its figures.
void write(const std::string& which, const std::vector<double>& Q) {
  const bool groups = which == "VffffI_L1";
  const int nunits = groups ? bfNl(nullptr, basis->atoms, basis->natom) : basis->natom;
  std::vector<int32_t> units(nunits + 1), table(tri(nunits));
  if (groups) bfNl(units.data(), basis->atoms, basis->natom);
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  const int nsh = basis->nshell;
  mpi_message(nullptr, 0, kMsgInt32, 0, 'b');
  double t0 = mpi_wtime();
  Nbbbb(Q.data(), basis->fshell, groups ? units.data() : basis->satom, table.data(), blocks.data(), values.data(), kTau,
        nsh, nunits, 1);
  const double plan = mpi_wtime() - t0;
  const int64_t planned = values[Nproc];
  const double ptau = pair_threshold(Q.data(), tri(nsh), kTau);
  t0 = mpi_wtime();
  const double c0 = cpu_seconds();
  if (which == "VbbbbI") VbbbbI("VNNNN", basis, Q.data(), table.data(), values.data(), blocks.data(), kTau, ptau);
  if (which == "VffffI") VffffI("VNNNN", basis, table.data(), values.data(), blocks.data(), kTau, ptau);
  if (groups) VffffI_L1("VNNNN", basis, table.data(), values.data(), blocks.data(), kTau, ptau);
  const double seconds = largest(mpi_wtime() - t0), cpu = largest(cpu_seconds() - c0);
  int64_t head[2];
  disk_read("VNNNN", 0, head, sizeof head);
  const double mb = largest(8.0 * (head[0] + head[1]) / 1048576.0);
  if (master)
    std::printf(
        "%-10s %3d proc  plan %6.2f s  write %8.2f s wall %8.2f s cpu  blocks %11lld  values %12lld "
        "(planned %12lld)  largest record %9.1f MB\n",
        which.c_str(), Nproc, plan, seconds, cpu, static_cast<long long>(blocks[Nproc]),
        static_cast<long long>(values[Nproc]), static_cast<long long>(planned), mb);
}

// One pass over this process's record as a Fock builder makes it.
void read_through(const char* where) {
  mpi_message(nullptr, 0, kMsgInt32, 0, 'b');
  const double t0 = mpi_wtime(), c0 = cpu_seconds();
  block_record::BlockReader r = block_record::block_reader_open("VNNNN", basis, 1);
  block_record::BlockEntry e;
  const double* v = nullptr;
  double sum = 0.0;
  while (block_record::block_reader_next(r, e, &v))
    for (int64_t k = 0; k < e.size; ++k) sum += v[k];
  const int64_t bytes = 8 * (r.blocks + r.values);
  block_record::block_reader_close(r);
  const double seconds = mpi_wtime() - t0, slowest = largest(seconds), cpu = cpu_seconds() - c0;
  const double slowest_cpu = largest(cpu);
  double rate = bytes / cpu / 1e9, total = bytes;
  mpi_message(&rate, 1, kMsgDouble, 0, '+');
  mpi_message(&total, 1, kMsgDouble, 0, '+');
  if (master)
    std::printf(
        "read from %-6s  %8.1f MB in %6.3f s wall, %6.3f s cpu (slowest process): %6.2f GB/s per cpu "
        "second, summed over the processes (check %.6e)\n",
        where, total / 1048576.0, slowest, slowest_cpu, rate, sum);
}

#ifdef QV_BENCH_LIBINT2
// Our contracted shells as libint2 shells, atom by atom in our shell order
// (a block holds its shells by l).
std::vector<libint2::Shell> libint_shells() {
  std::vector<libint2::Shell> out;
  for (int a = 0; a < basis->natom; ++a) {
    const AtomicBasisBlock* b = basis->atoms[a];
    for (int l = 0; l <= b->lmax; ++l) {
      const std::vector<libint2::Shell> shells = eri_classes::to_libint(b, basis->xyz + 3 * a, l);
      out.insert(out.end(), shells.begin(), shells.end());
    }
  }
  return out;
}

// The unique quartets VbbbbI computes, through libint2, on one process.
void libint2_peer(const std::vector<double>& Q) {
  if (!master) return;
  libint2::initialize();
  const std::vector<libint2::Shell> sh = libint_shells();
  const int S = static_cast<int>(sh.size());
  int lmax = 0;
  size_t nprim = 0;
  for (const auto& s : sh) {
    lmax = std::max(lmax, s.contr[0].l);
    nprim = std::max(nprim, s.nprim());
  }
  libint2::Engine engine(libint2::Operator::coulomb, static_cast<int>(nprim), lmax, 0, kTau);
  const double t0 = mpi_wtime(), c0 = cpu_seconds();
  const double ln_prec = std::log(pair_threshold(Q.data(), tri(S), kTau));
  std::vector<libint2::ShellPair> pairs(tri(S));
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j) pairs[tri(i) + j].init(sh[i], sh[j], ln_prec);
  const auto& buf = engine.results();
  int64_t quartets = 0, values = 0;
  double touch = 0.0;
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          if (!(Q[tri(i) + j] * Q[tri(k) + l] > kTau)) continue;
          engine.compute2<libint2::Operator::coulomb, libint2::BraKet::xx_xx, 0>(
              sh[i], sh[j], sh[k], sh[l], &pairs[tri(i) + j], &pairs[tri(k) + l]);
          ++quartets;
          if (buf[0] == nullptr) continue;
          const int64_t n = static_cast<int64_t>(sh[i].size() * sh[j].size() * sh[k].size() * sh[l].size());
          values += n;
          touch += buf[0][n - 1];
        }
  const double seconds = mpi_wtime() - t0, cpu = cpu_seconds() - c0;
  std::printf(
      "libint2 %s  1 proc  write %8.2f s wall %8.2f s cpu  quartets %11lld  values %12lld (computed, not stored; check "
      "%.3e)\n",
      LIBINT_VERSION, seconds, cpu, static_cast<long long>(quartets), static_cast<long long>(values), touch);
  libint2::finalize();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  beginp(&argc, &argv);
  std::string only, files;
  const char* xyz = QV_CAFFEINE;
  for (int a = 1; a < argc; ++a) {
    if (std::strncmp(argv[a], "--only=", 7) == 0)
      only = argv[a] + 7;
    else if (std::strncmp(argv[a], "--files=", 8) == 0)
      files = argv[a] + 8;
    else
      xyz = argv[a];
  }
  memm(nullptr, uint64_t{1} << 30, 0);
  // The record store: memory (pages taken as written; 14 GB shared by the
  // processes) or one file per process.
  std::vector<char> path(files.begin(), files.end());
  path.push_back('\0');
  disk_open(path.data(), files.empty() ? -14000 / Nproc : 1);
  setup(xyz);
  if (master)
    std::printf("caffeine: %d atoms, %d shells, %d functions, %d processes, tau %g\n", basis->natom, basis->nshell,
                basis->nbf, Nproc, kTau);
  const std::vector<double> Q = estimates();
  for (const char* w : {"VbbbbI", "VffffI", "VffffI_L1"}) {
    if (!only.empty() && only != w) continue;
    write(w, Q);
    read_through(files.empty() ? "memory" : "file");
  }
#ifdef QV_BENCH_LIBINT2
  if (only.empty() || only == "libint2") libint2_peer(Q);
#endif
  const double mb = qv_bench::peak_mb();
  if (master) std::printf("peak resident size of the largest process: %.1f MB\n", mb);
  disk_close();
  endp();
  return 0;
}
