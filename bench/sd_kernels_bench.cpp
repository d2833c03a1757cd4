// The singles-doubles floors: the particle-particle ladder rsd_XabcdYcdij and
// the rings rsd_XacikYcbkj and rsd_XacikYcbkj_H22 on synthetic records of
// growing size (one process or a group, memory store), beside OpenBLAS dgemm
// on the ladder's own product shapes when the build found it; and the
// restricted integral transformation rsd_Rnnnn (level 2, frozen core) of the molecule of QV_XYZ
// (default bench/caffeine.xyz) in cc-pVDZ with orbitals without structure.
//
//   build/bench/bench_sd_kernels --benchmark_filter=Ladder
//   QV_XYZ=some.xyz QV_STORE_MIB=8192 build/bench/bench_sd_kernels --benchmark_filter=Rnnnn
//
// QV_STORE_DIR=dir QV_STORE_GIB=g puts the record store in g files of 1 GiB
// under dir instead of memory (caffeine's records take about 8 GB);
// QV_STEP_TIMES=1 prints the time of every step of rsd_Rnnnn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "caffeine.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/transform.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "process_main.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

#ifdef QV_BENCH_OPENBLAS
extern "C" {
// Fortran calling convention: scalars go by address, the integers are 32-bit, and matrices are
// column-major with the leading dimension given after each.
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc);
void openblas_set_num_threads(int);
}
#endif

namespace {

using namespace qv;
namespace r = sd_rec;

// Deterministic filler within ±0.1. The product 0.013 * k * k is evaluated left to right in
// double, so a large k cannot overflow an integer.
double wave(double seed, int64_t k) { return 0.1 * std::sin(seed + 0.7 * k + 0.013 * k * k); }

// Allocates a record of Ns slices, each of rows x cols x m doubles, and writes the slices this
// process owns. One slice is buffered at a time, so the scratch memory is S doubles whatever Ns
// is. For the ladder's Rvvvv at Nv = 60, S = 216000 and a slice takes 1728000 bytes.
void fill(const char* name, int rows, int cols, int m, int Ns, double seed) {
  rsd_alloc(name, rows, cols, m, Ns, 1);
  const int64_t S = int64_t{rows} * cols * m;
  std::vector<double> v(S);
  for (int s = 0; s < Ns; ++s) {
    // The seed below uses the global slice number s, so a slice holds the same values however many
    // processes share the record.
    if (!rsd_owns(s)) continue;
    for (int64_t x = 0; x < S; ++x) v[x] = wave(seed + s, x);
    // Offset and length are in bytes. The position follows the slice's slot, not s itself: slot 2
    // of the example above starts at byte 3456000.
    disk_write(name, 8 * rsd_slice_slot(s) * S, v.data(), 8 * S);
  }
}

// The ladder's multiply-adds: Nv^4 No (No + 1) / 2, two flops each.
double ladder_flops(double no, double nv) { return nv * nv * nv * nv * no * (no + 1.0); }

// Args: No, Nv.
void BM_LadderXabcdYcdij(benchmark::State& state) {
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  fill(r::kRvvvv, nv, nv, nv, nv, 0.1);
  fill(r::kTvvoo, nv, nv, no, no, 0.2);
  fill(r::kGvvoo, nv, nv, no, no, 0.3);
  // The records are filled once, before timing starts; G is not reset between iterations.
  for (auto _ : state) rsd_XabcdYcdij(r::kGvvoo, r::kRvvvv, r::kTvvoo, no, nv);
  // The flop count is that of the whole product, not of one process's share: at No = 10, Nv = 60
  // it is 60^4 * 110 = 1.43e9 per iteration. kIsRate divides by CPU time, as real time is not
  // requested.
  state.counters["flop/s"] = benchmark::Counter(ladder_flops(no, nv) * state.iterations(), benchmark::Counter::kIsRate);
  // The library calls this function again for its iteration estimates and for the next Args, and
  // fill then allocates the same names, possibly with other sizes.
  disk_free(r::kGvvoo);
  disk_free(r::kTvvoo);
  disk_free(r::kRvvvv);
}
BENCHMARK(BM_LadderXabcdYcdij)->Args({10, 60})->Args({20, 100})->Args({37, 120})->Unit(benchmark::kMillisecond);

#ifdef QV_BENCH_OPENBLAS
// The ladder's products alone, by dgemm: per d and j an Nv^2 x Nv times
// Nv x (j + 1) product (one process).
void BM_LadderDgemm(benchmark::State& state) {
  openblas_set_num_threads(1);
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1)), n2 = nv * nv;
  // One X and one Y serve every d and j, so no record access enters the time. R reserves No
  // columns for each j, of which the product fills the first j + 1.
  std::vector<double> X(int64_t{n2} * nv), Y(int64_t{nv} * no), R(int64_t{n2} * no * no);
  for (size_t k = 0; k < X.size(); ++k) X[k] = wave(0.1, static_cast<int64_t>(k));
  for (size_t k = 0; k < Y.size(); ++k) Y[k] = wave(0.2, static_cast<int64_t>(k));
  // Used as alpha and as beta: products accumulate in R, which the vector starts at zero.
  const double one = 1.0;
  const char n = 'N';
  for (auto _ : state) {
    // The column counts j + 1 sum to No (No + 1) / 2 for each d, which is why ladder_flops applies
    // here too. No = 10 gives 55 columns, and Nv = 60 then gives 60^4 * 55 = 7.13e8 multiply-adds.
    for (int d = 0; d < nv; ++d)
      for (int j = 0; j < no; ++j) {
        const int cols = j + 1;
        dgemm_(&n, &n, &n2, &cols, &nv, &one, X.data(), &n2, Y.data(), &nv, &one, R.data() + int64_t{n2} * no * j, &n2);
      }
    benchmark::ClobberMemory();
  }
  state.counters["flop/s"] = benchmark::Counter(ladder_flops(no, nv) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LadderDgemm)->Args({10, 60})->Args({20, 100})->Args({37, 120})->Unit(benchmark::kMillisecond);
