// Shielding tensors with London orbitals. The field derivative of the
// Kohn-Sham matrix over the orbitals, h = C_v^T F^B C_o - (C_v^T S^B C_o) e_o
// (F^B = T^B + V^B + J^B[f], the fitted potential f of the SCF held fixed:
// a magnetic field leaves the density, and with it the fitted potential of a
// pure functional, unchanged to first order), gives the uncoupled response
// U = h / (e_a - e_i); with W = -C_o^T S^B C_o the first-order density is
//   P = 2 C_v U C_o^T - 2 C_o U^T C_v^T - 2 C_o W C_o^T   (antisymmetric),
// and the paramagnetic tensor its contraction with the moment integrals at
// each point, the diamagnetic one that of the ground-state density with the
// mixed field-moment integrals.
// Tests: tests/dft/tddft/nmr_shielding_test.cpp (printers, order of the
// sorted list).
#include "dft/tddft/nmr_shielding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kMaxPoints = 10000;
constexpr int kReferences = 100;
// Preset of the point slots: a point whose x stays at it ends the list.
constexpr double kUnsetPoint = 8.636168040338686e-78;
constexpr double kBohrPerAngstrom = 1.8897259885789233;

double reference_of(const double* reference, int z) { return z >= 1 && z < kReferences ? reference[z] : 0.0; }

void print_label(int k, const int32_t* z, int N) {
  if (k < N)
    std::printf(" Atom %3d %2s:", k + 1, atsymb(std::abs(z[k])));
  else
    std::printf(" Point %4d :", k - N + 1);
}

}  // namespace

void prnmr(const double* tensors, double* iso, const int32_t* z, int N, int M, double c) {
  const double f = 1e6 / (c * c);
  for (int k = 0; k < M; ++k) {
    double t[9];
    for (int q = 0; q < 9; ++q) t[q] = f * tensors[9 * k + q];
    // Element (r, s) of the printed tensor: row r the moment, column s the field.
    auto at = [&](int r, int s) { return t[3 * s + r]; };
    double S[6], V[9], e[3];
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s <= r; ++s) S[packed_index(r, s)] = 0.5 * (at(r, s) + at(s, r));
    jacdiag(S, V, e, 3, 0);
    iso[k] = (t[0] + t[4] + t[8]) / 3.0;
    print_label(k, z, N);
    std::printf(" isotropic=%10.4lf  principal=%10.4lf%10.4lf%10.4lf\n", iso[k], e[0], e[1], e[2]);
    for (int r = 0; r < 3; ++r)
      std::printf("  %10.4lf %10.4lf %10.4lf          %c=%10.4lf%10.4lf%10.4lf\n", at(r, 0), at(r, 1), at(r, 2),
                  "XYZ"[r], V[r], V[3 + r], V[6 + r]);
  }
  std::printf("\n");
  std::fflush(stdout);
}

int nmr_cmp(const double* a, const double* b) {
  if (a[1] != b[1]) return a[1] < b[1] ? -1 : 1;
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  return 0;
}

void prnmr1(const double* iso, const double* reference, const int32_t* z, int N, int sort) {
  std::vector<double> rows(2 * static_cast<size_t>(std::max(N, 0)));
  std::vector<int> order(std::max(N, 0));
  for (int k = 0; k < N; ++k) {
    rows[2 * k] = reference_of(reference, z[k]) - iso[k];
    rows[2 * k + 1] = z[k];
    order[k] = k;
  }
  if (sort != 0) {
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return nmr_cmp(&rows[2 * a], &rows[2 * b]) < 0; });
    std::printf("\n sort:\n\n");
  }
  for (int k : order)
    std::printf(" Atom %3d %2s: isotropic=%10.4lf  shift=%10.4lf\n", k + 1, atsymb(std::abs(z[k])), iso[k],
                rows[2 * k]);
  std::fflush(stdout);
}

void prnmr1m(const double* iso, const double* reference, const double* xyz, const int32_t* z, const char* label,
             int N) {
  std::printf("\n$molecule\n un=b cartesian\n");
  for (int k = 0; k < N; ++k) {
    char type[64];
    std::snprintf(type, sizeof type, label, reference_of(reference, z[k]) - iso[k]);
    std::printf(" %3d   %12.8lf %12.8lf %12.8lf type=%s\n", z[k], xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2], type);
  }
  std::printf("$end\n\n");
  std::fflush(stdout);
}

