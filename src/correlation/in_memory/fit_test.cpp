// Task RITEST: the exact self-repulsion (ij|ij) of every pair of basis
// functions and the error of its Coulomb-metric fit, (ij|ij) - x.V^-1 x with
// x_P = (P|ij). The fit error is never negative (the fitted integral is a
// projection in the Coulomb metric, Dunlap, J. Chem. Phys. 71, 3396 (1979)),
// and vanishes for a pair whose product the fit set holds.
// Test: tests/decks/correlation/in_memory_ritest*.in.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/in_memory/ao_integrals.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/in_memory.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/stored_integrals.hpp"
#include "integrals/two_electron/three_index_array.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"

namespace qv {

void RITest() {
  im_one_process("task RITEST");
  MoleculeBlock* molecule = rdmol(1, rec::kMolecule);
  BasisBlock* basis = rdbas(1, basis_rec::kBasis, molecule);
  BasisBlock* fit = rdbas(1, basis_rec::kBasis2, molecule);
  const int n = basis->nbf, c = fit->nbf;
  const int64_t a = packed_size(n);
  const int64_t cc = static_cast<int64_t>(c) * (c + 1) / 2;
  double* block = arena_alloc<double>(im_integral_count(n) + a * c + cc + 2 * c + 1);
  double* ERI = block;
  double* B = ERI + im_integral_count(n);
  double* V = B + a * c;
  double* x = V + cc;
  double* y = x + c;
  VbbbbN4(basis, ERI, 1e-16);
  VabbMNN(basis, fit, B, 1e-16);
  VbbNN(V, fit, 0, 0.0);
  tridec(V, c);
  // A metric that is not positive definite leaves a pivot that is not.
  for (int k = 0; k < c; ++k)
    if (!(V[packed_index(k, k)] > 0.0))
      stopf(
          " task RITEST: the Coulomb metric of the fit functions has the pivot %.3e at function %d: they are "
          "linearly dependent\n",
          V[packed_index(k, k)], k + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t ij = packed_index(i, j);
      for (int P = 0; P < c; ++P) x[P] = B[ij * c + P];
      trislv(V, y, x, c, 1);
      double fitted = 0.0;
      for (int P = 0; P < c; ++P) fitted += x[P] * y[P];
      const double exact = ERI[ij * (ij + 1) / 2 + ij];
      std::printf(" %2d %2d %12.8lf %12.8lf\n", j, i, exact, exact - fitted);
    }
  arena_free(block);
  arena_free(fit);
  arena_free(basis);
  arena_free(molecule);
}

}  // namespace qv