#endif

// Args: No, Nv. Multiply-adds Nv^3 No^3.
void BM_RingXacikYcbkj(benchmark::State& state) {
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  fill(r::kRvvoo, nv, nv, no, no, 0.1);
  fill(r::kTvvoo, nv, nv, no, no, 0.2);
  fill(r::kGvvoo, nv, nv, no, no, 0.3);
  for (auto _ : state) rsd_XacikYcbkj(r::kGvvoo, r::kRvvoo, r::kTvvoo, no, nv, 1, 2.0, 1.0, 1, 2);
  // Computed in double because the integer product would overflow: Nv = 195, No = 37 already gives
  // 3.8e11 before the factor of two.
  const double f = 2.0 * std::pow(double(nv), 3) * std::pow(double(no), 3);
  state.counters["flop/s"] = benchmark::Counter(f * state.iterations(), benchmark::Counter::kIsRate);
  disk_free(r::kGvvoo);
  disk_free(r::kTvvoo);
  disk_free(r::kRvvoo);
}
BENCHMARK(BM_RingXacikYcbkj)
    ->Args({10, 60})
    ->Args({15, 93})
    ->Args({20, 100})
    ->Args({37, 195})
    ->Unit(benchmark::kMillisecond);

// The doubles equations' twin ring (mode 2: two products a block). Args: No,
// Nv. Multiply-adds 2 Nv^3 No^3.
void BM_RingXacikYcbkjH22(benchmark::State& state) {
  const int no = static_cast<int>(state.range(0)), nv = static_cast<int>(state.range(1));
  fill(r::kRvvoo, nv, nv, no, no, 0.1);
  fill(r::kTvvoo, nv, nv, no, no, 0.2);
  fill(r::kGvvoo, nv, nv, no, no, 0.3);
  for (auto _ : state) rsd_XacikYcbkj_H22(r::kGvvoo, r::kRvvoo, r::kTvvoo, no, nv, 2, 0.5, 1.0);
  // Twice the count of the ring above, for the two products: 8.64e8 flops at No = 10, Nv = 60.
  const double f = 4.0 * std::pow(double(nv), 3) * std::pow(double(no), 3);
  state.counters["flop/s"] = benchmark::Counter(f * state.iterations(), benchmark::Counter::kIsRate);
  disk_free(r::kGvvoo);
  disk_free(r::kTvvoo);
  disk_free(r::kRvvoo);
}
BENCHMARK(BM_RingXacikYcbkjH22)->Args({10, 60})->Args({15, 93})->Unit(benchmark::kMillisecond);

