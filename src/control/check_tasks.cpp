// Checks that no task word reaches: the pair fit kernels over every atom and
// atom pair of "Molecule" (records "Basis" and "Basis2"), and the symmetric
// reordering of a packed matrix on the neighbour graph of a 5 x 5 x 5 grid.
#include <cstdint>
#include <cstdio>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"
#include "integrals/shell_pairs/shell_pairs.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"

namespace qv {

namespace {

constexpr double kFitThreshold = 1e-12;
constexpr int kGridEdge = 5;
constexpr int kGridPoints = kGridEdge * kGridEdge * kGridEdge;

}  // namespace

void TestSbbb() {
  MoleculeBlock* molecule = rdmol(1, rec::kMolecule);
  BasisBlock* basis = rdbas(1, basis_rec::kBasis, molecule);
  BasisBlock* fit = rdbas(1, basis_rec::kBasis2, molecule);
  const int natom = molecule->natom;
  for (int j = 0; j < natom; ++j) {
    const AtomicBasisBlock* bj = basis->atoms[j];
    const AtomicBasisBlock* fj = fit->atoms[j];
    const double* xj = molecule->xyz + 3 * int64_t{j};
    // Pairs with the earlier atoms come before atom j's own line.
    for (int i = 0; i < j; ++i) {
      const AtomicBasisBlock* bi = basis->atoms[i];
      const AtomicBasisBlock* fi = fit->atoms[i];
      if (master) {
        std::printf(" ir,jr=%d,%d:\n", i, j);
        std::fflush(stdout);
      }
      double* block = arena_alloc<double>(int64_t{fi->nf + fj->nf} * bi->nf * bj->nf);
      Cabbij(molecule->xyz + 3 * int64_t{i}, xj, bi, bj, fi, fj, block, kFitThreshold);
      arena_free(block);
    }
    if (master) {
      std::printf(" jr=%d:\n", j);
      std::fflush(stdout);
    }
    double* block = arena_alloc<double>(int64_t{fj->nf} * bj->nf * bj->nf);
    Cabbii(xj, bj, fj, block, kFitThreshold);
    arena_free(block);
  }
  arena_free(molecule);  // and the two basis blocks above it
}

void test_reordm() {
  constexpr int64_t kElements = packed_size(kGridPoints);
  double* A = arena_alloc<double>(kElements);
  // Point p at (p mod 5, p / 5 mod 5, p / 25); packed (p, q), q <= p, at p(p+1)/2 + q.
  for (int p = 0; p < kGridPoints; ++p)
    for (int q = 0; q <= p; ++q) {
      const int dx = p % kGridEdge - q % kGridEdge;
      const int dy = p / kGridEdge % kGridEdge - q / kGridEdge % kGridEdge;
      const int dz = p / (kGridEdge * kGridEdge) - q / (kGridEdge * kGridEdge);
      A[packed_size(p) + q] = dx * dx + dy * dy + dz * dz <= 1 ? 1.0 : 0.0;
    }
  // Maps of the packed matrix, '*' for every nonzero element.
  if (master) prmat1(A, kGridPoints, 0, 0.0);
  reordm(A, nullptr, kGridPoints);
  if (master) {
    prmat1(A, kGridPoints, 0, 0.0);
    std::fflush(stdout);
  }
  arena_free(A);
}

}  // namespace qv
