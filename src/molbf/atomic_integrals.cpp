// Atom-local overlap and model Hamiltonian blocks, the stored atomic
// functions and their mean radii.
//
// The model Hamiltonian of an atom is that of one electron in the field of
// the nucleus screened by a spherical Gaussian model of the other electrons
// (the element table of the screening densities), so its lowest eigenvalues
// resemble the atom's orbital energies. ECP core electrons are taken out of
// the nuclear charge and out of the screening density, innermost first.
// Tested in tests/molbf/atomic_integrals_test.cpp.
#include "molbf/atomic_integrals.hpp"

#include "molecule/atomic/atomic_orbitals.hpp"
#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

bool four_component(const AtomicBasisBlock* b) { return b->mode != 0 && b->mode != 1; }

}  // namespace

void mbf_s0(double** const* S, const AtomicBasisBlock* const* blocks, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    const AtomicBasisBlock* b = blocks[a];
    if (b == nullptr || b->lmax < 0) continue;
    if (four_component(b))
      atS4bb(S[a], b);
    else
      atSbb(S[a], b);
  }
}

void mbf_h0(double** const* H, const AtomicBasisBlock* const* blocks, const int32_t* Z, const double* b,
            const EcpEntry* const* ecp, int natoms, double c) {
  for (int a = 0; a < natoms; ++a) {
    const AtomicBasisBlock* block = blocks[a];
    if (block == nullptr || block->lmax < 0) continue;
    const EcpEntry* entry = ecp != nullptr ? ecp[a] : nullptr;
    const int removed = entry != nullptr ? entry->ncore : 0;
    const double q = Z[a] - removed;
    double alpha[kMaxScreening], w[kMaxScreening];
    // A ghost atom (Z <= 0) has no other electrons to screen.
    const int nk = Z[a] > 0 ? atcv(alpha, w, Z[a], removed) : 0;
    if (nk < 0) stopf("mbf_h0: no screening density for atom %d (Z = %d)", a + 1, Z[a]);
    const double nb = b != nullptr ? b[a] : 0.0;
    if (four_component(block)) {
      atT4bb(H[a], block, c);
      atV4bbq(H[a], block, q, nb);
      if (nk > 0) atV4bbp(H[a], block, alpha, w, nk);
    } else {
      atTbb(H[a], block);
      atVbbq(H[a], block, q, nb);
      if (entry != nullptr) atECP(H[a], block, entry);
      if (nk > 0) atVbbp(H[a], block, alpha, w, nk);
    }
  }
}

int mbf_cbas(double** const* C, const AtomicBasisBlock* const* blocks, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    if (blocks[a] == nullptr || blocks[a]->lmax < 0) continue;
    if (atCnl(C[a], blocks[a]) != 0) return -1;
  }
  return 0;
}

void mbf_frad(double** const* C, double** const* R, const AtomicBasisBlock* const* blocks, const int32_t* L,
              const int32_t* const* n, int natoms) {
  for (int a = 0; a < natoms; ++a) {
    if (blocks[a] == nullptr || L[a] < 0) continue;
    atfsign(C[a], blocks[a], n[a], L[a]);
    atffr(R[a], C[a], blocks[a], n[a], 1, L[a]);
  }
}

}  // namespace qv
