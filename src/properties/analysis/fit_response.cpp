// The density's fit-basis response. D2F1: for a perturbation H (the Coulomb
// potential of one fit function, or minus a uniform field's dipole
// operator) the uncoupled first-order density of a closed shell is
// D1 = -2 (Cv U Co^T + Co U^T Cv^T), U_ai = (Cv^T H Co)_ai / (e_a - e_i), and
// its energy a = -4 U . r = tr(H D1), so for a fit function a_m = W_mm.
// D1FIT: the SCF density and its central field derivatives
// (D(+d e_k) - D(-d e_k)) / 2d, fitted as for DFIT and printed as "$dfit"
// groups; the external field is zero afterwards.
// Tests: tests/decks/properties/prop_fit_checks.py (the D2F1 energies against the
// diagonal of W; D1FIT's fitted charges: ten electrons, derivatives none),
// tests/decks/properties/prop_four_checks.py (the same identity and the limit of large
// c with the four-component integrals).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "geometry/energy/energy.hpp"
#include "integrals/one_electron/basis_vectors.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/density_fit.hpp"
#include "properties/analysis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/text_groups.hpp"
#include "scf/kernels/record_arithmetic.hpp"

namespace qv {

namespace {

constexpr double kThreshold = 5.421010862427522e-20;  // 2^-64
constexpr int kBatch = 32;
constexpr double kDefaultStep = 0.0009765625;  // 2^-10 au of field
constexpr double kZeroBelow = 1e-15;

}  // namespace

void D2F1(const char* molecule, const char* basis, const char* fitbasis, const char* Crec, const char* erec,
          const char* Arec, const char* vrec, const char* srec, const char* Wrec, int no, int four) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  BasisBlock* fit = rdbas(1, fitbasis, mol);
  const int nb = bas->nbf, nf = fit->nbf, nv = nb - no;
  const int64_t pb = packed_size(nb), pf = packed_size(nf);
  // Master: C, e, V (then W), s, v; every process: the batch of matrices and work.
  double* C = arena_alloc<double>(int64_t{nb} * nb + nb + 2 * pf + 8 * int64_t{nf} + 1);
  double* e = C + int64_t{nb} * nb;
  double* V = e + nb;
  double* W = V + pf;
  double* s = W + pf;
  double* v = s + 4 * int64_t{nf};
  if (master) {
    std::printf("\n M = %d + 3\n", nf);
    disk_read(Crec, 0, C, 8 * int64_t{nb} * nb);
    disk_read(erec, 0, e, 8 * int64_t{nb});
    for (int64_t k = 0; k < pf; ++k) V[k] = 0.0;
  }
  VbbNN(V, fit, 0, 0.0);
  if (master) {
    SbrN(fit, s);
    disk_write(Arec, 0, V, 8 * pf);
    disk_write(srec, 0, s, 8 * 4 * int64_t{nf});
  }
  // The fit vectors of n packed densities: with a four-component Hamiltonian
  // the density of both components.
  const auto project = [&](const double* D, double* out, int n) {
    if (four != 0)
      V4abbNN(D, out, bas, fit, n, 1, kThreshold);
    else
      VabbNN(D, out, bas, fit, n, 0.0, kThreshold);
  };
  const double* Co = C;
  const double* Cv = C + int64_t{nb} * no;
  double* H = arena_alloc<double>(kBatch * pb + int64_t{kBatch} * nf + 2 * int64_t{nb} * nb + 3 * int64_t{nv} * no +
                                  int64_t{nb} * no + 1);
  double* proj = H + kBatch * pb;
  double* HCo = proj + int64_t{kBatch} * nf;
  double* Y = HCo + int64_t{nb} * nb;
  double* r = Y + int64_t{nb} * nb;
  double* U = r + int64_t{nv} * no;
  double* X = U + 2 * int64_t{nv} * no;
  multiply(Co, Co, H, nb, no, nb, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  project(H, v, 1);
  if (master) {
    for (int64_t k = nf; k < 4 * int64_t{nf}; ++k) v[k] = 0.0;
    disk_write(vrec, 0, v, 8 * 4 * int64_t{nf});
  }
  // Batches of fit functions, then the three fields as one more.
  const int batches = (nf + kBatch - 1) / kBatch + 1;
  for (int batch = 0; batch < batches; ++batch) {
    const int first = batch * kBatch;
    const bool fields = batch == batches - 1;
    const int count = fields ? 3 : (nf - first < kBatch ? nf - first : kBatch);
    if (master)
      for (int64_t k = 0; k < count * pb; ++k) H[k] = 0.0;
    if (fields) {
      if (four != 0)
        S4bbrNN(H, bas, 1, kThreshold);
      else
        SbbrNN(H, bas, kThreshold);
      if (master)
        for (int64_t k = 0; k < 3 * pb; ++k) H[k] = -H[k];
    } else {
      if (master) {
        for (int64_t k = 0; k < int64_t{count} * nf; ++k) proj[k] = 0.0;
        for (int q = 0; q < count; ++q) proj[int64_t{q} * nf + first + q] = 1.0;
      }
      if (four != 0)
        V4bbaNN(H, proj, bas, fit, count, 1, kThreshold);
      else
        VbbaNN(H, proj, bas, fit, count, 0.0, kThreshold);
    }
    for (int q = 0; q < count; ++q) {
      double* Hq = H + q * pb;
      multiply(Hq, Co, HCo, nb, nb, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(Cv, HCo, r, nv, nb, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      if (master) {
        divvo(U, r, e, e + no, no, nv, 0.0);
        double a = 0.0;
        for (int64_t k = 0; k < int64_t{nv} * no; ++k) a += U[k] * r[k];
        std::printf(" m = %4d: a = %12.8lf\n", (fields ? 0 : first) + q + 1, -4.0 * a);
      }
      multiply(Cv, U, X, nb, nv, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      multiply(X, Co, Y, nb, no, nb, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
      if (master)
        for (int i = 0; i < nb; ++i)
          for (int j = 0; j <= i; ++j)
            Hq[packed_size(i) + j] = -2.0 * (Y[i + int64_t{nb} * j] + Y[j + int64_t{nb} * i]);
    }
    project(H, proj, count);
    if (!master) continue;
    if (fields) {
      for (int64_t k = 0; k < 3 * int64_t{nf}; ++k) v[nf + k] = proj[k];
    } else {
      for (int q = 0; q < count; ++q) {
        const int b = first + q;
        for (int a = 0; a < nf; ++a) W[packed_index(a, b)] = proj[int64_t{q} * nf + a];
      }
    }
  }
  if (master) {
    disk_write(Wrec, 0, W, 8 * pf);
    disk_write(vrec, 8 * int64_t{nf}, v + nf, 8 * 3 * int64_t{nf});
  }
  arena_free(mol);
}

void D1fit() {
  rec::ScfSettings scf{};
  double field[3] = {0.0, 0.0, 0.0};
  if (master) {
    scf = rec::read_scf_settings();
    disk_read(rec::kField, 0, field, sizeof field);
  }
  mpi_message(&scf, sizeof scf, kMsgChar, 0, 'b');
  mpi_message(field, 3, kMsgDouble, 0, 'b');
  const int32_t nb = scf.nbf, four = scf.hamiltonian;
  const double d = field[0] != 0.0 ? std::fabs(field[0]) : kDefaultStep;
  const double f = 0.5 / d;
  const int64_t pb = packed_size(nb);
  const double zero[3] = {0.0, 0.0, 0.0};
  if (master) {
    disk_alloc(props::kDFit, 8 * 4 * pb);
    disk_write(rec::kField, 0, zero, sizeof zero);
  }
  for (int i = -1; i <= 5; ++i) {
    Energy(0);
    if (master) {
      if (i < 0)
        add_Xn(props::kDFit, props::kD, props::kD, 0, 0, 0, 1.0, 0.0, pb);
      else if (i <= 2)
        add_Xn(props::kDFit, props::kD, props::kD, (i + 1) * pb, 0, 0, f, 0.0, pb);
      else
        add_Xn(props::kDFit, props::kDFit, props::kD, (i - 2) * pb, (i - 2) * pb, 0, 1.0, -f, pb);
      if (i < 5) {
        double next[3] = {0.0, 0.0, 0.0};
        next[(i + 1) % 3] = i + 1 <= 2 ? d : -d;
        disk_write(rec::kField, 0, next, sizeof next);
      }
    }
  }
  fit_Dnn(rec::kMolecule, props::kBasis, props::kBasis2, props::kDFit, props::kFitA, props::kFitV, props::kFitS,
          nullptr, nullptr, nullptr, nullptr, 4, four);
  if (master) {
    const int nf = disk_read_int32(props::kNfit);
    print_nbf(rec::kMolecule, props::kBasis2, props::kNdfCounts, props::kSdfCounts, "df>");
    std::printf("df>$dfit m=4 $end\n");
    print_Ann(props::kFitA, "dfit", "A", "N", "df>", nullptr, kZeroBelow, 0, nf, 0);
    print_Ann(props::kFitV, "dfit", "v", "N", "df>", nullptr, kZeroBelow, 0, nf, 4);
    print_Ann(props::kFitS, "dfit", "s", "N", "df>", nullptr, kZeroBelow, 0, nf, 1);
    for (const char* r : {props::kFitS, props::kFitV, props::kFitA}) disk_free(r);
    disk_write(rec::kField, 0, zero, sizeof zero);
  }
}

}  // namespace qv