void DFNMR(const char* molecule, const char* basis, const char* fit, const char* Ca, const char* ea, const char* fa,
           const rec::ScfSettings& scf) {
  if (master) {
    std::printf("\n Calculation of NMR Chemical Shifts\n");
    std::fflush(stdout);
  }
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  BasisBlock* fbas = rdbas(1, fit, mol);
  const int n = scf.nbf, no = scf.na, nv = n - no, N = mol->natom;
  const double cut = scf.cutoffs[0];
  const int64_t p = packed_size(n), slots = int64_t{N} + kMaxPoints;

  // Points: the nuclei, then the group's points (angstrom in, bohr here).
  std::vector<double> xyz(3 * slots, kUnsetPoint), ex(slots, 0.0), reference(kReferences, 0.0);
  int32_t M = N;
  if (master) {
    std::copy(mol->xyz, mol->xyz + 3 * int64_t{N}, xyz.begin());
    std::copy(mol->nucexp, mol->nucexp + N, ex.begin());
    double* extra = xyz.data() + 3 * int64_t{N};
    if (namelist(stdin, "nmr",
                 {{"standard", kGroupReal, kReferences - 1, reference.data() + 1},
                  {"points", kGroupReal, 3 * kMaxPoints, extra}}) < 0)
      stop();
    int P = 0;
    while (P < kMaxPoints && extra[3 * P] != kUnsetPoint) ++P;
    if (P > 0) {
      std::printf("\n additional points:\n");
      for (int k = 0; k < 3 * P; k += 3) std::printf(" %12.8lf %12.8lf %12.8lf\n", extra[k], extra[k + 1], extra[k + 2]);
      for (int k = 0; k < 3 * P; ++k) extra[k] *= kBohrPerAngstrom;
    }
    M = N + P;
  }
  mpi_message(&M, 1, kMsgInt32, 0, 'b');
  mpi_message(xyz.data(), 3 * int64_t{M}, kMsgDouble, 0, 'b');
  mpi_message(ex.data(), M, kMsgDouble, 0, 'b');

  std::vector<double> C(master ? int64_t{n} * n : 0), e(master ? n : 0), f(master ? fbas->nbf : 0);
  if (master) {
    disk_read(Ca, 0, C.data(), 8 * int64_t{n} * n);
    disk_read(ea, 0, e.data(), 8 * int64_t{n});
    disk_read(fa, 0, f.data(), 8 * int64_t{fbas->nbf});
  }
  const double* Co = master ? C.data() : nullptr;
  const double* Cv = master ? C.data() + int64_t{n} * no : nullptr;
  std::vector<double> dia(9 * int64_t{M}, 0.0), para(9 * int64_t{M}, 0.0), total(9 * int64_t{M}, 0.0), iso(M, 0.0);

  // Diamagnetic: the ground-state density D = 2 C_o C_o^T.
  {
    std::vector<double> D(master ? p : 0);
    multiply(Co, Co, D.data(), n, no, n, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    VbbqmhNN(D.data(), dia.data(), bas, xyz.data(), ex.data(), M, cut);
  }
  if (master) {
    std::printf("\n Diamagnetic  Contribution:\n");
    prnmr(dia.data(), iso.data(), mol->z, N, M, bas->c);
  }

  // Paramagnetic: the first-order densities of the three field components.
  std::vector<double> SB(3 * p + 1, 0.0), FB(3 * p + 1, 0.0);
  SbbhNN(SB.data(), bas, cut);
  TbbhNN(FB.data(), bas, cut);
  VbbqhNN(FB.data(), bas, mol, cut);
  VbbahNN(FB.data(), f.data(), bas, fbas, 1, cut);
  {
    const int64_t nvo = int64_t{nv} * no;
    std::vector<double> T(master ? int64_t{n} * no : 0), W(master ? int64_t{no} * no : 0), h(master ? nvo : 0),
        g(master ? nvo : 0), X(master ? int64_t{n} * no : 0);
    for (int k = 0; k < 3; ++k) {
      double* S = master ? SB.data() + k * p : nullptr;
      double* F = master ? FB.data() + k * p : nullptr;
      multiply(S, Co, T.data(), n, n, no, 1.0, 0.0, kStoreAnti, kStoreFull, kStoreFull);
      multiply(Co, T.data(), W.data(), no, n, no, -1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      if (master)
        for (int i = 0; i < no; ++i)
          for (int m = 0; m < n; ++m) T[int64_t{i} * n + m] *= e[i];
      multiply(Cv, T.data(), h.data(), nv, n, no, -1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      multiply(F, Co, T.data(), n, n, no, 1.0, 0.0, kStoreAnti, kStoreFull, kStoreFull);
      multiply(Cv, T.data(), g.data(), nv, n, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      if (master)
        for (int i = 0; i < no; ++i)
          for (int a = 0; a < nv; ++a) {
            const int64_t q = int64_t{i} * nv + a;
            h[q] = (h[q] + g[q]) / (e[no + a] - e[i]);
          }
      // P = -2 C_o W C_o^T + 2 C_v U C_o^T - 2 C_o (C_v U)^T, into F's slot.
      multiply(Co, W.data(), X.data(), n, no, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      multiply(X.data(), Co, F, n, no, n, -2.0, 0.0, kStoreFull, kStoreTransposed, kStoreAnti);
      multiply(Cv, h.data(), X.data(), n, nv, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      multiply(X.data(), Co, F, n, no, n, 2.0, 1.0, kStoreFull, kStoreTransposed, kStoreAnti);
      multiply(Co, X.data(), F, n, no, n, -2.0, 1.0, kStoreFull, kStoreTransposed, kStoreAnti);
    }
  }
  VbbqmNN(FB.data(), para.data(), bas, xyz.data(), ex.data(), M, cut);
  if (master) {
    std::printf("\n Paramagnetic Contribution:\n");
    prnmr(para.data(), iso.data(), mol->z, N, M, bas->c);
    for (int64_t q = 0; q < 9 * int64_t{M}; ++q) total[q] = dia[q] + para[q];
    std::printf("\n NMR Shielding Tensors:\n");
    prnmr(total.data(), iso.data(), mol->z, N, M, bas->c);
    prnmr1(iso.data(), reference.data(), mol->z, N, 0);
    prnmr1(iso.data(), reference.data(), mol->z, N, 1);
    prnmr1m(iso.data(), reference.data(), mol->xyz, mol->z, "%3.1lf", N);
  }
  arena_free(fbas);
  arena_free(bas);
  arena_free(mol);
}

}  // namespace qv
