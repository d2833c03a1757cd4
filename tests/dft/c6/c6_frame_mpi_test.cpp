// The C6 pair sums dealt to the processes: summed over 1, 2 or 3 processes
// every output equals the one-process result (computed on each process with
// the process count set to one).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dft/c6/c6_frame.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::c6_frame_mpi_test {
namespace {

// type is also the stride of q: a point holds type values, the amplitude first.
struct Model {
  int type, kernel;
};
const Model kModels[] = {{1, 0}, {2, 0}, {2, 1}, {2, 3}, {3, 0}, {4, 4}};
constexpr double kA = 4.0;

// One call of a pair sum into a fresh set of outputs.
using Sum = std::function<void(std::vector<double>&)>;

// The outputs of the sum summed over the processes, and on one process alone.
void compare(const Sum& sum, size_t size, const std::string& what) {
  // Both start at zero, so entries that a process leaves untouched add nothing to the reduced sum.
  std::vector<double> all(size, 0.0), one(size, 0.0);
  sum(all);
  mpi_message(all.data(), static_cast<int64_t>(size), kMsgDouble, 0, '+');
  // Each process makes the comparison below itself, so the reduced sum has to reach them all.
  mpi_message(all.data(), static_cast<int64_t>(size), kMsgDouble, 0, 'b');
  // sum reads these globals to pick its share of the work; with a count of one, each process does
  // the whole sum alone.
  const int np = Nproc, me = Iproc, boss = master;
  Nproc = 1;
  Iproc = 0;
  master = 1;
  sum(one);
  // Put back ahead of the assertions: a failing ASSERT_NEAR returns from here at once, and later
  // sums would otherwise still run as one process.
  Nproc = np;
  Iproc = me;
  master = boss;
  // The tolerance scales with the largest entry. When all are zero, as for n = 0, it is 0 and the
  // entries must match exactly.
  double big = 0;
  for (double v : one) big = std::max(big, std::fabs(v));
  for (size_t k = 0; k < size; ++k) ASSERT_NEAR(all[k], one[k], 1e-12 * big) << what << " entry " << k;
}

TEST(C6FrameMpi, ProcessesGiveTheOneProcessSums) {
  memm(nullptr, 16u << 20, 0);
  // In blocks of 64 points, 0 gives none, 65 a second block of one point, and 200 three full
  // blocks and one of 8.
  for (const Model& m : kModels)
    for (int n : {0, 65, 200}) {
      const int t = m.type, natom = 4, cols = 2;
      // The seed depends on n alone, so every process draws the same points; partial sums over
      // different inputs could not be added.
      std::mt19937 g(3 + n);
      std::uniform_real_distribution<double> u(0.0, 1.0);
      std::vector<double> q(static_cast<size_t>(n) * t), x(3L * n), dq(static_cast<size_t>(n) * t * cols);
      std::vector<int> atom(n);
      for (int i = 0; i < n; ++i) {
        atom[i] = i % natom;
        for (int k = 0; k < 3; ++k) x[3 * i + k] = 4.0 * u(g);
        // Zero amplitudes at points 2, 7, 12 and so on; the others lie between 0.1 and 1.1.
        q[i * t] = i % 5 == 2 ? 0.0 : 0.1 + u(g);
        for (int k = 1; k < t; ++k) q[i * t + k] = 0.5 + u(g);
      }
      for (double& v : dq) v = u(g) - 0.5;
      const long nc = 3L * natom;
      const std::string what = "type " + std::to_string(t) + " kernel " + std::to_string(m.kernel) + " n " + std::to_string(n);
      compare([&](std::vector<double>& o) { c6_E_n2(o.data(), q.data(), x.data(), n, t, m.kernel, kA); }, n * t,
              what + " E");
      compare(
          [&](std::vector<double>& o) {
            // Potential and gradient share one vector, the gradient from n * t on, so one
            // reduction covers both.
            c6_Ex_n2(o.data(), o.data() + n * t, q.data(), x.data(), atom.data(), n, kA, t, m.kernel);
          },
          n * t + nc, what + " Ex");
      compare(
          [&](std::vector<double>& o) {
            // The Hessian is a packed triangle: nc = 12 gives 78 entries.
            c6_Exy_n2(o.data(), o.data() + n * nc * t, q.data(), x.data(), atom.data(), n, kA, natom, t, m.kernel,
                      nullptr);
          },
          n * nc * t + nc * (nc + 1) / 2, what + " Exy");
      compare(
          [&](std::vector<double>& o) {
            c6_Eux_n2(o.data(), q.data(), x.data(), atom.data(), n, natom, kA, t, m.kernel, nullptr);
          },
          n * nc * t, what + " Eux");
      // Over the turned columns (offsets from the coordinate origin).
      const long nw = 2 * nc;
      compare(
          [&](std::vector<double>& o) {
            c6_Exy_n2(o.data(), o.data() + n * nw * t, q.data(), x.data(), atom.data(), n, kA, natom, t, m.kernel,
                      x.data());
          },
          n * nw * t + nw * (nw + 1) / 2, what + " turned Exy");
      compare(
          [&](std::vector<double>& o) {
            c6_Eux_n2(o.data(), q.data(), x.data(), atom.data(), n, natom, kA, t, m.kernel, x.data());
          },
          n * nw * t, what + " turned Eux");
      compare(
          [&](std::vector<double>& o) {
            c6_Ev_n2(o.data(), o.data() + n * t, q.data(), x.data(), n, t, kA, m.kernel);
          },
          n * t + 6L * n, what + " Ev");
      compare(
          [&](std::vector<double>& o) {
            // dq is filled in every column, so no atom list is passed to skip zeros by.
            c6_Eu_n2(o.data(), dq.data(), q.data(), x.data(), n, cols, kA, t, m.kernel, nullptr, 0);
          },
          n * t * cols, what + " Eu");
      compare([&](std::vector<double>& o) { c6_C_n2(o.data(), q.data(), n, t, m.kernel); }, 1, what + " C6");
    }
}

}  // namespace
}  // namespace qv::c6_frame_mpi_test
