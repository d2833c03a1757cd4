// The blocks the molecular-basis analyses print alike, one routine each, so
// that the analyses of the print keys MBF, MOBF, MPBF and M0BF report them
// in the same lines.
// Tested by the decks tests/decks/molecule/mbf_*, mobf_*, mpbf_*, m0bf_*.
#include "molbf/analysis_blocks.hpp"

#include <cstdio>
#include <vector>

#include "molbf/atomic_energy.hpp"
#include "molbf/atomic_integrals.hpp"
#include "molbf/block_diagonalisation.hpp"
#include "molbf/function_prints.hpp"
#include "molbf/mbf_populations.hpp"
#include "molbf/mbf_space.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void mbf_print_dims(const char* title, int Nc, int No, int Na, int Nb, int N, const int32_t* const* n,
                    const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* z,
                    const int32_t* L, int natoms, int base) {
  if (!master) return;
  std::printf("\n %s: Nc=%d No=%d Na=%d Nb=%d N=%d\n", title, Nc, No, Na, Nb, N);
  mbf_print_nf(n, c, o, v, nullptr, z, nullptr, nullptr, L, natoms, base);
}

// Works in dependent steps: S0 and H0 are filled first because mbf_cdiag takes both to produce C
// and eps. The nuclear exponents are passed on only when the molecule's nucmodel is nonzero;
// otherwise mbf_h0 gets a null pointer.
void mbf_h0fun(double** const* C, double** const* eps, double** const* S0, double** const* H0,
               const MoleculeBlock* mol, const BasisBlock* basis, const EcpEntry* const* ecp, const int32_t* const* n,
               const int32_t* L) {
  if (!master) return;
  const int natoms = mol->natom;
  mbf_s0(S0, basis->atoms, natoms);
  mbf_h0(H0, basis->atoms, mol->z, mol->nucmodel != 0 ? mol->nucexp : nullptr, ecp, natoms, basis->c);
  mbf_cdiag(C, eps, H0, S0, n, nullptr, nullptr, nullptr, L, nullptr, natoms, 0, 0);
}

// R is output as well as print data: mbf_frad fills it from C, so it has to run before the print.
void mbf_print_fun(double** const* C, double** const* eps, double** const* R, const BasisBlock* basis,
                   const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L) {
  if (!master) return;
  mbf_frad(C, R, basis->atoms, L, n, basis->natom);
  mbf_print_cmm(C, eps, R, n, c, o, L, basis->natom);
}

// The returned energy still carries the weight, while the printed one is divided by it: with w = 2
// and Ea = -10 the line shows -5 and the caller gets -10. A zero w skips the print and so the
// division.
double mbf_print_Ea(double** const* C, double** const* H0, double w, const int32_t* const* n, const int32_t* const* c,
                    const int32_t* const* o, const int32_t* L, int natoms) {
  if (!master) return 0.0;
  double Ea = 0.0;
  mbf_Ea(&Ea, nullptr, nullptr, C, nullptr, H0, w, n, c, o, L, natoms, 0);
  if (w != 0.0) std::printf(" w = %10.8lf\n Ea=%14.10lf\n", w, Ea / w);
  return Ea;
}

// With energies -1.0 and -0.5 in both records, a restricted run with Na = 2 gives 2(-1.5) = -3.0;
// an unrestricted one with Na = 2, Nb = 1 gives -1.5 - 1.0 = -2.5. Processes other than the master
// get 0.
double mbf_scf_E0(const char* ea_rec, const char* eb_rec, int N, int Na, int Nb, int restricted) {
  if (!master) return 0.0;
  std::vector<double> e(N + 1);
  disk_read(ea_rec, 0, e.data(), 8 * int64_t{N});
  double E0 = 0.0;
  for (int i = 0; i < Na; ++i) E0 += (restricted != 0 ? 2.0 : 1.0) * e[i];
  if (restricted == 0) {
    // The buffer is reused, so the first spin's sum must be complete before this read.
    disk_read(eb_rec, 0, e.data(), 8 * int64_t{N});
    for (int i = 0; i < Nb; ++i) E0 += e[i];
  }
  return E0;
}

void mbf_print_sets(double* BO, const MbfSpinBlocks* spins, int M, int nfix, const double* charge,
                    const int32_t* const* c, const int32_t* const* o, const int32_t* L, const int32_t* ncA,
                    const int32_t* noA, int natoms) {
  // This loop stands before the master test because mbf_En is called by every process; returning
  // earlier would leave the master alone in it. It also fills the SD blocks that the populations
  // and bond orders read below. Es is a copy, so the caller's E0 stays unchanged.
  for (int s = 0; s < 2; ++s) {
    const MbfSpinBlocks& p = spins[s];
    double Es = p.E0;
    mbf_En(&Es, p.D, p.SD, p.H, p.SB, p.occ, M, nfix, p.nel, 0);
  }
  if (!master) return;
  mbf_pop(spins[0].SD, spins[1].SD, charge, c, o, L, natoms);
  mbf_bond(BO, spins[0].SD, spins[1].SD, ncA, noA, natoms);
}

}  // namespace qv