// The molecule's stored integrals and the blocks of a frozen-core level-2
// transformation, made once for every repetition.
struct Molecule {
  BasisBlock* basis = nullptr;
  // Basis functions, frozen core, correlated occupied and virtual orbitals; nc + no + nv = N by
  // construction.
  int N = 0, nc = 0, no = 0, nv = 0;
  bool ready = false;
} mol;

// Runs the integral and record setup once per process. The order matters: the pair bounds Q feed
// the work division, which feeds the integral evaluation, and the transformation later reads what
// is stored here.
void prepare_molecule() {
  if (mol.ready) return;
  const char* xyz = std::getenv("QV_XYZ");
  MoleculeBlock* m = qv_bench::caffeine_molecule(xyz != nullptr ? xyz : QV_CAFFEINE);
  mol.basis = qv_bench::library_basis(QV_DATA_DIR "/basis.lib", m);
  BasisBlock* b = mol.basis;
  mol.N = b->nbf;
  int electrons = 0, heavy = 0;
  // One core orbital is frozen per atom beyond helium, and electrons are taken as paired. Caffeine
  // has 102 electrons and 14 such atoms, so nc = 14 and no = 37; with 246 functions nv = 195, the
  // largest ring size above.
  for (int a = 0; a < m->natom; ++a) {
    electrons += static_cast<int>(m->z[a]);
    heavy += m->z[a] > 2 ? 1 : 0;
  }
  mol.nc = heavy;
  mol.no = electrons / 2 - heavy;
  mol.nv = mol.N - electrons / 2;
  constexpr double tau = 1e-10;
  const int nsh = b->nshell;
  std::vector<double> Q(int64_t{nsh} * (nsh + 1) / 2);
  QffNN(b, Q.data(), tau);
  mpi_message(Q.data(), static_cast<int64_t>(Q.size()), kMsgDouble, 0, 'b');
  // The first call, with a null list, only obtains the count that sizes the arrays; the second
  // fills units.
  const int nunits = bfNl(nullptr, b->atoms, b->natom);
  std::vector<int32_t> units(nunits + 1), table(int64_t{nunits} * (nunits + 1) / 2);
  bfNl(units.data(), b->atoms, b->natom);
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  Nbbbb(Q.data(), b->fshell, units.data(), table.data(), blocks.data(), values.data(), tau, nsh, nunits, 1);
  // Takes values before blocks, whereas Nbbbb takes blocks before values. Both are int64_t
  // pointers, so the compiler would not notice a swap.
  VffffI_L1(r::kVNNNN, b, table.data(), values.data(), blocks.data(), tau,
            pair_threshold(Q.data(), static_cast<int64_t>(Q.size()), tau));
  const int64_t n = mol.N;
  // Only the master writes the orbitals and the packed Fock triangle. The coefficients are dense
  // and not orthonormal, so the transformed numbers serve for timing only.
  if (master) {
    std::vector<double> C(n * n), F(n * (n + 1) / 2);
    for (int64_t p = 0; p < n; ++p)
      for (int64_t mu = 0; mu < n; ++mu) C[mu + n * p] = 0.3 * std::sin(0.9 * mu + 1.7 * p + 0.3 * mu * p);
    for (size_t k = 0; k < F.size(); ++k) F[k] = wave(0.5, static_cast<int64_t>(k));
    disk_write(r::kCa, 0, C.data(), 8 * n * n);
    disk_write(r::kFa, 0, F.data(), 8 * static_cast<int64_t>(F.size()));
  }
  const int N = mol.N, no = mol.no, nv = mol.nv;
  // These are exactly the output records named in the rsd_Rnnnn call below; outputs passed there
  // as nullptr get none. Keep the two lists in step.
  rsd_alloc(r::kFno, N, no, 0, 0, 1);
  rsd_alloc(r::kFnv, N, nv, 0, 0, 1);
  rsd_alloc(r::kFoo, no, no, 0, 0, 1);
  rsd_alloc(r::kFvv, nv, nv, 0, 0, 1);
  rsd_alloc(r::kEo, 1, no, 0, 0, 1);
  rsd_alloc(r::kEv, 1, nv, 0, 0, 1);
  rsd_alloc(r::kRnnno, N, -1, N, no, 1);
  rsd_alloc(r::kRnnoo, N, N, no, no, 1);
  rsd_alloc(r::kRnono, N, -1, no, no, 1);
  rsd_alloc(r::kRnooo, N, no, no, no, 1);
  rsd_alloc(r::kRnvoo, N, nv, no, no, 1);
  rsd_alloc(r::kRnovo, N, nv, no, no, 1);
  rsd_alloc(r::kRoooo, no, no, no, no, 1);
  rsd_alloc(r::kRvvoo, nv, nv, no, no, 1);
  rsd_alloc(r::kRvovo, nv, nv, no, no, 1);
  // Set last. The records stay in the store afterwards, so a repetition must not allocate them
  // again.
  mol.ready = true;
}

