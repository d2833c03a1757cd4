// The in-memory integral sets: every one-electron integral and every unique
// two-electron integral over the basis functions, no screening beyond the
// kernels' 1e-20. The list costs a(a+1)/2 ~ n^4/8 doubles: small molecules.
// Test: the SCF energies of tests/decks/correlation (against psi4).
#include "correlation/in_memory/ao_integrals.hpp"

#include <cstdint>
#include <cstdio>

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
#include "numlib/numerics/factorisation.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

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
              double* S, double* T, double* H, double* factor, double* B) {
  im_one_process("the in-memory fitted integrals");
  one_electron(molecule, basis, Enuc, S, T, H);
  const char* t = "Coulomb-type Integrals";
  timer(t, '0');
  VbbNN(factor, fitbasis, 0, 0.0);
  VabbMNN(basis, fitbasis, B, kScreen);
  timer(t, 'r');

  const char* d = "Diagonalization of V-Matrix";
  timer(d, '0');
  timer(d, '-');
  const int c = fitbasis->nbf;
  const int64_t cp = packed_size(c);
  double* block = arena_alloc<double>(static_cast<int64_t>(c) * c + c + cp);
  double* U = block;
  double* e = U + static_cast<int64_t>(c) * c;
  double* metric = e + c;
  for (int64_t k = 0; k < cp; ++k) metric[k] = factor[k];
  diagm(metric, U, e, c);
  // A metric that is not positive definite has no inverse: the fit set
  // holds linearly dependent functions.
  if (c > 0 && !(e[0] > 0.0))
    stopf(" the Coulomb metric of the fit functions has the eigenvalue %.3e: they are linearly dependent\n", e[0]);
  // The fit enters as the factor V = L D L^T, never as V^-1: with the
  // inverse formed (by eigenvectors or by the factor) and contracted, the
  // rounding of its large elements (up to 1/vmin) moved the energies by
  // 1e-9 .. 3e-8 Eh at vmin/vmax = 1e-7, where the products of the
  // transformed lists D^-1/2 L^-1 (P|ij) stay exact to 1e-13.
  tridec(factor, c);
  trislv(factor, B, B, -c, static_cast<int>(packed_size(basis->nbf)));
  if (c > 0) std::printf(" vmin=%8.1e, vmax=%8.1e, vmin/vmax=%8.1e\n", e[0], e[c - 1], e[0] / e[c - 1]);
  arena_free(block);
  timer(d, '+');
  timer(d, 'r');
}

}  // namespace qv
