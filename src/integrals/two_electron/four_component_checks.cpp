// The spin-dependent gradient check. Each coordinate is moved by +h and -h
// from its saved value and then set back to that value exactly (no
// rounding drift over the loop); the basis blocks share the molecule's
// coordinate array, so the functions move with their nucleus. Every process
// moves its own copy, so the drivers see one geometry everywhere; only the
// master builds P and c, takes the traces and prints.
//
// Tests: tests/decks/scf/four_v44bba_* (one atom prints zeros; water
// prints differences below 1e-6 on gradients of size 10 to 60).
#include "integrals/two_electron/four_component_checks.hpp"

#include <cmath>
#include <cstdio>

#include "integrals/one_electron/four_component_derivatives.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/two_electron/driver_support.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kStep = 1e-4;  // bohr
constexpr double kThr = 1e-30;  // every driver call

// Prints the analytic gradient beside its difference from central
// differences of trace(M), M rebuilt by matrix(M) at each displaced geometry.
template <class Matrix>
void compare(const double* G, const double* P, double* M, int64_t mlen, MoleculeBlock* mol, int n2, Matrix matrix) {
  const int n3 = 3 * mol->natom;
  for (int q = 0; q < n3; ++q) {
    const double saved = mol->xyz[q];
    double t[2] = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
      mol->xyz[q] = saved + (side == 0 ? kStep : -kStep);
      if (master) clear(M, mlen, 0.0);
      matrix(M);
      if (master) t[side] = ctrace(P, M, n2);
    }
    mol->xyz[q] = saved;
    if (master) {
      const double F = (t[0] - t[1]) / (2.0 * kStep);
      std::printf(" g(%2d)=%20.10f (%13.10f)\n", q, G[q], G[q] - F);
      std::fflush(stdout);
    }
  }
}

}  // namespace

void test_V44bba() {
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  BasisBlock* basis = rdbas(1, basis_rec::kBasis, mol);
  BasisBlock* fit = rdbas(1, basis_rec::kBasis2, mol);
  const int n2 = 2 * basis->nbf, n3 = 3 * mol->natom;
  const int64_t mlen = 2 * two_electron::tri(n2), nf = fit->nbf;
  double* P = arena_alloc<double>(mlen + mlen + nf + n3);
  double* M = P + mlen;
  double* c = M + mlen;
  double* G = c + nf;
  if (master) {
    for (int64_t k = 0; k < mlen / 2; ++k) {
      P[2 * k] = std::cos(static_cast<double>(k));
      P[2 * k + 1] = std::sin(static_cast<double>(k));
    }
    for (int64_t a = 0; a < nf; ++a) c[a] = 1.0 + 0.5 * std::sin(static_cast<double>(a));
  }
  clear(G, n3, 0.0);
  V44bbqxDNN(G, P, basis, mol, kThr);
  compare(G, P, M, mlen, mol, n2, [&](double* m) { V44bbqNN(m, basis, mol, kThr); });
  clear(G, n3, 0.0);
  V44abbxDDNN(G, P, c, basis, fit, 1, kThr);
  compare(G, P, M, mlen, mol, n2, [&](double* m) { V44bbaNN(basis, fit, m, c, 1, kThr); });
  arena_free(mol);
}

}  // namespace qv
