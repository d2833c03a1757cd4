// Tasks POTENTIAL and FUNCTIONAL: the static response of the electrostatic
// potential on the "$espmap" points to point charges there, and of the
// Coulomb projections va_k = sum D (k|mn) of the density onto the functions
// of "Basis3" to charges qa_k in those functions, by central differences
// over whole SCF energies. Each check line compares the unperturbed value
// with dE/dq from the same energies (Hellmann-Feynman: they agree when the
// SCF is tightly converged). The response matrices are symmetrised, since
// U_ij = d^2E/dq_i dq_j is symmetric and the differences are not exactly.
// Only the HF drivers honour the charges (FUNCTIONAL: the fitted one); a
// theory that leaves the first energy's sentinel untouched stops.
// Tests: tests/decks/properties/prop_potential_water.in,
// prop_functional_water.in.
#include <cstdio>
#include <vector>

#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/text_groups.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

constexpr double kChargeStep = 0.1;
constexpr double kAuxiliaryStep = 0.001;

void theory_word(char* word) {
  disk_read(rec::kTheory, 0, word, rec::kWordBytes);
  word[rec::kWordBytes - 1] = '\0';
}

double energy() {
  double e = 0.0;
  disk_read(rec::kEnergy, 0, &e, sizeof e);
  return e;
}

// Symmetrised lower triangle of the full n x n matrix (row after row).
std::vector<double> symmetric_packed(const std::vector<double>& U, int n) {
  std::vector<double> P(packed_size(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[packed_size(i) + j] = 0.5 * (U[int64_t{i} * n + j] + U[int64_t{j} * n + i]);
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
    // The HF drivers make the count positive once they have placed the points.
    if (n > 0 && disk_read_int32(props::kEspN) < 0) {
      char word[rec::kWordBytes];
      theory_word(word);
      stopf(" task POTENTIAL: theory %s neither places the $espmap points nor adds their charges (use HF)\n", word);
    }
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

void DFunc() {
  int32_t m = 0;
  if (master) {
    m = disk_read_int32(basis_rec::kEspNa);
    if (m <= 0) stopf(" task FUNCTIONAL: the group $basis2 gave no auxiliary functions\n");
    const std::vector<double> zero(packed_size(m), 0.0);
    for (const char* r : {fit::kEspQa, fit::kEspVa, props::kEspAuxU1}) disk_alloc(r, 8 * int64_t{m});
    disk_alloc(props::kEspAuxU2, 8 * int64_t{m} * m);
    disk_alloc(fit::kEspV, 8 * static_cast<int64_t>(zero.size()));
    disk_write(fit::kEspQa, 0, zero.data(), 8 * int64_t{m});
    disk_write(fit::kEspV, 0, zero.data(), 8 * static_cast<int64_t>(zero.size()));
  }
  mpi_message(&m, 1, kMsgInt32, 0, 'b');
  Energy(0);
  std::vector<double> U1(m), row(m), U(int64_t{m} * m);
  if (master) {
    // The fitted HF driver writes the metric, whose diagonal is positive.
    double v00 = 0.0;
    disk_read(fit::kEspV, 0, &v00, sizeof v00);
    if (!(v00 > 0.0)) {
      char word[rec::kWordBytes];
      theory_word(word);
      stopf(" task FUNCTIONAL: theory %s does not honour the auxiliary charges (use an HF theory with a fit basis)\n",
            word);
    }
    disk_read(fit::kEspVa, 0, U1.data(), 8 * int64_t{m});
    disk_write(props::kEspAuxU1, 0, U1.data(), 8 * int64_t{m});
    std::printf("\n U1:\n");
    prmat(U1.data(), m, 1, 0);
  }
  for (int k = 0; k < m; ++k) {
    const double dE = difference_row(fit::kEspQa, fit::kEspVa, row, m, k, kAuxiliaryStep);
    if (!master) continue;
    for (int j = 0; j < m; ++j) U[int64_t{k} * m + j] = row[j];
    std::printf("\n V(%3d)=%13.10lf (%13.10lf)\n", k, U1[k], U1[k] - dE);
  }
  if (!master) return;
  disk_write(props::kEspAuxU2, 0, U.data(), 8 * static_cast<int64_t>(U.size()));
  // Stored by rows k, printed by columns: line i shows the responses of va_i.
  std::printf("V:\n");
  prmat(U.data(), m, m, 0);
  const std::vector<double> P = symmetric_packed(U, m);
  std::printf(" V:\n");
  prmat(P.data(), m, 0, 0);
  disk_write(props::kEspAuxU2, 0, P.data(), 8 * static_cast<int64_t>(P.size()));
  print_nbf(rec::kMolecule, basis_rec::kBasis3, props::kNdfCounts, props::kSdfCounts, "df>");
  print_Ann(fit::kEspV, "dfit", "A", "N", "df>", nullptr, 0.0, 0, m, 0);
  print_Ann(props::kEspAuxU1, "dfit", "v", "N", "df>", nullptr, 0.0, 0, m, 1);
  print_Ann(props::kEspAuxU2, "dfit", "W", "N", "df>", nullptr, 0.0, 0, m, 0);
}

}  // namespace qv
