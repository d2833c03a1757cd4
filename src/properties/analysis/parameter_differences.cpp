// Task NSS_NUM: forward differences, step 0.001, of the energy and of the
// vector "ns_v" over the n per-atom parameters that an energy method reads
// from "ns_i" (the one displaced, -1 none) and "ns_d" (the step). A method
// that honours neither leaves the vector's differences exactly zero and the
// energy's at the noise of repeated SCF convergence; the task then says so
// in one line rather than let a table of zeros pass for a result.
// Tests: tests/decks/properties/prop_nss_num.in.
#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/energy/energy.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kStep = 0.001;
constexpr double kEnergyNoise = 1e-8;  // hartree: repeated SCFs agree to this, a varied parameter moves far more

}  // namespace

void NSS_num() {
  int32_t n = 0;
  if (master) {
    n = disk_read_int32(props::kNsN);
    disk_write_int32(props::kNsI, -1);
    const double step = kStep;
    disk_write(props::kNsD, 0, &step, sizeof step);
    disk_alloc(props::kNsE1, 8 * (int64_t{n} + 1));
    disk_alloc(props::kNsV1, 8 * int64_t{n} * (n + 1));
  }
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  std::vector<double> v(n + 1);
  for (int i = -1; i < n; ++i) {
    if (master) disk_write_int32(props::kNsI, i);
    Energy(0);
    if (!master) continue;
    double e = 0.0;
    disk_read(rec::kEnergy, 0, &e, sizeof e);
    disk_write(props::kNsE1, 8 * (int64_t{i} + 1), &e, sizeof e);
    if (n > 0) {
      disk_read(props::kNsV, 0, v.data(), 8 * int64_t{n});
      disk_write(props::kNsV1, 8 * int64_t{n} * (i + 1), v.data(), 8 * int64_t{n});
    }
  }
  if (!master) return;
  std::vector<double> e(n + 1), rows(int64_t{n} * (n + 1)), q(2 * int64_t{n}), ss(int64_t{n} * n);
  disk_read(props::kNsE1, 0, e.data(), 8 * (int64_t{n} + 1));
  if (n > 0) disk_read(props::kNsV1, 0, rows.data(), 8 * int64_t{n} * (n + 1));
  bool moved = false;
  for (int j = 0; j < n; ++j) {
    q[2 * j] = rows[j];
    q[2 * j + 1] = (e[j + 1] - e[0]) / kStep;
    moved = moved || std::fabs(e[j + 1] - e[0]) > kEnergyNoise;
    for (int i = 0; i < n; ++i) {
      const double d = rows[int64_t{n} * (j + 1) + i] - rows[i];
      ss[int64_t{i} * n + j] = d / kStep;
      moved = moved || d != 0.0;
    }
  }
  std::printf("q:\n");
  prmat(q.data(), n, -2, 6);
  std::printf("ss:\n");
  prmat(ss.data(), n, -n, 6);
  if (n > 0 && !moved) std::printf(" NSS_NUM: the energy method varies no parameter (every difference is zero)\n");
  std::fflush(stdout);
}

}  // namespace qv