void BM_Rnnnn(benchmark::State& state) {
  // Outside the loop, so the integrals are not part of the reported time.
  prepare_molecule();
  const char* steps = std::getenv("QV_STEP_TIMES");  // set: every step's time printed
  // Only the variable's presence counts: QV_STEP_TIMES=0 also turns printing on.
  const int print = steps != nullptr ? 2 : 0;
  for (auto _ : state)
    rsd_Rnnnn(r::kVNNNN, r::kFa, r::kCa, nullptr, r::kFno, r::kFnv, nullptr, nullptr, nullptr, r::kFoo, nullptr,
              r::kFvv, nullptr, r::kEo, r::kEv, r::kRnnno, nullptr, r::kRnnoo, r::kRnono, nullptr, nullptr, r::kRnooo,
              r::kRnvoo, r::kRnovo, nullptr, nullptr, r::kRoooo, nullptr, r::kRvvoo, r::kRvovo, nullptr, nullptr, mol.N,
              mol.nc, mol.no, mol.nv, 0, 2, print);
  state.counters["N"] = mol.N;
  state.counters["No"] = mol.no;
  state.counters["Nv"] = mol.nv;
}
// A fixed single iteration avoids the library's trial runs to choose a count.
BENCHMARK(BM_Rnnnn)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return qv_bench::process_main(
      argc, argv,
      [](int, char**) {
        const char* dir = std::getenv("QV_STORE_DIR");
        if (dir != nullptr) {
          const char* gib = std::getenv("QV_STORE_GIB");
          // This branch sets up the 2 GiB arena itself before opening the store; the memory branch
          // passes the same size to open_memory_store.
          qv::memm(nullptr, uint64_t{1} << 31, 0);
          // A writable copy, whose data() gives the non-const pointer passed to disk_open.
          std::string path = dir;
          qv::disk_open(path.data(), gib != nullptr ? std::atoll(gib) : 16);
          return;
        }
        // Read only when QV_STORE_DIR is unset. The default applies to an unset variable; text
        // that is not a number becomes 0 through atoll.
        const char* mib = std::getenv("QV_STORE_MIB");
        qv_bench::open_memory_store(mib != nullptr ? std::atoll(mib) : 1024, uint64_t{1} << 31);
      },
      [] { std::printf("singles-doubles kernels on %d process(es)\n", Nproc); });
}
