// The in-memory integral sets: every one-electron integral and every unique
// two-electron integral over the basis functions, no screening beyond the
// kernels' 1e-20. The list costs a(a+1)/2 ~ n^4/8 doubles: small molecules.
// Test: the SCF energies of tests/decks/correlation (against psi4).
#include "correlation/in_memory/ao_integrals.hpp"

#include "control/runtime/timer.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "integrals/one_electron/nuclear_attraction.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/stored_integrals.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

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
  const int64_t a = im_pairs(basis->nbf);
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

}  // namespace qv
