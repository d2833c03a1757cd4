// Speed of the a1 solve qm_t_DDa1_opt2_1p (the production road of the QM
// energy's model kinds -16, -32, -36) on a minimal-basis model F of an
// alkane-like chain CkH2k (C blocks of 4 functions, H of 1; k = 20 gives
// the 60 atoms and N = 120 of the yardstick, QV_A1_CARBONS another k):
// with one total (kind -36) and with per-atom targets taken from that
// solve (kinds -16, -32), beside the dense reference: the exact projector
// of the same F by LAPACK's dsyevd from OpenBLAS on one thread, when the
// build found it. Each solve runs once (it takes seconds).
//
//   OPENBLAS_NUM_THREADS=1 bench_a1_density
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "runtime/arena.hpp"

#ifdef QV_BENCH_OPENBLAS
extern "C" {
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
             const int* lwork, int* iwork, const int* liwork, int* info);
void openblas_set_num_threads(int);
}
#endif

namespace {

struct Model {
  std::vector<int32_t> off;
  std::vector<double> F, q;  // packed F, per-atom targets
  int L = 0, N = 0, Nc = 0, status = 0;
};

// Carbons along a zigzag 2.9 bohr apart, two hydrogens each at 2.1 bohr;
// couplings -0.3 exp(-(r - 2) / 1.5) between functions of different atoms
// (a fixed pseudo-random sign pattern), levels -1 / +1 inside the carbons.
Model make_model() {
  Model m;
  const char* k = std::getenv("QV_A1_CARBONS");
  const int nC = k ? std::atoi(k) : 20;
  std::vector<double> xyz;
  std::vector<int> size;
  for (int c = 0; c < nC; ++c) {
    const double x = 2.9 * c * 0.83, y = (c % 2) * 1.6;
    xyz.insert(xyz.end(), {x, y, 0});
    size.push_back(4);
    xyz.insert(xyz.end(), {x, y + (c % 2 ? 1.2 : -1.2), 1.7});
    size.push_back(1);
    xyz.insert(xyz.end(), {x, y + (c % 2 ? 1.2 : -1.2), -1.7});
    size.push_back(1);
  }
  m.L = static_cast<int>(size.size());
  m.off.assign(m.L + 1, 0);
  for (int a = 0; a < m.L; ++a) m.off[a + 1] = m.off[a] + size[a];
  m.N = m.off[m.L];
  m.F.assign(m.N * (m.N + 1) / 2, 0.0);
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(0.5, 1.0);
  for (int a = 0; a < m.L; ++a)
    for (int b = 0; b <= a; ++b) {
      const double dx = xyz[3 * a] - xyz[3 * b], dy = xyz[3 * a + 1] - xyz[3 * b + 1],
                   dz = xyz[3 * a + 2] - xyz[3 * b + 2];
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      for (int i = m.off[a]; i < m.off[a + 1]; ++i)
        for (int j = m.off[b]; j < m.off[b + 1] && j <= i; ++j) {
          double f = 0;
          if (a == b)
            f = i == j ? (size[a] == 4 ? (i - m.off[a] == 0 ? -1.0 : 0.3) : -0.4) : 0.0;
          else
            f = -0.3 * std::exp(-(r - 2) / 1.5) * u(g);
          m.F[i * (i + 1) / 2 + j] = f;
        }
    }
  qv::qm_nca(&m.Nc, nullptr, m.off.data(), m.L);
  return m;
}

const Model& model() {
  static Model m = [] {
    qv::memm(nullptr, uint64_t{512} << 20, 0);
    Model x = make_model();
    std::vector<double> c(x.Nc), a(x.N, 1.0), D(x.F.size());
    qv::qm_ca1(c.data(), x.off.data(), x.L);
    const double No = x.L / 3 * 3.0;  // 4 valence electrons per C, 1 per H: 3 pairs per CH2
    x.status =
        qv::qm_t_DDa1_opt2_1p(c.data(), a.data(), x.F.data(), nullptr, x.off.data(), x.L, No, 0, 0x1p-24, 1024, -1);
    qv::qm_t_Da1QN(D.data(), x.F.data(), c.data(), a.data(), x.off.data(), x.L, No, 1);
    x.q.assign(x.L, 0.0);
    for (int b = 0; b < x.L; ++b)
      for (int k = x.off[b]; k < x.off[b + 1]; ++k) x.q[b] += D[k * (k + 1) / 2 + k];
    return x;
  }();
  return m;
}

// The one-total solve is the model's own set-up: its time is that of the
// first (and only) timed pass.
void BM_a1_solve_total(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(model().q.data());
  state.counters["status"] = model().status;
}
BENCHMARK(BM_a1_solve_total)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_a1_solve_targets(benchmark::State& state) {
  const Model& m = model();
  int status = 0;
  for (auto _ : state) {
    std::vector<double> c(m.Nc), a(m.N, 1.0);
    qv::qm_ca1(c.data(), m.off.data(), m.L);
    status =
        qv::qm_t_DDa1_opt2_1p(c.data(), a.data(), m.F.data(), m.q.data(), m.off.data(), m.L, 0, 0, 0x1p-24, 1024, -1);
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["status"] = status;
}
BENCHMARK(BM_a1_solve_targets)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef QV_BENCH_OPENBLAS
void BM_dsyevd_projector(benchmark::State& state) {
  openblas_set_num_threads(1);
  const Model& m = model();
  const int n = m.N;
  std::vector<double> F0(n * n), F(n * n), w(n), D(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) F0[j * n + i] = F0[i * n + j] = m.F[i * (i + 1) / 2 + j];
  int lwork = -1, liwork = -1, info = 0, iq = 0;
  double wq = 0;
  dsyevd_("V", "L", &n, F.data(), &n, w.data(), &wq, &lwork, &iq, &liwork, &info);
  lwork = static_cast<int>(wq), liwork = iq;
  std::vector<double> work(lwork);
  std::vector<int> iwork(liwork);
  for (auto _ : state) {
    F = F0;
    dsyevd_("V", "L", &n, F.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info);
    benchmark::DoNotOptimize(F.data());
  }
}
BENCHMARK(BM_dsyevd_projector)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
