// The all-process sum of the fit vectors of a batch of orbitals (caffeine's
// response equations: M = 1210 fit functions, 51 occupied orbitals, one M x
// 51 block per orbital) in two ways, alternated round by round so that both
// see the same load: each share summed onto its owner by a reduction and
// broadcast from it (one collective of all processes per message piece),
// and fit::pairwise_block_sums (matched pairwise sends). The master prints
// the median seconds of each and whether both gave the same sums.
// A process-group program (MPI), not a Google Benchmark:
//   mpiexec -n 6 bench/bench_fit_sums [rounds] [blocks] [fit functions] [columns]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "scf/ri/fit_blocks.hpp"

namespace {

void collective_sums(double* Y, int64_t block, int cnt) {
  auto from = [cnt](int q) { return int64_t{q} * cnt / qv::Nproc; };
  for (int q = 0; q < qv::Nproc; ++q)
    qv::mpi_message(Y + from(q) * block, (from(q + 1) - from(q)) * block, qv::kMsgDouble, q, '+');
  for (int q = 0; q < qv::Nproc; ++q)
    qv::mpi_message(Y + from(q) * block, (from(q + 1) - from(q)) * block, qv::kMsgDouble, q, 'b');
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qv::beginp(&argc, &argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  const int cnt = argc > 2 ? std::atoi(argv[2]) : 51;
  const int64_t m = argc > 3 ? std::atoi(argv[3]) : 1210, w = argc > 4 ? std::atoi(argv[4]) : 51;
  qv::memm(nullptr, 16u << 20, 0);
  const int64_t n = m * w * cnt;
  std::vector<double> start(n), a(n), b(n);
  for (int64_t k = 0; k < n; ++k) start[k] = std::sin(0.37 * double(k) + qv::Iproc);
  std::vector<double> ta, tb;
  for (int r = 0; r < rounds; ++r) {
    a = start;
    qv::barrier();
    double t0 = qv::walltime();
    collective_sums(a.data(), m * w, cnt);
    qv::barrier();
    ta.push_back(qv::walltime() - t0);
    b = start;
    qv::barrier();
    t0 = qv::walltime();
    qv::fit::pairwise_block_sums(b.data(), m * w, cnt);
    qv::barrier();
    tb.push_back(qv::walltime() - t0);
  }
  double diff = 0.0, big = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    diff = std::max(diff, std::fabs(a[k] - b[k]));
    big = std::max(big, std::fabs(a[k]));
  }
  if (qv::master)
    std::printf("processes %d, %d blocks of %lld x %lld: reductions %.4f s, pairwise %.4f s (medians of %d); "
                "largest difference %.2e of %.2e\n",
                qv::Nproc, cnt, static_cast<long long>(m), static_cast<long long>(w), median(ta), median(tb), rounds,
                diff, big);
  qv::endp();
  return 0;
}
