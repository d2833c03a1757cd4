// The in-memory integral sets: every one-electron integral and every unique
// two-electron integral over the basis functions, no screening beyond the
// kernels' 1e-20. The list costs a(a+1)/2 ~ n^4/8 doubles: small molecules.
// Test: the SCF energies of tests/decks/correlation (against psi4).
#include "correlation/in_memory/ao_integrals.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/stored_integrals.hpp"
#include "integrals/two_electron/three_index_array.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"

namespace qv {

namespace {

constexpr double kScreen = 1e-20;

void one_electron(const MoleculeBlock* molecule, const BasisBlock* basis, double* Enuc, double* S, double* T,
                  double* H) {
  *Enuc = Enn(nullptr, nullptr, molecule->xyz, molecule->charge, molecule->natom);
  const char* t = "One-Electron Integrals";
  timer(t, '0');
  SbbNN(S, basis, kScreen);
  TbbNN(T, basis, kScreen);
  const int64_t a = packed_size(basis->nbf);
  for (int64_t k = 0; k < a; ++k) H[k] = T[k];
  VbbqNN(H, basis, molecule, kScreen);
  timer(t, 'r');
}

}  // namespace

void STVmem(const MoleculeBlock* molecule, const BasisBlock* basis, double* Enuc, double* S, double* T, double* H,
            double* ERI) {
  im_one_process("the in-memory integrals");
  one_electron(molecule, basis, Enuc, S, T, H);
  const char* t = "Two-Electron Integrals";
  timer(t, '0');
  VbbbbN4(basis, ERI, kScreen);
  timer(t, 'r');
}

void riSTVmem(const MoleculeBlock* molecule, const BasisBlock* basis, const BasisBlock* fitbasis, double* Enuc,
              double* S, double* T, double* H, double* Vinv, double* B) {
  im_one_process("the in-memory fitted integrals");
  one_electron(molecule, basis, Enuc, S, T, H);
  const char* t = "Coulomb-type Integrals";
  timer(t, '0');
  VbbNN(Vinv, fitbasis, 0, 0.0);
  VabbMNN(basis, fitbasis, B, kScreen);
  timer(t, 'r');

  const char* d = "Diagonalization of V-Matrix";
  timer(d, '0');
  timer(d, '-');
  const int c = fitbasis->nbf;
  double* block = arena_alloc<double>(static_cast<int64_t>(c) * c + c);
  double* U = block;
  double* e = U + static_cast<int64_t>(c) * c;
  diagm(Vinv, U, e, c);
  // A metric that is not positive definite has no inverse: the fit set
  // holds linearly dependent functions.
  if (c > 0 && !(e[0] > 0.0))
    stopf(" the Coulomb metric of the fit functions has the eigenvalue %.3e: they are linearly dependent\n", e[0]);
  for (int k = 0; k < c; ++k) {
    const double s = 1.0 / std::sqrt(e[k]);
    for (int p = 0; p < c; ++p) U[static_cast<int64_t>(k) * c + p] *= s;
  }
  for (int p = 0; p < c; ++p)
    for (int q = 0; q <= p; ++q) {
      double x = 0.0;
      for (int k = 0; k < c; ++k) x += U[static_cast<int64_t>(k) * c + p] * U[static_cast<int64_t>(k) * c + q];
      Vinv[packed_index(p, q)] = x;
    }
  if (c > 0) std::printf(" vmin=%8.1e, vmax=%8.1e, vmin/vmax=%8.1e\n", e[0], e[c - 1], e[0] / e[c - 1]);
  arena_free(block);
  timer(d, '+');
  timer(d, 'r');
}

}  // namespace qv
