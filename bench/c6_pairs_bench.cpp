// Throughput of the C6 model-3 (VV10) pair sum over the processes: n points
// in a box the size of a small molecule's grid, amplitudes, frequencies and
// kappas in the ranges of real densities; the sum of c6_E_n2 and the
// reduction of the point potential are timed, and the master prints points^2
// per second. A process-group program (MPI), not a Google Benchmark:
//   mpiexec -n 8 bench/bench_c6_pairs 20000
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "dft/c6/c6_frame.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

int main(int argc, char** argv) {
  qv::beginp(&argc, &argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  qv::memm(nullptr, 64u << 20, 0);
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> q(3L * n), x(3L * n), pot(3L * n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) x[3 * i + k] = 20.0 * u(gen);
    q[3 * i] = 1e-3 * u(gen);
    q[3 * i + 1] = 0.2 + 2.0 * u(gen);
    q[3 * i + 2] = 1.0 + 2.0 * u(gen);
  }
  qv::barrier();
  const double t0 = qv::walltime();
  qv::c6_E_n2(pot.data(), q.data(), x.data(), n, 3, 0, 4.0);
  qv::mpi_message(pot.data(), 3L * n, qv::kMsgDouble, 0, '+');
  qv::barrier();
  const double t = qv::walltime() - t0;
  double e = 0.0;
  for (int i = 0; i < n; ++i) e += 0.5 * q[3 * i] * pot[3 * i];
  if (qv::master)
    std::printf("points %d processes %d seconds %.3f points^2/s %.4g (E %.12g)\n", n, qv::Nproc, t,
                static_cast<double>(n) * n / t, e);
  qv::endp();
  return 0;
}
