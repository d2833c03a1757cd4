// Speed of the symmetric eigen-solver diagm beside LAPACK's dsyevd from
// OpenBLAS (one thread) when the build found it, on the same matrices:
// random symmetric ones of orders 200, 500, 1000 and 2000, and the overlap
// and core Hamiltonian of caffeine in cc-pVDZ (order 246; the size of every
// diagonalisation of its SCF).
//
// Counters: orth = max |V^T V - 1|, resid = max_k |A v_k - w_k v_k| / |A|
// (2-norms, |A| = max |w|), both checked against 1e-13 after the timing (a
// run above the bound is reported as an error), and MiB = the peak memory of
// the call: for diagm the packed matrix, V, w and the arena's high-water
// mark above what was in use; for dsyevd the full matrix, w and the
// workspaces it asks for.
//
//   OPENBLAS_NUM_THREADS=1 bench_eigen [caffeine.xyz] --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
// (default: bench/caffeine.xyz, a copy of the benchmark geometry; without it only the
// random matrices)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "caffeine.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "uniform_values.hpp"

#ifdef QV_BENCH_OPENBLAS
extern "C" {
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
             const int* lwork, int* iwork, const int* liwork, int* info);
void openblas_set_num_threads(int);
}
#endif

namespace {

constexpr double kBound = 1e-13;

struct Case {
  std::string name;
  int n;
  std::vector<double> packed;  // row k = A(k, 0 .. k)
};

using bench::fill;

// Packed into full column-major storage.
std::vector<double> unpack(const std::vector<double>& P, int n) {
  std::vector<double> F(int64_t{n} * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) F[i + j * n] = F[j + i * n] = P[i * (i + 1) / 2 + j];
  return F;
}

// Orthogonality and scaled residual of the pairs (w, V) of the full matrix F.
void check(benchmark::State& state, const std::vector<double>& F, const std::vector<double>& V,
           const std::vector<double>& w, int n) {
  const int64_t nn = n;
  std::vector<double> G(nn * nn), R(nn * nn);
  qv::mulmm(V.data(), V.data(), G.data(), n, n, n, 1.0, 0.0, -1, 1, 1);
  qv::mulmm(F.data(), V.data(), R.data(), n, n, n, 1.0, 0.0, 1, 1, 1);
  double orth = 0.0, resid = 0.0, norm = 0.0;
  for (int64_t k = 0; k < nn; ++k) {
    norm = std::max(norm, std::fabs(w[k]));
    double r2 = 0.0;
    for (int64_t i = 0; i < nn; ++i) {
      orth = std::max(orth, std::fabs(G[i + k * nn] - (i == k ? 1.0 : 0.0)));
      const double r = R[i + k * nn] - w[k] * V[i + k * nn];
      r2 += r * r;
    }
    resid = std::max(resid, std::sqrt(r2));
  }
  resid /= std::max(norm, 1e-300);
  state.counters["orth"] = orth;
  state.counters["resid"] = resid;
  if (!(orth <= kBound && resid <= kBound)) state.SkipWithError("eigenpairs beyond 1e-13");
}

void BM_diagm(benchmark::State& state, const Case* c) {
  const int n = c->n;
  const int64_t nn = n;
  std::vector<double> A(c->packed.size()), V(nn * nn), w(n);
  qv::memm(nullptr, (uint64_t{4} * nn * nn + (1 << 20)) * sizeof(double), 0);
  uint64_t base = 0, high = 0;
  qv::memm(&base, 0, 'v');
  // One call outside the timing touches the arena's pages, as dsyevd's
  // workspace is touched when it is allocated.
  std::copy(c->packed.begin(), c->packed.end(), A.begin());
  qv::diagm(A.data(), V.data(), w.data(), n);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(c->packed.begin(), c->packed.end(), A.begin());
    state.ResumeTiming();
    qv::diagm(A.data(), V.data(), w.data(), n);
    benchmark::ClobberMemory();
  }
  qv::memm(&high, 0, 'u');
  state.counters["MiB"] =
      static_cast<double>((A.size() + V.size() + w.size()) * sizeof(double) + (high - base)) / 1048576.0;
  check(state, unpack(c->packed, n), V, w, n);
}

#ifdef QV_BENCH_OPENBLAS
void BM_dsyevd(benchmark::State& state, const Case* c) {
  openblas_set_num_threads(1);
  const int n = c->n;
  const std::vector<double> F0 = unpack(c->packed, n);
  std::vector<double> F(F0.size()), w(n);
  int lwork = -1, liwork = -1, info = 0, iquery = 0;
  double query = 0.0;
  dsyevd_("V", "L", &n, F.data(), &n, w.data(), &query, &lwork, &iquery, &liwork, &info);
  lwork = static_cast<int>(query);
  liwork = iquery;
  std::vector<double> work(lwork);
  std::vector<int> iwork(liwork);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(F0.begin(), F0.end(), F.begin());
    state.ResumeTiming();
    dsyevd_("V", "L", &n, F.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info);
    benchmark::ClobberMemory();
  }
  state.counters["MiB"] =
      static_cast<double>((F.size() + w.size() + work.size()) * sizeof(double) + iwork.size() * sizeof(int)) /
      1048576.0;
  if (info != 0) state.SkipWithError("dsyevd failed");
  check(state, F0, F, w, n);
}
#endif

// The overlap S and the core Hamiltonian T + V of caffeine, packed.
void add_caffeine(std::vector<Case>& cases, const char* xyz) {
  qv::MoleculeBlock* molecule = nullptr;
  const qv::BasisBlock* basis = qv_bench::caffeine_basis(xyz, QV_DATA_DIR "/basis.lib", &molecule);
  const int n = basis->nbf;
  std::vector<double> S(int64_t{n} * (n + 1) / 2), H(S.size());
  qv::SbbNN(S.data(), basis, 1e-15);
  qv::TbbNN(H.data(), basis, 1e-15);
  qv::VbbqNN(H.data(), basis, molecule, 1e-15);
  qv::disk_close();
  cases.push_back({"caffeine_S", n, std::move(S)});
  cases.push_back({"caffeine_H", n, std::move(H)});
}

}  // namespace

int main(int argc, char** argv) {
  qv::beginp(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  std::vector<Case> cases;
  const char* xyz = argc > 1 ? argv[1] : QV_CAFFEINE;
  if (FILE* f = std::fopen(xyz, "r")) {
    std::fclose(f);
    add_caffeine(cases, xyz);
  } else {
    std::printf("no %s: random matrices only\n", xyz);
  }
  for (const int n : {200, 500, 1000, 2000}) cases.push_back({"random", n, fill(int64_t{n} * (n + 1) / 2, 5)});
  // Each matrix's two solvers side by side, so that they run close in time.
  for (const Case& c : cases) {
    const std::string tag = "/" + c.name + "/" + std::to_string(c.n);
    benchmark::RegisterBenchmark(("diagm" + tag).c_str(), BM_diagm, &c)->Unit(benchmark::kMillisecond);
#ifdef QV_BENCH_OPENBLAS
    benchmark::RegisterBenchmark(("dsyevd" + tag).c_str(), BM_dsyevd, &c)->Unit(benchmark::kMillisecond);
#endif
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qv::endp();
  return 0;
}
