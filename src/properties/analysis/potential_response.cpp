// Task POTENTIAL: the static response of the electrostatic potential on the
// "$espmap" points to point charges there, by central differences over
// whole SCF energies. Each check line compares the unperturbed potential
// with dE/dq from the same energies (Hellmann-Feynman: they agree when the
// SCF is tightly converged). The response matrix is symmetrised, since
// U_ij = d^2E/dq_i dq_j is symmetric and the differences are not exactly.
// Tests: tests/decks/properties/prop_potential_water.in.
#include <cstdio>
#include <vector>

#include "control/energy/energy.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "properties/analysis/records.hpp"

namespace qv {

namespace {

constexpr double kChargeStep = 0.1;

double energy() {
  double e = 0.0;
  disk_read(rec::kEnergy, 0, &e, sizeof e);
  return e;
}

// Symmetrised lower triangle of the full n x n matrix (row after row).
std::vector<double> symmetric_packed(const std::vector<double>& U, int n) {
  std::vector<double> P(int64_t{n} * (n + 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      P[int64_t{i} * (i + 1) / 2 + j] = 0.5 * (U[int64_t{i} * n + j] + U[int64_t{j} * n + i]);
  return P;
}

// One response row by central differences: the charges record holds +step
// then -step at point i; returns (E+ - E-) / 2 step and fills row i.
double difference_row(const char* charges, const char* values, std::vector<double>& row, int n, int i, double step) {
  std::vector<double> q(n, 0.0), plus(n), minus(n);
  double ep = 0.0, em = 0.0;
  for (int sign : {1, -1}) {
    if (master) {
      q[i] = sign * step;
      disk_write(charges, 0, q.data(), 8 * int64_t{n});
    }
    Energy(0);
    if (master) {
      (sign > 0 ? ep : em) = energy();
      disk_read(values, 0, (sign > 0 ? plus : minus).data(), 8 * int64_t{n});
    }
  }
  for (int j = 0; j < n; ++j) row[j] = (plus[j] - minus[j]) / (2.0 * step);
  return (ep - em) / (2.0 * step);
}

}  // namespace

void Potential() {
  int32_t n = 0;
  if (master) {
    n = disk_read_int32(props::kEspN);
    n = n < 0 ? -n : n;
    disk_alloc(props::kEspU1, 8 * int64_t{n});
    disk_alloc(props::kEspU2, 8 * int64_t{n} * n);
    const std::vector<double> zero(n, 0.0);
    disk_write(props::kEspQ, 0, zero.data(), 8 * int64_t{n});
  }
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  Energy(0);
  std::vector<double> V0(n), row(n), U(int64_t{n} * n);
  if (master) {
    disk_read(props::kEspV, 0, V0.data(), 8 * int64_t{n});
    disk_write(props::kEspU1, 0, V0.data(), 8 * int64_t{n});
  }
  for (int i = 0; i < n; ++i) {
    const double dE = difference_row(props::kEspQ, props::kEspV, row, n, i, kChargeStep);
    if (!master) continue;
    for (int j = 0; j < n; ++j) U[int64_t{i} * n + j] = row[j];
    std::printf(" v=%13.10lf (%13.10lf)\n", V0[i], V0[i] - dE);
  }
  if (!master) return;
  const std::vector<double> P = symmetric_packed(U, n);
  std::printf(" V:\n");
  prmat(P.data(), n, 0, 0);
  disk_write(props::kEspU2, 0, P.data(), 8 * static_cast<int64_t>(P.size()));
  print_esp(props::kEspRwg, props::kEspU1, props::kEspU2, n);
}

}  // namespace qv
