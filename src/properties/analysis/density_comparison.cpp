// Density comparison by the Coulomb self-energy of the difference density,
// 1/2 (d rho|d rho) = 1/2 tr(J(dD) dD), never negative since the Coulomb
// metric is positive definite.
// Tests: tests/decks/prop_compare*.in (identical densities, the copied beta
// part, one s function against its (ss|ss) integral).
#include "properties/analysis/density_comparison.hpp"

#include <cstdio>

#include "integrals/two_electron/direct_coulomb.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {
constexpr double kThreshold = 1e-15;
}

void Dnn_compare(const char* molecule, const char* basis, const char* Da0, const char* Db0, const char* Da1,
                 const char* Db1, double* out) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int n = bas->nbf;
  const int64_t m = packed_size(n);
  double* d = nullptr;
  double* J = nullptr;
  if (master) {
    d = arena_alloc<double>(6 * m + 1);  // dA, dB, J(dA), J(dB), scratch
    J = d + 2 * m;
    double* t = J + 2 * m;
    const char* names[4] = {Da0, Db0, Da1, Db1};
    for (int k = 0; k < 2; ++k) {
      disk_read(names[k], 0, d + k * m, 8 * m);
      disk_read(names[k + 2], 0, t, 8 * m);
      for (int64_t p = 0; p < m; ++p) d[k * m + p] -= t[p];
    }
    for (int64_t p = 0; p < 2 * m; ++p) J[p] = 0.0;
  }
  FJbbNN(J, d, bas, 2, kThreshold);
  if (master) {
    const double raa = 0.5 * trace(J, d, n, kStorePacked, kStorePacked);
    const double rbb = 0.5 * trace(J + m, d + m, n, kStorePacked, kStorePacked);
    const double rab = 0.5 * trace(J, d + m, n, kStorePacked, kStorePacked);
    std::printf(" raa=%12.10lf\n rbb=%12.10lf\n rab=%12.10lf\n", raa, rbb, rab);
    if (out != nullptr) {
      out[0] = raa;
      out[1] = rbb;
    }
    arena_free(d);
  }
  arena_free(mol);
}

void vxc_param() {}

}  // namespace qv
